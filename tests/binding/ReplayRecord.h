// A detection's leading record fields as veduz-replay builds them
// (tools/replay: the host pixel of ReplayInput.cpp, the centres of
// ReplayRunner.cpp), restated for the tests of the Python package's helper.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "MotAlgoInterface.h"

namespace veduz_test {

// The bytes before the keypoints: box, conf, label, id, mass and head centre.
constexpr std::size_t kLeadingBytes = offsetof(MotObjectInfo, kypts);

inline int32_t ReplayPixel(double value, int32_t limit)
{
    return static_cast<int32_t>(std::lround(std::min(std::max(value, 0.0), double(limit))));
}

// corners: left, top, right, bottom, finite.
inline MotObjectInfo ReplayRecord(const double corners[4], float score, int32_t label,
                                  int32_t width, int32_t height)
{
    MotObjectInfo info;
    std::memset(&info, 0, sizeof(info));
    const int32_t left = ReplayPixel(corners[0], width), top = ReplayPixel(corners[1], height);
    const int32_t right = ReplayPixel(corners[2], width), bottom = ReplayPixel(corners[3], height);
    info.left = left;
    info.top = top;
    info.right = right;
    info.bottom = bottom;
    info.conf = score;
    info.label = label;
    info.id = -1;
    info.mass.x = left + (right - left) / 2;
    info.mass.y = top + (bottom - top) / 2;
    info.mass.score = score;
    if (label == MOT_LABEL_HUMAN) {
        info.headCenter.x = info.mass.x;
        info.headCenter.y = top + (bottom - top) / 8;
        info.headCenter.score = score;
    }
    return info;
}

// Whether a written record holds the replay tool's leading fields and names
// its input row.
inline bool IsReplayRecord(const MotObjectInfo& written, const double corners[4], float score,
                           int32_t label, int32_t width, int32_t height, int row)
{
    const MotObjectInfo expected = ReplayRecord(corners, score, label, width, height);
    return std::memcmp(&written, &expected, kLeadingBytes) == 0 && written.extra == row;
}

}  // namespace veduz_test
