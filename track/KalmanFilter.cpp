// Predict and Update take the exact structured shortcut where it applies and
// the plain matrix expressions everywhere else.
#include "track/KalmanFilter.h"

#include "track/KalmanReference.h"
#include "track/KalmanStructured.h"

namespace ZQCF {

namespace {

// Identity plus 1.0 at (k, k + 4): each position gains its velocity.
CMatrix ConstantVelocityTransition()
{
    CMatrix transition(8, 8, "identity");
    for (int k = 0; k < 4; ++k) {
        transition.at(k, k + 4) = 1.0f;
    }
    return transition;
}

}  // namespace

// Both weights are fractions of the box height: at a height of 100, Predict uses a position
// deviation of 5 and a velocity deviation of 0.625.
KalmanFilter::KalmanFilter()
    : posStdWeight(0.05f),
      velStdWeight(0.00625f),
      transitionMat(ConstantVelocityTransition()),
      observationMat(4, 8, "identity")
{
}

std::pair<CMatrix, CMatrix> KalmanFilter::CreateState(const CMatrix& measurement) const
{
    return kalman_reference::CreateState(*this, measurement);
}

void KalmanFilter::CreateState(const std::array<float, 4>& measurement, CMatrix& mean,
                               KalmanCovariance& covariance) const
{
    // Left uninitialized because the structured CreateState stores all four arrays.
    CovarianceBlocks blocks;
    kalman_structured::CreateState(*this, measurement.data(), mean, blocks);
    covariance.AssignBlocks(blocks);
}

void KalmanFilter::Predict(CMatrix& mean, CMatrix& covariance) const
{
    // A refused shortcut has written nothing, so the matrix expressions start from the original
    // mean and covariance.
    if (!kalman_structured::Predict(*this, mean, covariance)) {
        kalman_reference::Predict(*this, mean, covariance);
    }
}

std::pair<CMatrix, CMatrix> KalmanFilter::Project(const CMatrix& mean,
                                                  const CMatrix& covariance) const
{
    return kalman_reference::Project(*this, mean, covariance);
}

std::pair<CMatrix, CMatrix> KalmanFilter::Update(const CMatrix& mean, const CMatrix& covariance,
                                                 const CMatrix& measurement) const
{
    // The shortcut corrects in place, so it works on copies and the caller's arguments stay as
    // they were.
    std::pair<CMatrix, CMatrix> result(mean, covariance);
    if (kalman_structured::Update(*this, result.first, result.second, measurement)) {
        return result;
    }
    return kalman_reference::Update(*this, mean, covariance, measurement);
}

void KalmanFilter::Correct(CMatrix& mean, CMatrix& covariance, const CMatrix& measurement) const
{
    if (kalman_structured::Update(*this, mean, covariance, measurement)) {
        return;
    }
    std::pair<CMatrix, CMatrix> corrected =
        kalman_reference::Update(*this, mean, covariance, measurement);
    mean = corrected.first;
    covariance = corrected.second;
}

void KalmanFilter::Correct(CMatrix& mean, CMatrix& covariance,
                           const std::array<float, 4>& measurement) const
{
    if (kalman_structured::Update(*this, mean, covariance, measurement.data())) return;
    CMatrix row(1, 4, 0.0f);
    for (int k = 0; k < 4; ++k) row.data[k] = measurement[k];
    // The matrix overload tries the shortcut once more, is refused for the same unchanged input,
    // and goes on to the matrix expressions.
    Correct(mean, covariance, row);
}

// Where the blocks alone do not do, the whole matrix takes the matrix path
// and is held in block form again when it has one.
void KalmanFilter::PredictWhole(CMatrix& mean, KalmanCovariance& covariance) const
{
    // Being a CMatrix, whole selects the matrix overload of Predict; passing covariance itself
    // would come straight back here.
    CMatrix whole = covariance.Matrix();
    Predict(mean, whole);
    // Assign looks for block form anew. A matrix with -0 outside the blocks is held whole, since
    // block form asks for +0, but the shortcut accepts it and clears those elements, so after this
    // step it is held as blocks.
    covariance.Assign(whole);
}

void KalmanFilter::CorrectWhole(CMatrix& mean, KalmanCovariance& covariance,
                                const std::array<float, 4>& measurement) const
{
    CMatrix whole = covariance.Matrix();
    Correct(mean, whole, measurement);
    // Unlike prediction, a structured correction leaves the elements outside the blocks alone, so
    // a matrix held whole for a -0 there stays whole.
    covariance.Assign(whole);
}

}  // namespace ZQCF
