// Detection files turned into what the host hands the library, and the
// summary printed after a run.
#include "replay/ReplayInput.h"

#include <gtest/gtest.h>

#include "ToolTestFiles.h"
#include "replay/ReplaySummary.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::ScratchDir;

// Labels, image size and frame count each come from a different place here: the request gives the
// label and size, the file's highest frame number gives the count.
TEST(ReplayInputTest, DetectionFileBecomesHostBoxesInsideTheImage)
{
    ScratchDir dir;
    InputRequest request;
    // Frame 1 has two rows, frame 2 none and frame 3 one, so the result needs an empty entry in
    // the middle to keep index f - 1 meaning frame f.
    request.path = dir.Write("cats.txt",
                             "1,-1,10.5,20.4,30,40,0.9,-1\n"
                             "1,-1,-5,-3,20,20,0.3,-1\n"
                             "3,-1,50,40,30,30,0.6,-1\n");
    request.label = 2;
    request.width = 64;
    request.height = 48;
    ReplayInput input;
    ASSERT_TRUE(LoadReplayInput(request, &input).ok());
    // The sequence name is the file name without its extension.
    EXPECT_EQ(input.info.name, "cats");
    EXPECT_EQ(input.info.length, 3);
    // Fatal checks on the sizes, because the lines below index into these vectors.
    ASSERT_EQ(input.frames.size(), 3u);
    ASSERT_EQ(input.frames[0].size(), 2u);
    EXPECT_TRUE(input.frames[1].empty());
    // 10.5 rounds up to 11 and 20.4 down to 20. The right edge is 10.5 + 30 = 40.5, rounded to 41,
    // and the bottom edge 60.4 is cut to the image height of 48.
    const ReplayDetection& a = input.frames[0][0];
    EXPECT_EQ(std::vector<int>({a.left, a.top, a.right, a.bottom, a.label}),
              std::vector<int>({11, 20, 41, 48, 2}));
    EXPECT_FLOAT_EQ(a.conf, 0.9f);
    // The corner at (-5, -3) is cut to 0, 0, but the far edges stay where the file puts them: -5 +
    // 20 = 15 and -3 + 20 = 17. Clipping must not shift the box.
    const ReplayDetection& b = input.frames[0][1];
    EXPECT_EQ(std::vector<int>({b.left, b.top, b.right, b.bottom}),
              std::vector<int>({0, 0, 15, 17}));
    // Right edge 50 + 30 = 80 becomes 64 and bottom edge 40 + 30 = 70 becomes 48, so edges may
    // equal the image size.
    const ReplayDetection& c = input.frames[2][0];
    EXPECT_EQ(std::vector<int>({c.left, c.top, c.right, c.bottom}),
              std::vector<int>({50, 40, 64, 48}));
    EXPECT_FALSE(input.hasGroundTruth);
}

TEST(ReplayInputTest, ClassColumnSetsEachLabelAndTheImageFollowsTheBoxes)
{
    ScratchDir dir;
    InputRequest request;
    request.path = dir.Write("det.txt", "1,-1,0,0,10,10,0.9,3\n1,-1,100,50,33,21,0.9,7\n");
    // Columns count from 1, so 8 is the last one in these rows, holding 3 and 7. No size is
    // requested either, which leaves it to be worked out from the boxes.
    request.classColumn = 8;
    ReplayInput input;
    ASSERT_TRUE(LoadReplayInput(request, &input).ok());
    EXPECT_EQ(input.frames[0][0].label, 3);
    EXPECT_EQ(input.frames[0][1].label, 7);
    EXPECT_EQ(input.info.width, 134);  // right edge 133, rounded up to even
    EXPECT_EQ(input.info.height, 72);  // bottom edge 71
}

// Each box's left edge is its row number k, so the surviving rows can be told apart after the cut.
TEST(ReplayInputTest, FrameBeyondSixtyDetectionsKeepsTheBestScoresInOrder)
{
    ScratchDir dir;
    std::string text;
    for (int k = 0; k < 62; ++k) {
        // Rows 5 and 40 score 0.1 and the rest 0.5 to 0.561. The two weakest sit in the middle of
        // the file, so simply cutting off the last two rows would fail the test.
        const double conf = (k == 5 || k == 40) ? 0.1 : 0.5 + k / 1000.0;
        text += "1,-1," + std::to_string(k) + ",0,5,5," + std::to_string(conf) + "\n";
    }
    InputRequest request;
    request.path = dir.Write("det.txt", text);
    ReplayInput input;
    ASSERT_TRUE(LoadReplayInput(request, &input).ok());
    // The count read includes the rows dropped afterwards: 62 read, 2 dropped, 60 kept.
    EXPECT_EQ(input.detectionsRead, 62);
    EXPECT_EQ(input.droppedOverCapacity, 2);
    ASSERT_EQ(input.frames[0].size(), 60u);
    // The survivors stay in file order and are not sorted by score: index 4 is row 4, index 5 is
    // row 6 because row 5 is gone, and index 59 is row 61 with both gaps passed.
    EXPECT_EQ(input.frames[0][4].left, 4);
    EXPECT_EQ(input.frames[0][5].left, 6);
    EXPECT_EQ(input.frames[0][59].left, 61);
}

struct LatencyCase {
    const char* name;
    std::vector<double> micros;
    double median;
    double p99;
    double max;
};
VEDUZ_PRINT_CASE_NAME(LatencyCase)

class LatencyTest : public ::testing::TestWithParam<LatencyCase> {};

// The median may lie between two samples, while the percentile by nearest rank is one of the
// samples itself.
TEST_P(LatencyTest, MedianNearestRankPercentileAndMaximum)
{
    const LatencyStats s = ComputeLatency(GetParam().micros);
    EXPECT_DOUBLE_EQ(s.median, GetParam().median);
    EXPECT_DOUBLE_EQ(s.p99, GetParam().p99);
    EXPECT_DOUBLE_EQ(s.max, GetParam().max);
}

// Counts down from n to 1, so a ComputeLatency that took its input as already sorted would give
// wrong figures.
std::vector<double> OneTo(int n)
{
    std::vector<double> v;
    for (int k = n; k >= 1; --k) v.push_back(k);
    return v;
}

// The p99 rank is 0.99 * n rounded up: 198 of 200 gives 198, and 3.96 becomes 4, the largest of
// four. An even count averages the two middle samples, (2 + 3) / 2 = 2.5, and an empty run gives
// zeros.
const LatencyCase kLatencies[] = {
    {"Empty", {}, 0, 0, 0},
    {"One", {7}, 7, 7, 7},
    {"OddUnsorted", {5, 1, 3}, 3, 5, 5},
    {"Even", {4, 1, 3, 2}, 2.5, 4, 4},
    {"TwoHundred", OneTo(200), 100.5, 198, 200},
};

INSTANTIATE_TEST_SUITE_P(Cases, LatencyTest, ::testing::ValuesIn(kLatencies),
                         veduz_tools_test::CaseName<LatencyCase>);

TEST(ReplaySummaryTest, ShowsEachClassThatWentInOrCameOut)
{
    ReplayInput input;
    input.info = SeqInfo{"walk", 3, 640, 480, 25};
    ReplayRun run;
    run.version = "MotAlgo Project V" VEDUZ_PROJECT_VERSION;
    run.detections[1] = 12;
    run.returned[1] = 9;
    // Three rows but two track ids, 4 and 5, which is the 2 in the last column of the human line.
    run.results[1] = {{1, 4, 0, 0, 1, 1, 1}, {2, 4, 0, 0, 1, 1, 1}, {3, 5, 0, 0, 1, 1, 1}};
    run.invalid[1] = 1;
    run.overClassLimit[1] = 5;
    run.framesOverClassLimit[1] = 2;
    run.returnedWithoutId[1] = 1;
    // Index 0 is printed as "other". Its last column is expected to be a dash, not a count.
    run.detections[0] = 2;
    run.returned[0] = 2;
    run.libraryErrors = 5;
    run.firstLibraryError = "VRL.VeDuz.CMotAlgo: [MotProcess   ,  98] human count >= 15";
    input.warnings = {"scores outside [0, 1]: 2 (first at det.txt:4)"};
    // Unsorted on purpose: the median is 20, and the p99 rank 2.97 rounds up to 3, giving 30.
    run.processMicros = {10, 30, 20};
    const std::string text = FormatSummary(input, run, "/lib/libVeDuz.so");
    EXPECT_NE(text.find("sequence  walk: 3 frames, 640x480, 25 fps\n"), std::string::npos) << text;
    EXPECT_NE(
        text.find("library   /lib/libVeDuz.so (MotAlgo Project V" VEDUZ_PROJECT_VERSION ")\n"),
        std::string::npos);
    // Column widths are part of the expectation, so a change to the table's layout has to be made
    // here too.
    EXPECT_NE(text.find("human             12          1          9          2\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("other              2          0          2          -\n"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find(
            "note      human: 5 detections beyond 15 a frame left out by the library (2 frames)\n"),
        std::string::npos);
    EXPECT_NE(
        text.find(
            "note      human: 1 objects came back without a track id; they are not results\n"),
        std::string::npos);
    EXPECT_NE(text.find("warning   scores outside [0, 1]: 2 (first at det.txt:4)\n"),
              std::string::npos);
    // Five errors give one line with the count and the first message, not five lines.
    EXPECT_NE(text.find("warning   the library logged 5 errors, the first: VRL.VeDuz.CMotAlgo: "
                        "[MotProcess   ,  98] human count >= 15\n"),
              std::string::npos);
    // Nothing was set for this class in either direction, so its row must be absent, not filled
    // with zeros.
    EXPECT_EQ(text.find("cat "), std::string::npos);
    EXPECT_NE(
        text.find("MotAlgoProcess per frame: median 20.0 us, p99 30.0 us, max 30.0 us (3 frames)"),
        std::string::npos);
}

TEST(ReplayInputTest, WrittenSceneDirectoryReadsBackAsTheBuiltInInput)
{
    veduz_tools_test::ScratchDir dir;
    ReplayInput builtIn;
    // A request without a path loads the built-in scene, which leaves the scene set for writing
    // below.
    ASSERT_TRUE(LoadReplayInput(InputRequest{}, &builtIn).ok());
    // A sequence directory is named by its folder.
    const std::string seq = (dir.path() / builtIn.info.name).string();
    ASSERT_TRUE(WriteSceneDirectory(*builtIn.scene, seq).ok());

    InputRequest request;
    request.path = seq;
    // The written detections carry their class in column 8. Without this the labels would not be
    // read from the file and the comparison below could not hold.
    request.classColumn = 8;
    ReplayInput reread;
    const Status status = LoadReplayInput(request, &reread);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(reread.info.name, builtIn.info.name);
    EXPECT_EQ(reread.info.length, 300);
    EXPECT_EQ(reread.info.width, 640);
    EXPECT_EQ(reread.gtFormat, GroundTruthFormat::Labels);
    EXPECT_EQ(reread.groundTruth.size(), builtIn.groundTruth.size());
    // The sizes are checked fatally here and per frame, since the loops index both inputs with the
    // same f and k.
    ASSERT_EQ(reread.frames.size(), builtIn.frames.size());
    for (std::size_t f = 0; f < reread.frames.size(); ++f) {
        ASSERT_EQ(reread.frames[f].size(), builtIn.frames[f].size()) << "frame " << f + 1;
        for (std::size_t k = 0; k < reread.frames[f].size(); ++k) {
            const ReplayDetection& a = reread.frames[f][k];
            const ReplayDetection& b = builtIn.frames[f][k];
            // Exact equality, the confidence included: writing to text and reading back must lose
            // nothing, so the writer needs enough digits for each value.
            EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right &&
                        a.bottom == b.bottom && a.conf == b.conf && a.label == b.label)
                << "frame " << f + 1 << " detection " << k;
        }
    }
}

}  // namespace
}  // namespace veduz_tools
