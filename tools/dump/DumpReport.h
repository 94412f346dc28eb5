// A dump's numbers and boxes as text or JSON.
#pragma once

#include <string>

#include "dump/DumpRecord.h"

namespace veduz_tools {

std::string FormatDumpText(const std::string& path, const DumpRecord& record);

// One JSON object.
std::string FormatDumpJson(const std::string& path, const DumpRecord& record);

}  // namespace veduz_tools
