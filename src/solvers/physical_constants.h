// The physical constants of every solver formula, in one place.  The values
// are the program's own (pi to five decimals, g to two): every table and
// chart the solvers produce was computed with them, so they must not be
// refined.
#pragma once

namespace solvers {

struct PhysicalConstantsTable {
    double AirDragCoefficient = 0.8;
    double LitresPerGallon = 3.785;    // US gallon
    double MetresPerNauticalMile = 1852;
    double Pi = 3.14159;
    double G = 9.81;                   // m/s2
};
inline constexpr PhysicalConstantsTable PhysicalConstants{};

// Short names for the two the formulas use most.
inline constexpr double kG = PhysicalConstants.G;    // m/s2
inline constexpr double kPi = PhysicalConstants.Pi;

}  // namespace solvers
