// The result documents of one run: what goes into them from a replay or a
// scored file, and writing them where the command line asks.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/RunOutputs.h"
#include "eval/EvalReport.h"
#include "replay/ReplayInput.h"
#include "replay/ReplayRunner.h"
#include "replay/ScoreMode.h"

namespace veduz_tools {

// The files a replay read: detections, seqinfo.ini and ground truth where
// they exist, and the library.
Status AddReplayInputs(const InputRequest& request, const ReplayInput& input,
                       const std::string& libraryPath, EvalReport* report);

// One sequence of a replay run, with its latency, its ground truth's
// checksum and its scored classes.
Status ReplaySequenceResult(const ReplayInput& input, const ReplayRun& run,
                            const std::vector<ScoredClass>& classes, SequenceResult* sequence);

// A scored result file as one sequence, named name or, when empty, after
// the result file (MOTChallenge names tracker files <sequence>.txt).
Status ScoredFileReport(const ScoreRequest& request, const ScoreOutcome& outcome,
                        const std::string& name, EvalReport* report);

// Writes the official evaluator's own files of every class,
// <class>_summary.txt and <class>_detailed.csv, into folder (a tracker
// folder), as files of the run's outputs.
Status WriteTrackEvalFiles(const EvalReport& report, const std::string& folder,
                           RunOutputs* outputs);

// The tracker folder of a result file: the folder above data/ in the
// MOTChallenge layout (<tracker>/data/<sequence>.txt), else its own folder.
std::string TrackerFolderOf(const std::string& resultPath);

// Fails when the JSON, CSV or events path (an empty one is skipped) names a
// directory, or two of them name the same file; before anything is run or
// read.
Status CheckEvalFileNames(const std::string& jsonPath, const std::string& csvPath,
                          const std::string& eventsPath = std::string());

// Writes the JSON and CSV (an empty path is skipped) as files of the run's
// outputs: they appear together with its other files when it commits, and
// not at all when it fails.
Status WriteEvalFiles(const EvalReport& report, const std::string& jsonPath,
                      const std::string& csvPath, RunOutputs* outputs);

}  // namespace veduz_tools
