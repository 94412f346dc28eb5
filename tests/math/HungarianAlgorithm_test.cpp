/*
 * Tests HungarianAlgorithm, which pairs rows with columns at the least total cost, against
 * hand-made tables, a brute-force minimum and the reference plain_munkres::Search. Solve takes one
 * vector of costs per row, fills in one column index per row, -1 for a row left out, and returns
 * the total, or -1 for rejected input. The search can take another path when debug lines are off,
 * so both settings are compared with the plain search.
 */
#include "math/HungarianAlgorithm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "PlainMunkres.h"

namespace {

using Costs = std::vector<std::vector<double>>;
using veduz_test::LogCapture;
using ZQCF::HungarianAlgorithm;

const std::string kTag = "VRL.VeDuz.Hungarian";
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One cost table with the column expected for each row, -1 where a row gets none, and the total of
// the chosen costs.
struct SolveCase {
    const char* name;
    Costs costs;
    std::vector<int> assignment;
    double cost;
};

void PrintTo(const SolveCase& c, std::ostream* os)
{
    *os << c.name;
}

class HungarianSolve : public ::testing::TestWithParam<SolveCase> {};

// The seven old entries are more than any case has rows, so Solve must shrink the vector as well
// as overwrite it.
TEST_P(HungarianSolve, FindsTheExpectedAssignment)
{
    const SolveCase& c = GetParam();
    HungarianAlgorithm solver;
    std::vector<int> assignment = {42, 42, 42, 42, 42, 42, 42};
    EXPECT_DOUBLE_EQ(solver.Solve(c.costs, assignment), c.cost);
    EXPECT_EQ(assignment, c.assignment);
}

// In the wide case, giving each row in turn its cheapest free column costs 1 + 4 + 9 = 14, while
// the expected 3 + 4 + 3 is 10. The tall case has four rows for two columns, so two rows stay at
// -1. In the last case the first row sets the width to two, and the extra 0 in the second row is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, HungarianSolve,
    ::testing::Values(
        SolveCase{"Square", {{4, 1, 3}, {2, 0, 5}, {3, 2, 2}}, {1, 0, 2}, 5},
        SolveCase{"OneRow", {{5, 2, 7}}, {1}, 2},
        SolveCase{"OneColumn", {{5}, {2}, {7}}, {-1, 0, -1}, 2},
        SolveCase{"OneByOne", {{0.25}}, {0}, 0.25},
        SolveCase{"TiesTakeLowestColumn", {{1, 1}, {1, 1}}, {0, 1}, 2},
        SolveCase{"AllZeroRowStillGetsOneColumn", {{0, 0, 0}, {1, 0, 2}}, {0, 1}, 0},
        SolveCase{"AllZero", {{0, 0}, {0, 0}, {0, 0}}, {0, 1, -1}, 0},
        SolveCase{
            "WideNeedsAugmentingPath", {{1, 2, 3, 4}, {2, 4, 6, 8}, {3, 6, 9, 12}}, {2, 1, 0}, 10},
        SolveCase{"TallLeavesCostlyRows", {{9, 9}, {1, 5}, {2, 1}, {7, 0.5}}, {-1, 0, -1, 1}, 1.5},
        SolveCase{"IouLike",
                  {{0.1, 1, 1, 1}, {1, 1, 0.3, 1}, {1, 0.2, 1, 1}, {1, 1, 1, 1}, {1, 1, 0.9, 0.05}},
                  {0, 2, 1, -1, 3},
                  0.65},
        SolveCase{"RowsLongerThanTheFirstAreCut", {{3, 1}, {1, 3, 0}}, {1, 0}, 2}),
    [](const ::testing::TestParamInfo<SolveCase>& param) { return param.param.name; });

// Smallest total over every way of pairing min(rows, cols) rows and columns.
double BruteForceMinimum(const Costs& costs)
{
    const int rows = static_cast<int>(costs.size());
    const int cols = static_cast<int>(costs[0].size());
    // The shorter side is paired in full, so its entries pick partners from the longer one.
    const bool byRow = rows <= cols;
    const int small = byRow ? rows : cols;
    const int large = byRow ? cols : rows;
    std::vector<int> order(large);
    for (int k = 0; k < large; ++k) {
        order[k] = k;
    }
    double best = std::numeric_limits<double>::infinity();
    // Goes through every ordering of the longer side and uses its first small entries. order has
    // to start sorted, because std::next_permutation stops after the last ordering and would miss
    // those before its start. Six entries make 720 rounds.
    do {
        double total = 0.0;
        for (int k = 0; k < small; ++k) {
            total += byRow ? costs[k][order[k]] : costs[order[k]][k];
        }
        best = std::min(best, total);
    } while (std::next_permutation(order.begin(), order.end()));
    return best;
}

// Checks each result two ways: the assignment must be a valid pairing whose costs add up to the
// returned value, and that value must be the true minimum.
TEST(HungarianOptimality, MatchesBruteForceOnRandomRectangularMatrices)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> size(1, 6);
    std::uniform_int_distribution<int> level(0, 4);
    HungarianAlgorithm solver;
    for (int trial = 0; trial < 300; ++trial) {
        const int rows = size(rng);
        const int cols = size(rng);
        Costs costs(rows, std::vector<double>(cols));
        for (auto& r : costs) {
            for (double& v : r) {
                // Coarse levels give many ties and zeros.
                v = trial % 2 == 0 ? level(rng) * 0.25 : std::generate_canonical<double, 53>(rng);
            }
        }
        std::vector<int> assignment;
        const double cost = solver.Solve(costs, assignment);
        ASSERT_EQ(assignment.size(), static_cast<std::size_t>(rows));
        std::vector<bool> used(cols, false);
        double total = 0.0;
        int assigned = 0;
        for (int r = 0; r < rows; ++r) {
            const int c = assignment[r];
            // A row has no column when there are more rows than columns.
            if (c < 0) {
                continue;
            }
            ASSERT_LT(c, cols);
            ASSERT_FALSE(used[c]) << "column used twice in trial " << trial;
            used[c] = true;
            total += costs[r][c];
            ++assigned;
        }
        // Makes sure that the shorter side is paired in full, not just that no column repeats.
        EXPECT_EQ(assigned, std::min(rows, cols)) << trial;
        // Exact equality relies on Solve's sum rounding like the row-by-row sum above. The brute
        // force adds in column order for tall tables, so the next check leaves room for rounding.
        EXPECT_EQ(cost, total) << trial;
        EXPECT_NEAR(cost, BruteForceMinimum(costs), 1e-12) << trial;
    }
}

// Costs of coarse levels (many ties and zeros, some negative zeros) and of
// IoU-like values.
std::vector<std::vector<double>> RandomCosts(std::mt19937& rng, int rows, int cols, int kind)
{
    std::uniform_int_distribution<int> level(0, 5);
    std::vector<std::vector<double>> costs(rows, std::vector<double>(cols));
    for (auto& r : costs) {
        for (double& v : r) {
            const int l = level(rng);
            // Kind 0 gives steps of 0.5 from 0 to 2 and turns level 5 into -0.0, which compares
            // equal to 0 and so does not count as negative. Otherwise about half of the entries
            // become 1 and the rest are drawn from [0, 1).
            if (kind == 0) {
                v = l == 5 ? -0.0 : l * 0.5;
            } else {
                v = l < 3 ? 1.0 : std::generate_canonical<double, 53>(rng);
            }
        }
    }
    return costs;
}

TEST(HungarianDebugLines, SameStepsAndAssignmentAsThePlainSearch)
{
    VEDUZ_USE_DEBUG_SWITCHES(true);
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> size(1, 12);
    HungarianAlgorithm solver;
    for (int trial = 0; trial < 400; ++trial) {
        const auto costs = RandomCosts(rng, size(rng), size(rng), trial % 2);
        const plain_munkres::Result expected = plain_munkres::Search(costs).Run();
        std::vector<int> assignment;
        // Opened anew in each trial, after the plain search has run, so that the texts belong to
        // one Solve call.
        LogCapture capture;
        const double cost = solver.Solve(costs, assignment);
        std::vector<std::string> steps;
        for (const std::string& text : capture.Texts(kTag)) {
            // Cuts the function name out of the prefix: in "[Step2b       , 276] enter" the first
            // space or comma is at position 7, so six characters from position 1 give Step2b.
            // Names such as BuildAssignme are not steps and are passed over.
            const std::string name = text.substr(1, text.find_first_of(" ,") - 1);
            if (name.rfind("Step", 0) == 0) {
                steps.push_back(name);
            }
        }
        ASSERT_EQ(steps, expected.steps) << trial;
        ASSERT_EQ(assignment, expected.assignment) << trial;
        ASSERT_EQ(cost, expected.cost) << trial;
    }
}

// With debug logging off a search that the initial stars complete takes a
// direct path; every search still ends as the plain one does. The last
// trials have the sizes of a crowded scene.
TEST(HungarianWithoutDebugLines, SameAssignmentAndCostAsThePlainSearch)
{
    VEDUZ_USE_DEBUG_SWITCHES(false);
    std::mt19937 rng(29);
    std::uniform_int_distribution<int> size(1, 12);
    std::uniform_int_distribution<int> crowdedSize(13, 40);
    HungarianAlgorithm solver;
    // A single step in the plain search means that the initial stars already completed it. The two
    // flags make the test fail if the random trials reach just one of the two paths.
    bool initialStarsFinished = false;
    bool furtherStepsRan = false;
    for (int trial = 0; trial < 460; ++trial) {
        // The first 400 trials have sides of 1 to 12, the last 60 sides of 13 to 40.
        auto& sizeOf = trial < 400 ? size : crowdedSize;
        const auto costs = RandomCosts(rng, sizeOf(rng), sizeOf(rng), trial % 2);
        const plain_munkres::Result expected = plain_munkres::Search(costs).Run();
        (expected.steps.size() == 1 ? initialStarsFinished : furtherStepsRan) = true;
        std::vector<int> assignment = {7};
        const double cost = solver.Solve(costs, assignment);
        ASSERT_EQ(assignment, expected.assignment) << trial;
        ASSERT_EQ(cost, expected.cost) << trial;
    }
    EXPECT_TRUE(initialStarsFinished && furtherStepsRan) << "the trials cover both ends";
}

// One solver goes from a 4x4 table to a 3x1 one, so working data left over from the larger search
// would show in the second result.
TEST(HungarianSolve, SecondCallDoesNotDependOnTheFirst)
{
    HungarianAlgorithm solver;
    std::vector<int> first;
    std::vector<int> second;
    solver.Solve({{1, 2, 3, 4}, {2, 4, 6, 8}, {3, 6, 9, 12}, {1, 1, 1, 1}}, first);
    EXPECT_DOUBLE_EQ(solver.Solve({{5}, {2}, {7}}, second), 2.0);
    EXPECT_EQ(second, (std::vector<int>{-1, 0, -1}));
}

// Costs that Solve must refuse, with the log lines expected in order; an empty list means a silent
// refusal.
struct RejectCase {
    const char* name;
    Costs costs;
    std::vector<std::string> lines;
};

void PrintTo(const RejectCase& c, std::ostream* os)
{
    *os << c.name;
}

class HungarianReject : public ::testing::TestWithParam<RejectCase> {};

// The vector keeps its old 7 and 8, so a caller learns of the refusal from the returned -1 and not
// from the assignment.
TEST_P(HungarianReject, ReturnsMinusOneLeavingTheOutputAlone)
{
    const RejectCase& c = GetParam();
    HungarianAlgorithm solver;
    std::vector<int> assignment = {7, 8};
    LogCapture capture;
    EXPECT_EQ(solver.Solve(c.costs, assignment), -1.0);
    EXPECT_EQ(assignment, (std::vector<int>{7, 8}));
    EXPECT_EQ(capture.Texts(kTag), c.lines);
}

// A refused value gives two lines: the reason from AssignmentOptimal, then this report from Solve.
const std::string kFailed = "[Solve        ,  45]  func[AssignmentOptimal] failed. ret[-1]";
const std::string kNegative = "[AssignmentOpt, 114] All matrix elements have to be non-negative.";
const std::string kNotFinite = "[AssignmentOpt, 118] All matrix elements have to be finite.";

// Minus infinity is reported as negative, not as non-finite. NaN compares false with every number,
// so a test for costs below zero lets it by and the check for finite costs has to catch it. An
// empty first row means zero columns and is refused silently, like a table without rows. A short
// row is refused by Solve itself, without kFailed.
INSTANTIATE_TEST_SUITE_P(
    Cases, HungarianReject,
    ::testing::Values(
        RejectCase{"NoRows", {}, {}}, RejectCase{"EmptyFirstRow", {{}, {1.0}}, {}},
        RejectCase{"Negative", {{1, -0.5}, {0, 1}}, {kNegative, kFailed}},
        RejectCase{"MinusInfinity", {{1, 2}, {-kInf, 1}}, {kNegative, kFailed}},
        RejectCase{"NaN", {{1, kNaN}, {0, 1}}, {kNotFinite, kFailed}},
        RejectCase{"Infinity", {{kInf, 1}, {0, 1}}, {kNotFinite, kFailed}},
        // Rows are scanned two at a time, an odd last row alone.
        RejectCase{"InfinityInTheSecondOfTwoRows",
                   {{1, 2, 3}, {0, 1, kInf}, {2, 0, 1}},
                   {kNotFinite, kFailed}},
        RejectCase{
            "NaNInTheOddLastRow", {{1, 2, 3}, {0, 1, 2}, {2, 0, kNaN}}, {kNotFinite, kFailed}},
        RejectCase{
            "NegativeInTheOddLastRow", {{1, 2, 3}, {0, 1, 2}, {2, -1, 0}}, {kNegative, kFailed}},
        RejectCase{"ShortRow",
                   {{1, 2, 3}, {1, 2}},
                   {"[Solve        ,  40] row[1] holds 2 costs, fewer than nOfColumns[3]"}}),
    [](const ::testing::TestParamInfo<RejectCase>& param) { return param.param.name; });

// A search over NaN costs would never end; the test's timeout catches a hang.
TEST(HungarianReject, AllNaNMatrixReturnsAtOnce)
{
    HungarianAlgorithm solver;
    std::vector<int> assignment;
    EXPECT_EQ(solver.Solve(Costs(15, std::vector<double>(15, kNaN)), assignment), -1.0);
    EXPECT_TRUE(assignment.empty());
}

// Reductions of costs near the largest double overflow in covered rows.
TEST(HungarianSolve, CostsNearTheLargestDoubleStillFinish)
{
    // Three pairings of the first table total big, so the expected {2, 1, 0} also fixes which of
    // them is chosen. In the second table either pairing adds big twice, and the sum overflows to
    // infinity although each cost is finite.
    const double big = std::numeric_limits<double>::max();
    HungarianAlgorithm solver;
    std::vector<int> assignment;
    EXPECT_EQ(solver.Solve({{0, big, big}, {big, 0, big}, {0, 0, big}}, assignment), big);
    EXPECT_EQ(assignment, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(solver.Solve({{big, big}, {big, big}}, assignment), kInf);
    EXPECT_EQ(assignment, (std::vector<int>{0, 1}));
}

// -1 * -1 gives a positive count of 1, so the signs of the sides must be checked and not just
// their product. Unlike the vector given to Solve, the outputs here do not keep their old values:
// the first entry ends as -1 and the cost as 0.
TEST(HungarianAssignmentOptimal, InvalidSizesAndPointers)
{
    HungarianAlgorithm solver;
    int assignment[2] = {5, 5};
    double cost = 9.0;
    const double costs[2] = {1.0, 2.0};
    LogCapture capture;
    EXPECT_EQ(solver.AssignmentOptimal(assignment, &cost, costs, 2, 0), -1);
    EXPECT_EQ(solver.AssignmentOptimal(assignment, &cost, costs, -1, -1), -1);
    EXPECT_EQ(solver.AssignmentOptimal(nullptr, &cost, costs, 2, 1), -1);
    EXPECT_EQ(assignment[0], -1);
    EXPECT_EQ(cost, 0.0);
    EXPECT_EQ(capture.Texts(kTag),
              (std::vector<std::string>{
                  "[AssignmentOpt,  89] nOfElements[0] not Valid. nOfRows[2] nOfColumns[0]",
                  "[AssignmentOpt,  89] nOfElements[1] not Valid. nOfRows[-1] nOfColumns[-1]",
                  "[AssignmentOpt,  64] null argument"}));
}

// Subtracting the row minima gives {3, 0, 2}, {2, 0, 5}, {1, 0, 0}, where at most two zeros lie in
// separate rows and columns. Two Step5 rounds make the missing zero, Step4 adds the third pair,
// and the last Step2b finds all three columns covered, which ends the search.
TEST(HungarianDebugLines, StepsAreLoggedInTheOrderTheyRun)
{
    VEDUZ_USE_DEBUG_SWITCHES(true);
    HungarianAlgorithm solver;
    std::vector<int> assignment;
    LogCapture capture;
    solver.Solve({{4, 1, 3}, {2, 0, 5}, {3, 2, 2}}, assignment);
    EXPECT_EQ(
        capture.Texts(kTag),
        (std::vector<std::string>{"[AssignmentOpt,  61] enter", "[Step2b       , 276] enter",
                                  "[Step3        , 307] enter", "[Step5        , 427] enter",
                                  "[Step3        , 307] enter", "[Step5        , 427] enter",
                                  "[Step3        , 307] enter", "[Step4        , 360] enter",
                                  "[Step2a       , 248] enter", "[Step2b       , 276] enter",
                                  "[BuildAssignme, 215] enter", "[ComputeAssign, 234] enter"}));
}

// With the row minima subtracted each cost is 0, so the initial stars pair both rows and the first
// Step2b leads straight to building the assignment.
TEST(HungarianDebugLines, InitialStarsCanFinishAtOnce)
{
    VEDUZ_USE_DEBUG_SWITCHES(true);
    HungarianAlgorithm solver;
    std::vector<int> assignment;
    LogCapture capture;
    solver.Solve({{1, 1}, {1, 1}}, assignment);
    EXPECT_EQ(
        capture.Texts(kTag),
        (std::vector<std::string>{"[AssignmentOpt,  61] enter", "[Step2b       , 276] enter",
                                  "[BuildAssignme, 215] enter", "[ComputeAssign, 234] enter"}));
}

}  // namespace
