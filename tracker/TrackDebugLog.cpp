#include "TrackDebugLog.h"

namespace ZQCF {

namespace {

const char* const kTag = "BYTETracker";
const char* const kFunc = "Update";

}  // namespace

void LogTrackLine(int line, const char* label, int frameId, const STrack& track)
{
    VRL::LogDebug(kTag,
                  "[%-13.13s, %3d] %s: [frameId: %d], [trackId: %d], [state: %d], "
                  "[is_activated: %d], [conf: %f], [index: %f, %f, %f, %f]",
                  kFunc, line, label, frameId, track.trackId, track.state,
                  track.is_activated ? 1 : 0, static_cast<double>(track.conf),
                  static_cast<double>(track.boxTlbr[0]), static_cast<double>(track.boxTlbr[1]),
                  static_cast<double>(track.boxTlbr[2]), static_cast<double>(track.boxTlbr[3]));
}

void LogCountLine(int line, const char* label, std::size_t count)
{
    VRL::LogDebug(kTag, "[%-13.13s, %3d] %s: %d", kFunc, line, label, static_cast<int>(count));
}

void LogDistanceLines(int line, const DistanceMatrix& dists)
{
    if (!VRL::DebugLogOn()) return;
    for (int i = 0; i < dists.rows; ++i) {
        for (int j = 0; j < dists.cols; ++j) {
            VRL::LogDebug(kTag, "[%-13.13s, %3d] dists[%d][%d]: %f", kFunc, line, i, j,
                          dists.at(i, j));
        }
    }
}

}  // namespace ZQCF
