// Hull, Motor and Prop commands after a write that damaged a record, or a
// sync that may have lost its change: the backup's copy that the message
// named stays as it was through the next commands and a restart, until the
// record is saved whole again.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "dbcommands/record_commands.h"
#include "dbcommands/save_prop.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/state.h"
#include "platform/text.h"
#include "solvers/result_tables.h"
#include "support/power_cuts.h"
#include "support/sample_records.h"

namespace {

using platform::MsgAnswer;
using testsupport::MakeHull;
using testsupport::MakeMotor;
using testsupport::MakeProp;

class DamagedSave : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        StartWindow();
    }
    void TearDown() override
    {
        platform::ClearWriteFault();
        platform::CloseFrame();
        DbFixture::TearDown();
    }
    void StartWindow()
    {
        core::ProjectOpen = true;
        core::CorrectionMode = false;
        platform::CloseFrame();
        platform::OpenChildWindow(core::MainUnit, "...");
    }

    // Three records of each kind, opened with fresh backups.
    void Databases()
    {
        WriteHulls({Hull(1), Hull(2), Hull(3)});
        WriteMotors({MakeMotor(1, "Motor 1"), MakeMotor(2, "Motor 2"), MakeMotor(3, "Motor 3")});
        WriteProps({MakeProp(1, "Prop 1"), MakeProp(2, "Prop 2", 0.3f, 0.4f), MakeProp(3, "Prop 3", 0.35f, 0.45f)});
    }
    static records::HullRecord Hull(int key)
    {
        records::HullRecord h = MakeHull(key, "Hull " + std::to_string(key));
        h.HullCount = 1;
        return h;
    }
    // The project holds record 1 of each kind, edited to the value.
    void Project(float value)
    {
        records::CurrentHull = Hull(1);
        records::CurrentHull.Lcg = value;
        records::CurrentHull.Edited = true;
        core::EditedHullName = "Hull 1";
        core::HullSaved = false;
        records::CurrentMotor = MakeMotor(1, "Motor 1");
        records::CurrentMotor.MaxPower = 40 * value;
        records::CurrentMotor.Edited = true;
        core::EditedMotorName = "Motor 1";
        core::MotorSaved = false;
        records::ProjectProps = {MakeProp(1, "Prop 1")};
        records::ProjectProps[0].C0 = value;
        records::ProjectProps[0].Edited = true;
        records::PropCount = 1;
        records::SelectedProp = 1;
        solvers::PropIndex = 1;
        core::EditedPropName = "Prop 1";
        core::PropSaved = false;
    }
    // The program ends and starts again: its memory is gone, the start-up
    // opens the three databases.
    void Restart()
    {
        platform::ResetProgramState();
        platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
            boxes_.push_back(r);
            if (!boxRecorder_.answers.empty()) {
                const MsgAnswer a = boxRecorder_.answers.front();
                boxRecorder_.answers.pop_front();
                return a;
            }
            return MsgAnswer::Ok;
        });
        core::ResolveFolderPaths();
        core::SetLanguage(2);
        StartWindow();
        records::OpenHullBase();
        records::OpenMotorBase();
        records::OpenPropBase();
        ASSERT_TRUE(core::OkFlag);
    }
    std::vector<std::uint8_t> Record(const std::string& relative, int length, int n)
    {
        return testsupport::RecordBytes(FileBytes(Path(relative)), length, n);
    }
    bool AnyBoxWith(const std::string& text) const
    {
        for (const auto& b : boxes_)
            if (b.text.find(text) != std::string::npos) return true;
        return false;
    }
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& b : boxes_) all += b.text + " | " + b.caption + "\n";
        return all;
    }
};

struct Kind {
    const char* what;
    std::function<void()> save;
    std::function<void()> saveAs;
    std::string* editedName;
    const char* file;
    const char* backup;
    int length;
    // Bytes a cut write still puts down: past the edited value.
    std::size_t cut;
};

const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds = {
        {"hulls", [] { dbcommands::HullSave(); }, [] { dbcommands::HullSaveAs(); }, &core::EditedHullName,
         "Hulls/AllHulls.hub", "Hulls/AllHulls.bak", records::kHullRecordLength, 100},
        {"motors", [] { dbcommands::MotorSave(); }, [] { dbcommands::MotorSaveAs(); }, &core::EditedMotorName,
         "Motors/AllMotors.mob", "Motors/AllMotors.bak", records::kMotorRecordLength, 170},
        {"props", [] { dbcommands::SaveProp(); }, [] { dbcommands::PropSaveAs(); }, &core::EditedPropName,
         "Props/AllProps.prb", "Props/AllProps.bak", records::kPropRecordLength, 95},
    };
    return kinds;
}

// A Save whose write-ahead note cannot be written (a folder under the
// note's name) writes nothing into the database: one box names the note
// and the reason, and no "not saved" box says the database could not be
// written.  With the folder gone the same Save goes through.
TEST_F(DamagedSave, ASaveWhoseNoteCannotBeWrittenWritesNothingAndGivesOneBox)
{
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.what);
        Databases();
        Project(2.75f);
        const auto before = FileBytes(Path(k.file));
        const std::string note = Path(k.backup) + ".keep";
        std::filesystem::create_directory(note);
        boxes_.clear();
        k.save();
        std::filesystem::remove(note);
        EXPECT_EQ(FileBytes(Path(k.file)), before);
        ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
        EXPECT_EQ(boxes_[0].text, "The file\r" + Path(k.file) +
                                      "\ris left as it was: the note that must reach the disk before the file is "
                                      "written could not be written:\r" +
                                      note + "\rIs a directory");

        boxes_.clear();
        k.save();
        EXPECT_TRUE(boxes_.empty()) << AllBoxes();
        EXPECT_NE(FileBytes(Path(k.file)), before);
    }
}

// A Save cut past its edited value on a full disk, the old bytes not put back: the
// next Save As of another record, and a restart, leave the backup's record 1
// as the message named it; a Save of record 1 that succeeds ends that.
TEST_F(DamagedSave, TheBackupCopyThatADamagedSaveNamedOutlivesOtherSavesAndARestart)
{
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.what);
        Databases();
        Project(2.75f);
        const auto saved = Record(k.backup, k.length, 1);
        boxes_.clear();

        platform::InjectWriteFault({1, k.cut, true});
        k.save();
        platform::ClearWriteFault();
        EXPECT_TRUE(AnyBoxWith("Record 1 of the file\r" + Path(k.file) +
                               "\rmay have been damaged by a failed write.\rIts last saved copy is record 1 of the "
                               "backup file\r" +
                               Path(k.backup)))
            << AllBoxes();
        ASSERT_NE(Record(k.file, k.length, 1), saved) << "the save did not damage the record";

        // Save As of another record: the database is opened again.
        boxes_.clear();
        *k.editedName = "Another one";
        boxRecorder_.answers = {MsgAnswer::Yes};
        k.saveAs();
        ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
        ASSERT_EQ(FileRecords(k.file, k.length), 4);
        EXPECT_EQ(Record(k.backup, k.length, 1), saved);
        EXPECT_EQ(Record(k.backup, k.length, 4), Record(k.file, k.length, 4));

        Restart();
        EXPECT_EQ(Record(k.backup, k.length, 1), saved);

        // Record 1 saved whole: the next opening copies it.
        boxes_.clear();
        Project(3.25f);
        k.save();
        EXPECT_FALSE(AnyBoxWith("not saved")) << AllBoxes();
        EXPECT_FALSE(AnyBoxWith("damaged")) << AllBoxes();
        records::OpenHullBase();
        records::OpenMotorBase();
        records::OpenPropBase();
        EXPECT_NE(Record(k.backup, k.length, 1), saved);
        EXPECT_EQ(Record(k.backup, k.length, 1), Record(k.file, k.length, 1));
        EXPECT_FALSE(std::filesystem::exists(Path(k.backup) + ".keep"));
    }
}

// Hull > Remove cut after 5 bytes: the record now looks deleted, and an
// opening would leave it out of the backup; it stays in the backup, and its
// place stays its own: a new hull goes past it, and the hold goes on.  The
// removed hull's key (5) is not the one the new hull gets (2, the smallest
// free one).
TEST_F(DamagedSave, AHullThatAFailedRemoveDamagedStaysInTheBackup)
{
    Databases();
    WriteHulls({Hull(1), Hull(5), Hull(3)});
    Project(2.75f);
    const auto saved = Record("Hulls/AllHulls.bak", records::kHullRecordLength, 2);
    boxes_.clear();
    boxRecorder_.answers = {MsgAnswer::Yes};
    platform::DialogScript pick;
    pick.Pick(1174, "Hull 5").Click(1);
    platform::PushDialogScript(159, pick);
    platform::InjectWriteFault({1, 5, true});
    dbcommands::HullRemove();
    platform::ClearWriteFault();
    ASSERT_TRUE(AnyBoxWith("Its last saved copy is record 2 of the backup file")) << AllBoxes();

    boxes_.clear();
    dbcommands::HullSave();
    EXPECT_TRUE(boxes_.empty()) << AllBoxes();
    EXPECT_EQ(records::HullList.Find(5), 0) << "the damaged record reads as deleted";
    EXPECT_EQ(Record("Hulls/AllHulls.bak", records::kHullRecordLength, 2), saved);
    Restart();
    EXPECT_EQ(Record("Hulls/AllHulls.bak", records::kHullRecordLength, 2), saved);

    // A new hull is not given the held place: it goes after the others, and
    // the backup keeps the removed hull's copy.
    boxes_.clear();
    core::EditedHullName = "New hull";
    boxRecorder_.answers = {MsgAnswer::Yes};
    dbcommands::HullSaveAs();
    ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
    ASSERT_EQ(FileRecords("Hulls/AllHulls.hub", records::kHullRecordLength), 4) << "not saved in place 2";
    EXPECT_EQ(Record("Hulls/AllHulls.bak", records::kHullRecordLength, 2), saved);
    const auto stored = Record("Hulls/AllHulls.bak", records::kHullRecordLength, 4);
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(records::kHullRecordLength));
    records::HullBytes image;
    std::copy(stored.begin(), stored.end(), image.begin());
    records::HullRecord hull;
    records::HullSpecsData specs;
    records::UnpackHull(image, hull, specs);
    EXPECT_EQ(platform::TrimRight(hull.Name.Utf8()), "New hull");
    EXPECT_EQ(hull.Key, 2);
    EXPECT_EQ(records::HeldRecordNumbers(Path("Hulls/AllHulls.bak")), (std::vector<int>{2}));
}

// A Save whose sync failed, and the database could not be read again: the
// next command opens it through its ordinary opening, which keeps the
// backup's copy of the record whose change may be lost.
TEST_F(DamagedSave, AnOpeningAfterAFailedSyncAndAFailedRereadKeepsTheBackupsCopy)
{
    Databases();
    Project(2.75f);
    const auto saved = Record("Hulls/AllHulls.bak", records::kHullRecordLength, 1);
    boxes_.clear();
    platform::InjectWriteFault({0, 0, false, 1});
    dbcommands::HullSave();
    platform::ClearWriteFault();
    ASSERT_TRUE(AnyBoxWith("Its latest changes may have been lost.\rBackup copy:\r" + Path("Hulls/AllHulls.bak")))
        << AllBoxes();
    // What a reread that failed leaves: the database closed, nothing listed.
    platform::CloseUnit(records::HullUnit);
    records::HullUnit = 0;
    records::HullRecordCount = 0;
    records::HullList.Clear();

    boxes_.clear();
    core::EditedHullName = "Another hull";
    boxRecorder_.answers = {MsgAnswer::Yes};
    dbcommands::HullSaveAs();
    ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
    ASSERT_EQ(records::HullList.Count(), 4);
    EXPECT_EQ(Record("Hulls/AllHulls.bak", records::kHullRecordLength, 1), saved);
    Restart();
    EXPECT_EQ(Record("Hulls/AllHulls.bak", records::kHullRecordLength, 1), saved);
}

}  // namespace

namespace {

// A power failure half-way through each write of Save (the write-ahead
// note, the record, the backup of the reopening) and of Save As (the
// appended record, the backup), then a start: every record holds its old
// or its new bytes, or a box names it as possibly damaged and the backup
// keeps its old bytes; a half-appended record is set aside, and the
// databases open.
TEST_F(DamagedSave, SaveAndSaveAsCutByAPowerFailureAtAnyWriteLoseNoRecord)
{
    for (const Kind& k : Kinds()) {
        for (const bool asNew : {false, true}) {
            const auto run = [&](const platform::WriteFault& fault) {
                Databases();
                Project(2.75f);
                boxes_.clear();
                platform::InjectWriteFault(fault);
                if (asNew) {
                    *k.editedName = "Another one";
                    boxRecorder_.answers = {MsgAnswer::Yes};
                    k.saveAs();
                } else {
                    k.save();
                }
            };
            SCOPED_TRACE(std::string(k.what) + (asNew ? ", Save As" : ", Save"));
            Databases();
            const auto before = FileBytes(Path(k.file));
            run({});
            const std::int64_t writes = platform::CountedWrites();
            const auto after = FileBytes(Path(k.file));
            platform::ClearWriteFault();
            ASSERT_NE(before, after) << "the command wrote nothing";
            const int records = static_cast<int>(after.size()) / k.length;

            for (const platform::WriteFault& cut : testsupport::PowerCutsAtEveryWrite(writes)) {
                SCOPED_TRACE("cut at write " + std::to_string(cut.failingWrite));
                run(cut);
                if (cut.failingWrite == 0 && !platform::PowerFailed()) continue;  // no note written
                ASSERT_TRUE(platform::PowerFailed());
                boxes_.clear();
                Restart();
                const auto now = FileBytes(Path(k.file));
                EXPECT_EQ(now.size() % static_cast<std::size_t>(k.length), 0u);
                for (int n = 1; n <= records; ++n) {
                    const auto at = static_cast<long>((n - 1) * k.length);
                    const auto piece = [&](const std::vector<std::uint8_t>& bytes) {
                        if (bytes.size() < static_cast<std::size_t>(at + k.length)) return std::vector<std::uint8_t>{};
                        return std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + k.length);
                    };
                    const auto stored = piece(now);
                    if (stored == piece(before) || stored == piece(after)) continue;
                    EXPECT_TRUE(AnyBoxWith("These records may have been damaged: " + std::to_string(n) + "."))
                        << n << AllBoxes();
                    EXPECT_EQ(Record(k.backup, k.length, n), piece(before)) << n;
                }
            }
            platform::ClearWriteFault();
        }
    }
}

}  // namespace
