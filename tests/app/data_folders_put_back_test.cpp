// Data folders put back while the program works in their folder, through
// the commands that write next.  A user restores `Hulls` or `Test` from a
// backup (the folder moved aside and copied back, as `mv Hulls Hulls.old;
// cp -a Hulls.old Hulls` does), or renames `Projects` and makes a new one:
// what the commands write goes into the folder that stands under the name
// now, whole (a database's record, its backup and its notes), nothing into
// the folder moved aside, and no box.  A data folder only renamed away is
// named as gone, never its file as deleted by another program.  The
// working folder itself, renamed, is still the one the program works in:
// the start holds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app_fixture.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "seatrials/select_test_dialog.h"
#include "support/shell.h"

namespace {

namespace fs = std::filesystem;

constexpr int kProjectMenu = 1, kOpenProject = 2, kSaveProjectAs = 5;
constexpr int kHullMenu = 2, kHullSave = 3, kHullSaveAs = 4;
constexpr int kTestsMenu = 6, kOpenTests = 1, kUpdateTests = 4;
constexpr int kOpenDialogEn = 166, kOpenFileField = 1045;
constexpr int kSaveAsDialogEn = 172, kSaveAsFileField = 1044;

class DataFoldersPutBack : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        app::EndProgramRoutine = [](int) {};
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        AppFixture::TearDown();
    }

    // A working folder of its own below the test's folder, with the demo
    // data, its projects and English settings; the program started there
    // as at its start, and the demo runabout opened from Project > Open.
    fs::path StartIn(const std::string& name)
    {
        const fs::path work = Folder() / name;
        fs::create_directories(work);
        fs::current_path(work);
        std::string error;
        EXPECT_TRUE(records::WriteDemoData(DemoSourceFolder(), work.string(), error)) << error;
        core::ResolveFolderPaths();
        records::OpenHullBase();
        records::OpenMotorBase();
        records::OpenPropBase();
        EXPECT_TRUE(app::WriteDemoProjects(work.string(), error)) << error;
        platform::CloseAllUnits();
        apptest::WriteFileBytes(work / "duvaro.ini", "Lang=2\r\n");
        ResetAll();
        boxes.clear();
        app::INITIALSETTINGS();
        EXPECT_TRUE(app::MainProgram()) << AllBoxes();
        platform::DialogScript open;
        open.Set(kOpenFileField, kRunaboutProject).Click(1);
        platform::PushDialogScript(kOpenDialogEn, open);
        EXPECT_TRUE(platform::ChooseMenuItem(kProjectMenu, kOpenProject));
        EXPECT_TRUE(core::ProjectOpen);
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
        boxes.clear();
        return work;
    }
    // The session ends as the process would: its files closed, the folder's
    // lock given up.
    void EndSession()
    {
        platform::ClearDialogScripts();
        platform::CloseAllUnits();
        platform::UnlockWorkingFolder();
        fs::current_path(Folder());
    }

    // Every file below folder, by its path there, with its bytes.
    static Files FilesIn(const fs::path& folder)
    {
        Files files;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = apptest::ReadFileBytes(e.path());
        return files;
    }
    // The names of the files that now holds otherwise than before: changed,
    // made or gone; empty when none.
    static std::string Changes(const Files& now, const Files& before)
    {
        std::string names;
        for (const auto& [name, bytes] : now) {
            const auto was = before.find(name);
            if (was == before.end()) names += " (made) " + name;
            else if (was->second != bytes) names += " " + name;
        }
        for (const auto& [name, bytes] : before)
            if (now.count(name) == 0) names += " (gone) " + name;
        return names;
    }
    // The data folder moved aside to name.old, and copied back under its
    // name with everything it holds, modes and times kept (a restore from
    // a backup), or made again empty.
    static fs::path MoveAside(const fs::path& work, const std::string& name, bool copyBack)
    {
        const fs::path aside = work / (name + ".old");
        fs::rename(work / name, aside);
        if (copyBack) {
            EXPECT_EQ(testsupport::ShellStatus("cp -a " + testsupport::Quoted(aside.string()) + " " +
                                               testsupport::Quoted((work / name).string())),
                      0);
        } else {
            fs::create_directory(work / name);
        }
        return aside;
    }
    // Hull > Save of the project's hull, changed (the demo records are
    // protected; the project's copy is not now, and the record takes that).
    void SaveChangedHull()
    {
        records::CurrentHull.Protected = false;
        core::HullSaved = false;
        core::UpdateMenus();
        EXPECT_TRUE(platform::ChooseMenuItem(kHullMenu, kHullSave));
    }
    // Hull > Save As under name, its question answered Yes (and taken
    // out of the boxes, which then hold what the command told).
    void SaveHullAs(const std::string& name)
    {
        core::EditedHullName = name;
        core::UpdateMenus();
        const std::size_t before = boxes.size();
        answers = {platform::MsgAnswer::Yes};
        EXPECT_TRUE(platform::ChooseMenuItem(kHullMenu, kHullSaveAs));
        ASSERT_GT(boxes.size(), before);
        EXPECT_EQ(boxes[before].text, "Gonna create a new record? ");
        boxes.erase(boxes.begin() + static_cast<long>(before));
    }
    // Tests > Open Database, its tests editor closed at once.
    void OpenTestsDatabase()
    {
        platform::DialogScript cancel;
        cancel.Click(2);
        platform::PushDialogScript(seatrials::kSelectTestDialogEn, cancel);
        EXPECT_TRUE(platform::ChooseMenuItem(kTestsMenu, kOpenTests));
    }
    // Project > Save As under file.
    void SaveProjectAs(const std::string& file)
    {
        platform::DialogScript saveAs;
        saveAs.Set(kSaveAsFileField, file).Click(1);
        platform::PushDialogScript(kSaveAsDialogEn, saveAs);
        EXPECT_TRUE(platform::ChooseMenuItem(kProjectMenu, kSaveProjectAs));
    }
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& box : boxes) all += "\n[" + box.caption + "] " + box.text;
        return all;
    }
    static bool Holds(const std::string& bytes, const std::string& text)
    {
        return bytes.find(text) != std::string::npos;
    }
};

// Each data folder put back after the start and the project's opening
// (the tests folder also under the open tests database), then the command
// that writes into it: the record, its backup, the project, the rebuilt
// tests or the tests' backup land in the folder under the name, with no
// box, and the folder moved aside keeps every byte it had.
TEST_F(DataFoldersPutBack, WhatTheNextCommandWritesGoesIntoTheFolderUnderTheName)
{
    struct Case {
        const char* what;
        const char* folder;
        bool copyBack;
        // What the session did before the folder was put back.
        std::function<void()> before;
        std::function<void()> command;
        // What the folder under the name holds after the command, as its
        // files before the command (that folder's files then) and after.
        std::function<void(const Files& before, const Files& after)> check;
    };
    const Case cases[] = {
        {"Hull > Save As after Hulls was restored", "Hulls", true, nullptr, [this] { SaveHullAs("Runabout restored"); },
         [](const Files&, const Files& after) {
             EXPECT_TRUE(Holds(after.at("AllHulls.hub"), "Runabout restored"));
             // The backup made anew at the save's reopening, beside it.
             EXPECT_TRUE(Holds(after.at("AllHulls.bak"), "Runabout restored"));
         }},
        {"Hull > Save after Hulls was restored", "Hulls", true, nullptr, [this] { SaveChangedHull(); },
         [](const Files& before, const Files& after) {
             EXPECT_TRUE(after.at("AllHulls.hub") != before.at("AllHulls.hub")) << "the hull was not saved there";
             EXPECT_EQ(after.at("AllHulls.hub").size(), before.at("AllHulls.hub").size());
         }},
        {"Project > Save As after Projects was renamed and made anew", "Projects", false, nullptr,
         [this] { SaveProjectAs("Restored.vad"); },
         [](const Files&, const Files& after) { EXPECT_EQ(after.count("Restored.vad"), 1u); }},
        {"Tests > Open Database after Test was restored", "Test", true, nullptr,
         [this] {
             OpenTestsDatabase();
             EXPECT_TRUE(records::TestFileOpen());
             EXPECT_GT(records::TestRecordCount, 0);
         },
         [](const Files& before, const Files& after) {
             ASSERT_EQ(after.count("test.bak"), 1u);
             EXPECT_TRUE(after.at("test.bak") == before.at("test.dat")) << "test.bak is no copy of test.dat";
         }},
        {"Tests > Update Database after Test was restored under the open tests database", "Test", true,
         [this] { OpenTestsDatabase(); },
         [this] {
             EXPECT_TRUE(platform::ChooseMenuItem(kTestsMenu, kUpdateTests));
             EXPECT_TRUE(records::TestFileOpen());
             EXPECT_GT(records::TestRecordCount, 0);
         },
         [](const Files& before, const Files& after) {
             ASSERT_EQ(after.count("test.bak"), 1u);
             EXPECT_TRUE(after.at("test.bak") == after.at("test.dat")) << "test.bak is no copy of test.dat";
             EXPECT_EQ(after.at("test.dat").size(), before.at("test.dat").size());
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path work = StartIn("case" + std::to_string(++n));
        if (c.before) c.before();
        boxes.clear();
        const fs::path aside = MoveAside(work, c.folder, c.copyBack);
        const Files asideBefore = FilesIn(aside);
        const Files before = FilesIn(work / c.folder);
        c.command();
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
        c.check(before, FilesIn(work / c.folder));
        EXPECT_EQ(Changes(FilesIn(aside), asideBefore), "") << "nothing goes into the folder moved aside";
        EndSession();
        if (HasFailure()) return;
    }
}

// The hull folder only renamed away while its database is open: Hull > Save
// and Save As write nothing, and one box names the database and says that
// its folder is gone and what to do, never that the file was deleted.  Put
// back under its name, the folder takes the next save.
TEST_F(DataFoldersPutBack, ADataFolderOnlyRenamedAwayIsNamedAsGone)
{
    struct Case {
        const char* what;
        bool saveAs;
    };
    const Case cases[] = {{"Hull > Save", false}, {"Hull > Save As", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path work = StartIn("renamed" + std::to_string(++n));
        const fs::path away = work / "Hulls.away";
        fs::rename(work / "Hulls", away);
        const Files awayBefore = FilesIn(away);
        if (c.saveAs)
            SaveHullAs("Runabout elsewhere");
        else
            SaveChangedHull();
        ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
        EXPECT_EQ(boxes[0].text, "The database file\r" + (work / "Hulls/AllHulls.hub").string() +
                                     "\rcannot be reached: its folder is gone (renamed, moved or removed) while the "
                                     "database was open.\rNothing was written, and the database is closed.\rPut the "
                                     "folder back under its name, or start the program in the folder where it is "
                                     "now.\rOpen the database again to go on.");
        EXPECT_EQ(Changes(FilesIn(away), awayBefore), "");
        EXPECT_FALSE(fs::exists(work / "Hulls"));

        // The advice followed.
        fs::rename(away, work / "Hulls");
        boxes.clear();
        if (c.saveAs)
            SaveHullAs("Runabout back home");
        else
            SaveChangedHull();
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
        const std::string hulls = apptest::ReadFileBytes(work / "Hulls/AllHulls.hub");
        if (c.saveAs) {
            EXPECT_TRUE(Holds(hulls, "Runabout back home"));
        } else {
            EXPECT_TRUE(hulls != awayBefore.at("AllHulls.hub")) << "the hull was not saved there";
        }
        EndSession();
        if (HasFailure()) return;
    }
}

// The working folder renamed while the program works in it, and another
// folder with data folders of its own put under its old name: the start
// holds the folder it works in, so Hull > Save As and Project > Save As
// write into it under its new name, with no box, and nothing goes into the
// folder that took the old name.
TEST_F(DataFoldersPutBack, TheStartHoldsTheWorkingFolderThroughARename)
{
    const fs::path work = StartIn("work");
    const fs::path renamed = Folder() / "work.renamed";
    fs::rename(work, renamed);
    for (const char* folder : {"Hulls", "Projects"}) fs::create_directories(work / folder);
    SaveHullAs("Runabout moved along");
    SaveProjectAs("Moved.vad");
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_TRUE(Holds(apptest::ReadFileBytes(renamed / "Hulls/AllHulls.hub"), "Runabout moved along"));
    EXPECT_TRUE(fs::exists(renamed / "Projects/Moved.vad"));
    EXPECT_TRUE(fs::is_empty(work / "Hulls"));
    EXPECT_TRUE(fs::is_empty(work / "Projects"));
    EndSession();
}

}  // namespace
