// The moment-balance resistance model (DragModel 2, "Savitsky" in the
// program's texts): the running trim is the angle at which the pitching
// moments about the centre of gravity balance, and the drag follows at that
// trim.  Mtot evaluates one hull at one speed and trim; FindRunningTrim
// bisects the trim and forms the drag of the boat.  Results go to
// SolverState (Trim in degrees).
//
// The hull comes from records::HullBuffer (the drag run copies CurrentHull
// into it first); the placed centre of gravity, plate points and centre of
// buoyancy come from the boat model placed at the trim by PlaceHull just
// before Mtot.  With the buoyancy option on, Mtot leaves in
// SolverState.Buoyancy the hydrostatic share of its lift (kG) and moves that
// share to the placed hull's centre of buoyancy.
#pragma once

#include <cstdint>

namespace solvers {

struct SolverContext;

// The total pitching moment about the centre of gravity (N m) of one hull at
// speed V (m/s) and trim tau (deg).  count is the caller's iteration number; 0
// asks for the log block.  converged (when given) tells whether the lift
// coefficient's fixed-point iteration converged; when it did not, the result
// means nothing.
double Mtot(int count, float V, float tau, bool* converged = nullptr);

// Bisects the trim over 0..30 degrees (PlaceHull, then Mtot, at every
// candidate; with the buoyancy option Mtot, PlaceHull with its wetted area,
// then Mtot again) and forms Drag, PressureDrag and DragPower of the boat.
// err: 0 balanced; 1 the balance lies at a bound of the interval; 2 the lift
// coefficient did not converge.  With err > 0 the drag fields keep their
// previous values.
void FindRunningTrim(float V, std::int8_t& err);

// ---- The same routines on a given solver context (solvers/context.h); the
// overloads above work on ProgramContext().

double Mtot(SolverContext& ctx, int count, float V, float tau, bool* converged = nullptr);
void FindRunningTrim(SolverContext& ctx, float V, std::int8_t& err);

}  // namespace solvers
