// Identity counts of a sequence: each ground-truth track is paired with at
// most one tracker track, once for the whole sequence, so that the frames in
// which paired tracks overlap at IoU >= 0.5 are as many as possible (a
// minimum-cost bipartite matching of the trajectories).
#pragma once

#include "eval/EvalSequence.h"
#include "eval/MatchRecord.h"

namespace veduz_tools {

struct IdentityCounts {
    long truePositives = 0;   // IDTP
    long falsePositives = 0;  // IDFP: tracker boxes outside their pair's overlap
    long falseNegatives = 0;  // IDFN: ground-truth boxes outside it
};

// With pairs, also the pairs the counts come from.
IdentityCounts ComputeIdentity(const EvalSequence& sequence,
                               std::vector<IdentityPair>* pairs = nullptr);

}  // namespace veduz_tools
