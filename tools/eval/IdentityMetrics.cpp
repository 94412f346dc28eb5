#include "eval/IdentityMetrics.h"

#include <algorithm>

#include "eval/MinCostAssignment.h"

namespace veduz_tools {
namespace {

// An assignment that leaves a track out where it could have been paired.
constexpr double kForbidden = 1e10;

// overlap[g * trackers + t]: the frames in which the two tracks' boxes
// overlap at IoU >= threshold, with no slack, as TrackEval's identity.py
// counts them.
std::vector<double> CountOverlaps(const EvalSequence& sequence, const SequenceIou& iou,
                                  double threshold, const TrackIds& gtIds,
                                  const TrackIds& trackerIds)
{
    const std::size_t trackers = trackerIds.ids.size();
    std::vector<double> overlap(gtIds.ids.size() * trackers, 0.0);
    for (std::size_t f = 0; f < sequence.size(); ++f) {
        const EvalFrame& frame = sequence[f];
        for (std::size_t g = 0; g < frame.gt.size(); ++g) {
            for (std::size_t t = 0; t < frame.tracker.size(); ++t) {
                if (!(iou[f][g * frame.tracker.size() + t] >= threshold)) continue;
                const int gi = gtIds.index.at(frame.gt[g].id);
                const int ti = trackerIds.index.at(frame.tracker[t].id);
                overlap[static_cast<std::size_t>(gi) * trackers + ti] += 1.0;
            }
        }
    }
    return overlap;
}

// The most overlap any one-to-one pairing of the tracks reaches: the
// minimum-cost assignment of the negated overlaps. Every optimal
// assignment of the official evaluator's matrix below reaches it too.
long MostOverlap(const std::vector<double>& overlap, int gts, int trackers)
{
    std::vector<double> cost(overlap.size());
    for (std::size_t k = 0; k < overlap.size(); ++k) cost[k] = -overlap[k];
    const std::vector<int> assignment = SolveMinCostAssignment(cost, gts, trackers);
    long total = 0;
    for (int g = 0; g < gts; ++g) {
        if (assignment[g] >= 0)
            total +=
                static_cast<long>(overlap[static_cast<std::size_t>(g) * trackers + assignment[g]]);
    }
    return total;
}

// The official evaluator's assignment, for its pairs: rows are the gt
// tracks and a dummy per tracker track, columns the tracker tracks and a
// dummy per gt track; the cost of a pair is the boxes it leaves unmatched
// on both sides, a track may go only with its own dummy. Returns the
// boxes paired.
long OfficialPairs(const std::vector<double>& overlap, const TrackIds& gtIds,
                   const TrackIds& trackerIds, IdentityPairs* pairs)
{
    const int gts = static_cast<int>(gtIds.ids.size());
    const int trackers = static_cast<int>(trackerIds.ids.size());
    const int n = gts + trackers;
    const auto at = [n](int r, int c) { return static_cast<std::size_t>(r) * n + c; };
    std::vector<double> fn(static_cast<std::size_t>(n) * n, 0.0);
    std::vector<double> fp(fn.size(), 0.0);
    for (int g = 0; g < gts; ++g) {
        const double boxes = static_cast<double>(gtIds.boxes[g]);
        for (int c = 0; c < n; ++c) fn[at(g, c)] = c < trackers ? boxes : kForbidden;
        fn[at(g, trackers + g)] = boxes;
    }
    for (int t = 0; t < trackers; ++t) {
        const double boxes = static_cast<double>(trackerIds.boxes[t]);
        for (int r = 0; r < n; ++r) fp[at(r, t)] = r < gts ? boxes : kForbidden;
        fp[at(gts + t, t)] = boxes;
    }
    for (int g = 0; g < gts; ++g) {
        for (int t = 0; t < trackers; ++t) {
            const double o = overlap[static_cast<std::size_t>(g) * trackers + t];
            fn[at(g, t)] -= o;
            fp[at(g, t)] -= o;
        }
    }
    std::vector<double> cost(fn.size());
    for (std::size_t k = 0; k < cost.size(); ++k) cost[k] = fn[k] + fp[k];
    const std::vector<int> assignment = SolveMinCostAssignment(cost, n, n);
    long paired = 0;
    for (int g = 0; g < gts; ++g) {
        const int t = assignment[g];
        if (t >= trackers) continue;
        const double o = overlap[static_cast<std::size_t>(g) * trackers + t];
        paired += static_cast<long>(o);
        if (o > 0)
            pairs->push_back(IdentityPair{gtIds.ids[g], trackerIds.ids[t], static_cast<long>(o)});
    }
    return paired;
}

}  // namespace

IdentityCounts ComputeIdentity(const EvalSequence& sequence, const SequenceIou& iou,
                               double threshold, IdentityPairs* pairs)
{
    const TrackIds gtIds = GtTrackIds(sequence);
    const TrackIds trackerIds = TrackerTrackIds(sequence);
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
    const std::vector<double> overlap = CountOverlaps(sequence, iou, threshold, gtIds, trackerIds);
    const long paired = pairs != nullptr ? OfficialPairs(overlap, gtIds, trackerIds, pairs)
                                         : MostOverlap(overlap, static_cast<int>(gtIds.ids.size()),
                                                       static_cast<int>(trackerIds.ids.size()));
    counts.truePositives = paired;
    counts.falseNegatives = gtBoxes - paired;
    counts.falsePositives = trackerBoxes - paired;
    return counts;
}

IdentityCounts ComputeIdentity(const EvalSequence& sequence, double threshold, IdentityPairs* pairs)
{
    return ComputeIdentity(sequence, ComputeSequenceIou(sequence), threshold, pairs);
}

const IdentityCountField kIdentityCountFields[3] = {
    {"idTruePositives", &IdentityCounts::truePositives},
    {"idFalsePositives", &IdentityCounts::falsePositives},
    {"idFalseNegatives", &IdentityCounts::falseNegatives},
};

IdentityCounts CombineIdentity(const std::vector<IdentityCounts>& parts)
{
    IdentityCounts sum;
    for (const IdentityCounts& p : parts) {
        for (const IdentityCountField& f : kIdentityCountFields) sum.*f.member += p.*f.member;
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
