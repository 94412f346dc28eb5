/*
 * Checks ZQCF::FloatToIntTowardZero against a table of inputs and exact results. A plain C++ cast
 * is undefined for NaN and for values outside the int range, so the function itself has to fix
 * those results.
 */
#include "math/FloatToInt.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

struct ConversionCase {
    const char* name;
    float value;
    int expected;
};

class FloatToIntOf : public ::testing::TestWithParam<ConversionCase> {};

// The arm64 conversion's results on every kind of input: truncation inside
// the range, saturation at and beyond its ends, 0 for NaN.
TEST_P(FloatToIntOf, TruncatesOrSaturates)
{
    const ConversionCase& c = GetParam();
    EXPECT_EQ(ZQCF::FloatToIntTowardZero(c.value), c.expected);
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Largest float below 2^31 and smallest above -2^31.
const float kBelowTop = std::nextafter(2147483648.0f, 0.0f);
const float kAboveBottom = std::nextafter(-2147483648.0f, 0.0f);

// Floats just below 2^31 are 128 apart, which makes 2147483648 - 128 = 2147483520 the largest that
// fits. 2^31 itself is one more than INT_MAX and saturates, while -2^31 is exactly INT_MIN.
INSTANTIATE_TEST_SUITE_P(
    Conversion, FloatToIntOf,
    ::testing::Values(
        ConversionCase{"Zero", 0.0f, 0}, ConversionCase{"NegativeZero", -0.0f, 0},
        ConversionCase{"PositiveFraction", 7.9f, 7}, ConversionCase{"NegativeFraction", -7.9f, -7},
        ConversionCase{"BelowTop", kBelowTop, 2147483520},
        ConversionCase{"AboveBottom", kAboveBottom, -2147483520},
        ConversionCase{"Top", 2147483648.0f, INT_MAX},
        ConversionCase{"Bottom", -2147483648.0f, INT_MIN}, ConversionCase{"Huge", 1e30f, INT_MAX},
        ConversionCase{"NegativeHuge", -1e30f, INT_MIN}, ConversionCase{"Infinity", kInf, INT_MAX},
        ConversionCase{"NegativeInfinity", -kInf, INT_MIN}, ConversionCase{"NaN", kNaN, 0},
        ConversionCase{"NegativeNaN", -kNaN, 0}),
    [](const ::testing::TestParamInfo<ConversionCase>& param) { return param.param.name; });

}  // namespace
