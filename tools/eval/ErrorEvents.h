// The error events behind a sequence's figures: identity switches,
// fragmentations, runs of false positives and of misses, and each
// ground-truth track's identity match, taken from what the CLEAR-MOT and
// identity evaluations recorded as they counted. Frames are numbered from 1.
#pragma once

#include <vector>

#include "eval/EvalSequence.h"
#include "eval/MatchRecord.h"

namespace veduz_tools {

// A ground-truth track matched with another tracker id than the one it last
// had: one IDSW.
struct IdSwitchEvent {
    int frame = 0;
    int gtId = 0;
    int trackerIdBefore = 0;
    int trackerId = 0;
};

// A ground-truth track tracked again after a gap (the frames it was not),
// where CLEAR-MOT starts a new fragment of it: one Frag.
struct FragmentationEvent {
    int gtId = 0;
    int firstFrame = 0;  // of the gap
    int lastFrame = 0;
};

// Consecutive frames in which a tracker box matched nothing: one FP each.
struct FalsePositiveRun {
    int trackerId = 0;
    int firstFrame = 0;
    int lastFrame = 0;
    double bestIou = 0;  // with any ground-truth box of those frames
};

// Consecutive frames in which a ground-truth box was not matched: one FN
// each. It is covered when a tracker box overlapped it, below the match
// threshold or taken by another ground truth.
struct MissedRun {
    int gtId = 0;
    int firstFrame = 0;
    int lastFrame = 0;
    double bestIou = 0;  // with any tracker box of those frames
    bool covered = false;
    int bestTrackerId = 0;  // the box with bestIou, when covered
};

// A ground-truth track and the tracker track the identity evaluation paired
// it with, if any, with the frames they match in (its share of IDTP).
struct IdentityMatch {
    int gtId = 0;
    bool paired = false;
    int trackerId = 0;
    long truePositives = 0;
    long gtFrames = 0;
    int firstFrame = 0;  // of the ground-truth track
    int lastFrame = 0;
};

struct ErrorEvents {
    std::vector<IdSwitchEvent> idSwitches;
    std::vector<FragmentationEvent> fragmentations;
    std::vector<FalsePositiveRun> falsePositives;
    std::vector<MissedRun> misses;
    std::vector<IdentityMatch> identity;  // in the order the tracks first appear
};

// Every list in frame order (then by id); record is what Evaluate recorded
// for this sequence.
ErrorEvents FindErrorEvents(const EvalSequence& sequence, const MatchRecord& record);

// What the events add up to, which equals the evaluation's figures.
struct ErrorEventTotals {
    long idSwitches = 0;
    long fragmentations = 0;
    long falsePositives = 0;
    long misses = 0;
    long idTruePositives = 0;
};

ErrorEventTotals SumErrorEvents(const ErrorEvents& events);

}  // namespace veduz_tools
