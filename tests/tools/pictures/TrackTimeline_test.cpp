// The timeline's lanes and the bars drawn for them.
#include "pictures/TrackTimeline.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::Occurrences;

// The rows come unsorted, and id 3 has frame 2 twice. Its lane must be {1, 2, 7}, sorted and
// without the repeat. Id 3 first appears in frame 1 and id 1 in frame 5, so id 3 comes first;
// sorting by id would reverse the lanes.
TEST(TrackTimelineTest, LanesFollowFirstAppearanceWithFramesSortedOnce)
{
    const std::vector<ResultRow> rows = {{7, 3, 0, 0, 1, 1, 1}, {5, 1, 0, 0, 1, 1, 1},
                                         {1, 3, 0, 0, 1, 1, 1}, {2, 3, 0, 0, 1, 1, 1},
                                         {6, 1, 0, 0, 1, 1, 1}, {2, 3, 0, 0, 1, 1, 1}};
    const auto lanes = BuildTimelineLanes(2, rows);
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].id, 3);
    EXPECT_EQ(lanes[0].label, 2);
    EXPECT_EQ(lanes[0].frames, (std::vector<int>{1, 2, 7}));
    EXPECT_EQ(lanes[1].id, 1);
    EXPECT_EQ(lanes[1].frames, (std::vector<int>{5, 6}));
}

TEST(TrackTimelineTest, EachRunIsOneBarAndGapsStayEmpty)
{
    // 10 frames over 900 pixels: 90 per frame, plot from x = 110.
    const std::vector<TimelineLane> lanes = {{1, 4, {1, 2, 3, 7, 8}}, {3, 2, {10}}};
    // Frame f starts at x = 110 + 90 (f - 1). Frames 1 to 3 give a bar at 110 of width 270, frames
    // 7 and 8 one at 110 + 540 = 650 of width 180, and frame 10 one at 920 of width 90. The second
    // lane lies 14 pixels below the first, at 62.
    const std::string svg = RenderTimelineSvg("run <a&b>", 10, lanes).svg;
    EXPECT_NE(
        svg.find(
            "<rect x=\"110.00\" y=\"48.0\" width=\"270.00\" height=\"10.0\" fill=\"#1f77b4\"/>"),
        std::string::npos);
    EXPECT_NE(
        svg.find(
            "<rect x=\"650.00\" y=\"48.0\" width=\"180.00\" height=\"10.0\" fill=\"#1f77b4\"/>"),
        std::string::npos);
    EXPECT_NE(
        svg.find(
            "<rect x=\"920.00\" y=\"62.0\" width=\"90.00\" height=\"10.0\" fill=\"#2ca02c\"/>"),
        std::string::npos);
    EXPECT_NE(svg.find("<title>human 4: frames 1-3 7-8</title>"), std::string::npos);
    EXPECT_NE(svg.find(">dog 2</text>"), std::string::npos);
    EXPECT_NE(svg.find("run &lt;a&amp;b&gt;"), std::string::npos);
    EXPECT_EQ(svg.find("run <a"), std::string::npos);
}

TEST(TrackTimelineTest, LegendShowsOnlyTheClassesDrawn)
{
    const std::string svg = RenderTimelineSvg("cats", 5, {{2, 1, {1, 2}}}).svg;
    // The closing tag right after the class name picks out the legend, since a lane's own label
    // has the id in between, as in ">dog 2</text>".
    EXPECT_NE(svg.find(">cat</text>"), std::string::npos);
    EXPECT_EQ(svg.find(">human</text>"), std::string::npos);
    EXPECT_EQ(svg.find(">dog</text>"), std::string::npos);
}

TEST(TrackTimelineTest, TallTimelineHasItsFrameAxisAtTheTopToo)
{
    std::vector<TimelineLane> lanes;
    // 41 lanes are the fewest that get the second axis; pop_back leaves 40, which must not have
    // it.
    for (int k = 1; k <= 41; ++k) lanes.push_back(TimelineLane{1, k, {k, k + 1}});
    const std::string tall = RenderTimelineSvg("tall", 100, lanes).svg;
    lanes.pop_back();
    const std::string short_ = RenderTimelineSvg("short", 100, lanes).svg;
    EXPECT_EQ(Occurrences(tall, ">frame</text>"), 2);
    EXPECT_EQ(Occurrences(short_, ">frame</text>"), 1);
    // The first lane below the top axis, the lanes as far apart as before.
    EXPECT_NE(tall.find("<rect x=\"110.00\" y=\"78.0\""), std::string::npos);
    EXPECT_NE(short_.find("<rect x=\"110.00\" y=\"48.0\""), std::string::npos);

    veduz_tools_test::ScratchDir scratch;
    const std::string svgPath = scratch.Write("tall.svg", tall);
    // Needs rsvg-convert on the PATH; the shell returns a nonzero status without it, and the test
    // fails.
    const std::string command = "rsvg-convert '" + svgPath + "' -o '" + svgPath + ".png' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "rsvg-convert failed on " << svgPath;
}

TEST(TrackTimelineTest, ManyLanesKeepTheLongestTracksWithinTheSizeRenderersAccept)
{
    // Lane k lasts k + 1 frames: the longest are the last ones.
    std::vector<TimelineLane> lanes;
    const int count = static_cast<int>(kMaxTimelineLanes) + 300;
    // Ids are k + 1, so the id equals the number of frames. With 300 lanes too many, ids 1 to 300
    // are the shortest and must go, and 301 is the first one kept. Dropping lanes from the end of
    // the list instead would lose the longest tracks.
    for (int k = 0; k < count; ++k) {
        TimelineLane lane{1, k + 1, {}};
        for (int f = 1; f <= k + 1; ++f) lane.frames.push_back(f);
        lanes.push_back(lane);
    }
    const TimelinePicture picture = RenderTimelineSvg("crowd", 50220, lanes);
    EXPECT_EQ(picture.lanesLeftOut, 300);
    EXPECT_EQ(picture.svg.find(">human 300</text>"), std::string::npos);
    EXPECT_NE(picture.svg.find(">human 301</text>"), std::string::npos);
    EXPECT_NE(picture.svg.find("300 shorter ones left out"), std::string::npos);
    const auto at = picture.svg.find("height=\"");
    ASSERT_NE(at, std::string::npos);
    // The offset 8 skips the text height=" itself, and stod stops at the closing quote.
    EXPECT_LE(std::stod(picture.svg.substr(at + 8)), 16384.0);
}

}  // namespace
}  // namespace veduz_tools
