/*
 * Checks the spline fit, its evaluation and slope, one-call interpolation and sorting with a
 * permutation against answers known in closed form. Most fits use data from a line, parabola or
 * cubic that the spline must reproduce, so the expected values come from formulas and not from
 * stored output. A fit is evaluated only after its valid flag is asserted. The refusal cases check
 * that flag, or the false return and the untouched output vector.
 */
#include "platform/numerics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace platform;

double Cubic(double x) { return 2.0 - 1.5 * x + 0.75 * x * x - 0.2 * x * x * x; }
// First derivative of Cubic, and CubicCurvature is the second: all three must change together,
// since they supply both the end conditions and the expected values.
double CubicSlope(double x) { return -1.5 + 1.5 * x - 0.6 * x * x; }
double CubicCurvature(double x) { return 1.5 - 1.2 * x; }

struct EndCase {
    SplineEnd left, right;
    const char* name;
};

// Every pair of end conditions, given the cubic's own end values, must give
// back the cubic itself, on uneven knots, inside and outside the data.
TEST(NumericsTest, SplineReproducesACubicWithMatchingEnds)
{
    const std::vector<double> x = {-1.0, -0.2, 0.5, 1.7, 2.0, 3.5};
    std::vector<double> y;
    for (double v : x) y.push_back(Cubic(v));
    const SplineEnd kinds[] = {SplineEnd::FirstDerivative, SplineEnd::SecondDerivative, SplineEnd::NotAKnot};
    // Not-a-knot prescribes no number at its end, so 0.0 only fills the argument there.
    auto endValue = [](SplineEnd kind, double at) {
        return kind == SplineEnd::FirstDerivative ? CubicSlope(at)
               : kind == SplineEnd::SecondDerivative ? CubicCurvature(at) : 0.0;
    };
    for (SplineEnd left : kinds) {
        for (SplineEnd right : kinds) {
            const CubicSpline s = SplineFit(x, y, left, endValue(left, x.front()), right, endValue(right, x.back()));
            ASSERT_TRUE(s.valid);
            // Runs one unit past each end knot (-1 and 3.5), and the 0.13 step lands on no knot,
            // so the pieces themselves are tested.
            for (double t = -2.0; t <= 4.5; t += 0.13) {
                EXPECT_NEAR(SplineValue(s, t), Cubic(t), 1e-9) << int(left) << int(right) << " at " << t;
                EXPECT_NEAR(SplineDerivative(s, t), CubicSlope(t), 1e-9) << int(left) << int(right) << " at " << t;
            }
        }
    }
}

TEST(NumericsTest, NaturalSplineHasZeroEndCurvature)
{
    const std::vector<double> x = {0, 1, 2, 3, 4}, y = {0, 1, 0, 1, 0};
    const CubicSpline s = SplineFit(x, y, SplineEnd::SecondDerivative, 0.0, SplineEnd::SecondDerivative, 0.0);
    ASSERT_TRUE(s.valid);
    EXPECT_NEAR(s.c.front(), 0.0, 1e-12);
    // The last piece starts at knot 3, so at knot 4 the offset is 1 and the second derivative is
    // 2c + 6d. At the first knot the offset is 0, which leaves 2c alone.
    EXPECT_NEAR(2.0 * s.c.back() + 6.0 * s.d.back() * 1.0, 0.0, 1e-12);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(SplineValue(s, x[i]), y[i], 1e-12);
    // Symmetric data: the middle slope is 0.
    EXPECT_NEAR(SplineDerivative(s, 2.0), 0.0, 1e-12);
}

TEST(NumericsTest, TwoAndThreePointCases)
{
    // Two points, not-a-knot: the line, also outside.
    CubicSpline s = SplineFit({1.0, 3.0}, {2.0, 6.0}, SplineEnd::NotAKnot, 0, SplineEnd::NotAKnot, 0);
    ASSERT_TRUE(s.valid);
    EXPECT_NEAR(SplineValue(s, 2.0), 4.0, 1e-12);
    EXPECT_NEAR(SplineValue(s, -1.0), -2.0, 1e-12);
    EXPECT_NEAR(SplineValue(s, 10.0), 20.0, 1e-12);
    // Two points with both slopes given: the cubic Hermite piece.
    s = SplineFit({0.0, 1.0}, {0.0, 0.0}, SplineEnd::FirstDerivative, 1.0, SplineEnd::FirstDerivative, 1.0);
    ASSERT_TRUE(s.valid);
    EXPECT_NEAR(SplineDerivative(s, 0.0), 1.0, 1e-12);
    EXPECT_NEAR(SplineDerivative(s, 1.0), 1.0, 1e-12);
    EXPECT_NEAR(SplineValue(s, 0.5), 0.0, 1e-12);   // x - 3x^2 + 2x^3
    // Slope 0 at the first point and not-a-knot at the last, on two points:
    // the parabola with its vertex at the first point.
    s = SplineFit({0.0, 2.0}, {1.0, 5.0}, SplineEnd::FirstDerivative, 0.0, SplineEnd::NotAKnot, 0);
    ASSERT_TRUE(s.valid);
    // The parabola is 1 + x^2: it gives 5 at x = 2, 2 at x = 1 and 10 at x = 3, beyond the data.
    EXPECT_NEAR(SplineValue(s, 1.0), 2.0, 1e-12);
    EXPECT_NEAR(SplineValue(s, 3.0), 10.0, 1e-12);
    // Three points, not-a-knot: the parabola through them.
    const std::vector<double> x = {0.0, 1.0, 3.0};
    auto parabola = [](double t) { return 1.0 + 2.0 * t - 0.5 * t * t; };
    s = SplineFit(x, {parabola(0), parabola(1), parabola(3)}, SplineEnd::NotAKnot, 0, SplineEnd::NotAKnot, 0);
    ASSERT_TRUE(s.valid);
    for (double t : {-1.0, 0.5, 2.0, 5.0}) EXPECT_NEAR(SplineValue(s, t), parabola(t), 1e-12) << t;
}

TEST(NumericsTest, ExtrapolationUsesTheEndPolynomials)
{
    const std::vector<double> x = {0, 1, 2, 3, 4}, y = {1, 3, 2, 5, 4};
    const CubicSpline s = SplineFit(x, y, SplineEnd::FirstDerivative, 0.0, SplineEnd::NotAKnot, 0);
    ASSERT_TRUE(s.valid);
    EXPECT_NEAR(SplineDerivative(s, 0.0), 0.0, 1e-12);
    // Evaluates piece i by hand in powers of the distance from its left knot. Five knots make four
    // pieces, so index 3 is the last one.
    auto piece = [&](std::size_t i, double t) {
        const double u = t - s.x[i];
        return s.a[i] + s.b[i] * u + s.c[i] * u * u + s.d[i] * u * u * u;
    };
    EXPECT_NEAR(SplineValue(s, -1.5), piece(0, -1.5), 1e-12);
    EXPECT_NEAR(SplineValue(s, 6.0), piece(3, 6.0), 1e-12);
    // Not-a-knot at the last point: the last two pieces are one cubic.
    EXPECT_NEAR(s.d[2], s.d[3], 1e-12);
}

TEST(NumericsTest, FitRefusesBadData)
{
    EXPECT_FALSE(SplineFit({1.0}, {1.0}, SplineEnd::NotAKnot, 0, SplineEnd::NotAKnot, 0).valid);
    EXPECT_FALSE(SplineFit({0.0, 1.0, 1.0}, {1, 2, 3}, SplineEnd::NotAKnot, 0, SplineEnd::NotAKnot, 0).valid);
    EXPECT_FALSE(SplineFit({0.0, 2.0, 1.0}, {1, 2, 3}, SplineEnd::NotAKnot, 0, SplineEnd::NotAKnot, 0).valid);
    EXPECT_FALSE(SplineFit({0.0, 1.0}, {1.0}, SplineEnd::NotAKnot, 0, SplineEnd::NotAKnot, 0).valid);
    // Comparisons with NaN are false, so a check that only looks for a knot not above its
    // predecessor would let this one through.
    EXPECT_FALSE(SplineFit({0.0, NAN}, {1, 2}, SplineEnd::NotAKnot, 0, SplineEnd::NotAKnot, 0).valid);
    EXPECT_EQ(SplineValue(CubicSpline{}, 1.0), 0.0);
}

TEST(NumericsTest, InterpolateAtSortsAndRefusesDuplicates)
{
    // Four points of a cubic in scrambled order give the cubic.
    const std::vector<double> x = {3.0, 0.0, 2.0, 1.0};
    std::vector<double> y;
    for (double v : x) y.push_back(Cubic(v));
    std::vector<double> out;
    // Results must follow the order of the query points, the first and last of which lie outside
    // the data.
    ASSERT_TRUE(SplineInterpolateAt(x, y, {-1.0, 0.5, 2.5, 4.0}, out));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NEAR(out[0], Cubic(-1.0), 1e-12);
    EXPECT_NEAR(out[1], Cubic(0.5), 1e-12);
    EXPECT_NEAR(out[2], Cubic(2.5), 1e-12);
    EXPECT_NEAR(out[3], Cubic(4.0), 1e-12);

    std::vector<double> keep = {42.0};
    // The two 1.0 entries are not neighbours as given; they meet only once the points are sorted.
    EXPECT_FALSE(SplineInterpolateAt({1.0, 2.0, 1.0}, {1, 2, 3}, {1.5}, keep));
    EXPECT_FALSE(SplineInterpolateAt({1.0}, {1.0}, {1.5}, keep));
    EXPECT_FALSE(SplineInterpolateAt({1.0, 2.0}, {1.0}, {1.5}, keep));
    EXPECT_EQ(keep, std::vector<double>{42.0}) << "out untouched on refusal";
    // Success with no query points must still replace the old 42.0, leaving an empty vector.
    ASSERT_TRUE(SplineInterpolateAt({2.0, 1.0}, {4.0, 2.0}, {}, keep));
    EXPECT_TRUE(keep.empty());
}

TEST(NumericsTest, SortWithPermutationIsStable)
{
    std::vector<double> v = {3.0, 1.0, 2.0, 1.0, -5.0};
    // The stale 9 must be discarded, not kept or appended to.
    std::vector<int> perm = {9};
    SortWithPermutation(v, perm);
    EXPECT_EQ(v, (std::vector<double>{-5.0, 1.0, 1.0, 2.0, 3.0}));
    // Each entry is the original index of the value now in that place: -5.0 came from index 4, and
    // the equal 1.0 values keep their order, 1 before 3.
    EXPECT_EQ(perm, (std::vector<int>{4, 1, 3, 2, 0}));
    std::vector<double> empty;
    SortWithPermutation(empty, perm);
    EXPECT_TRUE(perm.empty());
}

}  // namespace
