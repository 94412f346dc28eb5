// The error events and the report page of a run, where the command line
// asks for them: --events FILE (a CSV, and the events in the result JSON),
// --report (<sequence>.report.html, or report.html for a benchmark) and
// --report-images (the sequence's images embedded in the page).
#pragma once

#include <string>
#include <vector>

#include "common/RunOutputs.h"
#include "eval/EvalReport.h"
#include "eval/ScoredClass.h"
#include "replay/ReplayInput.h"
#include "replay/ReplayRunner.h"
#include "replay/ScoreMode.h"
#include "report/ReportData.h"

namespace veduz_tools {

struct ReportRequest {
    std::string eventsPath;  // empty: no events file, and none in the JSON
    bool report = false;
    bool embedImages = false;

    // Whether the run has to find the events.
    bool Wanted() const { return !eventsPath.empty() || report; }
};

// Each class's events, attached to the class of the same name.
void AttachEvents(const std::vector<ScoredClass>& classes, SequenceResult* result);

// The report without the events (for a JSON written without --events).
EvalReport WithoutEvents(EvalReport report);

// A sequence of the page: its size and frames, no classes and no images yet.
ReportSequence StartReportSequence(const std::string& name, const SeqInfo& info, int frames);

// The sequence folder's images (sequenceDir empty: none, the note says why),
// addressed from the folder of reportPath.
Status AddSequenceImages(const std::string& sequenceDir, const SeqInfo& info,
                         const std::string& reportPath, bool embed, ReportSequence* sequence);

// The images of the dumps an index lists.
Status AddDumpImages(const std::string& dumpIndex, ReportSequence* sequence);

// The page's sequence of a scored result file: its class, its rows and the
// images of its sequence folder (empty: none).
Status ScoredReportSequence(const std::string& sequenceDir, const ScoreOutcome& outcome,
                            const std::string& name, const std::string& reportPath, bool embed,
                            ReportSequence* sequence);

// The page's sequence of a replay: its scored classes with the input's
// ground truth and the run's results, and the images of the run's dumps
// (dumpIndex, when it dumped frames) or else of its sequence folder
// (sequenceDir, empty when the input is none).
Status ReplayReportSequence(const ReplayInput& input, const ReplayRun& run,
                            const std::vector<ScoredClass>& classes, const std::string& sequenceDir,
                            const std::string& dumpIndex, const std::string& reportPath, bool embed,
                            ReportSequence* sequence);

// What a run writes besides its results, as files of the run's outputs:
// the JSON and CSV (an empty path is skipped; the JSON holds the events
// only with an events file), the events CSV and the page (reportPath), as
// the request asks. report holds every class's events when the request
// wants them; sequences hold the page's boxes and images, in the order of
// report's sequences.
Status WriteResultFiles(const ReportRequest& request, const EvalReport& report,
                        const std::string& jsonPath, const std::string& csvPath,
                        const std::vector<ReportSequence>& sequences, const std::string& title,
                        const std::string& reportPath, RunOutputs* outputs);

}  // namespace veduz_tools
