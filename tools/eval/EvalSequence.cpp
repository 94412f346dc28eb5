#include "eval/EvalSequence.h"

#include <algorithm>

namespace veduz_tools {

double BoxIou(const MotBox& a, const MotBox& b)
{
    const double left = std::max(a.left, b.left);
    const double top = std::max(a.top, b.top);
    const double right = std::min(a.left + a.width, b.left + b.width);
    const double bottom = std::min(a.top + a.height, b.top + b.height);
    const double intersection = std::max(0.0, right - left) * std::max(0.0, bottom - top);
    const double unionArea = a.width * a.height + b.width * b.height - intersection;
    if (unionArea <= 0) return 0.0;
    return intersection / unionArea;
}

bool IsMatchIou(double iou)
{
    return iou >= kMatchIou - 1e-12;
}

}  // namespace veduz_tools
