// Float to int32 toward zero, defined for every input: NaN gives 0 and
// values beyond the int32 range saturate (the arm64 conversion's results).
#pragma once

#include <climits>

namespace ZQCF {

inline int FloatToIntTowardZero(float value)
{
    if (value != value) {
        return 0;
    }
    if (value >= 2147483648.0f) {
        return INT_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

}  // namespace ZQCF
