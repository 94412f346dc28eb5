#include "tracker/BYTETracker.h"

#include <new>

#include "math/FloatToInt.h"
#include "diag/Logger.h"

namespace ZQCF {

namespace {

const char* const kTag = "BYTETracker";

template <typename T>
void ReleaseStorage(std::vector<T>& list)
{
    std::vector<T>().swap(list);
}

}  // namespace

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
    if (mHungarianAlgorithm) return 0;
    mHungarianAlgorithm.reset(new (std::nothrow) HungarianAlgorithm);
    if (!mHungarianAlgorithm) {
        VRL::LogError(kTag, "[%-13.13s, %3d] mHungarianAlgorithm fail!!!", "Init", 16);
        return -1;
    }
    return 0;
}

int BYTETracker::Reset()
{
    VRL::LogInfo(kTag, "[%-13.13s, %3d] enter", "Reset", 823);
    ReleaseStorage(trackedStracks);
    ReleaseStorage(lostStracks);
    ReleaseStorage(removedStracks);
    removedCount = 0;
    STrack::Reset();
    return 0;
}

int BYTETracker::Deinit()
{
    VRL::LogDebug(kTag, "[%-13.13s, %3d] Deinit", "Deinit", 833);
    mHungarianAlgorithm.reset();
    ReleaseStorage(trackedStracks);
    ReleaseStorage(lostStracks);
    ReleaseStorage(removedStracks);
    removedCount = 0;
    work = TrackerWorkspace();
    return 0;
}

}  // namespace ZQCF
