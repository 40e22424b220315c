// The commands that place the project's boat (and the Performance Chart of
// its motor), run from the menus on the demo runabout whose hull, motor or selected prop holds a value no Data field
// can (NaN, an infinity, 1e30, a negative size, a coefficient no correction
// gives): each names the record and the field in one error box before any
// dialog, shows no NaN or Infinity, reports no result and leaves the
// project's modes as they were.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>

#include "app/app_fixture.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "solvers/state.h"

namespace {

// Which of the three project records a case spoils. The test uses it to skip commands that don't
// read that record and to pick the record name the box must quote.
enum class Kind { Hull, Motor, Prop };

// menu and slot go straight to ChooseMenuItem. The two flags decide which cases are skipped; there
// is none for the motor, so motor cases run with every command in the table.
struct Command {
    const char* name;
    int menu;
    int slot;
    bool readsHull;
    bool readsProps;   // Drag runs without a prop; the Performance Chart shows the motor alone
};

const Command kCommands[] = {
    {"Drag", 5, 3, true, false},
    {"WorkingPoints", 5, 4, true, true},
    {"OptimumMounting", 5, 2, true, true},
    {"PayloadSeries", 6, 2, true, true},
    {"PropCorrection", 6, 6, true, true},
    {"PerformanceChart", 8, 9, false, false},
};

// NaN compares false with both ends of a range, so a check written as "below minimum or above
// maximum" lets it through. That is why it is tried beside the infinities and 1e30.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// kind must match the record that spoil changes, or the test looks for the wrong record's name.
// field is searched for as part of the box text, so it may be shorter than the full caption.
struct AbsurdRecord {
    const char* name;
    Kind kind;
    const char* field;   // the English label the box names
    std::function<void(records::HullRecord&, records::MotorRecord&, records::PropRecord&)> spoil;
};

using H = records::HullRecord;
using M = records::MotorRecord;
using P = records::PropRecord;

// Each entry spoils a single field and leaves the demo values in the others, so the one expected
// box can be tied to that field.
const AbsurdRecord kRecords[] = {
    {"bottom breadth +inf", Kind::Hull, "Bottom breadth", [](H& h, M&, P&) { h.BottomBeam = kInf; }},
    {"bottom breadth 1e30", Kind::Hull, "Bottom breadth", [](H& h, M&, P&) { h.BottomBeam = 1e30f; }},
    {"bottom breadth -2.5", Kind::Hull, "Bottom breadth", [](H& h, M&, P&) { h.BottomBeam = -2.5f; }},
    {"chine length NaN", Kind::Hull, "Length along chine", [](H& h, M&, P&) { h.ChineLength = kNaN; }},
    {"chine length +inf", Kind::Hull, "Length along chine", [](H& h, M&, P&) { h.ChineLength = kInf; }},
    {"chine length 1e30", Kind::Hull, "Length along chine", [](H& h, M&, P&) { h.ChineLength = 1e30f; }},
    {"chine length -2.5", Kind::Hull, "Length along chine", [](H& h, M&, P&) { h.ChineLength = -2.5f; }},
    {"motor weight +inf", Kind::Motor, "Motor weight", [](H&, M& m, P&) { m.Weight = kInf; }},
    {"motor weight NaN", Kind::Motor, "Motor weight", [](H&, M& m, P&) { m.Weight = kNaN; }},
    {"max power NaN", Kind::Motor, "Maximum power", [](H&, M& m, P&) { m.MaxPower = kNaN; }},
    {"max power -40", Kind::Motor, "Maximum power", [](H&, M& m, P&) { m.MaxPower = -40; }},
    {"fuel rate -1", Kind::Motor, "Fuel consumption", [](H&, M& m, P&) { m.FuelRate = -1; }},
    {"curve point NaN", Kind::Motor, "Performance curve: power", [](H&, M& m, P&) { m.CurvePower[4] = kNaN; }},
    {"curve point +inf", Kind::Motor, "Performance curve: power", [](H&, M& m, P&) { m.CurvePower[4] = kInf; }},
    {"curve rpm step 1e30", Kind::Motor, "Performance curve: rpm step", [](H&, M& m, P&) { m.CurveRpmStep = 1e30f; }},
    {"curve first rpm 1e30", Kind::Motor, "Performance curve: first rpm",
     [](H&, M& m, P&) { m.CurveStartRpm = 1e30f; }},
    {"max rpm 1e30", Kind::Motor, "Upper rpm limit", [](H&, M& m, P&) { m.MaxRpm = 1e30f; }},
    {"plate area NaN", Kind::Motor, "Anti-ventilation plate area", [](H&, M& m, P&) { m.Leg.PlateArea = kNaN; }},
    {"plate area +inf", Kind::Motor, "Anti-ventilation plate area", [](H&, M& m, P&) { m.Leg.PlateArea = kInf; }},
    {"prop C0 NaN", Kind::Prop, "C0", [](H&, M&, P& p) { p.C0 = kNaN; }},
    {"prop P +inf", Kind::Prop, "P", [](H&, M&, P& p) { p.P = kInf; }},
    {"prop C2 1e30", Kind::Prop, "C2", [](H&, M&, P& p) { p.C2 = 1e30f; }},
    {"prop C4 -1", Kind::Prop, "C4", [](H&, M&, P& p) { p.C4 = -1; }},
    {"prop C3 -1", Kind::Prop, "C3", [](H&, M&, P& p) { p.C3 = -1; }},
};

// GoogleTest finds these overloads by argument type and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const AbsurdRecord& r, std::ostream* os) { *os << r.name; }
void PrintTo(const Command& c, std::ostream* os) { *os << c.name; }

// AppFixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class AbsurdRecordsTest : public apptest::AppFixture,
                          public ::testing::WithParamInterface<std::tuple<AbsurdRecord, Command>> {};

TEST_P(AbsurdRecordsTest, TheCommandNamesTheRecordOnceBeforeAnyDialog)
{
    const AbsurdRecord& r = std::get<0>(GetParam());
    const Command& c = std::get<1>(GetParam());
    if ((r.kind == Kind::Prop && !c.readsProps) || (r.kind == Kind::Hull && !c.readsHull))
        GTEST_SKIP() << c.name << " does not read that record";
    // Opening resets the program state and resolves the folder paths, so the selection, the tests
    // database path and the spoiled value must all be set after it.
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    ASSERT_TRUE(core::ProjectOpen);
    // Counted from 1: this selects ProjectProps.front(), the prop that a Prop case spoils.
    records::SelectedProp = 1;
    // The demo's tests database, and a test chosen, as the Tests menu asks.
    records::TestDbName = records::kTestDbFile;
    records::TestDbPath = core::FolderPaths.Test + records::kTestDbFile;
    core::SelectedTestIndex = 1;
    // front() on an empty vector is undefined, so the test stops here if the project has no props.
    ASSERT_FALSE(records::ProjectProps.empty());
    // The buffers are copied after the spoiling, so they hold the same bad value as the current
    // hull and motor.
    r.spoil(records::CurrentHull, records::CurrentMotor, records::ProjectProps.front());
    records::HullBuffer = records::CurrentHull;
    records::MotorBuffer = records::CurrentMotor;
    core::DragDone = false;
    core::WorkingPointsDone = false;
    core::UpdateMenus();
    // With no script left, a dialog the command opens shows up in UnansweredDialogs.
    platform::ClearDialogScripts();
    boxes.clear();

    ASSERT_TRUE(platform::ChooseMenuItem(c.menu, c.slot));

    EXPECT_TRUE(platform::UnansweredDialogs().empty()) << "a dialog came before the message";
    platform::ClearDialogScripts();
    // An ASSERT, since boxes[0] is read below.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_NE(boxes[0].text.find(r.field), std::string::npos) << boxes[0].text;
    const std::string name = r.kind == Kind::Hull    ? records::CurrentHull.Name.Utf8()
                             : r.kind == Kind::Motor ? records::CurrentMotor.Name.Utf8()
                                                     : records::ProjectProps.front().Name.Utf8();
    EXPECT_NE(boxes[0].text.find("\"" + name + "\""), std::string::npos) << boxes[0].text;
    // The search is case-sensitive, hence both spellings of NaN; "inf" also covers a lower-case
    // "infinity".
    for (const char* shown : {"NaN", "nan", "Infinity", "inf"})
        EXPECT_EQ(boxes[0].text.find(shown), std::string::npos) << boxes[0].text;
    EXPECT_FALSE(core::DragDone);
    EXPECT_FALSE(core::WorkingPointsDone);
    EXPECT_FALSE(core::PayloadSeriesMode);
    EXPECT_FALSE(core::CorrectionMode);
    EXPECT_FALSE(core::RunFlag);
}

// Test names may hold only letters, digits and underscores: "bottom breadth -2.5" with Drag
// becomes "bottom_breadth__2_5_Drag". Names that differ only in punctuation, such as "+inf" and
// "-inf", would collide, and GoogleTest requires unique names.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<AbsurdRecord, Command>>& info)
{
    std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// 24 values by 6 commands give 144 cases. The 7 hull values skip PerformanceChart and the 5 prop
// values skip Drag and PerformanceChart, so 127 go past the skip.
INSTANTIATE_TEST_SUITE_P(Records, AbsurdRecordsTest,
                         ::testing::Combine(::testing::ValuesIn(kRecords), ::testing::ValuesIn(kCommands)), CaseName);

}  // namespace
