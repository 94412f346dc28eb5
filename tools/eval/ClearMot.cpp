#include "eval/ClearMot.h"

#include <unordered_map>

#include "eval/MinCostAssignment.h"

namespace veduz_tools {
namespace {

// Keeping last frame's pair outweighs any sum of IoUs in one frame.
constexpr double kContinuationBonus = 1000.0;

struct GtTrackState {
    int frames = 0;
    int matchedFrames = 0;
    bool everMatched = false;
    int lastTrackerId = 0;
    long lastMatchedFrame = -2;  // frame index of the last match
};

void CountTrackCoverage(const std::unordered_map<int, GtTrackState>& tracks, ClearMotCounts* counts)
{
    for (const auto& entry : tracks) {
        const GtTrackState& t = entry.second;
        if (t.frames == 0) continue;
        const double ratio = static_cast<double>(t.matchedFrames) / t.frames;
        ++counts->gtTracks;
        if (ratio > 0.8) {
            ++counts->mostlyTracked;
        } else if (ratio < 0.2) {
            ++counts->mostlyLost;
        } else {
            ++counts->partlyTracked;
        }
    }
}

}  // namespace

ClearMotCounts ComputeClearMot(const EvalSequence& sequence, ClearMatches* record)
{
    ClearMotCounts counts;
    if (record != nullptr) record->assign(sequence.size(), {});
    std::unordered_map<int, GtTrackState> tracks;
    for (std::size_t f = 0; f < sequence.size(); ++f) {
        const EvalFrame& frame = sequence[f];
        const int gts = static_cast<int>(frame.gt.size());
        const int trackers = static_cast<int>(frame.tracker.size());
        counts.gtBoxes += gts;
        counts.trackerBoxes += trackers;
        const long frameIndex = static_cast<long>(f);

        std::vector<double> iou(static_cast<std::size_t>(gts) * trackers, 0.0);
        std::vector<double> cost(iou.size(), 0.0);
        for (int g = 0; g < gts; ++g) {
            GtTrackState& state = tracks[frame.gt[g].id];
            ++state.frames;
            const bool continuing = state.lastMatchedFrame == frameIndex - 1;
            for (int t = 0; t < trackers; ++t) {
                const std::size_t k = static_cast<std::size_t>(g) * trackers + t;
                iou[k] = BoxIou(frame.gt[g].box, frame.tracker[t].box);
                if (!IsMatchIou(iou[k])) continue;
                const bool kept = continuing && state.lastTrackerId == frame.tracker[t].id;
                cost[k] = -(iou[k] + (kept ? kContinuationBonus : 0.0));
            }
        }

        long matches = 0;
        const std::vector<int> pairs = SolveMinCostAssignment(cost, gts, trackers);
        for (int g = 0; g < gts && trackers > 0; ++g) {
            const int t = pairs[g];
            if (t < 0) continue;
            const std::size_t k = static_cast<std::size_t>(g) * trackers + t;
            if (!IsMatchIou(iou[k])) continue;
            GtTrackState& state = tracks[frame.gt[g].id];
            const int trackerId = frame.tracker[t].id;
            const bool idSwitch = state.everMatched && state.lastTrackerId != trackerId;
            if (idSwitch) ++counts.idSwitches;
            if (record != nullptr)
                (*record)[f].push_back(ClearMatch{g, t, iou[k], idSwitch, state.lastTrackerId});
            state.everMatched = true;
            state.lastTrackerId = trackerId;
            state.lastMatchedFrame = frameIndex;
            ++state.matchedFrames;
            counts.iouSum += iou[k];
            ++matches;
        }
        counts.matches += matches;
        counts.misses += gts - matches;
        counts.falsePositives += trackers - matches;
    }
    CountTrackCoverage(tracks, &counts);
    return counts;
}

}  // namespace veduz_tools
