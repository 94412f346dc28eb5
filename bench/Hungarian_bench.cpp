// The assignment solver on IoU-distance matrices of one class in one frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "AllocationCounter.h"
#include "HungarianAlgorithm.h"

namespace {

struct Box {
    double left, top, right, bottom;
};

double IouDistance(const Box& a, const Box& b)
{
    const double w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    if (w <= 0.0 || h <= 0.0) {
        return 1.0;
    }
    const double inter = w * h;
    const double areaA = (a.right - a.left) * (a.bottom - a.top);
    const double areaB = (b.right - b.left) * (b.bottom - b.top);
    return 1.0 - inter / (areaA + areaB - inter);
}

// n tracks on a loose grid and n detections moved a few pixels, in another
// order, so most pairs do not overlap and each row has one or two close
// columns.
std::vector<std::vector<double>> IouLikeCosts(int n)
{
    std::vector<Box> tracks;
    std::vector<Box> detections;
    for (int k = 0; k < n; ++k) {
        const double x = 90.0 * (k % 5) + 7.0 * (k / 5);
        const double y = 160.0 * (k / 5);
        tracks.push_back({x, y, x + 80.0, y + 150.0});
    }
    for (int k = 0; k < n; ++k) {
        const Box& t = tracks[(k * 7) % n];
        const double dx = ((k * 37) % 11) - 5.0;
        const double dy = ((k * 53) % 9) - 4.0;
        detections.push_back({t.left + dx, t.top + dy, t.right + dx, t.bottom + dy});
    }
    std::vector<std::vector<double>> costs(n, std::vector<double>(n));
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            costs[r][c] = IouDistance(detections[r], tracks[c]);
        }
    }
    return costs;
}

void BM_HungarianIouLike(benchmark::State& state)
{
    const auto costs = IouLikeCosts(static_cast<int>(state.range(0)));
    ZQCF::HungarianAlgorithm solver;
    std::vector<int> assignment;
    solver.Solve(costs, assignment);
    const uint64_t before = veduz_bench::HeapAllocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(solver.Solve(costs, assignment));
    }
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(veduz_bench::HeapAllocations() - before),
                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HungarianIouLike)->Arg(5)->Arg(15);

}  // namespace

BENCHMARK_MAIN();
