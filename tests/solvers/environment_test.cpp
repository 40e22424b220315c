/*
 * Checks the water, air, propeller, speed range, design hull and motor curve functions against
 * tabulated values, formulas written out again in the tests and results worked by hand. The
 * simpler functions take arguments and answer by return value or reference. Larger ones, such as
 * SpeedGrid and OptimalHullForSpeed, read global records and options and write results back to
 * globals, so a test fills those first, makes the call and then reads them. CalcOptions holds
 * speeds in km/h, SolverState and ResistanceTable in m/s, hence the factor 3.6 in the checks.
 */
#include "solvers/environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "records/state.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace solvers {
namespace {

// Adds no set-up or reset, so whatever a test writes to the globals is still there for a later
// test in the same process. A new test should set the inputs it depends on itself.
class EnvironmentTest : public ::testing::Test {};

TEST_F(EnvironmentTest, WaterPropertiesAtTableTemperaturesAreTheTableValues)
{
    float density = 0, viscosity = 0, vapour = 0;
    WaterProperties(20, false, density, viscosity, vapour);
    EXPECT_FLOAT_EQ(density, 997.3f);
    EXPECT_FLOAT_EQ(viscosity, 1.01e-6f);
    EXPECT_FLOAT_EQ(vapour, 2335.0f);
    // The sea flag changes density and viscosity, while the vapour pressure expected at 20 degrees
    // stays the same.
    WaterProperties(20, true, density, viscosity, vapour);
    EXPECT_FLOAT_EQ(density, 1025.0f);
    EXPECT_FLOAT_EQ(viscosity, 1.06e-6f);
    EXPECT_FLOAT_EQ(vapour, 2335.0f);
    WaterProperties(40, false, density, viscosity, vapour);
    EXPECT_FLOAT_EQ(density, 991.5f);
}

TEST_F(EnvironmentTest, WaterPropertiesBetweenAndBeyondTheTable)
{
    float density = 0, viscosity = 0, vapour = 0;
    WaterProperties(15, false, density, viscosity, vapour);
    // The cubic through the four fresh-water points, and the vapour table.
    EXPECT_GT(density, 997.3f);
    EXPECT_LT(density, 999.3f);
    EXPECT_NEAR(vapour, 1707.0f, 1e-2);
    // Outside the table no values are pinned; the outputs must just be finite, because a NaN
    // density would spread into each formula that divides by it.
    WaterProperties(-5, true, density, viscosity, vapour);
    EXPECT_TRUE(std::isfinite(density) && std::isfinite(viscosity) && std::isfinite(vapour));
}

TEST_F(EnvironmentTest, StandardAirGivesPowerFactorOne)
{
    float density = 0, factor = 0;
    // This is the reference state of the power factor, so the factor is held to 1e-6 while the
    // density gets a wider band.
    AirProperties(20, 50, 760, density, factor);
    EXPECT_NEAR(factor, 1.0f, 1e-6);
    EXPECT_NEAR(density, 1.199, 0.005);
    // Thinner, warmer air gives the motor less power.
    AirProperties(35, 80, 730, density, factor);
    EXPECT_LT(factor, 1.0f);
    EXPECT_GT(factor, 0.8f);
}

TEST_F(EnvironmentTest, PlaningSpeedFormulas)
{
    // (2.348 + 0.826 ln 3) sqrt(9.81 (2)^0.3333333)
    const double v = MinPlaningSpeed(1994.6, 6.0, 2.0, 997.3);
    // The mass gives a round displaced volume, 1994.6 / 997.3 = 2, and length over beam is 6 / 2 =
    // 3, which is where the 2 and the ln 3 come from.
    EXPECT_NEAR(v, (2.348 + 0.826 * std::log(3.0)) * std::sqrt(9.81 * std::pow(2.0, 0.3333333)), 1e-6);
    // With 1000 kg in water of 1000 kg/m3 the volume is 1, so its cube root drops out and v /
    // sqrt(g) remains.
    EXPECT_NEAR(VolumeFroude(10, 1000, 1000), 10 / std::sqrt(9.81), 1e-12);
    EXPECT_EQ(MinPlaningSpeed(1000, 5, 0, 1000), 0.0);  // no beam: no speed, no NaN
    EXPECT_EQ(VolumeFroude(10, 0, 1000), 0.0);
}

struct PorpoisingCase {
    double deadrise;
    double x;  // sqrt(lift coefficient / 2)
    double expected;
};

TEST_F(EnvironmentTest, PorpoisingLimitCellsRowsAndColumns)
{
    // Lagrange form: each term equals its own y at its own x and is zero at the other two. For the
    // deadrise-20 case at 0.21 the weights are -0.125, 0.75 and 0.375, giving 6.1625, where a
    // straight line between 5.75 and 6.57 would give 6.16.
    auto parabola = [](double x1, double y1, double x2, double y2, double x3, double y3, double x) {
        return y1 * (x - x2) * (x - x3) / ((x1 - x2) * (x1 - x3)) +
               y2 * (x - x1) * (x - x3) / ((x2 - x1) * (x2 - x3)) +
               y3 * (x - x1) * (x - x2) / ((x3 - x1) * (x3 - x2));
    };
    // The cases tell the rules apart. Between table deadrises the four cell corners are blended
    // linearly, so a cell centre is their mean. On a table deadrise a parabola runs along X.
    // Outside the X range the nearest row is used: 0.10 reads row 0.12 and 0.35 reads row 0.30.
    // Beyond 20 degrees the line from 10 to 20 is extended, so 25 gives 3.14 + 0.68 / 2 = 3.48.
    const PorpoisingCase cases[] = {
        {10, 0.20, 4.92},                                             // a table point
        {5, 0.12, (0.75 + 2.46) / 2},                                 // X = 0.12 lies in the first cell
        {15, 0.21, (4.92 + 5.75 + 5.75 + 6.57) / 4},                  // cell centre
        {20, 0.21, parabola(0.18, 4.91, 0.20, 5.75, 0.22, 6.57, 0.21)},  // deadrise-20 column
        {25, 0.10, 3.14 + (3.14 - 2.46) * 0.5},                       // row 0.12, beyond 20 deg
        {10, 0.35, 9.67},                                             // row 0.30 at a table deadrise
    };
    for (const PorpoisingCase& c : cases) {
        const double lift = 2 * c.x * c.x;
        EXPECT_NEAR(PorpoisingLimit(c.deadrise, lift), c.expected, 1e-9)
            << "deadrise " << c.deadrise << ", X " << c.x;
    }
    // Deadrise 10 with lift 0.08 is the first case again, X = sqrt(0.08 / 2) = 0.20, which gave
    // 4.92. The switch alone therefore turns the result into 1e8, a limit too high to matter.
    CalcOptions.PorpoisingOn = false;
    EXPECT_EQ(PorpoisingLimit(10, 0.08), 1e8);
}

TEST_F(EnvironmentTest, RoundToNiceStep)
{
    // The step grows with the value: 9.4 is rounded by 1, 12.5 by 5, 150 by 20 and 226 by 50 (4.52
    // steps become 5, so 250). Halves go up, as 12.5 is 2.5 steps of 5 and gives 15, and 150 is
    // 7.5 steps of 20 and gives 160.
    const std::pair<double, int> cases[] = {{9.4, 9}, {12.5, 15}, {40, 40}, {201, 200}, {226, 250},
                                            {100, 100}, {150, 160}, {9.5, 10}};
    for (const auto& [value, expected] : cases) EXPECT_EQ(RoundToNiceStep(value), expected) << value;
}

TEST_F(EnvironmentTest, TypicalPropDiameterInchesFromMaximumPower)
{
    EXPECT_NEAR(TypicalPropDiameter(150.0), 0.3615, 5e-5);
    // The formula works in inches, 5.02 log10(power) + 3.31, and the result is returned in metres.
    // 100 has logarithm 2, so 13.35 inches is expected.
    EXPECT_NEAR(TypicalPropDiameter(100.0) / 0.0254, 5.02 * 2 + 3.31, 1e-9);
    // No power entered counts as 1 hp: 3.31 inches, finite.
    EXPECT_NEAR(TypicalPropDiameter(0.0), 3.31 * 0.0254, 1e-12);
    // A negative power has no logarithm, so it falls back to the same 1 hp as zero.
    EXPECT_NEAR(TypicalPropDiameter(-20.0), 3.31 * 0.0254, 1e-12);
}

TEST_F(EnvironmentTest, PowerRangeFromDiameter)
{
    int lo = 0, hi = 0;
    // A 13-inch propeller.
    const double p = PowerRangeFromDiameter(13 * 0.0254, lo, hi);
    // The return value is the unrounded power; the rounded limits, about two thirds and four
    // thirds of it, come back through lo and hi.
    EXPECT_NEAR(p, 85.247, 0.001);
    EXPECT_EQ(lo, 60);   // 56.7 to a step of 10
    EXPECT_EQ(hi, 120);  // 113.6 to a step of 20
}

TEST_F(EnvironmentTest, DrivePositionsAreSymmetric)
{
    std::vector<double> y;
    DrivePositions(1, 0.6, y);
    EXPECT_EQ(y, (std::vector<double>{0}));
    // An even count has no drive on the centre line: pairs sit at half a spacing, then one and a
    // half. The order is part of the contract, with the positive side first for even counts and
    // the negative side first for odd ones.
    DrivePositions(2, 0.6, y);
    EXPECT_EQ(y, (std::vector<double>{0.3, -0.3}));
    DrivePositions(3, 0.6, y);
    EXPECT_EQ(y, (std::vector<double>{0, -0.6, 0.6}));
    DrivePositions(4, 0.6, y);
    ASSERT_EQ(y.size(), 4u);
    EXPECT_DOUBLE_EQ(y[2], 0.9);
    EXPECT_DOUBLE_EQ(y[3], -0.9);
    // The vector still holds the four positions of the previous call, so this also shows that old
    // contents are dropped.
    DrivePositions(0, 0.6, y);
    EXPECT_TRUE(y.empty());
}

TEST_F(EnvironmentTest, PropSlip)
{
    // Standing still is full slip by the formula itself, 1 - 0 / 10. Zero rpm or a zero gear ratio
    // would mean dividing by zero, and those return the same 1.
    EXPECT_EQ(PropSlip(0.4, 0, 3000, 2), 1.0);
    EXPECT_EQ(PropSlip(0.4, 30, 0, 2), 1.0);
    // 3000 rpm through 2:1 at 0.4 m pitch advances 10 m/s; 27 km/h is 7.5 m/s.
    EXPECT_NEAR(PropSlip(0.4, 27, 3000, 2), 0.25, 1e-12);
    EXPECT_EQ(PropSlip(0.4, 27, 3000, 0), 1.0);
}

TEST_F(EnvironmentTest, SlipAndThrustLoadingAreInverse)
{
    // The slip functions read their coefficients from PropBuffer instead of taking them as
    // arguments. With C2 at zero the quadratic in q reduces to 0.1 q + 1.
    records::PropBuffer.C4 = 0.9f;
    records::PropBuffer.C3 = 0.5f;
    records::PropBuffer.C2 = 0.0f;
    records::PropBuffer.C1 = 0.1f;
    records::PropBuffer.C0 = 1.0f;
    const double s = SlipFromThrustLoading(0.7, 1.1);
    EXPECT_GT(s, 0);
    EXPECT_LT(s, 1);
    // The round trip is checked in place of a known slip, so an error made consistently in both
    // directions would not show here.
    EXPECT_NEAR(ThrustLoadingFromSlip(s, 1.1), 0.7, 1e-9);
    EXPECT_EQ(ThrustLoadingFromSlip(0.2, 1.1) > 0, true);
    // Slip 1 means no advance, where a loading referred to speed squared would grow without bound.
    // This end and a negative loading must still give finite numbers.
    EXPECT_TRUE(std::isfinite(ThrustLoadingFromSlip(1.0, 1.1)));
    EXPECT_TRUE(std::isfinite(SlipFromThrustLoading(-1, 1.1)));
    // s (1 - s) / (1 - C3 (1 - s)) (C2 q^2 + C1 q + C0)
    EXPECT_NEAR(PropEfficiencyFromSlip(0.2, 1.0), 0.2 * 0.8 / (1 - 0.5 * 0.8) * 1.1, 1e-6);
}

TEST_F(EnvironmentTest, OpenWaterEfficiencyTakesTheSurfacePiercingSetByBlades)
{
    records::PropBuffer.SurfacePiercing = true;
    records::PropBuffer.Blades = 4;
    double kt = 0, kq = 0;
    const double eta4 = OpenWaterEfficiency(0.8, 1.2, kt, kq);
    const auto& s1 = SurfacePiercingCoefficients[0];
    const double j = 0.8, q = 1.2;
    const double kt1 = s1.Thrust[0] * j + s1.Thrust[1] * q + s1.Thrust[2] * j * q + s1.Thrust[3] * j * j +
                       s1.Thrust[4] * q * q + s1.Thrust[5];
    EXPECT_NEAR(kt, kt1, 1e-12);
    // The factor 0.1 shows that kq comes back as ten times the torque coefficient. Pi must be
    // 3.14159 here, since the full value would shift the result by nearly 1e-6 of itself, far
    // beyond the tolerance.
    EXPECT_NEAR(eta4, kt / (0.1 * kq) * j / (2 * 3.14159), 1e-12);
    records::PropBuffer.Blades = 5;
    double kt5 = 0, kq5 = 0;
    OpenWaterEfficiency(0.8, 1.2, kt5, kq5);
    EXPECT_NE(kt5, kt);
    // A propeller without regressions has no efficiency, not a NaN.
    records::PropBuffer.SurfacePiercing = false;
    EXPECT_EQ(OpenWaterEfficiency(0.8, 1.2, kt, kq), 0.0);
}

TEST_F(EnvironmentTest, BalanceByEfficiencyStaysInTheRpmRange)
{
    // The 16 curve points run from 1000 to 1000 + 15 x 350 = 6250 rpm, so they end below the upper
    // search limit of 1.2 x 5400 = 6480 rpm.
    records::MotorRecord& m = records::CurrentMotor;
    m.RatedRpm = 5400;
    m.GearRatio = 1.85f;
    m.CurveStartRpm = 1000;
    m.CurveRpmStep = 350;
    m.CurvePower = {8.5f, 11.9f, 15.3f, 18.8f, 22.2f, 25.5f, 28.6f, 31.5f,
                    34.0f, 36.2f, 38.0f, 39.2f, 39.9f, 39.9f, 39.3f, 37.9f};
    records::PropRecord& p = records::PropBuffer;
    p.Diameter = 0.3365f;
    p.Pitch = 0.4318f;
    p.P = 1.01f;
    p.C0 = 1.0f;
    p.C1 = 0.1f;
    p.C2 = 0.0f;
    p.C3 = 0.9f;
    p.C4 = 1.0f;
    const double area = 3.14159 * 0.3365 * 0.3365 / 4;
    const double rpm = BalanceRpmByEfficiency(1200, 10, 1, area, 3);
    EXPECT_TRUE(std::isfinite(rpm));
    EXPECT_GE(rpm, 0.2 * 5400 - 1e-6);
    EXPECT_LE(rpm, 1.2 * 5400 + 1e-6);
    // A zero second or third argument leaves nothing to balance. The answer 0 lies outside the
    // 1080 to 6480 rpm range, so it cannot be confused with a balance point.
    EXPECT_EQ(BalanceRpmByEfficiency(1200, 0, 1, area, 3), 0.0);
    EXPECT_EQ(BalanceRpmByEfficiency(1200, 10, 0, area, 3), 0.0);
}

TEST_F(EnvironmentTest, SpeedGridCapsTheTopSpeedAtTheBeamFroudeLimit)
{
    records::CurrentHull.HullCount = 1;
    records::CurrentHull.BottomBeam = 2.0f;
    records::CurrentHull.ChineLength = 6.0f;
    SolverState.BoatMass = 2000;
    SolverState.PayloadIndex = 1;
    CalcOptions.SpeedCount = 100;
    CalcOptions.SpeedMinDivisor = 2;
    ResistanceTable.Allocate(100, 1, 2);

    const double vmin = MinPlaningSpeed(2000, 6.0, 2.0, Environment.Water.Density);
    // Multiplied by the model's limit this is the cap: 4.208 x 7 = 29.5 m/s or 4.208 x 10 = 42.1
    // m/s. With vmin near 11.45 m/s a factor of 4 asks for 45.8 and is capped under both models,
    // while a factor of 2 asks for 22.9 and is not.
    const double froudeSpeed = std::sqrt(9.81 * 2.0) * 0.95;  // per unit beam Froude number

    struct Case {
        std::uint8_t model;
        int factor;
        double expectedMaxKmh;
    };
    const Case cases[] = {
        {DragModelRuz, 4, froudeSpeed * 7 * 3.6},        // capped, RUZ limit 7
        {DragModelSavitsky, 4, froudeSpeed * 10 * 3.6},  // capped, Savitsky limit 10
        {DragModelSavitsky, 2, vmin * 3.6 * 2},          // below the limit: the factor
    };
    for (const Case& c : cases) {
        CalcOptions.DragModel = c.model;
        CalcOptions.SpeedMaxFactor = c.factor;
        SpeedGrid();
        EXPECT_NEAR(CalcOptions.SpeedMaxKmh, c.expectedMaxKmh, 1e-3 * c.expectedMaxKmh);
        // The cap acts on the top speed; the lower end stays vmin over the divisor in all three
        // cases.
        EXPECT_NEAR(CalcOptions.SpeedMinKmh, vmin * 3.6 / 2, 1e-4);
        // Table indices start at 1, in the order speed point, payload, propeller, so points 1 and
        // 100 are the two ends of the grid.
        EXPECT_NEAR(ResistanceTable(1, 1, 1).Speed, CalcOptions.SpeedMinKmh / 3.6, 1e-4);
        EXPECT_NEAR(ResistanceTable(100, 1, 1).Speed, CalcOptions.SpeedMaxKmh / 3.6, 1e-3);
        EXPECT_FLOAT_EQ(SolverState.Vmax, static_cast<float>(CalcOptions.SpeedMaxKmh / 3.6));
    }
    EXPECT_FLOAT_EQ(SolverState.BeamSquared, 4.0f);
    EXPECT_FLOAT_EQ(SolverState.LengthBeamRatio, 3.0f);
    // Only the first prop column is written.
    EXPECT_EQ(ResistanceTable(50, 1, 2).Speed, 0.0f);
}

TEST_F(EnvironmentTest, SpeedGridPlanesEachHullButTakesTheFroudeNumberOfTheWholeBoat)
{
    records::CurrentHull.HullCount = 2;
    records::CurrentHull.BottomBeam = 1.2f;
    records::CurrentHull.ChineLength = 5.0f;
    SolverState.BoatMass = 3000;
    CalcOptions.SpeedMinDivisor = 2;
    CalcOptions.SpeedMaxFactor = 2;
    SpeedGrid();
    const double rho = Environment.Water.Density;
    EXPECT_FLOAT_EQ(SolverState.MassPerHull, 1500.0f);
    const double vmin = MinPlaningSpeed(1500, 5.0, 1.2, rho);
    EXPECT_NEAR(SolverState.Vmin, vmin, 1e-5);
    EXPECT_NEAR(CalcOptions.SpeedMinKmh, vmin * 3.6 / 2, 1e-4);
    // The whole 3000 kg goes in here, unlike the 1500 kg per hull used for the planing speed
    // above.
    EXPECT_NEAR(SolverState.VolumeFroudeNumber, VolumeFroude(SolverState.Vmax, 3000, rho), 1e-5);
    // Worked by hand for fresh water at 20 degrees (997.3 kg/m3), 100
    // points: each hull planes from
    //   vmin = (2.348 + 0.826 ln(5 / 1.2)) sqrt(9.81 (1500 / 997.3)^(1/3))
    //        = 3.526798 x sqrt(9.81 x 1.145746) = 11.82386 m/s = 42.5659 km/h,
    // so the grid runs from 42.5659 / 2 = 21.2830 km/h to 2 x 42.5659 =
    // 85.1318 km/h (below the Froude limit 0.95 x 10 sqrt(9.81 x 1.2) x 3.6 =
    // 117.34 km/h) in steps of (85.1318 - 21.2830) / 3.6 / 99 = 0.179149 m/s.
    // The whole boat's 3000 kg would give steps of 0.201088 m/s.
    ASSERT_EQ(CalcOptions.SpeedCount, 100);
    // Confirms the density the hand calculation assumes, so that other water in the globals shows
    // up here and not as a puzzling speed error.
    EXPECT_NEAR(rho, 997.3, 1e-3);
    EXPECT_NEAR(CalcOptions.SpeedMinKmh, 21.2830, 1e-3);
    EXPECT_NEAR(CalcOptions.SpeedMaxKmh, 85.1318, 1e-3);
    // Using the whole mass would raise vmin, and with it both ends and the step, by the sixth root
    // of 2, or 1.1225. The tolerance is far finer than that difference.
    EXPECT_NEAR(SolverState.SpeedStep, 0.179149, 2e-6);
}

// The range and the step do not depend on the table: a payload the table
// does not hold, or no table at all, gets the range a payload in the table
// gets, and nothing is written into the table.
TEST_F(EnvironmentTest, SpeedGridWithoutTableStillSetsTheRange)
{
    records::CurrentHull.HullCount = 1;
    records::CurrentHull.BottomBeam = 2.0f;
    records::CurrentHull.ChineLength = 6.0f;
    SolverState.BoatMass = 2000;
    CalcOptions.SpeedCount = 50;
    CalcOptions.SpeedMinDivisor = 2;
    CalcOptions.SpeedMaxFactor = 2;
    ResistanceTable.Allocate(50, 2, 2);
    // This run, with a payload the table holds, supplies the reference values for the cases below.
    SolverState.PayloadIndex = 1;
    SpeedGrid();
    const float minKmh = CalcOptions.SpeedMinKmh, maxKmh = CalcOptions.SpeedMaxKmh;
    const float step = SolverState.SpeedStep, vmax = SolverState.Vmax;
    // Twice vmin lies below the beam Froude limit (0.95 x 10 sqrt(9.81 x 2) =
    // 42.08 m/s), so the factor sets the top.
    const double vmin = MinPlaningSpeed(2000, 6.0, 2.0, Environment.Water.Density);
    ASSERT_NEAR(minKmh, vmin * 3.6 / 2, 1e-4);
    ASSERT_NEAR(maxKmh, vmin * 3.6 * 2, 1e-3);
    // 50 points span 49 intervals.
    ASSERT_NEAR(step, (maxKmh - minKmh) / 3.6 / 49, 1e-6);

    struct Case {
        const char* name;
        int payload;
        bool table;
    };
    const Case cases[] = {
        {"payload past the table", 3, true},
        {"payload 0", 0, true},
        {"no table", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference run wrote speeds for payload 1, so the table is allocated afresh to start
        // from zeros; otherwise the check for untouched cells would fail.
        if (c.table)
            ResistanceTable.Allocate(50, 2, 2);
        else
            ResistanceTable.Release();
        // Cleared so that results left from the previous run cannot pass for new ones.
        CalcOptions.SpeedMinKmh = CalcOptions.SpeedMaxKmh = 0;
        SolverState.SpeedStep = SolverState.Vmax = 0;
        SolverState.PayloadIndex = c.payload;
        SpeedGrid();
        // Exact comparison is right here: the same inputs must go through the same arithmetic
        // whatever the table holds.
        EXPECT_EQ(CalcOptions.SpeedMinKmh, minKmh);
        EXPECT_EQ(CalcOptions.SpeedMaxKmh, maxKmh);
        EXPECT_EQ(SolverState.SpeedStep, step);
        EXPECT_EQ(SolverState.Vmax, vmax);
        if (!c.table) {
            // SpeedGrid must not allocate a table itself, and without one there are no cells to go
            // through.
            EXPECT_TRUE(ResistanceTable.Empty());
            continue;
        }
        for (int i = 1; i <= 2; ++i)
            for (int p = 1; p <= 2; ++p)
                for (int k = 1; k <= 50; ++k)
                    ASSERT_EQ(ResistanceTable(k, i, p).Speed, 0.0f) << k << ", " << i << ", " << p;
    }
}

// The Froude number a design speed is judged by is the one the optimum hull
// reads its table at, and the table's ends are within it.
TEST_F(EnvironmentTest, TheDesignFroudeNumberIsWhereTheOptimumHullReadsItsTable)
{
    records::CurrentHull.Length = 4.5f;
    records::CurrentHull.ChineLength = 3.85f;
    SolverState.BoatMass = 760;
    // For 760 kg in fresh water these speeds give volume Froude numbers of about 2.40, 3.71 and
    // 4.49, so the outer two lie just inside the ends of the table.
    for (const float knots : {13.98f, 21.6f, 26.13f}) {
        SCOPED_TRACE(knots);
        DesignSpeed = knots;
        const double froude = DesignVolumeFroude();
        OptimalHullForSpeed();
        // The state keeps a float, so the double is narrowed the same way before the exact
        // comparison.
        EXPECT_EQ(SolverState.VolumeFroudeNumber, static_cast<float>(froude));
    }
    EXPECT_TRUE(WithinHullProportionTable(2.4));
    EXPECT_TRUE(WithinHullProportionTable(4.5));
    // The neighbouring doubles just outside are refused, which pins both ends as inclusive with no
    // tolerance.
    EXPECT_FALSE(WithinHullProportionTable(std::nextafter(2.4, 0.0)));
    EXPECT_FALSE(WithinHullProportionTable(std::nextafter(4.5, 5.0)));
}

TEST_F(EnvironmentTest, OptimalHullLeavesTheProjectWaterAlone)
{
    // Warm sea water, chosen to differ from the fresh 15 degree default in each field, so that any
    // mix-up of the two shows.
    Environment.ProjectWater = {1023.0f, 25, true, 0.95e-6f, 3169.0f};
    Environment.Water = Environment.ProjectWater;
    records::CurrentHull.Length = 7.0f;
    records::CurrentHull.ChineLength = 5.6f;  // ratio 1.25
    records::CurrentHull.Beam = 2.4f;
    SolverState.BoatMass = 2500;
    DesignSpeed = 30;  // knots

    OptimalHullForSpeed();

    EXPECT_EQ(Environment.ProjectWater.Density, 1023.0f);
    EXPECT_EQ(Environment.ProjectWater.Temperature, 25);
    EXPECT_TRUE(Environment.ProjectWater.Sea);
    // The working water must be the project's again after the call, although the design beam is
    // computed with the default water.
    EXPECT_EQ(Environment.Water.Density, 1023.0f);
    EXPECT_EQ(DefaultWater.Temperature, 15);

    const records::HullRecord& h = records::CurrentHull;
    // The chine length is redesigned and the overall length follows it, keeping the ratio 7.0 /
    // 5.6 the hull had before.
    EXPECT_NEAR(h.Length / h.ChineLength, 1.25, 1e-5);
    EXPECT_NEAR(h.ChineLength / h.BottomBeam, SolverState.DesignLengthBeam, 1e-5);
    EXPECT_NEAR(h.Lcg / h.ChineLength, SolverState.DesignLcgLength, 1e-5);
    EXPECT_EQ(h.Beam, 2.4f);
    // The beam from the fresh default water at 15 deg C.
    float rho = 0, nu = 0, pv = 0;
    WaterProperties(15, false, rho, nu, pv);
    // The beam solves mass = density x BeamFactor x beam cubed. Using the project's 1023 would
    // make it nearly 1 percent smaller, well outside the tolerance.
    EXPECT_NEAR(h.BottomBeam, std::cbrt(2500 / (rho * SolverState.BeamFactor)), 1e-5);
    EXPECT_NEAR(SolverState.Vmax, 30 * 1852 / 3600.0, 1e-5);
    EXPECT_GT(h.MeanDeadrise, 13.0f);
    EXPECT_LT(h.MeanDeadrise, 17.0f);
}

TEST_F(EnvironmentTest, DefaultPowerCurve)
{
    records::CurrentMotor.RatedRpm = 5000;
    records::CurrentMotor.MaxPower = 100;
    DefaultPowerCurve();
    ASSERT_EQ(MotorCurvePoints, 16);
    ASSERT_EQ(PerformanceCurvePoints.size(), 16u);
    // The 16 points run evenly from a quarter to one and a quarter of the rated rpm.
    EXPECT_FLOAT_EQ(PerformanceCurvePoints.front().Rpm, 1250.0f);
    EXPECT_FLOAT_EQ(PerformanceCurvePoints.back().Rpm, 6250.0f);
    const double r = 0.25;
    // At r = 0.25 this is 100 x (0.25 + 0.0625 - 0.015625) = 29.6875; at the rated rpm, r = 1, the
    // polynomial gives exactly the maximum power.
    EXPECT_NEAR(PerformanceCurvePoints.front().Power, 100 * (r + r * r - r * r * r), 1e-4);
}

TEST_F(EnvironmentTest, ResampleCurve16SortsAndRefusesDuplicates)
{
    // Points of a straight line given out of order.
    const double rpm[] = {4000, 1000, 2500, 5500};
    // Power is rpm / 100 throughout, so after sorting, the 16 points are (5500 - 1000) / 15 = 300
    // rpm apart and rise by 3 from 10 to 55.
    const double power[] = {40, 10, 25, 55};
    ASSERT_TRUE(ResampleCurve16(4, rpm, power));
    const records::MotorRecord& m = records::CurrentMotor;
    EXPECT_FLOAT_EQ(m.CurveStartRpm, 1000.0f);
    EXPECT_FLOAT_EQ(m.CurveRpmStep, 300.0f);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.CurvePower[static_cast<std::size_t>(i)], 10 + 3 * i, 1e-3);

    const double dupRpm[] = {1000, 2000, 2000};
    const double dupPower[] = {1, 2, 3};
    // Two powers at 2000 rpm leave an interval of zero width, through which no curve can be drawn.
    // The caller must check the result, because a refusal leaves the motor's previous curve in
    // place.
    EXPECT_FALSE(ResampleCurve16(3, dupRpm, dupPower));
    EXPECT_FLOAT_EQ(records::CurrentMotor.CurveStartRpm, 1000.0f);  // unchanged
    // A single point spans no rpm range to divide into 15 steps.
    EXPECT_FALSE(ResampleCurve16(1, dupRpm, dupPower));
}

}  // namespace
}  // namespace solvers
