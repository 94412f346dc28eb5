// One steady-state tracker update of 15 tracks against 15 moving detections,
// every debug switch off: time and heap allocations per update.
#include <benchmark/benchmark.h>

#include <vector>

#include "AllocationCounter.h"
#include "BYTETracker.h"
#include "Scenes.h"
#include "VeDuzPlatformHost.h"

namespace {

// Updates run before measuring, so the tracks are established.
constexpr int kWarmupUpdates = 600;

void BM_TrackerUpdateFifteenTracks(benchmark::State& state)
{
    veduz_host_log_set_stderr(0);
    const veduz_bench::SceneSpec spec{15, 0, 0, false};
    std::vector<std::vector<MotObjectInfo>> frames(veduz_bench::kScenePeriod);
    MotObjectList list{};
    for (int t = 0; t < veduz_bench::kScenePeriod; ++t) {
        veduz_bench::BuildFrame(spec, t, list);
        frames[t].assign(list.objs, list.objs + list.count);
    }

    ZQCF::BYTETracker tracker(30, 15);
    if (tracker.Init() != 0) {
        state.SkipWithError("Init failed");
        return;
    }
    ZQCF::AssociationRecord record{};
    int t = 0;
    auto updateNext = [&]() {
        const std::vector<MotObjectInfo>& objects = frames[t++ % veduz_bench::kScenePeriod];
        return tracker.Update(objects, &record, true, 1);
    };
    for (int i = 0; i < kWarmupUpdates; ++i) updateNext();

    int64_t returned = 0;
    const uint64_t allocationsBefore = veduz_bench::HeapAllocations();
    for (auto _ : state) {
        const std::vector<ZQCF::STrack> tracks = updateNext();
        returned += static_cast<int64_t>(tracks.size());
        benchmark::DoNotOptimize(tracks.data());
    }
    const double updates = static_cast<double>(state.iterations());
    state.counters["allocs/update"] =
        static_cast<double>(veduz_bench::HeapAllocations() - allocationsBefore) / updates;
    state.counters["tracks/update"] = static_cast<double>(returned) / updates;
    tracker.Deinit();
}

}  // namespace

BENCHMARK(BM_TrackerUpdateFifteenTracks)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
