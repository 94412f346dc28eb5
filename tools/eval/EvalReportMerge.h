// Result files of separate runs merged into one report: each sequence once,
// one threshold, and one origin (tracker or library) unless mixing them is
// asked for.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "eval/EvalReport.h"

namespace veduz_tools {

// The reports (each with the file it came from) as one, sequences in the
// order given. Fails, naming both files, on a sequence name that appears
// twice, on different thresholds, and, unless allowMixed, on results of
// different trackers or libraries; the merged report lists every origin.
Status MergeEvalReports(const std::vector<std::pair<std::string, EvalReport>>& parts,
                        bool allowMixed, EvalReport* merged);

// Fails, naming both files and sequences, where sequences of two different
// files were scored against the same ground-truth file (by its path and
// SHA-256): merged, they would count its boxes twice.
Status CheckDistinctGroundTruths(const std::vector<std::pair<std::string, EvalReport>>& parts);

}  // namespace veduz_tools
