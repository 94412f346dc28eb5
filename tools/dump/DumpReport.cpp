/*
 * Renders one dump as text for a reader or as a JSON object for a program. Both give the frame's
 * numbers first, then the input and the output boxes in their stored order. The text rounds conf
 * to four decimals, while the JSON keeps enough digits to restore the float.
 */
#include "dump/DumpReport.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/Json.h"
#include "common/SafeName.h"

namespace veduz_tools {
namespace {

std::string BoxesText(const char* name, const std::vector<DumpBox>& boxes)
{
    char line[160];
    std::snprintf(line, sizeof(line), "  %-6s %zu\n", name, boxes.size());
    std::string text = line;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const DumpBox& b = boxes[i];
        // The first column is the entry's position in the list, which is separate from its id.
        std::snprintf(line, sizeof(line), "    %2zu  id %6d  box %5d %5d %5d %5d  conf %.4f\n", i,
                      b.id, b.left, b.top, b.right, b.bottom, static_cast<double>(b.conf));
        text += line;
    }
    return text;
}

// A score as JSON: the host may have passed any float, and JSON has no NaN
// or infinity, so those are null. The fewest digits from 6 that read back
// to the stored float (9 always do), so that a reader gets the dump's value.
std::string ConfJson(float conf)
{
    if (!std::isfinite(conf)) return "null";
    char text[32];
    // 0.5 is done at 6 digits, while the float nearest 1/3 needs 8: 0.33333334 reads back to it,
    // 0.3333333 does not.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof(text), "%.*g", digits, static_cast<double>(conf));
        if (std::strtof(text, nullptr) == conf) break;
    }
    return text;
}

std::string BoxesJson(const std::vector<DumpBox>& boxes)
{
    std::string text = "[";
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const DumpBox& b = boxes[i];
        char item[200];
        // The object stays open after conf, because ConfJson supplies that value as text, possibly
        // null. The comma goes before an item, so an empty list gives [].
        std::snprintf(item, sizeof(item),
                      "%s{\"id\": %d, \"left\": %d, \"top\": %d, \"right\": %d, \"bottom\": %d, "
                      "\"conf\": ",
                      i == 0 ? "" : ", ", b.id, b.left, b.top, b.right, b.bottom);
        text += item + ConfJson(b.conf) + "}";
    }
    return text + "]";
}

}  // namespace

std::string FormatDumpText(const std::string& path, const DumpRecord& record)
{
    char line[512];
    std::snprintf(line, sizeof(line),
                  "%s\n  frame %" PRIu64 "  tag %" PRIu64 "  extra %d  image %dx%d\n",
                  PrintableText(path, 400).c_str(), record.frameNumber, record.frameTag,
                  record.frameExtra, record.width, record.height);
    return line + BoxesText("input", record.input) + BoxesText("output", record.output);
}

std::string FormatDumpJson(const std::string& path, const DumpRecord& record)
{
    char head[256];
    // Only numbers go through this fixed buffer; the path has no length limit and is joined as a
    // string below.
    std::snprintf(head, sizeof(head),
                  ", \"frameNumber\": %" PRIu64 ", \"frameTag\": %" PRIu64
                  ", \"frameExtra\": %d, \"width\": %d, \"height\": %d",
                  record.frameNumber, record.frameTag, record.frameExtra, record.width,
                  record.height);
    return "{\"file\": " + JsonQuote(path) + head + ", \"input\": " + BoxesJson(record.input) +
           ", \"output\": " + BoxesJson(record.output) + "}";
}

}  // namespace veduz_tools
