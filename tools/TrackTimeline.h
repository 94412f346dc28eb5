// The track timeline picture (SVG): one lane per track id, frames along the
// horizontal axis, bars coloured by class where the library returned the
// track and gaps where it did not.
#pragma once

#include <string>
#include <vector>

#include "MotFormat.h"

namespace veduz_tools {

struct TimelineLane {
    int label = 0;
    int id = 0;
    std::vector<int> frames;  // ascending, distinct
};

// Lanes of one class's rows, ordered by first frame, then id.
std::vector<TimelineLane> BuildTimelineLanes(int label, const std::vector<ResultRow>& rows);

// Text made safe for SVG content and attribute values.
std::string SvgEscape(const std::string& text);

std::string RenderTimelineSvg(const std::string& title, int frames,
                              const std::vector<TimelineLane>& lanes);

}  // namespace veduz_tools
