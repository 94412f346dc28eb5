// veduz-replay as a program: every kind of bad input fails with the file and
// line, a non-zero exit and nothing written; the scoring mode on committed
// data.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "ToolRunner.h"
#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::RunTool;
using veduz_tools_test::Expand;
using veduz_tools_test::ScratchDir;

// Two frames long, which is what makes frame 3 in FrameBeyondTheSequence fall outside.
const char kSeqInfo[] = "[Sequence]\nname=s\nframeRate=10\nseqLength=2\nimWidth=64\nimHeight=48\n";
// Valid detections for frames 1 and 2, so a case that uses them fails only through the file or
// option it breaks on purpose.
const char kGoodDet[] = "1,-1,1,2,10,10,0.9,-1,-1,-1\n2,-1,2,2,10,10,0.9,-1,-1,-1\n";

// One failing run of the tool. In the cases below the exit code is 1 when an input file or the
// library cannot be used, and 2 when the command line itself is wrong.
struct BadRun {
    const char* name;
    // Path below the scratch directory to content. $DIR is expanded in args and error, but not in
    // these contents.
    std::map<std::string, std::string> files;
    std::vector<std::string> args;  // "-o $DIR/out" is added
    int exitCode;
    const char* error;  // expected line on standard error
};
VEDUZ_PRINT_CASE_NAME(BadRun)

class ReplayBadInputTest : public ::testing::TestWithParam<BadRun> {};

// Writes the case's files, runs the tool on them and checks four things: the exit code, the first
// error line, an empty standard output and no output directory.
TEST_P(ReplayBadInputTest, FailsClearlyAndLeavesNothingBehind)
{
    const BadRun& c = GetParam();
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    for (const auto& file : c.files) scratch.Write(file.first, file.second);
    // The case's own arguments follow these, so LibraryMissing can name a second --library; its
    // expected error shows that the later one counts.
    std::vector<std::string> args = {"-o", dir + "/out", "--no-progress", "--library", VEDUZ_LIBRARY};
    for (const std::string& arg : c.args) args.push_back(Expand(arg, dir));

    const auto run = RunTool(VEDUZ_REPLAY_TOOL, args, dir);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Only the first line is compared, so the tool may print more after it. Without a newline find
    // returns npos and substr takes the whole text.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), Expand(c.error, dir));
    EXPECT_TRUE(run.out.empty()) << run.out;
    // The directory was never made by the test, so its mere existence means that the tool had
    // begun its output before it noticed the bad input.
    EXPECT_FALSE(std::filesystem::exists(dir + "/out")) << "output written after a failure";
}

const BadRun kBadRuns[] = {
    {"MalformedLine", {{"det.txt", "1,-1,1,2,3\n"}}, {"$DIR/det.txt"}, 1,
     "veduz-replay: $DIR/det.txt:1: expected at least 7 comma-separated columns, found 5"},
    {"MissingFile", {}, {"$DIR/none.txt"}, 1,
     "veduz-replay: $DIR/none.txt: cannot open: No such file or directory"},
    {"FrameGoesBackwards", {{"det.txt", "2,-1,1,2,3,4,0.9\n2,-1,5,2,3,4,0.9\n1,-1,1,2,3,4,0.9\n"}},
     {"$DIR/det.txt"}, 1,
     "veduz-replay: $DIR/det.txt:3: frame 1 comes after frame 2 (frames must not go backwards)"},
    {"NegativeSize", {{"det.txt", "1,-1,1,2,3,-4,0.9\n"}}, {"$DIR/det.txt"}, 1,
     "veduz-replay: $DIR/det.txt:1: negative height -4"},
    {"NonNumericField", {{"det.txt", "1,-1,1,2,3,4,high\n"}}, {"$DIR/det.txt"}, 1,
     "veduz-replay: $DIR/det.txt:1: column 7 is not a finite number: 'high'"},
    {"NonNumericClassLabel", {{"det.txt", "1,-1,1,2,3,4,0.9,cat\n"}},
     {"$DIR/det.txt", "--class-column", "8"}, 1,
     "veduz-replay: $DIR/det.txt:1: column 8 is not a finite number: 'cat'"},
    {"SequenceWithoutSeqInfo", {{"seq/det/det.txt", kGoodDet}}, {"$DIR/seq"}, 1,
     "veduz-replay: $DIR/seq/seqinfo.ini: cannot open: No such file or directory"},
    {"SequenceWithoutDetections", {{"seq/seqinfo.ini", kSeqInfo}}, {"$DIR/seq"}, 1,
     "veduz-replay: $DIR/seq/det/det.txt: cannot open: No such file or directory"},
    {"FrameBeyondTheSequence", {{"seq/seqinfo.ini", kSeqInfo}, {"seq/det/det.txt", "3,-1,1,2,3,4,0.9\n"}},
     {"$DIR/seq"}, 1, "veduz-replay: $DIR/seq/det/det.txt:1: frame 3 is beyond the sequence's 2 frames"},
    {"BadSeqInfoValue", {{"seq/seqinfo.ini", "[Sequence]\nseqLength=-2\n"}, {"seq/det/det.txt", kGoodDet}},
     {"$DIR/seq"}, 1, "veduz-replay: $DIR/seq/seqinfo.ini:2: seqLength must be a positive integer"},
    {"MalformedGroundTruth",
     {{"seq/seqinfo.ini", kSeqInfo}, {"seq/det/det.txt", kGoodDet}, {"seq/gt/gt.txt", "1,1,1,2,3,4,1\n1,x\n"}},
     {"$DIR/seq"}, 1,
     "veduz-replay: $DIR/seq/gt/gt.txt:2: expected at least 7 comma-separated columns, found 2"},
    {"GroundTruthIdTwice", {{"det.txt", kGoodDet}, {"gt.txt", "1,4,1,2,3,4,1\n1,4,9,2,3,4,1\n"}},
     {"$DIR/det.txt", "--gt", "$DIR/gt.txt"}, 1,
     "veduz-replay: $DIR/gt.txt:2: id 4 appears twice in frame 1 (also line 1)"},
    {"LibraryMissing", {{"det.txt", kGoodDet}}, {"$DIR/det.txt", "--library", "$DIR/libnone.so"}, 1,
     "veduz-replay: $DIR/libnone.so: cannot load: $DIR/libnone.so: cannot open shared object file: "
     "No such file or directory"},
    {"ScoreMalformedResult", {{"res.txt", "1,1,1,2,3\n"}, {"gt.txt", "1,1,1,2,3,4,1\n"}},
     {"--score", "$DIR/res.txt", "--gt", "$DIR/gt.txt"}, 1,
     "veduz-replay: $DIR/res.txt:1: expected at least 6 comma-separated columns, found 5"},
    {"ScoreWithoutGroundTruth", {{"res.txt", "1,1,1,2,3,4\n"}}, {"--score", "$DIR/res.txt"}, 2,
     "veduz-replay: --score needs --gt FILE or a sequence directory"},
    {"UnknownOption", {}, {"--frobnicate"}, 2, "veduz-replay: unknown option --frobnicate"},
    {"ClassColumnOutOfRange", {}, {"--class-column", "3"}, 2,
     "veduz-replay: --class-column must be a column from 7 to 10, got '3'"},
    {"BadGroundTruthFormat", {}, {"--gt-format", "mot99"}, 2, "veduz-replay: bad value for --gt-format: 'mot99'"},
    {"TwoInputs", {}, {"a", "b"}, 2, "veduz-replay: more than one input: 'b'"},
    {"OptionWithoutValue", {}, {"--gt"}, 2, "veduz-replay: option --gt needs a value"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReplayBadInputTest, ::testing::ValuesIn(kBadRuns),
                         veduz_tools_test::CaseName<BadRun>);

TEST(ReplayToolTest, ScoresAnExistingResultFileAgainstTheSequence)
{
    // Hand count: 16 ground-truth boxes; track 2 is missed in frame 5 and
    // comes back as id 3 (1 miss, 1 switch); one false positive. The
    // identity pairs are (1, 1) over 8 frames and (2, 2) over 4. Every
    // match is exact, so at every threshold DetA = 15 / 17 and AssA =
    // (8 * 8/8 + 4 * 4/8 + 3 * 3/8) / 15.
    ScratchDir scratch;
    const std::string data = VEDUZ_TOOLS_DATA;
    // No -o is given: scoring prints its table to standard output, which is what the checks below
    // read.
    const auto run = RunTool(VEDUZ_REPLAY_TOOL,
                             {"--score", data + "/tiny-seq-result.txt", data + "/tiny-seq"},
                             scratch.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // No --gt-format is passed either, so this heading also pins the format the tool settles on
    // for this sequence.
    EXPECT_NE(run.out.find("(mot15, 8 frames, IoU >= 0.5)"), std::string::npos) << run.out;
    // Compared as text, so column widths count too. From the hand count, HOTA = sqrt(15/17 *
    // 11.125/15) = 80.896 and MOTA = 1 - (1 + 1 + 1)/16 = 81.250. The result holds 16 boxes, 15
    // matched and one false, so IDF1 = 2 * (8 + 4)/(16 + 16) = 75.000.
    EXPECT_NE(run.out.find("human          80.896  88.235  74.167  81.250 100.000  75.000     1      1      1    2    0    0  2"),
              std::string::npos)
        << run.out;
}

// Looks for two option names only, so the rest of the help text can be reworded without touching
// this test.
TEST(ReplayToolTest, HelpListsTheOptionsAndSucceeds)
{
    ScratchDir scratch;
    const auto run = RunTool(VEDUZ_REPLAY_TOOL, {"--help"}, scratch.path().string());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("--score RESULT"), std::string::npos);
    EXPECT_NE(run.out.find("--gt-format F"), std::string::npos);
}

}  // namespace
}  // namespace veduz_tools
