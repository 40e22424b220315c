// The prop balance: one prop and one motor against the resistance of the
// hull.  At every grid speed the balance finds the prop state that delivers
// the thrust the resistance asks for (rpm, slip, efficiency, power needed and
// available, fuel, cavitation), then the working point where the available
// thrust equals the resistance.  BalanceSpeed searches the speed directly for
// one configuration (the prop correction).
//
// Inputs: records::PropBuffer (the prop balanced), records::MotorBuffer (the
// project's motor), CalcOptions, Environment, PowerFactor, SolverState
// (ShaftAngle, PropDepth) and the drive discs.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace solvers {

struct SolverContext;

// Efficiency of the transmission by the motor's Transmission (0..3).
inline constexpr std::array<float, 4> TransmissionEfficiencyTable{0.0f, 0.98f, 0.95f, 0.90f};
// The table entry for a transmission type; 0 (no thrust) for an unknown type.
float TransmissionEfficiencyOf(int transmission);

// Relative specific fuel consumption over the engine load (required power /
// available power at the same rpm).
inline constexpr std::array<double, 11> kPartLoadLoad{0.156, 0.182, 0.208, 0.25, 0.333, 0.417,
                                                      0.5,   0.585, 0.692, 0.842, 1.0};
inline constexpr std::array<double, 11> kPartLoadFactor{1.354, 1.135, 1.057, 1.005, 0.958, 0.932,
                                                        0.917, 0.911, 0.922, 0.948, 1.0};
// The factor at a load (QuadLookup; linear beyond the ends).
double PartLoadFuelFactor(double load);
// Fuel density, kg/l, by the motor's FuelKind: 1 petrol, any other diesel.
double FuelDensity(int fuelKind);

// Slip of the last point balanced (0.3 at program start); the prop
// correction reads it after BalanceSpeed.
extern float CurrentSlip;

// Cavitation number of the current prop at speed (m/s) when it turns at
// revsPerSecond (1/s): (static pressure - vapour pressure) / (0.5 rho
// (resultant speed)^2) at SolverState.PropDepth.
double CavitationNumber(double speed, double revsPerSecond);

// Balances the prop of PropBuffer against the resistance-table column of
// (SolverState.PayloadIndex, PropIndex): drag (kG), dragPower (kW) and speed
// (m/s) are the N = CalcOptions.SpeedCount values of that column.  Writes
// the prop fields of the column, the working-point record, BalanceWorkArrays
// and status (0 found; 1 the working point lies below the grid; 2 above it or
// fewer than three points within the motor's rpm range; 3 the thrust crosses
// the drag more than once).  A quiet run (QuietBatch) stopped by clearing
// core::RunFlag returns at once with status 0; the caller tests RunFlag.
void PropBalance(std::int8_t& status, std::span<const float> drag,
                 std::span<const float> dragPower, std::span<const float> speed);

// PropBalance of the column of (payload, prop): sets PayloadIndex and
// PropIndex, passes the column's Drag, DragPower and Speed and the
// working-point record's Status, and sets its NoWorkingPoint.  The caller has
// loaded PropBuffer and MotorBuffer.
void PropBalanceColumn(int payload, int prop);

// Bisection on the speed between lowSpeed and highSpeed (m/s) until the
// available thrust equals the resistance of the drag model of CalcOptions.
// motors and props are counts, pitch (m) the pitch that turns slip into rpm,
// discArea (m2) that of one prop, rpmAxis the 16 rpms of the motor's
// performance curve.  Outputs the speed (m/s), rpm, thrust loading,
// efficiency, available power (hp, not written when the search does not
// converge in 1000 steps) and trimRising (true when the trim rises with
// speed at the result, or when the search did not converge).
void BalanceSpeed(std::int8_t motors, std::int8_t props, float pitch, float discArea,
                  const std::array<float, 16>& rpmAxis, float lowSpeed, float highSpeed,
                  float& speed, float& rpm, float& thrustLoading, float& efficiency,
                  float& power, bool& trimRising);

// CurrentSlip back to its start value (tests).
void ResetPropBalanceState();

// ---- The same routines on a given solver context (solvers/context.h); the
// overloads above work on ProgramContext().  runFlag is the stop request that
// a quiet balance honours (the overloads above pass core::RunFlag).

double CavitationNumber(SolverContext& ctx, double speed, double n);
void PropBalance(SolverContext& ctx, const std::atomic<bool>& runFlag, std::int8_t& status,
                 std::span<const float> drag, std::span<const float> dragPower,
                 std::span<const float> speed);
void PropBalanceColumn(SolverContext& ctx, const std::atomic<bool>& runFlag, int payload, int prop);
void BalanceSpeed(SolverContext& ctx, std::int8_t motors, std::int8_t props, float pitch,
                  float discArea, const std::array<float, 16>& rpmAxis, float lowSpeed,
                  float highSpeed, float& speed, float& rpm, float& thrustLoading,
                  float& efficiency, float& power, bool& trimRising);

}  // namespace solvers
