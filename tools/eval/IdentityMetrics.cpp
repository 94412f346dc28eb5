#include "eval/IdentityMetrics.h"

#include <unordered_map>

#include "eval/MinCostAssignment.h"

namespace veduz_tools {
namespace {

// Dense index of each id in the order first seen.
int IndexOf(std::unordered_map<int, int>* indices, int id)
{
    const auto found = indices->find(id);
    if (found != indices->end()) return found->second;
    const int next = static_cast<int>(indices->size());
    indices->emplace(id, next);
    return next;
}

}  // namespace

IdentityCounts ComputeIdentity(const EvalSequence& sequence)
{
    std::unordered_map<int, int> gtIndex;
    std::unordered_map<int, int> trackerIndex;
    for (const EvalFrame& frame : sequence) {
        for (const EvalBox& b : frame.gt) IndexOf(&gtIndex, b.id);
        for (const EvalBox& b : frame.tracker) IndexOf(&trackerIndex, b.id);
    }
    const int gts = static_cast<int>(gtIndex.size());
    const int trackers = static_cast<int>(trackerIndex.size());

    // overlap[g][t]: frames in which the two tracks match at IoU >= 0.5.
    std::vector<double> overlap(static_cast<std::size_t>(gts) * trackers, 0.0);
    long gtBoxes = 0;
    long trackerBoxes = 0;
    for (const EvalFrame& frame : sequence) {
        gtBoxes += static_cast<long>(frame.gt.size());
        trackerBoxes += static_cast<long>(frame.tracker.size());
        for (const EvalBox& g : frame.gt) {
            for (const EvalBox& t : frame.tracker) {
                if (!IsMatchIou(BoxIou(g.box, t.box))) continue;
                overlap[static_cast<std::size_t>(gtIndex[g.id]) * trackers + trackerIndex[t.id]] +=
                    1.0;
            }
        }
    }

    // Maximum total overlap: minimum of its negation.
    std::vector<double> cost(overlap.size());
    for (std::size_t k = 0; k < overlap.size(); ++k) cost[k] = -overlap[k];
    const std::vector<int> pairs = SolveMinCostAssignment(cost, gts, trackers);
    long truePositives = 0;
    for (int g = 0; g < gts && trackers > 0; ++g) {
        if (pairs[g] >= 0) {
            truePositives +=
                static_cast<long>(overlap[static_cast<std::size_t>(g) * trackers + pairs[g]]);
        }
    }
    IdentityCounts counts;
    counts.truePositives = truePositives;
    counts.falseNegatives = gtBoxes - truePositives;
    counts.falsePositives = trackerBoxes - truePositives;
    return counts;
}

}  // namespace veduz_tools
