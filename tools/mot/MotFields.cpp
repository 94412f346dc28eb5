#include "mot/MotFields.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/SafeName.h"

namespace veduz_tools {
namespace {

const char* const kColumnNames[] = {"frame", "id", "left", "top", "width", "height"};

std::string ColumnName(std::size_t column)
{
    std::string name = "column " + std::to_string(column);
    if (column <= 6) name += std::string(" (") + kColumnNames[column - 1] + ")";
    return name;
}

// Appends the decimal digits from p on to number; returns where they end.
const char* ReadDigits(const char* p, const char* end, uint64_t* number)
{
    uint64_t n = *number;
    for (; p != end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - 48u;
        if (digit > 9) break;
        n = n * 10 + digit;
    }
    *number = n;
    return p;
}

bool IsTrimmed(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Names the separator of a line that has no comma, when it has an obvious one.
std::string OtherSeparator(std::string_view line)
{
    if (line.find(';') != std::string_view::npos) return "';'";
    if (line.find('\t') != std::string_view::npos) return "tabs";
    if (TrimField(line).find(' ') != std::string_view::npos) return "spaces";
    return std::string();
}

// A decimal number of at most 19 digits and no exponent, as most fields
// are: the digits are an integer m and k of them follow the point. With m up
// to 2^53 and k at most 19, m and 10^k are doubles, so the one division
// rounds the exact m / 10^k correctly, as strtod does (Clinger's fast path).
// Reads from at as far as such a number goes; false when there is none.
bool ScanShortDecimal(const char** at, const char* end, double* value)
{
    static_assert(FLT_EVAL_METHOD == 0, "the division must round to double, once");
    static const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                          1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                          1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
    constexpr long kMaxDigits = 19;
    const char* p = *at;
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    uint64_t mantissa = 0;
    const char* const integerPart = p;
    p = ReadDigits(p, end, &mantissa);
    long digits = p - integerPart;
    long decimals = 0;
    if (p != end && *p == '.') {
        const char* const fraction = ++p;
        p = ReadDigits(p, end, &mantissa);
        decimals = p - fraction;
        digits += decimals;
    }
    // From 1 to 19 digits.
    if (static_cast<unsigned long>(digits - 1) >= kMaxDigits || mantissa > (uint64_t{1} << 53))
        return false;
    // Up to 2^53 the integer converts exactly, through the signed conversion.
    const double whole = static_cast<double>(static_cast<int64_t>(mantissa));
    const double magnitude = decimals == 0 ? whole : whole / kPowersOfTen[decimals];
    *value = negative ? -magnitude : magnitude;
    *at = p;
    return true;
}

// A field that is a short decimal number with nothing else but the
// trimmed characters around it; at moves past the field's comma.
bool ReadShortField(const char** at, const char* end, double* value)
{
    const char* p = *at;
    while (p != end && IsTrimmed(*p)) ++p;
    if (!ScanShortDecimal(&p, end, value)) return false;
    if (p != end && *p != ',') {
        while (p != end && IsTrimmed(*p)) ++p;
        if (p != end && *p != ',') return false;
    }
    *at = p;
    return true;
}

// Fields from_chars does not take (hexadecimal, a leading '+', leading
// white space the trimming leaves, such as '\v') and values out of range.
bool ReadWithStrtod(std::string_view field, double* value)
{
    const std::string text(field);
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // A NUL inside the field ends strtod's number early.
    if (end != text.c_str() + text.size() || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

}  // namespace

std::string_view TrimField(std::string_view text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsTrimmed(text[first])) ++first;
    while (last > first && IsTrimmed(text[last - 1])) --last;
    return text.substr(first, last - first);
}

bool ReadFiniteNumber(std::string_view field, double* value)
{
    if (field.empty()) return false;
    const char* const last = field.data() + field.size();
    double parsed = 0;
    // from_chars reads a subset of what strtod reads, to the same value;
    // whatever it leaves, strtod decides.
    const std::from_chars_result read = std::from_chars(field.data(), last, parsed);
    if (read.ec != std::errc() || read.ptr != last) return ReadWithStrtod(field, value);
    if (!std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

std::string ReadMotFields(std::string_view line, int minimumColumns, MotFields* fields)
{
    // One pass reads every field; the errors then come in their order: the
    // separator, the number of columns, the first field that is no number.
    const char* at = line.data();
    const char* const end = at + line.size();
    std::size_t count = 0;
    std::size_t badColumn = 0;
    std::string_view badField;
    bool lastEmpty = false;
    while (true) {
        ++count;
        double value = 0;
        const char* fieldEnd = at;
        // Most fields are short decimals; the others go the whole way.
        bool read = ReadShortField(&fieldEnd, end, &value);
        std::string_view field;
        if (!read) {
            while (fieldEnd != end && *fieldEnd != ',') ++fieldEnd;
            field = TrimField(std::string_view(at, static_cast<std::size_t>(fieldEnd - at)));
            read = ReadFiniteNumber(field, &value);
        }
        if (read && count <= kMotStoredColumns) {
            fields->values[count - 1] = value;
        } else if (!read && badColumn == 0) {
            badColumn = count;
            badField = field;
        }
        if (fieldEnd == end) {
            // A short decimal is never empty.
            lastEmpty = !read && field.empty();
            break;
        }
        at = fieldEnd + 1;
    }
    if (count == 1) {
        const std::string separator = OtherSeparator(line);
        if (!separator.empty()) {
            return "columns are separated by " + separator +
                   "; MOTChallenge files separate them by commas";
        }
    }
    // A trailing comma leaves an empty last column, not a missing value.
    if (count > 1 && lastEmpty) {
        if (badColumn == count) badColumn = 0;
        --count;
    }
    if (count < static_cast<std::size_t>(std::max(minimumColumns, 0))) {
        return "expected at least " + std::to_string(minimumColumns) +
               " comma-separated columns, found " + std::to_string(count);
    }
    if (badColumn != 0) {
        return ColumnName(badColumn) + " is not a finite number: '" +
               PrintableText(std::string(badField), 40) + "'";
    }
    fields->count = static_cast<int>(count);
    for (std::size_t c = count + 1; c <= kMotStoredColumns; ++c) fields->values[c - 1] = -1.0;
    return std::string();
}

std::string_view MotFieldText(std::string_view line, int column)
{
    std::size_t start = 0;
    for (int c = 1; c < column; ++c) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) return std::string_view();
        start = comma + 1;
    }
    return TrimField(line.substr(start, line.find(',', start) - start));
}

}  // namespace veduz_tools
