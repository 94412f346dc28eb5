// CSV fields as spreadsheets read them back.
#pragma once

#include <string>

namespace veduz_tools {

// text as it is, or quoted (quotes doubled) when it holds a comma, a quote
// or a line break.
std::string CsvField(const std::string& text);

}  // namespace veduz_tools
