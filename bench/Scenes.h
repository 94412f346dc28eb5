// Steady-state scenes for benchmarks: periodic in the frame number, so a
// benchmark can loop over them for as long as it likes without a jump.
#pragma once

#include <cstdint>
#include <vector>

#include "MotAlgoInterface.h"

namespace veduz_bench {

struct SceneSpec {
    int humans;
    int cats;
    int dogs;
    bool churn;  // objects keep leaving and entering
    // Above 0: each object stays this many frames at a place, then jumps far
    // away, so its track is confirmed and then lost; the objects' jumps are
    // spread over the frames.
    int jumpEvery;
};

// Frames of the scene; frame t and frame t + kScenePeriod are equal.
constexpr int kScenePeriod = 4096;

// The detections of frame t as a host list (count and entries).
void BuildFrame(const SceneSpec& spec, int t, MotObjectList& list);

}  // namespace veduz_bench
