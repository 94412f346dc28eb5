// The evaluation's assignment solver against exhaustive search, and its
// choice among equally cheap assignments against scipy's.
#include "eval/MinCostAssignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace veduz_tools {
namespace {

// Least total over every way to pair min(rows, cols) rows with distinct columns.
double BruteForceMinimum(const std::vector<double>& cost, int rows, int cols)
{
    // Permutes the indices of the longer side and pairs the first entries with the shorter side in
    // order. That reaches every full pairing, some of them repeatedly when the sides differ. The
    // cost is factorial in the longer side: 7 by 7 already takes 5040 permutations for each
    // matrix.
    const bool wide = rows <= cols;
    const int small = wide ? rows : cols;
    const int large = wide ? cols : rows;
    std::vector<int> perm(static_cast<std::size_t>(large));
    // next_permutation visits all orders only when it starts from the sorted one, and the do-while
    // makes sure that this first order is tried as well.
    std::iota(perm.begin(), perm.end(), 0);
    double best = 1e300;
    do {
        double total = 0;
        for (int k = 0; k < small; ++k) {
            const int r = wide ? k : perm[k];
            const int c = wide ? perm[k] : k;
            // Costs are stored row by row, so the stride is the number of columns in both
            // orientations.
            total += cost[static_cast<std::size_t>(r) * cols + c];
        }
        best = std::min(best, total);
    } while (std::next_permutation(perm.begin(), perm.end()));
    return best;
}

struct Shape {
    int rows;
    int cols;
};

void PrintTo(const Shape& s, std::ostream* os)
{
    *os << s.rows << "x" << s.cols;
}

class MinCostAssignmentTest : public ::testing::TestWithParam<Shape> {};

TEST_P(MinCostAssignmentTest, FindsTheMinimumWithDistinctColumns)
{
    const int rows = GetParam().rows;
    const int cols = GetParam().cols;
    // The seed depends on the shape alone, so a failing trial comes back the same on each run. For
    // 4 by 6 it is 12345 + 130 = 12475.
    uint32_t state = 12345u + static_cast<uint32_t>(rows * 31 + cols);
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<double> cost(static_cast<std::size_t>(rows) * cols);
        // Small integers give many ties; negative values as in the scoring.
        for (double& c : cost) {
            state = state * 1664525u + 1013904223u;
            // Takes the top 8 bits, since the low bits of such a generator repeat quickly. The
            // conversion to int comes before the subtraction, giving whole numbers from -4 to 4.
            c = static_cast<double>(static_cast<int>(state >> 24) % 9) - 4.0;
        }
        const std::vector<int> pairs = SolveMinCostAssignment(cost, rows, cols);
        ASSERT_EQ(pairs.size(), static_cast<std::size_t>(rows));
        std::vector<bool> used(static_cast<std::size_t>(cols), false);
        double total = 0;
        int assigned = 0;
        for (int r = 0; r < rows; ++r) {
            // With more rows than columns some rows stay without a column, marked by a negative
            // entry.
            if (pairs[r] < 0) continue;
            // The bound has to be asserted before the entry is used as an index into the flags.
            ASSERT_LT(pairs[r], cols);
            ASSERT_FALSE(used[pairs[r]]) << "column used twice";
            used[pairs[r]] = true;
            total += cost[static_cast<std::size_t>(r) * cols + pairs[r]];
            ++assigned;
        }
        // Without this check a solver could skip pairs with a positive cost and come out below the
        // minimum over full pairings.
        EXPECT_EQ(assigned, std::min(rows, cols));
        // The totals are sums of small whole numbers, hence exact, whatever the order of adding.
        EXPECT_DOUBLE_EQ(total, BruteForceMinimum(cost, rows, cols));
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, MinCostAssignmentTest,
                         ::testing::Values(Shape{1, 1}, Shape{1, 5}, Shape{5, 1}, Shape{3, 3},
                                           Shape{4, 6}, Shape{6, 4}, Shape{7, 7}));

// A matrix of small integers -2..2 (many ties) from a seed, and the column
// scipy 1.10.1's linear_sum_assignment gives each row for it (-1: none).
struct TieCase {
    int rows;
    int cols;
    uint32_t seed;
    // One entry per row. It pins a particular choice among equally cheap assignments, which the
    // exhaustive search above cannot do as it knows just the least total.
    std::vector<int> scipy;
};

void PrintTo(const TieCase& c, std::ostream* os)
{
    *os << c.rows << "x" << c.cols << " seed " << c.seed;
}

std::vector<double> TieMatrix(const TieCase& c)
{
    // The generator and the range belong to the expected columns below: changing either gives
    // other matrices, and the recorded columns would no longer apply.
    uint32_t state = c.seed;
    std::vector<double> cost(static_cast<std::size_t>(c.rows) * c.cols);
    for (double& v : cost) {
        state = state * 1664525u + 1013904223u;
        // The subtraction is done in double; on the unsigned remainder it would wrap around for 0
        // and 1.
        v = static_cast<double>((state >> 24) % 5) - 2.0;
    }
    return cost;
}

class ScipyTieTest : public ::testing::TestWithParam<TieCase> {};

TEST_P(ScipyTieTest, EqualCostsGoToTheColumnsScipyChooses)
{
    const TieCase& c = GetParam();
    EXPECT_EQ(SolveMinCostAssignment(TieMatrix(c), c.rows, c.cols), c.scipy);
}

// Covers square, wide and tall matrices. In the 3 by 2 case, {1, -1, 0} means that row 0 takes
// column 1, row 2 takes column 0 and row 1 goes without.
INSTANTIATE_TEST_SUITE_P(Matrices, ScipyTieTest,
                         ::testing::Values(TieCase{1, 1, 1000u, {0}}, TieCase{2, 3, 8919u, {0, 2}},
                                           TieCase{3, 2, 16838u, {1, -1, 0}},
                                           TieCase{4, 4, 24757u, {1, 2, 3, 0}},
                                           TieCase{5, 7, 32676u, {0, 2, 3, 1, 4}},
                                           TieCase{7, 5, 40595u, {2, 4, 3, 1, -1, 0, -1}},
                                           TieCase{6, 6, 48514u, {3, 4, 0, 2, 5, 1}},
                                           TieCase{3, 8, 56433u, {1, 3, 7}},
                                           TieCase{8, 3, 64352u, {0, 1, -1, -1, -1, -1, 2, -1}},
                                           TieCase{5, 5, 72271u, {4, 0, 2, 3, 1}},
                                           TieCase{9, 9, 80190u, {0, 4, 3, 7, 6, 2, 1, 5, 8}},
                                           TieCase{4, 10, 88109u, {4, 2, 0, 5}}));

TEST(MinCostAssignmentTest, ConstantMatrixPairsRowKWithColumnK)
{
    // The same twelve equal costs are read first as 3 by 4 and then as 4 by 3. Any pairing would
    // be minimal, so this fixes the order in which ties are settled.
    EXPECT_EQ(SolveMinCostAssignment(std::vector<double>(12, 1.0), 3, 4),
              (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SolveMinCostAssignment(std::vector<double>(12, 1.0), 4, 3),
              (std::vector<int>{0, 1, 2, -1}));
}

TEST(MinCostAssignmentTest, EmptySideAssignsNothing)
{
    // There is still one entry per row when there are no columns, so callers can index the result
    // by row.
    EXPECT_EQ(SolveMinCostAssignment({}, 3, 0), std::vector<int>(3, -1));
    EXPECT_TRUE(SolveMinCostAssignment({}, 0, 4).empty());
}

}  // namespace
}  // namespace veduz_tools
