// Command line of veduz-replay.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/ToolStatus.h"
#include "replay/ReplayInput.h"
#include "replay/ReportFiles.h"

namespace veduz_tools {

struct ReplayOptions {
    InputRequest input;
    std::string outputDir = "veduz-replay-out";
    std::string library;      // empty: the one beside the tool, else the loader's search
    std::string writeScene;   // directory, or empty
    std::string scoreResult;  // result file to score instead of replaying
    // Library properties for the run, in the order given.
    std::vector<std::pair<std::string, std::string>> properties;
    bool systrace = false;
    bool dump = false;
    std::string logPath;    // default: <output>/<sequence>.log
    std::string tracePath;  // default: <output>/<sequence>.trace
    bool progress = true;
    bool help = false;
    bool version = false;
    // Machine-readable results, or empty.
    std::string jsonPath;
    std::string csvPath;
    // The error events (--events FILE) and the report page (--report,
    // --report-images).
    ReportRequest reporting;
    // The official evaluator's own result files, into the tracker folder.
    bool trackEvalFiles = false;
    std::string sequenceName;  // overrides the sequence's own name
    // Whole benchmarks: the split's seqmap name, the tracker folder name of
    // the results, and how many sequences run at once.
    std::string benchmark;
    std::vector<std::string> sequences;  // of the seqmap, or empty: all
    std::string tracker = "veduz";
    int jobs = 0;  // 0: one per core
    bool combine = false;
    std::vector<std::string> combineFiles;
    bool allowMixed = false;  // --combine results of different trackers or libraries
    // The options given that apply to each sequence of a benchmark, as
    // given, for the per-sequence runs.
    std::vector<std::string> sequenceArgs;
    std::vector<std::string> commandLine;
    // The options given, by their long names ("-o" and "-j" for short).
    std::vector<std::string> given;
};

// Whether the option (by its long name, "-o" and "-j" for short) was given.
bool Given(const ReplayOptions& options, const std::string& name);

// What a command line asks for; which options mean something depends on it.
enum class ReplayMode {
    Scene,        // the built-in scene, no INPUT
    Sequence,     // one sequence directory or detection file
    Benchmark,    // every sequence of a ground-truth folder with seqmaps/
    ScoreFile,    // --score of one result file
    ScoreFolder,  // --score of a tracker folder
    Combine,      // --combine of result files
};

// Fails naming the first option given that means nothing in mode (one
// that would be ignored).
Status CheckOptionsApply(ReplayMode mode, const ReplayOptions& options);

// Fails on an unknown option, a missing or malformed value, or more than
// one input.
Status ParseReplayOptions(int argc, const char* const* argv, ReplayOptions* options);

extern const char kReplayUsage[];

}  // namespace veduz_tools
