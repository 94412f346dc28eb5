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

constexpr std::uint32_t kMagnitudeBits = 0x7FFFFFFFu;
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

bool CoordinatesApart(std::uint32_t offBlockBits)
{
    return (offBlockBits & kMagnitudeBits) == 0;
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

// The shapes the shortcut needs besides the model; the finiteness of the
// elements it reads is probed along the way.
bool Shaped(const CMatrix& mean, const CMatrix& covariance)
{
    return HasShape(mean, 1, kState) && HasShape(covariance, kState, kState);
}

// Probes of the four blocks' elements and of the mean's two halves.
inline void ProbeInputs(const CovarianceBlocks& b, const float* m, float* probe)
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

// Structured prediction of m and b in place, written only when it succeeds;
// false when an input or an intermediate that multiplies a skipped zero is
// not finite. The elements outside the blocks become +0.
bool PredictInPlace(const KalmanFilter& filter, float* m, CovarianceBlocks& b)
{
    const float h = m[3];
    const float p = filter.posStdWeight * h;
    const float v = filter.velStdWeight * h;
    // Lane 2, the aspect ratio, has fixed deviations.
    float posDeviation[kMeasure] = {p, p, p, p};
    float velDeviation[kMeasure] = {v, v, v, v};
    posDeviation[2] = 0.01f;
    velDeviation[2] = 1e-5f;
    float probe[kMeasure];
    ProbeInputs(b, m, probe);
    CovarianceBlocks next;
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
    b = next;
    return true;
}

// Structured correction of m and b in place, written only when it succeeds;
// false when an input is not finite, the innovation covariance is singular
// or an intermediate that multiplies a skipped zero is not finite. The
// elements outside the blocks are P(i, j) - (+0), which is P(i, j).
bool CorrectInPlace(const KalmanFilter& filter, const float* z, float* m, CovarianceBlocks& b)
{
    const float p = filter.posStdWeight * m[3];
    float deviation[kMeasure] = {p, p, p, p};
    deviation[2] = 0.1f;
    float probe[kMeasure];
    ProbeInputs(b, m, probe);
    CovarianceBlocks next;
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
    b = next;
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
    const std::uint32_t offBlock = OffBlockBits(covariance.data);
    if (!CoordinatesApart(offBlock)) return false;
    CovarianceBlocks b = CovarianceBlocks::Read(covariance.data);
    if (!PredictInPlace(filter, mean.data, b)) return false;
    if (offBlock != 0) {
        static const float kZeros[kState * kState] = {};
        std::memcpy(covariance.data, kZeros, sizeof kZeros);
    }
    b.WriteTo(covariance.data);
    return true;
}

bool PredictWithStandardModel(const KalmanFilter& filter, CMatrix& mean, CovarianceBlocks& blocks)
{
    return HasShape(mean, 1, kState) && PredictInPlace(filter, mean.data, blocks);
}

bool Update(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance,
            const CMatrix& measurement)
{
    return HasShape(measurement, 1, kMeasure) && Update(filter, mean, covariance, measurement.data);
}

bool Update(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance,
            const float* measurement)
{
    if (!UsesStandardModel(filter) || !Shaped(mean, covariance) ||
        !CoordinatesApart(OffBlockBits(covariance.data))) {
        return false;
    }
    CovarianceBlocks b = CovarianceBlocks::Read(covariance.data);
    if (!CorrectInPlace(filter, measurement, mean.data, b)) return false;
    b.WriteTo(covariance.data);
    return true;
}

bool Update(const KalmanFilter& filter, CMatrix& mean, CovarianceBlocks& blocks,
            const float* measurement)
{
    return UsesStandardModel(filter) && HasShape(mean, 1, kState) &&
           CorrectInPlace(filter, measurement, mean.data, blocks);
}

}  // namespace kalman_structured
}  // namespace ZQCF
