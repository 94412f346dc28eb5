#include "eval/MinCostAssignment.h"

#include <limits>

namespace veduz_tools {
namespace {

// Shortest augmenting paths with row and column potentials, for
// rows <= cols. Adds one row at a time and augments along the cheapest
// reduced-cost path; O(rows^2 * cols).
std::vector<int> SolveWide(const std::vector<double>& cost, int rows, int cols)
{
    const double kInf = std::numeric_limits<double>::infinity();
    // Index 0 of the column arrays is a virtual column that holds the row
    // being added.
    std::vector<double> rowPotential(rows + 1, 0.0);
    std::vector<double> colPotential(cols + 1, 0.0);
    std::vector<int> rowOfCol(cols + 1, 0);  // 1-based row, 0 = free
    std::vector<int> previousCol(cols + 1, 0);
    for (int r = 1; r <= rows; ++r) {
        rowOfCol[0] = r;
        int col = 0;
        std::vector<double> slack(cols + 1, kInf);
        std::vector<char> visited(cols + 1, 0);
        do {
            visited[col] = 1;
            const int row = rowOfCol[col];
            double delta = kInf;
            int nextCol = 0;
            for (int c = 1; c <= cols; ++c) {
                if (visited[c]) continue;
                const double reduced = cost[static_cast<std::size_t>(row - 1) * cols + (c - 1)] -
                                       rowPotential[row] - colPotential[c];
                if (reduced < slack[c]) {
                    slack[c] = reduced;
                    previousCol[c] = col;
                }
                if (slack[c] < delta) {
                    delta = slack[c];
                    nextCol = c;
                }
            }
            for (int c = 0; c <= cols; ++c) {
                if (visited[c]) {
                    rowPotential[rowOfCol[c]] += delta;
                    colPotential[c] -= delta;
                } else {
                    slack[c] -= delta;
                }
            }
            col = nextCol;
        } while (rowOfCol[col] != 0);
        // Flip the path back to the virtual column.
        while (col != 0) {
            const int from = previousCol[col];
            rowOfCol[col] = rowOfCol[from];
            col = from;
        }
    }
    std::vector<int> assignment(rows, -1);
    for (int c = 1; c <= cols; ++c) {
        if (rowOfCol[c] != 0) assignment[rowOfCol[c] - 1] = c - 1;
    }
    return assignment;
}

}  // namespace

std::vector<int> SolveMinCostAssignment(const std::vector<double>& cost, int rows, int cols)
{
    if (rows <= 0 || cols <= 0) return std::vector<int>(rows > 0 ? rows : 0, -1);
    if (rows <= cols) return SolveWide(cost, rows, cols);
    std::vector<double> transposed(cost.size());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            transposed[static_cast<std::size_t>(c) * rows + r] =
                cost[static_cast<std::size_t>(r) * cols + c];
        }
    }
    const std::vector<int> rowOfCol = SolveWide(transposed, cols, rows);
    std::vector<int> assignment(rows, -1);
    for (int c = 0; c < cols; ++c) assignment[rowOfCol[c]] = c;
    return assignment;
}

}  // namespace veduz_tools
