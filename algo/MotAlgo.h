// The algorithm instance behind a host handle: three trackers (human, cat,
// dog) and the operations the exported functions call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "MotAlgoInterface.h"
#include "algo/CBaseAlgo.h"
#include "tracker/BYTETracker.h"

class MotAlgo : public CBaseAlgo {
public:
    static constexpr int kHumanTracker = 0;
    static constexpr int kCatTracker = 1;
    static constexpr int kDogTracker = 2;
    static constexpr int kTrackerCount = 3;
    static constexpr int kReservedBytes = 32;

    MotAlgo() = default;
    ~MotAlgo() override;
    MotAlgo(const MotAlgo&) = delete;
    MotAlgo& operator=(const MotAlgo&) = delete;

    // Hands the reserved area to the host and creates and initialises the
    // trackers. RC_OK or RC_Error.
    MotResultCode MotInit(MotInitParam* param);
    // Tracks one frame and rewrites param->objects. RC_OK or RC_Error.
    MotResultCode MotProcess(MotProcessParam* param);
    // Forgets all tracks; restarts the identifier counters when no other
    // instance exists. RC_OK or RC_Error.
    MotResultCode MotReset();
    // Deinitialises the trackers; the destructor releases them.
    MotResultCode MotDeinit();
    // Writes one frame to a dump file: the input snapshot and the host's
    // record after the frame. RC_OK or RC_Error.
    MotResultCode MotDump(const MotProcessParam* input, const MotProcessParam* param);

    // Test access to the trackers; null before MotInit.
    ZQCF::BYTETracker* Trackers() { return trackers.get(); }
    const uint8_t* ReservedArea() const { return reserved; }

private:
    // Storage the frame driver reuses from frame to frame; nothing in it
    // carries over between frames. Fixed capacity: a class never has more
    // than MOT_TRACKED_PER_CLASS detections or records in a frame.
    struct FrameWorkspace {
        FrameWorkspace();
        // Accepted detections per class, the first detectionCount[k] valid.
        MotObjectInfo detections[kTrackerCount][MOT_TRACKED_PER_CLASS];
        std::size_t detectionCount[kTrackerCount] = {};
        // Indices of the other objects among the first n entries, in order.
        int others[MOT_OBJECT_LIST_CAPACITY];
        int otherCount = 0;
        // Records to write per class, the first outputCount[k] valid.
        MotObjectInfo outputs[kTrackerCount][MOT_TRACKED_PER_CLASS];
        std::size_t outputCount[kTrackerCount] = {};
        // Confirmed tracks of this frame, pointing into the trackers; valid
        // until their next update, reset or deinit.
        std::vector<const ZQCF::STrack*> tracks[kTrackerCount];
        // Each class's association record, handed to its tracker only while
        // debug logging is on, in the state every byte zero except each
        // entry's reserved word, -1; the tracker fills it for a debugger,
        // and nothing in the library reads it.
        ZQCF::AssociationRecord records[kTrackerCount];
    };

    // Steps of MotProcess, in order; each logs its own failure.
    // Copies the valid detections among the first n entries to their class
    // and notes where the other objects are.
    MotResultCode ScanInput(const MotProcessParam* param, int n);
    bool NothingToTrack() const;
    // Updates the tracker of every class that has detections.
    void UpdateTrackers();
    // Makes the records of the confirmed tracks.
    MotResultCode BuildOutputs();
    // Rewrites the host's list: the other objects ScanInput noted, then the
    // records.
    MotResultCode WriteOutputs(MotProcessParam* param);

    // First member: registered before any tracker can draw an identifier.
    ZQCF::STrack::CounterShare counterShare;
    std::unique_ptr<ZQCF::BYTETracker[]> trackers;
    FrameWorkspace work;
    uint8_t reserved[kReservedBytes] = {};
};
