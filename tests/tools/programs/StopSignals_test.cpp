// A benchmark run stopped as a user stops it: Ctrl-C at the terminal (to the
// whole process group), or kill -INT, -TERM or -HUP to the main process
// alone. It ends by that signal, leaves no process running and no temporary
// file, and the folder as it was (the sequences that had completed aside,
// which it names); after a kill -9 its runs stop by themselves and the next
// run removes what the dead one left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ToolRunner.h"
#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;
using veduz_tools_test::ReadText;
using veduz_tools_test::RunTool;
using veduz_tools_test::ScratchDir;
using veduz_tools_test::StartedTool;
using veduz_tools_test::ToolRun;

const std::string kTiny = std::string(VEDUZ_TOOLS_DATA) + "/tiny-seq";
constexpr int kSequences = 40;

// A benchmark of kSequences copies of the tiny sequence, with ground truth;
// returns its ground-truth folder.
std::string ManySequences(const ScratchDir& scratch)
{
    return veduz_tools_test::WriteCopiesBenchmark(scratch, kTiny, kSequences,
                                                  {"seqinfo.ini", "det/det.txt", "gt/gt.txt"});
}

std::vector<std::string> BenchmarkArgs(const std::string& dir)
{
    return {dir + "/gt",     "-o",        dir + "/out",  "-j",           "2", "--json",
            dir + "/r.json", "--library", VEDUZ_LIBRARY, "--no-progress"};
}

// Every file below root, relative to it.
std::set<std::string> FileNames(const fs::path& root)
{
    std::set<std::string> names;
    std::error_code ec;
    // Files come and go while a run is on.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().lexically_relative(root).string());
    return names;
}

std::vector<std::string> PartialFiles(const fs::path& root)
{
    std::vector<std::string> partial;
    for (const std::string& name : FileNames(root)) {
        if (name.find(".partial") != std::string::npos) partial.push_back(name);
    }
    return partial;
}

// Waits until the run has sequences running (their output files begun).
bool SequencesRunning(const fs::path& out)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!PartialFiles(out).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Orphaned processes of the tool come to this process, which can tell them.
class StopSignalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ScratchDir scratch;
    const std::string dir = scratch.path().string();
};

struct Stop {
    const char* name;
    const char* signalName;
    int signal;
    bool toGroup;  // as a terminal sends Ctrl-C
};
VEDUZ_PRINT_CASE_NAME(Stop)

class StoppedBenchmarkTest : public StopSignalTest, public ::testing::WithParamInterface<Stop> {};

TEST_P(StoppedBenchmarkTest, EndsByTheSignalLeavingNothingRunningOrHalfWritten)
{
    const Stop& c = GetParam();
    ManySequences(scratch);
    const auto earlier = RunTool(VEDUZ_REPLAY_TOOL, BenchmarkArgs(dir), dir);
    ASSERT_EQ(earlier.exitCode, 0) << earlier.err;
    const std::set<std::string> namesBefore = FileNames(dir + "/out");
    const std::string resultsBefore = ReadText(dir + "/r.json");
    const std::string dataBefore = ReadText(dir + "/out/veduz/data/S1.txt");

    StartedTool run(VEDUZ_REPLAY_TOOL, BenchmarkArgs(dir), dir);
    ASSERT_TRUE(SequencesRunning(dir + "/out"));
    kill(c.toGroup ? -run.pid() : run.pid(), c.signal);
    const ToolRun stopped = run.Wait();

    EXPECT_EQ(stopped.signal, c.signal) << "exit " << stopped.exitCode << ": " << stopped.err;
    EXPECT_FALSE(run.GroupAlive(5000)) << "a sequence's run is still running";
    EXPECT_EQ(PartialFiles(dir), std::vector<std::string>{});
    EXPECT_EQ(FileNames(dir + "/out"), namesBefore);
    EXPECT_EQ(ReadText(dir + "/r.json"), resultsBefore);
    EXPECT_EQ(ReadText(dir + "/out/veduz/data/S1.txt"), dataBefore);
    EXPECT_NE(stopped.err.find(std::string("veduz-replay: interrupted by ") + c.signalName),
              std::string::npos)
        << stopped.err;
    EXPECT_NE(stopped.err.find(" of 40 sequences had completed (their outputs are in " + dir +
                               "/out/veduz/sequences); no results were written\n"),
              std::string::npos)
        << stopped.err;
}

const Stop kStops[] = {
    {"CtrlCAtTheTerminal", "SIGINT", SIGINT, true},
    {"InterruptToTheMainProcess", "SIGINT", SIGINT, false},
    {"TerminateToTheMainProcess", "SIGTERM", SIGTERM, false},
    {"HangupToTheMainProcess", "SIGHUP", SIGHUP, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoppedBenchmarkTest, ::testing::ValuesIn(kStops),
                         veduz_tools_test::CaseName<Stop>);

TEST_F(StopSignalTest, FirstRunStoppedKeepsOnlyTheSequencesThatCompleted)
{
    ManySequences(scratch);
    StartedTool run(VEDUZ_REPLAY_TOOL, BenchmarkArgs(dir), dir);
    ASSERT_TRUE(SequencesRunning(dir + "/out"));
    kill(-run.pid(), SIGINT);
    const ToolRun stopped = run.Wait();
    EXPECT_EQ(stopped.signal, SIGINT) << stopped.err;
    EXPECT_FALSE(run.GroupAlive(5000));
    EXPECT_EQ(PartialFiles(dir), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir + "/r.json"));
    EXPECT_FALSE(fs::exists(dir + "/out/veduz/data"));
    // Each sequence folder left is that of a run that completed.
    int completed = 0;
    for (int k = 1; k <= kSequences; ++k) {
        const std::string seq = dir + "/out/veduz/sequences/S" + std::to_string(k);
        if (!fs::exists(seq)) continue;
        ++completed;
        std::string listing;
        for (const std::string& name : FileNames(seq)) listing += " " + name;
        EXPECT_TRUE(fs::exists(seq + "/S" + std::to_string(k) + ".json")) << seq << ":" << listing;
        EXPECT_TRUE(fs::exists(seq + "/S" + std::to_string(k) + ".out.txt")) << seq;
    }
    EXPECT_LT(completed, kSequences);
    EXPECT_NE(stopped.err.find(": " + std::to_string(completed) + " of 40 sequences had completed"),
              std::string::npos)
        << stopped.err;
}

TEST_F(StopSignalTest, KilledOutrightItsRunsStopAndTheNextRunCleansUp)
{
    ManySequences(scratch);
    StartedTool run(VEDUZ_REPLAY_TOOL, BenchmarkArgs(dir), dir);
    ASSERT_TRUE(SequencesRunning(dir + "/out"));
    kill(run.pid(), SIGKILL);
    EXPECT_EQ(run.Wait().signal, SIGKILL);
    EXPECT_FALSE(run.GroupAlive(5000)) << "the sequences' runs outlived the killed run";
    EXPECT_FALSE(PartialFiles(dir + "/out").empty()) << "the kill came when nothing was begun";

    const auto rerun = RunTool(VEDUZ_REPLAY_TOOL, BenchmarkArgs(dir), dir);
    ASSERT_EQ(rerun.exitCode, 0) << rerun.err;
    EXPECT_EQ(PartialFiles(dir), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(dir + "/out/veduz/data/S40.txt"));
}

}  // namespace
}  // namespace veduz_tools
