// The mass balance of payload, empty hull and motors that converts between
// the boat's longitudinal centre of gravity and the payload's position.
// Masses in kG, positions in m from the transom.
#pragma once

namespace solvers {

// Centre of gravity of three masses: (m1 x1 + m2 x2 + m3 x3) / (m1 + m2 + m3).
// Note the order: the masses are the first, fifth and sixth arguments.  A
// total mass of 0 gives 0.
double CombinedCg(double m1, double x1, double x2, double x3, double m2, double m3);

// The inverse for mass 1, divided by f: ((m1 + m2 + m3) xg - m2 x2 - m3 x3) /
// m1 / f, the payload fraction of the hull length at which payload m1 gives
// the overall centre xg.  A zero payload m1 or length f has no such fraction:
// the result is then `fallback` (callers pass the fraction they hold).
double PayloadCgFromOverall(double m1, double xg, double x2, double x3, double m2, double m3,
                            double f, double fallback = 0.5);

}  // namespace solvers
