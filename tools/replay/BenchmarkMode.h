// Whole benchmarks in veduz-replay: every sequence of a seqmap replayed in a
// process of its own (the library's track-id counters are per process, so
// each sequence's results are those of a lone run), a tracker folder scored
// sequence by sequence, and result files of separate runs merged. Each
// returns the tool's exit status and prints its own errors.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "eval/EvalReport.h"
#include "mot/BenchmarkLayout.h"
#include "replay/ReplayOptions.h"
#include "replay/ScoreMode.h"

namespace veduz_tools {

// Called with each sequence scored; an error stops the scoring.
using ScoredSequence = std::function<Status(const BenchmarkSequence&, const ScoreOutcome&)>;

// Scores a tracker folder (trackerDir/data/<sequence>.txt) on every sequence
// of the benchmark into report, with the layout, preprocessing, threshold
// and class of settings; the sequences' warnings are added to warnings, and
// each (when given) sees every sequence scored. Fails on a sequence without
// its ground truth or result file.
Status ScoreTrackerFolder(const Benchmark& benchmark, const std::string& trackerDir,
                          const ScoreRequest& settings, EvalReport* report,
                          std::vector<std::string>* warnings, const ScoredSequence& each = nullptr);

int RunBenchmarkReplay(const ReplayOptions& options);
int RunBenchmarkScore(const ReplayOptions& options);
int RunCombine(const ReplayOptions& options);

}  // namespace veduz_tools
