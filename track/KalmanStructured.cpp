// Predict and Update for the standard model with a covariance that keeps its
// four coordinates apart: every product then reduces to a few terms per
// element, because each skipped term has an exact zero factor and a finite
// other factor, and adding such a term to a sum that starts at +0 changes no
// bit. Each step below is written in the order and association of the plain
// matrix expressions.
#include "KalmanStructured.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "KalmanFilter.h"

namespace ZQCF {
namespace kalman_structured {

namespace {

constexpr int kState = 8;
constexpr int kMeasure = 4;

constexpr std::uint32_t kExponent = 0x7F800000u;

std::uint32_t Bits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// 1 for an infinity or NaN, else 0; summed up without branches.
std::uint32_t NonFinite(float value)
{
    return static_cast<std::uint32_t>((Bits(value) & kExponent) == kExponent);
}

// Branch-free so that the compiler can vectorise the scans.
bool AllFinite(const float* values, int count)
{
    std::uint32_t nonFinite = 0;
    for (int k = 0; k < count; ++k) {
        nonFinite |= NonFinite(values[k]);
    }
    return nonFinite == 0;
}

bool HasShape(const CMatrix& m, int rows, int cols)
{
    return !m.null() && m.GetRow() == rows && m.GetCol() == cols;
}

// Magnitude bits of the elements (i, j) with i mod 4 != j mod 4.
struct MixedMask {
    std::uint32_t bits[kState * kState] = {};
    MixedMask()
    {
        for (int k = 0; k < kState * kState; ++k) {
            bits[k] = (k / kState) % 4 != (k % kState) % 4 ? 0x7FFFFFFFu : 0u;
        }
    }
};

const MixedMask kMixedMask;

// Finite, with every element (i, j) with i mod 4 != j mod 4 equal to zero.
bool IsCoordinateBlocked(const CMatrix& covariance)
{
    const float* c = covariance.data;
    std::uint32_t nonFinite = 0;
    std::uint32_t mixed = 0;
    for (int k = 0; k < kState * kState; ++k) {
        const std::uint32_t bits = Bits(c[k]);
        nonFinite |= static_cast<std::uint32_t>((bits & kExponent) == kExponent);
        mixed |= bits & kMixedMask.bits[k];
    }
    return nonFinite == 0 && mixed == 0;
}

struct StandardModel {
    float transition[kState * kState] = {};
    float observation[kMeasure * kState] = {};
    StandardModel()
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

const StandardModel kStandardModel;

bool UsesStandardModel(const KalmanFilter& filter)
{
    return HasShape(filter.transitionMat, kState, kState) &&
           HasShape(filter.observationMat, kMeasure, kState) &&
           std::memcmp(filter.transitionMat.data, kStandardModel.transition,
                       sizeof(kStandardModel.transition)) == 0 &&
           std::memcmp(filter.observationMat.data, kStandardModel.observation,
                       sizeof(kStandardModel.observation)) == 0;
}

bool StructuredInput(const KalmanFilter& filter, const CMatrix& mean, const CMatrix& covariance)
{
    return UsesStandardModel(filter) && HasShape(mean, 1, kState) &&
           HasShape(covariance, kState, kState) && AllFinite(mean.data, kState) &&
           IsCoordinateBlocked(covariance);
}

// The 2x2 block of one coordinate i: (i, i), (i, i+4), (i+4, i), (i+4, i+4).
struct Block {
    float pp, pv, vp, vv;
};

Block ReadBlock(const float* c, int i)
{
    return {c[i * kState + i], c[i * kState + i + 4], c[(i + 4) * kState + i],
            c[(i + 4) * kState + i + 4]};
}

void WriteBlock(float* c, int i, const Block& b)
{
    c[i * kState + i] = b.pp;
    c[i * kState + i + 4] = b.pv;
    c[(i + 4) * kState + i] = b.vp;
    c[(i + 4) * kState + i + 4] = b.vv;
}

// Structured prediction; false (nothing written) when an intermediate that
// multiplies a skipped zero is not finite.
bool PredictBlocks(const KalmanFilter& filter, float* m, float* c)
{
    const float h = m[3];
    const float p = filter.posStdWeight * h;
    const float v = filter.velStdWeight * h;
    const float deviation[kState] = {p, p, 0.01f, p, v, v, 1e-5f, v};
    Block next[kMeasure];
    std::uint32_t nonFinite = 0;
    for (int i = 0; i < kMeasure; ++i) {
        const Block b = ReadBlock(c, i);
        // F * covariance
        const Block fc = {(0.0f + b.pp) + b.vp, (0.0f + b.pv) + b.vv, 0.0f + b.vp, 0.0f + b.vv};
        nonFinite |= NonFinite(fc.pp) | NonFinite(fc.pv);
        // (F * covariance) * F^T + Q
        next[i] = {((0.0f + fc.pp) + fc.pv) + deviation[i] * deviation[i], (0.0f + fc.pv) + 0.0f,
                   ((0.0f + fc.vp) + fc.vv) + 0.0f,
                   (0.0f + fc.vv) + deviation[i + 4] * deviation[i + 4]};
    }
    if (nonFinite != 0) {
        return false;
    }
    for (int i = 0; i < kMeasure; ++i) {
        m[i] = (0.0f + m[i]) + m[i + 4];
        m[i + 4] = 0.0f + m[i + 4];
    }
    static const float kZeros[kState * kState] = {};
    std::memcpy(c, kZeros, sizeof kZeros);
    for (int i = 0; i < kMeasure; ++i) {
        WriteBlock(c, i, next[i]);
    }
    return true;
}

// Structured correction of newMean / newCov in place, written only when it
// succeeds; false when the innovation covariance is singular or an
// intermediate that multiplies a skipped zero is not finite.
bool UpdateBlocks(const KalmanFilter& filter, const float* z, float* newMean, float* newCov)
{
    const float p = filter.posStdWeight * newMean[3];
    const float deviation[kMeasure] = {p, p, 0.1f, p};
    Block next[kMeasure];
    float meanStep[kState];
    std::uint32_t nonFinite = 0;
    for (int i = 0; i < kMeasure; ++i) {
        const Block b = ReadBlock(newCov, i);
        // S = H * P * H^T + R, its inverse through the LU steps of a diagonal
        const float s = (0.0f + (0.0f + b.pp)) + deviation[i] * deviation[i];
        const float reciprocal = 1.0f / s;
        const float sInverse = 0.0f + reciprocal * 1.0f;
        // G = S^-1 * (P * H^T)^T, the transposed gain
        const float g0 = 0.0f + sInverse * (0.0f + b.pp);
        const float g1 = 0.0f + sInverse * (0.0f + b.vp);
        const float y = z[i] - (0.0f + newMean[i]);
        const float ks0 = 0.0f + g0 * s;
        const float ks1 = 0.0f + g1 * s;
        // A zero s shows as an infinite reciprocal.
        nonFinite |= NonFinite(s) | NonFinite(reciprocal) | NonFinite(g0) | NonFinite(g1) |
                     NonFinite(y) | NonFinite(ks0) | NonFinite(ks1);
        meanStep[i] = 0.0f + y * g0;
        meanStep[i + 4] = 0.0f + y * g1;
        next[i] = {b.pp - (0.0f + ks0 * g0), b.pv - (0.0f + ks0 * g1), b.vp - (0.0f + ks1 * g0),
                   b.vv - (0.0f + ks1 * g1)};
    }
    if (nonFinite != 0) {
        return false;
    }
    for (int k = 0; k < kState; ++k) {
        newMean[k] = newMean[k] + meanStep[k];
    }
    // Elements outside the blocks are P(i, j) - (+0), which is P(i, j).
    for (int i = 0; i < kMeasure; ++i) {
        WriteBlock(newCov, i, next[i]);
    }
    return true;
}

}  // namespace

bool Predict(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance)
{
    return StructuredInput(filter, mean, covariance) &&
           PredictBlocks(filter, mean.data, covariance.data);
}

bool Update(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance,
            const CMatrix& measurement)
{
    return StructuredInput(filter, mean, covariance) && HasShape(measurement, 1, kMeasure) &&
           AllFinite(measurement.data, kMeasure) &&
           UpdateBlocks(filter, measurement.data, mean.data, covariance.data);
}

}  // namespace kalman_structured
}  // namespace ZQCF
