// Calc > Working Points: the Drag run, then the prop balance of every prop
// of the project (or only the selected one) at every payload, the low-speed
// thrust curve and the acceleration run of each; then the report of payloads
// and props without a working point, the result flags, the cruising speed and
// the results text page of the first working point found.
//
// A quiet run (CalcOptions.QuietBatch or QuietMounting set: the
// optimisations) computes the tables and shows, logs and flags nothing; with
// QuietBatch only the selected prop is balanced (none when none is selected).
#pragma once

namespace solvers {

struct RunControl;
struct SolverContext;

// The speed of the cruising block of the results text page, km/h (set by the
// View Results dialog; the Working Points run puts it back into the range
// from the lowest grid speed to the working-point speed).
extern float CruiseSpeed;

// Menu routine of Calc > Working Points; the argument (the item's check
// state) is handed to the Drag run and not used otherwise.
void WorkingPoint(bool checkState);

// The message box of a prop (PropIndex) without a working point at any
// payload.
void NoWorkingPointMessage();

// Resets CruiseSpeed (tests).
void ResetWorkingPointsState();

// ---- The numeric core of the run, on a given solver context
// (solvers/context.h).  WorkingPoint is its shell: after the Drag run it calls
// PrepareWorkingPoints and, unless the motor has no transmission efficiency
// (menu run only), WorkingPointsCore; the menu shell adds the progress box,
// the reports, the result flags, the cruising speed, the results page and the
// menus.

// Marks the working points computed and takes the work copies of the motor
// and hull (MotorBuffer, HullBuffer).
void PrepareWorkingPoints(SolverContext& ctx);

// Allocates the working-point and acceleration tables and balances every
// handled prop (with QuietBatch only the selected one, none when none is
// selected; otherwise every prop, or the selected one) at every payload of
// the Drag run's tables.  With `full` also the low-speed thrust curves and
// the acceleration runs, reporting progress once per payload and prop.  A
// quiet balance stops when the run flag of `run` is cleared.
void WorkingPointsCore(SolverContext& ctx, bool full, const RunControl& run);

// The Thrust array of the payload's low-speed curve: the thrust available
// of the prop's resistance column from standstill over the grid points the
// Drag run resampled for that curve, resampled to eleven points.  Where the
// straight line to rest gives less than the first of those points, the
// curve holds that point's thrust from rest to its speed.
void LowSpeedThrust(SolverContext& ctx, int payload, int prop);

}  // namespace solvers
