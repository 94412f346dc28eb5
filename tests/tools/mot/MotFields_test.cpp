// The one-pass row parser against the plain one (split into strings, strtod
// per field): the same error, the same fields, the same values bit for bit,
// on rows chosen to tell the paths apart and on generated numbers.
#include "mot/MotFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "PlainMotFields.h"
#include "ToolTestFiles.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::CompareWithPlainFields;

struct TrickyRow {
    const char* name;
    std::string line;
    // Fewest columns the row must have: seven columns are enough for 7, while LabelColumnWanted
    // asks 8 of such a row.
    int minimumColumns;
};
VEDUZ_PRINT_CASE_NAME(TrickyRow)

class MotFieldsTest : public ::testing::TestWithParam<TrickyRow> {};

TEST_P(MotFieldsTest, ReadsAsThePlainParserReads)
{
    const TrickyRow& row = GetParam();
    // The rows carry no expected values. The plain parser is the reference, and an empty string
    // means that the two agree, on a refusal as well as on numbers.
    EXPECT_EQ(CompareWithPlainFields(row.line, row.minimumColumns), "") << row.line;
}

// Columns 3 to 10 around one field under test.
std::string RowWith(const std::string& field)
{
    // The field is the third of ten columns and its neighbours are valid numbers, so any
    // disagreement comes from the field itself.
    return "1,-1," + field + ",2,3,4,0.5,-1,-1,-1";
}

// Several rows sit on a rounding edge. 9007199254740993 lies halfway between two doubles and goes
// to the even one, 9007199254740992. 4.9e-324 rounds to the smallest subnormal, while 2e-324 is
// less than half of it and becomes zero. 1.7976931348623159e308 is past the point where rounding
// still gives the largest double. NulInside needs the explicit length 3, or the string would end
// at the NUL, and its split literal, or \0 and 2 would join into one octal escape.
const TrickyRow kTrickyRows[] = {
    {"Detection", "1,-1,1359.1,413.27,120.26,362.77,2.3092,-1,-1,-1", 7},
    {"GroundTruth", "1,1,17,150,77,191,1,1,1", 7},
    {"SpacesTabsReturns", " 2 ,\t-1\t, 10 , 20 , 30 , 40 , 0.5 \r", 7},
    {"VerticalTabBeforeANumber", RowWith("\v5"), 7},
    {"VerticalTabAfterANumber", RowWith("5\v"), 7},
    {"PlusSign", RowWith("+5"), 7},
    {"Hexadecimal", RowWith("0x10"), 7},
    {"HexadecimalFloat", RowWith("0X1.8p-3"), 7},
    {"Exponent", RowWith("1e5"), 7},
    {"ExponentWithSign", RowWith("1E+05"), 7},
    {"NegativeZero", RowWith("-0"), 7},
    {"NegativeZeroFraction", RowWith("-0.000"), 7},
    {"LeadingPoint", RowWith(".5"), 7},
    {"NegativeLeadingPoint", RowWith("-.5"), 7},
    {"TrailingPoint", RowWith("5."), 7},
    {"PointAlone", RowWith("."), 7},
    {"MinusAlone", RowWith("-"), 7},
    {"TwoMinus", RowWith("--1"), 7},
    {"TwoPoints", RowWith("1.2.3"), 7},
    {"ExponentWithoutDigits", RowWith("1e"), 7},
    {"ExponentSignWithoutDigits", RowWith("1e+"), 7},
    {"ExponentAlone", RowWith("e5"), 7},
    {"Subnormal", RowWith("1e-320"), 7},
    {"SmallestSubnormal", RowWith("4.9e-324"), 7},
    {"UnderflowToZero", RowWith("2e-324"), 7},
    {"NegativeUnderflow", RowWith("-1e-400"), 7},
    {"Overflow", RowWith("1e400"), 7},
    {"LargestDouble", RowWith("1.7976931348623157e308"), 7},
    {"JustBeyondTheLargest", RowWith("1.7976931348623159e308"), 7},
    {"BelowTheSmallestNormal", RowWith("2.2250738585072011e-308"), 7},
    {"NineteenDigits", RowWith("1234567890123456789"), 7},
    {"TwentyDigits", RowWith("12345678901234567890"), 7},
    {"TwoToThe53", RowWith("9007199254740992"), 7},
    {"TwoToThe53PlusOne", RowWith("9007199254740993"), 7},
    {"NineteenDecimals", RowWith("0.1234567890123456789"), 7},
    {"ManyLeadingZeros", RowWith("00000000000000000000001"), 7},
    {"TinyFraction", RowWith("0.0000000000000000001"), 7},
    {"PointOneSum", RowWith("0.30000000000000004"), 7},
    {"SeventeenDigits", RowWith("413.27000000000001"), 7},
    {"Infinity", RowWith("inf"), 7},
    {"NegativeInfinity", RowWith("-Infinity"), 7},
    {"NotANumber", RowWith("nan"), 7},
    {"NotANumberWithPayload", RowWith("nan(12)"), 7},
    {"Word", RowWith("abc"), 7},
    {"NulInside",
     RowWith(std::string("1\0"
                         "2",
                         3)),
     7},
    {"HighBytes", RowWith("\xff\xfe"), 7},
    {"EmptyField", "1,-1,1,,3,4,0.9", 7},
    {"TrailingComma", "1,-1,1,2,3,4,0.9,", 7},
    {"TwoTrailingCommas", "1,-1,1,2,3,4,0.9,,", 7},
    {"TrailingCommaAndSpace", "1,-1,1,2,3,4,0.9, ", 7},
    {"OnlyCommas", ",,,,,,", 7},
    {"OneComma", ",", 6},
    {"NoSeparator", "1234567", 7},
    {"Semicolons", "1;-1;1;2;3;4;0.9", 7},
    {"Tabs", "1\t-1\t1\t2\t3\t4\t0.9", 7},
    {"Spaces", "1 -1 1 2 3 4 0.9", 7},
    {"TooFewColumns", "1,-1,1,2,3,4", 7},
    {"TooFewWithABadField", "1,x,1,2,3", 7},
    {"LabelColumnWanted", "1,-1,1,2,3,4,0.9", 8},
    {"BadEleventhColumn", "1,-1,1,2,3,4,0.9,-1,-1,-1,x", 7},
    {"TwelveColumns", "1,-1,1,2,3,4,0.9,-1,-1,-1,11,12.5", 7},
    {"TwoBadFieldsTheFirstNamed", "1,-1,a,b,3,4,0.9", 7},
    {"LongBadField", RowWith(std::string(100, '9') + "x"), 7},
};

INSTANTIATE_TEST_SUITE_P(Cases, MotFieldsTest, ::testing::ValuesIn(kTrickyRows),
                         veduz_tools_test::CaseName<TrickyRow>);

// Numbers built from digits, points, signs and exponents, most of them of
// the short decimal kind, some beyond it.
std::string GeneratedNumber(std::mt19937* random)
{
    static const char kDigits[] = "0123456789";
    std::uniform_int_distribution<int> digit(0, 9);
    // Up to 24 digits goes well past the 17 that are enough to identify a double, so the longer
    // numbers depend on correct rounding.
    std::uniform_int_distribution<int> length(1, 24);
    std::uniform_int_distribution<int> choice(0, 9);
    std::string text;
    if (choice(*random) < 3) text += '-';
    const int digits = length(*random);
    // With -1 no point is written. The position digits, one past the last index, is never reached
    // by the loop either, so a number can start with a point but not end with one.
    const int point =
        choice(*random) < 7 ? std::uniform_int_distribution<int>(0, digits)(*random) : -1;
    for (int k = 0; k < digits; ++k) {
        if (k == point) text += '.';
        text += kDigits[digit(*random)];
    }
    // One number in ten gets an exponent, from -340 (choice 0) to 290 (choice 9) in steps of 70.
    // With up to 24 digits in front, this reaches underflow at one end and overflow at the other.
    if (choice(*random) == 0) text += "e" + std::to_string(choice(*random) * 70 - 340);
    return text;
}

TEST(MotFieldsTest, GeneratedNumbersReadAsStrtodReadsThem)
{
    // The fixed seed repeats the same rows on each run with a given standard library; the
    // distributions may draw differently in another one.
    std::mt19937 random(20);
    for (int k = 0; k < 20000; ++k) {
        // The generator is passed by pointer so that its state moves on; a copy would give the
        // same number in each round.
        const std::string line = RowWith(GeneratedNumber(&random));
        // ASSERT ends the loop at the first disagreement and prints its row, instead of reporting
        // up to 20000 of them.
        ASSERT_EQ(CompareWithPlainFields(line, 7), "") << line;
    }
}

TEST(MotFieldsTest, ValuesTooSmallForADoubleAreItsNearestOne)
{
    // Starting from 1 shows that the call really stores a value.
    double value = 1;
    ASSERT_TRUE(ReadFiniteNumber("1e-320", &value));
    EXPECT_EQ(value, 1e-320);
    EXPECT_GT(value, 0.0);
    ASSERT_TRUE(ReadFiniteNumber("-1e-400", &value));
    EXPECT_EQ(value, 0.0);
    // Negative zero compares equal to 0.0, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(value));
    // Overflow is refused although underflow is accepted above. strtod can set ERANGE for both, so
    // that alone does not decide between them.
    EXPECT_FALSE(ReadFiniteNumber("1e400", &value));
    EXPECT_FALSE(ReadFiniteNumber("nan", &value));
}

}  // namespace
}  // namespace veduz_tools
