// Minimal JSON for the evaluation's result files: a writer that lays out
// objects one member per line, and a parser into a small tree that rejects
// anything malformed with the line where it went wrong.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/ToolStatus.h"

namespace veduz_tools {

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The next value's member name inside an object.
    JsonWriter& Key(const std::string& name);
    JsonWriter& String(const std::string& value);
    // Reads back exactly (ShortestRoundTrip); null when not finite.
    JsonWriter& Number(double value);
    JsonWriter& Integer(long value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();
    // An array of numbers on one line.
    template <typename Values>
    JsonWriter& NumberRow(const Values& values)
    {
        BeginInline();
        for (auto v : values) Number(static_cast<double>(v));
        return EndInline();
    }
    template <typename Values>
    JsonWriter& IntegerRow(const Values& values)
    {
        BeginInline();
        for (auto v : values) Integer(static_cast<long>(v));
        return EndInline();
    }

    const std::string& text() const { return out; }

private:
    struct Level {
        char close;
        bool empty;
        bool inlined;
    };
    void BeforeValue();
    void Open(char open, char close, bool inlined);
    JsonWriter& Close();
    void BeginInline();
    JsonWriter& EndInline();
    void NewLine();
    std::string out;
    std::vector<Level> levels;
    bool afterKey = false;
};

// The fewest significant digits (15 to 17) that read back as value.
std::string ShortestRoundTrip(double value);

// Quoted and escaped.
std::string JsonQuote(const std::string& text);

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;                            // Array
    std::vector<std::pair<std::string, JsonValue>> members;  // Object, in file order

    // The member of that name, or nullptr (also when not an object).
    const JsonValue* Find(const std::string& name) const;
};

// Parses one JSON document; errors name path and line. Nesting deeper than
// 64 levels and a member name given twice in one object are refused.
Status ParseJson(const std::string& text, const std::string& path, JsonValue* value);

}  // namespace veduz_tools
