// Sums of doubles in the order numpy adds them, so that figures the official
// evaluator (TrackEval) takes from numpy sums and means come out to the bit.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace veduz_tools {

// np.sum of n contiguous doubles (np.add.reduce, numpy 1.24): from 0.0, one
// block of 8192 values after the other, each added pairwise (runs below 8
// one by one, up to 128 in eight interleaved partial sums, longer runs split
// in two at a multiple of 8).
double NumpySum(const double* values, std::size_t n);

// np.mean of n contiguous doubles: NumpySum(values, n) / n.
double NumpyMean(const double* values, std::size_t n);

// The same sum over an array of n values that are +0.0 but at the given
// positions: (index, value), indices ascending and below n. Gives the bits of
// NumpySum over the dense array without building it.
double NumpySparseSum(const std::vector<std::pair<std::size_t, double>>& entries, std::size_t n);

}  // namespace veduz_tools
