// The commands that read a database after another program changed its file
// while it was open: the check before a write closed it (its box asks the
// user to open it again).  Each command that reads the database opens it
// again from the disk, as Save does, and goes on with what the file holds
// now; a file that is gone is named in the opening's box, and the command
// stops there, showing no empty list and writing no empty file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/project_commands.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "records/databases.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "solvers/state.h"
#include "support/other_programs.h"

namespace {

constexpr int kProjectMenu = 1;
constexpr int kExportSlot = 6;
constexpr int kHullMenu = 2;
constexpr int kMotorMenu = 3;
constexpr int kSelectSlot = 1;

enum class Change { Replaced, Deleted };

class ClosedDatabaseMenuTest : public apptest::AppFixture {
protected:
    // Another program puts a copy in the database's place (a new file by
    // rename, as a synchronisation tool does) or deletes it; the next write's
    // check finds it and closes the database, as after any such change.
    void ChangeUnderneath(const records::Database& db, Change change)
    {
        const std::string path = platform::TrimRight(*db.folder) + db.fileName;
        const int unit = *db.unit;
        ASSERT_GE(unit, 1);
        if (change == Change::Replaced) {
            // A copy with a byte changed: a copy of the same bytes would be
            // the same database.
            testsupport::RenameChangedCopyOver(path);
        } else {
            std::filesystem::remove(path);
        }
        ASSERT_TRUE(records::DatabaseChangedUnderneath(unit));
        ASSERT_EQ(*db.unit, 0);
        ASSERT_EQ(db.list->Count(), 0);
        boxes.clear();
    }
    static std::string PathOf(const records::Database& db)
    {
        return platform::TrimRight(*db.folder) + db.fileName;
    }
    // The one box of an opening that could not find the file.
    void ExpectOpeningFailedBox(const records::Database& db)
    {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind("Ошибка открытия файла", 0), 0u) << boxes[0].text;
        EXPECT_NE(boxes[0].caption.find(PathOf(db)), std::string::npos) << boxes[0].caption;
    }
    // The Russian export (with its motor list) is offered once the working
    // points are computed.
    void RunWorkingPoints()
    {
        solvers::CalcOptions.SpeedCount = 20;
        core::UpdateMenus();
        AcceptRunDialogs(1);
        ASSERT_TRUE(platform::ChooseMenuItem(5, 4));
        ASSERT_TRUE(core::WorkingPointsDone);
        platform::ClearDialogScripts();
        boxes.clear();
    }
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& b : boxes) all += "\n" + b.text + " | " + b.caption;
        return all;
    }
};

struct PickerCase {
    const char* what;
    const records::Database& (*database)();
    int menu;
    int templateEn;
    std::int32_t& (*projectKey)();
};

const PickerCase kPickers[] = {
    {"hull", records::HullDatabase, kHullMenu, 159, []() -> std::int32_t& { return records::CurrentHull.Key; }},
    {"motor", records::MotorDatabase, kMotorMenu, 160, []() -> std::int32_t& { return records::CurrentMotor.Key; }},
};

TEST_F(ClosedDatabaseMenuTest, SelectListsTheDatabaseAgainAfterItsFileWasReplaced)
{
    for (const PickerCase& c : kPickers) {
        SCOPED_TRACE(c.what);
        OpenDemoProjectInFrame(kRunaboutProject, 2);
        const records::Database& db = c.database();
        const records::RecordList before = *db.list;
        ASSERT_GE(before.Count(), 2);
        ChangeUnderneath(db, Change::Replaced);

        platform::DialogScript s;
        s.Pick(1174, before.Names[1].Utf8()).Click(1);
        auto run = platform::PushDialogScript(c.templateEn, s);
        answers = {platform::MsgAnswer::Yes};   // the motor's "Keep props?"
        ASSERT_TRUE(platform::ChooseMenuItem(c.menu, kSelectSlot));
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty()) << run->errors.front();
        EXPECT_EQ(c.projectKey(), before.Keys[1]);
        EXPECT_GE(*db.unit, 1);
        EXPECT_EQ(db.list->Count(), before.Count());
        for (const auto& b : boxes) EXPECT_EQ(b.text.find("Ошибка"), std::string::npos) << AllBoxes();
        platform::ClearDialogScripts();
    }
}

TEST_F(ClosedDatabaseMenuTest, SelectNamesAFileThatIsGoneAndShowsNoEmptyPicker)
{
    for (const PickerCase& c : kPickers) {
        SCOPED_TRACE(c.what);
        OpenDemoProjectInFrame(kRunaboutProject, 2);
        const records::Database& db = c.database();
        const std::int32_t projectKey = c.projectKey();
        ChangeUnderneath(db, Change::Deleted);

        platform::DialogScript s;
        s.Click(1);
        auto run = platform::PushDialogScript(c.templateEn, s);
        ASSERT_TRUE(platform::ChooseMenuItem(c.menu, kSelectSlot));
        EXPECT_FALSE(run->ran) << "a picker of no records";
        ExpectOpeningFailedBox(db);
        EXPECT_EQ(c.projectKey(), projectKey);
        EXPECT_EQ(*db.unit, 0);
        platform::ClearDialogScripts();
    }
}

TEST_F(ClosedDatabaseMenuTest, TestsOpenDatabaseOpensTheClosedPropDatabaseAgain)
{
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    const int props = records::PropList.Count();
    ASSERT_GT(props, 0);
    ChangeUnderneath(records::PropDatabase(), Change::Replaced);

    OpenTestsDatabaseInFrame(2);
    for (const auto& b : boxes) EXPECT_EQ(b.text.find("No props found"), std::string::npos) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(records::PropList.Count(), props);
    EXPECT_TRUE(records::TestFileOpen());
    EXPECT_FALSE(records::TestSample.empty());
}

TEST_F(ClosedDatabaseMenuTest, TestsOpenDatabaseStopsAtAPropDatabaseThatIsGone)
{
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    const std::string tests = apptest::ReadFileBytes(Folder() / "Test" / records::kTestDbFile);
    ChangeUnderneath(records::PropDatabase(), Change::Deleted);

    platform::DialogScript cancel;
    cancel.Click(2);
    auto editor = platform::PushDialogScript(seatrials::kSelectTestDialogEn, cancel);
    records::OpenTestDatabase(false);
    EXPECT_FALSE(core::OkFlag);
    EXPECT_FALSE(editor->ran);
    // Only the opening's box: no tests said to have lost their props, and
    // no manual replacement offered.
    ExpectOpeningFailedBox(records::PropDatabase());
    EXPECT_FALSE(records::TestFileOpen());
    EXPECT_EQ(apptest::ReadFileBytes(Folder() / "Test" / records::kTestDbFile), tests);
    platform::ClearDialogScripts();
}

TEST_F(ClosedDatabaseMenuTest, ProjectOpenReadsTheProjectsRecordsFromADatabaseOpenedAgain)
{
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    for (const records::Database* db : {&records::HullDatabase(), &records::MotorDatabase(), &records::PropDatabase()})
        ChangeUnderneath(*db, Change::Replaced);
    core::ProjectSaved = true;

    platform::DialogScript open;
    open.Set(1045, kDeepVProject).Click(1);
    auto run = platform::PushDialogScript(166, open);
    ASSERT_TRUE(platform::ChooseMenuItem(kProjectMenu, 2));
    EXPECT_TRUE(run->ran);
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_TRUE(core::ProjectOpen);
    // Every record of the project found in its database again.
    EXPECT_TRUE(core::HullLoaded);
    EXPECT_TRUE(core::MotorLoaded);
    EXPECT_FALSE(records::CurrentHull.Name.Trimmed().empty());
    EXPECT_FALSE(records::CurrentMotor.Name.Trimmed().empty());
    EXPECT_GT(records::PropCount, 0);
}

TEST_F(ClosedDatabaseMenuTest, RussianExportListsTheMakersOfAMotorDatabaseOpenedAgain)
{
    OpenDemoProjectInFrame(kRunaboutProject, 1);
    RunWorkingPoints();
    ChangeUnderneath(records::MotorDatabase(), Change::Replaced);
    {
        apptest::EnterTypedAhead enter;
        ASSERT_TRUE(platform::ChooseMenuItem(kProjectMenu, kExportSlot));
    }
    const std::string motors = apptest::ReadFileBytes("Motors.txt");
    ASSERT_FALSE(motors.empty());
    EXPECT_EQ(motors.find("\r\n"), 72u);
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
}

TEST_F(ClosedDatabaseMenuTest, RussianExportKeepsMotorsTxtWhenTheMotorDatabaseIsGone)
{
    OpenDemoProjectInFrame(kRunaboutProject, 1);
    RunWorkingPoints();
    apptest::WriteFileBytes("Motors.txt", "the list of an earlier export\r\n");
    ChangeUnderneath(records::MotorDatabase(), Change::Deleted);
    {
        apptest::EnterTypedAhead enter;
        ASSERT_TRUE(platform::ChooseMenuItem(kProjectMenu, kExportSlot));
    }
    EXPECT_EQ(apptest::ReadFileBytes("Motors.txt"), "the list of an earlier export\r\n");
    ExpectOpeningFailedBox(records::MotorDatabase());
}

TEST_F(ClosedDatabaseMenuTest, MotorDataOpensTheMotorDatabaseAgainForItsLegsOrNamesTheFileThatIsGone)
{
    for (Change change : {Change::Replaced, Change::Deleted}) {
        SCOPED_TRACE(change == Change::Replaced ? "replaced" : "deleted");
        OpenDemoProjectInFrame(kRunaboutProject, 2);
        const records::Database& db = records::MotorDatabase();
        const int motors = db.list->Count();
        const std::int32_t projectMotor = records::CurrentMotor.Key;
        ChangeUnderneath(db, change);

        platform::DialogScript cancel;
        cancel.Click(2);
        auto run = platform::PushDialogScript(165, cancel);
        ASSERT_TRUE(platform::ChooseMenuItem(kMotorMenu, 2));
        EXPECT_EQ(records::CurrentMotor.Key, projectMotor);
        if (change == Change::Replaced) {
            // The editor's drive dimensions offer every motor's leg again.
            EXPECT_TRUE(run->ran);
            EXPECT_EQ(db.list->Count(), motors);
            EXPECT_TRUE(boxes.empty()) << AllBoxes();
        } else {
            EXPECT_FALSE(run->ran);
            ExpectOpeningFailedBox(db);
        }
        platform::ClearDialogScripts();
    }
}

}  // namespace
