// Hull, Motor and Prop > Save and Save As on a disk that fails in the middle
// of the record: the user is told, and nothing else changes (the database,
// its backup, its list, the project's saved state).
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "dbcommands/record_commands.h"
#include "dbcommands/save_prop.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "solvers/result_tables.h"
#include "support/sample_records.h"

namespace {

using platform::MsgAnswer;
using testsupport::MakeHull;
using testsupport::MakeMotor;
using testsupport::MakeProp;

// Gives the tests an open project whose hull, motor and prop are edited copies of stored records.
// A test writes and opens the databases first, then arms a write fault, runs a command, clears the
// fault and compares files, lists and flags with what they were before. Nearly all of this state
// is global, so Databases() has to set it again for each run.
class FailedSave : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        // The base class sets the English texts that the message checks search for.
        DbFixture::SetUp();
        core::ProjectOpen = true;
        platform::CloseFrame();
        platform::OpenChildWindow(core::MainUnit, "...");
    }
    void TearDown() override
    {
        // A fault stays armed if a test ends before its own clear, so it is dropped before the
        // frame and the base class clean up.
        platform::ClearWriteFault();
        platform::CloseFrame();
        DbFixture::TearDown();
    }

    // Three records of each kind, the second one deleted; the project holds
    // record 1 of each.
    void Databases()
    {
        records::HullRecord gone = MakeHull(2, "Hull 2");
        gone.Deleted = true;
        WriteHulls({MakeHull(1, "Hull 1"), gone, MakeHull(3, "Hull 3")});
        records::MotorRecord goneMotor = MakeMotor(2, "Motor 2");
        goneMotor.Deleted = true;
        WriteMotors({MakeMotor(1, "Motor 1"), goneMotor, MakeMotor(3, "Motor 3")});
        records::PropRecord goneProp = MakeProp(2, "Prop 2");
        goneProp.Deleted = true;
        WriteProps({MakeProp(1, "Prop 1"), goneProp, MakeProp(3, "Prop 3", 0.3f, 0.4f)});

        records::CurrentHull = MakeHull(1, "Hull 1");
        // The edit is made on the project's copy after the database is written; stored record 1
        // keeps what MakeHull gave it.
        records::CurrentHull.Lcg = 2.75f;
        records::CurrentHull.Edited = true;
        core::EditedHullName = "Hull 1";
        core::HullSaved = false;
        records::CurrentMotor = MakeMotor(1, "Motor 1");
        records::CurrentMotor.MaxPower = 88;
        records::CurrentMotor.Edited = true;
        core::EditedMotorName = "Motor 1";
        core::MotorSaved = false;
        records::ProjectProps = {MakeProp(1, "Prop 1")};
        records::ProjectProps[0].C0 = 1.5f;
        records::ProjectProps[0].Edited = true;
        // Props are numbered from 1 while the vector starts at 0: number 1, selected here and in
        // PropIndex, is ProjectProps[0], the one edited above.
        records::PropCount = 1;
        records::SelectedProp = 1;
        solvers::PropIndex = 1;
        core::PropSaved = false;
        core::EditedPropName = "Prop 1";
        core::CorrectionMode = false;
    }
    std::vector<std::uint8_t> Bytes(const std::string& relative) { return FileBytes(Path(relative)); }
};

TEST_F(FailedSave, ASaveThatFailsIsReportedAndChangesNothingElse)
{
    struct Case {
        const char* what;
        std::function<void()> command;
        const char* file;
        const char* backup;
        // The edited name to save under; Save As asks first.
        std::string* editedName;
        const char* name;
        bool asks;
        // A pointer to the global flag, so that the check after the command reads its present
        // value and not a copy taken when the table was built.
        std::atomic<bool>* saved;
        // A call and not a number, because the count is needed twice: before the command and after
        // it.
        std::function<int()> listed;
    };
    // Save goes with the name of stored record 1, Save As with a name that none of the records
    // has, so that one rewrites a record and the other adds one.
    const Case cases[] = {
        {"Hull > Save", [] { dbcommands::HullSave(); }, "Hulls/AllHulls.hub", "Hulls/AllHulls.bak",
         &core::EditedHullName, "Hull 1", false, &core::HullSaved, [] { return records::HullList.Count(); }},
        {"Hull > Save As", [] { dbcommands::HullSaveAs(); }, "Hulls/AllHulls.hub", "Hulls/AllHulls.bak",
         &core::EditedHullName, "New hull", true, &core::HullSaved, [] { return records::HullList.Count(); }},
        {"Motor > Save", [] { dbcommands::MotorSave(); }, "Motors/AllMotors.mob", "Motors/AllMotors.bak",
         &core::EditedMotorName, "Motor 1", false, &core::MotorSaved, [] { return records::MotorList.Count(); }},
        {"Motor > Save As", [] { dbcommands::MotorSaveAs(); }, "Motors/AllMotors.mob", "Motors/AllMotors.bak",
         &core::EditedMotorName, "New motor", true, &core::MotorSaved, [] { return records::MotorList.Count(); }},
        {"Prop > Save", [] { dbcommands::SaveProp(); }, "Props/AllProps.prb", "Props/AllProps.bak",
         &core::EditedPropName, "Prop 1", false, &core::PropSaved, [] { return records::PropList.Count(); }},
        {"Prop > Save As", [] { dbcommands::PropSaveAs(); }, "Props/AllProps.prb", "Props/AllProps.bak",
         &core::EditedPropName, "New prop", true, &core::PropSaved, [] { return records::PropList.Count(); }},
    };
    // The record's write is cut off after 40 bytes: Save rewrites in place,
    // Save As writes into the deleted record 2 or, without one, appends.
    for (const Case& c : cases) {
        // Six commands in two layouts give twelve runs. Databases() starts each of them from the
        // same records and flags, so that a failed save does not colour the next run.
        for (const bool appendAfterGap : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (appendAfterGap ? ", no deleted record" : ""));
            Databases();
            // WriteFile closes the program's unit on the path first, so the two-record file can
            // take the place of the three-record one that Databases() has just opened.
            if (appendAfterGap) {
                // Without a deleted record Save As appends.
                WriteHulls({MakeHull(1, "Hull 1"), MakeHull(3, "Hull 3")});
                WriteMotors({MakeMotor(1, "Motor 1"), MakeMotor(3, "Motor 3")});
                WriteProps({MakeProp(1, "Prop 1"), MakeProp(3, "Prop 3", 0.3f, 0.4f)});
            }
            *c.editedName = c.name;
            const auto file = Bytes(c.file);
            // Read after the opening, which writes the backup itself, so that the comparison below
            // shows only what the command did to it.
            const auto backup = Bytes(c.backup);
            const int listed = c.listed();
            boxes_.clear();
            if (c.asks) boxRecorder_.answers = {MsgAnswer::Yes};

            // Armed this late so that the setup's own writes pass, and cleared before the checks:
            // the command alone meets the fault.
            platform::InjectWriteFault({1, 40, false});
            c.command();
            platform::ClearWriteFault();

            ASSERT_FALSE(boxes_.empty());
            // The last box counts, because others may come before it, such as the question of Save
            // As.
            EXPECT_NE(boxes_.back().text.find("The record was not saved"), std::string::npos)
                << boxes_.back().text;
            EXPECT_NE(boxes_.back().text.find(Path(c.file)), std::string::npos) << boxes_.back().text;
            // Byte equality covers both ways of writing: a save in place must leave none of the 40
            // new bytes over the old record, and an append must leave no 40-byte tail after the
            // last one.
            EXPECT_EQ(Bytes(c.file), file);
            EXPECT_EQ(Bytes(c.backup), backup);
            EXPECT_EQ(c.listed(), listed);
            // Databases() set the flag to false, so true here would mean that the command had
            // claimed success.
            EXPECT_FALSE(*c.saved);
            EXPECT_EQ(*c.editedName, c.name) << "the name stays for another try";
        }
    }
}

// The record reached the kernel but not the disk: the sync's failure is the
// save's failure.
TEST_F(FailedSave, ASaveWhoseSyncFailsIsNotTakenForSaved)
{
    Databases();
    // The failure comes from the sync and not from a write cut short, so the file may already hold
    // the new record; the checks are therefore on the message and the flags, not on the file's
    // bytes.
    platform::InjectWriteFault({0, 0, false, 1});
    dbcommands::HullSave();
    platform::ClearWriteFault();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("could not be written to the disk:\r" + Path("Hulls/AllHulls.hub")),
              std::string::npos)
        << boxes_[0].text;
    EXPECT_NE(boxes_[0].text.find(Path("Hulls/AllHulls.bak")), std::string::npos) << boxes_[0].text;
    EXPECT_FALSE(core::HullSaved);
    EXPECT_TRUE(records::CurrentHull.Edited);
}

}  // namespace
