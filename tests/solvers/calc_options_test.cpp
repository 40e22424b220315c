/*
 * Pins the starting values of an options record and of the default water and air, then checks that
 * ResetSolversState brings the program-wide state back to them. The first two tests only read. The
 * third first moves the shared globals off their defaults, so a reset that skipped one of them
 * would show, and it leaves them reset for the tests after it.
 */
#include "solvers/calc_options.h"

#include <gtest/gtest.h>

#include "solvers/state.h"

namespace solvers {
namespace {

TEST(CalcOptions, StartValues)
{
    const CalcOptionsRecord o;
    EXPECT_EQ(o.PayloadCount, 5);
    EXPECT_EQ(o.PayloadMax, 500.0f);
    EXPECT_EQ(o.PayloadMin, 100.0f);
    EXPECT_EQ(o.PayloadCgFraction, 0.5f);
    EXPECT_EQ(o.SpeedCount, 100);
    EXPECT_EQ(o.SpeedMaxKmh, 40.0f);
    EXPECT_EQ(o.SpeedMinKmh, 20.0f);
    EXPECT_EQ(o.SpeedMaxFactor, 2);
    EXPECT_EQ(o.SpeedMinDivisor, 2);
    EXPECT_EQ(o.DriveCount, 1);
    EXPECT_EQ(o.DragModel, DragModelSavitsky);
    EXPECT_FALSE(o.BuoyancyOn);
    EXPECT_FALSE(o.QuietMounting);
    EXPECT_FALSE(o.QuietBatch);
    EXPECT_TRUE(o.PorpoisingOn);
    EXPECT_FALSE(o.OptimumCgOn);
}

TEST(CalcOptions, DefaultWaterAndAir)
{
    // The f suffix matters: 997.3 as a double is not the float nearest to it, so a float field
    // would compare unequal without it.
    EXPECT_EQ(DefaultWater.Density, 997.3f);
    EXPECT_EQ(DefaultWater.Temperature, 15);
    EXPECT_FALSE(DefaultWater.Sea);
    EXPECT_EQ(DefaultWater.Viscosity, 1.01e-6f);
    EXPECT_EQ(DefaultWater.VapourPressure, 0.0f);
    EXPECT_EQ(DefaultAir.Pressure, 760);
    EXPECT_EQ(DefaultAir.Temperature, 18);
    EXPECT_EQ(DefaultAir.Humidity, 60);
    EXPECT_EQ(DefaultAir.Density, 1.25f);
}

TEST(CalcOptions, ResetRestoresOptionsConditionsAndOneDrive)
{
    CalcOptions.PayloadCount = 9;
    CalcOptions.QuietBatch = true;
    CalcOptions.DriveCount = 0;
    PayloadRangeMode = false;
    Environment.Water.Sea = true;
    Environment.ProjectAir.Pressure = 700;
    PowerFactor = 0.9f;
    MeshDivisions = 50;
    // Empty arrays match the drive count of 0 above; the single elements found after the reset can
    // then only come from the reset itself.
    DriveEntry.clear();
    DriveDisc.clear();
    ImmersedDiscPolygon.clear();

    ResetSolversState();

    EXPECT_EQ(CalcOptions.PayloadCount, 5);
    EXPECT_FALSE(CalcOptions.QuietBatch);
    EXPECT_TRUE(PayloadRangeMode);
    EXPECT_FALSE(Environment.Water.Sea);
    EXPECT_EQ(Environment.Water.Density, 997.3f);
    EXPECT_EQ(Environment.ProjectAir.Pressure, 760);
    EXPECT_EQ(PowerFactor, 1.0f);
    EXPECT_EQ(MeshDivisions, 30);
    // The per-drive arrays have DriveCount drives.
    EXPECT_EQ(CalcOptions.DriveCount, 1);
    EXPECT_EQ(DriveEntry.size(), 1u);
    EXPECT_EQ(DriveDisc.size(), 1u);
    EXPECT_EQ(ImmersedDiscPolygon.size(), 1u);
    EXPECT_EQ(DriveDisc[0].ImmersedPointCount, 1);
}

}  // namespace
}  // namespace solvers
