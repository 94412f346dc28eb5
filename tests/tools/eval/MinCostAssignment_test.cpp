// The evaluation's assignment solver against exhaustive search.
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
    const bool wide = rows <= cols;
    const int small = wide ? rows : cols;
    const int large = wide ? cols : rows;
    std::vector<int> perm(static_cast<std::size_t>(large));
    std::iota(perm.begin(), perm.end(), 0);
    double best = 1e300;
    do {
        double total = 0;
        for (int k = 0; k < small; ++k) {
            const int r = wide ? k : perm[k];
            const int c = wide ? perm[k] : k;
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
    uint32_t state = 12345u + static_cast<uint32_t>(rows * 31 + cols);
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<double> cost(static_cast<std::size_t>(rows) * cols);
        // Small integers give many ties; negative values as in the scoring.
        for (double& c : cost) {
            state = state * 1664525u + 1013904223u;
            c = static_cast<double>(static_cast<int>(state >> 24) % 9) - 4.0;
        }
        const std::vector<int> pairs = SolveMinCostAssignment(cost, rows, cols);
        ASSERT_EQ(pairs.size(), static_cast<std::size_t>(rows));
        std::vector<bool> used(static_cast<std::size_t>(cols), false);
        double total = 0;
        int assigned = 0;
        for (int r = 0; r < rows; ++r) {
            if (pairs[r] < 0) continue;
            ASSERT_LT(pairs[r], cols);
            ASSERT_FALSE(used[pairs[r]]) << "column used twice";
            used[pairs[r]] = true;
            total += cost[static_cast<std::size_t>(r) * cols + pairs[r]];
            ++assigned;
        }
        EXPECT_EQ(assigned, std::min(rows, cols));
        EXPECT_DOUBLE_EQ(total, BruteForceMinimum(cost, rows, cols));
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, MinCostAssignmentTest,
                         ::testing::Values(Shape{1, 1}, Shape{1, 5}, Shape{5, 1}, Shape{3, 3},
                                           Shape{4, 6}, Shape{6, 4}, Shape{7, 7}));

TEST(MinCostAssignmentTest, EmptySideAssignsNothing)
{
    EXPECT_EQ(SolveMinCostAssignment({}, 3, 0), std::vector<int>(3, -1));
    EXPECT_TRUE(SolveMinCostAssignment({}, 0, 4).empty());
}

}  // namespace
}  // namespace veduz_tools
