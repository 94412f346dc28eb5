// veduz-replay runs into one output folder at the same time (a script started
// twice, overlapping benchmarks): each completes, the folder ends with whole
// files of one of them, as a lone run writes them, and a run that fails
// takes none of the others' files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRunner.h"
#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

namespace fs = std::filesystem;
using veduz_tools_test::ReadText;
using veduz_tools_test::RunAtOnce;
using veduz_tools_test::RunTool;
using veduz_tools_test::ScratchDir;
using veduz_tools_test::ToolRun;

const std::string kGt = std::string(VEDUZ_MOT_DATA) + "/gt";
const std::string kSequence = kGt + "/MOT15-train/TUD-Campus";
constexpr int kRounds = 3;

// The file without what differs from run to run: the times and process ids
// that start each log line, the numbers of the trace (times and ids, whose
// width and padding follow the process id's digits), and the measured
// latency.
std::string WithoutTimings(const fs::path& path, const std::string& text)
{
    static const std::regex kNumber("[0-9][0-9 ]*");
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Micros\"") != std::string::npos ||
            line.rfind("MotAlgoProcess per frame", 0) == 0) {
            continue;
        }
        if (path.extension() == ".log") {
            std::istringstream fields(line);
            std::string date, time, pid, tid;
            fields >> date >> time >> pid >> tid;
            std::getline(fields, line);
        }
        if (path.extension() == ".trace") line = std::regex_replace(line, kNumber, "0");
        kept += line + "\n";
    }
    return kept;
}

// Every file below root, relative to it, with its content less the timings.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        files[fs::relative(entry.path(), root).string()] =
            WithoutTimings(entry.path(), ReadText(entry.path().string()));
    }
    return files;
}

std::vector<std::string> ReplayArgs(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"--no-progress", "--library", VEDUZ_LIBRARY};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

struct Concurrent {
    const char* name;
    std::vector<std::string> args;  // "$OUT" is the shared output folder
    int succeeding;                 // runs of args at once
    int failing;                    // runs beside them that fail after writing their files
};
VEDUZ_PRINT_CASE_NAME(Concurrent)

std::vector<std::string> Expanded(const std::vector<std::string>& args, const std::string& out)
{
    std::vector<std::string> expanded;
    for (std::string arg : args) {
        const auto at = arg.find("$OUT");
        if (at != std::string::npos) arg.replace(at, 4, out);
        expanded.push_back(arg);
    }
    return expanded;
}

class ConcurrentRunsTest : public ::testing::TestWithParam<Concurrent> {};

TEST_P(ConcurrentRunsTest, AllSucceedAndTheFolderHoldsALoneRunsFiles)
{
    const Concurrent& c = GetParam();
    ScratchDir scratch;
    scratch.Write("file", "x");
    const std::string out = (scratch.path() / "out").string();
    const std::vector<std::string> args = Expanded(c.args, out);
    const ToolRun lone = RunTool(VEDUZ_REPLAY_TOOL, ReplayArgs(args), scratch.path().string());
    ASSERT_EQ(lone.exitCode, 0) << lone.err;
    const auto expected = Snapshot(out);
    ASSERT_GT(expected.size(), 3u);

    // The failing runs write everything a run writes, then cannot write the
    // CSV below a file.
    std::vector<std::string> failing = args;
    failing.insert(failing.end(), {"--csv", (scratch.path() / "file" / "r.csv").string()});
    std::vector<std::vector<std::string>> launches(c.succeeding, ReplayArgs(args));
    launches.insert(launches.end(), c.failing, ReplayArgs(failing));
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<ToolRun> runs =
            RunAtOnce(VEDUZ_REPLAY_TOOL, launches, scratch.path().string());
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const bool fails = static_cast<int>(k) >= c.succeeding;
            EXPECT_EQ(runs[k].exitCode, fails ? 1 : 0) << runs[k].err;
            if (fails) {
                EXPECT_NE(runs[k].err.find("cannot create directory"), std::string::npos);
            }
        }
        EXPECT_EQ(Snapshot(out), expected);
    }
}

const Concurrent kConcurrent[] = {
    {"OneSequence",
     {kSequence, "-o", "$OUT", "--systrace", "--json", "$OUT/r.json", "--csv", "$OUT/r.csv"},
     4,
     0},
    {"OneSequenceBesideFailingRuns",
     {kSequence, "-o", "$OUT", "--systrace", "--json", "$OUT/r.json"},
     2,
     2},
    {"Benchmark",
     {kGt, "--benchmark", "MOT15-train", "-j", "2", "-o", "$OUT", "--json", "$OUT/b.json", "--csv",
      "$OUT/b.csv"},
     2,
     0},
    {"BenchmarkBesideFailingRuns",
     {kGt, "--benchmark", "MOT15-train", "-j", "2", "-o", "$OUT", "--json", "$OUT/b.json"},
     1,
     2},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConcurrentRunsTest, ::testing::ValuesIn(kConcurrent),
                         veduz_tools_test::CaseName<Concurrent>);

}  // namespace
}  // namespace veduz_tools
