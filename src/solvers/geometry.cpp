/*
 * Does the numeric groundwork for the solvers: trigonometry in degrees, plane and line algebra,
 * polygon measures and interpolation in tables. Most routines depend on their arguments alone; the
 * trim functions and the spline interpolation also keep results in a record between calls. Planes
 * are held as A x + B y + C z + D = 0 and 2D lines as a x + b y + c = 0, so a result of one
 * routine can go straight into another. Degenerate input raises no error: it gives false, a zero
 * result or a division by 1e-6 in place of 0, depending on the routine.
 */
#include "solvers/geometry.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <numbers>

#include "platform/numerics.h"
#include "solvers/context.h"

namespace solvers {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// Angle reduced to [0, 360).
double Reduce360(double degrees)
{
    // fmod returns an angle already in range unchanged (-0 included), so the
    // running-trim search's trims skip the division.
    if (degrees >= 0 && degrees < 360.0) return degrees;
    // fmod keeps the sign of its first argument, so -90 stays -90 here and the next step turns it
    // into 270.
    double r = std::fmod(degrees, 360.0);
    if (r < 0) r += 360.0;
    return r;
}

Point3 Sub(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The result is perpendicular to both vectors and its length is twice the area of the triangle
// they span, which PlaneThroughPoints and TriangleArea build on. Swapping a and b reverses it.
Point3 Cross(const Point3& a, const Point3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double SquaredDistance(const Point3& a, const Point3& b)
{
    const Point3 d = Sub(a, b);
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Sign with 0 counting as positive.
bool NonNegative(double v) { return v >= 0; }

template <typename T>
double QuadInside(int n, const T* X, const T* Y, double x, int i);

// Exact hits return the stored value, points outside the table follow a straight line through the
// two end points, and the rest goes to QuadInside. X must ascend for the end tests and the
// interval scan to work.
template <class T>
double QuadLookupT(int n, const T* X, const T* Y, double x)
{
    if (n <= 0) return 0;
    // Testing for equality first returns table points without rounding, and the first of repeated
    // abscissas wins.
    for (int i = 0; i < n; ++i)
        if (static_cast<double>(X[i]) == x) return Y[i];
    if (n == 1) return Y[0];
    auto line = [&](int i, int j) {  // straight line through points i and j (0-based)
        const double dx = static_cast<double>(X[j]) - X[i];
        if (dx == 0) return static_cast<double>(Y[i]);
        return Y[i] + (static_cast<double>(Y[j]) - Y[i]) * (x - X[i]) / dx;
    };
    // Outside the table the parabola is not continued. For the points (1,1), (2,4), (4,16) and x =
    // 5 the last two give 16 + 12 * 1 / 2 = 22.
    if (x < X[0]) return line(0, 1);
    if (x > X[n - 1]) return line(n - 2, n - 1);
    // First interval (0-based i) with X[i] < x <= X[i+1].
    int i = 0;
    while (i < n - 2 && !(X[i] < x && x <= X[i + 1])) ++i;
    if (n == 2) return line(0, 1);
    return QuadInside(n, X, Y, x, i);
}

// The parabola of QuadLookupT inside the table, n >= 3, i the interval.
template <typename T>
double QuadInside(int n, const T* X, const T* Y, double x, int i)
{
    auto line = [&](int a, int b) {  // straight line through points a and b (0-based)
        const double dx = static_cast<double>(X[b]) - X[a];
        if (dx == 0) return static_cast<double>(Y[a]);
        return Y[a] + (static_cast<double>(Y[b]) - Y[a]) * (x - X[a]) / dx;
    };
    // Inside the table the parabola takes the interval's two ends and the point before it; the
    // first interval has no such point and takes the one after. With X = 0, 1, 2, 3, 4, x = 0.5
    // uses points 0 to 2 and x = 2.5 uses points 1 to 3.
    int first;  // the first of the three points
    if (x < X[1])
        first = 0;
    else if (x <= X[n - 2])
        first = i - 1;
    else
        first = n - 3;
    if (first < 0) first = 0;
    const double x1 = X[first], x2 = X[first + 1], x3 = X[first + 2];
    const double y1 = Y[first], y2 = Y[first + 1], y3 = Y[first + 2];
    // Subtracting the first point's equation removes c, and eliminating b leaves a over den, which
    // equals (x2 - x1)(x3 - x1)(x3 - x2). For (0,0), (1,1), (2,4) den is 2, a is 1, and b and c
    // are 0.
    const double den = (x2 - x1) * (x3 * x3 - x1 * x1) - (x3 - x1) * (x2 * x2 - x1 * x1);
    // Two equal abscissas determine no parabola, so the interval's own straight line is used
    // instead.
    if (den == 0 || x2 == x1) return line(i, i + 1);
    const double a = ((y3 - y1) * (x2 - x1) - (y2 - y1) * (x3 - x1)) / den;
    const double b = ((y2 - y1) - (x2 * x2 - x1 * x1) * a) / (x2 - x1);
    const double c = y1 - (a * x1 + b) * x1;
    return a * x * x + b * x + c;
}

// Solves the tridiagonal system for the second derivatives with both ends held at 0. The forward
// pass keeps its elimination factors in y2 and the right-hand side in u; the backward pass then
// overwrites y2 with the answer. X = 0, 1, 2 with Y = 0, 1, 4 gives 0, 3, 0.
void NaturalSplineSecond(std::vector<double>& y2, int n, const double* X, const double* Y)
{
    y2.assign(static_cast<std::size_t>(n), 0.0);
    if (n < 3) return;
    std::vector<double> u(static_cast<std::size_t>(n), 0.0);
    for (int i = 1; i < n - 1; ++i) {
        const double span = X[i + 1] - X[i - 1];
        // A point that coincides with a neighbour would divide by zero. Skipping it leaves its y2
        // and u at 0, so its second derivative becomes 0.
        if (span == 0 || X[i] == X[i - 1] || X[i + 1] == X[i]) continue;
        const double sig = (X[i] - X[i - 1]) / span;
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        double d = (Y[i + 1] - Y[i]) / (X[i + 1] - X[i]) - (Y[i] - Y[i - 1]) / (X[i] - X[i - 1]);
        u[i] = (6.0 * d / span - sig * u[i - 1]) / p;
    }
    y2[n - 1] = 0.0;
    for (int k = n - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[k];
}

}  // namespace

double SinDeg(double degrees)
{
    const double r = Reduce360(degrees);
    // Quarter turns are answered exactly, because pi is rounded in a double and std::sin would
    // give about 1e-16 for 180 degrees.
    if (r == 0 || r == 180) return 0;
    if (r == 90) return 1;
    if (r == 270) return -1;
    return std::sin(r * kDegree);
}

double CosDeg(double degrees)
{
    const double r = Reduce360(degrees);
    if (r == 90 || r == 270) return 0;
    if (r == 0) return 1;
    if (r == 180) return -1;
    return std::cos(r * kDegree);
}

// Unlike SinDeg and CosDeg this has no exact cases: 90 degrees gives a huge finite number and 180
// degrees a tiny one instead of 0.
double TanDeg(double degrees) { return std::tan(degrees * kDegree); }

double AtanDeg(double value) { return std::atan(value) / kDegree; }

Rotation RotationMatrix(double a1, double a2, double a3)
{
    const double c1 = CosDeg(a1), s1 = SinDeg(a1);
    const double c2 = CosDeg(a2), s2 = SinDeg(a2);
    const double c3 = CosDeg(a3), s3 = SinDeg(a3);
    return detail::RotationFrom(c1, s1, c2, s2, c3, s3);
}

// Works at two levels: a repeat of the last angle returns at once, and an angle on the 15/2048
// degree grid is computed once and then copied from its entry. Other angles are computed afresh.
// The record is changed without locking, so threads must not share one.
void TrimFunctionsOf(TrimFunctions& t, double degrees)
{
    // Comparing bit patterns keeps -0 apart from 0 and lets a NaN match itself, which == would not
    // do.
    if (t.Valid && std::bit_cast<std::uint64_t>(t.Degrees) == std::bit_cast<std::uint64_t>(degrees))
        return;
    // Multiples k 30/4096 = k 15/2048 deg: 2048 degrees is exact, and so is
    // its division by 15 when it is a multiple of 15.
    const double k = degrees * 2048.0 / 15.0;
    auto compute = [degrees](double& c, double& s, double& tn, double& p) {
        c = CosDeg(degrees);
        s = SinDeg(degrees);
        tn = TanDeg(degrees);
        // std::pow gives NaN for a negative base with this exponent, so Pow11 has a value only for
        // angles from 0 up.
        p = std::pow(degrees, 1.1);
    };
    t.Degrees = degrees;
    t.Valid = true;
    // Index 0 means the angle is not on the grid; it cannot clash with an entry because only k
    // from 1 up is accepted.
    t.GridIndex = 0;
    // The range is tested before the cast to int, and the last test rejects an angle whose k only
    // rounded to a whole number. For example 3.75 degrees gives k = 512 and uses the grid, while
    // 1.5 degrees gives 204.8 and does not.
    if (k >= 1 && k < kTrimGridSize && k == std::floor(k) && static_cast<int>(k) * 15.0 / 2048.0 == degrees) {
        if (t.Grid.empty())
            t.Grid.resize(kTrimGridSize);
        t.GridIndex = static_cast<int>(k);
        TrimFunctions::GridEntry& e = t.Grid[static_cast<std::size_t>(k)];
        if (!e.Known) {
            compute(e.Cos, e.Sin, e.Tan, e.Pow11);
            e.Known = true;
        }
        t.Cos = e.Cos;
        t.Sin = e.Sin;
        t.Tan = e.Tan;
        t.Pow11 = e.Pow11;
        return;
    }
    compute(t.Cos, t.Sin, t.Tan, t.Pow11);
}

// With more than three points, the plane goes through the triple with the largest product of
// squared side lengths, which favours points far apart. The other points have no influence, and
// the search time grows with the cube of their number.
Plane PlaneThroughPoints(std::span<const Point3> points)
{
    const int n = static_cast<int>(points.size());
    if (n < 3) return {};
    int ia = 0, ib = 1, ic = 2;
    if (n > 3) {
        double best = 0;
        bool found = false;
        for (int c = 0; c < n; ++c)
            for (int b = 0; b < n; ++b)
                for (int a = 0; a < n; ++a) {
                    const double product = SquaredDistance(points[c], points[b]) *
                                           SquaredDistance(points[c], points[a]) *
                                           SquaredDistance(points[a], points[b]);
                    // The strict comparison keeps the first of equal products. The order in which
                    // ia, ib and ic are taken decides which way the normal points.
                    if (product > 0 && product > best) {
                        best = product;
                        ia = a;
                        ib = b;
                        ic = c;
                        found = true;
                    }
                }
        // Fewer than three distinct points span no plane.
        if (!found) return {};
    }
    const Point3& p1 = points[ia];
    const Point3 n3 = Cross(Sub(points[ib], p1), Sub(points[ic], p1));
    // D is chosen so that p1 satisfies the equation. The normal is not scaled to unit length, and
    // points on one line give a zero normal.
    return {n3.x, n3.y, n3.z, -(n3.x * p1.x + n3.y * p1.y + n3.z * p1.z)};
}

// The distance is signed: positive on the side the normal of PlaneThroughPoints points to, so the
// order of the three points matters.
double PointPlaneDistance(const std::array<Point3, 3>& points, const Point3& p)
{
    const Plane pl = PlaneThroughPoints(points);
    double norm = std::sqrt(pl.A * pl.A + pl.B * pl.B + pl.C * pl.C);
    if (norm == 0) norm = 1e-6;
    return (pl.A * p.x + pl.B * p.y + pl.C * p.z + pl.D) / norm;
}

Plane NormalizePlane(const Plane& plane)
{
    double norm = std::sqrt(plane.A * plane.A + plane.B * plane.B + plane.C * plane.C);
    if (norm == 0) norm = 1e-6;
    // The factor makes D zero or negative, so the unit normal points from the origin towards the
    // plane. The plane (0, 0, 2, 4) has norm 2 and factor -0.5 and becomes (0, 0, -1, -2).
    const double s = plane.D >= 0 ? 1.0 : -1.0;
    const double f = -s / norm;
    return {plane.A * f, plane.B * f, plane.C * f, plane.D * f};
}

// Uses Cramer's rule with the D terms moved to the right-hand side. There is no failure flag: when
// the determinant is 0 the returned point is not an intersection.
Point3 SolveThreePlanes(const Plane& p1, const Plane& p2, const Plane& p3)
{
    auto det3 = [](double a1, double b1, double c1, double a2, double b2, double c2, double a3,
                   double b3, double c3) {
        return a1 * (b2 * c3 - b3 * c2) - b1 * (a2 * c3 - a3 * c2) + c1 * (a2 * b3 - a3 * b2);
    };
    double det = det3(p1.A, p1.B, p1.C, p2.A, p2.B, p2.C, p3.A, p3.B, p3.C);
    if (det == 0) det = 1e-6;
    const double r1 = -p1.D, r2 = -p2.D, r3 = -p3.D;
    return {det3(r1, p1.B, p1.C, r2, p2.B, p2.C, r3, p3.B, p3.C) / det,
            det3(p1.A, r1, p1.C, p2.A, r2, p2.C, p3.A, r3, p3.C) / det,
            det3(p1.A, p1.B, r1, p2.A, p2.B, r2, p3.A, p3.B, r3) / det};
}

// Fixes y at 1 and at -1 and solves the two plane equations for x and z, giving two points of the
// common line. That needs a line along which y changes; otherwise det is 0.
void PlanePlaneLine(const Plane& p1, const Plane& p2, Point3& atPlusOne, Point3& atMinusOne)
{
    double det = p1.A * p2.C - p2.A * p1.C;
    if (det == 0) det = 1e-6;
    auto at = [&](double y) {
        const double r1 = -(p1.B * y + p1.D);
        const double r2 = -(p2.B * y + p2.D);
        return Point3{(r1 * p2.C - r2 * p1.C) / det, y, (p1.A * r2 - p2.A * r1) / det};
    };
    atPlusOne = at(1.0);
    atMinusOne = at(-1.0);
}

bool LinePlaneIntersection(const Point3& p, const Point3& d, const Plane& plane, Point3& q)
{
    const double den = plane.A * d.x + plane.B * d.y + plane.C * d.z;
    // A zero denominator means the line runs parallel to the plane or lies in it; q is then left
    // as it was.
    if (den == 0) return false;
    const double t = (plane.A * p.x + plane.B * p.y + plane.C * p.z + plane.D) / den;
    q = {p.x - t * d.x, p.y - t * d.y, p.z - t * d.z};
    return true;
}

Point3 UnitVector(const Point3& a, const Point3& b, double& distance)
{
    const Point3 d = Sub(b, a);
    distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The floor also reaches the caller through distance. Points closer than 1e-6 give a vector
    // shorter than 1, and coincident points give the zero vector.
    if (distance < 1e-6) distance = 1e-6;
    return {d.x / distance, d.y / distance, d.z / distance};
}

double TriangleArea(const Point3& p1, const Point3& p2, const Point3& p3)
{
    const Point3 c = Cross(Sub(p2, p1), Sub(p3, p1));
    return 0.5 * std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
}

double PolygonArea(std::span<const Point2> polygon)
{
    const std::size_t n = polygon.size();
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point2& a = polygon[i];
        // The modulo joins the last vertex to the first, so the polygon need not repeat its start.
        // A unit square sums to 2, giving an area of 1 in either direction of travel.
        const Point2& b = polygon[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return 0.5 * std::fabs(sum);
}

// Adds the triangles fanned out from vertex 0, each counted as positive. It therefore agrees with
// PolygonArea for convex polygons but can exceed it where the outline turns inwards.
double PolygonAreaHeron(std::span<const Point2> polygon)
{
    const std::size_t n = polygon.size();
    auto length = [](const Point2& a, const Point2& b) { return std::hypot(b.x - a.x, b.y - a.y); };
    double sum = 0;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const double a = length(polygon[0], polygon[k]);
        const double b = length(polygon[k], polygon[k + 1]);
        const double c = length(polygon[k + 1], polygon[0]);
        const double s = (a + b + c) * 0.5;
        const double radicand = s * (s - a) * (s - b) * (s - c);
        // For a very thin triangle rounding can push the radicand below 0, and the root would then
        // turn the whole sum into NaN.
        if (radicand > 0) sum += std::sqrt(radicand);
    }
    return sum;
}

bool PointInConvexPolygon(std::span<const Point2> polygon, const Point2& p)
{
    const std::size_t n = polygon.size();
    if (n == 0) return false;
    bool anyPositive = false, anyNegative = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Point2& a = polygon[i];
        const Point2& b = polygon[(i + 1) % n];
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // The point is inside when it lies on the same side of every edge. A zero product counts
        // as positive, so a point on an edge is inside a counter-clockwise polygon but outside a
        // clockwise one.
        if (NonNegative(cross))
            anyPositive = true;
        else
            anyNegative = true;
    }
    return !(anyPositive && anyNegative);
}

// Coincident points give a line of three zeros, which IntersectLines rejects through its zero
// determinant.
Line2 LineThroughPoints(const Point2& p1, const Point2& p2)
{
    return {p2.y - p1.y, p1.x - p2.x, (p2.x - p1.x) * p1.y - (p2.y - p1.y) * p1.x};
}

bool IntersectLines(const Line2& l1, const Line2& l2, Point2& p)
{
    const double det = l1.a * l2.b - l2.a * l1.b;
    if (det == 0) return false;
    p = {(l1.b * l2.c - l2.b * l1.c) / det, (l1.c * l2.a - l2.c * l1.a) / det};
    return true;
}

bool PolygonLineCrossings(std::span<const Point2> polygon, const Line2& line,
                          Point2& crossing1, Point2& crossing2)
{
    crossing1 = {};
    crossing2 = {};
    const int n = static_cast<int>(polygon.size());
    if (n < 2 || line.b == 0) return false;
    // Compares the vertex with the height of the line at the same x, which is why b must not be 0.
    // A vertex on the line counts as above.
    auto above = [&](const Point2& v) { return NonNegative(v.y + (line.a * v.x + line.c) / line.b); };
    auto crossingOf = [&](const Point2& a, const Point2& b, Point2& out) {
        if (above(a) == above(b)) return false;
        return IntersectLines(LineThroughPoints(a, b), line, out);
    };
    bool found1 = false, found2 = false;
    // This search walks down from the last vertex and the next one up from vertex 0, each stopping
    // at its first crossed edge. If edges 0-1 and 2-3 of a quadrilateral are crossed, crossing1
    // lies on 2-3 and crossing2 on 0-1.
    for (int i = n - 1; i >= 0 && !found1; --i)
        found1 = crossingOf(polygon[i], polygon[(i + n - 1) % n], crossing1);
    for (int i = 0; i < n && !found2; ++i)
        found2 = crossingOf(polygon[i], polygon[(i + 1) % n], crossing2);
    return found1 && found2;
}

bool SegmentsIntersect(const std::array<Point2, 2>& segment1,
                       const std::array<Point2, 2>& segment2, Point2& p)
{
    const Line2 l1 = LineThroughPoints(segment1[0], segment1[1]);
    const Line2 l2 = LineThroughPoints(segment2[0], segment2[1]);
    double det = l1.a * l2.b - l2.a * l1.b;
    if (det == 0) det = 1e-6;
    // p is set before the box tests, so it is overwritten even when the result is false. For
    // (0,0)-(2,2) and (0,2)-(2,0) det is -8 and p is (1, 1).
    p = {(l1.b * l2.c - l2.b * l1.c) / det, (l1.c * l2.a - l2.c * l1.a) / det};
    auto inBox = [&](const std::array<Point2, 2>& s) {
        return p.x >= std::fmin(s[0].x, s[1].x) && p.x <= std::fmax(s[0].x, s[1].x) &&
               p.y >= std::fmin(s[0].y, s[1].y) && p.y <= std::fmax(s[0].y, s[1].y);
    };
    return inBox(segment1) && inBox(segment2);
}

double BilinearInterp(double x, double y, double dx, double dy, double x0, double y0,
                      double f00, double f10, double f01, double f11)
{
    // A zero cell width leaves only the values at x0, and likewise for y. At t = 0.5 and u = 0.25
    // the weights of f00, f10, f01 and f11 are 0.375, 0.375, 0.125 and 0.125.
    const double t = dx != 0 ? (x - x0) / dx : 0.0;
    const double u = dy != 0 ? (y - y0) / dy : 0.0;
    return (1 - t) * (1 - u) * f00 + t * (1 - u) * f10 + (1 - t) * u * f01 + t * u * f11;
}

double QuadLookup(int n, const double* X, const double* Y, double x)
{
    return QuadLookupT(n, X, Y, x);
}

double QuadLookupAscending(int n, const double* X, const double* Y, double x)
{
    // NaN, short tables and points outside take the plain scan, so the results match QuadLookup
    // while ascending tables gain a binary search.
    if (n < 3 || std::isnan(x) || x < X[0] || x > X[n - 1])
        return QuadLookupT(n, X, Y, x);
    // The first point at or above x: an exact hit, or the upper end of the
    // one interval X[i] < x < X[i + 1] the scan would find.
    const int j = static_cast<int>(std::lower_bound(X, X + n, x) - X);
    if (X[j] == x) return Y[j];
    // j is at least 1 here, because x equal to X[0] has already returned.
    return QuadInside(n, X, Y, x, j - 1);
}

double QuadLookup(int n, const float* X, const float* Y, double x)
{
    return QuadLookupT(n, X, Y, x);
}

double LinearLookup(int n, const double* Y, const double* X, double x)
{
    if (n <= 0) return 0;
    for (int i = 0; i < n; ++i)
        if (X[i] == x) return Y[i];
    // A point within a relative 1e-4 of x counts as a hit: x = 1000 takes the value stored at
    // 1000.05. Zero is left out because the test divides by x.
    if (x != 0)
        for (int i = 0; i < n; ++i)
            if (std::fabs(1.0 - X[i] / x) < 1e-4) return Y[i];
    if (n == 1) return Y[0];
    auto line = [&](int i, int j) {
        const double dx = X[j] - X[i];
        if (dx == 0) return Y[i];
        return Y[i] + (Y[j] - Y[i]) * (x - X[i]) / dx;
    };
    if (x > X[n - 1]) return line(n - 2, n - 1);
    if (x < X[0]) return line(0, 1);
    for (int i = 0; i + 1 < n; ++i)
        if (X[i] < x && x <= X[i + 1]) return line(i, i + 1);
    // Reached when no comparison holds, as with a NaN x.
    return Y[n - 1];
}

bool SplineResample(std::span<const double> X, std::span<const double> Y,
                    std::vector<double>& XO, std::vector<double>& YO)
{
    // Clearing first leaves both outputs empty on failure. X and Y must not view these same
    // vectors, since they are read afterwards.
    XO.clear();
    YO.clear();
    const std::size_t n = X.size() < Y.size() ? X.size() : Y.size();
    if (n < 2) return false;
    const std::vector<double> xs(X.begin(), X.begin() + static_cast<std::ptrdiff_t>(n));
    const std::vector<double> ys(Y.begin(), Y.begin() + static_cast<std::ptrdiff_t>(n));
    const platform::CubicSpline spline =
        platform::SplineFit(xs, ys, platform::SplineEnd::FirstDerivative, 0.0,
                            platform::SplineEnd::NotAKnot, 0.0);
    if (!spline.valid) return false;
    const std::size_t count = 2 * n - 1;
    XO.resize(count);
    YO.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The 2n - 1 points are evenly spaced from 0, not from xs[0], to the last abscissa. Three
        // points ending at 8 give 0, 2, 4, 6, 8.
        const double xi = static_cast<double>(i) * xs[n - 1] / static_cast<double>(2 * n - 2);
        XO[i] = xi;
        YO[i] = platform::SplineValue(spline, xi);
    }
    return true;
}

double SplineInterpolate(SplineSecondDerivatives& kept, int flag, int n, const double* X,
                         const double* Y, double x)
{
    if (n <= 0) return 0;
    if (n == 1) return Y[0];
    // The second derivatives are reused unless flag is 1 or the size differs. New data with the
    // same n therefore needs flag 1, or the old curvature is applied to it.
    if (flag == 1 || kept.Second.size() != static_cast<std::size_t>(n))
        NaturalSplineSecond(kept.Second, n, X, Y);
    const std::vector<double>& y2 = kept.Second;
    if (x == X[0]) return Y[0];
    if (x == X[n - 1]) return Y[n - 1];
    if (x < X[0]) {
        const double h = X[1] - X[0];
        // This is the slope of the first cubic at X[0], so the straight extension joins the curve
        // without a kink; the upper end does the same.
        const double slope = h != 0 ? (Y[1] - Y[0]) / h - h * (2 * y2[0] + y2[1]) / 6.0 : 0.0;
        return Y[0] + slope * (x - X[0]);
    }
    if (x > X[n - 1]) {
        const double h = X[n - 1] - X[n - 2];
        const double slope =
            h != 0 ? (Y[n - 1] - Y[n - 2]) / h + h * (y2[n - 2] + 2 * y2[n - 1]) / 6.0 : 0.0;
        return Y[n - 1] + slope * (x - X[n - 1]);
    }
    int j = 1;
    while (j < n - 1 && !(X[j - 1] < x && x <= X[j])) ++j;
    const double h = X[j] - X[j - 1];
    if (h == 0) return Y[j];
    const double a = (X[j] - x) / h;
    const double b = (x - X[j - 1]) / h;
    // The first two terms are the straight line and the rest bends it, vanishing at both ends.
    // With X = 0, 1, 2, Y = 0, 1, 4 and second derivatives 0, 3, 0, x = 0.5 gives 0.5 - 0.1875 =
    // 0.3125.
    return a * Y[j - 1] + b * Y[j] +
           ((a * a * a - a) * y2[j - 1] + (b * b * b - b) * y2[j]) * (h * h) / 6.0;
}

// All callers of this overload share one kept set, so switching between tables of equal size needs
// flag 1 at each switch.
double SplineInterpolate(int flag, int n, const double* X, const double* Y, double x)
{
    return SplineInterpolate(ProgramContext().Caches.Spline, flag, n, X, Y, x);
}

}  // namespace solvers
