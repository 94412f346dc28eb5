/*
 * Scores one class of a sequence and keeps its boxes, settings, metrics and match record together,
 * so that the error events come from the same matching as the metrics.
 */
#include "eval/ScoredClass.h"

#include <utility>

namespace veduz_tools {

ScoredClass ScoreClass(const std::string& className, const EvalSetup& setup, double threshold,
                       EvalSequence sequence)
{
    ScoredClass scored;
    scored.className = className;
    scored.setup = setup;
    scored.threshold = threshold;
    scored.sequence = std::move(sequence);
    // Reads scored.sequence because the parameter was moved from above.
    scored.metrics = Evaluate(scored.sequence, threshold, &scored.record);
    return scored;
}

ErrorEvents FindErrorEvents(const ScoredClass& scored)
{
    return FindErrorEvents(scored.sequence, scored.record);
}

}  // namespace veduz_tools
