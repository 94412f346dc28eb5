/*
 * Turns the counters of a replay into the summary text. FormatSummary builds it from the top: the
 * sequence and library lines, the notes, then a table by class or one sentence when nothing went
 * through, and the latency line last. It reads the input and the run without changing them and
 * returns a string, so printing is left to the caller. The counts are taken as they stand, so the
 * run should have ended first.
 */
#include "replay/ReplaySummary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "MotAlgoInterface.h"
#include "common/SafeName.h"

namespace veduz_tools {

int DistinctIds(const std::vector<ResultRow>& rows)
{
    // The set drops repeats: rows with ids 4, 4 and 7 count as 2, and no rows count as 0.
    std::set<int> ids;
    for (const ResultRow& row : rows) ids.insert(row.id);
    return static_cast<int>(ids.size());
}

namespace {

// "note" and "warning" lines: what the library left out, what the input
// looked doubtful for, what went wrong inside the library.
std::string FormatNotes(const ReplayInput& input, const ReplayRun& run)
{
    // Shared by the formatted notes below. The longest text put in is the library error, cut to
    // 500 characters, which leaves room for the fixed words, the count and the line end.
    char line[640];
    std::string text;
    if (!input.fileName.empty() && input.fileName != input.info.name) {
        std::snprintf(line, sizeof(line),
                      "note      output files are named '%.200s', the sequence's name made safe\n",
                      input.fileName.c_str());
        text += line;
    }
    if (input.droppedOverCapacity > 0) {
        std::snprintf(
            line, sizeof(line),
            "note      %ld detections beyond %d in a frame were not fed (lowest scores)\n",
            input.droppedOverCapacity, MOT_OBJECT_LIST_CAPACITY);
        text += line;
    }
    for (int label = 1; label < kClassSlots; ++label) {
        if (run.overClassLimit[label] > 0) {
            std::snprintf(line, sizeof(line),
                          "note      %s: %ld detections beyond %d a frame left out by the library "
                          "(%ld frames)\n",
                          ClassName(label), run.overClassLimit[label], MOT_TRACKED_PER_CLASS,
                          run.framesOverClassLimit[label]);
            text += line;
        }
        if (run.returnedWithoutId[label] > 0) {
            std::snprintf(
                line, sizeof(line),
                "note      %s: %ld objects came back without a track id; they are not results\n",
                ClassName(label), run.returnedWithoutId[label]);
            text += line;
        }
    }
    // Needs at least one detection with another label, so an input without detections does not get
    // this warning; FormatSummary has its own sentence for that. The sum names slots 1 to 3 one by
    // one and has to grow with kClassSlots.
    if (run.detections[0] > 0 && run.detections[1] + run.detections[2] + run.detections[3] == 0) {
        text +=
            "warning   no detection is of a tracked class (labels 1 human, 2 cat, 3 dog); nothing "
            "was tracked\n";
    }
    // Appended as strings, not through the buffer, so a long warning is kept whole.
    for (const std::string& warning : input.warnings) text += "warning   " + warning + "\n";
    if (run.libraryErrors > 0) {
        std::snprintf(line, sizeof(line),
                      "warning   the library logged %ld errors, the first: %.500s\n",
                      run.libraryErrors, run.firstLibraryError.c_str());
        text += line;
    }
    return text;
}

bool AnyDetectionWentIn(const ReplayRun& run)
{
    // Starts at slot 0, so a run with nothing but other objects still gets a table. Returned
    // objects count too, even where nothing was fed under that label.
    for (int label = 0; label < kClassSlots; ++label) {
        if (run.detections[label] > 0 || run.returned[label] > 0) return true;
    }
    return false;
}

std::string FormatLatency(const ReplayRun& run)
{
    char line[200];
    const LatencyStats latency = ComputeLatency(run.processMicros);
    std::snprintf(
        line, sizeof(line),
        "\nMotAlgoProcess per frame: median %.1f us, p99 %.1f us, max %.1f us (%zu frames)\n",
        latency.median, latency.p99, latency.max, run.processMicros.size());
    return line;
}

}  // namespace

std::string FormatSummary(const ReplayInput& input, const ReplayRun& run,
                          const std::string& libraryPath)
{
    char line[512];
    std::string text;
    std::snprintf(line, sizeof(line), "sequence  %s: %d frames, %dx%d, %g fps\n",
                  PrintableText(input.info.name, 200).c_str(), input.info.length, input.info.width,
                  input.info.height, input.info.frameRate);
    text += line;
    std::snprintf(line, sizeof(line), "library   %.300s (%.100s)\n", libraryPath.c_str(),
                  run.version.c_str());
    text += line;
    // Comes before the early return below, so a run without detections still shows its notes.
    text += FormatNotes(input, run);
    if (!AnyDetectionWentIn(run)) {
        // An empty table would read as if the tool had lost the rows.
        text += "\nno detection went in: the input holds none, so nothing was tracked\n";
        return text + FormatLatency(run);
    }
    text += "\nclass     detections    invalid    tracked  track ids\n";
    for (int label = 1; label < kClassSlots; ++label) {
        if (run.detections[label] == 0 && run.returned[label] == 0) continue;
        // The widths follow the heading: 8 + 1 + 11 characters end where "detections" ends, at
        // column 20, and each further column adds 11.
        std::snprintf(line, sizeof(line), "%-8s %11ld %10ld %10ld %10d\n", ClassName(label),
                      run.detections[label], run.invalid[label], run.returned[label],
                      DistinctIds(run.results[label]));
        text += line;
    }
    if (run.detections[0] > 0 || run.returned[0] > 0) {
        // Other objects have no track ids to count, so a dash fills the last column at the same
        // width.
        std::snprintf(line, sizeof(line), "%-8s %11ld %10ld %10ld %10s\n", "other",
                      run.detections[0], run.invalid[0], run.returned[0], "-");
        text += line;
    }
    return text + FormatLatency(run);
}

}  // namespace veduz_tools
