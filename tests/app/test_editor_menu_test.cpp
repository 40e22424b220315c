// Tests > Select/Edit from the menu on the demo runabout, in both languages:
// the hull filter, a test added from the project, removed again, and Load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/app_fixture.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "seatrials/measurement_dialog.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "seatrials/test_editor.h"
#include "solvers/state.h"

namespace {

constexpr int kTestsMenu = 6;
constexpr int kSelectEditSlot = 3;

class TestEditorMenuTest : public apptest::AppFixture {};

TEST_F(TestEditorMenuTest, AddRemoveAndLoadOnTheDemoRunabout)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        OpenDemoProjectInFrame(kRunaboutProject, language);
        ASSERT_TRUE(core::ProjectOpen);
        const int form = language == 2 ? seatrials::kSelectTestDialogEn : seatrials::kSelectTestDialogRu;
        OpenTestsDatabaseInFrame(language);
        records::SelectedProp = 1;
        solvers::CalcOptions.PayloadCount = 1;
        core::UpdateMenus();
        const int recordsBefore = records::TestRecordCount;
        const int liveBefore = records::TestSampleCount;
        const std::string hull = records::CurrentHull.Name.Utf8();

        // What Create prepares from the measurements.
        seatrials::MeasuredEntry.KMH = 50;
        seatrials::MeasuredEntry.RPM = 5500;
        seatrials::MeasuredEntry.User.SetUtf8("Menu test");
        seatrials::MeasuredEntry.PropName = records::ProjectProps[0].Name;
        records::TestRecord pending;
        pending.Hull = records::CurrentHull.Name;
        pending.Mot = records::CurrentMotor.Name;
        pending.Prop = records::ProjectProps[0].Name;
        pending.KMH = 50;
        seatrials::PendingRecord = pending;

        int addedKey = 0;
        platform::DialogScript add;
        add.Check(1093)
            .Pick(1382, hull)
            .Step([&](platform::Dialog& d) {
                EXPECT_GE(d.Int(1060, platform::DlgNumItems), 3);
                EXPECT_LT(d.Int(1060, platform::DlgNumItems), liveBefore);
            })
            .Click(seatrials::kAddButton);
        platform::DialogScript remove;
        remove.Step([&](platform::Dialog& d) {
                  // Add turned the hull filter off: every live test and the new one.
                  EXPECT_EQ(d.Int(1060, platform::DlgNumItems), liveBefore + 1);
                  addedKey = records::TestList.Keys.back();
                  for (std::size_t k = 0; k < seatrials::ShownTests.size(); ++k)
                      if (seatrials::ShownTest(static_cast<int>(k) + 1)->User.Utf8() == "Menu test") {
                          addedKey = seatrials::ShownTest(static_cast<int>(k) + 1)->I;
                          d.SetInt(1060, static_cast<int>(k) + 1);
                      }
              })
            .Click(seatrials::kRemoveButton);
        platform::DialogScript load;
        load.Step([&](platform::Dialog& d) { EXPECT_EQ(d.Int(1060, platform::DlgNumItems), liveBefore); })
            .Select(1060, 1)
            .Click(1);
        auto addRun = platform::PushDialogScript(form, add);
        auto removeRun = platform::PushDialogScript(form, remove);
        auto loadRun = platform::PushDialogScript(form, load);
        answers.assign({platform::MsgAnswer::Yes, platform::MsgAnswer::Ok});
        ASSERT_TRUE(platform::ChooseMenuItem(kTestsMenu, kSelectEditSlot));
        EXPECT_TRUE(addRun->errors.empty());
        EXPECT_TRUE(removeRun->errors.empty());
        EXPECT_TRUE(loadRun->ran);
        EXPECT_TRUE(loadRun->errors.empty());
        EXPECT_EQ(platform::PendingDialogScripts(), 0);
        EXPECT_TRUE(records::SingleTestMode);   // ended by Load
        EXPECT_EQ(core::SelectedTestIndex, 1);

        // The added record stays in the file, marked deleted.
        EXPECT_GE(records::TestRecordCount, recordsBefore);
        EXPECT_LE(records::TestRecordCount, recordsBefore + 1);
        bool found = false;
        for (int n = 1; n <= records::TestRecordCount; ++n) {
            ASSERT_TRUE(records::ReadTestOk(n, records::TestUnit));
            if (records::TestBuffer.I == addedKey && records::TestBuffer.User.Utf8() == "Menu test") {
                found = true;
                EXPECT_TRUE(records::TestBuffer.Del);
                EXPECT_EQ(records::TestBuffer.HullKey, records::CurrentHull.Key);
            }
        }
        EXPECT_TRUE(found);
        EXPECT_EQ(records::TestSampleCount, liveBefore);
        platform::ClearDialogScripts();
    }
}

// A new sea trial on the demo runabout: Select/Edit, Create with the speed
// typed with a decimal comma or point, Add.  The record in test.dat holds
// the speed in km/h (a 4-byte real at byte 15), whole, on every desktop; in
// knots it is the typed speed over the unit's factor.
TEST_F(TestEditorMenuTest, ASpeedTypedWithACommaOrAPointIsStoredWhole)
{
    struct Case {
        std::int8_t unit;   // 1 km/h, 3 knots
        const char* typed;
        float kmh;
        const char* listed;   // the speed as the record's list line shows it
    };
    const Case cases[] = {
        {1, "45,5", 45.5f, "45.5KmPH"},
        {1, "45.5", 45.5f, "45.5KmPH"},
        {3, "24,6", 24.6f / 0.539957f, "24.6Knots"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in unit " + std::to_string(c.unit));
        OpenDemoProjectInFrame(kRunaboutProject, 2);
        ASSERT_TRUE(core::ProjectOpen);
        OpenTestsDatabaseInFrame(2);
        records::SelectedProp = 1;
        solvers::CalcOptions.PayloadCount = 1;
        core::SpeedUnits = c.unit;
        core::UpdateMenus();

        platform::DialogScript create;
        create.Click(seatrials::kCreateButton)
            .Step([&](platform::Dialog& d) { EXPECT_NE(d.Text(1554).find(c.listed), std::string::npos) << d.Text(1554); })
            .Click(seatrials::kAddButton);
        platform::DialogScript measured;
        measured.Set(1391, "Decimal comma").Set(1548, c.typed).Click(1);
        platform::DialogScript close;
        close.Click(2);
        auto createRun = platform::PushDialogScript(seatrials::kSelectTestDialogEn, create);
        auto measuredRun = platform::PushDialogScript(seatrials::kMeasurementDialogEn, measured);
        auto closeRun = platform::PushDialogScript(seatrials::kSelectTestDialogEn, close);
        answers.assign({platform::MsgAnswer::Yes});
        ASSERT_TRUE(platform::ChooseMenuItem(kTestsMenu, kSelectEditSlot));
        EXPECT_TRUE(createRun->errors.empty());
        EXPECT_TRUE(measuredRun->ran);
        EXPECT_TRUE(measuredRun->errors.empty());
        EXPECT_TRUE(closeRun->ran);
        EXPECT_EQ(platform::PendingDialogScripts(), 0);

        // The record added, read back from the file's bytes.
        const std::string file = apptest::ReadFileBytes(records::TestDbPath);
        ASSERT_EQ(file.size() % 400, 0u);
        int added = 0;
        for (int n = 1; n <= static_cast<int>(file.size() / 400); ++n) {
            ASSERT_TRUE(records::ReadTestOk(n, records::TestUnit));
            if (records::TestBuffer.Del || records::TestBuffer.User.Utf8() != "Decimal comma")
                continue;
            ++added;
            float kmh = 0;
            std::memcpy(&kmh, file.data() + static_cast<std::size_t>(n - 1) * 400 + 15, sizeof kmh);
            EXPECT_NEAR(kmh, c.kmh, 1e-4f);
            EXPECT_EQ(records::TestBuffer.KMH, kmh);
        }
        EXPECT_EQ(added, 1);
        platform::ClearDialogScripts();
    }
}

// A project made from a demo test (Select/Edit, OK on its line), then
// Select/Edit again and Create: under "Simulation" the measurement dialog
// shows the used test's own computed rpm and speed, whatever test the
// editor's list read last or which line was picked before Create.
TEST_F(TestEditorMenuTest, TheMeasurementDialogShowsTheUsedTestsOwnPrediction)
{
    struct Case {
        int usedTest;
        int pickedTest;   // 0: no line picked before Create
        const char* rpm;
        const char* kmh;
    };
    // Test 5 holds 4164.5 rpm and 45.10 km/h, test 1 3994.1 and 36.76; the
    // last test read is 21 (4136.5, 49.07), and test 19 holds 4836.7, 46.54.
    const Case cases[] = {
        {5, 0, "4165", "45.1"},
        {5, 19, "4165", "45.1"},
        {1, 0, "3994", "36.8"},
        {1, 19, "3994", "36.8"},
    };
    // The line of the shown test with the key.
    auto lineOf = [](int key) {
        for (std::size_t k = 0; k < seatrials::ShownTests.size(); ++k)
            if (seatrials::ShownTest(static_cast<int>(k) + 1)->I == key)
                return static_cast<int>(k) + 1;
        return 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("project from test " + std::to_string(c.usedTest) + ", test " + std::to_string(c.pickedTest) +
                     " picked");
        OpenDemoProjectInFrame(kRunaboutProject, 2);
        ASSERT_TRUE(core::ProjectOpen);
        OpenTestsDatabaseInFrame(2);

        platform::DialogScript load;
        load.Step([&](platform::Dialog& d) { d.SetInt(1060, lineOf(c.usedTest)); }).Click(1);
        auto loadRun = platform::PushDialogScript(seatrials::kSelectTestDialogEn, load);
        answers.assign({platform::MsgAnswer::Ok});
        ASSERT_TRUE(platform::ChooseMenuItem(kTestsMenu, kSelectEditSlot));
        EXPECT_TRUE(loadRun->errors.empty());
        ASSERT_EQ(core::UsedTest, c.usedTest);

        platform::DialogScript create;
        if (c.pickedTest != 0)
            create.Step([&](platform::Dialog& d) {
                d.SetInt(1060, lineOf(c.pickedTest));
                seatrials::EditTestBaseCallback(d, 1060, platform::DlgSelChange);
                EXPECT_EQ(records::TestBuffer.I, c.pickedTest);
            });
        create.Click(seatrials::kCreateButton).Click(2);
        platform::DialogScript measured;
        measured
            .Step([&](platform::Dialog& d) {
                EXPECT_EQ(d.Text(1253), c.rpm);
                EXPECT_EQ(d.Text(1549), c.kmh);
            })
            .Click(2);
        auto createRun = platform::PushDialogScript(seatrials::kSelectTestDialogEn, create);
        auto measuredRun = platform::PushDialogScript(seatrials::kMeasurementDialogEn, measured);
        ASSERT_TRUE(platform::ChooseMenuItem(kTestsMenu, kSelectEditSlot));
        EXPECT_TRUE(createRun->errors.empty());
        EXPECT_TRUE(measuredRun->ran);
        EXPECT_TRUE(measuredRun->errors.empty());
        EXPECT_EQ(platform::PendingDialogScripts(), 0);
        EXPECT_TRUE(boxes.size() == 1) << boxes.size();   // the question of the project from the test
        platform::ClearDialogScripts();
    }
}

}  // namespace
