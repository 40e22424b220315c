/*
 * Checks the acceleration chart in stages: axis ranges, the conversion of a run into plotted
 * values, titles and header lines, and finally pixels on the page. The range and value tests pass
 * their data as arguments, though speeds also depend on the global core::SpeedUnits. The text and
 * picture tests work through global state, so each sets up what it needs before calling the
 * plotter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "charts/chart_window.h"
#include "charts/colors.h"
#include "charts/state.h"
#include "core/state.h"
#include "plot_pictures.h"
#include "platform/frame.h"
#include "plotters/acceleration_chart.h"
#include "records/state.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace {

TEST(AccelerationChartLayout, FlatNearFlatAndEmptyRuns)
{
    struct Case {
        std::vector<float> x, y;
        float ymin, ymax, xmin, xmax;   // after widening
    };
    const Case cases[] = {
        // A trim that stays constant: one unit above and below.
        {{0, 0.1f, 0.2f}, {4, 4, 4}, 3, 5, 0, 0.2f},
        // Near-flat (4 % of the mean): 10 % of the span each side.
        {{0, 1, 2}, {49, 50, 51}, 48.8f, 51.2f, 0, 2},
        // An empty run: unit ranges.
        {{}, {}, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        // In the near-flat case the span is 51 - 49 = 2, so 0.2 is added at each end, giving 48.8
        // to 51.2. The x range is not widened and stays 0 to 2.
        const plotters::AccelerationScales s = plotters::ComputeAccelerationScales(c.x, c.y);
        EXPECT_FLOAT_EQ(s.ymin, c.ymin);
        EXPECT_FLOAT_EQ(s.ymax, c.ymax);
        EXPECT_FLOAT_EQ(s.xmin, c.xmin);
        EXPECT_FLOAT_EQ(s.xmax, c.xmax);
        // Holds for the empty run as well: a zero step would leave the axis without usable
        // divisions.
        EXPECT_GT(s.ystep, 0.0);
    }
    // Negative values keep a negative lower end on this chart.
    const plotters::AccelerationScales s = plotters::ComputeAccelerationScales({0, 1, 2}, {-2, 1, 3});
    EXPECT_LT(s.axisYmin, 0.0f);
}

TEST(AccelerationChartValues, UnitsOfTheFourKinds)
{
    solvers::AccelerationRecord run;
    run.StepCount = 2;
    run.Time = {0, 0.1f};
    run.Speed = {0, 10};
    run.Acceleration = {9.81f, 4.905f};
    run.Distance = {0, 0.5f};
    run.Trim = {0, 3};
    // With this setting 10 m/s becomes 36 km/h and then about 19.44 knots, the product expected
    // below.
    core::SpeedUnits = 3;
    std::vector<float> x, y;
    plotters::AccelerationValues(run, 7, x, y);
    EXPECT_FLOAT_EQ(y[1], 10 * 3.6f * 0.539957f);
    plotters::AccelerationValues(run, 8, x, y);
    // Acceleration is plotted in units of g: 9.81 / 9.81 = 1 and 4.905 / 9.81 = 0.5.
    EXPECT_FLOAT_EQ(y[0], 1.0f);
    EXPECT_FLOAT_EQ(y[1], 0.5f);
    plotters::AccelerationValues(run, 15, x, y);
    EXPECT_FLOAT_EQ(y[1], 3.0f);
    plotters::AccelerationValues(run, 6, x, y);
    // y still held the two trim values from the call before, so a kind without values must clear
    // the output and not just return.
    EXPECT_TRUE(y.empty());
    // A step count beyond the arrays reads only what is there.
    run.StepCount = 40;
    plotters::AccelerationValues(run, 9, x, y);
    EXPECT_EQ(y.size(), 2u);
}

TEST(AccelerationChartTexts, BothLanguages)
{
    // Core settings are global and the test above changes the speed units, so start from the
    // defaults.
    core::ResetCoreState();
    records::CurrentHull.Name.SetUtf8("A");
    records::CurrentMotor.Name.SetUtf8("B");
    // The edited mark shows up as the asterisk in "B* x1"; the drive count set below supplies the
    // "x1".
    records::CurrentMotor.Edited = true;
    records::ProjectProps = {records::PropRecord{}};
    records::ProjectProps[0].Name.SetUtf8("Alu 3x13x13");
    records::PropCount = 1;
    solvers::PayloadList = {solvers::PayloadEntry{500, 900}};
    solvers::CalcOptions.DriveCount = 1;
    struct Case {
        int language, kind;
        const char *title, *yTitle, *header4;
    };
    const Case cases[] = {
        {2, 7, "ACCELERATION SPEED", "Speed, KmPH", "Payload 500. kG"},
        {1, 7, "СКОРОСТЬ РАЗГОНА", "Скорость, км/ч", "Загрузка 500. кГ"},
        {2, 8, "ACCELERATION G", "g", "Payload 500. kG"},
        {1, 9, "ПУТЬ РАЗГОНА", "Путь, м", "Загрузка 500. кГ"},
        {2, 15, "TRIM", "Deg.", "Payload 500. kG"},
    };
    for (const Case& c : cases) {
        // The language has to be set before the texts are filled, as they are chosen during that
        // call.
        core::SetLanguage(c.language);
        charts::ChartDescriptorRecord d;
        plotters::FillAccelerationTexts(d, c.kind, 1, 1);
        EXPECT_EQ(d.TitleLines[1], c.title);
        EXPECT_EQ(d.YAxisTitles[1], c.yTitle);
        EXPECT_EQ(d.HeaderLines[4], c.header4);
        EXPECT_EQ(d.HeaderLines[1], "A ");
        // Trimmed first, so trailing blanks in this line do not matter to the test.
        EXPECT_EQ(platform::TrimRight(d.HeaderLines[2]), "B* x1");
        EXPECT_EQ(d.HeaderLines[3], "Alu 3x13x13");
    }
}

TEST(AccelerationChartPicture, OtherKindsDrawNothing)
{
    platform::CloseFrame();
    chartstest::OpenChartWindow();
    // An unusual background serves as a marker: if the pixel at (400, 300) still has it after
    // plotting, nothing was painted there.
    platform::SetBackgroundColour(0x123456);
    platform::ClearWindow();
    charts::ChartKind = 6;
    plotters::PlotAcceleration();
    EXPECT_EQ(platform::CanvasPixel(core::MainUnit, 400, 300), 0x123456u);
    // A kind of this chart with no run: the page and its axes, no failure.
    charts::ChartKind = 7;
    plotters::PlotAcceleration();
    // The same pixel must now differ, which shows that the page was painted over the marker even
    // without a curve.
    EXPECT_NE(platform::CanvasPixel(core::MainUnit, 400, 300), 0x123456u);
    platform::CloseFrame();
}

}  // namespace
