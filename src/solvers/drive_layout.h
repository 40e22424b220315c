// The drive layout: how many drives the boat has and where they sit (each
// drive is one motor with its leg and one propeller), and the operations that
// create, extend, shrink and re-derive a layout.  The drive-layout dialog is
// the only editor; the solvers and the 3-D views read the layout.
//
// The data (CalcOptions.DriveCount, DriveEntry, DriveDisc,
// ImmersedDiscPolygon, ProjectLeg, LegSize, PlateZ, SelectedDrive) are in
// solvers/state.h; like the calculation options they belong to the editors
// but live here, below them, because the solvers read them.  Drive numbers
// are 1-based: drive j is DriveEntry[j - 1].
//
// Invariant: DriveEntry, DriveDisc and ImmersedDiscPolygon always have
// exactly CalcOptions.DriveCount drives; every operation here keeps it.
#pragma once

namespace solvers {

// Resizes the three per-drive arrays to n drives (at least 0, at most 127)
// and sets DriveCount; drives kept keep their data, new drives start empty
// with ImmersedPointCount 1.
void ResizeDriveArrays(int n);

// The diameter D of the project's first propeller that the default rules use
// (0 without propellers).
double LayoutPropDiameter();

// A one-drive layout (used when DriveCount is 0): the motor's leg values into
// ProjectLeg, the hinge on the transom at y = 0, z = LegPropZ(LegSize) - 0.7 D.
void CreateDefaultLayout();

// Places drive j's hinge by the default rule, re-spaces the drives and gives
// every drive the same x and z.
void DefaultHinge(int j);

// Sets the y of every hinge to DrivePositions(DriveCount, 2 D).
void RespaceDrives();

// Appends a copy of drive j; the new drive is number DriveCount afterwards.
void AddDrive(int j);

// Deletes drive j; the only drive is never removed.
void RemoveDrive(int j);

// The first drive k other than j, from 1, whose hinge y satisfies
// |y + y_k| < 0.0001; 0 when there is none.
int MirrorDrive(int j, double y);

// The first drive, from 1, whose hinge y is not exactly 0 and that has no
// mirror partner; 0 when there is none.
int UnpairedDrive();

// Signed distance of the origin from the plane through points 13, 14, 15 of
// drive 1: the height of the anti-ventilation plate with the leg untrimmed.
double PlateHeight();

// Rebuilds the drive geometry untrimmed to measure the plate height (0 with
// no plate area), writes the project's leg values back into the motor's
// drive-leg block, and leaves the trimmed geometry behind.  Returns the plate
// height for PlateZ.
double UpdateDriveGeometry();

}  // namespace solvers
