// MotAlgoProcess through the exported interface on steady-state scenes, with
// every debug switch off: time per frame and heap allocations per frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AllocationCounter.h"
#include "MotAlgoInterface.h"
#include "Scenes.h"
#include "VeDuzPlatformHost.h"

namespace {

using veduz_bench::SceneSpec;

// Frames run before measuring, so tracks are established.
constexpr int kWarmupFrames = 600;

// Common body of the four scene benchmarks. It prepares one period of frames, runs the warm-up on
// one handle and then times one MotAlgoProcess call per iteration on that same handle, so the
// measured frames continue the warm-up sequence.
void RunScene(benchmark::State& state, const SceneSpec& spec)
{
    veduz_host_log_set_stderr(0);
    void* handle = nullptr;
    MotInitParam init{};
    if (MotAlgoInit(&handle, &init, sizeof(init)) != RC_OK) {
        state.SkipWithError("MotAlgoInit failed");
        return;
    }
    // Building the whole period here keeps the cost of BuildFrame out of the timings and out of
    // the allocation counts.
    std::vector<MotObjectList> frames(veduz_bench::kScenePeriod);
    for (int t = 0; t < veduz_bench::kScenePeriod; ++t) veduz_bench::BuildFrame(spec, t, frames[t]);
    MotImage image{};
    MotObjectList list{};
    MotProcessParam param{};
    param.ibuf = &image;
    param.objects = &list;

    int t = 0;
    // The host refills its list before every call; that copy is not timed.
    auto loadNext = [&]() {
        // list is both input and output of the call, so the prepared frame is copied and stays
        // intact for the next pass over the period.
        std::memcpy(&list, &frames[t % veduz_bench::kScenePeriod], sizeof(list));
        // Numbers start at 1 and keep rising when the scene wraps: t = 4096 loads frame 0 again
        // but is sent as frame 4097.
        param.frameNumber = static_cast<uint64_t>(++t);
    };
    for (int i = 0; i < kWarmupFrames; ++i) {
        loadNext();
        MotAlgoProcess(handle, &param, sizeof(param));
    }

    int64_t returned = 0;
    std::vector<double> callMicros;
    // Room for 1048576 samples, reserved once so that storing a sample does not reallocate inside
    // the measured loop.
    callMicros.reserve(1 << 20);
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        loadNext();
        state.ResumeTiming();
        // The counter is read outside the two clock readings, so callMicros covers the call alone.
        // The benchmark's own time also includes these readings and the bookkeeping below.
        const uint64_t allocationsBefore = veduz_bench::HeapAllocations();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(MotAlgoProcess(handle, &param, sizeof(param)));
        const auto stop = std::chrono::steady_clock::now();
        allocations += veduz_bench::HeapAllocations() - allocationsBefore;
        // Samples past the reserved capacity are dropped, so on very long runs the median and p99
        // describe the first 1048576 calls.
        if (callMicros.size() < callMicros.capacity()) {
            callMicros.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
        }
        // Must be read before the next loadNext, which overwrites list with input.
        returned += list.count;
    }
    const double frameCount = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frameCount;
    state.counters["objects/frame"] = static_cast<double>(returned) / frameCount;
    if (!callMicros.empty()) {
        std::sort(callMicros.begin(), callMicros.end());
        // Index into the sorted samples: of 1000, the median is entry 500 and the p99 entry 990.
        // With a single sample both are entry 0.
        state.counters["median_us"] = callMicros[callMicros.size() / 2];
        state.counters["p99_us"] = callMicros[callMicros.size() * 99 / 100];
    }
    MotAlgoDeinit(&handle);
}

void BM_OneHuman(benchmark::State& state)
{
    RunScene(state, SceneSpec{1, 0, 0, false, 0});
}

void BM_FifteenHumans(benchmark::State& state)
{
    RunScene(state, SceneSpec{15, 0, 0, false, 0});
}

void BM_FortyFiveObjects(benchmark::State& state)
{
    RunScene(state, SceneSpec{15, 15, 15, false, 0});
}

void BM_Churn(benchmark::State& state)
{
    RunScene(state, SceneSpec{15, 15, 15, true, 0});
}

// The most a host may pass: 60 detections, 20 of each class; 15 of each are
// tracked and the other 15 dropped, each with a level-E line.
void BM_SixtyObjects(benchmark::State& state)
{
    RunScene(state, SceneSpec{20, 20, 20, false, 0});
}

// The same 60 detections, each object jumping to a new place after two
// frames: every track is confirmed and then lost, and each lost track is
// kept until its time-out, so every frame matches against long lost lists.
void BM_SixtyObjectsJumping(benchmark::State& state)
{
    RunScene(state, SceneSpec{20, 20, 20, false, 2});
}

// Resident set size of the process, from /proc/self/statm.
double ResidentKiB()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0.0;
    long pages = 0;
    long resident = 0;
    // The second field counts resident pages, not bytes: 2500 pages of 4096 bytes give 10000 KiB.
    // A failed open or parse gives 0.
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2
               ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0
               : 0.0;
}

// Takes a copy, so sorting leaves the caller's samples in frame order. For an even count it
// returns the upper of the two middle values, without averaging.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// A camera left open: a million frames of the churn scene (over nine hours
// at 30 frames per second). Reports resident memory after the first window
// and after the last frame, and the median time per frame of the first and
// the last window.
void BM_SoakChurnMillionFrames(benchmark::State& state)
{
    constexpr int kFrames = 1000000;
    constexpr int kWindow = 10000;
    const SceneSpec spec{15, 15, 15, true, 0};
    veduz_host_log_set_stderr(0);
    for (auto _ : state) {
        void* handle = nullptr;
        MotInitParam init{};
        if (MotAlgoInit(&handle, &init, sizeof(init)) != RC_OK) {
            state.SkipWithError("MotAlgoInit failed");
            return;
        }
        MotImage image{};
        MotObjectList list{};
        MotProcessParam param{};
        param.ibuf = &image;
        param.objects = &list;
        // Filled up front, so that the measurement itself does not grow.
        std::vector<double> first(kWindow, 0.0);
        std::vector<double> last(kWindow, 0.0);
        double residentAfterFirst = 0.0;
        for (int t = 0; t < kFrames; ++t) {
            veduz_bench::BuildFrame(spec, t, list);
            param.frameNumber = static_cast<uint64_t>(t + 1);
            const auto start = std::chrono::steady_clock::now();
            MotAlgoProcess(handle, &param, sizeof(param));
            const auto stop = std::chrono::steady_clock::now();
            const double micros = std::chrono::duration<double, std::micro>(stop - start).count();
            if (t < kWindow) first[static_cast<std::size_t>(t)] = micros;
            if (t >= kFrames - kWindow)
                last[static_cast<std::size_t>(t - (kFrames - kWindow))] = micros;
            if (t == kWindow - 1) residentAfterFirst = ResidentKiB();
        }
        const double residentAtEnd = ResidentKiB();
        MotAlgoDeinit(&handle);
        state.counters["rss_growth_KiB"] = residentAtEnd - residentAfterFirst;
        state.counters["median_first_us"] = Median(first);
        state.counters["median_last_us"] = Median(last);
        state.counters["last/first"] = Median(last) / Median(first);
    }
}

}  // namespace

BENCHMARK(BM_OneHuman)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FifteenHumans)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FortyFiveObjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Churn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixtyObjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixtyObjectsJumping)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoakChurnMillionFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
