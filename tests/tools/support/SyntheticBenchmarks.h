// Small MOTChallenge benchmarks made from a seed, for comparing the
// evaluation with the official evaluator: MOT15, MOT17 and MOT20 layouts,
// float and integer coordinates, tracker boxes placed at chosen IoUs (every
// HOTA threshold and the CLEAR one, a hair either side), frames and
// sequences without boxes, duplicate boxes, ids that come back, distractor
// classes, consider flags, id switches and false positives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace veduz_tools_test {

struct SyntheticFile {
    std::string path;  // relative to the benchmark's folder
    std::string text;
};

struct SyntheticBenchmark {
    std::string benchmark;  // MOT15, MOT17 or MOT20
    std::string split;      // e.g. MOT17-train
    bool preprocess = true;
    double threshold = 0.5;  // of CLEAR-MOT and identity
    std::vector<std::string> sequences;
    // gt/seqmaps/<split>.txt, gt/<split>/<seq>/{seqinfo.ini,gt/gt.txt},
    // trackers/<split>/T/data/<seq>.txt
    std::vector<SyntheticFile> files;
};

// The same benchmark for the same seed, on every platform.
SyntheticBenchmark MakeSyntheticBenchmark(uint32_t seed);

// The tracker's folder name in every benchmark.
extern const char kSyntheticTracker[];

}  // namespace veduz_tools_test
