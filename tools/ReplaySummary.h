// The replay tool's printed summary: per class what went in and came out,
// and the per-frame latency of MotAlgoProcess.
#pragma once

#include <string>
#include <vector>

#include "ReplayInput.h"
#include "ReplayRunner.h"

namespace veduz_tools {

struct LatencyStats {
    double median = 0;  // microseconds
    double p99 = 0;     // nearest rank
    double max = 0;
};

LatencyStats ComputeLatency(std::vector<double> micros);

// Number of distinct track ids among the rows.
int DistinctIds(const std::vector<ResultRow>& rows);

std::string FormatSummary(const ReplayInput& input, const ReplayRun& run,
                          const std::string& libraryPath);

}  // namespace veduz_tools
