// Calc > Compare Props on the demo runabout after its Drag run: the same
// prop twice gives back the measured values, the limits of the measured
// speed and rpm, the props clamped at opening, the records of the props not
// compared, and a prop without any working point (a message, no estimate).
#include "optimisation/compare_props.h"

#include <gtest/gtest.h>

#include <string>

#include "charts/chart_window.h"
#include "core/slots.h"
#include "core/state.h"
#include "optimisation/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "records/state.h"
#include "solvers/drag_run.h"
#include "solvers/result_tables.h"
#include "solvers/run_fixture.h"
#include "support/message_boxes.h"
#include "support/status_lines.h"

namespace {

using optimisation::ComparePropsState;
using platform::Dialog;
using platform::DialogScript;

// The scripts are queued under the id of the English dialog, so it has to agree with the language
// SetUpProps selects.
constexpr int kEn = optimisation::kComparePropsDialogEn;

// Each test calls SetUpProps with its own prop list, then drives the dialog, mostly through Apply,
// and reads the outcome from ComparePropsState, the working point records and the two recorders.
// ComparePropsState is global and the fixture does not reset it, so tests that expect a value to
// stay unchanged first store one of their own.
class ComparePropsTest : public ::testing::Test {
protected:
    // Props 1, 2 and 3 of the demo data suit the motor; 99 over-revs it at
    // every speed (no working point at any payload).
    void SetUpProps(std::initializer_list<int> props)
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject(props, runfixture::RunSize{3, 20, 10});
        chartstest::OpenChartWindow();
        // The drag run comes before any dialog, because the comparison works from its resistance
        // table, which has a column for each prop listed at that moment.
        solvers::Resistance(false);
        ASSERT_TRUE(core::DragDone);
        core::RunFlag = false;
        core::SetLanguage(2);
        // The lambda holds this fixture's address, so TearDown has to replace the slots before the
        // fixture is destroyed.
        core::Slots.ShowSelection = [this] { ++summaries; };
        // Drops whatever the setup reported, so that box counts in the tests cover the dialog
        // alone.
        boxes.boxes.clear();
    }
    void TearDown() override
    {
        core::Slots = core::CoreSlots{};
        platform::ClearDialogScripts();
        platform::CloseFrame();
        core::SetLanguage(1);
    }
    // Chooses the props, types speed and rpm, presses Apply, then Done.
    std::shared_ptr<platform::DialogScriptRun> Apply(int prop1, int prop2, const char* speed, const char* rpm)
    {
        DialogScript s;
        // prop1 and prop2 are positions in the list given to SetUpProps, counted from 1, not demo
        // prop numbers: after SetUpProps({1, 99}), Apply(1, 2) compares props 1 and 99.
        s.Select(1248, prop1).Select(1251, prop2).Set(1249, speed).Set(1250, rpm).Click(1).Click(2);
        // Queued before the dialog is called, since the dialog takes its input from the script
        // while it runs.
        auto run = platform::PushDialogScript(kEn, s);
        optimisation::ComparePropsDialog(false);
        EXPECT_TRUE(run->ran);
        // Script errors are only collected in the run, so each is turned into a test failure here.
        for (const std::string& e : run->errors)
            ADD_FAILURE() << e;
        return run;
    }
    testsupport::MessageBoxRecorder boxes;
    testsupport::StatusRecorder status;
    int summaries = 0;
};

TEST_F(ComparePropsTest, SamePropTwiceGivesTheMeasuredValues)
{
    SetUpProps({1, 2, 3});
    auto run = Apply(2, 2, "42.5", "5200");
    EXPECT_TRUE(boxes.boxes.empty());
    // The ratio of a prop to itself is 1, and 42.5 and 5200 are exact as floats, so plain equality
    // holds.
    EXPECT_EQ(ComparePropsState.Speed2, 42.5f);
    EXPECT_EQ(ComparePropsState.Rpm2, 5200.0f);
    EXPECT_EQ(run->Text(1252), "42.50");
    EXPECT_EQ(run->Text(1253), "5200");
    EXPECT_EQ(summaries, 1);
    EXPECT_TRUE(core::WorkingPointsDone);
    ASSERT_GE(status.page.size(), 2u);
    // rfind with position 0 tests only how the line starts; the figures after the prop's name are
    // left open.
    EXPECT_EQ(status.page.back().rfind(" Prop #2:  Alu 3x13x15 , ", 0), 0u) << status.page.back();
    // Prop 3 was not compared: its records read as "no working point".
    for (int p = 1; p <= solvers::WorkingPointRecord.Payloads(); ++p) {
        // Records are indexed by payload, then prop, both from 1.
        const solvers::PointRecord& wp = solvers::WorkingPointRecord(p, 3);
        EXPECT_NE(wp.Status, 0);
        EXPECT_TRUE(wp.NoWorkingPoint);
        EXPECT_EQ(wp.SpeedKmh, -1.0f);
        EXPECT_EQ(wp.Rpm, -1.0f);
    }
}

TEST_F(ComparePropsTest, DifferentPropsScaleByTheLastPayloadsRatios)
{
    SetUpProps({1, 2});
    Apply(1, 2, "40", "5000");
    ASSERT_TRUE(boxes.boxes.empty());
    const int N = solvers::WorkingPointRecord.Payloads();
    const solvers::PointRecord& a = solvers::WorkingPointRecord(N, 1);
    const solvers::PointRecord& b = solvers::WorkingPointRecord(N, 2);
    ASSERT_EQ(a.Status, 0);
    ASSERT_EQ(b.Status, 0);
    // The estimate is the measured value times the second prop's record over the first's: with
    // records of 50 and 45 km/h, a measured 40 would give 40 * 45 / 50 = 36.
    EXPECT_FLOAT_EQ(ComparePropsState.Speed2, static_cast<float>(40.0 * b.SpeedKmh / a.SpeedKmh));
    EXPECT_FLOAT_EQ(ComparePropsState.Rpm2, static_cast<float>(5000.0 * b.Rpm / a.Rpm));
    // A higher pitch turns slower.
    EXPECT_LT(ComparePropsState.Rpm2, 5000.0f);
}

TEST_F(ComparePropsTest, RatiosComeFromTheLastPayloadWhereBothPropsHaveAWorkingPoint)
{
    // Prop 4 (meant for a bigger motor) finds no working point at the
    // heaviest payload: its record there holds -1, which must not become a
    // negative estimate.
    SetUpProps({1, 4});
    Apply(1, 2, "40", "5000");
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_EQ(solvers::WorkingPointRecord.Payloads(), 3);
    // These two checks pin down the situation under test: at payload 3 only the first prop has a
    // working point, so the ratios have to come from payload 2.
    ASSERT_EQ(solvers::WorkingPointRecord(3, 1).Status, 0);
    ASSERT_NE(solvers::WorkingPointRecord(3, 2).Status, 0);
    const solvers::PointRecord& a = solvers::WorkingPointRecord(2, 1);
    const solvers::PointRecord& b = solvers::WorkingPointRecord(2, 2);
    ASSERT_EQ(b.Status, 0);
    EXPECT_FLOAT_EQ(ComparePropsState.Speed2, static_cast<float>(40.0 * b.SpeedKmh / a.SpeedKmh));
    EXPECT_FLOAT_EQ(ComparePropsState.Rpm2, static_cast<float>(5000.0 * b.Rpm / a.Rpm));
    EXPECT_GT(ComparePropsState.Speed2, 0.0f);
    // The payload without a working point is reported before the results.
    int missing = 0;
    // The comparison is evaluated before the addition and counts as 0 or 1, so this counts the
    // matching lines.
    for (const std::string& line : status.page)
        missing += line.find("kG - no working point found") != std::string::npos;
    EXPECT_EQ(missing, 1);
}

TEST_F(ComparePropsTest, MeasuredSpeedAndRpmLimits)
{
    SetUpProps({1, 2});
    struct Case {
        const char* speed;
        const char* rpm;
        const char* message;  // nullptr: accepted
    };
    // The accepted rows sit on the limits, showing that 500 km/h, 500 rpm and 8000 rpm are still
    // allowed; the refused rows lie just beyond them, apart from speed 0.
    const Case cases[] = {
        {"500", "5000", nullptr},
        {"40", "500", nullptr},
        {"40", "8000", nullptr},
        {"0", "5000", "Invalid speed value"},
        {"500.01", "5000", "Invalid speed value"},
        {"40", "499", "Invalid rpm value"},
        {"40", "8001", "Invalid rpm value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.speed) + " km/h, " + c.rpm + " rpm");
        boxes.boxes.clear();
        // Marker values that no row types in or could get as a result, set anew for each row: an
        // accepted row must overwrite them, while a refused one must leave Rpm1 and Speed2 alone.
        ComparePropsState.Speed1 = 1;
        ComparePropsState.Rpm1 = 1;
        ComparePropsState.Speed2 = -7;
        // Comparing prop 1 with itself makes the expected Speed2 simply the typed speed.
        Apply(1, 1, c.speed, c.rpm);
        if (c.message == nullptr) {
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_EQ(ComparePropsState.Speed1, std::stof(c.speed));
            EXPECT_EQ(ComparePropsState.Rpm1, std::stof(c.rpm));
            EXPECT_EQ(ComparePropsState.Speed2, std::stof(c.speed));
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, c.message);
            EXPECT_EQ(boxes.boxes[0].caption, "Input Error");
            EXPECT_EQ(boxes.boxes[0].icon, platform::MsgIcon::Stop);
            EXPECT_EQ(ComparePropsState.Rpm1, 1.0f);
            EXPECT_EQ(ComparePropsState.Speed2, -7.0f);
        }
    }
}

TEST_F(ComparePropsTest, PropsGoneSinceTheLastUseAreClampedAtOpening)
{
    SetUpProps({1, 2});
    // With two props listed, 4 lies above the range and must open as 2, and 0 lies below it and
    // must open as 1.
    ComparePropsState.Prop1 = 4;
    ComparePropsState.Prop2 = 0;
    ComparePropsState.Speed1 = 38.25f;
    // The rpm field shows no decimals, so 4999.6 appears as 5000, while the speed keeps two.
    ComparePropsState.Rpm1 = 4999.6f;
    DialogScript s;
    // The step runs before the clicks and so sees the fields as the dialog opened them, with the
    // result still blank. Apply would not do here, because it types over those fields.
    s.Step([](Dialog& d) {
         EXPECT_EQ(d.Int(1248), 2);
         EXPECT_EQ(d.Int(1251), 1);
         EXPECT_EQ(d.Text(1249), "38.25");
         EXPECT_EQ(d.Text(1250), "5000");
         EXPECT_EQ(d.Text(1252), "");
     })
        .Click(1)
        .Click(2);
    auto run = platform::PushDialogScript(kEn, s);
    optimisation::ComparePropsDialog(false);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(ComparePropsState.Prop1, 2);
    EXPECT_EQ(ComparePropsState.Prop2, 1);
    EXPECT_GT(ComparePropsState.Speed2, 0.0f);
}

TEST_F(ComparePropsTest, PropWithoutAnyWorkingPointGivesNoEstimate)
{
    SetUpProps({1, 99});
    // Earlier results that must survive, since a comparison that fails may not overwrite them.
    ComparePropsState.Speed2 = 12;
    ComparePropsState.Rpm2 = 3456;
    Apply(1, 2, "40", "5000");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "No working points found for the prop Alu 3x8x4. Plese change calc options or prop.");
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
    EXPECT_EQ(ComparePropsState.Speed2, 12.0f);
    EXPECT_EQ(ComparePropsState.Rpm2, 3456.0f);
    // One line per payload without a working point, nothing after them.
    int missing = 0;
    for (const std::string& line : status.page)
        if (line.find("kG - no working point found") != std::string::npos) {
            EXPECT_EQ(line.rfind(" Prop: Alu 3x8x4  ; payload:  ", 0), 0u) << line;
            ++missing;
        }
    // One line for each of the three payloads, all for the second prop; the first adds none.
    EXPECT_EQ(missing, 3);
    EXPECT_EQ(status.page.back().find("Prop #2"), std::string::npos);
}

TEST_F(ComparePropsTest, ResistanceTableWithoutTheSecondPropsColumnIsRefused)
{
    SetUpProps({1});
    // Added after the drag run, so the project lists two props while the resistance table has a
    // column for the first only. PropCount is raised by hand to match the list, which makes
    // position 2 selectable.
    records::ProjectProps.push_back(runfixture::DemoProp(2));
    records::PropCount = 2;
    ComparePropsState.Speed2 = 12;
    Apply(1, 2, "40", "5000");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
    EXPECT_EQ(ComparePropsState.Speed2, 12.0f);
}

}  // namespace
