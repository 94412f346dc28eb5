// Minimum-cost assignment for the evaluation: rows to columns of a dense
// cost matrix, one to one, as many pairs as the smaller side has.
#pragma once

#include <vector>

namespace veduz_tools {

// cost holds rows x cols values, row-major, all finite. Returns, for each
// row, the column it is assigned to, or -1 when rows > cols leaves it out.
// The total cost of the pairs is minimal.
std::vector<int> SolveMinCostAssignment(const std::vector<double>& cost, int rows, int cols);

}  // namespace veduz_tools
