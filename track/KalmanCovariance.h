// The 8x8 covariance of a track's Kalman state. The filter keeps the four
// coordinates of an ordinary track apart: every element (i, j) with
// i mod 4 != j mod 4 is +0. Such a matrix is held as its four coordinate
// blocks alone, so that a filter step moves 16 elements instead of 64 and
// never scans the zeros; any other matrix is held whole. Either way the
// value is the matrix last assigned or computed, bit for bit.
#pragma once

#include <cstdint>

#include "math/CMatrix.h"

namespace ZQCF {

// The 2x2 blocks of the four coordinates i of an 8x8 matrix: (i, i),
// (i, i+4), (i+4, i) and (i+4, i+4), each kind in one array.
struct CovarianceBlocks {
    float pp[4];
    float pv[4];
    float vp[4];
    float vv[4];

    // The blocks of an 8x8 row-major matrix's elements.
    static CovarianceBlocks Read(const float* c);
    // Writes the blocks' elements and leaves the others alone.
    void WriteTo(float* c) const;
};

// The bits of every element outside the blocks of an 8x8 row-major matrix
// or-ed together: without magnitude bits they are all zeros of either sign,
// and 0 when they are all +0.
std::uint32_t OffBlockBits(const float* c);

class KalmanCovariance {
public:
    // Null: no matrix.
    KalmanCovariance() = default;
    // Takes matrix's value, in block form where it has one.
    void Assign(const CMatrix& matrix);
    // Takes the matrix of these blocks and +0 everywhere else.
    void AssignBlocks(const CovarianceBlocks& b);
    // The matrix held; null when none is.
    CMatrix Matrix() const;
    bool null() const { return !blockForm && whole.null(); }
    // The blocks while the matrix is in block form, else null. Whatever is
    // written through it, the elements outside the blocks stay +0.
    CovarianceBlocks* Blocks() { return blockForm ? &blocks : nullptr; }

private:
    CovarianceBlocks blocks = {};
    CMatrix whole;  // the matrix when it is not in block form
    bool blockForm = false;
};

}  // namespace ZQCF
