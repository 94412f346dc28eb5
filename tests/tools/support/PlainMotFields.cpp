/*
 * Reads a MOTChallenge line in slow, separate steps and compares the outcome with that of the fast
 * parser. ReadPlainMotFields splits and trims the line, rejects a wrong separator, then too few
 * columns, then the first field that is not a finite number; this order decides which error text a
 * line with several faults gets. CompareWithPlainFields runs both readers on the same line and
 * describes the first difference. The functions keep no state between calls.
 */
#include "PlainMotFields.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/SafeName.h"

namespace veduz_tools_test {
namespace {

const char* const kColumnNames[] = {"frame", "id", "left", "top", "width", "height"};

// Carriage return counts as blank, so a line from a file with CRLF endings reads the same. A blank
// string gives "".
std::string Trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(Trim(
            line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // One trailing comma is forgiven: "1,2," has two fields, but "1,2,," has three, the last empty
    // and so not a number. A blank line keeps its single empty field.
    if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
    return fields;
}

// Returns "" when the line holds a comma, whatever else is in it. Spaces are looked for after
// trimming, so a lone number with blanks around it is not taken for a separated line.
std::string OtherSeparator(const std::string& line)
{
    if (line.find(',') != std::string::npos) return std::string();
    if (line.find(';') != std::string::npos) return "';'";
    if (line.find('\t') != std::string::npos) return "tabs";
    if (Trim(line).find(' ') != std::string::npos) return "spaces";
    return std::string();
}

// strtod on the whole field; any finite result, a rounded underflow too.
bool ParseFinite(const std::string& field, double* value)
{
    // Needed because strtod reads nothing from "" and leaves end at the start, which the check
    // below would accept as 0.
    if (field.empty()) return false;
    char* end = nullptr;
    const double parsed = std::strtod(field.c_str(), &end);
    // Rejects trailing text such as "12x". The finite check turns away "nan" and "inf", which
    // strtod accepts, and also overflow such as 1e999.
    if (end != field.c_str() + field.size() || !std::isfinite(parsed)) return false;
    *value = parsed;
    return true;
}

std::string ColumnName(std::size_t column)
{
    std::string name = "column " + std::to_string(column);
    // Columns count from 1 and six have names: 3 gives "column 3 (left)", 7 just "column 7".
    if (column <= 6) name += std::string(" (") + kColumnNames[column - 1] + ")";
    return name;
}

// The hexadecimal form tells apart values that look alike in a message, and 17 digits identify any
// finite double.
std::string Bits(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    char text[64];
    std::snprintf(text, sizeof(text), "%.17g (0x%016llx)", value,
                  static_cast<unsigned long long>(bits));
    return text;
}

}  // namespace

std::string ReadPlainMotFields(const std::string& line, int minimumColumns, PlainMotFields* fields)
{
    const std::vector<std::string> split = SplitFields(line);
    // Tested before the column count: "1;2;3" is a single field at commas, and would otherwise be
    // reported as too few columns.
    const std::string separator = OtherSeparator(line);
    if (!separator.empty()) {
        return "columns are separated by " + separator +
               "; MOTChallenge files separate them by commas";
    }
    if (static_cast<int>(split.size()) < minimumColumns) {
        return "expected at least " + std::to_string(minimumColumns) +
               " comma-separated columns, found " + std::to_string(split.size());
    }
    // Counts all columns in the line, also those beyond the ones stored.
    fields->count = static_cast<int>(split.size());
    for (std::size_t c = 1; c <= split.size(); ++c) {
        double value = 0;
        if (!ParseFinite(split[c - 1], &value)) {
            return ColumnName(c) + " is not a finite number: '" +
                   veduz_tools::PrintableText(split[c - 1], 40) + "'";
        }
        // Skips after parsing, not before, so a bad value in a column that is not stored still
        // fails the line.
        if (c > veduz_tools::kMotStoredColumns) continue;
        fields->values[c - 1] = value;
        fields->text[c - 1] = split[c - 1];
    }
    // Columns the line does not have read as -1; their text is left untouched.
    for (std::size_t c = split.size() + 1; c <= veduz_tools::kMotStoredColumns; ++c)
        fields->values[c - 1] = -1.0;
    return std::string();
}

std::string CompareWithPlainFields(const std::string& line, int minimumColumns)
{
    veduz_tools::MotFields fast;
    PlainMotFields plain;
    const std::string fastError = veduz_tools::ReadMotFields(line, minimumColumns, &fast);
    const std::string plainError = ReadPlainMotFields(line, minimumColumns, &plain);
    if (fastError != plainError) return "error '" + fastError + "', plain '" + plainError + "'";
    // The same error from both is agreement. The values are not compared then, since a failed read
    // may have filled just some of them.
    if (!fastError.empty()) return std::string();
    if (fast.count != plain.count) {
        return std::to_string(fast.count) + " fields, plain " + std::to_string(plain.count);
    }
    for (int c = 0; c < veduz_tools::kMotStoredColumns; ++c) {
        const std::string column = "column " + std::to_string(c + 1) + ": ";
        // Compared as bytes because == would take 0 and -0 for equal. Absent columns are compared
        // too, so both readers must fill them alike.
        if (std::memcmp(&fast.values[c], &plain.values[c], sizeof(double)) != 0) {
            return column + Bits(fast.values[c]) + ", plain " + Bits(plain.values[c]);
        }
        const std::string text(veduz_tools::MotFieldText(line, c + 1));
        if (c < plain.count && text != plain.text[c])
            return column + "text '" + text + "', plain '" + plain.text[c] + "'";
    }
    return std::string();
}

}  // namespace veduz_tools_test
