// Runs a benchmark scene through MotAlgoProcess for a given number of frames,
// with every debug switch off; for instruction counting under callgrind,
// where two runs of different lengths give the cost of one steady frame.
// Usage: bench_frames one|fifteen|fortyfive|churn|sixty|jumping FRAMES
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MotAlgoInterface.h"
#include "Scenes.h"
#include "VeDuzPlatformHost.h"

namespace {

bool SceneByName(const std::string& name, veduz_bench::SceneSpec& spec)
{
    if (name == "one")
        spec = {1, 0, 0, false, 0};
    else if (name == "fifteen")
        spec = {15, 0, 0, false, 0};
    else if (name == "fortyfive")
        spec = {15, 15, 15, false, 0};
    else if (name == "churn")
        spec = {15, 15, 15, true, 0};
    else if (name == "sixty")
        spec = {20, 20, 20, false, 0};
    else if (name == "jumping")
        spec = {20, 20, 20, false, 2};
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    veduz_bench::SceneSpec spec{};
    if (argc != 3 || !SceneByName(argv[1], spec)) {
        std::fprintf(stderr, "usage: %s one|fifteen|fortyfive|churn|sixty|jumping FRAMES\n",
                     argv[0]);
        return 2;
    }
    const long frames = std::strtol(argv[2], nullptr, 10);
    veduz_host_log_set_stderr(0);
    void* handle = nullptr;
    MotInitParam init{};
    if (MotAlgoInit(&handle, &init, sizeof(init)) != RC_OK) return 1;
    MotImage image{};
    MotObjectList list{};
    MotProcessParam param{};
    param.ibuf = &image;
    param.objects = &list;
    long returned = 0;
    for (long t = 0; t < frames; ++t) {
        veduz_bench::BuildFrame(spec, static_cast<int>(t % veduz_bench::kScenePeriod), list);
        param.frameNumber = static_cast<uint64_t>(t + 1);
        if (MotAlgoProcess(handle, &param, sizeof(param)) != RC_OK) return 1;
        returned += list.count;
    }
    MotAlgoDeinit(&handle);
    std::printf("%ld frames, %ld objects returned\n", frames, returned);
    return 0;
}
