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

}  // namespace solvers
