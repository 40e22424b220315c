// The numerical routines the solvers and charts call: cubic splines with an
// end condition per end, evaluation including extrapolation with the end
// polynomials, interpolation at a vector of abscissas, and sorting with a
// permutation.
#pragma once

#include <vector>

namespace platform {

enum class SplineEnd {
    FirstDerivative,   // the slope at the end is given
    SecondDerivative,  // the curvature at the end is given (0: natural)
    NotAKnot,          // the third derivative is continuous at the second knot
};

struct CubicSpline {
    // Piece i covers [x[i], x[i+1]]: y = a + b t + c t^2 + d t^3, t = x - x[i].
    std::vector<double> x, a, b, c, d;
    bool valid = false;
};

// Spline through (x, y), x strictly increasing, at least 2 points; the end
// values are the given derivative for the first two kinds.  With 2 points it
// is the line (or the cubic the end slopes ask for); not-a-knot on 3 points is
// the parabola through them.  Returns an invalid spline for fewer than 2
// points or abscissas not strictly increasing.
CubicSpline SplineFit(const std::vector<double>& x, const std::vector<double>& y,
                      SplineEnd leftKind, double leftValue,
                      SplineEnd rightKind, double rightValue);

// Value at xv; beyond the data the first or last piece's polynomial is used.
double SplineValue(const CubicSpline& spline, double xv);
double SplineDerivative(const CubicSpline& spline, double xv);

// Interpolates the data set (x, y) at every abscissa of at with the
// not-a-knot spline.  Unsorted input is sorted first; duplicate abscissas or
// fewer than 2 points are refused (false, out untouched).
bool SplineInterpolateAt(const std::vector<double>& x, const std::vector<double>& y,
                         const std::vector<double>& at, std::vector<double>& out);

// Sorts values ascending and returns in permutation the original 0-based
// index of each sorted value (stable for equal values).
void SortWithPermutation(std::vector<double>& values, std::vector<int>& permutation);

}  // namespace platform
