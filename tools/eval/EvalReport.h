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

// The ground truth a sequence was scored against.
struct GroundTruthRecord {
    std::string path;    // empty for the built-in scene's own
    std::string sha256;  // of the file; empty for the built-in scene's own
    std::string format;  // its layout as scored: mot15, mot17, mot20 or labels
};

struct SequenceResult {
    std::string name;
    int frames = 0;
    bool hasGroundTruth = false;  // classes are scored only with one
    GroundTruthRecord groundTruth;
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

// Where figures come from: a tracker's result files (scored), or a run of
// the library (replayed).
struct ResultOrigin {
    std::string tracker;  // the tracker folder's name, for scored files
    std::string libraryPath;
    std::string libraryVersion;  // GetVersion
    std::string librarySha256;

    bool operator==(const ResultOrigin& o) const
    {
        return tracker == o.tracker && libraryVersion == o.libraryVersion &&
               librarySha256 == o.librarySha256;
    }
    // "tracker 'CEM'", "library MotAlgo Project V2023.1.3 (sha256 1a2b3c4d...)"
    std::string Describe() const;
};

struct EvalReport {
    std::vector<std::string> commandLine;
    double threshold = kDefaultMatchThreshold;  // of CLEAR-MOT and identity
    std::string tracker;                        // of scored files; empty for a replay
    std::string libraryPath;                    // empty when no library was run
    std::string libraryVersion;                 // GetVersion
    std::vector<InputDigest> inputs;
    std::vector<SequenceResult> sequences;
    // Set when several runs are merged; otherwise the one of the fields above.
    std::vector<ResultOrigin> origins;
};

// The report's origins: those merged into it, or the one it has.
std::vector<ResultOrigin> OriginsOf(const EvalReport& report);

// Checksums path and appends it to the report's inputs.
Status AddInput(const std::string& path, EvalReport* report);

// The record of a ground-truth file scored in layout format: its checksum.
Status RecordGroundTruth(const std::string& path, const std::string& format,
                         GroundTruthRecord* record);

// The class name the official evaluator gives a class: "pedestrian" in the
// MOTChallenge layouts, the class's own name in the labels layout.
std::string OfficialClassName(const SequenceResult& sequence, const ClassResult& c);

// The classes of one row taken together (the table's "all"): counts summed,
// as the official evaluator combines classes by their detections.
MotMetrics CombineClasses(const std::vector<ClassResult>& classes);

// The classes, and when there are several, "all" after them.
std::vector<ClassResult> WithAllClass(const std::vector<ClassResult>& classes);

// Per class, in order of first appearance, the sequences combined in order
// of their names (so that any split of a benchmark merges to the same bits).
std::vector<ClassResult> CombineSequences(const std::vector<SequenceResult>& sequences);

std::string FormatEvalJson(const EvalReport& report);

// A name from the input as tables and CSV files show it: control
// characters and bytes that are no UTF-8 as '?', so that no name can move
// the terminal or start a row of its own, and every CSV names it alike.
std::string ShownName(const std::string& name);

// One row per sequence and class (and "all" where there are several
// classes), then the same named COMBINED.
std::string FormatEvalCsv(const EvalReport& report);

// The table rows: one per sequence (named by the sequence, or by sequence
// and class, "all" last, when there are several classes), then COMBINED.
std::vector<std::pair<std::string, MotMetrics>> EvalTableRows(const EvalReport& report);

}  // namespace veduz_tools
