// A database that another program changes while the program keeps it open
// between commands (a file-synchronisation tool, a copy restored by hand, a
// second program): cut, replaced by an older copy, an older copy written
// over it in place, or deleted.  Hull, Motor and Prop > Save write nothing
// into it, keep its backup as it is and say so in one box; the next opening
// keeps the backup's copies of the records the file lost.  A file renamed
// over the database between a Save's write and what follows it is told too.
#include <algorithm>
#include <atomic>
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
#include "support/other_programs.h"
#include "support/power_cuts.h"
#include "support/sample_records.h"

namespace {

using testsupport::MakeHull;
using testsupport::MakeMotor;
using testsupport::MakeProp;

enum class Change { CutToNothing, CutToHalf, OlderCopy, OlderCopyInPlace, Deleted };

// The bytes with records 1 and 2 swapped, as a copy whose records are in
// another order.
std::vector<std::uint8_t> FirstTwoSwapped(std::vector<std::uint8_t> bytes, int length)
{
    std::swap_ranges(bytes.begin(), bytes.begin() + length, bytes.begin() + length);
    return bytes;
}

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
    // Set by a save that reached the database.
    std::atomic<bool>* saved = nullptr;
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
    // Fresh databases, not older copies of the last case's saves: no backup
    // of them is left.
    void FreshDatabases()
    {
        for (const char* backup : {"Hulls/AllHulls.bak", "Motors/AllMotors.bak", "Props/AllProps.bak"})
            std::filesystem::remove(Path(backup));
        Hulls();
        Motors();
        Props();
    }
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

const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds{
        {"hulls", "Hulls/AllHulls.hub", "Hulls/AllHulls.bak", records::kHullRecordLength,
         records::OpenHullBase, TakeHull2, [] { dbcommands::HullSave(); }, &core::HullSaved},
        {"motors", "Motors/AllMotors.mob", "Motors/AllMotors.bak", records::kMotorRecordLength,
         records::OpenMotorBase, TakeMotor2, [] { dbcommands::MotorSave(); }, &core::MotorSaved},
        {"props", "Props/AllProps.prb", "Props/AllProps.bak", records::kPropRecordLength,
         records::OpenPropBase, TakeProp2, dbcommands::SaveProp, &core::PropSaved},
    };
    return kinds;
}

TEST_F(ChangedUnderneath, ASaveIntoAFileAnotherProgramChangedWritesNothingAndKeepsTheBackup)
{
    const std::vector<Kind>& kinds = Kinds();
    struct Case {
        Change change;
        const char* what;
        std::string words;
    };
    const Case cases[] = {
        {Change::CutToNothing, "cut to nothing", "\rwas cut short by another program while it was open: it holds 0 bytes"},
        {Change::CutToHalf, "cut to half", "\rwas cut short by another program while it was open"},
        {Change::OlderCopy, "an older copy renamed over it", "\rwas replaced by another file while it was open"},
        {Change::OlderCopyInPlace, "an older copy in another order written over it in place",
         "\rwas rewritten by another program while it was open"},
        {Change::Deleted, "deleted", "\rwas deleted by another program while it was open."},
    };
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
            FreshDatabases();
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
            case Change::OlderCopyInPlace:
                testsupport::WriteInPlaceWithOldTimes(file, FirstTwoSwapped(older, kind.recordLength));
                break;
            case Change::Deleted: std::filesystem::remove(file); break;
            }
            const bool there = std::filesystem::exists(file);
            const auto left = there ? FileBytes(file) : std::vector<std::uint8_t>{};
            const auto record = [&kind](const std::vector<std::uint8_t>& bytes, int n) {
                return testsupport::RecordBytes(bytes, kind.recordLength, n);
            };
            // A save written in place since the backup was made (Prop >
            // Save; Hull and Motor > Save open the database again after it,
            // which makes the backup anew) is in no other file: where the
            // file no longer holds it, its copy goes into the backup.
            std::vector<std::uint8_t> expectedBackup = storedBackup;
            std::string put;
            const bool savedInPlace = std::string(kind.what) == "props";
            if (savedInPlace && !(there && record(left, 2) == record(saved, 2))) {
                std::copy_n(saved.begin() + kind.recordLength, kind.recordLength,
                            expectedBackup.begin() + kind.recordLength);
                put = "2";
            }

            boxes_.clear();
            kind.save();
            ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
            const std::string& box = boxes_[0].text;
            EXPECT_EQ(box.rfind("The database file\r" + file + c.words, 0), 0u) << box;
            EXPECT_NE(box.find("Nothing was written"), std::string::npos) << box;
            EXPECT_NE(box.find("the backup file\r" + backup +
                               (put.empty() ? "\rIt is kept as it is."
                                            : "\rThe records the program wrote since it was made are put into it "
                                              "from the program's memory: " + put + ".")),
                      std::string::npos)
                << box;

            // A file that is gone: the box names the way back.
            EXPECT_EQ(box.find("\rTo get the database back, copy the backup file in its place:\r" + file) !=
                          std::string::npos,
                      c.change == Change::Deleted)
                << box;
            EXPECT_EQ(std::filesystem::exists(file), there);
            if (there) {
                EXPECT_EQ(FileBytes(file), left);
            }
            EXPECT_EQ(FileBytes(backup), expectedBackup);

            // The user opens the database again: whatever the file is now,
            // the backup keeps its copy of every record the file no longer
            // holds as the program saved it.
            boxes_.clear();
            kind.open();
            const auto backupNow = FileBytes(backup);
            ASSERT_GE(backupNow.size(), storedBackup.size()) << AllBoxes();
            for (int n = 1; n <= 4; ++n) {
                const bool stillSaved = there && !record(left, n).empty() && record(left, n) == record(saved, n);
                if (!stillSaved) {
                    EXPECT_EQ(record(backupNow, n), record(expectedBackup, n)) << "record " << n;
                }
            }
            records::ResetBackupHolds();
            std::filesystem::remove(backup + ".keep");
            boxes_.clear();
        }
    }
}

// A synchronisation tool renames its copy over the database between the
// write of a Save and what follows it (the reopening of Hull and Motor >
// Save): the save went into the file that is no longer there, and one box
// says so, before the database would be opened again from the copy.  The
// project's record stays unsaved, and the backup keeps the last whole copy
// of every record, and the program's copy of the record just saved, which
// is in no other file.  On a network share whose client serves the
// descriptor kept open what it cached, and numbers files by their path, only
// the record read back through a fresh descriptor after the sync tells.
TEST_F(ChangedUnderneath, ASaveWhoseFileIsReplacedRightAfterItsWriteIsTold)
{
    struct Case {
        const char* what;
        bool share;
        std::string change;
        std::string lost;
    };
    const Case cases[] = {
        {"local", false, "\rwas replaced by another file while it was open",
         "\rThe record just saved went into the file that stood there before, not into the one there now"},
        {"share", true, "\rwas rewritten by another program while it was open",
         "\rThe record just saved may have been lost with that change"},
    };
    for (const Case& c : cases) {
        for (const Kind& kind : Kinds()) {
            SCOPED_TRACE(std::string(kind.what) + ", " + c.what);
            if (c.share) platform::CacheLikeAShare(Path(""));
            FreshDatabases();
            const std::string file = Path(kind.file);
            const std::string backup = Path(kind.backup);
            const auto older = FileBytes(file);
            const auto storedBackup = FileBytes(backup);
            kind.take();
            ReplaceAfterNextSync(file, older);
            boxes_.clear();
            kind.save();
            ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
            const std::string& box = boxes_[0].text;
            EXPECT_EQ(box.rfind("The database file\r" + file + c.change, 0), 0u) << box;
            EXPECT_NE(box.find(c.lost), std::string::npos) << box;
            EXPECT_EQ(box.find("Nothing was written"), std::string::npos) << box;
            EXPECT_NE(box.find("\rThe records the program wrote since it was made are put into it from the "
                               "program's memory: 2."),
                      std::string::npos)
                << box;
            EXPECT_EQ(FileBytes(file), older);
            EXPECT_FALSE(*kind.saved);

            kind.open();
            const auto backupNow = FileBytes(backup);
            ASSERT_GE(backupNow.size(), storedBackup.size()) << AllBoxes();
            const auto record = [&kind](const std::vector<std::uint8_t>& bytes, int n) {
                return testsupport::RecordBytes(bytes, kind.recordLength, n);
            };
            for (int n = 1; n * kind.recordLength <= static_cast<int>(storedBackup.size()); ++n) {
                if (n == 2)
                    EXPECT_NE(record(backupNow, n), record(storedBackup, n)) << "the record just saved";
                else
                    EXPECT_EQ(record(backupNow, n), record(storedBackup, n)) << n;
            }
            platform::ClearWriteFault();
            records::ResetBackupHolds();
            std::filesystem::remove(backup + ".keep");
        }
    }
}

// The note that keeps the backup's copies through a restart cannot be
// written (a full disk): the box of the changed file says so, with the
// system's reason and what to do, instead of calling the backup kept.
TEST_F(ChangedUnderneath, CopiesThatCouldNotBeHeldAreNotCalledKept)
{
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.what);
        Hulls();
        Motors();
        Props();
        const std::string file = Path(kind.file);
        const std::string backup = Path(kind.backup);
        kind.take();
        kind.save();
        ASSERT_TRUE(boxes_.empty()) << AllBoxes();
        std::filesystem::remove(backup + ".keep");
        WriteBytes(file, {});

        kind.take();
        boxes_.clear();
        platform::InjectWriteFault({.diskStaysFull = true, .failingNoteWrite = 1});
        kind.save();
        platform::ClearWriteFault();
        ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
        const std::string& box = boxes_[0].text;
        EXPECT_NE(box.find("the backup file\r" + backup + "\rThe note that keeps this copy could not be written:\r" +
                           backup + ".keep\rNo space left on device"),
                  std::string::npos)
            << box;
        EXPECT_NE(box.find("\rCopy the backup file aside before the program is started again."), std::string::npos)
            << box;
        EXPECT_EQ(box.find("It is kept as it is."), std::string::npos) << box;
        records::ResetBackupHolds();
        std::filesystem::remove(backup + ".keep");
        boxes_.clear();
    }
}

}  // namespace

namespace {

// An older, shorter copy put over the database while the program runs: the
// box holds the backup's copies of the records the copy lacks.  A Save As
// after it gives its new record no held place (not the first past the
// copy's end), so the hold goes on, and the next opening keeps the copies.
TEST_F(ChangedUnderneath, SaveAsGivesTheNewRecordNoHeldPlace)
{
    struct SaveAs {
        const Kind& kind;
        std::string* name;
        std::function<void()> saveAs;
    };
    const std::vector<Kind>& kinds = Kinds();
    const SaveAs cases[] = {
        {kinds[0], &core::EditedHullName, [] { dbcommands::HullSaveAs(); }},
        {kinds[1], &core::EditedMotorName, [] { dbcommands::MotorSaveAs(); }},
        {kinds[2], &core::EditedPropName, [] { dbcommands::PropSaveAs(); }},
    };
    for (const SaveAs& c : cases) {
        const Kind& kind = c.kind;
        SCOPED_TRACE(kind.what);
        FreshDatabases();
        const std::string file = Path(kind.file);
        const std::string backup = Path(kind.backup);
        const auto whole = FileBytes(file);
        const auto storedBackup = FileBytes(backup);
        testsupport::RenameCopyOver(file, std::vector<std::uint8_t>(whole.begin(), whole.begin() + 2 * kind.recordLength));
        kind.take();
        boxes_.clear();
        kind.save();
        ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
        ASSERT_EQ(records::HeldRecordNumbers(backup).size(), 2u);

        // The user opens the database and saves the record as a new one.
        kind.open();
        kind.take();
        *c.name = "New one";
        boxRecorder_.answers = {platform::MsgAnswer::Yes};
        boxes_.clear();
        c.saveAs();
        const auto now = FileBytes(file);
        ASSERT_EQ(now.size(), static_cast<std::size_t>(5 * kind.recordLength)) << "appended after the held places";
        kind.open();
        const auto backupNow = FileBytes(backup);
        for (int n : {3, 4})
            EXPECT_EQ(testsupport::RecordBytes(backupNow, kind.recordLength, n),
                      testsupport::RecordBytes(storedBackup, kind.recordLength, n))
                << "record " << n;
        std::vector<int> held = records::HeldRecordNumbers(backup);
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, (std::vector<int>{3, 4}));
        EXPECT_EQ(AllBoxes().find("zero bytes"), std::string::npos) << AllBoxes();
        records::ResetBackupHolds();
        std::filesystem::remove(backup + ".keep");
    }
}

}  // namespace
