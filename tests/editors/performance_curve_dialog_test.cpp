// The Performance Curve dialog driven by scripts: the default curve and its
// peak, Add, Remove and the point selector with unapplied edits, Apply's
// checks, the checks of OK (rpm span by the lowest and highest point, the
// power difference), two points of one rpm, Cancel, and the chart slot.
#include "editors/performance_curve_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "charts/state.h"
#include "core/state.h"
#include "editors/slots.h"
#include "platform/dialog_script.h"
#include "platform/msgbox.h"
#include "records/record_ranges.h"
#include "records/state.h"
#include "solvers/run_fixture.h"
#include "solvers/state.h"
#include "support/dialog_runs.h"
#include "support/message_boxes.h"

namespace {

using platform::Dialog;
using platform::DialogScript;

class PerformanceCurveDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runfixture::SetUpDemoProject({1});
        core::Language = 2;
        platform::ClearDialogScripts();
        // A 200 hp motor rated at 5000 rpm, WOT range 4500..5500.
        records::MotorRecord& m = records::CurrentMotor;
        m.MaxPower = 200;
        m.RatedRpm = 5000;
        m.MinRpm = 4500;
        m.MaxRpm = 5500;
        // Its stored curve: the default one, 1250..6250 rpm.
        m.CurveStartRpm = 1250;
        m.CurveRpmStep = 5000.0f / 15;
        for (int i = 0; i < 16; ++i) {
            const double r = (m.CurveStartRpm + i * m.CurveRpmStep) / m.RatedRpm;
            m.CurvePower[static_cast<std::size_t>(i)] = static_cast<float>(200 * (r + r * r - r * r * r));
        }
        editors::Slots.ShowPerformanceChart = [this] {
            ++charts;
            EXPECT_TRUE(::charts::ChartDescriptor.NoFurniture);
            EXPECT_FLOAT_EQ(solvers::PowerFactor, 1.0f);
        };
    }
    void TearDown() override
    {
        editors::Slots = editors::EditorSlots{};
        platform::ClearDialogScripts();
    }
    std::shared_ptr<platform::DialogScriptRun> Run(const DialogScript& script, bool expectOk)
    {
        return testsupport::RunScriptedDialog(164, script, expectOk, [] { editors::PerformanceCurveDialog(); });
    }
    static float Rpm(int i) { return solvers::PerformanceCurvePoints[static_cast<std::size_t>(i - 1)].Rpm; }
    testsupport::MessageBoxRecorder boxes;
    int charts = 0;
};

// Default puts the selector on the peak: point 12 at about 4917 rpm with
// 199.9 hp, because r = 1 falls between points 12 and 13.  Its span covers
// the WOT range, so OK passes and the motor takes the resampled curve; a
// Remove before leaves 15 edited points behind.
TEST_F(PerformanceCurveDialogTest, DefaultPeaksAtPoint12AndOkResamples)
{
    DialogScript s;
    s.Step([](Dialog& d) { EXPECT_FALSE(d.Enabled(1)); })
        .Click(1123)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Int(1256, platform::DlgPosition), 12);
            EXPECT_EQ(charts::SelectedCurvePoint, 12);
            EXPECT_EQ(d.Text(1022), "4916.7");
            EXPECT_EQ(d.Text(1019), "199.9");
            EXPECT_TRUE(d.Enabled(1));
        })
        .Move(1256, 16)
        .Click(1259)
        .Step([](Dialog& d) {
            EXPECT_EQ(solvers::MotorCurvePoints, 15);
            EXPECT_EQ(d.Int(1256, platform::DlgPosition), 15);
            EXPECT_EQ(d.Int(1256, platform::DlgRangeMax), 15);
        })
        .Click(1);
    Run(s, true);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(charts, 4);   // opening, Default, the selector, Remove
    const records::MotorRecord& m = records::CurrentMotor;
    EXPECT_FLOAT_EQ(m.CurveStartRpm, 1250.0f);
    EXPECT_NEAR(m.CurveRpmStep, (5916.67 - 1250) / 15, 0.01);
    // The edited points stay as they were left, not the 16 resampled ones.
    EXPECT_EQ(solvers::MotorCurvePoints, 15);
    EXPECT_EQ(solvers::PerformanceCurvePoints.size(), 15u);
    EXPECT_FALSE(charts::ChartDescriptor.NoFurniture);
    EXPECT_FALSE(core::ShowMarkers);
}

// Add on point 5 of 16: a copy after it, selected, "?" and OK blocked; the
// selector snaps back; an Apply of the copied values leaves two points of
// one rpm, which OK refuses with the dialog open and the motor unchanged;
// Cancel keeps the motor while the edited points stay.
TEST_F(PerformanceCurveDialogTest, AddCopiesTheSelectedPointAndTwinRpmAreRefused)
{
    const records::MotorRecord before = records::CurrentMotor;
    DialogScript s;
    s.Move(1256, 5)
        .Set(1022, "2500")
        .Click(1011)
        .Click(1258)
        .Step([](Dialog& d) {
            EXPECT_EQ(solvers::MotorCurvePoints, 17);
            EXPECT_EQ(charts::SelectedCurvePoint, 6);
            EXPECT_EQ(d.Int(1256, platform::DlgPosition), 6);
            EXPECT_EQ(Rpm(5), Rpm(6));
            EXPECT_EQ(d.Text(1107), "?");
        })
        .Click(1)
        .Move(1256, 3)
        .Step([](Dialog& d) {
            EXPECT_TRUE(d.IsRunning());
            EXPECT_EQ(d.Int(1256, platform::DlgPosition), 6);
        })
        .Click(1011)
        .Click(1)
        .Step([](Dialog& d) {
            EXPECT_TRUE(d.IsRunning());
            EXPECT_EQ(d.Text(1107), "");
        })
        .Click(2);
    Run(s, false);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Two points have the same rpm: change one of them.");
    EXPECT_EQ(records::CurrentMotor.CurvePower, before.CurvePower);
    EXPECT_EQ(records::CurrentMotor.CurveStartRpm, before.CurveStartRpm);
    EXPECT_EQ(solvers::MotorCurvePoints, 17);
}

// The list holds at most 127 points: Add there does nothing.
TEST_F(PerformanceCurveDialogTest, AddStopsAt127Points)
{
    DialogScript s;
    s.Step([](Dialog& d) {
         for (int k = 16; k < 127; ++k)
             editors::PerformanceCurveCallback(d, 1258, platform::DlgClicked);
         EXPECT_EQ(solvers::MotorCurvePoints, 127);
     })
        .Click(1258)
        .Step([](Dialog& d) {
            EXPECT_EQ(solvers::MotorCurvePoints, 127);
            EXPECT_EQ(solvers::PerformanceCurvePoints.size(), 127u);
            EXPECT_EQ(d.Int(1256, platform::DlgRangeMax), 127);
        })
        .Click(2);
    Run(s, false);
}

// Apply: power and rpm must be above 0; a refused rpm keeps the new power.
TEST_F(PerformanceCurveDialogTest, ApplyRefusesNonPositiveValues)
{
    DialogScript s;
    s.Move(1256, 3)
        .Set(1019, "0")
        .Click(1011)
        .Set(1019, "150")
        .Set(1022, "-10")
        .Click(1011)
        .Step([](Dialog& d) {
            EXPECT_EQ(solvers::PerformanceCurvePoints[2].Power, 150.0f);
            EXPECT_EQ(d.Text(1107), "?");
        })
        .Click(2);
    Run(s, false);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Negative power");
    EXPECT_EQ(boxes.boxes[1].text, "Negative rpm");
}

// A value typed with more decimals than the field shows, applied, then
// retyped to the shorter text the field would show for it: what was typed
// the second time is what the point holds.  A field left as the dialog
// showed it keeps the point's value.
TEST_F(PerformanceCurveDialogTest, ApplyTakesAShorterTextTypedOverALongerOne)
{
    float kept = 0;
    DialogScript s;
    s.Move(1256, 3)
        .Set(1019, "150.27")
        .Set(1022, "2000.46")
        .Click(1011)
        .Set(1019, "150.3")
        .Set(1022, "2000.5")
        .Click(1011)
        .Step([](Dialog&) {
            EXPECT_EQ(solvers::PerformanceCurvePoints[2].Power, 150.3f);
            EXPECT_EQ(solvers::PerformanceCurvePoints[2].Rpm, 2000.5f);
        })
        .Move(1256, 4)
        .Step([&kept](Dialog&) { kept = solvers::PerformanceCurvePoints[3].Power; })
        .Click(1011)
        .Step([&kept](Dialog&) { EXPECT_EQ(solvers::PerformanceCurvePoints[3].Power, kept); })
        .Click(2);
    Run(s, false);
    EXPECT_TRUE(boxes.boxes.empty());
}

// The top of each field: the largest power and rpm a motor's curve holds
// are taken and shown again as typed; one step beyond is refused with the
// range, and the point keeps its values.
TEST_F(PerformanceCurveDialogTest, ApplyTakesThePointUpToTheTopsOfTheCurve)
{
    DialogScript s;
    s.Move(1256, 3)
        .Set(1019, "999999.9")
        .Set(1022, "999999")
        .Click(1011)
        .Move(1256, 4)
        .Move(1256, 3)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1019), "999999.9");
            EXPECT_EQ(d.Text(1022), "999999.0");
            EXPECT_EQ(d.Text(1107), "");
        })
        .Set(1019, "1000000.0")
        .Click(1011)
        .Set(1019, "100")
        .Set(1022, "1000000.0")
        .Click(1011)
        .Step([](Dialog&) {
            EXPECT_EQ(solvers::PerformanceCurvePoints[2].Power, 100.0f);
            EXPECT_EQ(solvers::PerformanceCurvePoints[2].Rpm, 999999.0f);
        })
        .Click(2);
    Run(s, false);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Performance curve: power, hp: the value must lie between 0 and 999999.9");
    EXPECT_EQ(boxes.boxes[1].text, "Rpm: the value must lie between 0 and 999999");
}

// OK's checks in turn: the highest rpm below the WOT upper bound, the lowest
// above its lower bound, then the power difference in percent (Cancel stays,
// OK accepts).  The points are not sorted: the first point moved above the
// range is the highest, and the second one the lowest.
TEST_F(PerformanceCurveDialogTest, OkChecksSpanAndPower)
{
    records::MotorRecord& m = records::CurrentMotor;
    m.MaxRpm = 6500;   // above the default curve's 6250
    DialogScript s;
    s.Click(1123)
        .Click(1)
        .Move(1256, 1)
        .Set(1022, "7000")
        .Click(1011)
        .Step([&](Dialog&) { m.MinRpm = 1500; })   // below 1583, the lowest now
        .Click(1)
        .Step([&](Dialog& d) {
            EXPECT_TRUE(d.IsRunning());
            m.MinRpm = 1600;
        })
        .Move(1256, 12)
        .Set(1019, "203")
        .Click(1011)
        .Click(1)
        .Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); })
        .Click(1);
    boxes.answers = {platform::MsgAnswer::Ok, platform::MsgAnswer::Ok, platform::MsgAnswer::Cancel,
                     platform::MsgAnswer::Ok};
    Run(s, true);
    ASSERT_EQ(boxes.boxes.size(), 4u);
    EXPECT_EQ(boxes.boxes[0].text, "Recommended rpm higher than maximum");
    EXPECT_EQ(boxes.boxes[1].text, "Recommended rpm lower than minimum");
    EXPECT_EQ(boxes.boxes[2].text, "Max. and declared power difference is 1.5%");
    EXPECT_EQ(boxes.boxes[2].caption, "Warning");
    EXPECT_EQ(boxes.boxes[2].buttons, platform::MsgButtons::OkCancel);
    EXPECT_EQ(boxes.boxes[3].text, boxes.boxes[2].text);
    // The resampled span runs from the lowest rpm to the highest.
    EXPECT_NEAR(m.CurveStartRpm, 1250 + 5000.0 / 15, 0.01);
    EXPECT_NEAR(m.CurveStartRpm + 15 * m.CurveRpmStep, 7000, 0.01);
}

// No maximum power: no percentage to show, OK accepts.
TEST_F(PerformanceCurveDialogTest, NoMaximumPowerNoPercentage)
{
    records::CurrentMotor.MaxPower = 0;
    DialogScript s;
    s.Move(1256, 2).Click(1);
    Run(s, true);
    EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace

namespace {

// A point moved far from the others (point 8 of the default curve at 20,000
// or 999,999 rpm) lets the spline the motor keeps swing below 0 between the
// points: OK refuses it, naming the power and the rpm, and the motor keeps
// its curve; a point moved within reach (the last to 7000 rpm) is taken, and
// every power of the motor's curve lies within its range.
TEST_F(PerformanceCurveDialogTest, OkRefusesPointsWhoseCurveLeavesTheMotorsRange)
{
    struct Case {
        int point;
        const char* rpm;
        bool taken;
    } const cases[] = {
        {8, "20000", false},
        {8, "999999", false},
        {16, "7000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rpm);
        SetUp();
        boxes.boxes.clear();
        const records::MotorRecord before = records::CurrentMotor;
        DialogScript s;
        s.Move(1256, c.point).Set(1022, c.rpm).Click(1011).Click(1);
        if (!c.taken)
            s.Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
        Run(s, c.taken);
        const records::MotorRecord& m = records::CurrentMotor;
        if (c.taken) {
            EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
            EXPECT_FALSE(records::MotorFieldOutOfRange(m));
            for (const float p : m.CurvePower)
                EXPECT_GT(p, 0.0f);
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text.rfind("Performance curve: the curve through these points gives -", 0), 0u)
                << boxes.boxes[0].text;
            EXPECT_NE(boxes.boxes[0].text.find(" hp at "), std::string::npos);
            EXPECT_EQ(m.CurvePower, before.CurvePower);
            EXPECT_EQ(m.CurveStartRpm, before.CurveStartRpm);
            EXPECT_EQ(m.CurveRpmStep, before.CurveRpmStep);
        }
        TearDown();
    }
}

}  // namespace
