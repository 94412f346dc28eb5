// A box as the IoU sees it: its corners converted toward zero, in 64 bits so
// that no intersection overflows, and its float area over inclusive pixels.
#pragma once

#include <cstdint>

#include "math/FloatToInt.h"
#include "tracker/DistanceMatrix.h"

namespace ZQCF {

struct PixelBox {
    int64_t x1;
    int64_t y1;
    int64_t x2;
    int64_t y2;
    float area;
};

// Width or height of an inclusive pixel range.
inline float InclusiveExtent(float low, float high)
{
    return high - low + 1.0f;
}

inline PixelBox PixelBoxOf(const TrackBox& b)
{
    return PixelBox{FloatToIntTowardZero(b[0]), FloatToIntTowardZero(b[1]),
                    FloatToIntTowardZero(b[2]), FloatToIntTowardZero(b[3]),
                    InclusiveExtent(b[0], b[2]) * InclusiveExtent(b[1], b[3])};
}

}  // namespace ZQCF
