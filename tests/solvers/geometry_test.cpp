#include "solvers/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace solvers {
namespace {

TEST(DegreeTrigonometry, ExactAtQuarterTurns)
{
    EXPECT_EQ(SinDeg(180), 0.0);
    EXPECT_EQ(SinDeg(-90), -1.0);
    EXPECT_EQ(SinDeg(450), 1.0);
    EXPECT_EQ(CosDeg(90), 0.0);
    EXPECT_EQ(CosDeg(-180), -1.0);
    EXPECT_EQ(CosDeg(720), 1.0);
    EXPECT_NEAR(SinDeg(30), 0.5, 1e-15);
}

TEST(RotationMatrix, QuarterTurnAboutYIsExact)
{
    const Rotation r = RotationMatrix(0, 90, 0);
    // x' = x cos - z sin, z' = x sin + z cos: (1, 0, 0) goes straight up.
    EXPECT_EQ(r.r1, (std::array<double, 3>{0, 0, -1}));
    EXPECT_EQ(r.r2, (std::array<double, 3>{0, 1, 0}));
    EXPECT_EQ(r.r3, (std::array<double, 3>{1, 0, 0}));
    const Point3 p = TransformPoint(r, {1, 0, 0});
    EXPECT_EQ(p.z, 1.0);
    EXPECT_EQ(p.x, 0.0);
}

TEST(RotationMatrix, ComposesZThenYThenX)
{
    const Rotation r = RotationMatrix(90, 0, 90);
    // Rz(90) Rx(90) applied to the y axis: Rx takes y to -z, Rz leaves z.
    const Point3 p = TransformPoint(r, {0, 1, 0});
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(p.z, -1.0);
}

TEST(PlaneThroughPoints, FourPointFaceTakesFirstLargestTriangleFromTheHighestIndex)
{
    // A counter-clockwise unit square: every triangle has the same product, so
    // the first ordering met, (3, 2, 1), is taken and the normal points down.
    const std::vector<Point3> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Plane p = PlaneThroughPoints(square);
    EXPECT_EQ(p.A, 0.0);
    EXPECT_EQ(p.B, 0.0);
    EXPECT_EQ(p.C, -1.0);
    EXPECT_EQ(p.D, 0.0);
}

TEST(PlaneThroughPoints, ThreePointsInGivenOrder)
{
    const std::vector<Point3> tri{{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    const Plane p = PlaneThroughPoints(tri);
    EXPECT_EQ(p.C, 1.0);
    EXPECT_EQ(p.D, -1.0);
}

TEST(PlaneThroughPoints, CoincidentPointsGiveTheZeroPlane)
{
    const std::vector<Point3> same{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
    const Plane p = PlaneThroughPoints(same);
    EXPECT_EQ(p.A, 0.0);
    EXPECT_EQ(p.B, 0.0);
    EXPECT_EQ(p.C, 0.0);
    EXPECT_EQ(p.D, 0.0);
    // And the distance from it stays finite.
    EXPECT_TRUE(std::isfinite(PointPlaneDistance({Point3{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, {0, 0, 0})));
}

TEST(PointPlaneDistance, SignFollowsPointOrder)
{
    const std::array<Point3, 3> up{Point3{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::array<Point3, 3> down{Point3{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    EXPECT_DOUBLE_EQ(PointPlaneDistance(up, {5, 5, 2}), 2.0);
    EXPECT_DOUBLE_EQ(PointPlaneDistance(down, {5, 5, 2}), -2.0);
}

TEST(NormalizePlane, ConstantTermBecomesMinusItsMagnitude)
{
    const Plane a = NormalizePlane({0, 0, 2, 4});
    EXPECT_DOUBLE_EQ(a.C, -1.0);
    EXPECT_DOUBLE_EQ(a.D, -2.0);
    const Plane b = NormalizePlane({0, 0, 2, -4});
    EXPECT_DOUBLE_EQ(b.C, 1.0);
    EXPECT_DOUBLE_EQ(b.D, -2.0);
}

TEST(SolveThreePlanes, CoordinatePlanes)
{
    const Point3 p = SolveThreePlanes({1, 0, 0, -1}, {0, 1, 0, -2}, {0, 0, 1, -3});
    EXPECT_DOUBLE_EQ(p.x, 1);
    EXPECT_DOUBLE_EQ(p.y, 2);
    EXPECT_DOUBLE_EQ(p.z, 3);
    // Parallel planes: the guarded determinant keeps the result finite.
    const Point3 q = SolveThreePlanes({1, 0, 0, -1}, {1, 0, 0, -2}, {0, 0, 1, -3});
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
}

TEST(PlanePlaneLine, PointsAtPlusAndMinusOne)
{
    // z = 0.5 y (through the keel) against the plane x = 2.
    Point3 a, b;
    PlanePlaneLine({0, 0.5, -1, 0}, {1, 0, 0, -2}, a, b);
    EXPECT_DOUBLE_EQ(a.y, 1);
    EXPECT_DOUBLE_EQ(a.x, 2);
    EXPECT_DOUBLE_EQ(a.z, 0.5);
    EXPECT_DOUBLE_EQ(b.y, -1);
    EXPECT_DOUBLE_EQ(b.z, -0.5);
}

TEST(LinePlaneIntersection, FindsPointAndLeavesOutputOnParallel)
{
    Point3 q{7, 7, 7};
    ASSERT_TRUE(LinePlaneIntersection({0, 0, 5}, {0, 0, 1}, {0, 0, 1, -2}, q));
    EXPECT_DOUBLE_EQ(q.z, 2);
    Point3 r{7, 7, 7};
    EXPECT_FALSE(LinePlaneIntersection({0, 0, 5}, {1, 0, 0}, {0, 0, 1, -2}, r));
    EXPECT_EQ(r.x, 7);
    EXPECT_EQ(r.y, 7);
    EXPECT_EQ(r.z, 7);
}

TEST(UnitVector, EqualPointsGiveZeroDirectionAndTinyDistance)
{
    double dist = 0;
    const Point3 u = UnitVector({1, 2, 3}, {1, 2, 3}, dist);
    EXPECT_EQ(dist, 1e-6);
    EXPECT_EQ(u.x, 0);
    EXPECT_EQ(u.y, 0);
    EXPECT_EQ(u.z, 0);
    const Point3 v = UnitVector({0, 0, 0}, {3, 0, 4}, dist);
    EXPECT_DOUBLE_EQ(dist, 5);
    EXPECT_DOUBLE_EQ(v.z, 0.8);
}

TEST(PolygonArea, ClockwiseIsPositiveAndHeronAgrees)
{
    const std::vector<Point2> cw{{0, 0}, {0, 2}, {3, 2}, {3, 0}};
    EXPECT_DOUBLE_EQ(PolygonArea(cw), 6);
    EXPECT_NEAR(PolygonAreaHeron(cw), 6, 1e-12);
    EXPECT_DOUBLE_EQ(TriangleArea({0, 0, 0}, {2, 0, 0}, {0, 0, 3}), 3);
}

TEST(PointInConvexPolygon, BoundaryCountsInside)
{
    const std::vector<Point2> ccw{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_TRUE(PointInConvexPolygon(ccw, {0.5, 0.5}));
    EXPECT_TRUE(PointInConvexPolygon(ccw, {0.5, 0.0}));  // on an edge
    EXPECT_TRUE(PointInConvexPolygon(ccw, {1.0, 1.0}));  // on a corner
    EXPECT_FALSE(PointInConvexPolygon(ccw, {1.5, 0.5}));
    // A clockwise polygon still contains its interior.
    const std::vector<Point2> cw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    EXPECT_TRUE(PointInConvexPolygon(cw, {0.5, 0.5}));
    EXPECT_FALSE(PointInConvexPolygon(std::vector<Point2>{}, {0, 0}));
}

TEST(IntersectLines, ParallelLinesAreNotFound)
{
    Point2 p{9, 9};
    EXPECT_FALSE(IntersectLines(LineThroughPoints({0, 0}, {1, 1}), LineThroughPoints({0, 1}, {1, 2}), p));
    EXPECT_EQ(p.x, 9);
    ASSERT_TRUE(IntersectLines(LineThroughPoints({0, 0}, {1, 1}), LineThroughPoints({0, 2}, {2, 0}), p));
    EXPECT_DOUBLE_EQ(p.x, 1);
    EXPECT_DOUBLE_EQ(p.y, 1);
}

TEST(PolygonLineCrossings, LineThroughTheClosingEdgeIsFoundTwiceAtTheOtherEdge)
{
    const std::vector<Point2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Line2 half{0, 1, -0.5};  // y = 0.5
    Point2 c1, c2;
    ASSERT_TRUE(PolygonLineCrossings(square, half, c1, c2));
    EXPECT_DOUBLE_EQ(c1.x, 1);
    EXPECT_DOUBLE_EQ(c1.y, 0.5);
    EXPECT_DOUBLE_EQ(c2.x, 1);
    EXPECT_DOUBLE_EQ(c2.y, 0.5);
    // A line that misses the polygon, and a vertical line (b = 0).
    EXPECT_FALSE(PolygonLineCrossings(square, {0, 1, -5}, c1, c2));
    EXPECT_FALSE(PolygonLineCrossings(square, {1, 0, -0.5}, c1, c2));
}

TEST(SegmentsIntersect, InsideBothBoxes)
{
    Point2 p;
    EXPECT_TRUE(SegmentsIntersect({Point2{0, 0}, {2, 2}}, {Point2{0, 2}, {2, 0}}, p));
    EXPECT_DOUBLE_EQ(p.x, 1);
    EXPECT_FALSE(SegmentsIntersect({Point2{0, 0}, {1, 1}}, {Point2{3, 0}, {2, 1}}, p));
    EXPECT_FALSE(SegmentsIntersect({Point2{0, 0}, {1, 1}}, {Point2{0, 1}, {1, 2}}, p));  // parallel
}

TEST(BilinearInterp, CornersAndCentre)
{
    EXPECT_DOUBLE_EQ(BilinearInterp(0, 0, 2, 4, 0, 0, 1, 2, 3, 4), 1);
    EXPECT_DOUBLE_EQ(BilinearInterp(2, 0, 2, 4, 0, 0, 1, 2, 3, 4), 2);
    EXPECT_DOUBLE_EQ(BilinearInterp(0, 4, 2, 4, 0, 0, 1, 2, 3, 4), 3);
    EXPECT_DOUBLE_EQ(BilinearInterp(1, 2, 2, 4, 0, 0, 1, 2, 3, 4), 2.5);
}

// Value at x of the parabola through three points.
double Parabola(double x1, double y1, double x2, double y2, double x3, double y3, double x)
{
    return y1 * (x - x2) * (x - x3) / ((x1 - x2) * (x1 - x3)) +
           y2 * (x - x1) * (x - x3) / ((x2 - x1) * (x2 - x3)) +
           y3 * (x - x1) * (x - x2) / ((x3 - x1) * (x3 - x2));
}

TEST(QuadLookup, PicksTheThreePointsOfTheRule)
{
    // y = x^2 except the last point, so a wrong choice of points shows.
    const std::vector<double> X{0, 1, 2, 3, 4};
    const std::vector<double> Y{0, 1, 4, 9, 100};
    struct Case {
        double x, expected;
    };
    const Case cases[] = {
        {3, 9},                                 // exact interior hit, no parabola
        {0.5, 0.25},                            // first interval: points 1, 2, 3
        {1.5, 2.25},                            // points 1, 2, 3 (i - 1, i, i + 1)
        {2.5, 6.25},                            // points 2, 3, 4
        {3.5, Parabola(2, 4, 3, 9, 4, 100, 3.5)},  // last interval: N-2, N-1, N
        {-1, -1},                               // below: line through points 1, 2
        {5, 191},                               // above: line through N-1, N
    };
    for (const Case& c : cases) EXPECT_NEAR(QuadLookup(X, Y, c.x), c.expected, 1e-12) << "x = " << c.x;
}

TEST(QuadLookup, FloatTablesAndShortTables)
{
    const float X[] = {1, 2, 3};
    const float Y[] = {10, 20, 40};
    EXPECT_NEAR(QuadLookup(3, X, Y, 2.0), 20, 1e-12);
    EXPECT_NEAR(QuadLookup(3, X, Y, 0.0), 0, 1e-12);
    const double x2[] = {1, 2};
    const double y2[] = {5, 7};
    EXPECT_DOUBLE_EQ(QuadLookup(2, x2, y2, 1.5), 6);
    EXPECT_DOUBLE_EQ(QuadLookup(1, x2, y2, 9), 5);
    EXPECT_DOUBLE_EQ(QuadLookup(0, x2, y2, 9), 0);
}

TEST(LinearLookup, RelativeHitAndInterpolation)
{
    const double X[] = {1, 2, 4};
    const double Y[] = {10, 20, 40};
    EXPECT_DOUBLE_EQ(LinearLookup(3, Y, X, 2.00001), 20);  // within 1e-4 relative
    EXPECT_DOUBLE_EQ(LinearLookup(3, Y, X, 3), 30);
    EXPECT_DOUBLE_EQ(LinearLookup(3, Y, X, 5), 50);
    EXPECT_DOUBLE_EQ(LinearLookup(3, Y, X, 0), 0);
}

TEST(SplineResample, ReproducesACubicWithZeroFirstSlopeFromAbscissaZero)
{
    // f has zero slope at x = 2, the first point; the resampling starts at 0.
    auto f = [](double x) { return x * x * x - 3 * x * x + 1; };
    std::vector<double> X, Y;
    for (int i = 0; i < 6; ++i) {
        X.push_back(2 + i);
        Y.push_back(f(2 + i));
    }
    std::vector<double> XO, YO;
    ASSERT_TRUE(SplineResample(X, Y, XO, YO));
    ASSERT_EQ(XO.size(), 11u);
    ASSERT_EQ(YO.size(), 11u);
    EXPECT_EQ(XO.front(), 0.0);
    EXPECT_DOUBLE_EQ(XO.back(), 7.0);
    for (std::size_t i = 0; i < XO.size(); ++i) {
        EXPECT_DOUBLE_EQ(XO[i], i * 0.7);
        EXPECT_NEAR(YO[i], f(XO[i]), 1e-9) << "x = " << XO[i];
    }
}

TEST(SplineResample, RefusesUnusableData)
{
    std::vector<double> XO{1}, YO{1};
    EXPECT_FALSE(SplineResample(std::vector<double>{1}, std::vector<double>{1}, XO, YO));
    EXPECT_TRUE(XO.empty());
    EXPECT_FALSE(SplineResample(std::vector<double>{1, 1, 2}, std::vector<double>{1, 2, 3}, XO, YO));
}

TEST(SplineInterpolate, NaturalSplineKeepsSecondDerivativesBetweenCalls)
{
    const double X[] = {0, 1, 2, 3};
    const double Y[] = {0, 2, 4, 6};
    EXPECT_DOUBLE_EQ(SplineInterpolate(1, 4, X, Y, 0), 0);
    EXPECT_NEAR(SplineInterpolate(0, 4, X, Y, 1.5), 3, 1e-12);
    EXPECT_NEAR(SplineInterpolate(0, 4, X, Y, 5), 10, 1e-12);
    EXPECT_NEAR(SplineInterpolate(0, 4, X, Y, -1), -2, 1e-12);
    // A curved set: the ends are exact, inside it lies between the knots.
    const double Yc[] = {0, 1, 0, 1};
    EXPECT_DOUBLE_EQ(SplineInterpolate(1, 4, X, Yc, 3), 1);
    const double mid = SplineInterpolate(0, 4, X, Yc, 1.5);
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 1);
}


// The fast forms give the written forms' bits: the y rotation from its
// cosine and sine, the lookup by binary search on a rising table (exact hits,
// both ends, every interval, outside, a NaN).
TEST(RotationAboutY, EqualsRotationMatrixBitForBit)
{
    for (double a = -40; a <= 40; a += 0.37) {
        const Rotation r = RotationMatrix(0, a, 0);
        const Rotation f = RotationAboutY(CosDeg(a), SinDeg(a));
        EXPECT_EQ(std::memcmp(&r, &f, sizeof r), 0) << a;
    }
    // Quarter turns give exact zeros, whose signs the folded products must keep.
    for (double a : {0.0, -0.0, 90.0, -90.0, 180.0, 270.0, 360.0, 1e-300}) {
        const Rotation r = RotationMatrix(0, a, 0);
        const Rotation f = RotationAboutY(CosDeg(a), SinDeg(a));
        EXPECT_EQ(std::memcmp(&r, &f, sizeof r), 0) << a;
    }
}

// The kept values follow the angle asked, back and forth, on the search's
// grid of trims (multiples of 30/4096 deg) and off it, and are those of the
// functions themselves.
TEST(TrimFunctionsOf, FollowsTheAngle)
{
    TrimFunctions t;
    const double step = 30.0 / 4096;
    const struct {
        double a;
        int grid;
    } cases[] = {{7.5, 1024}, {7.5, 1024}, {3.75, 512}, {7.5, 1024}, {4095 * step, 4095}, {step, 1},
                 {4096 * step, 0}, {0.5 * step, 0}, {3.7, 0}, {-0.0, 0}, {0.0, 0}, {-7.5, 0},
                 {std::nextafter(7.5, 8.0), 0}, {7.5, 1024}};
    for (const auto& c : cases) {
        TrimFunctionsOf(t, c.a);
        EXPECT_EQ(t.GridIndex, c.grid) << c.a;
        EXPECT_EQ(t.Cos, CosDeg(c.a)) << c.a;
        EXPECT_EQ(t.Sin, SinDeg(c.a)) << c.a;
        EXPECT_EQ(t.Tan, TanDeg(c.a)) << c.a;
        const double p = std::pow(c.a, 1.1);
        EXPECT_EQ(std::memcmp(&t.Pow11, &p, sizeof p), 0) << c.a;  // NaN for a negative trim
    }
}

TEST(QuadLookupAscending, EqualsTheScanBitForBit)
{
    const std::vector<double> X{0.0, 0.4, 1.1, 1.5, 2.75, 3.0, 4.2, 7.9};
    const std::vector<double> Y{0.0, 3.0, -1.0, 2.5, 2.0, 8.0, 1.5, -4.0};
    for (int n = 0; n <= static_cast<int>(X.size()); ++n) {
        std::vector<double> at{std::nan(""), -1.0, 9.0};
        for (int i = 0; i < n; ++i) {
            at.push_back(X[static_cast<std::size_t>(i)]);
            if (i + 1 < n) {
                at.push_back((X[static_cast<std::size_t>(i)] + X[static_cast<std::size_t>(i) + 1]) / 2);
                at.push_back(std::nextafter(X[static_cast<std::size_t>(i)], 10.0));
            }
        }
        for (double x : at) {
            const double scan = QuadLookup(n, X.data(), Y.data(), x);
            const double fast = QuadLookupAscending(n, X.data(), Y.data(), x);
            EXPECT_EQ(std::memcmp(&scan, &fast, sizeof scan), 0) << "n " << n << " x " << x;
        }
    }
}

}  // namespace
}  // namespace solvers
