// Turns ground-truth and result rows into the boxes the evaluation scores,
// following the official evaluator's preprocessing for the ground truth's
// layout: which rows count, which result boxes are dropped on distractors.
#pragma once

#include <string>
#include <vector>

#include "eval/EvalSequence.h"
#include "mot/GroundTruthFormat.h"
#include "mot/MotFormat.h"

namespace veduz_tools {

struct EvalSetup {
    GroundTruthFormat format = GroundTruthFormat::Mot15;  // resolved, not Auto
    // The MOT16/17/20 preprocessing: pedestrians only, result boxes on
    // distractors dropped (the official evaluator's DO_PREPROC).
    bool preprocess = true;
    int label = 1;   // the class the results hold (Labels format)
    int frames = 0;  // at least this many frames (seqLength)
};

// Whether a ground truth fits the layout it is scored by: mot17 and mot20
// need their 9 columns, labels at least 8, and with the preprocessing every
// class of mot17 and mot20 is one of MOTChallenge's (1 to 13). Errors name
// the layout the file most likely has. An empty file, or one of which no
// row is scored (consider flag 0, no pedestrian), is scored, with a warning.
Status CheckGroundTruthLayout(const std::string& path, const std::vector<MotRow>& gt,
                              const EvalSetup& setup, const std::vector<int>& labels,
                              std::vector<std::string>* warnings);

// Fails at the first row whose frame is beyond the sequence's frames.
Status CheckRowsWithin(const std::string& path, const std::vector<MotRow>& rows, int frames);

// Fails at the first box whose corners or area are beyond the range of
// doubles; warns about boxes with a negative width or height, which the
// official evaluator scores as overlapping nothing.
Status CheckScoredBoxes(const std::string& path, const std::vector<MotRow>& rows,
                        std::vector<std::string>* warnings);

// Whether some ground-truth row is scored for setup's class and layout.
bool HasScoredRow(const std::vector<MotRow>& gt, const EvalSetup& setup);

// The frames as the official evaluator scores them: ground-truth rows whose
// consider flag (7th column) is 0 as an integer are left out, and so are
// other classes than the scored one; with the MOT16/17/20 preprocessing,
// result boxes paired with a distractor are dropped first.
EvalSequence BuildEvalSequence(const std::vector<MotRow>& gt, const std::vector<MotRow>& results,
                               const EvalSetup& setup);

}  // namespace veduz_tools
