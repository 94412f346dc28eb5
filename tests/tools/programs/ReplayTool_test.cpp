// veduz-replay as a program: every kind of bad input fails with the file and
// line, a non-zero exit and nothing written; the scoring mode on committed
// data.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "ToolRunner.h"
#include "ToolTestFiles.h"
#include "common/Json.h"
#include "common/SafeName.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;
using veduz_tools_test::Expand;
using veduz_tools_test::RunTool;
using veduz_tools_test::ScratchDir;

// Two frames of 64x48, so frame 3 is the first one beyond the sequence.
const char kSeqInfo[] = "[Sequence]\nname=s\nframeRate=10\nseqLength=2\nimWidth=64\nimHeight=48\n";
// One detection in each frame, moved by a pixel, and without a class. The furthest corner is 2 +
// 10 = 12 across and 2 + 10 = 12 down. That is inside kSeqInfo's image, and it is where the 12x12
// of a run without seqinfo.ini comes from.
const char kGoodDet[] = "1,-1,1,2,10,10,0.9,-1,-1,-1\n2,-1,2,2,10,10,0.9,-1,-1,-1\n";

// One run that must fail. "$DIR" is replaced by the scratch folder in args and error only; the
// files are written as they stand, with paths relative to that folder.
struct BadRun {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;  // "-o $DIR/out" is added
    // 2 when the command line is refused as such, 1 when the run fails on its input files, its
    // outputs or the library.
    int exitCode;
    const char* error;                // expected line on standard error
    // Parents are added by the test, so "out/det.log" stands for the folder "out" too. Most rows
    // leave this out, which means that nothing may remain.
    std::set<std::string> left = {};  // what the run leaves besides the input files
};

// Every file and directory below root, relative to it.
std::set<std::string> Tree(const fs::path& root)
{
    // Folders are kept as well as files, so that an empty out/ left by a failed run shows up as a
    // difference.
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        paths.insert(fs::relative(entry.path(), root).string());
    }
    return paths;
}

// The files with each folder above them, in the form Tree gives: "seq/det/det.txt" adds itself,
// "seq/det" and "seq". Paths must be relative. The loop ends when parent_path becomes empty, which
// never happens for an absolute path, since the root is its own parent.
std::set<std::string> WithParents(const std::map<std::string, std::string>& files)
{
    std::set<std::string> paths;
    for (const auto& file : files) {
        for (fs::path p = file.first; !p.empty(); p = p.parent_path()) paths.insert(p.string());
    }
    return paths;
}
VEDUZ_PRINT_CASE_NAME(BadRun)

// Writes the files into scratch and runs the tool there with "-o $DIR/out".
veduz_tools_test::ToolRun RunReplay(const ScratchDir& scratch,
                                    const std::map<std::string, std::string>& files,
                                    const std::vector<std::string>& caseArgs)
{
    // Shared by the failing and the noted runs. The files are written before the tool starts, and
    // an empty map leaves the scratch folder as it was.
    const std::string dir = scratch.path().string();
    for (const auto& file : files) scratch.Write(file.first, file.second);
    // The defaults come before the case's own arguments, and the later one of a repeated option
    // wins. OutputBelowAFile relies on this for -o and LibraryMissing for --library.
    std::vector<std::string> args = {"-o", dir + "/out", "--no-progress"};
    // --score runs no library.
    if (std::find(caseArgs.begin(), caseArgs.end(), "--score") == caseArgs.end())
        args.insert(args.end(), {"--library", VEDUZ_LIBRARY});
    // Replaces "$DIR" in each argument, since the scratch path is not known when the tables are
    // written.
    for (const std::string& arg : caseArgs) args.push_back(Expand(arg, dir));
    return RunTool(VEDUZ_REPLAY_TOOL, args, dir);
}

class ReplayBadInputTest : public ::testing::TestWithParam<BadRun> {};

// Checks what each failing run has in common: its exit code, a first error line that matches
// exactly, nothing on standard output, and a folder that holds just the input files and whatever
// the row says is left. A new kind of bad input needs a new row in kBadRuns and no code here.
TEST_P(ReplayBadInputTest, FailsClearlyAndLeavesNothingBehind)
{
    const BadRun& c = GetParam();
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const auto run = RunReplay(scratch, c.files, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // Only the first line is compared, so further lines after the error are allowed. Without any
    // newline find gives npos and substr takes the whole text.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), Expand(c.error, dir));
    EXPECT_TRUE(run.out.empty()) << run.out;
    // The expected tree is built from the inputs, not listed by hand, so a row with deep input
    // paths needs no extra entries.
    std::set<std::string> expected = WithParents(c.files);
    for (const std::string& path : c.left) {
        for (fs::path p = path; !p.empty(); p = p.parent_path()) expected.insert(p.string());
    }
    // Equality works both ways: it fails on an output left behind, and also on an input file that
    // the run removed or replaced by something of another name.
    EXPECT_EQ(Tree(scratch.path()), expected) << "what a failed run leaves on disk";
}

const BadRun kBadRuns[] = {
    {"MalformedLine",
     {{"det.txt", "1,-1,1,2,3\n"}},
     {"$DIR/det.txt"},
     1,
     "veduz-replay: $DIR/det.txt:1: expected at least 7 comma-separated columns, found 5"},
    {"MissingFile",
     {},
     {"$DIR/none.txt"},
     1,
     "veduz-replay: $DIR/none.txt: cannot open: No such file or directory"},
    {"FrameGoesBackwards",
     {{"det.txt", "2,-1,1,2,3,4,0.9\n2,-1,5,2,3,4,0.9\n1,-1,1,2,3,4,0.9\n"}},
     {"$DIR/det.txt"},
     1,
     "veduz-replay: $DIR/det.txt:3: frame 1 comes after frame 2 (frames must not go backwards)"},
    {"NegativeSize",
     {{"det.txt", "1,-1,1,2,3,-4,0.9\n"}},
     {"$DIR/det.txt"},
     1,
     "veduz-replay: $DIR/det.txt:1: negative height -4"},
    {"NonNumericField",
     {{"det.txt", "1,-1,1,2,3,4,high\n"}},
     {"$DIR/det.txt"},
     1,
     "veduz-replay: $DIR/det.txt:1: column 7 is not a finite number: 'high'"},
    {"NonNumericClassLabel",
     {{"det.txt", "1,-1,1,2,3,4,0.9,cat\n"}},
     {"$DIR/det.txt", "--class-column", "8"},
     1,
     "veduz-replay: $DIR/det.txt:1: column 8 is not a finite number: 'cat'"},
    {"SequenceWithoutSeqInfo",
     {{"seq/det/det.txt", kGoodDet}},
     {"$DIR/seq"},
     1,
     "veduz-replay: $DIR/seq/seqinfo.ini: cannot open: No such file or directory"},
    {"SplitFolderWithoutSeqmaps",
     {{"split/S1/seqinfo.ini", kSeqInfo}, {"split/S2/seqinfo.ini", kSeqInfo}},
     {"$DIR/split"},
     1,
     "veduz-replay: $DIR/split: holds sequence folders (S1, S2) but no seqinfo.ini: it is a "
     "benchmark split, not a sequence; give the ground-truth folder that holds seqmaps/, with "
     "--benchmark split, or one sequence folder ($DIR/split/S1)"},
    {"SequenceWithoutDetections",
     {{"seq/seqinfo.ini", kSeqInfo}},
     {"$DIR/seq"},
     1,
     "veduz-replay: $DIR/seq/det/det.txt: cannot open: No such file or directory"},
    {"FrameBeyondTheSequence",
     {{"seq/seqinfo.ini", kSeqInfo}, {"seq/det/det.txt", "3,-1,1,2,3,4,0.9\n"}},
     {"$DIR/seq"},
     1,
     "veduz-replay: $DIR/seq/det/det.txt:1: frame 3 is beyond the sequence's 2 frames"},
    {"BadSeqInfoValue",
     {{"seq/seqinfo.ini", "[Sequence]\nseqLength=-2\n"}, {"seq/det/det.txt", kGoodDet}},
     {"$DIR/seq"},
     1,
     "veduz-replay: $DIR/seq/seqinfo.ini:2: seqLength must be a positive integer"},
    {"MalformedGroundTruth",
     {{"seq/seqinfo.ini", kSeqInfo},
      {"seq/det/det.txt", kGoodDet},
      {"seq/gt/gt.txt", "1,1,1,2,3,4,1\n1,x\n"}},
     {"$DIR/seq"},
     1,
     "veduz-replay: $DIR/seq/gt/gt.txt:2: expected at least 7 comma-separated columns, found 2"},
    {"GroundTruthIdTwice",
     {{"det.txt", kGoodDet}, {"gt.txt", "1,4,1,2,3,4,1\n1,4,9,2,3,4,1\n"}},
     {"$DIR/det.txt", "--gt", "$DIR/gt.txt"},
     1,
     "veduz-replay: $DIR/gt.txt:2: id 4 appears twice in frame 1 (also line 1)"},
    {"LibraryMissing",
     {{"det.txt", kGoodDet}},
     {"$DIR/det.txt", "--library", "$DIR/libnone.so"},
     1,
     "veduz-replay: $DIR/libnone.so: cannot load: $DIR/libnone.so: cannot open shared object file: "
     "No such file or directory"},
    {"ScoreMalformedResult",
     {{"res.txt", "1,1,1,2,3\n"}, {"gt.txt", "1,1,1,2,3,4,1\n"}},
     {"--score", "$DIR/res.txt", "--gt", "$DIR/gt.txt"},
     1,
     "veduz-replay: $DIR/res.txt:1: expected at least 6 comma-separated columns, found 5"},
    // Two boxes of one frame, both with id -1: once "id -1 appears twice".
    {"ScoreDetectionFileAsResult",
     {{"seq/seqinfo.ini", kSeqInfo},
      {"seq/gt/gt.txt", "1,1,1,2,3,4,1\n"},
      {"seq/det/det.txt", "1,-1,1,2,3,4,0.9\n1,-1,9,2,3,4,0.8\n"}},
     {"--score", "$DIR/seq/det/det.txt", "$DIR/seq"},
     1,
     "veduz-replay: $DIR/seq/det/det.txt:1: every id is -1: this looks like a detection file, "
     "not tracker results (a result row carries its track's id)"},
    {"ScoreWithoutGroundTruth",
     {{"res.txt", "1,1,1,2,3,4\n"}},
     {"--score", "$DIR/res.txt"},
     2,
     "veduz-replay: --score needs --gt FILE or a sequence directory"},
    {"UnknownOption", {}, {"--frobnicate"}, 2, "veduz-replay: unknown option --frobnicate"},
    {"ClassColumnOutOfRange",
     {},
     {"--class-column", "3"},
     2,
     "veduz-replay: --class-column must be a column from 7 to 10, got '3'"},
    {"BadGroundTruthFormat",
     {},
     {"--gt-format", "mot99"},
     2,
     "veduz-replay: bad value for --gt-format: 'mot99'"},
    {"TwoInputs", {}, {"a", "b"}, 2, "veduz-replay: more than one input: 'b'"},
    {"OptionWithoutValue", {}, {"--gt"}, 2, "veduz-replay: option --gt needs a value"},
    {"OptionValueForgotten",
     {},
     {"--write-scene", "--no-progress"},
     2,
     "veduz-replay: option --write-scene needs a value"},
    {"BadBoxFormat",
     {},
     {"--box-format", "xywh"},
     2,
     "veduz-replay: --box-format must be tlwh or tlbr, got 'xywh'"},
    {"SizeTooLarge",
     {},
     {"--size", "100000x100000"},
     2,
     "veduz-replay: bad value for --size: '100000x100000'"},
    {"HugeBoxWithoutImageSize",
     {{"det.txt", "1,-1,1e30,1e30,20,40,0.9,-1,-1,-1\n"}},
     {"$DIR/det.txt"},
     1,
     "veduz-replay: $DIR/det.txt:1: box reaches x 1e+30, beyond the largest image of 8192 pixels; "
     "give the "
     "image size with seqinfo.ini or --size WxH"},
    {"HugeFrameNumber",
     {{"det.txt", "2000000000,-1,1,2,20,40,0.9\n"}},
     {"$DIR/det.txt"},
     1,
     "veduz-replay: $DIR/det.txt:1: frame 2000000000 is too large (at most 1000000)"},
    {"EmptyDetectionsWithoutSeqInfo",
     {{"det.txt", ""}},
     {"$DIR/det.txt"},
     1,
     "veduz-replay: $DIR/det.txt: no detections, and no seqinfo.ini to give the sequence's length"},
    {"HugeImageInSeqInfo",
     {{"seq/seqinfo.ini", "[Sequence]\nseqLength=2\nimWidth=1000000\nimHeight=1000000\n"},
      {"seq/det/det.txt", kGoodDet}},
     {"$DIR/seq"},
     1,
     "veduz-replay: $DIR/seq/seqinfo.ini:3: imWidth 1000000 is too large (at most 8192)"},
    {"GroundTruthBeyondTheSequence",
     {{"seq/seqinfo.ini", kSeqInfo},
      {"seq/det/det.txt", kGoodDet},
      {"seq/gt/gt.txt", "1,1,1,2,3,4,1\n9,1,1,2,3,4,1\n"}},
     {"$DIR/seq"},
     1,
     "veduz-replay: $DIR/seq/gt/gt.txt:2: frame 9 is beyond the sequence's 2 frames"},
    {"Mot17LayoutOnMot15GroundTruth",
     {{"seq/seqinfo.ini", kSeqInfo},
      {"seq/det/det.txt", kGoodDet},
      {"seq/gt/gt.txt", "1,1,1,2,3,4,1,-1,-1,-1\n"}},
     {"$DIR/seq", "--gt-format", "mot17"},
     1,
     "veduz-replay: $DIR/seq/gt/gt.txt: layout mot17 has 9 columns, this file has 10; the file "
     "looks like mot15 "
     "(frame,id,box,flag,x,y,z), see --gt-format"},
    {"Mot15LayoutOnMot17GroundTruth",
     {{"det.txt", kGoodDet}, {"gt.txt", "1,1,1,2,3,4,1,1,1.0\n"}},
     {"$DIR/det.txt", "--gt", "$DIR/gt.txt", "--gt-format", "mot15"},
     1,
     "veduz-replay: $DIR/gt.txt: layout mot15 has no class column, this file's 9 columns have one; "
     "the file looks "
     "like mot17 (frame,id,box,flag,class,visibility), see --gt-format"},
    {"ScoreResultBeyondTheSequence",
     {{"seq/seqinfo.ini", kSeqInfo},
      {"seq/gt/gt.txt", "1,1,1,2,3,4,1\n"},
      {"res.txt", "1,1,1,2,3,4\n3,1,1,2,3,4\n"}},
     {"--score", "$DIR/res.txt", "$DIR/seq"},
     1,
     "veduz-replay: $DIR/res.txt:2: frame 3 is beyond the sequence's 2 frames"},
    {"ScoreMot17LayoutOnMot15GroundTruth",
     {{"gt.txt", "1,1,1,2,3,4,1,-1,-1,-1\n"}, {"res.txt", "1,1,1,2,3,4\n"}},
     {"--score", "$DIR/res.txt", "--gt", "$DIR/gt.txt", "--gt-format", "mot17"},
     1,
     "veduz-replay: $DIR/gt.txt: layout mot17 has 9 columns, this file has 10; the file looks like "
     "mot15 "
     "(frame,id,box,flag,x,y,z), see --gt-format"},
    {"OutputIsAFile",
     {{"det.txt", kGoodDet}, {"out", "not a directory"}},
     {"$DIR/det.txt"},
     1,
     "veduz-replay: $DIR/out: exists and is not a directory"},
    {"OutputBelowAFile",
     {{"det.txt", kGoodDet}, {"file", "x"}},
     {"$DIR/det.txt", "-o", "$DIR/file/sub"},
     1,
     "veduz-replay: $DIR/file/sub: cannot create directory: Not a directory"},
    {"LogCannotBeWritten",
     {{"det.txt", kGoodDet}},
     {"$DIR/det.txt", "--log", "/proc/veduz-replay.log"},
     1,
     "veduz-replay: /proc/veduz-replay.log: cannot write the log"},
    {"LogIsADirectory",
     {{"det.txt", kGoodDet}, {"logs/keep", ""}},
     {"$DIR/det.txt", "--log", "$DIR/logs"},
     1,
     "veduz-replay: $DIR/logs: is a directory; give a file name"},
    {"LogAndTraceTheSameFile",
     {{"det.txt", kGoodDet}},
     {"$DIR/det.txt", "--systrace", "--log", "$DIR/run.txt", "--trace", "$DIR/./run.txt"},
     1,
     "veduz-replay: $DIR/run.txt: is given as both the log and the trace"},
    // The result files are outputs of the run: when one of them fails,
    // neither they nor the results, timeline or log appear.
    {"CsvCannotBeWritten",
     {{"det.txt", kGoodDet}, {"file", "x"}},
     {"$DIR/det.txt", "--json", "$DIR/r.json", "--csv", "$DIR/file/r.csv"},
     1,
     "veduz-replay: $DIR/file: cannot create directory: Not a directory"},
    {"JsonIsADirectory",
     {{"det.txt", kGoodDet}, {"r.json/keep", ""}},
     {"$DIR/det.txt", "--json", "$DIR/r.json"},
     1,
     "veduz-replay: $DIR/r.json: is a directory; give a file name"},
    {"JsonAndCsvTheSameFile",
     {{"det.txt", kGoodDet}},
     {"$DIR/det.txt", "--json", "$DIR/r", "--csv", "$DIR/./r"},
     1,
     "veduz-replay: $DIR/r: is given as both the JSON and the CSV file"},
    {"EventsAndJsonTheSameFile",
     {{"det.txt", kGoodDet}},
     {"$DIR/det.txt", "--json", "$DIR/r", "--events", "$DIR/./r"},
     1,
     "veduz-replay: $DIR/r: is given as both the JSON and the events file"},
    // A result file named as another output of the run would replace it
    // unseen: the run fails instead.
    {"EventsOverTheLog",
     {{"det.txt", kGoodDet}, {"gt.txt", "1,1,1,2,10,10,1\n"}},
     {"$DIR/det.txt", "--gt", "$DIR/gt.txt", "--events", "$DIR/out/det.log"},
     1,
     "veduz-replay: $DIR/out/det.log: is the path of two of the run's outputs"},
    {"JsonOverTheResults",
     {{"det.txt", kGoodDet}},
     {"$DIR/det.txt", "--json", "$DIR/out/./human/det.txt"},
     1,
     "veduz-replay: $DIR/out/./human/det.txt: is the path of two of the run's outputs"},
    {"CsvOverTheReport",
     {{"det.txt", kGoodDet}, {"gt.txt", "1,1,1,2,10,10,1\n"}},
     {"$DIR/det.txt", "--gt", "$DIR/gt.txt", "--report", "--csv", "$DIR/out/det.report.html"},
     1,
     "veduz-replay: $DIR/out/det.report.html: is the path of two of the run's outputs"},
    {"ScoreEventsOverTheTimeline",
     {{"res.txt", "1,1,1,2,3,4\n"}, {"gt.txt", "1,1,1,2,3,4,1\n"}},
     {"--score", "$DIR/res.txt", "--gt", "$DIR/gt.txt", "--events", "$DIR/out/res.timeline.svg"},
     1,
     "veduz-replay: $DIR/out/res.timeline.svg: is the path of two of the run's outputs"},
    {"ReportWithoutGroundTruth",
     {{"det.txt", kGoodDet}},
     {"$DIR/det.txt", "--report"},
     1,
     "veduz-replay: --events and --report need a ground truth to score against (the "
     "sequence's gt/gt.txt or --gt FILE)"},
    {"ScoreReportCannotBeWritten",
     {{"res.txt", "1,1,1,2,3,4\n"}, {"gt.txt", "1,1,1,2,3,4,1\n"}, {"file", "x"}},
     {"--score", "$DIR/res.txt", "--gt", "$DIR/gt.txt", "--report", "-o", "$DIR/file"},
     1,
     "veduz-replay: $DIR/file: cannot create directory: Not a directory"},
    {"ScoreCsvCannotBeWritten",
     {{"res.txt", "1,1,1,2,3,4\n"}, {"gt.txt", "1,1,1,2,3,4,1\n"}, {"file", "x"}},
     {"--score", "$DIR/res.txt", "--gt", "$DIR/gt.txt", "--json", "$DIR/r.json", "--csv",
      "$DIR/file/r.csv"},
     1,
     "veduz-replay: $DIR/file: cannot create directory: Not a directory"},
    {"BypassedWithoutALogToShow",
     {{"det.txt", kGoodDet}},
     {"$DIR/det.txt", "--property", "vendor.camera.vrl.MotAlgo.bypass=1"},
     1,
     "veduz-replay: MotAlgoInit returned RC_OK without an instance: the library is bypassed "
     "(property "
     "vendor.camera.vrl.MotAlgo.bypass is on), nothing was tracked"},
    {"BypassedKeepsTheLog",
     {{"det.txt", kGoodDet}},
     {"$DIR/det.txt", "--property", "vendor.camera.vrl.MotAlgo.bypass=true", "--debuglog"},
     1,
     "veduz-replay: MotAlgoInit returned RC_OK without an instance: the library is bypassed "
     "(property "
     "vendor.camera.vrl.MotAlgo.bypass is on), nothing was tracked (the library's log: "
     "$DIR/out/det.log)",
     {"out/det.log"}},
};

// CaseName forms the test names from each row's name field. GoogleTest accepts only letters,
// digits and underscores there and wants each name once in the suite.
INSTANTIATE_TEST_SUITE_P(Cases, ReplayBadInputTest, ::testing::ValuesIn(kBadRuns),
                         veduz_tools_test::CaseName<BadRun>);

// Thirty people in each of two frames, side by side.
std::string Crowd()
{
    // Boxes are 15 wide at steps of 20, so neighbours do not touch, and the last one ends at 29 *
    // 20 + 15 = 595, inside the 640 pixels its case gives. Both frames are alike, so nobody moves.
    // With at most 15 people a frame taken by the library, 2 * (30 - 15) = 30 detections are left
    // out and the other 30 form 15 tracks, the numbers in the crowd's expected row.
    std::string text;
    for (int frame = 1; frame <= 2; ++frame) {
        for (int k = 0; k < 30; ++k) {
            text += std::to_string(frame) + ",-1," + std::to_string(k * 20) + "," +
                    std::to_string(k % 5 * 30) + ",15,25,0.9\n";
        }
    }
    return text;
}

// One run that succeeds but has something to tell about its input or about the library. "$DIR" is
// replaced in args and lines, not in files, outputs or absent.
struct NotedRun {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;         // "-o $DIR/out" is added
    // Each must match a whole line with its spacing; their order and the lines between them are
    // not checked.
    std::vector<std::string> lines;        // expected among the lines of standard output
    // Relative to out/, folders included. Unlike BadRun's left, parents are not added, so "human"
    // must be listed beside "human/det.txt".
    std::set<std::string> outputs;         // everything below out/ afterwards
    // Useful where a whole table should be missing: name its header line.
    std::vector<std::string> absent = {};  // lines standard output must not hold
};
VEDUZ_PRINT_CASE_NAME(NotedRun)

class ReplayNotesTest : public ::testing::TestWithParam<NotedRun> {};

// Notes and warnings of a replay are part of the summary on standard output, so standard error has
// to be empty even for doubtful input. Scoring an existing result file differs: its warnings go to
// standard error, see ReplayScoreWarningTest.
TEST_P(ReplayNotesTest, SummarySaysWhatTheInputAndTheLibraryDid)
{
    const NotedRun& c = GetParam();
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const auto run = RunReplay(scratch, c.files, c.args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    for (const std::string& line : c.lines) {
        // Newlines around both the output and the wanted line make this a match of whole lines,
        // the first one included. A row of counts cannot be found inside a longer line.
        EXPECT_NE(("\n" + run.out).find("\n" + Expand(line, dir) + "\n"), std::string::npos)
            << line << "\nin:\n"
            << run.out;
    }
    for (const std::string& line : c.absent) {
        EXPECT_EQ(("\n" + run.out).find("\n" + line + "\n"), std::string::npos) << line << "\nin:\n"
                                                                                << run.out;
    }
    // The full set is compared, so a missing timeline and an unexpected extra file both fail.
    EXPECT_EQ(Tree(scratch.path() / "out"), c.outputs);
}

const NotedRun kNotedRuns[] = {
    // A sequence is named by its folder, not by seqinfo.ini's name.
    {"NameFromInputNamesOneFileInsideTheOutput",
     {{".../seqinfo.ini", "[Sequence]\nname=../../evil\nseqLength=2\nimWidth=64\nimHeight=48\n"},
      {".../det/det.txt", kGoodDet}},
     {"$DIR/..."},
     {"note      output files are named '_...', the sequence's name made safe",
      "results   $DIR/out/human/_....txt", "timeline  $DIR/out/_....timeline.svg"},
     {"human", "human/_....txt", "_....timeline.svg", "_....log"}},
    {"NameThatWouldPaintTheTerminal",
     {{"\x1b[31mred/seqinfo.ini", "[Sequence]\nseqLength=2\nimWidth=64\nimHeight=48\n"},
      {"\x1b[31mred/det/det.txt", kGoodDet}},
     {"$DIR/\x1b[31mred"},
     {"sequence  ?[31mred: 2 frames, 64x48, 25 fps",
      "note      output files are named '_[31mred', the sequence's name made safe",
      "warning   seqinfo.ini gives no frameRate; 25 fps assumed for the frame tags"},
     {"human", "human/_[31mred.txt", "_[31mred.timeline.svg", "_[31mred.log"}},
    {"ImageTooSmallForTheBoxes",
     {{"seq/seqinfo.ini", "[Sequence]\nname=s\nseqLength=2\nimWidth=8\nimHeight=8\n"},
      {"seq/det/det.txt", kGoodDet}},
     {"$DIR/seq"},
     {"warning   boxes more than a pixel beyond the 8x8 image, clipped to it: 2 (first at "
      "$DIR/seq/det/det.txt:1)"},
     {"human", "human/seq.txt", "seq.timeline.svg", "seq.log"}},
    {"ScoresOutsideTheRangeHugeWidthsAndRepeatedRows",
     {{"det.txt", "1,-1,5,5,10,10,1.5\n1,-1,5,5,10,10,1.5\n2,-1,-5,5,1e12,10,-0.2\n"}},
     {"$DIR/det.txt", "--size", "64x48"},
     {"warning   boxes more than a pixel beyond the 64x48 image, clipped to it: 1 (first at "
      "$DIR/det.txt:3)",
      "warning   scores outside [0, 1]: 3 (first at $DIR/det.txt:1)",
      "warning   rows repeating an earlier row of their frame: 1 (first at $DIR/det.txt:2)"},
     {"human", "human/det.txt", "det.timeline.svg", "det.log"}},
    {"EmptyBoxesAreNoResults",
     {{"det.txt", "1,-1,5,5,0,10,0.9\n2,-1,5,5,0.2,10,0.9\n"}},
     {"$DIR/det.txt", "--size", "64x48"},
     {"note      human: 2 objects came back without a track id; they are not results",
      "human              2          2          0          0"},
     {"human", "human/det.txt", "det.timeline.svg", "det.log"}},
    {"CrowdBeyondTheLibrarysLimitPerClass",
     {{"crowd.txt", Crowd()}},
     {"$DIR/crowd.txt", "--size", "640x480"},
     {"note      human: 30 detections beyond 15 a frame left out by the library (2 frames)",
      "warning   the library logged 30 errors, the first: VRL.VeDuz.CMotAlgo: [MotProcess   , 107] "
      "human count >= 15",
      "human             60          0         30         15"},
     {"human", "human/crowd.txt", "crowd.timeline.svg", "crowd.log"}},
    {"NoTrackedClass",
     {{"det.txt", "1,-1,1,2,10,10,0.9,-1\n"}},
     {"$DIR/det.txt", "--class-column", "8"},
     {"warning   no detection is of a tracked class (labels 1 human, 2 cat, 3 dog); nothing was "
      "tracked",
      "other              1          0          1          -"},
     {"det.timeline.svg", "det.log"}},
    // Scored as the official evaluator scores it: every tracked box a false positive.
    {"NoScoredGroundTruth",
     {{"det.txt", kGoodDet}, {"gt.txt", "1,1,1,2,3,4,0\n2,1,1,2,3,4,0\n"}},
     {"$DIR/det.txt", "--gt", "$DIR/gt.txt"},
     {"warning   $DIR/gt.txt: no row is scored in layout mot15 (consider flag 0, or no "
      "pedestrian): every tracker box is a false positive"},
     {"det.hota.svg", "det.log", "det.timeline.svg", "human", "human/det.txt"}},
    {"NoDetectionAtAll",
     {{"seq/seqinfo.ini", kSeqInfo}, {"seq/det/det.txt", ""}},
     {"$DIR/seq"},
     {"sequence  seq: 2 frames, 64x48, 10 fps",
      "no detection went in: the input holds none, so nothing was tracked"},
     {"seq.timeline.svg", "seq.log"},
     {"class     detections    invalid    tracked  track ids"}},
    {"InputAfterTheEndOfOptions",
     {{"-det.txt", kGoodDet}},
     {"--", "$DIR/-det.txt"},
     {"sequence  -det: 2 frames, 12x12, 25 fps"},
     {"human", "human/-det.txt", "-det.timeline.svg", "-det.log"}},
    {"HeaderTrailingCommasAndCorners",
     {{"det.txt",
       "frame,id,left,top,right,bottom,conf,\r\n1,-1,10,10,30,50,0.9,\r\n2,-1,11,10,31,50,0.9,"
       "\r\n"}},
     {"$DIR/det.txt", "--box-format", "tlbr"},
     {"sequence  det: 2 frames, 32x50, 25 fps",
      "human              2          0          2          1"},
     {"human", "human/det.txt", "det.timeline.svg", "det.log"}},
};

// As for the failing runs, the name field becomes the test's name and has to be unique in this
// table.
INSTANTIATE_TEST_SUITE_P(Cases, ReplayNotesTest, ::testing::ValuesIn(kNotedRuns),
                         veduz_tools_test::CaseName<NotedRun>);

// Runs the same command twice into one folder. The log is the output most likely to grow, as it is
// written line by line, so the second log is held against the first; the list of files then shows
// that no temporary file stays.
TEST(ReplayToolTest, EachRunReplacesItsOutputsWhole)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string data = VEDUZ_TOOLS_DATA;
    std::string logs[2];
    // By reference, so that each round stores its log in the array. It must be read before the
    // next run replaces the file.
    for (std::string& log : logs) {
        const auto run = RunTool(VEDUZ_REPLAY_TOOL,
                                 {data + "/tiny-seq", "-o", dir + "/out", "--no-progress",
                                  "--debuglog", "--systrace", "--library", VEDUZ_LIBRARY},
                                 dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        log = veduz_tools_test::ReadText(dir + "/out/tiny-seq.log");
    }
    // Lines are counted, not compared, because each line begins with a time and process ids that
    // differ between runs.
    const auto lines = [](const std::string& text) {
        return std::count(text.begin(), text.end(), '\n');
    };
    // Guards the next check: two empty logs would have equal counts too.
    EXPECT_GT(lines(logs[0]), 10);
    EXPECT_EQ(lines(logs[1]), lines(logs[0])) << "the second run's log holds the first's too";
    EXPECT_EQ(logs[1].find("\n\n"), std::string::npos) << "empty lines in the log";
    // The hota chart is there because tiny-seq has a ground truth, and the trace because of
    // --systrace.
    EXPECT_EQ(Tree(scratch.path() / "out"),
              (std::set<std::string>{"human", "human/tiny-seq.txt", "tiny-seq.timeline.svg",
                                     "tiny-seq.hota.svg", "tiny-seq.log", "tiny-seq.trace"}));
}

// Whether text is UTF-8 throughout.
bool IsUtf8(const std::string& text)
{
    // Walks from character to character. Utf8Length gives the number of bytes of the one at this
    // position and 0 where there is no valid one; the return on 0 is also what keeps the loop from
    // standing still. An empty text counts as UTF-8.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8Length(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// A sequence folder named in Latin-1: the name is no UTF-8, the JSON and the
// report's data still are, with U+FFFD where the byte was.
TEST(ReplayToolTest, NameThatIsNoUtf8StillGivesJson)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    // The literal is split because a hex escape takes every hex digit that follows: "\xdfe" would
    // be read as one escape too large for a char.
    const std::string folder =
        "Stra\xdf"
        "e";
    // The ground truth repeats the boxes of kGoodDet with an id, since --report needs something to
    // score against.
    const auto run = RunReplay(scratch,
                               {{folder + "/seqinfo.ini", kSeqInfo},
                                {folder + "/det/det.txt", kGoodDet},
                                {folder + "/gt/gt.txt", "1,1,1,2,10,10,1\n2,1,2,2,10,10,1\n"}},
                               {"$DIR/" + folder, "--json", "$DIR/r.json", "--report"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string json = veduz_tools_test::ReadText(dir + "/r.json");
    EXPECT_TRUE(IsUtf8(json)) << json;
    JsonValue doc;
    // Being UTF-8 is not enough, so the document is parsed with the tool's own JSON reader as
    // well.
    ASSERT_TRUE(ParseJson(json, "r.json", &doc).ok()) << json;
    const JsonValue* sequences = doc.Find("sequences");
    // ASSERT, because the next statement reads the first item and would otherwise go through a
    // null pointer or past the end.
    ASSERT_TRUE(sequences != nullptr && sequences->items.size() == 1) << json;
    // EF BF BD are the UTF-8 bytes of U+FFFD, one for the single byte DF. The literal is split for
    // the same reason as the folder's name.
    EXPECT_EQ(sequences->items[0].Find("name")->text,
              "Stra\xef\xbf\xbd"
              "e");
    // The report's file name keeps the raw byte; only the text inside is made valid.
    EXPECT_TRUE(IsUtf8(veduz_tools_test::ReadText(dir + "/out/" + folder + ".report.html")));
}

TEST(ReplayToolTest, RunningOutOfMemoryIsAMessageNotAnAbort)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer needs far more address space than the limit leaves";
#endif
    // A million frames is within the limits, but their table alone takes 24 MB,
    // more than the 20 MB the tool may map: the allocation fails whatever the
    // size of the tool and the library (a limit near the table's size would
    // let it through and leave too little for the library's first frame).
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    // seqLength is exactly the largest length allowed. One more would be refused as bad input and
    // never reach the allocation under test.
    scratch.Write("seq/seqinfo.ini",
                  "[Sequence]\nname=s\nseqLength=1000000\nimWidth=64\nimHeight=48\nframeRate=25\n");
    scratch.Write("seq/det/det.txt", kGoodDet);
    // The shell sets the limit for itself and exec then turns it into the tool, so the limit
    // applies and the exit code seen is the tool's own. ulimit -v counts in units of 1024 bytes.
    // The paths stand in single quotes and so must not contain one.
    const std::string command = "ulimit -v 20000 && exec '" + std::string(VEDUZ_REPLAY_TOOL) +
                                "' '" + dir + "/seq' -o '" + dir +
                                "/out' --no-progress --library '" + VEDUZ_LIBRARY + "'";
    const auto run = RunTool("/bin/sh", {"-c", command}, dir);
    // Exit code 1 shows an ordinary failure; a process ended by abort would not return it.
    EXPECT_EQ(run.exitCode, 1);
    // The whole of standard error is compared, so the message must come alone, without a line from
    // the C++ runtime.
    EXPECT_EQ(run.err, "veduz-replay: out of memory\n");
    // Not even the output folder may exist, as for the runs in kBadRuns.
    EXPECT_FALSE(fs::exists(dir + "/out"));
}

// The main command run from another directory, in a checkout whose build
// is stood in for (deps.sh and cmake that do nothing, a veduz-replay that
// says where it runs and what it was given): the replay runs where the
// command was given, with the checkout's output folder unless -o says else.
TEST(ReplayToolTest, MainCommandKeepsThePathsOfWhereItIsRun)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    scratch.Write("clone/scripts/run.sh",
                  veduz_tools_test::ReadText(VEDUZ_SOURCE_DIR "/scripts/run.sh"));
    scratch.Write("clone/scripts/deps.sh", "exit 0\n");
    scratch.Write("bin/cmake", "#!/bin/sh\nexit 0\n");
    // Prints its working folder and then its arguments, which is all that the final check needs.
    scratch.Write("clone/build/run/tools/veduz-replay", "#!/bin/sh\necho \"$PWD\" \"$@\"\n");
    // Written files are not executable by themselves. cmake is looked up through PATH and
    // veduz-replay is started as a program, so both need the permission.
    fs::permissions(dir + "/bin/cmake", fs::perms::owner_all);
    fs::permissions(dir + "/clone/build/run/tools/veduz-replay", fs::perms::owner_all);
    fs::create_directories(dir + "/work");
    const std::string command = "cd '" + dir + "/work' && PATH='" + dir +
                                "/bin':\"$PATH\" bash ../clone/scripts/run.sh seq -o out";
    const auto run = RunTool("/bin/sh", {"-c", command}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Both -o options are passed on, the checkout's default first. The user's "out" wins because
    // it comes later, and like "seq" it stays relative to the work folder.
    EXPECT_EQ(run.out, dir + "/work -o " + dir + "/clone/build/replay seq -o out\n");
}

// 1e-320 lies below the smallest normal double, about 2.2e-308, and number parsers may report such
// a value as out of range. It must be taken as a width of practically nothing: one detection, one
// invalid, none tracked and no id.
TEST(ReplayToolTest, WidthTooSmallForADoubleIsAnEmptyBoxNotABadNumber)
{
    ScratchDir scratch;
    const auto run = RunReplay(scratch, {{"det.txt", "1,-1,10,10,1e-320,20,0.9\n"}},
                               {"$DIR/det.txt", "--size", "64x48"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\nhuman              1          1          0          0\n"),
              std::string::npos)
        << run.out;
}

TEST(ReplayToolTest, ScoresAnExistingResultFileAgainstTheSequence)
{
    // Hand count: 16 ground-truth boxes; track 2 is missed in frame 5 and
    // comes back as id 3 (1 miss, 1 switch); one false positive. The
    // identity pairs are (1, 1) over 8 frames and (2, 2) over 4. Every
    // match is exact, so at every threshold DetA = 15 / 17 and AssA =
    // (8 * 8/8 + 4 * 4/8 + 3 * 3/8) / 15.
    ScratchDir scratch;
    const std::string data = VEDUZ_TOOLS_DATA;
    const auto run =
        RunTool(VEDUZ_REPLAY_TOOL, {"--score", data + "/tiny-seq-result.txt", data + "/tiny-seq"},
                scratch.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("(mot15, 8 frames, IoU >= 0.5)"), std::string::npos) << run.out;
    // The other figures follow from the same count. HOTA is the root of 0.88235 * 0.74167, which
    // is 0.80896. MOTA is 1 - (1 miss + 1 false positive + 1 switch) / 16 = 0.8125. The identity
    // pairs cover 8 + 4 = 12 boxes, and with 16 boxes on either side IDF1 is 2 * 12 / 32 = 0.75.
    EXPECT_NE(run.out.find("human          80.896  88.235  74.167  81.250 100.000  75.000     1    "
                           "  1      1    2    0    0  2"),
              std::string::npos)
        << run.out;
}

// A name that a spreadsheet would run as a formula (here given with --name,
// as a benchmark's folder or a result file can bring it) is written to the
// CSV files as text; the JSON keeps the name as it is.
TEST(ReplayToolTest, ANameThatReadsAsAFormulaIsWrittenToTheCsvFilesAsText)
{
    // The name as given and as the CSV must hold it. An apostrophe is put in front only if the
    // first character is =, +, - or @, so "a=b" stays as it is. In "=1,2" the comma asks for
    // quotes as well, and the apostrophe belongs inside them.
    const std::pair<std::string, std::string> kNames[] = {
        {"=1+2", "'=1+2"}, {"+1", "'+1"},  {"-1", "'-1"},
        {"@A1", "'@A1"},   {"a=b", "a=b"}, {"=1,2", "\"'=1,2\""},
    };
    const std::string data = VEDUZ_TOOLS_DATA;
    for (const auto& name : kNames) {
        // A new folder for each name, so that a file from the round before cannot satisfy the
        // checks.
        ScratchDir scratch;
        const std::string dir = scratch.path().string();
        const auto run = RunTool(
            VEDUZ_REPLAY_TOOL,
            {"--score", data + "/tiny-seq-result.txt", data + "/tiny-seq", "--name", name.first,
             "--csv", dir + "/r.csv", "--events", dir + "/e.csv", "--json", dir + "/r.json"},
            dir);
        ASSERT_EQ(run.exitCode, 0) << name.first << ": " << run.err;
        const std::string csv = veduz_tools_test::ReadText(dir + "/r.csv");
        // The name must be the first field of the row. The HOTA value is given only as far as its
        // digits do not depend on rounding.
        EXPECT_NE(csv.find("\n" + name.second + ",human,80.89"), std::string::npos) << csv;
        const std::string events = veduz_tools_test::ReadText(dir + "/e.csv");
        // The scored result has exactly one id switch, so the events file is sure to hold a row of
        // this kind.
        EXPECT_NE(events.find("\n" + name.second + ",human,id switch,"), std::string::npos)
            << events;
        EXPECT_NE(veduz_tools_test::ReadText(dir + "/r.json").find("\"name\": \"" + name.first),
                  std::string::npos);
    }
}

// Input the official evaluator scores, scored with a warning on standard
// error that names the file.
struct WarnedScore {
    const char* name;
    // Written in this order with paths relative to the scratch folder; the run below expects
    // exactly the names gt.txt and res.txt.
    std::vector<std::pair<std::string, std::string>> files;  // gt.txt and res.txt
    // Without the "veduz-replay: warning: " in front, which the test adds, and in the order of
    // printing.
    std::vector<std::string> warnings;
    // Part of the printed table, compared with its spacing.
    const char* row;
};
VEDUZ_PRINT_CASE_NAME(WarnedScore)

class ReplayScoreWarningTest : public ::testing::TestWithParam<WarnedScore> {};

// Doubtful input must not stop the scoring: the exit code is 0 and the figures are still printed.
// Only the warnings tell the user that a zero may come from the files and not from the tracker.
TEST_P(ReplayScoreWarningTest, ScoresAndSaysWhatWasDoubtful)
{
    const WarnedScore& c = GetParam();
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    for (const auto& file : c.files) scratch.Write(file.first, file.second);
    const auto run =
        RunTool(VEDUZ_REPLAY_TOOL, {"--score", dir + "/res.txt", "--gt", dir + "/gt.txt"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string expected;
    for (const std::string& w : c.warnings)
        expected += "veduz-replay: warning: " + Expand(w, dir) + "\n";
    // Compared as a whole, so a warning too many, a repeated one or a changed order fails.
    EXPECT_EQ(run.err, expected);
    EXPECT_NE(run.out.find(c.row), std::string::npos) << run.out;
}

// A consider flag of 0.5 counts as 0, which is why the second case scores no row. In NegativeSizes
// each file holds one good box and one of width -3. The bad boxes are not dropped: they match
// nothing and count as one miss and one false positive. So DetA is 1 / 3, MOTA is 1 - 2 / 2 = 0,
// IDF1 is 2 * 1 / (2 + 2) = 50 percent and HOTA is the root of 1 / 3, 57.735.
const WarnedScore kWarnedScores[] = {
    // The sequence's own row has MOTA 0; combined, -FP (as the official evaluator reports).
    {"EmptyGroundTruth",
     {{"gt.txt", ""}, {"res.txt", "1,1,1,2,3,4\n2,1,1,2,3,4\n"}},
     {"$DIR/gt.txt: no ground-truth row: every tracker box is a false positive"},
     "human           0.000   0.000   0.000   0.000   0.000   0.000     0      2      0    0    0  "
     "  0  0"},
    {"EveryRowWithConsiderFlagZero",
     {{"gt.txt", "1,1,1,2,3,4,0.5\n"}, {"res.txt", "1,1,1,2,3,4\n"}},
     {"$DIR/gt.txt: no row is scored in layout mot15 (consider flag 0, or no pedestrian): every "
      "tracker box is a false positive"},
     "human           0.000   0.000   0.000   0.000   0.000   0.000     0      1      0    0    0  "
     "  0  0"},
    {"NegativeSizes",
     {{"gt.txt", "1,1,1,2,3,4,1\n1,2,10,10,-3,4,1\n"},
      {"res.txt", "1,1,1,2,3,4\n1,2,10,10,-3,4\n"}},
     {"boxes with a negative width or height, scored as overlapping nothing: 1 (first at "
      "$DIR/gt.txt:2)",
      "boxes with a negative width or height, scored as overlapping nothing: 1 (first at "
      "$DIR/res.txt:2)"},
     "human          57.735  33.333 100.000   0.000 100.000  50.000     0      1      1    1    0  "
     "  1  2"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReplayScoreWarningTest, ::testing::ValuesIn(kWarnedScores),
                         veduz_tools_test::CaseName<WarnedScore>);

TEST(ReplayToolTest, ClassWithOnlyIgnoredGroundTruthAndNoResultsGetsNoRow)
{
    // Labels ground truth: people scored, a cat present only in rows whose
    // consider flag is 0 (as a MOT17 file read as labels has its vehicles).
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    // The detections are all of label 1, and the one row of label 2 in the ground truth has flag
    // 0. The cat class thus has neither a scored box nor a result.
    const auto run = RunReplay(
        scratch,
        {{"det.txt", "1,-1,1,2,10,10,0.9,1\n2,-1,2,2,10,10,0.9,1\n"},
         {"gt.txt", "1,1,1,2,10,10,1,1\n2,1,2,2,10,10,1,1\n1,2,30,2,10,10,0,2\n"}},
        {"$DIR/det.txt", "--gt", "$DIR/gt.txt", "--class-column", "8", "--size", "64x48"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\nhuman  "), std::string::npos) << run.out;
    // A row of zeros for cats would look like a tracker that failed on them.
    EXPECT_EQ(run.out.find("\ncat  "), std::string::npos) << run.out;
    // With people as the only class there is nothing to combine, so the "all" row is left out too.
    EXPECT_EQ(run.out.find("\nall  "), std::string::npos) << run.out;
}

TEST(ReplayToolTest, HelpListsTheOptionsAndSucceeds)
{
    ScratchDir scratch;
    const auto run = RunTool(VEDUZ_REPLAY_TOOL, {"--help"}, scratch.path().string());
    // Asking for help is no error, so it exits with 0 and the text goes to standard output, where
    // it can be piped.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("--score RESULT"), std::string::npos);
    EXPECT_NE(run.out.find("--gt-format F"), std::string::npos);
}

}  // namespace
}  // namespace veduz_tools
