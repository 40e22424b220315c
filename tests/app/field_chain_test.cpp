// Every typed number field of Hull Data, Motor Data with its drive-leg
// Dimensions and its performance curve's points, and Prop Data, at each end
// of its range and one step inside, in every unit the field offers, in
// English and in Russian, followed by every later step that reads it: the
// dialog opened again (the text shown as typed, taken again unchanged), a
// unit switch there and back, the options and the additional parameters of
// Calc > Drag, and the checks Calc > Drag and Working Points make before
// their dialogs; at each end, in English, Calc > Drag itself.  No step after
// the field refuses what it took, no dialog shows a "*", no speed, length or
// area shown is below 0, and no value changes that nobody typed.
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

namespace {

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

// One typed value: the field, the radio of its unit clicked first (0: the
// field has one unit; for Prop Data's inches the "=>" that converts them),
// the text, and the fields typed beside it that make it a hull (a breadth of
// 5151.50 m planes only on a long chine), a leg or a prop.
struct ChainCase {
    Editor editor;
    int unit;
    int field;
    const char* text;
    std::vector<std::pair<int, const char*>> beside;
    bool end;   // an end of the range, not the step inside
};

// Each end and one step inside, in turn.
std::vector<ChainCase> Cases()
{
    std::vector<ChainCase> cases;
    auto add = [&cases](Editor e, int unit, int field, std::vector<const char*> texts,
                        std::vector<std::pair<int, const char*>> beside = {}) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            cases.push_back({e, unit, field, texts[i], beside, i % 2 == 0});
    };
    const Editor H = Editor::Hull, M = Editor::Motor;
    add(H, 0, 1001, {"999999.9", "999999.8", "0.0", "0.1"});
    add(H, 0, 1000, {"999999.9", "999999.8", "0.0", "0.1"});
    add(H, 0, 1012, {"327.67", "327.66", "0.00", "0.01"});
    add(H, 0, 1002, {"99999.99", "99999.98"});
    add(H, 0, 1002, {"0.01", "0.02"}, {{1003, "0.17"}});
    add(H, 0, 1022, {"99999.99", "99999.98", "0.00", "0.01"}, {{1558, "2"}});
    add(H, 0, 1406, {"99999.99", "99999.98", "0.01", "0.02"});
    add(H, 0, 1003, {"5151.50", "5151.49"}, {{1002, "400.00"}});
    add(H, 0, 1003, {"0.01", "0.02"});
    add(H, 0, 1004, {"45.0", "44.9", "0.0", "0.1"});
    add(H, 0, 1005, {"45.0", "44.9", "0.0", "0.1"});
    add(H, 0, 1007, {"327.6", "327.5", "-327.6", "-327.5"});
    add(H, 0, 1006, {"999.99", "999.98", "0.00", "0.01"});
    // The design speed, with "Calculate": the speeds whose optimum hull of
    // the runabout's displacement the runs take.
    add(H, 1008, 1009, {"4.3", "4.4", "104.0", "103.9"});
    add(M, 0, 1431, {"999999.9", "999999.8", "0.1", "0.2"});
    add(M, 0, 1072, {"1500", "1501"});
    add(M, 0, 1023, {"8000", "7999"});
    add(M, 0, 1026, {"999.99", "999.98", "0.01", "0.02"});
    add(M, 1167, 1024, {"999999.9", "999999.8", "0.1", "0.2"});
    add(M, 1168, 1024, {"2202642.9", "2202642.8", "0.1", "0.2"});
    // The runabout's motor runs on petrol: 999.99 l/h is 724.99 kG/h.
    add(M, 1109, 1112, {"724.99", "724.98", "0.01", "0.02"});
    add(M, 1110, 1112, {"999.99", "999.98", "0.01", "0.02"});
    add(M, 1111, 1112, {"264.19", "264.18", "0.01", "0.02"});
    // The drive leg, whole millimetres and square centimetres; a prop Z at or
    // above the plate's height is refused where typed, so the Z rows and the
    // plate's height go without a plate, and so is a plate of no length.
    const Editor L = Editor::Leg;
    add(L, 0, 1337, {"999999", "999998", "0", "1"});
    for (const int z : {1336, 1372, 1377})
        add(L, 0, z, {"999999", "999998", "0", "1"}, {{1443, "0"}});
    add(L, 0, 1368, {"999999", "999998", "0", "1"}, {{1443, "0"}});
    add(L, 0, 1443, {"999999", "999998", "0", "1"});
    add(L, 0, 1367, {"999999", "999998", "1", "2"});
    add(L, 0, 1366, {"999999", "999998", "0", "1"});
    // The prop's sizes in millimetres (up to what the record's inch bytes
    // hold), in inches with "=>", and its motor power range.
    const Editor P = Editor::Prop;
    for (const int mm : {21, 22})
        add(P, 0, mm, {"3251", "3250", "1", "2"});
    // The whole inches with half an inch beside them: a size of 0 is no prop.
    add(P, 1245, 11, {"127", "126", "0", "1"}, {{12, "1"}, {13, "2"}});
    add(P, 1245, 14, {"127", "126", "0", "1"}, {{15, "1"}, {16, "2"}});
    add(P, 0, 1315, {"32767", "32766", "0", "1"}, {{1314, "32767"}});
    add(P, 0, 1314, {"32767", "32766", "0", "1"}, {{1315, "0"}});
    return cases;
}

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

TEST_F(FieldChainTest, WhatADialogTakesEveryLaterStepTakes)
{
    for (const int language : {2, 1}) {
        for (const ChainCase& c : Cases()) {
            SCOPED_TRACE(std::string(language == 2 ? "en " : "ru ") + std::to_string(c.field) + " " + c.text +
                         (c.unit != 0 ? " unit " + std::to_string(c.unit) : std::string()));
            OpenDemoProjectInFrame(kRunaboutProject, language);
            ASSERT_TRUE(core::HullLoaded && core::MotorLoaded);
            if (c.editor == Editor::Prop) {
                OpenTestsDatabaseInFrame(language);   // Prop > Data asks for it
                records::SelectedProp = 1;
                core::UpdateMenus();
            }

            // Typed and accepted.
            platform::DialogScript typed;
            for (const auto& [id, text] : c.beside)
                typed.Set(id, text);
            if (c.unit != 0 && c.unit != 1245)
                typed.Click(c.unit);
            typed.Set(c.field, c.text);
            if (c.unit == 1245)
                typed.Click(1245);
            if (c.editor != Editor::Prop)
                typed.Click(1011);
            typed.Click(1);
            RunData(c.editor, language, typed);
            EXPECT_EQ(Refusals(), std::vector<std::string>{});
            const std::string stored = Records();

            // Opened again: shown as typed (in the stored unit when no other
            // is offered) and taken again unchanged, also after a round of
            // its unit radios.
            boxes.clear();
            platform::DialogScript again;
            const bool oneUnit =
                c.unit == 0 || c.unit == 1167 || c.unit == 1109 || c.unit == 1008 || c.unit == 1245;
            if (oneUnit && c.field != 1009)
                again.Step([&c](platform::Dialog& d) { EXPECT_EQ(d.Text(c.field), c.text); });
            const std::vector<int> radios = c.field == 1024   ? std::vector<int>{1168, 1167, 1168}
                                            : c.field == 1112 ? std::vector<int>{1110, 1111, 1109, 1111}
                                                              : std::vector<int>{};
            for (const int radio : radios)
                again.Click(radio).Step([&c](platform::Dialog& d) { EXPECT_TRUE(Shows(d, c.field, false)); });
            if (c.editor != Editor::Prop)
                again.Click(1011);
            again.Click(1);
            RunData(c.editor, language, again);
            EXPECT_EQ(Refusals(), std::vector<std::string>{});
            EXPECT_EQ(Records(), stored);

            RunChecksTakeTheProject(language, stored);
            platform::ClearDialogScripts();
            // The largest diameters, in millimetres and in inches, sink the
            // prop 2 m below the hinge.
            const bool largeProp = c.editor == Editor::Prop && (c.field == 21 || c.field == 11) && c.end &&
                                   std::string(c.text) != "1" && std::string(c.text) != "0";
            if (language == 2 && c.end)
                DragRuns(language, largeProp ? "-2000" : nullptr);
        }
    }
}

// A point of the performance curve, typed in the curve dialog that Motor
// Data opens: the curve cut down to two points (a straight line between
// them, which the resampling cannot swing below 0), point 1 at the motor's
// lower rpm limit and point 2 at its upper one, both at its maximum power;
// then the row's field typed on the row's point.  The power's top on point
// 1 makes it the peak, far from the maximum power: the curve dialog's
// warning is answered OK.
struct CurveCase {
    int point;
    int field;
    const char* text;
    bool warned;
};

std::vector<CurveCase> CurveCases()
{
    constexpr int kPower = 1019, kRpm = 1022;
    // Each end, then one step inside.
    return {
        {1, kPower, "999999.9", true}, {1, kPower, "999999.8", true},
        {1, kPower, "0.1", false},     {1, kPower, "0.2", false},
        {2, kRpm, "999999", false},    {2, kRpm, "999998", false},
        {1, kRpm, "0.1", false},       {1, kRpm, "0.2", false},
    };
}

TEST_F(FieldChainTest, WhatTheCurveDialogTakesEveryLaterStepTakes)
{
    constexpr int kCurveButton = 1070, kSelector = 1256, kRemove = 1259, kPower = 1019, kRpm = 1022;
    for (const int language : {2, 1}) {
        const int curveId = language == 2 ? editors::kPerformanceCurveDialogEn : editors::kPerformanceCurveDialogRu;
        const std::vector<CurveCase> cases = CurveCases();
        for (std::size_t row = 0; row < cases.size(); ++row) {
            const CurveCase& c = cases[row];
            SCOPED_TRACE(std::string(language == 2 ? "en " : "ru ") + "point " + std::to_string(c.point) + " " +
                         std::to_string(c.field) + " " + c.text);
            OpenDemoProjectInFrame(kRunaboutProject, language);
            ASSERT_TRUE(core::HullLoaded && core::MotorLoaded);
            const records::MotorRecord& motor = records::CurrentMotor;
            const std::string rpm[2] = {editors::WholeText(motor.MinRpm), editors::WholeText(motor.MaxRpm)};
            const std::string power = editors::WholeText(motor.MaxPower);

            // Typed, applied and accepted by the curve dialog, then by Motor
            // Data.
            platform::DialogScript curve;
            curve.Move(kSelector, 1);
            for (int i = 0; i < 14; ++i)
                curve.Click(kRemove);
            for (const int point : {1, 2})
                curve.Move(kSelector, point).Set(kRpm, rpm[point - 1]).Set(kPower, power).Click(1011);
            curve.Move(kSelector, c.point).Set(c.field, c.text).Click(1011).Click(1);
            auto curveRun = platform::PushDialogScript(curveId, curve);
            platform::DialogScript typed;
            typed.Click(kCurveButton).Click(1011).Click(1);
            std::deque<platform::MsgAnswer> first;
            if (c.warned)
                first.push_back(platform::MsgAnswer::Ok);
            RunData(Editor::Motor, language, typed, first);
            EXPECT_TRUE(curveRun->errors.empty()) << curveRun->errors.front();
            EXPECT_EQ(curveRun->exitCode, 1);
            EXPECT_EQ(Refusals(), std::vector<std::string>{});
            const std::string stored = Records();

            // Motor Data again: the curve dialog shows every point of the
            // stored curve with no "*" and nothing below 0, and Motor Data
            // takes its own fields again unchanged.
            boxes.clear();
            platform::DialogScript shown;
            for (int point = 1; point <= 16; ++point)
                shown.Move(kSelector, point).Step([](platform::Dialog& d) {
                    EXPECT_TRUE(Shows(d, kPower, false)) << d.Text(kPower);
                    EXPECT_TRUE(Shows(d, kRpm, false)) << d.Text(kRpm);
                });
            shown.Click(2);
            auto shownRun = platform::PushDialogScript(curveId, shown);
            platform::DialogScript again;
            again.Click(kCurveButton).Click(1011).Click(1);
            RunData(Editor::Motor, language, again);
            EXPECT_TRUE(shownRun->errors.empty()) << shownRun->errors.front();
            EXPECT_EQ(Refusals(), std::vector<std::string>{});
            EXPECT_EQ(Records(), stored);

            RunChecksTakeTheProject(language, stored);
            platform::ClearDialogScripts();
            if (language == 2 && row % 2 == 0)   // the ends
                DragRuns(language);
        }
    }
}

}  // namespace
