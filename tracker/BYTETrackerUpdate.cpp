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

using VRL::DebugLines;

const char* const kTag = "BYTETracker";
const char* const kFunc = "Update";

// A pass's part of the association record: its section and its match
// count, both null when the update is given no record.
struct PassRecord {
    AssociationEntry* section = nullptr;
    int32_t* matchCount = nullptr;
};

PassRecord RecordOf(AssociationRecord* record, AssociationPass pass)
{
    if (record == nullptr) return {};
    switch (pass) {
        case AssociationPass::First:
            return {record->firstAssociation, &record->firstMatchCount};
        case AssociationPass::Second:
            return {record->secondAssociation, &record->secondMatchCount};
        case AssociationPass::Final:
            return {record->finalAssociation, &record->finalMatchCount};
    }
    return {};
}

// Entry k of the pass's section: the matched track's box and score.
// Entries beyond the section are not written.
void NoteMatch(const PassRecord& record, std::size_t k, const STrack& track)
{
    if (record.section == nullptr || k >= static_cast<std::size_t>(MOT_MAX_OBJECT_NUM)) return;
    AssociationEntry& entry = record.section[k];
    for (int c = 0; c < 4; ++c) entry.box[c] = FloatToIntTowardZero(track.boxTlbr[c]);
    entry.score = track.conf;
}

void NoteMatchCount(const PassRecord& record, std::size_t count)
{
    if (record.matchCount != nullptr) *record.matchCount = static_cast<int32_t>(count);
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

void BYTETracker::Update(const MotObjectInfo* objects, std::size_t count, AssociationRecord* record,
                         bool isHuman, int label, std::vector<const STrack*>& output_stracks)
{
    ScopeTimer timer(kTag, TIME_UNIT_MS, false);
    timer.Start(kFunc);
    ++frameId;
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

    DebugLines(PrintUpdateEnd, frameId, trackedStracks, output_stracks);
    timer.Stop();
    DebugLines(PrintOutput, output_stracks);
}

int BYTETracker::BuildDetections(const MotObjectInfo* objects, std::size_t count, bool isHuman,
                                 int label)
{
    work.highDetections.clear();
    work.lowDetections.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const MotObjectInfo& d = objects[i];
        const std::array<int, 4> outDet = {d.left, d.top, d.right, d.bottom};
        const std::array<float, 4> corners = {
            static_cast<float>(outDet[0]), static_cast<float>(outDet[1]),
            static_cast<float>(outDet[2]), static_cast<float>(outDet[3])};
        const std::array<float, 4> tlwh = STrack::BoxFromCorners(corners);
        // Copied first: the packed field cannot be bound to a reference.
        const float conf = d.conf;
        std::vector<STrack>& detections =
            ScoreReaches(conf, splitThresh) ? work.highDetections : work.lowDetections;
        // Made in place, the attributes then copied straight into it.
        STrack& det = detections.emplace_back(tlwh, label, outDet, conf);
        if (CarriedObjectInfo(d, isHuman, det.objectInfo) != 0) {
            detections.pop_back();
            DebugLines(PrintDetections, objects, count, i, work, splitThresh);
            VRL_LOGE("humanKypts memecpy fail!!!!", 99);
            return -1;
        }
    }
    DebugLines(PrintDetections, objects, count, count, work, splitThresh);
    return 0;
}

void BYTETracker::SplitTrackedStracks()
{
    work.trackedStracks.clear();
    work.unconfirmed.clear();
    for (STrack& track : trackedStracks) {
        (track.is_activated ? work.trackedStracks : work.unconfirmed).push_back(&track);
    }
    DebugLines(PrintSplit, frameId, work, lostStracks);
}

template <typename Detections>
void BYTETracker::Associate(const std::vector<STrack*>& tracks, const Detections& detections,
                            AssociationPass pass, std::vector<int>& unmatchedTracks)
{
    int rows = 0;
    int cols = 0;
    work.dists.Clear();
    IouDistance(tracks, detections, work.dists, rows, cols);
    DebugLines(PrintDistances, pass, work.dists);
    work.matches.clear();
    unmatchedTracks.clear();
    work.uDetection.clear();
    LinearAssignment(work.dists, rows, cols, work.matches, unmatchedTracks, work.uDetection);
}

template <typename Detections>
void BYTETracker::ApplyMatches(const std::vector<STrack*>& tracks, const Detections& detections,
                               AssociationPass pass, AssociationRecord* record)
{
    // Each match is noted and logged as its track stood before it.
    const PassRecord noted = RecordOf(record, pass);
    DebugLines(PrintMatches, pass, frameId, tracks, detections, work.matches);
    for (std::size_t k = 0; k < work.matches.size(); ++k) {
        STrack& track = *tracks[static_cast<std::size_t>(work.matches[k][0])];
        const STrack& det = TrackOf(detections[static_cast<std::size_t>(work.matches[k][1])]);
        NoteMatch(noted, k, track);
        if (track.state == Tracked) {
            track.Update(det, frameId, det.outDet);
            work.activatedStracks.push_back(&track);
        } else {
            track.Reactivate(det, frameId, det.outDet, false);
            work.refindStracks.push_back(&track);
        }
    }
    NoteMatchCount(noted, work.matches.size());
}

template <typename Detections>
void BYTETracker::ConfirmMatches(const std::vector<STrack*>& tracks, const Detections& detections,
                                 AssociationPass pass, AssociationRecord* record)
{
    // Each match is noted and logged as its update left the track.
    const PassRecord noted = RecordOf(record, pass);
    for (std::size_t k = 0; k < work.matches.size(); ++k) {
        STrack& track = *tracks[static_cast<std::size_t>(work.matches[k][0])];
        const STrack& det = TrackOf(detections[static_cast<std::size_t>(work.matches[k][1])]);
        track.Update(det, frameId, det.outDet);
        work.activatedStracks.push_back(&track);
        NoteMatch(noted, k, track);
    }
    DebugLines(PrintMatches, pass, frameId, tracks, detections, work.matches);
    NoteMatchCount(noted, work.matches.size());
}

int BYTETracker::FirstAssociation(AssociationRecord* record)
{
    JointStracks(work.trackedStracks, lostStracks, work.strackPool);
    DebugLines(PrintFirstAssociationStart, frameId, work);
    STrack::PredictAll(work.strackPool, kalmanFilter);
    Associate(work.strackPool, work.highDetections, AssociationPass::First, work.uTrack);
    if (work.matches.size() > static_cast<std::size_t>(MOT_MAX_OBJECT_NUM)) {
        VRL_LOGE("MOT_MAX_OBJECT_NUM < matches.size() = %d ", 189,
                 static_cast<int>(work.matches.size()));
        return -1;
    }
    work.activatedStracks.clear();
    work.refindStracks.clear();
    ApplyMatches(work.strackPool, work.highDetections, AssociationPass::First, record);
    DebugLines(PrintFirstAssociationEnd, frameId, work);
    return 0;
}

void BYTETracker::SecondAssociation(AssociationRecord* record)
{
    work.highUnmatched.clear();
    for (int index : work.uDetection) {
        work.highUnmatched.push_back(&work.highDetections[static_cast<std::size_t>(index)]);
    }
    // Unmatched lost tracks are not considered further.
    work.rTrackedStracks.clear();
    for (int index : work.uTrack) {
        STrack* track = work.strackPool[static_cast<std::size_t>(index)];
        if (track->state == Tracked) work.rTrackedStracks.push_back(track);
    }
    DebugLines(PrintSecondAssociationStart, frameId, work);

    Associate(work.rTrackedStracks, work.lowDetections, AssociationPass::Second, work.uTrack);
    ApplyMatches(work.rTrackedStracks, work.lowDetections, AssociationPass::Second, record);

    work.lostStracks.clear();
    for (int index : work.uTrack) {
        STrack& track = *work.rTrackedStracks[static_cast<std::size_t>(index)];
        if (track.state == Lost) continue;
        track.SetLost();
        work.lostStracks.push_back(track);
    }
    DebugLines(PrintSecondAssociationEnd, frameId, work);
}

void BYTETracker::FinalAssociation(AssociationRecord* record)
{
    DebugLines(PrintFinalAssociationStart);
    Associate(work.unconfirmed, work.highUnmatched, AssociationPass::Final, work.u_unconfirmed);
    ConfirmMatches(work.unconfirmed, work.highUnmatched, AssociationPass::Final, record);

    work.removedStracks.clear();
    for (int index : work.u_unconfirmed) {
        STrack& track = *work.unconfirmed[static_cast<std::size_t>(index)];
        track.SetRemoved();
        work.removedStracks.push_back(track);
    }
    DebugLines(PrintFinalAssociationEnd, frameId, work);
}

void BYTETracker::InitNewStracks()
{
    // Logged before they start, while they still carry no identifier.
    DebugLines(PrintNewTrackCandidates, work, highThresh);
    for (int index : work.uDetection) {
        STrack& track = *work.highUnmatched[static_cast<std::size_t>(index)];
        if (!ScoreReaches(track.conf, highThresh)) continue;
        track.Activate(kalmanFilter, frameId);
        work.activatedStracks.push_back(&track);
    }
    DebugLines(PrintNewTracks, frameId, work);
}

void BYTETracker::UpdateState(std::vector<const STrack*>& output_stracks)
{
    // Taken before the member lists change, while the changed tracks are
    // still where they were changed.
    CollectJoining();
    RemoveTimedOutLost();
    RebuildTracked();
    JoinLost();
    SubtractRemoved();
    DropDuplicates();
    output_stracks.reserve(trackedStracks.size());
    for (const STrack& track : trackedStracks) {
        if (track.is_activated) output_stracks.push_back(&track);
    }
}

void BYTETracker::RemoveTimedOutLost()
{
    const std::size_t first = work.removedStracks.size();
    for (STrack& track : lostStracks) {
        // In 64 bits: frame numbers far apart cannot overflow.
        const int64_t sinceUpdate = static_cast<int64_t>(frameId) - track.GetFrameId();
        if (sinceUpdate <= maxTimeLost) continue;
        track.SetRemoved();
        work.removedStracks.push_back(track);
    }
    DebugLines(PrintTimedOut, frameId, work, first);
}

void BYTETracker::RebuildTracked()
{
    // The tracks still Tracked stay, in order, compacted in place; the
    // joining tracks follow them.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < trackedStracks.size(); ++k) {
        if (trackedStracks[k].state != Tracked) continue;
        if (kept != k) trackedStracks[kept] = trackedStracks[k];
        ++kept;
    }
    trackedStracks.erase(trackedStracks.begin() + static_cast<std::ptrdiff_t>(kept),
                         trackedStracks.end());
    trackedStracks.insert(trackedStracks.end(), work.joining.begin(), work.joining.end());
    DebugLines(PrintTrackedRebuilt, frameId, trackedStracks, kept);
}

void BYTETracker::JoinLost()
{
    SubStracks(lostStracks, trackedStracks, lostStracks);
    lostStracks.insert(lostStracks.end(), work.lostStracks.begin(), work.lostStracks.end());
    DebugLines(PrintLostJoined, frameId, work, lostStracks);
}

void BYTETracker::SubtractRemoved()
{
    // Against the tracks removed before this update only: a lost track that
    // timed out now stays in the lost list, Removed, until the next update.
    SubStracks(lostStracks, removedStracks, lostStracks);
    for (const STrack& track : work.removedStracks) {
        removedStracks.insert(
            std::upper_bound(removedStracks.begin(), removedStracks.end(), track.trackId),
            track.trackId);
    }
    removedCount += work.removedStracks.size();
    DebugLines(PrintRemovedJoined, frameId, work);
}

void BYTETracker::DropDuplicates()
{
    // Usually no pair is close, and both lists stay as they are.
    const bool duplicates = MarkDuplicateStracks(trackedStracks, lostStracks);
    if (duplicates) KeepUnmarked(trackedStracks, work.markedA, trackedStracks);
    // Logged with the lost list as it was before its duplicates go.
    DebugLines(PrintDuplicatesDropped, frameId, lostStracks, trackedStracks);
    if (duplicates) KeepUnmarked(lostStracks, work.markedB, lostStracks);
    ForgetDeadRemovedIds();
}

}  // namespace ZQCF
