/*
 * Plots three scores against the localisation threshold, as panels stacked in one SVG.
 * RenderHotaCurveSvg takes the height from the number of panels and gives each RenderPanel call
 * its own top, from which grid, curves and legend are placed. X and Y turn fractions from 0 to 1
 * into picture coordinates. Names, colours, values and means are matched by index, so kCurves and
 * the two arrays in RenderPanel must keep the same order.
 */
#include "pictures/HotaCurveSvg.h"

#include <cstdio>

#include "pictures/SvgText.h"

namespace veduz_tools {
namespace {

constexpr double kLeft = 60;  // room for the percent axis
constexpr double kPlotWidth = 480;
constexpr double kPlotHeight = 240;
constexpr double kTop = 36;           // title
constexpr double kPanelHeight = 320;  // plot, axis labels and legend
// The 180 to the right of the plot hold the legend: its sample lines run from 556 to 580 and its
// text starts at 586.
constexpr double kWidth = kLeft + kPlotWidth + 180;

struct Curve {
    const char* name;
    const char* colour;
};

const Curve kCurves[] = {{"HOTA", "#d62728"}, {"DetA", "#1f77b4"}, {"AssA", "#2ca02c"}};

// A line with the given attributes (class, stroke) after its ends.
std::string Line(double x1, double y1, double x2, double y2, const std::string& attributes)
{
    // Only the four numbers go through the fixed buffer; the attributes are appended as a string,
    // so their length does not matter here.
    char text[160];
    std::snprintf(text, sizeof(text), "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" ", x1,
                  y1, x2, y2);
    return text + attributes + "/>";
}

// A threshold of 0.5 lands at 60 + 0.5 * 480 = 300.
double X(double alpha)
{
    return kLeft + alpha * kPlotWidth;
}

double Y(double top, double fraction)
{
    return top + (1.0 - fraction) * kPlotHeight;
}

std::string RenderGrid(double top)
{
    std::string svg;
    // Counting in whole numbers makes sure that the last line, at 100 percent, is reached; adding
    // up fractions could miss it through rounding.
    for (int p = 0; p <= 100; p += 20) {
        const double y = Y(top, p / 100.0);
        svg += Line(kLeft, y, kLeft + kPlotWidth, y, "class=\"grid\"");
        char label[96];
        std::snprintf(label, sizeof(label),
                      "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%d</text>\n", kLeft - 6,
                      y + 4, p);
        svg += label;
    }
    for (int k = 0; k <= 10; k += 2) {
        const double x = X(k / 10.0);
        svg += Line(x, top, x, top + kPlotHeight, "class=\"grid\"");
        char label[96];
        std::snprintf(label, sizeof(label),
                      "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%.1f</text>\n", x,
                      top + kPlotHeight + 16, k / 10.0);
        svg += label;
    }
    char axis[160];
    std::snprintf(
        axis, sizeof(axis),
        "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">localisation threshold alpha</text>\n",
        X(0.5), top + kPlotHeight + 34);
    return svg + axis;
}

// The values must be fractions from 0 to 1, as Y does not clamp them. In a panel with top 56, a
// value of 0.75 at alpha 0.5 becomes the point 300.00,116.00.
std::string RenderCurve(const Curve& curve, const PerAlpha<double>& values, double top)
{
    std::string points;
    for (int a = 0; a < kHotaAlphas; ++a) {
        char point[48];
        std::snprintf(point, sizeof(point), "%s%.2f,%.2f", a == 0 ? "" : " ", X(HotaAlpha(a)),
                      Y(top, values[static_cast<std::size_t>(a)]));
        points += point;
    }
    return std::string("<polyline class=\"curve\" stroke=\"") + curve.colour + "\" points=\"" +
           points + "\"><title>" + curve.name + "</title></polyline>\n";
}

std::string RenderPanel(const std::string& name, const MotMetrics& metrics, double top)
{
    const HotaCurve curve = ComputeHotaCurve(metrics.hota);
    const HotaScores scores = metrics.Hota();
    // The AssA values come straight from the metrics, the other two from the computed curve, which
    // has to stay alive while these pointers are used.
    const PerAlpha<double>* values[] = {&curve.hota, &curve.detA, &metrics.hota.assA};
    const double means[] = {scores.hota, scores.detA, scores.assA};
    std::string svg = "<text class=\"panel\" x=\"" + std::to_string(static_cast<int>(kLeft)) +
                      "\" y=\"" + std::to_string(static_cast<int>(top - 8)) + "\">" +
                      SvgEscape(name) + "</text>\n";
    svg += RenderGrid(top);
    for (std::size_t c = 0; c < 3; ++c) {
        svg += RenderCurve(kCurves[c], *values[c], top);
        // Legend baselines lie at 20, 42 and 64 below top; the sample line is raised by 4 to meet
        // the middle of the letters.
        const double y = top + 20 + 22 * static_cast<double>(c);
        svg += Line(kLeft + kPlotWidth + 16, y - 4, kLeft + kPlotWidth + 40, y - 4,
                    std::string("class=\"curve\" stroke=\"") + kCurves[c].colour + "\"");
        char legend[128];
        std::snprintf(legend, sizeof(legend), "<text x=\"%.1f\" y=\"%.1f\">%s %.3f</text>\n",
                      kLeft + kPlotWidth + 46, y, kCurves[c].name, means[c]);
        svg += legend;
    }
    return svg;
}

}  // namespace

std::string RenderHotaCurveSvg(const std::string& title,
                               const std::vector<std::pair<std::string, MotMetrics>>& panels)
{
    // One panel gives 36 + 320 + 10 = 366. The extra 20 in the panels' top below makes room for
    // the panel's name: tops are 56, 376 and so on, with the name 8 above.
    const double height = kTop + kPanelHeight * static_cast<double>(panels.size()) + 10;
    std::string svg =
        SvgStart(kWidth, height,
                 "text{font:11px sans-serif;fill:#222}.grid{stroke:#ddd;stroke-width:1}"
                 ".curve{fill:none;stroke-width:2}.title{font:bold 13px sans-serif}"
                 ".panel{font:bold 12px sans-serif}",
                 title);
    for (std::size_t k = 0; k < panels.size(); ++k) {
        svg += RenderPanel(panels[k].first, panels[k].second,
                           kTop + 20 + kPanelHeight * static_cast<double>(k));
    }
    return svg + "</svg>\n";
}

}  // namespace veduz_tools
