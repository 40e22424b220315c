// The prop size optimisation: diameter and pitch of a design prop for the highest payload-weighted speed, run on a worker thread.
//
// No menu item starts it: a caller fills DesignProp (optimisation/state.h)
// and the project (hull, motor, drive layout, options) and calls
// StartPropSizeRun, which starts PropSizeThread on the long-run worker.
#pragma once

#include <functional>
#include <string>

namespace optimisation {

// The diameter is held at the design prop's (bounds +-0.001 m), so only the
// pitch really moves; the results use the design diameter.
constexpr bool kFixedDiameter = true;
constexpr float kFixedDiameterTolerance = 0.001f;  // m

// The results file, written in the current folder.
constexpr const char* kOptiPropsFile = "OptiProps.txt";

// The criterion of the current values of the run's table, lower is better.
float PropSizeTarget();

// Starts the run: refuses a design prop without a diameter (message, false);
// otherwise sets RunFlag and greys the menus before the thread starts, so no
// second run can slip in between.  False when a run is already in progress.
bool StartPropSizeRun();

// The run itself (on the worker): the Drag run with its dialogs (on the
// user-interface thread), the search on the run's copy of the solver state,
// the copy published to the project, the status lines, OptiProps.txt and the
// closing message box.
void PropSizeThread();

// A test may have calls made where the run's own work on its worker begins
// (true) and ends (false), on every way out.
extern std::function<void(bool)> PropSizeWorkSpan;

// What the thread does between the Drag run and the search, on the run's
// copy of the solver state (PropSizeRunContext, run_context.h, which the
// thread takes after the Drag run and publishes to the project at the end):
// the work hull, motor and water, the quiet flag, one working point per
// payload for the design prop; and PropSizeTable, the search's settings,
// histories and progress data.
void PreparePropSizeSearch();

// OptiProps.txt as code page 1251 lines ending in CR LF, in the current
// language, dated by stamp ("Www Mmm dd hh:mm:ss yyyy").
std::string OptiPropsText(const std::string& stamp);

// Writes OptiProps.txt through a temporary file renamed over the old one;
// a failure leaves an old file whole and is reported in a message box.
// True when the file was written.
bool WriteOptiProps();

// The results path the status line names: OptiProps.txt made into a full
// path against the current folder, where the file is written ("OptiProps.txt"
// alone when no full path can be formed).
std::string OptiPropsPath();

}  // namespace optimisation
