// The official MOTChallenge evaluator's (TrackEval's) own result files, in
// its layout, columns and number format, so that scripts written for them
// read ours unchanged: <class>_summary.txt (the COMBINED row's summary
// figures, space-separated) and <class>_detailed.csv (every figure of every
// sequence and of COMBINED).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "eval/MotMetrics.h"

namespace veduz_tools {

// A float as Python's repr writes it ("0.5", "7.0", "1e-05").
std::string PythonFloatText(double value);

// The header line and the line of values, CRLF-terminated.
std::string FormatTrackEvalSummary(const MotMetrics& combined);

// The header, one row per sequence in the order of their names, then
// COMBINED.
std::string FormatTrackEvalDetailed(
    const std::vector<std::pair<std::string, MotMetrics>>& sequences, const MotMetrics& combined);

}  // namespace veduz_tools
