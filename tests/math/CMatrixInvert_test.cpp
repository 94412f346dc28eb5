/*
 * Exercises CMatrix::invert on inputs with known answers, on inputs that break its elimination,
 * and on shapes it refuses. Results with an exact expected value are compared bit for bit, the
 * others within a tolerance. Two kinds of failure are kept apart: a bad shape returns a null
 * matrix, while a zero pivot returns a full matrix with non-finite entries and logs nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "FloatBits.h"
#include "LogCapture.h"
#include "math/CMatrix.h"

namespace {

using veduz_test::LogCapture;
using ZQCF::CMatrix;

const std::string kTag = "VRL.VeDuz.IMatrixLib";

// Fills an n x n matrix row by row, so {4, 3, 6, 3} puts 6 at row 1, column 0. values must hold at
// least n * n numbers.
CMatrix Make(int n, const std::vector<float>& values)
{
    CMatrix m(n, n, 0.0f);
    for (int k = 0; k < n * n; ++k) {
        m.data[k] = values[k];
    }
    return m;
}

TEST(MatrixInvert, OneByOneIsTheReciprocal)
{
    for (float a : {4.0f, -3.0f, 0.1f, 7e-3f}) {
        const CMatrix inverse = Make(1, {a}).invert();
        ASSERT_FALSE(inverse.null());
        EXPECT_EQ(FloatBits(inverse.get(0, 0)), FloatBits(1.0f / a)) << a;
    }
}

TEST(MatrixInvert, DiagonalGivesExactReciprocalsAndZerosElsewhere)
{
    const std::vector<float> diagonal = {30.25f, 30.25f, 0.0102f, 3.0f, -7.5f};
    CMatrix m(5, 5, 0.0f);
    for (int k = 0; k < 5; ++k) {
        m.at(k, k) = diagonal[k];
    }
    const CMatrix inverse = m.invert();
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            if (i == j) {
                EXPECT_EQ(FloatBits(inverse.get(i, j)), FloatBits(1.0f / diagonal[i]));
            } else {
                // Compared by value and not by bits, so a negative zero left by the elimination
                // also passes.
                EXPECT_EQ(inverse.get(i, j), 0.0f);
            }
        }
    }
}

TEST(MatrixInvert, TwoByTwoWithinRounding)
{
    const CMatrix m = Make(2, {4, 3, 6, 3});
    // The determinant is 4 * 3 - 3 * 6 = -6, so the inverse is {3, -3, -6, 4} divided by -6. The
    // last check shows that the source matrix is left unchanged.
    const CMatrix inverse = m.invert();
    EXPECT_FLOAT_EQ(inverse.get(0, 0), -0.5f);
    EXPECT_FLOAT_EQ(inverse.get(0, 1), 0.5f);
    EXPECT_FLOAT_EQ(inverse.get(1, 0), 1.0f);
    EXPECT_FLOAT_EQ(inverse.get(1, 1), -2.0f / 3.0f);
    EXPECT_EQ(m.get(1, 0), 6.0f);
}

// Without pivoting a zero leading element poisons the whole result.
TEST(MatrixInvert, ZeroPivotGivesNonFiniteEntriesSilently)
{
    LogCapture capture;
    // The first matrix is invertible and fails merely for its leading zero. The second is
    // singular: its second pivot becomes 4 - 2 * 2 = 0. Since the result is not null, a caller has
    // to test the entries themselves.
    for (const CMatrix& m : {Make(2, {0, 1, 1, 0}), Make(2, {1, 2, 2, 4}), Make(2, {0, 0, 0, 0})}) {
        const CMatrix inverse = m.invert();
        ASSERT_FALSE(inverse.null());
        bool anyNonFinite = false;
        for (int k = 0; k < 4; ++k) {
            anyNonFinite = anyNonFinite || !std::isfinite(inverse.data[k]);
        }
        EXPECT_TRUE(anyNonFinite);
    }
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(MatrixInvert, WellConditionedMatricesOfEverySizeInvert)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> offDiagonal(-1.0f, 1.0f);
    for (int n = 2; n <= 10; ++n) {
        CMatrix m(n, n, 0.0f);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                // The diagonal is n + 2 while the other entries of a row add up to at most n - 1
                // in size, so no pivot comes near zero and inversion without pivoting stays
                // accurate.
                m.at(i, j) = i == j ? static_cast<float>(n) + 2.0f : offDiagonal(rng);
            }
        }
        const CMatrix product = m * m.invert();
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                EXPECT_NEAR(product.get(i, j), i == j ? 1.0f : 0.0f, 1e-5f) << n;
            }
        }
    }
}

TEST(MatrixInvert, NonSquareAndNullInputs)
{
    LogCapture capture;
    const CMatrix wide(2, 3, 1.0f);
    EXPECT_TRUE(wide.invert().null());
    EXPECT_EQ(wide.get(1, 2), 1.0f);
    EXPECT_TRUE(CMatrix(0, 3, 1.0f).invert().null());
    EXPECT_TRUE(CMatrix().invert().null());
    EXPECT_TRUE(CMatrix(-2, -2, 1.0f).invert().null());
    // The whole log is compared, in order. Four calls leave two lines, so at least two of them
    // return null without a message.
    EXPECT_EQ(capture.Texts(kTag),
              (std::vector<std::string>{
                  "[invert       , 401] this->row != this->col.",
                  "[invert       , 396] Error when using inv: matrix is not square."}));
}

}  // namespace
