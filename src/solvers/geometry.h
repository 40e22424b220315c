// Small geometry and table helpers shared by the boat model, the solvers, the
// drive-layout dialog, the 3-D view and the results text: degree
// trigonometry, a rotation matrix, planes, lines, intersections, polygon
// areas and containment, one- and two-dimensional table interpolation and
// the resampling of a tabulated curve by a cubic spline.
//
// The helpers keep no state (SplineInterpolate keeps its second derivatives
// where the caller says) and report nothing:
// degenerate input meets a fixed guard (1e-6 in place of a zero determinant or
// norm) or a "not found" result, never a NaN.  They compute in double; the
// structures that keep their results hold float.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace solvers {

struct Point3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

// A point as the structures keep it (boat model, result tables): float
// coordinates, m.
struct Coord3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

inline Point3 ToPoint3(const Coord3& c) { return {c.x, c.y, c.z}; }
inline Coord3 ToCoord3(const Point3& p)
{
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

struct Point2 {
    double x = 0;
    double y = 0;
};

// A plane A x + B y + C z + D = 0; the normal (A, B, C) is not normalised.
struct Plane {
    double A = 0;
    double B = 0;
    double C = 0;
    double D = 0;
};

// A 2-D line a x + b y + c = 0.
struct Line2 {
    double a = 0;
    double b = 0;
    double c = 0;
};

// A rotation matrix given by its three rows.
struct Rotation {
    std::array<double, 3> r1{};
    std::array<double, 3> r2{};
    std::array<double, 3> r3{};
};

// Degree trigonometry.  Sine and cosine are exact (0, 1, -1) at multiples of
// 90 degrees after reduction modulo 360, so a rotation by 0 or 90 degrees
// leaves no rounding residue.
double SinDeg(double degrees);
double CosDeg(double degrees);
double TanDeg(double degrees);
double AtanDeg(double value);

// R = Rz(a1) Ry(a2) Rx(a3), angles in degrees.
Rotation RotationMatrix(double a1, double a2, double a3);

namespace detail {

using Matrix = std::array<std::array<double, 3>, 3>;

inline Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return m;
}

// Rz Ry Rx from the cosines and sines of the three angles.
inline Rotation RotationFrom(double c1, double s1, double c2, double s2, double c3, double s3)
{
    const Matrix rz{{{c1, s1, 0}, {-s1, c1, 0}, {0, 0, 1}}};
    const Matrix ry{{{c2, 0, -s2}, {0, 1, 0}, {s2, 0, c2}}};
    const Matrix rx{{{1, 0, 0}, {0, c3, s3}, {0, -s3, c3}}};
    const Matrix m = Multiply(Multiply(rz, ry), rx);
    return {m[0], m[1], m[2]};
}

}  // namespace detail

// RotationMatrix(0, a2, 0) from the cosine and sine of a2 (CosDeg(a2),
// SinDeg(a2)): the same matrix, bit for bit, without the trigonometry of the
// two zero angles (CosDeg(0) and SinDeg(0) are exactly 1 and 0).  Inline, so
// that the products with those constants are folded where IEEE arithmetic
// allows it (never a product with 0, whose sign must stay) and the running
// trim's trials pay a few multiplications for their rotation.
inline Rotation RotationAboutY(double cosA2, double sinA2)
{
    return detail::RotationFrom(1.0, 0.0, cosA2, sinA2, 1.0, 0.0);
}

// CosDeg, SinDeg and TanDeg of a trim (deg) and the trim to the power 1.1,
// for the angle last asked, and kept for every trim the running-trim search
// can try: its bisection of 0..30 deg in twelve halvings only tries
// multiples of 30/4096 deg (exact in float and double), each computed once
// and then read.  A trial places the model and takes its moments at the same
// trim; the speed points and payloads of a run try the same trims again.
struct TrimFunctions {
    bool Valid = false;
    double Degrees = 0;  // the angle of the values below
    int GridIndex = 0;   // its multiple of 30/4096 deg, 1..4095; 0 off the grid
    double Cos = 0, Sin = 0, Tan = 0, Pow11 = 0;
    struct GridEntry {
        bool Known = false;
        double Cos = 0, Sin = 0, Tan = 0, Pow11 = 0;
    };
    std::vector<GridEntry> Grid;  // by multiple of 30/4096 deg; empty until needed
};
constexpr int kTrimGridSize = 4096;
// Brings t to the angle: the values of the kept trim, or computed when the
// angle is off the search's grid.  The values are those of CosDeg, SinDeg,
// TanDeg and std::pow(degrees, 1.1) on the same angle, bit for bit.
void TrimFunctionsOf(TrimFunctions& t, double degrees);
inline Point3 TransformPoint(const Rotation& r, const Point3& p)
{
    return {r.r1[0] * p.x + r.r1[1] * p.y + r.r1[2] * p.z,
            r.r2[0] * p.x + r.r2[1] * p.y + r.r2[2] * p.z,
            r.r3[0] * p.x + r.r3[1] * p.y + r.r3[2] * p.z};
}

// Plane through three of the points: all three in the given order when there
// are three; of more, the first ordered triple (a fastest, then b, then c)
// whose product of squared side lengths is positive and strictly larger than
// every product before it.  (A, B, C) = (P2 - P1) x (P3 - P1).  Fewer than
// three distinct points (no positive product) give the zero plane.
Plane PlaneThroughPoints(std::span<const Point3> points);

// Signed distance of p from the plane through the three points (the sign
// follows the normal of the given order); a zero norm counts as 1e-6.
double PointPlaneDistance(const std::array<Point3, 3>& points, const Point3& p);

// All four scaled by -s / |(A, B, C)|, s the sign of D (+1 for D >= 0), so that
// D' = -|D| / norm.  A zero normal counts as 1e-6.
Plane NormalizePlane(const Plane& plane);

// Cramer's rule on the three planes; a determinant of exactly 0 counts as 1e-6.
Point3 SolveThreePlanes(const Plane& p1, const Plane& p2, const Plane& p3);

// The points of the intersection line of two planes at y = +1 (first) and
// y = -1 (second); a determinant A1 C2 - A2 C1 of exactly 0 counts as 1e-6.
void PlanePlaneLine(const Plane& p1, const Plane& p2, Point3& atPlusOne, Point3& atMinusOne);

// Intersection of the line through p with direction d and the plane.  A
// direction parallel to the plane (A dx + B dy + C dz exactly 0) gives false
// and leaves q as it was.
bool LinePlaneIntersection(const Point3& p, const Point3& d, const Plane& plane, Point3& q);

// Unit direction from a to b and the distance; a distance below 1e-6 is
// raised to 1e-6 (so equal points give a zero direction).
Point3 UnitVector(const Point3& a, const Point3& b, double& distance);

double TriangleArea(const Point3& p1, const Point3& p2, const Point3& p3);

// Shoelace area (absolute value) of the implicitly closed polygon.
double PolygonArea(std::span<const Point2> polygon);
// Fan of triangles (1, k+1, k+2) by Heron's formula; a negative radicand
// counts as 0.
double PolygonAreaHeron(std::span<const Point2> polygon);

// True when every edge cross product has the same sign, a zero counting as
// positive: a point on the boundary of a counter-clockwise polygon is inside.
bool PointInConvexPolygon(std::span<const Point2> polygon, const Point2& p);

Line2 LineThroughPoints(const Point2& p1, const Point2& p2);

// Intersection of two lines; false (and p untouched) when they are parallel
// (determinant exactly 0).
bool IntersectLines(const Line2& l1, const Line2& l2, Point2& p);

// Crossings of the polygon's edges with the line (b must not be 0).  Crossing
// 1 comes from a backward scan (edge i -> i-1 for i = N..1), crossing 2 from a
// forward scan (edge i -> i+1 for i = 1..N); a vertex on the line counts as
// above it.  True only when both scans found a crossing; a crossing not found
// stays (0, 0).
bool PolygonLineCrossings(std::span<const Point2> polygon, const Line2& line,
                          Point2& crossing1, Point2& crossing2);

// Intersection of the lines of two segments (determinant exactly 0 counts as
// 1e-6); true when the point lies in the closed bounding boxes of both.
bool SegmentsIntersect(const std::array<Point2, 2>& segment1,
                       const std::array<Point2, 2>& segment2, Point2& p);

// Bilinear interpolation in the cell with origin (x0, y0) and size (dx, dy):
// f00 at the origin, f10 at x0 + dx, f01 at y0 + dy, f11 at the far corner.
double BilinearInterp(double x, double y, double dx, double dy, double x0, double y0,
                      double f00, double f10, double f01, double f11);

// Three-point quadratic table lookup (X ascending): an exact hit returns its
// tabulated value; beyond the ends the straight line through the two end
// points; inside, the parabola through the interval's ends and the point
// before it, clamped to the table.  Needs n >= 3 inside the table and n >= 2
// for extrapolation (n = 1 returns Y[0], n = 0 returns 0).
double QuadLookup(int n, const double* X, const double* Y, double x);
double QuadLookup(int n, const float* X, const float* Y, double x);
// QuadLookup on a table whose X strictly ascend (the caller knows), by binary
// search instead of a scan: the same result.
double QuadLookupAscending(int n, const double* X, const double* Y, double x);
inline double QuadLookup(std::span<const double> X, std::span<const double> Y, double x)
{
    return QuadLookup(static_cast<int>(X.size() < Y.size() ? X.size() : Y.size()), X.data(),
                      Y.data(), x);
}

// Linear table lookup (values first, as the routine has always been called):
// exact hit, then a relative hit within 1e-4, then the end lines outside and
// linear interpolation inside.
double LinearLookup(int n, const double* Y, const double* X, double x);

// Resamples the curve by the cubic spline with first derivative 0 at the
// first point and not-a-knot at the last, at 2N - 1 abscissas in equal steps
// from 0 (not X[0]) to X[N-1]; beyond the data the end pieces extend.  False
// (outputs cleared) when the spline cannot be built (fewer than 2 points or
// abscissas not strictly increasing).
bool SplineResample(std::span<const double> X, std::span<const double> Y,
                    std::vector<double>& XO, std::vector<double>& YO);

// The second derivatives that SplineInterpolate keeps between calls.
struct SplineSecondDerivatives {
    std::vector<double> Second;
};

// Natural cubic spline.  With flag 1 the second derivatives are computed and
// kept (in `kept`) for later calls with other flags; evaluates at x: the
// tabulated value at the ends, the interval's cubic inside, and outside the
// straight line through the end point with the spline's end slope.  The
// overload without `kept` keeps them in the program's solver context.
double SplineInterpolate(SplineSecondDerivatives& kept, int flag, int n, const double* X,
                         const double* Y, double x);
double SplineInterpolate(int flag, int n, const double* X, const double* Y, double x);

}  // namespace solvers
