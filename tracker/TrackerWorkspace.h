// Working lists of one tracker update and the scratch of its list
// operations. Emptied as each update uses them; kept between updates only so
// that their storage is reused.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "track/STrack.h"
#include "tracker/DistanceMatrix.h"
#include "tracker/PixelBox.h"

namespace ZQCF {

// The track of an element of a value list or of a pointer list.
inline const STrack& TrackOf(const STrack& track)
{
    return track;
}

inline const STrack& TrackOf(const STrack* track)
{
    return *track;
}

// A score reaches a threshold when it is at least the threshold; a score
// that is not a number reaches none.
inline bool ScoreReaches(float score, float threshold)
{
    return score >= threshold;
}

// The three association passes of an update, in order.
enum class AssociationPass { First, Second, Final };

// (track index, detection index) of one association.
using TrackMatch = std::array<int, 2>;

struct TrackerWorkspace {
    // Detection tracks, in input order.
    std::vector<STrack> highDetections;  // score at least the split threshold
    std::vector<STrack> lowDetections;   // the others
    // The high-score detections the first association left unmatched; the
    // final association's detections, from which new tracks start in place.
    std::vector<STrack*> highUnmatched;

    // Pointers into the tracker's member lists; valid until they are rebuilt.
    std::vector<STrack*> trackedStracks;   // confirmed tracks
    std::vector<STrack*> unconfirmed;      // tracks not yet confirmed
    std::vector<STrack*> strackPool;       // confirmed tracks, then lost ones
    std::vector<STrack*> rTrackedStracks;  // pool tracks unmatched first and still Tracked

    // The tracks changed in this update, where they are: in the member lists
    // or among the detections. Each is changed once per update, so they
    // read as the copies taken when they were changed, until UpdateState
    // rebuilds the member lists.
    std::vector<STrack*> activatedStracks;  // updated or started
    std::vector<STrack*> refindStracks;     // lost tracks re-activated
    // Copies of the tracks changed in this update.
    std::vector<STrack> lostStracks;     // marked lost
    std::vector<STrack> removedStracks;  // marked removed
    // The confirmed tracks of the update that returns copies.
    std::vector<const STrack*> output;
    // Activated and re-found tracks whose ids the tracked list lacks, in
    // the order they join it.
    std::vector<STrack> joining;

    // Association of the current pass.
    DistanceMatrix dists;
    std::vector<TrackMatch> matches;
    std::vector<int> uTrack;
    std::vector<int> u_unconfirmed;
    std::vector<int> uDetection;

    // Results of the list operations before they become member lists.
    std::vector<STrack> rest;

    // Scratch of the list operations and the assignment.
    std::vector<PixelBox> boxesA;
    std::vector<PixelBox> boxesB;
    std::vector<TrackMatch> closePairs;        // (tracked, lost) duplicates
    std::vector<std::pair<int, int>> idOrder;  // (trackId, index), ascending
    std::vector<unsigned char> markedA;
    std::vector<unsigned char> markedB;
    std::vector<int> matchRes;
    std::vector<unsigned char> assignedTracks;  // per track: in matchRes
};

}  // namespace ZQCF
