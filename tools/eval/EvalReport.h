// The evaluation's results as a document: per sequence and class the scores
// and the counts they are built from, the combination over sequences, and
// where the figures came from (command line, library, input checksums).
// Written as JSON (read back by --combine) and as CSV rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/LatencyStats.h"
#include "eval/ErrorEvents.h"
#include "eval/MotMetrics.h"

namespace veduz_tools {

// Changes whenever a reader of the JSON would have to change.
extern const char kEvalSchema[];

struct ClassResult {
    std::string className;
    MotMetrics metrics;
    // When asked for: written in the JSON as the class's "events", never
    // read back.
    std::shared_ptr<const ErrorEvents> events = nullptr;
};

struct SequenceResult {
    std::string name;
    int frames = 0;
    std::vector<ClassResult> classes;
    bool hasLatency = false;  // only when the library was run
    LatencyStats latency;     // MotAlgoProcess per frame, microseconds
    int latencyFrames = 0;
};

struct InputDigest {
    std::string path;
    std::string sha256;
    uint64_t bytes = 0;
};

struct EvalReport {
    std::vector<std::string> commandLine;
    std::string libraryPath;     // empty when no library was run
    std::string libraryVersion;  // GetVersion
    std::vector<InputDigest> inputs;
    std::vector<SequenceResult> sequences;
};

// Checksums path and appends it to the report's inputs.
Status AddInput(const std::string& path, EvalReport* report);

// Per class, in order of first appearance, the sequences combined in order
// of their names (so that any split of a benchmark merges to the same bits).
std::vector<ClassResult> CombineSequences(const std::vector<SequenceResult>& sequences);

std::string FormatEvalJson(const EvalReport& report);

// One row per sequence and class, then one per class named COMBINED.
std::string FormatEvalCsv(const EvalReport& report);

// The table rows: one per sequence (named by the sequence, or by sequence
// and class when there are several classes), then COMBINED.
std::vector<std::pair<std::string, MotMetrics>> EvalTableRows(const EvalReport& report);

// Reads a file written by FormatEvalJson; refuses another schema and any
// missing or malformed member, naming the file.
Status ReadEvalJson(const std::string& path, EvalReport* report);

// The same from the file's text; path only names it in errors.
Status ParseEvalJson(const std::string& text, const std::string& path, EvalReport* report);

// The sequences of several reports as one; fails on a sequence name that
// appears twice, naming both files.
Status MergeEvalReports(const std::vector<std::pair<std::string, EvalReport>>& parts,
                        EvalReport* merged);

}  // namespace veduz_tools
