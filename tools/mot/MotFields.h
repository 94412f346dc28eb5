// One line of a MOTChallenge file as numbers: split at commas, each field
// trimmed of spaces, tabs and carriage returns and read as a finite number.
// What the numbers must be (a frame of at least 1, an integer id, ...) is
// checked by the reader afterwards; this step only reads them.
#pragma once

#include <string>
#include <string_view>

namespace veduz_tools {

// Columns kept of each row; further columns are read and checked, not kept.
constexpr int kMotStoredColumns = 10;

struct MotFields {
    int count = 0;  // fields on the line
    // The first kMotStoredColumns fields as numbers, -1 beyond count.
    double values[kMotStoredColumns] = {};
};

// Splits line (without its newline) into fields; an empty last field (a
// trailing comma) is no field. Returns "" or the error: columns separated by
// something else than commas, fewer than minimumColumns fields, a field that
// is not a finite number (the first one, by column).
std::string ReadMotFields(std::string_view line, int minimumColumns, MotFields* fields);

// Field column (from 1) of line as written, trimmed, for messages: what
// ReadMotFields read there; empty beyond the last.
std::string_view MotFieldText(std::string_view line, int column);

// A whole field read as strtod reads a number in the C locale (decimal or
// hexadecimal, leading '+' or '-'), correctly rounded; false unless the
// result is finite. A value too small for a double is its nearest double
// (a subnormal or zero), one too large is not finite.
bool ReadFiniteNumber(std::string_view field, double* value);

// The text without leading and trailing spaces, tabs and carriage returns.
std::string_view TrimField(std::string_view text);

}  // namespace veduz_tools
