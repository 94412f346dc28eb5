// CLEAR-MOT counts of a sequence: per frame, ground truth and tracker boxes
// are paired one to one at IoU >= 0.5, keeping the pairs of the previous
// frame where they still match and otherwise maximising the IoU; a ground
// truth track paired with another tracker id than the last one it had is an
// identity switch.
#pragma once

#include "eval/EvalSequence.h"
#include "eval/MatchRecord.h"

namespace veduz_tools {

struct ClearMotCounts {
    long gtBoxes = 0;
    long trackerBoxes = 0;
    long matches = 0;
    long falsePositives = 0;
    long misses = 0;
    long idSwitches = 0;
    double iouSum = 0;  // over the matches
    long gtTracks = 0;
    long mostlyTracked = 0;  // matched in more than 80% of its frames
    long partlyTracked = 0;
    long mostlyLost = 0;  // matched in less than 20% of its frames
};

// With record, also the matches of every frame as they were counted.
ClearMotCounts ComputeClearMot(const EvalSequence& sequence, ClearMatches* record = nullptr);

}  // namespace veduz_tools
