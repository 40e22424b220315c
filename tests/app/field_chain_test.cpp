// Every typed number field of Hull Data, Motor Data with its drive-leg
// Dimensions and its performance curve's points, and Prop Data, at each end
// of its range and one step inside, in every unit the field offers, in
// English and in Russian, followed by every later step that reads it: the
// dialog opened again (the text shown as typed, taken again unchanged), a
// unit switch there and back, the options and the additional parameters of
// Calc > Drag, and the checks Calc > Drag and Working Points make before
// their dialogs; at each end, in English, Calc > Drag, Calc > Working Points
// and Project > Export themselves.  No step after the field refuses what it
// took, no dialog shows a "*", no speed, length or area shown is below 0,
// and no value changes that nobody typed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/field_chain_fixture.h"
#include "editors/field_limits.h"
#include "records/state.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace {

using apptest::Editor;
using apptest::FieldChainTest;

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
    add(H, 0, 1007, {"327.60", "327.59", "-327.60", "-327.59"});
    add(H, 0, 1006, {"999.99", "999.98", "0.00", "0.01"});
    // The design speed, with "Calculate": the speeds of the optimum hull
    // table's ends (volumetric Froude numbers 2.4 and 4.5) for the
    // runabout's displacement, to the tenth within them.
    add(H, 1008, 1009, {"25.9", "26.0", "48.4", "48.3"});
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

// What Working Points and the report give at a field's end, where it is
// less than a working point for every prop and a report whose every figure
// fits its field.  Each is the answer of the physics at a size, a load or a
// gear no boat has, not a refusal of the value:
// - every grid point without a solution: no running trim between 0 and the
//   search's upper trim balances the moments (a 1,000 t boat on a
//   runabout's bottom, a bottom 1 cm long or broad, or 5 km broad, the
//   centre of gravity at the transom or 1 km before it, a prop 1 km below
//   its hinge or a plate 1 km long);
// - some: a prop 3.25 m across, 2 m below the hinge, leaves one grid point
//   of a runabout without a running trim;
// - props without a working point: thrust still above the drag at the top
//   grid speed (a hull 100 km long, a gear of 999.99, a prop of 1 mm) or
//   below it at the lowest (a gear of 0.01, a prop 3.25 m across, a motor of
//   0.1 hp at its lower rpm);
// - the report's fields, kept as wide as they are: a chine length of
//   99,999.99 m fills "Length along chine, m:" (F8.3) with asterisks, a
//   motor of 999,999.9 hp burns so little at part load that the prop
//   chart's km per litre (F7.2) does not fit, and a curve point of
//   999,999.9 hp does not fit the motor chart's power (F7.2).
// The row is named by its field and text (the curve's point 1 power and
// point 2 rpm too: their texts differ from Hull Data's fields of the same
// numbers).
enum class DragPoints { Solved, SomeFailed, AllFailed };
struct RunEnd {
    int field;
    const char* text;
    DragPoints drag;
    std::size_t propsWithoutPoint;
    std::vector<std::string> overflows;
};

RunEnd ExpectedRunEnd(int field, const std::string& text)
{
    const DragPoints A = DragPoints::AllFailed, S = DragPoints::SomeFailed, O = DragPoints::Solved;
    static const RunEnd kEnds[] = {
        {1000, "999999.9", A, 3, {}},
        {1002, "99999.99", O, 3, {"Length along chine, m:"}},
        {1002, "0.01", A, 3, {}},
        {1003, "5151.50", A, 3, {}},
        {1003, "0.01", A, 3, {}},
        {1006, "999.99", A, 3, {}},
        {1006, "0.00", A, 3, {}},
        {1431, "999999.9", O, 0, {"Prop Chart"}},
        {1026, "999.99", O, 3, {}},
        {1026, "0.01", O, 3, {}},
        {1024, "999999.9", A, 3, {}},
        {1024, "2202642.9", A, 3, {}},
        {1336, "999999", A, 3, {}},
        {1367, "999999", A, 3, {}},
        // Prop Data's rows run the selected prop only.
        {21, "3251", S, 1, {}},
        {21, "1", O, 1, {}},
        {22, "3251", O, 1, {}},
        {22, "1", O, 1, {}},
        {11, "127", S, 1, {}},
        {11, "0", O, 1, {}},
        {14, "127", O, 1, {}},
        {14, "0", O, 1, {}},
        // The performance curve's point 1 at 999,999.9 hp and at 0.1 hp.
        {1019, "999999.9", O, 0, {"Motor performance chart:"}},
        {1019, "0.1", O, 3, {}},
    };
    for (const RunEnd& end : kEnds)
        if (end.field == field && text == end.text)
            return end;
    return {field, "", DragPoints::Solved, 0, {}};
}

// The outcome as the table expects it; the report is offered when the drag
// stage solved every point or a prop has a working point.
void ExpectRunEnd(const apptest::RunReport& got, int field, const std::string& text)
{
    const RunEnd want = ExpectedRunEnd(field, text);
    const int total = solvers::CalcOptions.PayloadCount * solvers::CalcOptions.SpeedCount;
    const DragPoints drag = got.failedPoints == 0       ? DragPoints::Solved
                            : got.failedPoints == total ? DragPoints::AllFailed
                                                        : DragPoints::SomeFailed;
    EXPECT_EQ(drag, want.drag) << "points without a solution: " << got.failedPoints << " / " << total;
    EXPECT_EQ(got.noWorkingPoint.size(), want.propsWithoutPoint);
    EXPECT_EQ(got.reported, want.drag == DragPoints::Solved || want.propsWithoutPoint == 0);
    EXPECT_EQ(got.overflows, want.overflows);
}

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
            // A leg 1 km long, or a prop at its hinge, holds the prop out of
            // the water on the runabout's transom: the drive layout, where
            // the mounting is typed, refuses it.
            const bool outOfWater = (c.field == 1337 && std::string(c.text) == "999999") ||
                                    (c.field == 1336 && std::string(c.text) == "0");
            if (language == 2 && c.end && outOfWater) {
                LayoutRefusesTheProp(language);
            } else if (language == 2 && c.end) {
                DragRuns(language, largeProp ? "2000" : nullptr);
                ExpectRunEnd(WorkingPointsAndReport(language, largeProp ? "2000" : nullptr), c.field, c.text);
            }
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
            // The ends; point 1's lowest rpm also in Russian, whose export
            // goes on to the motor makers' list.
            if ((language == 2 && row % 2 == 0) || (language == 1 && row == 6)) {
                DragRuns(language);
                ExpectRunEnd(WorkingPointsAndReport(language), c.field, c.text);
            }
        }
    }
}

// Calculate past the ends of the optimum hull table: the speeds the table
// reads for the runabout's 760 kG only by extrapolation (the chine of
// 245 m at 4.3 km/h, 40 m at 10, 12 m at 60, 23 m at 90, the centre of
// gravity at the transom at 104) are refused by Apply, which names the
// table's speeds for this displacement; OK stays greyed, and nothing of the
// project changes.
TEST_F(FieldChainTest, CalculateRefusesADesignSpeedPastTheTablesEnds)
{
    const char* const kRefusal[2] = {"Для скорости, км/ч: значение должно быть от 25.9 до 48.4",
                                     "For speed, km/h: the value must lie between 25.9 and 48.4"};
    for (const int language : {2, 1}) {
        for (const char* typed : {"25.8", "48.5", "4.3", "10.0", "60.0", "90.0", "104.0"}) {
            SCOPED_TRACE(std::string(language == 2 ? "en " : "ru ") + typed);
            OpenDemoProjectInFrame(kRunaboutProject, language);
            ASSERT_TRUE(core::HullLoaded && core::MotorLoaded);
            const std::string stored = Records();
            const float knots = solvers::DesignSpeed;
            answers.assign(4, platform::MsgAnswer::Ignore);
            platform::DialogScript s;
            s.Click(1008).Set(1009, typed).Click(1011).Step([](platform::Dialog& d) {
                EXPECT_TRUE(d.IsRunning());
                EXPECT_FALSE(d.Enabled(1));
            }).Click(2);
            auto run = platform::PushDialogScript(language == 2 ? 274 : 273, s);
            ASSERT_TRUE(platform::ChooseMenuItem(apptest::kHullMenu, apptest::kDataSlot));
            EXPECT_TRUE(run->errors.empty()) << run->errors.front();
            EXPECT_EQ(run->exitCode, 2);
            EXPECT_EQ(Refusals(), std::vector<std::string>{kRefusal[language - 1]});
            EXPECT_EQ(Records(), stored);
            EXPECT_EQ(solvers::DesignSpeed, knots);
            platform::ClearDialogScripts();
        }
    }
}

// The figures a Working Points run leaves: every point of the resistance
// table, every working point, and where along the hull's length the
// payload lies for the last one's centre of gravity.
std::vector<float> RunFigures()
{
    std::vector<float> figures{solvers::CalcOptions.PayloadCgFraction};
    const solvers::PointTable3& table = solvers::ResistanceTable;
    for (int prop = 1; prop <= table.Props(); ++prop)
        for (int payload = 1; payload <= table.Payloads(); ++payload)
            for (int k = 1; k <= table.SpeedPoints(); ++k) {
                const solvers::PointRecord& r = table(k, payload, prop);
                figures.insert(figures.end(), {r.Speed, r.Drag, r.Trim, r.CgX, r.Rpm, r.ThrustAvailable,
                                               r.AvailablePower});
            }
    const auto& points = solvers::WorkingPointRecord;
    for (int prop = 1; prop <= points.Props(); ++prop)
        for (int payload = 1; payload <= points.Payloads(); ++payload) {
            const solvers::PointRecord& r = points(payload, prop);
            figures.insert(figures.end(), {r.Speed, r.Rpm, r.Trim, r.AvailablePower});
        }
    return figures;
}

// One step of a Hull Data script: the text typed into a field, or with no
// text a click on it.
struct HullStep {
    int id;
    const char* text = nullptr;
};

// A hull made in Hull Data whose length or transom angle the record keeps
// in hundredths: what Calculate gives (at the optimum hull table's ends and
// within), a length and a transom angle typed with a third decimal (11.425
// deg and the 11.43 deg the record keeps put the default hinge a whole
// millimetre apart), and the data sheet's length and transom angle that
// Load defaults takes into the hull (a third decimal, or feet that make
// metres of more than two).
struct HeldHullCase {
    const char* name;
    std::vector<HullStep> steps;
};

std::vector<HeldHullCase> HeldHullCases()
{
    constexpr int kCalculate = 1008, kDesignSpeed = 1009, kLength = 1012, kTransomAngle = 1007,
                  kLoadDefaults = 1123, kUsUnits = 1151, kSheetLength = 1016, kSheetTransomAngle = 1020;
    return {
        {"Calculate 25.9", {{kCalculate}, {kDesignSpeed, "25.9"}}},
        {"Calculate 40.0", {{kCalculate}, {kDesignSpeed, "40.0"}}},
        {"Calculate 48.4", {{kCalculate}, {kDesignSpeed, "48.4"}}},
        {"length 4.523", {{kLength, "4.523"}}},
        {"transom angle 11.425", {{kTransomAngle, "11.425"}}},
        {"sheet length 4.523", {{kSheetLength, "4.523"}, {kLoadDefaults}}},
        {"sheet length 14.75 ft", {{kUsUnits}, {kSheetLength, "14.75"}, {kLoadDefaults}}},
        {"sheet transom angle 11.425", {{kSheetTransomAngle, "11.425"}, {kLoadDefaults}}},
    };
}

// Each hull of the table, named after its row: Working Points runs on it,
// the hull is saved as a new record and the project saved, the project is
// opened again, and Working Points runs on it alike, figure for figure: the
// hull the runs take before the save is the one its record gives back.
TEST_F(FieldChainTest, WhatHullDataMakesRunsAlikeBeforeASaveAndAfterTheProjectIsOpenedAgain)
{
    constexpr int kSaveAsSlot = 4, kProjectSaveSlot = 4, kOpenSlot = 2;
    // Each run's drive layout puts the runabout's outboard on the transom
    // (its default hinge), which leans at the transom angle.
    constexpr bool kOnTheTransom = true;
    for (const HeldHullCase& c : HeldHullCases()) {
        SCOPED_TRACE(c.name);
        OpenDemoProjectInFrame(kRunaboutProject, 2);
        ASSERT_TRUE(core::HullLoaded && core::MotorLoaded);
        const std::string name = "Runabout, " + std::string(c.name);
        platform::DialogScript typed;
        typed.Set(1010, name);
        for (const HullStep& step : c.steps) {
            if (step.text != nullptr)
                typed.Set(step.id, step.text);
            else
                typed.Click(step.id);
        }
        typed.Click(1011).Click(1);
        RunData(Editor::Hull, 2, typed);
        EXPECT_EQ(Refusals(), std::vector<std::string>{});
        RunFromCalcMenu(apptest::kWorkingPointsSlot, 2, nullptr, kOnTheTransom);
        ASSERT_TRUE(core::WorkingPointsDone);
        const std::vector<float> before = RunFigures();
        const records::HullRecord hull = records::CurrentHull;

        // Hull > Save As ("Gonna create a new record?") and Project > Save
        // under the project's own name ("Non-standard project name").
        boxes.clear();
        answers.assign(2, platform::MsgAnswer::Yes);
        ASSERT_TRUE(platform::ChooseMenuItem(apptest::kHullMenu, kSaveAsSlot));
        ASSERT_TRUE(platform::ChooseMenuItem(apptest::kProjectMenu, kProjectSaveSlot));
        EXPECT_TRUE(core::ProjectSaved);
        ASSERT_EQ(boxes.size(), 2u);
        const std::string file = core::ProjectName + ".vad";

        platform::DialogScript open;
        open.Set(1045, file).Click(1);
        platform::PushDialogScript(166, open);
        ASSERT_TRUE(platform::ChooseMenuItem(apptest::kProjectMenu, kOpenSlot));
        ASSERT_TRUE(core::ProjectOpen);
        EXPECT_EQ(records::CurrentHull.Name.Utf8(), name);
        EXPECT_EQ(records::CurrentHull.Length, hull.Length);
        EXPECT_EQ(records::CurrentHull.TransomAngle, hull.TransomAngle);
        RunFromCalcMenu(apptest::kWorkingPointsSlot, 2, nullptr, kOnTheTransom);
        ASSERT_TRUE(core::WorkingPointsDone);
        EXPECT_EQ(RunFigures(), before);
        platform::ClearDialogScripts();
    }
}

}  // namespace
