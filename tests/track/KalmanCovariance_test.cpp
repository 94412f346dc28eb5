/*
 * Runs one parameterized test over a table of matrices: each is assigned, read back through Matrix
 * and compared element by element, while Blocks tells which of the two forms is in use.
 * BlockMatrix supplies the pattern that fits the blocks, and most cases change an element or two
 * of it to find where the pattern ends. A separate test assigns to the same object several times,
 * because a form left over from an earlier value would falsify the next one.
 */
#include "track/KalmanCovariance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

#include "FloatBits.h"
#include "math/CMatrix.h"

namespace {

using ZQCF::CMatrix;
using ZQCF::KalmanCovariance;

// An 8x8 matrix with distinct values in the four coordinate blocks and +0
// everywhere else.
CMatrix BlockMatrix()
{
    CMatrix m(8, 8, 0.0f);
    for (int i = 0; i < 8; ++i) {
        // Row i has 1 + i on the diagonal and 0.25 * (i + 1) four columns away. Row 2 holds 3 at
        // (2, 2) and 0.75 at (2, 6); row 6 holds 7 at (6, 6) and 1.75 at (6, 2). The two sides
        // differ on purpose of the comparison: an element stored at its mirrored place would be
        // noticed.
        m.at(i, i) = 1.0f + static_cast<float>(i);
        m.at(i, (i + 4) % 8) = 0.25f * static_cast<float>(i + 1);
    }
    return m;
}

struct HoldCase {
    const char* name;
    // A function instead of a matrix, so the matrix is built when the test runs and not while the
    // table is set up.
    std::function<CMatrix()> matrix;
    bool blockForm;
};

void PrintTo(const HoldCase& c, std::ostream* os)
{
    *os << c.name;
}

class KalmanCovarianceHold : public ::testing::TestWithParam<HoldCase> {};

// Whatever is assigned comes back bit for bit, shape included; only an 8x8
// matrix whose elements outside the blocks are all +0 is held as blocks.
TEST_P(KalmanCovarianceHold, GivesBackTheAssignedMatrix)
{
    const HoldCase& c = GetParam();
    const CMatrix assigned = c.matrix();
    KalmanCovariance held;
    held.Assign(assigned);
    const CMatrix back = held.Matrix();
    // Blocks returns a null pointer when the matrix is held whole.
    EXPECT_EQ(held.Blocks() != nullptr, c.blockForm);
    EXPECT_EQ(held.null(), assigned.null());
    // Nullness and shape must match before the loop, which indexes both matrices with one counter;
    // a null matrix has no elements to visit.
    ASSERT_EQ(back.null(), assigned.null());
    ASSERT_EQ(back.GetRow(), assigned.GetRow());
    ASSERT_EQ(back.GetCol(), assigned.GetCol());
    for (int k = 0; !back.null() && k < back.GetRow() * back.GetCol(); ++k) {
        // Plain == would reject the NaN cases and would accept +0 where -0 was assigned.
        EXPECT_TRUE(SameFloat(back.data[k], assigned.data[k])) << k;
    }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The 4x16 case has the same 64 elements as an 8x8 matrix, all +0, so a test of the element count
// alone would wrongly accept it.
INSTANTIATE_TEST_SUITE_P(
    Matrices, KalmanCovarianceHold,
    ::testing::Values(HoldCase{"Blocks", BlockMatrix, true},
                      HoldCase{"NonFiniteBlockElements",
                               [] {
                                   CMatrix m = BlockMatrix();
                                   // (2, 2) and (5, 1) lie inside the blocks, since both indices
                                   // agree modulo 4. Their values are stored as they are, so NaN
                                   // and infinity do not prevent the block form.
                                   m.at(2, 2) = kNaN;
                                   m.at(5, 1) = -std::numeric_limits<float>::infinity();
                                   return m;
                               },
                               true},
                      HoldCase{"NegativeZeroOutside",
                               [] {
                                   CMatrix m = BlockMatrix();
                                   // Row 3 and column 6 differ modulo 4, so the element is outside
                                   // the blocks. It equals zero in value, but the block form would
                                   // give it back as +0 and lose the sign.
                                   m.at(3, 6) = -0.0f;
                                   return m;
                               },
                               false},
                      HoldCase{"NaNOutside",
                               [] {
                                   CMatrix m = BlockMatrix();
                                   m.at(7, 0) = kNaN;
                                   return m;
                               },
                               false},
                      HoldCase{"CoordinatesMixed",
                               [] {
                                   CMatrix m = BlockMatrix();
                                   m.at(0, 1) = 0.5f;
                                   return m;
                               },
                               false},
                      HoldCase{"OtherShape", [] { return CMatrix(4, 16, 0.0f); }, false},
                      HoldCase{"Null", [] { return CMatrix(); }, false}),
    [](const ::testing::TestParamInfo<HoldCase>& param) { return param.param.name; });

// Assigning again replaces the form along with the value.
TEST(KalmanCovariance, AssignReplacesEitherForm)
{
    CMatrix mixed = BlockMatrix();
    mixed.at(1, 2) = 3.0f;
    KalmanCovariance held;
    held.Assign(mixed);
    held.Assign(BlockMatrix());
    ASSERT_NE(held.Blocks(), nullptr);
    // The 3 of the earlier matrix must not survive: elements outside the blocks come back as +0.
    EXPECT_EQ(held.Matrix().get(1, 2), 0.0f);
    held.Assign(mixed);
    // The change in the other direction must drop the blocks, or a reader of Blocks would get the
    // previous matrix.
    EXPECT_EQ(held.Blocks(), nullptr);
    EXPECT_EQ(held.Matrix().get(1, 2), 3.0f);
    held.Assign(CMatrix());
    EXPECT_TRUE(held.null());
}

}  // namespace
