// What the evaluation's matching decided, recorded by the metric code at the
// places where it counts, so that the tools which list or show the errors
// behind the figures count exactly what the figures count.
#pragma once

#include <vector>

#include "eval/ClearMot.h"
#include "eval/IdentityMetrics.h"

namespace veduz_tools {

struct MatchRecord {
    // Per frame (frame 1 first), the pairs CLEAR-MOT counted: a box of the
    // frame in none of them is a miss (ground truth) or a false positive.
    std::vector<std::vector<ClearMatch>> clear;
    IdentityPairs identity;
};

}  // namespace veduz_tools
