// The mounting optimisation: shaft angle, hinge heights and payload position with which the boat performs best, run on a worker thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace optimisation {

// The criterion of the current values of the run's table, lower is better.
float MountingTarget();

// Starts HJ3 on the worker thread of the long run.  RunFlag is set and the
// menus are greyed here, before the thread starts, so that no second run can
// slip in between.  False (RunFlag and the menus as before) when the worker
// could not be started.
bool StartMountingThread();

// The thread procedure: builds the mounting table from MountingOptions, runs
// the search on the run's copy of the solver state (taken by
// StartMountingThread, or here when none is held), publishes the copy to the
// project on the user-interface thread, reports the optimum (or the abort)
// and clears RunFlag.
void HJ3();

// A test may have calls made where the run's own work on its worker begins
// (true) and ends (false), on every way out.
extern std::function<void(bool)> MountingWorkSpan;

// Puts the trial values of the mounting table into the run's copy of the
// solver state (MountingRunContext, run_context.h): the shaft angle, the
// hinge height of the drive each hinge-Z entry stands for (entry m: the m-th
// drive with a lateral position >= 0; port drives copy their starboard
// partner), the payload position and the centre of gravity.  The project
// gets the copy when the run ends.
void ApplyMountingTable();

// The criterion term of one working point (speed km/h, -1 without one; trim
// and porpoising-limit trim, deg; crankshaft rpm) against the motor's upper
// rpm limit: 1 / (((1 - a) V + 1) c r w), a and c for porpoising, r for
// over-revving, w for a missing working point, whose speed counts as 0.
double MountingTerm(float speedKmh, float trim, float porpoisingTrim, float rpm, double rpmLimit);

// Builds the mounting table from MountingOptions and the run's copy of the
// project (shaft angle, one hinge-Z entry per drive with a lateral position
// >= 0, payload CG), and resets the mounting search's settings, state and
// history.
void SetUpMountingTable();

// The optimum lines of the status page after a finished run, in the order of
// the options (empty entries are not shown).
std::vector<std::string> MountingReportLines();

}  // namespace optimisation
