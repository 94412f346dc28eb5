// Debug lines of a tracker update (tag BYTETracker, function "Update"): one
// printer per pass, called through VRL::DebugLines at the point where the
// pass has always written them, with their fixed texts, line numbers and
// order (see diag/Logger.h). The printers print whatever the switch.
#pragma once

#include <cstddef>
#include <vector>

#include "MotAlgoInterface.h"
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

// "objects.size() of MOT input", then per detection track made, in input
// order, its box, score, creation and high- or low-score lines; when made is
// below count, the box line of the detection whose making failed.
void PrintDetections(const MotObjectInfo* objects, std::size_t count, std::size_t made,
                     const TrackerWorkspace& work, float splitThresh);
// The tracked list split into confirmed and unconfirmed tracks, and the
// lost list.
void PrintSplit(int frameId, const TrackerWorkspace& work, const std::vector<STrack>& lostStracks);
// Before the prediction: the pass's title, the pooled tracks and the title
// of its distances.
void PrintFirstAssociationStart(int frameId, const TrackerWorkspace& work);
void PrintFirstAssociationEnd(int frameId, const TrackerWorkspace& work);
// The pass's title, the detections left by the first pass, its tracks and
// the title of its distances.
void PrintSecondAssociationStart(int frameId, const TrackerWorkspace& work);
void PrintSecondAssociationEnd(int frameId, const TrackerWorkspace& work);
void PrintFinalAssociationStart();
void PrintFinalAssociationEnd(int frameId, const TrackerWorkspace& work);
// A pass's distances, "dists[%d][%d]: %f" for every element, row by row.
void PrintDistances(AssociationPass pass, const DistanceMatrix& dists);
// Each match of a pass: its detection and its track as the track is now.
void PrintMatches(AssociationPass pass, int frameId, const TrackListView& tracks,
                  const TrackListView& detections, const std::vector<TrackMatch>& matches);
// Before the new tracks start: each candidate, and those below highThresh.
void PrintNewTrackCandidates(const TrackerWorkspace& work, float highThresh);
void PrintNewTracks(int frameId, const TrackerWorkspace& work);
// The lost tracks that timed out: work.removedStracks from index first on.
void PrintTimedOut(int frameId, const TrackerWorkspace& work, std::size_t first);
// The tracked list, rebuilt: its first kept tracks are those still Tracked.
void PrintTrackedRebuilt(int frameId, const std::vector<STrack>& trackedStracks, std::size_t kept);
// The lost list with this update's lost tracks appended.
void PrintLostJoined(int frameId, const TrackerWorkspace& work,
                     const std::vector<STrack>& lostStracks);
void PrintRemovedJoined(int frameId, const TrackerWorkspace& work);
// The lost list before its duplicates go, the tracked list after.
void PrintDuplicatesDropped(int frameId, const std::vector<STrack>& lostStracks,
                            const std::vector<STrack>& trackedStracks);
// The tracks not yet confirmed, then the update's result.
void PrintUpdateEnd(int frameId, const std::vector<STrack>& trackedStracks,
                    const std::vector<const STrack*>& output_stracks);
// After the timing line: each result's head and mass centre.
void PrintOutput(const std::vector<const STrack*>& output_stracks);

}  // namespace ZQCF
