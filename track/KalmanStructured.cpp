// Predict and Update for the standard model with a covariance that keeps its
// four coordinates apart: every product then reduces to a few terms per
// element, because each skipped term has an exact zero factor and a finite
// other factor, and adding such a term to a sum that starts at +0 changes no
// bit. Each step below is written in the order and association of the plain
// matrix expressions, one coordinate per lane of four, so that the compiler
// can keep the four coordinates in one vector register.
#include "track/KalmanStructured.h"

#include <cstdint>
#include <cstring>

#include "track/KalmanFilter.h"

namespace ZQCF {
namespace kalman_structured {

namespace {

constexpr int kState = 8;
constexpr int kMeasure = 4;

// +0 for a finite value, NaN for an infinity or NaN; a sum of probes is +0
// exactly when every probed value is finite.
float FiniteProbe(float value)
{
    return value - value;
}

bool HasShape(const CMatrix& m, int rows, int cols)
{
    return !m.null() && m.GetRow() == rows && m.GetCol() == cols;
}

// All bits of the elements (i, j) with i mod 4 != j mod 4.
struct MixedMask {
    std::uint32_t bits[kState * kState] = {};
    constexpr MixedMask()
    {
        for (int k = 0; k < kState * kState; ++k) {
            bits[k] = (k / kState) % 4 != (k % kState) % 4 ? 0xFFFFFFFFu : 0u;
        }
    }
};

constexpr MixedMask kMixedMask;

constexpr std::uint32_t kMagnitudeBits = 0x7FFFFFFFu;

// The bits of every element (i, j) with i mod 4 != j mod 4 or-ed together:
// without magnitude bits they are all zeros of either sign, and 0 when they
// are all +0. Branch-free over the bits.
std::uint32_t MixedBits(const float* c)
{
    std::uint32_t mixed = 0;
    // Unrolled whole: the loop's own counting cost as much as the scan.
#pragma GCC unroll 64
    for (int k = 0; k < kState * kState; ++k) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, c + k, sizeof bits);
        mixed |= bits & kMixedMask.bits[k];
    }
    return mixed;
}

bool CoordinatesApart(std::uint32_t mixedBits)
{
    return (mixedBits & kMagnitudeBits) == 0;
}

struct StandardModel {
    float transition[kState * kState] = {};
    float observation[kMeasure * kState] = {};
    constexpr StandardModel()
    {
        for (int k = 0; k < kState; ++k) {
            transition[k * kState + k] = 1.0f;
        }
        for (int k = 0; k < kMeasure; ++k) {
            transition[k * kState + k + 4] = 1.0f;
            observation[k * kState + k] = 1.0f;
        }
    }
};

constexpr StandardModel kStandardModel;

// The shapes and the zeros the shortcut needs besides the model; the
// finiteness of the elements it reads is probed along the way.
bool Shaped(const CMatrix& mean, const CMatrix& covariance)
{
    return HasShape(mean, 1, kState) && HasShape(covariance, kState, kState);
}

bool StructuredState(const CMatrix& mean, const CMatrix& covariance)
{
    return Shaped(mean, covariance) && CoordinatesApart(MixedBits(covariance.data));
}

// The 2x2 blocks of the four coordinates i: (i, i), (i, i+4), (i+4, i) and
// (i+4, i+4), each kind in one array.
struct Blocks {
    float pp[kMeasure];
    float pv[kMeasure];
    float vp[kMeasure];
    float vv[kMeasure];
};

// Unrolled, so that the strided elements move straight between the matrix and
// the vector registers instead of through a loop on the stack.
inline Blocks ReadBlocks(const float* c)
{
    Blocks b;
#pragma GCC unroll 4
    for (int i = 0; i < kMeasure; ++i) {
        b.pp[i] = c[i * kState + i];
        b.pv[i] = c[i * kState + i + 4];
        b.vp[i] = c[(i + 4) * kState + i];
        b.vv[i] = c[(i + 4) * kState + i + 4];
    }
    return b;
}

inline void WriteBlocks(float* c, const Blocks& b)
{
#pragma GCC unroll 4
    for (int i = 0; i < kMeasure; ++i) {
        c[i * kState + i] = b.pp[i];
        c[i * kState + i + 4] = b.pv[i];
        c[(i + 4) * kState + i] = b.vp[i];
        c[(i + 4) * kState + i + 4] = b.vv[i];
    }
}

// Probes of the four blocks' elements and of the mean's two halves.
inline void ProbeInputs(const Blocks& b, const float* m, float* probe)
{
    for (int i = 0; i < kMeasure; ++i) {
        probe[i] = ((FiniteProbe(b.pp[i]) + FiniteProbe(b.pv[i])) +
                    (FiniteProbe(b.vp[i]) + FiniteProbe(b.vv[i]))) +
                   (FiniteProbe(m[i]) + FiniteProbe(m[i + 4]));
    }
}

bool AllProbesFinite(const float* probe)
{
    return ((probe[0] + probe[1]) + (probe[2] + probe[3])) == 0.0f;
}

// Structured prediction; false (nothing written) when an input or an
// intermediate that multiplies a skipped zero is not finite. The elements
// outside the blocks become +0; mixedPlusZeros says they are so already.
bool PredictBlocks(const KalmanFilter& filter, float* m, float* c, bool mixedPlusZeros)
{
    const float h = m[3];
    const float p = filter.posStdWeight * h;
    const float v = filter.velStdWeight * h;
    // Lane 2, the aspect ratio, has fixed deviations.
    float posDeviation[kMeasure] = {p, p, p, p};
    float velDeviation[kMeasure] = {v, v, v, v};
    posDeviation[2] = 0.01f;
    velDeviation[2] = 1e-5f;
    const Blocks b = ReadBlocks(c);
    float probe[kMeasure];
    ProbeInputs(b, m, probe);
    Blocks next;
    for (int i = 0; i < kMeasure; ++i) {
        // F * covariance
        const float fcpp = (0.0f + b.pp[i]) + b.vp[i];
        const float fcpv = (0.0f + b.pv[i]) + b.vv[i];
        const float fcvp = 0.0f + b.vp[i];
        const float fcvv = 0.0f + b.vv[i];
        probe[i] = probe[i] + (FiniteProbe(fcpp) + FiniteProbe(fcpv));
        // (F * covariance) * F^T + Q
        next.pp[i] = ((0.0f + fcpp) + fcpv) + posDeviation[i] * posDeviation[i];
        next.pv[i] = (0.0f + fcpv) + 0.0f;
        next.vp[i] = ((0.0f + fcvp) + fcvv) + 0.0f;
        next.vv[i] = (0.0f + fcvv) + velDeviation[i] * velDeviation[i];
    }
    if (!AllProbesFinite(probe)) {
        return false;
    }
    for (int i = 0; i < kMeasure; ++i) {
        m[i] = (0.0f + m[i]) + m[i + 4];
        m[i + 4] = 0.0f + m[i + 4];
    }
    if (!mixedPlusZeros) {
        static const float kZeros[kState * kState] = {};
        std::memcpy(c, kZeros, sizeof kZeros);
    }
    WriteBlocks(c, next);
    return true;
}

// Structured correction of m and c in place, written only when it succeeds;
// false when an input is not finite, the innovation covariance is singular
// or an intermediate that multiplies a skipped zero is not finite.
bool UpdateBlocks(const KalmanFilter& filter, const float* z, float* m, float* c)
{
    const float p = filter.posStdWeight * m[3];
    float deviation[kMeasure] = {p, p, p, p};
    deviation[2] = 0.1f;
    const Blocks b = ReadBlocks(c);
    float probe[kMeasure];
    ProbeInputs(b, m, probe);
    Blocks next;
    float meanStep[kState];
    for (int i = 0; i < kMeasure; ++i) {
        // S = H * P * H^T + R, its inverse through the LU steps of a diagonal
        const float s = (0.0f + (0.0f + b.pp[i])) + deviation[i] * deviation[i];
        const float reciprocal = 1.0f / s;
        const float sInverse = 0.0f + reciprocal * 1.0f;
        // G = S^-1 * (P * H^T)^T, the transposed gain
        const float g0 = 0.0f + sInverse * (0.0f + b.pp[i]);
        const float g1 = 0.0f + sInverse * (0.0f + b.vp[i]);
        const float y = z[i] - (0.0f + m[i]);
        const float ks0 = 0.0f + g0 * s;
        const float ks1 = 0.0f + g1 * s;
        // A zero s shows as an infinite reciprocal.
        probe[i] =
            probe[i] +
            ((((FiniteProbe(s) + FiniteProbe(reciprocal)) + (FiniteProbe(g0) + FiniteProbe(g1))) +
              ((FiniteProbe(y) + FiniteProbe(z[i])) + (FiniteProbe(ks0) + FiniteProbe(ks1)))));
        meanStep[i] = 0.0f + y * g0;
        meanStep[i + 4] = 0.0f + y * g1;
        next.pp[i] = b.pp[i] - (0.0f + ks0 * g0);
        next.pv[i] = b.pv[i] - (0.0f + ks0 * g1);
        next.vp[i] = b.vp[i] - (0.0f + ks1 * g0);
        next.vv[i] = b.vv[i] - (0.0f + ks1 * g1);
    }
    if (!AllProbesFinite(probe)) {
        return false;
    }
    for (int k = 0; k < kState; ++k) {
        m[k] = m[k] + meanStep[k];
    }
    // Elements outside the blocks are P(i, j) - (+0), which is P(i, j).
    WriteBlocks(c, next);
    return true;
}

}  // namespace

bool UsesStandardModel(const KalmanFilter& filter)
{
    // The shared standard model is constant: no need to look at it.
    if (&filter == &KalmanFilter::Standard()) return true;
    return HasShape(filter.transitionMat, kState, kState) &&
           HasShape(filter.observationMat, kMeasure, kState) &&
           std::memcmp(filter.transitionMat.data, kStandardModel.transition,
                       sizeof(kStandardModel.transition)) == 0 &&
           std::memcmp(filter.observationMat.data, kStandardModel.observation,
                       sizeof(kStandardModel.observation)) == 0;
}

bool Predict(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance)
{
    return UsesStandardModel(filter) && PredictWithStandardModel(filter, mean, covariance);
}

bool PredictWithStandardModel(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance)
{
    if (!Shaped(mean, covariance)) return false;
    const std::uint32_t mixed = MixedBits(covariance.data);
    return CoordinatesApart(mixed) && PredictBlocks(filter, mean.data, covariance.data, mixed == 0);
}

bool Update(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance,
            const CMatrix& measurement)
{
    return HasShape(measurement, 1, kMeasure) && Update(filter, mean, covariance, measurement.data);
}

bool Update(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance,
            const float* measurement)
{
    return UsesStandardModel(filter) && StructuredState(mean, covariance) &&
           UpdateBlocks(filter, measurement, mean.data, covariance.data);
}

}  // namespace kalman_structured
}  // namespace ZQCF
