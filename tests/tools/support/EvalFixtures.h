// Small evaluation sequences written frame by frame in tests.
#pragma once

#include "eval/EvalSequence.h"

namespace veduz_tools_test {

using veduz_tools::EvalBox;
using veduz_tools::EvalSequence;
using veduz_tools::MotBox;

// Boxes far apart from each other, 10 x 10.
const MotBox kBoxA{0, 0, 10, 10};
const MotBox kBoxB{100, 0, 10, 10};

inline EvalSequence Frames(int n)
{
    return EvalSequence(static_cast<std::size_t>(n));
}

// Adds a ground-truth box to frame (from 1).
inline void Gt(EvalSequence& s, int frame, int id, MotBox box)
{
    s[static_cast<std::size_t>(frame - 1)].gt.push_back(EvalBox{id, box});
}

// Adds a tracker box to frame (from 1).
inline void Track(EvalSequence& s, int frame, int id, MotBox box)
{
    s[static_cast<std::size_t>(frame - 1)].tracker.push_back(EvalBox{id, box});
}

}  // namespace veduz_tools_test
