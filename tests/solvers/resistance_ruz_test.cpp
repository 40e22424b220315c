/*
 * Checks the Ruz resistance model on the demo runabout, from a whole speed point down to the table
 * lookups and the roughness allowance under it. The fixture fills the global solver state, Resist
 * reads it and writes trim, wetted area and drag parts back, and the tests compare these with hand
 * formulas or fixed values. The first argument of Resist is the number of the speed point, and it
 * matters: point 1 sets coefficients that later points reuse.
 */
#include "solvers/resistance_ruz.h"

#include <gtest/gtest.h>

#include <cmath>

#include "run_fixture.h"

using namespace solvers;

namespace {

double SinD(double d) { return std::sin(d * std::acos(-1.0) / 180); }
double CosD(double d) { return std::cos(d * std::acos(-1.0) / 180); }

class RuzTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The project set-up resets the whole solver state, so the settings below have to follow
        // it.
        runfixture::SetUpDemoProject({1});
        CalcOptions.DragModel = DragModelRuz;
        CalcOptions.QuietBatch = true;  // no window clearing in the unit tests
        SolverState.BoatMass = 600;
        SolverState.Xg = 1.5f;
        // Must match the hull buffer's beam: 1.52 m gives 2.3104 m2.
        SolverState.BeamSquared = records::HullBuffer.BottomBeam * records::HullBuffer.BottomBeam;
        DriveDisc[0].Depth = 0.2f;
        ProjectLeg.PlateArea = 0.03f;
    }
};

}  // namespace

TEST_F(RuzTest, ResistAgreesWithAHandComputationAtOneSpeed)
{
    const double V = 10;
    // Starts nonzero, so the check for 0 proves that Resist writes it.
    std::int8_t err = 5;
    Resist(1, static_cast<float>(V), err);
    EXPECT_EQ(err, 0);

    const auto& h = records::HullBuffer;
    const double B = h.BottomBeam, b = h.MeanDeadrise, g = 9.81;
    const double rho = 997.3, nu = 1.01e-6;
    const double q = 0.5 * rho * V * V;
    const double Ra = 0.8 * 1.25 * 0.5 * V * V * B * B;
    const double lbr = 1.5 / B;
    const double Cv = V / std::sqrt(g * B);
    const double CB = 600 * g / (q * B * B);
    std::int8_t e2 = 0;
    // The ratio comes from the solver's own table inverse, so this test checks the formulas around
    // it; the table has its own test below.
    const double lambda = BisectTableInverse(lbr, Cv, e2);
    const double plf = 0.7 * kPi * lambda / (1 + 1.4 * lambda) +
                       (lambda - 0.4) * lambda * lambda / ((lambda + 0.4) * Cv * Cv);
    const double tau0 = CB / plf;
    const double a = (1 - 0.29 * std::pow(SinD(b), 0.28)) / CosD(b);
    const double c = 1.35 * std::pow(SinD(b), 0.44);
    const double lambdaV = lambda * a * (1 + c * lbr / Cv);
    const double r = std::sqrt(CosD(b) * lambdaV);
    const double tau = tau0 + 0.15 * std::pow(SinD(b), 0.8) / std::pow(Cv, 0.3) * (1 - 0.17 * r) / r;
    // Weight times trim gives the pressure drag, so the trim of this model is in radians.
    const double pressure = 600 * g * tau;
    const double wetted = lambdaV * B * B;
    const double Re = lambdaV * B * V / nu;
    const double Rk = 4e-5 * V / nu;  // riveted metal
    // Rk is about 396 here, between 100, below which the allowance is zero, and the cap of 2000,
    // so the plain formula below applies.
    ASSERT_GT(Rk, 100);
    const double Cf = 0.455 / std::pow(std::log10(Re), 2.58);
    const double dCf = 0.0945 * std::pow(std::log10(Rk) - 1.96, 0.7) / std::pow(std::log10(Re), 2.58);
    const double friction = (Cf + dCf) * q * wetted;
    const double legs = q * (0.2 * 0.0861 * 1000) * 0.0001;
    const double drag = pressure + friction + legs + Ra;

    EXPECT_NEAR(SolverState.Trim, tau, 1e-6);
    EXPECT_NEAR(SolverState.WettedArea, wetted, 1e-5 * wetted);
    EXPECT_NEAR(SolverState.PressureDrag, pressure, 1e-5 * pressure);
    EXPECT_NEAR(SolverState.FrictionDrag, friction, 1e-5 * friction);
    EXPECT_NEAR(SolverState.AppendageDrag, legs, 1e-5 * legs);
    EXPECT_NEAR(SolverState.Drag, drag, 1e-5 * drag);
    EXPECT_NEAR(SolverState.DragPower, drag * V, 1e-5 * drag * V);
    EXPECT_FLOAT_EQ(SolverState.Xg, 1.5f);
    // With the optimum option off, the run copies Xg into the centre of gravity point.
    EXPECT_FLOAT_EQ(CgPoint.Frame.x, 1.5f);
}

TEST_F(RuzTest, DeadriseCoefficientsAreKeptFromTheFirstSpeedPoint)
{
    std::int8_t err = 0;
    Resist(1, 9.0f, err);
    const float firstTrim = SolverState.Trim;

    // The later points of the run use the coefficients of point 1 even when
    // the buffer's deadrise has changed meanwhile.
    records::HullBuffer.MeanDeadrise = 22;
    // Same speed as point 1, so only the changed deadrise could move the trim.
    Resist(2, 9.0f, err);
    EXPECT_FLOAT_EQ(SolverState.Trim, firstTrim);

    // Point 1 takes the coefficients afresh, which shows that 22 degrees does change the result.
    Resist(1, 9.0f, err);
    EXPECT_NE(SolverState.Trim, firstTrim);
}

TEST_F(RuzTest, OptimumLcgAtTheEndsOfTheTable)
{
    const double chine = records::CurrentHull.ChineLength;
    SolverState.VolumeFroudeNumber = 5.0f;
    EXPECT_NEAR(OptimumLcg(), 0.361 * chine, 1e-9);
    SolverState.VolumeFroudeNumber = 2.0f;
    EXPECT_NEAR(OptimumLcg(), 0.373 * chine, 1e-9);
    // Between the ends the fraction of the chine length peaks higher than at either: 0.41 against
    // 0.373 and 0.361, or 1.5785 m on the 3.85 m chine.
    SolverState.VolumeFroudeNumber = 3.0f;
    EXPECT_NEAR(OptimumLcg(), 0.41 * chine, 1e-6);
}

TEST_F(RuzTest, OptimumCentreOfGravityLeavesTheCgPointAlone)
{
    CalcOptions.OptimumCgOn = true;
    CgPoint.Frame.x = 7.0f;
    std::int8_t err = 0;
    Resist(1, 12.0f, err);
    EXPECT_FLOAT_EQ(CgPoint.Frame.x, 7.0f);
    // OptimumLcg reads the volume Froude number from the state, so it is called after the run.
    EXPECT_NEAR(SolverState.Xg, OptimumLcg(), 1e-6);
    EXPECT_NE(SolverState.Xg, 1.5f);
}

TEST_F(RuzTest, CentreOfPressureTableNodesAndExtrapolation)
{
    EXPECT_DOUBLE_EQ(BilinearTable13x9(2.0, 1.5), 1.12);
    EXPECT_DOUBLE_EQ(BilinearTable13x9(6.5, 4.5), 4.046);
    // lambda 0.25 extends the cell 0.5 .. 1.0 linearly: 0 - 0.5 (0.35 - 0).
    EXPECT_NEAR(BilinearTable13x9(0.25, 1.0), -0.175, 1e-12);

    std::int8_t err = 3;
    // A target of 10 is beyond the table's reach: the bisection closes in on its upper bound of 6
    // and still reports no error.
    const double lambda = BisectTableInverse(10.0, 2.0, err);
    EXPECT_EQ(err, 0);
    EXPECT_LT(lambda, 6.0);
    EXPECT_GT(lambda, 5.99);
}

TEST_F(RuzTest, RoughnessAllowance)
{
    // Fibreglass at low speed: roughness Reynolds number below 100.
    records::HullBuffer.Material = 1;
    EXPECT_EQ(RoughnessAllowance(5.0, 1e7), 0.0);
    // A rough bottom at high speed is capped at Rk = 2000.
    records::HullBuffer.Material = 0;
    const double capped = RoughnessAllowance(30.0, 1e8);
    EXPECT_GT(capped, 0.0);
    // The Reynolds number is the same and only the speed rises, so equal values show the cap at
    // work.
    EXPECT_DOUBLE_EQ(RoughnessAllowance(40.0, 1e8), capped);
    EXPECT_NEAR(capped, 0.0945 * std::pow(std::log10(2000.0) - 1.96, 0.7) / std::pow(8.0, 2.58), 1e-15);
}

TEST_F(RuzTest, NoLegDragWithoutAPlate)
{
    ProjectLeg.PlateArea = 0;
    // The leg is still immersed, so the zero drag comes from the missing plate alone.
    DriveDisc[0].Depth = 0.3f;
    std::int8_t err = 0;
    Resist(1, 11.0f, err);
    EXPECT_EQ(SolverState.AppendageDrag, 0.0f);
    EXPECT_GT(SolverState.Drag, 0.0f);
}
