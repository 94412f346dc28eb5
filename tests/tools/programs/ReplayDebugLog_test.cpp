// The library's whole debug-on log of two replays, as veduz-replay writes it
// with the debug switches on, compared with the recorded logs line for line
// (see GoldenLog.h): every text, number and order of the debug lines is
// fixed output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GoldenLog.h"
#include "ToolRunner.h"
#include "ToolTestFiles.h"

namespace {

using veduz_test::ExpectGoldenLog;
using veduz_test::GoldenLinesOfLogFile;
using veduz_tools_test::RunTool;
using veduz_tools_test::ScratchDir;

// The golden lines of the library's log of one replay with the given input
// arguments and debug switches.
std::vector<std::string> ReplayLog(const std::vector<std::string>& input,
                                   const std::vector<std::string>& switches)
{
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
    std::vector<std::string> args = {
        "-o", dir + "/out", "--no-progress", "--log", dir + "/run.log", "--library", VEDUZ_LIBRARY};
    args.insert(args.end(), input.begin(), input.end());
    args.insert(args.end(), switches.begin(), switches.end());
    const auto run = RunTool(VEDUZ_REPLAY_TOOL, args, dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return GoldenLinesOfLogFile(dir + "/run.log");
}

// Every switch, dumps included: the built-in scene's 300 frames of humans,
// cats, dogs and a car.
TEST(ReplayDebugLog, BuiltInSceneWithDumpsLogsAsRecorded)
{
    ExpectGoldenLog("builtin-scene",
                    ReplayLog({}, {"--debuglog", "--time", "--systrace", "--dump"}));
}

// Without dumps, which would write 780 MB for the 837 frames; the dump's own
// lines are those of the built-in scene's run.
TEST(ReplayDebugLog, Mot17SequenceLogsAsRecorded)
{
    ExpectGoldenLog("MOT17-05",
                    ReplayLog({std::string(VEDUZ_MOT_DATA) + "/gt/MOT17-train/MOT17-05"},
                              {"--debuglog", "--time", "--systrace"}));
}

}  // namespace
