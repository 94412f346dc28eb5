#include "math/HungarianAlgorithm.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "diag/Logger.h"

namespace ZQCF {

namespace {

const char* const kTag = "Hungarian";

// Two doubles a lane each, on x86-64 and arm64 alike.
using DoublePair = double __attribute__((vector_size(16)));

DoublePair LoadPair(const double* from)
{
    DoublePair pair;
    std::memcpy(&pair, from, sizeof pair);
    return pair;
}

// minima[r] = the smallest cost of row r of the column-major costs, each row
// meeting its costs in ascending column order as value < minimum ? value :
// minimum. Returns the sum of value - value over every cost: +0 exactly when
// every cost is finite. Two rows at a time, each lane doing what one row
// alone would.
double RowMinima(const double* costs, int rows, int columns, double* minima)
{
    const auto stride = static_cast<std::size_t>(rows);
    DoublePair pairProbe = {0.0, 0.0};
    int r = 0;
    for (; r + 2 <= rows; r += 2) {
        const double* entry = costs + r;
        DoublePair minimum = LoadPair(entry);
        pairProbe += minimum - minimum;
        for (int c = 1; c < columns; ++c) {
            entry += stride;
            const DoublePair value = LoadPair(entry);
            pairProbe += value - value;
            minimum = value < minimum ? value : minimum;
        }
        std::memcpy(minima + r, &minimum, sizeof minimum);
    }
    double probe = pairProbe[0] + pairProbe[1];
    for (; r < rows; ++r) {
        const double* entry = costs + r;
        double minimum = *entry;
        probe = probe + (minimum - minimum);
        for (int c = 1; c < columns; ++c) {
            entry += stride;
            const double value = *entry;
            probe = probe + (value - value);
            minimum = value < minimum ? value : minimum;
        }
        minima[r] = minimum;
    }
    return probe;
}

}  // namespace

double HungarianAlgorithm::Solve(const std::vector<std::vector<double>>& costs,
                                 std::vector<int>& assignment)
{
    const char* const kFunc = "Solve";
    if (costs.empty() || costs.front().empty()) {
        return -1.0;
    }
    const std::size_t rowCount = costs.size();
    const std::size_t columnCount = costs.front().size();
    if (rowCount > static_cast<std::size_t>(INT_MAX) / columnCount) {
        VRL_LOGE("cost matrix of %zu x %zu is too large", 38, rowCount, columnCount);
        return -1.0;
    }
    const int rows = static_cast<int>(rowCount);
    const int columns = static_cast<int>(columnCount);
    for (int r = 0; r < rows; ++r) {
        if (costs[r].size() < columnCount) {
            VRL_LOGE("row[%d] holds %zu costs, fewer than nOfColumns[%d]", 40, r, costs[r].size(),
                     columns);
            return -1.0;
        }
    }
    inputCosts.resize(rowCount * columnCount);
    rowAssignment.resize(rowCount);
    for (std::size_t r = 0; r < rowCount; ++r) {
        const double* source = costs[r].data();
        for (std::size_t c = 0; c < columnCount; ++c) {
            inputCosts[r + rowCount * c] = source[c];
        }
    }
    double cost = 0.0;
    if (AssignmentOptimal(rowAssignment.data(), &cost, inputCosts.data(), rows, columns) != 0) {
        VRL_LOGE(" func[AssignmentOptimal] failed. ret[%d]", 45, -1);
        return -1.0;
    }
    assignment.assign(rowAssignment.begin(), rowAssignment.end());
    return cost;
}

int HungarianAlgorithm::AssignmentOptimal(int* assignment, double* cost, const double* costs,
                                          int rows, int columns)
{
    const char* const kFunc = "AssignmentOptimal";
    VRL_LOGD("enter", 61);
    if (assignment == nullptr || cost == nullptr || costs == nullptr) {
        VRL_LOGE("null argument", 64);
        return -1;
    }
    const long long elements = static_cast<long long>(rows) * columns;
    *cost = 0.0;
    for (int r = 0; r < rows; ++r) {
        assignment[r] = -1;
    }
    if (rows < 1 || columns < 1 || elements > INT_MAX) {
        const int shown = elements > INT_MAX ? INT_MAX : static_cast<int>(elements);
        VRL_LOGE("nOfElements[%d] not Valid. nOfRows[%d] nOfColumns[%d]", 89, shown, rows, columns);
        return -1;
    }
    nOfRows = rows;
    nOfColumns = columns;
    // The direct search logs no step, so it stands in only while debug
    // logging is off. When it ends without a star in every row, the costs
    // are valid, and its stars and row minima are those that
    // StarInitialZerosByRow would find.
    bool starsKnown = false;
    if (rows <= columns && !VRL::DebugLogOn()) {
        const InitialStars stars = SolveByInitialStars(assignment, costs);
        if (stars == InitialStars::Complete) {
            ComputeAssignmentCost(assignment, cost, costs);
            return 0;
        }
        starsKnown = stars == InitialStars::Incomplete;
    }
    const auto count = static_cast<std::size_t>(elements);
    starColumnOfRow.assign(static_cast<std::size_t>(rows), -1);
    starRowOfColumn.assign(static_cast<std::size_t>(columns), -1);
    primeColumnOfRow.assign(static_cast<std::size_t>(rows), -1);
    rowCovered.assign(static_cast<std::size_t>(rows), 0);

    if (starsKnown) {
        starGoal = rows;
        TakeInitialStars(assignment, costs);
    } else {
        work.assign(costs, costs + count);
        if (!ValidCosts(costs, count)) {
            return -1;
        }
        colCovered.assign(static_cast<std::size_t>(columns), 0);
        rowShift.resize(static_cast<std::size_t>(rows));
        if (rows <= columns) {
            starGoal = rows;
            StarInitialZerosByRow();
        } else {
            starGoal = columns;
            StarInitialZerosByColumn();
        }
    }

    Next next = Next::Step2b;
    while (next != Next::Done && next != Next::Failed) {
        switch (next) {
            case Next::Step2a:
                next = Step2a();
                break;
            case Next::Step2b:
                next = Step2b(assignment);
                break;
            case Next::Step3:
                next = Step3();
                break;
            case Next::Step4:
                next = Step4();
                break;
            case Next::Step5:
                next = Step5();
                break;
            default:
                next = Next::Failed;
                break;
        }
    }
    if (next == Next::Failed) {
        for (int r = 0; r < rows; ++r) {
            assignment[r] = -1;
        }
        return -1;
    }
    ComputeAssignmentCost(assignment, cost, costs);
    return 0;
}

bool HungarianAlgorithm::ValidCosts(const double* costs, std::size_t count)
{
    // One branch-free pass for the common case; the failing entry, first in
    // index order, is looked up only when there is one. Its messages carry
    // the name of its caller.
    const char* const kFunc = "AssignmentOptimal";
    bool allValid = true;
    for (std::size_t k = 0; k < count; ++k) {
        allValid = allValid & (costs[k] >= 0.0) & (costs[k] <= DBL_MAX);
    }
    if (allValid) {
        return true;
    }
    for (std::size_t k = 0; k < count; ++k) {
        if (costs[k] < 0.0) {
            VRL_LOGE("All matrix elements have to be non-negative.", 114);
            return false;
        }
        if (!std::isfinite(costs[k])) {
            VRL_LOGE("All matrix elements have to be finite.", 118);
            return false;
        }
    }
    return false;
}

HungarianAlgorithm::InitialStars HungarianAlgorithm::SolveByInitialStars(int* assignment,
                                                                         const double* costs)
{
    // The row minima as StarInitialZerosByRow takes them, with the check of
    // ValidCosts folded in: once every cost is finite, the costs are
    // non-negative exactly when every row minimum is.
    const std::size_t stride = static_cast<std::size_t>(nOfRows);
    rowShift.resize(stride);
    const double* const shift = rowShift.data();
    bool allValid = RowMinima(costs, nOfRows, nOfColumns, rowShift.data()) == 0.0;
    for (int r = 0; r < nOfRows; ++r) {
        allValid = allValid && shift[r] >= 0.0;
    }
    if (!allValid) {
        return InitialStars::Invalid;
    }
    // The stars of StarInitialZerosByRow, each reduced cost formed as it is
    // tested; with a star in every row Step2b finds the search complete.
    colCovered.assign(static_cast<std::size_t>(nOfColumns), 0);
    unsigned char* const covered = colCovered.data();
    bool complete = true;
    for (int r = 0; r < nOfRows; ++r) {
        const double minimum = shift[r];
        const double* entry = costs + r;
        int star = 0;
        while (star < nOfColumns &&
               (covered[star] || !(std::fabs(*entry - minimum) < DBL_EPSILON))) {
            ++star;
            entry += stride;
        }
        if (star == nOfColumns) {
            complete = false;
            continue;
        }
        covered[star] = 1;
        assignment[r] = star;
    }
    return complete ? InitialStars::Complete : InitialStars::Incomplete;
}

void HungarianAlgorithm::TakeInitialStars(int* assignment, const double* costs)
{
    // The reduced costs as StarInitialZerosByRow forms them.
    const std::size_t stride = static_cast<std::size_t>(nOfRows);
    work.resize(stride * static_cast<std::size_t>(nOfColumns));
    for (int c = 0; c < nOfColumns; ++c) {
        const double* from = costs + stride * c;
        double* column = work.data() + stride * c;
        for (int r = 0; r < nOfRows; ++r) {
            column[r] = from[r] - rowShift[r];
        }
    }
    // colCovered already marks the stars' columns.
    for (int r = 0; r < nOfRows; ++r) {
        if (assignment[r] >= 0) {
            Star(r, assignment[r]);
        }
        assignment[r] = -1;
    }
}

void HungarianAlgorithm::StarInitialZerosByRow()
{
    const std::size_t stride = static_cast<std::size_t>(nOfRows);
    RowMinima(work.data(), nOfRows, nOfColumns, rowShift.data());
    for (int c = 0; c < nOfColumns; ++c) {
        double* column = work.data() + stride * c;
        for (int r = 0; r < nOfRows; ++r) {
            column[r] -= rowShift[r];
        }
    }
    for (int r = 0; r < nOfRows; ++r) {
        for (int c = 0; c < nOfColumns; ++c) {
            if (!colCovered[c] && IsZero(r, c)) {
                Star(r, c);
                colCovered[c] = 1;
                break;
            }
        }
    }
}

void HungarianAlgorithm::StarInitialZerosByColumn()
{
    for (int c = 0; c < nOfColumns; ++c) {
        double* column = work.data() + static_cast<std::size_t>(nOfRows) * c;
        double minimum = column[0];
        for (int r = 1; r < nOfRows; ++r) {
            if (column[r] < minimum) {
                minimum = column[r];
            }
        }
        for (int r = 0; r < nOfRows; ++r) {
            column[r] -= minimum;
        }
    }
    for (int c = 0; c < nOfColumns; ++c) {
        for (int r = 0; r < nOfRows; ++r) {
            if (IsZero(r, c) && !rowCovered[r]) {
                Star(r, c);
                colCovered[c] = 1;
                rowCovered[r] = 1;
                break;
            }
        }
    }
    for (int r = 0; r < nOfRows; ++r) {
        rowCovered[r] = 0;
    }
}

HungarianAlgorithm::Next HungarianAlgorithm::Step2a()
{
    const char* const kFunc = "Step2a";
    VRL_LOGD("enter", 248);
    for (int c = 0; c < nOfColumns; ++c) {
        if (starRowOfColumn[c] >= 0) {
            colCovered[c] = 1;
        }
    }
    return Next::Step2b;
}

HungarianAlgorithm::Next HungarianAlgorithm::Step2b(int* assignment)
{
    const char* const kFunc = "Step2b";
    VRL_LOGD("enter", 276);
    int covered = 0;
    for (int c = 0; c < nOfColumns; ++c) {
        covered += colCovered[c] ? 1 : 0;
    }
    if (covered == starGoal) {
        BuildAssignmentVector(assignment);
        return Next::Done;
    }
    return Next::Step3;
}

HungarianAlgorithm::Next HungarianAlgorithm::Step3()
{
    const char* const kFunc = "Step3";
    VRL_LOGD("enter", 307);
    const std::size_t stride = static_cast<std::size_t>(nOfRows);
    bool found = true;
    while (found) {
        found = false;
        for (int c = 0; c < nOfColumns; ++c) {
            if (colCovered[c]) {
                continue;
            }
            const double* column = work.data() + stride * c;
            for (int r = 0; r < nOfRows; ++r) {
                if (rowCovered[r] || !(std::fabs(column[r]) < DBL_EPSILON)) {
                    continue;
                }
                primeColumnOfRow[r] = c;
                const int starCol = starColumnOfRow[r];
                if (starCol < 0) {
                    primeRow = r;
                    primeCol = c;
                    return Next::Step4;
                }
                rowCovered[r] = 1;
                colCovered[starCol] = 0;
                found = true;
                break;
            }
        }
    }
    return Next::Step5;
}

HungarianAlgorithm::Next HungarianAlgorithm::Step4()
{
    const char* const kFunc = "Step4";
    VRL_LOGD("enter", 360);
    // Along the path from the new prime: each prime becomes a star, and the
    // star it meets in its column gives way to the prime in that star's row.
    // The path meets every column once, so the stars still to be looked up
    // are the ones from before.
    int row = primeRow;
    int c = primeCol;
    for (;;) {
        const int starRow = starRowOfColumn[c];
        Star(row, c);
        if (starRow < 0) {
            break;
        }
        // A starred zero's row always holds a primed zero here; without one
        // the path cannot continue.
        const int primeC = primeColumnOfRow[starRow];
        if (primeC < 0) {
            VRL_LOGE("no primed zero in row[%d]", 392, starRow);
            return Next::Failed;
        }
        row = starRow;
        c = primeC;
    }
    primeColumnOfRow.assign(primeColumnOfRow.size(), -1);
    rowCovered.assign(rowCovered.size(), 0);
    return Next::Step2a;
}

HungarianAlgorithm::Next HungarianAlgorithm::Step5()
{
    const char* const kFunc = "Step5";
    VRL_LOGD("enter", 427);
    const std::size_t stride = static_cast<std::size_t>(nOfRows);
    // Branch-free scans, column by column. The smallest uncovered value does
    // not depend on the scan order, and it is at least the zero tolerance
    // because Step3 left no uncovered zero.
    for (int r = 0; r < nOfRows; ++r) {
        rowShift[r] = rowCovered[r] ? std::numeric_limits<double>::infinity() : 0.0;
    }
    double h = DBL_MAX;
    bool anyFinite = false;
    for (int c = 0; c < nOfColumns; ++c) {
        if (colCovered[c]) {
            continue;
        }
        const double* column = work.data() + stride * c;
        for (int r = 0; r < nOfRows; ++r) {
            const double value = column[r] + rowShift[r];
            anyFinite = anyFinite || value <= DBL_MAX;
            h = value < h ? value : h;
        }
    }
    // Costs near the largest double can overflow while being reduced; with no
    // finite uncovered cost left no further zero can appear.
    if (!anyFinite) {
        VRL_LOGE("no finite uncovered cost left", 445);
        return Next::Failed;
    }
    // h is added to every covered row, then subtracted from every uncovered
    // column. Adding 0.0 to the other rows changes at most the sign of a
    // zero, which no zero test or minimum sees.
    for (int r = 0; r < nOfRows; ++r) {
        rowShift[r] = rowCovered[r] ? h : 0.0;
    }
    for (int c = 0; c < nOfColumns; ++c) {
        double* column = work.data() + stride * c;
        if (colCovered[c]) {
            for (int r = 0; r < nOfRows; ++r) {
                column[r] = column[r] + rowShift[r];
            }
        } else {
            for (int r = 0; r < nOfRows; ++r) {
                column[r] = (column[r] + rowShift[r]) - h;
            }
        }
    }
    return Next::Step3;
}

void HungarianAlgorithm::BuildAssignmentVector(int* assignment)
{
    const char* const kFunc = "BuildAssignmentVector";
    VRL_LOGD("enter", 215);
    for (int r = 0; r < nOfRows; ++r) {
        if (starColumnOfRow[r] >= 0) {
            assignment[r] = starColumnOfRow[r];
        }
    }
}

void HungarianAlgorithm::ComputeAssignmentCost(const int* assignment, double* cost,
                                               const double* costs) const
{
    const char* const kFunc = "ComputeAssignmentCost";
    VRL_LOGD("enter", 234);
    double total = 0.0;
    for (int r = 0; r < nOfRows; ++r) {
        const int c = assignment[r];
        if (c >= 0) {
            total += costs[r + static_cast<std::size_t>(nOfRows) * c];
        }
    }
    *cost = total;
}

bool HungarianAlgorithm::IsZero(int r, int c) const
{
    return std::fabs(work[r + static_cast<std::size_t>(nOfRows) * c]) < DBL_EPSILON;
}

void HungarianAlgorithm::Star(int r, int c)
{
    starColumnOfRow[r] = c;
    starRowOfColumn[c] = r;
}

}  // namespace ZQCF
