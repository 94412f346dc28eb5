/*
 * Checks the lines a ScopeTimer writes for Start/Stop pairs, mostly with a scripted clock so that
 * the durations are exact. A timer reads its clock at Start and again at Stop, divides the
 * difference by its unit and logs it under its tag plus ".Timer". It does so at each Stop, or,
 * when accumulating, at the end of its scope, which is why the timers sit in inner blocks. Output
 * needs both the debug log and the time switch. The scripted readings and their position are
 * globals, so Script has to run before each timer that uses them.
 */
#include "diag/ScopeTimer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "LogCapture.h"

namespace {

using veduz_test::LogCapture;
using veduz_test::PropertyScope;

// A clock that returns the scripted readings in turn, then repeats the last.
std::vector<int64_t> gReadings;
// Keeps rising after the last reading, so it also counts the clock calls made since Script when
// there is a script.
std::size_t gNextReading = 0;

int64_t ScriptedClock()
{
    if (gReadings.empty()) return 0;
    // Clamps to the last reading: with {5, 12} the third call takes min(2, 1) = 1 and gives 12
    // again.
    const std::size_t i = std::min(gNextReading, gReadings.size() - 1);
    ++gNextReading;
    return gReadings[i];
}

// Replaces the readings and rewinds, so nothing is left over from an earlier timer.
void Script(std::vector<int64_t> readings)
{
    gReadings = std::move(readings);
    gNextReading = 0;
}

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
    // Labels are padded to 40 characters: 14 for "MotAlgoProcess" plus 26 blanks. This timer uses
    // its default clock, so the number of milliseconds is left open.
    EXPECT_TRUE(std::regex_match(texts[0], std::regex(R"(\[Time\] MotAlgoProcess {26}: \d+ ms)")))
        << texts[0];
}

TEST(ScopeTimerTest, LongLabelsAndTagsAreWrittenWhole)
{
    PropertyScope props;
    VEDUZ_USE_DEBUG_SWITCHES(true, true);
    LogCapture capture;
    const std::string label(45, 'L');
    // Tags around the inline storage's size: the Android tag is cut to 40
    // characters by the printer, never by the scope.
    const std::string fits(ScopeTimer::kInlineTagBytes, 'T');
    // One tag fills the inline storage exactly and one is a byte longer, so both sides of that
    // limit are covered.
    const std::string longer(ScopeTimer::kInlineTagBytes + 1, 'U');
    for (const std::string& tag : {std::string("BYTETracker"), fits, longer}) {
        capture.Clear();
        {
            // Start reads 5 and Stop reads 12, which gives the 7 ns expected below. The
            // 45-character label is past the padding width, so the colon follows it directly.
            Script({5, 12});
            ScopeTimer timer(tag, TIME_UNIT_NS, false, ScriptedClock);
            timer.Start(label);
            timer.Stop();
        }
        const std::vector<veduz_test::CapturedLog> lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u) << tag;
        EXPECT_EQ(lines[0].tag, ("VRL.VeDuz." + tag + ".Timer").substr(0, 40));
        EXPECT_EQ(lines[0].text, "[Time] " + label + ": 7 ns");
    }
}

TEST(ScopeTimerTest, UnitsDivideTowardZero)
{
    PropertyScope props;
    VEDUZ_USE_DEBUG_SWITCHES(true, true);
    LogCapture capture;
    struct Case {
        int unit;
        int64_t nanoseconds;
        const char* value;
    };
    // Division drops the remainder: 1999999 ns is 1 ms and 999999 ns is 0 ms. Units outside the
    // known set, here 7 and -1, count as seconds.
    const Case cases[] = {
        {TIME_UNIT_MS, 999999, "0 ms"},   {TIME_UNIT_MS, 1999999, "1 ms"},
        {TIME_UNIT_US, 2000, "2 us"},     {TIME_UNIT_NS, 3, "3 ns"},
        {TIME_UNIT_S, 1999999999, "1 s"}, {7, 2000000000, "2 s"},
        {-1, 999999999, "0 s"},
    };
    for (const Case& c : cases) {
        capture.Clear();
        // Starting at 1000 instead of 0 shows that the difference is used and not the second
        // reading alone.
        Script({1000, 1000 + c.nanoseconds});
        {
            ScopeTimer timer("T", c.unit, false, ScriptedClock);
            timer.Start("step");
            timer.Stop();
        }
        const auto texts = capture.Texts("VRL.VeDuz.T.Timer");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], std::string("[Time] step") + std::string(36, ' ') + ": " + c.value)
            << "unit " << c.unit << ", " << c.nanoseconds << " ns";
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
        // Start and Stop of slow (20 us), fast (1 us), middle (5 us).
        Script({0, 20000, 30000, 31000, 40000, 45000});
        {
            ScopeTimer timer("Acc", TIME_UNIT_US, true, ScriptedClock);
            timer.Start("slow");
            timer.Stop();
            timer.Start("fast");
            timer.Stop();
            timer.Start("middle");
            timer.Stop();
            // An accumulating timer holds its records back, so nothing is logged before the block
            // ends.
            EXPECT_TRUE(capture.Lines().empty());
            if (sorted) timer.SortRecords();
        }
        const auto texts = capture.Texts("VRL.VeDuz.Acc.Timer");
        std::vector<std::string> labels;
        std::vector<std::string> values;
        for (const auto& t : texts) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(t, m, line)) << t;
            labels.push_back(m[1]);
            values.push_back(m[2]);
        }
        using Texts = std::vector<std::string>;
        // Sorting puts the shortest duration first: 1, 5, 20. Without it the order of the calls is
        // kept.
        if (sorted) {
            EXPECT_EQ(labels, (Texts{"fast", "middle", "slow"}));
            EXPECT_EQ(values, (Texts{"1", "5", "20"}));
        } else {
            EXPECT_EQ(labels, (Texts{"slow", "fast", "middle"}));
            EXPECT_EQ(values, (Texts{"20", "1", "5"}));
        }
    }
}

TEST(ScopeTimerTest, TimeSwitchWithoutDebugLogWritesNothing)
{
    PropertyScope props;
    // The time switch alone is not enough, because the lines also depend on the debug log.
    VEDUZ_USE_DEBUG_SWITCHES(false, true);
    LogCapture capture;
    {
        ScopeTimer timer("MOTInterface", TIME_UNIT_MS, false);
        timer.Start("MotAlgoProcess");
        timer.Stop();
    }
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(ScopeTimerTest, TimeSwitchOffReadsNoClockAndWritesNothing)
{
    PropertyScope props;
    VEDUZ_USE_DEBUG_SWITCHES(true, false);
    LogCapture capture;
    // Readings are needed although none should be used: with an empty script the clock returns
    // before it raises gNextReading, and the last check would prove nothing.
    Script({1, 2, 3});
    {
        ScopeTimer timer("Acc", TIME_UNIT_MS, true, ScriptedClock);
        timer.Start("a");
        timer.Stop();
        // A Stop without a matching Start must also do nothing while the switch is off.
        timer.Stop();
    }
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(gNextReading, 0u);
}

}  // namespace
