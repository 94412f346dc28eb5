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

struct CommandLine {
    const char* name;
    const char* tool;
    std::vector<std::string> args;
    int exitCode;
    const char* out;  // start of standard output
    const char* err;  // first line of standard error
};
VEDUZ_PRINT_CASE_NAME(CommandLine)

class ToolCommandLineTest : public ::testing::TestWithParam<CommandLine> {};

TEST_P(ToolCommandLineTest, AnswersAsDocumented)
{
    const CommandLine& c = GetParam();
    ScratchDir scratch;
    const auto run = RunTool(c.tool, c.args, scratch.path().string());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.out.substr(0, std::string(c.out).size()), c.out) << run.out;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err);
}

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

INSTANTIATE_TEST_SUITE_P(Cases, ToolCommandLineTest, ::testing::ValuesIn(kCommandLines),
                         veduz_tools_test::CaseName<CommandLine>);

}  // namespace
}  // namespace veduz_tools
