// One track's Kalman prediction and correction, as the tracker runs them for
// every matched track of every frame, with heap allocations per iteration.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "AllocationCounter.h"
#include "VeDuzPlatformHost.h"
#include "track/KalmanReference.h"
#include "track/STrack.h"

namespace {

using ZQCF::KalmanFilter;
using ZQCF::STrack;

// Zeroes the whole record first, so that no field but the label differs from zero.
ZQCF::ObjectInfo Info()
{
    ZQCF::ObjectInfo info;
    std::memset(&info, 0, sizeof info);
    info.label = 1;
    return info;
}

// The first box is left, top, width and height; the second holds integer corners. Truncating left
// and top before adding the size keeps the corners 60 by 150 apart: top 299.5 gives 299 and 449.
STrack Detection(float left, float top)
{
    return STrack({left, top, 60.0f, 150.0f}, Info(), 1,
                  {static_cast<int>(left), static_cast<int>(top), static_cast<int>(left) + 60,
                   static_cast<int>(top) + 150},
                  0.8f);
}

// before must be read after the setup, so that only the loop's allocations are divided by the
// iteration count.
void ReportAllocations(benchmark::State& state, uint64_t before)
{
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(veduz_bench::HeapAllocations() - before),
                           benchmark::Counter::kAvgIterations);
}

void BM_TrackPredictUpdate(benchmark::State& state)
{
    veduz_host_log_set_stderr(0);
    STrack::Reset();
    const KalmanFilter filter;
    STrack track = Detection(400.0f, 300.0f);
    track.Activate(filter, 1);
    // Two positions on either side of the start, used in turn, keep the track near it however many
    // iterations run. They are built before the counter is read.
    const STrack detections[2] = {Detection(402.0f, 301.0f), Detection(399.0f, 299.5f)};
    std::vector<STrack*> pool = {&track};
    int frame = 1;
    const uint64_t before = veduz_bench::HeapAllocations();
    for (auto _ : state) {
        ++frame;
        // pool points at track, so the prediction changes it in place and the update below
        // corrects that predicted state. The first pass is frame 2, which takes detections[0].
        STrack::PredictAll(pool, filter);
        track.Update(detections[frame & 1], frame, detections[frame & 1].outDet);
        benchmark::DoNotOptimize(track.boxTlbr);
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_TrackPredictUpdate);

// The same step through the plain matrix expressions, for comparison.
void BM_TrackPredictUpdateMatrixExpressions(benchmark::State& state)
{
    const KalmanFilter filter;
    auto created = filter.CreateState([] {
        ZQCF::CMatrix z(1, 4, 0.0f);
        // Centre x, centre y, width over height, and height of the 60 by 150 box at (400, 300):
        // 400 + 30, 300 + 75, 60 / 150 and 150. The measurement z below is the same box at (402,
        // 301).
        const float m[4] = {430.0f, 375.0f, 0.4f, 150.0f};
        std::memcpy(z.data, m, sizeof m);
        return z;
    }());
    ZQCF::CMatrix z(1, 4, 0.0f);
    const float m[4] = {432.0f, 376.0f, 0.4f, 150.0f};
    std::memcpy(z.data, m, sizeof m);
    const uint64_t before = veduz_bench::HeapAllocations();
    for (auto _ : state) {
        ZQCF::kalman_reference::Predict(filter, created.first, created.second);
        // The corrected state feeds the next prediction, so iterations form one continuing filter
        // run against a fixed measurement.
        created = ZQCF::kalman_reference::Update(filter, created.first, created.second, z);
        benchmark::DoNotOptimize(created.first.data);
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_TrackPredictUpdateMatrixExpressions);

// A detection track as the tracker builds one per detection.
void BM_DetectionTrack(benchmark::State& state)
{
    veduz_host_log_set_stderr(0);
    const ZQCF::ObjectInfo info = Info();
    const uint64_t before = veduz_bench::HeapAllocations();
    for (auto _ : state) {
        // Construction and destruction both fall inside the timed body.
        STrack track({10.0f, 20.0f, 30.0f, 60.0f}, info, 1, {10, 20, 40, 80}, 0.7f);
        benchmark::DoNotOptimize(track.boxTlbr);
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_DetectionTrack);

// Times copying and destroying a track that has been activated, so the copy is of a track with a
// filter state rather than a bare detection.
void BM_TrackCopy(benchmark::State& state)
{
    veduz_host_log_set_stderr(0);
    const KalmanFilter filter;
    STrack track = Detection(400.0f, 300.0f);
    track.Activate(filter, 1);
    const uint64_t before = veduz_bench::HeapAllocations();
    for (auto _ : state) {
        STrack copy = track;
        benchmark::DoNotOptimize(copy.mean.data);
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_TrackCopy);

}  // namespace

BENCHMARK_MAIN();
