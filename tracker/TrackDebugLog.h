// Debug lines of a tracker update (tag BYTETracker, function "Update"): track
// dump lines, count lines and distance-matrix element lines. The list forms
// return at once when debug logging is off.
#pragma once

#include <cstddef>
#include <vector>

#include "DistanceMatrix.h"
#include "Logger.h"
#include "STrack.h"
#include "TrackerWorkspace.h"

namespace ZQCF {

// "<label>: [frameId: %d], [trackId: %d], [state: %d], [is_activated: %d],
// [conf: %f], [index: %f, %f, %f, %f]" with the track's boxTlbr.
void LogTrackLine(int line, const char* label, int frameId, const STrack& track);
// "<label>: %d".
void LogCountLine(int line, const char* label, std::size_t count);
// "dists[%d][%d]: %f" for every element, row by row.
void LogDistanceLines(int line, const DistanceMatrix& dists);

// One dump line per element, in order.
template <typename Element>
void LogTrackLines(int line, const char* label, int frameId, const std::vector<Element>& tracks)
{
    if (!VRL::DebugLogOn()) return;
    for (const Element& track : tracks) LogTrackLine(line, label, frameId, TrackOf(track));
}

// One dump line per index, for the element at that index.
template <typename Element>
void LogTrackLines(int line, const char* label, int frameId, const std::vector<Element>& tracks,
                   const std::vector<int>& indices)
{
    if (!VRL::DebugLogOn()) return;
    for (int index : indices) {
        LogTrackLine(line, label, frameId, TrackOf(tracks[static_cast<std::size_t>(index)]));
    }
}

}  // namespace ZQCF
