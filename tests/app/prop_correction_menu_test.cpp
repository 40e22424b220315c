// Tests > Prop Correction of the demo runabout's prop 2 from the menu, in both
// languages, with the real pattern search over the demo sea trials: the
// progress page while it runs, the status table and the result windows at
// its end, the fitted prop saved on Yes, and a Payload Series after it that
// comes clearly closer to the runabout's trials than before.  A Stop early in the search
// and a Stop late, while the result windows are drawn, both end with the
// "aborted" box and leave the project and the prop database as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_fixture.h"
#include "core/log.h"
#include "core/state.h"
#include "optimisation/correction_run.h"
#include "optimisation/fit_variables_dialog.h"
#include "optimisation/progress_charts.h"
#include "optimisation/state.h"
#include "platform/application.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/run.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "results/correlation_chart.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "solvers/state.h"
#include "support/status_lines.h"

namespace {

constexpr int kTestsMenu = 6;
constexpr int kPayloadSeries = 2;
constexpr int kSelectEdit = 3;
constexpr int kPropCorrection = 6;
constexpr int kStopMenu = 7;
constexpr int kStopNow = 1;

constexpr int kDesignDialog = 200;
constexpr platform::Rgb kYellow = platform::PackRgb(255, 255, 0);

int CorrelationDialog(int language)
{
    return language == 2 ? results::kCorrelationChartDialogEn : results::kCorrelationChartDialogRu;
}

// Pure yellow pixels of the main window: the progress page's title.
int YellowPixels()
{
    const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
    return static_cast<int>(std::count(image.pixels.begin(), image.pixels.end(), kYellow));
}

// What a Stop must leave as it was: the project's records and settings, and
// the bytes of the prop database.
struct ProjectImage {
    records::HullBytes hull{};
    records::MotorBytes motor{};
    std::vector<records::PropBytes> props;
    int propCount = 0;
    int selectedProp = 0;
    std::vector<float> hinges;
    int driveCount = 0;
    int speedCount = 0;
    float speedMaxKmh = 0, speedMinKmh = 0, payloadCg = 0;
    int divisor = 0, factor = 0, dragModel = 0;
    bool quiet = false;
    float shaftAngle = 0, xg = 0, zg = 0, vcg = 0;
    std::string propBase;

    bool operator==(const ProjectImage&) const = default;
};

class PropCorrectionMenuTest : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        optimisation::ResultWindowPauseMs = 0;
        optimisation::SlipChartPauseMs = 0;
        // Result windows and boxes: OK to every box, Yes to the save.
        boxRecorder.fallback = [](const platform::MessageBoxRequest& r) {
            return r.buttons == platform::MsgButtons::YesNo || r.buttons == platform::MsgButtons::YesNoCancel
                       ? platform::MsgAnswer::Yes
                       : platform::MsgAnswer::Ok;
        };
    }
    void TearDown() override
    {
        platform::StopAndJoinRun();
        platform::ClearDialogScripts();
        AppFixture::TearDown();
    }

    // Tests > Payload Series switched on: the speed deviation of the
    // project's own trials.
    float PayloadSeriesSpeedSigma(int language)
    {
        platform::DialogScript close;
        close.Close();
        platform::PushDialogScript(CorrelationDialog(language), close);
        platform::PushDialogScript(CorrelationDialog(language), close);
        records::TestSigma = {records::kNoTestSigma, records::kNoTestSigma, records::kNoTestSigma};
        EXPECT_TRUE(platform::ChooseMenuItem(kTestsMenu, kPayloadSeries));
        EXPECT_TRUE(core::PayloadSeriesMode);
        EXPECT_GE(records::TestSampleCount, 3);
        return records::TestSigma[0];
    }

    // Tests > Prop Correction with its dialogs answered: the features; the
    // fit variables with only C0 (the level of the efficiency law) and P
    // (the pitch factor) ticked, from the ranges the dialog opens with; the
    // additional parameters.  Two variables take a third of the evaluations
    // of all six, which keeps the sanitizer build's run short, and they are
    // what the runabout's trials ask for.  True when the run started.
    bool StartCorrection(int language)
    {
        platform::DialogScript ok;
        ok.Click(1);
        platform::DialogScript fit;
        for (int box : {12, 13, 14, 15})  // C1, C2, C3, C4
            fit.Check(box, false);
        fit.Click(1);
        platform::PushDialogScript(kDesignDialog, ok);
        platform::PushDialogScript(
            language == 2 ? optimisation::kFitVariablesDialogEn : optimisation::kFitVariablesDialogRu, fit);
        platform::PushDialogScript(language == 2 ? 206 : 205, ok);
        EXPECT_TRUE(platform::ChooseMenuItem(kTestsMenu, kPropCorrection));
        return platform::RunInProgress();
    }

    // Waits for the run's end while the user-interface thread handles its
    // events, as the event loop would; `watch` runs between them.
    static void WaitForRun(const std::function<void()>& watch = {})
    {
        while (platform::RunInProgress()) {
            platform::ProcessPendingEvents();
            if (watch)
                watch();
            platform::HandleEventsFor(2);
        }
        platform::JoinRun();
    }

    ProjectImage Snapshot() const
    {
        ProjectImage p;
        p.hull = records::PackHull(records::CurrentHull, records::CurrentHullSpecs);
        p.motor = records::PackMotor(records::CurrentMotor);
        for (const records::PropRecord& prop : records::ProjectProps)
            p.props.push_back(records::PackProp(prop));
        p.propCount = records::PropCount;
        p.selectedProp = records::SelectedProp;
        for (const auto& drive : solvers::DriveEntry) {
            p.hinges.push_back(drive.Hinge().Frame.x);
            p.hinges.push_back(drive.Hinge().Frame.y);
            p.hinges.push_back(drive.Hinge().Frame.z);
        }
        const auto& o = solvers::CalcOptions;
        p.driveCount = o.DriveCount;
        p.speedCount = o.SpeedCount;
        p.speedMaxKmh = o.SpeedMaxKmh;
        p.speedMinKmh = o.SpeedMinKmh;
        p.payloadCg = o.PayloadCgFraction;
        p.divisor = o.SpeedMinDivisor;
        p.factor = o.SpeedMaxFactor;
        p.dragModel = o.DragModel;
        p.quiet = o.QuietBatch;
        const auto& s = solvers::SolverState;
        p.shaftAngle = s.ShaftAngle;
        p.xg = s.Xg;
        p.zg = s.Zg;
        p.vcg = s.Vcg;
        p.propBase = apptest::ReadFileBytes(Folder() / "Props/AllProps.prb");
        return p;
    }

    bool AnyBox(const std::string& text) const
    {
        for (const auto& box : boxes)
            if (box.text == text)
                return true;
        return false;
    }
};

TEST_F(PropCorrectionMenuTest, TheFitOfProp2IsSavedOnYesAndThePayloadSeriesThenFollowsTheTrials)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language == 2 ? "English" : "Russian");
        OpenRunaboutTrial16(language);
        const float before = PayloadSeriesSpeedSigma(language);
        ASSERT_LT(before, records::kNoTestSigma);
        const records::PropRecord stored = records::ProjectProps[0];

        testsupport::StatusRecorder status;
        platform::DialogScript close;
        close.Close();
        auto speedChart = platform::PushDialogScript(CorrelationDialog(language), close);
        auto rpmChart = platform::PushDialogScript(CorrelationDialog(language), close);
        boxes.clear();
        ASSERT_TRUE(StartCorrection(language));
        EXPECT_TRUE(core::RunFlag);
        // The menus are greyed while it runs: no second correction.
        EXPECT_FALSE(platform::GetMenuItemState(kTestsMenu, 0).enabled);
        int yellow = 0;
        WaitForRun([&] { yellow = std::max(yellow, YellowPixels()); });

        EXPECT_GT(yellow, 20);  // the progress page's title
        EXPECT_TRUE(AnyBox("Коррекция успешно завершена"));
        EXPECT_TRUE(std::isfinite(optimisation::SearchState.FinalCriterion));
        EXPECT_TRUE(AnyBox(language == 2 ? "Update all records of the series?" : "Обновить все записи серии?"));
        EXPECT_FALSE(AnyBox("Прервано по запросу пользователя"));
        EXPECT_TRUE(speedChart->ran);
        EXPECT_TRUE(rpmChart->ran);
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
        // The result windows, each with its chart drawn in it.
        for (int unit = 13; unit <= 16; ++unit) {
            ASSERT_TRUE(platform::ChildWindowExists(unit)) << unit;
            const platform::CanvasImage image = platform::CopyCanvas(unit);
            ASSERT_FALSE(image.pixels.empty()) << unit;
            const platform::Rgb background = image.pixels.front();
            EXPECT_GT(std::count_if(image.pixels.begin(), image.pixels.end(),
                                    [&](platform::Rgb p) { return p != background; }),
                      1000)
                << unit;
        }
        const std::string header =
            language == 2 ? " #    Name      Min      Value     Max" : " #  Параметр    Мин.   Значение    Макс.";
        EXPECT_NE(std::find(status.lines.begin(), status.lines.end(), header), status.lines.end());
        EXPECT_FALSE(core::RunFlag);
        EXPECT_FALSE(core::CorrectionMode);
        EXPECT_TRUE(platform::GetMenuItemState(kTestsMenu, 0).enabled);

        // Saved: the save reloads the project's prop from its database
        // record, which now holds the fit.
        const records::PropRecord& fitted = records::ProjectProps[0];
        const auto& c = records::CorrectionCoefficients;
        EXPECT_EQ(fitted.C0, c[0]);
        EXPECT_EQ(fitted.P, c[5]);
        EXPECT_TRUE(fitted.C0 != stored.C0 || fitted.P != stored.P);
        // The coefficients not ticked keep their values.
        EXPECT_EQ(fitted.C1, stored.C1);
        EXPECT_EQ(fitted.C2, stored.C2);
        EXPECT_EQ(fitted.C3, stored.C3);
        EXPECT_EQ(fitted.C4, stored.C4);

        const float after = PayloadSeriesSpeedSigma(language);
        // One law for the thirteen trials of the family, several hulls and
        // motors among them; the runabout's three trials come from 7.1 % to
        // 2.1 % (all six coefficients fitted: 5.4 %).
        EXPECT_LT(after, 0.5f * before) << before << " -> " << after;
        platform::ClearDialogScripts();
    }
}

// Where the Stop comes: in the search, once the progress page shows its
// first move; or at the end, while the rpm chart of the result windows is up.
enum class StopPoint { InTheSearch, InTheResultCharts };

TEST_F(PropCorrectionMenuTest, AStopEndsAsAbortedAndLeavesTheProjectAndThePropsAsTheyWere)
{
    for (int language : {2, 1}) {
        for (StopPoint point : {StopPoint::InTheSearch, StopPoint::InTheResultCharts}) {
            SCOPED_TRACE((language == 2 ? "English, " : "Russian, ") +
                         std::string(point == StopPoint::InTheSearch ? "in the search" : "in the result charts"));
            OpenRunaboutTrial16(language);
            core::LogEnabled = true;
            ASSERT_TRUE(core::OpenLog());
            const ProjectImage before = Snapshot();
            const std::string tests = apptest::ReadFileBytes(Folder() / "Test/test.dat");

            platform::DialogScript close;
            close.Close();
            platform::DialogScript stop;
            stop.Step([](platform::Dialog&) { EXPECT_TRUE(platform::ChooseMenuItem(kStopMenu, kStopNow)); }).Close();
            auto speedChart = platform::PushDialogScript(CorrelationDialog(language), close);
            auto rpmChart = platform::PushDialogScript(CorrelationDialog(language),
                                                       point == StopPoint::InTheResultCharts ? stop : close);
            ASSERT_TRUE(StartCorrection(language));
            bool stopped = false;
            WaitForRun([&] {
                if (point != StopPoint::InTheSearch || stopped)
                    return;
                const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
                const auto firstMove = optimisation::MoveColours[1];
                if (std::count(image.pixels.begin(), image.pixels.end(), firstMove) > 100) {
                    EXPECT_TRUE(platform::ChooseMenuItem(kStopMenu, kStopNow));
                    stopped = true;
                }
            });
            core::CloseLog();

            ASSERT_TRUE(AnyBox("Прервано по запросу пользователя"));
            EXPECT_EQ(boxes.back().text, "Прервано по запросу пользователя");
            EXPECT_EQ(boxes.back().caption, "Статус");
            EXPECT_FALSE(AnyBox(language == 2 ? "Update all records of the series?" : "Обновить все записи серии?"));
            const std::string log = apptest::ReadFileBytes(Folder() / "Log.txt");
            EXPECT_NE(log.find(" ...aborted"), std::string::npos);
            EXPECT_EQ(speedChart->ran, point == StopPoint::InTheResultCharts);
            EXPECT_EQ(rpmChart->ran, point == StopPoint::InTheResultCharts);
            if (point == StopPoint::InTheSearch) {
                EXPECT_TRUE(stopped);
                // The final evaluation, which writes the trials' computed
                // values, never came.
                EXPECT_EQ(apptest::ReadFileBytes(Folder() / "Test/test.dat"), tests);
            }
            EXPECT_TRUE(Snapshot() == before);
            EXPECT_FALSE(core::RunFlag);
            EXPECT_FALSE(core::CorrectionMode);
            EXPECT_TRUE(platform::GetMenuItemState(kTestsMenu, 0).enabled);
            core::LogEnabled = false;
            platform::ClearDialogScripts();
        }
    }
}

}  // namespace
