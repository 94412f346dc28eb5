// What the replay tool feeds the library: per frame, the detections as host
// boxes, and the ground truth to score against when there is one. Read from
// a MOTChallenge sequence directory, a single detection file, or built from
// the synthetic scene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "eval/EvalSequence.h"
#include "mot/GroundTruthFormat.h"
#include "mot/MotFormat.h"
#include "mot/SyntheticScene.h"

namespace veduz_tools {

// A detection as the host record holds it: pixel corners, score, label.
using ReplayDetection = SceneDetection;

struct InputRequest {
    std::string path;     // sequence directory or detection file; empty: synthetic scene
    int label = 1;        // class of every row without a class column
    int classColumn = 0;  // 1-based column holding each row's label; 0: none
    std::string gtPath;   // overrides the sequence's gt/gt.txt
    GroundTruthFormat gtFormat = GroundTruthFormat::Auto;
    bool preprocess = true;                     // the MOT16/17/20 preprocessing
    double threshold = kDefaultMatchThreshold;  // IoU of CLEAR-MOT and identity pairs
    uint64_t seed = kDefaultSceneSeed;
    int width = 0;  // image size when no seqinfo.ini gives it
    int height = 0;
    BoxFormat boxFormat = BoxFormat::Tlwh;  // of the detection file
};

struct ReplayInput {
    SeqInfo info;                                      // name, frames, image size, frame rate
    std::string fileName;                              // info.name made safe to name output files
    std::vector<std::vector<ReplayDetection>> frames;  // frame 1 at index 0
    long detectionsRead = 0;
    long droppedOverCapacity = 0;  // beyond the 60 a frame can carry (lowest scores)
    bool hasGroundTruth = false;
    std::vector<MotRow> groundTruth;
    GroundTruthFormat gtFormat = GroundTruthFormat::Mot15;  // resolved
    bool preprocess = true;
    double threshold = kDefaultMatchThreshold;
    std::string gtPath;                           // empty for the synthetic scene
    std::shared_ptr<const SyntheticScene> scene;  // set for the synthetic scene
    // Doubtful but usable input, one line each: what, how often, where first.
    std::vector<std::string> warnings;
};

// Fails on unreadable or malformed files, on a frame beyond seqLength, on an
// image larger than kMaxImageSide in either direction (also when the size
// comes from the boxes), on an empty detection file without a seqinfo.ini,
// and on a ground truth that does not fit its layout.
Status LoadReplayInput(const InputRequest& request, ReplayInput* input);

// Writes the synthetic scene as a sequence directory: seqinfo.ini,
// det/det.txt (label in column 8) and gt/gt.txt (label in column 8).
Status WriteSceneDirectory(const SyntheticScene& scene, const std::string& directory);

}  // namespace veduz_tools
