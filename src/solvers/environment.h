// The physical setting of a calculation and the closed formulas the solvers
// and the dialogs share: water and air properties with the motor power
// factor, the planing-speed formulas, the porpoising limit, the optimum hull
// proportions for a design speed, the propeller slip and efficiency formulas,
// drive positions, rounding to a nice step, the power range of a propeller
// size and the two motor-curve routines.
//
// Units: lengths m, masses kg, speeds m/s (option fields km/h), angles deg,
// pressures Pa, power hp.  None of these routines opens a window, writes a
// file or reports an error.  The globals they read and write (Environment,
// SolverState, CalcOptions, ...) are in solvers/state.h.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "solvers/physical_constants.h"

namespace solvers {

struct SolverContext;


// Water conditions: the inputs are the temperature and the sea switch, the
// rest is derived by WaterProperties.
struct WaterConditions {
    float Density = 0;            // kg/m3
    std::int8_t Temperature = 0;  // deg C
    bool Sea = false;             // sea water (false: fresh)
    float Viscosity = 0;          // kinematic, m2/s
    float VapourPressure = 0;     // Pa
};

// Air conditions: the inputs are pressure, temperature and humidity, the
// density is derived by AirProperties.
struct AirConditions {
    std::int16_t Pressure = 0;    // mmHg
    std::int8_t Temperature = 0;  // deg C
    std::int8_t Humidity = 0;     // relative, %
    float Density = 0;            // kg/m3
};

// Working conditions every solver reads, and the project's conditions that
// the project file stores.
struct EnvironmentRecord {
    WaterConditions Water;
    WaterConditions ProjectWater;
    AirConditions Air;
    AirConditions ProjectAir;
};

// The defaults of a new project and of the options dialog's "Default"
// (constants: nothing rewrites them).
inline constexpr WaterConditions DefaultWater{997.3f, 15, false, 1.01e-6f, 0.0f};
inline constexpr AirConditions DefaultAir{760, 18, 60, 1.25f};

// ---- Data tables -------------------------------------------------------

// Porpoising-limit trim (deg) over X = sqrt(lift coefficient / 2) and the
// deadrise.
inline constexpr std::array<double, 10> kPorpoisingX{0.12, 0.14, 0.16, 0.18, 0.20,
                                                     0.22, 0.24, 0.26, 0.28, 0.30};
inline constexpr std::array<double, 3> kPorpoisingDeadrise{0, 10, 20};
// [deadrise index][X index]
inline constexpr std::array<std::array<double, 10>, 3> kPorpoisingLimitTable{{
    {0.75, 1.32, 2.04, 2.82, 3.79, 4.73, 5.80, 6.88, 8.00, 9.24},
    {2.46, 2.87, 3.46, 4.11, 4.92, 5.75, 6.69, 7.62, 8.61, 9.67},
    {3.14, 3.62, 4.24, 4.91, 5.75, 6.57, 7.47, 8.40, 9.39, 10.44},
}};

// Optimum hull proportions over the volumetric Froude number 2.4 .. 4.5.
inline constexpr int kHullProportionRows = 22;
struct HullProportionColumns {
    std::array<double, kHullProportionRows> Froude;
    std::array<double, kHullProportionRows> Deadrise;       // deg
    std::array<double, kHullProportionRows> LengthBeam;     // chine length / bottom beam
    std::array<double, kHullProportionRows> BeamFactor;     // volume / bottom beam cubed
    std::array<double, kHullProportionRows> LcgLength;      // LCG / chine length
};
extern const HullProportionColumns HullProportionTable;

// Water tables over 0, 10, 20, 40 deg C and the vapour pressure over 0..35.
inline constexpr std::array<double, 4> kWaterTemperatures{0, 10, 20, 40};
inline constexpr std::array<double, 4> kSeaDensity{1028, 1027, 1025, 1020};
inline constexpr std::array<double, 4> kFreshDensity{999.3, 999.3, 997.3, 991.5};
inline constexpr std::array<double, 4> kSeaViscosity{1.84e-6, 1.37e-6, 1.06e-6, 0.70e-6};
inline constexpr std::array<double, 4> kFreshViscosity{1.80e-6, 1.30e-6, 1.01e-6, 0.661e-6};
inline constexpr std::array<double, 8> kVapourTemperatures{0, 5, 10, 15, 20, 25, 30, 35};
inline constexpr std::array<double, 8> kVapourPressure{608, 873, 1226, 1707,
                                                       2335, 3169, 4248, 5621};

// Open-water regressions of surface-piercing propellers, each in the order
// (J, P/D, J P/D, J^2, (P/D)^2, constant): set 1 up to 4 blades, set 2 for 5
// or more.
struct OpenWaterCoefficientSet {
    std::array<double, 6> Thrust;     // Kt
    std::array<double, 6> Torque10;   // 10 Kq
};
inline constexpr std::array<OpenWaterCoefficientSet, 2> SurfacePiercingCoefficients{{
    {{-0.691625, 0.794973, 0.870696, -0.395012, -0.515183, 0},
     {-0.300453, 0.543738, 0.877638, -0.649314, -0.208974, 0}},
    {{-0.61986, 0.14553, 0.72956, -0.3049, -0.12523, 0.28459},
     {-0.18468, -1.20569, 0.69548, -0.56171, 0.80543, 0.75101}},
}};

// ---- Routines ----------------------------------------------------------

// Density, kinematic viscosity and vapour pressure at a temperature, from the
// sea or fresh table by the not-a-knot cubic through the table points.
void WaterProperties(std::int8_t temperature, bool sea, float& density, float& viscosity,
                     float& vapourPressure);

// Density of moist air and the motor power factor (1 for standard air at
// 20 deg C, 50 %, 760 mmHg).
void AirProperties(std::int8_t temperature, std::int8_t humidity, std::int16_t pressure,
                   float& density, float& powerFactor);

// Minimum planing speed, m/s.
double MinPlaningSpeed(double mass, double chineLength, double bottomBeam,
                       double waterDensity);
// Volumetric Froude number.
double VolumeFroude(double speed, double mass, double waterDensity);

// The speed grid of the current payload: sets CalcOptions.SpeedMinKmh and
// SpeedMaxKmh and SolverState's MassPerHull, LengthBeamRatio, Vmin,
// BeamFroude (its upper limit), SpeedStep, Vmax, VolumeFroudeNumber and
// BeamSquared, and writes the SpeedCount grid speeds (m/s) into the Speed of
// ResistanceTable(k, SolverState.PayloadIndex, 1) (points the table does not
// hold are skipped).  Reads CurrentHull, SolverState.BoatMass, CalcOptions
// and the working water density.  A SpeedCount below 2 gives a zero step.
void SpeedGrid();

// Porpoising-limit trim (deg) at a deadrise and lift coefficient; 1e8 when
// porpoising detection is off.
double PorpoisingLimit(double deadrise, double liftCoefficient);

// Rewrites BottomBeam, ChineLength, Length, Lcg and MeanDeadrise of
// CurrentHull for DesignSpeed (knots) and SolverState.BoatMass, keeping the
// ratio of Length to ChineLength.  The water density comes from a local copy
// of the defaults; the project's water conditions and DefaultWater stay.
// Outside the table's volumetric Froude numbers its proportions are
// extrapolated.
void OptimalHullForSpeed();

// The volumetric Froude number at which OptimalHullForSpeed reads its
// table: DesignSpeed for SolverState.BoatMass in the default water.
double DesignVolumeFroude();

// Whether a volumetric Froude number lies within HullProportionTable
// (2.4 .. 4.5), where the optimum hull is read, not extrapolated.
bool WithinHullProportionTable(double froude);

// Relative slip; 1 when the speed (km/h) or the rpm is exactly 0.
double PropSlip(double pitch, double speedKmh, double rpm, double gearRatio);

// The three formulas of the propeller's correction coefficients; they read
// the propeller in records' PropBuffer (the caller loads it first).
double SlipFromThrustLoading(double thrustLoading, double effectivePitchRatio);
double ThrustLoadingFromSlip(double slip, double effectivePitchRatio);
double PropEfficiencyFromSlip(double slip, double pitchRatio);

// Open-water efficiency from the propeller's regressions (or the built-in
// surface-piercing sets) in PropBuffer; also returns Kt and 10 Kq.
double OpenWaterEfficiency(double advanceRatio, double pitchRatio, double& kt, double& kq10);

// Lateral positions of n drives at spacing s, symmetric about the centre
// line: 0, -s, +s, -2s, ... for odd n; +s/2, -s/2, +3s/2, ... for even n.
// positions is resized to n (empty for n < 1).
void DrivePositions(int n, double spacing, std::vector<double>& positions);

// Rounds to a step of 1 (below 10), 5 (to 40), 10 (to 100), 20 (to 200) or 50,
// halves away from zero.
int RoundToNiceStep(double value);

// Nominal motor power (hp) for a propeller diameter (m), with the rounded
// suitable range.
double PowerRangeFromDiameter(double diameter, int& minimumPower, int& maximumPower);

// Typical propeller diameter (m) for a motor of the given maximum power (hp):
// D = (5.02 log10 P + 3.31) inches, the inverse of the rule above.  A power
// of 1 hp or less (a motor with no power entered) counts as 1 hp.
double TypicalPropDiameter(double maxPowerHp);

// The motor dialog's default curve: 16 points from 0.25 to 1.25 times the
// rated rpm of CurrentMotor, power = MaxPower (r + r^2 - r^3).
void DefaultPowerCurve();

// The 16-point curve of CurrentMotor from n edited points (rpm, hp) by the
// not-a-knot spline.  Points are sorted by rpm first; returns false and leaves
// the motor unchanged for fewer than 2 points or two equal rpm.
bool ResampleCurve16(int n, const double* rpm, const double* power);

// Routines no command calls, kept complete with the others.
double EfficiencyFromThrustLoading(double thrustLoading, double pitch, double diameter);
double OpenWaterFromCoefficients(double advanceRatio, double pitchRatio,
                                 const std::array<double, 6>& first,
                                 const std::array<double, 6>& second);
double ThrustLoadingFromAdvance(double a, double b);
// The older propeller balance by efficiency: the crank-shaft rpm at which the
// open-water efficiency of the propeller in PropBuffer (thrust over the
// torque the motor of CurrentMotor delivers, times the power factor) meets
// the efficiency the thrust loading asks for.  thrust is the total thrust
// (N) of `count` propellers of disc area discArea (m2) at speed (m/s), the
// shaft at `angle` deg.  Bisects the shaft revolutions between 0.2 and 1.2
// of the rated rpm to 1e-4 relative, at most 10000 steps; 0 when the motor
// or the propeller gives nothing to balance.
double BalanceRpmByEfficiency(double thrust, double speed, int count, double discArea,
                              double angle);

// ---- The same routines on a given solver context (solvers/context.h); the
// overloads above work on ProgramContext().

void SpeedGrid(SolverContext& ctx);
double PorpoisingLimit(SolverContext& ctx, double deadrise, double liftCoefficient);
double SlipFromThrustLoading(SolverContext& ctx, double thrustLoading, double effectivePitchRatio);
double ThrustLoadingFromSlip(SolverContext& ctx, double slip, double effectivePitchRatio);
double PropEfficiencyFromSlip(SolverContext& ctx, double slip, double pitchRatio);
double OpenWaterEfficiency(SolverContext& ctx, double advanceRatio, double pitchRatio, double& kt,
                           double& kq10);
double EfficiencyFromThrustLoading(SolverContext& ctx, double thrustLoading, double pitch,
                                   double diameter);
double ThrustLoadingFromAdvance(SolverContext& ctx, double a, double b);
double BalanceRpmByEfficiency(SolverContext& ctx, double thrust, double speed, int count,
                              double discArea, double angle);

}  // namespace solvers
