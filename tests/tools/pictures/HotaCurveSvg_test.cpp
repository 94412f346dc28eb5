// The HOTA picture: one curve per figure through the 19 thresholds, drawn
// where its values put it, and an SVG that a real renderer accepts.
#include "pictures/HotaCurveSvg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "EvalFixtures.h"
#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::Occurrences;

using veduz_tools_test::Frames;
using veduz_tools_test::Gt;
using veduz_tools_test::Track;

MotMetrics HalfIouSequence()
{
    EvalSequence s = Frames(1);
    Gt(s, 1, 1, MotBox{0, 0, 10, 10});
    Track(s, 1, 1, MotBox{0, 0, 10, 5});  // IoU 0.5: matched up to alpha 0.5
    return Evaluate(s);
}

TEST(HotaCurveSvgTest, CurvesFollowTheValuesPerThreshold)
{
    const std::string svg = RenderHotaCurveSvg("run <a&b>", {{"human", HalfIouSequence()}});
    EXPECT_EQ(Occurrences(svg, "<polyline"), 3);
    // 19 points per curve: 18 separators.
    const auto points = svg.find("points=\"");
    const std::string first = svg.substr(points, svg.find('"', points + 8) - points);
    EXPECT_EQ(Occurrences(first, " "), 18);
    // HOTA is 1 up to alpha 0.5 and 0 beyond: x = 60 + 480 alpha, y = top + (1 - v) 240.
    EXPECT_NE(svg.find("84.00,56.00 "), std::string::npos) << first;     // alpha 0.05, 100 %
    EXPECT_NE(svg.find(" 300.00,56.00 "), std::string::npos) << first;   // alpha 0.5, 100 %
    EXPECT_NE(svg.find(" 324.00,296.00 "), std::string::npos) << first;  // alpha 0.55, 0 %
    EXPECT_NE(svg.find(">HOTA 52.632</text>"), std::string::npos);       // 10 of 19 thresholds
    EXPECT_NE(svg.find("run &lt;a&amp;b&gt;"), std::string::npos);
}

// The PNG's width and height from its header.
bool PngSize(const std::string& png, unsigned* width, unsigned* height)
{
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return false;
    const auto word = [&png](std::size_t at) {
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(png[at + k]);
        return v;
    };
    *width = word(16);
    *height = word(20);
    return true;
}

TEST(HotaCurveSvgTest, RendersWithRsvgConvertAtItsStatedSize)
{
    veduz_tools_test::ScratchDir scratch;
    const MotMetrics m = HalfIouSequence();
    const std::string svgPath =
        scratch.Write("curve.svg", RenderHotaCurveSvg("two panels", {{"human", m}, {"cat", m}}));
    const std::string pngPath = (scratch.path() / "curve.png").string();
    const std::string command = "rsvg-convert '" + svgPath + "' -o '" + pngPath + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "rsvg-convert failed on " << svgPath;
    unsigned width = 0;
    unsigned height = 0;
    ASSERT_TRUE(PngSize(veduz_tools_test::ReadText(pngPath), &width, &height));
    EXPECT_EQ(width, 720u);
    EXPECT_EQ(height, 36u + 2 * 320 + 10);
}

}  // namespace
}  // namespace veduz_tools
