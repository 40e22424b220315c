/*
 * Supplies the physics that the solvers share: water and air properties, planing speeds, the
 * porpoising limit, hull proportions, propeller slip and efficiency, and motor curves. Routines
 * that take a SolverContext work on that context alone, and the overloads at the end pass them the
 * program-wide one. The propeller formulas read PropBuffer and the speed grid needs the boat mass
 * and water density, so these must be filled first. Input that would divide by zero or leave a
 * formula's range mostly gives 0 instead of an error, which callers have to expect.
 */
#include "solvers/environment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "platform/numerics.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "solvers/context.h"
#include "solvers/geometry.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace solvers {

// The columns are parallel: the entries at one index describe one hull. The Froude column is the
// lookup key and its ends bound the accepted range, so it must stay in ascending order, and a row
// added to one column must be added to all.
const HullProportionColumns HullProportionTable{
    {2.4, 2.5, 2.6, 2.7, 2.8, 2.9, 3.0, 3.1, 3.2, 3.3, 3.4,
     3.5, 3.6, 3.7, 3.8, 3.9, 4.0, 4.1, 4.2, 4.3, 4.4, 4.5},
    {16.52, 16.31, 16.14, 15.96, 15.78, 15.61, 15.45, 15.27, 15.12, 14.96, 14.79,
     14.65, 14.52, 14.37, 14.26, 14.14, 14.05, 13.94, 13.83, 13.74, 13.65, 13.55},
    {8.8, 7.985, 7.0, 6.249, 5.824, 5.571, 5.42, 5.263, 5.146, 5.078, 5.044,
     5.063, 5.112, 5.249, 5.434, 5.639, 5.878, 6.132, 6.42, 6.776, 7.205, 7.644},
    {0.401, 0.421, 0.441, 0.46, 0.482, 0.504, 0.527, 0.551, 0.576, 0.603, 0.628,
     0.648, 0.667, 0.684, 0.699, 0.712, 0.723, 0.729, 0.736, 0.741, 0.746, 0.751},
    {0.373, 0.381, 0.388, 0.394, 0.4, 0.408, 0.41, 0.4, 0.385, 0.381, 0.381,
     0.384, 0.389, 0.396, 0.401, 0.403, 0.398, 0.393, 0.384, 0.376, 0.368, 0.361},
};

namespace {

// Value at t of the not-a-knot cubic spline through a table (a cubic through
// four points; the end pieces extend beyond the table).
template <std::size_t N>
double TableSpline(const std::array<double, N>& x, const std::array<double, N>& y, double t)
{
    const std::vector<double> xs(x.begin(), x.end());
    const std::vector<double> ys(y.begin(), y.end());
    std::vector<double> out;
    // A failed spline gives 0, and a density of 0 is then caught by the guards in MinPlaningSpeed
    // and VolumeFroude.
    if (!platform::SplineInterpolateAt(xs, ys, {t}, out) || out.empty()) return 0;
    return out[0];
}

// Saturation vapour pressure of water in air (Magnus form), Pa.
double SaturationPressure(double t) { return 6.1078 * 100.0 * std::pow(10.0,
                          7.5 * t / (t + 237.3)); }

// Full quadratic in two variables. The coefficients are ordered j, q, jq, j squared, q squared,
// and the constant comes last, not first.
double Regression(const std::array<double, 6>& c, double j, double q)
{
    return c[0] * j + c[1] * q + c[2] * j * q + c[3] * j * j + c[4] * q * q + c[5];
}

template <class T>
std::array<double, 6> ToDouble(const std::array<T, 6>& a)
{
    std::array<double, 6> r{};
    for (std::size_t i = 0; i < 6; ++i) r[i] = a[i];
    return r;
}

}  // namespace

void WaterProperties(std::int8_t temperature, bool sea, float& density, float& viscosity,
                     float& vapourPressure)
{
    const double t = temperature;
    // Density and viscosity have separate sea and fresh tables, while the vapour pressure uses one
    // table for both. A temperature beyond a table is extrapolated by the spline's end piece.
    density = static_cast<float>(TableSpline(kWaterTemperatures, sea ? kSeaDensity : kFreshDensity, t));
    viscosity =
        static_cast<float>(TableSpline(kWaterTemperatures, sea ? kSeaViscosity : kFreshViscosity, t));
    vapourPressure = static_cast<float>(TableSpline(kVapourTemperatures, kVapourPressure, t));
}

void AirProperties(std::int8_t temperature, std::int8_t humidity, std::int16_t pressure,
                   float& density, float& powerFactor)
{
    const double t = temperature;
    // Humidity is in percent and pressure in mmHg. At 20 degrees, 50 % and 760 mmHg the vapour
    // pressure is about 1169 Pa and the dry air has about 100139 Pa, which gives a density near
    // 1.199.
    const double pv = 0.01 * humidity * SaturationPressure(t);
    const double pa = 133.3 * pressure;
    const double pd = pa - pv;  // partial pressure of the dry air
    const double tk = t + 273.0;
    density = static_cast<float>(pd / (287.05 * tk) + pv / (461.495 * tk));
    // Standard air: 20 deg C, 760 mmHg, 50 % humidity.
    const double pref = 101308.0 - 0.5 * SaturationPressure(20.0);
    const double ratio = std::max(tk / 293.0, 0.0);
    // f is the factor that brings power measured in this air to standard air, so its inverse
    // scales rated power to the present conditions. Standard air gives 1; 30 degrees at the same
    // pressure and humidity gives about 0.974.
    const double f = pd != 0 ? (pref / pd) * std::sqrt(ratio) : 0.0;
    powerFactor = f != 0 ? static_cast<float>(1.0 / f) : 0.0f;
}

// The result is in m/s. A displaced volume of 1 cubic metre and a length to beam ratio of 3 give
// 3.255 times the square root of kG, about 10.2 m/s.
double MinPlaningSpeed(double mass, double chineLength, double bottomBeam, double waterDensity)
{
    if (chineLength <= 0 || bottomBeam <= 0 || waterDensity <= 0 || mass <= 0) return 0;
    // The cube root has always been taken with the single-precision exponent
    // 0.3333333; kept so that the speeds match the established results.
    const double third = static_cast<double>(0.3333333f);
    return (2.348 + 0.826 * std::log(chineLength / bottomBeam)) *
           std::sqrt(kG * std::pow(mass / waterDensity, third));
}

// The length in this Froude number is the cube root of the displaced volume. At the speed from
// MinPlaningSpeed it therefore comes back as 2.348 + 0.826 ln(L/B), apart from the rounded
// exponent there.
double VolumeFroude(double speed, double mass, double waterDensity)
{
    if (waterDensity <= 0 || mass <= 0) return 0;
    return speed / std::sqrt(kG * std::cbrt(mass / waterDensity));
}

// Derives the speed range from the hull, the mass and the water, and stores it in both the options
// and the solver state. Mass, water density, drag model and point count must be set before the
// call; the minimum and maximum speeds in the options are overwritten.
void SpeedGrid(SolverContext& ctx)
{
    const records::HullRecord& hull = ctx.CurrentHull;
    // A hull count of zero or less is taken as one hull, which avoids a division by zero.
    const int hulls = hull.HullCount > 0 ? hull.HullCount : 1;
    ctx.SolverState.MassPerHull = ctx.SolverState.BoatMass / static_cast<float>(hulls);
    ctx.SolverState.LengthBeamRatio = hull.BottomBeam != 0 ? hull.ChineLength / hull.BottomBeam : 0.0f;
    const double vmin = MinPlaningSpeed(ctx.SolverState.MassPerHull, hull.ChineLength, hull.BottomBeam,
                                        ctx.Environment.Water.Density);
    ctx.SolverState.Vmin = static_cast<float>(vmin);
    const double divisor = ctx.CalcOptions.SpeedMinDivisor != 0 ? ctx.CalcOptions.SpeedMinDivisor : 1;
    ctx.CalcOptions.SpeedMinKmh = static_cast<float>(vmin * 3.6 / divisor);
    ctx.SolverState.BeamFroude = ctx.CalcOptions.DragModel == DragModelRuz ? 7.0f : 10.0f;
    // The top speed is capped at 95 % of the beam Froude limit. A beam of 2 m with factor 10 gives
    // about 42.1 m/s, or 151 km/h; the smaller of this and the multiple of the minimum planing
    // speed is used.
    const double limit = std::sqrt(kG * std::max(0.0f, hull.BottomBeam)) * ctx.SolverState.BeamFroude * 0.95;
    const double byFactor = vmin * 3.6 * ctx.CalcOptions.SpeedMaxFactor;
    ctx.CalcOptions.SpeedMaxKmh = static_cast<float>(limit * 3.6 <= byFactor ? limit * 3.6 : byFactor);
    // Going back through the stored km/h values makes the grid run between exactly the limits the
    // options hold.
    const double low = ctx.CalcOptions.SpeedMinKmh / 3.6;
    const double high = ctx.CalcOptions.SpeedMaxKmh / 3.6;
    const int count = ctx.CalcOptions.SpeedCount;
    // Both ends are grid points, so 11 points from 10 to 30 m/s have a step of 2. A single point
    // gets step 0, not a division by zero.
    ctx.SolverState.SpeedStep = count > 1 ? static_cast<float>((high - low) / (count - 1)) : 0.0f;
    const int payload = ctx.SolverState.PayloadIndex;
    // Speeds go only to the current payload and to prop column 1, and only as far as the table has
    // been sized; otherwise the scalar results are still set.
    if (payload >= 1 && payload <= ctx.ResistanceTable.Payloads() && ctx.ResistanceTable.Props() >= 1) {
        const int points = std::min(count, ctx.ResistanceTable.SpeedPoints());
        for (int k = 1; k <= points; ++k)
            ctx.ResistanceTable(k, payload, 1).Speed =
                static_cast<float>(low + (k - 1) * static_cast<double>(ctx.SolverState.SpeedStep));
    }
    ctx.SolverState.Vmax = static_cast<float>(high);
    ctx.SolverState.VolumeFroudeNumber =
        static_cast<float>(VolumeFroude(high, ctx.SolverState.BoatMass, ctx.Environment.Water.Density));
    ctx.SolverState.BeamSquared = hull.BottomBeam * hull.BottomBeam;
}

// Picks one of three lookups by where the point lies on the two axes: bilinear inside the table,
// along the deadrise when x is outside, and along x when only the deadrise is outside.
double PorpoisingLimit(SolverContext& ctx, double deadrise, double liftCoefficient)
{
    // With the check switched off the limit is too large for a trim angle to reach.
    if (!ctx.CalcOptions.PorpoisingOn) return 1e8;
    // A lift coefficient of 0.08 gives x = 0.2, inside the table; 0.02 gives 0.1, which is below
    // its first value of 0.12. A negative coefficient counts as 0.
    const double x = std::sqrt(std::max(0.0, 0.5 * liftCoefficient));
    int i = 0;  // 0-based index of the first axis value above x; 10 when none
    while (i < 10 && !(kPorpoisingX[i] > x)) ++i;
    int j = 0;  // likewise over the three deadrises; 3 when none
    while (j < 3 && !(kPorpoisingDeadrise[j] > deadrise)) ++j;
    const auto& table = kPorpoisingLimitTable;
    // These bounds guarantee that all four surrounding table entries exist. The first table index
    // is the deadrise and the second is x.
    if (i >= 1 && i <= 9 && j >= 1 && j <= 2) {
        return BilinearInterp(x, deadrise, kPorpoisingX[i] - kPorpoisingX[i - 1],
                              kPorpoisingDeadrise[j] - kPorpoisingDeadrise[j - 1],
                              kPorpoisingX[i - 1], kPorpoisingDeadrise[j - 1],
                              table[j - 1][i - 1], table[j - 1][i], table[j][i - 1], table[j][i]);
    }
    // This test comes before the deadrise case, so a point outside on both axes is looked up along
    // the deadrise.
    if (i == 0 || i == 10) {
        // Along the deadrise in the row X = 0.12 or X = 0.30.
        const int column = i == 0 ? 0 : 9;
        const std::array<double, 3> row{table[0][column], table[1][column], table[2][column]};
        return QuadLookup(3, kPorpoisingDeadrise.data(), row.data(), deadrise);
    }
    // Along X in the column of deadrise 0 or 20.
    const auto& column = table[j == 0 ? 0 : 2];
    return QuadLookup(10, kPorpoisingX.data(), column.data(), x);
}

namespace {

// The water the optimum hull is drawn for: a local copy of the defaults with
// their derived values, so the project's conditions stay as the user set
// them.
WaterConditions OptimumHullWater()
{
    WaterConditions water = DefaultWater;
    WaterProperties(water.Temperature, water.Sea, water.Density, water.Viscosity, water.VapourPressure);
    return water;
}

// DesignSpeed (knots) in m/s, as the optimum hull keeps it in Vmax.
float DesignSpeedMetresPerSecond()
{
    // Knots become metres per hour and then metres per second: at 1852 m to the nautical mile, 30
    // knots are 15.43 m/s.
    return static_cast<float>(DesignSpeed * PhysicalConstants.MetresPerNauticalMile / 3600.0);
}

}  // namespace

// Uses the same speed, mass and water as OptimalHullForSpeed but writes nothing, so the number can
// be tested with WithinHullProportionTable before the hull is changed.
double DesignVolumeFroude()
{
    return VolumeFroude(DesignSpeedMetresPerSecond(), SolverState.BoatMass, OptimumHullWater().Density);
}

bool WithinHullProportionTable(double froude)
{
    return froude >= HullProportionTable.Froude.front() && froude <= HullProportionTable.Froude.back();
}

// Overwrites the project hull's deadrise, beam, chine length, length and centre of gravity with
// proportions looked up at the design Froude number. The boat mass must already be set, and the
// table range is not tested here.
void OptimalHullForSpeed()
{
    records::HullRecord& hull = records::CurrentHull;
    // Must be read before ChineLength is replaced below, because the new overall length keeps the
    // old ratio to the chine length. A hull without a chine length gets ratio 1.
    const double ratio = hull.ChineLength != 0 ? hull.Length / static_cast<double>(hull.ChineLength) : 1.0;
    const WaterConditions water = OptimumHullWater();
    const double mass = SolverState.BoatMass;
    SolverState.Vmax = DesignSpeedMetresPerSecond();
    const double froude = VolumeFroude(SolverState.Vmax, mass, water.Density);
    SolverState.VolumeFroudeNumber = static_cast<float>(froude);
    const HullProportionColumns& t = HullProportionTable;
    const double lcgLength = QuadLookup(kHullProportionRows, t.Froude.data(), t.LcgLength.data(), froude);
    const double lengthBeam = QuadLookup(kHullProportionRows, t.Froude.data(), t.LengthBeam.data(), froude);
    const double beamFactor = QuadLookup(kHullProportionRows, t.Froude.data(), t.BeamFactor.data(), froude);
    SolverState.DesignLcgLength = static_cast<float>(lcgLength);
    SolverState.DesignLengthBeam = static_cast<float>(lengthBeam);
    SolverState.BeamFactor = static_cast<float>(beamFactor);
    hull.MeanDeadrise =
        static_cast<float>(QuadLookup(kHullProportionRows, t.Froude.data(), t.Deadrise.data(), froude));
    // The beam follows from mass = density * factor * beam cubed. For 2000 kg, density 1000 and
    // factor 0.4 the beam is the cube root of 5, 1.71 m; a length to beam ratio of 4 then gives a
    // chine length of 6.84 m.
    const double den = water.Density * beamFactor;
    const double beam = den > 0 && mass > 0 ? std::cbrt(mass / den) : 0.0;
    hull.BottomBeam = static_cast<float>(beam);
    const double chine = lengthBeam * beam;
    hull.ChineLength = static_cast<float>(chine);
    hull.Length = static_cast<float>(ratio * chine);
    hull.Lcg = static_cast<float>(lcgLength * chine);
}

// The apparent slip is kinematics only; the tests database computes the slip
// of every sea trial with the same formula and sits below the solvers, so
// the one copy of it lives there.
double PropSlip(double pitch, double speedKmh, double rpm, double gearRatio)
{
    return records::TestPropSlip(pitch, speedKmh, rpm, gearRatio);
}

double SlipFromThrustLoading(SolverContext& ctx, double thrustLoading, double effectivePitchRatio)
{
    const records::PropRecord& prop = ctx.PropBuffer;
    if (thrustLoading <= 0 || effectivePitchRatio <= 0) return 0;
    // The slip rises from 0 towards 1 with the loading: a term of 0.25 gives 1 - 1/1.25 = 0.2.
    // ThrustLoadingFromSlip inverts this line, so the constants 0.55 and 0.8 must be changed in
    // both.
    const double term = 0.55 * std::pow(effectivePitchRatio, 0.8) * std::pow(thrustLoading, prop.C4);
    return 1.0 - 1.0 / (1.0 + term);
}

double ThrustLoadingFromSlip(SolverContext& ctx, double slip, double effectivePitchRatio)
{
    const records::PropRecord& prop = ctx.PropBuffer;
    // C4 is the exponent being inverted, so zero has no solution and would divide by zero below.
    if (prop.C4 == 0 || effectivePitchRatio <= 0 || slip <= 0) return 0;
    if (slip >= 1) return 1e8;  // a propeller that does not advance
    const double base = (1.0 / (1.0 - slip) - 1.0) / (0.55 * std::pow(effectivePitchRatio, 0.8));
    return std::pow(base, 1.0 / prop.C4);
}

double PropEfficiencyFromSlip(SolverContext& ctx, double slip, double pitchRatio)
{
    const records::PropRecord& prop = ctx.PropBuffer;
    // Efficiency vanishes at slip 0 and at slip 1; the polynomial in the pitch ratio scales the
    // curve between them.
    const double den = 1.0 - prop.C3 * (1.0 - slip);
    if (den == 0) return 0;
    return slip * (1.0 - slip) / den * (prop.C2 * pitchRatio * pitchRatio + prop.C1 * pitchRatio + prop.C0);
}

double OpenWaterEfficiency(SolverContext& ctx, double advanceRatio, double pitchRatio, double& kt,
                           double& kq10)
{
    const records::PropRecord& prop = ctx.PropBuffer;
    std::array<double, 6> thrust{}, torque{};
    if (prop.SurfacePiercing) {
        // The first set serves up to four blades, the second five or more. Other propellers use
        // the coefficients of their own record.
        const OpenWaterCoefficientSet& set = SurfacePiercingCoefficients[prop.Blades <= 4 ? 0 : 1];
        thrust = set.Thrust;
        torque = set.Torque10;
    } else {
        thrust = ToDouble(prop.ThrustCoefficients);
        torque = ToDouble(prop.TorqueCoefficients);
    }
    // Both outputs are set before the zero test, so the caller has them even when the efficiency
    // comes back as 0.
    kt = Regression(thrust, advanceRatio, pitchRatio);
    kq10 = Regression(torque, advanceRatio, pitchRatio);
    if (kq10 == 0) return 0;
    // The second polynomial yields ten times the torque coefficient, hence the 0.1. With kt 0.2,
    // kq10 0.35 and advance ratio 0.8 the efficiency is about 0.73.
    return kt / (0.1 * kq10) * advanceRatio / (2.0 * kPi);
}

// Places n drives symmetrically about 0 with neighbours one spacing apart, ordered in pairs from
// the centre outward. Partners are exact negatives, which is what MirrorDrive looks for.
void DrivePositions(int n, double spacing, std::vector<double>& positions)
{
    positions.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0);
    if (n < 1) return;
    if (n % 2 == 1) {
        // An odd count keeps entry 0 on the centre line: five drives at spacing 1 give 0, -1, 1,
        // -2, 2.
        for (int i = 3; i <= n; i += 2) {  // 1-based as the rule is written
            positions[i - 1] = positions[i - 3] + spacing;
            positions[i - 2] = -positions[i - 1];
        }
    } else {
        // An even count leaves the centre free: four drives at spacing 1 give 0.5, -0.5, 1.5,
        // -1.5. The positive side must be filled before the second loop mirrors it.
        positions[0] = spacing / 2;
        for (int i = 3; i <= n - 1; i += 2) positions[i - 1] = positions[i - 3] + spacing;
        for (int i = 2; i <= n; i += 2) positions[i - 1] = -positions[i - 2];
    }
}

int RoundToNiceStep(double value)
{
    double step;
    if (value < 10)
        step = 1;
    else if (value <= 40)
        step = 5;
    else if (value <= 100)
        step = 10;
    else if (value <= 200)
        step = 20;
    else
        step = 50;
    // std::round takes halves away from zero: 37 becomes 35, and 130 with step 20 is 6.5 steps and
    // becomes 140.
    return static_cast<int>(step * std::round(value / step));
}

double PowerRangeFromDiameter(double diameter, int& minimumPower, int& maximumPower)
{
    const double inches = diameter / 0.0254;
    // The diameter is in metres and the fit in inches. At 13.348 inches the exponent is 2, so the
    // power is 100 and the range becomes 70 to 140; the returned power stays unrounded.
    const double power = std::pow(10.0, (inches - 3.308) / 5.02);
    minimumPower = RoundToNiceStep(0.666 * power);
    maximumPower = RoundToNiceStep(1.333 * power);
    return power;
}

double TypicalPropDiameter(double maxPowerHp)
{
    // Power below 1 is raised to 1 so that the logarithm cannot go negative; the smallest diameter
    // is thus 3.31 inches.
    const double power = maxPowerHp > 1.0 ? maxPowerHp : 1.0;
    return (5.02 * std::log10(power) + 3.31) * 0.0254;
}

void DefaultPowerCurve()
{
    const records::MotorRecord& motor = records::CurrentMotor;
    const double rated = motor.RatedRpm;
    const double lo = 0.25 * rated;
    const double hi = 1.25 * rated;
    PerformanceCurvePoints.assign(16, CurvePoint{});
    MotorCurvePoints = 16;
    const double step = (hi - lo) / 15.0;
    for (int i = 0; i < 16; ++i) {
        const double rpm = lo + i * step;
        const double r = rated != 0 ? rpm / rated : 0.0;
        // The curve r + r^2 - r^3 equals 1 with zero slope at r = 1, so the peak is MaxPower at
        // rated speed. At the ends, r = 0.25 and 1.25, it gives about 0.30 and 0.86 of it.
        PerformanceCurvePoints[static_cast<std::size_t>(i)] = {
            static_cast<float>(rpm), static_cast<float>(motor.MaxPower * (r + r * r - r * r * r))};
    }
}

bool ResampleCurve16(int n, const double* rpm, const double* power)
{
    if (n < 2 || rpm == nullptr || power == nullptr) return false;
    std::vector<double> x(rpm, rpm + n);
    std::vector<double> y(power, power + n);
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Sorting an index list keeps each power with its speed, whatever order the points arrive in.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return x[a] < x[b]; });
    std::vector<double> xs(x.size()), ys(y.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        xs[i] = x[static_cast<std::size_t>(order[i])];
        ys[i] = y[static_cast<std::size_t>(order[i])];
    }
    const double step = (xs.back() - xs.front()) / 15.0;
    std::vector<double> at(16);
    for (int i = 0; i < 16; ++i) at[static_cast<std::size_t>(i)] = xs.front() + i * step;
    std::vector<double> out;
    // The motor is written only after the spline has succeeded, so a failure leaves its curve as
    // it was.
    if (!platform::SplineInterpolateAt(xs, ys, at, out) || out.size() != 16) return false;
    records::MotorRecord& motor = records::CurrentMotor;
    for (int i = 0; i < 16; ++i)
        motor.CurvePower[static_cast<std::size_t>(i)] = static_cast<float>(out[static_cast<std::size_t>(i)]);
    motor.CurveStartRpm = static_cast<float>(at.front());
    // Only the start and the step are stored, not the 16 speeds; BalanceRpmByEfficiency rebuilds
    // the axis from them.
    motor.CurveRpmStep = static_cast<float>((at.back() - at.front()) / 15.0);
    return true;
}

double EfficiencyFromThrustLoading(SolverContext& ctx, double thrustLoading, double pitch,
                                   double diameter)
{
    const records::PropRecord& prop = ctx.PropBuffer;
    if (diameter == 0) return 0;
    const double r = prop.P * pitch / diameter;
    const double w = (prop.C4 * r + prop.C3) * thrustLoading;
    // A base of zero or less is stopped here because the fractional power below may not exist for
    // it. C0 to C4 enter differently than in the slip formulas, so coefficients fitted to one form
    // do not suit the other.
    if (w <= 0) return 0;
    return (prop.C2 * r + prop.C1) * std::pow(w, prop.C0) / (1.0 + w);
}

double OpenWaterFromCoefficients(double advanceRatio, double pitchRatio,
                                 const std::array<double, 6>& first,
                                 const std::array<double, 6>& second)
{
    const double den = Regression(second, advanceRatio, pitchRatio);
    if (den == 0) return 0;
    // The second polynomial is used as it stands, without the factor 0.1 of OpenWaterEfficiency,
    // so its coefficients must give the torque coefficient itself.
    return Regression(first, advanceRatio, pitchRatio) / den * advanceRatio / (2.0 * kPi);
}

double ThrustLoadingFromAdvance(SolverContext& ctx, double a, double b)
{
    const double t = ctx.PropBuffer.P * b;
    if (t == 0) return 0;
    // The slip is the shortfall of a against the effective pitch ratio t: a = 0.8 and t = 1 give
    // 0.2. With a equal to t the loading is 0, and at a = 0 it is 1e8.
    return ThrustLoadingFromSlip(ctx, 1.0 - a / t, t);
}

// Finds the crank speed at which the efficiency from full motor power and the required thrust
// equals the efficiency expected from the thrust loading. It returns rpm at the crank, or 0 when
// an input rules out a solution.
double BalanceRpmByEfficiency(SolverContext& ctx, double thrust, double speed, int count,
                              double discArea, double angle)
{
    const records::MotorRecord& motor = ctx.CurrentMotor;
    const records::PropRecord& prop = ctx.PropBuffer;
    const double rho = ctx.Environment.Water.Density;
    const double d = prop.Diameter;
    if (count < 1 || discArea <= 0 || speed <= 0 || rho <= 0 || d <= 0 || motor.GearRatio == 0 ||
        motor.RatedRpm <= 0)
        return 0;
    const double perProp = thrust / count;
    const double k = perProp / (0.5 * rho * speed * speed * discArea);
    const double target = EfficiencyFromThrustLoading(ctx, k, prop.Pitch, d);
    std::array<float, 16> rpmAxis{};
    for (int i = 0; i < 16; ++i)
        rpmAxis[static_cast<std::size_t>(i)] = motor.CurveStartRpm + i * motor.CurveRpmStep;
    // With gear ratio 2, 6000 crank rpm become 50 shaft revolutions per second.
    const double toShaft = 1.0 / (60.0 * motor.GearRatio);  // crank rpm to shaft rev/s
    // Open-water efficiency at shaft revolutions n (1/s), minus the target.
    auto mismatch = [&](double n) {
        const double crankRpm = n / toShaft;
        const double power = QuadLookup(16, rpmAxis.data(), motor.CurvePower.data(), crankRpm) *
                             ctx.PowerFactor * 736.0;  // W
        const double torque = power / (2 * kPi * n);
        // The disc area stands in both coefficients and cancels in k1 / k2, so the quotient is
        // thrust times diameter over torque.
        const double k1 = perProp / (rho * n * n * d * d * discArea);
        const double k2 = torque / (rho * n * n * d * d * d * discArea);
        const double j = speed * CosDeg(angle) / (n * d);
        return (k2 != 0 ? k1 / k2 * j / (2 * kPi) : 0.0) - target;
    };
    // The search covers 20 % to 120 % of rated speed.
    double lo = 0.2 * motor.RatedRpm * toShaft;
    double hi = 1.2 * motor.RatedRpm * toShaft;
    double fLo = mismatch(lo);
    double n = (lo + hi) / 2;
    for (int step = 0; step < 10000; ++step) {
        n = (lo + hi) / 2;
        const double f = mismatch(n);
        // The tolerance is relative to the target, so a zero target is tested first to avoid
        // dividing by it; the search then ends at the first midpoint.
        if (target == 0 || std::fabs(f / target) < 1e-4) break;
        // Bisection by sign: the half whose ends still differ in sign is kept. If the sign never
        // changes, lo climbs and the result approaches the upper end of the range.
        if ((f < 0) == (fLo < 0)) {
            lo = n;
            fLo = f;
        } else {
            hi = n;
        }
        if (hi - lo <= 0) break;
    }
    return n / toShaft;
}

// ---- The same routines on the program-wide state

void SpeedGrid()
{
    // This overload changes the program-wide options and solver state. The overloads after it only
    // read the context.
    SpeedGrid(ProgramContext());
}

double PorpoisingLimit(double deadrise, double liftCoefficient)
{
    return PorpoisingLimit(ProgramContext(), deadrise, liftCoefficient);
}

double SlipFromThrustLoading(double thrustLoading, double effectivePitchRatio)
{
    return SlipFromThrustLoading(ProgramContext(), thrustLoading, effectivePitchRatio);
}

double ThrustLoadingFromSlip(double slip, double effectivePitchRatio)
{
    return ThrustLoadingFromSlip(ProgramContext(), slip, effectivePitchRatio);
}

double PropEfficiencyFromSlip(double slip, double pitchRatio)
{
    return PropEfficiencyFromSlip(ProgramContext(), slip, pitchRatio);
}

double OpenWaterEfficiency(double advanceRatio, double pitchRatio, double& kt, double& kq10)
{
    // Here and in the overloads around it the propeller is whatever the program-wide PropBuffer
    // holds at the time of the call.
    return OpenWaterEfficiency(ProgramContext(), advanceRatio, pitchRatio, kt, kq10);
}

double EfficiencyFromThrustLoading(double thrustLoading, double pitch, double diameter)
{
    return EfficiencyFromThrustLoading(ProgramContext(), thrustLoading, pitch, diameter);
}

double ThrustLoadingFromAdvance(double a, double b)
{
    return ThrustLoadingFromAdvance(ProgramContext(), a, b);
}

double BalanceRpmByEfficiency(double thrust, double speed, int count, double discArea, double angle)
{
    return BalanceRpmByEfficiency(ProgramContext(), thrust, speed, count, discArea, angle);
}

}  // namespace solvers
