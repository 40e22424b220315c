// Calc > Drag: the resistance and running attitude of the boat over the
// speed grid of every payload with the chosen model, the low-speed curves
// from standstill, and Calc > Model, the choice of the model and its two
// switches.
//
// The run shows the drive-layout and calculation-options dialogs first
// (through solvers::Slots) and stops when either is cancelled.  A quiet run
// (CalcOptions.QuietBatch or QuietMounting set: the optimisations) shows no
// dialog, progress, status line or log line and builds no low-speed curves;
// like every Drag run it clears DragDone at its start, and it never sets it
// again (only a run for the user declares the drag done).
#pragma once

#include <vector>

#include "core/bitext.h"
#include "platform/dialog.h"

namespace solvers {

struct RunControl;
struct SolverContext;

// Number of grid points of the last Drag run whose model failed (no balance
// of the trim, or no positive drag); each took the results of the point
// before it.  DragDone is set only when it is 0.
extern int DragFailedPoints;

// The status line of a Drag run with failed points; the Working Points run
// repeats it at its end, since its own progress box covers the Drag run's
// lines.
inline constexpr core::BiText DragErrorsLine{" Ошибки расчёта сопротивления", " Errors in drag calculations"};

// Menu routine of Calc > Drag; the argument (the item's check state) is not
// used.  core::OkFlag false afterwards means a dialog was cancelled (or the
// options cannot give a speed grid) and nothing was computed.
void Resistance(bool checkState);

// The drag stage of Calc > Working Points: Resistance, except that a context
// found exactly as the last menu Drag run (planing model) left it keeps that
// run's results, and the run's log lines and progress steps are repeated
// instead of computed again; the results are the same bits either way.
void WorkingPointsDragStage();

// Menu routine of Calc > Model; the argument is not used.
void SelectDragModel(bool checkState);

// The callback of the drag-model dialog (controls 1, 2, 1121, 1269, 1270).
void DragModelCallback(platform::Dialog& dialog, int controlId, int reason);

// The first grid point of a payload's low-speed curve: the first point from
// 2 upward whose drag is positive (2 when there is none), so that the curve
// starts at the point before it.
int LowSpeedFirstPoint(int payload);

// Resamples the curve through (x, y) (x[0] = 0, ascending) to eleven points
// evenly spaced from 0 to the last abscissa by the spline with slope 0 at the
// first point and not-a-knot at the last.  Fewer than two points give zeros.
void ResampleEleven(const std::vector<double>& x, const std::vector<double>& y,
                    std::vector<float>& xo, std::vector<float>& yo);

// Resets DragFailedPoints (tests).
void ResetDragRunState();

// ---- The numeric core of the run, on a given solver context
// (solvers/context.h).  Resistance is its shell: the quiet shell (an
// optimisation's trial) clears DragDone and runs PrepareDragRun and
// DragRunCore; the menu shell adds the dialogs, the progress box, the
// low-speed curves, the status lines, DragDone, the menus and the log.

// The work copy of the hull (HullBuffer = CurrentHull) and no immersed cells:
// what a run starts from before its dialogs.
void PrepareDragRun(SolverContext& ctx);

// The payload list, the resistance table of every payload and grid speed
// (copied to every prop column), the derived water and air properties,
// PowerFactor and DragFailedPoints.  False (nothing written) when the options
// give no speed grid (SpeedCount below 2) or no payload.  Reports progress
// about thirty times a run; it has no stop point.
bool DragRunCore(SolverContext& ctx, const RunControl& run);

// The low-speed curves of every payload from the resistance table.
void BuildLowSpeedCurves(SolverContext& ctx);

int LowSpeedFirstPoint(SolverContext& ctx, int payload);

}  // namespace solvers
