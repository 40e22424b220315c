/*
 * Fills small solver and records tables with round numbers, has the plotter turn them into prop
 * chart curves, and checks the points, the texts and the drawn pixels against hand calculation.
 * The tables are global state: the builder reads them and writes the chart descriptor and the
 * curve arrays, and the drawing call reports through its result whether there was anything to
 * draw. Tables, units, current and axis choice must therefore be set before a build, and a change
 * to them shows only after the next build. The last test uses computed demo results instead and
 * goes through the top-level plot calls.
 */
#include "plotters/prop_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "charts/colors.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/graphics.h"
#include "plotters/plot_common.h"
#include "plotters/state.h"
#include "records/state.h"
#include "plot_pictures.h"
#include "run_results_fixture.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace {

using charts::ChartCurveArrays;
using charts::ChartDescriptor;

// Gives each test freshly reset globals, an open chart window and English texts. A test that needs
// results calls HandTables itself and then spoils single entries.
class PropChartTest : public ::testing::Test {
protected:
    // The resets come first because tables, units and current are globals that an earlier test may
    // have changed. Language 2 selects the English texts, 1 the Russian ones.
    void SetUp() override
    {
        runfixture::ResetAll();
        plotters::ResetPlottersState();
        chartstest::OpenChartWindow();
        core::Language = 2;
    }

    // One payload of 500 kg and one prop of 0.33 m: four grid points at 2,
    // 10, 20 and 30 km/h and 2000..5000 rpm, the working point at 28 km/h and
    // 4500 rpm.  The curve is grid points 1..3 and the working point (L = 4).
    void HandTables()
    {
        solvers::CalcOptions.PayloadCount = 1;
        solvers::CalcOptions.DriveCount = 1;
        solvers::PayloadList = {{500.0f, 900.0f}};
        records::ProjectProps = {runfixture::DemoProp(1)};
        records::ProjectProps[0].Diameter = 0.33f;
        records::PropCount = 1;
        // With a ratio of 2 the prop turns at half the motor rpm: 4500 at the working point gives
        // 2250 at the prop, the figure behind the relative advance check.
        records::MotorBuffer.GearRatio = 2.0f;
        // Both bounds lie between the first abscissa, 2000, and the last, 4500, so an rpm axis has
        // room to show them.
        records::CurrentMotor.MinRpm = 2500;
        records::CurrentMotor.MaxRpm = 4200;
        solvers::PropIndex = 1;
        // The indexes are speed step, payload and prop, each counted from 1.
        solvers::ResistanceTable.Allocate(4, 1, 1);
        const float speed[4] = {2, 10, 20, 30};
        for (int s = 1; s <= 4; ++s) {
            solvers::PointRecord& p = solvers::ResistanceTable(s, 1, 1);
            // The table counts from 1 and the plain array from 0, hence s - 1. Step 2, which many
            // checks use, gets 10 km/h, 3000 rpm, power 10, fuel rate 4 and slip 0.2.
            p.SpeedKmh = speed[s - 1];
            p.Rpm = 1000.0f + 1000.0f * static_cast<float>(s);
            p.RequiredPower = 5.0f * static_cast<float>(s);
            p.FuelRate = 2.0f * static_cast<float>(s);
            p.Slip = 0.1f * static_cast<float>(s);
            p.CavitationNumber = 1.0f / static_cast<float>(s);
            p.PropEfficiency = 0.1f * static_cast<float>(s);
        }
        solvers::WorkingPointRecord.Allocate(1, 1, solvers::NewWorkingPointRecord());
        solvers::PointRecord& wp = solvers::WorkingPointRecord(1, 1);
        wp.SpeedKmh = 28;
        wp.Rpm = 4500;
        // Engine load at the grid points is measured against this power: 5, 10 and 15 of 40 give
        // 12.5, 25 and 37.5 per cent.
        wp.AvailablePower = 40;
        wp.FuelRate = 14;
        wp.Slip = 0.2f;
        wp.CavitationNumber = 0.5f;
        wp.PropEfficiency = 0.55f;
        // Selector 0 asks for the curves of the payloads in the calculation; a positive value
        // picks one payload by its number.
        ChartDescriptor.CurveSelector = 0;
        ChartDescriptor.ArgumentIsSpeed = false;
    }

    // Value of function f at point j of the first curve; points count from 1, functions from 0.
    float Y(int j, int f) const { return ChartCurveArrays.SeriesY(j, 1, f); }

    testsupport::StatusRecorder status;
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(PropChartTest, FunctionsAlongTheLoadCurve)
{
    HandTables();
    ASSERT_TRUE(plotters::BuildPropChartCurves(ChartDescriptor, ChartCurveArrays, false));
    // The grid point at 5000 rpm lies above the working point's 4500, so it is dropped and the
    // working point takes its place as the last one.
    EXPECT_EQ(ChartDescriptor.SeriesPointCount, 4);
    EXPECT_EQ(ChartDescriptor.CurveCount, 1);
    EXPECT_EQ(ChartCurveArrays.CurveNames[1], "500");
    // Abscissas: the grid rpm, then the working point's.
    EXPECT_EQ(ChartCurveArrays.CurveX(1, 1), 2000.0f);
    EXPECT_EQ(ChartCurveArrays.CurveX(4, 1), 4500.0f);
    // Engine load 100 at the working point, whatever the powers.
    EXPECT_EQ(Y(4, plotters::kEngineLoad), 100.0f);
    // 10 required of 40 available, so 25 per cent.
    EXPECT_FLOAT_EQ(Y(2, plotters::kEngineLoad), 100.0f * 10.0f / 40.0f);
    // Distance per fuel (v + c) / F and its inverse.
    EXPECT_FLOAT_EQ(Y(2, plotters::kDistancePerFuel), 10.0f / 4.0f);
    // 4 units of fuel per hour at 10 km/h is 0.4 per km, the inverse of the 2.5 km per unit above.
    EXPECT_FLOAT_EQ(Y(2, plotters::kFuelPerDistance), 4.0f / 10.0f);
    EXPECT_FLOAT_EQ(Y(4, plotters::kDistancePerFuel), 28.0f / 14.0f);
    // Relative advance: metres per prop revolution over D.
    EXPECT_NEAR(Y(4, plotters::kRelativeAdvance), (28.0 / 3.6) * 60.0 / (4500.0 / 2.0) / 0.33, 1e-5);
    EXPECT_FLOAT_EQ(Y(4, plotters::kPropEfficiency), 0.55f);
    EXPECT_FLOAT_EQ(Y(1, plotters::kFuelRate), 2.0f);

    // Against speed with no current, function 3 is y = x.
    ChartDescriptor.ArgumentIsSpeed = true;
    // The abscissas are stored by the build, so without a second one CurveX would still hold rpm.
    ASSERT_TRUE(plotters::BuildPropChartCurves(ChartDescriptor, ChartCurveArrays, false));
    for (int j = 1; j <= 4; ++j)
        EXPECT_FLOAT_EQ(Y(j, plotters::kGroundSpeed), ChartCurveArrays.CurveX(j, 1)) << j;
}

// Each zero is put where it spoils one divisor, so a missing value can be traced to its cause
// while neighbouring values stay finite.
TEST_F(PropChartTest, DivisionsByZeroGiveMissingPoints)
{
    HandTables();
    solvers::ResistanceTable(2, 1, 1).FuelRate = 0.0f;     // no fuel: no distance per fuel
    solvers::ResistanceTable(3, 1, 1).SpeedKmh = 0.0f;     // v + c = 0: no fuel per distance
    solvers::ResistanceTable(1, 1, 1).Rpm = 0.0f;          // no rpm: no advance
    solvers::WorkingPointRecord(1, 1).AvailablePower = 0;  // no power available: no grid load
    ASSERT_TRUE(plotters::BuildPropChartCurves(ChartDescriptor, ChartCurveArrays, false));
    EXPECT_EQ(Y(2, plotters::kDistancePerFuel), plotters::kMissing);
    // 0 fuel over 10 km/h would divide without trouble and give 0, but a point without fuel is
    // expected to be missing in both ratios.
    EXPECT_EQ(Y(2, plotters::kFuelPerDistance), plotters::kMissing);
    // No speed but fuel of 6 gives 0 / 6 = 0, a real value that stays on the chart; only the
    // inverse has a zero divisor.
    EXPECT_EQ(Y(3, plotters::kDistancePerFuel), 0.0f);
    EXPECT_EQ(Y(3, plotters::kFuelPerDistance), plotters::kMissing);
    EXPECT_EQ(Y(1, plotters::kRelativeAdvance), plotters::kMissing);
    EXPECT_EQ(Y(1, plotters::kEngineLoad), plotters::kMissing);
    // The working point's load is set to 100 and not divided, so it survives an available power of
    // 0.
    EXPECT_EQ(Y(4, plotters::kEngineLoad), 100.0f);
    // Point 4 still has a good rpm of 4500, so its advance can now be missing only because of the
    // gear ratio and the diameter.
    records::MotorBuffer.GearRatio = 0.0f;
    records::ProjectProps[0].Diameter = 0.0f;
    ASSERT_TRUE(plotters::BuildPropChartCurves(ChartDescriptor, ChartCurveArrays, false));
    EXPECT_EQ(Y(4, plotters::kRelativeAdvance), plotters::kMissing);
    // The chart still draws.
    EXPECT_TRUE(plotters::DrawPropChart(ChartDescriptor, ChartCurveArrays, plotters::kRelativeAdvance, false, -1));
}

TEST_F(PropChartTest, GallonsForMphAndKnotsWithThePinnedDistanceFactors)
{
    EXPECT_EQ(plotters::DistanceFuelFactor(1), 1.0);
    EXPECT_EQ(plotters::DistanceFuelFactor(2), 2.3904004);
    EXPECT_EQ(plotters::DistanceFuelFactor(3), 2.0767572);
    HandTables();
    // Must precede the build, which applies the unit factors. A fuel rate of 2 becomes 2 / 3.785,
    // about 0.528, and 2.5 km per litre becomes about 5.976.
    core::SpeedUnits = 2;
    ASSERT_TRUE(plotters::BuildPropChartCurves(ChartDescriptor, ChartCurveArrays, false));
    EXPECT_NEAR(Y(1, plotters::kFuelRate), 2.0 / 3.785, 1e-6);
    EXPECT_NEAR(Y(2, plotters::kDistancePerFuel), 10.0 / 4.0 * 2.3904004, 1e-5);
    EXPECT_EQ(ChartDescriptor.YAxisTitles[plotters::kFuelRate], "Fuel consumption, GPH");
    EXPECT_EQ(ChartDescriptor.YAxisTitles[plotters::kFuelPerDistance], "GPM");
    // The Russian row is expected to carry the new units even though the current language is
    // English, so a later language switch finds the right texts.
    EXPECT_EQ(plotters::PropChartTextTable[1][10], "Путевой расход, Гал/Миль");
    EXPECT_EQ(plotters::PropChartTextTable[1][13], "Расход горючего, Гал/ч");
}

TEST_F(PropChartTest, CurrentAgainstTheBoatDropsSlowPointsAndTagsTheChart)
{
    HandTables();
    // A negative current runs against the boat and is added to the speed through the water: 2 - 5
    // = -3 leaves no abscissa, 10 - 5 = 5 is plotted.
    plotters::CurrentSpeed = -5.0f;
    ChartDescriptor.ArgumentIsSpeed = true;
    ASSERT_TRUE(plotters::BuildPropChartCurves(ChartDescriptor, ChartCurveArrays, false));
    EXPECT_EQ(ChartCurveArrays.CurveX(1, 1), plotters::kMissing);   // 2 km/h through the water
    EXPECT_FLOAT_EQ(ChartCurveArrays.CurveX(2, 1), 5.0f);
    EXPECT_FLOAT_EQ(Y(2, plotters::kDistancePerFuel), 5.0f / 4.0f);
    // The tag gives the direction in words and the speed without its sign.
    EXPECT_EQ(ChartDescriptor.CurveTags[1], "Against the current 5KmPH");
    core::Language = 1;
    plotters::CurrentSpeed = 5.5f;
    // The texts can be renewed without building the curves again.
    plotters::PropChartTexts(0, 0);
    EXPECT_EQ(ChartDescriptor.CurveTags[1], "По течению 5.5км/ч");
    // Still water must clear the tag, or the one from the previous call would stay on the chart.
    plotters::CurrentSpeed = 0.0f;
    plotters::PropChartTexts(0, 0);
    EXPECT_EQ(ChartDescriptor.CurveTags[1], "");
}

TEST_F(PropChartTest, ACurveWhoseFirstPointRunsAboveTheWorkingPointHasNoPoint)
{
    HandTables();
    solvers::WorkingPointRecord(1, 1).Rpm = 1500;   // below the first grid rpm: L = 1
    ASSERT_TRUE(plotters::BuildPropChartCurves(ChartDescriptor, ChartCurveArrays, false));
    // The build still succeeds and keeps one point position, but its abscissa is missing and the
    // curve has no name.
    EXPECT_EQ(ChartDescriptor.SeriesPointCount, 1);
    EXPECT_EQ(ChartCurveArrays.CurveX(1, 1), plotters::kMissing);
    EXPECT_EQ(ChartCurveArrays.CurveNames[1], "");
}

TEST_F(PropChartTest, AnEmptyChosenPayloadKeepsThePictureThereWas)
{
    HandTables();
    ChartDescriptor.CurveSelector = 1;
    ASSERT_TRUE(plotters::DrawPropChart(ChartDescriptor, ChartCurveArrays, plotters::kGroundSpeed, false, -1));
    // Taken after a successful drawing, so that the comparison below would notice a chart that was
    // wiped as well as one that was redrawn.
    const platform::CanvasImage before = platform::CopyCanvas(core::MainUnit);
    solvers::WorkingPointRecord(1, 1).NoWorkingPoint = true;
    EXPECT_FALSE(plotters::DrawPropChart(ChartDescriptor, ChartCurveArrays, plotters::kGroundSpeed, false, -1));
    // Equal pixels mean the refusal came before anything on the canvas was erased.
    EXPECT_EQ(platform::CopyCanvas(core::MainUnit).pixels, before.pixels);
    // A payload past the calculation, a function past 8: nothing drawn.
    ChartDescriptor.CurveSelector = 7;
    EXPECT_FALSE(plotters::DrawPropChart(ChartDescriptor, ChartCurveArrays, plotters::kGroundSpeed, false, -1));
    // Functions run from 0 to 8, so 9 is the first number out of range.
    EXPECT_FALSE(plotters::DrawPropChart(ChartDescriptor, ChartCurveArrays, 9, false, -1));
    EXPECT_EQ(platform::CopyCanvas(core::MainUnit).pixels, before.pixels);
}

TEST_F(PropChartTest, AllPropsNeedsAPayloadAndDrawsThePropsWithAWorkingPoint)
{
    HandTables();
    records::ProjectProps.push_back(runfixture::DemoProp(2));
    records::ProjectProps.push_back(runfixture::DemoProp(3));
    records::PropCount = 3;
    // HandTables made room for one prop only. Both tables are sized again for three, and the
    // speeds and rpm are then filled in for each prop.
    solvers::ResistanceTable.Allocate(4, 1, 3);
    solvers::WorkingPointRecord.Allocate(1, 3, solvers::NewWorkingPointRecord());
    for (int p = 1; p <= 3; ++p) {
        for (int s = 1; s <= 4; ++s) {
            solvers::ResistanceTable(s, 1, p).SpeedKmh = 10.0f * static_cast<float>(s);
            solvers::ResistanceTable(s, 1, p).Rpm = 1000.0f * static_cast<float>(s + 1);
        }
        solvers::WorkingPointRecord(1, p).SpeedKmh = 35;
        solvers::WorkingPointRecord(1, p).Rpm = 4500;
    }
    // Prop 2 now has no working point and must drop out, leaving two curves from three props.
    solvers::WorkingPointRecord(1, 2).NoWorkingPoint = true;
    solvers::PropIndex = 0;
    ChartDescriptor.CurveSelector = 0;
    // Comparing props needs one definite payload: selector 0 names none, and 2 is past the single
    // payload of the calculation.
    EXPECT_FALSE(plotters::BuildPropChartCurves(ChartDescriptor, ChartCurveArrays, true));
    ChartDescriptor.CurveSelector = 2;
    EXPECT_FALSE(plotters::BuildPropChartCurves(ChartDescriptor, ChartCurveArrays, true));
    ChartDescriptor.CurveSelector = 1;
    ASSERT_TRUE(plotters::BuildPropChartCurves(ChartDescriptor, ChartCurveArrays, true));
    // A successful build puts the selector back to 0, so a caller must set the payload again
    // before the next comparison of props.
    EXPECT_EQ(ChartDescriptor.CurveSelector, 0);
    EXPECT_EQ(ChartDescriptor.CurveCount, 2);
    EXPECT_EQ(ChartCurveArrays.CurveNames[1], "Alu 3x13x13");
    // Curves are numbered without gaps: with prop 2 left out, prop 3 becomes curve 2.
    EXPECT_EQ(ChartCurveArrays.CurveNames[2], "Alu 3x13 1/4x17");
    // With several props on the chart the header names no single prop, only the payload they
    // share.
    EXPECT_EQ(ChartDescriptor.HeaderLines[3], "");
    EXPECT_EQ(ChartDescriptor.HeaderLines[4], "Payload 500kg");
}

TEST_F(PropChartTest, TextsOfBothLanguages)
{
    HandTables();
    records::CurrentHull.Name.SetUtf8("A");
    records::CurrentMotor.Name.SetUtf8("B");
    records::CurrentMotor.Edited = true;
    solvers::CalcOptions.DriveCount = 2;
    core::SelectedTestIndex = 1;
    records::TestBuffer.I = 123;
    ChartDescriptor.ArgumentIsSpeed = false;
    // The first argument is the payload number and the second the prop number; 0 leaves the
    // matching header line empty.
    plotters::PropChartTexts(1, 1);
    EXPECT_EQ(ChartDescriptor.TitleLines[1], "PROP CHART");
    // The star follows the name of the edited record, here the motor, and x2 is the number of
    // drives. Further down the hull is the edited one and the star moves to it.
    EXPECT_EQ(ChartDescriptor.TitleLines[2], "A+B*x2");
    EXPECT_EQ(ChartDescriptor.XAxisTitle, "RPM");
    EXPECT_EQ(ChartDescriptor.HeaderLines[2], "Test #123");
    EXPECT_EQ(ChartDescriptor.HeaderLines[3], "Prop Alu 3x13x13");
    EXPECT_EQ(ChartDescriptor.HeaderLines[4], "Payload 500kg");
    EXPECT_EQ(ChartDescriptor.YAxisTitles[0], "Power @ the crankshaft, %");
    EXPECT_EQ(ChartDescriptor.YAxisTitles[2], "km/l");
    EXPECT_EQ(ChartDescriptor.YAxisTitles[4], "Rel. slip (S)");
    EXPECT_EQ(ChartDescriptor.YAxisTitles[7], "Fuel consumption, LPH");

    core::Language = 1;
    records::CurrentHull.Edited = true;
    records::CurrentMotor.Edited = false;
    solvers::CalcOptions.DriveCount = 1;
    ChartDescriptor.ArgumentIsSpeed = true;
    plotters::PropChartTexts(0, 1);
    EXPECT_EQ(ChartDescriptor.TitleLines[1], "ВИНТОВАЯ ХАРАКТЕРИСТИКА");
    EXPECT_EQ(ChartDescriptor.TitleLines[2], "A*+Bx1");
    EXPECT_EQ(ChartDescriptor.XAxisTitle, "Скорость, км/ч");
    EXPECT_EQ(ChartDescriptor.HeaderLines[2], "");   // no payload, no test line
    EXPECT_EQ(ChartDescriptor.HeaderLines[3], "Винт Alu 3x13x13");
    EXPECT_EQ(ChartDescriptor.HeaderLines[4], "");
    EXPECT_EQ(ChartDescriptor.YAxisTitles[2], "Пробег, км/л");
    EXPECT_EQ(ChartDescriptor.YAxisTitles[8], "КПД винта");
}

TEST_F(PropChartTest, RpmBoundsOnlyOnAnRpmAxis)
{
    HandTables();
    core::LineWeight = 1.0f;
    ChartDescriptor.ArgumentIsSpeed = false;
    ASSERT_TRUE(plotters::DrawPropChart(ChartDescriptor, ChartCurveArrays, plotters::kSlip, false, -1));
    const std::int32_t lower = charts::ElementColour(19);
    bool found = false;
    // The bound is a vertical line at 2500 rpm, so one match at some height is enough and ends the
    // scan.
    for (double y = 0.12; y < 0.4 && !found; y += 0.01)
        found = plottest::ColourNear(2500, y, lower, 3);
    EXPECT_TRUE(found);

    // Against speed: a motor "rpm" of 15 lies inside the speed range and
    // still draws no bound.
    records::CurrentMotor.MinRpm = 15;
    ChartDescriptor.ArgumentIsSpeed = true;
    ASSERT_TRUE(plotters::DrawPropChart(ChartDescriptor, ChartCurveArrays, plotters::kSlip, false, -1));
    // The first scan left this true, which would skip the second one and fail the check.
    found = false;
    for (double y = 0.12; y < 0.4 && !found; y += 0.01)
        found = plottest::ColourNear(15, y, lower, 3);
    EXPECT_FALSE(found);
}

TEST_F(PropChartTest, DemoChartsInBothLanguagesWithSmoothingAndMarkers)
{
    plotresults::RunDemoResults({1, 2, 3});
    core::SmoothCurves = true;
    core::ShowMarkers = true;
    for (int language : {1, 2}) {
        core::Language = language;
        for (int f = 0; f <= 8; ++f) {
            // Prop and payload are chosen anew on each pass, because the comparison of props
            // leaves the selector at 0.
            solvers::PropIndex = 1;
            ChartDescriptor.CurveSelector = 0;
            // Even functions are drawn against speed and odd ones against rpm, so both axes get
            // used in each language.
            ChartDescriptor.ArgumentIsSpeed = f % 2 == 0;
            plotters::PlotPropChart(f);
            EXPECT_EQ(charts::CurrentPane, 3);
            ChartDescriptor.CurveSelector = 1;
            plotters::PlotPropChartAll(f);
            EXPECT_EQ(ChartDescriptor.CurveSelector, 0);
        }
    }
    // The plot calls release the curve arrays when they finish; to inspect points, a test has to
    // call the builder itself, as those above do.
    EXPECT_FALSE(ChartCurveArrays.CurveX.Allocated());
}

}  // namespace
