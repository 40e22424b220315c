// The steps that follow a value typed into a dialog field, for the tables
// of typed number fields: the dialogs of the project's hull, motor, leg and
// prop from the menu, the options and the additional parameters of
// Calc > Drag, the checks of the runs, and Calc > Drag itself; the boxes
// that refuse what was taken, and a field that shows a "*" or a sign.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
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
#include "results/results_text.h"
#include "support/status_lines.h"
#include "solvers/drag_run.h"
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
constexpr int kWorkingPointsSlot = 4;
constexpr int kProjectMenu = 1;
constexpr int kExportSlot = 6;
constexpr int kDimensionsButton = 1081;
constexpr int kDefaultHingeButton = 1124;   // in the drive layout

// What Calc > Working Points and Project > Export left to be judged by
// the table: boxes saying a prop has no working point (the physics'
// answer for a boat too heavy for its motor, not a refusal of a value),
// the drag stage's points without a solution, whether the report was
// offered, and where a value is wider than its field (filled with
// asterisks): the label of a line of the head, the table of a row.
struct RunReport {
    int failedPoints = 0;
    std::vector<std::string> noWorkingPoint;
    std::vector<std::string> overflows;
    bool reported = false;
};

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
    // The dialogs of a run from the Calc menu, answered as shown: the drive
    // layout (legZ, when given, typed as the prop's depth first; with
    // defaultHinge, the selected drive's hinge put at its default place
    // before that), the options and the additional parameters, each checked
    // for "*" and for a sign where none belongs.
    static std::vector<std::shared_ptr<platform::DialogScriptRun>> PushRunScripts(int language,
                                                                                  const char* legZ,
                                                                                  bool defaultHinge = false)
    {
        platform::DialogScript layout;
        layout
            .Step([](platform::Dialog& d) {
                // The hinge, the prop and the plate are placed in the
                // boat's axes, the shaft angle either way.
                for (const int id : {1360, 1361, 1362, 1334, 1337, 1420, 1367})
                    EXPECT_TRUE(Shows(d, id)) << id << " " << d.Text(id);
                EXPECT_TRUE(Shows(d, 1366, false)) << d.Text(1366);
            });
        if (defaultHinge)
            layout.Click(kDefaultHingeButton);
        if (legZ != nullptr)
            layout.Set(1420, legZ);
        layout.Click(1011)
            .Click(1);
        return {platform::PushDialogScript(language == 2 ? 223 : 224, layout),
                platform::PushDialogScript(
                    language == 2 ? editors::kCalcOptionsDialogEn : editors::kCalcOptionsDialogRu, OptionsScript()),
                platform::PushDialogScript(language == 2 ? editors::kAdditionalParametersDialogEn
                                                         : editors::kAdditionalParametersDialogRu,
                                           SpeedsScript())};
    }
    // Calc > Drag itself from the menu: the drive layout, the options and
    // the additional parameters accepted as shown (no "*" in them, no
    // negative speed, length or area), no refusal box, and the run goes
    // through to its end with no "*" in the lines it writes.  A prop too
    // large for the leg as mounted is refused by the layout's own OK, where
    // the prop can be lowered: legZ, when given, is typed there first.
    void DragRuns(int language, const char* legZ = nullptr)
    {
        testsupport::StatusRecorder status;
        RunFromCalcMenu(kDragSlot, language, legZ);
        EXPECT_EQ(Refusals(), std::vector<std::string>{});
        for (const std::string& line : status.lines)
            EXPECT_EQ(line.find('*'), std::string::npos) << line;
    }
    // Calc > Drag from the menu with a prop the leg holds out of the water
    // on the project's hinge: the layout's own OK refuses it, Cancel closes
    // the layout, and nothing runs or changes.
    void LayoutRefusesTheProp(int language)
    {
        boxes.clear();
        answers.assign(4, platform::MsgAnswer::Ignore);
        const std::string stored = Records();
        platform::DialogScript layout;
        layout.Click(1011).Click(1).Click(2);
        auto run = platform::PushDialogScript(language == 2 ? 223 : 224, layout);
        EXPECT_TRUE(platform::ChooseMenuItem(kCalcMenu, kDragSlot));
        EXPECT_TRUE(run->errors.empty()) << run->errors.front();
        EXPECT_EQ(run->exitCode, 2);
        platform::ClearDialogScripts();
        EXPECT_EQ(Refusals(), std::vector<std::string>{language == 2 ? "The propeller must be fully submerged"
                                                                     : "Винт должен быть полностью погружён"});
        EXPECT_FALSE(core::DragDone);
        EXPECT_EQ(Records(), stored);
    }
    // A run of the Calc menu (Drag or Working Points) with its dialogs
    // answered as shown (PushRunScripts), each of them shown, and the run
    // gone through; the boxes it showed are left in `boxes`.
    void RunFromCalcMenu(int slot, int language, const char* legZ, bool defaultHinge = false)
    {
        boxes.clear();
        answers.assign(4, platform::MsgAnswer::Ignore);
        const auto runs = PushRunScripts(language, legZ, defaultHinge);
        EXPECT_TRUE(platform::ChooseMenuItem(kCalcMenu, slot));
        for (const auto& run : runs) {
            EXPECT_TRUE(run->ran);
            EXPECT_TRUE(run->errors.empty()) << run->errors.front();
        }
        platform::ClearDialogScripts();
        EXPECT_TRUE(core::OkFlag);
    }
    // The report's lines of the hull's and the leg's sizes, in both
    // languages: their figures have no sign.  The shaft line's depth below
    // the hinge is a place on the leg's axis (a prop lowered below the
    // hinge is below 0), not a size.
    static constexpr const char* kReportLengths[] = {
        "Length along chine, m: ", "Bottom breadth amidships, m: ", "Hinge-prop, m:         ",
        "Anti vent. plate, см2: ",  "Длина по скуле, м: ",           "Ширина на миделе, м: ",
        "Шарнир-винт, м:       ",   "Антикав. плита, см2:  "};
    // The titles of the report's tables, in both languages.
    static constexpr const char* kReportTables[] = {
        " Motor performance chart:", " Thrustline Drag:", " Working points", " Payload chart", " Prop Chart",
        " Аппрокс. внешняя хар-ка:", " Буксировочное сопротивление:", " Рабочие точки",
        " Грузовая характеристика", " Винтовая характеристика"};
    // Calc > Working Points from the menu, its dialogs answered as shown,
    // then Project > Export.  Nothing refused, the records as stored, no
    // "*" in a dialog or a figure of the results page, no speed, power or
    // size below 0 on the page, and in the report no sign in the hull's
    // lengths, the leg's sizes or any row of the motor curve, the drag
    // tables, the working points, the payload chart or the prop chart.
    RunReport WorkingPointsAndReport(int language, const char* legZ = nullptr)
    {
        RunReport outcome;
        const std::string stored = Records();
        {
            testsupport::StatusRecorder status;
            RunFromCalcMenu(kWorkingPointsSlot, language, legZ);
            outcome.failedPoints = solvers::DragFailedPoints;
            for (const std::string& text : Refusals())
                if (text.rfind("No working point found for the prop ", 0) == 0 ||
                    text.rfind("Нет ни одной рабочей точки для винта ", 0) == 0)
                    outcome.noWorkingPoint.push_back(text);
                else
                    ADD_FAILURE() << "refused: " << text;
            // Record names carry their edit mark "*"; a figure too wide for
            // its nine places is all asterisks.
            for (const std::string& line : status.lines)
                EXPECT_EQ(line.find("**"), std::string::npos) << line;
            if (core::WorkingPointsDone) {
                // Speed, rpm, thrust, power, the times, the prop's immersion,
                // fuel, load and wetted area have no sign; trims, the shaft
                // angle, the payload's centre of gravity, the cavitation
                // number, efficiency, slip and the plate's depth (a place:
                // above the keel it is below 0) may.
                for (int c = 1; c <= 2; ++c)
                    for (int row = 1; row <= 20; ++row) {
                        const std::string text = results::ResultsNumberText(results::ResultsTextColumn[c].Rows[row]);
                        const bool sized = row <= 6 || row == 9 || (row >= 15 && row <= 19);
                        EXPECT_TRUE(text.find('*') == std::string::npos && (!sized || text.find('-') == std::string::npos))
                            << "column " << c << " row " << row << " " << text;
                    }
            }
        }
        // Project > Export is offered after a Drag or Working Points run that
        // declared its results (a drag stage with points without a solution
        // declares none).
        EXPECT_EQ(Records(), stored);
        outcome.reported = core::DragDone || core::WorkingPointsDone;
        if (!outcome.reported)
            return outcome;
        boxes.clear();
        std::filesystem::remove("report.txt");   // the last row's
        {
            testsupport::StatusRecorder status;
            std::unique_ptr<EnterTypedAhead> enter;
            if (language == 1)
                enter = std::make_unique<EnterTypedAhead>();   // the motor makers' list
            EXPECT_TRUE(platform::ChooseMenuItem(kProjectMenu, kExportSlot));
            EXPECT_FALSE(status.page.empty());
            if (!status.page.empty()) {
                EXPECT_EQ(status.page[0], language == 2 ? "Results saved in report.txt"
                                                        : "Результаты сохранены в файле report.txt");
            }
        }
        EXPECT_EQ(Refusals(), std::vector<std::string>{});
        EXPECT_EQ(Records(), stored);
        const std::string report = ReadFileBytes("report.txt");
        bool tables = false;   // from the motor curve (or the first drag table) on
        std::string table;     // the title of the table a row belongs to
        std::size_t start = 0;
        while (start < report.size()) {
            std::size_t end = report.find("\r\n", start);
            if (end == std::string::npos)
                end = report.size();
            const std::string line = report.substr(start, end - start);
            start = end + 2;
            for (const char* title : kReportTables)
                if (line == platform::Utf8ToCp1251(title))
                    table = platform::TrimBoth(title);
            // A row of a table is named by its table, a line of the head by
            // its label.
            if (line.find("**") != std::string::npos) {
                const std::size_t label = line.rfind(": ");
                const std::string where =
                    label != std::string::npos ? platform::TrimBoth(line.substr(0, label + 1)) : table;
                if (std::find(outcome.overflows.begin(), outcome.overflows.end(), where) == outcome.overflows.end())
                    outcome.overflows.push_back(where);
            }
            for (const char* label : kReportLengths) {
                const std::string text = platform::Utf8ToCp1251(label);
                if (line.rfind(" " + text, 0) == 0) {
                    EXPECT_EQ(line.find('-', text.size() + 1), std::string::npos) << line;
                }
            }
            const std::size_t first = line.find_first_not_of(' ');
            tables = tables || line == platform::Utf8ToCp1251(language == 2 ? " Motor performance chart:"
                                                                              : " Аппрокс. внешняя хар-ка:") ||
                     line == platform::Utf8ToCp1251(language == 2 ? " Thrustline Drag:"
                                                                  : " Буксировочное сопротивление:");
            if (tables && first != std::string::npos && line.find(',') != std::string::npos &&
                (std::isdigit(static_cast<unsigned char>(line[first])) || line[first] == '-')) {
                EXPECT_EQ(line.find('-'), std::string::npos) << line;
            }
        }
        return outcome;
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
