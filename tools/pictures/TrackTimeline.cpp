/*
 * Draws tracks as lanes over a frame axis, with bars where a track has rows and a thin line across
 * its gaps. BuildTimelineLanes groups rows by id and leaves the frames ascending and free of
 * duplicates, which Runs relies on. RenderTimelineSvg then selects lanes through LongestLanes,
 * fixes the scale and the top, and adds legend, axes and lanes. Frames count from 1: frame f
 * covers the axis from f - 1 to f.
 */
#include "pictures/TrackTimeline.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "mot/MotFormat.h"

namespace veduz_tools {
namespace {

constexpr double kLeft = 110;  // room for the lane labels
constexpr double kPlotWidth = 900;
constexpr double kTop = 48;  // title and legend
constexpr double kLaneHeight = 14;
constexpr double kBarHeight = 10;
constexpr double kBottom = 34;  // axis
// A picture with more lanes than fit on a screen has the axis at its top too.
constexpr std::size_t kLanesForTopAxis = 40;
constexpr double kTopAxis = 30;

const char* ClassColour(int label)
{
    switch (label) {
        case 1:
            return "#1f77b4";
        case 2:
            return "#ff7f0e";
        case 3:
            return "#2ca02c";
        default:
            return "#7f7f7f";
    }
}

// Runs of consecutive frames: (first, last) pairs.
std::vector<std::pair<int, int>> Runs(const std::vector<int>& frames)
{
    std::vector<std::pair<int, int>> runs;
    for (int f : frames) {
        // Needs ascending frames without repeats: 3, 4, 5, 9 gives (3,5) and (9,9), while a second
        // 4 would start a new run.
        if (!runs.empty() && f == runs.back().second + 1) {
            runs.back().second = f;
        } else {
            runs.emplace_back(f, f);
        }
    }
    return runs;
}

// The smallest step that divides the frames into at most 12 whole steps, so up to 13 numbers with
// the 0. For 300 frames, 10 would give 30 steps and 25 gives 12, so 25 is taken. From 130,000
// frames on the step stays at 25000 and the count may grow.
int TickStep(int frames)
{
    for (int step : {10, 25, 50, 100, 250, 500, 1000, 2500, 5000, 10000}) {
        if (frames / step <= 12) return step;
    }
    return 25000;
}

// The lane must have at least one frame, because the first and last run are read below; the caller
// skips empty lanes.
std::string RenderLane(const TimelineLane& lane, double y, double scale)
{
    const auto runs = Runs(lane.frames);
    std::string tip =
        std::string(ClassName(lane.label)) + " " + std::to_string(lane.id) + ": frames";
    for (const auto& run : runs) {
        tip += " " + std::to_string(run.first) +
               (run.first == run.second ? "" : "-" + std::to_string(run.second));
    }
    // A track with many gaps has a long tooltip, so it is joined as a string instead of passing
    // through a fixed buffer; SvgEscape limits its length.
    std::string svg = "<g><title>" + SvgEscape(tip) + "</title>";
    char text[256];
    std::snprintf(text, sizeof(text),
                  "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s %d</text>", kLeft - 6,
                  y + kBarHeight - 1, ClassName(lane.label), lane.id);
    svg += text;
    const double middle = y + kBarHeight / 2;
    // One line from the first frame to the last, drawn before the bars: SVG paints in document
    // order, so the bars cover it and it shows in the gaps alone.
    svg += SvgFormat("<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" class=\"gap\"/>",
                     kLeft + (runs.front().first - 1) * scale, middle,
                     kLeft + runs.back().second * scale, middle);
    for (const auto& run : runs) {
        // At a scale of 3, the run (3,5) starts at 110 + 2 * 3 = 116 and is 9 wide, as both end
        // frames count.
        std::snprintf(text, sizeof(text),
                      "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.1f\" fill=\"%s\"/>",
                      kLeft + (run.first - 1) * scale, y, (run.second - run.first + 1) * scale,
                      kBarHeight, ClassColour(lane.label));
        svg += text;
    }
    return svg + "</g>\n";
}

// The frame axis along y, its ticks and numbers below it, or above it
// (facing the lanes below).
std::string RenderAxis(int frames, double y, double scale, bool above = false)
{
    std::string svg =
        SvgFormat("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" class=\"axis\"/>\n", kLeft,
                  y, kLeft + kPlotWidth, y);
    const double tick = above ? -4 : 4;
    const double number = above ? y - 8 : y + 16;
    const int step = TickStep(frames);
    for (int f = 0; f <= frames; f += step) {
        // Tick f marks the end of frame f, so 0 is the left edge, where frame 1 begins.
        const double x = kLeft + f * scale;
        svg += SvgFormat("<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" class=\"axis\"/>",
                         x, y, x, y + tick);
        svg += SvgFormat("<text x=\"%.2f\" y=\"%.1f\" text-anchor=\"middle\">%d</text>\n", x,
                         number, f);
    }
    return svg + SvgFormat("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">frame</text>\n",
                           kLeft - 6, number);
}

std::string RenderLegend(const std::vector<TimelineLane>& lanes)
{
    std::string svg;
    int shown = 0;
    // Lanes with a label outside 1 to 3 are drawn grey and get no legend entry.
    for (int label = 1; label <= 3; ++label) {
        const bool present =
            std::any_of(lanes.begin(), lanes.end(),
                        [label](const TimelineLane& lane) { return lane.label == label; });
        if (!present) continue;
        // shown counts only the classes present, so the entries close up without holes, at 530,
        // 620 and 710.
        const double x = kLeft + 420 + (shown++) * 90;
        char text[256];
        std::snprintf(text, sizeof(text),
                      "<rect x=\"%.1f\" y=\"12\" width=\"14\" height=\"10\" fill=\"%s\"/>"
                      "<text x=\"%.1f\" y=\"21\">%s</text>\n",
                      x, ClassColour(label), x + 18, ClassName(label));
        svg += text;
    }
    return svg;
}

}  // namespace

// The label is stamped on each lane and no row's class is looked at, so the rows should belong to
// one class: equal ids are merged into one lane.
std::vector<TimelineLane> BuildTimelineLanes(int label, const std::vector<ResultRow>& rows)
{
    std::map<int, std::vector<int>> framesById;
    for (const ResultRow& row : rows) framesById[row.id].push_back(row.frame);
    std::vector<TimelineLane> lanes;
    for (auto& entry : framesById) {
        std::vector<int>& frames = entry.second;
        // std::unique removes only neighbouring repeats, so the sort has to come first.
        std::sort(frames.begin(), frames.end());
        frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
        lanes.push_back(TimelineLane{label, entry.first, frames});
    }
    // The map yields ids in ascending order and the sort is stable, so lanes that start in the
    // same frame stay ordered by id. An id enters the map together with a frame, so front() has
    // something to read.
    std::stable_sort(lanes.begin(), lanes.end(), [](const TimelineLane& a, const TimelineLane& b) {
        return a.frames.front() < b.frames.front();
    });
    return lanes;
}

// The longest lanes, at most kMaxTimelineLanes of them, in their order.
std::vector<TimelineLane> LongestLanes(const std::vector<TimelineLane>& lanes)
{
    if (lanes.size() <= kMaxTimelineLanes) return lanes;
    std::vector<std::size_t> order(lanes.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Sorts indices, not lanes, so that the original order can be restored. Length is the number
    // of frames with a row, not the time spanned: a track seen only in frames 1 and 300 counts as
    // 2. On a tie the earlier lane wins.
    std::stable_sort(order.begin(), order.end(), [&lanes](std::size_t a, std::size_t b) {
        return lanes[a].frames.size() > lanes[b].frames.size();
    });
    order.resize(kMaxTimelineLanes);
    // Ascending indices bring the kept lanes back into the order they were given in.
    std::sort(order.begin(), order.end());
    std::vector<TimelineLane> kept;
    for (std::size_t k : order) kept.push_back(lanes[k]);
    return kept;
}

TimelinePicture RenderTimelineSvg(const std::string& title, int frames,
                                  const std::vector<TimelineLane>& allLanes)
{
    const std::vector<TimelineLane> lanes = LongestLanes(allLanes);
    TimelinePicture picture;
    picture.lanesLeftOut = static_cast<int>(allLanes.size() - lanes.size());
    // At least 1, so that the scale's division is defined for an empty sequence; 300 frames give a
    // scale of 3.
    const int span = std::max(frames, 1);
    const double scale = kPlotWidth / span;
    const bool topAxis = lanes.size() > kLanesForTopAxis;
    const double top = kTop + (topAxis ? kTopAxis : 0);
    // Three lanes give 48 + 42 + 34 = 124, with the lower axis at 94 and its numbers at 110.
    const double height = top + kLaneHeight * static_cast<double>(lanes.size()) + kBottom;
    std::string svg =
        SvgStart(kLeft + kPlotWidth + 20, height,
                 "text{font:11px sans-serif;fill:#222}.gap{stroke:#bbb;stroke-width:1}"
                 ".axis{stroke:#444;stroke-width:1}.title{font:bold 13px sans-serif}",
                 title);
    if (picture.lanesLeftOut > 0) {
        svg += SvgFormat(
            "<text x=\"10\" y=\"38\">the %zu longest tracks; %d shorter ones left out</text>\n",
            lanes.size(), picture.lanesLeftOut);
    }
    // Takes the lanes kept, so a class whose tracks were all left out does not appear in the
    // legend.
    svg += RenderLegend(lanes);
    if (topAxis) svg += RenderAxis(span, top - 4, scale, true);
    for (std::size_t k = 0; k < lanes.size(); ++k) {
        // An empty lane is not drawn but keeps its place, since y follows from k.
        if (lanes[k].frames.empty()) continue;
        svg += RenderLane(lanes[k], top + kLaneHeight * static_cast<double>(k), scale);
    }
    svg += RenderAxis(span, top + kLaneHeight * static_cast<double>(lanes.size()) + 4, scale);
    picture.svg = svg + "</svg>\n";
    return picture;
}

}  // namespace veduz_tools
