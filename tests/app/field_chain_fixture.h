// The steps that follow a value typed into a dialog field, for the tables
// of typed number fields: the dialogs of the project's hull, motor, leg and
// prop from the menu, the options and the additional parameters of
// Calc > Drag, the checks of the runs, and Calc > Drag itself; the boxes
// that refuse what was taken, and a field that shows a "*" or a sign.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_fixture.h"
#include "core/menus.h"
#include "core/state.h"
#include "editors/additional_parameters_dialog.h"
#include "editors/calc_options_dialog.h"
#include "editors/drive_dimensions_dialog.h"
#include "editors/field_limits.h"
#include "editors/performance_curve_dialog.h"
#include "editors/prop_data_dialog.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "records/record_io.h"
#include "records/record_ranges.h"
#include "records/state.h"
#include "support/status_lines.h"
#include "solvers/project_ranges.h"
#include "solvers/state.h"

namespace apptest {

constexpr int kHullMenu = 2;
constexpr int kMotorMenu = 3;
constexpr int kPropMenu = 4;
constexpr int kCalcMenu = 5;
constexpr int kDataSlot = 2;
constexpr int kPropDataSlot = 5;
constexpr int kDragSlot = 3;
constexpr int kDimensionsButton = 1081;

// Leg: the Dimensions dialog of Motor Data.
enum class Editor { Hull, Motor, Leg, Prop };

class FieldChainTest : public apptest::AppFixture {
protected:
    // The boxes other than the questions Ignore answers: Motor Data's curve
    // question (a power or an rpm range moved away from the curve), Prop
    // Data's unusual ratio of pitch to diameter, and the curve dialog's
    // question of a peak away from the maximum power, answered OK.
    std::vector<std::string> Refusals() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes)
            if (b.text.find("performance curve") == std::string::npos &&
                b.text.rfind("Max. and declared power difference is ", 0) != 0 &&
                b.text.rfind("Макс. мощность отличается от заявленной на ", 0) != 0 &&
                b.text.find("Внешняя характеристика не подходит") == std::string::npos &&
                b.text != "Unusual pitch/diameter ratio" && b.text != "Необычное отношение шаг/диаметр")
                texts.push_back(b.text);
        return texts;
    }
    static bool Shows(const platform::Dialog& d, int id, bool signedNumber = true)
    {
        const std::string text = d.Text(id);
        return text.find('*') == std::string::npos && (signedNumber || text.find('-') == std::string::npos);
    }
    // Hull > Data, Motor > Data (for the leg, its Dimensions) or Prop > Data
    // from the menu, with the script.
    // The answers given first (before the Ignores) are those of the boxes
    // of dialogs the script opens.
    void RunData(Editor editor, int language, const platform::DialogScript& script,
                 std::deque<platform::MsgAnswer> first = {})
    {
        answers = std::move(first);
        for (int i = 0; i < 4; ++i)
            answers.push_back(platform::MsgAnswer::Ignore);
        const int motorId = language == 2 ? 165 : 105;
        int id = motorId;
        if (editor == Editor::Hull)
            id = language == 2 ? 274 : 273;
        else if (editor == Editor::Leg)
            id = language == 2 ? editors::kDriveDimensionsDialogEn : editors::kDriveDimensionsDialogRu;
        else if (editor == Editor::Prop)
            id = language == 2 ? editors::kPropDataDialogEn : editors::kPropDataDialogRu;
        auto run = platform::PushDialogScript(id, script);
        std::shared_ptr<platform::DialogScriptRun> motorRun;
        if (editor == Editor::Leg) {
            platform::DialogScript motor;
            motor.Click(kDimensionsButton).Click(1);
            motorRun = platform::PushDialogScript(motorId, motor);
        }
        const int menu = editor == Editor::Hull ? kHullMenu : editor == Editor::Prop ? kPropMenu : kMotorMenu;
        ASSERT_TRUE(platform::ChooseMenuItem(menu, editor == Editor::Prop ? kPropDataSlot : kDataSlot));
        EXPECT_TRUE(run->errors.empty()) << run->errors.front();
        EXPECT_EQ(run->exitCode, 1);
        if (motorRun) {
            EXPECT_TRUE(motorRun->errors.empty()) << motorRun->errors.front();
            EXPECT_EQ(motorRun->exitCode, 1);
        }
    }
    // Calc > Drag's options: Apply and OK with the centre of gravity as
    // shown, no "*", no length below 0.
    static platform::DialogScript OptionsScript()
    {
        platform::DialogScript options;
        options.Click(1011)
            .Step([](platform::Dialog& d) {
                EXPECT_TRUE(d.Enabled(1));
                for (const int id : {1006, 1335})
                    EXPECT_TRUE(Shows(d, id, false)) << id << " " << d.Text(id);
                for (const int id : {1062, 1056, 1051, 1059, 1266})
                    EXPECT_TRUE(Shows(d, id)) << id << " " << d.Text(id);
            })
            .Click(1);
        return options;
    }
    // The additional parameters: no "*", no speed below 0.
    static platform::DialogScript SpeedsScript()
    {
        platform::DialogScript speeds;
        speeds
            .Step([](platform::Dialog& d) {
                for (const int id : {1055, 1052, 1053})
                    EXPECT_TRUE(Shows(d, id, false)) << id << " " << d.Text(id);
            })
            .Click(1);
        return speeds;
    }
    // The options and the additional parameters of Calc > Drag, then what
    // Calc > Drag and Working Points check before any dialog: nothing
    // refused, and the records still as stored.
    void RunChecksTakeTheProject(int language, const std::string& stored)
    {
        boxes.clear();
        auto optionsRun = platform::PushDialogScript(
            language == 2 ? editors::kCalcOptionsDialogEn : editors::kCalcOptionsDialogRu, OptionsScript());
        auto speedsRun = platform::PushDialogScript(
            language == 2 ? editors::kAdditionalParametersDialogEn : editors::kAdditionalParametersDialogRu,
            SpeedsScript());
        editors::CalcOptionsDialog();
        EXPECT_TRUE(optionsRun->errors.empty()) << optionsRun->errors.front();
        EXPECT_TRUE(speedsRun->ran);
        EXPECT_TRUE(speedsRun->errors.empty()) << speedsRun->errors.front();
        EXPECT_TRUE(core::OkFlag);
        EXPECT_EQ(Refusals(), std::vector<std::string>{});

        // What Calc > Drag and Working Points check before any dialog.
        EXPECT_TRUE(records::ProjectRecordsInRange(true));
        EXPECT_TRUE(records::ProjectHullGivesSpeedRange(true));
        EXPECT_TRUE(solvers::ProjectValuesInRange());
        EXPECT_EQ(Refusals(), std::vector<std::string>{});
        EXPECT_EQ(Records(), stored);
    }
    // Calc > Drag itself from the menu: the drive layout, the options and
    // the additional parameters accepted as shown (no "*" in them, no
    // negative speed, length or area), no refusal box, and the run goes
    // through to its end with no "*" in the lines it writes.  A prop too
    // large for the leg as mounted is refused by the layout's own OK, where
    // the prop can be lowered: legZ, when given, is typed there first.
    void DragRuns(int language, const char* legZ = nullptr)
    {
        boxes.clear();
        answers.assign(4, platform::MsgAnswer::Ignore);
        platform::DialogScript layout;
        layout
            .Step([](platform::Dialog& d) {
                // The hinge, the prop and the plate are placed in the
                // boat's axes, the shaft angle either way.
                for (const int id : {1360, 1361, 1362, 1334, 1337, 1420, 1367})
                    EXPECT_TRUE(Shows(d, id)) << id << " " << d.Text(id);
                EXPECT_TRUE(Shows(d, 1366, false)) << d.Text(1366);
            });
        if (legZ != nullptr)
            layout.Set(1420, legZ);
        layout.Click(1011)
            .Click(1);
        auto layoutRun = platform::PushDialogScript(language == 2 ? 223 : 224, layout);
        auto optionsRun = platform::PushDialogScript(
            language == 2 ? editors::kCalcOptionsDialogEn : editors::kCalcOptionsDialogRu, OptionsScript());
        auto speedsRun = platform::PushDialogScript(
            language == 2 ? editors::kAdditionalParametersDialogEn : editors::kAdditionalParametersDialogRu,
            SpeedsScript());
        testsupport::StatusRecorder status;
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, kDragSlot));
        for (const auto& run : {layoutRun, optionsRun, speedsRun}) {
            EXPECT_TRUE(run->ran);
            EXPECT_TRUE(run->errors.empty()) << run->errors.front();
        }
        EXPECT_TRUE(core::OkFlag);
        EXPECT_EQ(Refusals(), std::vector<std::string>{});
        for (const std::string& line : status.lines)
            EXPECT_EQ(line.find('*'), std::string::npos) << line;
        platform::ClearDialogScripts();
    }
    // The project's hull, motor and props as the databases would keep them.
    static std::string Records()
    {
        const auto hull = records::PackHull(records::CurrentHull, records::CurrentHullSpecs);
        const auto motor = records::PackMotor(records::CurrentMotor);
        std::string bytes = std::string(hull.begin(), hull.end()) + std::string(motor.begin(), motor.end());
        for (const records::PropRecord& prop : records::ProjectProps) {
            const auto packed = records::PackProp(prop);
            bytes += std::string(packed.begin(), packed.end());
        }
        return bytes;
    }
};

}  // namespace apptest
