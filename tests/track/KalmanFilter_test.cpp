/*
 * Checks the Kalman filter in two ways: against figures worked out for one small example, and bit
 * for bit against a plain reference implementation. The structured functions return whether they
 * could answer; when they decline, the state must be untouched and KalmanFilter must still give
 * the reference's result. The same comparison is made for a covariance kept in a KalmanCovariance,
 * which may hold it as blocks or whole. Behind this stands one invariant, counted by
 * MixedElements: the four box coordinates stay independent, each tied just to its own velocity
 * four places further on. The last tests cover degenerate and misshapen input.
 */
#include "track/KalmanFilter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "FloatBits.h"
#include "LogCapture.h"
#include "track/KalmanReference.h"
#include "track/KalmanStructured.h"

namespace {

using ZQCF::CMatrix;
using ZQCF::KalmanCovariance;
using ZQCF::KalmanFilter;
using State = std::pair<CMatrix, CMatrix>;
namespace reference = ZQCF::kalman_reference;
namespace structured = ZQCF::kalman_structured;

const float kInf = std::numeric_limits<float>::infinity();

// Makes a 1 x n matrix, the shape in which these tests pass means and measurements.
CMatrix Row(const std::vector<float>& values)
{
    CMatrix row(1, static_cast<int>(values.size()), 0.0f);
    for (std::size_t k = 0; k < values.size(); ++k) {
        row.data[k] = values[k];
    }
    return row;
}

::testing::AssertionResult SameBits(const CMatrix& a, const CMatrix& b)
{
    // Shapes and nullness must agree before the loop below may index both matrices with one range.
    if (a.GetRow() != b.GetRow() || a.GetCol() != b.GetCol() || a.null() != b.null()) {
        return ::testing::AssertionFailure() << "shapes " << a.GetRow() << "x" << a.GetCol()
                                             << " and " << b.GetRow() << "x" << b.GetCol();
    }
    // Two null matrices of the same shape count as equal; their data is not touched.
    for (int k = 0; !a.null() && k < a.GetRow() * a.GetCol(); ++k) {
        if (!SameFloat(a.data[k], b.data[k])) {
            return ::testing::AssertionFailure()
                   << "element " << k << ": " << a.data[k] << " (" << std::hex
                   << FloatBits(a.data[k]) << ") vs " << b.data[k] << " (" << FloatBits(b.data[k])
                   << std::dec << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Elements (i, j) with i mod 4 != j mod 4 that are not exactly +0.
int MixedElements(const CMatrix& covariance)
{
    int mixed = 0;
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            // i % 4 names the coordinate: 1 and 5 are a position and its velocity, so (1, 5) may
            // be nonzero, while (1, 6) may not. Looking at the bits makes -0 count as mixed too,
            // which a comparison with 0.0f would let through.
            if (i % 4 != j % 4 && FloatBits(covariance.get(i, j)) != 0u) {
                ++mixed;
            }
        }
    }
    return mixed;
}

// The transition adds each velocity to its position once per step, so position 100 with velocity 2
// goes to 102. The observation matrix picks the four positions and drops the velocities.
TEST(KalmanFilterModel, ConstructorBuildsTheConstantVelocityModel)
{
    const KalmanFilter filter;
    EXPECT_EQ(filter.PosStdWeight(), 0.05f);
    EXPECT_EQ(filter.VelStdWeight(), 0.00625f);
    ASSERT_EQ(filter.TransitionMat().GetRow(), 8);
    ASSERT_EQ(filter.TransitionMat().GetCol(), 8);
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(filter.TransitionMat().get(i, j), (i == j || j == i + 4) ? 1.0f : 0.0f);
        }
    }
    ASSERT_EQ(filter.ObservationMat().GetRow(), 4);
    ASSERT_EQ(filter.ObservationMat().GetCol(), 8);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(filter.ObservationMat().get(i, j), i == j ? 1.0f : 0.0f);
        }
    }
}

class KalmanFilterExample : public ::testing::Test {
protected:
    // Declared before state, whose initializer calls it; members are initialized in the order of
    // declaration.
    KalmanFilter filter;
    // Height 40 sets the scale of the figures in the tests below: 0.05 * 40 = 2 for positions and
    // 0.00625 * 40 = 0.25 for velocities.
    State state = filter.CreateState(Row({100, 200, 0.5f, 40}));
};

TEST_F(KalmanFilterExample, CreateStateHasDiagonalCovarianceOfTheDeviations)
{
    EXPECT_TRUE(SameBits(state.first, Row({100, 200, 0.5f, 40, 0, 0, 0, 0})));
    // The starting deviations for x, y and height are 2 * 2 = 4 for the position and 10 * 0.25 =
    // 2.5 for the velocity, squared 16 and 6.25. The aspect ratio has fixed ones, 1e-2 and 1e-5,
    // which do not depend on the height.
    const std::vector<float> variances = {16, 16, 1e-4f, 16, 6.25f, 6.25f, 1e-10f, 6.25f};
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            if (i == j) {
                EXPECT_FLOAT_EQ(state.second.get(i, j), variances[i]) << i;
            } else {
                // Compared by bits because -0 would pass an ordinary comparison and yet count in
                // MixedElements.
                EXPECT_EQ(FloatBits(state.second.get(i, j)), 0u);
            }
        }
    }
}

TEST_F(KalmanFilterExample, PredictKeepsTheMeanAndCouplesPositionAndVelocity)
{
    filter.Predict(state.first, state.second);
    // The velocities start at zero, so the step leaves the positions where they are.
    EXPECT_TRUE(SameBits(state.first, Row({100, 200, 0.5f, 40, 0, 0, 0, 0})));
    // (2, 2) is 2e-4 plus the aspect velocity's variance 1e-10.
    const std::vector<float> diagonal = {26.25f,  26.25f,  2.000001e-4f, 26.25f,
                                         6.3125f, 6.3125f, 2e-10f,       6.3125f};
    // The coupling is the velocity variance before the step. A position variance grows by it and
    // by the process noise: 16 + 6.25 + 2 * 2 = 26.25. A velocity variance gains just its noise:
    // 6.25 + 0.25 * 0.25 = 6.3125.
    const std::vector<float> coupling = {6.25f, 6.25f, 1e-10f, 6.25f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(state.second.get(i, i), diagonal[i]) << i;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(state.second.get(i, i + 4), coupling[i]) << i;
        EXPECT_FLOAT_EQ(state.second.get(i + 4, i), coupling[i]) << i;
    }
    EXPECT_EQ(MixedElements(state.second), 0);
}

TEST_F(KalmanFilterExample, ProjectGivesTheMeasurementSpace)
{
    filter.Predict(state.first, state.second);
    const State projected = filter.Project(state.first, state.second);
    EXPECT_TRUE(SameBits(projected.first, Row({100, 200, 0.5f, 40})));
    // Projection adds the measurement noise to the position block: 26.25 + 2 * 2 = 30.25. For the
    // aspect ratio the added variance is 0.1 * 0.1, which gives 0.0102 after rounding.
    const std::vector<float> diagonal = {30.25f, 30.25f, 0.0102f, 30.25f};
    ASSERT_EQ(projected.second.GetRow(), 4);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_FLOAT_EQ(projected.second.get(i, j), i == j ? diagonal[i] : 0.0f);
        }
    }
}

TEST_F(KalmanFilterExample, UpdateMovesTowardTheMeasurement)
{
    filter.Predict(state.first, state.second);
    // Kept to show at the end that Update returns a new state and leaves the mean it was given as
    // it was.
    const CMatrix meanBefore = state.first;
    const State corrected = filter.Update(state.first, state.second, Row({104, 200, 0.5f, 40}));
    // x is measured 4 to the right of the prediction. The gain for its position is 26.25 / 30.25 =
    // 0.86777, a shift of 3.47107; for its velocity it is 6.25 / 30.25 = 0.20661, a shift of
    // 0.82645. The other coordinates are measured where predicted and stay put.
    const std::vector<float> mean = {103.47107f, 200, 0.5f, 40, 0.82644624f, 0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        EXPECT_FLOAT_EQ(corrected.first.get(0, k), mean[k]) << k;
    }
    // The variances shrink by gain times coupling: 26.25 - 0.86777 * 26.25 = 3.47107 for the
    // position and 6.3125 - 0.20661 * 6.25 = 5.02118 for the velocity.
    EXPECT_FLOAT_EQ(corrected.second.get(0, 0), 3.4710751f);
    EXPECT_FLOAT_EQ(corrected.second.get(0, 4), 0.82644653f);
    EXPECT_FLOAT_EQ(corrected.second.get(4, 4), 5.0211778f);
    EXPECT_EQ(MixedElements(corrected.second), 0);
    EXPECT_TRUE(SameBits(state.first, meanBefore));
}

// Random walk of boxes: the covariance must keep its coordinates apart.
TEST(KalmanFilterInvariant, CoordinatesNeverMixOverLongSequences)
{
    const KalmanFilter filter;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> jitter(-8.0f, 8.0f);
    std::uniform_real_distribution<float> height(5.0f, 400.0f);
    for (int track = 0; track < 20; ++track) {
        State state = filter.CreateState(Row({300, 200, 0.4f, height(rng)}));
        for (int step = 0; step < 500; ++step) {
            filter.Predict(state.first, state.second);
            // About one step in four goes without a measurement, so runs of several predictions in
            // a row are covered as well.
            if (rng() % 4 != 0) {
                // The height moves by at most 0.8 from its prediction, a tenth of the jitter given
                // to x and y.
                const float h = state.first.get(0, 3) + jitter(rng) * 0.1f;
                const CMatrix z = Row({state.first.get(0, 0) + jitter(rng),
                                       state.first.get(0, 1) + jitter(rng), 0.4f, h});
                state = filter.Update(state.first, state.second, z);
            }
            // Checked after each step, with or without an update, so a failure names the first
            // step at which coordinates mixed.
            ASSERT_EQ(MixedElements(state.second), 0) << track << " " << step;
        }
        for (int k = 0; k < 8; ++k) {
            EXPECT_TRUE(std::isfinite(state.first.get(0, k)));
        }
    }
}

// One Predict and one Update of a state, by the structured and by the plain
// path.
struct PathCase {
    const char* name;
    // Changes the typical state and measurement into the case's input; it may replace them
    // altogether.
    std::function<void(const KalmanFilter&, State&, CMatrix&)> setUp;
    // The expected return values of structured::Predict and structured::Update, each called on the
    // same starting state. False means the function must decline and leave its arguments alone.
    bool predictStructured;
    bool updateStructured;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in failure messages in
// place of the object's bytes.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

// For the TEST_P below, which runs as States/KalmanFilterPaths. The plain TESTs that share the
// name do not use this class.
class KalmanFilterPaths : public ::testing::TestWithParam<PathCase> {};

// Wraps a whole matrix as a track's covariance. Whether it is then held as blocks can be seen from
// Blocks(), which is null when it is not.
KalmanCovariance Held(const CMatrix& matrix)
{
    KalmanCovariance held;
    held.Assign(matrix);
    return held;
}

// A typical state and measurement after one step, then the case's set-up.
State CaseState(const PathCase& c, const KalmanFilter& filter, CMatrix& z)
{
    State state = filter.CreateState(Row({320, 240, 0.45f, 120}));
    filter.Predict(state.first, state.second);
    // The measurement differs from the prediction in all four coordinates, so the corrected state
    // has nonzero velocities too.
    state = filter.Update(state.first, state.second, Row({322.5f, 238, 0.47f, 121}));
    z = Row({318, 244.25f, 0.44f, 118.5f});
    // Called last, so that a case can overwrite anything set above, as the zero-height one does
    // with a fresh CreateState.
    c.setUp(filter, state, z);
    return state;
}

// The reference result is what all other ways must match: the structured functions where they
// answer, and KalmanFilter with matrices, with four values and with a held covariance. Predict and
// Update are each tried from the same starting state, not one after the other.
TEST_P(KalmanFilterPaths, StructuredPathGivesThePlainPathsBits)
{
    const PathCase& c = GetParam();
    const KalmanFilter filter;
    CMatrix z;
    const State state = CaseState(c, filter, z);

    // The predictions work in place, so each path needs its own copy.
    State plain = state;
    State fast = state;
    reference::Predict(filter, plain.first, plain.second);
    EXPECT_EQ(structured::Predict(filter, fast.first, fast.second), c.predictStructured);
    if (!c.predictStructured) {
        // A declined step must not have written anything, because the caller then needs the
        // original input for the plain path.
        EXPECT_TRUE(SameBits(fast.first, state.first));
        EXPECT_TRUE(SameBits(fast.second, state.second));
    }
    State viaFilter = state;
    filter.Predict(viaFilter.first, viaFilter.second);
    EXPECT_TRUE(SameBits(viaFilter.first, plain.first));
    EXPECT_TRUE(SameBits(viaFilter.second, plain.second));

    const State plainUpdate = reference::Update(filter, state.first, state.second, z);
    // structured::Update overwrites its arguments, unlike reference::Update, which returns a new
    // state.
    State fastUpdate = state;
    EXPECT_EQ(structured::Update(filter, fastUpdate.first, fastUpdate.second, z),
              c.updateStructured);
    if (!c.updateStructured) {
        EXPECT_TRUE(SameBits(fastUpdate.first, state.first));
        EXPECT_TRUE(SameBits(fastUpdate.second, state.second));
    }
    const State filterUpdate = filter.Update(state.first, state.second, z);
    EXPECT_TRUE(SameBits(filterUpdate.first, plainUpdate.first));
    EXPECT_TRUE(SameBits(filterUpdate.second, plainUpdate.second));
    // Correct is Update in place: the same bits, written over the mean and covariance passed in.
    State corrected = state;
    filter.Correct(corrected.first, corrected.second, z);
    EXPECT_TRUE(SameBits(corrected.first, plainUpdate.first));
    EXPECT_TRUE(SameBits(corrected.second, plainUpdate.second));
    // The measurement given as four values takes the same path.
    State byValues = state;
    filter.Correct(byValues.first, byValues.second,
                   std::array<float, 4>{z.get(0, 0), z.get(0, 1), z.get(0, 2), z.get(0, 3)});
    EXPECT_TRUE(SameBits(byValues.first, plainUpdate.first));
    EXPECT_TRUE(SameBits(byValues.second, plainUpdate.second));

    // A track's covariance, held in block form or whole, gives the same bits,
    // and is held in block form exactly when the result has that form.
    CMatrix mean = state.first;
    KalmanCovariance held = Held(state.second);
    filter.Predict(mean, held);
    EXPECT_TRUE(SameBits(mean, plain.first));
    EXPECT_TRUE(SameBits(held.Matrix(), plain.second));
    // The form follows from the result: a single mixed element that is not +0 means the matrix has
    // to be held whole.
    EXPECT_EQ(held.Blocks() != nullptr, MixedElements(plain.second) == 0);
    // Predict has changed both, so they are set back before Correct is tried from the starting
    // state.
    mean = state.first;
    held = Held(state.second);
    filter.Correct(mean, held,
                   std::array<float, 4>{z.get(0, 0), z.get(0, 1), z.get(0, 2), z.get(0, 3)});
    EXPECT_TRUE(SameBits(mean, plainUpdate.first));
    EXPECT_TRUE(SameBits(held.Matrix(), plainUpdate.second));
    EXPECT_EQ(held.Blocks() != nullptr, MixedElements(plainUpdate.second) == 0);
}

// A large factor may take elements past the float range. The typical velocity variance of x is
// about 45, so a factor of 1e37 gives 4.5e38, above the largest float of about 3.4e38, and the
// element becomes infinite.
void Scale(CMatrix& m, float factor)
{
    for (int k = 0; k < m.GetRow() * m.GetCol(); ++k) {
        m.data[k] = m.data[k] * factor;
    }
}

// The two flags after each set-up are the expected answers of the structured Predict and Update.
// Some cases are answered by both and some by neither; in others just Update declines.
// NaNMeasurement is of the last kind because Predict does not take the measurement.
// CoordinatesMixed links x and y with 0.5 at (0, 1), so separate blocks can no longer represent
// the covariance.
INSTANTIATE_TEST_SUITE_P(
    States, KalmanFilterPaths,
    ::testing::Values(
        PathCase{"Typical", [](const KalmanFilter&, State&, CMatrix&) {}, true, true},
        PathCase{"NegativeZeros",
                 [](const KalmanFilter&, State& s, CMatrix& z) {
                     // Signed zeros show whether the paths add the same terms: -0 + -0 is -0, but
                     // -0 + +0 is +0. Here y and its velocity are both -0. Of the covariance
                     // elements below, (0, 1) and (7, 2) lie between coordinates and (1, 5) lies
                     // inside the block of y.
                     s.first.at(0, 5) = -0.0f;
                     s.first.at(0, 1) = -0.0f;
                     s.second.at(0, 1) = -0.0f;
                     s.second.at(7, 2) = -0.0f;
                     s.second.at(1, 5) = -0.0f;
                     z.at(0, 1) = -0.0f;
                 },
                 true, true},
        PathCase{"NegativeHeight",
                 [](const KalmanFilter&, State& s, CMatrix& z) {
                     // Deviations in proportion to the height turn negative, but their squares do
                     // not: 0.05 * -50 = -2.5 gives a variance of 6.25.
                     s.first.at(0, 3) = -50.0f;
                     z.at(0, 3) = -48.0f;
                 },
                 true, true},
        PathCase{"ZeroHeightSingularInnovation",
                 [](const KalmanFilter& f, State& s, CMatrix& z) {
                     // With height 0 the variances of x, y and height are 0, and so is their
                     // measurement noise. The innovation covariance is then singular and Update
                     // cannot use it, while Predict needs no inverse and still answers.
                     s = f.CreateState(Row({10, 10, 0.5f, 0}));
                     z.at(0, 3) = 0.0f;
                 },
                 true, false},
        PathCase{"InfiniteAspect",
                 [](const KalmanFilter&, State& s, CMatrix& z) {
                     // In a full matrix product infinity times a zero element is NaN, which can
                     // spread to other coordinates. Working on each coordinate alone would miss
                     // that, so both steps have to decline.
                     s.first.at(0, 2) = kInf;
                     z.at(0, 2) = kInf;
                 },
                 false, false},
        PathCase{"NaNMeasurement",
                 [](const KalmanFilter&, State&, CMatrix& z) { z.at(0, 0) = std::nanf(""); }, true,
                 false},
        PathCase{"CovarianceOverflowsInProducts",
                 [](const KalmanFilter&, State& s, CMatrix&) { Scale(s.second, 1e37f); }, false,
                 false},
        PathCase{"HugeFiniteValues",
                 [](const KalmanFilter&, State& s, CMatrix& z) {
                     // Large but finite: x comes to about 3.2e17, with the measurement on the
                     // other side of zero. Both steps are still expected to answer.
                     Scale(s.second, 1e20f);
                     Scale(s.first, 1e15f);
                     Scale(z, -1e15f);
                 },
                 true, true},
        PathCase{"DenormalInnovation",
                 [](const KalmanFilter&, State& s, CMatrix&) {
                     // The variance of x, about 31 after the first update, falls to about 3e-41,
                     // below the smallest normal float of about 1.2e-38.
                     Scale(s.second, 1e-42f);
                     // So small a height adds no noise that could lift the innovation back into
                     // the normal range: (0.05 * 1e-30) squared is 2.5e-63, which underflows to 0
                     // in a float.
                     s.first.at(0, 3) = 1e-30f;
                 },
                 true, false},
        PathCase{"CoordinatesMixed",
                 [](const KalmanFilter&, State& s, CMatrix&) { s.second.at(0, 1) = 0.5f; }, false,
                 false}),
    [](const ::testing::TestParamInfo<PathCase>& param) { return param.param.name; });

// A track's state starts with the bits of CreateState for any measurement,
// whatever its mean held before.
TEST(KalmanFilterPaths, TrackStateStartsWithCreateStatesBits)
{
    const std::array<float, 4> measurements[] = {
        {320, 240, 0.45f, 120},  {-5, 0, 3, 7},
        {0, 0, kInf, 0},         {1, 2, std::nanf(""), -0.0f},
        {5, -10, -0.5f, -20},    {1e30f, -1e30f, 2, 3e37f},
        {0, 0, 1, 1e-42f},       {0, 0, 1, -kInf},
        {0, 0, 1, std::nanf("")}};
    const KalmanFilter& filter = KalmanFilter::Standard();
    for (const auto& z : measurements) {
        const State created = filter.CreateState(Row({z[0], z[1], z[2], z[3]}));
        // A null mean, one of the right shape with old values, and one of the wrong shape:
        // CreateState has to replace the contents and the shape alike.
        for (CMatrix mean : {CMatrix(), Row({9, 9, 9, 9, 9, 9, 9, 9}), CMatrix(2, 3, 1.0f)}) {
            // Starts with a 1 x 2 matrix, so that leftovers of an earlier covariance would show.
            KalmanCovariance covariance = Held(Row({1, 2}));
            filter.CreateState(z, mean, covariance);
            EXPECT_TRUE(SameBits(mean, created.first)) << z[3];
            EXPECT_TRUE(SameBits(covariance.Matrix(), created.second)) << z[3];
            // A new covariance is diagonal, so it is held as blocks even when the measurement has
            // infinite or NaN values.
            EXPECT_NE(covariance.Blocks(), nullptr);
        }
    }
}

// Special values put anywhere in a typical state or measurement: wherever
// the structured path answers, it gives the plain path's bits, for a matrix
// and for a track's covariance; the trials reach both answers of each step.
TEST(KalmanFilterPaths, SpecialValuesAgreeBitForBit)
{
    const float specials[] = {kInf,  -kInf,  std::nanf(""), 0.0f,   -0.0f,   3e38f, -3e38f,
                              1e30f, -1e19f, 1e-30f,        1e-40f, -1e-45f, 1.0f};
    const KalmanFilter filter;
    std::mt19937 rng(29);
    // One number picks a place among 8 mean elements, 64 covariance elements and 4 measured
    // values: 0 to 7, 8 to 71 and 72 to 75. For example, 17 is covariance element 9, at (1, 1),
    // and 74 is z[2].
    std::uniform_int_distribution<int> pick(0, 8 + 64 + 4 - 1);
    std::uniform_int_distribution<std::size_t> special(0, std::size(specials) - 1);
    // The first index is the step, 0 for Predict and 1 for Update; the second is 1 when the
    // structured function answered and 0 when it declined.
    int answered[2][2] = {};
    for (int trial = 0; trial < 3000; ++trial) {
        State state = filter.CreateState(Row({320, 240, 0.45f, 120}));
        filter.Predict(state.first, state.second);
        std::array<float, 4> z = {318, 244.25f, 0.44f, 118.5f};
        // Puts in one, two or three values by turns. The same place may be drawn twice, in which
        // case the later value stays.
        for (int n = 1 + trial % 3; n > 0; --n) {
            const int at = pick(rng);
            const float value = specials[special(rng)];
            if (at < 8) {
                state.first.data[at] = value;
            } else if (at < 8 + 64) {
                state.second.data[at - 8] = value;
            } else {
                z[static_cast<std::size_t>(at - 8 - 64)] = value;
            }
        }
        const CMatrix zRow = Row({z[0], z[1], z[2], z[3]});

        State plain = state;
        reference::Predict(filter, plain.first, plain.second);
        State fast = state;
        ++answered[0][structured::Predict(filter, fast.first, fast.second) ? 1 : 0];
        // The structured call may have moved the state on, so the filter starts again from the
        // original.
        fast = state;
        filter.Predict(fast.first, fast.second);
        CMatrix heldMean = state.first;
        KalmanCovariance held = Held(state.second);
        filter.Predict(heldMean, held);
        ASSERT_TRUE(SameBits(fast.first, plain.first)) << trial;
        ASSERT_TRUE(SameBits(fast.second, plain.second)) << trial;
        ASSERT_TRUE(SameBits(heldMean, plain.first)) << trial;
        ASSERT_TRUE(SameBits(held.Matrix(), plain.second)) << trial;

        const State plainUpdate = reference::Update(filter, state.first, state.second, zRow);
        // A copy to be overwritten, since just the return value is wanted here.
        State probe = state;
        ++answered[1][structured::Update(filter, probe.first, probe.second, zRow) ? 1 : 0];
        const State fastUpdate = filter.Update(state.first, state.second, zRow);
        heldMean = state.first;
        held = Held(state.second);
        filter.Correct(heldMean, held, z);
        ASSERT_TRUE(SameBits(fastUpdate.first, plainUpdate.first)) << trial;
        ASSERT_TRUE(SameBits(fastUpdate.second, plainUpdate.second)) << trial;
        ASSERT_TRUE(SameBits(heldMean, plainUpdate.first)) << trial;
        ASSERT_TRUE(SameBits(held.Matrix(), plainUpdate.second)) << trial;
    }
    // If one outcome never came up, the comparisons above would have left that branch untried
    // without any sign of it.
    for (const auto& step : answered) {
        EXPECT_GT(step[0], 0);
        EXPECT_GT(step[1], 0);
    }
}

// Three copies of a track run side by side, each fed with its own earlier results, so a difference
// in one bit would be carried into later steps. Measurements jump anywhere within 1000 of the
// origin, which makes the corrections large.
TEST(KalmanFilterPaths, RandomSequencesAgreeBitForBit)
{
    const KalmanFilter filter;
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    std::uniform_real_distribution<float> height(0.5f, 600.0f);
    for (int track = 0; track < 50; ++track) {
        State fast = filter.CreateState(Row({value(rng), value(rng), 0.6f, height(rng)}));
        State plain = fast;
        CMatrix heldMean = fast.first;
        KalmanCovariance held = Held(fast.second);
        for (int step = 0; step < 60; ++step) {
            filter.Predict(fast.first, fast.second);
            reference::Predict(filter, plain.first, plain.second);
            filter.Predict(heldMean, held);
            // Elements of a braced list are evaluated from left to right, so the order of the
            // random draws is fixed.
            const std::array<float, 4> z = {value(rng), value(rng), height(rng) / 300.0f,
                                            height(rng)};
            fast = filter.Update(fast.first, fast.second, Row({z[0], z[1], z[2], z[3]}));
            plain =
                reference::Update(filter, plain.first, plain.second, Row({z[0], z[1], z[2], z[3]}));
            filter.Correct(heldMean, held, z);
            ASSERT_TRUE(SameBits(fast.first, plain.first)) << track << " " << step;
            ASSERT_TRUE(SameBits(fast.second, plain.second)) << track << " " << step;
            ASSERT_TRUE(SameBits(heldMean, plain.first)) << track << " " << step;
            ASSERT_TRUE(SameBits(held.Matrix(), plain.second)) << track << " " << step;
        }
    }
}

TEST(KalmanFilterBadInput, ZeroHeightGivesNonFiniteStateWithoutMessages)
{
    // Set up before the filter, so that a message from any of the calls below would be caught.
    veduz_test::LogCapture capture;
    const KalmanFilter filter;
    State state = filter.CreateState(Row({10, 10, kInf, 0}));
    filter.Predict(state.first, state.second);
    const State corrected = filter.Update(state.first, state.second, Row({12, 10, kInf, 0}));
    // The variance of x and its measurement noise are both 0 at height 0, so there is no finite
    // gain. The numbers are lost, but the shapes checked next stay those of a normal state.
    EXPECT_FALSE(std::isfinite(corrected.first.get(0, 0)));
    EXPECT_EQ(corrected.first.GetCol(), 8);
    EXPECT_EQ(corrected.second.GetRow(), 8);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(KalmanFilterBadInput, NullOrMisshapenArgumentsLogAndGiveNullResults)
{
    const KalmanFilter filter;
    CMatrix mean;
    CMatrix covariance;
    // One capture serves both bad calls below: a prediction with null matrices and an update with
    // three measured values in place of four.
    veduz_test::LogCapture capture;
    filter.Predict(mean, covariance);
    EXPECT_TRUE(mean.null());
    EXPECT_TRUE(covariance.null());
    const State state = filter.CreateState(Row({1, 2, 3, 4}));
    const State corrected = filter.Update(state.first, state.second, Row({1, 2, 3}));
    EXPECT_TRUE(corrected.first.null());
    const auto lines = capture.Lines();
    // Without this check the loop below would pass on an empty list.
    EXPECT_FALSE(lines.empty());
    for (const auto& line : lines) {
        EXPECT_EQ(line.prio, 6) << line.text;
        EXPECT_EQ(line.tag, "VRL.VeDuz.IMatrixLib") << line.text;
    }
}

}  // namespace
