// The filter's operations written as plain matrix expressions, in the
// association and order the filter defines. KalmanFilter uses them for any
// state its structured path does not cover; tests compare both bit for bit.
#pragma once

#include <utility>

#include "math/CMatrix.h"

namespace ZQCF {

class KalmanFilter;

namespace kalman_reference {

std::pair<CMatrix, CMatrix> CreateState(const KalmanFilter& filter, const CMatrix& measurement);
void Predict(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance);
std::pair<CMatrix, CMatrix> Project(const KalmanFilter& filter, const CMatrix& mean,
                                    const CMatrix& covariance);
std::pair<CMatrix, CMatrix> Update(const KalmanFilter& filter, const CMatrix& mean,
                                   const CMatrix& covariance, const CMatrix& measurement);

}  // namespace kalman_reference
}  // namespace ZQCF
