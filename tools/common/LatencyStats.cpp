/*
 * Sorts its own copy of the samples and reads the statistics by position; no samples give all
 * zeros.
 */
#include "common/LatencyStats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace veduz_tools {

LatencyStats ComputeLatency(std::vector<double> micros)
{
    LatencyStats stats;
    if (micros.empty()) return stats;
    std::sort(micros.begin(), micros.end());
    const std::size_t n = micros.size();
    stats.median = n % 2 == 1 ? micros[n / 2] : 0.5 * (micros[n / 2 - 1] + micros[n / 2]);
    const std::size_t rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(n)));
    // Ranks count from 1: 150 samples give ceil(148.5) = 149, index 148.
    stats.p99 = micros[std::max<std::size_t>(rank, 1) - 1];
    stats.max = micros.back();
    return stats;
}

}  // namespace veduz_tools
