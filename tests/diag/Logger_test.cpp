/*
 * Follows messages from the Log functions through the switches and the level mask to the Android
 * printer, and checks the priority, tag and text that reach the system log. Two filters apply
 * before printing: the debug and info switches, and the mask kept in the single Logger instance.
 * The later tests call the Android printer directly to check its mapping from level to priority.
 * The first case needs a process in which nothing has been logged, because it expects that no
 * printer exists yet.
 */
#include "diag/Logger.h"

#include <gtest/gtest.h>

#include <cstdarg>

#include "LogCapture.h"
#include "diag/LogPrinter.h"

namespace {

using veduz_test::LogCapture;
using veduz_test::PropertyScope;

class LoggerTest : public ::testing::Test {
protected:
    // The mask lives in the shared Logger, so a case that narrows it would silence later ones if
    // all four level bits were not set again.
    void TearDown() override { VRL::Logger::Instance().levelMask = 15; }
    PropertyScope props;
    LogCapture capture;
};

TEST_F(LoggerTest, WithNoSwitchDebugIsDroppedBeforeAnyPrinterExists)
{
    VEDUZ_USE_DEBUG_SWITCHES(false);
    VRL::LogDebug("CMotAlgo", "[%-13.13s, %3d] enter", "MotProcess", 50);
    EXPECT_TRUE(capture.Lines().empty());
    {
        // The lock guards the printer pointer and ends with this block, before the next messages
        // are logged.
        std::lock_guard<std::mutex> lock(VRL::Logger::Instance().printerMutex);
        EXPECT_EQ(VRL::Logger::Instance().currentPrinter, nullptr);
    }
    EXPECT_FALSE(VRL::DebugLogOn());

    VRL::LogInfo("CMotAlgo", "[%-13.13s, %3d] enter", "MotReset", 473);
    VRL::LogWarn("CMotAlgo", "w%d", 1);
    VRL::LogError("CMotAlgo", "e%s", "!");
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].prio, 4);
    EXPECT_EQ(lines[0].tag, "VRL.VeDuz.CMotAlgo");
    // %-13.13s pads the name to 13 characters: "MotReset" has 8 and gets 5 blanks.
    EXPECT_EQ(lines[0].text, "[MotReset     , 473] enter");
    EXPECT_EQ(lines[1].prio, 5);
    EXPECT_EQ(lines[1].text, "w1");
    EXPECT_EQ(lines[2].prio, 6);
    EXPECT_EQ(lines[2].text, "e!");
}

TEST_F(LoggerTest, DebugSwitchOnEmitsAtDebugPriority)
{
    VEDUZ_USE_DEBUG_SWITCHES(true);
    EXPECT_TRUE(VRL::DebugLogOn());
    VRL::LogDebug("BYTETracker", "[%-13.13s, %3d] %s", "AVeryLongFunctionName", 7, "x");
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].prio, 3);
    // The 21-character name is cut to its first 13, and %3d pads 7 to three places.
    EXPECT_EQ(lines[0].text, "[AVeryLongFunc,   7] x");
}

TEST_F(LoggerTest, InfoDisableSwitchSilencesInfoOnly)
{
    // The fourth switch is the one that disables info messages; warnings still pass.
    VEDUZ_USE_DEBUG_SWITCHES(false, false, false, true);
    VRL::LogInfo("CMotAlgo", "info");
    VRL::LogWarn("CMotAlgo", "warn");
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "warn");
}

TEST_F(LoggerTest, LevelMaskDropsMaskedLevels)
{
    VEDUZ_USE_DEBUG_SWITCHES(true);
    VRL::Logger::Instance().levelMask = VRL::LOG_LEVEL_ERROR;
    // DebugLogOn needs both the switch and the mask bit: the switch is on here, but the mask
    // admits errors alone.
    EXPECT_FALSE(VRL::DebugLogOn());
    VRL::LogDebug("T", "d");
    VRL::LogInfo("T", "i");
    VRL::LogWarn("T", "w");
    VRL::LogError("T", "e");
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "e");
    VRL::Logger::Instance().levelMask = 0;
    VRL::LogError("T", "e");
    // With mask 0 even errors are dropped, so the count stays at the one line from before.
    EXPECT_EQ(capture.Lines().size(), 1u);
}

struct TagCase {
    const char* tag;
    const char* androidTag;
};

class AndroidTag : public ::testing::TestWithParam<TagCase> {};

// The prefix "VRL.VeDuz." takes 10 of the 40 characters, which leaves 30 for the tag: the
// 35-character tag keeps the alphabet and "0123". A null tag gives the same result as an empty
// one.
TEST_P(AndroidTag, IsPrefixedAndCutToFortyCharacters)
{
    LogCapture capture;
    VRL::LogError(GetParam().tag, "x");
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].tag, GetParam().androidTag);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, AndroidTag,
    ::testing::Values(TagCase{"CMotAlgo", "VRL.VeDuz.CMotAlgo"},
                      TagCase{"MOTInterface.Timer", "VRL.VeDuz.MOTInterface.Timer"},
                      TagCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678",
                              "VRL.VeDuz.ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
                      TagCase{"", "VRL.VeDuz."}, TagCase{nullptr, "VRL.VeDuz."}));

// Builds a printer of its own, so neither the switches nor the mask can drop the message. The "? "
// prefix does not show up in the text the system log gets.
void PrintThroughSystemLog(int level, const char* format, ...)
{
    VRL::AndroidSystemLogPrinter printer;
    va_list args;
    va_start(args, format);
    printer.Print(level, "? ", "T", format, args);
    va_end(args);
}

struct PriorityCase {
    int level;
    int priority;  // 0: nothing printed
};

class SystemLogPriority : public ::testing::TestWithParam<PriorityCase> {};

TEST_P(SystemLogPriority, IsTheLevelsOwnAndNoneForAnythingElse)
{
    LogCapture capture;
    PrintThroughSystemLog(GetParam().level, "n%d", 5);
    const auto lines = capture.Lines();
    if (GetParam().priority == 0) {
        EXPECT_TRUE(lines.empty());
        return;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].prio, GetParam().priority);
    EXPECT_EQ(lines[0].tag, "VRL.VeDuz.T");
    EXPECT_EQ(lines[0].text, "n5");
}

// A level has to equal one of the four constants. Two levels joined with | match none of them and
// print nothing, as do 0, 16 and -1.
INSTANTIATE_TEST_SUITE_P(
    Levels, SystemLogPriority,
    ::testing::Values(PriorityCase{VRL::LOG_LEVEL_DEBUG, 3}, PriorityCase{VRL::LOG_LEVEL_INFO, 4},
                      PriorityCase{VRL::LOG_LEVEL_WARN, 5}, PriorityCase{VRL::LOG_LEVEL_ERROR, 6},
                      PriorityCase{0, 0},
                      PriorityCase{VRL::LOG_LEVEL_DEBUG | VRL::LOG_LEVEL_INFO, 0},
                      PriorityCase{16, 0}, PriorityCase{-1, 0}));

TEST(LoggerNullFormat, IsDropped)
{
    LogCapture capture;
    // The null is passed through a variable, hence the silenced format warnings. The message has
    // to be dropped, not formatted.
    const char* format = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    VRL::LogError("T", format);
#pragma GCC diagnostic pop
    EXPECT_TRUE(capture.Lines().empty());
}

}  // namespace
