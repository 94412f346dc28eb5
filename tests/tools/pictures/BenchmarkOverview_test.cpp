// The overview of a run over several sequences: a row per sequence and the
// combinations below a rule, each figure a bar of its value on a 0 to 100
// scale with the figure beside it, within the size renderers accept, and
// an SVG that a real renderer draws.
#include "pictures/BenchmarkOverview.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "EvalFixtures.h"
#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::Occurrences;

using veduz_tools_test::Frames;
using veduz_tools_test::Gt;
using veduz_tools_test::kBoxA;
using veduz_tools_test::kBoxB;
using veduz_tools_test::Track;

MotMetrics Perfect()
{
    EvalSequence s = Frames(2);
    for (int f = 1; f <= 2; ++f) {
        Gt(s, f, 1, kBoxA);
        Track(s, f, 7, kBoxA);
    }
    return Evaluate(s);
}

// IoU 0.5: matched up to alpha 0.5, HOTA 52.632.
MotMetrics HalfIou()
{
    EvalSequence s = Frames(1);
    Gt(s, 1, 1, MotBox{0, 0, 10, 10});
    Track(s, 1, 1, MotBox{0, 0, 10, 5});
    return Evaluate(s);
}

// One box missed, two false ones: MOTA -200.
MotMetrics NegativeMota()
{
    EvalSequence s = Frames(1);
    Gt(s, 1, 1, kBoxA);
    Track(s, 1, 1, kBoxB);
    Track(s, 1, 2, MotBox{200, 0, 10, 10});
    return Evaluate(s);
}

// The bar of the cell: a rect of the given width in the metric's colour.
std::string Bar(const char* width, const char* colour)
{
    return std::string("width=\"") + width + "\" height=\"11\" fill=\"" + colour + "\"/>";
}

TEST(BenchmarkOverviewTest, EachFigureIsABarOfItsValueWithTheCombinationBelowARule)
{
    const std::vector<std::pair<std::string, MotMetrics>> rows = {
        {"perfect", Perfect()},
        {"half <iou>", HalfIou()},
        {"misses", NegativeMota()},
        {"COMBINED", CombineMetrics({Perfect(), HalfIou(), NegativeMota()})}};
    const OverviewPicture picture = RenderBenchmarkOverviewSvg("run", rows, 1);
    const std::string& svg = picture.svg;
    EXPECT_EQ(picture.rowsLeftOut, 0);
    EXPECT_EQ(Occurrences(svg, Bar("100.00", "#d62728")), 1);  // HOTA of the perfect row
    EXPECT_EQ(Occurrences(svg, Bar("100.00", "#ff7f0e")), 2);  // IDF1: matched at IoU 0.5 too
    EXPECT_EQ(Occurrences(svg, Bar("52.63", "#d62728")), 1);
    EXPECT_NE(svg.find(">52.6</text>"), std::string::npos);
    EXPECT_EQ(Occurrences(svg, Bar("0.00", "#9467bd")), 1) << "a negative MOTA has no bar";
    EXPECT_NE(svg.find(">-200.0</text>"), std::string::npos);
    EXPECT_NE(svg.find(">half &lt;iou&gt;</text>"), std::string::npos);
    const auto rule = svg.find("class=\"rule\"");
    ASSERT_NE(rule, std::string::npos);
    EXPECT_LT(svg.find(">misses</text>"), rule);
    EXPECT_GT(svg.find("class=\"combined\">COMBINED</text>"), rule);
    EXPECT_EQ(Occurrences(svg, ">HOTA</text>"), 1) << "a short table has its header once";
}

TEST(BenchmarkOverviewTest, ManySequencesKeepTheFirstAndTheCombinationWithinTheRenderersSize)
{
    std::vector<std::pair<std::string, MotMetrics>> rows;
    for (std::size_t k = 0; k < kMaxOverviewRows + 5; ++k)
        rows.emplace_back("seq" + std::to_string(k), HalfIou());
    rows.emplace_back("COMBINED", HalfIou());
    const OverviewPicture picture = RenderBenchmarkOverviewSvg("crowd", rows, 1);
    EXPECT_EQ(picture.rowsLeftOut, 5);
    EXPECT_NE(picture.svg.find("5 more left out"), std::string::npos);
    EXPECT_NE(picture.svg.find(">seq799</text>"), std::string::npos);
    EXPECT_EQ(picture.svg.find(">seq800</text>"), std::string::npos);
    EXPECT_NE(picture.svg.find(">COMBINED</text>"), std::string::npos);
    EXPECT_EQ(Occurrences(picture.svg, ">HOTA</text>"), 2)
        << "a tall table repeats its header below";
    const auto at = picture.svg.find("height=\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LE(std::stod(picture.svg.substr(at + 8)), 16384.0);
}

TEST(BenchmarkOverviewTest, RendersWithRsvgConvert)
{
    veduz_tools_test::ScratchDir scratch;
    std::vector<std::pair<std::string, MotMetrics>> rows;
    for (int k = 0; k < 40; ++k) rows.emplace_back("TUD-Campus-" + std::to_string(k), HalfIou());
    rows.emplace_back("COMBINED", Perfect());
    const std::string svgPath =
        scratch.Write("overview.svg", RenderBenchmarkOverviewSvg("40 sequences", rows, 1).svg);
    const std::string pngPath = (scratch.path() / "overview.png").string();
    const std::string command = "rsvg-convert '" + svgPath + "' -o '" + pngPath + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "rsvg-convert failed on " << svgPath;
    EXPECT_GT(veduz_tools_test::ReadText(pngPath).size(), 1000u);
}

}  // namespace
}  // namespace veduz_tools
