/*
 * Computes the Kalman steps with general matrix products, making no assumption about which
 * covariance elements are zero. Noise is built from the height in the mean or measurement, so it
 * grows with the box, except for the aspect ratio and its velocity, which have fixed deviations.
 * Update runs Project first and derives the gain from its result. The structured path repeats
 * these expressions term by term, so a changed order or grouping here can make the two paths
 * differ in their last bits.
 */
#include "track/KalmanReference.h"

#include <initializer_list>

#include "track/KalmanFilter.h"

namespace ZQCF {
namespace kalman_reference {

namespace {

CMatrix Row(std::initializer_list<float> values)
{
    CMatrix row(1, static_cast<int>(values.size()), 0.0f);
    int k = 0;
    for (float v : values) {
        row.at(0, k++) = v;
    }
    return row;
}

}  // namespace

std::pair<CMatrix, CMatrix> CreateState(const KalmanFilter& filter, const CMatrix& measurement)
{
    const float h = measurement.get(0, 3);
    // A new track starts less certain than a prediction step assumes: twice the position weight
    // and ten times the velocity weight. A height of 100 gives deviations of 10 and 6.25, hence
    // variances of 100 and 39.0625.
    const float p = (filter.PosStdWeight() + filter.PosStdWeight()) * h;
    const float v = (filter.VelStdWeight() * 10.0f) * h;
    CMatrix mean(1, 8, 0.0f);
    for (int k = 0; k < 4; ++k) {
        mean.at(0, k) = measurement.get(0, k);
    }
    const CMatrix deviation = Row({p, p, 0.01f, p, v, v, 1e-5f, v});
    return {mean, deviation.square().diagonal()};
}

void Predict(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance)
{
    // Read before mean is overwritten below: the noise is scaled by the height before the step,
    // not the predicted one.
    const float h = mean.get(0, 3);
    const float p = filter.PosStdWeight() * h;
    const float v = filter.VelStdWeight() * h;
    const CMatrix noise = Row({p, p, 0.01f, p, v, v, 1e-5f, v}).square().diagonal();
    const CMatrix& f = filter.TransitionMat();
    mean = (f * mean.transpose()).transpose();
    covariance = (f * covariance) * f.transpose() + noise;
}

std::pair<CMatrix, CMatrix> Project(const KalmanFilter& filter, const CMatrix& mean,
                                    const CMatrix& covariance)
{
    const float p = filter.PosStdWeight() * mean.get(0, 3);
    const CMatrix noise = Row({p, p, 0.1f, p}).diagonal().square();
    const CMatrix& h = filter.ObservationMat();
    CMatrix projectedMean = (h * mean.transpose()).transpose();
    CMatrix projectedCovariance = (h * covariance) * h.transpose() + noise;
    return {projectedMean, projectedCovariance};
}

std::pair<CMatrix, CMatrix> Update(const KalmanFilter& filter, const CMatrix& mean,
                                   const CMatrix& covariance, const CMatrix& measurement)
{
    const std::pair<CMatrix, CMatrix> projected = Project(filter, mean, covariance);
    const CMatrix& s = projected.second;
    const CMatrix b = (covariance * filter.ObservationMat().transpose()).transpose();
    // The gain is kept transposed, as a 4x8 matrix, so that the 1x4 innovation can multiply it
    // from the left and give a 1x8 row to add to the mean.
    const CMatrix g = s.invert() * b;
    const CMatrix k = g.transpose();
    const CMatrix innovation = measurement - projected.first;
    CMatrix newMean = mean + innovation * g;
    CMatrix newCovariance = covariance - (k * s) * k.transpose();
    return {newMean, newCovariance};
}

}  // namespace kalman_reference
}  // namespace ZQCF
