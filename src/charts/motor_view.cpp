#include "charts/motor_view.h"

#include <string>
#include <vector>

#include "charts/colors.h"
#include "charts/page.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "charts/view_state.h"
#include "platform/graphics.h"
#include "records/state.h"
#include "solvers/state.h"

namespace charts {

namespace {

using solvers::Coord3;
using solvers::ModelPoint;

platform::Rgb Colour(int element)
{
    return static_cast<platform::Rgb>(ElementColour(element));
}




void Disc(const Coord3& view, double radius, bool filled)
{
    const WindowXY p = ViewToWindow(view);
    platform::EllipseW(filled, p.x - radius, p.y + radius, p.x + radius, p.y - radius);
}

}  // namespace

void DrawMotorView()
{
    // 1. Page.
    platform::SetBackgroundColour(Colour(1));
    platform::ClearWindow();
    if (!ChartDescriptor.NoFurniture) {
        DrawChartTitle();
        DrawChartHeader();
        DrawChartCaption();
    }
    const bool driveBuilt = !solvers::DriveEntry.empty() && !solvers::DriveDisc.empty();
    if (!driveBuilt) {
        solvers::SelectedDrive = 1;
        return;
    }
    solvers::DriveEntryRecord& leg = solvers::DriveEntry.front();
    solvers::DriveDiscRecord& disc = solvers::DriveDisc.front();

    // 2. View frame.
    if (!StartViewFrame()) {
        solvers::SelectedDrive = 1;
        return;
    }

    // 3. Axis lines over the leg (point 12, the centre of the immersed disc
    // part, apart) and the rim.
    BeginAxisLines();
    for (int k = 1; k <= solvers::kDrivePointCount; ++k)
        if (k != solvers::kThrustHullPoint)
            IncludeInAxisLines(leg.Point(k).Frame);
    for (const ModelPoint& p : disc.Rims)
        IncludeInAxisLines(p.Frame);
    FinishAxisLines();

    // 4 and 5. Rotations.  Point 12 turns with the leg, so that the
    // surface-piercing dot stands on this leg and not where the last boat
    // view left it.
    const ViewRotations rotations = BuildViewRotations();
    RotateAxisLines(rotations);
    for (ModelPoint& p : leg.Points)
        p.View = rotations.ToView(p.Frame);
    for (ModelPoint& p : disc.Rims)
        p.View = rotations.ToView(p.Frame);

    // 6. The box fits the leg, not the disc.
    ProjectedBox box;
    for (int k = 1; k <= solvers::kDrivePointCount; ++k)
        if (k != solvers::kThrustHullPoint)
            box.Include(leg.Point(k).View);
    box.IncludeAxisLines();
    box.Fit();

    // 7 and 8. Grid, axis lines and letters.
    platform::SetLineStyle(0xFFFF);
    DrawFrameGrid();
    DrawAxisLines(7);

    // 9. Hinge.
    ElementColour(2);
    std::int16_t h = 0, w = 0;
    SetChartFont(7, h, w);
    const double line = h * static_cast<double>(PaneUnitScale.y);
    platform::SetDrawingColour(Colour(17));
    Disc(leg.Hinge().View, 0.3 * line, false);
    Disc(leg.Hinge().View, 0.075 * line, true);

    // 10. Surface-piercing dot.
    if (records::PropCount >= 1 && !records::ProjectProps.empty() && records::ProjectProps[0].SurfacePiercing) {
        ElementColour(18);
        platform::SetDrawingColour(Colour(solvers::SelectedDrive == 1 ? 21 : 18));
        Disc(leg.ThrustHullPoint().View, 0.1 * line, true);
    }

    // 11. Drive 1 is the selected drive.
    ElementColour(18);
    solvers::SelectedDrive = 1;
    platform::SetDrawingColour(Colour(21));

    // 12. Thrust arrow, plate and strut, prop disc.
    DrawDriveLeg(leg, disc);
}

}  // namespace charts
