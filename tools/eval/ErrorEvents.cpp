/*
 * Recovers the single errors behind the CLEAR-MOT and identity figures by walking a sequence's
 * frames alongside the matches recorded for them. FindErrorEvents runs one pass per kind of event,
 * and the pass for unmatched boxes serves twice, once per side. The record must belong to the very
 * same sequence, with the boxes in the same order, because its matches are indices into each
 * frame's boxes. Frame indices from 0 become frame numbers from 1 on the way out. SumErrorEvents
 * adds the finished events up into totals.
 */
#include "eval/ErrorEvents.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace veduz_tools {
namespace {

// Consecutive frames in which one id's box was matched by nothing.
struct UnmatchedRun {
    int id = 0;
    int first = 0;
    int last = 0;
    double bestIou = 0;  // with the other side's boxes of those frames
    int bestOtherId = 0;
};

// Orders by first frame, then by id, as std::tie compares its members from left to right.
bool RunBefore(const UnmatchedRun& a, const UnmatchedRun& b)
{
    return std::tie(a.first, a.id) < std::tie(b.first, b.id);
}

// The runs of the unmatched boxes of one side: ground truth (misses) or
// tracker (false positives).
std::vector<UnmatchedRun> UnmatchedRuns(const EvalSequence& sequence,
                                        const std::vector<std::vector<ClearMatch>>& clear,
                                        bool gtSide)
{
    // A run stays here while it may still grow and moves to runs once a later unmatched box of its
    // id does not continue it.
    std::map<int, UnmatchedRun> latest;  // by id: its latest run
    std::vector<UnmatchedRun> runs;
    for (std::size_t f = 0; f < sequence.size(); ++f) {
        const std::vector<EvalBox>& mine = gtSide ? sequence[f].gt : sequence[f].tracker;
        const std::vector<EvalBox>& other = gtSide ? sequence[f].tracker : sequence[f].gt;
        // The flags are parallel to mine, and the match index is taken from the side being
        // examined.
        std::vector<bool> matched(mine.size(), false);
        for (const ClearMatch& m : clear[f])
            matched[static_cast<std::size_t>(gtSide ? m.gt : m.tracker)] = true;
        const int frame = static_cast<int>(f) + 1;
        for (std::size_t k = 0; k < mine.size(); ++k) {
            if (matched[k]) continue;
            // Starts as a run of one frame; it either opens a run for the id or is merged into the
            // open one below.
            UnmatchedRun here{mine[k].id, frame, frame, 0.0, 0};
            for (const EvalBox& o : other) {
                const double iou = BoxIou(mine[k].box, o.box);
                // The strict comparison keeps the first of equally good boxes and leaves the IoU
                // at 0 and the id at 0 when nothing overlaps.
                if (iou > here.bestIou) {
                    here.bestIou = iou;
                    here.bestOtherId = o.id;
                }
            }
            const auto found = latest.find(here.id);
            if (found == latest.end()) {
                latest.emplace(here.id, here);
                continue;
            }
            UnmatchedRun& run = found->second;
            // Only a run that ended in the frame just before goes on. With unmatched frames 3, 4
            // and 6 the run 3 to 4 is closed at frame 6 and a new one starts there, whether the id
            // was matched in frame 5 or had no box.
            if (run.last == frame - 1) {
                run.last = frame;
                if (here.bestIou > run.bestIou) {
                    run.bestIou = here.bestIou;
                    run.bestOtherId = here.bestOtherId;
                }
                continue;
            }
            runs.push_back(run);
            run = here;
        }
    }
    // The last run of each id is still open after the final frame and would be lost without this.
    for (const auto& entry : latest) runs.push_back(entry.second);
    std::sort(runs.begin(), runs.end(), RunBefore);
    return runs;
}

std::vector<IdSwitchEvent> IdSwitches(const EvalSequence& sequence,
                                      const std::vector<std::vector<ClearMatch>>& clear)
{
    std::vector<IdSwitchEvent> events;
    for (std::size_t f = 0; f < sequence.size(); ++f) {
        for (const ClearMatch& m : clear[f]) {
            if (!m.idSwitch) continue;
            // The match holds box indices, so both ids are looked up in the frame's own boxes; the
            // earlier tracker id comes from the match, as that box belongs to another frame.
            events.push_back(IdSwitchEvent{
                static_cast<int>(f) + 1, sequence[f].gt[static_cast<std::size_t>(m.gt)].id,
                m.previousTrackerId, sequence[f].tracker[static_cast<std::size_t>(m.tracker)].id});
        }
    }
    std::sort(events.begin(), events.end(), [](const IdSwitchEvent& a, const IdSwitchEvent& b) {
        return std::tie(a.frame, a.gtId) < std::tie(b.frame, b.gtId);
    });
    return events;
}

// Every fragment CLEAR-MOT started after a track's first is one Frag; its
// gap runs from the frame after the track's last match.
std::vector<FragmentationEvent> Fragmentations(const EvalSequence& sequence,
                                               const std::vector<std::vector<ClearMatch>>& clear)
{
    std::vector<FragmentationEvent> events;
    std::map<int, int> lastMatched;  // gt id: frame
    for (std::size_t f = 0; f < sequence.size(); ++f) {
        const int frame = static_cast<int>(f) + 1;
        for (const ClearMatch& m : clear[f]) {
            const int id = sequence[f].gt[static_cast<std::size_t>(m.gt)].id;
            const auto last = lastMatched.find(id);
            // A track's first match has no earlier frame in the map and so leaves no gap. Matched
            // in frame 4 and again in frame 8 with fragmentStart set, a track gets the gap 5 to 7.
            // The flag decides, not the jump in frame numbers, since frames without boxes on one
            // side do not end a fragment.
            if (m.fragmentStart && last != lastMatched.end())
                events.push_back(FragmentationEvent{id, last->second + 1, frame - 1});
            // Must follow the lookup above, which needs the frame of the previous match.
            lastMatched[id] = frame;
        }
    }
    std::sort(events.begin(), events.end(),
              [](const FragmentationEvent& a, const FragmentationEvent& b) {
                  return std::tie(a.firstFrame, a.gtId) < std::tie(b.firstFrame, b.gtId);
              });
    return events;
}

std::vector<IdentityMatch> IdentityMatches(const EvalSequence& sequence, const IdentityPairs& pairs)
{
    std::vector<IdentityMatch> matches;
    // Holds positions rather than pointers, because matches may move its elements as it grows.
    std::map<int, std::size_t> index;  // gt id: its entry
    for (std::size_t f = 0; f < sequence.size(); ++f) {
        const int frame = static_cast<int>(f) + 1;
        for (const EvalBox& g : sequence[f].gt) {
            const auto found = index.find(g.id);
            if (found == index.end()) {
                index.emplace(g.id, matches.size());
                matches.push_back(IdentityMatch{g.id, false, 0, 0, 1, frame, frame});
                continue;
            }
            IdentityMatch& m = matches[found->second];
            // Counts the track's boxes, not its span: boxes in frames 3, 4 and 9 give gtFrames 3
            // with first frame 3 and last frame 9.
            ++m.gtFrames;
            m.lastFrame = frame;
        }
    }
    // A pair that never matches pairs nothing.
    for (const IdentityPair& p : pairs) {
        const auto found = index.find(p.gtId);
        // Tracks skipped here keep paired false and the zeros they were created with.
        if (found == index.end() || p.truePositives == 0) continue;
        IdentityMatch& m = matches[found->second];
        m.paired = true;
        m.trackerId = p.trackerId;
        m.truePositives = p.truePositives;
    }
    return matches;
}

}  // namespace

ErrorEvents FindErrorEvents(const EvalSequence& sequence, const MatchRecord& record)
{
    ErrorEvents events;
    events.idSwitches = IdSwitches(sequence, record.clear);
    events.fragmentations = Fragmentations(sequence, record.clear);
    // With false the runs are those of tracker boxes, with true those of ground-truth boxes.
    for (const UnmatchedRun& r : UnmatchedRuns(sequence, record.clear, false)) {
        events.falsePositives.push_back(FalsePositiveRun{r.id, r.first, r.last, r.bestIou});
    }
    for (const UnmatchedRun& r : UnmatchedRuns(sequence, record.clear, true)) {
        // An IoU above 0 means that some tracker box overlapped during the run, and bestOtherId
        // then names it.
        const bool covered = r.bestIou > 0;
        events.misses.push_back(
            MissedRun{r.id, r.first, r.last, r.bestIou, covered, covered ? r.bestOtherId : 0});
    }
    events.identity = IdentityMatches(sequence, record.identity);
    return events;
}

ErrorEventTotals SumErrorEvents(const ErrorEvents& events)
{
    ErrorEventTotals totals;
    totals.idSwitches = static_cast<long>(events.idSwitches.size());
    totals.fragmentations = static_cast<long>(events.fragmentations.size());
    for (const FalsePositiveRun& r : events.falsePositives)
        totals.falsePositives += r.lastFrame - r.firstFrame + 1;
    for (const MissedRun& r : events.misses) totals.misses += r.lastFrame - r.firstFrame + 1;
    for (const IdentityMatch& m : events.identity) totals.idTruePositives += m.truePositives;
    return totals;
}

}  // namespace veduz_tools
