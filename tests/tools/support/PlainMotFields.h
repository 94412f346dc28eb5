// The plain way to read one line of a MOTChallenge file into numbers, kept
// as the reference for the reader's one-pass parser: the line split into
// strings at commas, each trimmed and read by strtod. Same contract as
// ReadMotFields (mot/MotFields.h): the same error texts in the same order,
// and the same values for the first columns.
#pragma once

#include <string>

#include "mot/MotFields.h"

namespace veduz_tools_test {

struct PlainMotFields {
    int count = 0;
    double values[veduz_tools::kMotStoredColumns] = {};
    std::string text[veduz_tools::kMotStoredColumns];
};

// Returns "" or the error text, as ReadMotFields does.
std::string ReadPlainMotFields(const std::string& line, int minimumColumns, PlainMotFields* fields);

// What the parser and the reference make of a line, alike or not: "" when
// they agree on the error, on the number of fields and on every kept value
// bit for bit and text byte for byte, else what differs.
std::string CompareWithPlainFields(const std::string& line, int minimumColumns);

}  // namespace veduz_tools_test
