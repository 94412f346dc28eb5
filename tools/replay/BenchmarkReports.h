// The events and the report page of several sequences (a benchmark run, a
// scored tracker folder, or a single scored file): each sequence's classes
// with their events attached to the run's result report, and the page's
// sequences in the same order.
#pragma once

#include <string>
#include <vector>

#include "eval/EvalReport.h"
#include "mot/BenchmarkLayout.h"
#include "replay/ReplayInput.h"
#include "replay/ReportFiles.h"
#include "replay/ScoreMode.h"

namespace veduz_tools {

// The report page of a run of several sequences, when asked for: its
// sequences, its file and its title.
struct RunPage {
    std::vector<ReportSequence> sequences;
    std::string path;
    std::string title;
};

// A scored result file: its events attached to result (the sequence it
// was reported as), and, when the page is asked for, its page sequence with
// the images of sequenceDir (empty: none).
Status AddScoredSequence(const ReportRequest& request, const std::string& sequenceDir,
                         const ScoreOutcome& outcome, const std::string& reportPath,
                         SequenceResult* result, std::vector<ReportSequence>* pages);

// The run of one benchmark sequence in runDir (its results per class, and
// its dumps when the run dumped): each class of result scored again against
// the sequence's ground truth as the run scored it (shape: the options that
// shaped the run), its events attached to result, and its page sequence.
// The figures are the run's own: the same rows through the same evaluation.
Status AddReplayedSequence(const ReportRequest& request, const InputRequest& shape,
                           const BenchmarkSequence& sequence, const std::string& runDir,
                           bool dumped, const std::string& reportPath, SequenceResult* result,
                           std::vector<ReportSequence>* pages);

}  // namespace veduz_tools
