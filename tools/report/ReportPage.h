// The report as one self-contained HTML file: the page's markup, style and
// script with the evaluation's JSON and the report data embedded, each in a
// <script type="application/json"> block; nothing is fetched.
#pragma once

#include <string>

namespace veduz_tools {

// JSON made safe inside a script block: '<', '>' and '&' (which can only
// stand in strings) written as \u escapes, so that no text from input can
// end the block or open markup; it parses to the same values.
std::string JsonForScriptBlock(const std::string& json);

std::string RenderReportPage(const std::string& title, const std::string& evalJson,
                             const std::string& reportJson);

}  // namespace veduz_tools
