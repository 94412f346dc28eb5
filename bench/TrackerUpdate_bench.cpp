// One steady-state tracker update of 15 tracks against 15 moving detections,
// every debug switch off: time and heap allocations per update.
#include <benchmark/benchmark.h>

#include <vector>

#include "AllocationCounter.h"
#include "Scenes.h"
#include "VeDuzPlatformHost.h"
#include "tracker/BYTETracker.h"

namespace {

// Updates run before measuring, so the tracks are established.
constexpr int kWarmupUpdates = 600;

// The frames of the 15-human scene, one period.
std::vector<std::vector<MotObjectInfo>> FifteenHumanFrames()
{
    const veduz_bench::SceneSpec spec{15, 0, 0, false, 0};
    std::vector<std::vector<MotObjectInfo>> frames(veduz_bench::kScenePeriod);
    MotObjectList list{};
    for (int t = 0; t < veduz_bench::kScenePeriod; ++t) {
        veduz_bench::BuildFrame(spec, t, list);
        frames[t].assign(list.objs, list.objs + list.count);
    }
    return frames;
}

// update(tracker, objects, record) runs one update and returns the number
// of tracks it gives.
template <typename UpdateOnce>
void RunTrackerUpdates(benchmark::State& state, UpdateOnce update)
{
    veduz_host_log_set_stderr(0);
    const std::vector<std::vector<MotObjectInfo>> frames = FifteenHumanFrames();
    ZQCF::BYTETracker tracker(30, 15);
    if (tracker.Init() != 0) {
        state.SkipWithError("Init failed");
        return;
    }
    ZQCF::AssociationRecord record{};
    int t = 0;
    auto updateNext = [&]() {
        return update(tracker, frames[t++ % veduz_bench::kScenePeriod], record);
    };
    for (int i = 0; i < kWarmupUpdates; ++i) updateNext();

    int64_t returned = 0;
    const uint64_t allocationsBefore = veduz_bench::HeapAllocations();
    for (auto _ : state) {
        returned += static_cast<int64_t>(updateNext());
    }
    const double updates = static_cast<double>(state.iterations());
    state.counters["allocs/update"] =
        static_cast<double>(veduz_bench::HeapAllocations() - allocationsBefore) / updates;
    state.counters["tracks/update"] = static_cast<double>(returned) / updates;
    tracker.Deinit();
}

// The update that returns copies of the confirmed tracks.
void BM_TrackerUpdateFifteenTracks(benchmark::State& state)
{
    RunTrackerUpdates(
        state, [](ZQCF::BYTETracker& tracker, const std::vector<MotObjectInfo>& objects,
                  ZQCF::AssociationRecord& record) {
            const std::vector<ZQCF::STrack> tracks = tracker.Update(objects, &record, true, 1);
            benchmark::DoNotOptimize(tracks.data());
            return tracks.size();
        });
}

// The update that gives the confirmed tracks in place.
void BM_TrackerUpdateFifteenTracksInPlace(benchmark::State& state)
{
    std::vector<const ZQCF::STrack*> tracks;
    RunTrackerUpdates(
        state, [&tracks](ZQCF::BYTETracker& tracker, const std::vector<MotObjectInfo>& objects,
                         ZQCF::AssociationRecord& record) {
            tracker.Update(objects, &record, true, 1, tracks);
            benchmark::DoNotOptimize(tracks.data());
            return tracks.size();
        });
}

}  // namespace

BENCHMARK(BM_TrackerUpdateFifteenTracks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackerUpdateFifteenTracksInPlace)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
