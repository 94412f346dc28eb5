// Scores an existing result file against a ground truth.
#pragma once

#include <string>

#include "EvalPreparation.h"
#include "MotMetrics.h"

namespace veduz_tools {

struct ScoreRequest {
    std::string resultPath;
    std::string gtPath;
    std::string seqInfoPath;  // optional: its seqLength sets the frame count
    GroundTruthFormat format = GroundTruthFormat::Auto;
    int label = 1;
};

struct ScoreOutcome {
    MotMetrics metrics;
    GroundTruthFormat format = GroundTruthFormat::Auto;  // as resolved
    int frames = 0;
};

Status ScoreResultFile(const ScoreRequest& request, ScoreOutcome* outcome);

}  // namespace veduz_tools
