// One class of a sequence as the evaluation scored it: its boxes, its
// metrics, and what the matching decided frame by frame, from which the
// error events and the report's pictures are taken.
#pragma once

#include <string>

#include "eval/ErrorEvents.h"
#include "eval/EvalPreparation.h"
#include "eval/MotMetrics.h"

namespace veduz_tools {

struct ScoredClass {
    std::string className;
    EvalSetup setup;                            // the layout and class it was scored by
    double threshold = kDefaultMatchThreshold;  // of CLEAR-MOT and identity
    EvalSequence sequence;
    MotMetrics metrics;
    MatchRecord record;
};

ScoredClass ScoreClass(const std::string& className, const EvalSetup& setup, double threshold,
                       EvalSequence sequence);

ErrorEvents FindErrorEvents(const ScoredClass& scored);

}  // namespace veduz_tools
