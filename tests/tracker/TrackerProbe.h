// White-box access to a tracker's state and private operations, and compact
// builders of detection frames and tracks for the tracker tests.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tracker/BYTETracker.h"

namespace ZQCF {

class BYTETrackerProbe {
public:
    explicit BYTETrackerProbe(BYTETracker& t) : tracker(t) {}

    int MaxTimeLost() const { return tracker.maxTimeLost; }
    int FrameId() const { return tracker.frameId; }
    const HungarianAlgorithm* Solver() const { return tracker.mHungarianAlgorithm.get(); }
    const std::vector<STrack>& Tracked() const { return tracker.trackedStracks; }
    const std::vector<STrack>& Lost() const { return tracker.lostStracks; }
    // Ids of the removed tracks still alive in the tracker, ascending.
    const std::vector<int>& Removed() const { return tracker.removedStracks; }
    // Every removal since the last Reset or Deinit.
    uint64_t RemovedCount() const { return tracker.removedCount; }

    static std::vector<STrack*> JointStracks(const std::vector<STrack*>& a, std::vector<STrack>& b)
    {
        std::vector<STrack*> joint;
        BYTETracker::JointStracks(a, b, joint);
        return joint;
    }
    static std::vector<STrack> JointStracks(const std::vector<STrack>& a,
                                            const std::vector<STrack>& b)
    {
        std::vector<STrack> joint;
        BYTETracker::JointStracks(a, b, joint);
        return joint;
    }
    static void JointStracksInPlace(std::vector<STrack>& a, const std::vector<STrack>& b)
    {
        BYTETracker::JointStracks(a, b, a);
    }
    std::vector<STrack> SubStracks(const std::vector<STrack>& a, const std::vector<STrack>& b)
    {
        std::vector<STrack> rest;
        tracker.SubStracks(a, b, rest);
        return rest;
    }
    // The same with the result written over a itself.
    void SubStracksInPlace(std::vector<STrack>& a, const std::vector<STrack>& b)
    {
        tracker.SubStracks(a, b, a);
    }
    // The overload that takes b as ascending ids, in place.
    void SubStracksOfIdsInPlace(std::vector<STrack>& a, const std::vector<int>& sortedIds)
    {
        tracker.SubStracks(a, sortedIds, a);
    }
    static void KeepUnmarked(const std::vector<STrack>& list,
                             const std::vector<unsigned char>& marked, std::vector<STrack>& kept)
    {
        BYTETracker::KeepUnmarked(list, marked, kept);
    }
    void RemoveDuplicateStracks(const std::vector<STrack>& a, const std::vector<STrack>& b,
                                std::vector<STrack>& keptTracked, std::vector<STrack>& keptLost)
    {
        tracker.RemoveDuplicateStracks(a, b, keptTracked, keptLost);
    }
    static DistanceMatrix Ious(const std::vector<TrackBox>& a, const std::vector<TrackBox>& b)
    {
        DistanceMatrix ious;
        BYTETracker::Ious(a, b, ious);
        return ious;
    }
    void IouDistance(const std::vector<STrack*>& a, const std::vector<STrack>& b,
                     DistanceMatrix& dists, int& rows, int& cols)
    {
        tracker.IouDistance(a, b, dists, rows, cols);
    }
    DistanceMatrix IouDistance(const std::vector<STrack>& a, const std::vector<STrack>& b)
    {
        DistanceMatrix dists;
        tracker.IouDistance(a, b, dists);
        return dists;
    }
    void LinearAssignment(const DistanceMatrix& dists, int rows, int cols,
                          std::vector<TrackMatch>& matches, std::vector<int>& uTrack,
                          std::vector<int>& uDetection)
    {
        tracker.LinearAssignment(dists, rows, cols, matches, uTrack, uDetection);
    }

private:
    BYTETracker& tracker;
};

}  // namespace ZQCF

namespace tracker_test {

// One detection: {label, left, top, right, bottom, conf}.
struct DetRow {
    int32_t label;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    float conf;
};

// A frame of detections in row order. Every detection carries id 100 + its
// row, mass and head centres derived from its box, extra 0x5A and keypoint
// bytes 1, 2, 3, ...
inline std::vector<MotObjectInfo> Frame(const std::vector<DetRow>& rows)
{
    std::vector<MotObjectInfo> objects(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const DetRow& r = rows[k];
        MotObjectInfo& o = objects[k];
        std::memset(&o, 0, sizeof o);
        o.left = r.left;
        o.top = r.top;
        o.right = r.right;
        o.bottom = r.bottom;
        o.conf = r.conf;
        o.label = r.label;
        o.id = 100 + static_cast<int32_t>(k);
        o.mass = MotPoint{r.left + 1, r.top + 2, 0.25f};
        o.headCenter = MotPoint{r.left + 3, r.top + 4, 0.75f};
        for (int b = 0; b < MOT_KEYPOINT_BYTES; ++b) o.kypts[b] = static_cast<uint8_t>(b + 1);
        o.extra = 0x5A;
    }
    return objects;
}

// A box far from every other box of the same k: k-th cell of a grid.
inline DetRow Cell(int k, float conf = 0.9f, int32_t label = 1)
{
    const int32_t x = 10 + (k % 10) * 120;
    const int32_t y = 10 + (k / 10) * 220;
    return DetRow{label, x, y, x + 100, y + 200, conf};
}

// A track with the given id, corner box and life; nothing else set.
inline ZQCF::STrack TrackWith(int trackId, const ZQCF::TrackBox& tlbr, int firstFrame = 1,
                              int frameId = 1, float conf = 0.5f)
{
    ZQCF::ObjectInfo info;
    std::memset(&info, 0, sizeof info);
    ZQCF::STrack track({tlbr[0], tlbr[1], tlbr[2] - tlbr[0], tlbr[3] - tlbr[1]}, info, 1,
                       {0, 0, 0, 0}, conf);
    track.trackId = trackId;
    track.boxTlbr = tlbr;
    track.firstFrame = firstFrame;
    track.frameId = frameId;
    return track;
}

inline std::vector<int> IdsOf(const std::vector<ZQCF::STrack>& tracks)
{
    std::vector<int> ids;
    for (const ZQCF::STrack& t : tracks) ids.push_back(t.trackId);
    return ids;
}

}  // namespace tracker_test
