// Texts typed or pasted into the fields a record or a project keeps, through
// the real dialogs on the demo data: each is kept as typed (composed) or
// refused with one message that names what cannot be stored; a name of
// invisible characters only is blank.  Project names are cut at characters,
// a project Save As wrote opens from the Open list, and Save writes the file
// Save As wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "app/app_fixture.h"
#include "app/project_commands.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "records/databases.h"
#include "records/testdb_commands.h"
#include "records/state.h"
#include "solvers/state.h"
#include "support/typed_text_rows.h"

namespace {

constexpr int kHullMenu = 2;
constexpr int kMotorMenu = 3;
constexpr int kPropMenu = 4;
constexpr int kDataSlot = 2;
constexpr int kPropDataSlot = 5;
constexpr int kSaveAsSlot = 4;

using Row = testsupport::TypedTextRow;
const auto& kRows = testsupport::kTypedTextRows;

std::string Refusal(const char* named)
{
    return testsupport::TypedTextRefusal(named);
}

class TypedTextsMenuTest : public apptest::AppFixture {
protected:
    void OpenDeepV()
    {
        OpenDemoProjectInFrame(kDeepVProject, 2);
        ASSERT_TRUE(core::ProjectOpen);
        // The motor dialog's curve warning, when it comes: Ignore.
        boxRecorder.fallback = [](const platform::MessageBoxRequest&) { return platform::MsgAnswer::Ignore; };
    }
    // The dialog of the template run by the menu item with the text typed
    // into the field, then the buttons; a refusal keeps the dialog open and
    // the script then closes it.
    void RunDialog(int menu, int slot, int templateId, const std::function<void(platform::DialogScript&)>& fill)
    {
        platform::DialogScript script;
        fill(script);
        auto run = platform::PushDialogScript(templateId, script);
        ASSERT_TRUE(platform::ChooseMenuItem(menu, slot));
        EXPECT_TRUE(run->ran);
        platform::ClearDialogScripts();
    }
    // Each row through one field: kept() tells what the program keeps.
    void ExpectRows(const std::function<void(const std::string&)>& type, const std::function<std::string()>& kept,
                    bool blankIsKept = true)
    {
        for (const Row& row : kRows) {
            SCOPED_TRACE(row.what);
            if (!blankIsKept && row.kept != nullptr && *row.kept == '\0')
                continue;
            const std::string before = kept();
            boxes.clear();
            type(row.typed);
            if (row.kept == nullptr) {
                ASSERT_EQ(boxes.size(), 1u);
                EXPECT_EQ(boxes[0].text, Refusal(row.named));
                EXPECT_EQ(boxes[0].caption, "Input Error");
                EXPECT_EQ(kept(), before);
            } else {
                EXPECT_TRUE(boxes.empty()) << boxes[0].text;
                EXPECT_EQ(kept(), row.kept);
            }
        }
    }
    std::set<std::string> ProjectFiles() const
    {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(Folder() / "Projects"))
            files.insert(entry.path().filename().string());
        return files;
    }
    // Project > Save As with the name typed; a name refused brings the
    // dialog again, which is cancelled.
    void SaveProjectAs(const std::string& typed)
    {
        platform::DialogScript save;
        save.Set(1044, typed).Click(1);
        platform::DialogScript cancel;
        cancel.Click(2);
        platform::PushDialogScript(172, save);
        platform::PushDialogScript(172, cancel);
        app::SaveProjectAsCommand(false);
        platform::ClearDialogScripts();
    }
};

TEST_F(TypedTextsMenuTest, HullNameIsKeptAsTypedOrRefused)
{
    OpenDeepV();
    ExpectRows(
        [&](const std::string& typed) {
            RunDialog(kHullMenu, kDataSlot, 274, [&](platform::DialogScript& s) { s.Set(1010, typed).Click(1011).Click(1); });
        },
        [] { return core::EditedHullName; });
}

TEST_F(TypedTextsMenuTest, MotorNameAndDescriptionAreKeptAsTypedOrRefused)
{
    OpenDeepV();
    ExpectRows(
        [&](const std::string& typed) {
            RunDialog(kMotorMenu, kDataSlot, 165, [&](platform::DialogScript& s) { s.Set(1010, typed).Click(1); });
        },
        [] { return core::EditedMotorName; });
    ExpectRows(
        [&](const std::string& typed) {
            RunDialog(kMotorMenu, kDataSlot, 165, [&](platform::DialogScript& s) { s.Set(1099, typed).Click(1); });
        },
        [] { return records::CurrentMotor.Description.Utf8(); });
}

TEST_F(TypedTextsMenuTest, PropNameAndTheRenameOfAllPropsAreKeptAsTypedOrRefused)
{
    OpenDeepV();
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag);
    ASSERT_GE(records::PropCount, 2);
    records::SelectedProp = 1;
    core::UpdateMenus();
    const std::string own = records::ProjectProps[0].Name.Utf8();
    ExpectRows(
        [&](const std::string& typed) {
            RunDialog(kPropMenu, kPropDataSlot, 168, [&](platform::DialogScript& s) { s.Set(1010, typed).Click(1); });
        },
        [] { return core::EditedPropName; });

    // The rename of all props: the second prop's whole name replaced by the
    // text typed (a blank replacement is a rule of its own).
    ExpectRows(
        [&](const std::string& typed) {
            answers = {platform::MsgAnswer::Yes};
            const std::string from = records::ProjectProps[1].Name.Utf8();
            RunDialog(kPropMenu, kPropDataSlot, 168, [&](platform::DialogScript& s) {
                s.Set(1010, own).Check(1490).Set(1509, from).Set(1510, typed).Click(1);
            });
            // The question of the rename itself is no refusal.
            std::erase_if(boxes, [](const platform::MessageBoxRequest& b) {
                return b.text.rfind("Change names of all props", 0) == 0;
            });
        },
        [] { return records::ProjectProps[1].Name.Utf8(); }, false);
}

// The project name: the settings file keeps it in code page 1251, so what it
// cannot hold is refused at Save As; a blank name is refused as before.
TEST_F(TypedTextsMenuTest, ProjectNameIsKeptAsTypedOrRefused)
{
    OpenDeepV();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        const std::set<std::string> files = ProjectFiles();
        boxes.clear();
        SaveProjectAs(row.typed);
        if (row.kept != nullptr && *row.kept != '\0') {
            EXPECT_TRUE(boxes.empty()) << boxes[0].text;
            EXPECT_EQ(core::ProjectName, row.kept);
            EXPECT_TRUE(ProjectFiles().count(std::string(row.kept) + ".vad"));
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, row.kept == nullptr ? Refusal(row.named) : "The project name must not be blank.");
        EXPECT_EQ(ProjectFiles(), files);
    }
}

// The composed and the decomposed spelling are one name: the second is a
// duplicate.
TEST_F(TypedTextsMenuTest, DecomposedNameClashesWithTheComposedOne)
{
    OpenDeepV();
    if (records::CurrentHull.Protected) {
        ASSERT_TRUE(platform::ChooseMenuItem(kHullMenu, 6));
    }
    const auto nameAndSaveAs = [&](const std::string& name) {
        RunDialog(kHullMenu, kDataSlot, 274, [&](platform::DialogScript& s) { s.Set(1010, name).Click(1011).Click(1); });
        answers = {platform::MsgAnswer::Yes};
        boxes.clear();
        ASSERT_TRUE(platform::ChooseMenuItem(kHullMenu, kSaveAsSlot));
    };
    nameAndSaveAs("Чайка ёлка");
    const std::size_t hulls = records::HullList.Keys.size();
    nameAndSaveAs("Чаи\u0306ка е\u0308лка");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Please give unique name. ");
    EXPECT_EQ(records::HullList.Keys.size(), hulls);
}

// A project name that reads as the name of a project file already there (a
// no-break space for a blank, a soft hyphen more) is that name: Save As asks
// to replace that file; No writes nothing, Yes replaces it and the project
// takes its name.
TEST_F(TypedTextsMenuTest, ProjectNameThatReadsAsAnotherFilesNameIsThatName)
{
    OpenDeepV();
    SaveProjectAs("Катер 5");
    const std::set<std::string> files = ProjectFiles();
    ASSERT_TRUE(files.count("Катер 5.vad"));
    for (const char* typed : {"Катер\u00A05", "Кат\u00ADер 5"}) {
        SCOPED_TRACE(typed);
        boxes.clear();
        answers = {platform::MsgAnswer::No};
        SaveProjectAs(typed);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "File with this name exists. Replace?");
        EXPECT_EQ(boxes[0].caption, "Катер 5 ");
        EXPECT_EQ(ProjectFiles(), files);
    }
    boxes.clear();
    answers = {platform::MsgAnswer::Yes};
    SaveProjectAs("Катер\u00A05");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(ProjectFiles(), files);
    EXPECT_EQ(core::ProjectName, "Катер 5");
}

// A project name of Russian letters is cut at letters: Save As writes it,
// and the Open list shows it whole and opens it.
TEST_F(TypedTextsMenuTest, LongRussianProjectNameOpensFromTheList)
{
    OpenDeepV();
    std::string name;
    for (int i = 0; i < 70; ++i)
        name += "Ж";
    SaveProjectAs(name);
    ASSERT_TRUE(ProjectFiles().count(name + ".vad"));
    platform::DialogScript open;
    open.Pick(1045, name + ".vad").Click(1);
    auto run = platform::PushDialogScript(166, open);
    app::OpenProject(false);
    EXPECT_TRUE(run->errors.empty()) << run->errors.front();
    EXPECT_TRUE(core::ProjectOpen);
    EXPECT_EQ(core::ProjectName, name);
}

// A file whose name is longer than a list line (put there by hand) shows
// cut, and its cut line opens it.
TEST_F(TypedTextsMenuTest, CutListLineOpensItsFile)
{
    OpenDeepV();
    const std::string own = core::ProjectName;
    const std::string longName(140, 'b');
    std::filesystem::copy_file(Folder() / "Projects" / (own + ".vad"), Folder() / "Projects" / (longName + ".vad"));
    platform::DialogScript open;
    open.Pick(1045, std::string(128, 'b')).Click(1);
    auto run = platform::PushDialogScript(166, open);
    app::OpenProject(false);
    EXPECT_TRUE(run->errors.empty()) << run->errors.front();
    EXPECT_TRUE(core::ProjectOpen);
    EXPECT_EQ(core::ProjectName, std::string(128, 'b'));
}

// Save As keeps 128 characters of a longer name, and the file it writes is
// the one the next Save writes.
TEST_F(TypedTextsMenuTest, SaveWritesTheFileSaveAsWrote)
{
    OpenDeepV();
    const std::set<std::string> before = ProjectFiles();
    SaveProjectAs(std::string(130, 'a'));
    std::set<std::string> expected = before;
    expected.insert(std::string(128, 'a') + ".vad");
    EXPECT_EQ(ProjectFiles(), expected);
    EXPECT_EQ(core::ProjectName, std::string(128, 'a'));
    core::ProjectSaved = false;
    answers = {platform::MsgAnswer::Yes};
    app::SaveProjectCommand(false);
    EXPECT_EQ(ProjectFiles(), expected);
}

// A Russian name over the file system's 255 bytes with ".vad" is refused with
// the reason, and the dialog comes again; nothing is written.
TEST_F(TypedTextsMenuTest, ProjectNameOverTheFileNameLimitSaysWhy)
{
    OpenDeepV();
    for (int language : {2, 1}) {
        core::SetLanguage(language);
        const std::set<std::string> before = ProjectFiles();
        std::string name;
        for (int i = 0; i < 126; ++i)
            name += "Ж";
        boxes.clear();
        platform::DialogScript save;
        save.Set(1044, name).Click(1);
        platform::DialogScript cancel;
        cancel.Click(2);
        auto first = platform::PushDialogScript(language == 2 ? 172 : 110, save);
        auto again = platform::PushDialogScript(language == 2 ? 172 : 110, cancel);
        app::SaveProjectAsCommand(false);
        platform::ClearDialogScripts();
        EXPECT_TRUE(again->ran);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  language == 2 ? "The project name is too long for a file name: with the extension .vad it must take at "
                                  "most 255 bytes (a Russian letter takes two). Please shorten the name."
                                : "Имя проекта слишком длинное для имени файла: с расширением .vad оно должно занимать не "
                                  "больше 255 байт (русская буква занимает два). Сократите имя.");
        EXPECT_EQ(ProjectFiles(), before);
    }
}

}  // namespace
