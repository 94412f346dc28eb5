#include "eval/HotaMetrics.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "eval/MinCostAssignment.h"
#include "eval/NumpySum.h"

namespace veduz_tools {
namespace {

// Keeps LocA at 1 rather than 0/0 when nothing matched.
constexpr double kTinyWeight = 1e-10;

// One frame's boxes as dense ids, and their IoU matrix (gt rows).
struct FrameIds {
    std::vector<int> gt;
    std::vector<int> tracker;
    const std::vector<double>* iouMatrix = nullptr;
    const std::vector<double>& iou() const { return *iouMatrix; }
};

FrameIds MeasureFrame(const EvalFrame& frame, const std::vector<double>& iou, const TrackIds& gtIds,
                      const TrackIds& trackerIds)
{
    FrameIds f;
    for (const EvalBox& b : frame.gt) f.gt.push_back(gtIds.index.at(b.id));
    for (const EvalBox& b : frame.tracker) f.tracker.push_back(trackerIds.index.at(b.id));
    f.iouMatrix = &iou;
    return f;
}

double AtLeastOne(double value)
{
    return std::max(1.0, value);
}

// Adds the frame's IoU-Jaccard similarity of each pair: its IoU over the sum
// of its column and row less itself, where that is above machine epsilon.
// The row sums are numpy's pairwise ones; the column sums add row after row
// (pairwise too when there is a single column, which numpy then reduces as
// one contiguous run), as hota.py's similarity.sum(0) and .sum(1) do.
void AddPotential(const FrameIds& f, std::size_t trackerIdCount, std::vector<double>* potential)
{
    const std::size_t gts = f.gt.size();
    const std::size_t trackers = f.tracker.size();
    if (gts == 0 || trackers == 0) return;
    std::vector<double> rowSum(gts, 0.0);
    std::vector<double> colSum(trackers, 0.0);
    for (std::size_t g = 0; g < gts; ++g) rowSum[g] = NumpySum(&f.iou()[g * trackers], trackers);
    if (trackers == 1) {
        colSum[0] = NumpySum(f.iou().data(), gts);
    } else {
        for (std::size_t g = 0; g < gts; ++g) {
            for (std::size_t t = 0; t < trackers; ++t) colSum[t] += f.iou()[g * trackers + t];
        }
    }
    for (std::size_t g = 0; g < gts; ++g) {
        for (std::size_t t = 0; t < trackers; ++t) {
            const double iou = f.iou()[g * trackers + t];
            const double denominator = colSum[t] + rowSum[g] - iou;
            if (!(denominator > kMachineEpsilon)) continue;
            (*potential)[static_cast<std::size_t>(f.gt[g]) * trackerIdCount + f.tracker[t]] +=
                iou / denominator;
        }
    }
}

// Counts for a sequence where one side has no boxes at all.
HotaCounts CountOneSided(long gtBoxes, long trackerBoxes)
{
    HotaCounts counts;
    counts.fn.fill(gtBoxes);
    counts.fp.fill(trackerBoxes);
    counts.locA.fill(1.0);
    return counts;
}

// The alphas a pair of IoU iou matches at: a prefix of them, since alpha
// grows with its index.
int AlphasMatched(double iou)
{
    int k = 0;
    while (k < kHotaAlphas && iou >= HotaAlpha(k) - kMachineEpsilon) ++k;
    return k;
}

struct MatchState {
    PerAlpha<double> locSum{};
    // byPair[g * trackers + t][k]: frames in which g and t were paired and
    // matched at the first k alphas only; sparse, since most pairs never are.
    std::unordered_map<std::size_t, std::array<long, kHotaAlphas + 1>> byPair;
};

void MatchFrame(const FrameIds& f, const std::vector<double>& alignment, std::size_t trackerIdCount,
                HotaCounts* counts, MatchState* state)
{
    const int gts = static_cast<int>(f.gt.size());
    const int trackers = static_cast<int>(f.tracker.size());
    if (gts == 0 || trackers == 0) {
        for (int a = 0; a < kHotaAlphas; ++a) {
            counts->fn[a] += gts;
            counts->fp[a] += trackers;
        }
        return;
    }
    std::vector<double> cost(f.iou().size(), 0.0);
    for (int g = 0; g < gts; ++g) {
        for (int t = 0; t < trackers; ++t) {
            const std::size_t k = static_cast<std::size_t>(g) * trackers + t;
            const std::size_t pair =
                static_cast<std::size_t>(f.gt[g]) * trackerIdCount + f.tracker[t];
            cost[k] = -(alignment[pair] * f.iou()[k]);
        }
    }
    const std::vector<int> pairs = SolveMinCostAssignment(cost, gts, trackers);
    std::vector<std::pair<double, int>> paired;  // IoU and alphas matched, by gt row
    for (int g = 0; g < gts; ++g) {
        const int t = pairs[static_cast<std::size_t>(g)];
        if (t < 0) continue;
        const double iou = f.iou()[static_cast<std::size_t>(g) * trackers + t];
        const int alphas = AlphasMatched(iou);
        paired.emplace_back(iou, alphas);
        if (alphas == 0) continue;
        const std::size_t pair = static_cast<std::size_t>(f.gt[g]) * trackerIdCount + f.tracker[t];
        ++state->byPair[pair][static_cast<std::size_t>(alphas)];
    }
    for (int a = 0; a < kHotaAlphas; ++a) {
        long tp = 0;
        double frameLoc = 0.0;
        for (const auto& p : paired) {
            if (p.second <= a) continue;
            ++tp;
            frameLoc += p.first;
        }
        counts->tp[a] += tp;
        counts->fn[a] += gts - tp;
        counts->fp[a] += trackers - tp;
        state->locSum[a] += frameLoc;
    }
}

// Per alpha, the frames each pair of ids matched in, by position in the
// dense id-pair matrix.
std::vector<std::vector<std::pair<std::size_t, long>>> MatchedByAlpha(const MatchState& state)
{
    std::vector<std::size_t> positions;
    for (const auto& entry : state.byPair) positions.push_back(entry.first);
    std::sort(positions.begin(), positions.end());
    std::vector<std::vector<std::pair<std::size_t, long>>> matched(kHotaAlphas);
    for (std::size_t position : positions) {
        const auto& histogram = state.byPair.at(position);
        long frames = 0;
        for (int a = kHotaAlphas - 1; a >= 0; --a) {
            frames += histogram[static_cast<std::size_t>(a) + 1];
            if (frames > 0) matched[a].emplace_back(position, frames);
        }
    }
    return matched;
}

// sum(matches * matches / denominator) over the dense id-pair matrix, as
// hota.py's np.sum of it adds.
template <typename Denominator>
double SumOverPairs(const std::vector<std::pair<std::size_t, long>>& matched, std::size_t pairs,
                    const Denominator& denominator)
{
    std::vector<std::pair<std::size_t, double>> entries;
    entries.reserve(matched.size());
    for (const auto& pair : matched) {
        const double m = static_cast<double>(pair.second);
        entries.emplace_back(pair.first, m * (m / AtLeastOne(denominator(pair.first, m))));
    }
    return NumpySparseSum(entries, pairs);
}

// AssA, AssRe, AssPr and LocA of each alpha from the matched frames of
// each pair of ids.
void ScoreAssociation(const TrackIds& gtIds, const TrackIds& trackerIds, const MatchState& state,
                      HotaCounts* counts)
{
    const std::size_t trackers = trackerIds.boxes.size();
    const std::size_t pairs = gtIds.boxes.size() * trackers;
    const auto gtFrames = [&](std::size_t k) {
        return static_cast<double>(gtIds.boxes[k / trackers]);
    };
    const auto trackerFrames = [&](std::size_t k) {
        return static_cast<double>(trackerIds.boxes[k % trackers]);
    };
    const auto matchedByAlpha = MatchedByAlpha(state);
    for (std::size_t a = 0; a < static_cast<std::size_t>(kHotaAlphas); ++a) {
        const std::vector<std::pair<std::size_t, long>>& matched = matchedByAlpha[a];
        const double tp = static_cast<double>(counts->tp[a]);
        const double assA = SumOverPairs(matched, pairs, [&](std::size_t k, double m) {
            return gtFrames(k) + trackerFrames(k) - m;
        });
        const double assRe =
            SumOverPairs(matched, pairs, [&](std::size_t k, double) { return gtFrames(k); });
        const double assPr =
            SumOverPairs(matched, pairs, [&](std::size_t k, double) { return trackerFrames(k); });
        counts->assA[a] = assA / AtLeastOne(tp);
        counts->assRe[a] = assRe / AtLeastOne(tp);
        counts->assPr[a] = assPr / AtLeastOne(tp);
        counts->locA[a] = std::max(kTinyWeight, state.locSum[a]) / std::max(kTinyWeight, tp);
    }
}

// The mean of a curve, as np.mean takes it.
double Mean(const PerAlpha<double>& values)
{
    return NumpyMean(values.data(), values.size());
}

}  // namespace

double HotaAlpha(int k)
{
    return 0.05 + k * 0.05;
}

// As TrackEval's hota.py, step for step: alignment of every id pair over the
// sequence, one assignment per frame maximising alignment times IoU, and per
// alpha the pairs with IoU >= alpha - machine epsilon.
HotaCounts ComputeHota(const EvalSequence& sequence)
{
    return ComputeHota(sequence, ComputeSequenceIou(sequence));
}

HotaCounts ComputeHota(const EvalSequence& sequence, const SequenceIou& iou)
{
    const TrackIds gtIds = GtTrackIds(sequence);
    const TrackIds trackerIds = TrackerTrackIds(sequence);
    long gtBoxes = 0;
    long trackerBoxes = 0;
    for (const EvalFrame& frame : sequence) {
        gtBoxes += static_cast<long>(frame.gt.size());
        trackerBoxes += static_cast<long>(frame.tracker.size());
    }
    if (gtBoxes == 0 || trackerBoxes == 0) return CountOneSided(gtBoxes, trackerBoxes);

    std::vector<FrameIds> frames;
    frames.reserve(sequence.size());
    for (std::size_t k = 0; k < sequence.size(); ++k)
        frames.push_back(MeasureFrame(sequence[k], iou[k], gtIds, trackerIds));
    const std::size_t gts = gtIds.boxes.size();
    const std::size_t trackers = trackerIds.boxes.size();
    // alignment[g * trackers + t]: how well the two tracks agree over the
    // whole sequence, in [0, 1].
    std::vector<double> alignment(gts * trackers, 0.0);
    for (const FrameIds& f : frames) AddPotential(f, trackers, &alignment);
    for (std::size_t g = 0; g < gts; ++g) {
        for (std::size_t t = 0; t < trackers; ++t) {
            double& a = alignment[g * trackers + t];
            a = a / (gtIds.boxes[g] + trackerIds.boxes[t] - a);
        }
    }

    HotaCounts counts;
    MatchState state;
    for (const FrameIds& f : frames) MatchFrame(f, alignment, trackers, &counts, &state);
    ScoreAssociation(gtIds, trackerIds, state, &counts);
    return counts;
}

// hota.py's combine_sequences: sums over the parts in their order.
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
        const double tp = static_cast<double>(sum.tp[a]);
        sum.assA[a] = assA / AtLeastOne(tp);
        sum.assRe[a] = assRe / AtLeastOne(tp);
        sum.assPr[a] = assPr / AtLeastOne(tp);
        // As for one sequence: perfectly localised where nothing matched.
        sum.locA[a] = std::max(kTinyWeight, locA) / std::max(kTinyWeight, tp);
    }
    return sum;
}

// hota.py's _compute_final_fields.
HotaCurve ComputeHotaCurve(const HotaCounts& c)
{
    HotaCurve curve;
    for (std::size_t a = 0; a < static_cast<std::size_t>(kHotaAlphas); ++a) {
        const double tp = static_cast<double>(c.tp[a]);
        const double fn = static_cast<double>(c.fn[a]);
        const double fp = static_cast<double>(c.fp[a]);
        curve.detRe[a] = tp / AtLeastOne(tp + fn);
        curve.detPr[a] = tp / AtLeastOne(tp + fp);
        curve.detA[a] = tp / AtLeastOne(tp + fn + fp);
        curve.hota[a] = std::sqrt(curve.detA[a] * c.assA[a]);
        curve.owta[a] = std::sqrt(curve.detRe[a] * c.assA[a]);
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
    s.owta = 100.0 * Mean(curve.owta);
    s.hota0 = 100.0 * curve.hota[0];
    s.locA0 = 100.0 * counts.locA[0];
    s.hotaLocA0 = 100.0 * (curve.hota[0] * counts.locA[0]);
    return s;
}

}  // namespace veduz_tools
