// MotAlgoProcess through the exported interface on steady-state scenes, with
// every debug switch off: time per frame and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

void RunScene(benchmark::State& state, const SceneSpec& spec)
{
    veduz_host_log_set_stderr(0);
    void* handle = nullptr;
    MotInitParam init{};
    if (MotAlgoInit(&handle, &init, sizeof(init)) != RC_OK) {
        state.SkipWithError("MotAlgoInit failed");
        return;
    }
    std::vector<MotObjectList> frames(veduz_bench::kScenePeriod);
    for (int t = 0; t < veduz_bench::kScenePeriod; ++t) veduz_bench::BuildFrame(spec, t, frames[t]);
    MotImage image{};
    MotObjectList list{};
    MotProcessParam param{};
    param.ibuf = &image;
    param.objects = &list;

    int t = 0;
    auto processNext = [&]() {
        std::memcpy(&list, &frames[t % veduz_bench::kScenePeriod], sizeof(list));
        param.frameNumber = static_cast<uint64_t>(++t);
        return MotAlgoProcess(handle, &param, sizeof(param));
    };
    for (int i = 0; i < kWarmupFrames; ++i) processNext();

    int64_t returned = 0;
    std::vector<double> callMicros;
    callMicros.reserve(1 << 20);
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t allocationsBefore = veduz_bench::HeapAllocations();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(processNext());
        const auto stop = std::chrono::steady_clock::now();
        allocations += veduz_bench::HeapAllocations() - allocationsBefore;
        if (callMicros.size() < callMicros.capacity()) {
            callMicros.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
        }
        returned += list.count;
    }
    const double frameCount = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frameCount;
    state.counters["objects/frame"] = static_cast<double>(returned) / frameCount;
    if (!callMicros.empty()) {
        std::sort(callMicros.begin(), callMicros.end());
        state.counters["median_us"] = callMicros[callMicros.size() / 2];
        state.counters["p99_us"] = callMicros[callMicros.size() * 99 / 100];
    }
    MotAlgoDeinit(&handle);
}

void BM_OneHuman(benchmark::State& state)
{
    RunScene(state, SceneSpec{1, 0, 0, false});
}

void BM_FifteenHumans(benchmark::State& state)
{
    RunScene(state, SceneSpec{15, 0, 0, false});
}

void BM_FortyFiveObjects(benchmark::State& state)
{
    RunScene(state, SceneSpec{15, 15, 15, false});
}

void BM_Churn(benchmark::State& state)
{
    RunScene(state, SceneSpec{15, 15, 15, true});
}

}  // namespace

BENCHMARK(BM_OneHuman)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FifteenHumans)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FortyFiveObjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Churn)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
