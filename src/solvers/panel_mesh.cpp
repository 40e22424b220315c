#include "solvers/panel_mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

#include "records/state.h"
#include "solvers/context.h"
#include "solvers/geometry.h"
#include "solvers/state.h"

namespace solvers {

namespace {

// A face with more nodes than this is not meshed (a hull whose proportions
// would ask for an absurd number of cells).
constexpr double kMaxNodesPerFace = 4.0e6;

// The waterline bisection halves its bracket until it is narrower than 1 mm.
// The bracket starts at most 388 km tall (the largest bottom breadth a hull
// record holds, 999999.99 m, times 0.33 / 0.85), which takes 39 steps; a
// bracket no double can narrow (an infinite height, or heights so large that
// the midpoint of two neighbours is one of them) would take forever, so the
// search stops after this many steps whatever the bracket.
constexpr int kMaxBisectionSteps = 64;

// Angle in degrees whose tangent is num / den, continuous at den = 0.
double AtanRatioDeg(double num, double den)
{
    if (den == 0) return num == 0 ? 0.0 : (num > 0 ? 90.0 : -90.0);
    return AtanDeg(num / den);
}

void MeshFace(SolverContext& ctx, const HullBody& body, int f, bool setCellSize,
              std::vector<Panel>& cells)
{
    const HullFace& face = body.Face(f);
    const int n = face.VertexCount;
    if (n < 3) return;
    std::vector<Point3> frame(static_cast<std::size_t>(n));
    for (int v = 1; v <= n; ++v) frame[static_cast<std::size_t>(v - 1)] = ToPoint3(body.FaceVertex(f, v).Frame);
    const Point3 v1 = frame[0];

    // Flatten the face: turn the vertex farthest across (y) into the x-y plane
    // about the x axis, then the vertex farthest along (x) onto the x axis
    // about the y axis.
    int j1 = 1;
    for (int j = 2; j < n; ++j)
        if (std::fabs(frame[static_cast<std::size_t>(j)].y - v1.y) >
            std::fabs(frame[static_cast<std::size_t>(j1)].y - v1.y))
            j1 = j;
    double dist = 0;
    const Point3 u1 = UnitVector(v1, frame[static_cast<std::size_t>(j1)], dist);
    const double a1 = AtanRatioDeg(u1.z, u1.y);
    const Rotation r1 = RotationMatrix(0, 0, a1);
    std::vector<Point3> local(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        const Point3& p = frame[static_cast<std::size_t>(j)];
        local[static_cast<std::size_t>(j)] = TransformPoint(r1, {p.x - v1.x, p.y - v1.y, p.z - v1.z});
    }
    int j2 = 1;
    for (int j = 2; j < n; ++j)
        if (std::fabs(frame[static_cast<std::size_t>(j)].x - v1.x) >
            std::fabs(frame[static_cast<std::size_t>(j2)].x - v1.x))
            j2 = j;
    const Point3 u2 = UnitVector(local[0], local[static_cast<std::size_t>(j2)], dist);
    const double a2 = AtanRatioDeg(u2.z, u2.x);
    const Rotation r2 = RotationMatrix(0, -a2, 0);
    std::vector<Point2> outline(static_cast<std::size_t>(n));
    double umin = 0, umax = 0, vmin = 0, vmax = 0;
    for (int j = 0; j < n; ++j) {
        const Point3 p = TransformPoint(r2, local[static_cast<std::size_t>(j)]);
        outline[static_cast<std::size_t>(j)] = {p.x, p.y};
        if (j == 0 || p.x < umin) umin = p.x;
        if (j == 0 || p.x > umax) umax = p.x;
        if (j == 0 || p.y < vmin) vmin = p.y;
        if (j == 0 || p.y > vmax) vmax = p.y;
    }
    const double du = umax - umin;
    const double dv = vmax - vmin;
    if (setCellSize) {
        const int divisions = ctx.MeshDivisions > 0 ? ctx.MeshDivisions : 1;
        ctx.CellSize = static_cast<float>((du <= dv ? du : dv) / divisions);
    }
    const double c = ctx.CellSize;
    if (!(c > 0)) return;
    const double nuReal = std::trunc(du / c) + 1;
    const double nvReal = std::trunc(dv / c) + 1;
    // A face of NaN or infinite size has no count of nodes (and converting
    // one to int is undefined): it is not meshed, like an absurdly fine one.
    if (!(nuReal * nvReal <= kMaxNodesPerFace)) return;
    const int nu = static_cast<int>(nuReal);
    const int nv = static_cast<int>(nvReal);

    const Rotation back2 = RotationMatrix(0, a2, 0);
    const Rotation back1 = RotationMatrix(0, 0, -a1);
    for (int iu = 1; iu <= nu; ++iu) {
        const double u = umin + (iu - 1) * c;
        for (int iv = 1; iv <= nv; ++iv) {
            const double v = vmin + (iv - 1) * c;
            const bool inside = PointInConvexPolygon(outline, {u + c, v + c}) ||
                                PointInConvexPolygon(outline, {u + c, v - c}) ||
                                PointInConvexPolygon(outline, {u - c, v + c}) ||
                                PointInConvexPolygon(outline, {u - c, v - c});
            if (!inside) continue;
            const Point3 p = TransformPoint(back1, TransformPoint(back2, {u, v, 0}));
            Panel cell;
            cell.X = static_cast<float>(p.x + v1.x);
            cell.Y = static_cast<float>(p.y + v1.y);
            cell.Z = static_cast<float>(p.z + v1.z);
            cell.Face = f;
            cell.Row = iu;
            cell.Column = iv;
            cells.push_back(cell);
        }
    }
}

// A cell is immersed when it lies at or below the water and not on the
// keel line (placed height within 1e-4 of 0).
bool Immersed(const Panel& cell, float h) { return cell.ZPlaced <= h && std::fabs(cell.ZPlaced) >= 1e-4f; }

// Bisection of the water height on the wetted area.  The steps only count
// the immersed cells: of the whole mesh, or of its port half when the
// starboard half mirrors it (the count is then twice the half's, since a
// mirrored cell has the very same placed height).  A cell on the keel line
// (placed height within 1e-4 of 0) never counts.  Each step narrows the
// cells still in question: once a height is found too low, every cell at or
// below it counts at all later steps, and once one is found too high, no
// cell above it counts again, so a step only looks at the cells between the
// two.  Leaves WaterlineHeight at the last height tried.
void BisectWaterline(SolverContext& ctx, const float* z, std::size_t n, int factor)
{
    // The work array only grows (a new size would clear it at every call);
    // open[0 .. count) are the heights in question.
    std::vector<float>& work = ctx.Caches.Placement.Open;
    if (work.size() < n)
        work.resize(n);
    float* open = work.data();
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        open[count] = z[i];
        count += static_cast<std::size_t>(std::fabs(z[i]) >= 1e-4f);
    }
    int counted = 0;  // cells at or below every height still to be tried
    double lo = 0;
    double hi = ctx.CurrentHull.BottomBeam * 0.33 / 0.85;
    const double cellArea = static_cast<double>(ctx.CellSize) * ctx.CellSize;
    int steps = 0;
    do {
        ++steps;
        const double h = (lo + hi) / 2;
        ctx.SolverState.WaterlineHeight = static_cast<float>(h);
        const float water = ctx.SolverState.WaterlineHeight;
        int below = 0;
        for (std::size_t i = 0; i < count; ++i)
            below += static_cast<int>(open[i] <= water);
        const double area = factor * (counted + below) * cellArea;
        std::size_t kept = 0;
        if (area <= ctx.SolverState.WettedArea) {
            lo = h;
            counted += below;
            for (std::size_t i = 0; i < count; ++i)
                if (!(open[i] <= water))
                    open[kept++] = open[i];
        } else {
            hi = h;
            for (std::size_t i = 0; i < count; ++i)
                if (open[i] <= water)
                    open[kept++] = open[i];
        }
        count = kept;
    } while (std::fabs(lo - hi) >= 0.001 && steps < kMaxBisectionSteps);
}

// Whether cell half + i is the mirror image of cell i for every i.
bool MirroredMesh(const std::vector<Panel>& cells)
{
    const std::size_t half = cells.size() / 2;
    if (cells.size() != 2 * half)
        return false;
    for (std::size_t i = 0; i < half; ++i) {
        const Panel& a = cells[i];
        const Panel& b = cells[half + i];
        if (!(a.X == b.X && a.Z == b.Z && a.Y == -b.Y))
            return false;
    }
    return true;
}

void PlacePoint(const Rotation& r, ModelPoint& p)
{
    p.Placed = ToCoord3(TransformPoint(r, ToPoint3(p.Frame)));
}

// The drives PlaceHull places: those present in all three drive arrays.
std::size_t PlacedDrives(const SolverContext& ctx)
{
    return std::min({ctx.DriveEntry.size(), ctx.DriveDisc.size(), ctx.ImmersedDiscPolygon.size()});
}

// Cells of z[0 .. n) at or below water.  A cell on the keel line holds a NaN
// and never counts.
int CountAtOrBelow(const float* z, std::size_t n, float water)
{
    int count = 0;
#pragma GCC unroll 4
    for (std::size_t i = 0; i < n; ++i)
        count += static_cast<int>(z[i] <= water);
    return count;
}

// The water height and the buoyancy of a trial with the buoyancy option on,
// from the port half of a mirrored mesh: the same heights, water height,
// cells and sums in the same order as PlaceHull and PanelBuoyancy.  False
// (nothing written) when the mesh is not mirrored.
//
// A step of the bisection in BisectWaterline counts exactly the cells at or
// below its water height (the cells it has set aside lie all at or below,
// or all above, every height still to come), so here each step simply
// counts them all in one vectorised pass, the first together with the
// heights.
bool TrialBuoyancy(SolverContext& ctx, const Rotation& r)
{
    const std::vector<Panel>& cells = ctx.PanelArray;
    TrialPlacement& tp = ctx.Caches.Placement;
    // The mesh does not change while a guard is open: it is checked once,
    // and the frame x and z of its port half copied into plain arrays.
    const std::size_t half = cells.size() / 2;
    if (!tp.MirrorKnown) {
        tp.Mirrored = MirroredMesh(cells);
        tp.MirrorKnown = true;
        tp.FrameX.resize(half);
        tp.FrameZ.resize(half);
        tp.FrameYFinite = true;
        for (std::size_t i = 0; i < half; ++i) {
            tp.FrameX[i] = cells[i].X;
            tp.FrameZ[i] = cells[i].Z;
            tp.FrameYFinite = tp.FrameYFinite && std::isfinite(cells[i].Y);
        }
    }
    // A trim turns the model about the y axis: the y terms of the placed x
    // and z are then products of a zero and a finite y, exactly +-0, and are
    // left out.  Adding +-0 leaves a non-zero sum as it is; it can only
    // change the sign of a zero x or z, and a zero z lies on the keel line,
    // while a zero x adds +-0 to the moment sums, which never changes them (a
    // sum started at +0 never becomes -0).  Any other rotation, or a y that
    // is not finite, takes the whole placement.
    if (!tp.Mirrored || !tp.FrameYFinite || r.r1[1] != 0 || r.r3[1] != 0)
        return false;
    if (tp.Heights.size() < half)
        tp.Heights.resize(half);
    if (tp.PlacedX.size() < half) {
        tp.PlacedX.resize(half);
        tp.ImmersedCells.resize(half);
    }
    const float* fx = tp.FrameX.data();
    const float* fz = tp.FrameZ.data();
    float* heights = tp.Heights.data();

    // The placed x and heights (the x and z rows of TransformPoint, the same
    // operations in the same order but for the y terms), a cell on the keel
    // line (within 1e-4 of 0) set to NaN so that no comparison counts it, and
    // the count of the first step, whose height depends on no decision.
    const double target = ctx.SolverState.WettedArea;
    const double cellArea = static_cast<double>(ctx.CellSize) * ctx.CellSize;
    double lo = 0;
    double hi = ctx.CurrentHull.BottomBeam * 0.33 / 0.85;
    const float firstWater = static_cast<float>((lo + hi) / 2);
    const double xx = r.r1[0], xz = r.r1[2];
    const double zx = r.r3[0], zz = r.r3[2];
    // |z| >= 1e-4 is compared on the bits (the absolute values of floats
    // order as their bit patterns do; a NaN stays a NaN), so that the loop
    // has no branch and is vectorised.
    const std::uint32_t keelBits = std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN());
    const std::int32_t limitBits = std::bit_cast<std::int32_t>(1e-4f);
    float* placedX = tp.PlacedX.data();
    int firstCount = 0;
    for (std::size_t i = 0; i < half; ++i) {
        placedX[i] = static_cast<float>(xx * fx[i] + xz * fz[i]);
        const float z = static_cast<float>(zx * fx[i] + zz * fz[i]);
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(z);
        const std::int32_t absBits = static_cast<std::int32_t>(bits & 0x7fffffffu);
        const std::uint32_t mask = 0u - static_cast<std::uint32_t>(absBits >= limitBits);
        const float kept = std::bit_cast<float>((bits & mask) | (keelBits & ~mask));
        heights[i] = kept;
        firstCount += static_cast<int>(kept <= firstWater);
    }

    // The immersed cells at a water height, in order: every index is
    // written, the count only advances past an immersed one (no branch to
    // mispredict).  The count is that of the bisection step at that height.
    std::uint32_t* immersedCells = tp.ImmersedCells.data();
    std::size_t immersed = 0;
    auto selectImmersed = [&](float water) {
        immersed = 0;
        for (std::size_t i = 0; i < half; ++i) {
            immersedCells[immersed] = static_cast<std::uint32_t>(i);
            immersed += static_cast<std::size_t>(heights[i] <= water);
        }
    };

    // The bisection of BisectWaterline on the wetted area (a mirrored cell
    // counts twice).  A step that is the last whichever way it decides
    // counts by selecting the immersed cells.
    float water = 0;
    bool first = true;
    bool selected = false;
    int steps = 0;
    do {
        ++steps;
        const double h = (lo + hi) / 2;
        water = static_cast<float>(h);
        int below = firstCount;
        selected = !first && std::fabs(h - hi) < 0.001 && std::fabs(lo - h) < 0.001;
        if (selected) {
            selectImmersed(water);
            below = static_cast<int>(immersed);
        } else if (!first) {
            below = CountAtOrBelow(heights, half, water);
        }
        first = false;
        const double area = 2 * below * cellArea;
        if (area <= target)
            lo = h;
        else
            hi = h;
    } while (std::fabs(lo - hi) >= 0.001 && steps < kMaxBisectionSteps);
    ctx.SolverState.WaterlineHeight = water;
    if (!selected)
        selectImmersed(water);

    // PanelBuoyancy over the port cells, then over their starboard mirrors.
    const double wh = water;
    double sum = 0, sx = 0, sz = 0, sw = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t j = 0; j < immersed; ++j) {
            const std::size_t i = immersedCells[j];
            const double depth = wh - heights[i];
            sum += depth;
            sx += depth * placedX[i];
            const double w = heights[i] + depth / 2;
            sw += w;
            sz += w * heights[i];
        }
    ctx.SolverState.BuoyancyCentreX = sum != 0 ? static_cast<float>(sx / sum) : 0.0f;
    ctx.SolverState.BuoyancyCentreZ = sw != 0 ? static_cast<float>(sz / sw) : 0.0f;
    ctx.SolverState.Buoyancy = static_cast<float>(sum * static_cast<double>(ctx.CellSize) * ctx.CellSize *
                                                  ctx.Environment.Water.Density);
    return true;
}

// The full placement the trials of the context owe, at the trim and with the
// wetted-area target of the last trial.  The buoyancy stays the trim
// search's (with the buoyancy option, the hydrostatic share of the lift that
// Mtot left); the placement only completes the model.
void FlushPlacement(SolverContext& ctx)
{
    TrialPlacement& tp = ctx.Caches.Placement;
    if (!tp.Pending)
        return;
    tp.Pending = false;
    const float target = ctx.SolverState.WettedArea;
    const float buoyancy = ctx.SolverState.Buoyancy;
    ctx.SolverState.WettedArea = tp.WettedArea;
    bool failed = false;
    PlaceHull(ctx, tp.Trim, failed);
    ctx.SolverState.WettedArea = target;
    if (ctx.CalcOptions.BuoyancyOn)
        ctx.SolverState.Buoyancy = buoyancy;
}

int MirrorFace(int f)
{
    switch (f) {
    case 3: return 1;
    case 7: return 5;
    case 13: return 12;
    default: return f;
    }
}

}  // namespace

void BuildPanels(SolverContext& ctx)
{
    ctx.PanelCount = 0;
    ctx.PanelArray.clear();
    if (ctx.HullModel.empty()) return;
    const HullBody& body = ctx.HullModel.front();
    // The port faces are meshed (the cell size comes from the first, face 3)
    // and mirrored onto the starboard faces 1, 5 and 12.
    std::vector<Panel> cells;
    bool first = true;
    for (int f : {3, 7, 13}) {
        MeshFace(ctx, body, f, first, cells);
        if (first && !(ctx.CellSize > 0)) return;
        first = false;
    }
    const std::size_t half = cells.size();
    cells.reserve(2 * half);
    for (std::size_t i = 0; i < half; ++i) {
        Panel mirror;
        mirror.X = cells[i].X;
        mirror.Y = -cells[i].Y;
        mirror.Z = cells[i].Z;
        mirror.Face = MirrorFace(cells[i].Face);
        cells.push_back(mirror);
    }
    ctx.PanelArray = std::move(cells);
    ctx.PanelCount = static_cast<int>(ctx.PanelArray.size());
}

void PlaceHull(SolverContext& ctx, double trim, bool& failed)
{
    failed = false;
    TrimFunctions& trig = ctx.Caches.Trim;
    TrimFunctionsOf(trig, trim);
    const Rotation r = RotationAboutY(trig.Cos, trig.Sin);

    // A quiet run (the trials of the batch computations) skips what only
    // the pictures of the model show: the hull's vertices and face planes.
    // With the buoyancy option it still places the mesh and finds the water
    // height and the immersed cells, for the buoyancy and its centre, which
    // the trim search reads, are those of the hull at this trim: cells kept
    // from an earlier placement belong to another trim, or another hull, or
    // to none.
    const bool quiet = ctx.CalcOptions.QuietBatch;
    if (!quiet) {
        for (HullBody& body : ctx.HullModel)
            for (auto& section : body.Vertices)
                for (ModelPoint& p : section) PlacePoint(r, p);
        for (HullBody& body : ctx.HullModel)
            for (int f = 1; f <= kHullFaceCount; ++f) {
                HullFace& face = body.Face(f);
                std::array<Point3, 5> pts;
                const int n = std::clamp<int>(face.VertexCount, 0, 5);
                for (int v = 1; v <= n; ++v) pts[static_cast<std::size_t>(v - 1)] = ToPoint3(body.FaceVertex(f, v).Placed);
                const Plane pl = PlaneThroughPoints(std::span<const Point3>(pts.data(), static_cast<std::size_t>(n)));
                face.Plane = {static_cast<float>(pl.A), static_cast<float>(pl.B), static_cast<float>(pl.C),
                              static_cast<float>(pl.D)};
            }
    }
    if (!quiet || ctx.CalcOptions.BuoyancyOn) {
        TrialPlacement& tp = ctx.Caches.Placement;
        std::vector<Panel>& cells = ctx.PanelArray;
        if (tp.Heights.size() < cells.size())
            tp.Heights.resize(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            Panel& cell = cells[i];
            const Point3 q = TransformPoint(r, {cell.X, cell.Y, cell.Z});
            cell.XPlaced = static_cast<float>(q.x);
            cell.YPlaced = static_cast<float>(q.y);
            cell.ZPlaced = static_cast<float>(q.z);
            tp.Heights[i] = cell.ZPlaced;
        }
        // The cells of the last height are then selected once (the same
        // cells the last step counted).
        if (MirroredMesh(cells))
            BisectWaterline(ctx, tp.Heights.data(), cells.size() / 2, 2);
        else
            BisectWaterline(ctx, tp.Heights.data(), cells.size(), 1);
        for (ModelPoint& c : ctx.WaterPlane.Corner) c.Frame.z = c.Placed.z = ctx.SolverState.WaterlineHeight;
        ImmersedPanels(ctx);
    }

    PlacePoint(r, ctx.CgPoint);
    const std::size_t drives = PlacedDrives(ctx);
    for (std::size_t d = 0; d < drives; ++d) {
        for (ModelPoint& p : ctx.DriveEntry[d].Points) PlacePoint(r, p);
        for (ModelPoint& p : ctx.DriveDisc[d].Rims) PlacePoint(r, p);
        if (!ctx.CalcOptions.QuietBatch) {
            const int n = std::clamp(ctx.DriveDisc[d].ImmersedPointCount, 0, kImmersedPolygonSize);
            for (int i = 0; i < n; ++i) PlacePoint(r, ctx.ImmersedDiscPolygon[d][static_cast<std::size_t>(i)]);
        }
    }

    ctx.SolverState.Buoyancy = ctx.CalcOptions.BuoyancyOn ? static_cast<float>(PanelBuoyancy(ctx)) : 0.0f;
}

void PlaceTrial(SolverContext& ctx, double trim)
{
    TrialPlacement& tp = ctx.Caches.Placement;
    bool failed = false;
    if (tp.Guards == 0 || tp.PlaceEveryTrial) {
        PlaceHull(ctx, trim, failed);
        tp.Pending = false;
        return;
    }
    TrimFunctions& trig = ctx.Caches.Trim;
    TrimFunctionsOf(trig, trim);
    const Rotation r = RotationAboutY(trig.Cos, trig.Sin);
    const bool buoyancy = ctx.CalcOptions.BuoyancyOn;
    if (buoyancy && !TrialBuoyancy(ctx, r)) {
        PlaceHull(ctx, trim, failed);
        tp.Pending = false;
        return;
    }
    // What Mtot reads of the placed model.
    PlacePoint(r, ctx.CgPoint);
    const std::size_t drives = PlacedDrives(ctx);
    for (std::size_t d = 0; d < drives; ++d)
        PlacePoint(r, ctx.DriveEntry[d].Point(kPlateFront));
    if (!buoyancy)
        ctx.SolverState.Buoyancy = 0.0f;
    tp.Pending = true;
    tp.Trim = trim;
    tp.WettedArea = ctx.SolverState.WettedArea;
}

PlacementGuard::PlacementGuard(SolverContext& ctx) : ctx_(ctx)
{
    ++ctx_.Caches.Placement.Guards;
}

PlacementGuard::~PlacementGuard()
{
    if (--ctx_.Caches.Placement.Guards > 0)
        return;
    ctx_.Caches.Placement.MirrorKnown = false;
    try {
        FlushPlacement(ctx_);
    } catch (...) {
        // Only an allocation can fail here; the model then keeps the
        // placement of an earlier trial rather than ending the program.
    }
}

void ImmersedPanels(SolverContext& ctx)
{
    const float h = ctx.SolverState.WaterlineHeight;
    ctx.ImmersedPanelArray.clear();
    for (const Panel& cell : ctx.PanelArray) {
        if (!Immersed(cell, h)) continue;
        ImmersedPanel im;
        im.X = cell.X;
        im.Y = cell.Y;
        im.Z = cell.Z;
        im.XPlaced = cell.XPlaced;
        im.YPlaced = cell.YPlaced;
        im.ZPlaced = cell.ZPlaced;
        im.Face = cell.Face;
        im.Column = cell.Column;
        im.Row = cell.Row;
        ctx.ImmersedPanelArray.push_back(im);
    }
    const int count = static_cast<int>(ctx.ImmersedPanelArray.size());
    ctx.ImmersedPanelCount = count;
    // The starboard half mirrors the port half: same row, column negated.
    const int m = count / 2;
    for (int i = 0; i < count - m; ++i) {
        const ImmersedPanel& port = ctx.ImmersedPanelArray[static_cast<std::size_t>(i)];
        ImmersedPanel& starboard = ctx.ImmersedPanelArray[static_cast<std::size_t>(m + i)];
        if (port.Face == 3 || port.Face == 7 || port.Face == 13) {
            starboard.Face = MirrorFace(port.Face);
            starboard.Column = -port.Column;
            starboard.Row = port.Row;
        }
    }
}

double PanelBuoyancy(SolverContext& ctx)
{
    const double h = ctx.SolverState.WaterlineHeight;
    double s = 0, sx = 0, sz = 0, sw = 0;
    for (const ImmersedPanel& cell : ctx.ImmersedPanelArray) {
        const double depth = h - cell.ZPlaced;
        s += depth;
        sx += depth * cell.XPlaced;
        const double w = cell.ZPlaced + depth / 2;
        sw += w;
        sz += w * cell.ZPlaced;
    }
    ctx.SolverState.BuoyancyCentreX = s != 0 ? static_cast<float>(sx / s) : 0.0f;
    ctx.SolverState.BuoyancyCentreZ = sw != 0 ? static_cast<float>(sz / sw) : 0.0f;
    return s * static_cast<double>(ctx.CellSize) * ctx.CellSize * ctx.Environment.Water.Density;
}

double BottomPressure(SolverContext& ctx, int i, const ImmersedPanel& cell, double absY)
{
    WettedOutline& outline = ctx.Caches.Outline;
    if (i == 1) {
        outline = WettedOutline{};
        double maxAbsY = 0;
        bool any = false;
        for (const ImmersedPanel& c : ctx.ImmersedPanelArray) {
            if (!any || c.X > outline.Xk) outline.Xk = c.X;
            maxAbsY = std::max(maxAbsY, std::fabs(static_cast<double>(c.Y)));
            any = true;
        }
        outline.W = 2 * maxAbsY;
        // Forward end of the wetted chine; without a chine cell the
        // stagnation line runs straight across from the keel's end.
        outline.Xc = outline.Xk;
        bool chine = false;
        for (const ImmersedPanel& c : ctx.ImmersedPanelArray)
            if (std::fabs(c.Y - outline.W / 2) < ctx.CellSize / 2.0 && (!chine || c.X > outline.Xc)) {
                outline.Xc = c.X;
                chine = true;
            }
    }
    const double w = outline.W;
    if (w == 0) return 0;
    const double xs = outline.Xk + (outline.Xc - outline.Xk) * absY / (w / 2);
    const double lambda = std::fabs(xs - cell.X) / w;
    const double eta = absY / w;
    const double beta = ctx.CurrentHull.MeanDeadrise;
    const double tau = ctx.SolverState.Trim;
    if (eta == 0.51) return 0;
    const double etaPow = std::pow(eta, 1.4);
    const double k1 = std::max(0.0, (0.5 - eta) * (1.02 - etaPow * (beta + 5) * 0.05) / (0.51 - eta));
    const double k2 = std::max(0.0, (0.5 - eta) * (1.02 - etaPow * 0.25) / (0.51 - eta));
    // Angle of the stagnation line, radians.
    const double num = (PhysicalConstants.Pi / 2) * TanDeg(tau);
    const double den = TanDeg(beta);
    const double alpha = den != 0 ? std::atan(num / den)
                                  : (num == 0 ? 0.0 : std::copysign(std::numbers::pi / 2, num));
    const double sinAlpha = std::sin(alpha);
    const double s = sinAlpha * sinAlpha * k2;
    const double b = tau > 0 ? 0.006 * k1 * std::pow(tau, 1.3) : 0.0;
    const double c = s == 0 ? 0.0 : std::pow(b, 1.5) / (2.588 * std::pow(s, 1.5));
    if (lambda + c == 0) return 0;
    return std::pow(lambda, 0.333) * b / (lambda + c);
}

void CenterOfPressure(SolverContext& ctx)
{
    double sum = 0, sx = 0, sz = 0;
    for (std::size_t i = 0; i < ctx.ImmersedPanelArray.size(); ++i) {
        ImmersedPanel& cell = ctx.ImmersedPanelArray[i];
        const double p = BottomPressure(ctx, static_cast<int>(i) + 1, cell, std::fabs(static_cast<double>(cell.Y)));
        cell.Pressure = static_cast<float>(p);
        sum += p;
        sx += cell.X * p;
        sz += cell.Z * p;
    }
    ctx.PressureCentre.X = sum != 0 ? static_cast<float>(sx / sum) : 0.0f;
    ctx.PressureCentre.Y = 0;
    ctx.PressureCentre.Z = sum != 0 ? static_cast<float>(sz / sum) : 0.0f;
}

bool EdgeContainsPoint(SolverContext& ctx, int section1, int point1, int section2, int point2,
                       double px, double py, double pz)
{
    if (ctx.HullModel.empty()) return false;
    const Coord3& a = ctx.HullModel.front().Vertex(section1, point1).Placed;
    const Coord3& b = ctx.HullModel.front().Vertex(section2, point2).Placed;
    auto within = [](double lo, double hi, double v) {
        if (lo == hi) return true;
        return v >= std::min(lo, hi) && v <= std::max(lo, hi);
    };
    return within(a.x, b.x, px) && within(a.y, b.y, py) && within(a.z, b.z, pz);
}

void WaterlineOnFaces(SolverContext& ctx)
{
    if (ctx.HullModel.empty()) return;
    HullBody& body = ctx.HullModel.front();
    const Plane water{ctx.WaterPlane.Plane[0], ctx.WaterPlane.Plane[1], ctx.WaterPlane.Plane[2], ctx.WaterPlane.Plane[3]};
    auto planeOf = [&](int f) {
        const auto& p = body.Face(f).Plane;
        return Plane{p[0], p[1], p[2], p[3]};
    };
    for (int f = 1; f <= kHullFaceCount; ++f) {
        HullFace& face = body.Face(f);
        face.Cut = false;
        face.NeighbourFace = {0, 0};
        if (f == 9 || f == 11) continue;
        int found = 0;
        for (int g = 1; g <= kHullFaceCount && found < 2; ++g) {
            if (g == f) continue;
            // Neighbours share an edge: two common vertices.
            const HullFace& other = body.Face(g);
            std::array<std::array<int, 2>, 2> common{};
            int shared = 0;
            for (int v = 0; v < face.VertexCount && shared < 2; ++v)
                for (int w = 0; w < other.VertexCount; ++w)
                    if (face.SectionIndex[static_cast<std::size_t>(v)] == other.SectionIndex[static_cast<std::size_t>(w)] &&
                        face.PointIndex[static_cast<std::size_t>(v)] == other.PointIndex[static_cast<std::size_t>(w)]) {
                        common[static_cast<std::size_t>(shared++)] = {face.SectionIndex[static_cast<std::size_t>(v)],
                                                                      face.PointIndex[static_cast<std::size_t>(v)]};
                        break;
                    }
            if (shared < 2) continue;
            const Point3 q = SolveThreePlanes(water, planeOf(f), planeOf(g));
            if (!EdgeContainsPoint(ctx, common[0][0], common[0][1], common[1][0], common[1][1], q.x, q.y, q.z)) continue;
            ModelPoint& wp = face.WaterlinePoint[static_cast<std::size_t>(found)];
            wp.Placed = ToCoord3(q);
            face.NeighbourFace[static_cast<std::size_t>(found)] = g;
            ++found;
        }
        face.Cut = found == 2;
    }
}

std::array<double, 3> FaceProjectedAreas(int f)
{
    std::array<double, 3> areas{0.0, 0.0, 0.0};
    if (HullModel.empty() || f < 1 || f > kHullFaceCount) return areas;
    const HullBody& body = HullModel.front();
    const int n = body.Face(f).VertexCount;
    // Shoelace sums of the outline in the (y, z), (x, z) and (x, y) planes.
    double yz = 0, xz = 0, xy = 0;
    for (int v = 1; v <= n; ++v) {
        const Coord3& a = body.FaceVertex(f, v).Frame;
        const Coord3& b = body.FaceVertex(f, v % n + 1).Frame;
        yz += static_cast<double>(a.y) * b.z - static_cast<double>(b.y) * a.z;
        xz += static_cast<double>(a.x) * b.z - static_cast<double>(b.x) * a.z;
        xy += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    areas = {std::abs(yz) / 2, std::abs(xz) / 2, std::abs(xy) / 2};
    return areas;
}

// ---- The same routines on the program-wide state

void BuildPanels()
{
    BuildPanels(ProgramContext());
}

void PlaceHull(double trim, bool& failed)
{
    PlaceHull(ProgramContext(), trim, failed);
}

void ImmersedPanels()
{
    ImmersedPanels(ProgramContext());
}

double PanelBuoyancy()
{
    return PanelBuoyancy(ProgramContext());
}

double BottomPressure(int i, const ImmersedPanel& cell, double absY)
{
    return BottomPressure(ProgramContext(), i, cell, absY);
}

void CenterOfPressure()
{
    CenterOfPressure(ProgramContext());
}

bool EdgeContainsPoint(int section1, int point1, int section2, int point2, double px, double py,
                       double pz)
{
    return EdgeContainsPoint(ProgramContext(), section1, point1, section2, point2, px, py, pz);
}

void WaterlineOnFaces()
{
    WaterlineOnFaces(ProgramContext());
}

}  // namespace solvers
