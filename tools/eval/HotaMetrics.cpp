#include "eval/HotaMetrics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <unordered_map>

#include "eval/MinCostAssignment.h"

namespace veduz_tools {
namespace {

// Thresholds and denominators are compared with this much slack, so that an
// IoU of exactly alpha computed with rounding still counts.
constexpr double kEpsilon = DBL_EPSILON;
// Keeps LocA at 1 rather than 0/0 when nothing matched.
constexpr double kTinyWeight = 1e-10;

// Dense indices of the ids, in the order first seen, and boxes per id.
struct IdTable {
    std::unordered_map<int, int> index;
    std::vector<long> boxes;

    int Add(int id)
    {
        const auto found = index.find(id);
        if (found != index.end()) {
            ++boxes[static_cast<std::size_t>(found->second)];
            return found->second;
        }
        const int next = static_cast<int>(boxes.size());
        index.emplace(id, next);
        boxes.push_back(1);
        return next;
    }
};

// One frame's boxes as dense ids, and their IoU matrix (gt rows).
struct FrameIou {
    std::vector<int> gt;
    std::vector<int> tracker;
    std::vector<double> iou;
};

double Divide(double numerator, double denominator)
{
    return numerator / std::max(1.0, denominator);
}

FrameIou MeasureFrame(const EvalFrame& frame, IdTable* gtIds, IdTable* trackerIds)
{
    FrameIou f;
    for (const EvalBox& b : frame.gt) f.gt.push_back(gtIds->Add(b.id));
    for (const EvalBox& b : frame.tracker) f.tracker.push_back(trackerIds->Add(b.id));
    f.iou.resize(frame.gt.size() * frame.tracker.size());
    for (std::size_t g = 0; g < frame.gt.size(); ++g) {
        for (std::size_t t = 0; t < frame.tracker.size(); ++t) {
            f.iou[g * frame.tracker.size() + t] = BoxIou(frame.gt[g].box, frame.tracker[t].box);
        }
    }
    return f;
}

// Adds the frame's IoU-Jaccard similarity of each pair: its IoU over the sum
// of its row and column less itself.
void AddPotential(const FrameIou& f, int trackerIdCount, std::vector<double>* potential)
{
    const std::size_t gts = f.gt.size();
    const std::size_t trackers = f.tracker.size();
    std::vector<double> rowSum(gts, 0.0);
    std::vector<double> colSum(trackers, 0.0);
    for (std::size_t g = 0; g < gts; ++g) {
        for (std::size_t t = 0; t < trackers; ++t) {
            rowSum[g] += f.iou[g * trackers + t];
            colSum[t] += f.iou[g * trackers + t];
        }
    }
    for (std::size_t g = 0; g < gts; ++g) {
        for (std::size_t t = 0; t < trackers; ++t) {
            const double iou = f.iou[g * trackers + t];
            const double denominator = rowSum[g] + colSum[t] - iou;
            if (denominator <= kEpsilon) continue;
            const std::size_t k = static_cast<std::size_t>(f.gt[g]) * trackerIdCount + f.tracker[t];
            (*potential)[k] += iou / denominator;
        }
    }
}

// Counts for a sequence where one side has no boxes at all.
HotaCounts CountOneSided(long gtBoxes, long trackerBoxes)
{
    HotaCounts counts;
    counts.fn.fill(trackerBoxes == 0 ? gtBoxes : 0);
    counts.fp.fill(trackerBoxes == 0 ? 0 : trackerBoxes);
    counts.locA.fill(1.0);
    return counts;
}

struct MatchState {
    std::vector<double> locSum = std::vector<double>(kHotaAlphas, 0.0);
    // matched[a][g * trackers + t]: frames in which g and t matched at
    // alpha a; sparse, since most pairs never match; ordered, so sums are too.
    std::vector<std::map<std::size_t, long>> matched =
        std::vector<std::map<std::size_t, long>>(kHotaAlphas);
};

void MatchFrame(const FrameIou& f, const std::vector<double>& alignment, int trackerIdCount,
                HotaCounts* counts, MatchState* state)
{
    const int gts = static_cast<int>(f.gt.size());
    const int trackers = static_cast<int>(f.tracker.size());
    std::vector<double> cost(f.iou.size(), 0.0);
    for (int g = 0; g < gts; ++g) {
        for (int t = 0; t < trackers; ++t) {
            const std::size_t k = static_cast<std::size_t>(g) * trackers + t;
            const std::size_t pair =
                static_cast<std::size_t>(f.gt[g]) * trackerIdCount + f.tracker[t];
            cost[k] = -(alignment[pair] * f.iou[k]);
        }
    }
    const std::vector<int> pairs = SolveMinCostAssignment(cost, gts, trackers);
    for (int a = 0; a < kHotaAlphas; ++a) {
        const double alpha = HotaAlpha(a);
        long tp = 0;
        for (int g = 0; g < gts && trackers > 0; ++g) {
            const int t = pairs[static_cast<std::size_t>(g)];
            if (t < 0) continue;
            const double iou = f.iou[static_cast<std::size_t>(g) * trackers + t];
            if (iou < alpha - kEpsilon) continue;
            ++tp;
            state->locSum[static_cast<std::size_t>(a)] += iou;
            ++state->matched[static_cast<std::size_t>(a)]
                            [static_cast<std::size_t>(f.gt[g]) * trackerIdCount + f.tracker[t]];
        }
        counts->tp[static_cast<std::size_t>(a)] += tp;
        counts->fn[static_cast<std::size_t>(a)] += gts - tp;
        counts->fp[static_cast<std::size_t>(a)] += trackers - tp;
    }
}

// AssA, AssRe, AssPr and LocA of each alpha from the matched frames of
// each pair of ids.
void ScoreAssociation(const IdTable& gtIds, const IdTable& trackerIds, const MatchState& state,
                      HotaCounts* counts)
{
    const std::size_t trackers = trackerIds.boxes.size();
    for (std::size_t a = 0; a < static_cast<std::size_t>(kHotaAlphas); ++a) {
        double assA = 0;
        double assRe = 0;
        double assPr = 0;
        for (const auto& pair : state.matched[a]) {
            const double m = static_cast<double>(pair.second);
            const double gFrames = static_cast<double>(gtIds.boxes[pair.first / trackers]);
            const double tFrames = static_cast<double>(trackerIds.boxes[pair.first % trackers]);
            assA += m * Divide(m, gFrames + tFrames - m);
            assRe += m * Divide(m, gFrames);
            assPr += m * Divide(m, tFrames);
        }
        const double tp = static_cast<double>(counts->tp[a]);
        counts->assA[a] = Divide(assA, tp);
        counts->assRe[a] = Divide(assRe, tp);
        counts->assPr[a] = Divide(assPr, tp);
        counts->locA[a] = std::max(kTinyWeight, state.locSum[a]) / std::max(kTinyWeight, tp);
    }
}

double Mean(const PerAlpha<double>& values)
{
    double sum = 0;
    for (double v : values) sum += v;
    return sum / kHotaAlphas;
}

}  // namespace

double HotaAlpha(int k)
{
    return 0.05 + k * 0.05;
}

HotaCounts ComputeHota(const EvalSequence& sequence)
{
    IdTable gtIds;
    IdTable trackerIds;
    std::vector<FrameIou> frames;
    frames.reserve(sequence.size());
    long gtBoxes = 0;
    long trackerBoxes = 0;
    for (const EvalFrame& frame : sequence) {
        frames.push_back(MeasureFrame(frame, &gtIds, &trackerIds));
        gtBoxes += static_cast<long>(frame.gt.size());
        trackerBoxes += static_cast<long>(frame.tracker.size());
    }
    if (gtBoxes == 0 || trackerBoxes == 0) return CountOneSided(gtBoxes, trackerBoxes);

    const int gts = static_cast<int>(gtIds.boxes.size());
    const int trackers = static_cast<int>(trackerIds.boxes.size());
    // alignment[g * trackers + t]: how well the two tracks agree over the
    // whole sequence, in [0, 1].
    std::vector<double> alignment(static_cast<std::size_t>(gts) * trackers, 0.0);
    for (const FrameIou& f : frames) AddPotential(f, trackers, &alignment);
    for (int g = 0; g < gts; ++g) {
        for (int t = 0; t < trackers; ++t) {
            double& a = alignment[static_cast<std::size_t>(g) * trackers + t];
            const double both = static_cast<double>(gtIds.boxes[static_cast<std::size_t>(g)] +
                                                    trackerIds.boxes[static_cast<std::size_t>(t)]);
            a = a / (both - a);
        }
    }

    HotaCounts counts;
    MatchState state;
    for (const FrameIou& f : frames) MatchFrame(f, alignment, trackers, &counts, &state);
    ScoreAssociation(gtIds, trackerIds, state, &counts);
    return counts;
}

HotaCounts CombineHota(const std::vector<HotaCounts>& parts)
{
    HotaCounts sum;
    for (std::size_t a = 0; a < static_cast<std::size_t>(kHotaAlphas); ++a) {
        double assA = 0;
        double assRe = 0;
        double assPr = 0;
        double locA = 0;
        for (const HotaCounts& p : parts) {
            sum.tp[a] += p.tp[a];
            sum.fn[a] += p.fn[a];
            sum.fp[a] += p.fp[a];
            const double tp = static_cast<double>(p.tp[a]);
            assA += p.assA[a] * tp;
            assRe += p.assRe[a] * tp;
            assPr += p.assPr[a] * tp;
            locA += p.locA[a] * tp;
        }
        const double weight = std::max(kTinyWeight, static_cast<double>(sum.tp[a]));
        sum.assA[a] = assA / weight;
        sum.assRe[a] = assRe / weight;
        sum.assPr[a] = assPr / weight;
        // As for one sequence: perfectly localised where nothing matched.
        sum.locA[a] = std::max(kTinyWeight, locA) / weight;
    }
    return sum;
}

HotaCurve ComputeHotaCurve(const HotaCounts& c)
{
    HotaCurve curve;
    for (std::size_t a = 0; a < static_cast<std::size_t>(kHotaAlphas); ++a) {
        const double tp = static_cast<double>(c.tp[a]);
        const double fn = static_cast<double>(c.fn[a]);
        const double fp = static_cast<double>(c.fp[a]);
        curve.detRe[a] = Divide(tp, tp + fn);
        curve.detPr[a] = Divide(tp, tp + fp);
        curve.detA[a] = Divide(tp, tp + fn + fp);
        curve.hota[a] = std::sqrt(curve.detA[a] * c.assA[a]);
    }
    return curve;
}

HotaScores SummariseHota(const HotaCounts& counts)
{
    const HotaCurve curve = ComputeHotaCurve(counts);
    HotaScores s;
    s.hota = 100.0 * Mean(curve.hota);
    s.detA = 100.0 * Mean(curve.detA);
    s.assA = 100.0 * Mean(counts.assA);
    s.locA = 100.0 * Mean(counts.locA);
    s.detRe = 100.0 * Mean(curve.detRe);
    s.detPr = 100.0 * Mean(curve.detPr);
    s.assRe = 100.0 * Mean(counts.assRe);
    s.assPr = 100.0 * Mean(counts.assPr);
    s.hota0 = 100.0 * curve.hota[0];
    s.locA0 = 100.0 * counts.locA[0];
    return s;
}

}  // namespace veduz_tools
