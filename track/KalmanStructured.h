// Exact shortcut for the filter's CreateState, Predict and Update: for a
// finite covariance whose four coordinates never mix, the same bits as the
// plain matrix expressions with a few operations per element. It is written
// for the filter's model, identity plus each position gaining its velocity,
// the first half of the state observed, which every filter holds (the model
// is constant), and reads only its weights. Predict and Update return false,
// changing nothing, for any input they do not cover. The covariance is a
// whole matrix or the blocks of one whose other elements are all +0.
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
bool Predict(const KalmanFilter& filter, CMatrix& mean, CovarianceBlocks& blocks);
// Corrects mean and covariance in place.
bool Update(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance,
            const CMatrix& measurement);
// The same with the four measurement values given directly.
bool Update(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance,
            const float* measurement);
bool Update(const KalmanFilter& filter, CMatrix& mean, CovarianceBlocks& blocks,
            const float* measurement);

}  // namespace kalman_structured
}  // namespace ZQCF
