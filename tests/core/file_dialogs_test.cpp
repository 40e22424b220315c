/*
 * Drives the open and save-as dialogs against real files in a scratch folder, and checks file-name
 * cleaning and help addresses as plain string results. A dialog test first queues a script of
 * clicks and edits under a template number, then makes the call that opens the dialog and consumes
 * the script. Results come back through the return value, the chosen name, core::OkFlag and the
 * recorded message boxes. core::Language is shared state that selects both the template and the
 * wording, so it is set before each dialog call.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/file_dialogs.h"
#include "core/help.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/msgbox.h"
#include "support/message_boxes.h"

namespace {

class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's folder; the
        // removal that follows clears leftovers of an earlier process with the same id.
        folder_ = std::filesystem::temp_directory_path() / ("boat_dialogs_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder_);
    }
    // The trailing slash matters: callers append file names directly, and the empty-folder message
    // quotes the path with it.
    std::string Folder() const { return folder_.string() + "/"; }
    void Touch(const std::string& name, int ageSeconds)
    {
        std::ofstream(folder_ / name) << name;
        // Set after the temporary stream above has closed, so the write cannot replace this time.
        // A larger age means an older file.
        std::filesystem::last_write_time(folder_ / name,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    }
    testsupport::MessageBoxRecorder boxRecorder;
    // Bound to the recorder's own vector, so it must stay declared after boxRecorder.
    std::vector<platform::MessageBoxRequest>& boxes = boxRecorder.boxes;

private:
    std::filesystem::path folder_;
};

TEST_F(FileDialogsTest, OpenOnAnEmptyFolderOnlyReports)
{
    core::Language = 2;
    std::string chosen;
    EXPECT_FALSE(core::OpenProjectDialog(Folder(), ".vad", ".vad", chosen));
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No .vad files in " + Folder() + " folder");
    EXPECT_EQ(boxes[0].caption, "Error");
    // No script was queued, so an empty list here shows that no dialog was opened at all.
    EXPECT_TRUE(platform::UnansweredDialogs().empty());
}

TEST_F(FileDialogsTest, OpenListsSortsByDateAndCutsTheExtension)
{
    // The ages make date order differ from name order: by name a, b.old, c; newest first b.old (10
    // s), c (50 s), a (100 s). The newest file, other.txt, must not be listed.
    Touch("a.vad", 100);
    Touch("b.old.vad", 10);
    Touch("c.vad", 50);
    Touch("other.txt", 0);
    core::Language = 1;
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(d.Int(1045, platform::DlgNumItems), 3);
         EXPECT_EQ(d.Text(1045, 1), "a.vad");
         EXPECT_EQ(d.Text(1045), ".vad");
     })
        .Click(1)   // ".vad" alone: stays open
        .Click(1093)
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Text(1045, 1), "b.old.vad");
            EXPECT_EQ(d.Text(1045, 3), "a.vad");
            EXPECT_EQ(d.Text(1045), ".vad");
        })
        .Click(1093)
        .Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1045, 1), "a.vad"); })
        .Set(1045, "b.old.vad")
        .Click(1);
    auto run = platform::PushDialogScript(109, s);
    std::string chosen;
    EXPECT_TRUE(core::OpenProjectDialog(Folder(), ".vad", ".vad", chosen));
    EXPECT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_EQ(chosen, "b.old");
    EXPECT_TRUE(core::OkFlag);
}

// The list holds at most 32767 names; the Open dialog says how many files
// it left out (none below the limit), and a typed name still opens one.
TEST_F(FileDialogsTest, OpenSaysHowManyFilesTheListLeavesOut)
{
    const int limit = 32767;
    // Creates 32770 files. Zero padding to five digits makes name order equal number order, so the
    // last listed entry is p32767.vad and three are left out.
    for (int k = 1; k <= limit + 3; ++k) {
        std::string digits = std::to_string(k);
        std::ofstream(Folder() + "p" + std::string(5 - digits.size(), '0') + digits + ".vad");
    }
    for (const int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::Language = language;
        // Each language must raise exactly one box, so the previous pass's box is dropped.
        boxes.clear();
        platform::DialogScript s;
        s.Step([&](platform::Dialog& d) {
             EXPECT_EQ(d.Int(1045, platform::DlgNumItems), limit);
             EXPECT_EQ(d.Text(1045, limit), "p32767.vad");
         })
            .Set(1045, "p32770.vad")
            .Click(1);
        auto run = platform::PushDialogScript(language == 2 ? 166 : 109, s);
        std::string chosen;
        EXPECT_TRUE(core::OpenProjectDialog(Folder(), ".vad", ".vad", chosen));
        EXPECT_TRUE(run->ran);
        EXPECT_EQ(chosen, "p32770");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  language == 2 ? "The list shows 32767 files; 3 more files of the folder are not listed. Type the "
                                  "name of one of them to open it."
                                : "В списке 32767 файлов; ещё 3 файлов папки в список не вошли. Чтобы открыть один из "
                                  "них, введите его имя.");
    }
    // At the limit: every file is listed, without a word.
    for (int k = limit + 1; k <= limit + 3; ++k) std::filesystem::remove(Folder() + "p" + std::to_string(k) + ".vad");
    boxes.clear();
    platform::DialogScript s;
    s.Click(2);
    auto run = platform::PushDialogScript(166, s);
    core::Language = 2;
    std::string chosen;
    EXPECT_FALSE(core::OpenProjectDialog(Folder(), ".vad", ".vad", chosen));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FileDialogsTest, SaveAsRefusesForbiddenCharactersAndCutsTheExtension)
{
    core::Language = 2;
    // Only the part from the last point is cut, whatever the extension: "x.y.z" gives "x.y". A
    // name that would become empty, ".vad", is kept whole.
    const std::vector<std::pair<std::string, std::string>> cases = {{"name.txt", "name"}, {".vad", ".vad"}, {"x.y.z", "x.y"}};
    for (const auto& [typed, expected] : cases) {
        platform::DialogScript s;
        s.Set(1044, typed).Click(1);
        platform::PushDialogScript(172, s);
        std::string chosen;
        EXPECT_TRUE(core::SaveAsDialog(Folder(), ".vad", "proposed", chosen)) << typed;
        EXPECT_EQ(chosen, expected);
    }
    platform::DialogScript refused;
    // The refused name leaves the dialog open, so a second click, on 2, is needed to end it
    // without a choice.
    refused.Set(1044, "a:b").Click(1).Click(2);
    platform::PushDialogScript(172, refused);
    std::string chosen;
    EXPECT_FALSE(core::SaveAsDialog(Folder(), ".vad", "proposed", chosen));
    // One box in total also shows that the three accepted names raised none.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "File name must not contain characters \\ / : * ? < > |");
    EXPECT_EQ(boxes[0].caption, "Input Error");
}

TEST(SanitizeFileName, ForbiddenCharactersAndPoints)
{
    // A forbidden character becomes a blank, while a point becomes a comma.
    EXPECT_EQ(core::SanitizeFileName("My:Boat.old"), "My Boat,old");
    EXPECT_EQ(core::SanitizeFileName(""), "");
    EXPECT_EQ(core::SanitizeFileName("a\\b/c*d?e<f>g|h"), "a b c d e f g h");
    // Long names are cut to 128 characters.
    EXPECT_EQ(core::SanitizeFileName(std::string(200, 'x')).size(), 128u);
}

TEST(HelpAddress, LanguageAndTopic)
{
    core::FolderPaths.Help = "/w/Help/";
    core::Language = 2;
    // An empty topic gives the bare file address, with no "::" part.
    EXPECT_EQ(core::HelpAddress(""), "mk:@MSITStore:/w/Help/ZIZude_veve_help_en.chm");
    // Trailing blanks of the topic are dropped, and the language's HTML folder is put in front of
    // it.
    EXPECT_EQ(core::HelpAddress("/Dialog/calc.htm#01   "),
              "mk:@MSITStore:/w/Help/ZIZude_veve_help_en.chm::/HTML_en/Dialog/calc.htm#01");
    core::Language = 1;
    EXPECT_EQ(core::HelpAddress("/menu/graph.htm#05"),
              "mk:@MSITStore:/w/Help/ZIZude_veve_help_ru.chm::/HTML_ru/menu/graph.htm#05");
}

}  // namespace
