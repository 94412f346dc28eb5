// Turns ground-truth and result rows into the boxes the evaluation scores,
// following the benchmark's rules for the ground truth's layout.
#pragma once

#include <string>
#include <vector>

#include "eval/EvalSequence.h"
#include "mot/GroundTruthFormat.h"
#include "mot/MotFormat.h"

namespace veduz_tools {

// Whether a ground truth fits the layout it is scored by: mot17 needs its 9
// columns, labels at least 8, and some row must be scored (consider flag not
// 0, and pedestrian in mot17, one of labels in the labels layout). The error
// names the layout the file most likely has.
Status CheckGroundTruthLayout(const std::string& path, const std::vector<MotRow>& gt,
                              GroundTruthFormat format, const std::vector<int>& labels);

// Fails at the first row whose frame is beyond the sequence's frames.
Status CheckRowsWithin(const std::string& path, const std::vector<MotRow>& rows, int frames);

struct EvalSetup {
    GroundTruthFormat format = GroundTruthFormat::Mot15;  // resolved, not Auto
    int label = 1;   // the class the results hold (Labels format)
    int frames = 0;  // at least this many frames (seqLength)
};

// Whether some ground-truth row is scored for setup's class and layout.
bool HasScoredRow(const std::vector<MotRow>& gt, const EvalSetup& setup);

// Ground-truth rows whose consider flag (7th column) is 0 are left out.
EvalSequence BuildEvalSequence(const std::vector<MotRow>& gt, const std::vector<MotRow>& results,
                               const EvalSetup& setup);

}  // namespace veduz_tools
