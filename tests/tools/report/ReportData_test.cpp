// The report's data: every row of a frame with what the evaluation made of
// it, on a MOT17 frame that holds each state, and the page's JSON blocks
// safe from any text in the input.
#include "report/ReportData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolTestFiles.h"
#include "common/Json.h"
#include "report/ReportPage.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::ScratchDir;

std::vector<MotRow> Rows(const ScratchDir& scratch, const std::string& name,
                         const std::string& text, MotFileKind kind)
{
    std::vector<MotRow> rows;
    const Status read = ReadMotFile(scratch.Write(name, text), MotReadOptions{kind}, &rows);
    EXPECT_TRUE(read.ok()) << read.message();
    return rows;
}

// Frame 1: gt 1 matched by tracker 10, gt 2 missed, gt 3 a static person
// (class 7) whose tracker 11 is dropped, gt 4 not considered, tracker 12 a
// false positive. Frame 2: gt 1 taken by tracker 13, a switch.
const char kGt[] =
    "1,1,0,0,10,10,1,1,1\n"
    "1,2,100,0,10,10,1,1,1\n"
    "1,3,200,0,10,10,1,7,1\n"
    "1,4,300,0,10,10,0,1,1\n"
    "2,1,0,0,10,10,1,1,1\n";
const char kResults[] =
    "1,10,0,0,10,10,1,-1,-1,-1\n"
    "1,11,200,0,10,10,1,-1,-1,-1\n"
    "1,12,400.25,0,10,10,1,-1,-1,-1\n"
    "2,13,0.5,0,10,10,1,-1,-1,-1\n";

std::vector<double> Numbers(const JsonValue& v)
{
    std::vector<double> numbers;
    for (const JsonValue& item : v.items) numbers.push_back(item.number);
    return numbers;
}

class ReportDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EvalSetup setup;
        setup.format = GroundTruthFormat::Mot17;
        setup.frames = 2;
        ReportClass c;
        c.gtRows = Rows(scratch, "gt.txt", kGt, MotFileKind::GroundTruth);
        c.resultRows = Rows(scratch, "r.txt", kResults, MotFileKind::Results);
        c.scored = ScoreClass("human", setup, kDefaultMatchThreshold,
                              BuildEvalSequence(c.gtRows, c.resultRows, setup));
        ReportSequence s;
        s.name = "MOT17-x";
        s.frames = 2;
        s.classes.push_back(c);
        EvalReport eval;
        eval.sequences.emplace_back();
        eval.sequences.back().classes.push_back(ClassResult{"human", c.scored.metrics});
        const std::string text = FormatReportData("t", {s}, eval);
        ASSERT_TRUE(ParseJson(text, "data", &doc).ok()) << text;
        const JsonValue& cls = doc.Find("sequences")->items.at(0).Find("classes")->items.at(0);
        gt = cls.Find("gt");
        tracker = cls.Find("tracker");
    }

    ScratchDir scratch;
    JsonValue doc;
    const JsonValue* gt = nullptr;
    const JsonValue* tracker = nullptr;
};

TEST_F(ReportDataTest, EveryRowOfAFrameIsThereWithItsState)
{
    // States: 0 left out, 1 matched, 2 switched, 3 missed / false positive.
    EXPECT_EQ(Numbers(*gt->Find("start")), (std::vector<double>{0, 4, 5}));
    EXPECT_EQ(Numbers(*gt->Find("id")), (std::vector<double>{1, 2, 3, 4, 1}));
    EXPECT_EQ(Numbers(*gt->Find("state")), (std::vector<double>{1, 3, 0, 0, 2}));
    EXPECT_EQ(Numbers(*tracker->Find("start")), (std::vector<double>{0, 3, 4}));
    EXPECT_EQ(Numbers(*tracker->Find("id")), (std::vector<double>{10, 11, 12, 13}));
    EXPECT_EQ(Numbers(*tracker->Find("state")), (std::vector<double>{1, 0, 3, 2}));
}

TEST_F(ReportDataTest, MatchesPointAtEachOtherWithinTheFrame)
{
    EXPECT_EQ(Numbers(*gt->Find("match")), (std::vector<double>{0, -1, -1, -1, 0}));
    EXPECT_EQ(Numbers(*tracker->Find("match")), (std::vector<double>{0, -1, -1, 0}));
}

TEST_F(ReportDataTest, BoxesAreTheRowsValues)
{
    const std::vector<double> box = Numbers(*tracker->Find("box"));
    ASSERT_EQ(box.size(), 16u);
    EXPECT_EQ(box[8], 400.25);
    EXPECT_EQ(box[12], 0.5);
}

TEST(ReportPageTest, TextFromInputCannotLeaveItsScriptBlock)
{
    JsonWriter w;
    w.BeginObject().Key("name").String("</script><script>alert(1)</script>&<!--").EndObject();
    const std::string page = RenderReportPage("<b>x</b> & y", w.text(), "{}");
    // The page's own blocks and script close; the name's never does.
    std::size_t closings = 0;
    for (std::size_t at = page.find("</script>"); at != std::string::npos;
         at = page.find("</script>", at + 1))
        ++closings;
    EXPECT_EQ(closings, 3u);
    EXPECT_EQ(page.find("<!--"), std::string::npos);
    EXPECT_NE(page.find("<title>&lt;b&gt;x&lt;/b&gt; &amp; y</title>"), std::string::npos);
    // The block still reads as the same text.
    const std::string open = "<script type=\"application/json\" id=\"veduz-eval\">";
    const std::size_t from = page.find(open) + open.size();
    JsonValue back;
    ASSERT_TRUE(ParseJson(page.substr(from, page.find("</script>", from) - from), "p", &back).ok());
    EXPECT_EQ(back.Find("name")->text, "</script><script>alert(1)</script>&<!--");
}

}  // namespace
}  // namespace veduz_tools
