// Exact shortcut for the filter's CreateState, Predict and Update: for the
// standard model and a finite covariance whose four coordinates never mix,
// the same bits as the plain matrix expressions with a few operations per
// element. Predict and Update return false, changing nothing, for any input
// they do not cover. The covariance is a whole matrix or the blocks of one
// whose other elements are all +0.
#pragma once

#include "math/CMatrix.h"
#include "track/KalmanCovariance.h"

namespace ZQCF {

class KalmanFilter;

namespace kalman_structured {

// The filter's CreateState for any model: a diagonal covariance, so always
// blocks. The mean becomes 1x8.
void CreateState(const KalmanFilter& filter, const float* measurement, CMatrix& mean,
                 CovarianceBlocks& blocks);
bool Predict(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance);
// The filter holds the standard model: both shapes and every element.
bool UsesStandardModel(const KalmanFilter& filter);
// Predict for a filter already found to use the standard model.
bool PredictWithStandardModel(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance);
bool Predict(const KalmanFilter& filter, CMatrix& mean, CovarianceBlocks& blocks);
bool PredictWithStandardModel(const KalmanFilter& filter, CMatrix& mean, CovarianceBlocks& blocks);
// Corrects mean and covariance in place.
bool Update(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance,
            const CMatrix& measurement);
// The same with the four measurement values given directly.
bool Update(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance,
            const float* measurement);
bool Update(const KalmanFilter& filter, CMatrix& mean, CovarianceBlocks& blocks,
            const float* measurement);
// Update for a filter already found to use the standard model.
bool UpdateWithStandardModel(const KalmanFilter& filter, CMatrix& mean, CovarianceBlocks& blocks,
                             const float* measurement);

}  // namespace kalman_structured
}  // namespace ZQCF
