// The assignment search in its plainest form: every step scans the matrix
// row by row exactly as described, with no reordering and no shortcut. The
// solver must give the same assignment and run the same steps.
#pragma once

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace plain_munkres {

// Row r gets column assignment[r], or -1 when rows outnumber columns and none is left for it; cost
// is summed from the unreduced input.
struct Result {
    std::vector<int> assignment;
    double cost = 0.0;
    std::vector<std::string> steps;  // names of the steps entered, in order
};

// Run makes the first reduction and stars, then the steps call one another until Step2b counts
// goal covered columns and the whole chain returns. For costs {{1,2},{1,3}} the reduced rows are
// {0,1} and {0,2}, only (0,0) gets a star, and the steps are Step2b, Step3, Step5, Step3, Step4,
// Step2a, Step2b, ending with assignment {1,0} and cost 3. One object serves one Run, because
// stars, covers, steps and cost are not reset.
class Search {
public:
    // costs needs at least one row, and its rows must be as long as the first. rows and cols are
    // declared ahead of the vectors, so they are set before they size them.
    Search(const std::vector<std::vector<double>>& costs)
        : rows(static_cast<int>(costs.size())),
          cols(static_cast<int>(costs[0].size())),
          input(costs),
          m(costs),
          star(rows, std::vector<bool>(cols)),
          prime(rows, std::vector<bool>(cols)),
          rowCover(rows),
          colCover(cols)
    {
    }

    Result Run()
    {
        result.assignment.assign(rows, -1);
        if (rows <= cols) {
            goal = rows;
            for (int r = 0; r < rows; ++r) {
                double minimum = m[r][0];
                for (int c = 1; c < cols; ++c) {
                    if (m[r][c] < minimum) minimum = m[r][c];
                }
                for (int c = 0; c < cols; ++c) m[r][c] -= minimum;
            }
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < cols; ++c) {
                    // colCover doubles as the mark of a column that already has a star, so the
                    // covers are ready for Step2b without Step2a.
                    if (Zero(r, c) && !colCover[c]) {
                        star[r][c] = true;
                        colCover[c] = true;
                        break;
                    }
                }
            }
        } else {
            goal = cols;
            for (int c = 0; c < cols; ++c) {
                double minimum = m[0][c];
                for (int r = 1; r < rows; ++r) {
                    if (m[r][c] < minimum) minimum = m[r][c];
                }
                for (int r = 0; r < rows; ++r) m[r][c] -= minimum;
            }
            for (int c = 0; c < cols; ++c) {
                for (int r = 0; r < rows; ++r) {
                    if (Zero(r, c) && !rowCover[r]) {
                        star[r][c] = true;
                        colCover[c] = true;
                        rowCover[r] = true;
                        break;
                    }
                }
            }
            // The row covers only kept a second star out of a row; Step3 has to start with all
            // rows uncovered.
            rowCover.assign(rows, false);
        }
        Step2b();
        for (int r = 0; r < rows; ++r) {
            if (result.assignment[r] >= 0) result.cost += input[r][result.assignment[r]];
        }
        return result;
    }

private:
    bool Zero(int r, int c) const { return std::fabs(m[r][c]) < DBL_EPSILON; }

    void Step2a()
    {
        result.steps.push_back("Step2a");
        // Covers are only added here: a column starred before Step4 still holds a star after it.
        for (int c = 0; c < cols; ++c) {
            for (int r = 0; r < rows; ++r) {
                if (star[r][c]) colCover[c] = true;
            }
        }
        Step2b();
    }

    void Step2b()
    {
        result.steps.push_back("Step2b");
        int covered = 0;
        for (int c = 0; c < cols; ++c) covered += colCover[c] ? 1 : 0;
        if (covered == goal) {
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < cols; ++c) {
                    if (star[r][c]) {
                        result.assignment[r] = c;
                        break;
                    }
                }
            }
            return;
        }
        Step3();
    }

    void Step3()
    {
        result.steps.push_back("Step3");
        bool found = true;
        // Covering a row can uncover a column the scan has already passed, so passes repeat until
        // one primes nothing.
        while (found) {
            found = false;
            for (int c = 0; c < cols; ++c) {
                if (colCover[c]) continue;
                for (int r = 0; r < rows; ++r) {
                    if (rowCover[r] || !Zero(r, c)) continue;
                    prime[r][c] = true;
                    int starCol = 0;
                    while (starCol < cols && !star[r][starCol]) ++starCol;
                    if (starCol == cols) {
                        Step4(r, c);
                        return;
                    }
                    rowCover[r] = true;
                    colCover[starCol] = false;
                    found = true;
                    break;
                }
            }
        }
        Step5();
    }

    void Step4(int r, int c)
    {
        result.steps.push_back("Step4");
        // Lookups read the old stars while next takes the changes, so the walk never meets its own
        // new stars. In the class example it starts at (1,0), drops the star at (0,0), stars the
        // prime at (0,1) and ends because column 1 had no star: one star more.
        std::vector<std::vector<bool>> next = star;
        next[r][c] = true;
        int starRow = 0;
        while (starRow < rows && !star[starRow][c]) ++starRow;
        while (starRow < rows) {
            next[starRow][c] = false;
            // This row has a prime: Step3 uncovers a star's column only after priming a zero in
            // the star's row.
            int primeCol = 0;
            while (primeCol < cols && !prime[starRow][primeCol]) ++primeCol;
            next[starRow][primeCol] = true;
            c = primeCol;
            starRow = 0;
            while (starRow < rows && !star[starRow][c]) ++starRow;
        }
        star = next;
        prime.assign(rows, std::vector<bool>(cols));
        rowCover.assign(rows, false);
        Step2a();
    }

    void Step5()
    {
        result.steps.push_back("Step5");
        double h = DBL_MAX;
        for (int r = 0; r < rows; ++r) {
            if (rowCover[r]) continue;
            for (int c = 0; c < cols; ++c) {
                if (!colCover[c] && m[r][c] < h) h = m[r][c];
            }
        }
        // Cells under no cover lose h, cells covered twice gain h and cells covered once keep
        // their value, so starred and primed zeros stay zero. In the class example h is 1 and
        // column 1 goes from {1,2} to {0,1}.
        for (int r = 0; r < rows; ++r) {
            if (!rowCover[r]) continue;
            for (int c = 0; c < cols; ++c) m[r][c] += h;
        }
        for (int c = 0; c < cols; ++c) {
            if (colCover[c]) continue;
            for (int r = 0; r < rows; ++r) m[r][c] -= h;
        }
        Step3();
    }

    int rows;
    int cols;
    int goal = 0;
    std::vector<std::vector<double>> input;
    std::vector<std::vector<double>> m;
    std::vector<std::vector<bool>> star;
    std::vector<std::vector<bool>> prime;
    std::vector<bool> rowCover;
    std::vector<bool> colCover;
    Result result;
};

}  // namespace plain_munkres
