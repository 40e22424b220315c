#include <gtest/gtest.h>

#include <vector>

#include "charts/chart_window.h"
#include "charts/colors.h"
#include "charts/state.h"
#include "core/state.h"
#include "plot_pictures.h"
#include "platform/frame.h"
#include "plotters/state.h"
#include "plotters/thrust_drag_chart.h"
#include "records/state.h"
#include "solvers/calc_options.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace {

// A hand-made result: `payloads` payloads of 100 kg steps, one prop, five
// speed points 10..50 km/h at 2000..6000 rpm, drag 100 kG and thrust 200 kG
// everywhere; the working point of every payload at 30 km/h, 4000 rpm and
// 150 kG.
void SetUpTables(int payloads)
{
    solvers::ResetResultTables();
    solvers::CalcOptions.PayloadCount = payloads;
    solvers::CalcOptions.SpeedCount = 5;
    solvers::CalcOptions.DriveCount = 1;
    solvers::PayloadList.clear();
    for (int p = 1; p <= payloads; ++p)
        solvers::PayloadList.push_back(solvers::PayloadEntry{100.0f * p, 400.0f + 100.0f * p});
    solvers::ResistanceTable.Allocate(5, payloads, 1);
    solvers::WorkingPointRecord.Allocate(payloads, 1, solvers::NewWorkingPointRecord());
    for (int p = 1; p <= payloads; ++p) {
        for (int i = 1; i <= 5; ++i) {
            solvers::PointRecord& r = solvers::ResistanceTable(i, p, 1);
            r.Speed = 10.0f * i / 3.6f;
            r.Rpm = 1000.0f + 1000.0f * i;
            r.Drag = 100.0f;
            r.ThrustAvailable = 200.0f;
        }
        solvers::PointRecord& w = solvers::WorkingPointRecord(p, 1);
        w.SpeedKmh = 30.0f;
        w.Rpm = 4000.0f;
        w.Thrust = 150.0f;
    }
    records::CurrentMotor.MinRpm = 5000;
    records::CurrentMotor.MaxRpm = 5800;
    solvers::PropIndex = 1;
}

class ThrustDragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        core::ResetCoreState();
        chartstest::OpenChartWindow();
        core::LineWeight = 2.0f;
        charts::ChartKind = 5;
        SetUpTables(2);
    }
    void TearDown() override { platform::CloseFrame(); }
};

// Pixels of the colour in the column of x, within `reach` rows of y.
int RowsOfColour(double x, double y, std::int32_t colour, int reach)
{
    const platform::PixelPoint p = platform::WindowToPixel(x, y);
    int rows = 0;
    for (int dy = -reach; dy <= reach; ++dy)
        if (platform::GetPixel(p.x, p.y + dy) == static_cast<platform::Rgb>(colour))
            ++rows;
    return rows;
}

TEST_F(ThrustDragTest, ThrustTwiceAsThickAsDragAndTheWorkingPointCircled)
{
    charts::ChartDescriptor.ArgumentIsSpeed = true;
    // The last point widens the ranges, so that the flat stretches lie
    // inside the plot.
    solvers::ResistanceTable(5, 1, 1).Drag = 20.0f;
    solvers::ResistanceTable(5, 1, 1).ThrustAvailable = 300.0f;
    solvers::SolverState.PayloadIndex = 1;
    plotters::PlotThrustDrag();
    const std::int32_t colour = charts::CurveColours(2)[0];
    ASSERT_NE(colour, charts::ElementColour(3));
    EXPECT_EQ(RowsOfColour(15, 100, colour, 8), 2);
    EXPECT_EQ(RowsOfColour(15, 200, colour, 8), 4);
    // The working point: diagram background inside, the payload's colour on
    // its rim 6 pixels out.
    EXPECT_EQ(plottest::PixelAtData(30, 150), static_cast<platform::Rgb>(charts::ElementColour(3)));
    EXPECT_GE(plottest::ColourCountAlongRow(30, 150, colour, 9), 1);
    EXPECT_EQ(solvers::SolverState.PayloadIndex, 1);
    EXPECT_EQ(charts::ChartDescriptor.HeaderLines[3], "Загрузка 100кг");
    EXPECT_FALSE(charts::ChartCurveArrays.SeriesX.Allocated());
}

TEST_F(ThrustDragTest, NoCircleForAPayloadWithoutAWorkingPoint)
{
    charts::ChartDescriptor.ArgumentIsSpeed = true;
    solvers::WorkingPointRecord(1, 1) = solvers::NewWorkingPointRecord();
    solvers::SolverState.PayloadIndex = 1;
    const plotters::ThrustDragData data = plotters::BuildThrustDragData(1, 1, true, false);
    EXPECT_FALSE(data.hasWorkingPoint);
    plotters::PlotThrustDrag();
    // Nothing at (-1, 0) or at the old place.
    EXPECT_NE(plottest::PixelAtData(30, 150), static_cast<platform::Rgb>(charts::ElementColour(3)));
}

TEST_F(ThrustDragTest, FirstDragOfZeroTakesTheFirstPositiveOneAndLaterZerosRepeat)
{
    solvers::ResistanceTable(1, 1, 1).Drag = 0.0f;
    solvers::ResistanceTable(2, 1, 1).Drag = -3.0f;
    solvers::ResistanceTable(3, 1, 1).Drag = 80.0f;
    solvers::ResistanceTable(4, 1, 1).Drag = 0.0f;
    solvers::ResistanceTable(5, 1, 1).Drag = 0.0f;
    const plotters::ThrustDragData data = plotters::BuildThrustDragData(1, 1, true, false);
    EXPECT_FLOAT_EQ(data.Y(1, 1, 1), 80.0f);
    EXPECT_FLOAT_EQ(data.Y(2, 1, 1), 80.0f);
    EXPECT_FLOAT_EQ(data.Y(5, 1, 1), 80.0f);
}

TEST_F(ThrustDragTest, AgainstRpmAPointWithoutRpmIsMissing)
{
    solvers::ResistanceTable(1, 1, 1).Rpm = 0.0f;
    solvers::ResistanceTable(1, 2, 1).Rpm = 0.0f;
    const plotters::ThrustDragData data = plotters::BuildThrustDragData(1, 0, false, true);
    EXPECT_LT(data.X(1, 1), 0.0f);
    const plotters::ThrustDragScales s = plotters::ComputeThrustDragScales(data);
    EXPECT_GE(s.xmin, 2500.0f);
    charts::ChartDescriptor.ArgumentIsSpeed = false;
    plotters::ShowRpmLimits = true;
    solvers::SolverState.PayloadIndex = 0;
    plotters::PlotThrustDrag();
    // The bounds are vertical dashed pairs around 5000 and 5800 rpm.
    const plotters::ThrustDragScales drawn = plotters::ComputeThrustDragScales(data);
    const double gap = (drawn.xmax - drawn.xmin) * 0.003 * 599.0 / 799.0;
    int lower = 0;
    for (double y = 120; y < 180; y += 2)
        lower += plottest::ColourNear(5000 - gap, y, charts::ElementColour(19), 0) ? 1 : 0;
    EXPECT_GE(lower, 10);
}

TEST_F(ThrustDragTest, ManyPayloadsAndBadIndicesDrawWithoutOverrun)
{
    SetUpTables(20);
    charts::ChartDescriptor.ArgumentIsSpeed = true;
    // Whether any payload's curve colour lies on the drag (100 kG) or thrust
    // (200 kG) line at 20 km/h.
    const std::vector<std::int32_t> colours = charts::CurveColours(20);
    const auto curvesDrawn = [&colours] {
        int found = 0;
        for (std::int32_t colour : colours)
            found += RowsOfColour(20, 100, colour, 4) + RowsOfColour(20, 200, colour, 4);
        return found > 0;
    };
    solvers::SolverState.PayloadIndex = 0;
    plotters::PlotThrustDrag();
    EXPECT_EQ(charts::ChartDescriptor.CurveCount, 20);
    // The payloads' curves lie on each other: the last drawn is seen.
    EXPECT_EQ(RowsOfColour(20, 100, colours.back(), 4), 2);

    // A payload beyond the tables: the page without curves, the choice kept.
    solvers::SolverState.PayloadIndex = 25;
    plotters::PlotThrustDrag();
    EXPECT_FALSE(curvesDrawn());
    EXPECT_EQ(solvers::SolverState.PayloadIndex, 25);
    EXPECT_TRUE(charts::ChartDescriptor.HeaderLines[3].empty());

    // A prop beyond the tables: no payload and no curve.
    solvers::PropIndex = 3;
    plotters::PlotThrustDrag();
    EXPECT_EQ(charts::ChartDescriptor.CurveCount, 0);
    EXPECT_FALSE(curvesDrawn());
}

TEST(ThrustDragTexts, BothLanguages)
{
    core::ResetCoreState();
    SetUpTables(5);
    records::CurrentHull.Name.SetUtf8("A");
    records::CurrentMotor.Name.SetUtf8("B");
    records::CurrentMotor.Edited = true;
    records::ProjectProps = {records::PropRecord{}};
    records::ProjectProps[0].Name.SetUtf8("P");
    records::PropCount = 1;
    solvers::PayloadList[4].Payload = 500.0f;
    const plotters::ThrustDragTextTable t = plotters::ThrustDragTexts(false, 5, 1);
    EXPECT_EQ(t[2][5], "A + 1xB*");
    EXPECT_EQ(t[1][5], "A + 1xB*");
    EXPECT_EQ(t[2][7], "Payload 500kg");
    EXPECT_EQ(t[1][7], "Загрузка 500кг");
    EXPECT_EQ(t[2][6], "Prop P ");
    EXPECT_EQ(t[1][6], "Винт P ");
    EXPECT_EQ(t[2][3], "R.P.M.");
    EXPECT_EQ(t[1][3], "Обороты, 1/мин");
    EXPECT_EQ(t[2][2], "THRUST, DRAG FORCE");
    EXPECT_EQ(t[1][2], "УПОР, БУКС. СОПРОТИВЛЕНИЕ");
    const plotters::ThrustDragTextTable speed = plotters::ThrustDragTexts(true, 0, 1);
    EXPECT_EQ(speed[2][3], "Speed, KmPH");
    EXPECT_EQ(speed[1][3], "Скорость, км/ч");
    EXPECT_TRUE(speed[2][7].empty());
}

}  // namespace
