/*
 * Checks the text that GetResultCodeName gives for each listed code, and separately the numeric
 * values that hosts compare with. The first test runs once per table entry, including values that
 * have no name and must get the fallback text.
 */
#include "interface/ResultCodeName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct NameCase {
    // Unsigned, so the table can show codes from 0x80000000 up as written; the test casts them to
    // the enum, where they are negative.
    uint32_t code;
    const char* name;
};

class ResultCodeNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ResultCodeNameTest, NamesEveryCodeAndFallsBackForUnknownValues)
{
    EXPECT_STREQ(GetResultCodeName(static_cast<MotResultCode>(GetParam().code)), GetParam().name);
}

// 0x8000000B and 0x8000000F have no name although their neighbours do, so a lookup by offset from
// 0x80000000 must allow for gaps.
INSTANTIATE_TEST_SUITE_P(
    Codes, ResultCodeNameTest,
    ::testing::Values(
        NameCase{1, "RC_NG"}, NameCase{0x80000000u, "RC_Error"},
        NameCase{0x80000001u, "RC_NoImplementation"}, NameCase{0x80000002u, "RC_NullPointer"},
        NameCase{0x80000003u, "RC_OutOfMemory"}, NameCase{0x80000004u, "RC_NoEntity"},
        NameCase{0x80000005u, "RC_NoInterface"}, NameCase{0x80000006u, "RC_Busy"},
        NameCase{0x80000007u, "RC_InvalidArgument"}, NameCase{0x80000008u, "RC_IndexOutOfRange"},
        NameCase{0x80000009u, "RC_OutOfTime"}, NameCase{0x8000000Au, "RC_Retry"},
        NameCase{0x8000000Bu, "unknow error code"}, NameCase{0x8000000Cu, "RC_OpenFailed"},
        NameCase{0x8000000Du, "RC_RWFailed"}, NameCase{0x8000000Eu, "RC_InitFailed"},
        NameCase{0x8000000Fu, "unknow error code"}, NameCase{2, "unknow error code"},
        NameCase{0xFFFFFFFFu, "unknow error code"}, NameCase{0x7FFFFFFFu, "unknow error code"}),
    [](const auto& param) {
        // Test names must be unique and free of spaces, which the repeated fallback text is not.
        // The code gives names such as x80000007, nine characters and the terminator.
        char name[16];
        std::snprintf(name, sizeof(name), "x%08X", static_cast<unsigned>(param.param.code));
        return std::string(name);
    });

TEST(ResultCodeValues, MatchTheHostsExactValues)
{
    EXPECT_EQ(static_cast<uint32_t>(RC_OK), 0u);
    EXPECT_EQ(static_cast<uint32_t>(RC_NG), 1u);
    EXPECT_EQ(static_cast<uint32_t>(RC_Error), 0x80000000u);
    EXPECT_EQ(static_cast<uint32_t>(RC_NullPointer), 0x80000002u);
    EXPECT_EQ(static_cast<uint32_t>(RC_InvalidArgument), 0x80000007u);
    EXPECT_EQ(static_cast<uint32_t>(RC_Retry), 0x8000000Au);
    EXPECT_EQ(static_cast<uint32_t>(RC_OpenFailed), 0x8000000Cu);
    EXPECT_EQ(static_cast<uint32_t>(RC_InitFailed), 0x8000000Eu);
    EXPECT_LT(RC_Error, 0);
}

}  // namespace
