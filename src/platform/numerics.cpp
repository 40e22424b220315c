// Cubic splines and sorting.
//
// The spline is built from its slopes s(i) at the knots: inside, continuity
// of the second derivative gives
//     h(i) s(i-1) + 2 (h(i-1) + h(i)) s(i) + h(i-1) s(i+1)
//         = 3 (h(i) delta(i-1) + h(i-1) delta(i)),
// with h the interval widths and delta the chord slopes; each end adds one
// equation of its kind.  The tridiagonal system is solved with partial
// pivoting, as the not-a-knot rows are not diagonally dominant.
#include "platform/numerics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace platform {

namespace {

// Solves the tridiagonal system (sub-diagonal dl, diagonal d, super-diagonal
// du; dl[i] is row i+1, column i) for b with Gaussian elimination and row
// interchanges.  Returns false on a singular matrix.
bool SolveTridiagonal(std::vector<double> dl, std::vector<double> d, std::vector<double> du, std::vector<double>& b)
{
    const std::size_t n = d.size();
    if (n == 0) return false;
    std::vector<double> du2(n, 0.0);   // second super-diagonal, filled by interchanges
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (std::fabs(d[i]) >= std::fabs(dl[i])) {
            if (d[i] == 0.0) return false;
            const double m = dl[i] / d[i];
            d[i + 1] -= m * du[i];
            b[i + 1] -= m * b[i];
        } else {
            const double m = d[i] / dl[i];
            d[i] = dl[i];
            const double t = d[i + 1];
            d[i + 1] = du[i] - m * t;
            if (i + 2 < n) {
                du2[i] = du[i + 1];
                du[i + 1] = -m * du2[i];
            }
            du[i] = t;
            const double bt = b[i];
            b[i] = b[i + 1];
            b[i + 1] = bt - m * b[i + 1];
        }
    }
    if (d[n - 1] == 0.0) return false;
    b[n - 1] /= d[n - 1];
    if (n > 1) b[n - 2] = (b[n - 2] - du[n - 2] * b[n - 1]) / d[n - 2];
    for (std::size_t k = n - 2; k-- > 0;) b[k] = (b[k] - du[k] * b[k + 1] - du2[k] * b[k + 2]) / d[k];
    for (double v : b)
        if (!std::isfinite(v)) return false;
    return true;
}

std::size_t PieceIndex(const CubicSpline& s, double xv)
{
    // The first piece also serves everything left of the data and the last
    // everything right of it.
    const std::size_t pieces = s.a.size();
    auto it = std::upper_bound(s.x.begin(), s.x.end(), xv);
    std::size_t i = it == s.x.begin() ? 0 : static_cast<std::size_t>(it - s.x.begin()) - 1;
    return std::min(i, pieces - 1);
}

}  // namespace

CubicSpline SplineFit(const std::vector<double>& x, const std::vector<double>& y,
                      SplineEnd leftKind, double leftValue,
                      SplineEnd rightKind, double rightValue)
{
    CubicSpline spline;
    const std::size_t n = x.size();
    if (n < 2 || y.size() != n) return spline;
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return spline;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (!(x[i + 1] > x[i])) return spline;

    std::vector<double> h(n - 1), delta(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        h[i] = x[i + 1] - x[i];
        delta[i] = (y[i + 1] - y[i]) / h[i];
    }

    // Rows of the system in the slopes s(0..n-1).
    std::vector<double> dl(n - 1, 0.0), d(n, 0.0), du(n - 1, 0.0), r(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        dl[i - 1] = h[i];
        d[i] = 2.0 * (h[i - 1] + h[i]);
        du[i] = h[i - 1];
        r[i] = 3.0 * (h[i] * delta[i - 1] + h[i - 1] * delta[i]);
    }

    // A not-a-knot end on two points cannot join two pieces; it asks for the
    // lowest degree instead: the line when both ends are not-a-knot, else the
    // parabola (zero third derivative).  With three points and not-a-knot at
    // both ends the two conditions coincide; the spline is the parabola.
    const bool bothNotAKnot = leftKind == SplineEnd::NotAKnot && rightKind == SplineEnd::NotAKnot;
    const bool lowestDegreeRight = rightKind == SplineEnd::NotAKnot && (n == 2 || (n == 3 && bothNotAKnot));
    const bool lowestDegreeLeft = leftKind == SplineEnd::NotAKnot && n == 2;

    // Left end: row 0.
    if (n == 2 && bothNotAKnot) {
        d[0] = 1.0;
        du[0] = 0.0;
        r[0] = delta[0];
    } else if (lowestDegreeLeft) {
        d[0] = 1.0;   // s0 + s1 = 2 delta: zero third derivative
        du[0] = 1.0;
        r[0] = 2.0 * delta[0];
    } else {
        switch (leftKind) {
        case SplineEnd::FirstDerivative:
            d[0] = 1.0;
            du[0] = 0.0;
            r[0] = leftValue;
            break;
        case SplineEnd::SecondDerivative:
            d[0] = 2.0;
            du[0] = 1.0;
            r[0] = 3.0 * delta[0] - 0.5 * leftValue * h[0];
            break;
        case SplineEnd::NotAKnot: {
            const double s = h[0] + h[1];
            d[0] = h[1];
            du[0] = s;
            r[0] = ((2.0 * h[1] + 3.0 * h[0]) * h[1] * delta[0] + h[0] * h[0] * delta[1]) / s;
            break;
        }
        }
    }

    // Right end: row n-1.
    const std::size_t last = n - 1;
    if (n == 2 && bothNotAKnot) {
        dl[last - 1] = 0.0;
        d[last] = 1.0;
        r[last] = delta[0];
    } else if (lowestDegreeRight) {
        dl[last - 1] = 1.0;
        d[last] = 1.0;
        r[last] = 2.0 * delta[last - 1];
    } else {
        switch (rightKind) {
        case SplineEnd::FirstDerivative:
            dl[last - 1] = 0.0;
            d[last] = 1.0;
            r[last] = rightValue;
            break;
        case SplineEnd::SecondDerivative:
            dl[last - 1] = 1.0;
            d[last] = 2.0;
            r[last] = 3.0 * delta[last - 1] + 0.5 * rightValue * h[last - 1];
            break;
        case SplineEnd::NotAKnot: {
            // The mirror image of the left-end row.
            const double g0 = h[last - 1], g1 = h[last - 2];
            const double s = g0 + g1;
            dl[last - 1] = s;
            d[last] = g1;
            r[last] = ((2.0 * g1 + 3.0 * g0) * g1 * delta[last - 1] + g0 * g0 * delta[last - 2]) / s;
            break;
        }
        }
    }

    if (!SolveTridiagonal(dl, d, du, r)) return spline;

    spline.x = x;
    spline.a.resize(n - 1);
    spline.b.resize(n - 1);
    spline.c.resize(n - 1);
    spline.d.resize(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        spline.a[i] = y[i];
        spline.b[i] = r[i];
        spline.c[i] = (3.0 * delta[i] - 2.0 * r[i] - r[i + 1]) / h[i];
        spline.d[i] = (r[i] + r[i + 1] - 2.0 * delta[i]) / (h[i] * h[i]);
    }
    spline.valid = true;
    return spline;
}

double SplineValue(const CubicSpline& spline, double xv)
{
    // An invalid spline has no values; 0 keeps callers that ignore the flag
    // away from NaN.
    if (!spline.valid || spline.a.empty()) return 0.0;
    const std::size_t i = PieceIndex(spline, xv);
    const double t = xv - spline.x[i];
    return spline.a[i] + t * (spline.b[i] + t * (spline.c[i] + t * spline.d[i]));
}

double SplineDerivative(const CubicSpline& spline, double xv)
{
    if (!spline.valid || spline.a.empty()) return 0.0;
    const std::size_t i = PieceIndex(spline, xv);
    const double t = xv - spline.x[i];
    return spline.b[i] + t * (2.0 * spline.c[i] + t * 3.0 * spline.d[i]);
}

bool SplineInterpolateAt(const std::vector<double>& x, const std::vector<double>& y,
                         const std::vector<double>& at, std::vector<double>& out)
{
    if (x.size() < 2 || y.size() != x.size()) return false;
    std::vector<double> xs = x;
    std::vector<int> perm;
    for (double v : xs)
        if (!std::isfinite(v)) return false;
    SortWithPermutation(xs, perm);
    for (std::size_t i = 0; i + 1 < xs.size(); ++i)
        if (xs[i + 1] == xs[i]) return false;   // duplicate abscissas
    std::vector<double> ys(y.size());
    for (std::size_t i = 0; i < ys.size(); ++i) ys[i] = y[static_cast<std::size_t>(perm[i])];
    const CubicSpline spline = SplineFit(xs, ys, SplineEnd::NotAKnot, 0.0, SplineEnd::NotAKnot, 0.0);
    if (!spline.valid) return false;
    std::vector<double> result(at.size());
    for (std::size_t i = 0; i < at.size(); ++i) result[i] = SplineValue(spline, at[i]);
    out = std::move(result);
    return true;
}

void SortWithPermutation(std::vector<double>& values, std::vector<int>& permutation)
{
    permutation.resize(values.size());
    std::iota(permutation.begin(), permutation.end(), 0);
    // NaN sorts last so that the order stays a strict weak ordering.
    auto less = [&values](int a, int b) {
        const double va = values[static_cast<std::size_t>(a)], vb = values[static_cast<std::size_t>(b)];
        if (std::isnan(va)) return false;
        if (std::isnan(vb)) return true;
        return va < vb;
    };
    std::stable_sort(permutation.begin(), permutation.end(), less);
    std::vector<double> sorted(values.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = values[static_cast<std::size_t>(permutation[i])];
    values = std::move(sorted);
}

}  // namespace platform
