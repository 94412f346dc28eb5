// Dense row-major matrix of IoU values or IoU distances between two lists:
// row i belongs to the i-th element of the first list, column j to the j-th
// of the second. The values are floats held as doubles, so that the
// assignment solver reads the distances where they are.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace ZQCF {

// A box as its corners (x1, y1, x2, y2), in pixels.
using TrackBox = std::array<float, 4>;

struct DistanceMatrix {
    int rows = 0;
    int cols = 0;

    bool empty() const { return size() == 0; }
    std::size_t size() const
    {
        return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    }
    // The rows * cols values, row-major.
    const double* data() const { return storage.data(); }
    double* data() { return storage.data(); }
    double at(int i, int j) const { return storage[Index(i, j)]; }
    double& at(int i, int j) { return storage[Index(i, j)]; }
    // rows x cols elements all set to value.
    void Assign(int rowCount, int colCount, double value)
    {
        Reshape(rowCount, colCount);
        std::fill(storage.begin(), storage.begin() + static_cast<std::ptrdiff_t>(size()), value);
    }
    // rows x cols elements holding earlier values, for a caller that writes
    // every one. The storage only grows, so that matrices of changing sizes
    // cost no clearing.
    void Reshape(int rowCount, int colCount)
    {
        rows = rowCount;
        cols = colCount;
        if (storage.size() < size()) storage.resize(size());
    }
    void Clear() { Assign(0, 0, 0.0f); }

private:
    std::size_t Index(int i, int j) const
    {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(cols) +
               static_cast<std::size_t>(j);
    }

    std::vector<double> storage;  // at least rows * cols
};

}  // namespace ZQCF
