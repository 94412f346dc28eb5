// Median, 99th percentile and maximum of per-frame call times, as the replay
// summary prints them and result files record them.
#pragma once

#include <vector>

namespace veduz_tools {

struct LatencyStats {
    double median = 0;  // microseconds
    double p99 = 0;     // nearest rank
    double max = 0;
};

LatencyStats ComputeLatency(std::vector<double> micros);

}  // namespace veduz_tools
