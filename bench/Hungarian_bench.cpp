// The assignment solver on IoU-distance matrices of one class in one frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "AllocationCounter.h"
#include "math/HungarianAlgorithm.h"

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

// n tracks on a grid of the given spacing (boxes are 80 x 150) and n
// detections, each near a track of a shuffled order, moved by up to a third
// of the spacing, or (spacing 0) anywhere in a crowd where the row minima
// collide and the search runs all its steps. At spacing 90 most pairs do not
// overlap and each row has one close column.
std::vector<std::vector<double>> IouLikeCosts(int n, double spacing)
{
    std::vector<Box> tracks;
    std::vector<Box> detections;
    const double step = spacing > 0.0 ? spacing : 12.0;
    for (int k = 0; k < n; ++k) {
        const double x = step * (k % 5) + 7.0 * (k / 5);
        const double y = step * 1.8 * (k / 5);
        tracks.push_back({x, y, x + 80.0, y + 150.0});
    }
    unsigned state = 12345u;
    auto uniform = [&state](double range) {
        state = state * 1664525u + 1013904223u;
        return (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * range;
    };
    for (int k = 0; k < n; ++k) {
        const Box& t = spacing > 0.0 ? tracks[(k * 7) % n] : tracks[0];
        const double range = spacing > 0.0 ? spacing * 0.67 : 100.0;
        const double dx = uniform(range);
        const double dy = uniform(range);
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
    const auto costs =
        IouLikeCosts(static_cast<int>(state.range(0)), static_cast<double>(state.range(1)));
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
BENCHMARK(BM_HungarianIouLike)
    ->ArgNames({"n", "spacing"})
    ->Args({5, 90})
    ->Args({15, 90})
    ->Args({15, 0});

}  // namespace

BENCHMARK_MAIN();
