// IoU of inclusive pixel boxes, the IoU distance and the linear assignment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "LogCapture.h"
#include "TrackerProbe.h"
#include "math/FloatToInt.h"

namespace {

using tracker_test::TrackWith;
using veduz_test::LogCapture;
using ZQCF::BYTETracker;
using ZQCF::BYTETrackerProbe;
using ZQCF::DistanceMatrix;
using ZQCF::STrack;
using ZQCF::TrackBox;
using ZQCF::TrackMatch;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct IouCase {
    const char* name;
    // Corners in the order x1, y1, x2, y2, all inclusive: {0, 0, 9, 9} is 10 pixels wide and 10
    // high.
    TrackBox a;
    TrackBox b;
    // Compared with plain equality, so the expected value has to go through the same float and
    // double steps as the code under test.
    float iou;
    const char* warning;  // expected W message, or "" for none
};

// Printed by name: gtest would otherwise dump the padding bytes too.
void PrintTo(const IouCase& c, std::ostream* os)
{
    *os << c.name;
}

// inter / (ua + 1e-6) in double, stored as float.
float Quotient(double inter, double ua)
{
    // The small addend keeps the divisor off zero. For equal areas, 100 / 100.000001 is about
    // 0.99999999, which rounds to exactly 1.0f, so identical boxes score a full 1 without reaching
    // the clamp.
    return static_cast<float>(inter / (ua + 1e-6));
}

class IouOfBoxes : public ::testing::TestWithParam<IouCase> {};

TEST_P(IouOfBoxes, MatchesTheInclusivePixelOverlap)
{
    const IouCase& c = GetParam();
    // Has to exist before Ious runs, since the warnings of that call are what is checked below.
    LogCapture capture;
    const DistanceMatrix ious = BYTETrackerProbe::Ious({c.a}, {c.b});
    // The shape is asserted, not just expected, because at(0, 0) below is valid only for a
    // non-empty matrix.
    ASSERT_EQ(ious.rows, 1);
    ASSERT_EQ(ious.cols, 1);
    EXPECT_EQ(ious.at(0, 0), c.iou);
    const std::vector<std::string> warnings = capture.Texts("VRL.VeDuz.BYTETracker");
    if (std::string(c.warning).empty()) {
        EXPECT_TRUE(warnings.empty());
    } else {
        // The whole list is compared, so a second warning for the same pair fails as well as a
        // wrong one.
        EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
    }
}

// Intersections use truncated corners while areas use the raw floats, which is how odd results
// arise. DegenerateUnion: every corner truncates to 0, so the intersection is 1 pixel, but each
// area is 0.5 * 0.5 = 0.25, giving 0.5 - 1 = -0.5. AboveOneIsClamped: columns 0 to 1 by 10 rows
// intersect in 20, each area is about 11, the union about 2 and the ratio about 10.
// TruncatedEdgesMeet: 9.9 and 9.5 both become column 9, so 10 pixels are shared and the union is
// 115 + 100 - 10 = 205.
INSTANTIATE_TEST_SUITE_P(
    Boxes, IouOfBoxes,
    ::testing::Values(
        IouCase{"Identical", {10, 10, 19, 19}, {10, 10, 19, 19}, Quotient(100, 100), ""},
        IouCase{"SharedPixelColumn", {0, 0, 9, 9}, {9, 0, 18, 9}, Quotient(10, 190), ""},
        IouCase{"AdjacentColumns", {0, 0, 9, 9}, {10, 0, 19, 9}, 0.0f, ""},
        IouCase{"AdjacentColumnsTheOtherWay", {10, 0, 19, 9}, {0, 0, 9, 9}, 0.0f, ""},
        IouCase{"SameColumnsAdjacentRows", {0, 0, 9, 9}, {0, 10, 9, 19}, 0.0f, ""},
        // Not apart on x by the corners alone, yet no width of its own.
        IouCase{"InvertedCornersWithinTheOther", {10, 0, 5, 9}, {0, 0, 20, 9}, 0.0f, ""},
        IouCase{"TruncatedEdgesMeet",
                {0.9f, 0, 9.9f, 9},
                {9.5f, 0, 20, 9},
                Quotient(10, (11.5f * 10.0f + (9.9f - 0.9f + 1.0f) * 10.0f) - 10.0f),
                ""},
        // Rounding would give 10 and 10; truncation gives 9 and 10.
        IouCase{"TruncationIsNotRounding", {0, 0, 9.9f, 9}, {10.2f, 0, 20, 9}, 0.0f, ""},
        // Flooring would give -1 and 0; truncation gives 0 and 0.
        IouCase{"TruncationIsNotFlooring",
                {-20, 0, -0.5f, 9},
                {0, 0, 10, 9},
                Quotient(10, (11.0f * 10.0f + 20.5f * 10.0f) - 10.0f),
                ""},
        IouCase{"DegenerateUnion",
                {0.5f, 0.5f, 0, 0},
                {0.5f, 0.5f, 0, 0},
                0.0f,
                "[Ious         , 797] IOU: ua: -0.500000"},
        IouCase{"AboveOneIsClamped",
                {0.9f, 0, 1.0f, 9},
                {0.9f, 0, 1.0f, 9},
                1.0f,
                "[Ious         , 802] iou larger 1: 1.000000"},
        IouCase{"NotANumberCorner",
                {kNaN, 0, 10, 10},
                {0, 0, 10, 10},
                0.0f,
                "[Ious         , 805] iou is nan"},
        IouCase{"InfiniteCorners", {-kInf, -kInf, kInf, kInf}, {0, 0, 10, 10}, 0.0f, ""},
        // Width infinite, height zero: an area that is not a number.
        IouCase{"InfiniteTimesEmptyExtent",
                {-kInf, 0.5f, kInf, -0.5f},
                {0, 0, 10, 10},
                0.0f,
                "[Ious         , 805] iou is nan"},
        // Corners saturate to the int32 range; the intersection still fits.
        IouCase{"BeyondTheInt32Range",
                {-3e9f, -3e9f, 3e9f, 3e9f},
                {-3e9f, -3e9f, 3e9f, 3e9f},
                Quotient(4294967296.0f * 4294967296.0f,
                         (6e9f * 6e9f + 6e9f * 6e9f) - 4294967296.0f * 4294967296.0f),
                ""}),
    [](const auto& param) { return std::string(param.param.name); });

// Checked from both sides, as either list alone can be empty while the other holds a box.
TEST(Ious, EmptyListGivesEmptyMatrix)
{
    EXPECT_TRUE(BYTETrackerProbe::Ious({}, {{0, 0, 9, 9}}).empty());
    EXPECT_TRUE(BYTETrackerProbe::Ious({{0, 0, 9, 9}}, {}).empty());
}

TEST(Ious, RowsAreTheFirstListColumnsTheSecond)
{
    // Two rows against three columns, so a transposed result fails on its shape. The boxes are
    // listed in swapped order, which puts the matches at (0, 1) and (1, 0), and the box at x = 500
    // leaves the last column zero.
    const DistanceMatrix ious =
        BYTETrackerProbe::Ious({{0, 0, 9, 9}, {100, 100, 109, 109}},
                               {{100, 100, 109, 109}, {0, 0, 9, 9}, {500, 0, 509, 9}});
    ASSERT_EQ(ious.rows, 2);
    ASSERT_EQ(ious.cols, 3);
    const float same = Quotient(100, 100);
    const float expected[2][3] = {{0, same, 0}, {same, 0, 0}};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_EQ(ious.at(i, j), expected[i][j]) << i << "," << j;
    }
}

// The IoU as defined, one pair at a time and with no shortcut: corners
// truncated toward zero, inclusive pixel ranges, then the clamps; warning
// receives the line logged, if any.
float PlainIou(const TrackBox& a, const TrackBox& b, std::string& warning)
{
    using ZQCF::FloatToIntTowardZero;
    // Computed in 64 bits because saturated corners differ by up to 2147483647 + 2147483648 =
    // 4294967295, too much for int32. The result is the last shared column minus the first, one
    // less than the width.
    const int64_t iw = std::min<int64_t>(FloatToIntTowardZero(a[2]), FloatToIntTowardZero(b[2])) -
                       std::max<int64_t>(FloatToIntTowardZero(a[0]), FloatToIntTowardZero(b[0]));
    const int64_t ih = std::min<int64_t>(FloatToIntTowardZero(a[3]), FloatToIntTowardZero(b[3])) -
                       std::max<int64_t>(FloatToIntTowardZero(a[1]), FloatToIntTowardZero(b[1]));
    // Zero still means one shared pixel column or row, so only negative values are a miss: boxes
    // ending at 9 and starting at 10 give -1. This exit comes before the area checks, so a
    // disjoint pair never warns, even with NaN areas.
    if (iw < 0 || ih < 0) return 0.0f;
    // Areas come from the untruncated corners, so they can be fractional, zero or, for inverted
    // corners, negative.
    const float areaA = (a[2] - a[0] + 1.0f) * (a[3] - a[1] + 1.0f);
    const float areaB = (b[2] - b[0] + 1.0f) * (b[3] - b[1] + 1.0f);
    // The + 1 turns the inclusive difference into a pixel count and is added while still in 64
    // bits; columns 9 to 9 give 0 + 1 = 1.
    const float inter = static_cast<float>(iw + 1) * static_cast<float>(ih + 1);
    // The sum and the subtraction are rounded in float and only then widened. Doing them in double
    // could change the last bits, and the random test compares bit for bit.
    const double ua = static_cast<double>((areaB + areaA) - inter);
    // A NaN union fails this comparison and goes on to the NaN check below, which logs a different
    // line.
    if (ua < 1e-9) {
        char text[64];
        std::snprintf(text, sizeof text, "[Ious         , 797] IOU: ua: %f", ua);
        warning = text;
        return 0.0f;
    }
    const double quotient = static_cast<double>(inter) / (ua + 1e-6);
    // Must come before the clamp: std::min(NaN, 2.0) returns NaN, and NaN > 1.0f is false, so the
    // NaN would be returned as the IoU.
    if (std::isnan(quotient)) {
        warning = "[Ious         , 805] iou is nan";
        return 0.0f;
    }
    // The cap of 2 only has to stay above 1 so that the next test still sees an excess. That test
    // works on the float, so a quotient that rounds to 1.0f does not warn.
    const float iou = static_cast<float>(std::min(quotient, 2.0));
    if (iou > 1.0f) {
        // The logged value is the clamped one, hence fixed text whatever the quotient was.
        warning = "[Ious         , 802] iou larger 1: 1.000000";
        return 1.0f;
    }
    return iou;
}

// Random lists of boxes from corner values that make boxes meet, touch,
// miss by one, invert, overflow and turn into NaN.
TEST(Ious, EveryPairAsThePlainDefinitionInTheSameWarningOrder)
{
    const float corners[] = {-0.0f, 0.0f, 0.5f,  9.0f, 9.9f, 10.0f, 10.2f, 20.0f,
                             -5.0f, 1e9f, -3e9f, 3e9f, kNaN, kInf,  -kInf};
    // A fixed seed repeats the same trials on every run with a given standard library; the
    // distributions may map the numbers differently in another one.
    std::mt19937 rng(41);
    std::uniform_int_distribution<std::size_t> corner(0, std::size(corners) - 1);
    // Zero is included, so some trials have an empty list on one or both sides and expect an empty
    // matrix and no warnings.
    std::uniform_int_distribution<int> count(0, 7);
    const auto randomBoxes = [&] {
        std::vector<TrackBox> boxes(static_cast<std::size_t>(count(rng)));
        for (TrackBox& box : boxes) {
            // Each corner is drawn on its own, so nothing keeps x1 below x2 and inverted boxes are
            // common.
            for (float& c : box) c = corners[corner(rng)];
        }
        return boxes;
    };
    for (int trial = 0; trial < 300; ++trial) {
        const std::vector<TrackBox> a = randomBoxes();
        const std::vector<TrackBox> b = randomBoxes();
        LogCapture capture;
        const DistanceMatrix ious = BYTETrackerProbe::Ious(a, b);
        std::vector<std::string> warnings;
        std::vector<double> expected(a.size() * b.size());
        // Second list outside, first list inside: warnings are expected column by column although
        // the values are stored row by row. With two boxes in a and two in b the pairs run (0,0),
        // (1,0), (0,1), (1,1). Swapping the loops would leave the values right but break the
        // warning order.
        for (std::size_t k = 0; k < b.size(); ++k) {
            for (std::size_t i = 0; i < a.size(); ++i) {
                std::string warning;
                expected[i * b.size() + k] = PlainIou(a[i], b[k], warning);
                if (!warning.empty()) warnings.push_back(warning);
            }
        }
        // Equal sizes are needed before the loop below reads raw memory from the matrix.
        ASSERT_EQ(ious.size(), expected.size()) << trial;
        // Bit for bit, so that a zero of the other sign shows too.
        for (std::size_t n = 0; n < expected.size(); ++n) {
            ASSERT_EQ(std::memcmp(ious.data() + n, &expected[n], sizeof(double)), 0) << trial;
        }
        ASSERT_EQ(capture.Texts("VRL.VeDuz.BYTETracker"), warnings) << trial;
    }
}

class IouDistanceTest : public ::testing::Test {
protected:
    BYTETracker tracker{30, 15};
    // Declared after tracker because members are initialised in declaration order and the probe is
    // built from the tracker.
    BYTETrackerProbe probe{tracker};
};

TEST_F(IouDistanceTest, IsOneMinusIouInBothForms)
{
    // The first track shares one pixel column with the detection, 10 of 190. The second contains
    // it whole, 100 of 10000, for a distance of about 0.99.
    std::vector<STrack> a = {TrackWith(1, {0, 0, 9, 9}), TrackWith(2, {0, 0, 99, 99})};
    const std::vector<STrack> b = {TrackWith(3, {9, 0, 18, 9})};
    const std::vector<STrack*> pointers = {&a[0], &a[1]};
    DistanceMatrix dists;
    // Starts at -1, which no list size can produce, so a count that is never written shows up.
    int rows = -1;
    int cols = -1;
    probe.IouDistance(pointers, b, dists, rows, cols);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(cols, 1);
    ASSERT_EQ(dists.rows, 2);
    ASSERT_EQ(dists.cols, 1);
    EXPECT_EQ(dists.at(0, 0), 1.0f - Quotient(10, 190));
    EXPECT_EQ(dists.at(1, 0), 1.0f - Quotient(100, 10000));
    // The form returning the matrix must agree exactly with the one that fills its arguments.
    const DistanceMatrix values = probe.IouDistance(a, b);
    ASSERT_EQ(values.size(), dists.size());
    EXPECT_TRUE(std::equal(dists.data(), dists.data() + dists.size(), values.data()));
}

// The matrix's storage is reused: a smaller matrix after a larger one must
// hold its own values only.
TEST_F(IouDistanceTest, ReusedMatrixHoldsTheNewValues)
{
    std::vector<STrack> big = {TrackWith(1, {0, 0, 9, 9}), TrackWith(2, {5, 5, 14, 14}),
                               TrackWith(3, {0, 0, 99, 99})};
    std::vector<STrack> small = {TrackWith(4, {500, 0, 509, 9}), TrackWith(5, {3, 3, 12, 12})};
    std::vector<STrack*> bigPointers = {&big[0], &big[1], &big[2]};
    std::vector<STrack*> smallPointers = {&small[0], &small[1]};
    DistanceMatrix reused;
    int rows = 0;
    int cols = 0;
    // Fills nine values first, so that the four of the next call land in a matrix that already
    // held others.
    probe.IouDistance(bigPointers, big, reused, rows, cols);
    probe.IouDistance(smallPointers, small, reused, rows, cols);
    const DistanceMatrix fresh = probe.IouDistance(small, small);
    ASSERT_EQ(reused.rows, 2);
    ASSERT_EQ(reused.cols, 2);
    ASSERT_EQ(fresh.size(), reused.size());
    EXPECT_TRUE(std::equal(fresh.data(), fresh.data() + fresh.size(), reused.data()));
    // Guards against both matrices being wrong in the same way: the box at x = 500 misses the
    // other, giving exactly 1, while the second box against itself gives a distance below 1.
    EXPECT_EQ(reused.at(0, 1), 1.0);
    EXPECT_LT(reused.at(1, 1), 1.0);
}

TEST_F(IouDistanceTest, EmptyListReportsDimensionsAndLeavesTheMatrixEmpty)
{
    std::vector<STrack> tracks = {TrackWith(1, {0, 0, 9, 9})};
    const std::vector<STrack*> pointers = {&tracks[0]};
    DistanceMatrix dists;
    int rows = -1;
    int cols = -1;
    // With no tracks the matrix is empty, so the separate counts are the only record that one
    // detection exists. LinearAssignment takes those counts to list what is left unmatched.
    probe.IouDistance({}, tracks, dists, rows, cols);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(cols, 1);
    EXPECT_TRUE(dists.empty());
    probe.IouDistance(pointers, {}, dists, rows, cols);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(cols, 0);
    EXPECT_TRUE(dists.empty());
    EXPECT_TRUE(probe.IouDistance(tracks, {}).empty());
}

struct AssignmentCase {
    const char* name;
    int rows;
    int cols;
    std::vector<float> dists;  // rows x cols, row-major; empty for no matrix
    // Each pair is track index, then detection index; {2, 0} gives detection 0 to track 2.
    std::vector<TrackMatch> matches;
    std::vector<int> uTrack;
    std::vector<int> uDetection;
};

// Printed by name: gtest would otherwise dump the padding bytes too.
void PrintTo(const AssignmentCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes the tracker and probe from the fixture and adds only the parameter interface;
// TestWithParam would bring in a second ::testing::Test base.
class LinearAssignmentOf : public IouDistanceTest,
                           public ::testing::WithParamInterface<AssignmentCase> {};

TEST_P(LinearAssignmentOf, PairsAnyOverlapInDetectionOrder)
{
    const AssignmentCase& c = GetParam();
    // Asserted, since the assignment below is run on an initialised tracker.
    ASSERT_EQ(tracker.Init(), 0);
    DistanceMatrix dists;
    if (!c.dists.empty()) {
        // Catches a mistyped table row before the copy, which would otherwise write past the
        // matrix or leave cells at 0, the best possible distance.
        ASSERT_EQ(c.dists.size(), static_cast<std::size_t>(c.rows * c.cols));
        dists.Assign(c.rows, c.cols, 0.0f);
        std::copy(c.dists.begin(), c.dists.end(), dists.data());
    }
    std::vector<TrackMatch> matches;
    std::vector<int> uTrack;
    std::vector<int> uDetection;
    probe.LinearAssignment(dists, c.rows, c.cols, matches, uTrack, uDetection);
    // Order counts in all three lists: matches follow the detection index, and the unmatched
    // indices ascend.
    EXPECT_EQ(matches, c.matches);
    EXPECT_EQ(uTrack, c.uTrack);
    EXPECT_EQ(uDetection, c.uDetection);
}

// A distance of 1 means no overlap and is never a match, while 0.99999994f, the largest float
// below 1, still is. In CrossedPairsInDetectionOrder the crossed pairing costs 0.2 against 1.8,
// and track 1 comes first because it holds detection 0. In ZeroOverlapPairAmongMatches the
// cheapest full pairing costs 0.2 + 1.0, but its second pair is dropped, so track 1 and detection
// 1 are both left over.
INSTANTIATE_TEST_SUITE_P(
    Matrices, LinearAssignmentOf,
    ::testing::Values(
        AssignmentCase{"NoTracks", 0, 3, {}, {}, {}, {0, 1, 2}},
        AssignmentCase{"NoDetections", 2, 0, {}, {}, {0, 1}, {}},
        AssignmentCase{"BestOfThreeTracks", 3, 1, {0.9f, 0.8f, 0.1f}, {{2, 0}}, {0, 1}, {}},
        AssignmentCase{"SecondDetectionLeftOver", 1, 2, {0.3f, 0.6f}, {{0, 0}}, {}, {1}},
        // Whichever detection the solver gives the track, both end unmatched.
        AssignmentCase{"OneTrackNoOverlap", 1, 2, {1.0f, 1.0f}, {}, {0}, {0, 1}},
        AssignmentCase{"SinglePairWithoutOverlap", 1, 1, {1.0f}, {}, {0}, {0}},
        AssignmentCase{"SmallestOverlapStillMatches", 1, 1, {0.99999994f}, {{0, 0}}, {}, {}},
        AssignmentCase{"CrossedPairsInDetectionOrder",
                       2,
                       2,
                       {0.9f, 0.1f, 0.1f, 0.9f},
                       {{1, 0}, {0, 1}},
                       {},
                       {}},
        AssignmentCase{"UnassignedTrackLeftOver",
                       3,
                       2,
                       {0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.3f},
                       {{0, 0}, {2, 1}},
                       {1},
                       {}},
        AssignmentCase{
            "ZeroOverlapPairAmongMatches", 2, 2, {0.2f, 1.0f, 1.0f, 1.0f}, {{0, 0}}, {1}, {1}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(IouDistanceTest, AssignmentWritesItsDebugLines)
{
    VEDUZ_USE_DEBUG_SWITCHES(true);
    ASSERT_EQ(tracker.Init(), 0);
    DistanceMatrix dists;
    dists.Assign(3, 1, 0.0f);
    dists.at(0, 0) = 0.9f;
    dists.at(1, 0) = 1.0f;
    dists.at(2, 0) = 0.1f;
    std::vector<TrackMatch> matches;
    std::vector<int> uTrack;
    std::vector<int> uDetection;
    // Created after Init so that the exact list below holds only what the assignment writes.
    LogCapture capture;
    probe.LinearAssignment(dists, 3, 1, matches, uTrack, uDetection);
    // The bracketed numbers are part of the compared text, so a change to them in the log has to
    // be made here too. matchRes has one entry per detection holding its track: detection 0 gets
    // track 2 at distance 0.1, which leaves tracks 0 and 1 to be reported in ascending order.
    const std::vector<std::string> expected = {"[LinearAssignm, 670] 3, 1",
                                               "[LinearAssignm, 671] 3, 1",
                                               "[LinearAssignm, 682] 1, 3",
                                               "[LinearAssignm, 685] matchRes_size: 1",
                                               "[LinearAssignm, 688] matchRes[0]: 2",
                                               "[LinearAssignm, 714] unmatched_a_track: 0",
                                               "[LinearAssignm, 714] unmatched_a_track: 1"};
    EXPECT_EQ(capture.Texts("VRL.VeDuz.BYTETracker"), expected);

    capture.Clear();
    // One track and one detection at distance 1: the pair is rejected, so the detection is
    // reported as unmatched.
    dists.Assign(1, 1, 1.0f);
    probe.LinearAssignment(dists, 1, 1, matches, uTrack, uDetection);
    EXPECT_EQ(capture.Count("[LinearAssignm, 692] unmatched_b_track: 0"), 1);

    capture.Clear();
    dists.Clear();
    // With no tracks nothing is logged, not even for the three detections left unmatched.
    probe.LinearAssignment(dists, 0, 3, matches, uTrack, uDetection);
    EXPECT_TRUE(capture.Texts("VRL.VeDuz.BYTETracker").empty());
}

}  // namespace
