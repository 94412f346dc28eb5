// Scoring tracks against a ground truth: an existing result file, or the
// tracks of a replay run.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "eval/EvalPreparation.h"
#include "eval/MotMetrics.h"
#include "eval/ScoredClass.h"

namespace veduz_tools {

struct ReplayInput;
struct ReplayRun;

struct ScoreRequest {
    std::string resultPath;  // empty: no result rows
    std::string gtPath;
    std::string seqInfoPath;  // optional: its seqLength sets the frame count
    GroundTruthFormat format = GroundTruthFormat::Auto;
    // Benchmark, split or sequence names, for the layout's rules.
    std::vector<std::string> names;
    bool preprocess = true;
    double threshold = kDefaultMatchThreshold;  // of CLEAR-MOT and identity
    int label = 1;
};

struct ScoreOutcome {
    ScoredClass scored;
    GroundTruthFormat format = GroundTruthFormat::Auto;  // as resolved
    int frames = 0;
    SeqInfo info;  // as read; empty without a seqinfo.ini
    // The rows as read, for the report.
    std::vector<MotRow> gt;
    std::vector<MotRow> results;  // the result file's rows, for its timeline and report
    // Doubtful but scored input, one line each.
    std::vector<std::string> warnings;
};

Status ScoreResultFile(const ScoreRequest& request, ScoreOutcome* outcome);

// Warnings on standard error, one line each.
void PrintWarnings(const std::vector<std::string>& warnings);

// Scores each tracked class of a replay against the input's ground truth.
// With the Labels format every class that has ground truth or results gets
// scored; otherwise only inputLabel, the class the detections were given.
std::vector<ScoredClass> ScoreReplay(const ReplayInput& input, const ReplayRun& run,
                                     int inputLabel);

// A replay's result rows as the rows of a result file that holds them.
std::vector<MotRow> ResultRowsAsRead(const std::vector<ResultRow>& rows);

// The classes' names and metrics, in order.
std::vector<std::pair<std::string, MotMetrics>> MetricRowsOf(
    const std::vector<ScoredClass>& classes);

// The rows with an "all" row that combines them when there are several.
std::vector<std::pair<std::string, MotMetrics>> WithAllRow(
    std::vector<std::pair<std::string, MotMetrics>> rows);

}  // namespace veduz_tools
