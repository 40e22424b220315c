// The commands that read the project's own values (those the project file
// stores beside the record keys), run from the menus on the demo runabout
// with one value no dialog field can hold, as a damaged or crafted project
// file gives it: each names the value by its field in one error box before
// any dialog, shows no NaN or Infinity, reports no result, and leaves the
// value within its range for the next command.  A hull of no size, or none,
// is named likewise where the speed range is shown.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>

#include "app/app_fixture.h"
#include "app/project_file.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "seatrials/test_editor.h"
#include "solvers/project_ranges.h"
#include "solvers/state.h"

namespace {

struct Command {
    const char* name;
    int menu;
    int slot;
    bool savitskyOnly;   // Optimum Mounting is offered with Savitsky's model alone
    bool showsSpeedRange;
};

const Command kCommands[] = {
    {"Drag", 5, 3, false, true},
    {"WorkingPoints", 5, 4, false, true},
    {"OptimumMounting", 5, 2, true, true},
    {"CompareProps", 5, 5, false, false},
    {"PayloadSeries", 6, 2, false, false},
    {"PropCorrection", 6, 6, false, true},
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Four text bytes read as a float, as a shifted or damaged file gives them.
float TextBytes()
{
    float value = 0;
    std::memcpy(&value, "Ab9Z", sizeof value);
    return value;
}

struct AbsurdValue {
    const char* name;
    const char* field;   // the English caption the box names
    std::function<void()> spoil;
    bool changesModel = false;
};

using solvers::CalcOptions;
using solvers::SolverState;

const AbsurdValue kValues[] = {
    {"shaft angle NaN", "Shaft - keel angle", [] { SolverState.ShaftAngle = kNaN; }},
    {"shaft angle plus inf", "Shaft - keel angle", [] { SolverState.ShaftAngle = kInf; }},
    {"shaft angle minus inf", "Shaft - keel angle", [] { SolverState.ShaftAngle = -kInf; }},
    {"shaft angle 1e30", "Shaft - keel angle", [] { SolverState.ShaftAngle = 1e30f; }},
    {"shaft angle minus 1e30", "Shaft - keel angle", [] { SolverState.ShaftAngle = -1e30f; }},
    {"shaft angle text bytes", "Shaft - keel angle", [] { SolverState.ShaftAngle = TextBytes(); }},
    {"payload min NaN", "Payload range: From", [] { CalcOptions.PayloadMin = kNaN; }},
    {"payload min plus inf", "Payload range: From", [] { CalcOptions.PayloadMin = kInf; }},
    {"payload min minus inf", "Payload range: From", [] { CalcOptions.PayloadMin = -kInf; }},
    {"payload min minus 1e30", "Payload range: From", [] { CalcOptions.PayloadMin = -1e30f; }},
    {"payload max NaN", "Payload range: To", [] { CalcOptions.PayloadMax = kNaN; }},
    {"Xg NaN", "CG coordinates: X", [] { SolverState.Xg = kNaN; }},
    {"Vcg NaN", "CG coordinates: Z", [] { SolverState.Vcg = kNaN; }},
    {"Vcg minus inf", "CG coordinates: Z", [] { SolverState.Vcg = -kInf; }},
    {"hinge z plus inf", "Hinge coordinates: Z", [] { solvers::DriveEntry.front().Hinge().Frame.z = kInf; }},
    {"hinge x NaN", "Hinge coordinates: X", [] { solvers::DriveEntry.front().Hinge().Frame.x = kNaN; }},
    {"speed divisor 0", "Estimated speed range: from", [] { CalcOptions.SpeedMinDivisor = 0; }},
    {"speed factor 1000", "Estimated speed range: to", [] { CalcOptions.SpeedMaxFactor = 1000; }},
    {"air pressure 0", "Air: Pressure", [] { solvers::Environment.ProjectAir.Pressure = 0; }},
    {"water temperature 100", "Water: Temperature",
     [] { solvers::Environment.ProjectWater.Temperature = 100; }},
    {"drag model 0", "Drag Model", [] { CalcOptions.DragModel = 0; }, true},
    {"drag model 3", "Drag Model", [] { CalcOptions.DragModel = 3; }, true},
    {"drag model 127", "Drag Model", [] { CalcOptions.DragModel = 127; }, true},
};

void PrintTo(const AbsurdValue& v, std::ostream* os) { *os << v.name; }
void PrintTo(const Command& c, std::ostream* os) { *os << c.name; }

class ProjectCommandFixture : public apptest::AppFixture {
protected:
    // The demo runabout open, a prop selected, the tests database and a test
    // chosen, as the menus ask; Compare Props after a Drag run.
    void OpenDemo(const Command& c)
    {
        OpenDemoProjectInFrame(kRunaboutProject, 2);
        ASSERT_TRUE(core::ProjectOpen);
        records::SelectedProp = 1;
        records::TestDbName = records::kTestDbFile;
        records::TestDbPath = core::FolderPaths.Test + records::kTestDbFile;
        core::SelectedTestIndex = 1;
        ASSERT_FALSE(records::ProjectProps.empty());
        ASSERT_FALSE(solvers::DriveEntry.empty());
        core::DragDone = std::string(c.name) == "CompareProps";
        core::WorkingPointsDone = false;
    }

    void Run(const Command& c)
    {
        core::UpdateMenus();
        platform::ClearDialogScripts();
        boxes.clear();
        ASSERT_TRUE(platform::ChooseMenuItem(c.menu, c.slot)) << c.name << " is not offered";
        EXPECT_TRUE(platform::UnansweredDialogs().empty()) << "a dialog came before the message";
        platform::ClearDialogScripts();
    }

    void ExpectOneBoxNaming(const std::string& field)
    {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Error");
        EXPECT_NE(boxes[0].text.find(field), std::string::npos) << boxes[0].text;
        for (const char* shown : {"NaN", "nan", "Infinity", "inf", "***"})
            EXPECT_EQ(boxes[0].text.find(shown), std::string::npos) << boxes[0].text;
        EXPECT_FALSE(core::WorkingPointsDone);
        EXPECT_FALSE(core::PayloadSeriesMode);
        EXPECT_FALSE(core::CorrectionMode);
        EXPECT_FALSE(core::RunFlag);
    }
};

class AbsurdProjectValuesTest : public ProjectCommandFixture,
                                public ::testing::WithParamInterface<std::tuple<AbsurdValue, Command>> {};

TEST_P(AbsurdProjectValuesTest, TheCommandNamesTheFieldOnceBeforeAnyDialogAndTheValueComesBackWithin)
{
    const AbsurdValue& v = std::get<0>(GetParam());
    const Command& c = std::get<1>(GetParam());
    if (v.changesModel && c.savitskyOnly)
        GTEST_SKIP() << c.name << " is not offered without Savitsky's model";
    OpenDemo(c);
    if (std::string(c.name) == "CompareProps" && records::PropCount < 2)
        GTEST_SKIP() << "the demo project has one prop";
    v.spoil();
    core::ProjectSaved = true;

    Run(c);

    ExpectOneBoxNaming(v.field);
    EXPECT_FALSE(core::DragDone && std::string(c.name) != "CompareProps");
    EXPECT_TRUE(solvers::ProjectValuesOutOfRange().empty());
    EXPECT_FALSE(core::ProjectSaved);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<AbsurdValue, Command>>& info)
{
    std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Values, AbsurdProjectValuesTest,
                         ::testing::Combine(::testing::ValuesIn(kValues), ::testing::ValuesIn(kCommands)), CaseName);

// A hull whose bottom breadth or length along chine is 0 (Hull Data takes
// it), or a hull key the database does not hold, gives the speed range no
// bounds: the commands that show it name the hull and the field, or the
// missing hull, before any dialog instead of "Wrong bounds of the speed
// range" with the speed fields at 0.
struct NoSpeedRange {
    const char* name;
    const char* text;
    std::function<void()> spoil;
};

const NoSpeedRange kNoSpeedRange[] = {
    {"bottom breadth 0", "Bottom breadth amidships, m\" is 0", [] { records::CurrentHull.BottomBeam = 0; }},
    {"chine length 0", "Length along chine, m\" is 0", [] { records::CurrentHull.ChineLength = 0; }},
    {"hull not in the database", "The project has no hull",
     [] {
         core::HullLoaded = false;
         records::CurrentHull = records::HullRecord{};
     }},
};

void PrintTo(const NoSpeedRange& v, std::ostream* os) { *os << v.name; }

class HullWithoutSpeedRangeTest : public ProjectCommandFixture,
                                  public ::testing::WithParamInterface<std::tuple<NoSpeedRange, Command>> {};

TEST_P(HullWithoutSpeedRangeTest, TheHullIsNamedBeforeAnyDialog)
{
    const NoSpeedRange& v = std::get<0>(GetParam());
    const Command& c = std::get<1>(GetParam());
    if (!c.showsSpeedRange)
        GTEST_SKIP() << c.name << " shows no speed range";
    OpenDemo(c);
    v.spoil();
    records::HullBuffer = records::CurrentHull;
    if (!core::HullLoaded && std::string(c.name) != "PropCorrection")
        GTEST_SKIP() << c.name << " is not offered without a hull";

    Run(c);

    ExpectOneBoxNaming(v.text);
    if (core::HullLoaded) {
        EXPECT_NE(boxes[0].text.find("\"" + records::CurrentHull.Name.Utf8() + "\""), std::string::npos);
    }
    EXPECT_EQ(boxes[0].text.find("Wrong bounds"), std::string::npos);
    EXPECT_FALSE(core::DragDone);
}

std::string HullCaseName(const ::testing::TestParamInfo<std::tuple<NoSpeedRange, Command>>& info)
{
    std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Hulls, HullWithoutSpeedRangeTest,
                         ::testing::Combine(::testing::ValuesIn(kNoSpeedRange), ::testing::ValuesIn(kCommands)),
                         HullCaseName);

}  // namespace

namespace {

// Tests > Select/Edit: Create and Add build a test from the project's
// payload, centre of gravity and shaft angle; a value out of range is named
// before the measurement dialog or the question, and no test is written.
class AbsurdProjectValuesTestEditorTest : public apptest::AppFixture {};

TEST_F(AbsurdProjectValuesTestEditorTest, CreateAndAddNameTheValueAndWriteNoTest)
{
    struct Case {
        const char* name;
        int button;
        const char* field;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"Create, payload max NaN", seatrials::kCreateButton, "Payload range: To",
         [] { CalcOptions.PayloadMax = kNaN; }},
        {"Add, payload max NaN", seatrials::kAddButton, "Payload range: To", [] { CalcOptions.PayloadMax = kNaN; }},
        {"Add, Xg NaN", seatrials::kAddButton, "CG coordinates: X", [] { SolverState.Xg = kNaN; }},
        {"Add, Vcg NaN", seatrials::kAddButton, "CG coordinates: Z", [] { SolverState.Vcg = kNaN; }},
        {"Add, shaft angle NaN", seatrials::kAddButton, "Shaft - keel angle", [] { SolverState.ShaftAngle = kNaN; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDemoProjectInFrame(kRunaboutProject, 2);
        ASSERT_TRUE(core::ProjectOpen);
        OpenTestsDatabaseInFrame(2);
        records::SelectedProp = 1;
        CalcOptions.PayloadCount = 1;
        CalcOptions.PayloadMin = 300;
        core::UpdateMenus();
        const int recordsBefore = records::TestRecordCount;
        seatrials::MeasuredEntry.KMH = 50;
        seatrials::MeasuredEntry.RPM = 5500;
        seatrials::MeasuredEntry.PropName = records::ProjectProps[0].Name;
        records::TestRecord pending;
        pending.Hull = records::CurrentHull.Name;
        pending.Mot = records::CurrentMotor.Name;
        pending.Prop = records::ProjectProps[0].Name;
        pending.KMH = 50;
        seatrials::PendingRecord = pending;
        c.spoil();

        platform::DialogScript script;
        script.Click(c.button).Click(2);
        auto run = platform::PushDialogScript(seatrials::kSelectTestDialogEn, script);
        boxes.clear();
        answers.assign({platform::MsgAnswer::Yes, platform::MsgAnswer::Ok});
        ASSERT_TRUE(platform::ChooseMenuItem(6, 3));
        EXPECT_TRUE(run->errors.empty());
        EXPECT_TRUE(platform::UnansweredDialogs().empty()) << "a dialog came before the message";
        platform::ClearDialogScripts();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Error");
        EXPECT_NE(boxes[0].text.find(c.field), std::string::npos) << boxes[0].text;
        EXPECT_EQ(records::TestRecordCount, recordsBefore);
        EXPECT_TRUE(solvers::ProjectValuesOutOfRange().empty());
    }
}

}  // namespace

namespace {

// A project file whose shaft angle is NaN: Open and Save As keep what the
// file holds (as they keep a record's values), and Drag names the value
// before any dialog.
class AbsurdProjectFileTest : public apptest::AppFixture {};

TEST_F(AbsurdProjectFileTest, OpenAndSaveAsKeepTheValueAndDragNamesIt)
{
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    ASSERT_TRUE(core::ProjectOpen);
    std::string bytes = app::ProjectFileBytes();
    // The shaft angle lies 34 bytes into the options block, which follows
    // the header, three keys, the prop count and the prop keys.
    const std::size_t options = 37 + 4 * static_cast<std::size_t>(records::PropCount);
    ASSERT_GT(bytes.size(), options + 38);
    const float nan = kNaN;
    std::memcpy(bytes.data() + options + 34, &nan, sizeof nan);
    const std::string path = core::FolderPaths.Projects + "NaN angle.vad";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }
    records::FileNameBuffer.assign(path);
    app::LoadProject();
    ASSERT_TRUE(core::OkFlag);
    EXPECT_TRUE(std::isnan(SolverState.ShaftAngle));
    EXPECT_EQ(app::ProjectFileBytes(), bytes);

    boxes.clear();
    platform::ClearDialogScripts();
    core::UpdateMenus();
    ASSERT_TRUE(platform::ChooseMenuItem(5, 3));
    EXPECT_TRUE(platform::UnansweredDialogs().empty()) << "a dialog came before the message";
    platform::ClearDialogScripts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Shaft - keel angle"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(SolverState.ShaftAngle, 0.0f);
    EXPECT_FALSE(core::DragDone);
}

}  // namespace
