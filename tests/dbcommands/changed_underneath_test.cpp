// A database that another program changes while the program keeps it open
// between commands (a file-synchronisation tool, a copy restored by hand, a
// second program): cut, replaced by an older copy, or deleted.  Hull, Motor
// and Prop > Save write nothing into it, keep its backup as it is and say so
// in one box; the next opening keeps the backup's copies of the records the
// file lost.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "db_fixture.h"
#include "dbcommands/record_commands.h"
#include "dbcommands/save_prop.h"
#include "platform/frame.h"
#include "records/backup_holds.h"
#include "records/testdb_links.h"
#include "solvers/result_tables.h"
#include "support/sample_records.h"

namespace {

using testsupport::MakeHull;
using testsupport::MakeMotor;
using testsupport::MakeProp;

enum class Change { CutToNothing, CutToHalf, OlderCopy, Deleted };

struct Kind {
    const char* what;
    const char* file;
    const char* backup;
    int recordLength;
    std::function<void()> open;
    // Takes record 2 into the project and changes it, as the user does
    // before the save.
    std::function<void()> take;
    std::function<void()> save;
};

class ChangedUnderneath : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        records::UpLinksPauseMs = 0;
        core::ProjectOpen = true;
        platform::CloseFrame();
        platform::OpenChildWindow(core::MainUnit, "...");
    }
    void TearDown() override
    {
        platform::CloseFrame();
        DbFixture::TearDown();
    }
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& b : boxes_) all += "\n" + b.text + " | " + b.caption;
        return all;
    }
    void Hulls() { WriteHulls({MakeHull(1, "H1"), MakeHull(2, "H2"), MakeHull(3, "H3"), MakeHull(4, "H4")}); }
    void Motors() { WriteMotors({MakeMotor(1, "M1"), MakeMotor(2, "M2"), MakeMotor(3, "M3"), MakeMotor(4, "M4")}); }
    void Props()
    {
        WriteProps({MakeProp(1, "P1", 0.31f, 0.4f), MakeProp(2, "P2", 0.32f, 0.4f), MakeProp(3, "P3", 0.33f, 0.4f),
                    MakeProp(4, "P4", 0.34f, 0.4f)});
    }
};

void TakeHull2()
{
    core::OkFlag = true;
    records::ReadHullRecord(2);
    records::CurrentHull = records::HullBuffer;
    records::CurrentHullSpecs = records::HullSpecs;
    records::CurrentHull.Lcg = 2.75f;
    core::HullLoaded = true;
    core::HullSaved = false;
    core::EditedHullName = "H2";
}

void TakeMotor2()
{
    core::OkFlag = true;
    records::ReadMotorRecord(2);
    records::CurrentMotor = records::MotorBuffer;
    records::CurrentMotor.MaxPower = 91;
    core::MotorLoaded = true;
    core::MotorSaved = false;
    core::EditedMotorName = "M2";
}

void TakeProp2()
{
    core::OkFlag = true;
    records::ReadPropRecord(2);
    records::ProjectProps = {records::PropBuffer};
    records::PropCount = 1;
    records::SelectedProp = 1;
    solvers::PropIndex = 1;
    core::PropLoaded = true;
    core::PropSaved = false;
    core::EditedPropName = "P2";
    records::ProjectProps[0].C0 = 1.25f;
    records::ProjectProps[0].Edited = true;
}

TEST_F(ChangedUnderneath, ASaveIntoAFileAnotherProgramChangedWritesNothingAndKeepsTheBackup)
{
    const Kind kinds[] = {
        {"hulls", "Hulls/AllHulls.hub", "Hulls/AllHulls.bak", records::kHullRecordLength,
         records::OpenHullBase, TakeHull2, [] { dbcommands::HullSave(); }},
        {"motors", "Motors/AllMotors.mob", "Motors/AllMotors.bak", records::kMotorRecordLength,
         records::OpenMotorBase, TakeMotor2, [] { dbcommands::MotorSave(); }},
        {"props", "Props/AllProps.prb", "Props/AllProps.bak", records::kPropRecordLength,
         records::OpenPropBase, TakeProp2, dbcommands::SaveProp},
    };
    struct Case {
        Change change;
        const char* what;
        std::string words;
    };
    const Case cases[] = {
        {Change::CutToNothing, "cut to nothing", "\rwas cut short by another program while it was open: it holds 0 bytes"},
        {Change::CutToHalf, "cut to half", "\rwas cut short by another program while it was open"},
        {Change::OlderCopy, "an older copy renamed over it", "\rwas replaced by another file while it was open"},
        {Change::Deleted, "deleted", "\rwas deleted by another program while it was open."},
    };
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
            Hulls();
            Motors();
            Props();
            const std::string file = Path(kind.file);
            const std::string backup = Path(kind.backup);
            const auto older = FileBytes(file);
            // A first save goes into the file: the older copy is older.
            kind.take();
            kind.save();
            ASSERT_TRUE(boxes_.empty()) << AllBoxes();
            const auto saved = FileBytes(file);
            ASSERT_NE(saved, older);
            const auto storedBackup = FileBytes(backup);
            std::filesystem::remove(backup + ".keep");
            kind.take();

            switch (c.change) {
            case Change::CutToNothing: WriteBytes(file, {}); break;
            case Change::CutToHalf:
                WriteBytes(file, std::vector<std::uint8_t>(saved.begin(), saved.begin() + 2 * kind.recordLength));
                break;
            case Change::OlderCopy:
                WriteBytes(file + ".conflict", older);
                ASSERT_EQ(::rename((file + ".conflict").c_str(), file.c_str()), 0);
                break;
            case Change::Deleted: std::filesystem::remove(file); break;
            }
            const bool there = std::filesystem::exists(file);
            const auto left = there ? FileBytes(file) : std::vector<std::uint8_t>{};

            boxes_.clear();
            kind.save();
            ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
            const std::string& box = boxes_[0].text;
            EXPECT_EQ(box.rfind("The database file\r" + file + c.words, 0), 0u) << box;
            EXPECT_NE(box.find("Nothing was written"), std::string::npos) << box;
            EXPECT_NE(box.find("the backup file\r" + backup + "\rIt is kept as it is."), std::string::npos) << box;
            EXPECT_EQ(std::filesystem::exists(file), there);
            if (there) {
                EXPECT_EQ(FileBytes(file), left);
            }
            EXPECT_EQ(FileBytes(backup), storedBackup);

            // The user opens the database again: whatever the file is now,
            // the backup keeps every record's last whole copy.
            boxes_.clear();
            kind.open();
            const auto backupNow = FileBytes(backup);
            ASSERT_GE(backupNow.size(), storedBackup.size()) << AllBoxes();
            for (int n = 1; n <= 4; ++n) {
                const auto at = storedBackup.begin() + (n - 1) * kind.recordLength;
                EXPECT_TRUE(std::equal(at, at + kind.recordLength, backupNow.begin() + (n - 1) * kind.recordLength))
                    << "record " << n;
            }
            records::ResetBackupHolds();
            std::filesystem::remove(backup + ".keep");
            boxes_.clear();
        }
    }
}

}  // namespace
