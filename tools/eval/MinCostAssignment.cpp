#include "eval/MinCostAssignment.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

namespace veduz_tools {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The working state of one solve, for rows <= cols: dual values of rows and
// columns, the current matching both ways, and per augmentation the
// shortest-path costs, the predecessor row of each column, the rows and
// columns reached, and the columns not yet reached. Three allocations hold
// it all, as frames are solved by the thousand.
class ShortestPathSolver {
public:
    ShortestPathSolver(const double* cost, int rows, int cols)
        : cost_(cost),
          rows_(rows),
          cols_(cols),
          reals_(static_cast<std::size_t>(rows) + 2 * static_cast<std::size_t>(cols), 0.0),
          indices_(static_cast<std::size_t>(rows) + 3 * static_cast<std::size_t>(cols), -1),
          reached_(static_cast<std::size_t>(rows) + static_cast<std::size_t>(cols), 0),
          rowDual_(reals_.data()),
          colDual_(rowDual_ + rows),
          shortest_(colDual_ + cols),
          colOfRow_(indices_.data()),
          rowOfCol_(colOfRow_ + rows),
          pathRow_(rowOfCol_ + cols),
          unreached_(pathRow_ + cols),
          rowReached_(reached_.data()),
          colReached_(rowReached_ + rows)
    {
    }

    // Adds the rows one by one, each along a shortest augmenting path.
    std::vector<int> Solve()
    {
        for (int row = 0; row < rows_; ++row) {
            double pathCost = 0;
            const int sink = ShortestAugmentingPath(row, &pathCost);
            if (sink < 0) return std::vector<int>(rows_, -1);
            UpdateDuals(row, pathCost);
            Augment(row, sink);
        }
        return std::vector<int>(colOfRow_, colOfRow_ + rows_);
    }

private:
    double Cost(int row, int col) const
    {
        return cost_[static_cast<std::size_t>(row) * cols_ + col];
    }

    // Dijkstra over the reduced costs from row to the nearest free column;
    // returns it (or -1 when there is none) and its path cost.
    int ShortestAugmentingPath(int row, double* pathCost)
    {
        // Unreached columns are kept in reverse order, so that a constant
        // matrix assigns row k to column k.
        int unreached = cols_;
        for (int k = 0; k < cols_; ++k) unreached_[k] = cols_ - k - 1;
        std::fill(reached_.begin(), reached_.end(), 0);
        std::fill(shortest_, shortest_ + cols_, kInfinity);
        double minimum = 0;
        int i = row;
        while (true) {
            rowReached_[i] = 1;
            int best = -1;
            double lowest = kInfinity;
            for (int k = 0; k < unreached; ++k) {
                const int j = unreached_[k];
                const double reduced = minimum + Cost(i, j) - rowDual_[i] - colDual_[j];
                if (reduced < shortest_[j]) {
                    pathRow_[j] = i;
                    shortest_[j] = reduced;
                }
                // Of equally short columns, a free one ends the path at once.
                if (shortest_[j] < lowest || (shortest_[j] == lowest && rowOfCol_[j] == -1)) {
                    lowest = shortest_[j];
                    best = k;
                }
            }
            if (best < 0 || lowest == kInfinity) return -1;
            minimum = lowest;
            const int j = unreached_[best];
            colReached_[j] = 1;
            unreached_[best] = unreached_[--unreached];
            if (rowOfCol_[j] == -1) {
                *pathCost = minimum;
                return j;
            }
            i = rowOfCol_[j];
        }
    }

    void UpdateDuals(int row, double pathCost)
    {
        rowDual_[row] += pathCost;
        for (int i = 0; i < rows_; ++i) {
            if (rowReached_[i] && i != row) rowDual_[i] += pathCost - shortest_[colOfRow_[i]];
        }
        for (int j = 0; j < cols_; ++j) {
            if (colReached_[j]) colDual_[j] -= pathCost - shortest_[j];
        }
    }

    // Flips the matching along the path from sink back to row.
    void Augment(int row, int sink)
    {
        int j = sink;
        while (true) {
            const int i = pathRow_[j];
            rowOfCol_[j] = i;
            std::swap(colOfRow_[i], j);
            if (i == row) return;
        }
    }

    const double* cost_;
    int rows_;
    int cols_;
    std::vector<double> reals_;
    std::vector<int> indices_;
    std::vector<char> reached_;
    double* rowDual_;
    double* colDual_;
    double* shortest_;
    int* colOfRow_;
    int* rowOfCol_;
    int* pathRow_;
    int* unreached_;
    char* rowReached_;
    char* colReached_;
};

}  // namespace

// scipy.optimize.linear_sum_assignment (scipy 1.10, after Crouse 2016):
// a matrix with more rows than columns is solved transposed, and each row
// is added along the shortest augmenting path with the tie rules above.
std::vector<int> SolveMinCostAssignment(const std::vector<double>& cost, int rows, int cols)
{
    if (rows <= 0 || cols <= 0) return std::vector<int>(rows > 0 ? rows : 0, -1);
    if (rows <= cols) return ShortestPathSolver(cost.data(), rows, cols).Solve();
    std::vector<double> transposed(cost.size());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            transposed[static_cast<std::size_t>(c) * rows + r] =
                cost[static_cast<std::size_t>(r) * cols + c];
        }
    }
    const std::vector<int> rowOfCol = ShortestPathSolver(transposed.data(), cols, rows).Solve();
    std::vector<int> assignment(rows, -1);
    for (int c = 0; c < cols; ++c) {
        if (rowOfCol[c] >= 0) assignment[rowOfCol[c]] = c;
    }
    return assignment;
}

}  // namespace veduz_tools
