/*
 * Sets up, empties and tears down one tracker. Init must succeed before frames are processed;
 * Reset drops the tracks but keeps the solver and the frame number, while Deinit also releases the
 * solver and the workspace.
 */
#include "tracker/BYTETracker.h"

#include <new>

#include "diag/Logger.h"
#include "math/FloatToInt.h"

namespace ZQCF {

namespace {

const char* const kTag = "BYTETracker";

template <typename T>
void ReleaseStorage(std::vector<T>& list)
{
    // Swapping with an empty temporary gives the memory back, where clear would keep the capacity.
    std::vector<T>().swap(list);
}

}  // namespace

// The division is done in float, so 15 frames per second with a buffer of 30 gives 0.5 * 30 = 15
// frames.
BYTETracker::BYTETracker(int frameRate, int bufferLength)
    : splitThresh(0.4f),
      highThresh(0.45f),
      frameId(0),
      maxTimeLost(FloatToIntTowardZero(static_cast<float>(frameRate) / 30.0f *
                                       static_cast<float>(bufferLength))),
      removedCount(0)
{
}

// The solver is owned, so a tracker destroyed without Deinit releases it too.
BYTETracker::~BYTETracker() = default;

int BYTETracker::Init()
{
    const char* const kFunc = "Init";
    if (mHungarianAlgorithm) return 0;
    mHungarianAlgorithm.reset(new (std::nothrow) HungarianAlgorithm);
    if (!mHungarianAlgorithm) {
        VRL_LOGE("mHungarianAlgorithm fail!!!", 16);
        return -1;
    }
    return 0;
}

int BYTETracker::Reset()
{
    const char* const kFunc = "Reset";
    VRL_LOGI("enter", 823);
    ReleaseStorage(trackedStracks);
    ReleaseStorage(lostStracks);
    ReleaseStorage(removedStracks);
    removedCount = 0;
    STrack::Reset();
    return 0;
}

int BYTETracker::Deinit()
{
    const char* const kFunc = "Deinit";
    VRL_LOGD("Deinit", 833);
    mHungarianAlgorithm.reset();
    ReleaseStorage(trackedStracks);
    ReleaseStorage(lostStracks);
    ReleaseStorage(removedStracks);
    removedCount = 0;
    work = TrackerWorkspace();
    return 0;
}

}  // namespace ZQCF
