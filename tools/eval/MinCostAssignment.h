// Minimum-cost assignment for the evaluation: rows to columns of a dense
// cost matrix, one to one, as many pairs as the smaller side has.
//
// Where several assignments cost the same (duplicate boxes), the official
// evaluator's figures depend on which one scipy's linear_sum_assignment
// returns, so this solver makes scipy's choices: the same algorithm,
// visiting rows and columns in the same order.
#pragma once

#include <vector>

namespace veduz_tools {

// cost holds rows x cols values, row-major, all finite. Returns, for each
// row, the column it is assigned to, or -1 when rows > cols leaves it out.
// The total cost of the pairs is minimal.
//
// Its own solver, not the library's HungarianAlgorithm, for two reasons.
// The metrics maximise a similarity, so their costs are its negation (as
// the official evaluator hands them to scipy's linear_sum_assignment): the
// costs are negative, which the library's solver refuses. And the
// evaluation shares no code with the system it measures, so that a fault in
// the tracker's solver cannot also bend the scores that should reveal it.
std::vector<int> SolveMinCostAssignment(const std::vector<double>& cost, int rows, int cols);

}  // namespace veduz_tools
