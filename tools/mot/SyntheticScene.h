// The built-in test scene: 300 frames of 640x480 at 25 fps in which people,
// cats and dogs walk, cross and hide each other (and a car, an untracked
// object, drives by), seen by a simulated detector with box noise, missed
// detections, low scores (below 0.4 and between 0.4 and 0.45) and false
// positives. Deterministic for a given seed.
#pragma once

#include <cstdint>
#include <vector>

#include "mot/MotFormat.h"

namespace veduz_tools {

// One object as it really is in a frame; box in pixel corners, clipped to the
// image.
struct SceneObject {
    int id = 0;  // ground-truth id, unique across classes
    int label = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    float visibility = 0;  // share of the box neither hidden nor outside the image
};

// A detection as the host record holds it: pixel corners, score, label.
struct SceneDetection {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    float conf = 0;
    int label = 0;
};

struct SyntheticScene {
    SeqInfo info;
    // Per frame (frame 1 at index 0), farthest object first.
    std::vector<std::vector<SceneObject>> objects;
    // Per frame, in the detector's (shuffled) order.
    std::vector<std::vector<SceneDetection>> detections;
    // Ground truth of the tracked classes: frame,id,box,flag,label,visibility;
    // objects less than 20% visible carry the consider flag 0.
    std::vector<MotRow> groundTruth;
};

constexpr uint64_t kDefaultSceneSeed = 7;

SyntheticScene BuildSyntheticScene(uint64_t seed = kDefaultSceneSeed);

// Paints frame (1-based) as an NV21 image of info.width x info.height: flat
// background, each object a filled box, nearer objects over farther ones.
void PaintSceneFrame(const SyntheticScene& scene, int frame, uint8_t* nv21);

}  // namespace veduz_tools
