#include "common/Json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "common/SafeName.h"

namespace veduz_tools {

// ---- writer ----

std::string ShortestRoundTrip(double value)
{
    char text[32];
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(text, sizeof(text), "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

namespace {

// One ASCII character as it stands inside a JSON string.
void AppendAscii(unsigned char c, std::string* q)
{
    switch (c) {
        case '"':
            *q += "\\\"";
            return;
        case '\\':
            *q += "\\\\";
            return;
        case '\n':
            *q += "\\n";
            return;
        case '\r':
            *q += "\\r";
            return;
        case '\t':
            *q += "\\t";
            return;
        default:
            break;
    }
    if (c >= 0x20) {
        *q += static_cast<char>(c);
        return;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
    *q += escaped;
}

}  // namespace

// Names come from folder and file names, which may hold bytes that are no
// UTF-8 (a Latin-1 folder name): each such byte is written as U+FFFD, so
// that the file stays JSON for every reader. As the character itself, not
// its escape, so that text read back writes out the same.
std::string JsonQuote(const std::string& text)
{
    std::string q = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8Length(text, at);
        if (length == 0) {
            q += "\xef\xbf\xbd";
            ++at;
            continue;
        }
        if (length == 1) {
            AppendAscii(static_cast<unsigned char>(text[at]), &q);
        } else {
            q.append(text, at, length);
        }
        at += length;
    }
    return q + "\"";
}

void JsonWriter::NewLine()
{
    out += '\n';
    out.append(2 * levels.size(), ' ');
}

void JsonWriter::BeforeValue()
{
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (levels.empty()) return;
    Level& level = levels.back();
    if (!level.empty) out += level.inlined ? ", " : ",";
    if (!level.inlined) NewLine();
    level.empty = false;
}

void JsonWriter::Open(char open, char close, bool inlined)
{
    BeforeValue();
    out += open;
    levels.push_back(Level{close, true, inlined});
}

JsonWriter& JsonWriter::Close()
{
    const Level level = levels.back();
    levels.pop_back();
    if (!level.empty && !level.inlined) NewLine();
    out += level.close;
    if (levels.empty()) out += '\n';
    return *this;
}

JsonWriter& JsonWriter::BeginObject()
{
    Open('{', '}', false);
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    return Close();
}

JsonWriter& JsonWriter::BeginArray()
{
    Open('[', ']', false);
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    return Close();
}

void JsonWriter::BeginInline()
{
    Open('[', ']', true);
}

JsonWriter& JsonWriter::EndInline()
{
    return Close();
}

JsonWriter& JsonWriter::Key(const std::string& name)
{
    BeforeValue();
    out += JsonQuote(name) + ": ";
    afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::String(const std::string& value)
{
    BeforeValue();
    out += JsonQuote(value);
    return *this;
}

JsonWriter& JsonWriter::Number(double value)
{
    if (!std::isfinite(value)) return Null();
    BeforeValue();
    out += ShortestRoundTrip(value);
    return *this;
}

JsonWriter& JsonWriter::Integer(long value)
{
    BeforeValue();
    out += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    out += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    out += "null";
    return *this;
}

// ---- parser ----

const JsonValue* JsonValue::Find(const std::string& name) const
{
    for (const auto& member : members) {
        if (member.first == name) return &member.second;
    }
    return nullptr;
}

namespace {

constexpr int kMaxDepth = 64;

class Parser {
public:
    Parser(const std::string& t, const std::string& p) : text(t), path(p) {}

    Status Document(JsonValue* value)
    {
        Status status = Value(value, 0);
        if (!status.ok()) return status;
        SkipSpace();
        if (at < text.size()) return Fail("unexpected text after the document");
        return Status::Ok();
    }

private:
    Status Fail(const std::string& what) const
    {
        long line = 1;
        for (std::size_t k = 0; k < at && k < text.size(); ++k) line += text[k] == '\n';
        return Status::At(path, line, "not valid JSON: " + what);
    }

    void SkipSpace()
    {
        while (at < text.size() && std::strchr(" \t\r\n", text[at]) != nullptr && text[at] != 0) {
            ++at;
        }
    }

    bool Literal(const char* word)
    {
        const std::size_t n = std::strlen(word);
        if (text.compare(at, n, word) != 0) return false;
        at += n;
        return true;
    }

    Status Value(JsonValue* v, int depth)
    {
        if (depth > kMaxDepth) return Fail("nested too deeply");
        SkipSpace();
        if (at >= text.size()) return Fail("unexpected end of file");
        const char c = text[at];
        if (c == '{') return Object(v, depth);
        if (c == '[') return Array(v, depth);
        if (c == '"') {
            v->type = JsonValue::Type::String;
            return StringToken(&v->text);
        }
        for (const bool b : {true, false}) {
            if (!Literal(b ? "true" : "false")) continue;
            v->type = JsonValue::Type::Bool;
            v->boolean = b;
            return Status::Ok();
        }
        if (Literal("null")) {
            v->type = JsonValue::Type::Null;
            return Status::Ok();
        }
        return NumberToken(v);
    }

    Status NumberToken(JsonValue* v)
    {
        const std::size_t start = at;
        if (at < text.size() && text[at] == '-') ++at;
        while (at < text.size() && std::strchr("0123456789+-.eE", text[at]) != nullptr &&
               text[at] != 0) {
            ++at;
        }
        const std::string token = text.substr(start, at - start);
        if (token.empty() || token == "-") return Fail("expected a value");
        char* end = nullptr;
        const double parsed = std::strtod(token.c_str(), &end);
        if (*end != '\0' || !std::isfinite(parsed)) return Fail("bad number '" + token + "'");
        v->type = JsonValue::Type::Number;
        v->number = parsed;
        return Status::Ok();
    }

    Status StringToken(std::string* s)
    {
        ++at;  // opening quote
        while (at < text.size()) {
            const char c = text[at++];
            if (c == '"') return Status::Ok();
            if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
            if (c != '\\') {
                *s += c;
                continue;
            }
            if (at >= text.size()) break;
            const char e = text[at++];
            const char* from = "\"\\/bfnrt";
            const char* to = "\"\\/\b\f\n\r\t";
            const char* found = std::strchr(from, e);
            if (found != nullptr && e != 0) {
                *s += to[found - from];
            } else if (e == 'u') {
                Status status = Escape(s);
                if (!status.ok()) return status;
            } else {
                return Fail("bad escape in a string");
            }
        }
        return Fail("unterminated string");
    }

    // Four hex digits of a \u escape.
    Status Hex4(unsigned* code)
    {
        if (at + 4 > text.size()) return Fail("short \\u escape");
        *code = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = text[at++];
            *code <<= 4;
            if (h >= '0' && h <= '9') {
                *code |= static_cast<unsigned>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
                *code |= static_cast<unsigned>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
                *code |= static_cast<unsigned>(h - 'A' + 10);
            } else {
                return Fail("bad \\u escape");
            }
        }
        return Status::Ok();
    }

    // \uXXXX as UTF-8; a character beyond the basic plane comes as a pair
    // of surrogates (as Python's json writes it), a lone one is no character.
    Status Escape(std::string* s)
    {
        unsigned code = 0;
        Status read = Hex4(&code);
        if (!read.ok()) return read;
        if (code >= 0xdc00 && code <= 0xdfff) return Fail("surrogate \\u escape");
        if (code >= 0xd800 && code <= 0xdbff) {
            if (text.compare(at, 2, "\\u") != 0) return Fail("surrogate \\u escape");
            at += 2;
            unsigned low = 0;
            read = Hex4(&low);
            if (!read.ok()) return read;
            if (low < 0xdc00 || low > 0xdfff) return Fail("surrogate \\u escape");
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
        }
        if (code < 0x80) {
            *s += static_cast<char>(code);
        } else if (code < 0x800) {
            *s += static_cast<char>(0xc0 | (code >> 6));
            *s += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            *s += static_cast<char>(0xe0 | (code >> 12));
            *s += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            *s += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            *s += static_cast<char>(0xf0 | (code >> 18));
            *s += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
            *s += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            *s += static_cast<char>(0x80 | (code & 0x3f));
        }
        return Status::Ok();
    }

    Status Array(JsonValue* v, int depth)
    {
        v->type = JsonValue::Type::Array;
        ++at;
        SkipSpace();
        if (at < text.size() && text[at] == ']') {
            ++at;
            return Status::Ok();
        }
        while (true) {
            v->items.emplace_back();
            Status status = Value(&v->items.back(), depth + 1);
            if (!status.ok()) return status;
            SkipSpace();
            if (at >= text.size()) return Fail("unterminated array");
            const char c = text[at++];
            if (c == ']') return Status::Ok();
            if (c != ',') return Fail("expected ',' or ']'");
        }
    }

    Status Object(JsonValue* v, int depth)
    {
        std::set<std::string> names;
        v->type = JsonValue::Type::Object;
        ++at;
        SkipSpace();
        if (at < text.size() && text[at] == '}') {
            ++at;
            return Status::Ok();
        }
        while (true) {
            SkipSpace();
            if (at >= text.size() || text[at] != '"') return Fail("expected a member name");
            std::string name;
            Status status = StringToken(&name);
            if (!status.ok()) return status;
            // Readers differ on which of two values they take.
            if (!names.insert(name).second) return Fail("member '" + name + "' appears twice");
            SkipSpace();
            if (at >= text.size() || text[at] != ':') return Fail("expected ':'");
            ++at;
            v->members.emplace_back(name, JsonValue());
            status = Value(&v->members.back().second, depth + 1);
            if (!status.ok()) return status;
            SkipSpace();
            if (at >= text.size()) return Fail("unterminated object");
            const char c = text[at++];
            if (c == '}') return Status::Ok();
            if (c != ',') return Fail("expected ',' or '}'");
        }
    }

    const std::string& text;
    const std::string& path;
    std::size_t at = 0;
};

}  // namespace

Status ParseJson(const std::string& text, const std::string& path, JsonValue* value)
{
    *value = JsonValue();
    return Parser(text, path).Document(value);
}

}  // namespace veduz_tools
