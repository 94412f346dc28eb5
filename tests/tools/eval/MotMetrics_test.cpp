// CLEAR-MOT and identity scores on small sequences computed by hand.
#include "eval/MotMetrics.h"

#include <gtest/gtest.h>

#include <map>

#include "EvalFixtures.h"
#include "ToolTestFiles.h"
#include "eval/EvalPreparation.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::Frames;
using veduz_tools_test::Gt;
using veduz_tools_test::Track;
const MotBox kA = veduz_tools_test::kBoxA;
const MotBox kB = veduz_tools_test::kBoxB;

TEST(MotMetricsTest, TrackThatChangesIdHalfwayIsOneSwitch)
{
    EvalSequence s = Frames(4);
    for (int f = 1; f <= 4; ++f) {
        Gt(s, f, 1, kA);
        Track(s, f, f <= 2 ? 5 : 6, kA);
    }
    const MotMetrics m = Evaluate(s);
    EXPECT_EQ(m.clear.matches, 4);
    EXPECT_EQ(m.clear.idSwitches, 1);
    EXPECT_EQ(m.clear.falsePositives, 0);
    EXPECT_EQ(m.clear.misses, 0);
    EXPECT_DOUBLE_EQ(m.Mota(), 75.0);
    EXPECT_DOUBLE_EQ(m.Motp(), 100.0);
    // Only one of the two tracker ids can be paired with the track.
    EXPECT_EQ(m.identity.truePositives, 2);
    EXPECT_DOUBLE_EQ(m.Idf1(), 50.0);
    EXPECT_EQ(m.clear.mostlyTracked, 1);
}

TEST(MotMetricsTest, BoxBelowTheIouThresholdIsAFalsePositiveAndAMiss)
{
    EvalSequence s = Frames(2);
    for (int f = 1; f <= 2; ++f) {
        Gt(s, f, 1, kA);
        Track(s, f, 1, MotBox{5, 0, 10, 10});  // IoU 1/3
    }
    const MotMetrics m = Evaluate(s);
    EXPECT_EQ(m.clear.falsePositives, 2);
    EXPECT_EQ(m.clear.misses, 2);
    EXPECT_DOUBLE_EQ(m.Mota(), -100.0);
    EXPECT_DOUBLE_EQ(m.Idf1(), 0.0);
    EXPECT_EQ(m.clear.mostlyLost, 1);
}

struct IouCase {
    const char* name;
    MotBox tracker;
    bool matches;
};
VEDUZ_PRINT_CASE_NAME(IouCase)

class MatchThresholdTest : public ::testing::TestWithParam<IouCase> {};

TEST_P(MatchThresholdTest, PairMatchesFromIouOneHalf)
{
    EvalSequence s = Frames(1);
    Gt(s, 1, 1, kA);
    Track(s, 1, 1, GetParam().tracker);
    const MotMetrics m = Evaluate(s);
    EXPECT_EQ(m.clear.matches, GetParam().matches ? 1 : 0);
    EXPECT_EQ(m.identity.truePositives, GetParam().matches ? 1 : 0);
}

const IouCase kIouCases[] = {
    {"ExactlyOneHalf", MotBox{0, 0, 20, 10}, true},            // 100 / 200
    {"JustBelowOneHalf", MotBox{0, 0, 20.5, 10}, false},       // 100 / 205
    {"ShiftedByAThird", MotBox{0, 10.0 / 3.0, 10, 10}, true},  // 66.7 / 133.3
    {"Disjoint", MotBox{10, 0, 10, 10}, false},
    {"EmptyBox", MotBox{0, 0, 0, 0}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, MatchThresholdTest, ::testing::ValuesIn(kIouCases),
                         veduz_tools_test::CaseName<IouCase>);

TEST(MotMetricsTest, LastFramesPairIsKeptOverABetterOverlap)
{
    EvalSequence s = Frames(2);
    Gt(s, 1, 1, kA);
    Track(s, 1, 7, kA);
    Gt(s, 2, 1, kA);
    Track(s, 2, 7, MotBox{1, 0, 10, 10});  // IoU 9/11, still a match
    Track(s, 2, 8, kA);                    // IoU 1
    const MotMetrics m = Evaluate(s);
    EXPECT_EQ(m.clear.idSwitches, 0);
    EXPECT_EQ(m.clear.falsePositives, 1);
    EXPECT_DOUBLE_EQ(m.Motp(), 100.0 * (1.0 + 9.0 / 11.0) / 2.0);
}

TEST(MotMetricsTest, SwitchIsJudgedAgainstTheLastPairAfterAGap)
{
    EvalSequence same = Frames(3);
    EvalSequence other = Frames(3);
    for (int f = 1; f <= 3; ++f) {
        Gt(same, f, 1, kA);
        Gt(other, f, 1, kA);
    }
    Track(same, 1, 5, kA);
    Track(same, 3, 5, kA);
    Track(other, 1, 5, kA);
    Track(other, 3, 6, kA);
    EXPECT_EQ(Evaluate(same).clear.idSwitches, 0);
    EXPECT_EQ(Evaluate(same).clear.misses, 1);
    EXPECT_EQ(Evaluate(other).clear.idSwitches, 1);
}

TEST(MotMetricsTest, CrossingTracksThatExchangeIdsCountSwitchesAndBestGlobalPairs)
{
    // Frames 1-2 right; frame 3 B gets a new id; frame 4 the ids are crossed.
    EvalSequence s = Frames(4);
    for (int f = 1; f <= 4; ++f) {
        Gt(s, f, 1, kA);
        Gt(s, f, 2, kB);
    }
    Track(s, 1, 1, kA);
    Track(s, 1, 2, kB);
    Track(s, 2, 1, kA);
    Track(s, 2, 2, kB);
    Track(s, 3, 1, kA);
    Track(s, 3, 3, kB);
    Track(s, 4, 2, kA);
    Track(s, 4, 1, kB);
    const MotMetrics m = Evaluate(s);
    EXPECT_EQ(m.clear.idSwitches, 3);
    EXPECT_DOUBLE_EQ(m.Mota(), 62.5);
    // Pairs (1, tracker 1) over 3 frames and (2, tracker 2) over 2.
    EXPECT_EQ(m.identity.truePositives, 5);
    EXPECT_EQ(m.identity.falsePositives, 3);
    EXPECT_EQ(m.identity.falseNegatives, 3);
    EXPECT_DOUBLE_EQ(m.Idf1(), 62.5);
}

TEST(MotMetricsTest, IdentityPairsMaximiseTheTotalNotTheLargestOverlap)
{
    // Overlaps: (A,1)=3, (A,2)=2, (B,1)=2, (B,2)=0. Taking the largest first
    // gives 3; pairing A with 2 and B with 1 gives 4.
    EvalSequence s = Frames(5);
    for (int f = 1; f <= 5; ++f) Gt(s, f, 1, kA);
    for (int f = 4; f <= 5; ++f) Gt(s, f, 2, kB);
    for (int f = 1; f <= 3; ++f) Track(s, f, 1, kA);
    for (int f = 4; f <= 5; ++f) {
        Track(s, f, 1, kB);
        Track(s, f, 2, kA);
    }
    const MotMetrics m = Evaluate(s);
    EXPECT_EQ(m.identity.truePositives, 4);
    EXPECT_DOUBLE_EQ(m.Idf1(), 100.0 * 8.0 / 14.0);
    EXPECT_DOUBLE_EQ(m.Idp(), 100.0 * 4.0 / 7.0);
    EXPECT_DOUBLE_EQ(m.Idr(), 100.0 * 4.0 / 7.0);
}

struct CoverageCase {
    const char* name;
    int matchedFrames;
    int mostlyTracked;
    int partlyTracked;
    int mostlyLost;
};
VEDUZ_PRINT_CASE_NAME(CoverageCase)

class TrackCoverageTest : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(TrackCoverageTest, MostlyTrackedAboveEightyMostlyLostBelowTwentyPercent)
{
    EvalSequence s = Frames(5);
    for (int f = 1; f <= 5; ++f) {
        Gt(s, f, 1, kA);
        if (f <= GetParam().matchedFrames) Track(s, f, 1, kA);
    }
    const ClearMotCounts c = Evaluate(s).clear;
    EXPECT_EQ(c.gtTracks, 1);
    EXPECT_EQ(c.mostlyTracked, GetParam().mostlyTracked);
    EXPECT_EQ(c.partlyTracked, GetParam().partlyTracked);
    EXPECT_EQ(c.mostlyLost, GetParam().mostlyLost);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackCoverageTest,
                         ::testing::Values(CoverageCase{"AllFrames", 5, 1, 0, 0},
                                           CoverageCase{"EightyPercent", 4, 0, 1, 0},
                                           CoverageCase{"TwentyPercent", 1, 0, 1, 0},
                                           CoverageCase{"Never", 0, 0, 0, 1}),
                         veduz_tools_test::CaseName<CoverageCase>);

TEST(MotMetricsTest, CombinedMetricsScoreAsOneSequence)
{
    EvalSequence a = Frames(2);
    Gt(a, 1, 1, kA);
    Gt(a, 2, 1, kA);
    Track(a, 1, 1, kA);
    EvalSequence b = Frames(1);
    Gt(b, 1, 1, kB);
    Track(b, 1, 4, kB);
    Track(b, 1, 5, kA);
    const MotMetrics sum = CombineMetrics({Evaluate(a), Evaluate(b)});
    EXPECT_EQ(sum.clear.gtBoxes, 3);
    EXPECT_EQ(sum.clear.misses, 1);
    EXPECT_EQ(sum.clear.falsePositives, 1);
    EXPECT_DOUBLE_EQ(sum.Mota(), 100.0 / 3.0);
    EXPECT_DOUBLE_EQ(sum.Idf1(), 100.0 * 4.0 / 6.0);
}

// Ground-truth and result rows as a file would hold them.
MotRow Row(int frame, int id, MotBox box, double flag, double cls, int columns)
{
    MotRow row;
    row.frame = frame;
    row.id = id;
    row.box = box;
    const double values[kMotStoredColumns] = {
        double(frame), double(id), box.left, box.top, box.width, box.height, flag, cls, 1.0, -1.0};
    for (int c = 0; c < kMotStoredColumns; ++c) row.values[c] = values[c];
    row.columns = columns;
    return row;
}

MotRow Result(int frame, int id, MotBox box)
{
    return Row(frame, id, box, -1, -1, 10);
}

TEST(EvalPreparationTest, GroundTruthWithConsiderFlagZeroIsIgnored)
{
    const std::vector<MotRow> gt = {Row(1, 1, kA, 1, -1, 10), Row(1, 2, kB, 0, -1, 10)};
    const std::vector<MotRow> results = {Result(1, 1, kA), Result(1, 2, kB)};
    EvalSetup setup;
    setup.format = GroundTruthFormat::Mot15;
    const EvalSequence s = BuildEvalSequence(gt, results, setup);
    ASSERT_EQ(s.size(), 1u);
    const MotMetrics m = Evaluate(s);
    EXPECT_EQ(m.clear.gtBoxes, 1);
    EXPECT_EQ(m.clear.matches, 1);
    EXPECT_EQ(m.clear.falsePositives, 1);
}

TEST(EvalPreparationTest, Mot17DropsResultsOnDistractorsAndScoresPedestriansOnly)
{
    const MotBox onVehicle{200, 0, 10, 10};
    const MotBox staticPerson{300, 0, 10, 10};
    const MotBox car{400, 0, 10, 10};
    const MotBox ignoredPedestrian{500, 0, 10, 10};
    const MotBox reflection{600, 0, 10, 10};
    const std::vector<MotRow> gt = {
        Row(1, 1, kA, 1, 1, 9),                 // pedestrian: scored
        Row(1, 2, onVehicle, 1, 2, 9),          // person on vehicle
        Row(1, 3, staticPerson, 1, 7, 9),       // static person
        Row(1, 4, car, 0, 3, 9),                // car: not a distractor
        Row(1, 5, ignoredPedestrian, 0, 1, 9),  // pedestrian with flag 0
        Row(1, 6, reflection, 0, 12, 9),        // reflection
        Row(1, 7, kB, 0, 8, 9),                 // distractor with nothing on it
    };
    const std::vector<MotRow> results = {
        Result(1, 1, kA),  Result(1, 2, onVehicle),         Result(1, 3, staticPerson),
        Result(1, 4, car), Result(1, 5, ignoredPedestrian), Result(1, 6, reflection)};
    EvalSetup setup;
    setup.format = ResolveGroundTruthFormat(GroundTruthFormat::Auto, gt);
    ASSERT_EQ(setup.format, GroundTruthFormat::Mot17);
    const MotMetrics m = Evaluate(BuildEvalSequence(gt, results, setup));
    EXPECT_EQ(m.clear.gtBoxes, 1);
    EXPECT_EQ(m.clear.matches, 1);
    EXPECT_EQ(m.clear.trackerBoxes, 3);  // the pedestrian's, the car's, the ignored pedestrian's
    EXPECT_EQ(m.clear.falsePositives, 2);
}

TEST(EvalPreparationTest, LabelsFormatScoresTheRowsOfOneClass)
{
    const std::vector<MotRow> gt = {Row(1, 1, kA, 1, 1, 9), Row(1, 2, kB, 1, 2, 9),
                                    Row(2, 2, kB, 1, 2, 9)};
    const std::vector<MotRow> cats = {Result(1, 9, kB), Result(2, 9, kB)};
    EvalSetup setup;
    setup.format = GroundTruthFormat::Labels;
    setup.label = 2;
    setup.frames = 3;
    const EvalSequence s = BuildEvalSequence(gt, cats, setup);
    EXPECT_EQ(s.size(), 3u);
    const MotMetrics m = Evaluate(s);
    EXPECT_EQ(m.clear.gtBoxes, 2);
    EXPECT_DOUBLE_EQ(m.Mota(), 100.0);
    EXPECT_DOUBLE_EQ(m.Idf1(), 100.0);
}

TEST(EvalPreparationTest, AutoFormatFollowsTheColumnCount)
{
    EXPECT_EQ(ResolveGroundTruthFormat(GroundTruthFormat::Auto, {Row(1, 1, kA, 1, -1, 10)}),
              GroundTruthFormat::Mot15);
    EXPECT_EQ(ResolveGroundTruthFormat(GroundTruthFormat::Auto, {Row(1, 1, kA, 1, 1, 9)}),
              GroundTruthFormat::Mot17);
    EXPECT_EQ(ResolveGroundTruthFormat(GroundTruthFormat::Labels, {Row(1, 1, kA, 1, 1, 9)}),
              GroundTruthFormat::Labels);
}

}  // namespace
}  // namespace veduz_tools
