// Tests > Prop Correction with the buoyancy option, after a Calc > Drag of
// another boat, as a user comes to it from the menus: the deep-V cruiser
// opened, "Consider buoyant force" ticked in Calc > Model, Calc > Drag; then
// the demo runabout opened, Prop > Select "Alu 3x11 1/4x11", Tests > Open
// Database, Tests > Prop Correction with its dialogs accepted.  The search
// fits the prop: the run ends in "Коррекция успешно завершена", not in
// "Коррекция не выполнена или выполнена частично" with every coefficient
// at its start value.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/app_fixture.h"
#include "core/state.h"
#include "optimisation/correction_run.h"
#include "optimisation/fit_variables_dialog.h"
#include "optimisation/state.h"
#include "platform/application.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/run.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "results/correlation_chart.h"
#include "seatrials/select_test_dialog.h"
#include "solvers/state.h"

namespace {

constexpr int kProjectMenu = 1;
constexpr int kOpen = 2;
constexpr int kPropMenu = 4;
constexpr int kSelect = 2;
constexpr int kCalcMenu = 5;
constexpr int kModel = 1;
constexpr int kDrag = 3;
constexpr int kTestsMenu = 6;
constexpr int kOpenDatabase = 1;
constexpr int kPropCorrection = 6;

constexpr int kBuoyancyBox = 1368;
constexpr int kPropList = 1485;
constexpr int kDesignDialog = 200;

class PropCorrectionAfterDragTest : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        optimisation::ResultWindowPauseMs = 0;
        optimisation::SlipChartPauseMs = 0;
    }
    void TearDown() override
    {
        platform::StopAndJoinRun();
        platform::ClearDialogScripts();
        AppFixture::TearDown();
    }

    static int Dialog(int language, int english, int russian) { return language == 2 ? english : russian; }

    bool AnyBox(const std::string& text) const
    {
        for (const auto& box : boxes)
            if (box.text == text)
                return true;
        return false;
    }

    // Calc > Model with "Consider buoyant force" ticked, then Calc > Drag
    // with its dialogs accepted.
    void DragWithBuoyancy(int language)
    {
        platform::DialogScript model;
        model.Check(kBuoyancyBox, true).Click(1);
        auto ran = platform::PushDialogScript(Dialog(language, 217, 216), model);
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, kModel));
        ASSERT_TRUE(ran->ran);
        ASSERT_TRUE(solvers::CalcOptions.BuoyancyOn);
        AcceptRunDialogs(language);
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, kDrag));
        ASSERT_TRUE(core::DragDone);
        ASSERT_GT(solvers::ImmersedPanelCount, 0);
    }

    // Project > Open of the demo runabout; Prop > Select of its second
    // prop; Tests > Open Database with the tests editor closed (No to a
    // question it asks).
    void OpenRunaboutWithProp2(int language)
    {
        platform::DialogScript open;
        open.Set(1045, kRunaboutProject).Click(1);
        platform::PushDialogScript(Dialog(language, 166, 109), open);
        ASSERT_TRUE(platform::ChooseMenuItem(kProjectMenu, kOpen));
        ASSERT_TRUE(core::ProjectOpen);
        ASSERT_EQ(records::CurrentHull.Name.Utf8().rfind("Riveted aluminium runabout", 0), 0u);
        answers.clear();

        platform::DialogScript select;
        select.Select(kPropList, 2).Click(1);
        platform::PushDialogScript(Dialog(language, 175, 112), select);
        ASSERT_TRUE(platform::ChooseMenuItem(kPropMenu, kSelect));
        ASSERT_GE(records::SelectedProp, 1);
        ASSERT_EQ(records::ProjectProps[static_cast<std::size_t>(records::SelectedProp - 1)].Name.Utf8().rfind(
                      "Alu 3x11 1/4x11", 0),
                  0u);

        answers.push_back(platform::MsgAnswer::No);
        platform::DialogScript editor;
        editor.Close();
        platform::PushDialogScript(Dialog(language, seatrials::kSelectTestDialogEn, seatrials::kSelectTestDialogRu),
                                   editor);
        boxes.clear();
        ASSERT_TRUE(platform::ChooseMenuItem(kTestsMenu, kOpenDatabase));
        answers.clear();
        platform::ClearDialogScripts();
    }

    // Tests > Prop Correction, its three dialogs accepted as they open (all
    // six fit variables), the correlation charts of the end closed; waits
    // for the end of the run.
    void CorrectProp(int language)
    {
        platform::DialogScript ok;
        ok.Click(1);
        platform::DialogScript close;
        close.Close();
        platform::PushDialogScript(kDesignDialog, ok);
        platform::PushDialogScript(
            Dialog(language, optimisation::kFitVariablesDialogEn, optimisation::kFitVariablesDialogRu), ok);
        platform::PushDialogScript(Dialog(language, 206, 205), ok);
        const int chart = Dialog(language, results::kCorrelationChartDialogEn, results::kCorrelationChartDialogRu);
        platform::PushDialogScript(chart, close);
        platform::PushDialogScript(chart, close);
        ASSERT_TRUE(platform::ChooseMenuItem(kTestsMenu, kPropCorrection));
        ASSERT_TRUE(platform::RunInProgress());
        while (platform::RunInProgress()) {
            platform::HandleEventsFor(2);
        }
        platform::JoinRun();
    }
};

TEST_F(PropCorrectionAfterDragTest, WithBuoyancyTheRunaboutsPropIsFittedAfterADragOfTheDeepV)
{
    // In Russian, the language of the box; the search of all six
    // coefficients in the sanitizer build takes over a minute.
    const int language = 1;
    // Yes to every question: go on without saving, save the fitted prop
    // and rewrite its series.
    boxRecorder.fallback = [](const platform::MessageBoxRequest& r) {
        return r.buttons == platform::MsgButtons::YesNo || r.buttons == platform::MsgButtons::YesNoCancel
                   ? platform::MsgAnswer::Yes
                   : platform::MsgAnswer::Ok;
    };
    OpenDemoProjectInFrame(kDeepVProject, language);
    DragWithBuoyancy(language);
    ASSERT_FALSE(HasFatalFailure());
    OpenRunaboutWithProp2(language);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(solvers::CalcOptions.BuoyancyOn);

    boxes.clear();
    CorrectProp(language);
    ASSERT_FALSE(HasFatalFailure());

    EXPECT_FALSE(AnyBox("Коррекция не выполнена или выполнена частично"));
    EXPECT_TRUE(AnyBox("Коррекция успешно завершена"));
    EXPECT_GE(optimisation::SearchSettings.HighestMoveCode, 6);
    EXPECT_LT(optimisation::SearchState.FinalCriterion, 0.05f);
    // Fitted: the coefficients moved from the values the search started
    // from.
    bool moved = false;
    for (std::size_t k = 0; k < 6; ++k)
        moved = moved || records::CorrectionCoefficients[k] != optimisation::FitVariables.Records[k].Initial;
    EXPECT_TRUE(moved);
    EXPECT_FALSE(core::RunFlag);
    platform::ClearDialogScripts();
    boxRecorder.fallback = {};
}

}  // namespace
