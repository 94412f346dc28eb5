// One tracked object: the detection it was last matched with, its
// identifier, its life-cycle state and its Kalman state. Tracks are values;
// copies are deep and need no heap, and all of them share the filter model
// they were activated with.
#pragma once

#include <array>
#include <atomic>
#include <vector>

#include "math/CMatrix.h"
#include "track/KalmanCovariance.h"
#include "track/KalmanFilter.h"
#include "track/ObjectInfo.h"

namespace ZQCF {

enum TrackState { New = 0, Tracked = 1, Lost = 2, Removed = 3 };

class STrack {
public:
    // A New track from a tlwh box (left, top, width, height) and the
    // detection's attributes, class label, corner box and score.
    STrack(const std::array<float, 4>& tlwh, const ObjectInfo& objectInfo, int classLabel,
           const std::array<int, 4>& outDet, float conf);
    // The same track with objectInfo left for the caller to fill, and
    // without the constructor's debug lines: LogCreation prints them once
    // the caller is done.
    STrack(const std::array<float, 4>& tlwh, int classLabel, const std::array<int, 4>& outDet,
           float conf);
    // The debug lines of a new track: its corner box.
    void LogCreation() const;
    STrack(const STrack&) = default;
    STrack& operator=(const STrack&) = default;

    // Starts the track with the filter and a new identifier; confirmed at
    // once only on frame 1. The track keeps referring to the filter, so it
    // must outlive the track's updates; KalmanFilter::Standard() always does.
    void Activate(const KalmanFilter& filter, int frame);
    // Revives a lost track with newTrack's detection; a new identifier only
    // when newId is set.
    void Reactivate(const STrack& newTrack, int frame, const std::array<int, 4>& detectionBox,
                    bool newId);
    // Corrects the track with newTrack's detection and confirms it.
    void Update(const STrack& newTrack, int frame, const std::array<int, 4>& detectionBox);
    void SetLost();
    void SetRemoved();
    int GetFrameId() const;

    // One prediction of every listed track; a track that is not Tracked has
    // its height velocity zeroed first. Boxes are not refreshed. Null
    // entries are skipped.
    static void PredictAll(std::vector<STrack*>& tracks, const KalmanFilter& filter);
    // Restarts the identifiers of every class, unless another algorithm
    // instance shares the counters (see CounterShare).
    static void Reset();
    // Advances the counter of this track's class and returns its new value;
    // unique across the threads of the process.
    int NextId();
    // boxTlwh and boxTlbr from detBox (state New) or from the mean.
    void RefreshBox();

    // Corner box (left, top, right, bottom) as tlwh; the corners stay as given.
    static std::array<float, 4> BoxFromCorners(const std::array<float, 4>& corners)
    {
        return {corners[0], corners[1], corners[2] - corners[0], corners[3] - corners[1]};
    }
    // tlwh box as corners (left, top, right, bottom).
    static std::array<float, 4> CornersOf(const std::array<float, 4>& tlwh)
    {
        return {tlwh[0], tlwh[1], tlwh[0] + tlwh[2], tlwh[1] + tlwh[3]};
    }
    // tlwh box to measurement (cx, cy, width / height, height).
    static std::array<float, 4> MeasurementFromBox(std::array<float, 4> tlwh);
    std::array<float, 4> CurrentMeasurement() const;

    bool is_activated;
    int trackId;
    TrackState state;
    ObjectInfo objectInfo;
    std::array<float, 4> detBox;   // tlwh box given at construction
    std::array<float, 4> boxTlwh;  // current box (left, top, width, height)
    std::array<float, 4> boxTlbr;  // current box (left, top, right, bottom)
    std::array<int, 4> outDet;     // matched detection's corner box
    int frameId;
    int updateCount;
    int firstFrame;
    CMatrix mean;                 // 1x8
    KalmanCovariance covariance;  // 8x8
    float conf;
    int classLabel;
    // The filter of the track's updates: the shared one until Activate
    // names another (every filter holds the same model). Never null.
    const KalmanFilter* kalmanFilter = &KalmanFilter::Standard();

    // Identifier counters shared by every tracker of the process: label 1,
    // label 2, and every other label. Atomic: instances on different threads
    // draw from them at the same time.
    static std::atomic<int> _human_count;
    static std::atomic<int> _cat_count;
    static std::atomic<int> _dog_count;

    // Held by each algorithm instance for its whole life. While two or more
    // are held, Reset leaves the counters running: a restart would hand out
    // identifiers that another instance's tracks still carry.
    class CounterShare {
    public:
        CounterShare();
        ~CounterShare();
        CounterShare(const CounterShare&) = delete;
        CounterShare& operator=(const CounterShare&) = delete;
    };
};

}  // namespace ZQCF
