// The layouts a MOTChallenge ground truth comes in, and how the scored rows
// are told apart in each.
#pragma once

#include <string>
#include <vector>

#include "mot/MotFormat.h"

namespace veduz_tools {

enum class GroundTruthFormat {
    Auto,   // 9 columns: Mot17; otherwise Mot15
    Mot15,  // frame,id,box,flag,x,y,z: every row is of the scored class
    // frame,id,box,flag,class,visibility: pedestrians (class 1) are scored;
    // result boxes matched to a distractor class (person on vehicle, static
    // person, distractor, reflection) are dropped before scoring
    Mot17,
    Labels,  // frame,id,box,flag,label,...: rows of the scored label
};

bool ParseGroundTruthFormat(const std::string& text, GroundTruthFormat* format);
const char* GroundTruthFormatName(GroundTruthFormat format);
GroundTruthFormat ResolveGroundTruthFormat(GroundTruthFormat requested,
                                           const std::vector<MotRow>& gt);

}  // namespace veduz_tools
