// The RUZ resistance model (DragModel 1): for one hull at one speed, the
// running trim from an empirical planing-lift law, the wetted length and
// area, pressure and friction drag with a roughness allowance, the drag of
// the drive legs, the air drag and the porpoising limit.  Results go to
// SolverState; the trim is left in radians (the drag run converts it).
//
// The hull comes from records::HullBuffer (the drag run copies CurrentHull
// into it first), the chine length for the optimum centre of gravity from
// records::CurrentHull.
#pragma once

#include <cstdint>

namespace solvers {

struct SolverContext;

// The deadrise coefficients: computed from the deadrise at the first speed
// point of a run and kept (in the solver context) for the later points; the
// model has always worked so, and recomputing them per point would change
// the results of a run whose hull buffer changes meanwhile.
struct DeadriseCoefficients {
    double a = 0, c = 0;  // wetted-length factor
    double d = 0, e = 0;  // trim increment
    bool lengthSet = false;
    bool trimSet = false;
};

// k is the speed-point index (1 first: the deadrise coefficients are computed
// at k = 1 and kept for the later points), V the speed in m/s.  err is set to
// 0: the model reports no error.
void Resist(int k, float V, std::int8_t& err);

// The optimum longitudinal centre of gravity (m from the transom) for the
// current SolverState.VolumeFroudeNumber.
double OptimumLcg();

// The planing-lift factor of a flat plate over the mean wetted length in
// beams and the beam Froude number.
double PlaningLiftFactor(double lambda, double Cv);

// The mean wetted length (beams) whose centre of pressure lies target beams
// from the transom, by bisection over 0..6; err is set to 0.
double BisectTableInverse(double target, double Cv, std::int8_t& err);

// The centre-of-pressure table (beams from the transom) interpolated at the
// mean wetted length lambda and the beam Froude number Cv; outside the table
// the outermost cell is extended linearly.
double BilinearTable13x9(double lambda, double Cv);

// Factor of the V bottom on the wetted length; the two coefficients are
// computed from the deadrise (deg) when k is 1 and kept for later calls.
double DeadriseLengthFactor(int k, double deadrise, double Cv, double x);
// Trim increment (rad) of the V bottom; the coefficients likewise.
double DeadriseTrimIncrement(int k, double deadrise, double Cv, double lambdaV);

// Roughness allowance of the friction coefficient for the hull's bottom
// material (HullBuffer.Material); 0 below a roughness Reynolds number of 100.
double RoughnessAllowance(double V, double Re);

// ---- The same routines on a given solver context (solvers/context.h); the
// overloads above work on ProgramContext().

double DeadriseLengthFactor(SolverContext& ctx, int k, double deadrise, double Cv, double x);
double DeadriseTrimIncrement(SolverContext& ctx, int k, double deadrise, double Cv, double lambdaV);
double RoughnessAllowance(SolverContext& ctx, double V, double Re);
// The same from log10(Re), for a caller that has it at hand already.
double RoughnessAllowanceLog(SolverContext& ctx, double V, double log10Re);
double OptimumLcg(SolverContext& ctx);
void Resist(SolverContext& ctx, int k, float Vin, std::int8_t& err);

}  // namespace solvers
