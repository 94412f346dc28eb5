// File names taken from input (a sequence name, a dump listed in an index)
// made into one harmless path component, so that nothing derived from a
// file's content can place output outside the directory the user chose.
#pragma once

#include <cstddef>
#include <string>

namespace veduz_tools {

// Longest name kept, in bytes; leaves room for suffixes such as
// ".timeline.svg.<pid>.<n>.partial" within the usual 255-byte limit.
constexpr std::size_t kMaxSafeNameBytes = 200;

// Separators ('/', '\\'), control characters and ':' become '_'; a name of
// only dots gets a leading '_'; an empty name becomes "unnamed"; longer
// names are cut to kMaxSafeNameBytes. Anything else is kept as it is.
std::string SafeName(const std::string& raw);

// Length in bytes of the well-formed UTF-8 character at text[at] (1 for
// ASCII), or 0 when the bytes there are none.
std::size_t Utf8Length(const std::string& text, std::size_t at);

// Text from input made fit to print or to put into a picture: control
// characters and bytes that are not UTF-8 become '?', and text longer than
// maxBytes is cut there (at a character boundary) and ends in "...".
std::string PrintableText(const std::string& raw, std::size_t maxBytes);

}  // namespace veduz_tools
