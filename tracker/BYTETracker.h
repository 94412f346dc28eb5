// One class's multi-object tracker of the BYTE kind: high- and low-score
// detections associated with Kalman-predicted tracks in three passes.
#pragma once

#include <memory>
#include <vector>

#include "HungarianAlgorithm.h"
#include "KalmanFilter.h"
#include "MotAlgoInterface.h"
#include "STrack.h"
#include "TrackerRecords.h"

namespace ZQCF {

class BYTETracker {
public:
    // maxTimeLost = int(frameRate / 30.0f * bufferLength), toward zero.
    BYTETracker(int frameRate, int bufferLength);
    virtual ~BYTETracker();

    // Creates the assignment solver; 0, or -1 when it cannot be allocated.
    int Init();
    // One frame of this class: at most MOT_MAX_OBJECT_NUM detections in host
    // order; record receives the matches of each association; isHuman
    // switches on the copy of keypoints; label is given to new tracks.
    // Returns copies of the confirmed tracks, each matched in this frame.
    std::vector<STrack> Update(const std::vector<MotObjectInfo>& objects, AssociationRecord* record,
                               bool isHuman, int label);
    // Forgets all tracks and restarts the identifiers of every class. 0.
    int Reset();
    // Releases the solver and all tracks. 0.
    int Deinit();

    // (private state and operations follow; see BYTETracker.cpp)
};

}  // namespace ZQCF
