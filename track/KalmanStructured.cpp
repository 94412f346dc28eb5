// Predict and Update for the filter's model with a covariance that keeps its
// four coordinates apart: every product then reduces to a few terms per
// element, because each skipped term has an exact zero factor and a finite
// other factor, and adding such a term to a sum that starts at +0 changes no
// bit. Each step below is written in the order and association of the plain
// matrix expressions, one coordinate per lane of four.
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

// One value per coordinate, in one vector register on x86-64 and arm64.
// Every operation on it is the lane-wise IEEE operation, so each lane has the
// bits of the same expression written for one float.
typedef float Lanes __attribute__((vector_size(4 * sizeof(float))));

Lanes Load(const float* values)
{
    Lanes lanes;
    std::memcpy(&lanes, values, sizeof lanes);
    return lanes;
}

void Store(float* values, Lanes lanes)
{
    std::memcpy(values, &lanes, sizeof lanes);
}

// +0 for a finite value, NaN for an infinity or NaN; a sum of probes is +0
// exactly when every probed value is finite. A sum, difference or product
// is finite only when both of its operands are, so a probe of a value also
// stands for the operands it was computed from: each step probes the fewest
// values that cover every input and intermediate its exactness needs.
Lanes FiniteProbe(Lanes value)
{
    return value - value;
}

// Every lane +0, that is every bit clear.
bool AllProbesFinite(Lanes probe)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &probe, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

bool HasShape(const CMatrix& m, int rows, int cols)
{
    return !m.null() && m.GetRow() == rows && m.GetCol() == cols;
}

bool CoordinatesApart(std::uint32_t offBlockBits)
{
    return (offBlockBits & kMagnitudeBits) == 0;
}

// The shapes the shortcut needs besides the model; the finiteness of the
// elements it reads is probed along the way.
bool Shaped(const CMatrix& mean, const CMatrix& covariance)
{
    return HasShape(mean, 1, kState) && HasShape(covariance, kState, kState);
}

// The four blocks and the mean's two halves, positions and velocities.
struct LaneState {
    Lanes pp, pv, vp, vv, position, velocity;

    LaneState(const CovarianceBlocks& b, const float* m)
        : pp(Load(b.pp)),
          pv(Load(b.pv)),
          vp(Load(b.vp)),
          vv(Load(b.vv)),
          position(Load(m)),
          velocity(Load(m + 4))
    {
    }
    void StoreTo(CovarianceBlocks& b, float* m) const
    {
        Store(b.pp, pp);
        Store(b.pv, pv);
        Store(b.vp, vp);
        Store(b.vv, vv);
        Store(m, position);
        Store(m + 4, velocity);
    }
};

// Structured prediction of m and b in place, written only when it succeeds;
// false when an input or an intermediate that multiplies a skipped zero is
// not finite. The elements outside the blocks become +0.
bool PredictInPlace(const KalmanFilter& filter, float* m, CovarianceBlocks& b)
{
    const float h = m[3];
    const float p = filter.PosStdWeight() * h;
    const float v = filter.VelStdWeight() * h;
    // Lane 2, the aspect ratio, has fixed deviations.
    const Lanes posDeviation = {p, p, 0.01f, p};
    const Lanes velDeviation = {v, v, 1e-5f, v};
    const Lanes zero = {};
    const LaneState in(b, m);
    // F * covariance
    const Lanes fcpp = (zero + in.pp) + in.vp;
    const Lanes fcpv = (zero + in.pv) + in.vv;
    const Lanes fcvp = zero + in.vp;
    const Lanes fcvv = zero + in.vv;
    // fcpp and fcpv cover the four blocks.
    if (!AllProbesFinite((FiniteProbe(fcpp) + FiniteProbe(fcpv)) +
                         (FiniteProbe(in.position) + FiniteProbe(in.velocity)))) {
        return false;
    }
    LaneState out = in;
    // (F * covariance) * F^T + Q
    out.pp = ((zero + fcpp) + fcpv) + posDeviation * posDeviation;
    out.pv = (zero + fcpv) + zero;
    out.vp = ((zero + fcvp) + fcvv) + zero;
    out.vv = (zero + fcvv) + velDeviation * velDeviation;
    // F * mean
    out.position = (zero + in.position) + in.velocity;
    out.velocity = zero + in.velocity;
    out.StoreTo(b, m);
    return true;
}

// Structured correction of m and b in place, written only when it succeeds;
// false when an input is not finite, the innovation covariance is singular
// or an intermediate that multiplies a skipped zero is not finite. The
// elements outside the blocks are P(i, j) - (+0), which is P(i, j).
bool CorrectInPlace(const KalmanFilter& filter, const float* measurement, float* m,
                    CovarianceBlocks& b)
{
    const float p = filter.PosStdWeight() * m[3];
    const Lanes deviation = {p, p, 0.1f, p};
    const Lanes zero = {};
    const Lanes one = {1.0f, 1.0f, 1.0f, 1.0f};
    const LaneState in(b, m);
    const Lanes z = Load(measurement);
    // S = H * P * H^T + R, its inverse through the LU steps of a diagonal
    const Lanes s = (zero + (zero + in.pp)) + deviation * deviation;
    const Lanes reciprocal = one / s;
    const Lanes sInverse = zero + reciprocal * one;
    // G = S^-1 * (P * H^T)^T, the transposed gain
    const Lanes g0 = zero + sInverse * (zero + in.pp);
    const Lanes g1 = zero + sInverse * (zero + in.vp);
    const Lanes y = z - (zero + in.position);
    const Lanes ks0 = zero + g0 * s;
    const Lanes ks1 = zero + g1 * s;
    // ks0 and ks1 cover g0, g1, s, sInverse, the reciprocal (infinite for a
    // zero s) and the blocks pp and vp; y covers z and the position.
    const Lanes probe = ((FiniteProbe(ks0) + FiniteProbe(ks1)) + FiniteProbe(y)) +
                        ((FiniteProbe(in.pv) + FiniteProbe(in.vv)) + FiniteProbe(in.velocity));
    if (!AllProbesFinite(probe)) {
        return false;
    }
    LaneState out = in;
    out.position = in.position + (zero + y * g0);
    out.velocity = in.velocity + (zero + y * g1);
    out.pp = in.pp - (zero + ks0 * g0);
    out.pv = in.pv - (zero + ks0 * g1);
    out.vp = in.vp - (zero + ks1 * g0);
    out.vv = in.vv - (zero + ks1 * g1);
    out.StoreTo(b, m);
    return true;
}

}  // namespace

void CreateState(const KalmanFilter& filter, const float* measurement, CMatrix& mean,
                 CovarianceBlocks& blocks)
{
    const float h = measurement[3];
    const float p = (filter.PosStdWeight() + filter.PosStdWeight()) * h;
    const float v = (filter.VelStdWeight() * 10.0f) * h;
    const Lanes posDeviation = {p, p, 0.01f, p};
    const Lanes velDeviation = {v, v, 1e-5f, v};
    const Lanes zero = {};
    Store(blocks.pp, posDeviation * posDeviation);
    Store(blocks.pv, zero);
    Store(blocks.vp, zero);
    Store(blocks.vv, velDeviation * velDeviation);
    if (!HasShape(mean, 1, kState)) mean = CMatrix(1, kState, 0.0f);
    Store(mean.data, Load(measurement));
    Store(mean.data + 4, zero);
}

bool Predict(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance)
{
    if (!Shaped(mean, covariance)) return false;
    const std::uint32_t offBlock = OffBlockBits(covariance.data);
    if (!CoordinatesApart(offBlock)) return false;
    CovarianceBlocks b = CovarianceBlocks::Read(covariance.data);
    if (!Predict(filter, mean, b)) return false;
    if (offBlock != 0) {
        static const float kZeros[kState * kState] = {};
        std::memcpy(covariance.data, kZeros, sizeof kZeros);
    }
    b.WriteTo(covariance.data);
    return true;
}

bool Predict(const KalmanFilter& filter, CMatrix& mean, CovarianceBlocks& blocks)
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
    if (!Shaped(mean, covariance) || !CoordinatesApart(OffBlockBits(covariance.data))) {
        return false;
    }
    CovarianceBlocks b = CovarianceBlocks::Read(covariance.data);
    if (!Update(filter, mean, b, measurement)) return false;
    b.WriteTo(covariance.data);
    return true;
}

bool Update(const KalmanFilter& filter, CMatrix& mean, CovarianceBlocks& blocks,
            const float* measurement)
{
    return HasShape(mean, 1, kState) && CorrectInPlace(filter, measurement, mean.data, blocks);
}

}  // namespace kalman_structured
}  // namespace ZQCF
