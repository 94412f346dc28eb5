// One class's multi-object tracker of the BYTE kind: high- and low-score
// detections associated with Kalman-predicted tracks in three passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "MotAlgoInterface.h"
#include "math/HungarianAlgorithm.h"
#include "track/KalmanFilter.h"
#include "track/STrack.h"
#include "tracker/DistanceMatrix.h"
#include "tracker/TrackerRecords.h"
#include "tracker/TrackerWorkspace.h"

namespace ZQCF {

class BYTETracker {
public:
    // maxTimeLost = int(frameRate / 30.0f * bufferLength), toward zero.
    BYTETracker(int frameRate, int bufferLength);
    ~BYTETracker();

    // Creates the assignment solver; 0, or -1 when it cannot be allocated.
    int Init();
    // One frame of this class: at most MOT_MAX_OBJECT_NUM detections in host
    // order; record (unless null) receives the matches of each association;
    // isHuman switches on the copy of keypoints; label is given to new tracks.
    // Returns copies of the confirmed tracks, each matched in this frame.
    std::vector<STrack> Update(const std::vector<MotObjectInfo>& objects, AssociationRecord* record,
                               bool isHuman, int label);
    // The same update with the confirmed tracks given as they are held in
    // the tracker, without copies: output_stracks is cleared, then receives
    // pointers that stay valid until the next Update, Reset or Deinit.
    void Update(const std::vector<MotObjectInfo>& objects, AssociationRecord* record, bool isHuman,
                int label, std::vector<const STrack*>& output_stracks);
    // The same with the detections given as count records from objects.
    void Update(const MotObjectInfo* objects, std::size_t count, AssociationRecord* record,
                bool isHuman, int label, std::vector<const STrack*>& output_stracks);
    // Forgets all tracks and restarts the identifiers of every class (unless
    // another algorithm instance shares them, see STrack::CounterShare). 0.
    int Reset();
    // Releases the solver and all tracks. 0.
    int Deinit();

private:
    friend class BYTETrackerProbe;  // white-box tests of the private operations

    // Update steps, in order; a non-zero result ends the update.
    int BuildDetections(const MotObjectInfo* objects, std::size_t count, bool isHuman, int label);
    void SplitTrackedStracks();
    int FirstAssociation(AssociationRecord* record);
    void SecondAssociation(AssociationRecord* record);
    void FinalAssociation(AssociationRecord* record);
    void InitNewStracks();
    void UpdateState(std::vector<const STrack*>& output_stracks);
    // The steps of UpdateState, in order.
    void RemoveTimedOutLost();
    void RebuildTracked();
    void JoinLost();
    void SubtractRemoved();
    void DropDuplicates();

    // The part every association pass shares: 1 - IoU of tracks and
    // detections, then the assignment into work.matches, unmatchedTracks
    // and work.uDetection.
    template <typename Detections>
    void Associate(const std::vector<STrack*>& tracks, const Detections& detections,
                   AssociationPass pass, std::vector<int>& unmatchedTracks);
    // The first two passes: each of work.matches noted in the pass's part
    // of record (unless null) and applied, a Tracked track updated by its
    // detection, any other re-activated.
    template <typename Detections>
    void ApplyMatches(const std::vector<STrack*>& tracks, const Detections& detections,
                      AssociationPass pass, AssociationRecord* record);
    // The final pass: each of work.matches updated by its detection, which
    // confirms it, then noted.
    template <typename Detections>
    void ConfirmMatches(const std::vector<STrack*>& tracks, const Detections& detections,
                        AssociationPass pass, AssociationRecord* record);

    // Track lists keyed by trackId; results go to the last argument(s),
    // which are none of the inputs unless said otherwise.
    // All of a, then the elements of b whose id is new at their turn.
    static void JointStracks(const std::vector<STrack*>& a, std::vector<STrack>& b,
                             std::vector<STrack*>& joint);
    // joint may be a itself: b's new elements are then appended in place.
    static void JointStracks(const std::vector<STrack>& a, const std::vector<STrack>& b,
                             std::vector<STrack>& joint);
    // work.joining = the tracks that join the tracked list behind its
    // tracks still Tracked: the activated, then the re-found tracks, each
    // whose id is neither among those nor among the ones taken before it
    // (a union by id, as JointStracks makes it).
    void CollectJoining();
    // The tracks of a (first of each id) whose id is not in b, ascending id.
    // rest may be a itself.
    void SubStracks(const std::vector<STrack>& a, const std::vector<STrack>& b,
                    std::vector<STrack>& rest);
    // The same with b given as ascending ids.
    void SubStracks(const std::vector<STrack>& a, const std::vector<int>& sortedIds,
                    std::vector<STrack>& rest);
    // Of each tracked/lost pair with IoU distance below 0.15 the younger
    // is dropped; on equal age the tracked one. keptTracked may be a itself
    // (filtered in place).
    void RemoveDuplicateStracks(const std::vector<STrack>& a, const std::vector<STrack>& b,
                                std::vector<STrack>& keptTracked, std::vector<STrack>& keptLost);
    // The marking half of it: work.markedA and work.markedB flag the
    // elements of a and b that go. False when none goes.
    bool MarkDuplicateStracks(const std::vector<STrack>& a, const std::vector<STrack>& b);
    // kept = the unmarked elements of list, in order; filtered in place when
    // kept is list itself.
    static void KeepUnmarked(const std::vector<STrack>& list,
                             const std::vector<unsigned char>& marked, std::vector<STrack>& kept);
    // rest = the tracks of a at the kept entries of work.idOrder, in that
    // order; compacted in place when rest is a and the order allows.
    // whole: the entries are all of a, in its order, none erased.
    void KeepInIdOrder(const std::vector<STrack>& a, bool whole, std::vector<STrack>& rest);
    // Drops from removedStracks every id that no tracked or lost track
    // carries: such an id can never again take a track out of the lost list.
    void ForgetDeadRemovedIds();

    // |a| x |b| IoU of inclusive pixel boxes; empty when either is empty.
    static void Ious(const std::vector<TrackBox>& a, const std::vector<TrackBox>& b,
                     DistanceMatrix& ious);
    // 1 - IoU of the tracks' boxTlbr; dists is left as passed when either
    // list is empty. distSizeA and distSizeB receive |a| and |b|.
    void IouDistance(const std::vector<STrack*>& a, const std::vector<STrack>& b,
                     DistanceMatrix& dists, int& distSizeA, int& distSizeB);
    void IouDistance(const std::vector<STrack*>& a, const std::vector<STrack*>& b,
                     DistanceMatrix& dists, int& distSizeA, int& distSizeB);
    void IouDistance(const std::vector<STrack>& a, const std::vector<STrack>& b,
                     DistanceMatrix& dists);
    template <typename ListA, typename ListB>
    void DistancesOfLists(const ListA& a, const ListB& b, DistanceMatrix& dists, int& distSizeA,
                          int& distSizeB);
    void DistancesOfCollectedBoxes(DistanceMatrix& dists);
    // pairs = every (i, j) whose IoU distance between a[i] and b[j] is
    // below the bound, without forming the whole matrix.
    void ClosePairs(const std::vector<STrack>& a, const std::vector<STrack>& b, float below,
                    std::vector<TrackMatch>& pairs);
    // Minimum-cost pairs (track, detection) of any overlap; appends to the
    // three outputs, which the caller passes empty.
    void LinearAssignment(const DistanceMatrix& dists, int distSizeA, int distSizeB,
                          std::vector<TrackMatch>& matches, std::vector<int>& uTrack,
                          std::vector<int>& uDetection);

    float splitThresh;
    float highThresh;
    int frameId;
    int maxTimeLost;
    std::vector<STrack> trackedStracks;
    std::vector<STrack> lostStracks;
    // Ids of the removed tracks that are still alive here (still in the lost
    // list, or re-found), ascending; a track removed twice is there twice.
    // The subtraction from the lost list needs no other: ids are never
    // handed out twice, so a dead id cannot come back. A camera left open
    // for days removes tracks all the time; this stays as small as the
    // live lists.
    std::vector<int> removedStracks;
    // Tracks removed since the last Reset or Deinit, counting every removal.
    uint64_t removedCount;
    const KalmanFilter& kalmanFilter = KalmanFilter::Standard();
    std::unique_ptr<HungarianAlgorithm> mHungarianAlgorithm;
    TrackerWorkspace work;
};

}  // namespace ZQCF
