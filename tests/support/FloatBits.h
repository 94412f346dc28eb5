// Exact comparison of floats and matrices by their bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

inline std::uint32_t FloatBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float FloatFromBits(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Same bits, or both NaN (NaN payloads differ between instruction sets).
inline bool SameFloat(float a, float b)
{
    return FloatBits(a) == FloatBits(b) || (std::isnan(a) && std::isnan(b));
}
