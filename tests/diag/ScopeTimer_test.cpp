#include "ScopeTimer.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "LogCapture.h"

namespace {

using veduz_test::LogCapture;
using veduz_test::PropertyScope;

TEST(ScopeTimerTest, WritesOneLinePerStopWithPaddedLabelAndUnit)
{
    PropertyScope props;
    VEDUZ_USE_DEBUG_SWITCHES(true, true);
    LogCapture capture;
    {
        ScopeTimer timer("MOTInterface", TIME_UNIT_MS, false);
        timer.Start("MotAlgoProcess");
        timer.Stop();
    }
    const auto texts = capture.Texts("VRL.VeDuz.MOTInterface.Timer");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(std::regex_match(texts[0], std::regex(R"(\[Time\] MotAlgoProcess {26}: \d+ ms)")))
        << texts[0];
}

TEST(ScopeTimerTest, LongLabelIsWrittenWhole)
{
    PropertyScope props;
    VEDUZ_USE_DEBUG_SWITCHES(true, true);
    LogCapture capture;
    const std::string label(45, 'L');
    ScopeTimer timer("BYTETracker", TIME_UNIT_NS, false);
    timer.Start(label);
    timer.Stop();
    const auto texts = capture.Texts("VRL.VeDuz.BYTETracker.Timer");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(std::regex_match(texts[0], std::regex("\\[Time\\] " + label + ": \\d+ ns")))
        << texts[0];
}

TEST(ScopeTimerTest, UnitsDivideTowardZero)
{
    PropertyScope props;
    VEDUZ_USE_DEBUG_SWITCHES(true, true);
    LogCapture capture;
    for (int unit : {0, 1, 2, 3, 7}) {
        ScopeTimer timer("T", unit, false);
        timer.Start("step");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        timer.Stop();
    }
    const auto texts = capture.Texts("VRL.VeDuz.T.Timer");
    ASSERT_EQ(texts.size(), 5u);
    const std::regex line(R"(\[Time\] step {36}: (\d+) (s|ms|us|ns))");
    const char* units[] = {"s", "ms", "us", "ns", "s"};
    for (int i = 0; i < 5; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(texts[i], m, line)) << texts[i];
        EXPECT_EQ(m[2], units[i]);
        const long long value = std::stoll(m[1]);
        const long long atLeast[] = {0, 2, 2000, 2000000, 0};
        EXPECT_GE(value, atLeast[i]);
        if (i == 0 || i == 4) {
            EXPECT_EQ(value, 0) << "2 ms is 0 s";
        }
    }
}

TEST(ScopeTimerTest, AccumulatingScopeWritesWhenItEndsInCallOrderOrSorted)
{
    PropertyScope props;
    VEDUZ_USE_DEBUG_SWITCHES(true, true);
    LogCapture capture;
    const std::regex line(R"(\[Time\] (\w+) +: (\d+) us)");
    for (bool sorted : {false, true}) {
        capture.Clear();
        {
            ScopeTimer timer("Acc", TIME_UNIT_US, true);
            timer.Start("slow");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            timer.Stop();
            timer.Start("fast");
            timer.Stop();
            timer.Start("middle");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            timer.Stop();
            EXPECT_TRUE(capture.Lines().empty());
            if (sorted) timer.SortRecords();
        }
        const auto texts = capture.Texts("VRL.VeDuz.Acc.Timer");
        ASSERT_EQ(texts.size(), 3u);
        std::vector<std::string> labels;
        for (const auto& t : texts) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(t, m, line)) << t;
            labels.push_back(m[1]);
        }
        if (sorted) {
            EXPECT_EQ(labels, (std::vector<std::string>{"fast", "middle", "slow"}));
        } else {
            EXPECT_EQ(labels, (std::vector<std::string>{"slow", "fast", "middle"}));
        }
    }
}

TEST(ScopeTimerTest, TimeSwitchWithoutDebugLogWritesNothing)
{
    PropertyScope props;
    VEDUZ_USE_DEBUG_SWITCHES(false, true);
    LogCapture capture;
    {
        ScopeTimer timer("MOTInterface", TIME_UNIT_MS, false);
        timer.Start("MotAlgoProcess");
        timer.Stop();
    }
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(ScopeTimerTest, TimeSwitchOffWritesNothing)
{
    PropertyScope props;
    VEDUZ_USE_DEBUG_SWITCHES(true, false);
    LogCapture capture;
    {
        ScopeTimer timer("Acc", TIME_UNIT_MS, true);
        timer.Start("a");
        timer.Stop();
        timer.Stop();
    }
    EXPECT_TRUE(capture.Lines().empty());
}

}  // namespace
