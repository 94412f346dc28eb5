#include "eval/IdentityMetrics.h"

#include <algorithm>

#include "eval/MinCostAssignment.h"

namespace veduz_tools {
namespace {

// An assignment that leaves a track out where it could have been paired.
constexpr double kForbidden = 1e10;

}  // namespace

// As TrackEval's identity.py: overlaps counted at IoU >= threshold with no
// slack, then one assignment over gt tracks and tracker tracks, each also
// allowed a dummy partner of its own, costing the boxes left unmatched.
IdentityCounts ComputeIdentity(const EvalSequence& sequence, double threshold, IdentityPairs* pairs)
{
    TrackIds gtIds = GtTrackIds(sequence);
    TrackIds trackerIds = TrackerTrackIds(sequence);
    long gtBoxes = 0;
    long trackerBoxes = 0;
    for (long b : gtIds.boxes) gtBoxes += b;
    for (long b : trackerIds.boxes) trackerBoxes += b;
    IdentityCounts counts;
    if (pairs != nullptr) pairs->clear();
    if (gtBoxes == 0 || trackerBoxes == 0) {
        counts.falseNegatives = gtBoxes;
        counts.falsePositives = trackerBoxes;
        return counts;
    }
    const int gts = static_cast<int>(gtIds.boxes.size());
    const int trackers = static_cast<int>(trackerIds.boxes.size());
    const int n = gts + trackers;
    std::vector<double> overlap(static_cast<std::size_t>(gts) * trackers, 0.0);
    for (const EvalFrame& frame : sequence) {
        const std::vector<double> iou = FrameIou(frame);
        for (std::size_t g = 0; g < frame.gt.size(); ++g) {
            for (std::size_t t = 0; t < frame.tracker.size(); ++t) {
                if (!(iou[g * frame.tracker.size() + t] >= threshold)) continue;
                const int gi = gtIds.index[frame.gt[g].id];
                const int ti = trackerIds.index[frame.tracker[t].id];
                overlap[static_cast<std::size_t>(gi) * trackers + ti] += 1.0;
            }
        }
    }
    // Rows: gt tracks, then a dummy per tracker track; columns: tracker
    // tracks, then a dummy per gt track. Cost: misses plus false positives.
    std::vector<double> fn(static_cast<std::size_t>(n) * n, 0.0);
    std::vector<double> fp(fn.size(), 0.0);
    const auto at = [n](int r, int c) { return static_cast<std::size_t>(r) * n + c; };
    for (int g = 0; g < gts; ++g) {
        for (int c = trackers; c < n; ++c) fn[at(g, c)] = kForbidden;
    }
    for (int r = gts; r < n; ++r) {
        for (int t = 0; t < trackers; ++t) fp[at(r, t)] = kForbidden;
    }
    for (int g = 0; g < gts; ++g) {
        const double boxes = static_cast<double>(gtIds.boxes[g]);
        for (int t = 0; t < trackers; ++t) fn[at(g, t)] = boxes;
        fn[at(g, trackers + g)] = boxes;
    }
    for (int t = 0; t < trackers; ++t) {
        const double boxes = static_cast<double>(trackerIds.boxes[t]);
        for (int g = 0; g < gts; ++g) fp[at(g, t)] = boxes;
        fp[at(t + gts, t)] = boxes;
    }
    std::vector<double> cost(fn.size());
    for (int g = 0; g < gts; ++g) {
        for (int t = 0; t < trackers; ++t) {
            const double o = overlap[static_cast<std::size_t>(g) * trackers + t];
            fn[at(g, t)] -= o;
            fp[at(g, t)] -= o;
        }
    }
    for (std::size_t k = 0; k < cost.size(); ++k) cost[k] = fn[k] + fp[k];
    const std::vector<int> assignment = SolveMinCostAssignment(cost, n, n);
    double missed = 0;
    double extra = 0;
    for (int r = 0; r < n; ++r) {
        missed += fn[at(r, assignment[r])];
        extra += fp[at(r, assignment[r])];
        if (pairs != nullptr && r < gts && assignment[r] < trackers &&
            overlap[static_cast<std::size_t>(r) * trackers + assignment[r]] > 0) {
            pairs->emplace_back(gtIds.ids[r], trackerIds.ids[assignment[r]]);
        }
    }
    counts.falseNegatives = static_cast<long>(missed);
    counts.falsePositives = static_cast<long>(extra);
    counts.truePositives = gtBoxes - counts.falseNegatives;
    return counts;
}

IdentityCounts CombineIdentity(const std::vector<IdentityCounts>& parts)
{
    IdentityCounts sum;
    for (const IdentityCounts& p : parts) {
        sum.truePositives += p.truePositives;
        sum.falsePositives += p.falsePositives;
        sum.falseNegatives += p.falseNegatives;
    }
    return sum;
}

// identity.py's _compute_final_fields.
IdentityFigures ComputeIdentityFigures(const IdentityCounts& c)
{
    const double tp = static_cast<double>(c.truePositives);
    const double fn = static_cast<double>(c.falseNegatives);
    const double fp = static_cast<double>(c.falsePositives);
    IdentityFigures f;
    f.recall = tp / std::max(1.0, tp + fn);
    f.precision = tp / std::max(1.0, tp + fp);
    f.idf1 = tp / std::max(1.0, tp + 0.5 * fp + 0.5 * fn);
    return f;
}

}  // namespace veduz_tools
