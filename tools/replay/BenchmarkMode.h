// Whole benchmarks in veduz-replay: every sequence of a seqmap replayed in a
// process of its own (the library's track-id counters are per process, so
// each sequence's results are those of a lone run), a tracker folder scored
// sequence by sequence, and result files of separate runs merged. Each
// returns the tool's exit status and prints its own errors.
#pragma once

#include "mot/BenchmarkLayout.h"
#include "replay/ReplayOptions.h"

namespace veduz_tools {

int RunBenchmarkReplay(const ReplayOptions& options);
int RunBenchmarkScore(const ReplayOptions& options);
int RunCombine(const ReplayOptions& options);

}  // namespace veduz_tools
