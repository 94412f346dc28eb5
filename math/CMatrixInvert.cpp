// Inverse by Doolittle LU factorisation without pivoting, then the inverses
// of both triangular factors and their product U^-1 * L^-1. Partial sums are
// carried in double; every stored value is a float.
#include "diag/Logger.h"
#include "math/CMatrix.h"

namespace ZQCF {

namespace {

const char* const kTag = "IMatrixLib";

// Sum over m in [first, last) of x(m) * y(m): each product in single,
// widened and added to a double sum that starts at 0.
template <typename X, typename Y>
double DotInDouble(int first, int last, X x, Y y)
{
    double s = 0.0;
    for (int m = first; m < last; ++m) {
        s += static_cast<double>(x(m) * y(m));
    }
    return s;
}

// Borrowed pointers to four row-major n x n buffers owned by invert. They must arrive zeroed: the
// steps below fill one triangle each, and the final product also reads the other.
struct Factors {
    float* u;
    float* l;
    float* ui;
    float* li;
    int n;
};

// Step k computes row k of U before column k of L, because that column is divided by the new
// pivot. For rows (4, 3) and (6, 3): U starts with 4 and 3, L(1,0) = 6 / 4 = 1.5, and U(1,1) = 3 -
// 1.5 * 3 = -1.5.
void Factorise(const float* a, const Factors& f)
{
    const int n = f.n;
    float* u = f.u;
    float* l = f.l;
    for (int i = 0; i < n; ++i) {
        l[i * n + i] = 1.0f;
    }
    for (int j = 0; j < n; ++j) {
        u[j] = a[j];
    }
    for (int i = 1; i < n; ++i) {
        l[i * n] = a[i * n] / u[0];
    }
    for (int k = 1; k < n; ++k) {
        for (int j = k; j < n; ++j) {
            const double s = DotInDouble(
                0, k, [&](int m) { return l[k * n + m]; }, [&](int m) { return u[m * n + j]; });
            u[k * n + j] = static_cast<float>(static_cast<double>(a[k * n + j]) - s);
        }
        const double pivot = static_cast<double>(u[k * n + k]);
        // Starting at i == k recomputes the diagonal of L as a quotient in place of the 1 stored
        // above, so a zero pivot shows up there too.
        for (int i = k; i < n; ++i) {
            const double s = DotInDouble(
                0, k, [&](int m) { return l[i * n + m]; }, [&](int m) { return u[m * n + k]; });
            l[i * n + k] = static_cast<float>((static_cast<double>(a[i * n + k]) - s) / pivot);
        }
    }
}

// Works down each column, since an entry needs those above it in the same column. With L(1,0) =
// 1.5 the inverse holds -1.5 there.
void InvertLower(const Factors& f)
{
    const int n = f.n;
    const float* l = f.l;
    float* li = f.li;
    for (int k = 0; k < n; ++k) {
        li[k * n + k] = 1.0f / l[k * n + k];
        const double scale = static_cast<double>(-li[k * n + k]);
        for (int i = k + 1; i < n; ++i) {
            const double s = DotInDouble(
                k, i, [&](int m) { return l[i * n + m]; }, [&](int m) { return li[m * n + k]; });
            li[i * n + k] = static_cast<float>(s * scale);
        }
    }
}

// Works up each column from the diagonal, since an entry needs those below it. For U with rows (4,
// 3) and (0, -1.5), the diagonal becomes 0.25 and -0.667, and entry (0, 1) is 3 * -0.667 * -0.25 =
// 0.5.
void InvertUpper(const Factors& f)
{
    const int n = f.n;
    const float* u = f.u;
    float* ui = f.ui;
    for (int k = 0; k < n; ++k) {
        ui[k * n + k] = 1.0f / u[k * n + k];
        for (int i = k - 1; i >= 0; --i) {
            const double s = DotInDouble(
                i + 1, k + 1, [&](int m) { return u[i * n + m]; },
                [&](int m) { return ui[m * n + k]; });
            const double scale = static_cast<double>(-1.0f / u[i * n + i]);
            ui[i * n + k] = static_cast<float>(s * scale);
        }
    }
}

}  // namespace

CMatrix CMatrix::invert() const
{
    const char* const kFunc = "invert";
    // The shape is tested before null, so a null matrix with unequal sides logs an error, while a
    // null square one, such as a default 0 x 0, returns a null matrix silently.
    if (row != col) {
        if (null()) {
            VRL_LOGE("Error when using inv: matrix is not square.", 396);
        } else {
            VRL_LOGE("this->row != this->col.", 401);
        }
        return CMatrix();
    }
    if (null()) {
        return CMatrix();
    }
    const int n = row;
    CMatrix u(n, n, 0.0f);
    CMatrix l(n, n, 0.0f);
    CMatrix ui(n, n, 0.0f);
    CMatrix li(n, n, 0.0f);
    if (u.null() || l.null() || ui.null() || li.null()) {
        return CMatrix();
    }
    const Factors factors{u.data, l.data, ui.data, li.data, n};
    Factorise(data, factors);
    InvertLower(factors);
    InvertUpper(factors);
    // The order matters, as the inverse of L * U is U^-1 * L^-1. The example rows (4, 3) and (6,
    // 3) give (-0.5, 0.5) and (1, -0.667).
    return ui * li;
}

}  // namespace ZQCF
