// CLEAR-MOT of a sequence: per frame, ground-truth and tracker boxes are
// paired one to one at IoU >= the threshold, keeping the pairs of the last
// frame that had boxes on both sides where they still match and otherwise
// maximising the IoU; a ground-truth track paired with another tracker id
// than the last one it had is an identity switch.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "eval/EvalSequence.h"

namespace veduz_tools {

// The counts the figures are built from; sequences combine by summing them.
struct ClearMotCounts {
    long gtBoxes = 0;
    long trackerBoxes = 0;
    long matches = 0;  // CLR_TP
    long falsePositives = 0;
    long misses = 0;
    long idSwitches = 0;
    double iouSum = 0;  // over the matches (MOTP_sum)
    long gtTracks = 0;
    long mostlyTracked = 0;  // matched in more than 80% of its frames
    long partlyTracked = 0;
    long mostlyLost = 0;      // matched in less than 20% of its frames
    long fragmentations = 0;  // times a matched track resumes after an unmatched frame (Frag)
    // The sequence's frames (CLR_Frames); 0 for a sequence that has no box
    // on one side, as the official evaluator counts them.
    long frames = 0;
};

// The integer counts by the names the result files give them; sequences
// combine by summing each (and iouSum).
struct ClearMotCountField {
    const char* name;
    long ClearMotCounts::*member;
};
extern const ClearMotCountField kClearMotCountFields[12];

// One pair of a frame: indices into the frame's gt and tracker boxes.
struct ClearMatch {
    int gt = 0;
    int tracker = 0;
    double iou = 0;
    bool idSwitch = false;       // the track's last tracker id was another one
    bool fragmentStart = false;  // the track was not matched in the last frame with boxes
    int previousTrackerId = 0;   // that last tracker id, when idSwitch
};

// The pairs of one frame, in the order of the ground-truth boxes; frames
// with no box on one side have none.
using ClearFrameObserver = std::function<void(std::size_t frame, const std::vector<ClearMatch>&)>;

ClearMotCounts ComputeClearMot(const EvalSequence& sequence, const SequenceIou& iou,
                               double threshold, const ClearFrameObserver& observer = nullptr);

// The same, the IoUs computed here.
ClearMotCounts ComputeClearMot(const EvalSequence& sequence,
                               double threshold = kDefaultMatchThreshold,
                               const ClearFrameObserver& observer = nullptr);

ClearMotCounts CombineClearMot(const std::vector<ClearMotCounts>& parts);

// The official evaluator's CLEAR figures, as fractions (FP per frame as it is).
struct ClearMotFigures {
    double mota = 0;
    double motp = 0;
    double moda = 0;
    double recall = 0;     // CLR_Re
    double precision = 0;  // CLR_Pr
    double f1 = 0;         // CLR_F1
    double mostlyTrackedRatio = 0;
    double partlyTrackedRatio = 0;
    double mostlyLostRatio = 0;
    double smota = 0;
    double motal = 0;
    double fpPerFrame = 0;
};

// From combined counts (a COMBINED row or classes taken together).
ClearMotFigures ComputeClearMotFigures(const ClearMotCounts& counts);

// A single sequence's row: the same, but a sequence with no box on one
// side reports every figure 0 and MLR 1, as the official evaluator does.
ClearMotFigures SequenceClearMotFigures(const ClearMotCounts& counts);

}  // namespace veduz_tools
