/*
 * Scores tracker boxes against ground truth with the CLEAR MOT measures, in two stages: counts and
 * an IoU sum for a sequence, then ratios made from them. ComputeClearMot has to take the frames in
 * order, because MatchFrame prefers the pairs that AdvanceTracks left in the TrackTable from
 * earlier frames. CountTracks sums up the tracks after the last frame. CombineClearMot adds
 * counts, so figures for several sequences can come from the sums and not from averaged ratios.
 */
#include "eval/ClearMot.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "eval/MinCostAssignment.h"

namespace veduz_tools {
namespace {

// Keeping the last frame's pair outweighs any IoU.
constexpr double kContinuationBonus = 1000.0;

// Holds two memories of a tracker id: lastTrackerId survives gaps and reveals switches, while
// stepTrackerId counts only while inStep is set and decides which pair MatchFrame favours.
struct GtTrackState {
    long frames = 0;
    long matchedFrames = 0;
    long fragmentStarts = 0;
    bool everMatched = false;
    int lastTrackerId = 0;  // of the last match, however long ago
    // Matched in the last frame that had boxes on both sides, to this id.
    bool inStep = false;
    int stepTrackerId = 0;
};

// The ground-truth tracks by dense index, and which were matched in the last
// frame that had boxes on both sides.
struct TrackTable {
    std::unordered_map<int, int> index;  // gt id -> track
    std::vector<GtTrackState> tracks;
    // Lists the tracks whose inStep flag is set, so that AdvanceTracks can clear them without
    // going through the whole table.
    std::vector<int> inStep;
};

// Used on denominators: a count of 0 becomes 1, which avoids a division by zero, and counts from 1
// up stay as they are.
double AtLeastOne(double value)
{
    return std::max(1.0, value);
}

TrackTable GtTracks(const EvalSequence& sequence)
{
    TrackTable table;
    for (const EvalFrame& frame : sequence) {
        for (const EvalBox& box : frame.gt) {
            // emplace succeeds only the first time an id is seen, so each index matches a place in
            // tracks: ids 7, 3, 7 give tracks 0 and 1.
            if (table.index.emplace(box.id, static_cast<int>(table.tracks.size())).second)
                table.tracks.emplace_back();
        }
    }
    return table;
}

// The dense track of each ground-truth box of the frame.
std::vector<int> FrameTracks(const EvalFrame& frame, const TrackTable& table)
{
    std::vector<int> tracks;
    tracks.reserve(frame.gt.size());
    for (const EvalBox& box : frame.gt) tracks.push_back(table.index.at(box.id));
    return tracks;
}

// The frame's pairs: the minimum-cost assignment of the negated scores
// (IoU, plus the bonus for keeping last frame's pair; 0 below the
// threshold), pairs with a score above machine epsilon, as TrackEval's
// clear.py takes them.
std::vector<ClearMatch> MatchFrame(const EvalFrame& frame, const std::vector<double>& iou,
                                   const std::vector<int>& frameTracks, const TrackTable& table,
                                   double threshold)
{
    const int gts = static_cast<int>(frame.gt.size());
    const int trackers = static_cast<int>(frame.tracker.size());
    std::vector<double> score(iou.size(), 0.0);
    std::vector<double> cost(iou.size(), 0.0);
    for (int g = 0; g < gts; ++g) {
        const GtTrackState& state = table.tracks[static_cast<std::size_t>(frameTracks[g])];
        for (int t = 0; t < trackers; ++t) {
            // One row per ground-truth box, one column per tracker box; iou, score and cost share
            // this layout.
            const std::size_t k = static_cast<std::size_t>(g) * trackers + t;
            const bool kept = state.inStep && state.stepTrackerId == frame.tracker[t].id;
            // At a threshold of 0.5, a kept pair with IoU 0.55 scores 1000.55 and beats a new one
            // with 0.9. The threshold test has to follow the bonus: a kept pair that has fallen to
            // 0.4 is set to 0 and loses the bonus as well.
            score[k] = kept ? kContinuationBonus + iou[k] : iou[k];
            if (iou[k] < threshold - kMachineEpsilon) score[k] = 0.0;
            cost[k] = -score[k];
        }
    }
    const std::vector<int> pairs = SolveMinCostAssignment(cost, gts, trackers);
    std::vector<ClearMatch> matches;
    for (int g = 0; g < gts; ++g) {
        const int t = pairs[static_cast<std::size_t>(g)];
        if (t < 0) continue;
        const std::size_t k = static_cast<std::size_t>(g) * trackers + t;
        // An assigned pair may still score 0, being below the threshold. It is dropped here, so
        // its boxes count as a miss and a false positive.
        if (!(score[k] > kMachineEpsilon)) continue;
        ClearMatch match;
        match.gt = g;
        match.tracker = t;
        match.iou = iou[k];
        matches.push_back(match);
    }
    return matches;
}

// Marks switches and fragment starts and moves the tracks' state on to
// this frame.
void AdvanceTracks(const EvalFrame& frame, const std::vector<int>& frameTracks,
                   std::vector<ClearMatch>* matches, TrackTable* table)
{
    // This pass only reads the tracks' state as it was before the frame. If the flags were cleared
    // first, every match would look like a fragment start.
    for (ClearMatch& m : *matches) {
        const GtTrackState& state = table->tracks[static_cast<std::size_t>(frameTracks[m.gt])];
        const int trackerId = frame.tracker[m.tracker].id;
        // Compares with the last match across any gap: a track matched to 5, then unmatched for
        // ten frames, then matched to 8 is a switch. A track's first match never is.
        m.idSwitch = state.everMatched && state.lastTrackerId != trackerId;
        m.fragmentStart = !state.inStep;
        m.previousTrackerId = state.lastTrackerId;
    }
    // Tracks that go unmatched in this frame fall out of step here, so their next match starts a
    // new fragment.
    for (int track : table->inStep) table->tracks[static_cast<std::size_t>(track)].inStep = false;
    table->inStep.clear();
    for (const ClearMatch& m : *matches) {
        const int track = frameTracks[m.gt];
        GtTrackState& state = table->tracks[static_cast<std::size_t>(track)];
        state.everMatched = true;
        state.lastTrackerId = frame.tracker[m.tracker].id;
        state.inStep = true;
        state.stepTrackerId = state.lastTrackerId;
        ++state.matchedFrames;
        if (m.fragmentStart) ++state.fragmentStarts;
        table->inStep.push_back(track);
    }
}

void CountTracks(const TrackTable& table, ClearMotCounts* counts)
{
    counts->gtTracks = static_cast<long>(table.tracks.size());
    for (const GtTrackState& t : table.tracks) {
        // The first run of matches is not a break: a track matched in three separate runs adds 2,
        // and one never matched adds nothing.
        if (t.fragmentStarts > 0) counts->fragmentations += t.fragmentStarts - 1;
        if (t.frames == 0) continue;
        const double ratio = static_cast<double>(t.matchedFrames) / static_cast<double>(t.frames);
        // Of 10 frames, 9 matched is mostly tracked, 8 is exactly 0.8 and so partly tracked, and 1
        // is left over as mostly lost.
        if (ratio > 0.8) {
            ++counts->mostlyTracked;
        } else if (ratio >= 0.2) {
            ++counts->partlyTracked;
        }
    }
    counts->mostlyLost = counts->gtTracks - counts->mostlyTracked - counts->partlyTracked;
}

}  // namespace

// CombineClearMot adds the fields through this table, so a count missing from it would be missing
// from the sum too; iouSum is not listed and is added separately.
const ClearMotCountField kClearMotCountFields[12] = {
    {"gtBoxes", &ClearMotCounts::gtBoxes},
    {"trackerBoxes", &ClearMotCounts::trackerBoxes},
    {"matches", &ClearMotCounts::matches},
    {"falsePositives", &ClearMotCounts::falsePositives},
    {"misses", &ClearMotCounts::misses},
    {"idSwitches", &ClearMotCounts::idSwitches},
    {"gtTracks", &ClearMotCounts::gtTracks},
    {"mostlyTracked", &ClearMotCounts::mostlyTracked},
    {"partlyTracked", &ClearMotCounts::partlyTracked},
    {"mostlyLost", &ClearMotCounts::mostlyLost},
    {"fragmentations", &ClearMotCounts::fragmentations},
    {"clearFrames", &ClearMotCounts::frames},
};

ClearMotCounts ComputeClearMot(const EvalSequence& sequence, const SequenceIou& iou,
                               double threshold, const ClearFrameObserver& observer)
{
    ClearMotCounts counts;
    for (const EvalFrame& frame : sequence) {
        counts.gtBoxes += static_cast<long>(frame.gt.size());
        counts.trackerBoxes += static_cast<long>(frame.tracker.size());
    }
    TrackTable table = GtTracks(sequence);
    // With one side empty in the whole sequence, each box is a miss or a false positive and all
    // tracks are mostly lost. This path leaves frames unset and does not call the observer.
    if (counts.trackerBoxes == 0 || counts.gtBoxes == 0) {
        counts.misses = counts.gtBoxes;
        counts.falsePositives = counts.trackerBoxes;
        counts.gtTracks = static_cast<long>(table.tracks.size());
        counts.mostlyLost = counts.gtTracks;
        return counts;
    }
    for (std::size_t f = 0; f < sequence.size(); ++f) {
        const EvalFrame& frame = sequence[f];
        const std::vector<int> frameTracks = FrameTracks(frame, table);
        // Counted in frames without tracker boxes too, so those lower a track's matched ratio.
        for (int track : frameTracks) ++table.tracks[static_cast<std::size_t>(track)].frames;
        std::vector<ClearMatch> matches;
        const long gts = static_cast<long>(frame.gt.size());
        const long trackers = static_cast<long>(frame.tracker.size());
        // Neither the pairs to keep nor the fragments change in a frame
        // without boxes on one side.
        if (gts > 0 && trackers > 0) {
            matches = MatchFrame(frame, iou[f], frameTracks, table, threshold);
            AdvanceTracks(frame, frameTracks, &matches, &table);
        }
        double frameIou = 0.0;
        for (const ClearMatch& m : matches) {
            frameIou += m.iou;
            if (m.idSwitch) ++counts.idSwitches;
        }
        const long matched = static_cast<long>(matches.size());
        counts.iouSum += frameIou;
        counts.matches += matched;
        // With 5 ground-truth boxes, 4 tracker boxes and 3 pairs, this gives 2 misses and 1 false
        // positive.
        counts.misses += gts - matched;
        counts.falsePositives += trackers - matched;
        // Called for each frame, with an empty list where nothing matched.
        if (observer) observer(f, matches);
    }
    CountTracks(table, &counts);
    counts.frames = static_cast<long>(sequence.size());
    return counts;
}

ClearMotCounts ComputeClearMot(const EvalSequence& sequence, double threshold,
                               const ClearFrameObserver& observer)
{
    return ComputeClearMot(sequence, ComputeSequenceIou(sequence), threshold, observer);
}

ClearMotCounts CombineClearMot(const std::vector<ClearMotCounts>& parts)
{
    ClearMotCounts sum;
    for (const ClearMotCounts& p : parts) {
        for (const ClearMotCountField& f : kClearMotCountFields) sum.*f.member += p.*f.member;
        sum.iouSum += p.iouSum;
    }
    return sum;
}

// clear.py's _compute_final_fields, operation for operation.
ClearMotFigures ComputeClearMotFigures(const ClearMotCounts& c)
{
    const double tp = static_cast<double>(c.matches);
    const double fn = static_cast<double>(c.misses);
    const double fp = static_cast<double>(c.falsePositives);
    const double gt = AtLeastOne(static_cast<double>(c.matches + c.misses));
    const double tracks =
        AtLeastOne(static_cast<double>(c.mostlyTracked + c.mostlyLost + c.partlyTracked));
    ClearMotFigures f;
    f.mostlyTrackedRatio = static_cast<double>(c.mostlyTracked) / tracks;
    f.mostlyLostRatio = static_cast<double>(c.mostlyLost) / tracks;
    f.partlyTrackedRatio = static_cast<double>(c.partlyTracked) / tracks;
    f.recall = tp / gt;
    f.precision = tp / AtLeastOne(static_cast<double>(c.matches + c.falsePositives));
    f.moda = static_cast<double>(c.matches - c.falsePositives) / gt;
    // Can fall below zero: 4 matches, 6 misses, 7 false positives and 1 switch give (4 - 7 - 1) /
    // 10 = -0.4.
    f.mota = static_cast<double>(c.matches - c.falsePositives - c.idSwitches) / gt;
    f.motp = c.iouSum / AtLeastOne(tp);
    f.smota = (c.iouSum - fp - static_cast<double>(c.idSwitches)) / gt;
    f.f1 = tp / AtLeastOne(tp + 0.5 * fn + 0.5 * fp);
    f.fpPerFrame = fp / AtLeastOne(static_cast<double>(c.frames));
    // The logarithm of 0 is not finite, so no switches cost 0. One switch also costs 0, and 100
    // cost 2.
    const double logSwitches =
        c.idSwitches > 0 ? std::log10(static_cast<double>(c.idSwitches)) : 0.0;
    f.motal = (static_cast<double>(c.matches - c.falsePositives) - logSwitches) / gt;
    return f;
}

ClearMotFigures SequenceClearMotFigures(const ClearMotCounts& counts)
{
    // The formulas need boxes on both sides; otherwise mostly lost is set to 1 and the other
    // figures keep their defaults.
    if (counts.gtBoxes > 0 && counts.trackerBoxes > 0) return ComputeClearMotFigures(counts);
    ClearMotFigures f;
    f.mostlyLostRatio = 1.0;
    return f;
}

}  // namespace veduz_tools
