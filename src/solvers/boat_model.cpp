#include "solvers/boat_model.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "records/state.h"
#include "solvers/context.h"
#include "solvers/panel_mesh.h"
#include "solvers/state.h"

namespace solvers {

namespace {

struct FaceSpec {
    int count;
    std::array<std::array<int, 2>, 5> vertices;  // (section, point)
};

// The 15 faces of the hull body as (section, point) vertex lists.
constexpr std::array<FaceSpec, kHullFaceCount> kFaces{{
    {3, {{{1, 1}, {1, 2}, {2, 1}}}},                  // 1 aft bottom, starboard, first triangle
    {3, {{{1, 2}, {1, 3}, {2, 2}}}},                  // 2 aft side, starboard, first triangle
    {3, {{{1, 5}, {1, 1}, {2, 1}}}},                  // 3 aft bottom, port, first triangle
    {3, {{{1, 5}, {2, 5}, {1, 4}}}},                  // 4 aft side, port, first triangle
    {4, {{{2, 1}, {2, 2}, {3, 2}, {3, 1}}}},          // 5 fore bottom, starboard
    {4, {{{2, 2}, {2, 3}, {3, 3}, {3, 2}}}},          // 6 fore side, starboard
    {4, {{{2, 5}, {2, 1}, {3, 1}, {3, 5}}}},          // 7 fore bottom, port
    {4, {{{2, 4}, {2, 5}, {3, 5}, {3, 4}}}},          // 8 fore side, port
    {4, {{{1, 4}, {2, 4}, {2, 3}, {1, 3}}}},          // 9 aft deck
    {5, {{{1, 5}, {1, 4}, {1, 3}, {1, 2}, {1, 1}}}},  // 10 transom
    {5, {{{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}}}},  // 11 bow
    {3, {{{1, 2}, {2, 2}, {2, 1}}}},                  // 12 aft bottom, starboard, second triangle
    {3, {{{2, 1}, {2, 5}, {1, 5}}}},                  // 13 aft bottom, port, second triangle
    {3, {{{1, 3}, {2, 3}, {2, 2}}}},                  // 14 aft side, starboard, second triangle
    {3, {{{1, 4}, {2, 5}, {2, 4}}}},                  // 15 aft side, port, second triangle
}};

void SetFrame(ModelPoint& p, double x, double y, double z)
{
    p.Frame = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// Plane through the first three (frame) vertices of face f of the first body.
Plane FacePlane(const HullBody& body, int f)
{
    const std::array<Point3, 3> pts{ToPoint3(body.FaceVertex(f, 1).Frame),
                                    ToPoint3(body.FaceVertex(f, 2).Frame),
                                    ToPoint3(body.FaceVertex(f, 3).Frame)};
    return PlaneThroughPoints(pts);
}

// Height of a trace line a y + b z + c = 0 at y (b is never 0 for the traces
// of a tilted bottom; a level trace at 0 height otherwise).
double TraceHeight(const Line2& l, double y) { return l.b != 0 ? -(l.a * y + l.c) / l.b : 0.0; }

// The disc radius: half the largest diameter among the project's props, 0
// without props.
double DiscRadius(SolverContext& ctx)
{
    double largest = 0;
    const int count = std::min<int>(ctx.PropCount, static_cast<int>(ctx.ProjectProps.size()));
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, static_cast<double>(ctx.ProjectProps[static_cast<std::size_t>(i)].Diameter));
    return largest / 2;
}

}  // namespace

void BuildHullModel(SolverContext& ctx)
{
    records::HullRecord& hull = ctx.CurrentHull;
    ctx.HullModel.assign(static_cast<std::size_t>(std::max<int>(hull.HullCount, 1)), HullBody{});
    HullBody& body = ctx.HullModel.front();
    const double t = TanDeg(hull.TransomAngle);

    if (hull.Beam == 0) hull.Beam = hull.BottomBeam / 0.85f;

    // Transom section.
    const double sheerY = hull.Beam / 2.0;
    const double sheerZ = ctx.CurrentHullSpecs.SpecHullCount == 1 ? sheerY * 0.66 : hull.BeamOverall * 0.25;
    const double chineY = hull.BottomBeam / 2.0;
    const double chineZ = TanDeg(hull.DeadriseTransom) * hull.BottomBeam / 2.0;
    SetFrame(body.Vertex(1, 1), 0, 0, 0);
    SetFrame(body.Vertex(1, 3), -t * sheerZ, sheerY, sheerZ);
    SetFrame(body.Vertex(1, 2), -t * chineZ, chineY, chineZ);
    SetFrame(body.Vertex(1, 4), -t * sheerZ, -sheerY, sheerZ);
    SetFrame(body.Vertex(1, 5), -t * chineZ, -chineY, chineZ);

    // Midship section.
    const double xMid = 1.2 * hull.ChineLength;
    const double midChineZ = TanDeg(hull.DeadriseMidship) * hull.BottomBeam / 2.0;
    SetFrame(body.Vertex(2, 1), xMid, 0, 0);
    SetFrame(body.Vertex(2, 2), xMid, chineY, midChineZ);
    SetFrame(body.Vertex(2, 3), xMid, sheerY, sheerZ);
    SetFrame(body.Vertex(2, 4), xMid, -sheerY, sheerZ);
    SetFrame(body.Vertex(2, 5), xMid, -chineY, midChineZ);

    // Bow section: a tenth of the transom outline, raised so that the sheer
    // points sit at the sheer height.
    const double xBow = 1.5 * hull.ChineLength;
    const double rise = 0.9 * sheerZ;
    SetFrame(body.Vertex(3, 1), xBow, 0, rise);
    for (int p = 2; p <= 5; ++p) {
        const Coord3& transom = body.Vertex(1, p).Frame;
        SetFrame(body.Vertex(3, p), xBow, 0.1 * transom.y, 0.1 * transom.z + rise);
    }

    for (auto& section : body.Vertices)
        for (ModelPoint& p : section) p.Placed = p.Frame;

    for (int f = 0; f < kHullFaceCount; ++f) {
        HullFace& face = body.Faces[static_cast<std::size_t>(f)];
        face.VertexCount = static_cast<std::int8_t>(kFaces[static_cast<std::size_t>(f)].count);
        for (int v = 0; v < 5; ++v) {
            face.SectionIndex[static_cast<std::size_t>(v)] = kFaces[static_cast<std::size_t>(f)].vertices[static_cast<std::size_t>(v)][0];
            face.PointIndex[static_cast<std::size_t>(v)] = kFaces[static_cast<std::size_t>(f)].vertices[static_cast<std::size_t>(v)][1];
        }
    }
    ctx.FaceCount = kHullFaceCount;

    SetFrame(ctx.CgPoint, ctx.SolverState.Xg, 0, ctx.SolverState.Vcg);
    ctx.CgPoint.Placed = ctx.CgPoint.Frame;

    BuildPanels(ctx);
}

void BuildDriveGeometry(SolverContext& ctx, records::LegDimensions& legDims)
{
    const int drives = std::min<int>({ctx.CalcOptions.DriveCount, static_cast<int>(ctx.DriveEntry.size()),
                                      static_cast<int>(ctx.DriveDisc.size()),
                                      static_cast<int>(ctx.ImmersedDiscPolygon.size())});
    if (drives < 1) return;
    const int size = std::clamp<int>(ctx.LegSize, 1, 3);
    if (legDims.PlateL == 0) legDims.PlateL = 1e-4f;
    const double plateWidth = legDims.PlateArea / static_cast<double>(legDims.PlateL);
    // The drawn thrust line reaches 1.25 hull LCGs forward; a hull without an
    // LCG gets 1 m, so that the line keeps its direction.
    double reach = 1.25 * ctx.HullBuffer.Lcg;
    if (reach == 0) reach = 1.0;
    const double ringRadius = 0.03 * ctx.CurrentHull.BottomBeam;
    const double radius = DiscRadius(ctx);
    const Rotation ry = RotationMatrix(0, ctx.SolverState.ShaftAngle, 0);
    const Point3 cg = ToPoint3(ctx.CgPoint.Frame);

    double offsetSum = 0;
    for (int d = 1; d <= drives; ++d) {
        DriveEntryRecord& entry = ctx.DriveEntry[static_cast<std::size_t>(d - 1)];
        DriveDiscRecord& disc = ctx.DriveDisc[static_cast<std::size_t>(d - 1)];
        const Point3 hinge = ToPoint3(entry.Hinge().Frame);

        const Point3 pc{hinge.x - legDims.HingePropX, hinge.y,
                        hinge.z - legDims.LegPropZ[static_cast<std::size_t>(size - 1)]};
        const Point3 te{pc.x + reach, pc.y, pc.z};
        SetFrame(entry.PropCentre(), pc.x, pc.y, pc.z);
        SetFrame(entry.ThrustEnd(), te.x, te.y, te.z);

        const double xAft = pc.x - legDims.PlateO;
        const double xFore = xAft + legDims.PlateL;
        const double zPlate = pc.z + legDims.PlateH;
        SetFrame(entry.Point(13), xAft, pc.y + plateWidth / 2, zPlate);
        SetFrame(entry.Point(14), xFore, pc.y + plateWidth / 2, zPlate);
        SetFrame(entry.Point(15), xFore, pc.y - plateWidth / 2, zPlate);
        SetFrame(entry.Point(16), xAft, pc.y - plateWidth / 2, zPlate);
        SetFrame(entry.Point(kPlateFront), xFore, pc.y, zPlate);
        SetFrame(entry.Point(kLegTop), xFore, hinge.y, hinge.z);

        // Motor position by the transmission type; an unknown type is placed
        // at the hinge like a direct drive.
        double motorX = hinge.x;
        switch (ctx.MotorBuffer.Transmission) {
        case 2: motorX = -(hinge.x + pc.x) / 2; break;
        case 3: motorX = (hinge.x + pc.x) / 2; break;
        default: break;
        }
        SetFrame(entry.MotorPoint(), motorX, 0, hinge.z);

        for (int j = 1; j <= 8; ++j) {
            const double a = 45.0 * j;
            SetFrame(entry.Point(kArrowRing + j - 1), te.x - 3 * ringRadius,
                     te.y + ringRadius * SinDeg(a), te.z + ringRadius * CosDeg(a));
        }
        for (int k = 1; k <= kRimPointCount; ++k) {
            const double a = 5.0 * k;
            SetFrame(disc.Rim(k), pc.x, pc.y - radius * SinDeg(a), pc.z + radius * CosDeg(a));
        }

        // Turn the leg about its hinge by the shaft angle.  The thrust-hull
        // point is not derived here and keeps its last value.
        auto turn = [&](ModelPoint& p) {
            const Point3 rel{p.Frame.x - hinge.x, p.Frame.y - hinge.y, p.Frame.z - hinge.z};
            const Point3 r = TransformPoint(ry, rel);
            SetFrame(p, hinge.x + r.x, hinge.y + r.y, hinge.z + r.z);
        };
        for (int k = 1; k <= kDrivePointCount; ++k)
            if (k != kHinge && k != kThrustHullPoint) turn(entry.Point(k));
        for (ModelPoint& p : disc.Rims) turn(p);

        if (!ctx.CalcOptions.QuietBatch) {
            ClipDiscByWater(ctx, d);
        } else {
            std::vector<Point2> rim;
            rim.reserve(kRimPointCount);
            double lowest = disc.Rims[0].Frame.z;
            for (const ModelPoint& p : disc.Rims) {
                rim.push_back({p.Frame.y, p.Frame.z});
                lowest = std::min<double>(lowest, p.Frame.z);
            }
            disc.DiscArea = disc.ImmersedArea = static_cast<float>(PolygonArea(rim));
            disc.Depth = static_cast<float>(-lowest);
        }

        const Point3 p1 = ToPoint3(entry.PropCentre().Frame);
        const Point3 p2 = ToPoint3(entry.ThrustEnd().Frame);
        const double dx = p2.x - p1.x;
        double offset = 0;
        if (dx != 0) {
            const double s = (p2.z - p1.z) / dx;
            const double b = p2.z - s * p2.x;
            offset = (cg.z - (s * cg.x + b)) / std::sqrt(s * s + 1);
        }
        offsetSum += offset;
    }

    ctx.SolverState.ThrustLineOffset = static_cast<float>(offsetSum / drives);
    const Coord3& pc1 = ctx.DriveEntry.front().PropCentre().Frame;
    ctx.SolverState.PropDepth = static_cast<float>(
        std::fabs(pc1.z - TanDeg(ctx.HullBuffer.DeadriseTransom) * std::fabs(pc1.y)));
}

void ClipDiscByWater(SolverContext& ctx, int d)
{
    if (d < 1 || d > static_cast<int>(ctx.DriveDisc.size()) || d > static_cast<int>(ctx.DriveEntry.size()) ||
        d > static_cast<int>(ctx.ImmersedDiscPolygon.size()))
        return;
    DriveDiscRecord& disc = ctx.DriveDisc[static_cast<std::size_t>(d - 1)];
    DriveEntryRecord& entry = ctx.DriveEntry[static_cast<std::size_t>(d - 1)];
    DiscPolygon& outline = ctx.ImmersedDiscPolygon[static_cast<std::size_t>(d - 1)];

    std::vector<Point2> rim;  // (y, z)
    rim.reserve(kRimPointCount);
    double lowestRim = disc.Rims[0].Frame.z;
    for (const ModelPoint& p : disc.Rims) {
        rim.push_back({p.Frame.y, p.Frame.z});
        lowestRim = std::min<double>(lowestRim, p.Frame.z);
    }
    const double discArea = PolygonArea(rim);
    disc.DiscArea = static_cast<float>(discArea);
    disc.ImmersedArea = static_cast<float>(discArea);
    disc.Depth = static_cast<float>(-lowestRim);
    // Without a hull model there is no bottom to cut the disc: it stays whole.
    if (ctx.HullModel.empty()) return;
    const HullBody& body = ctx.HullModel.front();

    const std::array<Point3, 3> discPoints{ToPoint3(disc.Rim(1).Frame), ToPoint3(disc.Rim(25).Frame),
                                           ToPoint3(disc.Rim(49).Frame)};
    const Plane discPlane = PlaneThroughPoints(discPoints);

    // Traces of the aft bottom planes (faces 1 and 3) on the disc, in (y, z).
    auto trace = [&](int f) {
        Point3 a, b;
        PlanePlaneLine(FacePlane(body, f), discPlane, a, b);
        return LineThroughPoints({a.y, a.z}, {b.y, b.z});
    };
    const Line2 l1 = trace(1);
    const Line2 l3 = trace(3);

    std::vector<Point2> polygon;
    double depth = 0;
    auto lowestOf = [](const std::vector<Point2>& pts) {
        double low = pts.front().y;
        for (const Point2& p : pts) low = std::min(low, p.y);
        return low;
    };
    if (PointInConvexPolygon(rim, {0, 0})) {
        Point2 c1, c2, c3, c4;
        const bool both1 = PolygonLineCrossings(rim, l1, c1, c2);
        const bool both3 = PolygonLineCrossings(rim, l3, c3, c4);
        if (both1 && both3) {
            const Point2 a = c1.y > c2.y ? c1 : c2;
            const Point2 b = c3.y > c4.y ? c3 : c4;
            polygon = {a, {0, 0}, b};
            for (const Point2& p : rim)
                if (TraceHeight(l1, p.x) >= p.y || TraceHeight(l3, p.x) >= p.y) polygon.push_back(p);
            depth = 0 - lowestOf(polygon);
        }
    } else {
        const double hingeY = entry.Hinge().Frame.y;
        if (hingeY != 0) {
            const Line2& l = hingeY > 0 ? l1 : l3;
            Point2 c1, c2;
            if (PolygonLineCrossings(rim, l, c1, c2)) {
                polygon = {c1, c2};
                for (const Point2& p : rim)
                    if (TraceHeight(l, p.x) >= p.y) polygon.push_back(p);
                depth = (c1.y + c2.y) / 2 - lowestOf(polygon);
            }
        }
    }
    if (!polygon.empty()) {
        disc.ImmersedArea = static_cast<float>(PolygonArea(polygon));
        disc.Depth = static_cast<float>(depth);
    } else {
        // Uncut, the disc lies either wholly below the water or wholly out
        // of it (a prop raised above the bottom's extension): only the
        // first is immersed.  Depth stays minus the lowest rim point, the
        // height of the disc above the water when it is out.
        bool outOfWater = true;
        for (const Point2& p : rim)
            if (TraceHeight(l1, p.x) >= p.y || TraceHeight(l3, p.x) >= p.y) {
                outOfWater = false;
                break;
            }
        if (outOfWater)
            disc.ImmersedArea = 0;
    }

    const Coord3& pc = entry.PropCentre().Frame;
    const int n = std::min<int>(static_cast<int>(polygon.size()), kImmersedPolygonSize);
    for (int i = 0; i < n; ++i) {
        const Point2& p = polygon[static_cast<std::size_t>(i)];
        const double x = discPlane.A != 0 ? -(discPlane.C * p.y + discPlane.B * p.x + discPlane.D) / discPlane.A
                                          : pc.x;
        SetFrame(outline[static_cast<std::size_t>(i)], x, p.x, p.y);
    }
    disc.ImmersedPointCount = n;

    // Where the thrust line meets the hull: transom, then the aft bottom faces.
    double distance = 0;
    const Point3 direction = UnitVector(ToPoint3(pc), ToPoint3(entry.ThrustEnd().Frame), distance);
    const Point3 start{pc.x, pc.y + 0.001, pc.z};
    for (int f : {10, 1, 3, 12, 13}) {
        Point3 q;
        if (!LinePlaneIntersection(start, direction, FacePlane(body, f), q)) continue;
        const HullFace& face = body.Face(f);
        std::vector<Point2> outlineOfFace;
        for (int v = 1; v <= face.VertexCount; ++v) {
            const Coord3& c = body.FaceVertex(f, v).Frame;
            outlineOfFace.push_back(f == 10 ? Point2{c.y, c.z} : Point2{c.x, c.y});
        }
        const Point2 probe = f == 10 ? Point2{q.y, q.z} : Point2{q.x, q.y};
        if (PointInConvexPolygon(outlineOfFace, probe)) {
            entry.ThrustHullPoint().Frame = ToCoord3(q);
            break;
        }
    }
}

void WaterPlanePolygon(SolverContext& ctx)
{
    const records::HullRecord& hull = ctx.CurrentHull;
    const double xFore = 1.875 * hull.ChineLength;
    const double xAft = -0.375 * hull.ChineLength;
    const double y = 0.625 * hull.BottomBeam / 0.85;
    const std::array<std::array<double, 2>, 5> xy{{{xFore, y}, {xAft, y}, {xAft, -y}, {xFore, -y}, {xFore, y}}};
    std::array<Point3, 4> corners{};
    for (std::size_t i = 0; i < 5; ++i) {
        ModelPoint& c = ctx.WaterPlane.Corner[i];
        c.Frame.x = static_cast<float>(xy[i][0]);
        c.Frame.y = static_cast<float>(xy[i][1]);
        if (i < 4) corners[i] = ToPoint3(c.Frame);
    }
    const Plane plane = PlaneThroughPoints(corners);
    ctx.WaterPlane.Plane = {static_cast<float>(plane.A), static_cast<float>(plane.B),
                        static_cast<float>(plane.C), static_cast<float>(plane.D)};
    for (ModelPoint& c : ctx.WaterPlane.Corner) c.Placed = c.Frame;
}

double FaceTrianglesArea(SolverContext& ctx)
{
    if (ctx.HullModel.empty()) return 0;
    const HullBody& body = ctx.HullModel.front();
    auto area = [&](int f) {
        return TriangleArea(ToPoint3(body.FaceVertex(f, 1).Frame), ToPoint3(body.FaceVertex(f, 2).Frame),
                            ToPoint3(body.FaceVertex(f, 3).Frame));
    };
    return 2 * (area(3) + area(13));
}

// ---- The same routines on the program-wide state

void BuildHullModel()
{
    BuildHullModel(ProgramContext());
}

void BuildDriveGeometry(records::LegDimensions& legDims)
{
    BuildDriveGeometry(ProgramContext(), legDims);
}

void ClipDiscByWater(int d)
{
    ClipDiscByWater(ProgramContext(), d);
}

void WaterPlanePolygon()
{
    WaterPlanePolygon(ProgramContext());
}

double FaceTrianglesArea()
{
    return FaceTrianglesArea(ProgramContext());
}

}  // namespace solvers
