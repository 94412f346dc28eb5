#include "eval/TrackEvalFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "eval/OfficialFields.h"

namespace veduz_tools {
namespace {

// Python's csv module ends every row so.
constexpr char kRowEnd[] = "\r\n";

// The fewest significant digits (1 to 17) that read back as value, and
// where the decimal point goes: value = 0.digits * 10^point.
void ShortestDigits(double value, std::string* digits, int* point)
{
    char text[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof(text), "%.*e", precision - 1, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    // text is "[-]d.ddde[+-]x"
    const char* p = text[0] == '-' ? text + 1 : text;
    const char* e = std::strchr(p, 'e');
    digits->clear();
    for (const char* c = p; c < e; ++c) {
        if (*c != '.') *digits += *c;
    }
    while (digits->size() > 1 && digits->back() == '0') digits->pop_back();
    *point = std::atoi(e + 1) + 1;
}

std::string Exponent(int exponent)
{
    char text[16];
    std::snprintf(text, sizeof(text), "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text;
}

// A field as Python's csv module writes it: quoted where it holds a comma,
// a quote or a line break.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string DetailedValue(const OfficialField& f)
{
    if (f.text == FieldText::ZeroInteger) return "0";
    if (f.text == FieldText::Integer) return std::to_string(static_cast<long long>(f.value));
    return PythonFloatText(f.value);
}

// As _base_metric.py's _summary_row: "{0:1.5g}" of the percentage, or
// "{0:d}" of a count.
std::string SummaryValue(const OfficialField& f)
{
    if (!f.percent) return std::to_string(static_cast<long long>(f.value));
    char text[40];
    std::snprintf(text, sizeof(text), "%.5g", 100 * f.value);
    return text;
}

std::string DetailedRow(const std::string& name, const MotMetrics& metrics)
{
    std::string row = CsvField(name);
    for (const OfficialField& f : OfficialDetailedFields(metrics)) row += "," + DetailedValue(f);
    return row + kRowEnd;
}

}  // namespace

// Python's float repr: the shortest round-trip digits, in positional form
// from 1e-4 up to 1e16 (with ".0" when whole) and in exponent form beyond.
std::string PythonFloatText(double value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0) return sign + "0.0";
    std::string digits;
    int point = 0;
    ShortestDigits(value, &digits, &point);
    if (point <= -4 || point > 16) {
        std::string mantissa = digits.substr(0, 1);
        if (digits.size() > 1) mantissa += "." + digits.substr(1);
        return sign + mantissa + Exponent(point - 1);
    }
    if (point <= 0)
        return sign + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    if (static_cast<std::size_t>(point) >= digits.size()) {
        return sign + digits + std::string(point - digits.size(), '0') + ".0";
    }
    return sign + digits.substr(0, point) + "." + digits.substr(point);
}

std::string FormatTrackEvalSummary(const MotMetrics& combined)
{
    std::string names;
    std::string values;
    for (const OfficialField& f : OfficialSummaryFields(combined)) {
        names += (names.empty() ? "" : " ") + f.name;
        values += (values.empty() ? "" : " ") + SummaryValue(f);
    }
    return names + kRowEnd + values + kRowEnd;
}

std::string FormatTrackEvalDetailed(
    const std::vector<std::pair<std::string, MotMetrics>>& sequences, const MotMetrics& combined)
{
    std::string text = "seq";
    for (const OfficialField& f : OfficialDetailedFields(combined)) text += "," + f.name;
    text += kRowEnd;
    std::vector<std::pair<std::string, MotMetrics>> sorted = sequences;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& s : sorted) text += DetailedRow(s.first, s.second);
    return text + DetailedRow("COMBINED", combined);
}

}  // namespace veduz_tools
