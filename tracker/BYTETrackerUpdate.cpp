// One frame of a class's tracker: three association passes, new tracks, and
// the rebuilding of the member lists.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "BYTETracker.h"
#include "FloatToInt.h"
#include "Logger.h"
#include "ScopeTimer.h"
#include "SecureMemory.h"
#include "TrackDebugLog.h"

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
    for (int c = 0; c < 4; ++c) entry.box[c] = FloatToIntTowardZero(track.boxTlbr[c]);
    entry.score = track.conf;
}

void LogMatch(int detectLine, int trackLine, bool trackIdForm, int frameId, const STrack& det,
              const STrack& track)
{
    VRL::LogDebug(kTag,
                  "[%-13.13s, %3d] detectInfo_of_matches: [frameId: %d], [conf: %f], "
                  "[index: %f, %f, %f, %f]",
                  kFunc, detectLine, frameId, static_cast<double>(det.conf),
                  static_cast<double>(det.boxTlbr[0]), static_cast<double>(det.boxTlbr[1]),
                  static_cast<double>(det.boxTlbr[2]), static_cast<double>(det.boxTlbr[3]));
    const double conf = static_cast<double>(track.conf);
    const double x1 = static_cast<double>(track.boxTlbr[0]);
    const double y1 = static_cast<double>(track.boxTlbr[1]);
    const double x2 = static_cast<double>(track.boxTlbr[2]);
    const double y2 = static_cast<double>(track.boxTlbr[3]);
    if (trackIdForm) {
        VRL::LogDebug(kTag,
                      "[%-13.13s, %3d] trackInfo_of_matches: [frameId: %d], [trackId: %d],  "
                      "[conf: %f], [index: %f, %f, %f, %f]",
                      kFunc, trackLine, frameId, track.trackId, conf, x1, y1, x2, y2);
    } else {
        VRL::LogDebug(kTag,
                      "[%-13.13s, %3d] trackInfo_of_matches: [frameId: %d], [id: %d],  "
                      "[conf: %f], [index: %f, %f, %f, %f]",
                      kFunc, trackLine, frameId, track.trackId, conf, x1, y1, x2, y2);
    }
}

// The detection's attributes as a track carries them; keypoints only for
// the human tracker. 0, or the code of the failed keypoint copy.
int CarriedObjectInfo(const MotObjectInfo& d, bool isHuman, ObjectInfo& info)
{
    std::memset(&info, 0, sizeof info);
    info.label = d.label;
    info.id = d.id;
    info.mass = d.mass;
    info.headCenter = d.headCenter;
    info.extra = d.extra;
    if (!isHuman) return 0;
    return memcpy_s(info.kypts, sizeof info.kypts, d.kypts, sizeof d.kypts);
}

}  // namespace

std::vector<STrack> BYTETracker::Update(const std::vector<MotObjectInfo>& objects,
                                        AssociationRecord* record, bool isHuman, int label)
{
    Update(objects, record, isHuman, label, work.output);
    std::vector<STrack> output_stracks;
    output_stracks.reserve(work.output.size());
    for (const STrack* track : work.output) output_stracks.push_back(*track);
    return output_stracks;
}

void BYTETracker::Update(const std::vector<MotObjectInfo>& objects, AssociationRecord* record,
                         bool isHuman, int label, std::vector<const STrack*>& output_stracks)
{
    ScopeTimer timer(kTag, TIME_UNIT_MS, false);
    timer.Start(kFunc);
    ++frameId;
    output_stracks.clear();
    if (!mHungarianAlgorithm) {
        VRL::LogError(kTag, "[%-13.13s, %3d] mHungarianAlgorithm is null, Init first", kFunc, 72);
        return;
    }

    if (BuildDetections(objects, isHuman, label) != 0) return;
    SplitTrackedStracks();
    if (FirstAssociation(record) != 0) return;
    SecondAssociation(record);
    FinalAssociation(record);
    InitNewStracks();
    UpdateState(output_stracks);

    if (VRL::DebugLogOn()) {
        VRL::LogDebug(kTag,
                      "[%-13.13s, %3d] =====================Update state end====================",
                      kFunc, 590);
        LogCountLine(591, "output_stracks_num", output_stracks.size());
        LogTrackLines(593, "output_stracks[i]", frameId, output_stracks);
    }
    timer.Stop();
    LogOutput(output_stracks);
}

int BYTETracker::BuildDetections(const std::vector<MotObjectInfo>& objects, bool isHuman, int label)
{
    work.detections.clear();
    work.detectionsLow.clear();
    const bool debug = VRL::DebugLogOn();
    if (debug) {
        VRL::LogDebug(kTag, "[%-13.13s, %3d] objects.size() of MOT input: %d", kFunc, 84,
                      static_cast<int>(objects.size()));
    }
    for (const MotObjectInfo& d : objects) {
        const std::array<int, 4> outDet = {d.left, d.top, d.right, d.bottom};
        if (debug) {
            VRL::LogDebug(kTag, "[%-13.13s, %3d] det: %d, %d, %d, %d", kFunc, 89, outDet[0],
                          outDet[1], outDet[2], outDet[3]);
        }
        std::array<float, 4> corners = {
            static_cast<float>(outDet[0]), static_cast<float>(outDet[1]),
            static_cast<float>(outDet[2]), static_cast<float>(outDet[3])};
        ObjectInfo info;
        if (CarriedObjectInfo(d, isHuman, info) != 0) {
            VRL::LogError(kTag, "[%-13.13s, %3d] humanKypts memecpy fail!!!!", kFunc, 99);
            return -1;
        }
        const float conf = d.conf;
        if (debug) {
            VRL::LogDebug(kTag, "[%-13.13s, %3d] detection score: %f", kFunc, 103,
                          static_cast<double>(conf));
        }
        const std::array<float, 4> tlwh = STrack::BoxFromCorners(corners);
        // A score that is not a number is not high.
        const bool high = conf >= splitThresh;
        std::vector<STrack>& list = high ? work.detections : work.detectionsLow;
        list.emplace_back(tlwh, info, label, outDet, conf);
        if (!debug) continue;
        VRL::LogDebug(kTag,
                      high
                          ? "[%-13.13s, %3d] highScore_objectInfo_input: %f, %f, %f, %f, %f, id: %d"
                          : "[%-13.13s, %3d] lowScore_objectInfo_input: %f, %f, %f, %f, %f, id: %d",
                      kFunc, high ? 110 : 114, static_cast<double>(conf),
                      static_cast<double>(tlwh[0]), static_cast<double>(tlwh[1]),
                      static_cast<double>(tlwh[2]), static_cast<double>(tlwh[3]), info.id);
    }
    return 0;
}

void BYTETracker::SplitTrackedStracks()
{
    work.trackedStracks.clear();
    work.unconfirmed.clear();
    const bool debug = VRL::DebugLogOn();
    if (debug) LogCountLine(121, "tracked_stracks_num_input", work.trackedStracks.size());
    for (STrack& track : trackedStracks) {
        (track.is_activated ? work.trackedStracks : work.unconfirmed).push_back(&track);
    }
    if (!debug) return;
    LogCountLine(129, "unconfirmed_stracks_num", work.unconfirmed.size());
    LogTrackLines(131, "unconfirmed[i]", frameId, work.unconfirmed);
    LogCountLine(135, "tracked_stracks_num", work.trackedStracks.size());
    LogTrackLines(137, "trackedStracks[i]", frameId, work.trackedStracks);
    LogCountLine(141, "this_lostStracks_num", lostStracks.size());
    LogTrackLines(143, "this_lostStracks[i]", frameId, lostStracks);
}

int BYTETracker::FirstAssociation(AssociationRecord* record)
{
    const bool debug = VRL::DebugLogOn();
    if (debug) {
        VRL::LogDebug(kTag,
                      "[%-13.13s, %3d] =========First association using high score dets=========",
                      kFunc, 150);
    }
    JointStracks(work.trackedStracks, lostStracks, work.strackPool);
    LogTrackLines(153, "strackPool[i]", frameId, work.strackPool);
    STrack::PredictAll(work.strackPool, kalmanFilter);

    if (debug) VRL::LogDebug(kTag, "[%-13.13s, %3d] IoU_dist_firstAssociation", kFunc, 160);
    int rows = 0;
    int cols = 0;
    work.dists.Clear();
    IouDistance(work.strackPool, work.detections, work.dists, rows, cols);
    LogDistanceLines(165, work.dists);
    work.matches.clear();
    work.uTrack.clear();
    work.uDetection.clear();
    LinearAssignment(work.dists, rows, cols, work.matches, work.uTrack, work.uDetection);
    if (work.matches.size() > static_cast<std::size_t>(MOT_MAX_OBJECT_NUM)) {
        VRL::LogError(kTag, "[%-13.13s, %3d] MOT_MAX_OBJECT_NUM < matches.size() = %d ", kFunc, 189,
                      static_cast<int>(work.matches.size()));
        return -1;
    }

    work.activatedStracks.clear();
    work.refindStracks.clear();
    AssociationEntry* section = record != nullptr ? record->firstAssociation : nullptr;
    for (std::size_t k = 0; k < work.matches.size(); ++k) {
        STrack& track = *work.strackPool[static_cast<std::size_t>(work.matches[k][0])];
        const STrack& det = work.detections[static_cast<std::size_t>(work.matches[k][1])];
        NoteMatch(section, k, track);
        if (debug) LogMatch(203, 206, true, frameId, det, track);
        ApplyMatch(track, det);
    }
    if (record != nullptr) record->firstMatchCount = static_cast<int32_t>(work.matches.size());

    if (!debug) return 0;
    LogCountLine(222, "matches_num_after_firstAssosication", work.matches.size());
    LogCountLine(223, "u_detection_num_after_firstAssosication", work.uDetection.size());
    LogTrackLines(225, "detections[uDetection[i]]", frameId, work.detections, work.uDetection);
    LogCountLine(228, "uTrack_num_after_firstAssosication", work.uTrack.size());
    LogTrackLines(230, "strackPool[uTrack[i]]", frameId, work.strackPool, work.uTrack);
    LogCountLine(233, "activatedStracks_num_after_firstAssosication", work.activatedStracks.size());
    LogTrackLines(235, "activatedStracks[i]", frameId, work.activatedStracks);
    LogCountLine(238, "refindStracks_num_after_firstAssosication", work.refindStracks.size());
    LogTrackLines(240, "refindStracks[i]", frameId, work.refindStracks);
    return 0;
}

void BYTETracker::ApplyMatch(STrack& track, const STrack& det)
{
    if (track.state == Tracked) {
        track.Update(det, frameId, det.outDet);
        work.activatedStracks.push_back(&track);
    } else {
        track.Reactivate(det, frameId, det.outDet, false);
        work.refindStracks.push_back(&track);
    }
}

void BYTETracker::SecondAssociation(AssociationRecord* record)
{
    const bool debug = VRL::DebugLogOn();
    if (debug) {
        VRL::LogDebug(kTag,
                      "[%-13.13s, %3d] =========Second association using low score dets=========",
                      kFunc, 246);
    }
    work.detections_cp.clear();
    for (int index : work.uDetection) {
        const STrack& det = work.detections[static_cast<std::size_t>(index)];
        work.detections_cp.push_back(det);
        if (!debug) continue;
        VRL::LogDebug(kTag,
                      "[%-13.13s, %3d] detections_cp[i] - uDetection of first association: "
                      "[frameId: %d], [trackId: %d], [conf: %f], [index: %f, %f, %f, %f]",
                      kFunc, 251, frameId, det.trackId, static_cast<double>(det.conf),
                      static_cast<double>(det.boxTlbr[0]), static_cast<double>(det.boxTlbr[1]),
                      static_cast<double>(det.boxTlbr[2]), static_cast<double>(det.boxTlbr[3]));
    }
    // The low-score detections are not needed on their own after this.
    work.detections.swap(work.detectionsLow);

    work.rTrackedStracks.clear();
    for (int index : work.uTrack) {
        STrack* track = work.strackPool[static_cast<std::size_t>(index)];
        if (track->state != Tracked) continue;
        work.rTrackedStracks.push_back(track);
        if (debug) LogTrackLine(266, "rTrackedStracks[i]", frameId, *track);
    }

    work.dists.Clear();
    if (debug) VRL::LogDebug(kTag, "[%-13.13s, %3d] IoU_dist_secondAssociation", kFunc, 272);
    int rows = 0;
    int cols = 0;
    IouDistance(work.rTrackedStracks, work.detections, work.dists, rows, cols);
    LogDistanceLines(277, work.dists);
    work.matches.clear();
    work.uTrack.clear();
    work.uDetection.clear();
    LinearAssignment(work.dists, rows, cols, work.matches, work.uTrack, work.uDetection);

    AssociationEntry* section = record != nullptr ? record->secondAssociation : nullptr;
    for (std::size_t k = 0; k < work.matches.size(); ++k) {
        STrack& track = *work.rTrackedStracks[static_cast<std::size_t>(work.matches[k][0])];
        const STrack& det = work.detections[static_cast<std::size_t>(work.matches[k][1])];
        NoteMatch(section, k, track);
        if (debug) LogMatch(292, 295, false, frameId, det, track);
        ApplyMatch(track, det);
    }
    if (record != nullptr) record->secondMatchCount = static_cast<int32_t>(work.matches.size());

    work.lostStracks.clear();
    for (int index : work.uTrack) {
        STrack& track = *work.rTrackedStracks[static_cast<std::size_t>(index)];
        if (track.state == Lost) continue;
        track.SetLost();
        work.lostStracks.push_back(track);
    }

    if (!debug) return;
    LogCountLine(322, "matches_num_after_secondAssosication", work.matches.size());
    LogCountLine(323, "u_detection_num_after_secondAssosication", work.uDetection.size());
    LogTrackLines(325, "detections[uDetection[i]]", frameId, work.detections, work.uDetection);
    LogCountLine(328, "uTrack_num_after_secondAssosication", work.uTrack.size());
    LogTrackLines(330, "rTrackedStracks[uTrack[i]]", frameId, work.rTrackedStracks, work.uTrack);
    LogCountLine(333, "activatedStracks_num_after_secondAssosication",
                 work.activatedStracks.size());
    LogTrackLines(335, "activatedStracks[i]", frameId, work.activatedStracks);
    LogCountLine(338, "refindStracks_num_after_secondAssosication", work.refindStracks.size());
    LogTrackLines(340, "refindStracks[i]", frameId, work.refindStracks);
    LogCountLine(343, "lost_stracks_num_after_secondAssosication", work.lostStracks.size());
    LogTrackLines(345, "lostStracks[i]", frameId, work.lostStracks);
}

void BYTETracker::FinalAssociation(AssociationRecord* record)
{
    const bool debug = VRL::DebugLogOn();
    if (debug) {
        VRL::LogDebug(
            kTag, "[%-13.13s, %3d] =========Final association using low score dets=========", kFunc,
            351);
    }
    // detections_cp is not needed on its own after this.
    work.detections.swap(work.detections_cp);

    work.dists.Clear();
    if (debug) VRL::LogDebug(kTag, "[%-13.13s, %3d] IoU_dist_finalAssociation", kFunc, 357);
    int rows = 0;
    int cols = 0;
    IouDistance(work.unconfirmed, work.detections, work.dists, rows, cols);
    LogDistanceLines(362, work.dists);
    work.matches.clear();
    work.u_unconfirmed.clear();
    work.uDetection.clear();
    LinearAssignment(work.dists, rows, cols, work.matches, work.u_unconfirmed, work.uDetection);

    AssociationEntry* section = record != nullptr ? record->finalAssociation : nullptr;
    for (std::size_t k = 0; k < work.matches.size(); ++k) {
        STrack& track = *work.unconfirmed[static_cast<std::size_t>(work.matches[k][0])];
        const STrack& det = work.detections[static_cast<std::size_t>(work.matches[k][1])];
        track.Update(det, frameId, det.outDet);
        work.activatedStracks.push_back(&track);
        NoteMatch(section, k, track);
        if (debug) LogMatch(378, 381, false, frameId, det, track);
    }
    if (record != nullptr) record->finalMatchCount = static_cast<int32_t>(work.matches.size());

    work.removedStracks.clear();
    for (int index : work.u_unconfirmed) {
        STrack& track = *work.unconfirmed[static_cast<std::size_t>(index)];
        track.SetRemoved();
        work.removedStracks.push_back(track);
    }

    if (!debug) return;
    LogCountLine(394, "unconfirmed_stracks_num_before_finalAssosication", work.unconfirmed.size());
    LogTrackLines(396, "unconfirmed[i]", frameId, work.unconfirmed);
    LogCountLine(399, "matches_num_after_finalAssosication", work.matches.size());
    LogCountLine(400, "u_detection_num_after_finalAssosication", work.uDetection.size());
    LogTrackLines(402, "detections[uDetection[i]]", frameId, work.detections, work.uDetection);
    LogCountLine(405, "u_unconfirmed_num_after_finalAssosication", work.u_unconfirmed.size());
    LogTrackLines(407, "unconfirmed[u_unconfirmed[i]]", frameId, work.unconfirmed,
                  work.u_unconfirmed);
    LogCountLine(410, "removed_stracks_num_after_finalAssosication", work.removedStracks.size());
    LogTrackLines(412, "removedStracks[i]", frameId, work.removedStracks);
}

void BYTETracker::InitNewStracks()
{
    const bool debug = VRL::DebugLogOn();
    if (debug) {
        VRL::LogDebug(kTag,
                      "[%-13.13s, %3d] =========Init new stracks after all assosications=========",
                      kFunc, 418);
    }
    for (int index : work.uDetection) {
        STrack& track = work.detections[static_cast<std::size_t>(index)];
        if (debug) {
            VRL::LogDebug(kTag, "[%-13.13s, %3d] id: %d, track: %f, %f, %f, %f, conf: %f", kFunc,
                          422, track.trackId, static_cast<double>(track.boxTlbr[0]),
                          static_cast<double>(track.boxTlbr[1]),
                          static_cast<double>(track.boxTlbr[2]),
                          static_cast<double>(track.boxTlbr[3]), static_cast<double>(track.conf));
        }
        // Written so that a score that is not a number starts no track.
        if (!(track.conf >= highThresh)) {
            if (debug) {
                VRL::LogDebug(kTag, "[%-13.13s, %3d] detection->score < this->highThresh", kFunc,
                              426);
            }
            continue;
        }
        track.Activate(kalmanFilter, frameId);
        work.activatedStracks.push_back(&track);
    }
    if (!debug) return;
    LogCountLine(433, "activatedStracks_num_after_InitNewStracks", work.activatedStracks.size());
    LogTrackLines(435, "activatedStracks[i]", frameId, work.activatedStracks);
}

void BYTETracker::UpdateState(std::vector<const STrack*>& output_stracks)
{
    const bool debug = VRL::DebugLogOn();
    if (debug) {
        VRL::LogDebug(kTag,
                      "[%-13.13s, %3d] ====================Update state start===================",
                      kFunc, 441);
    }
    // Taken before the loops below change the member lists.
    CollectJoining();
    for (STrack& track : lostStracks) {
        // In 64 bits: frame numbers far apart cannot overflow.
        const int64_t sinceUpdate = static_cast<int64_t>(frameId) - track.GetFrameId();
        if (sinceUpdate <= maxTimeLost) continue;
        track.SetRemoved();
        work.removedStracks.push_back(track);
        if (debug) LogTrackLine(448, "removedStracks[i]", frameId, work.removedStracks.back());
    }

    // this->trackedStracks becomes tracked_stracks_swap, its tracks still
    // Tracked, in place; the unions then extend it in place.
    std::size_t swapSize = 0;
    for (std::size_t k = 0; k < trackedStracks.size(); ++k) {
        if (trackedStracks[k].state != Tracked) continue;
        if (swapSize != k) trackedStracks[swapSize] = trackedStracks[k];
        if (debug) LogTrackLine(456, "tracked_stracks_swap[i]", frameId, trackedStracks[swapSize]);
        ++swapSize;
    }
    trackedStracks.erase(trackedStracks.begin() + static_cast<std::ptrdiff_t>(swapSize),
                         trackedStracks.end());
    if (debug) LogCountLine(459, "tracked_stracks_swap_num", trackedStracks.size());

    trackedStracks.insert(trackedStracks.end(), work.joining.begin(), work.joining.end());
    LogTrackLines(466, "this->trackedStracks[i]", frameId, trackedStracks);
    if (debug) LogCountLine(469, "this->trackedStracks_num", trackedStracks.size());

    SubStracks(lostStracks, trackedStracks, work.rest);
    lostStracks.swap(work.rest);
    for (const STrack& track : work.lostStracks) {
        lostStracks.push_back(track);
        if (debug) LogTrackLine(476, "this->lostStracks[i]", frameId, track);
    }
    if (debug) LogCountLine(479, "this->lostStracks_num", lostStracks.size());

    SubStracks(lostStracks, removedStracks, work.rest);
    lostStracks.swap(work.rest);
    for (const STrack& track : work.removedStracks) {
        removedStracks.insert(
            std::upper_bound(removedStracks.begin(), removedStracks.end(), track.trackId),
            track.trackId);
        if (debug) LogTrackLine(486, "this->removedStracks[i]", frameId, track);
    }
    removedCount += work.removedStracks.size();

    RemoveDuplicateStracks(trackedStracks, lostStracks, trackedStracks, work.keptLost);
    LogTrackLines(491, "this->lostStracks[i]", frameId, lostStracks);
    if (debug) LogCountLine(494, "this->lostStracks_num", lostStracks.size());
    lostStracks.swap(work.keptLost);
    ForgetDeadRemovedIds();
    LogTrackLines(498, "this->trackedStracks[i]", frameId, trackedStracks);
    if (debug) LogCountLine(501, "this->trackedStracks_num", trackedStracks.size());

    output_stracks.reserve(trackedStracks.size());
    for (const STrack& track : trackedStracks) {
        if (track.is_activated) {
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
        VRL::LogDebug(kTag, "[%-13.13s, %3d] 11 head %d, %d, %f, mass: %d, %d, %f", kFunc, 600,
                      head.x, head.y, static_cast<double>(head.score), mass.x, mass.y,
                      static_cast<double>(mass.score));
    }
}

}  // namespace ZQCF
