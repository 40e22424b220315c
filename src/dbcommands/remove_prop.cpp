#include "dbcommands/remove_prop.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "core/bitext.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/selection.h"
#include "core/state.h"
#include "core/status.h"
#include "dbcommands/picker_texts.h"
#include "dbcommands/record_commands.h"
#include "dbcommands/select_prop_dialog.h"
#include "dbcommands/state.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "records/database_reopen.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"

namespace dbcommands {

bool RemoveFromDatabase = false;
records::PropRecord ReplacementProp;

namespace {

constexpr int kPropLines = 1060;
constexpr int kDatabaseBox = 1093;
constexpr int kRemoveAll = 1486;

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

// Set once the command is about to write a file: the tests moved to the
// replacement, or the prop's record marked deleted.
bool writingFiles = false;

// Position (1-based) of the first project prop whose name equals a list line
// (trailing blanks ignored, case significant); 0 when none does.
int FindProjectPropByName(const std::string& utf8)
{
    records::Name64 name;
    name.SetUtf8(utf8);
    for (int i = 1; i <= records::PropCount; ++i)
        if (records::ProjectProps[static_cast<std::size_t>(i - 1)].Name.View() == name.View()) return i;
    return 0;
}

int FindProjectPropByKey(std::int32_t key)
{
    for (int i = 1; i <= records::PropCount; ++i)
        if (records::ProjectProps[static_cast<std::size_t>(i - 1)].Key == key) return i;
    return 0;
}

void ChooseSelected(platform::Dialog& dialog)
{
    const int n = dialog.Int(kPropLines, platform::DlgNumItems);
    std::vector<std::int32_t> chosen(static_cast<std::size_t>(std::max(n, 1)), 0);
    if (n < 2) {
        // The only prop goes whether or not its line is selected.
        chosen[0] = records::PropCount >= 1 ? records::ProjectProps[0].Key : 0;
    } else {
        for (int k = 1; k <= n; ++k) {
            const int line = dialog.Int(kPropLines, k);
            if (line == 0) break;
            const int prop = FindProjectPropByName(dialog.Text(kPropLines, line));
            if (prop == 0) return;   // a line that names no prop: the dialog stays open
            chosen[static_cast<std::size_t>(k - 1)] = records::ProjectProps[static_cast<std::size_t>(prop - 1)].Key;
        }
    }
    ChosenProps = chosen;
    ChosenPropCount = static_cast<int>(std::count_if(chosen.begin(), chosen.end(), [](std::int32_t k) { return k > 0; }));
    RemoveFromDatabase = dialog.Logical(kDatabaseBox);
    core::OkFlag = true;
    dialog.Exit(1);
}

void ChooseAll(platform::Dialog& dialog)
{
    ChosenProps.clear();
    for (int i = 0; i < records::PropCount; ++i) ChosenProps.push_back(records::ProjectProps[static_cast<std::size_t>(i)].Key);
    ChosenPropCount = static_cast<int>(ChosenProps.size());
    RemoveFromDatabase = dialog.Logical(kDatabaseBox);
    core::OkFlag = true;
    dialog.Exit(1);
}

void ShowError(const core::BiText& message, const std::string& caption)
{
    platform::ShowMessageBox(std::string(core::Tr(message)), caption, MsgButtons::Ok, MsgIcon::Stop);
}

// A test that uses the prop being removed, as the search read it: its
// record number, the record and the bytes the file holds.
struct TestOfProp {
    int record = 0;
    records::TestRecord test;
    records::TestBytes stored{};
    bool storedKnown = false;
};

// The tests that use a prop (not deleted, its key), in record order,
// gathered in one pass that reads the file in pieces; they are kept, so the
// move to a replacement reads nothing again.  False when a record cannot be
// read (the reader has shown its box), or a test's prop record holds other
// bytes than the props were listed from (the prop list is stale; nothing is
// shown): the prop must not leave the database while a test it could not see
// may refer to it.
bool CollectTestsOfProp(std::int32_t key, std::vector<TestOfProp>& tests)
{
    core::LogPause pause;
    tests.clear();
    records::TestRecordReader reader(records::TestUnit, records::TestRecordCount);
    for (int n = 1; n <= records::TestRecordCount; ++n) {
        if (!reader.ReadOk(n)) return false;
        if (records::TestBuffer.Del || records::TestBuffer.PropKey != key) continue;
        TestOfProp found{.record = n, .test = records::TestBuffer};
        // The record just read: its bytes are at hand.
        found.storedKnown = records::RecordRewrite::LastTestRead(records::TestUnit, n, found.stored);
        tests.push_back(found);
    }
    return true;
}

// The replacement prop from the database picker, into ReplacementProp; the
// prop being removed is refused and the picker asked again.  False when the
// user cancelled.
bool PickReplacement(std::int32_t removedKey)
{
    for (;;) {
        SelectPropDialog();
        ReplacementProp = records::PropBuffer;
        if (!core::OkFlag) return false;
        if (ReplacementProp.Key != removedKey) return true;
        platform::ShowMessageBox(std::string(core::Tr("Замена должна отличаться от удаляемого винта",
                                                      "The replacement must be another prop")),
                                 ReplacementProp.Name.Utf8(), MsgButtons::Ok, MsgIcon::Exclamation);
    }
}

// Gives every listed test the replacement prop: its key, name and the sizes
// and kind that a test keeps of its prop.  False after a record that could
// not be written (its box has been shown).  The file is as the search read
// it, or the rewrite finds it changed underneath and writes nothing.
bool RewriteTests(const std::vector<TestOfProp>& tests)
{
    // Planned first, then written under one write-ahead note.
    records::RecordRewrite rewrite(records::TestUnit);
    core::LogPause pause;
    for (const TestOfProp& found : tests) {
        records::TestBuffer = found.test;
        records::CopyPropIntoTest(ReplacementProp, records::TestBuffer);
        const records::TestBytes bytes = records::PackTest(records::TestBuffer);
        rewrite.Plan(found.record, bytes.data(), found.storedKnown ? found.stored.data() : nullptr);
    }
    writingFiles = true;
    const bool written = rewrite.Write([](int n) {
        records::ReportTestWriteFailure(n);
        return false;
    });
    core::OkFlag = written;
    return written && (tests.empty() || records::SyncRecords(records::TestUnit));
}

// What the test steps before a prop leaves the database come to.
enum class TestSteps {
    PropMayGo,
    PropStays,         // the user declined, or the tests could not be checked or rewritten
    PropsListedAgain,  // another program changed the prop file: the command ends
};

// The test steps before a prop leaves the database: its tests found and, when
// there are any, moved to a replacement.
TestSteps MoveTestsOffProp(std::int32_t key, const std::string& caption)
{
    if (records::TestRecordCount == 0) records::OpenTestDatabase(false);
    if (!records::TestFileOpen() && platform::FileExists(core::FolderPaths.Test + records::kTestDbFile)) {
        ShowError({"Базу замеров открыть не удалось: нельзя проверить, использован ли винт в замерах. "
                   "Винт не удалён.",
                   "The test database cannot be opened, so the tests that use the prop cannot be checked. "
                   "The prop is not removed."},
                  caption);
        return TestSteps::PropStays;
    }
    std::vector<TestOfProp> tests;
    if (!CollectTestsOfProp(key, tests)) {
        // The search reads each test's prop: a prop record that another
        // program changed since the props were listed (rewritten in place,
        // moved, zeroed by the disk) stops it, though the tests are whole.
        // The props are listed again, with the box that names their file
        // and asks for the command once more.
        if (ListAgainIfStale(records::PropDatabase())) return TestSteps::PropsListedAgain;
        ShowError({"Не все замеры удалось прочитать: нельзя проверить, использован ли винт в замерах. "
                   "Винт не удалён.",
                   "Not every test could be read, so the tests that use the prop cannot be checked. "
                   "The prop is not removed."},
                  caption);
        return TestSteps::PropStays;
    }
    if (tests.empty()) return TestSteps::PropMayGo;

    const std::string count = std::to_string(tests.size());
    const MsgAnswer answer = platform::ShowMessageBox(
        core::Language == 2 ? "The prop is used in " + count + " tests. Please select the replacement."
                            : "Винт использован в " + count + " замерax. Выберите замену.",
        caption, MsgButtons::OkCancel, MsgIcon::Exclamation);
    if (answer != MsgAnswer::Ok) return TestSteps::PropStays;
    if (!PickReplacement(key)) return TestSteps::PropStays;
    const bool rewritten = RewriteTests(tests);
    records::OpenTestBase();
    return rewritten ? TestSteps::PropMayGo : TestSteps::PropStays;
}

// Takes project prop i out of the list.
void DropProjectProp(int i)
{
    if (records::PropCount <= 1) {
        records::ProjectProps.clear();
        records::PropCount = 0;
        records::SelectedProp = 0;
        core::PropLoaded = false;
        core::ProjectSaved = false;
        core::PayloadSeriesMode = false;
        core::AddStatusLine(0, core::BiText{"Нет винтов в проекте", "No props in the project "});
        return;
    }
    records::ProjectProps.resize(static_cast<std::size_t>(records::PropCount));
    records::ProjectProps.erase(records::ProjectProps.begin() + (i - 1));
    records::PropCount -= 1;
    core::ProjectSaved = false;
    core::PayloadSeriesMode = false;
    records::SelectedProp = records::PropCount == 1 ? 1 : 0;
}

// Marks the prop's database record deleted and reopens the database; false
// when the props were listed again instead.
bool MarkDeleted(int entry, const std::string& caption)
{
    const int record = records::PropList.RecordNumbers[static_cast<std::size_t>(entry - 1)];
    core::OkFlag = true;
    records::ReadPropRecord(record);
    if (!core::OkFlag) {
        // The reader has shown its box, or the record there is not the one
        // listed: the props are listed again, with a word, and the command
        // ends.  Nothing is written over it.
        return !ListAgainIfStale(records::PropDatabase());
    }
    records::PropBuffer.Deleted = true;
    writingFiles = true;
    records::WritePropRecord(record, records::PropUnit);
    if (!core::OkFlag) {
        ShowError({"Не удалось записать базу винтов: запись винта не удалена.",
                   "The prop database could not be written: the prop's record is not deleted."},
                  caption);
        return true;
    }
    if (!records::SyncRecords(records::PropUnit)) return true;
    records::OpenPropBase();
    return true;
}

// One chosen prop out of the project and, with the box ticked, the database;
// false when the props were listed again because another program changed
// their file (its box asks for the command once more: the rest wait for it).
bool RemoveOne(std::int32_t key)
{
    // A key that no project prop carries any more touches nothing.
    const int i = FindProjectPropByKey(key);
    if (i == 0) return true;
    records::SelectedProp = i;
    const std::string caption = records::ProjectProps[static_cast<std::size_t>(i - 1)].Name.Utf8();

    // A prop that is not in the database leaves only the project.
    const int entry = RemoveFromDatabase ? records::PropList.Find(key) : 0;
    if (entry != 0) {
        const MsgAnswer answer = platform::ShowMessageBox(
            std::string(core::Tr("Вы действительно хотите безвозвратно удалить запись из базы данных?",
                                 "Are you sure you want to delete permanently the record from the database?")),
            caption, MsgButtons::YesNo, MsgIcon::Exclamation, 2);
        if (answer != MsgAnswer::Yes) return true;
        const TestSteps steps = MoveTestsOffProp(key, caption);
        if (steps != TestSteps::PropMayGo) return steps != TestSteps::PropsListedAgain;
    }
    DropProjectProp(i);
    if (entry != 0) {
        // The test scan and the picker read other props: find the record anew.
        const int now = records::PropList.Find(key);
        if (now != 0) return MarkDeleted(now, caption);
    }
    return true;
}

}  // namespace

void RemovePropCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen) return;
    switch (controlId) {
    case 1: ChooseSelected(dialog); return;
    case kRemoveAll: ChooseAll(dialog); return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    default: return;
    }
}

void RemovePropDialog()
{
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kRemovePropDialogEn : kRemovePropDialogRu);
    dialog.SetInt(kPropLines, records::PropCount, platform::DlgNumItems);
    for (int i = 1; i <= records::PropCount; ++i)
        dialog.SetText(kPropLines, records::ProjectProps[static_cast<std::size_t>(i - 1)].Name.Utf8(), i);
    RemoveFromDatabase = false;
    dialog.SetLogical(kDatabaseBox, false);
    dialog.Enable(kDatabaseBox, true);
    for (int id : {1, 2, kRemoveAll}) dialog.SetCallback(id, RemovePropCallback);
    // A dialog that cannot be shown counts as cancelled.
    if (dialog.RunModal() == platform::kDialogFailed) core::OkFlag = false;
    dialog.Release();
}

namespace {

void RemovePropOrThrow()
{
    // The list as the project holds it (its count is PropCount).
    if (static_cast<int>(records::ProjectProps.size()) < records::PropCount)
        records::PropCount = static_cast<int>(records::ProjectProps.size());
    RemovePropDialog();
    if (!core::OkFlag) return;
    // A prop to leave the database is looked up in its list: a database
    // closed since its opening is opened again, and with one that cannot be
    // nothing is removed, the project's props included.
    if (RemoveFromDatabase && !records::DatabaseReady(records::PropDatabase())) {
        RemoveFromDatabase = false;
        return;
    }

    // The chosen keys up to the first zero.
    std::vector<std::int32_t> keys;
    for (std::int32_t key : ChosenProps) {
        if (key <= 0) break;
        keys.push_back(key);
    }
    for (std::int32_t key : keys)
        if (!RemoveOne(key)) break;

    RemoveFromDatabase = false;
    core::UpdateMenus();
    core::ShowSelection();
}

}  // namespace

void RemoveProp(bool /*checked*/)
{
    writingFiles = false;
    try {
        RemovePropOrThrow();
    } catch (const std::bad_alloc&) {
        // Too many tests for the memory left, or no room to list a database
        // again after a write.  The tests' search and its copies went with
        // the unwinding.  The tests move to the replacement all together or
        // not at all, and the prop's deletion is one record written in
        // place: once a write has begun, the prop database and the tests
        // are closed, to be read afresh by the next command that reads them.
        RemoveFromDatabase = false;
        if (writingFiles) {
            CloseDatabaseShortOfMemory(records::PropDatabase());
            records::TestList.Clear();
            std::vector<records::TestRecord>().swap(records::TestSample);
            records::TestSampleCount = 0;
            if (records::TestFileOpen()) {
                try {
                    records::SyncRecords(records::TestUnit);
                } catch (const std::bad_alloc&) {
                    // The note stays behind, known to be so: the next opening reads it.
                }
            }
            records::CloseTestFile();
        }
        const core::BiText notRemoved{"Недостаточно памяти, чтобы удалить винт. Винт не удалён, файлы не изменены.",
                                      "There is not enough memory to remove the prop. The prop is not removed; the "
                                      "files are unchanged."};
        const core::BiText partlyRemoved{
            "Недостаточно памяти, чтобы удалить винт. Записанные файлы целы; базы винтов и замеров будут прочитаны "
            "заново следующей командой.",
            "There is not enough memory to remove the prop. The files written are whole; the prop and test "
            "databases are read again by the next command."};
        platform::ShowMessageBox(std::string(core::Tr(writingFiles ? partlyRemoved : notRemoved)),
                                 std::string(core::Tr(core::kErrorCaption)), MsgButtons::Ok, MsgIcon::Stop);
        core::OkFlag = false;
        core::UpdateMenus();
    }
}

void ResetRemovePropState()
{
    RemoveFromDatabase = false;
    ReplacementProp = records::PropRecord{};
}

}  // namespace dbcommands
