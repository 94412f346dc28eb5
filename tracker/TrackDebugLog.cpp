/*
 * Turns tracker state into debug text, with one track line and one count line as the building
 * blocks. List dumps repeat the track line, and a summary walks its table in order through both.
 * Line numbers come from the caller, so output points at the tracker step.
 */
#include "tracker/TrackDebugLog.h"

namespace ZQCF {

namespace {

// VRL_LOGD finds kTag and kFunc by name in the surrounding scope.
const char* const kTag = "BYTETracker";
const char* const kFunc = "Update";

}  // namespace

void PrintTrackLine(int line, const char* label, int frameId, const STrack& track)
{
    VRL_LOGD(
        "%s: [frameId: %d], [trackId: %d], [state: %d], [is_activated: %d], [conf: %f], "
        "[index: %f, %f, %f, %f]",
        line, label, frameId, track.trackId, static_cast<int>(track.state),
        track.is_activated ? 1 : 0, static_cast<double>(track.conf),
        static_cast<double>(track.boxTlbr[0]), static_cast<double>(track.boxTlbr[1]),
        static_cast<double>(track.boxTlbr[2]), static_cast<double>(track.boxTlbr[3]));
}

void PrintCountLine(int line, const char* label, std::size_t count)
{
    // %d reads an int, so the size_t is narrowed first.
    VRL_LOGD("%s: %d", line, label, static_cast<int>(count));
}

void PrintDistanceLines(int line, const DistanceMatrix& dists)
{
    // Bounded by rows and cols because storage never shrinks: a 3 x 4 matrix reshaped to 2 x 2
    // keeps 12 values but prints 4.
    for (int i = 0; i < dists.rows; ++i) {
        for (int j = 0; j < dists.cols; ++j) {
            VRL_LOGD("dists[%d][%d]: %f", line, i, j, dists.at(i, j));
        }
    }
}

void PrintTrackLines(int line, const char* label, int frameId, const TrackListView& tracks)
{
    for (std::size_t i = 0; i < tracks.Size(); ++i) {
        PrintTrackLine(line, label, frameId, tracks.At(i));
    }
}

void LogSummary(int frameId, std::initializer_list<SummaryEntry> entries)
{
    // One test covers the whole table, so the loop calls the Print forms directly.
    if (!VRL::DebugLogOn()) return;
    for (const SummaryEntry& entry : entries) {
        PrintCountLine(entry.countLine, entry.countLabel, entry.count);
        if (entry.tracksLabel != nullptr) {
            PrintTrackLines(entry.tracksLine, entry.tracksLabel, frameId, entry.tracks);
        }
    }
}

}  // namespace ZQCF
