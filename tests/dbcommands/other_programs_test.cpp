// Every command that reads or writes a record of the hull, motor or prop
// database, against every change another program or the disk makes to the
// file while the program keeps it open: its metadata alone, a record of its
// own key rewritten (the one the command works on, or another), the records
// reordered, a shorter older copy or an older copy renamed over it, a record
// whose start or end the disk zeroed.  On a local file system with fine
// change times, on one whose change times have a grain of a second (an ext2
// image with 128-byte inodes), and through a network share that serves a
// descriptor kept open what it cached at its open.  Whatever happens, no
// record that was on the disk is lost but the one the command itself
// replaces, none is loaded or removed in place of another, a command that
// reads or replaces a record another program changed names the file in a
// box the first time it is given (one that reads the file only through the
// unit the program keeps on it, when that unit shows it the change), and a
// change of metadata alone gives no box.
#include <sys/mount.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "dbcommands/add_props_dialog.h"
#include "dbcommands/add_props_from_tests_dialog.h"
#include "dbcommands/prop_add.h"
#include "dbcommands/prop_commands.h"
#include "dbcommands/record_commands.h"
#include "dbcommands/remove_prop.h"
#include "dbcommands/save_prop.h"
#include "dbcommands/select_hull_dialog.h"
#include "dbcommands/select_motor_dialog.h"
#include "dbcommands/select_prop_dialog.h"
#include "platform/byte_order.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "records/backup_holds.h"
#include "records/testdb_base.h"
#include "records/testdb_links.h"
#include "solvers/result_tables.h"
#include "support/other_programs.h"
#include "support/sample_records.h"

namespace {

using platform::MsgAnswer;
using testsupport::MakeHull;
using testsupport::MakeMotor;
using testsupport::MakeProp;
using testsupport::MakeTest;

// The file system the working folder is on.
enum class Mode { Fine, CoarseClock, Share };

std::string ModeName(Mode mode)
{
    switch (mode) {
    case Mode::Fine: return "fine";
    case Mode::CoarseClock: return "coarse";
    case Mode::Share: return "share";
    }
    return "";
}

using testsupport::Change;
using testsupport::ChangeRow;
using testsupport::kChanges;

// A database kind: its files, how a record's bytes look to its backup (the
// reader's fix-ups), and the fixture's records.
struct Kind {
    const char* what;
    const records::Database& (*database)();
    const char* file;
    const char* backup;
    int length;
    // Record n's bytes as the opening's backup writes them.
    std::vector<std::uint8_t> (*normal)(const std::vector<std::uint8_t>& bytes);
    // The four records of the database, at version v.
    std::vector<std::uint8_t> (*records)(int version);
};

template <std::size_t L>
std::vector<std::uint8_t> Vector(const std::array<std::uint8_t, L>& image)
{
    return std::vector<std::uint8_t>(image.begin(), image.end());
}

template <std::size_t L>
std::array<std::uint8_t, L> Image(const std::vector<std::uint8_t>& bytes)
{
    std::array<std::uint8_t, L> image{};
    std::copy_n(bytes.begin(), L, image.begin());
    return image;
}

records::HullRecord HullV(int key, int version)
{
    records::HullRecord h = MakeHull(key, "H" + std::to_string(key), 2.0f + 0.25f * static_cast<float>(version));
    h.HullCount = 1;
    return h;
}

const Kind kHulls{"hulls", records::HullDatabase, "Hulls/AllHulls.hub", "Hulls/AllHulls.bak", records::kHullRecordLength,
                  [](const std::vector<std::uint8_t>& bytes) {
                      records::HullRecord h;
                      records::HullSpecsData s;
                      records::UnpackHull(Image<records::kHullRecordLength>(bytes), h, s);
                      h.HullCount = 1;
                      if (!h.RigidBottom) h.Material = 0;
                      return Vector(records::PackHull(h, s));
                  },
                  [](int version) {
                      std::vector<std::uint8_t> all;
                      for (int k = 1; k <= 4; ++k) {
                          const auto b = records::PackHull(HullV(k, version), records::HullSpecsData{});
                          all.insert(all.end(), b.begin(), b.end());
                      }
                      return all;
                  }};
const Kind kMotors{"motors", records::MotorDatabase, "Motors/AllMotors.mob", "Motors/AllMotors.bak",
                   records::kMotorRecordLength,
                   [](const std::vector<std::uint8_t>& bytes) {
                       records::MotorRecord m;
                       records::UnpackMotor(Image<records::kMotorRecordLength>(bytes), m);
                       return Vector(records::PackMotor(m));
                   },
                   [](int version) {
                       std::vector<std::uint8_t> all;
                       for (int k = 1; k <= 4; ++k) {
                           records::MotorRecord m = MakeMotor(k, "M" + std::to_string(k));
                           m.MaxPower = 50.0f + static_cast<float>(version);
                           const auto b = records::PackMotor(m);
                           all.insert(all.end(), b.begin(), b.end());
                       }
                       return all;
                   }};
const Kind kProps{"props", records::PropDatabase, "Props/AllProps.prb", "Props/AllProps.bak", records::kPropRecordLength,
                  [](const std::vector<std::uint8_t>& bytes) {
                      records::PropRecord p;
                      records::UnpackProp(Image<records::kPropRecordLength>(bytes), p);
                      return Vector(records::PackProp(p));
                  },
                  [](int version) {
                      std::vector<std::uint8_t> all;
                      for (int k = 1; k <= 4; ++k) {
                          records::PropRecord p = MakeProp(k, "P" + std::to_string(k), 0.3f, 0.4f);
                          p.C0 = 1.0f + 0.5f * static_cast<float>(version);
                          const auto b = records::PackProp(p);
                          all.insert(all.end(), b.begin(), b.end());
                      }
                      return all;
                  }};

// A command over a kind; its record is number 2 (key 2).  Saves: whether it
// replaces its record's version (Save, Remove) or adds one (Save As).
enum class Effect { Reads, Replaces, Adds };
struct Command {
    const char* what;
    const Kind* kind;
    Effect effect;
    // Sets the project up as the user has it before the command.
    std::function<void()> before;
    // Queues the dialogs and answers, and runs the command.
    std::function<void(platform::DialogScript& pick)> run;
    // The command reads the kind's file only through the unit the program
    // keeps on it (the tests' props, for a Hull or Motor > Remove): a copy
    // renamed over the file, or a share's cache of it, shows it the file as
    // it was listed, and the next opening meets the change.
    bool onlyThroughItsUnit = false;
};

std::vector<std::uint8_t> Record(const std::vector<std::uint8_t>& bytes, int length, int n)
{
    const auto at = static_cast<std::size_t>((n - 1) * length);
    if (bytes.size() < at + static_cast<std::size_t>(length)) return {};
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(at),
                                     bytes.begin() + static_cast<long>(at) + length);
}

bool Live(const std::vector<std::uint8_t>& record)
{
    return record.size() > 5 && platform::GetLe32(record.data()) != 0 && (record[4] & 1) == 0;
}

class OtherPrograms : public dbtest::DbFixture, public ::testing::WithParamInterface<Mode> {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (GetParam() == Mode::CoarseClock) MountCoarseFileSystem();
        records::UpLinksPauseMs = 0;
        core::ProjectOpen = true;
        platform::CloseFrame();
        platform::OpenChildWindow(core::MainUnit, "...");
    }
    void TearDown() override
    {
        platform::CloseFrame();
        platform::CloseAllUnits();
        if (mounted_) {
            std::filesystem::current_path("/");
            ::umount2(Path("").c_str(), MNT_DETACH);
            std::filesystem::remove(image_);
        }
        DbFixture::TearDown();
    }
    // The working folder on a fresh ext2 image whose 128-byte inodes keep
    // times to the second, loop-mounted over it.
    void MountCoarseFileSystem()
    {
        const std::string image = Path("").substr(0, Path("").size() - 1) + ".ext2";
        const std::string command = "truncate -s 4M '" + image + "' && mke2fs -q -F -t ext2 -I 128 '" + image +
                                    "' 2>/dev/null && mount -o loop '" + image + "' '" + Path("") + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no ext2 image can be mounted here";
        mounted_ = true;
        image_ = image;
        // The folder the program works in is the image's.
        std::filesystem::current_path(Path(""));
        for (const char* f : {"Hulls", "Motors", "Props", "Test"}) std::filesystem::create_directory(Path(f));
    }

    // The three databases at version 0, opened; then a first save of record
    // 2 of the kind at version 1, so that an older copy is older.
    void Databases(const Kind& kind)
    {
        if (GetParam() == Mode::Share) platform::CacheLikeAShare(Path(""));
        for (const Kind* k : {&kHulls, &kMotors, &kProps}) {
            std::filesystem::remove(Path(k->backup));
            std::filesystem::remove(Path(k->backup) + ".keep");
            CloseDatabaseOn(Path(k->file));
            WriteBytes(Path(k->file), k->records(0));
        }
        records::ResetBackupHolds();
        records::OpenHullBase();
        records::OpenMotorBase();
        records::OpenPropBase();
        older_ = FileBytes(Path(kind.file));
        std::vector<std::uint8_t> v1 = Record(kind.records(1), kind.length, 2);
        // Written as another save would: through the record writer, synced.
        const records::Database& db = kind.database();
        db.unpack(v1);
        core::OkFlag = true;
        db.write(2, *db.unit);
        ASSERT_TRUE(core::OkFlag);
        ASSERT_TRUE(records::SyncRecords(*db.unit));
        db.open();
        ASSERT_TRUE(core::OkFlag);
        boxes_.clear();
    }

    // Another program's change (or the disk's) to the file of the kind.
    void Make(Change change, const Kind& kind)
    {
        testsupport::MakeChange(change, Path(kind.file), {kind.length, kind.records(7), older_});
    }

    // The live records of the kind's file and backup, as the backup holds
    // them.
    std::set<std::vector<std::uint8_t>> LiveVersions(const Kind& kind, const std::vector<std::uint8_t>& file,
                                                     const std::vector<std::uint8_t>& backup) const
    {
        std::set<std::vector<std::uint8_t>> all;
        for (const auto* bytes : {&file, &backup})
            for (int n = 1; n * kind.length <= static_cast<int>(bytes->size()); ++n) {
                const auto r = Record(*bytes, kind.length, n);
                if (Live(r)) all.insert(kind.normal(r));
            }
        return all;
    }

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes_) texts.push_back(b.text);
        return texts;
    }

    std::vector<std::uint8_t> older_;
    bool mounted_ = false;
    std::string image_;
};

void TakeHull(int n)
{
    core::OkFlag = true;
    records::ReadHullRecord(n);
    records::CurrentHull = records::HullBuffer;
    records::CurrentHullSpecs = records::HullSpecs;
    core::HullLoaded = true;
    core::EditedHullName = records::CurrentHull.Name.Utf8();
}

void TakeMotor(int n)
{
    core::PropLoaded = false;
    core::OkFlag = true;
    records::ReadMotorRecord(n);
    records::CurrentMotor = records::MotorBuffer;
    core::MotorLoaded = true;
    core::EditedMotorName = records::CurrentMotor.Name.Utf8();
}

void TakeProp(int n)
{
    core::OkFlag = true;
    records::ReadPropRecord(n);
    records::ProjectProps = {records::PropBuffer};
    records::PropCount = 1;
    records::SelectedProp = 1;
    solvers::PropIndex = 1;
    core::PropLoaded = true;
    core::EditedPropName = records::ProjectProps[0].Name.Utf8();
}

// Two tests made with motor 1 and prop 2 in a fresh test.dat, opened as
// Tests > Open Database leaves it: the prop commands read every test and its
// prop.
void TestsOfProp2()
{
    records::CloseTestFile();
    records::TestDbName = records::kTestDbFile;
    records::TestDbPath = core::FolderPaths.Test + records::kTestDbFile;
    std::vector<std::uint8_t> bytes;
    for (int key : {1, 2}) {
        const auto b = records::PackTest(MakeTest(key, 2));
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    testsupport::RenameCopyOver(records::TestDbPath, bytes);
    records::OpenTestBase();
}

std::vector<Command> Commands()
{
    const auto pick = [](const char* name) {
        return [name](platform::DialogScript& s) { s.Pick(1174, name).Click(1); };
    };
    const auto removeHull2 = [pick](platform::DialogScript& s) {
        pick("H2")(s);
        platform::PushDialogScript(dbcommands::kSelectHullDialogEn, s);
        dbcommands::HullRemove();
    };
    const auto removeMotor2 = [pick](platform::DialogScript& s) {
        pick("M2")(s);
        platform::PushDialogScript(dbcommands::kSelectMotorDialogEn, s);
        dbcommands::MotorRemove();
    };
    return {
        {"Hull > Select", &kHulls, Effect::Reads, [] { TakeHull(4); },
         [pick](platform::DialogScript& s) {
             pick("H2")(s);
             platform::PushDialogScript(dbcommands::kSelectHullDialogEn, s);
             dbcommands::HullSelect();
         }},
        {"Motor > Select", &kMotors, Effect::Reads, [] { TakeMotor(4); },
         [pick](platform::DialogScript& s) {
             pick("M2")(s);
             platform::PushDialogScript(dbcommands::kSelectMotorDialogEn, s);
             dbcommands::MotorSelect();
         }},
        {"Prop > Add", &kProps, Effect::Reads,
         [] {
             records::ProjectProps.clear();
             records::PropCount = 0;
             core::PropLoaded = false;
         },
         [](platform::DialogScript& s) {
             s.SelectMany(1174, {2}).Click(1);
             platform::PushDialogScript(dbcommands::kAddPropsDialogEn, s);
             platform::DialogScript cancel;
             cancel.Click(2);
             platform::PushDialogScript(dbcommands::kAddPropsDialogEn, cancel);
             dbcommands::PropAdd();
         }},
        {"Hull > Save", &kHulls, Effect::Replaces,
         [] {
             TakeHull(2);
             records::CurrentHull.Lcg = 3.5f;
             records::CurrentHull.Edited = true;
         },
         [](platform::DialogScript&) { dbcommands::HullSave(); }},
        {"Motor > Save", &kMotors, Effect::Replaces,
         [] {
             TakeMotor(2);
             records::CurrentMotor.MaxPower = 77.0f;
             records::CurrentMotor.Edited = true;
         },
         [](platform::DialogScript&) { dbcommands::MotorSave(); }},
        {"Prop > Save", &kProps, Effect::Replaces,
         [] {
             TakeProp(2);
             records::ProjectProps[0].C0 = 9.5f;
             records::ProjectProps[0].Edited = true;
         },
         [](platform::DialogScript&) { dbcommands::SaveProp(); }},
        {"Hull > Save As", &kHulls, Effect::Adds,
         [] {
             TakeHull(2);
             core::EditedHullName = "New hull";
         },
         [](platform::DialogScript&) { dbcommands::HullSaveAs(); }},
        {"Motor > Save As", &kMotors, Effect::Adds,
         [] {
             TakeMotor(2);
             core::EditedMotorName = "New motor";
         },
         [](platform::DialogScript&) { dbcommands::MotorSaveAs(); }},
        {"Prop > Save As", &kProps, Effect::Adds,
         [] {
             TakeProp(2);
             core::EditedPropName = "New prop";
         },
         [](platform::DialogScript&) { dbcommands::PropSaveAs(); }},
        {"Hull > Remove", &kHulls, Effect::Replaces, [] { TakeHull(1); }, removeHull2},
        {"Motor > Remove", &kMotors, Effect::Replaces, [] { TakeMotor(1); }, removeMotor2},
        // The tests of the project's motor name prop 2, which the project
        // does not hold: the picker lists it, and it is added.
        {"Prop > Find In Tests", &kProps, Effect::Reads,
         [] {
             records::ProjectProps.clear();
             records::PropCount = 0;
             core::PropLoaded = false;
             records::CurrentMotor.Key = 1;
             TestsOfProp2();
         },
         [](platform::DialogScript& s) {
             s.SelectMany(1174, {1}).Click(1);
             platform::PushDialogScript(dbcommands::kAddPropsFromTestsDialogEn, s);
             dbcommands::PropFindInTests();
         }},
        // Prop 2 out of the project and the database, its tests moved to
        // prop 3 first.
        {"Prop > Remove", &kProps, Effect::Replaces,
         [] {
             TakeProp(2);
             TestsOfProp2();
         },
         [pick](platform::DialogScript& s) {
             s.Check(1093, true).Click(1);
             platform::PushDialogScript(dbcommands::kRemovePropDialogEn, s);
             platform::DialogScript replacement;
             pick("P3")(replacement);
             platform::PushDialogScript(dbcommands::kSelectPropDialogEn, replacement);
             dbcommands::RemoveProp();
         }},
        // Hull 2 and motor 2 leave the database; the search for the tests
        // that use them reads each test's prop, prop 2.
        {"Hull > Remove, the tests' props", &kProps, Effect::Reads,
         [] {
             TakeHull(1);
             TestsOfProp2();
         },
         removeHull2, true},
        {"Motor > Remove, the tests' props", &kProps, Effect::Reads,
         [] {
             TakeMotor(1);
             TestsOfProp2();
         },
         removeMotor2, true},
    };
}

// The record the project holds of the kind, as its backup would hold it.
std::vector<std::uint8_t> ProjectRecord(const Kind& kind)
{
    if (&kind == &kHulls) return kind.normal(Vector(records::PackHull(records::CurrentHull, records::CurrentHullSpecs)));
    if (&kind == &kMotors) return kind.normal(Vector(records::PackMotor(records::CurrentMotor)));
    if (records::ProjectProps.empty()) return {};
    return kind.normal(Vector(records::PackProp(records::ProjectProps.back())));
}

TEST_P(OtherPrograms, NoRecordIsLostNoneTakenForAnotherAndMetadataAloneGivesNoBox)
{
    int cases = 0;
    for (const Command& command : Commands()) {
        const Kind& kind = *command.kind;
        std::vector<std::string> plainBoxes;
        for (const ChangeRow& row : kChanges) {
            SCOPED_TRACE(std::string(command.what) + ", " + row.what + ", " + ModeName(GetParam()));
            Databases(kind);
            command.before();
            const auto projectBefore = ProjectRecord(kind);
            // The command's record as the program left it.
            const auto known = Record(FileBytes(Path(kind.file)), kind.length, 2);
            boxes_.clear();
            Make(row.change, kind);
            if (HasFatalFailure()) return;
            const auto file = FileBytes(Path(kind.file));
            const auto backup = FileBytes(Path(kind.backup));
            const bool targetAsLeft = row.change == Change::None || row.metadataOnly ||
                                      row.change == Change::OtherRewritten;
            const bool changeSeen = !command.onlyThroughItsUnit ||
                                    (GetParam() != Mode::Share && row.change != Change::ShorterOlderCopy &&
                                     row.change != Change::OlderCopy);

            boxRecorder_.answers.clear();
            boxRecorder_.fallback = [](const platform::MessageBoxRequest& r) {
                return r.buttons == platform::MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
            };
            platform::DialogScript script;
            command.run(script);
            platform::ClearDialogScripts();
            ++cases;

            // A change of metadata alone, or one the command does not see:
            // it runs as on a file no other program touched.
            if (row.change == Change::None) plainBoxes = BoxTexts();
            if (row.metadataOnly || !changeSeen) {
                EXPECT_EQ(BoxTexts(), plainBoxes);
            }
            const std::vector<std::string> commandBoxes = BoxTexts();
            // A command whose record another program changed says so the
            // first time it is given, in a box that names the file.
            if (!targetAsLeft && changeSeen && command.effect != Effect::Adds) {
                const std::string named = "The database file\r" + Path(kind.file) + "\r";
                EXPECT_TRUE(std::any_of(commandBoxes.begin(), commandBoxes.end(),
                                        [&named](const std::string& text) { return text.rfind(named, 0) == 0; }))
                    << "no box names the file; the boxes: " << ::testing::PrintToString(commandBoxes);
            }
            const auto written = ProjectRecord(kind);
            const auto fileWritten = FileBytes(Path(kind.file));

            // The next opening, as the next command or start makes it.
            boxes_.clear();
            kind.database().open();
            const auto fileAfter = FileBytes(Path(kind.file));
            const auto backupAfter = FileBytes(Path(kind.backup));
            const auto after = LiveVersions(kind, fileAfter, backupAfter);
            // What the command may take away: its own record's version, as
            // the program left it, when the file still holds it so.
            std::set<std::vector<std::uint8_t>> gone;
            if (command.effect == Effect::Replaces && targetAsLeft) {
                gone.insert(kind.normal(known));
                gone.insert(kind.normal(Record(backup, kind.length, 2)));
            }
            for (const auto& version : LiveVersions(kind, file, backup)) {
                if (gone.count(version) != 0) continue;
                EXPECT_EQ(after.count(version), 1u)
                    << "a version of record " << platform::GetLe32(version.data()) << " lost";
            }

            // A save that did not reach the file says so.
            if (command.effect != Effect::Reads && !written.empty()) {
                bool inFile = false;
                for (int n = 1; n * kind.length <= static_cast<int>(fileWritten.size()); ++n) {
                    const auto r = Record(fileWritten, kind.length, n);
                    if (command.effect == Effect::Replaces && n == 2 && r.size() > 5 && (r[4] & 1) != 0) inFile = true;
                    if (Live(r) && kind.normal(r) == written) inFile = true;
                }
                if (!inFile) {
                    EXPECT_FALSE(commandBoxes.empty()) << "not saved, and nothing said";
                }
            }

            // Nothing taken in place of another: a record the command
            // loaded is the one listed, and a removal took only its own.
            const auto project = ProjectRecord(kind);
            if (command.effect == Effect::Reads && project != projectBefore && !project.empty()) {
                EXPECT_EQ(platform::GetLe32(project.data()), 2u);
                EXPECT_TRUE(targetAsLeft) << "loaded from a place that no longer holds the record listed";
                EXPECT_EQ(project, kind.normal(known));
            }
            for (int n = 1; n * kind.length <= static_cast<int>(std::min(file.size(), fileAfter.size())); ++n) {
                const auto was = Record(file, kind.length, n);
                const auto now = Record(fileAfter, kind.length, n);
                if (!Live(was) || Live(now)) continue;
                EXPECT_EQ(n, 2) << "record " << n << " removed";
                EXPECT_TRUE(targetAsLeft) << "removed from a place that no longer holds the record picked";
            }
            platform::ClearWriteFault();
        }
    }
    EXPECT_EQ(cases, static_cast<int>(Commands().size() * std::size(kChanges)));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, OtherPrograms, ::testing::Values(Mode::Fine, Mode::CoarseClock, Mode::Share),
                         [](const ::testing::TestParamInfo<Mode>& info) { return ModeName(info.param); });

}  // namespace
