// The commands of the other menus that read the sea trials, from the menu on
// the demo runabout and its trial 16, with each allocation of a command
// refused in turn as a system short of memory refuses one: every refusal
// ends in one box about the memory, the command's own or the menu's that
// names it, with the data files as they were, and the program goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/menus.h"
#include "core/state.h"
#include "dbcommands/add_props_from_tests_dialog.h"
#include "dbcommands/remove_prop.h"
#include "dbcommands/select_hull_dialog.h"
#include "dbcommands/select_motor_dialog.h"
#include "dbcommands/select_prop_dialog.h"
#include "dbcommands/state.h"
#include "platform/dialog_script.h"
#include "platform/folder_lock.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "platform/run.h"
#include "platform/state.h"
#include "platform/text.h"
#include "records/database_reopen.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_links.h"
#include "support/refused_allocation.h"

namespace {

constexpr int kHullMenu = 2;
constexpr int kMotorMenu = 3;
constexpr int kPropMenu = 4;
constexpr int kFindInTests = 1;
constexpr int kSelect = 2;
constexpr int kPropRemove = 4;
constexpr int kRecordRemove = 5;
constexpr int kPickerList = 1174;
constexpr int kRemoveLines = 1060;
constexpr int kRemoveFromDatabase = 1093;

class MenusRefused : public apptest::AppFixture {
protected:

    void SetUp() override
    {
        AppFixture::SetUp();
        OpenRunaboutTrial16(2);
        projectProps_ = records::ProjectProps;
        // Remove's questions go on to the tests' search; the prop's
        // replacement is not chosen, so nothing is written.
        boxRecorder.fallback = [](const platform::MessageBoxRequest& r) {
            if (r.buttons == platform::MsgButtons::YesNo) return platform::MsgAnswer::Yes;
            if (r.buttons == platform::MsgButtons::OkCancel) return platform::MsgAnswer::Cancel;
            return platform::MsgAnswer::Ok;
        };
    }
    void TearDown() override
    {
        testsupport::StopRefusingAllocations();
        platform::ClearDialogScripts();
        AppFixture::TearDown();
    }

    std::vector<std::int32_t> ProjectKeys() const
    {
        std::vector<std::int32_t> keys;
        for (int i = 0; i < records::PropCount; ++i) keys.push_back(records::ProjectProps[static_cast<std::size_t>(i)].Key);
        return keys;
    }
    // The project's props as the trial loaded them (prop 2, selected).
    void ProjectPropsBack()
    {
        records::ProjectProps = projectProps_;
        records::PropCount = static_cast<int>(projectProps_.size());
        records::SelectedProp = 1;
    }

    struct Command {
        int menu = 0;
        int slot = 0;
        std::function<void()> prepare;        // its dialogs' scripts, the project it finds
        std::function<bool()> succeeded;      // after a run that no refusal cut
        std::function<void(const std::string& which)> refused;  // what a refusal leaves
        std::int64_t fewest = 100;            // allocations it makes at the least
        bool ownBoxes = true;                 // its refusals end in its own boxes, not the menu's
    };
    void Run(const Command& c)
    {
        boxes.clear();
        platform::ClearDialogScripts();
        if (c.prepare) c.prepare();
        EXPECT_TRUE(platform::ChooseMenuItem(c.menu, c.slot));
    }
    // The command once to count its allocations on the user-interface
    // thread, then again with each refused in turn: one box about the
    // memory, the data files as before, what `refused` checks, and the
    // command again succeeding.
    void Sweep(const Command& c)
    {
        const Files before = DataFiles();
        // A first run makes what the program makes once (the dialog
        // templates): from then on each run allocates the same.
        Run(c);
        boxes.clear();
        platform::ClearDialogScripts();
        if (c.prepare) c.prepare();
        testsupport::RefuseAllocationAt(0);
        EXPECT_TRUE(platform::ChooseMenuItem(c.menu, c.slot));
        const std::int64_t count = testsupport::StopRefusingAllocations();
        ASSERT_TRUE(c.succeeded());
        ASSERT_EQ(MemoryBoxes(), 0);
        ASSERT_EQ(DataFiles(), before);
        ASSERT_GT(count, c.fewest);

        for (std::int64_t n = 1; n <= count; ++n) {
            const std::string which = "allocation " + std::to_string(n) + " of " + std::to_string(count);
            boxes.clear();
            platform::ClearDialogScripts();
            if (c.prepare) c.prepare();
            testsupport::RefuseAllocationAt(n);
            try {
                platform::ChooseMenuItem(c.menu, c.slot);
            } catch (const std::bad_alloc&) {
                ADD_FAILURE() << which << ": std::bad_alloc out of the command";
            }
            testsupport::StopRefusingAllocations();
            // A run may make an allocation or two fewer than the counted one
            // (a container of the test's recorders that grew then).
            if (!testsupport::AllocationWasRefused()) {
                EXPECT_GE(n, count - 2) << which;
                EXPECT_TRUE(c.succeeded()) << which;
                return;
            }
            EXPECT_EQ(MemoryBoxes(), 1) << which;
            if (c.ownBoxes) {
                EXPECT_FALSE(AnyBoxWithText("not enough memory for the command")) << which;
            }
            EXPECT_FALSE(platform::RunInProgress()) << which;
            c.refused(which);
            EXPECT_EQ(DataFiles(), before) << which;
            if (HasFailure()) return;

            // The program goes on: the command again succeeds.
            Run(c);
            EXPECT_TRUE(c.succeeded()) << which;
            EXPECT_EQ(MemoryBoxes(), 0) << which;
            if (HasFailure()) return;
        }
    }

    std::vector<records::PropRecord> projectProps_;
};

// Prop > Find In Tests: the tests database opened and every live trial read
// again, the props of the trials of the runabout's motor that the project
// lacks listed, all of them chosen and added.  A refusal before they are in
// leaves the project's props as they were.
TEST_F(MenusRefused, PropFindInTests)
{
    Command c;
    c.menu = kPropMenu;
    c.slot = kFindInTests;
    c.prepare = [this] {
        ProjectPropsBack();
        platform::DialogScript all;
        all.SelectMany(kPickerList, {1, 2, 3}).Click(1);
        platform::PushDialogScript(dbcommands::kAddPropsFromTestsDialogEn, all);
    };
    c.succeeded = [this] { return ProjectKeys() == std::vector<std::int32_t>{2, 14, 15, 1}; };
    c.refused = [this](const std::string& which) {
        if (AnyBoxWithText("The chosen props are in the project")) {
            EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{2, 14, 15, 1})) << which;
            return;
        }
        // Its own box, or the opening's, which closes the database.
        EXPECT_EQ(ProjectKeys(), std::vector<std::int32_t>{2}) << which;
        EXPECT_EQ(records::SelectedProp, 1) << which;
        if (AnyBoxWithText("to find the props in the tests")) {
            EXPECT_EQ(dbcommands::FoundPropCount, 0) << which;
            EXPECT_TRUE(records::TestSample.empty()) << which;
        } else {
            EXPECT_FALSE(records::TestFileOpen()) << which;
        }
    };
    Sweep(c);
}

// Hull > Remove of the bowrider, whose first trial is trial 4: every trial
// up to it read with its prop, and the hull kept.
TEST_F(MenusRefused, HullRemoveOfAHullInTheTests)
{
    Command c;
    c.menu = kHullMenu;
    c.slot = kRecordRemove;
    c.prepare = [] {
        platform::DialogScript pick;
        pick.Pick(kPickerList, "Fibreglass bowrider 5.3").Click(1);
        platform::PushDialogScript(dbcommands::kSelectHullDialogEn, pick);
    };
    c.succeeded = [this] { return AnyBoxWithText("Hull is used in test 4") && records::HullList.Find(2) != 0; };
    c.refused = [this](const std::string& which) {
        EXPECT_TRUE(AnyBoxWithText("The hull is not removed; the files are unchanged.")) << which;
        EXPECT_NE(records::HullList.Find(2), 0) << which;
    };
    Sweep(c);
}

// Motor > Remove of the bowrider's motor, first used in trial 4.
TEST_F(MenusRefused, MotorRemoveOfAMotorInTheTests)
{
    Command c;
    c.menu = kMotorMenu;
    c.slot = kRecordRemove;
    c.prepare = [] {
        platform::DialogScript pick;
        pick.Pick(kPickerList, "Ostrov 90 4T EFI").Click(1);
        platform::PushDialogScript(dbcommands::kSelectMotorDialogEn, pick);
    };
    c.succeeded = [this] { return AnyBoxWithText("Motor is used in test 4") && records::MotorList.Find(2) != 0; };
    c.refused = [this](const std::string& which) {
        EXPECT_TRUE(AnyBoxWithText("The motor is not removed; the files are unchanged.")) << which;
        EXPECT_NE(records::MotorList.Find(2), 0) << which;
    };
    Sweep(c);
}

// Prop > Remove of the project's prop with its record: the three trials of
// prop 2 found, and the replacement not chosen, so the prop stays.
TEST_F(MenusRefused, PropRemoveOfAPropInTheTests)
{
    Command c;
    c.menu = kPropMenu;
    c.slot = kPropRemove;
    c.prepare = [] {
        platform::DialogScript remove;
        remove.SelectMany(kRemoveLines, {1}).Check(kRemoveFromDatabase).Click(1);
        platform::PushDialogScript(dbcommands::kRemovePropDialogEn, remove);
    };
    c.succeeded = [this] {
        return AnyBoxWithText("The prop is used in 3 tests.") && ProjectKeys() == std::vector<std::int32_t>{2} &&
               records::PropList.Find(2) != 0;
    };
    c.refused = [this](const std::string& which) {
        EXPECT_TRUE(AnyBoxWithText("The prop is not removed; the files are unchanged.")) << which;
        EXPECT_EQ(ProjectKeys(), std::vector<std::int32_t>{2}) << which;
        EXPECT_NE(records::PropList.Find(2), 0) << which;
        EXPECT_FALSE(dbcommands::RemoveFromDatabase) << which;
    };
    Sweep(c);
}

// Prop > Remove of the project's prop with its record, the three trials of
// prop 2 moved to the replacement: the tests rewritten, test.dat listed
// again, the prop's record deleted and the props listed again.  Every
// refusal ends in one box about the memory, with each data file as before
// or as the removal leaves it (no temporary file left), never the prop gone
// while its trials still name it, and the databases that the next command
// reads are what their files hold.  Each run starts afresh from the demo
// files; every third allocation is refused.  The sweep runs in parts, each
// a test of its own, so that the shards of its ctest entry run them side
// by side and none takes long on a busy computer.
constexpr int kSweepParts = 3;
class MenusRefusedPart : public MenusRefused, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(Sweep, MenusRefusedPart, ::testing::Range(0, kSweepParts));

TEST_P(MenusRefusedPart, PropRemoveThatMovesItsTestsToAReplacement)
{
    const auto freshStart = [this] {
        platform::ClearDialogScripts();
        platform::CloseFrame();
        platform::CloseAllUnits();
        platform::ResetProgramState();
        for (const char* folder : {"Hulls", "Motors", "Props", "Test", "Projects"})
            std::filesystem::remove_all(Folder() / folder);
        // The questions answered so that the prop and its record go.
        platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
            boxes.push_back(r);
            return r.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::Yes : platform::MsgAnswer::Ok;
        });
        OpenRunaboutTrial16(2);
        boxes.clear();
        platform::DialogScript remove;
        remove.SelectMany(kRemoveLines, {1}).Check(kRemoveFromDatabase).Click(1);
        platform::PushDialogScript(dbcommands::kRemovePropDialogEn, remove);
        platform::DialogScript pick;
        pick.Pick(kPickerList, "Alu 3x13x13").Click(1);
        platform::PushDialogScript(dbcommands::kSelectPropDialogEn, pick);
    };
    const std::string propFile = (Folder() / "Props" / records::kPropDbFile).string();
    const std::string testFile = (Folder() / "Test" / records::kTestDbFile).string();

    // A first run makes what the program makes once (the dialog templates):
    // from then on each run allocates the same.
    freshStart();
    EXPECT_TRUE(platform::ChooseMenuItem(kPropMenu, kPropRemove));
    freshStart();
    const Files before = DataFiles();
    ASSERT_EQ(before.count(propFile), 1u);
    ASSERT_EQ(before.count(testFile), 1u);
    testsupport::RefuseAllocationAt(0);
    EXPECT_TRUE(platform::ChooseMenuItem(kPropMenu, kPropRemove));
    const std::int64_t count = testsupport::StopRefusingAllocations();
    ASSERT_EQ(records::PropList.Find(2), 0);
    ASSERT_EQ(MemoryBoxes(), 0);
    const Files after = DataFiles();
    ASSERT_NE(after.at(propFile), before.at(propFile));
    ASSERT_NE(after.at(testFile), before.at(testFile));
    ASSERT_GT(count, 100);

    for (std::int64_t n = 1 + 3 * GetParam(); n <= count; n += 3 * kSweepParts) {
        const std::string which = "allocation " + std::to_string(n) + " of " + std::to_string(count);
        freshStart();
        testsupport::RefuseAllocationAt(n);
        try {
            platform::ChooseMenuItem(kPropMenu, kPropRemove);
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << which << ": std::bad_alloc out of the command";
        }
        testsupport::StopRefusingAllocations();
        if (!testsupport::AllocationWasRefused()) {
            EXPECT_GE(n, count - 2) << which;
            break;
        }
        // A refusal that the program goes on without (the memory's copies of
        // the records written, say) ends in the removal done.
        if (MemoryBoxes() == 0) {
            EXPECT_EQ(records::PropList.Find(2), 0) << which;
        } else {
            EXPECT_EQ(MemoryBoxes(), 1) << which;
        }
        EXPECT_FALSE(AnyBoxWithText("not enough memory for the command")) << which;
        const Files now = DataFiles();
        for (const auto& [path, bytes] : now) {
            const bool whole = (before.count(path) != 0 && before.at(path) == bytes) ||
                               (after.count(path) != 0 && after.at(path) == bytes);
            EXPECT_TRUE(whole) << which << ": " << path;
        }
        const bool propGone = now.at(propFile) == after.at(propFile);
        if (propGone) {
            EXPECT_EQ(now.at(testFile), after.at(testFile)) << which;
        }
        // What the next command reads.
        EXPECT_TRUE(records::DatabaseReady(records::PropDatabase())) << which;
        EXPECT_EQ(records::PropList.Find(2) == 0, propGone) << which;
        if (HasFailure()) return;
    }
}

// The tests of test.dat (their record bytes as the file holds them).
std::vector<records::TestRecord> TestsOnDisk(const std::string& bytes)
{
    std::vector<records::TestRecord> tests;
    for (std::size_t at = 0; at + records::kTestRecordLength <= bytes.size(); at += records::kTestRecordLength) {
        records::TestBytes record{};
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), record.size(), record.begin());
        records::TestRecord test;
        records::UnpackTest(record, test);
        tests.push_back(test);
    }
    return tests;
}

// Hull > Save and Motor > Save of the runabout's record under a new name,
// its trials loaded, so that the trials that name it are renamed with it.
// Each run starts afresh from the demo files; allocations are refused in
// strides over the whole command.  Every refusal ends in one box about the
// memory that says what holds, never the menu's "stopped": either nothing
// is saved (the database and test.dat as before), or the record is saved
// and its trials carry the new name, at once or after the next start of
// the program (or Tests > Open Database, every other point), the note of
// the owed renaming gone then.
TEST_F(MenusRefused, SaveWithANewNameRenamesTheTestsOnceTheRecordIsWritten)
{
    const struct {
        const char* what;
        int menu;
        std::string* edited;
        std::atomic<bool>* saved;
        const char* database;
        std::int32_t records::TestRecord::*key;
        records::Name64 records::TestRecord::*name;
        const records::RecordList* list;
        std::int32_t (*projectKey)();
        const char* notSavedBox;
        const char* savedBox;
    } kinds[] = {
        {"hull", kHullMenu, &core::EditedHullName, &core::HullSaved, "Hulls/AllHulls.hub", &records::TestRecord::HullKey,
         &records::TestRecord::Hull, &records::HullList, [] { return records::CurrentHull.Key; },
         "The hull is not saved; the files are unchanged.", "The hull is saved"},
        {"motor", kMotorMenu, &core::EditedMotorName, &core::MotorSaved, "Motors/AllMotors.mob",
         &records::TestRecord::MotKey, &records::TestRecord::Mot, &records::MotorList,
         [] { return records::CurrentMotor.Key; }, "The motor is not saved; the files are unchanged.",
         "The motor is saved"},
    };
    const std::string newName = "Renamed for the sweep";
    const std::string testFile = (Folder() / "Test" / records::kTestDbFile).string();
    const std::string note = (Folder() / "Test" / records::kRelinkNoteFile).string();
    app::EndProgramRoutine = [](int) {};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        const std::string dbFile = (Folder() / kind.database).string();
        std::int32_t key = 0;
        std::string oldName;
        const auto freshStart = [&] {
            platform::ClearDialogScripts();
            platform::CloseFrame();
            platform::CloseAllUnits();
            platform::UnlockWorkingFolder();
            platform::ResetProgramState();
            app::EndProgramRoutine = [](int) {};
            records::UpLinksPauseMs = 0;
            for (const char* folder : {"Hulls", "Motors", "Props", "Test", "Projects"})
                std::filesystem::remove_all(Folder() / folder);
            // The question whether a new record is meant is answered No:
            // the record is saved under its new name.
            platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
                boxes.push_back(r);
                if (r.buttons != platform::MsgButtons::YesNo) return platform::MsgAnswer::Ok;
                return r.text.find("\"Save As\"") != std::string::npos ? platform::MsgAnswer::No
                                                                       : platform::MsgAnswer::Yes;
            });
            OpenRunaboutTrial16(2);
            key = kind.projectKey();
            oldName = kind.list->Names[static_cast<std::size_t>(kind.list->Find(key) - 1)].Trimmed();
            // The demo records are protected: the project's copies are not.
            records::CurrentHull.Protected = false;
            records::CurrentMotor.Protected = false;
            *kind.edited = newName;
            *kind.saved = false;
            core::UpdateMenus();
            boxes.clear();
        };
        // The names the trials of the record carry in test.dat.
        const auto trialNames = [&](const std::string& bytes) {
            std::set<std::string> names;
            for (const records::TestRecord& t : TestsOnDisk(bytes))
                if (t.*kind.key == key) names.insert((t.*kind.name).Trimmed());
            return names;
        };

        // A first run makes what the program makes once.
        freshStart();
        EXPECT_TRUE(platform::ChooseMenuItem(kind.menu, 3));
        freshStart();
        ASSERT_GT(records::TestSampleCount, 0);
        const Files before = DataFiles();
        ASSERT_EQ(trialNames(before.at(testFile)), std::set<std::string>{oldName});
        testsupport::RefuseAllocationAt(0);
        EXPECT_TRUE(platform::ChooseMenuItem(kind.menu, 3));
        const std::int64_t count = testsupport::StopRefusingAllocations();
        ASSERT_EQ(MemoryBoxes(), 0);
        const Files after = DataFiles();
        ASSERT_TRUE(after.at(dbFile) != before.at(dbFile)) << (boxes.empty() ? "" : boxes.back().text);
        ASSERT_EQ(trialNames(after.at(testFile)), std::set<std::string>{newName});
        ASSERT_EQ(after.count(note), 0u);
        ASSERT_GT(count, 100);

        int savedPoints = 0;
        int unsavedPoints = 0;
        const std::int64_t stride = std::max<std::int64_t>(1, count / 25);
        for (std::int64_t n = 1, point = 0; n <= count; n += stride, ++point) {
            const std::string which = "allocation " + std::to_string(n) + " of " + std::to_string(count);
            freshStart();
            testsupport::RefuseAllocationAt(n);
            try {
                platform::ChooseMenuItem(kind.menu, 3);
            } catch (const std::bad_alloc&) {
                ADD_FAILURE() << which << ": std::bad_alloc out of the command";
            }
            testsupport::StopRefusingAllocations();
            if (!testsupport::AllocationWasRefused()) {
                EXPECT_GE(n, count - 2) << which;
                break;
            }
            const Files now = DataFiles();
            const bool saved = now.at(dbFile) == after.at(dbFile);
            if (!saved) {
                EXPECT_EQ(now.at(dbFile), before.at(dbFile)) << which;
            }
            (saved ? savedPoints : unsavedPoints) += 1;
            std::string texts;
            for (const auto& b : boxes) texts += "\n" + b.text;
            EXPECT_FALSE(AnyBoxWithText("The command was stopped")) << which << texts;
            EXPECT_FALSE(AnyBoxWithText("all the new names or none")) << which << texts;
            if (MemoryBoxes() == 0) {
                // A refusal the program goes on without (a copy of the
                // record written kept in memory, the owed renaming's entry
                // taken out of its note): the save made whole.
                EXPECT_TRUE(saved) << which << texts;
                EXPECT_EQ(trialNames(now.at(testFile)), std::set<std::string>{newName}) << which;
            } else if (saved) {
                // One box, which says what holds.
                EXPECT_EQ(MemoryBoxes(), 1) << which << texts;
                EXPECT_TRUE(AnyBoxWithText(kind.savedBox) || AnyBoxWithText("saved or as it was")) << which << texts;
                if (trialNames(now.at(testFile)) != std::set<std::string>{newName}) {
                    EXPECT_TRUE(AnyBoxWithText("at the next start of the program or at Tests > Open Database"))
                        << which << texts;
                }
            } else {
                EXPECT_EQ(MemoryBoxes(), 1) << which << texts;
                EXPECT_TRUE(AnyBoxWithText(kind.notSavedBox) || AnyBoxWithText("saved or as it was")) << which << texts;
                EXPECT_EQ(now.at(testFile), before.at(testFile)) << which;
            }

            // The next start of the program, or Tests > Open Database in this
            // one: the trials carry the name the record has.
            if (point % 2 == 0) {
                platform::CloseAllUnits();
                platform::UnlockWorkingFolder();
                ResetAll();
                apptest::WriteFileBytes("duvaro.ini", "Lang=2\r\n");
                app::INITIALSETTINGS();
                ASSERT_TRUE(app::MainProgram()) << which;
            } else {
                OpenTestsDatabaseInFrame(2);
            }
            const std::string& stored = saved ? newName : oldName;
            EXPECT_EQ(trialNames(apptest::ReadFileBytes(testFile)), std::set<std::string>{stored}) << which;
            EXPECT_FALSE(std::filesystem::exists(note)) << which;
            if (HasFailure()) return;
        }
        EXPECT_GT(savedPoints, 0);
        EXPECT_GT(unsavedPoints, 0);
    }
}

// Project > Save over the project's own file: a refusal once the file is
// written ends in a box that says the project is saved, not that the
// command was stopped.
TEST_F(MenusRefused, ProjectSaveOnceItsFileIsWrittenSaysSo)
{
    // The file Save writes, as a first save names it.
    ASSERT_TRUE(platform::ChooseMenuItem(1, 4));
    ASSERT_TRUE(core::ProjectSaved);
    const std::filesystem::path file = platform::TrimRight(records::FileNameBuffer);
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string marker = "not yet saved";
    int writtenPoints = 0;
    Command c;
    c.menu = 1;
    c.slot = 4;
    c.prepare = [&] {
        apptest::WriteFileBytes(file, marker);
        core::ProjectSaved = false;
        core::UpdateMenus();
    };
    c.succeeded = [&] { return core::ProjectSaved && apptest::ReadFileBytes(file) != marker; };
    c.refused = [&](const std::string& which) {
        if (apptest::ReadFileBytes(file) == marker) return;
        ++writtenPoints;
        EXPECT_FALSE(AnyBoxWithText("The command was stopped")) << which;
        EXPECT_TRUE(AnyBoxWithText("The project is saved in the file")) << which;
        EXPECT_TRUE(core::ProjectSaved) << which;
    };
    c.fewest = 20;
    c.ownBoxes = false;
    Sweep(c);
    EXPECT_GT(writtenPoints, 0);
}

// Prop > Select of the only prop: the summary reads trial 16 again from
// test.dat.  The command has no box of its own: the menu's names it.
TEST_F(MenusRefused, PropSelectEndsInTheMenusBox)
{
    Command c;
    c.menu = kPropMenu;
    c.slot = kSelect;
    c.prepare = [] { records::SelectedProp = 0; };
    c.succeeded = [] { return records::SelectedProp == 1 && records::TestBuffer.I == 16; };
    c.refused = [this](const std::string& which) {
        EXPECT_TRUE(AnyBoxWithText("There is not enough memory for the command Prop > Select.")) << which;
        EXPECT_FALSE(core::OkFlag) << which;
    };
    c.fewest = 20;
    c.ownBoxes = false;
    Sweep(c);
}

// The command a box names, as its menu shows it in each language, without
// the access-key marks.
TEST(MenuCommandNames, AsTheMenuShowsThem)
{
    const struct {
        int menu, slot, language;
        const char* name;
    } cases[] = {
        {4, 1, 2, "Prop > Find In Tests"},
        {4, 1, 1, "Винт > Найти в замерах"},
        {2, 5, 2, "Hull > Remove"},
        {6, 0, 2, ""},   // a menu's title is no command
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::CommandName(c.menu, c.slot, c.language), c.name) << c.menu << "/" << c.slot;
}

}  // namespace
