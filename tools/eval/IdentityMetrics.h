// Identity of a sequence: each ground-truth track is paired with at most one
// tracker track, once for the whole sequence, so that the frames in which
// paired tracks overlap at IoU >= the threshold are as many as possible (a
// minimum-cost bipartite matching of the trajectories).
#pragma once

#include <utility>
#include <vector>

#include "eval/EvalSequence.h"

namespace veduz_tools {

struct IdentityCounts {
    long truePositives = 0;   // IDTP
    long falsePositives = 0;  // IDFP: tracker boxes outside their pair's overlap
    long falseNegatives = 0;  // IDFN: ground-truth boxes outside it
};

// The counts by the names the result files give them; sequences combine by
// summing each.
struct IdentityCountField {
    const char* name;
    long IdentityCounts::*member;
};
extern const IdentityCountField kIdentityCountFields[3];

// A ground-truth track and the tracker track paired with it for the whole
// sequence.
struct IdentityPair {
    int gtId = 0;
    int trackerId = 0;
    long truePositives = 0;  // frames in which the two match (its IDTP)
};

// The pairs that match in some frame, by gt id.
using IdentityPairs = std::vector<IdentityPair>;

// With pairs, the official evaluator's own assignment gives them (the
// counts are the same either way).
IdentityCounts ComputeIdentity(const EvalSequence& sequence, const SequenceIou& iou,
                               double threshold, IdentityPairs* pairs = nullptr);

// The same, the IoUs computed here.
IdentityCounts ComputeIdentity(const EvalSequence& sequence,
                               double threshold = kDefaultMatchThreshold,
                               IdentityPairs* pairs = nullptr);

IdentityCounts CombineIdentity(const std::vector<IdentityCounts>& parts);

// IDF1, IDR and IDP as fractions.
struct IdentityFigures {
    double idf1 = 0;
    double recall = 0;
    double precision = 0;
};

IdentityFigures ComputeIdentityFigures(const IdentityCounts& counts);

}  // namespace veduz_tools
