#include "solvers/running_trim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "core/log.h"
#include "run_fixture.h"
#include "solvers/resistance_ruz.h"

using namespace solvers;

namespace {

double SinD(double d) { return std::sin(d * std::acos(-1.0) / 180); }
double CosD(double d) { return std::cos(d * std::acos(-1.0) / 180); }
double TanD(double d) { return std::tan(d * std::acos(-1.0) / 180); }

class RunningTrimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runfixture::SetUpDemoProject({1});
        SolverState.BoatMass = 600;
        SolverState.BeamSquared = records::HullBuffer.BottomBeam * records::HullBuffer.BottomBeam;
    }
};

int CountLines(const std::string& text, const std::string& line)
{
    std::istringstream in(text);
    std::string l;
    int n = 0;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (l == line)
            ++n;
    }
    return n;
}

// The planing bottom by hand: the lift coefficient of the deadrise bottom by
// fixed-point iteration, the mean wetted length-beam ratio by bisection, and
// the friction drag (N) with the roughness allowance.
struct HandBottom {
    double lambda;
    double Df;
};

HandBottom HandPlaningBottom(double V, double tau, double B, double b, double Cv, double CLb, double rho, double nu)
{
    double x = 0, xn = 0;
    for (;;) {
        xn = 0.0065 * b * std::pow(x, 0.6) + CLb;
        if (std::fabs(xn - x) < 1e-5)
            break;
        x = xn;
    }
    const double CL0 = xn;
    double lo = 0.1, hi = 10, lambda = 0;
    do {
        lambda = (lo + hi) / 2;
        const double rhs = std::pow(tau, 1.1) *
                           (0.012 * std::sqrt(lambda) + 0.0055 * std::pow(lambda, 2.5) / (Cv * Cv));
        (rhs < CL0 ? lo : hi) = lambda;
    } while (!(std::fabs(hi - lo) < 1e-4));
    const double u = 0.012 * std::sqrt(lambda) * std::pow(tau, 1.1);
    const double w = 0.0065 * b * std::pow(u, 0.6);
    double r = 1 - (u - w) / (lambda * CosD(tau));
    if (r < 0)
        r = 1;
    const double Vm = std::sqrt(r) * V;
    const double Re = Vm * lambda * B / nu;
    const double Rk = 4e-5 * Vm / nu;
    const double dCf = Rk < 100 ? 0.0
                                : 0.0945 * std::pow(std::log10(std::min(Rk, 2000.0)) - 1.96, 0.7) /
                                      std::pow(std::log10(Re), 2.58);
    const double Cf = 0.075 / std::pow(std::log10(Re) - 2, 2);
    const double wetted = lambda * B * B / CosD(b);
    return {lambda, 0.5 * rho * Vm * Vm * wetted * (Cf + dCf)};
}

// A hull with an anti-ventilation plate of 0.03 m2 and a leg 0.41 m deep,
// centre of gravity 1.5 m from the transom and 0.42 m up, thrust line 0.55 m
// from it, the model placed by hand; the shaft angle and the centre of
// buoyancy (m) as given.
void SetPlateCase(float shaftAngle, float buoyancyCentreX)
{
    ProjectLeg.PlateArea = 0.03f;
    SolverState.ShaftAngle = shaftAngle;
    SolverState.BuoyancyCentreX = buoyancyCentreX;
    SolverState.Xg = 1.5f;
    SolverState.Vcg = 0.42f;
    SolverState.ThrustLineOffset = 0.55f;
    DriveDisc[0].Depth = 0.41f;
    DriveEntry[0].Point(kPlateFront).Placed = {-0.135f, 0.0f, -0.09f};
    CgPoint.Placed = {1.49f, 0.0f, 0.46f};
}

}  // namespace

TEST_F(RunningTrimTest, MtotAgreesWithAHandComputation)
{
    // No plate, no buoyancy, shaft angle 0: the plate and buoyancy terms
    // vanish and the thrust acts along the keel.
    ProjectLeg.PlateArea = 0;
    SolverState.Buoyancy = 0;
    SolverState.ShaftAngle = 0;
    SolverState.Xg = 1.5f;
    SolverState.Vcg = 0.42f;
    SolverState.ThrustLineOffset = 0.1f;
    DriveEntry[0].Point(kPlateFront).Placed = {-0.3f, 0.0f, -0.1f};
    CgPoint.Placed = {1.4f, 0.0f, 0.5f};

    const double V = 10, tau = 4;
    const double M = Mtot(1, static_cast<float>(V), static_cast<float>(tau));

    const auto& h = records::HullBuffer;
    const double B = h.BottomBeam, b = h.MeanDeadrise, g = 9.81, rho = 997.3, nu = 1.01e-6;
    const double W = 600 * g;
    const double q = 0.5 * V * V * rho;
    const double Cv = V / std::sqrt(g * B);
    const double CLb = W / (q * B * B);
    const auto [lambda, Df] = HandPlaningBottom(V, tau, B, b, Cv, CLb, rho, nu);
    const double T = W * SinD(tau) + Df;
    const double Cp = 0.75 - 1 / (5.21 * Cv * Cv / (lambda * lambda) + 2.39);
    const double c = 1.5 - Cp * lambda * B;
    const double a = 0.42 - 0.25 * B * TanD(b);
    const double N = (W + Df * SinD(tau) - T * SinD(tau)) / CosD(tau);
    const double expected = -T * 0.1 + c * N + a * Df;

    EXPECT_NEAR(M, expected, 1e-6 * std::fabs(N));
    EXPECT_NEAR(SolverState.Thrust, T, 1e-5 * T);
    EXPECT_NEAR(SolverState.PlaningLift, N, 1e-5 * N);
    EXPECT_NEAR(SolverState.FrictionDrag, Df, 1e-5 * Df);
    EXPECT_NEAR(SolverState.HullDrag, W * TanD(tau) + Df / CosD(tau), 1e-3);
    EXPECT_EQ(SolverState.AppendageDrag, 0.0f);
    // Without plate forces the resultant sits at the bottom's own centre of
    // pressure, rotated by the trim.
    const double px = Cp * lambda * B, pz = 0.25 * B * TanD(b);
    EXPECT_NEAR(SolverState.Xcp, CosD(tau) * px - SinD(tau) * pz, 1e-5);
    EXPECT_NEAR(SolverState.Zcp, SinD(tau) * px + CosD(tau) * pz, 1e-5);
}

TEST_F(RunningTrimTest, PlateForcesBuoyancyAndShaftAngleAgreeWithAHandComputation)
{
    // The anti-ventilation plate, the leg drag, the buoyancy option and an
    // inclined thrust line all enter the moment.  The buoyancy a placement
    // left is no force of the balance: the option moves the hydrostatic
    // share of the lift to the centre of buoyancy instead.  The plate angles
    // (trim plus shaft angle) sit on nodes of the coefficient table, so its
    // lookup is exact.
    struct Case {
        double tau, e;   // trim and shaft angle, deg
        double cl, cd;   // table values at abs(tau + e)
        double sign;     // the plate lift follows the sign of tau + e
    };
    // 3.75 deg is a trim of the search's grid, whose plate values are kept:
    // the second shaft angle at the same trim must not read the first one's.
    for (const Case& k : {Case{2.5, 3.5, 0.73, 0.08, 1.0}, Case{4.0, -8.0, 0.61, 0.05, -1.0},
                          Case{6.5, 3.5, 0.81, 0.14, 1.0}, Case{3.75, 2.25, 0.73, 0.08, 1.0},
                          Case{3.75, -7.75, 0.61, 0.05, -1.0}}) {
        SCOPED_TRACE(k.tau);
        SetPlateCase(static_cast<float>(k.e), 1.1f);
        CalcOptions.BuoyancyOn = true;
        SolverState.Buoyancy = 50.0f;  // kG

        const double V = 13.6, tau = k.tau, e = k.e;
        const double M = Mtot(1, static_cast<float>(V), static_cast<float>(tau));

        const auto& h = records::HullBuffer;
        const double B = h.BottomBeam, b = h.MeanDeadrise, g = 9.81, rho = 997.3, nu = 1.01e-6;
        const double W = 600 * g;
        const double q = 0.5 * V * V * rho;
        const double Cv = V / std::sqrt(g * B);
        const double CLb = W / (q * B * B);
        const auto [lambda, Df] = HandPlaningBottom(V, tau, B, b, Cv, CLb, rho, nu);

        // Plate lift and drag, plus the drag of the leg below the water.
        const double F1 = k.sign * k.cl * q * 0.03;
        const double legDrag = q * (0.41 * 0.0861 * 1000) * 0.0001;
        const double F2 = k.cd * q * 0.03 + legDrag;
        const double dx = 1.49 - (-0.135), dz = 0.46 - (-0.09);
        const double T = ((W - F1) * SinD(tau) + Df + F2 * CosD(tau)) / CosD(e);
        const double N = (W + Df * SinD(tau) - F1 - T * SinD(tau + e)) / CosD(tau);
        const double Bh = N * 0.0055 * lambda * lambda / (0.012 * Cv * Cv + 0.0055 * lambda * lambda);
        const double Cp = 0.75 - 1 / (5.21 * Cv * Cv / (lambda * lambda) + 2.39);
        const double c = 1.5 - Cp * lambda * B;
        const double a = 0.42 - 0.25 * B * TanD(b);
        const double expected =
            -T * 0.55 + c * N + a * Df + (F1 * dx + F2 * dz) + (lambda * B / 3 - 1.1) * Bh;

        EXPECT_NEAR(SolverState.AppendageDrag, legDrag, 1e-4 * legDrag);
        EXPECT_NEAR(SolverState.Thrust, T, 1e-5 * T);
        EXPECT_NEAR(SolverState.PlaningLift, N, 1e-5 * std::fabs(N));
        EXPECT_NEAR(SolverState.HullDrag, W * TanD(tau) + Df / CosD(tau) + F2, 1e-5 * T);
        EXPECT_NEAR(SolverState.Buoyancy, Bh / g, 1e-5 * 600);
        EXPECT_NEAR(M, expected, 1e-5 * W);

        // The resultant of the bottom's force and the plate forces.
        const double px = Cp * lambda * B, pz = 0.25 * B * TanD(b);
        const double xr = CosD(tau) * px - SinD(tau) * pz, zr = SinD(tau) * px + CosD(tau) * pz;
        const double H = W * CosD(tau) - Df * SinD(tau), H2 = Df * CosD(tau) + W * SinD(tau);
        EXPECT_NEAR(SolverState.Xcp, -0.135 + (xr + 0.135) / (F1 / H + 1), 1e-5);
        EXPECT_NEAR(SolverState.Zcp, -0.09 + (zr + 0.09) / (F2 / H2 + 1), 1e-5);
    }
}

TEST_F(RunningTrimTest, BuoyancyOptionMovesTheHydrostaticLiftToTheCentreOfBuoyancy)
{
    // One point worked by hand: 600 kg at 7 m/s and 4 deg trim, shaft angle
    // 2 deg (the plate at 6 deg, a node of its table), plate 0.03 m2, leg
    // 0.41 m deep, centre of buoyancy 0.8 m from the transom.  By hand:
    // Cv = 1.81277, lambda = 2.08548, N = 5297.57 N, the hydrostatic share
    // 0.0055 lambda^2 / (0.012 Cv^2 + 0.0055 lambda^2) = 0.377572, so
    // Bh = 2000.21 N (203.895 kG); lambda B / 3 = 1.05664 m, eb = 0.25664 m
    // and Mb = eb Bh = 513.345 N m.
    SetPlateCase(2.0f, 0.8f);

    struct Forces {
        double M;
        float thrust, lift, hullDrag, buoyancy;
    };
    auto evaluate = [](bool buoyancyOn) {
        CalcOptions.BuoyancyOn = buoyancyOn;
        SolverState.Buoyancy = buoyancyOn ? 999.0f : 0.0f;  // a placement's panel sum is not read
        const double M = Mtot(1, 7.0f, 4.0f);
        return Forces{M, SolverState.Thrust, SolverState.PlaningLift, SolverState.HullDrag, SolverState.Buoyancy};
    };
    const Forces off = evaluate(false);
    const Forces on = evaluate(true);

    // The forces are Savitsky's whole, with the option as without it.
    EXPECT_EQ(on.thrust, off.thrust);
    EXPECT_EQ(on.lift, off.lift);
    EXPECT_EQ(on.hullDrag, off.hullDrag);
    EXPECT_NEAR(on.lift, 5297.57, 0.01);
    EXPECT_EQ(off.buoyancy, 0.0f);
    // Bh, then the moment of Bh moved from lambda B / 3 to the centre of
    // buoyancy: the only difference of the moments.
    const double Bh = on.buoyancy * 9.81;
    EXPECT_NEAR(Bh, 2000.21, 0.01);
    EXPECT_NEAR(on.buoyancy, 203.895, 0.001);
    const double Mb = on.M - off.M;
    EXPECT_NEAR(Mb, 513.345, 0.01);
    EXPECT_NEAR(Mb / Bh, 0.25664, 1e-5);
}

TEST_F(RunningTrimTest, BalancedTrimFormsTheBoatDragPerHull)
{
    CalcOptions.QuietBatch = true;  // keeps the placement out of this check
    records::HullBuffer.HullCount = 2;
    SolverState.BoatMass = 1200;
    std::int8_t err = 9;
    FindRunningTrim(10.0f, err);
    ASSERT_EQ(err, 0);
    EXPECT_GT(SolverState.Trim, 0.0f);
    EXPECT_LT(SolverState.Trim, 30.0f);
    const double Ra = 0.8 * 1.25 * 0.5 * 100 * SolverState.BeamSquared;
    EXPECT_NEAR(SolverState.Drag, (SolverState.HullDrag + Ra) * 2, 1e-3);
    EXPECT_NEAR(SolverState.PressureDrag, (SolverState.HullDrag - SolverState.FrictionDrag) * 2, 1e-3);
    EXPECT_NEAR(SolverState.DragPower, SolverState.Drag * 10.0, 1e-2);
}

TEST_F(RunningTrimTest, MomentPositiveAtSmallTrimEndsAtTheLowerBound)
{
    SolverState.Xg = 10.0f;  // centre of gravity far ahead of any lift
    SolverState.Drag = 1234.0f;
    SolverState.PressureDrag = 55.0f;
    std::int8_t err = 0;
    FindRunningTrim(10.0f, err);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(SolverState.Drag, 1234.0f);
    EXPECT_EQ(SolverState.PressureDrag, 55.0f);
    EXPECT_LT(SolverState.Trim, 0.01f);
}

TEST_F(RunningTrimTest, LiftCoefficientThatDoesNotConvergeFailsThePoint)
{
    // An absurd deadrise sends the fixed-point iteration negative (and its
    // power to NaN); without a cap it never ends.
    records::HullBuffer.MeanDeadrise = -1e6f;
    CalcOptions.QuietBatch = true;
    SolverState.Drag = 77.0f;
    std::int8_t err = 0;
    FindRunningTrim(10.0f, err);
    EXPECT_EQ(err, 2);
    EXPECT_EQ(SolverState.Drag, 77.0f);

    bool converged = true;
    Mtot(1, 10.0f, 5.0f, &converged);
    EXPECT_FALSE(converged);
}

TEST_F(RunningTrimTest, LogBlockIsWrittenOncePerSpeedPoint)
{
    const auto old = std::filesystem::current_path();
    const auto dir = std::filesystem::temp_directory_path() / ("h7_trim_log_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    core::LogEnabled = true;
    ASSERT_TRUE(core::OpenLog());
    std::int8_t err = 0;
    FindRunningTrim(10.0f, err);
    core::CloseLog();
    core::LogEnabled = false;
    std::ifstream in(dir / "Log.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);

    EXPECT_EQ(CountLines(text.str(), " Runnint Mtot..."), 1);
    EXPECT_EQ(CountLines(text.str(), " ...done Mtot"), 1);
    EXPECT_NE(text.str().find(" Dis=   600.00 Trimot=     3.50 V=    10.00 kph=    36.00"), std::string::npos);
}
