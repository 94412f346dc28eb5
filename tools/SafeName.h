// File names taken from input (a sequence name, a dump listed in an index)
// made into one harmless path component, so that nothing derived from a
// file's content can place output outside the directory the user chose.
#pragma once

#include <string>

namespace veduz_tools {

// Longest name kept, in bytes; leaves room for suffixes such as
// ".timeline.svg.partial" within the usual 255-byte limit.
constexpr std::size_t kMaxSafeNameBytes = 200;

// Separators ('/', '\\'), control characters and ':' become '_'; a name of
// only dots gets a leading '_'; an empty name becomes "unnamed"; longer
// names are cut to kMaxSafeNameBytes. Anything else is kept as it is.
std::string SafeName(const std::string& raw);

}  // namespace veduz_tools
