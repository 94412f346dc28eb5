// The replay tool's printed summary: per class what went in and came out,
// and the per-frame latency of MotAlgoProcess.
#pragma once

#include <string>
#include <vector>

#include "common/LatencyStats.h"
#include "replay/ReplayInput.h"
#include "replay/ReplayRunner.h"

namespace veduz_tools {

// Number of distinct track ids among the rows.
int DistinctIds(const std::vector<ResultRow>& rows);

std::string FormatSummary(const ReplayInput& input, const ReplayRun& run,
                          const std::string& libraryPath);

}  // namespace veduz_tools
