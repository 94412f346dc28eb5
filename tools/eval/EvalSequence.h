// What the evaluation scores: per frame, the ground-truth boxes and the
// tracker boxes, each with its track id.
#pragma once

#include <vector>

#include "mot/MotFormat.h"

namespace veduz_tools {

// A pair matches when its IoU is at least this.
constexpr double kMatchIou = 0.5;

struct EvalBox {
    int id = 0;
    MotBox box;
};

struct EvalFrame {
    std::vector<EvalBox> gt;
    std::vector<EvalBox> tracker;
};

// One entry per frame, frame 1 first.
using EvalSequence = std::vector<EvalFrame>;

// Intersection over union of two tlwh boxes; 0 when the union is empty.
double BoxIou(const MotBox& a, const MotBox& b);

// Whether an IoU counts as a match (allowing for rounding at exactly 0.5).
bool IsMatchIou(double iou);

}  // namespace veduz_tools
