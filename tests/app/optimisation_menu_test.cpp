// Calc > Optimum Mounting and Calc > Compare Props from the menu on the demo
// runabout, in both languages, with the real runs: the mounting run reports
// its optimum lines, a stopped one says so and keeps the trial it was on;
// Compare Props after a Drag run gives the estimate of the second prop.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "app/app_fixture.h"
#include "core/state.h"
#include "optimisation/compare_props.h"
#include "optimisation/optimum_mounting.h"
#include "optimisation/progress_charts.h"
#include "optimisation/state.h"
#include "platform/application.h"
#include "platform/dialog_script.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/run.h"
#include "solvers/state.h"
#include "support/status_lines.h"

namespace {

constexpr int kCalcMenu = 5;
constexpr int kOptimumMounting = 2;
constexpr int kDrag = 3;
constexpr int kCompareProps = 5;
constexpr int kStopMenu = 7;
constexpr int kStopNow = 1;

// The number a shown text starts with (after blanks), read with a point
// whatever the locale the test runs in.
double LeadingNumber(const std::string& text)
{
    const std::size_t first = std::min(text.find_first_not_of(' '), text.size());
    double value = std::nan("");
    std::from_chars(text.data() + first, text.data() + text.size(), value);
    return value;
}

class OptimisationMenuTest : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        optimisation::MountingProgressPauseMs = 0;
    }
    void TearDown() override
    {
        platform::StopAndJoinRun();
        platform::ClearDialogScripts();
        AppFixture::TearDown();
    }
    // The runabout on a coarse speed grid with the planing model.
    void OpenRunabout(int language)
    {
        OpenDemoProjectInFrame(kRunaboutProject, language);
        solvers::CalcOptions.SpeedCount = 20;
        solvers::CalcOptions.DragModel = solvers::DragModelSavitsky;
        core::UpdateMenus();
    }
    // Waits for the run's end while the user-interface thread handles its
    // events; with `stopInSearch`, chooses Stop > Now once the progress
    // page's value column shows a move past the start.
    static void WaitForRun(bool stopInSearch = false)
    {
        bool stopped = false;
        while (platform::RunInProgress()) {
            platform::ProcessPendingEvents();
            if (stopInSearch && !stopped && ProgressPastTheStart()) {
                EXPECT_TRUE(platform::ChooseMenuItem(kStopMenu, kStopNow));
                stopped = true;
            }
            platform::HandleEventsFor(2);
        }
        platform::JoinRun();
        EXPECT_EQ(stopped, stopInSearch);
    }
    // The main window shows the value column in the colour of moves 1 to 3.
    static bool ProgressPastTheStart()
    {
        const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
        int count = 0;
        for (platform::Rgb pixel : image.pixels)
            for (int move = 1; move <= 3; ++move)
                count += pixel == optimisation::MoveColours[static_cast<std::size_t>(move)];
        return count > 100;
    }
    // Calc > Optimum Mounting with the shaft angle ticked, and with the
    // hinge height and the payload position when `all`; the run started.
    void StartMounting(int language, bool all)
    {
        AcceptRunDialogs(language);
        platform::DialogScript options;
        options.Check(1093).Check(1094, all).Check(1095, all).Click(1);
        platform::PushDialogScript(
            language == 2 ? optimisation::kMountingOptionsDialogEn : optimisation::kMountingOptionsDialogRu, options);
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, kOptimumMounting));
        ASSERT_TRUE(platform::RunInProgress());
        EXPECT_FALSE(platform::GetMenuItemState(kCalcMenu, 0).enabled);
    }
    bool AnyLineStarting(const std::string& start) const
    {
        for (const std::string& line : status.lines)
            if (line.rfind(start, 0) == 0)
                return true;
        return false;
    }
    testsupport::StatusRecorder status;
};

TEST_F(OptimisationMenuTest, OptimumMountingReportsTheOptimumItLeavesInTheProject)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language == 2 ? "English" : "Russian");
        OpenRunabout(language);
        status.lines.clear();
        StartMounting(language, true);
        WaitForRun();
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        const bool en = language == 2;
        const std::string angleLabel = en ? " Optimum shaft inclination: " : " Оптимальный наклон вала: ";
        const std::string hingeLabel = en ? " Optimum hinge Z, mm:" : " Оптимальная Z шарнира, мм:";
        const std::string payloadLabel = en ? " Optimum payload location: " : " Оптимальная центровка груза: ";
        // The page: the angle, the hinge heading with one line per drive,
        // the payload position; each the value the project now has.
        const auto at = std::find_if(status.lines.begin(), status.lines.end(),
                                     [&](const std::string& l) { return l.rfind(angleLabel, 0) == 0; });
        ASSERT_NE(at, status.lines.end());
        ASSERT_GE(status.lines.end() - at, 4);
        const float angle = solvers::SolverState.ShaftAngle;
        EXPECT_NEAR(LeadingNumber(at->substr(angleLabel.size())), angle, 1e-3) << *at;
        EXPECT_GE(angle, -15.0f);
        EXPECT_LE(angle, 5.0f);
        EXPECT_EQ(at[1], hingeLabel);
        ASSERT_EQ(solvers::DriveEntry.size(), 1u);
        const long long mm = std::llround(1000.0 * solvers::DriveEntry[0].Hinge().Frame.z);
        EXPECT_EQ(at[2], "   1:   " + platform::FormatI(mm, 6)) << at[2];
        ASSERT_EQ(at[3].rfind(payloadLabel, 0), 0u) << at[3];
        EXPECT_NEAR(LeadingNumber(at[3].substr(payloadLabel.size())), 100.0 * solvers::CalcOptions.PayloadCgFraction,
                    0.051)
            << at[3];
        EXPECT_FALSE(core::RunFlag);
        EXPECT_TRUE(platform::GetMenuItemState(kCalcMenu, 0).enabled);
        platform::ClearDialogScripts();
    }
}

TEST_F(OptimisationMenuTest, AStoppedOptimumMountingSaysSoAndKeepsItsLastTrial)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language == 2 ? "English" : "Russian");
        OpenRunabout(language);
        const float angleBefore = solvers::SolverState.ShaftAngle;
        status.lines.clear();
        StartMounting(language, false);
        // A pause after each drawing of the page, which Stop ends, gives the
        // user the time to see the first move and stop there.
        optimisation::MountingProgressPauseMs = 300;
        WaitForRun(true);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, language == 2 ? "Aborted by the user request" : "Прервано по запросу пользователя");
        EXPECT_FALSE(AnyLineStarting(language == 2 ? " Optimum" : " Оптимальн"));
        // The project keeps the trial the search was on: an angle of the
        // search's grid (20 x value - 15, the value a multiple of 0.025) and
        // of its first move, not the one it had before.
        const float angle = solvers::SolverState.ShaftAngle;
        EXPECT_NE(angle, angleBefore);
        const double value = (angle + 15.0) / 20.0;
        EXPECT_NEAR(value * 40.0, std::round(value * 40.0), 1e-3) << angle;
        EXPECT_FALSE(core::RunFlag);
        platform::ClearDialogScripts();
    }
}

TEST_F(OptimisationMenuTest, ComparePropsAfterADragRunEstimatesTheSecondProp)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language == 2 ? "English" : "Russian");
        OpenRunabout(language);
        ASSERT_GE(records::PropCount, 2);
        AcceptRunDialogs(language);
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, kDrag));
        ASSERT_TRUE(core::DragDone);
        boxes.clear();
        status.lines.clear();

        std::string speed2, rpm2;
        platform::DialogScript s;
        s.Select(1248, 1)
            .Select(1251, 2)
            .Set(1249, "40")
            .Set(1250, "5000")
            .Click(1)
            .Step([&](platform::Dialog& d) {
                speed2 = d.Text(1252);
                rpm2 = d.Text(1253);
            })
            .Click(2);
        auto run = platform::PushDialogScript(
            language == 2 ? optimisation::kComparePropsDialogEn : optimisation::kComparePropsDialogRu, s);
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, kCompareProps));
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;

        // The second prop of the runabout has more pitch than the first:
        // faster at lower rpm than the measured 40 km/h at 5000 rpm.
        const auto& c = optimisation::ComparePropsState;
        ASSERT_GT(c.Speed2, 0.0f);
        EXPECT_GT(c.Speed2, 40.0f);
        EXPECT_LT(c.Speed2, 60.0f);
        EXPECT_GT(c.Rpm2, 3500.0f);
        EXPECT_LT(c.Rpm2, 5000.0f);
        EXPECT_NEAR(LeadingNumber(speed2), c.Speed2, 0.01);
        EXPECT_EQ(std::stol(rpm2), std::lround(c.Rpm2));
        const std::string label = language == 2 ? " Prop #2:  " : " Винт 2:  ";
        EXPECT_TRUE(AnyLineStarting(label));
        platform::ClearDialogScripts();
    }
}

}  // namespace
