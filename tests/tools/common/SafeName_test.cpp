// Names read from input files become one file name inside the output
// directory, whatever the input says.
#include "common/SafeName.h"

#include <gtest/gtest.h>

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

TEST(PrintableTextTest, KeepsTextAndMarksWhatCannotBeShown)
{
    const struct {
        const char* raw;
        std::size_t maxBytes;
        const char* printable;
    } kCases[] = {
        {"TUD-Campus", 40, "TUD-Campus"},
        {"Stra\xc3\x9f"
         "e",
         40,
         "Stra\xc3\x9f"
         "e"},
        {"Stra\xdf"
         "e",
         40, "Stra?e"},  // Latin-1, not UTF-8
        {"\x1b[2Jcleared", 40, "?[2Jcleared"},
        {"tab\there", 40, "tab?here"},
        {"\xe2\x82", 40, "??"},  // a character cut short
        {"0123456789", 4, "0123..."},
        {"ab\xc3\x9f", 3, "ab..."},  // not inside a character
        {"", 4, ""},
    };
    for (const auto& c : kCases) EXPECT_EQ(PrintableText(c.raw, c.maxBytes), c.printable) << c.raw;
}

}  // namespace
}  // namespace veduz_tools
