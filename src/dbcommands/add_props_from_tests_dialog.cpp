#include "dbcommands/add_props_from_tests_dialog.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/state.h"
#include "dbcommands/picker_texts.h"
#include "dbcommands/select_prop_dialog.h"
#include "dbcommands/state.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/record_io.h"
#include "records/state.h"

namespace dbcommands {

namespace {

constexpr int kPropList = 1174;
constexpr int kSurfaceBox = 1426;
constexpr int kPaneStatics[] = {1181, 1183, 1185, 1186, 1187, 1243, 1244, 1290, 1303};

int FoundCount()
{
    return std::min({FoundPropCount, static_cast<int>(FoundPropKeys.size()),
                     static_cast<int>(FoundPropTestCounts.size())});
}

// The PropList entries (1-based) of the found props, in found order; 0 for
// a key the prop database does not hold.
std::vector<int> FoundEntries()
{
    const records::RecordListIndex index(records::PropList);
    std::vector<int> entries;
    const int count = FoundCount();
    for (int i = 0; i < count; ++i) entries.push_back(index.Find(FoundPropKeys[static_cast<std::size_t>(i)]));
    return entries;
}

// The name part of a list line: everything after the first "x" and the
// blank that follows it (the count before it holds no "x").
std::string NameOfLine(const std::string& line)
{
    const std::size_t x = line.find('x');
    if (x == std::string::npos || x + 2 > line.size()) return std::string();
    return line.substr(x + 2);
}

// The lines' names and their props: each 64-character name leads to the
// PropList entry of the first found prop that has it, so a choice of many
// lines takes one look-up per line.
class EntriesOfNames {
public:
    EntriesOfNames()
    {
        for (int entry : FoundEntries()) {
            if (entry == 0) continue;
            const records::Name64& name = records::PropList.Names[static_cast<std::size_t>(entry - 1)];
            entries_.try_emplace(std::string(name.View()), entry);
        }
    }
    // The entry of the line's name; 0 when no found prop has it.
    int OfLine(const std::string& line) const
    {
        platform::FixedText<64> name;
        name.SetUtf8(NameOfLine(line));
        const auto found = entries_.find(std::string(name.View()));
        return found == entries_.end() ? 0 : found->second;
    }

private:
    std::unordered_map<std::string, int> entries_;
};

int RecordOfEntry(int entry)
{
    return records::PropList.RecordNumbers[static_cast<std::size_t>(entry - 1)];
}

void BlankPane(platform::Dialog& dialog)
{
    for (int id : kPaneStatics) dialog.SetText(id, " ");
    dialog.SetLogical(kSurfaceBox, false);
    dialog.Enable(kSurfaceBox, false);
}

void ShowClickedProp(platform::Dialog& dialog)
{
    const int item = dialog.Int(kPropList, 1);   // the first selected line
    if (item == 0) return;
    const int entry = EntriesOfNames().OfLine(dialog.Text(kPropList, item));
    if (entry == 0) return;
    core::OkFlag = true;
    records::ReadPropRecord(RecordOfEntry(entry));
    // A record that cannot be read was reported; the buffer holds another
    // prop, so the pane is not filled from it.
    if (!core::OkFlag) {
        BlankPane(dialog);
        EndedForAStaleList(dialog, records::PropDatabase());
        return;
    }
    FillPropPane(dialog, records::PropBuffer);
    dialog.SetText(1290, " ");
    dialog.SetLogical(kSurfaceBox, records::PropBuffer.SurfacePiercing);
}

void AddChosen(platform::Dialog& dialog)
{
    const int n = dialog.Int(kPropList, platform::DlgNumItems);
    std::vector<int> items;   // ChosenPropItems: the selected lines, in list order
    for (int k = 1; k <= n; ++k) {
        const int item = dialog.Int(kPropList, k);
        if (item == 0) break;
        items.push_back(item);
    }
    std::vector<std::int32_t> chosen;
    const EntriesOfNames entries;
    for (int item : items) {
        const int entry = entries.OfLine(dialog.Text(kPropList, item));
        if (entry == 0) return;   // a line of no found prop: the dialog stays open
        chosen.push_back(RecordOfEntry(entry));
    }
    ChosenProps = std::move(chosen);
    ChosenPropCount = static_cast<int>(ChosenProps.size());
    core::OkFlag = true;
    dialog.Exit(1);
}

}  // namespace

void AddPropsFromTestsCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen) return;
    switch (controlId) {
    case kPropList: ShowClickedProp(dialog); return;
    case 1: AddChosen(dialog); return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    default: return;
    }
}

void AddPropsFromTestsDialog()
{
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kAddPropsFromTestsDialogEn : kAddPropsFromTestsDialogRu);

    // Only the props the database holds are listed: a line of a key it does
    // not hold could return no record, or a wrong one.
    std::vector<std::size_t> listed;
    const std::vector<int> entries = FoundEntries();
    const int count = static_cast<int>(entries.size());
    int largest = 0;
    for (int i = 0; i < count; ++i) {
        if (entries[static_cast<std::size_t>(i)] == 0) continue;
        listed.push_back(static_cast<std::size_t>(i));
        largest = std::max(largest, FoundPropTestCounts[static_cast<std::size_t>(i)]);
    }
    const int width = static_cast<int>(std::to_string(largest).size());
    dialog.SetInt(kPropList, static_cast<int>(listed.size()), platform::DlgNumItems);
    for (std::size_t k = 0; k < listed.size(); ++k) {
        const std::size_t i = listed[k];
        const std::string name = records::PropList.Names[static_cast<std::size_t>(entries[i] - 1)].Utf8();
        dialog.SetText(kPropList, platform::FormatI(FoundPropTestCounts[i], width) + "x " + name,
                       static_cast<int>(k) + 1);
    }
    BlankPane(dialog);
    for (int id : {1, 2, kPropList}) dialog.SetCallback(id, AddPropsFromTestsCallback);
    // A dialog that cannot be shown counts as cancelled.
    if (dialog.RunModal() == platform::kDialogFailed) core::OkFlag = false;
    dialog.Release();
}

}  // namespace dbcommands
