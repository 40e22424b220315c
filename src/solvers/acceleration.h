// The acceleration run: the boat accelerating from standstill at full
// throttle until it comes within 1 % of its working-point speed, integrated
// in steps of 0.1 s with the available thrust, the resistance and the running
// trim interpolated by speed from the low-speed curve and the resistance
// table.  No speed of the run falls below 0: a boat slowing down comes to
// rest, and a boat at rest whose resistance exceeds its thrust stays there
// (with acceleration 0) until the step limit ends the run.
#pragma once

namespace solvers {

struct SolverContext;

// Time step of the acceleration run, s.
inline constexpr double kAccelerationTimeStep = 0.1;
// Points after which the run stops when the target speed is never reached.
inline constexpr int kAccelerationPointLimit = 10000;

// Fills the acceleration record of (SolverState.PayloadIndex, PropIndex) and
// sets SolverState.BoatMass (and leaves SolverState.Drag at the resistance of
// the last step).  Reads the payload's LowSpeedCurve (Count, Speed, Thrust,
// Drag, Trim), the resistance-table column of the payload and prop, the
// working-point record's Speed, the payload, records::HullBuffer (EmptyWeight,
// ChineLength, BottomBeam), records::MotorBuffer (Weight), the number of
// drives and the water density.
void Acceleration();

// ---- The same routines on a given solver context (solvers/context.h); the
// overloads above work on ProgramContext().

void Acceleration(SolverContext& ctx);

}  // namespace solvers
