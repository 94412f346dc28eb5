/*
 * Creates, initialises, resets and shuts down the human, cat and dog trackers, which live in one
 * array. MotInit has to allocate that array first: MotReset and MotDeinit return RC_Error while it
 * is null. One tracker's nonzero result fails the whole call, yet the remaining trackers are still
 * handled.
 */
#include "algo/MotAlgo.h"

#include <new>

#include "diag/Logger.h"

namespace {

constexpr const char* kTag = "CMotAlgo";
// Every tracker runs at 30 frames per second with a 15-frame track buffer.
constexpr int kFrameRate = 30;
constexpr int kTrackBuffer = 15;

}  // namespace

MotAlgo::~MotAlgo()
{
    // delete[] destroys the trackers in reverse order: dog, cat, human.
    std::unique_ptr<ZQCF::BYTETracker[]> owned = std::move(trackers);
}

MotResultCode MotAlgo::MotInit(MotInitParam* param)
{
    const char* const kFunc = "MotInit";
    // The host receives a pointer into this object, so it is valid only while the instance lives.
    if (param != nullptr) param->reservedArea = reserved;
    CBaseAlgo::Init(reserved);

    trackers.reset(new (std::nothrow) ZQCF::BYTETracker[kTrackerCount]{
        {kFrameRate, kTrackBuffer}, {kFrameRate, kTrackBuffer}, {kFrameRate, kTrackBuffer}});
    if (!trackers) {
        VRL_LOGE("create object failed", 27);
        CBaseAlgo::Deinit();
        return RC_Error;
    }

    bool failed = false;
    for (int k = 0; k < kTrackerCount; ++k) failed |= trackers[k].Init() != 0;
    if (failed) {
        VRL_LOGE("init fail!!!!!!!!", 36);
        CBaseAlgo::Deinit();
        // The array stays allocated after this failure; the destructor or a later MotInit releases
        // it.
        for (int k = 0; k < kTrackerCount; ++k) trackers[k].Deinit();
        return RC_Error;
    }
    return RC_OK;
}

MotResultCode MotAlgo::MotReset()
{
    const char* const kFunc = "MotReset";
    VRL_LOGI("enter", 473);
    CBaseAlgo::Reset();
    bool failed = !trackers;
    for (int k = 0; trackers && k < kTrackerCount; ++k) failed |= trackers[k].Reset() != 0;
    if (failed) {
        VRL_LOGE("Reset failed", 479);
        return RC_Error;
    }
    return RC_OK;
}

MotResultCode MotAlgo::MotDeinit()
{
    const char* const kFunc = "MotDeinit";
    CBaseAlgo::Deinit();
    bool failed = !trackers;
    for (int k = 0; trackers && k < kTrackerCount; ++k) failed |= trackers[k].Deinit() != 0;
    if (failed) {
        VRL_LOGE("Deinit failed", 493);
        return RC_Error;
    }
    return RC_OK;
}
