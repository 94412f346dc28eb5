#include "track/KalmanCovariance.h"

#include <cstring>

namespace ZQCF {

namespace {

constexpr int kState = 8;
constexpr int kMeasure = 4;

// All bits of the elements (i, j) with i mod 4 != j mod 4.
struct OffBlockMask {
    std::uint32_t bits[kState * kState] = {};
    constexpr OffBlockMask()
    {
        for (int k = 0; k < kState * kState; ++k) {
            bits[k] = (k / kState) % 4 != (k % kState) % 4 ? 0xFFFFFFFFu : 0u;
        }
    }
};

constexpr OffBlockMask kOffBlockMask;

}  // namespace

// Unrolled, so that the strided elements move straight between the matrix and
// the vector registers instead of through a loop on the stack.
CovarianceBlocks CovarianceBlocks::Read(const float* c)
{
    CovarianceBlocks b;
#pragma GCC unroll 4
    for (int i = 0; i < kMeasure; ++i) {
        b.pp[i] = c[i * kState + i];
        b.pv[i] = c[i * kState + i + 4];
        b.vp[i] = c[(i + 4) * kState + i];
        b.vv[i] = c[(i + 4) * kState + i + 4];
    }
    return b;
}

void CovarianceBlocks::WriteTo(float* c) const
{
#pragma GCC unroll 4
    for (int i = 0; i < kMeasure; ++i) {
        c[i * kState + i] = pp[i];
        c[i * kState + i + 4] = pv[i];
        c[(i + 4) * kState + i] = vp[i];
        c[(i + 4) * kState + i + 4] = vv[i];
    }
}

std::uint32_t OffBlockBits(const float* c)
{
    std::uint32_t mixed = 0;
    // Unrolled whole: the loop's own counting cost as much as the scan.
#pragma GCC unroll 64
    for (int k = 0; k < kState * kState; ++k) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, c + k, sizeof bits);
        mixed |= bits & kOffBlockMask.bits[k];
    }
    return mixed;
}

void KalmanCovariance::Assign(const CMatrix& matrix)
{
    blockForm = !matrix.null() && matrix.GetRow() == kState && matrix.GetCol() == kState &&
                OffBlockBits(matrix.data) == 0;
    if (!blockForm) {
        whole = matrix;
        return;
    }
    blocks = CovarianceBlocks::Read(matrix.data);
    whole = CMatrix();
}

void KalmanCovariance::AssignBlocks(const CovarianceBlocks& b)
{
    blocks = b;
    blockForm = true;
    whole = CMatrix();
}

CMatrix KalmanCovariance::Matrix() const
{
    if (!blockForm) return whole;
    CMatrix matrix(kState, kState, 0.0f);
    blocks.WriteTo(matrix.data);
    return matrix;
}

}  // namespace ZQCF
