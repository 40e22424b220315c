// Results > Performance Chart from the menu on the demo runabout in both
// languages, and the motor curve editor's preview through the slot that
// start-up fills.
#include <gtest/gtest.h>

#include <string>

#include "app/app_fixture.h"
#include "charts/state.h"
#include "core/state.h"
#include "editors/slots.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "records/state.h"
#include "solvers/state.h"

namespace {

constexpr int kResultsMenu = 8;
constexpr int kPerformanceChartSlot = 9;

class PerformanceChartMenuTest : public apptest::AppFixture {};

TEST_F(PerformanceChartMenuTest, OpensTheDialogOnTheMotorCurve)
{
    struct Case {
        int language;
        int dialog;
        const char* title;
    };
    // The expected title depends on the language: dialog 179 must open with the English one,
    // dialog 147 with the Russian one.
    for (const Case& c : {Case{2, 179, "Performance Chart"}, Case{1, 147, "Внешняя характеристика"}}) {
        SCOPED_TRACE(c.language);
        OpenDemoProjectInFrame(kRunaboutProject, c.language);
        ASSERT_TRUE(core::ProjectOpen);
        const int points = solvers::MotorCurvePoints;
        ASSERT_GT(points, 1);
        // The trailing blanks come off the name because the chart's header line is compared with
        // it as a prefix.
        const std::string motor = platform::TrimRight(records::CurrentMotor.Name.Utf8());
        platform::DialogScript s;
        // This step runs while the dialog is open, inside ChooseMenuItem below, so the locals it
        // captures by reference are still alive.
        s.Step([&](platform::Dialog& d) {
             EXPECT_EQ(charts::ChartKind, 14);
             EXPECT_EQ(d.Int(1192, platform::DlgNumItems), points);
             EXPECT_GE(d.Int(1192), 1);
             EXPECT_FALSE(d.Text(1019).empty());
             // A find at position 0 means the line begins with the motor's name; other text may
             // follow it.
             EXPECT_EQ(charts::ChartDescriptor.HeaderLines[4].rfind(motor, 0), 0u);
         })
            .Select(1192, 1)
            .Click(1076)
            .Click(2);
        // The script has to be queued before the menu item is chosen, since the choice returns
        // only after the dialog has closed.
        auto run = platform::PushDialogScript(c.dialog, s);
        ASSERT_TRUE(platform::ChooseMenuItem(kResultsMenu, kPerformanceChartSlot));
        ASSERT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_EQ(run->Title(), c.title);
        // The script picked item 1 of the list, yet no point may stay selected once the dialog has
        // closed.
        EXPECT_EQ(charts::SelectedCurvePoint, 0);
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
    }
}

TEST_F(PerformanceChartMenuTest, CurveEditorPreviewShowsNoDialog)
{
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    ASSERT_TRUE(editors::Slots.ShowPerformanceChart);
    // Cleared first, so that the 14 checked below can only come from this call.
    charts::ChartKind = 0;
    charts::ChartDescriptor.NoFurniture = true;
    // A factor of 1.0 is shown as a percentage with two decimals, hence the 100.00% in the tag
    // below.
    solvers::PowerFactor = 1.0f;
    editors::CallShowPerformanceChart();
    EXPECT_EQ(charts::ChartKind, 14);
    EXPECT_EQ(charts::ChartDescriptor.CurveTags[1], "Atm. power factor: 100.00%");
    EXPECT_TRUE(platform::UnansweredDialogs().empty());
    charts::ChartDescriptor.NoFurniture = false;
}

}  // namespace
