/*
 * Keeps the per-drive arrays and the stored drive count in step while a layout is created, copied,
 * thinned or re-spaced. Adding and removing change the arrays first and space the hinges
 * afterwards, because the spacing is worked out from the new count. Hinge positions follow from
 * the project's leg values, the transom angle and the first propeller's diameter. The last routine
 * carries the leg values back to the motor and rebuilds the geometry on which the plate height is
 * measured.
 */
#include "solvers/drive_layout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "records/state.h"
#include "solvers/boat_model.h"
#include "solvers/environment.h"
#include "solvers/geometry.h"
#include "solvers/state.h"

namespace solvers {

namespace {

constexpr int kMaxDrives = 127;  // the count is one signed byte

int Drives() { return static_cast<int>(DriveEntry.size()); }

bool ValidDrive(int j) { return j >= 1 && j <= Drives(); }

// Propeller height below the hinge for the current leg size.
double LegZ(const records::LegDimensions& leg)
{
    // LegSize counts from 1; the clamp keeps the index at 0 to 2 even for a size outside 1 to 3.
    return leg.LegPropZ[static_cast<std::size_t>(std::clamp<int>(LegSize, 1, 3) - 1)];
}

// x of the point on the transom at height z: the transom is the plane
// x = -tan(transom inclination) z.  The project's own hull: the pickers and
// the database readers overwrite HullBuffer.
double TransomX(double z) { return -TanDeg(records::CurrentHull.TransomAngle) * z; }

}  // namespace

void ResizeDriveArrays(int n)
{
    n = std::clamp(n, 0, kMaxDrives);
    const std::size_t old = DriveDisc.size();
    DriveEntry.resize(static_cast<std::size_t>(n));
    DriveDisc.resize(static_cast<std::size_t>(n));
    ImmersedDiscPolygon.resize(static_cast<std::size_t>(n));
    for (std::size_t d = old; d < DriveDisc.size(); ++d) DriveDisc[d].ImmersedPointCount = 1;
    CalcOptions.DriveCount = static_cast<std::int8_t>(n);
}

double LayoutPropDiameter()
{
    // Without propellers the defaults put every hinge on the centre line at
    // the leg's own depth.
    if (records::PropCount < 1 || records::ProjectProps.empty()) return 0;
    return records::ProjectProps.front().Diameter;
}

void CreateDefaultLayout()
{
    // Shrinking to nothing first discards the old data of drive 1, which a plain resize to one
    // drive would keep.
    ResizeDriveArrays(0);
    ResizeDriveArrays(1);
    const records::LegDimensions& motorLeg = records::CurrentMotor.Leg;
    ProjectLeg.LegPropZ = motorLeg.LegPropZ;
    ProjectLeg.HingePropX = motorLeg.HingePropX;
    ProjectLeg.PlateArea = motorLeg.PlateArea;
    const double d = LayoutPropDiameter();
    // With D = 0.4 the hinge lies 0.28 below the leg value. z must be known before x, because the
    // transom is inclined.
    const double z = LegZ(ProjectLeg) - 0.7 * d;
    DriveEntry[0].Hinge().Frame = {static_cast<float>(TransomX(z)), 0.0f, static_cast<float>(z)};
    DriveDisc[0].ImmersedPointCount = 1;
}

void DefaultHinge(int j)
{
    // The number is only checked: the rule does not depend on j, and the loop below writes the
    // same x and z to every hinge.
    if (!ValidDrive(j)) return;
    const double d = LayoutPropDiameter();
    double x, z;
    // The project's own motor, not MotorBuffer, which the pickers and
    // NearestMakerMotor overwrite.
    if (records::CurrentMotor.Transmission == 3) {
        z = LegZ(ProjectLeg) - 0.7 * d;
        x = TransomX(z);
    } else {
        x = ProjectLeg.HingePropX + d;
        z = -0.7 * d;
    }
    RespaceDrives();
    for (DriveEntryRecord& entry : DriveEntry) {
        entry.Hinge().Frame.x = static_cast<float>(x);
        entry.Hinge().Frame.z = static_cast<float>(z);
    }
}

void RespaceDrives()
{
    std::vector<double> y;
    // With D = 0.4 three drives get y = 0, -0.8 and 0.8; with D = 0 they all fall on the centre
    // line.
    DrivePositions(Drives(), 2 * LayoutPropDiameter(), y);
    for (int i = 0; i < Drives(); ++i)
        DriveEntry[static_cast<std::size_t>(i)].Hinge().Frame.y = static_cast<float>(y[static_cast<std::size_t>(i)]);
}

void AddDrive(int j)
{
    if (!ValidDrive(j) || Drives() >= kMaxDrives) return;
    // Working on copies lets the y of the rim points be cleared for the new drive while drive j
    // keeps its own.
    const DriveEntryRecord entryCopy = DriveEntry[static_cast<std::size_t>(j - 1)];
    DriveDiscRecord discCopy = DriveDisc[static_cast<std::size_t>(j - 1)];
    for (ModelPoint& p : discCopy.Rims) p.Frame.y = 0;
    DriveEntry.push_back(entryCopy);
    DriveDisc.push_back(discCopy);
    ImmersedDiscPolygon.resize(DriveEntry.size());
    CalcOptions.DriveCount = static_cast<std::int8_t>(Drives());
    RespaceDrives();
}

void RemoveDrive(int j)
{
    if (!ValidDrive(j) || Drives() <= 1) return;
    // The same index goes from all three arrays, so the drives after j move down by one number
    // together.
    const auto at = static_cast<std::ptrdiff_t>(j - 1);
    DriveEntry.erase(DriveEntry.begin() + at);
    DriveDisc.erase(DriveDisc.begin() + at);
    ImmersedDiscPolygon.erase(ImmersedDiscPolygon.begin() + at);
    CalcOptions.DriveCount = static_cast<std::int8_t>(Drives());
    RespaceDrives();
}

int MirrorDrive(int j, double y)
{
    for (int k = 1; k <= Drives(); ++k) {
        // Without this skip a drive on the centre line would count as its own mirror partner.
        if (k == j) continue;
        if (std::fabs(y + DriveEntry[static_cast<std::size_t>(k - 1)].Hinge().Frame.y) < 0.0001) return k;
    }
    return 0;
}

int UnpairedDrive()
{
    // A single drive is accepted wherever it stands, since it has nothing to pair with.
    if (Drives() < 2) return 0;
    for (int i = 1; i <= Drives(); ++i) {
        const double y = DriveEntry[static_cast<std::size_t>(i - 1)].Hinge().Frame.y;
        if (y != 0 && MirrorDrive(i, y) == 0) return i;
    }
    return 0;
}

double PlateHeight()
{
    if (DriveEntry.empty()) return 0;
    const DriveEntryRecord& entry = DriveEntry.front();
    // The order of the three points fixes the sign of the distance, so it must not be changed.
    const std::array<Point3, 3> plate{ToPoint3(entry.Point(13).Frame), ToPoint3(entry.Point(14).Frame),
                                      ToPoint3(entry.Point(15).Frame)};
    return PointPlaneDistance(plate, {0, 0, 0});
}

double UpdateDriveGeometry()
{
    // The height is defined for the untrimmed leg, so the shaft angle is set to zero for the first
    // build and put back before the second.
    const float angle = SolverState.ShaftAngle;
    SolverState.ShaftAngle = 0;
    records::LegDimensions& motorLeg = records::CurrentMotor.Leg;
    motorLeg.HingePropX = ProjectLeg.HingePropX;
    const std::size_t size = static_cast<std::size_t>(std::clamp<int>(LegSize, 1, 3) - 1);
    // Only the entry of the current leg size is written back; the motor's other sizes keep their
    // values.
    motorLeg.LegPropZ[size] = ProjectLeg.LegPropZ[size];
    motorLeg.PlateArea = ProjectLeg.PlateArea;
    BuildDriveGeometry(motorLeg);
    const double h = ProjectLeg.PlateArea != 0 ? PlateHeight() : 0.0;
    SolverState.ShaftAngle = angle;
    BuildDriveGeometry(motorLeg);
    return h;
}

}  // namespace solvers
