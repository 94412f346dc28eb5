/*
 * Makes the text pieces that the pictures share. SvgStart formats the size through SvgFormat and
 * escapes the title, but inserts the style rules as they are.
 */
#include "pictures/SvgText.h"

#include <cstdarg>
#include <cstdio>

#include "common/SafeName.h"

namespace veduz_tools {

std::string SvgEscape(const std::string& raw)
{
    std::string out;
    // The cut comes before escaping, so the result can be longer than 4,096 bytes. A single quote
    // is not escaped, so attribute values must stand in double quotes.
    for (char c : PrintableText(raw, 4096)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string SvgFormat(const char* fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    // Longer output is cut without notice, closing tag included, so text of unknown length is
    // better appended to the result.
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    return text;
}

std::string SvgStart(double width, double height, const std::string& style,
                     const std::string& title)
{
    return SvgFormat(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
               "viewBox=\"0 0 %.0f %.0f\">\n",
               width, height, width, height) +
           "<style>" + style + "</style>\n" +
           "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n" +
           "<text class=\"title\" x=\"10\" y=\"21\">" + SvgEscape(title) + "</text>\n";
}

}  // namespace veduz_tools
