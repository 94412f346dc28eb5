/*
 * Writes the debug trace of one tracker update as fixed lines of text, reading the workspace and
 * the track lists without changing them. Small helpers format a single track, a count or a title,
 * and the printers for each stage of the update combine them, mostly by handing PrintSummary a
 * table of entries. Lists reach the helpers as TrackListView, which borrows them, so one loop
 * serves value lists, pointer lists and picked indices. The passes share work.matches,
 * work.uDetection and work.uTrack, so a printer shows the right tracks only if it runs before the
 * next pass refills them. Line numbers are literals passed as data, so moving code here does not
 * change the output.
 */
#include "tracker/TrackDebugLog.h"

#include <initializer_list>

namespace ZQCF {

namespace {

// These two sit at namespace scope, so the lines of all printers here share one tag and one
// function name instead of carrying each printer's own.
const char* const kTag = "BYTETracker";
const char* const kFunc = "Update";

// "<label>: [frameId: %d], [trackId: %d], [state: %d], [is_activated: %d],
// [conf: %f], [index: %f, %f, %f, %f]" with the track's boxTlbr.
void PrintTrackLine(int line, const char* label, int frameId, const STrack& track)
{
    // The argument after the format is the reported line number; the values for the conversions
    // start after it. The casts give each value the type its conversion reads, int for %d and
    // double for %f. The frame printed is the caller's, not track.frameId, which can differ for a
    // track not seen lately.
    VRL_LOGD(
        "%s: [frameId: %d], [trackId: %d], [state: %d], [is_activated: %d], [conf: %f], "
        "[index: %f, %f, %f, %f]",
        line, label, frameId, track.trackId, static_cast<int>(track.state),
        track.is_activated ? 1 : 0, static_cast<double>(track.conf),
        static_cast<double>(track.boxTlbr[0]), static_cast<double>(track.boxTlbr[1]),
        static_cast<double>(track.boxTlbr[2]), static_cast<double>(track.boxTlbr[3]));
}

// "<label>: %d".
void PrintCountLine(int line, const char* label, std::size_t count)
{
    // %d reads an int, while size_t is wider on 64-bit platforms, so the count is narrowed before
    // it is passed.
    VRL_LOGD("%s: %d", line, label, static_cast<int>(count));
}

// One track line per track of the view, in order.
void PrintTrackLines(int line, const char* label, int frameId, const TrackListView& tracks)
{
    // At resolves picked indices, so i is a position in the view and not in the list beneath it:
    // with indices {4, 1}, element 4 prints first and element 1 second.
    for (std::size_t i = 0; i < tracks.Size(); ++i) {
        PrintTrackLine(line, label, frameId, tracks.At(i));
    }
}

// "=========<title>=========": the start of a pass.
void PrintBanner(int line, const char* banner)
{
    // The text goes in as an argument and not as the format, so a percent sign in a title would
    // print as itself.
    VRL_LOGD("%s", line, banner);
}

// "IoU_dist_<pass>": the title of a pass's distances.
void PrintDistanceTitle(int line, const char* title)
{
    VRL_LOGD("%s", line, title);
}

// One entry of a pass's summary: a count line, then (when tracksLabel is
// set) a track line per track of the list.
struct SummaryEntry {
    int countLine;
    const char* countLabel;
    std::size_t count;
    int tracksLine = 0;
    // Null means a count without track lines. Entries written with three values, such as the match
    // counts, take this default.
    const char* tracksLabel = nullptr;
    // Borrows the list and any index vector, so both must outlive the PrintSummary call that reads
    // the entry.
    TrackListView tracks = {};
};

// A count entry of a list, followed by its track lines.
SummaryEntry ListEntry(int countLine, const char* countLabel, int tracksLine,
                       const char* tracksLabel, const TrackListView& tracks)
{
    // Size counts the picked indices when there are any: five detections with uDetection {1, 4}
    // give a count of 2, followed by two track lines.
    return {countLine, countLabel, tracks.Size(), tracksLine, tracksLabel, tracks};
}

void PrintSummary(int frameId, std::initializer_list<SummaryEntry> entries)
{
    for (const SummaryEntry& entry : entries) {
        PrintCountLine(entry.countLine, entry.countLabel, entry.count);
        // An empty list with a label still gets its count line, with 0, and then no track lines.
        if (entry.tracksLabel != nullptr) {
            PrintTrackLines(entry.tracksLine, entry.tracksLabel, frameId, entry.tracks);
        }
    }
}

void PrintDetectionBox(const MotObjectInfo& d)
{
    VRL_LOGD("det: %d, %d, %d, %d", 89, d.left, d.top, d.right, d.bottom);
}

void PrintDetection(const MotObjectInfo& d, const STrack& det, bool high)
{
    // Only the box comes from the raw input; the score and the lines after it are read from the
    // track made of it. The flag high picks the text and line number and has no effect on the
    // values.
    PrintDetectionBox(d);
    VRL_LOGD("detection score: %f", 103, static_cast<double>(det.conf));
    // The track writes its own creation lines, which belong between its score line and its input
    // line.
    det.LogCreation();
    const double conf = static_cast<double>(det.conf);
    const double x = static_cast<double>(det.detBox[0]);
    const double y = static_cast<double>(det.detBox[1]);
    const double w = static_cast<double>(det.detBox[2]);
    const double h = static_cast<double>(det.detBox[3]);
    if (high) {
        VRL_LOGD("highScore_objectInfo_input: %f, %f, %f, %f, %f, id: %d", 110, conf, x, y, w, h,
                 det.objectInfo.id);
    } else {
        VRL_LOGD("lowScore_objectInfo_input: %f, %f, %f, %f, %f, id: %d", 114, conf, x, y, w, h,
                 det.objectInfo.id);
    }
}

// What differs between the passes' distance and match lines.
struct PassLines {
    // Line numbers to report for the distances, the matched detection and the matched track.
    int distanceLine;
    int detectLine;
    int trackLine;
    bool trackIdForm;  // the track line says "trackId", else "id"
};

const PassLines& LinesOf(AssociationPass pass)
{
    // Indexed by the enum's value, so the rows must stay in the order of the enumerators and a new
    // pass needs a row of its own. The values must run from 0 to 2.
    static const PassLines kLines[] = {
        {165, 203, 206, true}, {277, 292, 295, false}, {362, 378, 381, false}};
    return kLines[static_cast<int>(pass)];
}

}  // namespace

void PrintDetections(const MotObjectInfo* objects, std::size_t count, std::size_t made,
                     const TrackerWorkspace& work, float splitThresh)
{
    VRL_LOGD("objects.size() of MOT input: %d", 84, static_cast<int>(count));
    // The workspace keeps high and low detections in separate lists, so input order is recovered
    // by repeating the split with one cursor per list. Input that goes high, low, high reads
    // highDetections[0], lowDetections[0], highDetections[1]. splitThresh must be the value the
    // split used, or the cursors would pair a box with another detection's track.
    std::size_t high = 0;
    std::size_t low = 0;
    for (std::size_t i = 0; i < made; ++i) {
        const MotObjectInfo& d = objects[i];
        if (ScoreReaches(d.conf, splitThresh)) {
            PrintDetection(d, work.highDetections[high++], true);
        } else {
            PrintDetection(d, work.lowDetections[low++], false);
        }
    }
    // With made 3 of count 5, objects[3] gets its box line and objects[4] gets nothing. When made
    // equals count there is no such element to read.
    if (made < count) PrintDetectionBox(objects[made]);
}

void PrintSplit(int frameId, const TrackerWorkspace& work, const std::vector<STrack>& lostStracks)
{
    // The working list's size before the split fills it: always 0.
    PrintCountLine(121, "tracked_stracks_num_input", 0);
    // The last entry reads the list passed in, not work.lostStracks, which holds the tracks lost
    // during this update.
    PrintSummary(
        frameId,
        {ListEntry(129, "unconfirmed_stracks_num", 131, "unconfirmed[i]", work.unconfirmed),
         ListEntry(135, "tracked_stracks_num", 137, "trackedStracks[i]", work.trackedStracks),
         ListEntry(141, "this_lostStracks_num", 143, "this_lostStracks[i]", lostStracks)});
}

void PrintFirstAssociationStart(int frameId, const TrackerWorkspace& work)
{
    PrintBanner(150, "=========First association using high score dets=========");
    PrintTrackLines(153, "strackPool[i]", frameId, work.strackPool);
    // Just the title: the values come from a separate PrintDistances call, which has to follow
    // this one.
    PrintDistanceTitle(160, "IoU_dist_firstAssociation");
}

void PrintFirstAssociationEnd(int frameId, const TrackerWorkspace& work)
{
    // After this pass uDetection indexes highDetections and uTrack indexes strackPool. The indices
    // mean nothing against other lists, so each view must pair them with the lists that were
    // assigned.
    PrintSummary(frameId,
                 {{222, "matches_num_after_firstAssosication", work.matches.size()},
                  ListEntry(223, "u_detection_num_after_firstAssosication", 225,
                            "detections[uDetection[i]]", {work.highDetections, work.uDetection}),
                  ListEntry(228, "uTrack_num_after_firstAssosication", 230, "strackPool[uTrack[i]]",
                            {work.strackPool, work.uTrack}),
                  ListEntry(233, "activatedStracks_num_after_firstAssosication", 235,
                            "activatedStracks[i]", work.activatedStracks),
                  ListEntry(238, "refindStracks_num_after_firstAssosication", 240,
                            "refindStracks[i]", work.refindStracks)});
}

void PrintSecondAssociationStart(int frameId, const TrackerWorkspace& work)
{
    PrintBanner(246, "=========Second association using low score dets=========");
    // highUnmatched holds pointers to the detections, so those must still be in place when this
    // runs.
    for (const STrack* det : work.highUnmatched) {
        VRL_LOGD(
            "detections_cp[i] - uDetection of first association: [frameId: %d], [trackId: "
            "%d], [conf: %f], [index: %f, %f, %f, %f]",
            251, frameId, det->trackId, static_cast<double>(det->conf),
            static_cast<double>(det->boxTlbr[0]), static_cast<double>(det->boxTlbr[1]),
            static_cast<double>(det->boxTlbr[2]), static_cast<double>(det->boxTlbr[3]));
    }
    PrintTrackLines(266, "rTrackedStracks[i]", frameId, work.rTrackedStracks);
    PrintDistanceTitle(272, "IoU_dist_secondAssociation");
}

void PrintSecondAssociationEnd(int frameId, const TrackerWorkspace& work)
{
    // The same index vectors now refer to this pass's lists: uDetection to lowDetections and
    // uTrack to rTrackedStracks.
    PrintSummary(frameId,
                 {{322, "matches_num_after_secondAssosication", work.matches.size()},
                  ListEntry(323, "u_detection_num_after_secondAssosication", 325,
                            "detections[uDetection[i]]", {work.lowDetections, work.uDetection}),
                  ListEntry(328, "uTrack_num_after_secondAssosication", 330,
                            "rTrackedStracks[uTrack[i]]", {work.rTrackedStracks, work.uTrack}),
                  ListEntry(333, "activatedStracks_num_after_secondAssosication", 335,
                            "activatedStracks[i]", work.activatedStracks),
                  ListEntry(338, "refindStracks_num_after_secondAssosication", 340,
                            "refindStracks[i]", work.refindStracks),
                  ListEntry(343, "lost_stracks_num_after_secondAssosication", 345, "lostStracks[i]",
                            work.lostStracks)});
}

void PrintFinalAssociationStart()
{
    PrintBanner(351, "=========Final association using low score dets=========");
    PrintDistanceTitle(357, "IoU_dist_finalAssociation");
}

void PrintFinalAssociationEnd(int frameId, const TrackerWorkspace& work)
{
    // Here uDetection indexes highUnmatched, a list of pointers, and the unmatched tracks come
    // from u_unconfirmed instead of uTrack.
    PrintSummary(
        frameId,
        {ListEntry(394, "unconfirmed_stracks_num_before_finalAssosication", 396, "unconfirmed[i]",
                   work.unconfirmed),
         {399, "matches_num_after_finalAssosication", work.matches.size()},
         ListEntry(400, "u_detection_num_after_finalAssosication", 402, "detections[uDetection[i]]",
                   {work.highUnmatched, work.uDetection}),
         ListEntry(405, "u_unconfirmed_num_after_finalAssosication", 407,
                   "unconfirmed[u_unconfirmed[i]]", {work.unconfirmed, work.u_unconfirmed}),
         ListEntry(410, "removed_stracks_num_after_finalAssosication", 412, "removedStracks[i]",
                   work.removedStracks)});
}

void PrintDistances(AssociationPass pass, const DistanceMatrix& dists)
{
    // The line number depends on the pass alone, so it is looked up once. Rows are tracks and
    // columns are detections, as LinearAssignment reads them; a matrix without rows prints
    // nothing.
    const int line = LinesOf(pass).distanceLine;
    for (int i = 0; i < dists.rows; ++i) {
        for (int j = 0; j < dists.cols; ++j) {
            VRL_LOGD("dists[%d][%d]: %f", line, i, j, dists.at(i, j));
        }
    }
}

void PrintMatches(AssociationPass pass, int frameId, const TrackListView& tracks,
                  const TrackListView& detections, const std::vector<TrackMatch>& matches)
{
    const PassLines& lines = LinesOf(pass);
    for (const TrackMatch& match : matches) {
        // LinearAssignment stores a match as {track, detection}, so {2, 0} reads tracks.At(2) and
        // detections.At(0). Both views must cover the lists that pass assigned, in the same order,
        // since At does not check the index.
        const STrack& track = tracks.At(static_cast<std::size_t>(match[0]));
        const STrack& det = detections.At(static_cast<std::size_t>(match[1]));
        VRL_LOGD("detectInfo_of_matches: [frameId: %d], [conf: %f], [index: %f, %f, %f, %f]",
                 lines.detectLine, frameId, static_cast<double>(det.conf),
                 static_cast<double>(det.boxTlbr[0]), static_cast<double>(det.boxTlbr[1]),
                 static_cast<double>(det.boxTlbr[2]), static_cast<double>(det.boxTlbr[3]));
        const double conf = static_cast<double>(track.conf);
        const double x1 = static_cast<double>(track.boxTlbr[0]);
        const double y1 = static_cast<double>(track.boxTlbr[1]);
        const double x2 = static_cast<double>(track.boxTlbr[2]);
        const double y2 = static_cast<double>(track.boxTlbr[3]);
        // Only the label and the line number differ between the branches; both print trackId.
        if (lines.trackIdForm) {
            VRL_LOGD(
                "trackInfo_of_matches: [frameId: %d], [trackId: %d],  [conf: %f], [index: %f, "
                "%f, %f, %f]",
                lines.trackLine, frameId, track.trackId, conf, x1, y1, x2, y2);
        } else {
            VRL_LOGD(
                "trackInfo_of_matches: [frameId: %d], [id: %d],  [conf: %f], [index: %f, %f, "
                "%f, %f]",
                lines.trackLine, frameId, track.trackId, conf, x1, y1, x2, y2);
        }
    }
}

void PrintNewTrackCandidates(const TrackerWorkspace& work, float highThresh)
{
    PrintBanner(418, "=========Init new stracks after all assosications=========");
    // Relies on uDetection as the final pass left it, since those indices refer to highUnmatched.
    for (int index : work.uDetection) {
        const STrack& track = *work.highUnmatched[static_cast<std::size_t>(index)];
        VRL_LOGD("id: %d, track: %f, %f, %f, %f, conf: %f", 422, track.trackId,
                 static_cast<double>(track.boxTlbr[0]), static_cast<double>(track.boxTlbr[1]),
                 static_cast<double>(track.boxTlbr[2]), static_cast<double>(track.boxTlbr[3]),
                 static_cast<double>(track.conf));
        // A candidate below the threshold gets this line in addition to its own, not in place of
        // it.
        if (!ScoreReaches(track.conf, highThresh)) {
            VRL_LOGD("detection->score < this->highThresh", 426);
        }
    }
}

void PrintNewTracks(int frameId, const TrackerWorkspace& work)
{
    PrintSummary(frameId, {ListEntry(433, "activatedStracks_num_after_InitNewStracks", 435,
                                     "activatedStracks[i]", work.activatedStracks)});
}

void PrintTimedOut(int frameId, const TrackerWorkspace& work, std::size_t first)
{
    PrintBanner(441, "====================Update state start===================");
    // The caller passes the size removedStracks had before the timeouts were added: with first 2
    // and five tracks, indices 2 to 4 print. When first equals the size, only the banner appears.
    for (std::size_t i = first; i < work.removedStracks.size(); ++i) {
        PrintTrackLine(448, "removedStracks[i]", frameId, work.removedStracks[i]);
    }
}

void PrintTrackedRebuilt(int frameId, const std::vector<STrack>& trackedStracks, std::size_t kept)
{
    // kept must not exceed the list's size. With 4 kept of 6, tracks 0 to 3 print with count 4,
    // then all six print with count 6, so the kept ones appear twice.
    for (std::size_t i = 0; i < kept; ++i) {
        PrintTrackLine(456, "tracked_stracks_swap[i]", frameId, trackedStracks[i]);
    }
    PrintCountLine(459, "tracked_stracks_swap_num", kept);
    PrintTrackLines(466, "this->trackedStracks[i]", frameId, trackedStracks);
    PrintCountLine(469, "this->trackedStracks_num", trackedStracks.size());
}

void PrintLostJoined(int frameId, const TrackerWorkspace& work,
                     const std::vector<STrack>& lostStracks)
{
    // The track lines cover work.lostStracks alone while the count is that of the whole list
    // passed in, so two track lines may be followed by a count of 7.
    PrintTrackLines(476, "this->lostStracks[i]", frameId, work.lostStracks);
    PrintCountLine(479, "this->lostStracks_num", lostStracks.size());
}

void PrintRemovedJoined(int frameId, const TrackerWorkspace& work)
{
    PrintTrackLines(486, "this->removedStracks[i]", frameId, work.removedStracks);
}

void PrintDuplicatesDropped(int frameId, const std::vector<STrack>& lostStracks,
                            const std::vector<STrack>& trackedStracks)
{
    // The two lists are read at different stages of the removal, so the call belongs after the
    // tracked list is compacted and before the lost one is.
    PrintTrackLines(491, "this->lostStracks[i]", frameId, lostStracks);
    PrintCountLine(494, "this->lostStracks_num", lostStracks.size());
    PrintTrackLines(498, "this->trackedStracks[i]", frameId, trackedStracks);
    PrintCountLine(501, "this->trackedStracks_num", trackedStracks.size());
}

void PrintUpdateEnd(int frameId, const std::vector<STrack>& trackedStracks,
                    const std::vector<const STrack*>& output_stracks)
{
    // These lines come ahead of the closing banner, and a list whose tracks are all activated adds
    // none.
    for (const STrack& track : trackedStracks) {
        if (!track.is_activated) PrintTrackLine(508, "unactivated_track", frameId, track);
    }
    PrintBanner(590, "=====================Update state end====================");
    PrintSummary(frameId,
                 {ListEntry(591, "output_stracks_num", 593, "output_stracks[i]", output_stracks)});
}

void PrintOutput(const std::vector<const STrack*>& output_stracks)
{
    for (const STrack* track : output_stracks) {
        // Points are copied out of the track; their coordinates print as integers and their scores
        // as doubles. An empty result prints nothing.
        const MotPoint head = track->objectInfo.headCenter;
        const MotPoint mass = track->objectInfo.mass;
        VRL_LOGD("11 head %d, %d, %f, mass: %d, %d, %f", 600, head.x, head.y,
                 static_cast<double>(head.score), mass.x, mass.y, static_cast<double>(mass.score));
    }
}

}  // namespace ZQCF
