// CSV fields as spreadsheets read them back.
#pragma once

#include <string>

namespace veduz_tools {

// text as it is, or quoted (quotes doubled) when it holds a comma, a quote
// or a line break.
std::string CsvField(const std::string& text);

// A name from the input (a sequence's) as CsvField writes it, with an
// apostrophe before a first '=', '+', '-' or '@': a spreadsheet shows the
// name instead of running it as a formula.
std::string CsvNameField(const std::string& name);

}  // namespace veduz_tools
