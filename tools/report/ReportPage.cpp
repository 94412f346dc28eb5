/*
 * Builds the report page by replacing five markers in a fixed template. The title goes through
 * SvgEscape and both JSON texts through JsonForScriptBlock, while style and script go in as they
 * are. The template is walked once from front to back, so the parts must be listed in the order
 * their markers appear in it.
 */
#include "report/ReportPage.h"

#include "pictures/TrackTimeline.h"
#include "report/ReportAssets.h"

namespace veduz_tools {

std::string JsonForScriptBlock(const std::string& json)
{
    std::string safe;
    safe.reserve(json.size());
    for (char c : json) {
        switch (c) {
            case '<':
                safe += "\\u003c";
                break;
            case '>':
                safe += "\\u003e";
                break;
            case '&':
                safe += "\\u0026";
                break;
            default:
                safe += c;
        }
    }
    return safe;
}

std::string RenderReportPage(const std::string& title, const std::string& evalJson,
                             const std::string& reportJson)
{
    // Filled in the template's order, from the template alone: nothing put
    // in is searched again.
    const std::pair<const char*, std::string> parts[] = {
        {"@VEDUZ_TITLE@", SvgEscape(title)},
        {"@VEDUZ_STYLE@", kReportStyle},
        {"@VEDUZ_EVAL@", JsonForScriptBlock(evalJson)},
        {"@VEDUZ_DATA@", JsonForScriptBlock(reportJson)},
        {"@VEDUZ_SCRIPT@", kReportScript},
    };
    const std::string page = kReportTemplate;
    std::string html;
    html.reserve(page.size() + evalJson.size() + reportJson.size() + 200000);
    std::size_t at = 0;
    for (const auto& part : parts) {
        const std::size_t found = page.find(part.first, at);
        // For a missing marker, at stays where it was, so the next append still copies the text
        // passed over.
        if (found == std::string::npos) continue;
        html.append(page, at, found - at);
        html += part.second;
        at = found + std::char_traits<char>::length(part.first);
    }
    html.append(page, at, std::string::npos);
    return html;
}

}  // namespace veduz_tools
