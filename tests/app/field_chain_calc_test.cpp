// Every typed number field of the dialogs Calc > Drag opens (the drive
// layout, the options and the speed spins of the additional parameters), at
// each end of its range and one step inside, in English and in Russian,
// followed by every later step that reads it: the dialog opened again (the
// text shown as typed, taken again unchanged), the other dialogs that show
// it, the checks Calc > Drag and Working Points make before their dialogs,
// and at each end, in English, Calc > Drag itself.  Then texts pasted past
// the key filter of the drive leg's digits-only Dimensions fields.  No step
// after the field refuses what it took, no dialog shows a "*", no speed,
// length or area shown is below 0, and no value changes that nobody typed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/field_chain_fixture.h"
#include "editors/drives_dialog.h"
#include "editors/lcg_dialog.h"
#include "solvers/drive_layout.h"

namespace {

using apptest::Editor;
using CalcFieldChainTest = apptest::FieldChainTest;

enum class CalcDialog { Layout, Options, Speeds };

constexpr int kLayoutEn = 223, kLayoutRu = 224;
constexpr int kDriveList = 1417, kAddDrive = 1258;

// One typed value: the dialog, the buttons clicked first (a radio of the
// payload mode or of the centre of gravity, a drive added), the fields
// typed beside it, the field and its text (for a spin, its position), the
// speed unit of the settings (1 km/h, 2 mph, 3 knots), and the motor's gear
// ratio typed in Motor Data first.
struct CalcCase {
    CalcDialog dialog;
    std::vector<int> clicks;
    std::vector<std::pair<int, const char*>> beside;
    int field;
    const char* text;
    bool end;
    int speedUnit = 1;
    bool refusedAtOk = false;   // the layout's OK: "The propeller must be fully submerged"
    const char* gear = nullptr;
};

bool IsSpin(int field)
{
    return field == 1265 || field == 1353 || field == 1354;
}

std::vector<CalcCase> CalcCases()
{
    std::vector<CalcCase> cases;
    auto add = [&cases](CalcDialog dialog, std::vector<int> clicks, int field, std::vector<const char*> texts,
                        std::vector<std::pair<int, const char*>> beside = {}) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            cases.push_back({dialog, clicks, beside, field, texts[i], i % 2 == 0});
    };
    const CalcDialog O = CalcDialog::Options, S = CalcDialog::Speeds, L = CalcDialog::Layout;
    // The payload range, whole kG of six digits: From up to To, To from
    // From; the number of loads, 5 to 50 on its spin.
    add(O, {}, 1051, {"0", "1"});
    add(O, {}, 1051, {"999999", "999998"}, {{1059, "999999"}});
    add(O, {}, 1059, {"999999", "999998"});
    add(O, {}, 1059, {"0", "1"}, {{1051, "0"}});
    add(O, {}, 1265, {"5", "6", "50", "49"});
    // The given boat weight: from the hull and motor's 362 kG up.
    add(O, {1550}, 1053, {"362", "363", "999999", "999998"});
    // Water and air.
    add(O, {}, 1057, {"0", "1", "40", "39"});
    add(O, {}, 1058, {"700", "701", "800", "799"});
    add(O, {}, 1063, {"-50", "-49", "50", "49"});
    add(O, {}, 1064, {"0", "1", "100", "99"});
    // The centre of gravity typed, whole millimetres of six digits.
    // X from the lowest whole millimetre whose payload lies ahead of the
    // transom (found for the project opened, "low"), up.
    add(O, {1306}, 1006, {"999999", "999998", "low", "low+1"});
    add(O, {1306}, 1335, {"999999", "999998", "0", "1"});
    // The speed range's spins: the start divides the minimum planing speed
    // by 5 - position, the end multiplies it by the position; in each speed
    // unit.
    for (const int unit : {1, 2, 3}) {
        const std::size_t first = cases.size();
        add(S, {}, 1353, {"1", "2", "4", "3"});
        add(S, {}, 1354, {"1", "2", "4", "3"});
        for (std::size_t i = first; i < cases.size(); ++i)
            cases[i].speedUnit = unit;
    }
    // The end of the range at 4 times the minimum planing speed with a
    // higher gear than the runabout's 1.85: the prop turns the motor far past
    // its curve at the top speeds, where the curve's approximation falls
    // below 0.  Calc > Working Points and the report run at the end.
    for (const char* gear : {"2.33", "2.90"}) {
        const std::size_t first = cases.size();
        add(S, {}, 1354, {"4", "3"});
        for (std::size_t i = first; i < cases.size(); ++i)
            cases[i].gear = gear;
    }
    // The drive layout: the leg's sizes in whole millimetres and square
    // centimetres, the hinges within the runabout's length (4.5 m) and its
    // largest beam (1.92 m) of the keel, the shaft angle to 45 degrees.
    add(L, {}, 1337, {"999999", "999998", "0", "1"});
    // The prop reaches below the motor's plate (its H, 150 mm) while there
    // is one, and a short leg's prop lies under water with the hinge 0.5 m
    // below the keel line; without a plate the prop may sit anywhere.
    add(L, {}, 1420, {"999999", "999998"});
    add(L, {}, 1420, {"151", "152"}, {{1362, "-500"}});
    add(L, {}, 1420, {"-99999", "-99998"}, {{1366, "0"}});
    add(L, {}, 1360, {"4500", "4499", "-4500", "-4499"});
    add(L, {kAddDrive}, 1361, {"1920", "1919", "-1920", "-1919"});
    add(L, {}, 1362, {"1920", "1919", "-1920", "-1919"});
    add(L, {}, 1366, {"999999", "999998", "0", "1"});
    add(L, {}, 1334, {"45.0", "44.9", "-45.0", "-44.9"});
    // Values the layout's Apply takes that leave the prop wholly out of the
    // water behind the transom (hung 100 m above the hinge, 1 km aft of it
    // where the bottom's extension lies far below, a hinge 1.92 m above the
    // keel, the leg tilted 45 degrees up): the layout's own OK refuses them,
    // where they can be typed again.
    const std::vector<std::pair<int, std::string>> outOfWater = {
        {1420, "-99999"}, {1420, "-99998"}, {1337, "999999"}, {1337, "999998"},
        {1362, "1920"},   {1362, "1919"},   {1334, "-45.0"},  {1334, "-44.9"}};
    for (CalcCase& c : cases)
        for (const auto& [field, text] : outOfWater)
            if (c.dialog == CalcDialog::Layout && c.field == field && text == c.text)
                c.refusedAtOk = true;
    return cases;
}

// The lowest whole millimetre of X whose payload lies ahead of the transom
// for the project's mean payload: the options' OK refuses one below.
int LowestCgX()
{
    float& xg = solvers::SolverState.Xg;
    const float stored = xg;
    int mm = 0;
    for (xg = 0; !(editors::PayloadFractionOfXg() > 0) && mm < 999999; xg = static_cast<float>(0.001 * ++mm)) {
    }
    xg = stored;
    return mm;
}

// The text of a case: "low" and "low+1" stand for LowestCgX and the step
// above it.
std::string TextOf(const CalcCase& c)
{
    if (std::strcmp(c.text, "low") == 0)
        return std::to_string(LowestCgX());
    if (std::strcmp(c.text, "low+1") == 0)
        return std::to_string(LowestCgX() + 1);
    return c.text;
}

// The script that types a case into its dialog, applies and accepts it.
platform::DialogScript Typed(const CalcCase& c, const std::string& text)
{
    platform::DialogScript s;
    for (const int id : c.clicks)
        s.Click(id);
    for (const auto& [id, text] : c.beside)
        s.Set(id, text);
    if (IsSpin(c.field))
        s.Move(c.field, std::atoi(text.c_str()));
    else
        s.Set(c.field, text);
    if (c.dialog != CalcDialog::Speeds)
        s.Click(1011);
    return s.Click(1);
}

// The project's own values as the project file keeps them, and the drive
// layout, byte for byte: what no dialog may change unless it was typed.
std::string ProjectValues()
{
    std::string bytes;
    auto put = [&bytes](const auto& value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    const auto& o = solvers::CalcOptions;
    const auto& s = solvers::SolverState;
    const auto& w = solvers::Environment.ProjectWater;
    const auto& a = solvers::Environment.ProjectAir;
    put(o.PayloadMin);
    put(o.PayloadMax);
    put(o.PayloadCount);
    put(o.SpeedMinDivisor);
    put(o.SpeedMaxFactor);
    put(o.SpeedCount);
    put(o.DriveCount);
    put(s.Xg);
    put(s.Vcg);
    put(s.Zg);
    put(s.ShaftAngle);
    put(w.Temperature);
    put(w.Sea);
    put(a.Pressure);
    put(a.Temperature);
    put(a.Humidity);
    put(solvers::MeshDivisions);
    put(solvers::LegSize);
    put(solvers::ProjectLeg.HingePropX);
    put(solvers::ProjectLeg.LegPropZ);
    put(solvers::ProjectLeg.PlateArea);
    for (const solvers::DriveEntryRecord& entry : solvers::DriveEntry) {
        const solvers::Coord3 hinge = entry.Hinge().Frame;
        put(hinge.x);
        put(hinge.y);
        put(hinge.z);
    }
    return bytes;
}

// The motor's Dimensions: no "*", and no size below 0 but the signed Z.
void DimensionsShowNoNegativeSize(platform::Dialog& d)
{
    for (const int id : {1337, 1336, 1372, 1377, 1443, 1367, 1368, 1366}) {
        const std::string shown = d.Text(id);
        const bool z = id == 1336 || id == 1372 || id == 1377;
        EXPECT_EQ(shown.find('*'), std::string::npos) << id << " " << shown;
        EXPECT_TRUE(z || shown.find('-') == std::string::npos) << id << " " << shown;
    }
}

TEST_F(CalcFieldChainTest, WhatCalcDragsDialogsTakeEveryLaterStepTakes)
{
    for (const int language : {2, 1}) {
        const int layoutId = language == 2 ? kLayoutEn : kLayoutRu;
        const int optionsId = language == 2 ? editors::kCalcOptionsDialogEn : editors::kCalcOptionsDialogRu;
        const int speedsId =
            language == 2 ? editors::kAdditionalParametersDialogEn : editors::kAdditionalParametersDialogRu;
        for (const CalcCase& c : CalcCases()) {
            SCOPED_TRACE(std::string(language == 2 ? "en " : "ru ") + std::to_string(c.field) + " " + c.text +
                         " unit " + std::to_string(c.speedUnit) + (c.gear ? std::string(" gear ") + c.gear : ""));
            // The demo project is written from the program's state: that of
            // the case before would go into it.
            ResetAll();
            OpenDemoProjectInFrame(kRunaboutProject, language);
            ASSERT_TRUE(core::HullLoaded && core::MotorLoaded);
            core::SpeedUnits = static_cast<std::int8_t>(c.speedUnit);
            if (c.gear != nullptr) {
                platform::DialogScript gear;
                gear.Set(1026, c.gear).Click(1011).Click(1);
                RunData(Editor::Motor, language, gear);
                EXPECT_EQ(Refusals(), std::vector<std::string>{});
                platform::ClearDialogScripts();
            }
            answers.assign(4, platform::MsgAnswer::Ignore);
            const std::string text = TextOf(c);

            // Typed and accepted: the layout alone, or the options with the
            // additional parameters that follow them.
            std::shared_ptr<platform::DialogScriptRun> typedRun;
            std::shared_ptr<platform::DialogScriptRun> speedsRun;
            if (c.refusedAtOk) {
                // Taken by Apply, refused by OK, and cancelled: nothing is
                // kept.
                const std::string values = ProjectValues();
                const std::string stored = Records();
                platform::DialogScript typed = Typed(c, text);
                typed.Click(2);
                typedRun = platform::PushDialogScript(layoutId, typed);
                editors::DrivesDialog();
                EXPECT_TRUE(typedRun->errors.empty()) << typedRun->errors.front();
                EXPECT_EQ(typedRun->exitCode, 2);
                EXPECT_FALSE(core::OkFlag);
                EXPECT_EQ(Refusals(), std::vector<std::string>{language == 2 ? "The propeller must be fully submerged"
                                                                             : "Винт должен быть полностью погружён"});
                EXPECT_EQ(ProjectValues(), values);
                EXPECT_EQ(Records(), stored);
                platform::ClearDialogScripts();
                continue;
            }
            if (c.dialog == CalcDialog::Layout) {
                platform::DialogScript typed = Typed(c, text);
                typedRun = platform::PushDialogScript(layoutId, typed);
                editors::DrivesDialog();
            } else {
                platform::DialogScript options;
                options.Click(1011).Click(1);
                typedRun = platform::PushDialogScript(optionsId, c.dialog == CalcDialog::Options ? Typed(c, text) : options);
                speedsRun =
                    platform::PushDialogScript(speedsId, c.dialog == CalcDialog::Speeds ? Typed(c, text) : SpeedsScript());
                editors::CalcOptionsDialog();
                EXPECT_TRUE(speedsRun->ran);
                EXPECT_TRUE(speedsRun->errors.empty()) << speedsRun->errors.front();
            }
            EXPECT_TRUE(typedRun->errors.empty()) << typedRun->errors.front();
            EXPECT_EQ(typedRun->exitCode, 1);
            EXPECT_TRUE(core::OkFlag);
            EXPECT_EQ(Refusals(), std::vector<std::string>{});
            platform::ClearDialogScripts();
            const std::string values = ProjectValues();
            const std::string stored = Records();

            // Opened again: shown as typed and taken again unchanged.
            boxes.clear();
            platform::DialogScript again;
            if (c.field == 1361)
                again.Select(kDriveList, 2);
            again.Step([&c, &text](platform::Dialog& d) {
                if (IsSpin(c.field))
                    EXPECT_EQ(d.Int(c.field, platform::DlgPosition), std::atoi(text.c_str()));
                else
                    EXPECT_EQ(d.Text(c.field), text);
            });
            if (c.dialog != CalcDialog::Speeds)
                again.Click(1011);
            again.Click(1);
            if (c.dialog == CalcDialog::Layout) {
                auto run = platform::PushDialogScript(layoutId, again);
                editors::DrivesDialog();
                EXPECT_TRUE(run->errors.empty()) << run->errors.front();
            } else {
                platform::DialogScript options;
                options.Click(1011).Click(1);
                auto optionsRun =
                    platform::PushDialogScript(optionsId, c.dialog == CalcDialog::Options ? again : options);
                auto run = platform::PushDialogScript(speedsId, c.dialog == CalcDialog::Speeds ? again : SpeedsScript());
                editors::CalcOptionsDialog();
                EXPECT_TRUE(optionsRun->errors.empty()) << optionsRun->errors.front();
                EXPECT_TRUE(run->errors.empty()) << run->errors.front();
            }
            EXPECT_TRUE(core::OkFlag);
            EXPECT_EQ(Refusals(), std::vector<std::string>{});
            EXPECT_EQ(ProjectValues(), values);
            EXPECT_EQ(Records(), stored);
            platform::ClearDialogScripts();

            // The motor's Dimensions show the leg the layout gave it, and
            // take it again unchanged.
            if (c.dialog == CalcDialog::Layout) {
                platform::DialogScript dimensions;
                dimensions.Step(DimensionsShowNoNegativeSize).Click(1011).Click(1);
                RunData(Editor::Leg, language, dimensions);
                EXPECT_EQ(Refusals(), std::vector<std::string>{});
                EXPECT_EQ(Records(), stored);
                EXPECT_EQ(ProjectValues(), values);
            }

            RunChecksTakeTheProject(language, stored);
            platform::ClearDialogScripts();
            if (language == 2 && c.end && c.gear != nullptr) {
                // Every prop has its working point, and the report's motor
                // chart (with every other table) shows no power below 0.
                const apptest::RunReport report = WorkingPointsAndReport(language);
                EXPECT_EQ(report.failedPoints, 0);
                EXPECT_EQ(report.noWorkingPoint, std::vector<std::string>{});
                EXPECT_TRUE(report.reported);
                EXPECT_EQ(report.overflows, std::vector<std::string>{});
            } else if (language == 2 && c.end) {
                DragRuns(language);
            }
        }
    }
}

// Just beyond where a field's range ends for the project, in the dialog
// itself: refused where typed, with the dialog's own box, and nothing of the
// project changed.  The options' OK refuses a centre of gravity that puts
// the payload behind the transom (Apply takes it, as the digits-only X field
// shows it); the layout's Apply a prop that does not reach below the
// motor's plate, which the motor's Dimensions would refuse, and a sign
// pasted into its digits-only sizes.
struct RefusedCase {
    CalcDialog dialog;
    std::vector<int> clicks;
    int field;
    const char* text;
    bool pasted;   // past the key filter of a digits-only field
    const char* refusal[2];   // Russian, English
};

TEST_F(CalcFieldChainTest, JustBeyondAFieldsRangeTheDialogItselfRefuses)
{
    const RefusedCase cases[] = {
        {CalcDialog::Options, {1306}, 1006, "0", false, {"Недопустимое положение ЦТ", "Invalid CG location"}},
        {CalcDialog::Options, {1306}, 1006, "low-1", false, {"Недопустимое положение ЦТ", "Invalid CG location"}},
        {CalcDialog::Layout, {}, 1420, "150", false,
         {"Расстояние винта от шарнира по Z, мм: значение должно быть от 151 до 999999",
          "Hinge to prop distance Z, mm: the value must lie between 151 and 999999"}},
        {CalcDialog::Layout, {}, 1420, "-99999", false,
         {"Расстояние винта от шарнира по Z, мм: значение должно быть от 151 до 999999",
          "Hinge to prop distance Z, mm: the value must lie between 151 and 999999"}},
        {CalcDialog::Layout, {}, 1337, "-5", true,
         {"Расстояние винта от шарнира по X, мм: значение должно быть от 0 до 999999",
          "Hinge to prop distance X, mm: the value must lie between 0 and 999999"}},
        {CalcDialog::Layout, {}, 1366, "-5", true,
         {"Площадь пластины, кв.см: значение должно быть от 0 до 999999",
          "Plate area, sq.cm: the value must lie between 0 and 999999"}},
    };
    for (const int language : {2, 1}) {
        for (const RefusedCase& c : cases) {
            SCOPED_TRACE(std::string(language == 2 ? "en " : "ru ") + std::to_string(c.field) + " " + c.text);
            ResetAll();
            OpenDemoProjectInFrame(kRunaboutProject, language);
            ASSERT_TRUE(core::HullLoaded && core::MotorLoaded);
            const std::string values = ProjectValues();
            const std::string stored = Records();
            const std::string text =
                std::strcmp(c.text, "low-1") == 0 ? std::to_string(LowestCgX() - 1) : std::string(c.text);
            platform::DialogScript s;
            for (const int id : c.clicks)
                s.Click(id);
            if (c.pasted)
                s.Step([&c, &text](platform::Dialog& d) { d.SetText(c.field, text); });
            else
                s.Set(c.field, text);
            s.Click(1011);
            if (c.dialog == CalcDialog::Options)
                s.Click(1);
            s.Step([](platform::Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
            boxes.clear();
            if (c.dialog == CalcDialog::Layout) {
                auto run = platform::PushDialogScript(language == 2 ? kLayoutEn : kLayoutRu, s);
                editors::DrivesDialog();
                EXPECT_TRUE(run->errors.empty()) << run->errors.front();
            } else {
                auto run = platform::PushDialogScript(
                    language == 2 ? editors::kCalcOptionsDialogEn : editors::kCalcOptionsDialogRu, s);
                editors::CalcOptionsDialog();
                EXPECT_TRUE(run->errors.empty()) << run->errors.front();
            }
            EXPECT_EQ(Refusals(), std::vector<std::string>{c.refusal[language - 1]});
            EXPECT_FALSE(core::OkFlag);
            EXPECT_EQ(ProjectValues(), values);
            EXPECT_EQ(Records(), stored);
            platform::ClearDialogScripts();
        }
    }
}

// A text pasted into a digits-only field of the drive leg's Dimensions,
// past the key filter: a sign.  A number the field's range holds is taken
// as the dialog reads it and shown as a number again, then taken by every
// later step; one it does not hold is refused where pasted, naming the
// field and its range, and nothing is stored.  The Z and H rows go without a
// plate (with one, a Z not above H is "Wrong prop Z"), L and O with it.
struct PastedCase {
    int field;
    const char* text;
    const char* shown;        // as the field shows it again when taken
    const char* refusal[2];   // Russian, English; nullptr when taken
    std::vector<std::pair<int, const char*>> beside;
};

TEST_F(CalcFieldChainTest, ASignPastedIntoTheLegsDimensionsIsTakenAsReadOrRefused)
{
    const char* const sizes[2] = {"Размеры колонки, мм: значение должно быть от 0 до 999999",
                                  "Drive leg dimensions, mm: the value must lie between 0 and 999999"};
    std::vector<PastedCase> cases;
    for (const int field : {1337, 1336, 1372, 1377, 1368, 1443, 1367, 1366}) {
        std::vector<std::pair<int, const char*>> beside;
        const bool z = field == 1336 || field == 1372 || field == 1377;
        if (z || field == 1368)
            beside = {{1443, "0"}};
        cases.push_back({field, "+5", "5", {nullptr, nullptr}, beside});
        // The prop may sit above the hinge: a Z takes a sign, as the drive
        // layout's Z field does.
        PastedCase negative{field, "-5", "-5", {sizes[0], sizes[1]}, beside};
        if (z) {
            negative.refusal[0] = negative.refusal[1] = nullptr;
        } else if (field == 1443) {
            negative.refusal[0] = "Площадь антикавитационной плиты, кв.см: значение должно быть от 0 до 999999";
            negative.refusal[1] = "Anti-ventilation plate area, sq.cm: the value must lie between 0 and 999999";
        } else if (field == 1367) {
            negative.refusal[0] = "L, мм: значение должно быть от 1 до 999999";
            negative.refusal[1] = "L, mm: the value must lie between 1 and 999999";
        }
        cases.push_back(negative);
    }
    for (const int language : {2, 1}) {
        for (const PastedCase& c : cases) {
            SCOPED_TRACE(std::string(language == 2 ? "en " : "ru ") + std::to_string(c.field) + " " + c.text);
            ResetAll();
            OpenDemoProjectInFrame(kRunaboutProject, language);
            ASSERT_TRUE(core::HullLoaded && core::MotorLoaded);
            const std::string before = Records();
            // The leg size S's Z as the demo mounts it, in whole millimetres.
            const std::string demoZ =
                std::to_string(std::lround(1000.0 * records::CurrentMotor.Leg.LegPropZ[0]));

            platform::DialogScript pasted;
            for (const auto& [id, text] : c.beside)
                pasted.Set(id, text);
            pasted.Step([&c](platform::Dialog& d) { d.SetText(c.field, c.text); }).Click(1011).Click(1);
            RunData(Editor::Leg, language, pasted);
            const char* refusal = c.refusal[language - 1];
            if (refusal != nullptr) {
                EXPECT_EQ(Refusals(), std::vector<std::string>{refusal});
                EXPECT_EQ(Records(), before);
                platform::ClearDialogScripts();
                continue;
            }
            EXPECT_EQ(Refusals(), std::vector<std::string>{});
            const std::string stored = Records();

            boxes.clear();
            platform::DialogScript again;
            again.Step([&c](platform::Dialog& d) { EXPECT_EQ(d.Text(c.field), c.shown); })
                .Step(DimensionsShowNoNegativeSize)
                .Click(1011)
                .Click(1);
            RunData(Editor::Leg, language, again);
            EXPECT_EQ(Refusals(), std::vector<std::string>{});
            EXPECT_EQ(Records(), stored);

            RunChecksTakeTheProject(language, stored);
            platform::ClearDialogScripts();
            // A prop of the runabout's leg size S 5 mm from its hinge lies
            // out of the water behind the transom: the layout's OK refuses
            // it until the Z is lowered there again.
            if (language == 2)
                DragRuns(language, c.field == 1336 ? demoZ.c_str() : nullptr);
        }
    }
}

}  // namespace
