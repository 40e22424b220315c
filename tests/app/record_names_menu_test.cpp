// Names through the menus on the demo data: Hull > Save after Save As and
// after the Type field was cleared keeps a named record, in the database and
// in the backup of its next opening; Project > Save As writes no file that
// Project > Open could not open, and Open says truly why it refuses a name.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/demo_projects.h"
#include "app/menus.h"
#include "app/project_commands.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"

namespace {

constexpr int kHullMenu = 2;
constexpr int kDataSlot = 2;
constexpr int kSaveSlot = 3;
constexpr int kSaveAsSlot = 4;
constexpr int kProtectionSlot = 6;

class RecordNamesMenuTest : public apptest::AppFixture {
protected:
    // The names of the hull records of the database file or its backup.
    std::vector<std::string> HullNames(const char* file) const
    {
        const std::string bytes = apptest::ReadFileBytes(Folder() / "Hulls" / file);
        std::vector<std::string> names;
        for (std::size_t at = 0; at + records::kHullRecordLength <= bytes.size(); at += records::kHullRecordLength) {
            records::HullBytes image;
            std::copy(bytes.begin() + static_cast<long>(at),
                      bytes.begin() + static_cast<long>(at + records::kHullRecordLength), image.begin());
            records::HullRecord hull;
            records::HullSpecsData specs;
            records::UnpackHull(image, hull, specs);
            if (!hull.Deleted)
                names.push_back(hull.Name.Utf8());
        }
        return names;
    }
    // Hull > Data with the Type field set to the text, accepted.
    void HullData(const std::string& type, int language)
    {
        platform::DialogScript accept;
        accept.Set(1010, type).Click(1011).Click(1);
        auto run = platform::PushDialogScript(language == 2 ? 274 : 273, accept);
        ASSERT_TRUE(platform::ChooseMenuItem(kHullMenu, kDataSlot));
        ASSERT_TRUE(run->ran);
        ASSERT_EQ(run->exitCode, 1);
    }
    std::set<std::string> ProjectFiles() const
    {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(Folder() / "Projects"))
            files.insert(entry.path().filename().string());
        return files;
    }
};

// Hull > Data names a copy, Save As stores it (and blanks the typed name, so
// Save As greys), Save stores the next edit: the copy keeps its name, with
// no question.  A Type field cleared in Hull Data is no rename either.
TEST_F(RecordNamesMenuTest, HullSaveKeepsTheNameOfTheRecord)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language == 2 ? "English" : "Russian");
        OpenDemoProjectInFrame(kRunaboutProject, language);
        ASSERT_TRUE(core::ProjectOpen);
        if (records::CurrentHull.Protected) {
            ASSERT_TRUE(platform::ChooseMenuItem(kHullMenu, kProtectionSlot));
        }
        ASSERT_FALSE(records::CurrentHull.Protected);
        // "No" to any question: the user does not want a new record.
        boxRecorder.fallback = [](const platform::MessageBoxRequest&) { return platform::MsgAnswer::No; };

        HullData("Runabout copy", language);
        answers = {platform::MsgAnswer::Yes};
        ASSERT_TRUE(platform::ChooseMenuItem(kHullMenu, kSaveAsSlot));
        ASSERT_EQ(records::CurrentHull.Key, 5);
        EXPECT_FALSE(platform::GetMenuItemState(kHullMenu, kSaveAsSlot).enabled);

        boxes.clear();
        ASSERT_TRUE(platform::ChooseMenuItem(kHullMenu, kSaveSlot));
        EXPECT_TRUE(boxes.empty());
        const std::vector<std::string> names = {"Riveted aluminium runabout 4.5", "Fibreglass bowrider 5.3",
                                                "Welded aluminium cuddy 6.0", "Deep-V cruiser 7.0",
                                                "Runabout copy"};
        EXPECT_EQ(HullNames("AllHulls.hub"), names);

        HullData("", language);
        boxes.clear();
        ASSERT_TRUE(platform::ChooseMenuItem(kHullMenu, kSaveSlot));
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(HullNames("AllHulls.hub"), names);
        records::OpenHullBase();
        EXPECT_EQ(HullNames("AllHulls.bak"), names);
        platform::ClearDialogScripts();
    }
}

// Names whose file Open would not open are refused with the reason, and the
// dialog comes again; no file is written and the project keeps its name.
TEST_F(RecordNamesMenuTest, ProjectSaveAsRefusesANameThatOpenWouldRefuse)
{
    OpenDemoData();
    std::string error;
    ASSERT_TRUE(app::WriteDemoProjects(Folder().string(), error)) << error;
    ResetAll();
    OpenDemoData();
    core::Language = 2;
    platform::DialogScript open;
    open.Set(1045, kDeepVProject).Click(1);
    platform::PushDialogScript(166, open);
    app::OpenProject(false);
    ASSERT_TRUE(core::ProjectOpen);
    const std::string name = core::ProjectName;
    const std::set<std::string> files = ProjectFiles();

    struct Case {
        const char* typed;
        const char* reason;
    };
    const Case cases[] = {
        {" .vad", "The project name must not be blank."},
        {".", "The project name must not contain \"..\" or end with a point."},
        {"Boat..vad", "The project name must not contain \"..\" or end with a point."},
        {"Boat..copy.vad", "The project name must not contain \"..\" or end with a point."},
        {" Boat", "The project name must not begin with a blank."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        platform::DialogScript typed;
        typed.Set(1044, c.typed).Click(1);
        platform::DialogScript cancel;
        cancel.Click(2);
        auto first = platform::PushDialogScript(172, typed);
        auto again = platform::PushDialogScript(172, cancel);
        app::SaveProjectAsCommand(false);
        EXPECT_TRUE(first->ran);
        EXPECT_TRUE(again->ran);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.reason);
        EXPECT_EQ(boxes[0].caption, "Input Error");
        EXPECT_EQ(ProjectFiles(), files);
        EXPECT_EQ(core::ProjectName, name);
        platform::ClearDialogScripts();
    }

    // What Save As takes, Open opens: ".vad" typed is the name ".vad".
    for (const std::string typed : {".vad", "Boat copy"}) {
        SCOPED_TRACE(typed);
        boxes.clear();
        platform::DialogScript save;
        save.Set(1044, typed).Click(1);
        platform::PushDialogScript(172, save);
        app::SaveProjectAsCommand(false);
        EXPECT_TRUE(boxes.empty());
        const std::string file = typed == ".vad" ? ".vad.vad" : "Boat copy.vad";
        ASSERT_TRUE(ProjectFiles().count(file));
        platform::DialogScript reopen;
        reopen.Set(1045, file).Click(1);
        platform::PushDialogScript(166, reopen);
        app::OpenProject(false);
        EXPECT_TRUE(core::ProjectOpen);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(core::ProjectName, typed);
    }
}

// A file "..vad" (not written by Save As, but it may be there) holds no
// forbidden character: Open refuses it for its "..", and says so.
TEST_F(RecordNamesMenuTest, OpenSaysWhyItRefusesTwoPoints)
{
    std::filesystem::create_directories(Folder() / "Projects");
    core::ResolveFolderPaths();
    apptest::WriteFileBytes(Folder() / "Projects" / "..vad", "x");
    core::Language = 2;
    platform::DialogScript open;
    open.Set(1045, "..vad").Click(1).Click(2);
    platform::PushDialogScript(166, open);
    app::OpenProject(false);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File name must not contain \"..\"");
    EXPECT_EQ(boxes[0].caption, "Input Error");
}

}  // namespace
