/*
 * Exercises ZQCF::CMatrix through construction, copying, element access, arithmetic, reshaping and
 * printing. Make and Elements convert between flat row-major vectors and matrices, so a whole
 * matrix can be compared with a literal list. Where log output matters, a LogCapture is opened
 * before the calls under test, because the lines, or their absence, are part of the expected
 * result. Outside the arithmetic failures, texts are compared whole with their prefix, the
 * function name padded to 13 characters and a number padded to four, so a changed number there
 * fails the test.
 */
#include "math/CMatrix.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "FloatBits.h"
#include "LogCapture.h"

namespace {

using veduz_test::LogCapture;
using ZQCF::CMatrix;

const std::string kTag = "VRL.VeDuz.IMatrixLib";

// Writes straight into the matrix's buffer in row-major order, so element (r, c) comes from
// values[r * cols + c]. values must hold at least rows * cols entries.
CMatrix Make(int rows, int cols, const std::vector<float>& values)
{
    CMatrix m(rows, cols, 0.0f);
    for (int k = 0; k < rows * cols; ++k) {
        m.data[k] = values[k];
    }
    return m;
}

// A null matrix gives an empty vector before any pointer arithmetic: its sides can be negative, as
// with 4 x -1, and their product would then be no valid length.
std::vector<float> Elements(const CMatrix& m)
{
    if (m.null()) {
        return {};
    }
    return std::vector<float>(m.data, m.data + m.GetRow() * m.GetCol());
}

// Counts from 1 rather than 0, so that no element can be mistaken for a zero-filled one.
std::vector<float> Iota(int n)
{
    std::vector<float> v;
    for (int k = 1; k <= n; ++k) {
        v.push_back(static_cast<float>(k));
    }
    return v;
}

struct ModeCase {
    int rows;
    int cols;
    std::string mode;
    std::vector<float> expected;  // empty: null
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.rows << "x" << c.cols << " " << c.mode;
}

class MatrixModeConstructor : public ::testing::TestWithParam<ModeCase> {};

// The capture is opened before the constructor runs, so a line logged there would be seen. A null
// matrix still reports the sides it was asked for: 4 x -1 keeps GetRow() 4 and GetCol() -1.
TEST_P(MatrixModeConstructor, FillsByModeSilently)
{
    LogCapture capture;
    const ModeCase& c = GetParam();
    const CMatrix m(c.rows, c.cols, c.mode);
    EXPECT_EQ(m.null(), c.expected.empty());
    EXPECT_EQ(m.GetRow(), c.rows);
    EXPECT_EQ(m.GetCol(), c.cols);
    EXPECT_EQ(Elements(m), c.expected);
    EXPECT_TRUE(capture.Lines().empty());
}

// On a rectangle the identity has its ones at k * cols + k: 0, 6 and 12 for 3x5, but 0 and 3 for
// 3x2, whose last row stays zero. An unknown mode name gives zeros, not a null matrix.
INSTANTIATE_TEST_SUITE_P(
    Modes, MatrixModeConstructor,
    ::testing::Values(ModeCase{3, 5, "identity", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0}},
                      ModeCase{3, 2, "identity", {1, 0, 0, 1, 0, 0}},
                      ModeCase{2, 2, "zero", {0, 0, 0, 0}}, ModeCase{2, 2, "other", {0, 0, 0, 0}},
                      ModeCase{4, -1, "zero", {}}, ModeCase{0, 0, "identity", {}},
                      ModeCase{1, 1, "identity", {1}}));

TEST(MatrixConstructor, ValueFillsEveryElementAndNonPositiveCountIsNull)
{
    EXPECT_EQ(Elements(CMatrix(2, 3, -1.5f)), std::vector<float>(6, -1.5f));
    const CMatrix empty(0, 4, 1.0f);
    EXPECT_TRUE(empty.null());
    EXPECT_EQ(empty.GetCol(), 4);
    EXPECT_TRUE(CMatrix().null());
    EXPECT_EQ(CMatrix().GetRow(), 0);
}

// Seeding twice with the same value replays the same std::rand sequence. The matrix matches if its
// constructor draws one number per element in row-major order, divides by 100 and does not reseed;
// an extra draw would shift the later elements.
TEST(MatrixConstructor, RandModeUsesTheUnseededRuntimeGeneratorRowByRow)
{
    std::srand(7);
    std::vector<float> expected;
    for (int k = 0; k < 6; ++k) {
        expected.push_back(static_cast<float>(std::rand()) / 100.0f);
    }
    std::srand(7);
    EXPECT_EQ(Elements(CMatrix(2, 3, "rand")), expected);
}

// 2^14 * 2^13 is 2^27 elements, or 512 MiB of floats: the count fits an int but is still refused.
// INT_MAX * INT_MAX does not fit, and cut to 32 bits it would be 1, so a wrapped count would pass
// for a one-element matrix.
TEST(MatrixConstructor, OversizedRequestIsNullAndLogsCallocFail)
{
    VEDUZ_USE_DEBUG_SWITCHES(true);
    LogCapture capture;
    const CMatrix byMode(1 << 14, 1 << 13, "zero");
    const CMatrix byValue(INT_MAX, INT_MAX, 2.0f);
    EXPECT_TRUE(byMode.null());
    EXPECT_TRUE(byValue.null());
    EXPECT_EQ(capture.Texts(kTag), (std::vector<std::string>{"[CMatrix      ,  56] calloc fail",
                                                             "[CMatrix      ,  90] calloc fail"}));
}

// Runs over 4, 64 and 81 elements. Writes to the copies must not show in the original: a shared
// buffer would turn its (0, 0) into 5 and its (n - 1, 0), which is off the diagonal, into 7.
TEST(MatrixValueSemantics, CopiesAreDeepForInlineAndHeapSizes)
{
    for (int n : {2, 8, 9}) {
        CMatrix original(n, n, "identity");
        CMatrix copy(original);
        CMatrix assigned;
        assigned = original;
        copy.at(0, 0) = 5.0f;
        assigned.at(n - 1, 0) = 7.0f;
        EXPECT_EQ(original.get(0, 0), 1.0f) << n;
        EXPECT_EQ(original.get(n - 1, 0), 0.0f) << n;
        EXPECT_EQ(copy.get(0, 0), 5.0f) << n;
        EXPECT_EQ(assigned.get(n - 1, 0), 7.0f) << n;
        EXPECT_NE(copy.data, original.data);
    }
}

TEST(MatrixValueSemantics, AssignmentTakesTheSourceShape)
{
    CMatrix target(1, 4, 3.0f);
    target = CMatrix(8, 8, "identity");
    EXPECT_EQ(target.GetRow(), 8);
    EXPECT_EQ(target.GetCol(), 8);
    EXPECT_EQ(target.get(7, 7), 1.0f);

    // Taking over a null source has to drop the old elements too: data becomes a null pointer,
    // while the source's column count 3 is kept.
    CMatrix big(10, 10, 1.0f);
    big = CMatrix(0, 3, 0.0f);
    EXPECT_TRUE(big.null());
    EXPECT_EQ(big.data, nullptr);
    EXPECT_EQ(big.GetCol(), 3);

    // Self-assignment must keep the elements; releasing the old buffer before copying from it
    // would lose 4 and 5.
    CMatrix self = Make(1, 2, {4, 5});
    const CMatrix& alias = self;
    self = alias;
    EXPECT_EQ(Elements(self), (std::vector<float>{4, 5}));
}

struct BadIndex {
    int rows;
    int cols;
    int i;
    int j;
};

void PrintTo(const BadIndex& c, std::ostream* os)
{
    *os << c.rows << "x" << c.cols << " at(" << c.i << ", " << c.j << ")";
}

class MatrixAtBadIndex : public ::testing::TestWithParam<BadIndex> {};

// An index outside the matrix makes at() return a reference to an element apart from the matrix's
// own, reading 0. Writing 99 there must change none of the matrix's elements, and get() at the
// same index still gives 0 rather than 99. The single expected line also shows that get() logs
// nothing.
TEST_P(MatrixAtBadIndex, LogsAndWritesOnlyTheScratchElement)
{
    const BadIndex& c = GetParam();
    CMatrix m(c.rows, c.cols, 2.0f);
    const std::vector<float> before = Elements(m);
    LogCapture capture;
    float& element = m.at(c.i, c.j);
    EXPECT_EQ(element, 0.0f);
    element = 99.0f;
    EXPECT_EQ(Elements(m), before);
    EXPECT_EQ(m.get(c.i, c.j), 0.0f);
    EXPECT_EQ(capture.Texts(kTag),
              std::vector<std::string>{"[at           , 348] (i < 0) || (j < 0) || this->null()"});
}

// Indices that are too large expect the same text as negative ones. For (0, 2) in a 2x2 matrix the
// flat offset is 2, which is element (1, 0), so each index has to be checked against its own side.
// In the last case INT_MIN + INT_MAX is -1, an offset just before the buffer.
INSTANTIATE_TEST_SUITE_P(Indices, MatrixAtBadIndex,
                         ::testing::Values(BadIndex{2, 2, -1, 0}, BadIndex{2, 2, 0, -1},
                                           BadIndex{2, 2, 2, 0}, BadIndex{2, 2, 0, 2},
                                           BadIndex{0, 0, 0, 0}, BadIndex{-3, 2, 0, 0},
                                           BadIndex{1, 1, INT_MIN, INT_MAX}));

TEST(MatrixProduct, SumsInAscendingInnerIndexRoundingEachProduct)
{
    // 1e8 + 1 rounds back to 1e8 before -1e8 is added.
    const CMatrix ordered = Make(1, 3, {1e8f, 1.0f, -1e8f}) * Make(3, 1, {1, 1, 1});
    // Adding 1e8 and -1e8 first would leave 1. The bits are compared because == takes -0 and +0
    // for equal.
    EXPECT_EQ(FloatBits(ordered.get(0, 0)), FloatBits(0.0f));
    // x*x rounded, then minus x*x rounded: exactly zero without a fused add.
    const float x = 1.0f + 1.0f / 4096.0f;
    // x * x is 1 + 2^-11 + 2^-24, which a float rounds to 1 + 2^-11. A fused step would keep the
    // 2^-24 and leave a small negative remainder.
    const CMatrix unfused = Make(1, 2, {x, -x}) * Make(2, 1, {x, x});
    EXPECT_EQ(FloatBits(unfused.get(0, 0)), FloatBits(0.0f));
    // A sum of negative zeros starts at +0 and stays +0.
    const CMatrix zeros = Make(1, 2, {-0.0f, 1.0f}) * Make(2, 1, {1.0f, -0.0f});
    EXPECT_EQ(FloatBits(zeros.get(0, 0)), FloatBits(0.0f));
}

// The first element of a * b is 1*7 + 2*9 + 3*11 = 58. The other order gives 3x3 instead of 2x2,
// so swapped dimensions would show.
TEST(MatrixProduct, ShapesAndValues)
{
    const CMatrix a = Make(2, 3, {1, 2, 3, 4, 5, 6});
    const CMatrix b = Make(3, 2, {7, 8, 9, 10, 11, 12});
    EXPECT_EQ(Elements(a * b), (std::vector<float>{58, 64, 139, 154}));
    EXPECT_EQ(Elements(b * a), (std::vector<float>{39, 54, 69, 49, 68, 87, 59, 82, 105}));
    EXPECT_EQ(Elements(a * 0.5f), (std::vector<float>{0.5f, 1, 1.5f, 2, 2.5f, 3}));
    EXPECT_EQ(Elements(a + a), (std::vector<float>{2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(Elements(a - a * 2.0f), (std::vector<float>{-1, -2, -3, -4, -5, -6}));
}

// One operation that must fail. code is a piece of text the log line has to contain; right is not
// used by 's', which multiplies by 2.
struct ArithmeticFailure {
    const char* name;
    char op;  // '+', '-', '*', 's' (scalar)
    CMatrix left;
    CMatrix right;
    const char* code;
};

void PrintTo(const ArithmeticFailure& c, std::ostream* os)
{
    *os << c.name;
}

class MatrixArithmeticFailure : public ::testing::TestWithParam<ArithmeticFailure> {};

TEST_P(MatrixArithmeticFailure, LogsOneErrorWithItsCodeAndReturnsNull)
{
    const ArithmeticFailure& c = GetParam();
    LogCapture capture;
    CMatrix result;
    switch (c.op) {
        case '+':
            result = c.left + c.right;
            break;
        case '-':
            result = c.left - c.right;
            break;
        case '*':
            result = c.left * c.right;
            break;
        default:
            result = c.left * 2.0f;
            break;
    }
    EXPECT_TRUE(result.null());
    const auto lines = capture.Lines();
    // Stops on a wrong count, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].prio, 6);
    EXPECT_EQ(lines[0].tag, kTag);
    EXPECT_NE(lines[0].text.find(c.code), std::string::npos) << lines[0].text;
}

// 1x8 and 8x1 hold equally many elements, so a check by count alone would let that sum through.
// Two default matrices have equal shapes and still fail for being null. In ProductInner the inner
// sides 3 and 2 differ. The names become test names, which GoogleTest requires to be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Preconditions, MatrixArithmeticFailure,
    ::testing::Values(
        ArithmeticFailure{"SumNullLeft", '+', CMatrix(), CMatrix(2, 2, 1.0f), "8403"},
        ArithmeticFailure{"SumNullRight", '+', CMatrix(2, 2, 1.0f), CMatrix(0, 2, 1.0f), "8403"},
        ArithmeticFailure{"SumShapes", '+', CMatrix(1, 8, 1.0f), CMatrix(8, 1, 1.0f), "8403"},
        ArithmeticFailure{"SumLargerRight", '+', CMatrix(2, 2, 1.0f), CMatrix(9, 9, 1.0f), "8403"},
        ArithmeticFailure{"DifferenceNull", '-', CMatrix(), CMatrix(), "8404"},
        ArithmeticFailure{"DifferenceShapes", '-', CMatrix(9, 9, 1.0f), CMatrix(2, 2, 1.0f),
                          "8404"},
        ArithmeticFailure{"ProductInner", '*', CMatrix(2, 3, 1.0f), CMatrix(2, 3, 1.0f), "8405"},
        ArithmeticFailure{"ProductNull", '*', CMatrix(2, 3, 1.0f), CMatrix(), "8405"},
        ArithmeticFailure{"ScalarNull", 's', CMatrix(-1, 2, 1.0f), CMatrix(), "8406"}),
    [](const ::testing::TestParamInfo<ArithmeticFailure>& param) { return param.param.name; });

// identity(), zeros() and ones() take the shape of their matrix, not its values. square() works
// element by element: a 1x2 matrix could not be multiplied by itself.
TEST(MatrixShape, TransposeIdentityDiagonalSquare)
{
    const CMatrix a = Make(2, 3, {1, 2, 3, 4, 5, 6});
    const CMatrix t = a.transpose();
    EXPECT_EQ(t.GetRow(), 3);
    EXPECT_EQ(Elements(t), (std::vector<float>{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(Elements(a.identity()), (std::vector<float>{1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(Elements(a.zeros()), std::vector<float>(6, 0.0f));
    EXPECT_EQ(Elements(a.ones()), std::vector<float>(6, 1.0f));
    EXPECT_EQ(Elements(Make(1, 2, {-2, 3}).square()), (std::vector<float>{4, 9}));

    // diagonal() spreads the n elements, read row by row, along an n x n matrix: 1x8 gives 8x8,
    // and the 2x2 below gives 4x4 with 5, 6, 7, 8 on the diagonal.
    const CMatrix d = Make(1, 8, Iota(8)).diagonal();
    ASSERT_EQ(d.GetRow(), 8);
    ASSERT_EQ(d.GetCol(), 8);
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(d.get(i, j), i == j ? static_cast<float>(i + 1) : 0.0f);
        }
    }
    const CMatrix d4 = Make(2, 2, {5, 6, 7, 8}).diagonal();
    EXPECT_EQ(Elements(d4), (std::vector<float>{5, 0, 0, 0, 0, 6, 0, 0, 0, 0, 7, 0, 0, 0, 0, 8}));
    const CMatrix d9 = Make(1, 9, Iota(9)).diagonal();
    EXPECT_EQ(d9.get(8, 8), 9.0f);
    EXPECT_EQ(d9.get(8, 7), 0.0f);
}

// Five calls but four lines: zeros() turns a null matrix into a null one without logging.
TEST(MatrixShape, NullInputLogsTheOperationAndGivesNull)
{
    const CMatrix empty;
    LogCapture capture;
    EXPECT_TRUE(empty.transpose().null());
    EXPECT_TRUE(empty.identity().null());
    EXPECT_TRUE(empty.diagonal().null());
    EXPECT_TRUE(empty.square().null());
    EXPECT_TRUE(empty.zeros().null());
    EXPECT_EQ(capture.Texts(kTag),
              (std::vector<std::string>{
                  "[transpose    , 254] this->null()", "[identity     , 269] this->null()",
                  "[diagonal     , 283] this->null()", "[square       , 297] this->null()"}));
}

// The buffer must stay the same one, so resize() changes the sides and moves no element.
TEST(MatrixResize, ReshapesKeepingRowMajorOrder)
{
    std::vector<float> values = Iota(32);
    CMatrix m = Make(4, 8, values);
    const float* buffer = m.data;
    m.resize(8, 4);
    EXPECT_EQ(m.data, buffer);
    ASSERT_EQ(m.GetRow(), 8);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 4; ++c) {
            // New row r is one half of old row r / 2: (3, 1) reads values[1 * 8 + 4 + 1] =
            // values[13], the same as offset 3 * 4 + 1.
            EXPECT_EQ(m.get(r, c), values[(r / 2) * 8 + 4 * (r % 2) + c]);
        }
    }
}

struct ResizeFailure {
    CMatrix matrix;
    int i;
    int j;
};

void PrintTo(const ResizeFailure& c, std::ostream* os)
{
    *os << c.matrix.GetRow() << "x" << c.matrix.GetCol() << " to " << c.i << "x" << c.j;
}

class MatrixResizeFailure : public ::testing::TestWithParam<ResizeFailure> {};

// Resizes a copy, so the parameter remains as the reference for shape and elements.
TEST_P(MatrixResizeFailure, LogsTheFieldsAndChangesNothing)
{
    const ResizeFailure& c = GetParam();
    CMatrix m = c.matrix;
    LogCapture capture;
    m.resize(c.i, c.j);
    EXPECT_EQ(m.GetRow(), c.matrix.GetRow());
    EXPECT_EQ(m.GetCol(), c.matrix.GetCol());
    EXPECT_EQ(Elements(m), Elements(c.matrix));
    char expected[200];
    // Built at run time because the text of %p differs between C libraries. The pointer printed is
    // the result of null() turned into an address: 1 for a null matrix, 0 otherwise.
    std::snprintf(expected, sizeof expected,
                  "[resize       , 488] this->null() %p || this->GetCol() %d * this->GetRow()%d != "
                  "i %d * j %d",
                  reinterpret_cast<void*>(static_cast<std::uintptr_t>(c.matrix.null())),
                  c.matrix.GetCol(), c.matrix.GetRow(), c.i, c.j);
    EXPECT_EQ(capture.Texts(kTag), std::vector<std::string>{expected});
}

// The second case has equal counts, 0 and 0, and fails for being null. In the third, -2 * -4 is 8
// just like 2 * 4, so negative sides need a check of their own. 65536 * 65536 is 2^32, beyond an
// int.
INSTANTIATE_TEST_SUITE_P(Cases, MatrixResizeFailure,
                         ::testing::Values(ResizeFailure{CMatrix(2, 4, 1.0f), 3, 3},
                                           ResizeFailure{CMatrix(), 0, 0},
                                           ResizeFailure{CMatrix(2, 4, 1.0f), -2, -4},
                                           ResizeFailure{CMatrix(2, 4, 1.0f), 65536, 65536}));

// The first block fills columns 4 to 7 exactly; at column 5 it would need a ninth, and row 1 does
// not exist. INT_MAX + 4 overflows an int, so the bounds check must not rest on that sum. A
// refused block is dropped whole and silently, also when the block or the target is null.
TEST(MatrixSetBlock, CopiesABlockThatFitsAndIgnoresOneThatDoesNot)
{
    CMatrix m(1, 8, 0.0f);
    LogCapture capture;
    m.setBlock(0, 4, Make(1, 4, {1, 2, 3, 4}));
    EXPECT_EQ(Elements(m), (std::vector<float>{0, 0, 0, 0, 1, 2, 3, 4}));
    const std::vector<float> before = Elements(m);
    m.setBlock(0, 5, Make(1, 4, {9, 9, 9, 9}));
    m.setBlock(1, 0, Make(1, 4, {9, 9, 9, 9}));
    m.setBlock(0, -1, Make(1, 4, {9, 9, 9, 9}));
    m.setBlock(0, 0, CMatrix());
    m.setBlock(0, INT_MAX, Make(1, 4, {9, 9, 9, 9}));
    EXPECT_EQ(Elements(m), before);
    CMatrix empty;
    empty.setBlock(0, 0, m);
    EXPECT_TRUE(empty.null());
    EXPECT_TRUE(capture.Lines().empty());
}

// After the line that marks it as empty, a null matrix still prints its name and its stored sides,
// 0 and 3.
TEST(MatrixDisplay, NullMatrixPrintsHeaderLinesOnly)
{
    VEDUZ_USE_DEBUG_SWITCHES(true);
    LogCapture capture;
    CMatrix(0, 3, 1.0f).display("empty");
    EXPECT_EQ(capture.Texts(kTag),
              (std::vector<std::string>{"[display      , 381]  THIS IS AN EMPTY MATRIX !!! ",
                                        "[display      , 383] Matrix = empty ",
                                        "[display      , 384] Shape : 0 x = 3"}));
}

// Elements are printed as ints, row by row: -2.7 gives -2, NaN gives 0, and values outside the int
// range stop at its ends, so 3e9 and infinity both print 2147483647.
TEST(MatrixDisplay, ElementsPrintTruncatedTowardZero)
{
    VEDUZ_USE_DEBUG_SWITCHES(true);
    LogCapture capture;
    const float inf = std::numeric_limits<float>::infinity();
    Make(2, 3, {1.9f, -2.7f, std::nanf(""), inf, -inf, 3e9f}).display("m");
    EXPECT_EQ(
        capture.Texts(kTag),
        (std::vector<std::string>{
            "[display      , 383] Matrix = m ", "[display      , 384] Shape : 2 x = 3",
            "[display      , 388] this->get(i, j) = 1", "[display      , 388] this->get(i, j) = -2",
            "[display      , 388] this->get(i, j) = 0",
            "[display      , 388] this->get(i, j) = 2147483647",
            "[display      , 388] this->get(i, j) = -2147483648",
            "[display      , 388] this->get(i, j) = 2147483647"}));
}

// The 2x2 matrix prints nothing, and of a null matrix's three lines the first is left, so that one
// does not depend on the debug switches.
TEST(MatrixDisplay, WithoutDebugLogOnlyTheEmptyLineIsWritten)
{
    VEDUZ_USE_DEBUG_SWITCHES(false);
    LogCapture capture;
    CMatrix(2, 2, 1.0f).display("m");
    CMatrix().display("e");
    EXPECT_EQ(capture.Texts(kTag),
              std::vector<std::string>{"[display      , 381]  THIS IS AN EMPTY MATRIX !!! "});
}

}  // namespace
