// Error events: each kind on a small sequence where it is known by hand,
// TrackEval's rules for what starts a fragment, and on the real sequences
// the events adding up to the figures the evaluation reports.
#include "eval/ErrorEvents.h"

#include <gtest/gtest.h>

#include <string>

#include "EvalFixtures.h"
#include "ToolTestFiles.h"
#include "eval/EvalPreparation.h"
#include "eval/ScoredClass.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::Frames;
using veduz_tools_test::Gt;
using veduz_tools_test::Track;
const MotBox kA = veduz_tools_test::kBoxA;
const MotBox kB = veduz_tools_test::kBoxB;
// Over kA at IoU 1/3: covers it, below the match threshold.
const MotBox kBeside{5, 0, 10, 10};

ErrorEvents EventsOf(const EvalSequence& s)
{
    MatchRecord record;
    Evaluate(s, kDefaultMatchThreshold, &record);
    return FindErrorEvents(s, record);
}

TEST(ErrorEventsTest, SwitchNamesTheFrameAndBothTrackerIds)
{
    EvalSequence s = Frames(4);
    for (int f = 1; f <= 4; ++f) {
        Gt(s, f, 1, kA);
        Track(s, f, f <= 2 ? 5 : 6, kA);
    }
    const ErrorEvents e = EventsOf(s);
    ASSERT_EQ(e.idSwitches.size(), 1u);
    EXPECT_EQ(e.idSwitches[0].frame, 3);
    EXPECT_EQ(e.idSwitches[0].gtId, 1);
    EXPECT_EQ(e.idSwitches[0].trackerIdBefore, 5);
    EXPECT_EQ(e.idSwitches[0].trackerId, 6);
    EXPECT_TRUE(e.fragmentations.empty());
    EXPECT_TRUE(e.misses.empty());
    EXPECT_TRUE(e.falsePositives.empty());
}

TEST(ErrorEventsTest, GapIsAFragmentationAndAMissedRunAndTheFalseTrackARun)
{
    // gt 1 is missed in frames 3-4 while tracker 9 sits far away, and
    // tracked again by the same id in frame 5.
    EvalSequence s = Frames(5);
    for (int f = 1; f <= 5; ++f) Gt(s, f, 1, kA);
    for (int f : {1, 2, 5}) Track(s, f, 5, kA);
    for (int f : {3, 4}) Track(s, f, 9, kB);
    const ErrorEvents e = EventsOf(s);
    ASSERT_EQ(e.fragmentations.size(), 1u);
    EXPECT_EQ(e.fragmentations[0].gtId, 1);
    EXPECT_EQ(e.fragmentations[0].firstFrame, 3);
    EXPECT_EQ(e.fragmentations[0].lastFrame, 4);
    ASSERT_EQ(e.misses.size(), 1u);
    EXPECT_EQ(e.misses[0].firstFrame, 3);
    EXPECT_EQ(e.misses[0].lastFrame, 4);
    EXPECT_FALSE(e.misses[0].covered);
    ASSERT_EQ(e.falsePositives.size(), 1u);
    EXPECT_EQ(e.falsePositives[0].trackerId, 9);
    EXPECT_EQ(e.falsePositives[0].firstFrame, 3);
    EXPECT_EQ(e.falsePositives[0].lastFrame, 4);
    EXPECT_DOUBLE_EQ(e.falsePositives[0].bestIou, 0.0);
    EXPECT_TRUE(e.idSwitches.empty());
}

TEST(ErrorEventsTest, BoxBelowTheThresholdCoversTheMissAndIsItsBestIou)
{
    EvalSequence s = Frames(3);
    for (int f = 1; f <= 3; ++f) {
        Gt(s, f, 4, kA);
        Track(s, f, 8, f == 2 ? kA : kBeside);
    }
    const ErrorEvents e = EventsOf(s);
    // Frames 1 and 3 are two runs: frame 2 between them is matched.
    ASSERT_EQ(e.misses.size(), 2u);
    for (const MissedRun& r : e.misses) {
        EXPECT_EQ(r.firstFrame, r.lastFrame);
        EXPECT_TRUE(r.covered);
        EXPECT_EQ(r.bestTrackerId, 8);
        EXPECT_DOUBLE_EQ(r.bestIou, 1.0 / 3.0);
    }
    ASSERT_EQ(e.falsePositives.size(), 2u);
    EXPECT_EQ(e.falsePositives[1].firstFrame, 3);
    EXPECT_DOUBLE_EQ(e.falsePositives[1].bestIou, 1.0 / 3.0);
    // Matched in frame 2 alone: one fragment, which is no fragmentation.
    EXPECT_TRUE(e.fragmentations.empty());
}

// What TrackEval's clear.py counts as a fragment: a track matched now that
// was not matched in the previous frame it scored; frames without ground
// truth or without tracker boxes are passed over.
struct FragmentCase {
    const char* name;
    bool trackerBoxesInGap;  // tracker boxes elsewhere in frame 2
    bool gtInGap;            // gt 1 annotated in frame 2
    int fragmentations;
};
VEDUZ_PRINT_CASE_NAME(FragmentCase)

class FragmentRuleTest : public ::testing::TestWithParam<FragmentCase> {};

TEST_P(FragmentRuleTest, GapCountsAsClearPyCountsIt)
{
    const FragmentCase& c = GetParam();
    EvalSequence s = Frames(3);
    for (int f : {1, 3}) {
        Gt(s, f, 1, kA);
        Track(s, f, 5, kA);
    }
    Gt(s, 2, 2, MotBox{300, 0, 10, 10});  // another track, always there
    if (c.gtInGap) Gt(s, 2, 1, kA);
    if (c.trackerBoxesInGap) Track(s, 2, 9, kB);
    const ErrorEvents e = EventsOf(s);
    EXPECT_EQ(static_cast<int>(e.fragmentations.size()), c.fragmentations);
    if (c.fragmentations == 1) {
        EXPECT_EQ(e.fragmentations[0].firstFrame, 2);
        EXPECT_EQ(e.fragmentations[0].lastFrame, 2);
    }
}

const FragmentCase kFragmentCases[] = {
    {"MissedWhileOtherBoxesAreThere", true, true, 1},
    {"NotAnnotatedWhileOtherBoxesAreThere", true, false, 1},
    {"FrameWithoutTrackerBoxesIsPassedOver", false, true, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, FragmentRuleTest, ::testing::ValuesIn(kFragmentCases),
                         veduz_tools_test::CaseName<FragmentCase>);

TEST(ErrorEventsTest, IdentityMatchIsTheEvaluationsPairWithItsFrames)
{
    // gt 1: tracker 5 in frames 1-3, tracker 6 in 4-5; gt 2 never covered.
    EvalSequence s = Frames(5);
    for (int f = 1; f <= 5; ++f) {
        Gt(s, f, 1, kA);
        Track(s, f, f <= 3 ? 5 : 6, kA);
    }
    Gt(s, 2, 2, kB);
    const ErrorEvents e = EventsOf(s);
    ASSERT_EQ(e.identity.size(), 2u);
    EXPECT_EQ(e.identity[0].gtId, 1);
    EXPECT_TRUE(e.identity[0].paired);
    EXPECT_EQ(e.identity[0].trackerId, 5);
    EXPECT_EQ(e.identity[0].truePositives, 3);
    EXPECT_EQ(e.identity[0].gtFrames, 5);
    EXPECT_EQ(e.identity[0].firstFrame, 1);
    EXPECT_EQ(e.identity[0].lastFrame, 5);
    EXPECT_EQ(e.identity[1].gtId, 2);
    EXPECT_FALSE(e.identity[1].paired);
    EXPECT_EQ(e.identity[1].truePositives, 0);
}

struct RealSequence {
    const char* name;
    const char* result;    // below tests/data/mot/trackers
    const char* sequence;  // below tests/data/mot/gt
    GroundTruthFormat format;
    long frag;  // as the official evaluator (TrackEval) reports it for these files
};
VEDUZ_PRINT_CASE_NAME(RealSequence)

class ErrorEventTotalsTest : public ::testing::TestWithParam<RealSequence> {};

TEST_P(ErrorEventTotalsTest, EventsAddUpToTheFigures)
{
    const RealSequence& c = GetParam();
    const std::string data = VEDUZ_MOT_DATA;
    const std::string dir = data + "/gt/" + c.sequence;
    std::vector<MotRow> gt;
    std::vector<MotRow> results;
    SeqInfo info;
    ASSERT_TRUE(ReadSeqInfo(dir + "/seqinfo.ini", &info).ok());
    ASSERT_TRUE(
        ReadMotFile(dir + "/gt/gt.txt", MotReadOptions{MotFileKind::GroundTruth}, &gt).ok());
    ASSERT_TRUE(
        ReadMotFile(data + "/trackers/" + c.result, MotReadOptions{MotFileKind::Results}, &results)
            .ok());
    EvalSetup setup;
    setup.format = c.format;
    setup.frames = info.length;
    const ScoredClass scored =
        ScoreClass("human", setup, kDefaultMatchThreshold, BuildEvalSequence(gt, results, setup));
    const ErrorEvents events = FindErrorEvents(scored);
    const ErrorEventTotals totals = SumErrorEvents(events);
    const MotMetrics& m = scored.metrics;
    EXPECT_GT(totals.idSwitches, 0);
    EXPECT_EQ(totals.idSwitches, m.clear.idSwitches);
    EXPECT_EQ(totals.fragmentations, m.clear.fragmentations);
    EXPECT_EQ(totals.fragmentations, c.frag);
    EXPECT_EQ(totals.falsePositives, m.clear.falsePositives);
    EXPECT_EQ(totals.misses, m.clear.misses);
    EXPECT_EQ(totals.idTruePositives, m.identity.truePositives);
    EXPECT_EQ(static_cast<long>(events.identity.size()), m.clear.gtTracks);
}

const RealSequence kRealSequences[] = {
    {"CemTudCampus", "MOT15-train/CEM/data/TUD-Campus.txt", "MOT15-train/TUD-Campus",
     GroundTruthFormat::Mot15, 7},
    {"CemTudStadtmitte", "MOT15-train/CEM/data/TUD-Stadtmitte.txt", "MOT15-train/TUD-Stadtmitte",
     GroundTruthFormat::Mot15, 6},
    {"LifTMot17_05", "MOT17-train/Lif_T/data/MOT17-05.txt", "MOT17-train/MOT17-05",
     GroundTruthFormat::Mot17, 62},
};

INSTANTIATE_TEST_SUITE_P(Published, ErrorEventTotalsTest, ::testing::ValuesIn(kRealSequences),
                         veduz_tools_test::CaseName<RealSequence>);

}  // namespace
}  // namespace veduz_tools
