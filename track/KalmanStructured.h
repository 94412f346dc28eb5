// Exact shortcut for the filter's Predict and Update: for the standard model
// and a finite covariance whose four coordinates never mix, the same bits as
// the plain matrix expressions with a few operations per element. Each
// returns false for any input it does not cover: Predict then leaves its
// arguments unchanged, Update leaves result unspecified.
#pragma once

#include <utility>

#include "CMatrix.h"

namespace ZQCF {

class KalmanFilter;

namespace kalman_structured {

bool Predict(const KalmanFilter& filter, CMatrix& mean, CMatrix& covariance);
bool Update(const KalmanFilter& filter, const CMatrix& mean, const CMatrix& covariance,
            const CMatrix& measurement, std::pair<CMatrix, CMatrix>& result);

}  // namespace kalman_structured
}  // namespace ZQCF
