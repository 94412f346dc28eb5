// What every tool answers on its command line alone: --help, --version, an
// unknown option, a missing value, and veduz-version finding the library
// without being told where it is.
#include <gtest/gtest.h>

#include "ToolRunner.h"
#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::RunTool;
using veduz_tools_test::ScratchDir;

// One run of a tool and what it must answer. The two texts are compared differently: out needs
// only to be the start of standard output, while err must equal the whole first line of standard
// error.
struct CommandLine {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    const char* tool;
    std::vector<std::string> args;
    // In these tables 0 is a request that was answered, 2 a command line that was refused, and 1 a
    // sound command line whose file, folder or library could not be used.
    int exitCode;
    const char* out;  // start of standard output
    const char* err;  // first line of standard error
};
VEDUZ_PRINT_CASE_NAME(CommandLine)

class ToolCommandLineTest : public ::testing::TestWithParam<CommandLine> {};

TEST_P(ToolCommandLineTest, AnswersAsDocumented)
{
    const CommandLine& c = GetParam();
    // Each case has its own folder, so nothing one case leaves can change the answer of another.
    ScratchDir scratch;
    const auto run = RunTool(c.tool, c.args, scratch.path().string());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // Cuts the output to the length of the expected text. For "Usage: veduz-dump [options]
    // FILE...\n" only that first line is compared and the rest of the help may change freely. An
    // empty out compares two empty strings, so it asks nothing of standard output.
    EXPECT_EQ(run.out.substr(0, std::string(c.out).size()), c.out) << run.out;
    // Without a newline find gives npos and substr keeps the whole text. An empty err is therefore
    // a real check: the first line of standard error must be empty. Lines after the first are not
    // compared.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err);
}

// The files named in the refused cases, such as a.json or a.bin, are not created by the test: the
// refusal has to come before the tool tries to open them. In DumpPngWithoutValue the word after
// --png is itself an option, and it must not be taken for the folder's name. The version and
// library texts are joined to string literals, so those macros must be literals too. The end of
// VersionMissingLibrary's message is the wording of the system's dynamic loader.
const CommandLine kCommandLines[] = {
    {"ReplayHelp", VEDUZ_REPLAY_TOOL, {"--help"}, 0, "Usage: veduz-replay [options] [INPUT]\n", ""},
    {"ReplayVersion",
     VEDUZ_REPLAY_TOOL,
     {"--version"},
     0,
     "veduz-replay " VEDUZ_PROJECT_VERSION "\n",
     ""},
    {"ReplayUnknownOption",
     VEDUZ_REPLAY_TOOL,
     {"--frobnicate"},
     2,
     "",
     "veduz-replay: unknown option --frobnicate"},
    {"ReplayWriteSceneWithoutValue",
     VEDUZ_REPLAY_TOOL,
     {"--write-scene"},
     2,
     "",
     "veduz-replay: option --write-scene needs a value"},
    {"ReplayReportOfCombinedFiles",
     VEDUZ_REPLAY_TOOL,
     {"--combine", "a.json", "--report"},
     2,
     "",
     "veduz-replay: option --report does not apply to --combine"},
    {"DumpHelp", VEDUZ_DUMP_TOOL, {"--help"}, 0, "Usage: veduz-dump [options] FILE...\n", ""},
    {"DumpVersion",
     VEDUZ_DUMP_TOOL,
     {"--version"},
     0,
     "veduz-dump " VEDUZ_PROJECT_VERSION "\n",
     ""},
    {"DumpUnknownOption", VEDUZ_DUMP_TOOL, {"-x", "a.bin"}, 2, "", "veduz-dump: unknown option -x"},
    {"DumpPngWithoutValue",
     VEDUZ_DUMP_TOOL,
     {"--png", "--json", "a.bin"},
     2,
     "",
     "veduz-dump: option --png needs a value"},
    {"DumpNothingToRead", VEDUZ_DUMP_TOOL, {}, 2, "", "veduz-dump: no dump or index file given"},
    {"DumpOfADirectory",
     VEDUZ_DUMP_TOOL,
     {"/"},
     1,
     "",
     "veduz-dump: /: is a directory; give dumps or an index file"},
    {"DumpPicturesIntoAFile",
     VEDUZ_DUMP_TOOL,
     {"--png", "/dev/null", "/nonexistent/00_1_1.bin"},
     1,
     "",
     "veduz-dump: /dev/null: exists and is not a directory"},
    {"VersionHelp", VEDUZ_VERSION_TOOL, {"--help"}, 0, "Usage: veduz-version [LIBRARY]\n", ""},
    {"VersionVersion",
     VEDUZ_VERSION_TOOL,
     {"--version"},
     0,
     "veduz-version " VEDUZ_PROJECT_VERSION "\n",
     ""},
    {"VersionUnknownOption",
     VEDUZ_VERSION_TOOL,
     {"--frobnicate"},
     2,
     "",
     "veduz-version: unknown option --frobnicate"},
    {"VersionTwoLibraries",
     VEDUZ_VERSION_TOOL,
     {"a.so", "b.so"},
     2,
     "",
     "veduz-version: more than one library: 'b.so'"},
    {"VersionFindsTheBuiltLibrary",
     VEDUZ_VERSION_TOOL,
     {},
     0,
     VEDUZ_LIBRARY ": MotAlgo Project V" VEDUZ_PROJECT_VERSION "\n",
     ""},
    {"VersionOfAGivenLibrary",
     VEDUZ_VERSION_TOOL,
     {VEDUZ_LIBRARY},
     0,
     VEDUZ_LIBRARY ": MotAlgo Project V" VEDUZ_PROJECT_VERSION "\n",
     ""},
    {"VersionMissingLibrary",
     VEDUZ_VERSION_TOOL,
     {"/nonexistent/libVeDuz.so"},
     1,
     "",
     "veduz-version: cannot load /nonexistent/libVeDuz.so: /nonexistent/libVeDuz.so: cannot open "
     "shared object "
     "file: No such file or directory"},
};

// The prefix Cases tells these tests from those of the second table below, which runs through the
// same test body.
INSTANTIATE_TEST_SUITE_P(Cases, ToolCommandLineTest, ::testing::ValuesIn(kCommandLines),
                         veduz_tools_test::CaseName<CommandLine>);

// An option that would be ignored is refused, naming what the command does.
const std::string kGt = VEDUZ_MOT_DATA "/gt";
// These strings are built at start-up in the order they are written, and the table below copies
// them into its arguments, so they must stay above it.
const std::string kSequence = kGt + "/MOT15-train/TUD-Campus";
// A tracker folder, where kResult below is one file inside it. Giving --score the one or the other
// selects different modes, and the refusals name them differently.
const std::string kTracker = VEDUZ_MOT_DATA "/trackers/MOT15-train/CEM";
const std::string kResult = kTracker + "/data/TUD-Campus.txt";

// Each refused case sets one option against a mode it has no meaning in, and the message must name
// both. The mode follows from the rest of the command line: --combine, --score with a file or a
// folder, an INPUT that is a sequence or a benchmark, or no INPUT at all. CombineWithTracker puts
// the stray option first, so the order must not matter. SequenceWithJobs writes --jobs but is
// answered with -j, the name the tool reports for both spellings. The last case has no stray
// option: its path is missing, hence exit code 1 and not 2.
const CommandLine kMeaninglessOptions[] = {
    {"CombineWithOutput",
     VEDUZ_REPLAY_TOOL,
     {"--combine", "a.json", "-o", "out"},
     2,
     "",
     "veduz-replay: option -o does not apply to --combine"},
    {"CombineWithScore",
     VEDUZ_REPLAY_TOOL,
     {"--combine", "a.json", "--score", kResult},
     2,
     "",
     "veduz-replay: option --score does not apply to --combine"},
    {"CombineWithTracker",
     VEDUZ_REPLAY_TOOL,
     {"--tracker", "mine", "--combine", "a.json"},
     2,
     "",
     "veduz-replay: option --tracker does not apply to --combine"},
    {"CombineWithBenchmark",
     VEDUZ_REPLAY_TOOL,
     {"--combine", "a.json", "--benchmark", "MOT15-train"},
     2,
     "",
     "veduz-replay: option --benchmark does not apply to --combine"},
    {"CombineWithLabel",
     VEDUZ_REPLAY_TOOL,
     {"--combine", "a.json", "--label", "2"},
     2,
     "",
     "veduz-replay: option --label does not apply to --combine"},
    {"CombineWithGroundTruthFormat",
     VEDUZ_REPLAY_TOOL,
     {"--combine", "a.json", "--gt-format", "mot17"},
     2,
     "",
     "veduz-replay: option --gt-format does not apply to --combine"},
    {"ScoreWithLibrary",
     VEDUZ_REPLAY_TOOL,
     {"--score", kResult, kSequence, "--library", VEDUZ_LIBRARY},
     2,
     "",
     "veduz-replay: option --library does not apply to --score of a result file"},
    {"ScoreWithDump",
     VEDUZ_REPLAY_TOOL,
     {"--score", kResult, kSequence, "--dump"},
     2,
     "",
     "veduz-replay: option --dump does not apply to --score of a result file"},
    {"ScoreFolderWithGroundTruthFile",
     VEDUZ_REPLAY_TOOL,
     {"--score", kTracker, kGt, "--gt", kSequence + "/gt/gt.txt"},
     2,
     "",
     "veduz-replay: option --gt does not apply to --score of a tracker folder"},
    {"ScoreFolderWithName",
     VEDUZ_REPLAY_TOOL,
     {"--score", kTracker, kGt, "--name", "x"},
     2,
     "",
     "veduz-replay: option --name does not apply to --score of a tracker folder"},
    {"SequenceWithSeed",
     VEDUZ_REPLAY_TOOL,
     {kSequence, "--seed", "3"},
     2,
     "",
     "veduz-replay: option --seed does not apply to a replay of one sequence"},
    {"SequenceWithWriteScene",
     VEDUZ_REPLAY_TOOL,
     {kSequence, "--write-scene", "scene"},
     2,
     "",
     "veduz-replay: option --write-scene does not apply to a replay of one sequence"},
    {"SequenceWithJobs",
     VEDUZ_REPLAY_TOOL,
     {kSequence, "--jobs", "4"},
     2,
     "",
     "veduz-replay: option -j does not apply to a replay of one sequence"},
    {"SequenceWithTracker",
     VEDUZ_REPLAY_TOOL,
     {kSequence, "--tracker", "mine"},
     2,
     "",
     "veduz-replay: option --tracker does not apply to a replay of one sequence"},
    {"SceneWithGroundTruth",
     VEDUZ_REPLAY_TOOL,
     {"--gt", kSequence + "/gt/gt.txt"},
     2,
     "",
     "veduz-replay: option --gt does not apply to a replay of the built-in scene (no INPUT)"},
    {"SceneWithSize",
     VEDUZ_REPLAY_TOOL,
     {"--size", "64x48"},
     2,
     "",
     "veduz-replay: option --size does not apply to a replay of the built-in scene (no INPUT)"},
    {"BenchmarkWithGroundTruthFile",
     VEDUZ_REPLAY_TOOL,
     {kGt, "--gt", kSequence + "/gt/gt.txt"},
     2,
     "",
     "veduz-replay: option --gt does not apply to a whole benchmark (INPUT with seqmaps/)"},
    {"BenchmarkWithLog",
     VEDUZ_REPLAY_TOOL,
     {kGt, "--log", "run.log"},
     2,
     "",
     "veduz-replay: option --log does not apply to a whole benchmark (INPUT with seqmaps/)"},
    {"BenchmarkWithName",
     VEDUZ_REPLAY_TOOL,
     {kGt, "--name", "x"},
     2,
     "",
     "veduz-replay: option --name does not apply to a whole benchmark (INPUT with seqmaps/)"},
    {"ScoreOfAMissingSequence",
     VEDUZ_REPLAY_TOOL,
     {"--score", kResult, "/nonexistent"},
     1,
     "",
     "veduz-replay: /nonexistent: no such file or directory"},
};

// A second set of cases for the same test. A new row needs only an entry in the table, as ValuesIn
// takes in the whole array.
INSTANTIATE_TEST_SUITE_P(MeaninglessOptions, ToolCommandLineTest,
                         ::testing::ValuesIn(kMeaninglessOptions),
                         veduz_tools_test::CaseName<CommandLine>);

}  // namespace
}  // namespace veduz_tools
