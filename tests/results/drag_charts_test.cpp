// Results > Thrustline Drag: the three builders as numbers on a small run
// whose payloads have different low-speed counts, their bounds on tables
// shorter than the options say, and the option dialog through the scripted
// backend (every control redraws).
#include "results/drag_charts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "charts/chart_window.h"
#include "charts/state.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "records/state.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "support/status_lines.h"

namespace {

using results::kDragEveryPayload;
using results::kDragOnePayload;

// D and A are read-only views of the global chart records, so a check sees what the latest builder
// wrote. A test that has to change a field goes through charts::ChartDescriptor instead.
const charts::ChartDescriptorRecord& D = charts::ChartDescriptor;
const charts::ChartCurveArraysRecord& A = charts::ChartCurveArrays;

// Payload 1 (500 kg): low-speed points at 0 and 2 m/s; payload 2 (300 kg):
// one at 0 m/s; both: grid points at 5, 7, 9 m/s of prop 1.  Drag 10 x speed
// + 20 kG (friction 4 x speed, pressure the rest), drag/lift speed / 100.
void SetUpDragRun()
{
    records::CurrentHull.Name.SetUtf8("Hull1");
    records::CurrentHull.Edited = false;
    records::CurrentMotor.Name.SetUtf8("Motor1");
    records::CurrentMotor.Edited = false;
    solvers::CalcOptions.DriveCount = 1;
    solvers::CalcOptions.PayloadCount = 2;
    solvers::CalcOptions.SpeedCount = 3;
    core::SpeedUnits = 1;
    solvers::PayloadList = {{500, 1200}, {300, 1000}};
    // At 5 m/s this gives drag 70, friction 20, pressure 30 and ratio 0.05. Friction and pressure
    // together make 50. The constant 20 belongs to neither, which keeps the summed curve apart
    // from the total one.
    auto fill = [](float v, float& speed, float& drag, float& friction, float& pressure, float& dl) {
        speed = v;
        drag = 10 * v + 20;
        friction = 4 * v;
        pressure = 6 * v;
        dl = v / 100;
    };
    // Assigning fresh curves matters because the loop below appends with push_back. Points left by
    // an earlier setup would otherwise stay in front of the new ones.
    solvers::LowSpeedCurves.assign(2, solvers::LowSpeedCurve{});
    const std::vector<std::vector<float>> lows = {{0, 2}, {0}};
    for (std::size_t j = 0; j < 2; ++j) {
        solvers::LowSpeedCurve& c = solvers::LowSpeedCurves[j];
        // Count is stored apart from the vectors and must agree with their length.
        // BoundedByTheTables breaks that agreement on purpose.
        c.Count = static_cast<int>(lows[j].size());
        for (float v : lows[j]) {
            float s, d, f, p, dl;
            fill(v, s, d, f, p, dl);
            c.Speed.push_back(s);
            c.Drag.push_back(d);
            c.FrictionDrag.push_back(f);
            c.PressureDrag.push_back(p);
            c.DragLiftRatio.push_back(dl);
        }
    }
    // The indexes are speed point, payload and prop, counted from 1, in the same order as in the
    // loop below.
    solvers::ResistanceTable.Allocate(3, 2, 1);
    for (int j = 1; j <= 2; ++j)
        for (int k = 1; k <= 3; ++k) {
            solvers::PointRecord& r = solvers::ResistanceTable(k, j, 1);
            // Speeds come from 3 + 2k, so k = 1 gives 5 m/s. The values do not depend on the
            // payload, so the two payloads' curves differ only in their low-speed part.
            fill(3.0f + 2.0f * k, r.Speed, r.Drag, r.FrictionDrag, r.PressureDrag, r.DragLiftRatio);
        }
}

class DragChartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        chartstest::OpenChartWindow();
        core::SetLanguage(2);
        core::PayloadSeriesMode = false;
        SetUpDragRun();
    }
    // The speed unit and the series mode are put back because single tests change them and the
    // charts read them. The language needs no such step, since SetUp sets it each time.
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
        solvers::ResetResultTables();
        core::SpeedUnits = 1;
        core::PayloadSeriesMode = false;
    }
    testsupport::StatusRecorder status;
};

TEST_F(DragChartsTest, ForceOfOnePayloadHasThreeCurves)
{
    results::ThrustlineDragData(kDragOnePayload, 1);
    ASSERT_EQ(D.CurveCount, 3);
    ASSERT_EQ(D.SeriesPointCount, 5);   // 2 low-speed + 3 grid
    EXPECT_EQ(A.CurveNames[1], "Friction Drag");
    EXPECT_EQ(A.CurveNames[2], "Friction Drag + Pressure Drag");
    EXPECT_EQ(A.CurveNames[3], "Total Drag, D=500kG");
    // The low-speed points come first and the grid points follow, in rising speed. The array
    // counts from 0 and the chart from 1, hence p - 1 below.
    const float speeds[5] = {0, 2, 5, 7, 9};
    for (int p = 1; p <= 5; ++p) {
        const float v = speeds[p - 1];
        for (int c = 1; c <= 3; ++c)
            EXPECT_NEAR(A.SeriesX(p, c), v * 3.6, 1e-4) << p;
        EXPECT_NEAR(A.SeriesY(p, 1, 1), 4 * v, 1e-4);
        // The second curve is a running sum, friction 4v plus pressure 6v. At 5 m/s the three
        // curves stand at 20, 50 and 70.
        EXPECT_NEAR(A.SeriesY(p, 2, 1), 10 * v, 1e-4);
        EXPECT_NEAR(A.SeriesY(p, 3, 1), 10 * v + 20, 1e-4);
    }
    EXPECT_EQ(D.TitleLines[1], "THRUSTLINE DRAG");
    EXPECT_EQ(D.XAxisTitle, "Speed, KmPH");
    EXPECT_EQ(D.YAxisTitles[1], "Drag, kG");
    // The comparison is exact, spaces included: this chart has a space before the plus and one at
    // the end, while the power chart has neither.
    EXPECT_EQ(D.HeaderLines[4], "Hull1 + 1xMotor1 ");
    EXPECT_TRUE(D.HeaderLines[1].empty());
    EXPECT_EQ(D.LastKey, 'N');
}

TEST_F(DragChartsTest, EveryPayloadFillsShortCurvesWithMinusOne)
{
    // A count left over from an earlier chart: the builder has to set it to 0 itself, or the check
    // in the loop would see 7.
    charts::ChartDescriptor.TestCount = 7;
    for (auto build : {results::ThrustlineDragData, results::DragPowerData, results::DragLiftData}) {
        build(kDragEveryPayload, 0);
        ASSERT_EQ(D.CurveCount, 2);
        // One point count serves both curves, so it follows the longer one. Payload 2 has 1 + 3 =
        // 4 points of its own, and its fifth place must be filled.
        ASSERT_EQ(D.SeriesPointCount, 5);   // 3 grid + the longest low-speed count 2
        EXPECT_EQ(D.TestCount, 0);
        // Payload 2 has four points of its own: 0, 5, 7, 9 m/s.
        EXPECT_NEAR(A.SeriesX(2, 2), 5 * 3.6, 1e-4);
        EXPECT_NEAR(A.SeriesX(4, 2), 9 * 3.6, 1e-4);
        // The filler goes into both X and Y. No speed in this run is below 0, so -1 cannot be
        // taken for a real point.
        EXPECT_EQ(A.SeriesX(5, 2), -1.0f);
        EXPECT_EQ(A.SeriesY(5, 2, 1), -1.0f);
        EXPECT_NEAR(A.SeriesX(5, 1), 9 * 3.6, 1e-4);
    }
}

TEST_F(DragChartsTest, PowerIsDragTimesSpeedOver75)
{
    records::CurrentHull.Edited = true;
    results::DragPowerData(kDragEveryPayload, 0);
    EXPECT_EQ(A.CurveNames[1], "500kg");
    EXPECT_EQ(A.CurveNames[2], "300kg");
    // Point 3 of payload 1 is the first grid point, 5 m/s: 70 kG x 5 m/s / 75 = 4.67 metric
    // horsepower.
    EXPECT_NEAR(A.SeriesY(3, 1, 1), (10 * 5 + 20) * 5 / 75.0, 1e-4);
    // At rest the drag is still 20 kG, but the power is 0 because the speed factor is 0.
    EXPECT_NEAR(A.SeriesY(1, 2, 1), 0.0, 1e-6);
    // The star marks the edited hull and is the only difference from the header of the unedited
    // hull checked below.
    EXPECT_EQ(D.HeaderLines[4], "Hull1*+ 1xMotor1");
    records::CurrentHull.Edited = false;
    results::DragPowerData(kDragOnePayload, 2);
    ASSERT_EQ(D.CurveCount, 1);
    // Payload 2 drawn alone needs no filler: 1 low-speed point and 3 grid points. Its last point
    // is 9 m/s, where 110 x 9 / 75 = 13.2.
    ASSERT_EQ(D.SeriesPointCount, 4);
    EXPECT_TRUE(A.CurveNames[1].empty());
    EXPECT_NEAR(A.SeriesY(4, 1, 1), (10 * 9 + 20) * 9 / 75.0, 1e-4);
    EXPECT_EQ(D.TitleLines[1], "DRAG POWER");
    EXPECT_EQ(D.YAxisTitles[1], "Power, hp");
    EXPECT_EQ(D.HeaderLines[4], "Hull1+ 1xMotor1");
}

TEST_F(DragChartsTest, DragLiftAndKnots)
{
    core::SpeedUnits = 3;
    results::DragLiftData(kDragEveryPayload, 0);
    EXPECT_EQ(A.CurveNames[1], "500");
    EXPECT_NEAR(A.SeriesY(4, 1, 1), 0.07, 1e-6);
    // Point 4 is 7 m/s, which is 25.2 km/h or about 13.61 knots. The unit changes only the X
    // values; the ratio stays 7 / 100 = 0.07.
    EXPECT_NEAR(A.SeriesX(4, 1), 7 * 3.6 * 0.539957, 1e-3);
    EXPECT_EQ(D.XAxisTitle, "Speed, Knots");
    EXPECT_EQ(D.TitleLines[1], "DRAG/LIFT RATIO");
    EXPECT_EQ(D.HeaderLines[4], "Hull1 + 1xMotor1 ");
}

TEST_F(DragChartsTest, RussianTexts)
{
    // The language is set before the builders run because they write the finished texts into the
    // chart record.
    core::SetLanguage(1);
    results::ThrustlineDragData(kDragOnePayload, 1);
    EXPECT_EQ(A.CurveNames[1], "Сопр. трения");
    EXPECT_EQ(A.CurveNames[3], "Полное сопротивление, D=500кГ");
    EXPECT_EQ(D.TitleLines[1], "БУКСИРОВОЧНОЕ СОПРОТИВЛЕНИЕ");
    EXPECT_EQ(D.XAxisTitle, "Скорость, км/ч");
    EXPECT_EQ(D.YAxisTitles[1], "Сопротивление, кГ");
    results::DragPowerData(kDragEveryPayload, 0);
    EXPECT_EQ(A.CurveNames[1], "500кг");
    EXPECT_EQ(D.YAxisTitles[1], "Мощность, лс");
    results::DragLiftData(kDragEveryPayload, 0);
    EXPECT_EQ(D.TitleLines[1], "ОБРАТНОЕ КАЧЕСТВО");
}

// The options promise more than the tables hold: the builders read only
// what the tables have (they throw on an index outside them).
TEST_F(DragChartsTest, BoundedByTheTables)
{
    solvers::CalcOptions.PayloadCount = 5;
    solvers::CalcOptions.SpeedCount = 100;
    // Count now claims 11 points where the vectors hold 2. The expected total is still 2 + 3 = 5,
    // so a builder has to go by the real lengths and not by Count.
    solvers::LowSpeedCurves[0].Count = 11;   // arrays of two points
    ASSERT_NO_THROW(results::ThrustlineDragData(kDragEveryPayload, 0));
    EXPECT_EQ(D.CurveCount, 2);
    EXPECT_EQ(D.SeriesPointCount, 5);
    // Payload 3 lies within the 5 the options promise but beyond the 2 in the tables. The result
    // is an empty chart, not an exception.
    ASSERT_NO_THROW(results::ThrustlineDragData(kDragOnePayload, 3));
    EXPECT_EQ(D.SeriesPointCount, 0);
    solvers::ResetResultTables();
    ASSERT_NO_THROW(results::DragPowerData(kDragEveryPayload, 0));
    EXPECT_EQ(D.CurveCount, 0);
}

TEST_F(DragChartsTest, PayloadSeriesModeGetsZeroTestArrays)
{
    core::PayloadSeriesMode = true;
    results::ThrustlineDragData(kDragEveryPayload, 0);
    // The test arrays take the shape of the series, 5 points by 2 curves, even though TestCount
    // stays 0.
    EXPECT_EQ(A.TestX.Extent(1), 5);
    EXPECT_EQ(A.TestY.Extent(2), 2);
    // This is the place that payload 2 has no point for. The series hold -1 there, but the test
    // arrays hold 0.
    EXPECT_EQ(A.TestY(5, 2), 0.0f);
    EXPECT_EQ(D.TestCount, 0);
}

// Whether the chart window holds a drawing: some sampled pixel differs from
// the top-left one (a cleared window is one colour).
bool WindowDrawn()
{
    // The viewport is set to the whole 800 x 600 window so that the coordinates below count from
    // its corner, whatever viewport the chart left behind.
    platform::SetViewport(0, 0, 799, 599);
    const platform::Rgb corner = platform::GetPixel(0, 0);
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 800; x += 3)
            if (platform::GetPixel(x, y) != corner)
                return true;
    return false;
}

TEST_F(DragChartsTest, DialogControlsRebuildAndRedraw)
{
    struct Case {
        int language;
        int dialog;
        const char* first;
        const char* all;
    };
    for (const Case& c : {Case{2, results::kDragChartDialogEn, "500kG", "All"},
                          Case{1, results::kDragChartDialogRu, "500кГ", "Все"}}) {
        SCOPED_TRACE(c.language);
        core::SetLanguage(c.language);
        // The markers are switched on beforehand so that the first step can show that opening the
        // dialog switches them off.
        core::ShowMarkers = true;
        // Each control is used on a window that was just cleared. A drawing found afterwards must
        // then come from that control and not from an earlier step.
        auto clear = [](platform::Dialog&) { platform::ClearWindow(); };
        auto drawn = [](platform::Dialog&) { EXPECT_TRUE(WindowDrawn()); };
        platform::DialogScript s;
        s.Step([&](platform::Dialog& d) {
             // The list holds the two payloads and the entry for all of them, which is chosen at
             // the start. Hence two curves before any control is touched.
             EXPECT_EQ(d.Int(1139, platform::DlgNumItems), 3);
             EXPECT_EQ(d.Text(1139, 1), c.first);
             EXPECT_EQ(d.Text(1139, 3), c.all);
             EXPECT_EQ(d.Int(1139), 3);
             EXPECT_EQ(d.Int(1301), 1);
             EXPECT_EQ(d.Int(1093), 0);
             EXPECT_FALSE(core::ShowMarkers);
             EXPECT_EQ(D.CurveCount, 2);
             EXPECT_TRUE(WindowDrawn());
         })
            .Step(clear)
            .Click(1217)
            .Step(drawn)
            .Step([](platform::Dialog&) {
                EXPECT_EQ(D.TitleLines[1].empty(), false);
                EXPECT_EQ(D.CurveCount, 2);
                EXPECT_NEAR(A.SeriesY(3, 1, 1), 70 * 5 / 75.0, 1e-4);
            })
            .Step(clear)
            .Select(1139, 1)   // Power of payload 1: one curve
            .Step(drawn)
            .Step([](platform::Dialog&) {
                EXPECT_EQ(D.CurveCount, 1);
                // Payload 1 is the first curve both among all payloads and alone, so the value
                // stays 4.67 and only the curve count tells the two charts apart.
                EXPECT_NEAR(A.SeriesY(3, 1, 1), 70 * 5 / 75.0, 1e-4);
            })
            .Step(clear)
            .Click(1301)   // Force of payload 1: three curves
            .Step(drawn)
            .Step([](platform::Dialog&) { EXPECT_EQ(D.CurveCount, 3); })
            .Step(clear)
            .Click(1218)
            .Step(drawn)
            .Step([](platform::Dialog&) {
                EXPECT_EQ(D.CurveCount, 1);
                // Payload 1 is still chosen from the earlier step, so there is one curve, and its
                // fifth point is 9 m/s: 9 / 100 = 0.09.
                EXPECT_NEAR(A.SeriesY(5, 1, 1), 0.09, 1e-6);
            })
            .Step(clear)
            .Select(1139, 3)   // All
            .Step(drawn)
            .Step([](platform::Dialog&) { EXPECT_EQ(D.CurveCount, 2); })
            .Step(clear)
            .Click(1093)
            .Step(drawn)
            .Step([](platform::Dialog&) { EXPECT_TRUE(core::ShowMarkers); })
            .Click(2);
        // The steps run inside ShowThrustlineDrag, while c and the lambdas are still alive, so
        // capturing by reference holds. The closing click on 2 ends the dialog and lets the
        // command return.
        auto run = platform::PushDialogScript(c.dialog, s);
        results::ShowThrustlineDrag(false);
        // The expectations in the steps are evaluated only if the script ran. Without this check,
        // a dialog that never opened would leave them silently unchecked.
        ASSERT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_EQ(charts::ChartKind, 2);
        // The arrays are released when the dialog closes.
        EXPECT_FALSE(A.SeriesX.Allocated());
        EXPECT_TRUE(A.CurveNames.empty());
    }
}

}  // namespace
