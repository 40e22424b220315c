/*
 * Redraws the boat picture from shared model state in a fixed sequence: place the hull bodies,
 * rotate points into view coordinates, sort the faces, fit the projection, then paint from back to
 * front. Hull vertices pass through the stages Placed, Body and View, each written before the next
 * step reads it, and the window position is worked out from View. Small helpers clamp the stored
 * counts, and the later loops index the arrays relying on those clamps. Without drag results the
 * water plane, wetted points, pressure map and centres of pressure and buoyancy are left out.
 */
#include "charts/boat_view.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "charts/colors.h"
#include "charts/page.h"
#include "charts/panes.h"
#include "charts/pressure_map.h"
#include "charts/state.h"
#include "charts/text_box.h"
#include "charts/view_state.h"
#include "core/bitext.h"
#include "core/state.h"
#include "platform/fortran_format.h"
#include "platform/graphics.h"
#include "platform/text.h"
#include "records/state.h"
#include "solvers/geometry.h"
#include "solvers/panel_mesh.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace charts {

namespace {

using solvers::Coord3;
using solvers::ModelPoint;

// The aft deck (sections 1 and 2 between the sheer points) is left open so
// that the inside of the hull shows from above.
constexpr int kAftDeckFace = 9;

// Besides fetching the colour, the call marks the element as drawn, and the Colors dialog offers
// the marked elements. A number outside the table gives 0, which is black.
platform::Rgb Colour(int element)
{
    return static_cast<platform::Rgb>(ElementColour(element));
}




// The bodies drawn: the hull count, or none when it does not match the
// bodies built.
int BodyCount()
{
    // A result of 0 makes the hull loops below run zero times, while the page, frame, axes and
    // markers are still drawn.
    const int n = records::CurrentHull.HullCount;
    if (n < 1 || n > static_cast<int>(solvers::HullModel.size()))
        return 0;
    return n;
}

// The drives drawn: the drive count within the arrays that hold them.
int DriveCount()
{
    const int n = solvers::CalcOptions.DriveCount;
    // The smallest of the three arrays sets the limit, because one drive index is used in all of
    // them. With a count of 4 and arrays of 4, 4 and 3 entries, 3 drives are drawn.
    const int held = std::min({static_cast<int>(solvers::DriveEntry.size()), static_cast<int>(solvers::DriveDisc.size()),
                               static_cast<int>(solvers::ImmersedDiscPolygon.size())});
    return std::max(0, std::min(n, held));
}

// The selected drive, 0 when it names no drive drawn.
int SelectedDriveNumber(int drives)
{
    // Drive numbers start at 1, so 0 matches no drive in the later comparisons and nothing is
    // highlighted.
    const int s = solvers::SelectedDrive;
    return s >= 1 && s <= drives ? s : 0;
}

int ImmersedCount()
{
    return std::max(0, std::min(solvers::ImmersedPanelCount, static_cast<int>(solvers::ImmersedPanelArray.size())));
}

// Points of the immersed-disc polygon of drive d (0-based) that may be read.
int DiscPolygonPoints(int d)
{
    // The index is not checked here: d must be below the result of DriveCount. The stored point
    // count is then held between 0 and the polygon's capacity.
    const int n = solvers::DriveDisc[static_cast<std::size_t>(d)].ImmersedPointCount;
    return std::max(0, std::min(n, solvers::kImmersedPolygonSize));
}

// The record of the shown speed point whose centre of buoyancy the view
// draws; null when the indices lie outside the resistance table.
solvers::PointRecord* BuoyancyRecord()
{
    const solvers::PointTable3& table = solvers::ResistanceTable;
    const int k = solvers::SolverState.SpeedIndex;
    const int i = solvers::SolverState.PayloadIndex;
    // Table indices start at 1. The third index is fixed at 1 in the lookup below, hence the
    // demand for at least one prop.
    if (table.Empty() || k < 1 || k > table.SpeedPoints() || i < 1 || i > table.Payloads() || table.Props() < 1)
        return nullptr;
    return &solvers::ResistanceTable(k, i, 1);
}

// Centre marker: a cross and a circle of radius r.
void CentreMarker(double x, double y, double r)
{
    platform::MoveToW(x + r, y);
    platform::LineToW(x - r, y);
    platform::MoveToW(x, y + r);
    platform::LineToW(x, y - r);
    platform::EllipseW(false, x - r, y + r, x + r, y - r);
}

// Hinge marker: a circle with a dot in it; line = one text line.
void HingeMarker(double x, double y, double line)
{
    // Both radii follow the text size, so the marker keeps its proportion to the legend. For a
    // line of 10 units the circle has radius 3 and the dot 0.75.
    const double r = 0.3 * line;
    const double d = 0.075 * line;
    platform::EllipseW(false, x - r, y + r, x + r, y - r);
    platform::EllipseW(true, x - d, y + d, x + d, y - d);
}

void LegendLabel(double x, double y, double line, const core::BiText& text)
{
    // The half-line shift sets the text astride the marker's centre height instead of starting it
    // there.
    platform::MoveToW(x, y + 0.5 * line);
    platform::OutText(platform::TrimRight(std::string(core::Tr(text))));
}

// Step 1: the body positions of every vertex, body 1 at its placed
// position, the others copies of it set sideways.
void PlaceHullBodies(int n)
{
    auto& bodies = solvers::HullModel;
    if (n == 1) {
        HullSpacing = 0.0f;
        for (auto& section : bodies[0].Vertices)
            for (ModelPoint& p : section)
                p.Body = p.Placed;
        return;
    }
    // The outer bodies' centres lie the overall beam less one body's beam apart, divided here into
    // n - 1 gaps. An overall beam of 6 and a body beam of 2 give a spacing of 4 for two bodies and
    // 2 for three. The single-body case has already returned, so the divisor is at least 1.
    HullSpacing = (records::CurrentHull.BeamOverall - records::CurrentHull.Beam) / static_cast<float>(n - 1);
    const std::vector<double> offsets = HullBodyOffsets(n, HullSpacing);
    for (int b = 1; b < n; ++b) {
        // The copies take the first body's unshifted Placed positions and its face lists. This
        // must come before the loop below, which derives Body from Placed for each hull.
        for (int s = 0; s < 3; ++s)
            for (int p = 0; p < 5; ++p)
                bodies[static_cast<std::size_t>(b)].Vertices[static_cast<std::size_t>(s)][static_cast<std::size_t>(p)].Placed =
                    bodies[0].Vertices[static_cast<std::size_t>(s)][static_cast<std::size_t>(p)].Placed;
        bodies[static_cast<std::size_t>(b)].Faces = bodies[0].Faces;
    }
    for (int b = 0; b < n; ++b)
        for (auto& section : bodies[static_cast<std::size_t>(b)].Vertices)
            for (ModelPoint& p : section) {
                p.Body = p.Placed;
                // Only the sideways coordinate differs between bodies. The shift goes into Body
                // and leaves Placed alone, so repeated drawings do not add it up.
                p.Body.y = static_cast<float>(p.Placed.y + offsets[static_cast<std::size_t>(b)]);
            }
}

// Sort entry for one face: body counts from 0, face from 1, and depth is the smallest view z among
// the face's vertices.
struct FaceKey {
    int body;
    int face;
    float depth;
};

}  // namespace

// Builds each offset from the one before by a step that grows by one spacing and changes sign. For
// n = 4 and spacing 2 it starts at -1, then adds 2, -4 and 6, giving -1, 1, -3, 3. A count below 1
// returns an empty list.
std::vector<double> HullBodyOffsets(int n, double spacing)
{
    std::vector<double> offsets;
    if (n < 1)
        return offsets;
    offsets.resize(static_cast<std::size_t>(n));
    // A running sum outward, alternating sides.
    int m = 2;
    // An even count has no body on the centre line, so the sum starts half a spacing to one side.
    // An odd count starts at 0 and needs its second entry set by hand, after which the running sum
    // takes over at m = 3.
    if (n % 2 == 0) {
        offsets[0] = -spacing / 2;
    } else {
        offsets[0] = 0.0;
        // With a single body the list has one entry, and writing the second would run past its
        // end.
        if (n > 1)
            offsets[1] = -spacing;
        m = 3;
    }
    double sign = 1.0;
    for (; m <= n; ++m) {
        offsets[static_cast<std::size_t>(m - 1)] = offsets[static_cast<std::size_t>(m - 2)] + (m - 1) * spacing * sign;
        sign = -sign;
    }
    return offsets;
}

// Counts and the drag flag are read once at the top so that all steps of one drawing agree on
// them. The view positions of the boat are worked out in full before the first facet is painted,
// since sorting and fitting need them together.
void DrawBoatView()
{
    const bool dragDone = core::DragDone;
    const int bodies = BodyCount();
    const int drives = DriveCount();
    const int selected = SelectedDriveNumber(drives);
    const int immersed = ImmersedCount();
    // Without drag results the panels keep the view positions of an earlier
    // drawing, so no map is drawn from them.
    const bool pressureMap = ShowPressureMap && dragDone && immersed >= 1;
    // From here on the pointer doubles as a switch: when it is null, neither the buoyancy marker
    // nor its legend row appears.
    solvers::PointRecord* buoyancy = dragDone && solvers::CalcOptions.BuoyancyOn ? BuoyancyRecord() : nullptr;
    auto& hull = solvers::HullModel;

    // 1. Hull bodies.
    if (bodies >= 1)
        PlaceHullBodies(bodies);

    // 2. Page.
    platform::SetBackgroundColour(Colour(1));
    platform::ClearWindow();
    if (!ChartDescriptor.NoFurniture) {
        DrawChartTitle();
        DrawChartHeader();
        DrawChartCaption();
    }

    // 3. View frame.
    if (!StartViewFrame())
        return;

    // 4. Axis lines over the hull bodies.
    BeginAxisLines();
    // The axis lines are gathered from unrotated Body positions between the begin and finish
    // calls, and are turned later by the same rotations as the hull.
    for (int b = 0; b < bodies; ++b)
        for (const auto& section : hull[static_cast<std::size_t>(b)].Vertices)
            for (const ModelPoint& p : section)
                IncludeInAxisLines(p.Body);
    FinishAxisLines();

    // 5. Pressure preparation.
    if (ViewRefresh && immersed >= 1) {
        // The centre is recomputed first, then turned by the trim angle. The trimmed position is
        // kept between drawings, so a redraw without a refresh can still rotate it into the view
        // below.
        solvers::CenterOfPressure();
        const solvers::Rotation trim = solvers::RotationMatrix(0.0, solvers::SolverState.Trim, 0.0);
        const solvers::PressureCentreRecord& c = solvers::PressureCentre;
        PressureCentreTrimmed = solvers::ToCoord3(solvers::TransformPoint(trim, {c.X, c.Y, c.Z}));
        PreparePressureMap(pressureMap);
    } else {
        PressureCellCount = static_cast<std::int32_t>(PressureCells.size());
    }

    // 6 and 7. User rotation, then preset rotation.
    const ViewRotations rotations = BuildViewRotations();
    RotateAxisLines(rotations);
    for (int b = 0; b < bodies; ++b)
        for (auto& section : hull[static_cast<std::size_t>(b)].Vertices)
            for (ModelPoint& p : section)
                p.View = rotations.ToView(p.Body);
    // Chooses the stage that the rotation starts from: Placed once drag results exist, Frame
    // before that. The centre of gravity, drive points, disc rims and immersed polygons go through
    // this choice, while the water plane corners are always taken from Frame.
    const auto position = [dragDone](const ModelPoint& p) -> const Coord3& { return dragDone ? p.Placed : p.Frame; };
    solvers::CgPoint.View = rotations.ToView(position(solvers::CgPoint));
    if (buoyancy)
        buoyancy->BuoyancyPointView = rotations.ToView(buoyancy->BuoyancyPoint);
    if (dragDone) {
        for (int c = 0; c < 4; ++c)
            solvers::WaterPlane.Corner[static_cast<std::size_t>(c)].View =
                rotations.ToView(solvers::WaterPlane.Corner[static_cast<std::size_t>(c)].Frame);
        for (int i = 0; i < immersed; ++i) {
            // View coordinates are stored back into the panel and read again when the wetted
            // points are painted.
            solvers::ImmersedPanel& p = solvers::ImmersedPanelArray[static_cast<std::size_t>(i)];
            const Coord3 v = rotations.ToView({p.XPlaced, p.YPlaced, p.ZPlaced});
            p.XView = v.x;
            p.YView = v.y;
            p.ZView = v.z;
        }
        PressureCentreView = rotations.ToView(PressureCentreTrimmed);
    }
    for (int d = 0; d < drives; ++d) {
        for (ModelPoint& p : solvers::DriveEntry[static_cast<std::size_t>(d)].Points)
            p.View = rotations.ToView(position(p));
        for (ModelPoint& p : solvers::DriveDisc[static_cast<std::size_t>(d)].Rims)
            p.View = rotations.ToView(position(p));
        auto& polygon = solvers::ImmersedDiscPolygon[static_cast<std::size_t>(d)];
        for (int k = 0; k < DiscPolygonPoints(d); ++k)
            polygon[static_cast<std::size_t>(k)].View = rotations.ToView(position(polygon[static_cast<std::size_t>(k)]));
    }

    // 8. Facet order: the face whose farthest vertex lies deepest first.
    std::vector<FaceKey> order;
    const int faces = std::max(0, std::min(solvers::FaceCount, solvers::kHullFaceCount));
    for (int b = 0; b < bodies; ++b)
        for (int f = 1; f <= faces; ++f) {
            const solvers::HullBody& body = hull[static_cast<std::size_t>(b)];
            // The vertex count is held to 5 so that a wrong stored value cannot drive the loop
            // past the face's vertices.
            const int count = std::clamp<int>(body.Face(f).VertexCount, 0, 5);
            // The large starting value leaves a face without vertices near the end of the order,
            // and the painting loop skips it for having fewer than three.
            float depth = 1.0e8f;
            for (int v = 1; v <= count; ++v)
                depth = std::min(depth, body.FaceVertex(f, v).View.z);
            order.push_back({b, f, depth});
        }
    // Smaller z is farther away and painted first, so nearer faces cover it. The stable sort keeps
    // faces of equal depth in body and face order, which stops them from swapping between redraws.
    std::stable_sort(order.begin(), order.end(), [](const FaceKey& a, const FaceKey& b) { return a.depth < b.depth; });

    // 9. Projected box and fit.
    ProjectedBox box;
    // The fit is measured from the hull, the water plane and the rotated axis lines. Drives and
    // centre markers do not take part in it. The projections to the window below come after Fit.
    for (int b = 0; b < bodies; ++b)
        for (const auto& section : hull[static_cast<std::size_t>(b)].Vertices)
            for (const ModelPoint& p : section)
                box.Include(p.View);
    if (dragDone)
        for (int c = 0; c < 4; ++c)
            box.Include(solvers::WaterPlane.Corner[static_cast<std::size_t>(c)].View);
    box.IncludeAxisLines();
    box.Fit();

    platform::SetLineStyle(0xFFFF);
    // 10. Water plane.
    if (dragDone) {
        // The outline goes down before the facets, so the hull covers the part of it that lies
        // behind.
        platform::SetDrawingColour(Colour(12));
        std::vector<Coord3> corners;
        for (int c = 0; c < 4; ++c)
            corners.push_back(solvers::WaterPlane.Corner[static_cast<std::size_t>(c)].View);
        platform::PolygonW(false, ViewPolygon(corners));
    }

    // 11. Facets.
    for (const FaceKey& key : order) {
        if (key.face == kAftDeckFace)
            continue;
        const solvers::HullBody& body = hull[static_cast<std::size_t>(key.body)];
        const int count = std::clamp<int>(body.Face(key.face).VertexCount, 0, 5);
        if (count < 3)
            continue;
        std::vector<Coord3> views;
        for (int v = 1; v <= count; ++v)
            views.push_back(body.FaceVertex(key.face, v).View);
        const std::vector<platform::WindowPoint> p = ViewPolygon(views);
        // Cross product of the first two projected edges; its sign tells which way the face is
        // turned. Points (0,0), (1,0), (1,1) give 1 and the facet colour, while the reverse order
        // (1,1), (1,0), (0,0) gives -1 and the colour of the facet's back.
        const double c = (p[1].x - p[0].x) * (p[2].y - p[1].y) - (p[1].y - p[0].y) * (p[2].x - p[1].x);
        platform::SetDrawingColour(Colour(c >= 0.0 ? 15 : 35));
        platform::PolygonW(true, p);
        // The diagonals that split an aft quadrilateral into two triangular
        // faces are not outlined.
        int hidden = 0;
        // The number names an edge by its starting vertex: edge 2 runs from vertex 2 to vertex 3.
        // The fill above is not affected, only the outline.
        switch (key.face) {
        case 1: case 2: case 4: hidden = 2; break;
        case 3: case 12: case 13: case 14: hidden = 3; break;
        case 15: hidden = 1; break;
        default: break;
        }
        platform::SetDrawingColour(Colour(14));
        for (int v = 1; v <= count; ++v) {
            if (v == hidden)
                continue;
            const platform::WindowPoint& a = p[static_cast<std::size_t>(v - 1)];
            // The remainder closes the outline: in a triangle, edge 3 takes index 3 % 3 = 0 and
            // returns to the first vertex.
            const platform::WindowPoint& b = p[static_cast<std::size_t>(v % count)];
            platform::MoveToW(a.x, a.y);
            platform::LineToW(b.x, b.y);
        }
    }

    // 12. Wetted points.
    if (dragDone) {
        // This blue is fixed, not taken from the colour table, so it stays the same in each
        // scheme.
        platform::SetDrawingColour(platform::PackRgb(0, 0, 255));
        for (int i = 0; i < immersed; ++i) {
            const solvers::ImmersedPanel& p = solvers::ImmersedPanelArray[static_cast<std::size_t>(i)];
            const WindowXY w = ViewToWindow({p.XView, p.YView, p.ZView});
            platform::SetPixelW(w.x, w.y);
        }
    }

    // 13. Pressure map.
    if (pressureMap)
        DrawPressureCells();

    // 14 and 15. Grid, axis lines and letters.
    DrawFrameGrid();
    DrawAxisLines(5);

    // 16. Centres and legend.
    ElementColour(2);
    std::int16_t h = 0, w = 0;
    SetChartFont(5, h, w);
    // Turns the font height reported by SetChartFont into window units, the measure for the marker
    // sizes and legend rows below.
    const double line = h * static_cast<double>(PaneUnitScale.y);
    const double r = 0.2 * line;
    double legendY = -45.0;
    // Draws one centre twice, at its place on the boat and as a legend sample, then moves to the
    // next row. Rows that are left out therefore leave no gap.
    const auto centreRow = [&](int element, const Coord3& view, const core::BiText& label) {
        platform::SetDrawingColour(Colour(element));
        const WindowXY p = ViewToWindow(view);
        CentreMarker(p.x, p.y, r);
        CentreMarker(0.0, legendY, r);
        LegendLabel(2.0 * r, legendY, line, label);
        legendY += line;
    };
    centreRow(16, solvers::CgPoint.View, {" - центр тяжести", " - center of gravity"});
    if (dragDone)
        centreRow(39, PressureCentreView, {" - центр давления", " - center of pressure"});
    if (buoyancy)
        centreRow(22, buoyancy->BuoyancyPointView, {" - центр величины", " - center of buoyancy"});
    platform::SetDrawingColour(Colour(17));
    for (int d = 0; d < drives; ++d) {
        const WindowXY p = ViewToWindow(solvers::DriveEntry[static_cast<std::size_t>(d)].Hinge().View);
        HingeMarker(p.x, p.y, line);
    }
    HingeMarker(0.0, legendY, line);
    LegendLabel(7.0 * 0.075 * line, legendY, line, {" - шарнир качающейся части", " - rocking part hinge"});

    // 17. Centres of the immersed disc parts of surface-piercing props.
    if (records::PropCount >= 1 && !records::ProjectProps.empty() && records::ProjectProps[0].SurfacePiercing) {
        // Marks the ordinary colour as drawn even when the only drive is the selected one and the
        // loop uses element 21 alone.
        ElementColour(18);
        const double d = 0.1 * line;
        for (int j = 1; j <= drives; ++j) {
            platform::SetDrawingColour(Colour(j == selected ? 21 : 18));
            const WindowXY p = ViewToWindow(solvers::DriveEntry[static_cast<std::size_t>(j - 1)].ThrustHullPoint().View);
            platform::EllipseW(true, p.x - d, p.y + d, p.x + d, p.y - d);
        }
    }

    // 18. Drives.
    if (drives >= 1) {
        ElementColour(18);
        for (int j = 1; j <= drives; ++j) {
            const solvers::DriveEntryRecord& leg = solvers::DriveEntry[static_cast<std::size_t>(j - 1)];
            const solvers::DriveDiscRecord& disc = solvers::DriveDisc[static_cast<std::size_t>(j - 1)];
            platform::SetDrawingColour(Colour(j == selected ? 21 : 18));
            // Thrust arrow, plate and strut, prop disc; then its immersed part.
            DrawDriveLeg(leg, disc);
            const int polygonPoints = DiscPolygonPoints(j - 1);
            // Fewer than three points enclose no area, so the disc is then left without an
            // immersed part.
            if (polygonPoints >= 3) {
                std::vector<Coord3> part;
                const auto& polygon = solvers::ImmersedDiscPolygon[static_cast<std::size_t>(j - 1)];
                for (int k = 0; k < polygonPoints; ++k)
                    part.push_back(polygon[static_cast<std::size_t>(k)].View);
                platform::PolygonW(true, ViewPolygon(part));
            }
            if (drives >= 2) {
                MoveToView(disc.Rim(1).View);
                platform::OutText(std::to_string(j));
            }
            if (!dragDone && j == selected && disc.ImmersedArea != 0.0f) {
                // The ratio is capped at 1 so that rounding in the two areas cannot show more than
                // 100 percent. Areas of 0.15 and 0.2 give 75.0.
                const double share = std::min(1.0, static_cast<double>(disc.ImmersedArea) / disc.DiscArea) * 100.0;
                platform::SetDrawingColour(Colour(2));
                SetChartFont(5, h, w);
                platform::MoveToW(-49.0 * ViewState.PaneAspect, 49.0);
                platform::OutText(std::string(core::Tr("Погруженная часть диска винта ", "Immersed propeller disk area ")) +
                                  platform::TrimBoth(platform::FormatF(share, 9, 1)) + "%");
            }
        }
    }

    // 19. Pressure legend.
    if (pressureMap)
        DrawPressureLegend();

    // 20. Text box.
    if (dragDone && TextBoxSettings.TextBoxShown) {
        // The shared prop index is lowered to the last existing prop before the text box is drawn,
        // and the change stays in solver state afterwards.
        if (solvers::PropIndex > records::PropCount)
            solvers::PropIndex = records::PropCount;
        DrawChartTextBox();
    }
}

}  // namespace charts
