// What the evaluation's matching decided, recorded by the metric code at the
// places where it counts, so that the tools which list or show the errors
// behind the figures count exactly what the figures count.
#pragma once

#include <vector>

namespace veduz_tools {

// One CLEAR-MOT match of a frame; boxes by their index in the frame's lists.
struct ClearMatch {
    int gt = 0;       // index into EvalFrame::gt
    int tracker = 0;  // index into EvalFrame::tracker
    double iou = 0;
    bool idSwitch = false;      // counted as an identity switch
    int previousTrackerId = 0;  // the id the ground truth had before, when idSwitch
};

// Per frame (frame 1 first), the matches CLEAR-MOT counted: a box of the
// frame in none of them is a miss (ground truth) or a false positive.
using ClearMatches = std::vector<std::vector<ClearMatch>>;

// A ground-truth track and the tracker track the identity evaluation paired
// it with for the whole sequence.
struct IdentityPair {
    int gtId = 0;
    int trackerId = 0;
    long truePositives = 0;  // frames in which the two match (its IDTP)
};

struct MatchRecord {
    ClearMatches clear;
    std::vector<IdentityPair> identity;
};

}  // namespace veduz_tools
