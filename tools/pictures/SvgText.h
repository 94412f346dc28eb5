// What every picture's SVG text is made of: text from input made safe for
// it, printf-style pieces, and the document's start (size, style, white
// ground, title).
#pragma once

#include <string>

namespace veduz_tools {

// Text made safe for SVG content and attribute values: markup characters
// escaped; control characters and bytes that are not UTF-8, which no SVG
// reader accepts, replaced; cut after 4,096 bytes.
std::string SvgEscape(const std::string& text);

// A printf-style piece of SVG, up to 511 bytes.
__attribute__((format(printf, 1, 2))) std::string SvgFormat(const char* fmt, ...);

// The <svg> element's start of a width x height picture with the style
// rules given (text{...} and a bold .title come first), a white ground
// and the title at its top left; the caller adds "</svg>\n".
std::string SvgStart(double width, double height, const std::string& style,
                     const std::string& title);

}  // namespace veduz_tools
