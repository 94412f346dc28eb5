// Constant-velocity Kalman filter over the state (cx, cy, a, h, vcx, vcy, va,
// vh) of a box, with noise scaled by the box height. The filter holds only
// its model, which is constant and the same in every filter; the mean (1x8)
// and covariance (8x8) belong to the caller. Single precision throughout,
// except inside the inversion.
#pragma once

#include <array>
#include <utility>

#include "math/CMatrix.h"
#include "track/KalmanCovariance.h"
#include "track/KalmanStructured.h"

namespace ZQCF {

class KalmanFilter {
public:
    // The constant-velocity model, the same in every filter.
    KalmanFilter();
    KalmanFilter(const KalmanFilter&) = default;

    // The filter every track and tracker of the library uses.
    static const KalmanFilter& Standard();

    // The model, which never changes.
    float PosStdWeight() const { return posStdWeight; }
    float VelStdWeight() const { return velStdWeight; }
    const CMatrix& TransitionMat() const { return transitionMat; }
    const CMatrix& ObservationMat() const { return observationMat; }

    // Mean and covariance of a new track from a 1x4 measurement (cx, cy, a, h).
    std::pair<CMatrix, CMatrix> CreateState(const CMatrix& measurement) const;
    // One time step, in place.
    void Predict(CMatrix& mean, CMatrix& covariance) const;
    // Mean (1x4) and covariance (4x4) in measurement space.
    std::pair<CMatrix, CMatrix> Project(const CMatrix& mean, const CMatrix& covariance) const;
    // Corrected mean and covariance for a 1x4 measurement; the arguments are
    // not changed.
    std::pair<CMatrix, CMatrix> Update(const CMatrix& mean, const CMatrix& covariance,
                                       const CMatrix& measurement) const;
    // Update with the result written into mean and covariance.
    void Correct(CMatrix& mean, CMatrix& covariance, const CMatrix& measurement) const;
    // Correct for a measurement (cx, cy, a, h) given as values; a 1x4 matrix
    // is built only where the structured shortcut does not apply.
    void Correct(CMatrix& mean, CMatrix& covariance, const std::array<float, 4>& measurement) const;
    // The same for a track's covariance: the same bits as with its matrix.
    void CreateState(const std::array<float, 4>& measurement, CMatrix& mean,
                     KalmanCovariance& covariance) const;
    void Predict(CMatrix& mean, KalmanCovariance& covariance) const;
    void Correct(CMatrix& mean, KalmanCovariance& covariance,
                 const std::array<float, 4>& measurement) const;

private:
    // The steps for a covariance that its blocks alone do not cover.
    void PredictWhole(CMatrix& mean, KalmanCovariance& covariance) const;
    void CorrectWhole(CMatrix& mean, KalmanCovariance& covariance,
                      const std::array<float, 4>& measurement) const;

    const float posStdWeight;
    const float velStdWeight;
    const CMatrix transitionMat;   // 8x8: identity plus each position gaining its velocity
    const CMatrix observationMat;  // 4x8: the first half of the state
};

// Inline: the tracks ask for it on every correction.
inline const KalmanFilter& KalmanFilter::Standard()
{
    static const KalmanFilter standard;
    return standard;
}

// Inline, as the tracks take these steps for every track of every frame.
inline void KalmanFilter::Predict(CMatrix& mean, KalmanCovariance& covariance) const
{
    CovarianceBlocks* blocks = covariance.Blocks();
    if (blocks == nullptr || !kalman_structured::Predict(*this, mean, *blocks)) {
        PredictWhole(mean, covariance);
    }
}

inline void KalmanFilter::Correct(CMatrix& mean, KalmanCovariance& covariance,
                                  const std::array<float, 4>& measurement) const
{
    CovarianceBlocks* blocks = covariance.Blocks();
    if (blocks == nullptr || !kalman_structured::Update(*this, mean, *blocks, measurement.data())) {
        CorrectWhole(mean, covariance, measurement);
    }
}

}  // namespace ZQCF
