// Debug lines of a tracker update (tag BYTETracker, function "Update"): track
// dump lines, count lines, distance-matrix element lines, and the summary a
// step writes after it, made from a table of its lists. Every form returns at
// once when debug logging is off.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "diag/Logger.h"
#include "track/STrack.h"
#include "tracker/DistanceMatrix.h"
#include "tracker/TrackerWorkspace.h"

namespace ZQCF {

// A track list as the debug lines read it: a value or a pointer list, whole
// or only the elements at the given indices. Borrows the lists.
class TrackListView {
public:
    TrackListView() = default;
    TrackListView(const std::vector<STrack>& tracks) : values(tracks.data()), size(tracks.size()) {}
    TrackListView(const std::vector<STrack*>& tracks) : pointers(tracks.data()), size(tracks.size())
    {
    }
    TrackListView(const std::vector<const STrack*>& tracks)
        : pointers(tracks.data()), size(tracks.size())
    {
    }
    template <typename List>
    TrackListView(const List& tracks, const std::vector<int>& picked) : TrackListView(tracks)
    {
        indices = &picked;
    }

    std::size_t Size() const { return indices != nullptr ? indices->size() : size; }
    const STrack& At(std::size_t i) const
    {
        const std::size_t k = indices != nullptr ? static_cast<std::size_t>((*indices)[i]) : i;
        return values != nullptr ? values[k] : *pointers[k];
    }

private:
    const STrack* values = nullptr;
    const STrack* const* pointers = nullptr;
    std::size_t size = 0;
    const std::vector<int>* indices = nullptr;
};

// The lines below, printed whatever the switch; the Log forms test it.
void PrintTrackLine(int line, const char* label, int frameId, const STrack& track);
void PrintCountLine(int line, const char* label, std::size_t count);
void PrintDistanceLines(int line, const DistanceMatrix& dists);
void PrintTrackLines(int line, const char* label, int frameId, const TrackListView& tracks);

// The forms the tracker calls are inline, so that with debug logging off
// each costs the switch test alone, however often a frame calls it.
// "<label>: [frameId: %d], [trackId: %d], [state: %d], [is_activated: %d],
// [conf: %f], [index: %f, %f, %f, %f]" with the track's boxTlbr.
inline void LogTrackLine(int line, const char* label, int frameId, const STrack& track)
{
    if (VRL::DebugLogOn()) PrintTrackLine(line, label, frameId, track);
}
// "<label>: %d".
inline void LogCountLine(int line, const char* label, std::size_t count)
{
    if (VRL::DebugLogOn()) PrintCountLine(line, label, count);
}
// "dists[%d][%d]: %f" for every element, row by row.
inline void LogDistanceLines(int line, const DistanceMatrix& dists)
{
    if (VRL::DebugLogOn()) PrintDistanceLines(line, dists);
}
// One dump line per track of the view, in order.
inline void LogTrackLines(int line, const char* label, int frameId, const TrackListView& tracks)
{
    if (VRL::DebugLogOn()) PrintTrackLines(line, label, frameId, tracks);
}

// One entry of a step's summary: a count line, then (when tracksLabel is
// set) a dump line per track of the list.
struct SummaryEntry {
    int countLine;
    const char* countLabel;
    std::size_t count;
    int tracksLine = 0;
    const char* tracksLabel = nullptr;
    TrackListView tracks = {};
};

// A count entry of a list, followed by its dump lines.
inline SummaryEntry ListEntry(int countLine, const char* countLabel, int tracksLine,
                              const char* tracksLabel, const TrackListView& tracks)
{
    return {countLine, countLabel, tracks.Size(), tracksLine, tracksLabel, tracks};
}

void LogSummary(int frameId, std::initializer_list<SummaryEntry> entries);

}  // namespace ZQCF
