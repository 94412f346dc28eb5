// HOTA on small sequences computed by hand.
#include "eval/HotaMetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EvalFixtures.h"
#include "ToolTestFiles.h"
#include "eval/MotMetrics.h"

namespace veduz_tools {
namespace {

using veduz_tools_test::Frames;
using veduz_tools_test::Gt;
using veduz_tools_test::Track;
// The expected figures rest on kA being the 10 by 10 box at the origin and on kB not overlapping
// it.
const MotBox kA = veduz_tools_test::kBoxA;
const MotBox kB = veduz_tools_test::kBoxB;
// Index 0 is 0.05 and each step adds 0.05, so index 9 is 0.05 + 9 * 0.05. Changing the thresholds
// means changing this index too.
constexpr int kAlphaHalf = 9;  // alpha 0.5

TEST(HotaMetricsTest, ThresholdsRunFromFivePercentInStepsOfFive)
{
    EXPECT_DOUBLE_EQ(HotaAlpha(0), 0.05);
    EXPECT_DOUBLE_EQ(HotaAlpha(kAlphaHalf), 0.5);
    EXPECT_DOUBLE_EQ(HotaAlpha(kHotaAlphas - 1), 0.95);
}

TEST(HotaMetricsTest, PerfectTrackingScoresOneHundredEverywhere)
{
    EvalSequence s = Frames(3);
    for (int f = 1; f <= 3; ++f) {
        Gt(s, f, 1, kA);
        Gt(s, f, 2, kB);
        // The tracker ids differ from the ground-truth ids on purpose: what scores is that an id
        // stays with its track, not that the numbers agree.
        Track(s, f, 8, kA);
        Track(s, f, 9, kB);
    }
    // ComputeHota yields counts and fractions per threshold; SummariseHota averages over the
    // thresholds and gives percentages.
    const HotaScores h = SummariseHota(ComputeHota(s));
    for (double v :
         {h.hota, h.detA, h.assA, h.locA, h.detRe, h.detPr, h.assRe, h.assPr, h.hota0, h.locA0}) {
        EXPECT_DOUBLE_EQ(v, 100.0);
    }
}

TEST(HotaMetricsTest, IdChangeHalfwayHalvesAssociationButNotDetection)
{
    EvalSequence s = Frames(4);
    for (int f = 1; f <= 4; ++f) {
        Gt(s, f, 1, kA);
        Track(s, f, f <= 2 ? 5 : 6, kA);
    }
    const HotaCounts c = ComputeHota(s);
    EXPECT_EQ(c.tp[kAlphaHalf], 4);
    EXPECT_EQ(c.fn[kAlphaHalf], 0);
    EXPECT_EQ(c.fp[kAlphaHalf], 0);
    // Each tracker id covers 2 of the track's 4 frames: 2/(4+2-2) each.
    EXPECT_DOUBLE_EQ(c.assA[kAlphaHalf], 0.5);
    // Recall is 2 of the track's 4 frames. Precision is 2 of the tracker id's 2 frames, as neither
    // id is ever anywhere else.
    EXPECT_DOUBLE_EQ(c.assRe[kAlphaHalf], 0.5);
    EXPECT_DOUBLE_EQ(c.assPr[kAlphaHalf], 1.0);
    const HotaScores h = SummariseHota(c);
    EXPECT_DOUBLE_EQ(h.detA, 100.0);
    // The boxes are identical, so all 19 thresholds give sqrt(1.0 * 0.5) and their mean is the
    // same value.
    EXPECT_NEAR(h.hota, 100.0 * std::sqrt(0.5), 1e-9);
}

TEST(HotaMetricsTest, BoxOfIouOneHalfMatchesUpToThatThresholdOnly)
{
    EvalSequence s = Frames(1);
    Gt(s, 1, 1, kA);
    Track(s, 1, 1, MotBox{0, 0, 10, 5});  // IoU exactly 0.5
    const HotaCounts c = ComputeHota(s);
    // An IoU equal to the threshold still matches. One step up, at 0.55, the same pair turns into
    // one miss and one false positive.
    EXPECT_EQ(c.tp[kAlphaHalf], 1);
    EXPECT_EQ(c.tp[kAlphaHalf + 1], 0);
    EXPECT_EQ(c.fn[kAlphaHalf + 1], 1);
    EXPECT_EQ(c.fp[kAlphaHalf + 1], 1);
    const HotaScores h = SummariseHota(c);
    // Matched at 10 of the 19 thresholds, perfectly associated where matched.
    EXPECT_NEAR(h.detA, 100.0 * 10 / 19, 1e-9);
    EXPECT_NEAR(h.assA, 100.0 * 10 / 19, 1e-9);
    EXPECT_NEAR(h.hota, 100.0 * 10 / 19, 1e-9);
    // A threshold without matches counts as perfectly localised.
    EXPECT_NEAR(h.locA, 100.0 * (10 * 0.5 + 9) / 19, 1e-9);
    // The two figures ending in 0 are those of the lowest threshold, 0.05, not means: there the
    // pair matches with IoU 0.5 and a perfect association.
    EXPECT_DOUBLE_EQ(h.locA0, 50.0);
    EXPECT_DOUBLE_EQ(h.hota0, 100.0);
}

TEST(HotaMetricsTest, FramePairingFavoursTheTrackThatAlignsOverTheSequence)
{
    // Tracker 7 follows the person throughout, a little off in frame 4;
    // tracker 8 appears once, exactly on it. Pairing by IoU alone would
    // take 8 in frame 4 and split the association.
    EvalSequence s = Frames(4);
    for (int f = 1; f <= 4; ++f) {
        Gt(s, f, 1, kA);
        // The lower box has IoU 0.6 with kA, above 0.5, so both trackers are candidates in frame
        // 4.
        Track(s, f, 7, f < 4 ? kA : MotBox{0, 0, 10, 6});
    }
    Track(s, 4, 8, kA);
    const HotaCounts c = ComputeHota(s);
    EXPECT_EQ(c.tp[kAlphaHalf], 4);
    EXPECT_EQ(c.fp[kAlphaHalf], 1);
    EXPECT_EQ(c.fn[kAlphaHalf], 0);
    // Tracker 7 holds all four frames, hence 4 / 4; tracker 8's box is the one false positive. The
    // localisation is (1 + 1 + 1 + 0.6) / 4 = 0.9.
    EXPECT_DOUBLE_EQ(c.assA[kAlphaHalf], 1.0);
    EXPECT_NEAR(c.locA[kAlphaHalf], 3.6 / 4, 1e-12);
}

struct OneSidedCase {
    const char* name;
    bool withGt;
    bool withTracker;
    // Expected at every threshold: two frames with one box each give 2 on a side that is present.
    long fn;
    long fp;
};
VEDUZ_PRINT_CASE_NAME(OneSidedCase)

class HotaOneSidedTest : public ::testing::TestWithParam<OneSidedCase> {};

TEST_P(HotaOneSidedTest, EverythingIsMissedOrFalseAndLocalisationIsPerfect)
{
    const OneSidedCase& k = GetParam();
    EvalSequence s = Frames(2);
    for (int f = 1; f <= 2; ++f) {
        if (k.withGt) Gt(s, f, 1, kA);
        // The tracker box is kB where the ground truth is kA, so with both sides present nothing
        // overlaps, even at threshold 0.05.
        if (k.withTracker) Track(s, f, 3, kB);
    }
    const HotaCounts c = ComputeHota(s);
    for (int a = 0; a < kHotaAlphas; ++a) {
        EXPECT_EQ(c.tp[a], 0);
        EXPECT_EQ(c.fn[a], k.fn);
        EXPECT_EQ(c.fp[a], k.fp);
    }
    const HotaScores h = SummariseHota(c);
    // Also holds for the empty sequence, where the ratios would be 0 / 0: HOTA is then 0 and not
    // NaN, while localisation counts as perfect.
    EXPECT_DOUBLE_EQ(h.hota, 0.0);
    EXPECT_DOUBLE_EQ(h.locA, 100.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HotaOneSidedTest,
                         ::testing::Values(OneSidedCase{"NoTrackerBoxes", true, false, 2, 0},
                                           OneSidedCase{"NoGroundTruth", false, true, 0, 2},
                                           OneSidedCase{"DisjointBoxes", true, true, 2, 2},
                                           OneSidedCase{"Empty", false, false, 0, 0}),
                         veduz_tools_test::CaseName<OneSidedCase>);

TEST(HotaMetricsTest, CombinedSequencesWeighAssociationByTruePositives)
{
    EvalSequence perfect = Frames(1);
    Gt(perfect, 1, 1, kA);
    Track(perfect, 1, 1, kA);
    EvalSequence switched = Frames(4);
    for (int f = 1; f <= 4; ++f) {
        Gt(switched, f, 1, kA);
        Track(switched, f, f <= 2 ? 5 : 6, kA);
    }
    const HotaCounts c = CombineHota({ComputeHota(perfect), ComputeHota(switched)});
    EXPECT_EQ(c.tp[kAlphaHalf], 5);
    // One match at 1.0 and four at 0.5 give 3 / 5 = 0.6. With perfect detection HOTA is sqrt(0.6),
    // about 77.5; the mean of the two sequences' HOTA would be about 85.4.
    EXPECT_DOUBLE_EQ(c.assA[kAlphaHalf], (1.0 * 1 + 0.5 * 4) / 5);
    // HOTA from the combined counts, not the mean of the sequences' HOTA.
    EXPECT_NEAR(SummariseHota(c).hota, 100.0 * std::sqrt(0.6), 1e-9);
    // Where no part matched (IoU 0.5 at alpha 0.95), the combination is
    // perfectly localised, as each part is.
    EvalSequence half = Frames(1);
    Gt(half, 1, 1, kA);
    Track(half, 1, 1, MotBox{0, 0, 10, 5});
    const HotaCounts halves = CombineHota({ComputeHota(half), ComputeHota(half)});
    EXPECT_EQ(halves.tp[kHotaAlphas - 1], 0);
    // Weighting by true positives has nothing to divide by here, so the result must come from the
    // rule for thresholds without matches.
    EXPECT_DOUBLE_EQ(halves.locA[kHotaAlphas - 1], 1.0);
    EXPECT_DOUBLE_EQ(halves.locA[0], 0.5);
    // Grouping does not change the bits.
    const HotaCounts nested =
        CombineHota({CombineHota({ComputeHota(perfect)}), ComputeHota(switched)});
    // Compared exactly over all thresholds. Combining sequences in stages must give what combining
    // them at once gives, or the result would depend on how the work was split.
    EXPECT_EQ(nested.assA, c.assA);
    EXPECT_EQ(nested.locA, c.locA);
}

}  // namespace
}  // namespace veduz_tools
