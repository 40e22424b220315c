#include "dbcommands/prop_commands.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "core/bitext.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/selection.h"
#include "core/state.h"
#include "core/status.h"
#include "dbcommands/add_props_from_tests_dialog.h"
#include "dbcommands/picker_texts.h"
#include "dbcommands/select_project_prop_dialog.h"
#include "dbcommands/state.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_base.h"

namespace dbcommands {

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

constexpr int kPropName = 1273;
constexpr int kProtectedBox = 1082;
constexpr int kSelectedPropMode = 1221;
constexpr int kProjectPropsMode = 1189;
constexpr int kDatabaseMode = 1190;

int ProjectPropCount()
{
    return std::min(records::PropCount, static_cast<int>(records::ProjectProps.size()));
}

bool ProjectHasKey(std::int32_t key)
{
    const int count = ProjectPropCount();
    for (int i = 0; i < count; ++i)
        if (records::ProjectProps[static_cast<std::size_t>(i)].Key == key) return true;
    return false;
}

records::PropRecord* SelectedPropEntry()
{
    const int selected = records::SelectedProp;
    if (selected < 1 || selected > ProjectPropCount()) return nullptr;
    return &records::ProjectProps[static_cast<std::size_t>(selected - 1)];
}

// Every live test, in record order, with its key replaced by its position.
// False, with TestSample untouched, when a record cannot be read (the reader
// has reported it).
bool ReloadTestSample()
{
    core::LogPause pause;
    std::vector<records::TestRecord> sample;
    records::TestRecordReader reader(records::TestUnit, records::TestRecordCount);
    for (int n = 1; n <= records::TestRecordCount; ++n) {
        if (!reader.ReadOk(n)) return false;
        if (!records::IsLiveTest(records::TestBuffer)) continue;
        sample.push_back(records::TestBuffer);
        sample.back().I = static_cast<std::int32_t>(sample.size());
    }
    records::TestSample = std::move(sample);
    records::TestSampleCount = static_cast<int>(records::TestSample.size());
    return true;
}

// The props of the tests made with the project's motor that the project
// does not hold yet, in order of first appearance, with their test counts.
// False when no test was made with the motor.
bool CollectTestProps()
{
    FoundPropKeys.clear();
    FoundPropTestCounts.clear();
    FoundPropCount = 0;
    bool anyTest = false;
    for (const records::TestRecord& test : records::TestSample) {
        if (test.MotKey != records::CurrentMotor.Key) continue;
        anyTest = true;
        const auto found = std::find(FoundPropKeys.begin(), FoundPropKeys.end(), test.PropKey);
        if (found != FoundPropKeys.end()) {
            ++FoundPropTestCounts[static_cast<std::size_t>(found - FoundPropKeys.begin())];
            continue;
        }
        if (ProjectHasKey(test.PropKey)) continue;
        FoundPropKeys.push_back(test.PropKey);
        FoundPropTestCounts.push_back(1);
    }
    FoundPropCount = static_cast<int>(FoundPropKeys.size());
    return anyTest;
}

// Appends the chosen props to the project.  A record that cannot be read
// is skipped (the buffer would still hold the prop read before it), and so
// is a prop the project already holds: two found props of the same name
// both return the first of them.  A project that is full takes no more: the
// rest of the choice is left out with a message naming the limit.
void AppendChosenProps()
{
    // The chosen props, up to a project's worth, looked up in any order:
    // the prop file comes in pieces of many records, each read once.
    const platform::ReadAhead propsAhead(records::PropUnit);
    for (int j = 0; j < ChosenPropCount && j < static_cast<int>(ChosenProps.size()); ++j) {
        const std::int32_t record = ChosenProps[static_cast<std::size_t>(j)];
        const auto& numbers = records::PropList.RecordNumbers;
        if (std::find(numbers.begin(), numbers.end(), record) == numbers.end()) continue;
        core::OkFlag = true;
        records::ReadPropRecord(record);
        if (!core::OkFlag) continue;
        if (ProjectHasKey(records::PropBuffer.Key)) continue;
        if (ProjectPropCount() >= records::kMaxProjectProps) {
            platform::ShowMessageBox(
                std::string(core::Tr("В проекте может быть не более 127 винтов: остальные выбранные винты не добавлены.",
                                     "A project can hold at most 127 props: the other chosen props were not added.")),
                std::string(core::Tr(core::kWarningCaption)), MsgButtons::Ok, MsgIcon::Exclamation);
            return;
        }
        records::ProjectProps.resize(static_cast<std::size_t>(ProjectPropCount()));
        records::ProjectProps.push_back(records::PropBuffer);
        records::ProjectProps.back().Edited = false;
        records::PropCount = static_cast<int>(records::ProjectProps.size());
    }
}

// Steps 2 to 8 of Find In Tests on the opened tests database; the number of
// props found.
int FindTestProps()
{
    core::ShowStatus(core::BiText{"Поиск винтов: 0...", "Looking for props: 0..."});
    if (!ReloadTestSample()) return 0;
    if (!CollectTestProps()) return 0;
    const int found = FoundPropCount;
    AddPropsFromTestsDialog();
    if (core::OkFlag) AppendChosenProps();
    // A prop read that was not the one listed: the props are listed again.
    ListAgainIfStale(records::PropDatabase());
    // Cancelled or not, the project's props are taken afresh.
    core::PropLoaded = records::PropCount >= 1;
    core::PropSaved = true;
    core::ProjectSaved = false;
    core::PayloadSeriesMode = false;
    core::UsedTest = 0;
    records::SelectedProp = 0;
    return found;
}

// The protection that every mode gives: the selected prop's toggled.
void ProtectProjectProps(bool on)
{
    const int count = ProjectPropCount();
    for (int i = 0; i < count; ++i) records::ProjectProps[static_cast<std::size_t>(i)].Protected = on;
}

// Every live record of the prop database rewritten with the protection.  A
// record that cannot be read is left as it is (the reader has reported it);
// one that cannot be written is reported here.
void ProtectDatabaseProps(bool on)
{
    // A copy: a write that finds the file changed by another program closes
    // the database and empties its list (its box has said why).
    const std::vector<std::int32_t> numbers = records::PropList.RecordNumbers;
    // Every record read in pieces of many records (each once), then all
    // written together, in runs of many records, under one write-ahead note:
    // calls by the file's size, not two a prop.
    records::RecordRewrite rewrite(records::PropUnit, records::RewriteWindows::Pieces);
    std::vector<std::int32_t> planned;
    {
        const platform::ReadAhead ahead(records::PropUnit);
        for (const std::int32_t record : numbers) {
            if (records::PropUnit == 0) break;
            core::OkFlag = true;
            records::ReadPropRecord(record);
            if (!core::OkFlag) continue;
            // Its bytes as the file holds them, from the same piece: the
            // write-ahead note's bytes before.
            records::PropBytes stored{};
            const bool storedKnown =
                platform::ReadDirectRecord(records::PropUnit, record, stored.data(), stored.size());
            records::PropBuffer.Protected = on;
            const records::PropBytes bytes = records::PackProp(records::PropBuffer);
            rewrite.Plan(record, bytes.data(), storedKnown ? stored.data() : nullptr);
            planned.push_back(record);
        }
    }
    // A write refused (the file changed by another program) writes none
    // after it; a failed one is reported by the writer and the rest go on.
    rewrite.Write([](int) { return true; });
    std::vector<std::int32_t> unwritten;
    for (const std::int32_t record : planned)
        if (!rewrite.Written(record)) unwritten.push_back(record);
    records::SyncRecords(records::PropUnit);
    if (unwritten.empty() || rewrite.Refused()) return;
    std::string list;
    for (const std::int32_t record : unwritten) list += (list.empty() ? "" : ", ") + std::to_string(record);
    platform::ShowMessageBox(core::Language == 2 ? "Prop database records not written: " + list
                                                 : "Не записаны записи базы винтов: " + list,
                             std::string(core::Tr(core::kErrorCaption)), MsgButtons::Ok, MsgIcon::Stop);
}

// Prop > Find In Tests; added: set once the props chosen are in the project
// and its flags say so (only the summary follows).
void FindInTests(bool& added)
{
    int found = 0;
    records::OpenTestBase();
    // The opening reads every test's prop.  One whose record another program
    // changed in place since the props were listed (rewritten, moved, zeroed
    // by the disk) made the list stale: no test is read by it.  The props are
    // listed again now, with the box that names their file and asks for the
    // command once more.
    if (core::OkFlag) ListAgainIfStale(records::PropDatabase());
    if (core::OkFlag) found = FindTestProps();
    added = true;
    // "100%" follows the text of the last status line on its own line.
    platform::OutText("100%");
    const std::string count = std::to_string(found);
    core::AddStatusLine(0, core::Tr(" Найдено винтов: " + count, " Props found: " + count));
    core::UpdateMenus();
    core::ShowSelection();
}

}  // namespace

void PropFindInTests(bool)
{
    // The project's props as the command found them, given back when the
    // memory runs short before the chosen ones are all in.
    std::vector<records::PropRecord> propsBefore;
    const int propCountBefore = records::PropCount;
    const int selectedBefore = records::SelectedProp;
    bool kept = false;
    bool added = false;
    try {
        propsBefore = records::ProjectProps;
        kept = true;
        FindInTests(added);
    } catch (const std::bad_alloc&) {
        // Too many tests for the memory left (the opening's own shortage is
        // told by the opening, which closes the database): the reloaded
        // sample and the props found go before the box, which needs some
        // itself.  The command writes no file.
        std::vector<std::int32_t>().swap(FoundPropKeys);
        std::vector<std::int32_t>().swap(FoundPropTestCounts);
        FoundPropCount = 0;
        std::vector<records::TestRecord>().swap(records::TestSample);
        records::TestSampleCount = 0;
        if (kept && !added) {
            records::ProjectProps.swap(propsBefore);
            records::PropCount = propCountBefore;
            records::SelectedProp = selectedBefore;
        }
        const core::BiText notFound{"Недостаточно памяти, чтобы найти винты в замерах. Проект и файлы не изменены.",
                                    "There is not enough memory to find the props in the tests. The project and "
                                    "the files are unchanged."};
        const core::BiText notShown{
            "Недостаточно памяти, чтобы показать найденные винты. Выбранные винты добавлены в проект.",
            "There is not enough memory to show the props found. The chosen props are in the project."};
        platform::ShowMessageBox(std::string(core::Tr(added ? notShown : notFound)),
                                 std::string(core::Tr(core::kErrorCaption)), MsgButtons::Ok, MsgIcon::Stop);
        core::OkFlag = false;
        core::UpdateMenus();
    }
}

void PropSelect(bool)
{
    if (records::PropCount == 1) {
        // The only prop becoming the selected one takes the typed name, as
        // the picker's choice does below.
        if (records::SelectedProp != 1 && !records::ProjectProps.empty())
            core::EditedPropName = records::ProjectProps[0].Name.Utf8();
        records::SelectedProp = 1;
        core::UpdateMenus();
        core::ShowSelection();
        return;
    }
    const records::PropRecord& buffer = records::PropBuffer;
    if (buffer.Edited && ProjectHasKey(buffer.Key) && core::PropLoaded) {
        const MsgAnswer answer = platform::ShowMessageBox(
            std::string(core::Tr("Параметры винта не сохранены. Продолжить?", "Prop data are not saved. Continue?")),
            buffer.Name.Utf8(), MsgButtons::YesNo, MsgIcon::Question, 2);
        if (answer != MsgAnswer::Yes) return;
    }
    SelectProjectPropDialog();
    records::PropRecord* selected = SelectedPropEntry();
    if (selected == nullptr) {
        records::SelectedProp = 0;
        core::AddStatusLine(0, core::BiText{" Винт не выбран", " No prop selected"});
    } else {
        core::EditedPropName = selected->Name.Utf8();
        selected->Edited = false;
    }
    core::PayloadSeriesMode = false;
    core::SelectedTestIndex = 0;
    core::WorkingPointsDone = false;
    core::UpdateMenus();
    core::ShowSelection();
}

void PropProtectionCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen) return;
    if (controlId == 2) {
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    }
    if (controlId != 1) return;
    records::PropRecord* selected = SelectedPropEntry();
    if (selected == nullptr) {
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    }
    const bool protect = !selected->Protected;
    if (dialog.Logical(kSelectedPropMode)) {
        selected->Protected = protect;
    } else if (dialog.Logical(kProjectPropsMode)) {
        ProtectProjectProps(protect);
    } else if (dialog.Logical(kDatabaseMode)) {
        const MsgAnswer answer = platform::ShowMessageBox(
            protect ? "Подтвердите, что вы намерены установить защиту на все винты в БД"
                    : "Подтвердите, что вы намерены снять защиту со всех винтов в БД",
            "Предупреждение", MsgButtons::OkCancel, MsgIcon::Exclamation, 2);
        if (answer != MsgAnswer::Ok) return;
        // A file another program deleted, replaced or cut since it was
        // opened: one box, nothing written.
        if (records::DatabaseChangedUnderneath(records::PropUnit)) {
            dialog.Exit(2);
            return;
        }
        ProtectDatabaseProps(protect);
        ProtectProjectProps(protect);
    } else {
        return;
    }
    core::OkFlag = true;
    dialog.Exit(1);
}

void PropProtection(bool)
{
    const records::PropRecord* selected = SelectedPropEntry();
    if (selected == nullptr) return;
    platform::Dialog dialog;
    dialog.Init(kPropProtectionDialog);
    dialog.SetText(kPropName, selected->Name.Utf8());
    dialog.SetLogical(kProtectedBox, selected->Protected);
    dialog.SetLogical(kSelectedPropMode, true);
    dialog.SetLogical(kProjectPropsMode, false);
    dialog.SetLogical(kDatabaseMode, false);
    for (int id : {1, 2}) dialog.SetCallback(id, PropProtectionCallback);
    // A dialog that cannot be shown counts as cancelled.
    if (dialog.RunModal() == platform::kDialogFailed) core::OkFlag = false;
    dialog.Release();
    if (core::OkFlag) core::UpdateMenus();
}

}  // namespace dbcommands
