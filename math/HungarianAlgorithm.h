// Minimum-cost assignment of rows to columns (Munkres' method with starred
// and primed zeros and row and column covers) on a rectangular matrix of
// double costs. Rows are detections, columns tracks. No result depends on an
// earlier call; the working storage is kept between calls only to reuse its
// capacity.
#pragma once

#include <cstddef>
#include <vector>

namespace ZQCF {

class HungarianAlgorithm {
public:
    HungarianAlgorithm() = default;
    ~HungarianAlgorithm() = default;

    // Total cost of the optimal assignment; assignment receives, per row, the
    // assigned column or -1. Returns -1.0 and leaves assignment unchanged for
    // an empty matrix, a row shorter than the first, or a negative or
    // non-finite cost.
    double Solve(const std::vector<std::vector<double>>& costs, std::vector<int>& assignment);

    // costs is column-major: entry (r, c) at r + nOfRows * c. Returns 0, or -1
    // on invalid input.
    int AssignmentOptimal(int* assignment, double* cost, const double* costs, int nOfRows,
                          int nOfColumns);

private:
    enum class Next { Step2a, Step2b, Step3, Step4, Step5, Done, Failed };

    // False, after its message, when a cost is negative or not finite.
    static bool ValidCosts(const double* costs, std::size_t count);
    enum class InitialStars { Complete, Incomplete, Invalid };
    // For nOfRows <= nOfColumns: the stars of StarInitialZerosByRow,
    // without the working matrices, written to assignment (-1 for a row
    // without one); the search when every row gets one. Complete: a star
    // in every row. Incomplete: some row has none; the costs are valid, the
    // row minima are in rowShift and the stars' columns in colCovered.
    // Invalid: a cost is negative or not finite, assignment left all -1.
    InitialStars SolveByInitialStars(int* assignment, const double* costs);
    // After an Incomplete direct search: its stars and reduced costs as
    // StarInitialZerosByRow would leave them; assignment reset to all -1.
    void TakeInitialStars(int* assignment, const double* costs);
    void StarInitialZerosByRow();
    void StarInitialZerosByColumn();
    Next Step2a();
    Next Step2b(int* assignment);
    Next Step3();
    Next Step4();
    Next Step5();
    void BuildAssignmentVector(int* assignment);
    void ComputeAssignmentCost(const int* assignment, double* cost, const double* costs) const;

    bool IsZero(int r, int c) const;
    // Stars (r, c); the row's and the column's earlier stars, if any, are
    // left to the caller to replace.
    void Star(int r, int c);

    int nOfRows = 0;
    int nOfColumns = 0;
    int starGoal = 0;
    int primeRow = 0;  // primed zero handed from Step3 to Step4
    int primeCol = 0;
    std::vector<double> inputCosts;  // column-major copy made by Solve
    std::vector<int> rowAssignment;
    std::vector<double> work;  // reduced costs, column-major
    // The stars are independent zeros, at most one to a row and one to a
    // column; a row holds at most one prime until Step4 clears them. -1 for
    // none.
    std::vector<int> starColumnOfRow;
    std::vector<int> starRowOfColumn;
    std::vector<int> primeColumnOfRow;
    std::vector<unsigned char> rowCovered;
    std::vector<unsigned char> colCovered;
    std::vector<double> rowShift;  // per row: its minimum, or what Step5 adds
};

}  // namespace ZQCF
