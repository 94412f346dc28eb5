// The track timeline picture (SVG): one lane per track id, frames along the
// horizontal axis, bars coloured by class where the library returned the
// track and gaps where it did not.
#pragma once

#include <string>
#include <vector>

#include "mot/MotFormat.h"
#include "pictures/SvgText.h"

namespace veduz_tools {

struct TimelineLane {
    int label = 0;
    int id = 0;
    std::vector<int> frames;  // ascending, distinct
};

// Lanes of one class's rows, ordered by first frame, then id.
std::vector<TimelineLane> BuildTimelineLanes(int label, const std::vector<ResultRow>& rows);

// Beyond this many lanes only the longest tracks are drawn, which keeps the
// picture within the 16,384 pixels that SVG renderers accept.
constexpr std::size_t kMaxTimelineLanes = 500;

struct TimelinePicture {
    std::string svg;
    int lanesLeftOut = 0;  // shorter tracks not drawn
};

// The legend shows the classes of the lanes; the picture says how many
// lanes were left out.
TimelinePicture RenderTimelineSvg(const std::string& title, int frames,
                                  const std::vector<TimelineLane>& lanes);

}  // namespace veduz_tools
