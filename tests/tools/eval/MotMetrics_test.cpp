// CLEAR-MOT and identity scores on small sequences computed by hand.
#include "eval/MotMetrics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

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
    // One switch among 4 ground-truth boxes: 100 * (1 - 1 / 4).
    EXPECT_DOUBLE_EQ(m.Mota(), 75.0);
    EXPECT_DOUBLE_EQ(m.Motp(), 100.0);
    // Only one of the two tracker ids can be paired with the track.
    EXPECT_EQ(m.identity.truePositives, 2);
    // IDF1 is twice the identity matches over the boxes of both sides: 2 * 2 / (4 + 4).
    EXPECT_DOUBLE_EQ(m.Idf1(), 50.0);
    // Coverage asks whether the track is matched, by whichever id, so the switch does not lower
    // it.
    EXPECT_EQ(m.clear.mostlyTracked, 1);
}

TEST(MotMetricsTest, BoxBelowTheIouThresholdIsAFalsePositiveAndAMiss)
{
    EvalSequence s = Frames(2);
    for (int f = 1; f <= 2; ++f) {
        Gt(s, f, 1, kA);
        // The overlap is 5 by 10 and the union 150, which is below the threshold of 0.5.
        Track(s, f, 1, MotBox{5, 0, 10, 10});  // IoU 1/3
    }
    const MotMetrics m = Evaluate(s);
    EXPECT_EQ(m.clear.falsePositives, 2);
    EXPECT_EQ(m.clear.misses, 2);
    // Each frame costs both a miss and a false positive, so MOTA falls below zero: 1 - (2 + 2) / 2
    // = -1.
    EXPECT_DOUBLE_EQ(m.Mota(), -100.0);
    EXPECT_DOUBLE_EQ(m.Idf1(), 0.0);
    EXPECT_EQ(m.clear.mostlyLost, 1);
}

// Rows as MOTChallenge files hold them, scored the way the tool scores
// them; and what the official evaluator (TrackEval @ 12c8791 with scipy
// 1.10.1 and numpy 1.24, MOT15 rules, one sequence) reports for them.
struct OfficialCase {
    const char* name;
    // Text in file form: frame, id, left, top, width, height and, for the ground truth, the
    // consider flag.
    const char* gt;
    const char* tracker;
    int frames;
    // The first four are CLEAR counts; idtp belongs to the separate identity matching, which may
    // pair boxes differently and so need not equal tp.
    long tp, fn, fp, idsw, idtp;
    double mota, motp, hota, assA;  // percent; MOTA and MOTP of the sequence's row
};
VEDUZ_PRINT_CASE_NAME(OfficialCase)

MotMetrics ScoreRows(const std::string& gtText, const std::string& trackerText, int frames,
                     GroundTruthFormat format = GroundTruthFormat::Mot15)
{
    // Goes through real files and the reader, so that the parsing of numbers, flags and ids is
    // part of what is compared.
    veduz_tools_test::ScratchDir scratch;
    std::vector<MotRow> gt;
    std::vector<MotRow> results;
    const Status gtRead = ReadMotFile(scratch.Write("gt.txt", gtText),
                                      MotReadOptions{MotFileKind::GroundTruth, false, 0}, &gt);
    const Status resultsRead =
        ReadMotFile(scratch.Write("r.txt", trackerText),
                    MotReadOptions{MotFileKind::Results, false, 0}, &results);
    EXPECT_TRUE(gtRead.ok()) << gtRead.message();
    EXPECT_TRUE(resultsRead.ok()) << resultsRead.message();
    EvalSetup setup;
    setup.format = format;
    // The frame count is given, not derived from the last row, so empty frames at the end count
    // too.
    setup.frames = frames;
    return Evaluate(BuildEvalSequence(gt, results, setup));
}

class OfficialEvaluatorTest : public ::testing::TestWithParam<OfficialCase> {};

TEST_P(OfficialEvaluatorTest, GivesTheOfficialFiguresToTheBit)
{
    const OfficialCase& k = GetParam();
    const MotMetrics m = ScoreRows(k.gt, k.tracker, k.frames);
    EXPECT_EQ(m.clear.matches, k.tp);
    EXPECT_EQ(m.clear.misses, k.fn);
    EXPECT_EQ(m.clear.falsePositives, k.fp);
    EXPECT_EQ(m.clear.idSwitches, k.idsw);
    EXPECT_EQ(m.identity.truePositives, k.idtp);
    // Exact comparison of doubles: the order of the floating-point operations matters here, and a
    // rearranged but mathematically equal formula can fail.
    EXPECT_EQ(m.Mota(), k.mota);
    EXPECT_EQ(m.Motp(), k.motp);
    EXPECT_EQ(m.Hota().hota, k.hota);
    EXPECT_EQ(m.Hota().assA, k.assA);
}

// Adjacent string literals join into one text. The ground-truth box is 100 by 100, so the tracker
// boxes of height 60 and 90 have IoU 0.6 and 0.9.
#define GT_FRAMES_1_TO_3 "1,1,100,100,100,100,1\n2,1,100,100,100,100,1\n3,1,100,100,100,100,1\n"
#define GT_FRAMES_1_AND_3 "1,1,100,100,100,100,1\n3,1,100,100,100,100,1\n"
// In frame 3 tracker 2 overlaps better than tracker 1. Keeping the pair from frame 1 gives MOTP 60
// and no switch; taking the better box would give (60 + 90) / 2 = 75 and one switch.
#define TRACKER_ONE_THEN_TWO "1,1,100,100,100,60\n3,1,100,100,100,60\n3,2,100,100,100,90\n"

// The scores follow from the counts. In "JustBelowTheCLEARSlack" the boxes still match at the 9
// HOTA thresholds up to 0.45, hence 9 / 19 = 47.4 percent; in "WithinTheCLEARSlackOnly" they match
// at 10, hence 52.6. In "ConsiderFlagOneHalfDropsTheRow" the result on the dropped row is a false
// positive, so detection is 1 / 2 and HOTA sqrt(0.5). The coordinates need all their digits, as
// the cases turn on the last bits.
const OfficialCase kOfficialCases[] = {
    // Areas from the corners: IoU exactly 0.95 (w * h gives 0.949999999999999).
    {"IouFromCorners",
     "1,1,192.9267494091543,122.45367348708423,11.197744208710647,29.74347637379414,1\n",
     "1,1,192.9267494091543,122.45367348708423,11.197744208710647,28.256302555104433\n", 1, 1, 0, 0,
     0, 1, 100.0, 95.0, 100.0, 100.0},
    // Never above 1 (w * h gives 1.0000002).
    {"TinyBoxOnItself", "1,1,10,10,1e-7,1e-7,1\n", "1,1,10,10,1e-7,1e-7\n", 1, 1, 0, 0, 0, 1, 100.0,
     100.0, 100.0, 100.0},
    // IoU 0.5 - 5e-13: below 0.5 less machine epsilon, no CLEAR pair.
    {"JustBelowTheCLEARSlack", "1,1,0,0,100,100,1\n", "1,1,0,0,100,49.99999999995\n", 1, 0, 1, 1, 0,
     0, -100.0, 0.0, 47.368421052631575, 47.368421052631575},
    // IoU 0.5 - 1 ulp: a CLEAR pair, but no identity one (no slack there).
    {"WithinTheCLEARSlackOnly", "1,1,0,0,100,100,1\n", "1,1,0,0,100,49.999999999999993\n", 1, 1, 0,
     0, 0, 0, 100.0, 49.999999999999986, 52.63157894736842, 52.63157894736842},
    // Frame 2 has no tracker box: frame 1's pair is still the one to keep in frame 3.
    {"PairKeptAcrossAFrameWithoutTrackerBoxes", GT_FRAMES_1_TO_3, TRACKER_ONE_THEN_TWO, 3, 2, 1, 1,
     0, 2, 33.33333333333333, 60.0, 36.464227527765836, 42.10526315789473},
    {"PairKeptAcrossAFrameWithoutGroundTruth", GT_FRAMES_1_AND_3,
     "1,1,100,100,100,60\n2,1,100,100,100,60\n3,1,100,100,100,60\n3,2,100,100,100,90\n", 3, 2, 0, 2,
     0, 2, 0.0, 60.0, 36.464227527765836, 42.10526315789473},
    {"PairKeptAcrossAnEmptyFrame", GT_FRAMES_1_AND_3, TRACKER_ONE_THEN_TWO, 3, 2, 0, 1, 0, 2, 50.0,
     60.0, 51.5682051112248, 63.1578947368421},
    // Duplicate ground truth: which tracker goes with which is scipy's choice.
    {"TiesFallAsScipysAssignment",
     "1,144,920,90,30,25,1\n1,1344,920,90,30,25,1\n2,144,920,90,30,25,1\n2,1344,920,90,30,25,1\n",
     "1,100286,922,90,30,25\n1,102686,921,90,30,25\n2,102686,920,90,30,25\n", 2, 3, 1, 0, 0, 3,
     75.0, 93.68279569892474, 51.483683972684716, 38.304093567251456},
    // Areas at most machine epsilon overlap nothing, nor do negative sizes.
    {"DegenerateBoxes", "1,1,10,10,1e-8,1e-8,1\n", "1,1,10,10,1e-8,1e-8\n", 1, 0, 1, 1, 0, 0,
     -100.0, 0.0, 0.0, 0.0},
    {"NegativeWidth", "1,1,10,10,-5,10,1\n2,1,10,10,5,10,1\n", "1,1,10,10,-5,10\n2,1,10,10,5,10\n",
     2, 1, 1, 1, 0, 1, 0.0, 100.0, 33.33333333333333, 33.33333333333333},
    // The consider flag is an integer: 0.5 is 0.
    {"ConsiderFlagOneHalfDropsTheRow", "1,1,0,0,10,10,0.5\n1,2,50,0,10,10,1\n",
     "1,1,0,0,10,10\n1,2,50,0,10,10\n", 1, 1, 0, 1, 0, 1, 0.0, 100.0, 70.71067811865476, 100.0},
    // A sequence without ground truth reports MOTA 0 in its own row.
    {"NoGroundTruthRowScored", "1,1,0,0,10,10,0\n", "1,1,0,0,10,10\n", 1, 0, 0, 1, 0, 0, 0.0, 0.0,
     0.0, 0.0},
    {"IdOfOneBillion", "1,1000000000,0,0,10,10,1\n", "1,1000000000,0,0,10,10\n", 1, 1, 0, 0, 0, 1,
     100.0, 100.0, 100.0, 100.0},
    // The official evaluator fails here (its relabelling maps -1 onto 5);
    // as two ids, the tracking is perfect.
    {"IdsMinusOneAndFive", "1,-1,0,0,10,10,1\n1,5,50,0,10,10,1\n",
     "1,-1,0,0,10,10\n1,5,50,0,10,10\n", 1, 2, 0, 0, 0, 2, 100.0, 100.0, 100.0, 100.0},
};

INSTANTIATE_TEST_SUITE_P(Cases, OfficialEvaluatorTest, ::testing::ValuesIn(kOfficialCases),
                         veduz_tools_test::CaseName<OfficialCase>);

TEST(OfficialEvaluatorTest, SequenceWithoutGroundTruthCombinesToMinusItsFalsePositives)
{
    const MotMetrics m = ScoreRows("", "1,1,0,0,10,10\n2,1,0,0,10,10\n", 2);
    // The sequence's own row reports 0 where MOTA would have no ground truth to divide by.
    EXPECT_EQ(m.Mota(), 0.0);
    EXPECT_EQ(m.Clear().mostlyLostRatio, 1.0);
    // Combining a single sequence is not a no-op: the result is scored by the rules of a combined
    // row.
    const MotMetrics combined = CombineMetrics({m});
    // Two false positives over a divisor of 1 instead of 0 give -2, as a fraction in moda and as
    // -200 percent in MOTA.
    EXPECT_EQ(combined.Mota(), -200.0);
    EXPECT_EQ(combined.Clear().moda, -2.0);
    EXPECT_EQ(combined.Clear().mostlyLostRatio, 0.0);
    // The two frames of a sequence without ground truth do not enter the combined frame count.
    EXPECT_EQ(combined.clear.frames, 0);
}

TEST(OfficialEvaluatorTest, Mot20AlsoDropsResultsOnNonMotVehicles)
{
    // Nine columns: after the box come the flag, the class and a last value. The row of class 6 is
    // not scored under either format; what differs is the fate of the tracker box lying on it.
    const char* gt = "1,1,0,0,10,10,1,1,1\n1,2,50,0,10,10,1,6,1\n2,1,0,0,10,10,1,1,1\n";
    const char* tracker = "1,1,0,0,10,10\n1,2,50,0,10,10\n2,1,0,0,10,10\n";
    const MotMetrics mot17 = ScoreRows(gt, tracker, 2, GroundTruthFormat::Mot17);
    const MotMetrics mot20 = ScoreRows(gt, tracker, 2, GroundTruthFormat::Mot20);
    // Official: FP 1, MOTA 50, HOTA 81.6496580927726 (MOT17); FP 0, MOTA 100 (MOT20).
    EXPECT_EQ(mot17.clear.falsePositives, 1);
    // Two true positives and one false positive with perfect association: 100 * sqrt(2 / 3).
    EXPECT_EQ(mot17.Hota().hota, 81.6496580927726);
    EXPECT_EQ(mot20.clear.falsePositives, 0);
    EXPECT_EQ(mot20.Mota(), 100.0);
}

TEST(MotMetricsTest, EachFramesPairsSwitchesAndFragmentStartsCanBeFollowed)
{
    // Tracker 5 in frames 1-2, a box elsewhere in frame 3, tracker 6 in
    // frames 4-5. (Without any tracker box in frame 3, frame 2's pair would
    // still be the last one and frame 4 no fragment.)
    EvalSequence s = Frames(5);
    for (int f = 1; f <= 5; ++f) Gt(s, f, 1, kA);
    for (int f : {1, 2}) Track(s, f, 5, kA);
    // Tracker 7 is elsewhere, so frame 3 has boxes on both sides and no match; this is what ends
    // the earlier run.
    Track(s, 3, 7, kB);
    for (int f : {4, 5}) Track(s, f, 6, kA);
    std::vector<std::string> outcomes;
    const ClearMotCounts counts = ComputeClearMot(
        s, kDefaultMatchThreshold, [&](std::size_t frame, const std::vector<ClearMatch>& m) {
            std::string o = std::to_string(frame + 1) + ":";
            for (const ClearMatch& c : m) {
                // A match holds an index into the frame's tracker boxes, not an id, so the id has
                // to be looked up.
                o += std::to_string(s[frame].tracker[c.tracker].id);
                if (c.idSwitch) o += " switch";
                if (c.fragmentStart) o += " start";
            }
            outcomes.push_back(o);
        });
    // The first match of a track is marked as a start as well. Two starts therefore make one
    // fragmentation, which is the count checked below.
    EXPECT_EQ(outcomes,
              (std::vector<std::string>{"1:5 start", "2:5", "3:", "4:6 switch start", "5:6"}));
    EXPECT_EQ(counts.idSwitches, 1);
    EXPECT_EQ(counts.fragmentations, 1);
    IdentityPairs pairs;
    ComputeIdentity(s, kDefaultMatchThreshold, &pairs);
    // Trackers 5 and 6 cover two frames each, but the track can be paired with one of them, and
    // tracker 7 overlaps nothing.
    EXPECT_EQ(pairs.size(), 1u);
}

TEST(MotMetricsTest, IdentityCountsAreTheSameWithTheOfficialAssignmentOfPairs)
{
    // Seeded crowds of a few tracks on a few places: many equal overlaps.
    uint32_t state = 99;
    // Draws a number from 0 to n - 1, using the upper half of the state. The fixed seed makes the
    // 200 trials the same on each run.
    const auto next = [&state](int n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 16) % static_cast<uint32_t>(n));
    };
    for (int trial = 0; trial < 200; ++trial) {
        EvalSequence s = Frames(6);
        for (int f = 1; f <= 6; ++f) {
            for (int id = 1; id <= 4; ++id) {
                // A box is present three times out of four, at 0, 20 or 40. With a width of 10 two
                // boxes either coincide or do not touch, so IoU is 1 or 0 and ties abound.
                if (next(4) > 0) Gt(s, f, id, MotBox{20.0 * next(3), 0, 10, 10});
                if (next(4) > 0)
                    Track(s, f, 10 + id + 4 * next(2), MotBox{20.0 * next(3), 0, 10, 10});
            }
        }
        // Ids appear at most once a frame.
        for (EvalFrame& frame : s) {
            std::map<int, EvalBox> unique;
            // emplace keeps the first box of an id. Refilling from the map also leaves the tracker
            // boxes sorted by id.
            for (const EvalBox& b : frame.tracker) unique.emplace(b.id, b);
            frame.tracker.clear();
            for (const auto& entry : unique) frame.tracker.push_back(entry.second);
        }
        IdentityPairs pairs;
        // Asking for the pairs selects the official assignment; the call without them may settle
        // ties differently. Both maximise the same total, so the counts have to agree even where
        // the pairs do not.
        const IdentityCounts official = ComputeIdentity(s, kDefaultMatchThreshold, &pairs);
        const IdentityCounts fast = ComputeIdentity(s);
        EXPECT_EQ(official.truePositives, fast.truePositives) << "trial " << trial;
        EXPECT_EQ(official.falsePositives, fast.falsePositives) << "trial " << trial;
    }
}

TEST(MotMetricsTest, LastFramesPairIsKeptOverABetterOverlap)
{
    EvalSequence s = Frames(2);
    Gt(s, 1, 1, kA);
    Track(s, 1, 7, kA);
    Gt(s, 2, 1, kA);
    Track(s, 2, 7, MotBox{1, 0, 10, 10});  // IoU 9/11, still a match
    Track(s, 2, 8, kA);                    // IoU 1
    const MotMetrics m = Evaluate(s);
    // Tracker 7 matched in frame 1 and its IoU of about 0.82 is still above 0.5, so it stays. The
    // exact box of tracker 8 is left over as the false positive.
    EXPECT_EQ(m.clear.idSwitches, 0);
    EXPECT_EQ(m.clear.falsePositives, 1);
    // The mean IoU of the two matches, 1 and 9 / 11: the price of keeping the pair shows in MOTP.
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
    // Frame 2 has no tracker box in either sequence. They differ solely in the id that returns in
    // frame 3.
    Track(same, 1, 5, kA);
    Track(same, 3, 5, kA);
    Track(other, 1, 5, kA);
    Track(other, 3, 6, kA);
    EXPECT_EQ(Evaluate(same).clear.idSwitches, 0);
    EXPECT_EQ(Evaluate(same).clear.misses, 1);
    // The gap does not erase the memory of id 5, so coming back as 6 is a switch, while coming
    // back as 5 is just one miss.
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
    // Frame 3 has one switch, B from 2 to 3. Frame 4 has two, A from 1 to 2 and B from 3 to 1.
    // MOTA is then 1 - 3 / 8.
    EXPECT_EQ(m.clear.idSwitches, 3);
    EXPECT_DOUBLE_EQ(m.Mota(), 62.5);
    // Pairs (1, tracker 1) over 3 frames and (2, tracker 2) over 2.
    EXPECT_EQ(m.identity.truePositives, 5);
    // Each side has 8 boxes, of which 5 are identity matches, so 3 remain on both. This is
    // independent of CLEAR, which matches all 8.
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
        // From frame 4 on tracker 1 sits on B and tracker 2 on A, which creates the two overlaps
        // of 2 that together beat the single 3.
        Track(s, f, 1, kB);
        Track(s, f, 2, kA);
    }
    const MotMetrics m = Evaluate(s);
    EXPECT_EQ(m.identity.truePositives, 4);
    // Both sides have 7 boxes: tracks of 5 and 2 frames against tracker ids of 5 and 2. Hence 2 *
    // 4 / (7 + 7), and 4 / 7 for precision and recall alike.
    EXPECT_DOUBLE_EQ(m.Idf1(), 100.0 * 8.0 / 14.0);
    EXPECT_DOUBLE_EQ(m.Idp(), 100.0 * 4.0 / 7.0);
    EXPECT_DOUBLE_EQ(m.Idr(), 100.0 * 4.0 / 7.0);
}

struct CoverageCase {
    const char* name;
    // Out of the 5 frames of the track; the matched frames come first and the rest are misses.
    int matchedFrames;
    int mostlyTracked;
    int partlyTracked;
    int mostlyLost;
};
VEDUZ_PRINT_CASE_NAME(CoverageCase)

class TrackCoverageTest : public ::testing::TestWithParam<CoverageCase> {};

// Both limits are exclusive: exactly 80 percent (4 of 5) and exactly 20 percent (1 of 5) count as
// partly tracked. Exactly one of the three expected numbers is 1 in a case.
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
    // One miss and one false positive over 3 boxes: 1 - 2 / 3. The mean of the two sequences'
    // MOTA, 50 and 0, would be 25, so this tells summed counts from averaged scores.
    EXPECT_DOUBLE_EQ(sum.Mota(), 100.0 / 3.0);
    // Two identity matches, with 3 boxes on each side: 2 * 2 / (3 + 3).
    EXPECT_DOUBLE_EQ(sum.Idf1(), 100.0 * 4.0 / 6.0);
}

// Ground-truth and result rows as a file would hold them.
MotRow Row(int frame, int id, MotBox box, double flag, double cls, int columns)
{
    MotRow row;
    row.frame = frame;
    row.id = id;
    row.box = box;
    // The values repeat the frame, id and box in the column order of the file, so the named fields
    // and the stored columns tell the same story.
    const double values[kMotStoredColumns] = {
        double(frame), double(id), box.left, box.top, box.width, box.height, flag, cls, 1.0, -1.0};
    for (int c = 0; c < kMotStoredColumns; ++c) row.values[c] = values[c];
    // The count is separate from the stored values, which are filled up to the last column
    // whatever it says. It is what tells a 9-column layout from a 10-column one.
    row.columns = columns;
    return row;
}

MotRow Result(int frame, int id, MotBox box)
{
    // Results have no flag or class of their own, so both are -1.
    return Row(frame, id, box, -1, -1, 10);
}

TEST(EvalPreparationTest, GroundTruthWithConsiderFlagZeroIsIgnored)
{
    const std::vector<MotRow> gt = {Row(1, 1, kA, 1, -1, 10), Row(1, 2, kB, 0, -1, 10)};
    const std::vector<MotRow> results = {Result(1, 1, kA), Result(1, 2, kB)};
    EvalSetup setup;
    setup.format = GroundTruthFormat::Mot15;
    const EvalSequence s = BuildEvalSequence(gt, results, setup);
    // No frame count was set, so the length comes from the rows, which end at frame 1.
    ASSERT_EQ(s.size(), 1u);
    const MotMetrics m = Evaluate(s);
    EXPECT_EQ(m.clear.gtBoxes, 1);
    EXPECT_EQ(m.clear.matches, 1);
    // The row with flag 0 is dropped from the ground truth, but the result lying on it stays and
    // has nothing left to match.
    EXPECT_EQ(m.clear.falsePositives, 1);
}

// The official evaluator on these rows (MOT17): GT_Dets 1, Dets 3, CLR_TP 1,
// CLR_FP 2; with DO_PREPROC False: 3, 6, 3, 3.
TEST(EvalPreparationTest, Mot17DropsResultsOnDistractorsAndScoresPedestriansOnly)
{
    // The boxes stand 100 apart, so each result lies on the one ground-truth row meant for it.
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
    // The rows have nine columns and no benchmark name is given, which leads to the MOT17 rules.
    setup.format = ResolveGroundTruthFormat(GroundTruthFormat::Auto, gt, {});
    ASSERT_EQ(setup.format, GroundTruthFormat::Mot17);
    const MotMetrics m = Evaluate(BuildEvalSequence(gt, results, setup));
    EXPECT_EQ(m.clear.gtBoxes, 1);
    EXPECT_EQ(m.clear.matches, 1);
    // Of the 6 results, those on the person on a vehicle, the static person and the reflection are
    // dropped; neither of the other two unmatched ones is excused.
    EXPECT_EQ(m.clear.trackerBoxes, 3);  // the pedestrian's, the car's, the ignored pedestrian's
    EXPECT_EQ(m.clear.falsePositives, 2);
    setup.preprocess = false;
    const MotMetrics all = Evaluate(BuildEvalSequence(gt, results, setup));
    // Without preprocessing the class no longer matters, but the flag still does: rows 1, 2 and 3
    // have flag 1. All 6 results stay and 3 of them match.
    EXPECT_EQ(all.clear.gtBoxes, 3);
    EXPECT_EQ(all.clear.trackerBoxes, 6);
    EXPECT_EQ(all.clear.matches, 3);
    EXPECT_EQ(all.clear.falsePositives, 3);
}

TEST(EvalPreparationTest, ClassOutsideMotChallengesIsRefusedOnlyWhenPreprocessing)
{
    // Class 14 lies one past the last known class. The first row is valid, so the refusal is due
    // to the second.
    const std::vector<MotRow> gt = {Row(1, 1, kA, 1, 1, 9), Row(1, 2, kB, 1, 14, 9)};
    EvalSetup setup;
    setup.format = GroundTruthFormat::Mot17;
    std::vector<std::string> warnings;
    const Status refused = CheckGroundTruthLayout("gt.txt", gt, setup, {1}, &warnings);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("gt.txt: class 14 is none of MOTChallenge's (1 to 13)"),
              std::string::npos)
        << refused.message();
    setup.preprocess = false;
    EXPECT_TRUE(CheckGroundTruthLayout("gt.txt", gt, setup, {1}, &warnings).ok());
    // The same rows pass without a warning once classes are not used for preprocessing.
    EXPECT_TRUE(warnings.empty());
}

TEST(EvalPreparationTest, LabelsFormatScoresTheRowsOfOneClass)
{
    const std::vector<MotRow> gt = {Row(1, 1, kA, 1, 1, 9), Row(1, 2, kB, 1, 2, 9),
                                    Row(2, 2, kB, 1, 2, 9)};
    const std::vector<MotRow> cats = {Result(1, 9, kB), Result(2, 9, kB)};
    EvalSetup setup;
    setup.format = GroundTruthFormat::Labels;
    setup.label = 2;
    // The rows end at frame 2, so the third frame comes from this setting. It is empty and costs
    // nothing.
    setup.frames = 3;
    const EvalSequence s = BuildEvalSequence(gt, cats, setup);
    EXPECT_EQ(s.size(), 3u);
    const MotMetrics m = Evaluate(s);
    // The row of class 1 is left out before scoring. Were it kept, it would be a miss and MOTA
    // would not be 100.
    EXPECT_EQ(m.clear.gtBoxes, 2);
    EXPECT_DOUBLE_EQ(m.Mota(), 100.0);
    EXPECT_DOUBLE_EQ(m.Idf1(), 100.0);
}

TEST(EvalPreparationTest, AutoFormatFollowsTheColumnCountAndTheBenchmark)
{
    EXPECT_EQ(ResolveGroundTruthFormat(GroundTruthFormat::Auto, {Row(1, 1, kA, 1, -1, 10)}, {}),
              GroundTruthFormat::Mot15);
    EXPECT_EQ(ResolveGroundTruthFormat(GroundTruthFormat::Auto, {Row(1, 1, kA, 1, 1, 9)}, {}),
              GroundTruthFormat::Mot17);
    // A format that was asked for outright is kept, although the same nine columns would otherwise
    // mean MOT17.
    EXPECT_EQ(ResolveGroundTruthFormat(GroundTruthFormat::Labels, {Row(1, 1, kA, 1, 1, 9)}, {}),
              GroundTruthFormat::Labels);
    // A MOT20 benchmark or sequence has MOT20's rules.
    EXPECT_EQ(ResolveGroundTruthFormat(GroundTruthFormat::Auto, {Row(1, 1, kA, 1, 1, 9)},
                                       {"05", "MOT20-train"}),
              GroundTruthFormat::Mot20);
}

}  // namespace
}  // namespace veduz_tools
