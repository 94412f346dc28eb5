// The layouts a MOTChallenge ground truth comes in, and how the scored rows
// are told apart in each.
#pragma once

#include <string>
#include <vector>

#include "mot/MotFormat.h"

namespace veduz_tools {

enum class GroundTruthFormat {
    Auto,   // 9 columns: Mot20 for a MOT20 benchmark, else Mot17; otherwise Mot15
    Mot15,  // frame,id,box,flag,x,y,z: every row is of the scored class
    // frame,id,box,flag,class,visibility (MOT16 and MOT17): pedestrians
    // (class 1) are scored; result boxes matched to a distractor class
    // (person on vehicle, static person, distractor, reflection) are dropped
    // before scoring
    Mot17,
    Mot20,   // as Mot17, and non-MOT vehicles (class 6) are distractors too
    Labels,  // frame,id,box,flag,label,...: rows of the scored label
};

bool ParseGroundTruthFormat(const std::string& text, GroundTruthFormat* format);
const char* GroundTruthFormatName(GroundTruthFormat format);

// Auto resolved by the file's columns and, for 9 columns, by the names of
// the benchmark, its split or the sequence: mot20 when one starts with
// "MOT20" ("MOT20-train", "MOT20-05"), else mot17.
GroundTruthFormat ResolveGroundTruthFormat(GroundTruthFormat requested,
                                           const std::vector<MotRow>& gt,
                                           const std::vector<std::string>& names);

// The names a sequence directory goes by for its benchmark's rules: its own
// folder's and the folder above (the split, as in gt/MOT20-train/MOT20-05).
std::vector<std::string> SequenceFolderNames(const std::string& directory);

// Whether the layout has MOTChallenge classes (column 8).
bool HasMotClasses(GroundTruthFormat format);

}  // namespace veduz_tools
