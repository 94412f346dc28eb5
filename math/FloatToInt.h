// Float to int32 toward zero, defined for every input: NaN gives 0 and
// values beyond the int32 range saturate (the arm64 conversion's results).
#pragma once

#include <climits>

namespace ZQCF {

inline int FloatToIntTowardZero(float value)
{
    // In range: two comparisons, both false for NaN. Marked as the common
    // case, so that it is the path without jumps.
    if (__builtin_expect(value > -2147483648.0f && value < 2147483648.0f, 1)) {
        return static_cast<int>(value);
    }
    if (value != value) {
        return 0;
    }
    return value > 0.0f ? INT_MAX : INT_MIN;
}

}  // namespace ZQCF
