// What the evaluation scores: per frame, the ground-truth boxes and the
// tracker boxes, each with its track id, in the order of their files.
#pragma once

#include <cfloat>
#include <map>
#include <vector>

#include "mot/MotFormat.h"

namespace veduz_tools {

// CLEAR-MOT and identity pair boxes from this IoU on unless told otherwise.
constexpr double kDefaultMatchThreshold = 0.5;

// The slack the official evaluator (TrackEval) allows in its comparisons:
// numpy's machine epsilon of a double.
constexpr double kMachineEpsilon = DBL_EPSILON;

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

// The distinct track ids of one side of a sequence in ascending order, as
// the official evaluator relabels them (the order decides how its sums over
// id pairs are added), with their dense index and each id's boxes.
struct TrackIds {
    std::map<int, int> index;
    std::vector<int> ids;  // by index
    std::vector<long> boxes;
};

TrackIds GtTrackIds(const EvalSequence& sequence);
TrackIds TrackerTrackIds(const EvalSequence& sequence);

// Intersection over union of two tlwh boxes, in [0, 1]. 0 where either
// box's area, or the union, is at most kMachineEpsilon.
double BoxIou(const MotBox& a, const MotBox& b);

// The IoU of every ground-truth box (rows) with every tracker box (columns)
// of a frame, row-major.
std::vector<double> FrameIou(const EvalFrame& frame);

// FrameIou of every frame, computed once for all the metrics.
using SequenceIou = std::vector<std::vector<double>>;
SequenceIou ComputeSequenceIou(const EvalSequence& sequence);

}  // namespace veduz_tools
