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

// The pairs by their ids, in the order the ground-truth ids were first seen.
void RecordPairs(const std::unordered_map<int, int>& gtIndex,
                 const std::unordered_map<int, int>& trackerIndex,
                 const std::vector<int>& pairedTracker, const std::vector<double>& overlap,
                 std::vector<IdentityPair>* record)
{
    std::vector<int> gtIds(gtIndex.size());
    std::vector<int> trackerIds(trackerIndex.size());
    for (const auto& entry : gtIndex) gtIds[static_cast<std::size_t>(entry.second)] = entry.first;
    for (const auto& entry : trackerIndex)
        trackerIds[static_cast<std::size_t>(entry.second)] = entry.first;
    record->clear();
    for (std::size_t g = 0; g < gtIds.size(); ++g) {
        const int t = pairedTracker[g];
        if (t < 0) continue;
        const double frames = overlap[g * trackerIds.size() + static_cast<std::size_t>(t)];
        record->push_back(IdentityPair{gtIds[g], trackerIds[static_cast<std::size_t>(t)],
                                       static_cast<long>(frames)});
    }
}

}  // namespace

IdentityCounts ComputeIdentity(const EvalSequence& sequence, std::vector<IdentityPair>* record)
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
    std::vector<int> pairedTracker(static_cast<std::size_t>(gts), -1);
    for (int g = 0; g < gts && trackers > 0; ++g) {
        if (pairs[g] >= 0) {
            truePositives +=
                static_cast<long>(overlap[static_cast<std::size_t>(g) * trackers + pairs[g]]);
            pairedTracker[static_cast<std::size_t>(g)] = pairs[g];
        }
    }
    if (record != nullptr) RecordPairs(gtIndex, trackerIndex, pairedTracker, overlap, record);
    IdentityCounts counts;
    counts.truePositives = truePositives;
    counts.falseNegatives = gtBoxes - truePositives;
    counts.falsePositives = trackerBoxes - truePositives;
    return counts;
}

}  // namespace veduz_tools
