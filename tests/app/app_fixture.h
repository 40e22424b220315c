// A fresh temporary working folder for each test (the program reads and
// writes its files in the current folder), message boxes answered by a
// script (the test main resets the program state before every test).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/demo_projects.h"
#include "app/menus.h"
#include "app/project_commands.h"
#include "app/selection.h"
#include "app/startup.h"
#include "charts/state.h"
#include "core/menus.h"
#include "core/selection.h"
#include "core/slots.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "records/databases.h"
#include "records/demo_data.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "solvers/state.h"
#include "support/message_boxes.h"

namespace apptest {

// Read whole at once: the sweeps read every data file after each of
// thousands of runs.
inline std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    return bytes;
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Enter typed before a command that waits for it (the Russian export's
// motor list waits at the end of each page): the frame keeps the keys typed
// while no wait runs, and each wait takes one of them at once, so no thread
// has to watch for the waits and press in time.
class EnterTypedAhead {
public:
    static constexpr int kKeys = 32;   // as many as the frame keeps

    EnterTypedAhead()
    {
        for (int k = 0; k < kKeys; ++k)
            platform::PostKey('\r');
    }
    ~EnterTypedAhead() { platform::CancelWaits(); }   // drops what is left
    EnterTypedAhead(const EnterTypedAhead&) = delete;
    EnterTypedAhead& operator=(const EnterTypedAhead&) = delete;

    // How many the waits took; the rest are taken back.
    int Taken()
    {
        int left = 0;
        while (platform::KeyWaiting()) {
            EXPECT_EQ(platform::WaitForKey(), '\r');
            ++left;
        }
        return kKeys - left;
    }
};

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = std::filesystem::current_path();
        folder_ = std::filesystem::temp_directory_path() /
                  ("boat_app_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        platform::CloseFrame();
        core::Slots.ShowSelection = app::ShowSelectionNow;
        core::Slots.UpdateMenus = app::UpdateMenusNow;
        platform::OpenChildWindow(core::MainUnit, "...");
    }
    void TearDown() override
    {
        platform::CloseFrame();
        platform::CloseAllUnits();
        // A start-up run by the test holds the folder: given up while the
        // folder is still there.
        platform::UnlockWorkingFolder();
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(folder_);
    }
    // The data state of a fresh start, for a test that starts the program
    // again within itself.
    static void ResetAll()
    {
        core::ResetCoreState();
        charts::ResetChartsState();
        records::ResetRecordsState();
        solvers::ResetSolversState();
        app::ResetMenuState();
    }
    std::filesystem::path Folder() const { return folder_; }

    // The demo tables of the source tree (beside tests/).
    static std::string DemoSourceFolder()
    {
        return (std::filesystem::path(BOAT_TEST_DATA_DIR).parent_path().parent_path() / "demo").string();
    }

    // The demo databases in the working folder, opened as at start-up.
    void OpenDemoData()
    {
        std::string error;
        ASSERT_TRUE(records::WriteDemoData(DemoSourceFolder(), folder_.string(), error))
            << error;
        core::ResolveFolderPaths();
        records::OpenHullBase();
        ASSERT_TRUE(core::OkFlag);
        records::OpenMotorBase();
        ASSERT_TRUE(core::OkFlag);
        records::OpenPropBase();
        ASSERT_TRUE(core::OkFlag);
        boxes.clear();
    }

    // The project files of the demo data.
    static constexpr const char* kRunaboutProject = "Riveted aluminium runabout 4,5_Norvik 40 2T.vad";
    static constexpr const char* kDeepVProject = "Deep-V cruiser 7,0_2xYamaha F150 XB.vad";

    // The demo databases and projects written, then the project file opened
    // through the Open dialog in the language (1 Russian, 2 English), in a
    // fresh frame with the menus and slots as at start-up.  The caller checks
    // what it needs of the opened project.
    void OpenDemoProjectInFrame(const std::string& projectFile, int language)
    {
        platform::CloseAllUnits();   // the databases of the case before
        OpenDemoData();
        std::string error;
        ASSERT_TRUE(app::WriteDemoProjects(Folder().string(), error)) << error;
        platform::CloseAllUnits();
        ResetAll();
        OpenDemoData();
        core::SetLanguage(language);
        platform::DialogScript open;
        open.Set(1045, projectFile).Click(1);
        platform::PushDialogScript(language == 2 ? 166 : 109, open);
        app::OpenProject(false);
        ASSERT_TRUE(core::ProjectOpen);

        platform::CloseFrame();
        platform::StartFrame("Zavrion");
        platform::OpenChildWindow(core::MainUnit, "...");
        platform::SetActiveWindow(core::MainUnit);
        app::ResetMenuState();
        app::BuildMenuBar();
        app::ConnectSlots();
        core::StartupFinished = true;
        core::UpdateMenus();
        boxes.clear();
    }

    // Tests > Open Database on the open project, with the tests editor that
    // follows it closed at once (its template in the language): the tests
    // database as the Tests commands find it, every list filter off.
    void OpenTestsDatabaseInFrame(int language)
    {
        records::TestListFilter = records::TestListFilterSettings{};
        platform::DialogScript cancel;
        cancel.Click(2);
        auto run = platform::PushDialogScript(
            language == 2 ? seatrials::kSelectTestDialogEn : seatrials::kSelectTestDialogRu, cancel);
        records::OpenTestDatabase(false);
        ASSERT_TRUE(core::OkFlag);
        EXPECT_TRUE(run->ran);
    }

    // The demo runabout opened in the language, then its trial 16 (the
    // runabout with prop 2 at 240 kg) loaded through Tests > Select/Edit: the
    // project of that trial, prop 2 selected, and a test chosen for the
    // Payload Series.  The boxes of the loading are answered as the caller
    // has set them.
    void OpenRunaboutTrial16(int language)
    {
        constexpr int kTestsMenu = 6, kSelectEdit = 3, kTestList = 1060;
        OpenDemoProjectInFrame(kRunaboutProject, language);
        records::TestDbName = records::kTestDbFile;
        records::TestDbPath = core::FolderPaths.Test + records::kTestDbFile;
        records::TestListFilter = records::TestListFilterSettings{};
        core::UpdateMenus();
        platform::DialogScript load;
        load.Step([](platform::Dialog& d) {
                for (std::size_t k = 0; k < seatrials::ShownTests.size(); ++k)
                    if (seatrials::ShownTest(static_cast<int>(k) + 1)->I == 16)
                        d.SetInt(kTestList, static_cast<int>(k) + 1);
            })
            .Click(1);
        auto run = platform::PushDialogScript(
            language == 2 ? seatrials::kSelectTestDialogEn : seatrials::kSelectTestDialogRu, load);
        ASSERT_TRUE(platform::ChooseMenuItem(kTestsMenu, kSelectEdit));
        ASSERT_TRUE(run->ran);
        ASSERT_EQ(records::PropCount, 1);
        ASSERT_EQ(records::SelectedProp, 1);
        ASSERT_EQ(records::ProjectProps[0].Key, 2);
        ASSERT_NE(core::SelectedTestIndex, 0);
        boxes.clear();
    }

    // Scripts that accept the dialogs Calc > Drag and Calc > Working Points
    // show before they run: drive layout, options, additional parameters.
    static void AcceptRunDialogs(int language)
    {
        platform::DialogScript accept;
        accept.Click(1011).Click(1);
        platform::DialogScript ok;
        ok.Click(1);
        platform::PushDialogScript(language == 2 ? 223 : 224, accept);
        platform::PushDialogScript(language == 2 ? 167 : 111, accept);
        platform::PushDialogScript(language == 2 ? 206 : 205, ok);
    }

    // The bytes of every file of the data folders, by path: a command's
    // files before and after it, compared whole.
    using Files = std::map<std::string, std::string>;
    Files DataFiles() const
    {
        Files files;
        for (const char* folder : {"Hulls", "Motors", "Props", "Test"})
            for (const auto& entry : std::filesystem::directory_iterator(Folder() / folder))
                files[entry.path().string()] = ReadFileBytes(entry.path());
        return files;
    }
    bool AnyBoxWithText(const std::string& text) const
    {
        for (const auto& b : boxes)
            if (b.text.find(text) != std::string::npos) return true;
        return false;
    }
    // The boxes of a refused allocation.
    int MemoryBoxes() const
    {
        int count = 0;
        for (const auto& b : boxes)
            if (b.text.find("not enough memory") != std::string::npos) ++count;
        return count;
    }

    testsupport::MessageBoxRecorder boxRecorder;
    std::vector<platform::MessageBoxRequest>& boxes = boxRecorder.boxes;
    std::deque<platform::MsgAnswer>& answers = boxRecorder.answers;

private:
    std::filesystem::path saved_;
    std::filesystem::path folder_;
    static inline int counter_ = 0;
};

}  // namespace apptest
