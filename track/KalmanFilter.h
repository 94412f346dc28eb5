// Constant-velocity Kalman filter over the state (cx, cy, a, h, vcx, vcy, va,
// vh) of a box, with noise scaled by the box height. The filter holds only
// constant parameters; the mean (1x8) and covariance (8x8) belong to the
// caller. Single precision throughout, except inside the inversion.
#pragma once

#include <array>
#include <utility>

#include "math/CMatrix.h"
#include "track/KalmanCovariance.h"
#include "track/KalmanStructured.h"

namespace ZQCF {

class KalmanFilter {
public:
    KalmanFilter();
    KalmanFilter(const KalmanFilter&) = default;
    KalmanFilter& operator=(const KalmanFilter&) = default;

    // The one standard model, built once per process and never changed;
    // every track and tracker of the library uses it.
    static const KalmanFilter& Standard();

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

    // Predictions of many states with the model examined once, for a run in
    // which the filter does not change; the results of Predict.
    class PredictionRun {
    public:
        explicit PredictionRun(const KalmanFilter& filter);
        void Predict(CMatrix& mean, CMatrix& covariance) const;
        void Predict(CMatrix& mean, KalmanCovariance& covariance) const;

    private:
        const KalmanFilter& filter;
        bool standardModel;
    };

    // Builds the standard model from scratch; the default constructor copies it.
    struct BuildTag {};
    explicit KalmanFilter(BuildTag);

    float posStdWeight;
    float velStdWeight;
    CMatrix transitionMat;   // 8x8: identity plus each position gaining its velocity
    CMatrix observationMat;  // 4x8: the first half of the state

private:
    // The steps for a covariance that its blocks alone do not cover.
    void PredictWhole(CMatrix& mean, KalmanCovariance& covariance) const;
    void CorrectWhole(CMatrix& mean, KalmanCovariance& covariance,
                      const std::array<float, 4>& measurement) const;
};

// Inline: the tracks ask for it on every correction.
inline const KalmanFilter& KalmanFilter::Standard()
{
    static const KalmanFilter standard{KalmanFilter::BuildTag{}};
    return standard;
}

// Inline, as the tracks take these steps for every track of every frame.
inline void KalmanFilter::PredictionRun::Predict(CMatrix& mean, KalmanCovariance& covariance) const
{
    CovarianceBlocks* blocks = covariance.Blocks();
    if (!standardModel || blocks == nullptr ||
        !kalman_structured::PredictWithStandardModel(filter, mean, *blocks)) {
        filter.PredictWhole(mean, covariance);
    }
}

inline void KalmanFilter::Correct(CMatrix& mean, KalmanCovariance& covariance,
                                  const std::array<float, 4>& measurement) const
{
    CovarianceBlocks* blocks = covariance.Blocks();
    const bool standardModel = this == &Standard() || kalman_structured::UsesStandardModel(*this);
    if (!standardModel || blocks == nullptr ||
        !kalman_structured::UpdateWithStandardModel(*this, mean, *blocks, measurement.data())) {
        CorrectWhole(mean, covariance, measurement);
    }
}

}  // namespace ZQCF
