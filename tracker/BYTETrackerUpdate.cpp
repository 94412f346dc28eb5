// One frame of a class's tracker: three association passes, new tracks, and
// the rebuilding of the member lists.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "diag/Logger.h"
#include "diag/ScopeTimer.h"
#include "diag/SecureMemory.h"
#include "math/FloatToInt.h"
#include "tracker/BYTETracker.h"
#include "tracker/TrackDebugLog.h"

namespace ZQCF {

namespace {

const char* const kTag = "BYTETracker";
const char* const kFunc = "Update";

// Entry k of an association's section: the matched track's box and score.
// Entries beyond the section are not written.
void NoteMatch(AssociationEntry* section, std::size_t k, const STrack& track)
{
    if (section == nullptr || k >= static_cast<std::size_t>(MOT_MAX_OBJECT_NUM)) return;
    AssociationEntry& entry = section[k];
    // The fraction is cut off toward zero, so 12.9 is noted as 12 and -0.5 as 0.
    for (int c = 0; c < 4; ++c) entry.box[c] = FloatToIntTowardZero(track.boxTlbr[c]);
    entry.score = track.conf;
}

void LogMatch(int detectLine, int trackLine, bool trackIdForm, int frameId, const STrack& det,
              const STrack& track)
{
    VRL_LOGD("detectInfo_of_matches: [frameId: %d], [conf: %f], [index: %f, %f, %f, %f]",
             detectLine, frameId, static_cast<double>(det.conf),
             static_cast<double>(det.boxTlbr[0]), static_cast<double>(det.boxTlbr[1]),
             static_cast<double>(det.boxTlbr[2]), static_cast<double>(det.boxTlbr[3]));
    const double conf = static_cast<double>(track.conf);
    const double x1 = static_cast<double>(track.boxTlbr[0]);
    const double y1 = static_cast<double>(track.boxTlbr[1]);
    const double x2 = static_cast<double>(track.boxTlbr[2]);
    const double y2 = static_cast<double>(track.boxTlbr[3]);
    if (trackIdForm) {
        VRL_LOGD(
            "trackInfo_of_matches: [frameId: %d], [trackId: %d],  [conf: %f], [index: %f, "
            "%f, %f, %f]",
            trackLine, frameId, track.trackId, conf, x1, y1, x2, y2);
    } else {
        VRL_LOGD(
            "trackInfo_of_matches: [frameId: %d], [id: %d],  [conf: %f], [index: %f, %f, "
            "%f, %f]",
            trackLine, frameId, track.trackId, conf, x1, y1, x2, y2);
    }
}

// Starts a debug section of the update: "=========<title>=========".
void LogBanner(int line, const char* banner)
{
    VRL_LOGD("%s", line, banner);
}

// The detection's attributes as a track carries them; keypoints only for
// the human tracker. 0, or the code of the failed keypoint copy.
int CarriedObjectInfo(const MotObjectInfo& d, bool isHuman, ObjectInfo& info)
{
    // Every byte is written: the packed record has no padding.
    info.label = d.label;
    info.id = d.id;
    info.mass = d.mass;
    info.headCenter = d.headCenter;
    info.extra = d.extra;
    if (!isHuman) {
        // The constructor used by BuildDetections leaves objectInfo unset, so the keypoints have
        // to be zeroed here; skipping them would leave indeterminate bytes in the track and in its
        // copies.
        std::memset(info.kypts, 0, sizeof info.kypts);
        return 0;
    }
    return memcpy_s(info.kypts, sizeof info.kypts, d.kypts, sizeof d.kypts);
}

}  // namespace

std::vector<STrack> BYTETracker::Update(const std::vector<MotObjectInfo>& objects,
                                        AssociationRecord* record, bool isHuman, int label)
{
    // The pointers collected in work.output refer to elements of the tracker's own list, which the
    // next frame rearranges, so the tracks are copied out before returning.
    Update(objects, record, isHuman, label, work.output);
    std::vector<STrack> output_stracks;
    output_stracks.reserve(work.output.size());
    for (const STrack* track : work.output) output_stracks.push_back(*track);
    return output_stracks;
}

void BYTETracker::Update(const std::vector<MotObjectInfo>& objects, AssociationRecord* record,
                         bool isHuman, int label, std::vector<const STrack*>& output_stracks)
{
    Update(objects.data(), objects.size(), record, isHuman, label, output_stracks);
}

// The steps hand their results on through work, so their order is fixed: each association leaves
// unmatched indexes that the next step turns into its own input, and only UpdateState rebuilds the
// member lists. Until then the work lists hold pointers into those members, which must not grow or
// shrink.
void BYTETracker::Update(const MotObjectInfo* objects, std::size_t count, AssociationRecord* record,
                         bool isHuman, int label, std::vector<const STrack*>& output_stracks)
{
    ScopeTimer timer(kTag, TIME_UNIT_MS, false);
    timer.Start(kFunc);
    // Advanced before any early return, so a frame that fails still counts toward the age of lost
    // tracks. The first call is frame 1, the one on which Activate confirms a track at once.
    ++frameId;
    // Cleared before the checks, so each early return below leaves the caller an empty list, not
    // the pointers of the previous frame.
    output_stracks.clear();
    if (!mHungarianAlgorithm) {
        VRL_LOGE("mHungarianAlgorithm is null, Init first", 72);
        return;
    }

    if (BuildDetections(objects, count, isHuman, label) != 0) return;
    SplitTrackedStracks();
    if (FirstAssociation(record) != 0) return;
    SecondAssociation(record);
    FinalAssociation(record);
    InitNewStracks();
    UpdateState(output_stracks);

    if (VRL::DebugLogOn()) {
        LogBanner(590, "=====================Update state end====================");
        LogSummary(frameId, {ListEntry(591, "output_stracks_num", 593, "output_stracks[i]",
                                       output_stracks)});
    }
    // Stopped before LogOutput, so that the time of its debug lines is not measured.
    timer.Stop();
    if (VRL::DebugLogOn()) LogOutput(output_stracks);
}

// Makes one New track per detection, in the high or the low list by score. Both lists are complete
// when this returns and must not grow later in the frame: highUnmatched and activatedStracks hold
// pointers to elements of the high list, which a reallocation would leave dangling.
int BYTETracker::BuildDetections(const MotObjectInfo* objects, std::size_t count, bool isHuman,
                                 int label)
{
    const bool debug = VRL::DebugLogOn();
    work.highDetections.clear();
    work.lowDetections.clear();
    VRL_LOGD("objects.size() of MOT input: %d", 84, static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const MotObjectInfo& d = objects[i];
        const std::array<int, 4> outDet = {d.left, d.top, d.right, d.bottom};
        VRL_LOGD("det: %d, %d, %d, %d", 89, outDet[0], outDet[1], outDet[2], outDet[3]);
        const std::array<float, 4> corners = {
            static_cast<float>(outDet[0]), static_cast<float>(outDet[1]),
            static_cast<float>(outDet[2]), static_cast<float>(outDet[3])};
        const float conf = d.conf;
        const std::array<float, 4> tlwh = STrack::BoxFromCorners(corners);
        // A score that is not a number is not high.
        const bool high = conf >= splitThresh;
        std::vector<STrack>& detections = high ? work.highDetections : work.lowDetections;
        // Made in place, the attributes then copied straight into it.
        STrack& det = detections.emplace_back(tlwh, label, outDet, conf);
        if (CarriedObjectInfo(d, isHuman, det.objectInfo) != 0) {
            // The element is only partly filled, so it is taken out again. The update ends here,
            // before a track has been predicted or corrected.
            detections.pop_back();
            VRL_LOGE("humanKypts memecpy fail!!!!", 99);
            return -1;
        }
        if (!debug) continue;
        VRL_LOGD("detection score: %f", 103, static_cast<double>(conf));
        det.LogCreation();
        const double x = static_cast<double>(tlwh[0]);
        const double y = static_cast<double>(tlwh[1]);
        const double w = static_cast<double>(tlwh[2]);
        const double h = static_cast<double>(tlwh[3]);
        if (high) {
            VRL_LOGD("highScore_objectInfo_input: %f, %f, %f, %f, %f, id: %d", 110,
                     static_cast<double>(conf), x, y, w, h, det.objectInfo.id);
        } else {
            VRL_LOGD("lowScore_objectInfo_input: %f, %f, %f, %f, %f, id: %d", 114,
                     static_cast<double>(conf), x, y, w, h, det.objectInfo.id);
        }
    }
    return 0;
}

// Sorts the held tracks into confirmed and not yet confirmed ones, as pointers. Whatever the
// passes do to a track through these pointers therefore changes the member list's own element, and
// UpdateState later finds the new states there.
void BYTETracker::SplitTrackedStracks()
{
    const bool debug = VRL::DebugLogOn();
    work.trackedStracks.clear();
    work.unconfirmed.clear();
    // Counted after the clearing, so always 0: a fixed line.
    LogCountLine(121, "tracked_stracks_num_input", work.trackedStracks.size());
    for (STrack& track : trackedStracks) {
        (track.is_activated ? work.trackedStracks : work.unconfirmed).push_back(&track);
    }
    if (!debug) return;
    LogSummary(
        frameId,
        {ListEntry(129, "unconfirmed_stracks_num", 131, "unconfirmed[i]", work.unconfirmed),
         ListEntry(135, "tracked_stracks_num", 137, "trackedStracks[i]", work.trackedStracks),
         ListEntry(141, "this_lostStracks_num", 143, "this_lostStracks[i]", lostStracks)});
}

// The matches and both unmatched lists hold positions in the two lists passed in, not track ids,
// so they mean something only together with these lists. As work.matches and work.uDetection are
// shared by the passes, each result has to be used before the next pass overwrites it.
template <typename Detections>
void BYTETracker::Associate(const std::vector<STrack*>& tracks, const Detections& detections,
                            int distanceLine, std::vector<int>& unmatchedTracks)
{
    int rows = 0;
    int cols = 0;
    // IouDistance leaves the matrix untouched when either list is empty; without this clearing,
    // the distances of an earlier pass would be taken for those of this one.
    work.dists.Clear();
    // The sizes are returned separately because with an empty list the matrix stays empty and
    // cannot tell how many tracks or detections there were.
    IouDistance(tracks, detections, work.dists, rows, cols);
    LogDistanceLines(distanceLine, work.dists);
    work.matches.clear();
    unmatchedTracks.clear();
    work.uDetection.clear();
    LinearAssignment(work.dists, rows, cols, work.matches, unmatchedTracks, work.uDetection);
}

template <typename Detections>
void BYTETracker::ApplyMatches(const std::vector<STrack*>& tracks, const Detections& detections,
                               const MatchPass& pass, AssociationEntry* section,
                               int32_t* matchCount)
{
    for (std::size_t k = 0; k < work.matches.size(); ++k) {
        // A match is a pair of positions, the track first and the detection second; {2, 0} joins
        // tracks[2] to detections[0].
        STrack& track = *tracks[static_cast<std::size_t>(work.matches[k][0])];
        const STrack& det = TrackOf(detections[static_cast<std::size_t>(work.matches[k][1])]);
        if (pass.confirm) {
            // With confirm set the correction comes first, so the section receives the corrected
            // box and the new score. Otherwise it receives those from before this match:
            // PredictAll does not refresh boxes, so the box is still the one of the track's last
            // refresh.
            track.Update(det, frameId, det.outDet);
            work.activatedStracks.push_back(&track);
        }
        // What is noted and logged is the track as it is at this point.
        NoteMatch(section, k, track);
        if (VRL::DebugLogOn()) {
            LogMatch(pass.detectLine, pass.trackLine, pass.trackIdForm, frameId, det, track);
        }
        if (!pass.confirm) ApplyMatch(track, det);
    }
    // Written even when nothing matched, so a record used again does not keep an old count. The
    // section's entries past the count are not cleared.
    if (matchCount != nullptr) *matchCount = static_cast<int32_t>(work.matches.size());
}

void BYTETracker::ApplyMatch(STrack& track, const STrack& det)
{
    if (track.state == Tracked) {
        track.Update(det, frameId, det.outDet);
        work.activatedStracks.push_back(&track);
    } else {
        // The false keeps the track's identifier: an object that was lost and found again goes on
        // under the same id. It is listed apart from the activated tracks because it still sits in
        // the lost list, and UpdateState has to move it over.
        track.Reactivate(det, frameId, det.outDet, false);
        work.refindStracks.push_back(&track);
    }
}

// Matches the high-score detections with the confirmed and the lost tracks together, so that a
// lost track can be revived here. The later passes leave lost tracks out.
int BYTETracker::FirstAssociation(AssociationRecord* record)
{
    LogBanner(150, "=========First association using high score dets=========");
    JointStracks(work.trackedStracks, lostStracks, work.strackPool);
    LogTrackLines(153, "strackPool[i]", frameId, work.strackPool);
    // The only prediction of the frame. The second pass takes its tracks from this pool and must
    // not predict them again; unconfirmed tracks are not in the pool and are matched without a
    // prediction.
    STrack::PredictAll(work.strackPool, kalmanFilter);

    VRL_LOGD("IoU_dist_firstAssociation", 160);
    Associate(work.strackPool, work.highDetections, 165, work.uTrack);
    if (work.matches.size() > static_cast<std::size_t>(MOT_MAX_OBJECT_NUM)) {
        VRL_LOGE("MOT_MAX_OBJECT_NUM < matches.size() = %d ", 189,
                 static_cast<int>(work.matches.size()));
        // Left before a match is applied: the pooled tracks have been predicted, but none has been
        // corrected and no section of the record has been written.
        return -1;
    }
    // Emptied in this pass alone. The later passes and InitNewStracks append to these lists, and
    // UpdateState reads the total, so clearing them again further on would lose tracks matched
    // earlier.
    work.activatedStracks.clear();
    work.refindStracks.clear();
    ApplyMatches(work.strackPool, work.highDetections, {false, 203, 206, true},
                 record != nullptr ? record->firstAssociation : nullptr,
                 record != nullptr ? &record->firstMatchCount : nullptr);

    if (!VRL::DebugLogOn()) return 0;
    LogSummary(frameId,
               {{222, "matches_num_after_firstAssosication", work.matches.size()},
                ListEntry(223, "u_detection_num_after_firstAssosication", 225,
                          "detections[uDetection[i]]", {work.highDetections, work.uDetection}),
                ListEntry(228, "uTrack_num_after_firstAssosication", 230, "strackPool[uTrack[i]]",
                          {work.strackPool, work.uTrack}),
                ListEntry(233, "activatedStracks_num_after_firstAssosication", 235,
                          "activatedStracks[i]", work.activatedStracks),
                ListEntry(238, "refindStracks_num_after_firstAssosication", 240, "refindStracks[i]",
                          work.refindStracks)});
    return 0;
}

// Gives the tracks that found no high-score detection a second chance with the low-score ones,
// then marks those still unmatched as lost. Low-score detections can only keep a track going:
// those left over here are dropped and never start one.
void BYTETracker::SecondAssociation(AssociationRecord* record)
{
    const bool debug = VRL::DebugLogOn();
    LogBanner(246, "=========Second association using low score dets=========");
    // The unmatched high-score detections are saved as pointers first, because the Associate call
    // below overwrites work.uDetection with positions in the low-score list.
    work.highUnmatched.clear();
    for (int index : work.uDetection) {
        STrack& det = work.highDetections[static_cast<std::size_t>(index)];
        work.highUnmatched.push_back(&det);
        VRL_LOGD(
            "detections_cp[i] - uDetection of first association: [frameId: %d], [trackId: "
            "%d], [conf: %f], [index: %f, %f, %f, %f]",
            251, frameId, det.trackId, static_cast<double>(det.conf),
            static_cast<double>(det.boxTlbr[0]), static_cast<double>(det.boxTlbr[1]),
            static_cast<double>(det.boxTlbr[2]), static_cast<double>(det.boxTlbr[3]));
    }

    work.rTrackedStracks.clear();
    for (int index : work.uTrack) {
        STrack* track = work.strackPool[static_cast<std::size_t>(index)];
        // A lost track is not revived by a low-score detection; it stays in the lost list and ages
        // on.
        if (track->state != Tracked) continue;
        work.rTrackedStracks.push_back(track);
        LogTrackLine(266, "rTrackedStracks[i]", frameId, *track);
    }

    VRL_LOGD("IoU_dist_secondAssociation", 272);
    // From this call on, work.uTrack holds positions in rTrackedStracks, no longer in strackPool.
    // The loop above has to be finished with the old positions by now.
    Associate(work.rTrackedStracks, work.lowDetections, 277, work.uTrack);
    ApplyMatches(work.rTrackedStracks, work.lowDetections, {false, 292, 295, false},
                 record != nullptr ? record->secondAssociation : nullptr,
                 record != nullptr ? &record->secondMatchCount : nullptr);

    work.lostStracks.clear();
    for (int index : work.uTrack) {
        STrack& track = *work.rTrackedStracks[static_cast<std::size_t>(index)];
        if (track.state == Lost) continue;
        track.SetLost();
        // Stored as a copy, made after the state is set, because UpdateState drops the original
        // from the tracked list and the lost list then needs a track of its own.
        work.lostStracks.push_back(track);
    }

    if (!debug) return;
    LogSummary(frameId,
               {{322, "matches_num_after_secondAssosication", work.matches.size()},
                ListEntry(323, "u_detection_num_after_secondAssosication", 325,
                          "detections[uDetection[i]]", {work.lowDetections, work.uDetection}),
                ListEntry(328, "uTrack_num_after_secondAssosication", 330,
                          "rTrackedStracks[uTrack[i]]", {work.rTrackedStracks, work.uTrack}),
                ListEntry(333, "activatedStracks_num_after_secondAssosication", 335,
                          "activatedStracks[i]", work.activatedStracks),
                ListEntry(338, "refindStracks_num_after_secondAssosication", 340,
                          "refindStracks[i]", work.refindStracks),
                ListEntry(343, "lost_stracks_num_after_secondAssosication", 345, "lostStracks[i]",
                          work.lostStracks)});
}

// Matches the tracks not yet confirmed with the high-score detections the first pass left over. A
// match confirms the track, and a miss removes it, so a track started after frame 1 has to be
// matched in the next frame that gets this far, or it is gone without having been output.
void BYTETracker::FinalAssociation(AssociationRecord* record)
{
    LogBanner(351, "=========Final association using low score dets=========");
    VRL_LOGD("IoU_dist_finalAssociation", 357);
    Associate(work.unconfirmed, work.highUnmatched, 362, work.u_unconfirmed);
    ApplyMatches(work.unconfirmed, work.highUnmatched, {true, 378, 381, false},
                 record != nullptr ? record->finalAssociation : nullptr,
                 record != nullptr ? &record->finalMatchCount : nullptr);

    work.removedStracks.clear();
    for (int index : work.u_unconfirmed) {
        STrack& track = *work.unconfirmed[static_cast<std::size_t>(index)];
        // Unlike a confirmed track, this one does not pass through the lost list. With the state
        // changed, UpdateState no longer keeps it in the tracked list.
        track.SetRemoved();
        work.removedStracks.push_back(track);
    }

    if (!VRL::DebugLogOn()) return;
    LogSummary(frameId,
               {ListEntry(394, "unconfirmed_stracks_num_before_finalAssosication", 396,
                          "unconfirmed[i]", work.unconfirmed),
                {399, "matches_num_after_finalAssosication", work.matches.size()},
                ListEntry(400, "u_detection_num_after_finalAssosication", 402,
                          "detections[uDetection[i]]", {work.highUnmatched, work.uDetection}),
                ListEntry(405, "u_unconfirmed_num_after_finalAssosication", 407,
                          "unconfirmed[u_unconfirmed[i]]", {work.unconfirmed, work.u_unconfirmed}),
                ListEntry(410, "removed_stracks_num_after_finalAssosication", 412,
                          "removedStracks[i]", work.removedStracks)});
}

void BYTETracker::InitNewStracks()
{
    LogBanner(418, "=========Init new stracks after all assosications=========");
    // These are positions in highUnmatched, from the final pass, not in highDetections. If the
    // first pass leaves detections 0 and 2, highUnmatched points to those two; a final uDetection
    // of {1} then means detection 2.
    for (int index : work.uDetection) {
        STrack& track = *work.highUnmatched[static_cast<std::size_t>(index)];
        VRL_LOGD("id: %d, track: %f, %f, %f, %f, conf: %f", 422, track.trackId,
                 static_cast<double>(track.boxTlbr[0]), static_cast<double>(track.boxTlbr[1]),
                 static_cast<double>(track.boxTlbr[2]), static_cast<double>(track.boxTlbr[3]),
                 static_cast<double>(track.conf));
        // Written so that a score that is not a number starts no track.
        if (!(track.conf >= highThresh)) {
            VRL_LOGD("detection->score < this->highThresh", 426);
            // With the constructor's thresholds, a score of 0.42 reaches 0.4 and could be matched
            // as a high-score detection, but it is below 0.45 and so starts no track.
            continue;
        }
        // The detection itself becomes the track, in place in work.highDetections. The tracked
        // list gets its copy in UpdateState, before the next frame clears that storage. Except on
        // frame 1 it stays unconfirmed for now and is not output.
        track.Activate(kalmanFilter, frameId);
        work.activatedStracks.push_back(&track);
    }
    if (!VRL::DebugLogOn()) return;
    LogSummary(frameId, {ListEntry(433, "activatedStracks_num_after_InitNewStracks", 435,
                                   "activatedStracks[i]", work.activatedStracks)});
}

// Rebuilds the member lists from the states the passes have set. The order matters: lost tracks
// are aged first, then the tracked list is completed, since the lost list is reduced by its ids,
// and duplicates are looked for once both lists are filled. Pointers for the caller are taken
// last, when the tracked list no longer changes.
void BYTETracker::UpdateState(std::vector<const STrack*>& output_stracks)
{
    const bool debug = VRL::DebugLogOn();
    LogBanner(441, "====================Update state start===================");
    // Taken before the loops below change the member lists.
    CollectJoining();
    for (STrack& track : lostStracks) {
        // In 64 bits: frame numbers far apart cannot overflow.
        const int64_t sinceUpdate = static_cast<int64_t>(frameId) - track.GetFrameId();
        // With a limit of 30, a track last matched in frame 100 is kept through frame 130 and
        // removed in frame 131. A track re-found in this frame is still in this list, but carries
        // the current frame number and so has age 0.
        if (sinceUpdate <= maxTimeLost) continue;
        track.SetRemoved();
        work.removedStracks.push_back(track);
        LogTrackLine(448, "removedStracks[i]", frameId, work.removedStracks.back());
    }

    // this->trackedStracks becomes tracked_stracks_swap, its tracks still
    // Tracked, in place; the unions then extend it in place.
    std::size_t swapSize = 0;
    for (std::size_t k = 0; k < trackedStracks.size(); ++k) {
        if (trackedStracks[k].state != Tracked) continue;
        // Closes the gaps while keeping the order: with the states Tracked, Lost, Tracked, the
        // third element is copied to position 1 and the tail is erased. Pointers into this list
        // taken earlier in the frame may now refer to another track, so they must not be used from
        // here on.
        if (swapSize != k) trackedStracks[swapSize] = trackedStracks[k];
        LogTrackLine(456, "tracked_stracks_swap[i]", frameId, trackedStracks[swapSize]);
        ++swapSize;
    }
    trackedStracks.erase(trackedStracks.begin() + static_cast<std::ptrdiff_t>(swapSize),
                         trackedStracks.end());
    LogCountLine(459, "tracked_stracks_swap_num", trackedStracks.size());

    // The new and re-found tracks still live in the detection or lost list, and are copied in
    // here. The insertion may move the whole list in memory.
    trackedStracks.insert(trackedStracks.end(), work.joining.begin(), work.joining.end());
    LogTrackLines(466, "this->trackedStracks[i]", frameId, trackedStracks);
    LogCountLine(469, "this->trackedStracks_num", trackedStracks.size());

    // Takes the re-found tracks out of the lost list, as their ids are now in the tracked list.
    // This frame's newly lost tracks are added afterwards.
    SubStracks(lostStracks, trackedStracks, lostStracks);
    for (const STrack& track : work.lostStracks) {
        lostStracks.push_back(track);
        LogTrackLine(476, "this->lostStracks[i]", frameId, track);
    }
    LogCountLine(479, "this->lostStracks_num", lostStracks.size());

    // Uses the ids removed in earlier frames, as those of this frame are added just below. A track
    // that timed out now therefore stays in the lost list until the next frame, where it can still
    // be re-found.
    SubStracks(lostStracks, removedStracks, lostStracks);
    for (const STrack& track : work.removedStracks) {
        // Inserting at the upper bound keeps the ids ascending, which the subtraction above relies
        // on, and puts a repeated id after its equals.
        removedStracks.insert(
            std::upper_bound(removedStracks.begin(), removedStracks.end(), track.trackId),
            track.trackId);
        LogTrackLine(486, "this->removedStracks[i]", frameId, track);
    }
    removedCount += work.removedStracks.size();

    // Both lists filtered in place; the lost list is logged before its
    // duplicates go.
    // Usually no pair is close, and both lists stay as they are.
    const bool duplicates = MarkDuplicateStracks(trackedStracks, lostStracks);
    // The marks go by position, so each list must still be as it was when marked. That is why the
    // lost list is only logged, not changed, before its own filtering below.
    if (duplicates) KeepUnmarked(trackedStracks, work.markedA, trackedStracks);
    LogTrackLines(491, "this->lostStracks[i]", frameId, lostStracks);
    LogCountLine(494, "this->lostStracks_num", lostStracks.size());
    if (duplicates) KeepUnmarked(lostStracks, work.markedB, lostStracks);
    // Run after the duplicates are gone, so that an id carried only by a dropped duplicate is
    // forgotten too.
    ForgetDeadRemovedIds();
    LogTrackLines(498, "this->trackedStracks[i]", frameId, trackedStracks);
    LogCountLine(501, "this->trackedStracks_num", trackedStracks.size());

    output_stracks.reserve(trackedStracks.size());
    for (const STrack& track : trackedStracks) {
        if (track.is_activated) {
            // The address of the element in the member list. A track unmatched in this frame is
            // Lost or Removed by now and has left the list, so a confirmed track found here was
            // matched or started in this frame.
            output_stracks.push_back(&track);
        } else if (debug) {
            LogTrackLine(508, "unactivated_track", frameId, track);
        }
    }
}

void BYTETracker::LogOutput(const std::vector<const STrack*>& output_stracks) const
{
    if (!VRL::DebugLogOn()) return;
    for (const STrack* track : output_stracks) {
        const ObjectInfo& info = track->objectInfo;
        const MotPoint head = info.headCenter;
        const MotPoint mass = info.mass;
        VRL_LOGD("11 head %d, %d, %f, mass: %d, %d, %f", 600, head.x, head.y,
                 static_cast<double>(head.score), mass.x, mass.y, static_cast<double>(mass.score));
    }
}

}  // namespace ZQCF
