// The prop correction: the fit of a prop's model coefficients to its sea trials, run on a worker thread.
//
// The run fits C0..C4 and P (records::CorrectionCoefficients) so that the
// working point computed for every test of the sample (records::TestSample
// with SampleHulls, SampleMotors, SampleProps) comes closest to the measured
// speed and rpm.  Its trials work on a private copy of the solver state, so
// the project's hull, motor, drives, conditions and options are never
// touched while it runs, whether it ends, fails or is stopped.
#pragma once

#include <atomic>
#include <functional>

namespace solvers {
struct SolverContext;
}

namespace optimisation {

// The criterion of the current values of the run's table, lower is better.
float PropCorrectionTarget();

// The fill of Tests > Prop Correction's last steps (seatrials::Slots
// .StartPropCorrection): the Fit Variables dialog, the Additional Parameters
// dialog and the start of the run.  True when the run was started.
bool PropCorrectionDialogsAndStart();
// Its second half, once the fit variables are accepted.
bool AdditionalParametersAndStart();

// Starts the run on the worker (user-interface thread): RunFlag set and the
// menus greyed first, the trials' solver context taken.  False, with nothing
// changed, when another run is in progress, or after an error box when the
// fit compares neither speed nor rpm.
bool StartPropCorrectionRun();

// The run itself, on the worker: preparation, the search, the end.
void PropCorrectionThread();

// Thread start without the search: the coefficients from the fit variables,
// the quiet solvers, the sample's flags cleared, the progress frame, the
// correction table and history built, the search's settings reset.
void PrepareCorrectionRun();

// The trials' solver context: a copy of the program's taken by
// StartPropCorrectionRun (or at the first trial when none was taken).
solvers::SolverContext& CorrectionContext();
// Takes a fresh copy of the program's solver state for the trials.
void TakeCorrectionContext();
// Releases it.
void ReleaseCorrectionContext();

// Pauses of the result windows, ms: after a window opens (twice) and after
// the slip chart.  Each ends at once on Stop; tests and benchmarks set 0.
extern std::atomic<int> ResultWindowPauseMs;  // 200
extern std::atomic<int> SlipChartPauseMs;     // 5000

// A test may put a scripted search in place of PatternSearchForCorrection
// (empty: the pattern search).
extern std::function<void()> CorrectionSearchOverride;

// A test may have a call made before the target computes each test of the
// sample (its index, from 0), just after the target's look at RunFlag: Stop
// > Now chosen there comes while that test is being computed.
extern std::function<void(int)> BeforeSampleTest;

// A test may have calls made where the run's own work on a thread begins
// (true) and ends (false), on every way out: on the worker around the whole
// run, and on the user-interface thread around the save of the fit.
extern std::function<void(bool)> CorrectionWorkSpan;

// The values above back to their start values, the context released, the
// tests of a final evaluation not yet written dropped.
void ResetCorrectionRun();

}  // namespace optimisation
