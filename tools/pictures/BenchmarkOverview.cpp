/*
 * Draws a table of tracking scores as one SVG string. RenderBenchmarkOverviewSvg splits the rows
 * into sequences and the combinations at their end, caps the sequences alone, and then moves one
 * text baseline y down the picture while RenderHeader, RenderRow and RenderCell add their pieces.
 * The kColumns table ties a heading to its colour and to the function that reads the figure, so
 * headings and cells stay in step.
 */
#include "pictures/BenchmarkOverview.h"

#include <algorithm>
#include <cstdio>

#include "common/SafeName.h"
#include "pictures/SvgText.h"

namespace veduz_tools {
namespace {

constexpr double kNameWidth = 190;
constexpr std::size_t kNameBytes = 30;  // longer names are cut, whole in the row's tooltip
constexpr double kColumnWidth = 132;
constexpr double kBarLength = 100;  // for 100 percent
constexpr double kRowHeight = 18;
constexpr double kTop = 56;  // title, note and header
constexpr double kBottom = 12;
// A table this tall repeats its header below the last row.
constexpr std::size_t kRowsForFooter = 30;

struct Column {
    const char* name;
    const char* colour;
    // A plain function pointer: the lambdas in the table convert to it because they capture
    // nothing.
    double (*value)(const MotMetrics&);
};

const Column kColumns[] = {
    {"HOTA", "#d62728", [](const MotMetrics& m) { return m.Hota().hota; }},
    {"DetA", "#1f77b4", [](const MotMetrics& m) { return m.Hota().detA; }},
    {"AssA", "#2ca02c", [](const MotMetrics& m) { return m.Hota().assA; }},
    {"MOTA", "#9467bd", [](const MotMetrics& m) { return m.Mota(); }},
    {"IDF1", "#ff7f0e", [](const MotMetrics& m) { return m.Idf1(); }},
};

// Left edge of a column: 200 for column 0, 728 for column 4. One past the last gives 860, from
// which the picture's width of 870 is taken.
double ColumnX(std::size_t column)
{
    return 10 + kNameWidth + kColumnWidth * static_cast<double>(column);
}

std::string RenderHeader(double y)
{
    std::string svg;
    for (std::size_t c = 0; c < std::size(kColumns); ++c) {
        svg += SvgFormat("<text class=\"head\" x=\"%.1f\" y=\"%.1f\">%s</text>", ColumnX(c), y,
                         kColumns[c].name);
    }
    return svg + "\n";
}

// One cell: the figure's bar over a grey track of 100 percent, the figure
// beside it (a negative MOTA has no bar).
std::string RenderCell(const Column& column, double value, std::size_t c, double y)
{
    // The clamp shortens the bar only; the text beside it prints the value as it came.
    const double length = std::min(std::max(value, 0.0), 100.0) * kBarLength / 100.0;
    return SvgFormat(
        "<rect class=\"track\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"11\"/>"
        "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.2f\" height=\"11\" fill=\"%s\"/>"
        "<text x=\"%.1f\" y=\"%.1f\">%.1f</text>",
        ColumnX(c), y - 10, kBarLength, ColumnX(c), y - 10, length, column.colour,
        ColumnX(c) + kBarLength + 4, y, value);
}

std::string RenderRow(const std::string& name, const MotMetrics& metrics, bool combined, double y)
{
    std::string svg = "<g><title>" + SvgEscape(name) + "</title>";
    // The name is cut before it is escaped, since a cut afterwards could split an entity such as
    // &amp;. It is appended outside SvgFormat, whose pieces have a limited length.
    svg += SvgFormat("<text x=\"10\" y=\"%.1f\"%s>", y, combined ? " class=\"combined\"" : "") +
           SvgEscape(PrintableText(name, kNameBytes)) + "</text>";
    for (std::size_t c = 0; c < std::size(kColumns); ++c)
        svg += RenderCell(kColumns[c], kColumns[c].value(metrics), c, y);
    return svg + "</g>\n";
}

}  // namespace

OverviewPicture RenderBenchmarkOverviewSvg(
    const std::string& title, const std::vector<std::pair<std::string, MotMetrics>>& rows,
    std::size_t combinedRows)
{
    // Without this limit the unsigned subtraction below would wrap around when there are fewer
    // rows than combinedRows.
    combinedRows = std::min(combinedRows, rows.size());
    const std::size_t sequenceRows = rows.size() - combinedRows;
    const std::size_t drawnSequences = std::min(sequenceRows, kMaxOverviewRows);
    OverviewPicture picture;
    picture.rowsLeftOut = static_cast<int>(sequenceRows - drawnSequences);
    const std::size_t drawn = drawnSequences + combinedRows;
    const bool footer = drawn > kRowsForFooter;
    const double width = ColumnX(std::size(kColumns)) + 10;
    // With 800 sequences and one combination this is 56 + 18 * 801 + 10 + 18 + 12 = 14514.
    const double height =
        kTop + kRowHeight * static_cast<double>(drawn) + 10 + (footer ? kRowHeight : 0) + kBottom;
    std::string svg =
        SvgStart(width, height,
                 "text{font:11px sans-serif;fill:#222}.title{font:bold 13px sans-serif}"
                 ".head,.combined{font:bold 11px sans-serif}.track{fill:#eee}"
                 ".rule{stroke:#888;stroke-width:1}",
                 title);
    if (picture.rowsLeftOut > 0) {
        svg +=
            SvgFormat("<text x=\"10\" y=\"36\">the first %zu sequences; %d more left out</text>\n",
                      drawnSequences, picture.rowsLeftOut);
    }
    svg += RenderHeader(kTop - 6);
    // y is a text baseline: 70 for the first row, whose bar runs from 60 to 71.
    double y = kTop + kRowHeight - 4;
    for (std::size_t k = 0; k < drawnSequences; ++k, y += kRowHeight)
        svg += RenderRow(rows[k].first, rows[k].second, false, y);
    // The combinations below a rule.
    y += 10;
    // y is already the baseline of the first combination, so the rule lies 7 above its bar and 10
    // below the last sequence's bar.
    svg += SvgFormat("<line class=\"rule\" x1=\"10\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n",
                     y - kRowHeight + 1, width - 10, y - kRowHeight + 1);
    // Starts at sequenceRows, not drawnSequences, so that the rows left out are skipped and the
    // combinations are still drawn.
    for (std::size_t k = sequenceRows; k < rows.size(); ++k, y += kRowHeight)
        svg += RenderRow(rows[k].first, rows[k].second, true, y);
    if (footer) svg += RenderHeader(y);
    picture.svg = svg + "</svg>\n";
    return picture;
}

}  // namespace veduz_tools
