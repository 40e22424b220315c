// Hull, Motor and Prop > Save and Save As after an earlier write or opening
// of the database failed: the failure is told once, and the next command
// works on what the disk holds.
#include <cerrno>
#include <filesystem>
#include <fstream>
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

class WriteRecovery : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        core::ProjectOpen = true;
        core::CorrectionMode = false;
        platform::CloseFrame();
        platform::OpenChildWindow(core::MainUnit, "...");
    }
    void TearDown() override
    {
        platform::ClearWriteFault();
        platform::CloseFrame();
        DbFixture::TearDown();
    }

    // Four records of each kind; the project holds record 1 of each.
    void Databases()
    {
        WriteHulls({MakeHull(1, "Hull 1"), MakeHull(2, "Hull 2"), MakeHull(3, "Hull 3"), MakeHull(4, "Hull 4")});
        WriteMotors({MakeMotor(1, "Motor 1"), MakeMotor(2, "Motor 2"), MakeMotor(3, "Motor 3"),
                     MakeMotor(4, "Motor 4")});
        WriteProps({MakeProp(1, "Prop 1"), MakeProp(2, "Prop 2", 0.3f, 0.4f), MakeProp(3, "Prop 3", 0.35f, 0.45f),
                    MakeProp(4, "Prop 4", 0.4f, 0.5f)});
        records::CurrentHull = MakeHull(1, "Hull 1");
        core::EditedHullName = "Hull 1";
        core::HullSaved = false;
        records::CurrentMotor = MakeMotor(1, "Motor 1");
        core::EditedMotorName = "Motor 1";
        core::MotorSaved = false;
        records::ProjectProps = {MakeProp(1, "Prop 1")};
        records::PropCount = 1;
        records::SelectedProp = 1;
        solvers::PropIndex = 1;
        core::EditedPropName = "Prop 1";
        core::PropSaved = false;
        boxes_.clear();
    }
    bool AnyBoxWith(const std::string& text) const
    {
        for (const auto& b : boxes_)
            if (b.text.find(text) != std::string::npos || b.caption.find(text) != std::string::npos) return true;
        return false;
    }
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& b : boxes_) all += b.text + " | " + b.caption + "\n";
        return all;
    }
};

TEST_F(WriteRecovery, ASaveAfterAFailedSyncOfTheDatabaseIsSaved)
{
    struct Case {
        const char* what;
        std::function<void()> command;
        const char* file;
        std::atomic<bool>* saved;
        // Sets the project's record to a value; the value stored in record 1.
        std::function<void(float)> edit;
        std::function<float()> stored;
    };
    const Case cases[] = {
        {"Hull > Save", [] { dbcommands::HullSave(); }, "Hulls/AllHulls.hub", &core::HullSaved,
         [](float v) { records::CurrentHull.Lcg = v; }, [this] { return StoredHull(1).Lcg; }},
        {"Motor > Save", [] { dbcommands::MotorSave(); }, "Motors/AllMotors.mob", &core::MotorSaved,
         [](float v) { records::CurrentMotor.MaxPower = v; }, [this] { return StoredMotor(1).MaxPower; }},
        {"Prop > Save", [] { dbcommands::SaveProp(); }, "Props/AllProps.prb", &core::PropSaved,
         [](float v) { records::ProjectProps[0].C0 = v; }, [this] { return StoredProp(1).C0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Databases();
        c.edit(2.75f);
        platform::InjectWriteFault({0, 0, false, 1});
        c.command();
        platform::ClearWriteFault();
        ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
        EXPECT_NE(boxes_[0].text.find("could not be written to the disk:\r" + Path(c.file)), std::string::npos)
            << boxes_[0].text;
        EXPECT_FALSE(*c.saved);

        // The disk is sound again: the next save is saved, with no box.
        boxes_.clear();
        c.edit(3.25f);
        c.command();
        EXPECT_TRUE(boxes_.empty()) << AllBoxes();
        EXPECT_TRUE(*c.saved);
        EXPECT_EQ(c.stored(), 3.25f);
    }
}

// The motor database could not be opened again (here: a stray byte makes it
// no whole number of records): Save As names the file once, and reads no
// record of a database that is not open.
TEST_F(WriteRecovery, MotorSaveAsOnADatabaseThatFailedToOpenNamesTheFileOnce)
{
    WriteMotors({MakeMotor(1, "Motor 1"), MakeMotor(2, "Motor 2"), MakeMotor(3, "Motor 3"), MakeMotor(4, "Motor 4"),
                 MakeMotor(5, "Motor 5"), MakeMotor(6, "Motor 6")});
    const std::string file = Path("Motors/AllMotors.mob");
    const auto stored = FileBytes(file);
    std::ofstream(file, std::ios::binary | std::ios::app).put('x');
    {
        // A deleted flag of 7, which no logical holds: no database a cut
        // append left, but a file that fails to open.
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(4);
        f.put(7);
    }
    records::OpenMotorBase();
    EXPECT_FALSE(core::OkFlag);
    EXPECT_EQ(records::MotorRecordCount, 0);
    EXPECT_EQ(records::MotorList.Count(), 0);

    boxes_.clear();
    records::CurrentMotor = MakeMotor(1, "Motor 1");
    core::EditedMotorName = "Motor 7";
    boxRecorder_.answers = {MsgAnswer::Yes};
    dbcommands::MotorSaveAs();
    EXPECT_FALSE(AnyBoxWith("MUnit=")) << AllBoxes();
    EXPECT_FALSE(AnyBoxWith("Wrong format")) << AllBoxes();
    // The question, the record that makes the file foreign, then the
    // opening's failure.
    ASSERT_EQ(boxes_.size(), 3u) << AllBoxes();
    EXPECT_NE(boxes_[1].text.find("its record 1 is no record of this database: the logical at byte 4 holds 7"),
              std::string::npos)
        << AllBoxes();
    EXPECT_EQ(boxes_[2].text, "Ошибка открытия файла");
    EXPECT_EQ(boxes_[2].caption, file + " ");
    EXPECT_EQ(core::EditedMotorName, "Motor 7");

    // The file whole again: the next Save As adds the motor after the six.
    WriteBytes(file, stored);
    boxes_.clear();
    boxRecorder_.answers = {MsgAnswer::Yes};
    dbcommands::MotorSaveAs();
    ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
    EXPECT_EQ(FileRecords("Motors/AllMotors.mob", records::kMotorRecordLength), 7);
    EXPECT_EQ(StoredMotor(7).Name.Utf8(), "Motor 7");
    EXPECT_EQ(StoredMotor(7).Key, 7);
    EXPECT_EQ(records::MotorList.Count(), 7);
}

// The hull database opened, but its backup's temporary file could not be
// created, and the opening closed the database: it lists no hull, and Hull >
// Save names the file that failed, not the intact database.
TEST_F(WriteRecovery, HullSaveAfterTheBackupCouldNotBeCreatedNamesThatFile)
{
    Databases();
    const std::string file = Path("Hulls/AllHulls.hub");
    const std::string temporary = Path("Hulls/AllHulls.bak.tmp");
    const auto stored = FileBytes(file);
    // The folder cannot take the temporary file.
    platform::RefuseOpens(temporary, EACCES);
    records::OpenHullBase();
    EXPECT_FALSE(core::OkFlag);
    EXPECT_EQ(records::HullRecordCount, 0);
    EXPECT_EQ(records::HullList.Count(), 0);

    boxes_.clear();
    records::CurrentHull.Lcg = 2.75f;
    dbcommands::HullSave();
    ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
    EXPECT_EQ(boxes_[0].text, "Ошибка открытия файла\rPermission denied");
    EXPECT_EQ(boxes_[0].caption, temporary + " ");
    EXPECT_FALSE(AnyBoxWith(file)) << AllBoxes();
    EXPECT_EQ(FileBytes(file), stored);
    EXPECT_FALSE(core::HullSaved);

    // With the obstacle gone the next Save writes the hull.
    platform::ClearOpenRefusals();
    boxes_.clear();
    dbcommands::HullSave();
    EXPECT_TRUE(boxes_.empty()) << AllBoxes();
    EXPECT_TRUE(core::HullSaved);
    EXPECT_EQ(StoredHull(1).Lcg, 2.75f);
    EXPECT_EQ(records::HullList.Count(), 4);
}

}  // namespace
