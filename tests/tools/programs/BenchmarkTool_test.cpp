// veduz-replay on whole benchmarks: a tracker folder scored sequence by
// sequence, a benchmark replayed one process per sequence, result files
// merged with --combine, and the bad inputs of each refused by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ReplayRun.h"
#include "ToolRunner.h"
#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;
using veduz_tools_test::Expand;
using veduz_tools_test::Has;
using veduz_tools_test::ReadText;
using veduz_tools_test::Replay;
using veduz_tools_test::RunTool;
using veduz_tools_test::ScratchDir;

// VEDUZ_MOT_DATA has to come from the build as a string. kGt is built from kData, so the two must
// stay in this order: globals of one source file are initialised from top to bottom.
const std::string kData = VEDUZ_MOT_DATA;
const std::string kGt = kData + "/gt";

// Returns the first line of text that begins with start, without its newline, or an empty string
// when there is none. Two results that both lack the line therefore compare equal, so a caller
// that compares lines needs one check elsewhere that the line exists.
std::string Line(const std::string& text, const std::string& start)
{
    // The newline in front ties start to the beginning of a line, which also means that the very
    // first line of the text cannot match.
    const auto at = text.find("\n" + start);
    if (at == std::string::npos) return std::string();
    // In "x\nCOMBINED 1\n" the match is at 1 and the next newline at 12, so 12 - 1 - 1 = 10
    // characters are taken from 2: "COMBINED 1". On a last line without a newline the length
    // becomes huge and substr stops at the end of the text.
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

// The "combined" member of a result file, to its end.
std::string CombinedPart(const std::string& json)
{
    // The cut runs to the end of the file, so comparing two such parts also compares whatever
    // follows the member. What stands before it, such as the command line and the inputs, may
    // differ between the runs.
    const auto at = json.find("\"combined\"");
    return at == std::string::npos ? std::string() : json.substr(at);
}

// Scores the tracker folder in one run and pins its figures, then scores the two sequences in runs
// of their own and merges their JSON files. The merged table line and "combined" member must equal
// those of the single run exactly, not just closely.
TEST(BenchmarkToolTest, TrackerFolderScoresAsTheOfficialCombinationAndAsItsMergedParts)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const auto whole = Replay({"--score", kData + "/trackers/MOT15-train/CEM", kGt, "--json",
                               dir + "/whole.json", "--csv", dir + "/whole.csv"},
                              scratch);
    // Fatal, because the checks below read the files and the table of this run and would only add
    // noise to its failure.
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    // The official figures of the combination: HOTA, DetA, AssA, MOTA, then
    // (after MOTP) IDF1, IDSW, FP and FN.
    const std::string combined = Line(whole.out, "COMBINED");
    // The spaces at both ends are part of the pattern: they keep 39.996 from matching inside a
    // longer number. MOTP stands between this group and the next and is left unchecked, which is
    // why there are two searches.
    EXPECT_NE(combined.find(" 39.996  39.768  41.245  55.512 "), std::string::npos) << whole.out;
    EXPECT_NE(combined.find(" 62.430    14     58    602 "), std::string::npos) << whole.out;
    EXPECT_NE(whole.out.find("\nTUD-Stadtmitte  39.785  39.227  40.884  56.401"), std::string::npos)
        << whole.out;
    // The CSV carries more digits than the table: 39.9957 here is the HOTA that the table rounds
    // to 39.996. The pattern stops after four decimals, so further digits are free to change.
    EXPECT_NE(ReadText(dir + "/whole.csv").find("\nCOMBINED,human,39.9957"), std::string::npos);

    // Each sequence scored on its own, as a batch job would, then merged.
    std::vector<std::string> parts;
    // The loop variable is a std::string, not auto, so that the + below joins strings; auto would
    // give a const char*, and a literal plus a pointer does not compile.
    for (const std::string seq : {"TUD-Stadtmitte", "TUD-Campus"}) {
        parts.push_back(dir + "/" + seq + ".json");
        // Here the ground truth is named with --gt as well as the sequence folder, while other
        // tests give the folder alone. parts.back() is the path pushed just above, so the merge
        // below reads exactly the files written here.
        const auto one =
            Replay({"--score", kData + "/trackers/MOT15-train/CEM/data/" + seq + ".txt", "--gt",
                    kGt + "/MOT15-train/" + seq + "/gt/gt.txt", kGt + "/MOT15-train/" + seq,
                    "--json", parts.back()},
                   scratch);
        ASSERT_EQ(one.exitCode, 0) << one.err;
    }
    // The value of --json follows its option directly, and the result files come last as plain
    // arguments.
    std::vector<std::string> combine = {"--combine", "--json", dir + "/merged.json"};
    combine.insert(combine.end(), parts.begin(), parts.end());
    const auto merged = Replay(combine, scratch);
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_EQ(Line(merged.out, "COMBINED"), combined);
    EXPECT_EQ(Line(merged.out, "TUD-Campus"), Line(whole.out, "TUD-Campus"));
    const std::string mergedJson = ReadText(dir + "/merged.json");
    // Guards the comparison below: if neither file had the member, two empty strings would compare
    // equal and the test would pass without checking anything.
    EXPECT_FALSE(CombinedPart(mergedJson).empty());
    EXPECT_EQ(CombinedPart(mergedJson), CombinedPart(ReadText(dir + "/whole.json")));
}

// Replays the split with two jobs and compares each sequence's tracks with those of a run of that
// sequence alone. It then takes the output folder through --score and the per-sequence JSON files
// through --combine: the three ways to the combined line must agree.
TEST(BenchmarkToolTest, ParallelBenchmarkRunMatchesLoneRunsByteForByte)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    // With --tracker mine the results land in out/mine/data, and each sequence's JSON and pictures
    // in out/mine/sequences/<sequence>. The paths below depend on that layout.
    const auto bench = Replay({kGt, "--benchmark", "MOT15-train", "-j", "2", "-o", dir + "/out",
                               "--tracker", "mine", "--json", dir + "/bench.json"},
                              scratch);
    ASSERT_EQ(bench.exitCode, 0) << bench.err;
    const std::string data = dir + "/out/mine/data/";
    for (const std::string seq : {"TUD-Campus", "TUD-Stadtmitte"}) {
        // A run of a single sequence writes to another place than a benchmark run:
        // <out>/human/<name>.txt. Both loop passes share the lone folder, and the sequence name
        // keeps their files apart.
        const auto lone =
            Replay({kGt + "/MOT15-train/" + seq, "--name", seq, "-o", dir + "/lone"}, scratch);
        ASSERT_EQ(lone.exitCode, 0) << lone.err;
        const std::string alone = ReadText(dir + "/lone/human/" + seq + ".txt");
        // Two empty texts would pass the byte comparison that follows, so the lone result must
        // hold something first.
        EXPECT_FALSE(alone.empty());
        EXPECT_EQ(ReadText(data + seq + ".txt"), alone) << seq;
        EXPECT_TRUE(fs::exists(dir + "/out/mine/sequences/" + seq + "/" + seq + ".hota.svg"));
    }

    // The folder it wrote scores the same, and its per-sequence result
    // files merge to the same combination.
    const auto scored =
        Replay({"--score", dir + "/out/mine", kGt, "--benchmark", "MOT15-train"}, scratch);
    ASSERT_EQ(scored.exitCode, 0) << scored.err;
    // The equalities below compare results of Line, which is empty for a missing line. This check
    // makes sure that there is a combined line to compare with.
    EXPECT_FALSE(Line(bench.out, "COMBINED").empty()) << bench.out;
    EXPECT_EQ(Line(scored.out, "COMBINED"), Line(bench.out, "COMBINED"));
    const std::string seqs = dir + "/out/mine/sequences/";
    const auto merged =
        Replay({"--combine", seqs + "TUD-Stadtmitte/TUD-Stadtmitte.json",
                seqs + "TUD-Campus/TUD-Campus.json", "--json", dir + "/merged.json"},
               scratch);
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_EQ(Line(merged.out, "COMBINED"), Line(bench.out, "COMBINED"));
    EXPECT_EQ(CombinedPart(ReadText(dir + "/merged.json")),
              CombinedPart(ReadText(dir + "/bench.json")));
    // Replay runs record the library and its per-frame latency.
    const std::string one = ReadText(seqs + "TUD-Campus/TUD-Campus.json");
    EXPECT_NE(one.find("\"medianMicros\""), std::string::npos);
    EXPECT_NE(one.find("\"version\""), std::string::npos);
}

// Two frames of 64 by 48 pixels at 10 frames per second. seqLength has to cover the frames used in
// kRows, which are 1 and 2.
const char kSeqInfo[] = "[Sequence]\nname=s\nframeRate=10\nseqLength=2\nimWidth=64\nimHeight=48\n";
// One object with id 1 and a 10 by 10 box, moving one pixel to the right from frame 1 to frame 2.
// The same text serves as detections, ground truth and tracker result, so in an unchanged
// benchmark the tracker's boxes equal the true ones.
const char kRows[] = "1,1,1,2,10,10,1,-1,-1,-1\n2,1,2,2,10,10,1,-1,-1,-1\n";

// A benchmark B-train of sequences S1 and S2, with a tracker T.
std::map<std::string, std::string> SmallBenchmark(const std::string& seqmap)
{
    // Maps a path relative to the scratch directory to the file's content. The seqmap is the
    // caller's and is not checked against the two folders made below, so a case can list a
    // sequence that has no folder or list one twice.
    std::map<std::string, std::string> files = {{"gt/seqmaps/B-train.txt", seqmap}};
    for (const std::string seq : {"S1", "S2"}) {
        files["gt/B-train/" + seq + "/seqinfo.ini"] = kSeqInfo;
        files["gt/B-train/" + seq + "/det/det.txt"] = kRows;
        files["gt/B-train/" + seq + "/gt/gt.txt"] = kRows;
        files["T/data/" + seq + ".txt"] = kRows;
    }
    return files;
}

// Takes the map by value, so the caller's benchmark is left alone. Erasing a name that is not in
// the map does nothing and reports nothing: a mistyped path would leave the benchmark whole, and
// the case would then fail for lack of its error.
std::map<std::string, std::string> Without(std::map<std::string, std::string> files,
                                           const std::string& name)
{
    files.erase(name);
    return files;
}

// Replaces the file when the name is in the map and adds it when it is not. The cases use both:
// "T/data/S2.txt" gets other rows, while "file" is new.
std::map<std::string, std::string> With(std::map<std::string, std::string> files,
                                        const std::string& name, const std::string& text)
{
    files[name] = text;
    return files;
}

// One refused run: the files to lay out, the arguments, and the text to find in the error. "$DIR"
// in args and error stands for the scratch directory, which is not known yet when the table is
// built; the test body expands it.
struct BadBenchmark {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    const char* error;  // expected on standard error
};
VEDUZ_PRINT_CASE_NAME(BadBenchmark)

class BenchmarkBadInputTest : public ::testing::TestWithParam<BadBenchmark> {};

// Lays out the case's files, runs the tool with outputs requested, and checks that it ends with
// status 1, says why, and leaves none of the checked outputs behind.
TEST_P(BenchmarkBadInputTest, FailsNamingTheFileWithNothingCombined)
{
    const BadBenchmark& c = GetParam();
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    for (const auto& file : c.files) scratch.Write(file.first, file.second);
    // The JSON file is asked for in each case. Without the request, its absence at the end would
    // prove nothing.
    std::vector<std::string> args = {"--json", dir + "/r.json"};
    // The --combine cases run without an output folder; replays and scores get one. It goes in
    // front of the case's own arguments, some of which name paths inside that same folder.
    if (!Has(c.args, "--combine")) args.insert(args.end(), {"-o", dir + "/out"});
    for (const std::string& arg : c.args) args.push_back(Expand(arg, dir));
    const auto run = Replay(args, scratch);
    EXPECT_EQ(run.exitCode, 1);
    // A search, not a comparison: the expected text may be just a part of the message. Cases whose
    // text starts with "veduz-replay: " and ends with a newline pin the message from end to end.
    EXPECT_NE(run.err.find(Expand(c.error, dir)), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("COMBINED"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(dir + "/r.json"));
    // veduz is the tracker folder a replay uses when --tracker is not given. A replay that fails
    // must not leave results there that look like those of a finished run.
    EXPECT_FALSE(fs::exists(dir + "/out/veduz/data"));
}

const std::string kTwo = "name\nS1\nS2\n";
// A result file that is well formed but holds no sequences. It is the good partner in the
// --combine cases, so the refusal has to come from the other file or from the output path. It must
// be defined above the table that copies it.
const std::string kGoodJson =
    R"({"schema": "veduz-eval/2", "commandLine": [], "inputs": [], "threshold": 0.5,
        "tracker": "T", "library": null, "origins": [{"tracker": "T", "library": null}],
        "sequences": []})";

const BadBenchmark kBadBenchmarks[] = {
    {"MissingSequence",
     SmallBenchmark("name\nS1\nS3\n"),
     {"$DIR/gt"},
     "$DIR/gt/seqmaps/B-train.txt:3: sequence 'S3' has no folder"},
    {"DuplicateSequence",
     SmallBenchmark("name\nS1\nS2\nS1\n"),
     {"$DIR/gt"},
     "$DIR/gt/seqmaps/B-train.txt:4: sequence 'S1' is listed twice (also line 2)"},
    {"SeqmapNameWithControlBytes",
     SmallBenchmark("name\nS1\nS\x1b]0;X\a2\n"),
     {"$DIR/gt"},
     "$DIR/gt/seqmaps/B-train.txt:3: bad sequence name 'S?]0;X?2'\n"},
    {"ReplayWithPartialGroundTruth",
     Without(SmallBenchmark(kTwo), "gt/B-train/S2/gt/gt.txt"),
     {"$DIR/gt"},
     "$DIR/gt/B-train/S2/gt/gt.txt: missing"},
    {"ScoreWithoutGroundTruth",
     Without(SmallBenchmark(kTwo), "gt/B-train/S1/gt/gt.txt"),
     {"--score", "$DIR/T", "$DIR/gt"},
     "$DIR/gt/B-train/S1/gt/gt.txt: missing"},
    {"ScoreWithoutResult",
     Without(SmallBenchmark(kTwo), "T/data/S2.txt"),
     {"--score", "$DIR/T", "$DIR/gt"},
     "$DIR/T/data/S2.txt: missing: the tracker has no result for S2"},
    {"ScoreOfMalformedResult",
     With(SmallBenchmark(kTwo), "T/data/S2.txt", "1,1,x\n"),
     {"--score", "$DIR/T", "$DIR/gt"},
     "$DIR/T/data/S2.txt:1:"},
    // One split of the benchmark where a sequence or the whole benchmark
    // belongs: the message says which folder to give.
    {"SplitFolderAsInput",
     SmallBenchmark(kTwo),
     {"$DIR/gt/B-train"},
     "veduz-replay: $DIR/gt/B-train: holds sequence folders (S1, S2) but no seqinfo.ini: "
     "it is a benchmark split, not a sequence; give the ground-truth folder with the split "
     "('$DIR/gt --benchmark B-train') or one sequence folder ($DIR/gt/B-train/S1)\n"},
    {"ScoreTrackerAgainstSplitFolder",
     SmallBenchmark(kTwo),
     {"--score", "$DIR/T", "$DIR/gt/B-train/"},
     "veduz-replay: $DIR/gt/B-train/: holds sequence folders (S1, S2) but no seqinfo.ini: "
     "it is a benchmark split, not a sequence; give the ground-truth folder with the split "
     "('$DIR/gt --benchmark B-train') or one sequence folder ($DIR/gt/B-train/S1)\n"},
    {"ScoreResultFileAgainstSplitFolder",
     SmallBenchmark(kTwo),
     {"--score", "$DIR/T/data/S1.txt", "$DIR/gt/B-train"},
     "veduz-replay: $DIR/gt/B-train: holds sequence folders (S1, S2) but no seqinfo.ini"},
    {"ScoreTrackerWithADetectionFile",
     With(SmallBenchmark(kTwo), "T/data/S2.txt", "1,-1,1,2,10,10,0.9,-1,-1,-1\n"),
     {"--score", "$DIR/T", "$DIR/gt"},
     "veduz-replay: $DIR/T/data/S2.txt:1: every id is -1: this looks like a detection file, "
     "not tracker results (a result row carries its track's id)\n"},
    {"ScoreFolderWithoutBenchmark",
     SmallBenchmark(kTwo),
     {"--score", "$DIR/T", "$DIR/gt/B-train/S1"},
     "needs the benchmark's ground-truth folder"},
    // A result file that cannot be written takes the other and the tracker
    // folder's files with it.
    {"ReplayCsvCannotBeWritten",
     With(SmallBenchmark(kTwo), "file", "x"),
     {"$DIR/gt", "--csv", "$DIR/file/r.csv"},
     "$DIR/file: cannot create directory: Not a directory"},
    {"ScoreCsvCannotBeWritten",
     With(SmallBenchmark(kTwo), "file", "x"),
     {"--score", "$DIR/T", "$DIR/gt", "--csv", "$DIR/file/r.csv"},
     "$DIR/file: cannot create directory: Not a directory"},
    // Named as one of the tracker folder's files, a result file would replace it.
    {"ReplayCsvOverAResultFile",
     SmallBenchmark(kTwo),
     {"$DIR/gt", "--csv", "$DIR/out/veduz/data/S1.txt"},
     "$DIR/out/veduz/data/S1.txt: is the path of two of the run's outputs"},
    {"ScoreEventsOverTheOverview",
     SmallBenchmark(kTwo),
     {"--score", "$DIR/T", "$DIR/gt", "--events", "$DIR/out/B-train.overview.svg"},
     "$DIR/out/B-train.overview.svg: is the path of two of the run's outputs"},
    {"CombineCsvCannotBeWritten",
     {{"a.json", kGoodJson}, {"file", "x"}},
     {"--combine", "$DIR/a.json", "--csv", "$DIR/file/r.csv"},
     "$DIR/file: cannot create directory: Not a directory"},
    {"CombineOtherSchema",
     {{"a.json", R"({"schema": "other/3", "sequences": []})"}},
     {"--combine", "$DIR/a.json"},
     "$DIR/a.json: schema 'other/3' is not veduz-eval/2"},
    {"CombineCorrupted",
     {{"a.json", kGoodJson}, {"b.json", "{\"schema\": \"veduz-eval/2\",\n\"seq"}},
     {"--combine", "$DIR/a.json", "$DIR/b.json"},
     "$DIR/b.json:2: not valid JSON"},
    {"CombineMissingFile",
     {{"a.json", kGoodJson}},
     {"--combine", "$DIR/a.json", "$DIR/none.json"},
     "$DIR/none.json: cannot open"},
};

// Runs the test once per row. The names in the table end up in the test names, where GoogleTest
// accepts only letters, digits and underscores and wants each name once.
INSTANTIATE_TEST_SUITE_P(Cases, BenchmarkBadInputTest, ::testing::ValuesIn(kBadBenchmarks),
                         veduz_tools_test::CaseName<BadBenchmark>);

// The counterpart of the ReplayWithPartialGroundTruth case: there one of two ground truths is
// missing and the run is refused, here both are missing and the run succeeds with nothing to
// score.
TEST(BenchmarkToolTest, BenchmarkWithoutGroundTruthWritesResultsAndLatencyOnly)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    auto files = SmallBenchmark(kTwo);
    for (const std::string seq : {"S1", "S2"}) files.erase("gt/B-train/" + seq + "/gt/gt.txt");
    for (const auto& file : files) scratch.Write(file.first, file.second);
    const auto run = Replay({dir + "/gt", "-o", dir + "/out", "--json", dir + "/r.json"}, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("COMBINED"), std::string::npos) << run.out;
    EXPECT_FALSE(ReadText(dir + "/out/veduz/data/S2.txt").empty());
    const std::string json = ReadText(dir + "/r.json");
    EXPECT_NE(json.find("\"name\": \"S2\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"medianMicros\""), std::string::npos) << json;
    // Without ground truth the sequence is still listed, with its latency, but its list of scored
    // classes is empty instead of absent.
    EXPECT_NE(json.find("\"classes\": []"), std::string::npos) << json;
}

// Gives each sequence a different flaw in its detections and checks that the benchmark run repeats
// the warning a lone run prints, with the sequence's name put in front.
TEST(BenchmarkToolTest, EachSequencesWarningsAreInTheRunsOwnOutput)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    auto files = SmallBenchmark(kTwo);
    // S1 has the same row twice in frame 1 and nothing in frame 2. S2 has a score of 7.5 on its
    // first line, which the last check of this test expects to be counted and located.
    files["gt/B-train/S1/det/det.txt"] = "1,1,1,2,10,10,1,-1,-1,-1\n1,1,1,2,10,10,1,-1,-1,-1\n";
    files["gt/B-train/S2/det/det.txt"] = "1,1,1,2,10,10,7.5,-1,-1,-1\n2,1,2,2,10,10,1,-1,-1,-1\n";
    for (const auto& file : files) scratch.Write(file.first, file.second);
    const auto run = Replay({dir + "/gt", "-o", dir + "/out"}, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // What a lone run of each sequence prints, one line each, named.
    for (const std::string seq : {"S1", "S2"}) {
        const auto lone = Replay({dir + "/gt/B-train/" + seq, "-o", dir + "/lone"}, scratch);
        ASSERT_EQ(lone.exitCode, 0) << lone.err;
        const std::string warning = Line(lone.out, "warning   ");
        // Has to be fatal: substr(10) below throws on an empty string.
        ASSERT_FALSE(warning.empty()) << lone.out;
        // "warning" and three spaces are 10 characters, so substr(10) leaves the message alone.
        // For S1 the line looked for is "warning   S1: " and that message, newlines included on
        // both sides.
        EXPECT_NE(run.out.find("\nwarning   " + seq + ": " + warning.substr(10) + "\n"),
                  std::string::npos)
            << run.out;
    }
    EXPECT_NE(
        run.out.find("scores outside [0, 1]: 1 (first at " + dir + "/gt/B-train/S2/det/det.txt:1)"),
        std::string::npos)
        << run.out;
}

// An SVG that rsvg-convert (Debian's librsvg2-bin) draws.
void ExpectRenders(const std::string& svg, const ScratchDir& scratch)
{
    // The exit status is the whole check; the picture itself is not compared. The PNG is written
    // beside the SVG, so a test that counts the files of a folder must do so before calling this.
    // The program must be installed, or the check fails.
    const auto render = RunTool("rsvg-convert", {"-o", svg + ".png", svg}, scratch.path().string());
    EXPECT_EQ(render.exitCode, 0) << "rsvg-convert refused " << svg << ": " << render.err;
}

// Follows the pictures through a replay of a benchmark, a score of a tracker folder, a score of
// one result file, and a score without -o. Each has its own output folder, so files of one step
// cannot satisfy the checks of the next.
TEST(BenchmarkToolTest, RunsOverSeveralSequencesDrawOneOverviewAndScoresDrawIntoTheirFolder)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    for (const auto& file : SmallBenchmark(kTwo)) scratch.Write(file.first, file.second);
    const auto replay = Replay({dir + "/gt", "-o", dir + "/out"}, scratch);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    // A replay puts the overview into the tracker's folder below -o. The scores further down draw
    // straight into the folder given, with no tracker level between.
    const std::string overview = dir + "/out/veduz/B-train.overview.svg";
    EXPECT_NE(replay.out.find("\noverview  " + overview + "\n"), std::string::npos) << replay.out;
    const std::string svg = ReadText(overview);
    for (const std::string row : {">S1</text>", ">S2</text>", ">COMBINED</text>"})
        EXPECT_NE(svg.find(row), std::string::npos) << row;
    ExpectRenders(overview, scratch);

    const auto folder =
        Replay({"--score", dir + "/T", dir + "/gt", "-o", dir + "/pictures"}, scratch);
    ASSERT_EQ(folder.exitCode, 0) << folder.err;
    for (const std::string file : {"B-train.overview.svg", "S1.timeline.svg", "S1.hota.svg",
                                   "S2.timeline.svg", "S2.hota.svg"}) {
        EXPECT_TRUE(fs::exists(dir + "/pictures/" + file)) << file;
    }
    EXPECT_NE(folder.out.find("\noverview  " + dir + "/pictures/B-train.overview.svg\n"),
              std::string::npos)
        << folder.out;
    ExpectRenders(dir + "/pictures/S2.timeline.svg", scratch);

    const auto one = Replay(
        {"--score", dir + "/T/data/S1.txt", dir + "/gt/B-train/S1", "-o", dir + "/one"}, scratch);
    ASSERT_EQ(one.exitCode, 0) << one.err;
    // One search covers both lines, so the timeline must be reported directly before the hota
    // picture, with the labels padded to the same width.
    EXPECT_NE(one.out.find("\ntimeline  " + dir + "/one/S1.timeline.svg\nhota      " + dir +
                           "/one/S1.hota.svg\n"),
              std::string::npos)
        << one.out;
    ExpectRenders(dir + "/one/S1.hota.svg", scratch);

    // Without -o a score writes nothing but what it is asked for (here,
    // where it runs).
    const std::string command = "cd '" + dir + "/here' && '" + VEDUZ_REPLAY_TOOL + "' --score '" +
                                dir + "/T' '" + dir + "/gt'";
    // Has to come before the run: the cd fails if the directory does not exist, and the tool would
    // then not start.
    fs::create_directories(dir + "/here");
    const auto plain = RunTool("/bin/sh", {"-c", command}, dir);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.find("overview"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir + "/here"));
}

TEST(BenchmarkToolTest, NamesThatBecomeFileNamesMustBePlain)
{
    ScratchDir scratch;
    for (const std::string option : {"--name", "--tracker", "--benchmark"}) {
        // A way out of the folder, a separator, a leading dot and an empty name, each tried with
        // the three options: 12 runs. No input is given, and the status is 2, while the bad input
        // files above end with 1.
        for (const std::string value : {"../up", "a/b", ".hidden", ""}) {
            const auto run = Replay({option, value}, scratch);
            EXPECT_EQ(run.exitCode, 2) << option << " " << value;
            EXPECT_NE(run.err.find(option + " must be a plain file name, got '" + value + "'"),
                      std::string::npos)
                << run.err;
        }
    }
}

// Sequences whose ground truths are equal copies (MOT17 has each video's
// once per detector set) or empty files are different sequences: scored one
// by one and merged, they combine as the run over the benchmark does.
TEST(BenchmarkToolTest, EqualGroundTruthsOfDifferentSequencesMergeAsInOneRun)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    // The seqmap names E1 and E2, which SmallBenchmark does not create; the loop below adds them.
    // They get no detections, as this test only scores.
    std::map<std::string, std::string> files = SmallBenchmark("name\nS1\nS2\nE1\nE2\n");
    for (const std::string seq : {"E1", "E2"}) {
        files["gt/B-train/" + seq + "/seqinfo.ini"] = kSeqInfo;
        files["gt/B-train/" + seq + "/gt/gt.txt"] = "";
        // One box in frame 2 where the ground truth is empty, so it has nothing to match. A merge
        // that dropped E2 as a copy of E1 would lose one of these two false positives and no
        // longer equal the whole run.
        files["T/data/" + seq + ".txt"] = "2,4,5,5,10,10,1,-1,-1,-1\n";
    }
    for (const auto& file : files) scratch.Write(file.first, file.second);
    const auto whole = Replay({"--score", dir + "/T", dir + "/gt", "--benchmark", "B-train",
                               "--json", dir + "/whole.json"},
                              scratch);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    std::vector<std::string> combine = {"--combine", "--json", dir + "/merged.json"};
    // S1 and S2 have equal ground truths at different paths, and so have E1 and E2. The test of
    // CombineTool_test.cpp that expects a refusal scores one and the same sequence folder under
    // two names instead.
    for (const std::string seq : {"S1", "S2", "E1", "E2"}) {
        combine.push_back(dir + "/" + seq + ".json");
        const auto one = Replay({"--score", dir + "/T/data/" + seq + ".txt",
                                 dir + "/gt/B-train/" + seq, "--json", combine.back()},
                                scratch);
        ASSERT_EQ(one.exitCode, 0) << one.err;
    }
    const auto merged = Replay(combine, scratch);
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_FALSE(Line(whole.out, "COMBINED").empty()) << whole.out;
    EXPECT_EQ(Line(merged.out, "COMBINED"), Line(whole.out, "COMBINED"));
    EXPECT_EQ(CombinedPart(ReadText(dir + "/merged.json")),
              CombinedPart(ReadText(dir + "/whole.json")));
}

// Scores one sequence twice into a.json and b.json. Merging them would count its boxes twice, so
// the run must fail and name the later file first, then the one that already had the sequence.
TEST(BenchmarkToolTest, CombineRefusesASequenceInTwoFiles)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    const std::string result = kData + "/trackers/MOT15-train/CEM/data/TUD-Campus.txt";
    for (const std::string name : {"a", "b"}) {
        const auto run = Replay({"--score", result, kGt + "/MOT15-train/TUD-Campus", "--json",
                                 dir + "/" + name + ".json"},
                                scratch);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    const auto run = Replay({"--combine", dir + "/a.json", dir + "/b.json"}, scratch);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(dir + "/b.json: sequence 'TUD-Campus' is also in " + dir + "/a.json"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("COMBINED"), std::string::npos);
}

}  // namespace
}  // namespace veduz_tools
