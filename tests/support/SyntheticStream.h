// A deterministic stream of detection frames for long replays: humans, cats
// and dogs moving, crossing, entering and leaving, with detector noise,
// misses, low scores, false positives, other objects and invalid boxes.
// Integer arithmetic only, so every platform builds the same frames.
#pragma once

#include <cstdint>
#include <vector>

#include "HostHarness.h"

namespace veduz_test {

class SyntheticStream {
public:
    // objectsPerClass: how many of each class are on the scene at a time.
    SyntheticStream(uint64_t seed, int objectsPerClass);
    // The detections of the next frame (at most 60).
    std::vector<Det> NextFrame();

private:
    struct Mover {
        int32_t label;
        int64_t x, y;    // top-left, in 1/256 pixel
        int64_t vx, vy;  // per frame, in 1/256 pixel
        int32_t w, h;    // pixels
        int lifeLeft;    // frames until it leaves the scene
    };
    uint64_t Next();
    int32_t Uniform(int32_t lo, int32_t hi);  // inclusive
    Mover Spawn(int32_t label);
    float Score();

    uint64_t state;
    std::vector<Mover> movers;
};

}  // namespace veduz_test
