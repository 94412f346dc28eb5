// Names read from input files become one file name inside the output
// directory, whatever the input says.
#include <gtest/gtest.h>

#include "SafeName.h"

namespace veduz_tools {
namespace {

TEST(SafeNameTest, ReducesEveryNameToOneHarmlessComponent)
{
    const struct {
        const char* raw;
        const char* safe;
    } kCases[] = {
        {"TUD-Campus", "TUD-Campus"},
        {"MOT17-05 (DPM)", "MOT17-05 (DPM)"},
        {"../../evil", ".._.._evil"},
        {"/etc/passwd", "_etc_passwd"},
        {"a\\b", "a_b"},
        {"c:name", "c_name"},
        {"..", "_.."},
        {".", "_."},
        {"", "unnamed"},
        {"line\nbreak\x1b[31m", "line_break_[31m"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto& c : kCases) EXPECT_EQ(SafeName(c.raw), c.safe) << c.raw;
}

TEST(SafeNameTest, CutsLongNames)
{
    EXPECT_EQ(SafeName(std::string(1000, 'x')), std::string(kMaxSafeNameBytes, 'x'));
}

}  // namespace
}  // namespace veduz_tools
