// The files every member's program in a group's shared folder must read,
// finish or replace, as the commands leave them under each member's mask:
// the notes of cut writes (Test/test.relink, Test/correction.end,
// Hulls/AllHulls.bak.keep and the other hold notes), the backups, the
// settings and the colours.  Member A works in a folder of A's that the
// group shares, setgid and sticky (3775), where B may write A's files but
// not replace them; A's command is cut short, or A's session ends, under
// A's mask; B then starts and gives the same commands, with no box that
// refuses them and no file of A's in the way.
//
// The tests run as root and take each member's identity in turn
// (support/group_members.h).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "app/colour_files.h"
#include "app/settings.h"
#include "app_fixture.h"
#include "charts/colors.h"
#include "charts/state.h"
#include "core/log.h"
#include "core/state.h"
#include "optimisation/correction_end_note.h"
#include "optimisation/correction_run.h"
#include "optimisation/fit_variables_dialog.h"
#include "optimisation/state.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/run.h"
#include "records/backup_holds.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "records/testdb_links.h"
#include "results/correlation_chart.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "support/group_members.h"

namespace {

namespace fs = std::filesystem;
using testsupport::AsUser;
using testsupport::kGroup;
using testsupport::kMemberA;
using testsupport::kMemberB;
using testsupport::NoHang;
using testsupport::Own;

constexpr int kProjectMenu = 1, kOpenProject = 2;
constexpr int kHullMenu = 2, kMotorMenu = 3, kSave = 3;
constexpr int kTestsMenu = 6, kOpenTests = 1, kPropCorrection = 6;
constexpr int kOpenFileField = 1045, kTestList = 1060;
constexpr int kDesignDialog = 200;

class MembersSharedFiles : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        if (!AsUser::Available()) GTEST_SKIP() << "the members' identities need root";
        app::EndProgramRoutine = [](int) {};
        records::UpLinksPauseMs = 0;
        mask_ = ::umask(002);
        // The question whether a Save under a new name means a new record is
        // answered No (the record is renamed); every other question Yes.
        boxRecorder.fallback = [](const platform::MessageBoxRequest& r) {
            if (r.buttons != platform::MsgButtons::YesNo && r.buttons != platform::MsgButtons::YesNoCancel)
                return platform::MsgAnswer::Ok;
            return r.text.find("\"Save As\"") != std::string::npos ? platform::MsgAnswer::No
                                                                   : platform::MsgAnswer::Yes;
        };
    }
    void TearDown() override
    {
        ::umask(mask_);
        platform::StopAndJoinRun();
        platform::ClearDialogScripts();
        platform::ClearWriteFault();
        EndSession();
        AppFixture::TearDown();
    }

    // A's working folder that the group shares (3775): the demo data and
    // its projects, made by A's program with the group's mask, and with
    // English settings where asked (A's file, the group's to write).
    fs::path FolderOfA(const std::string& name, bool settings)
    {
        const fs::path work = Folder() / name;
        fs::create_directories(work);
        Own(work, kMemberA, kGroup, 03775);
        const AsUser a(kMemberA, kGroup);
        fs::current_path(work);
        std::string error;
        EXPECT_TRUE(records::WriteDemoData(DemoSourceFolder(), work.string(), error)) << error;
        core::ResolveFolderPaths();
        records::OpenHullBase();
        records::OpenMotorBase();
        records::OpenPropBase();
        EXPECT_TRUE(app::WriteDemoProjects(work.string(), error)) << error;
        platform::CloseAllUnits();
        if (settings) apptest::WriteFileBytes(work / app::kSettingsFile, "Lang=2\r\n");
        ResetAll();
        boxes.clear();
        return work;
    }
    // A start in the current folder as the caller's identity; the session
    // stays open.
    void Start()
    {
        ResetAll();
        boxes.clear();
        app::INITIALSETTINGS();
        started_ = app::MainProgram();
    }
    void EndSession()
    {
        core::CloseLog();
        platform::CloseAllUnits();
        platform::UnlockWorkingFolder();
    }
    // The session's process was killed: nothing of it reaches the disk any
    // more, and what it kept in memory is gone with it.
    void EndKilledSession()
    {
        platform::CloseAllUnits();
        platform::ClearWriteFault();
        platform::UnlockWorkingFolder();
        records::ResetBackupHolds();
        optimisation::ResetCorrectionEndNote();
    }
    // Project > Open of the demo runabout, then Tests > Open Database with
    // its trial 16 (the runabout with prop 2) loaded from the tests editor:
    // the project of that trial and the sample of the tests that name its
    // records.
    void OpenRunaboutTrial16()
    {
        platform::DialogScript open;
        open.Set(kOpenFileField, kRunaboutProject).Click(1);
        platform::PushDialogScript(core::Language == 2 ? 166 : 109, open);
        EXPECT_TRUE(platform::ChooseMenuItem(kProjectMenu, kOpenProject));
        ASSERT_TRUE(core::ProjectOpen);
        platform::DialogScript load;
        load.Step([](platform::Dialog& d) {
                for (std::size_t k = 0; k < seatrials::ShownTests.size(); ++k)
                    if (seatrials::ShownTest(static_cast<int>(k) + 1)->I == 16)
                        d.SetInt(kTestList, static_cast<int>(k) + 1);
            })
            .Click(1);
        auto run = platform::PushDialogScript(
            core::Language == 2 ? seatrials::kSelectTestDialogEn : seatrials::kSelectTestDialogRu, load);
        EXPECT_TRUE(platform::ChooseMenuItem(kTestsMenu, kOpenTests));
        EXPECT_TRUE(run->ran);
        ASSERT_GT(records::TestSampleCount, 0);
        ASSERT_EQ(records::CurrentHull.Key, 1);
    }
    // Tests > Open Database, its tests editor closed at once.
    void OpenTestsDatabase()
    {
        platform::DialogScript cancel;
        cancel.Click(2);
        platform::PushDialogScript(core::Language == 2 ? seatrials::kSelectTestDialogEn
                                                       : seatrials::kSelectTestDialogRu,
                                   cancel);
        EXPECT_TRUE(platform::ChooseMenuItem(kTestsMenu, kOpenTests));
    }
    // The boxes that tell something (not the questions).
    std::string Told() const
    {
        std::string all;
        for (const auto& box : boxes)
            if (box.buttons == platform::MsgButtons::Ok) all += "\n[" + box.caption + "] " + box.text;
        return all;
    }
    // The lines of a note that name something.
    static int NoteEntries(const fs::path& note)
    {
        int entries = 0;
        const std::string bytes = apptest::ReadFileBytes(note);
        for (std::size_t at = 0; at < bytes.size();) {
            std::size_t end = bytes.find('\n', at);
            if (end == std::string::npos) end = bytes.size();
            if (bytes.find_first_not_of("\r\n", at) < end) ++entries;
            at = end + 1;
        }
        return entries;
    }
    static uid_t OwnerOf(const fs::path& path)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
    }

    bool started_ = false;
    mode_t mask_ = 022;
};

// A's Save of the project's hull or motor is killed at its sync, under A's
// mask: the record is written whole, and the notes written before it stand
// (the hull's write-ahead note; with a new name, the note of the tests'
// renaming).  B's start finishes what they hold with no box; B's own Save of
// that record, under a new name or not, goes through: the record takes B's
// change, the tests that name it take B's name, and the note of the
// renaming names nothing afterwards.
TEST_F(MembersSharedFiles, AMembersSaveCutShortNeverShutsTheOthersSavesOut)
{
    struct Case {
        const char* what;
        mode_t mask;
        int menu;
        std::string* edited;     // where the save's new name is typed (null: the name stays)
        const char* database;
        const char* note;        // the note the cut leaves standing
        records::Name64 records::TestRecord::*name;
        std::int32_t records::TestRecord::*key;
    };
    const Case cases[] = {
        {"Hull > Save with a new name, umask 022", 022, kHullMenu, &core::EditedHullName, "Hulls/AllHulls.hub",
         "Test/test.relink", &records::TestRecord::Hull, &records::TestRecord::HullKey},
        {"Motor > Save with a new name, umask 022", 022, kMotorMenu, &core::EditedMotorName, "Motors/AllMotors.mob",
         "Test/test.relink", &records::TestRecord::Mot, &records::TestRecord::MotKey},
        {"Hull > Save, umask 077", 077, kHullMenu, nullptr, "Hulls/AllHulls.hub", "Hulls/AllHulls.bak.keep", nullptr,
         nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path work = FolderOfA("save" + std::to_string(++n), true);
        // A member's Save of the record (the project's copy unprotected),
        // renamed to `name` where the case types one.
        const auto save = [&](const std::string& name) {
            records::CurrentHull.Protected = false;
            records::CurrentMotor.Protected = false;
            if (c.edited != nullptr) *c.edited = name;
            (c.menu == kHullMenu ? core::HullSaved : core::MotorSaved) = false;
            core::UpdateMenus();
            EXPECT_TRUE(platform::ChooseMenuItem(c.menu, kSave));
        };
        // The names that the tests of the project's record carry in test.dat.
        std::int32_t key = 0;
        const auto testNames = [&] {
            std::set<std::string> names;
            if (c.name == nullptr) return names;
            const std::string bytes = apptest::ReadFileBytes(work / "Test" / records::kTestDbFile);
            for (std::size_t at = 0; at + records::kTestRecordLength <= bytes.size();
                 at += records::kTestRecordLength) {
                records::TestBytes record{};
                std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), record.size(), record.begin());
                records::TestRecord test;
                records::UnpackTest(record, test);
                if (records::IsLiveTest(test) && test.*c.key == key) names.insert((test.*c.name).Trimmed());
            }
            return names;
        };

        ::umask(c.mask);
        {
            const NoHang guard;
            const AsUser a(kMemberA, kGroup);
            Start();
            ASSERT_TRUE(started_) << Told();
            OpenRunaboutTrial16();
            key = c.menu == kHullMenu ? records::CurrentHull.Key : records::CurrentMotor.Key;
            platform::InjectWriteFault({.killAtSync = 1});
            save("A's name");
            EndKilledSession();
        }
        ASSERT_TRUE(fs::exists(work / c.note)) << "the cut left no note";
        ASSERT_EQ(OwnerOf(work / c.note), kMemberA);
        ASSERT_GT(NoteEntries(work / c.note), 0);
        if (c.edited != nullptr) {
            EXPECT_NE(apptest::ReadFileBytes(work / c.database).find("A's name"), std::string::npos);
        }

        // B saves an hour later: the record's save stamp tells B's save.
        platform::SetClockReading(std::time(nullptr) + 3600);
        const std::string before = apptest::ReadFileBytes(work / c.database);
        {
            const NoHang guard;
            const AsUser b(kMemberB, kGroup);
            Start();
            EXPECT_TRUE(started_);
            EXPECT_EQ(Told(), "") << "B's start";
            if (c.edited != nullptr) {
                // The start finished A's renaming of the tests.
                EXPECT_EQ(testNames(), std::set<std::string>{"A's name"});
            }
            OpenRunaboutTrial16();
            boxes.clear();
            save("B's name");
            EXPECT_EQ(Told(), "") << "B's save";
            app::ExitProgram(false);
            EndSession();
        }
        const std::string after = apptest::ReadFileBytes(work / c.database);
        EXPECT_NE(after, before) << "B's save wrote nothing";
        if (c.edited != nullptr) {
            EXPECT_NE(after.find("B's name"), std::string::npos);
            EXPECT_EQ(testNames(), std::set<std::string>{"B's name"});
        }
        const fs::path relink = work / "Test" / records::kRelinkNoteFile;
        EXPECT_EQ(NoteEntries(relink), 0) << apptest::ReadFileBytes(relink);
        ::umask(002);
        platform::SetClockReading(std::time(nullptr));
        if (HasFailure()) return;
    }
}

// Tests > Prop Correction of A's, killed at a sync of its save under umask
// 022, leaves its note of the end (Test/correction.end) standing, A's.  B's
// start names that end once, in one box, and empties the note in place (the
// sticky folder keeps B from removing it); B's own correction then saves its
// fit with no box that refuses it, and its note names nothing afterwards.
TEST_F(MembersSharedFiles, AMembersCorrectionCutShortNeverShutsTheOthersFitSaveOut)
{
    // The search makes one pattern move and ends at once: what is tested is
    // the save of the fit, not the search.
    optimisation::ResultWindowPauseMs = 0;
    optimisation::SlipChartPauseMs = 0;
    optimisation::CorrectionSearchOverride = [] {
        using optimisation::SearchSettings;
        SearchSettings.HighestMoveCode = 6;
        SearchSettings.FinalEvaluation = true;
        optimisation::SearchState.FinalCriterion = optimisation::PropCorrectionTarget();
        SearchSettings.BestCriterion = optimisation::SearchState.FinalCriterion;
    };
    const fs::path work = FolderOfA("correction", true);
    const fs::path note = work / "Test" / optimisation::kCorrectionEndNote;
    // Tests > Prop Correction from the menu, its dialogs accepted, to the
    // end of its run.
    const auto correction = [] {
        platform::DialogScript ok;
        ok.Click(1);
        platform::PushDialogScript(kDesignDialog, ok);
        platform::PushDialogScript(optimisation::kFitVariablesDialogEn, ok);
        platform::PushDialogScript(206, ok);
        platform::DialogScript close;
        close.Close();
        platform::PushDialogScript(results::kCorrelationChartDialogEn, close);
        platform::PushDialogScript(results::kCorrelationChartDialogEn, close);
        EXPECT_TRUE(platform::ChooseMenuItem(kTestsMenu, kPropCorrection));
        while (platform::RunInProgress()) platform::HandleEventsFor(2);
        platform::JoinRun();
        platform::ClearDialogScripts();
    };

    ::umask(022);
    std::string prop;
    {
        const NoHang guard;
        const AsUser a(kMemberA, kGroup);
        Start();
        ASSERT_TRUE(started_) << Told();
        OpenRunaboutTrial16();
        prop = records::ProjectProps[0].Name.Utf8();
        // The save's first sync after its note is on the disk kills A's
        // process: every look after a sync arms the next one until then.
        std::function<void()> watch = [&] {
            if (fs::exists(note))
                platform::InjectWriteFault({.killAtSync = 1});
            else
                platform::AfterNextSync(watch);
        };
        platform::AfterNextSync(watch);
        correction();
        EndKilledSession();
    }
    ASSERT_TRUE(fs::exists(note)) << "the cut left no note";
    ASSERT_EQ(OwnerOf(note), kMemberA);
    ASSERT_GT(NoteEntries(note), 0);

    // B saves an hour later: the prop's save stamp tells B's save.
    platform::SetClockReading(std::time(nullptr) + 3600);
    const std::string props = apptest::ReadFileBytes(work / "Props/AllProps.prb");
    {
        const NoHang guard;
        const AsUser b(kMemberB, kGroup);
        Start();
        EXPECT_TRUE(started_);
        EXPECT_EQ(boxes.size(), 1u) << Told();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].text.rfind("Tests > Prop Correction of the prop \"" + prop + "\"", 0), 0u) << Told();
        EXPECT_EQ(NoteEntries(note), 0) << "B's start left A's entry in the note";
        OpenRunaboutTrial16();
        boxes.clear();
        correction();
        for (const auto& box : boxes) EXPECT_NE(box.icon, platform::MsgIcon::Stop) << Told();
        EXPECT_EQ(Told().find("not saved"), std::string::npos) << Told();
        app::ExitProgram(false);
        EndSession();
    }
    EXPECT_NE(apptest::ReadFileBytes(work / "Props/AllProps.prb"), props) << "B's fit was not saved";
    EXPECT_EQ(NoteEntries(note), 0);
}

// A's session under umask 077 makes the tests' backup, the settings and the
// colour files new.  B's start then reads them with no box, B's Tests >
// Open Database replaces the backup, and B's exit saves B's settings and
// colours into them.
TEST_F(MembersSharedFiles, WhatAMembersSessionMakesUnderAPrivateMaskTheOthersReadAndReplace)
{
    const fs::path work = FolderOfA("private mask", false);
    for (const char* made : {"Test/test.bak", app::kSettingsFile, "Color.dat", "Color.txt"})
        ASSERT_FALSE(fs::exists(work / made)) << made;
    ::umask(077);
    {
        const NoHang guard;
        const AsUser a(kMemberA, kGroup);
        Start();
        ASSERT_TRUE(started_) << Told();
        OpenTestsDatabase();
        app::ExitProgram(false);
        EndSession();
    }
    EXPECT_EQ(Told(), "") << "A's session";
    for (const char* made : {"Test/test.bak", app::kSettingsFile, "Color.dat", "Color.txt"}) {
        ASSERT_TRUE(fs::exists(work / made)) << made;
        EXPECT_EQ(OwnerOf(work / made), kMemberA) << made;
    }
    const std::string colours = apptest::ReadFileBytes(work / "Color.txt");

    std::string listing;
    {
        const NoHang guard;
        const AsUser b(kMemberB, kGroup);
        Start();
        EXPECT_TRUE(started_);
        EXPECT_EQ(Told(), "") << "B's start";
        OpenTestsDatabase();
        EXPECT_TRUE(records::TestFileOpen());
        EXPECT_EQ(Told(), "") << "B's Tests > Open Database";
        // B's settings and colours: the project B opened, a colour B chose.
        platform::DialogScript open;
        open.Set(kOpenFileField, kRunaboutProject).Click(1);
        platform::PushDialogScript(core::Language == 2 ? 166 : 109, open);
        EXPECT_TRUE(platform::ChooseMenuItem(kProjectMenu, kOpenProject));
        charts::ColorTable[2].SchemeRgb[2] = charts::PackRgb(255, 255, 255);
        listing = app::ColorTxtBytes();
        boxes.clear();
        app::ExitProgram(false);
        EXPECT_EQ(Told(), "") << "B's exit";
        EndSession();
    }
    EXPECT_NE(apptest::ReadFileBytes(work / app::kSettingsFile).find("FileP=Riveted aluminium runabout"),
              std::string::npos)
        << apptest::ReadFileBytes(work / app::kSettingsFile);
    EXPECT_TRUE(listing != colours);
    EXPECT_TRUE(apptest::ReadFileBytes(work / "Color.txt") == listing) << "B's colours were not saved";
}

}  // namespace
