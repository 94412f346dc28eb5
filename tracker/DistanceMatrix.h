// Dense row-major matrix of IoU values or IoU distances between two lists:
// row i belongs to the i-th element of the first list, column j to the j-th
// of the second. The values are floats held as doubles, so that the
// assignment solver reads the distances where they are.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace ZQCF {

// A box as its corners (x1, y1, x2, y2), in pixels.
using TrackBox = std::array<float, 4>;

struct DistanceMatrix {
    int rows = 0;
    int cols = 0;
    std::vector<double> values;  // rows * cols, row-major

    bool empty() const { return values.empty(); }
    double at(int i, int j) const { return values[Index(i, j)]; }
    double& at(int i, int j) { return values[Index(i, j)]; }
    // rows x cols elements all set to value; keeps the storage's capacity.
    void Assign(int rowCount, int colCount, double value)
    {
        rows = rowCount;
        cols = colCount;
        values.assign(static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(colCount),
                      value);
    }
    // The same with every element +0, set by a plain clear of the storage.
    void AssignZeros(int rowCount, int colCount)
    {
        rows = rowCount;
        cols = colCount;
        values.clear();
        values.resize(static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(colCount));
    }
    void Clear() { Assign(0, 0, 0.0f); }

private:
    std::size_t Index(int i, int j) const
    {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(cols) +
               static_cast<std::size_t>(j);
    }
};

}  // namespace ZQCF
