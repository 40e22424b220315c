#include "dbcommands/add_props_dialog.h"

#include <algorithm>
#include <string>

#include "core/bitext.h"
#include "core/help.h"
#include "core/state.h"
#include "dbcommands/picker_texts.h"
#include "editors/field_limits.h"
#include "dbcommands/select_prop_dialog.h"
#include "dbcommands/state.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_base.h"

namespace dbcommands {

AddPropsEntries AddPropsList;
AddPropsFilterSettings AddPropsFilter;

namespace {

constexpr int kNameList = 1174;
constexpr int kSurfaceBox = 1426;
constexpr int kApply = 1135;
constexpr int kItemCount = 1054;
constexpr int kSeriesCombo = 1499;
constexpr int kBladeList = 1397;
constexpr int kMaterialList = 1393;
constexpr int kPowerField = 1492;
constexpr int kHelp = 1121;
constexpr int kFilterControls[] = {kSeriesCombo, kBladeList, kMaterialList, kPowerField};
// The power field takes up to nine digits after leading zeros.
constexpr std::size_t kPowerFieldDigits = 9;

void ListEveryProp()
{
    AddPropsList.Names = records::PropList.Names;
    AddPropsList.RecordNumbers = records::PropList.RecordNumbers;
}

void ShowList(platform::Dialog& dialog)
{
    const int n = AddPropsList.Count();
    dialog.SetInt(kNameList, n, platform::DlgNumItems);
    for (int i = 1; i <= n; ++i)
        dialog.SetText(kNameList, AddPropsList.Names[static_cast<std::size_t>(i - 1)].Utf8(), i);
    dialog.SetText(kItemCount, std::to_string(n));
}

void BlankPane(platform::Dialog& dialog)
{
    ClearPropPane(dialog);
    dialog.SetLogical(kSurfaceBox, false);
    dialog.Enable(kSurfaceBox, false);
}

// Position (0-based) of the first entry whose name equals a list line in all
// 64 characters; -1 when none does.
int FindEntry(const std::string& utf8)
{
    records::Name64 name;
    name.SetUtf8(utf8);
    for (int i = 0; i < AddPropsList.Count(); ++i)
        if (AddPropsList.Names[static_cast<std::size_t>(i)].View() == name.View()) return i;
    return -1;
}

// The whole number of the first nine characters of a digits-only field;
// blank, or no digits, is 0.
// The typed power, every digit read after leading zeros ("0000000001" is
// 1); false when more than nine remain.  The field takes digits only.
bool ReadPower(const std::string& text, std::int32_t& power)
{
    std::string digits = platform::TrimBoth(text);
    const std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? std::string() : digits.substr(first);
    if (digits.size() > kPowerFieldDigits) return false;
    power = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        power = 10 * power + (c - '0');
    }
    return true;
}

// False, with the box that names the power's range, for a power of more
// than nine digits: the filter is left as it was.
bool ReadFilter(const platform::Dialog& dialog)
{
    std::int32_t power = 0;
    if (!ReadPower(dialog.Text(kPowerField), power)) {
        editors::ShowOutOfRange({"Мощность мотора, лс", "Motor power, HP"}, "0", "999999999");
        return false;
    }
    AddPropsFilter.SeriesText.SetUtf8(dialog.Text(kSeriesCombo));
    AddPropsFilter.BladeChoice = std::max(0, dialog.Int(kBladeList) - 1);
    AddPropsFilter.MaterialChoice = std::max(0, dialog.Int(kMaterialList) - 1);
    AddPropsFilter.MotorPower = power;
    return true;
}

void Apply(platform::Dialog& dialog)
{
    const bool pressed = dialog.Logical(kApply);
    if (pressed && !ReadFilter(dialog)) {
        // Refused where typed: the filter stays off and the field open.
        dialog.SetLogical(kApply, false);
        return;
    }
    for (int id : kFilterControls) dialog.Enable(id, !pressed);
    if (pressed) {
        ListPropsPassingFilter();
        ShowList(dialog);
        return;
    }
    ListEveryProp();
    ShowList(dialog);
    BlankPane(dialog);
}

void ShowClickedProp(platform::Dialog& dialog)
{
    // A notification with no line selected names no prop: the pane keeps
    // what it shows.
    const int item = dialog.Int(kNameList, 1);
    if (item == 0) return;
    const int entry = FindEntry(dialog.Text(kNameList, item));
    if (entry < 0) return;
    core::OkFlag = true;
    records::ReadPropRecord(AddPropsList.RecordNumbers[static_cast<std::size_t>(entry)]);
    if (!core::OkFlag) {
        EndedForAStaleList(dialog, records::PropDatabase());
        return;
    }
    FillPropPane(dialog, records::PropBuffer, PaneSizes::InchesAndMillimetres);
    dialog.SetLogical(kSurfaceBox, records::PropBuffer.SurfacePiercing);
    dialog.Enable(kSurfaceBox, true);
}

void AddSelected(platform::Dialog& dialog)
{
    const int n = dialog.Int(kNameList, platform::DlgNumItems);
    std::vector<std::int32_t> chosen;
    for (int k = 1; k <= n; ++k) {
        const int item = dialog.Int(kNameList, k);
        if (item == 0) break;
        const int entry = FindEntry(dialog.Text(kNameList, item));
        if (entry < 0) return;   // a line that names no prop: the dialog stays open
        chosen.push_back(AddPropsList.RecordNumbers[static_cast<std::size_t>(entry)]);
    }
    ChosenProps = chosen;
    ChosenPropCount = static_cast<int>(chosen.size());
    core::OkFlag = true;
    dialog.Exit(1);
}

}  // namespace

// One pass over PropList: a record that cannot be read (its reader has shown
// the box) is left out, rather than judged by the record read before it, and
// the list grows as props pass, so no count taken first can disagree.
void ListPropsPassingFilter()
{
    AddPropsList.Names.clear();
    AddPropsList.RecordNumbers.clear();
    // Every prop read: the file comes in pieces of many records, each read
    // once, not a call a prop.
    const platform::ReadAhead ahead(records::PropUnit);
    for (int i = 0; i < records::PropList.Count(); ++i) {
        const std::int32_t record = records::PropList.RecordNumbers[static_cast<std::size_t>(i)];
        core::OkFlag = true;
        records::ReadPropRecord(record);
        if (!core::OkFlag || !PropPassesFilter()) continue;
        AddPropsList.Names.push_back(records::PropList.Names[static_cast<std::size_t>(i)]);
        AddPropsList.RecordNumbers.push_back(record);
    }
}

bool PropPassesFilter()
{
    const records::PropRecord& prop = records::PropBuffer;
    const AddPropsFilterSettings& f = AddPropsFilter;
    if (!platform::TrimRight(f.SeriesText.View()).empty()) {
        const int count = std::min(records::PitchGroupCount, static_cast<int>(records::PitchGroupTable.size()));
        int group = -1;
        for (int g = 0; g < count && group < 0; ++g)
            if (records::PitchGroupTable[static_cast<std::size_t>(g)].Number == prop.Series) group = g;
        // The group's text in all 32 characters: case and inner blanks count.
        if (group < 0 || records::PitchGroupTable[static_cast<std::size_t>(group)].Text.View() != f.SeriesText.View())
            return false;
    }
    if (f.BladeChoice > 0 && f.BladeChoice <= 6 && prop.Blades != BladeChoices[f.BladeChoice - 1]) return false;
    if (f.MaterialChoice > 0 && prop.Material != f.MaterialChoice - 1) return false;
    if (f.MotorPower > 0) {
        // No stored range (maximum 0) passes no power.
        if (prop.MaxMotorPower == 0) return false;
        if (f.MotorPower < prop.MinMotorPower || f.MotorPower > prop.MaxMotorPower) return false;
    }
    return true;
}

void AddPropsCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen) return;
    switch (controlId) {
    case kNameList: ShowClickedProp(dialog); return;
    case kSurfaceBox:
        // Display only: a click puts back the flag of the prop in the buffer.
        dialog.SetLogical(kSurfaceBox, records::PropBuffer.SurfacePiercing);
        return;
    case kApply: Apply(dialog); return;
    case 1: AddSelected(dialog); return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    case kHelp:
        core::HelpTopic = "/Dialog/addprop.htm";
        core::ShowHelp();
        return;
    default: return;
    }
}

void AddPropsDialog()
{
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kAddPropsDialogEn : kAddPropsDialogRu);
    ListEveryProp();
    ShowList(dialog);

    const int groups = std::min(records::PitchGroupCount, static_cast<int>(records::PitchGroupTable.size()));
    dialog.SetInt(kSeriesCombo, std::max(groups, 0), platform::DlgNumItems);
    for (int g = 1; g <= groups; ++g)
        dialog.SetText(kSeriesCombo, records::PitchGroupTable[static_cast<std::size_t>(g - 1)].Text.Utf8(), g);
    dialog.SetText(kSeriesCombo, AddPropsFilter.SeriesText.Utf8());

    dialog.SetInt(kBladeList, 7, platform::DlgNumItems);
    dialog.SetText(kBladeList, core::Tr("Все", "All"), 1);
    for (int k = 1; k <= 6; ++k) dialog.SetText(kBladeList, std::to_string(BladeChoices[k - 1]), k + 1);
    dialog.SetInt(kBladeList, AddPropsFilter.BladeChoice + 1);

    dialog.SetInt(kMaterialList, 6, platform::DlgNumItems);
    dialog.SetText(kMaterialList, core::Tr("Все", "All"), 1);
    for (int code = 0; code <= 4; ++code) dialog.SetText(kMaterialList, records::MaterialKindText(code), code + 2);
    dialog.SetInt(kMaterialList, AddPropsFilter.MaterialChoice + 1);

    // The power is read again at the next Apply: the field opens blank.
    dialog.SetText(kPowerField, "");
    BlankPane(dialog);
    dialog.SetLogical(kApply, false);

    for (int id : {1, 2, kNameList, kSurfaceBox, kApply, kHelp}) dialog.SetCallback(id, AddPropsCallback);
    // A dialog that cannot be shown counts as cancelled.
    if (dialog.RunModal() == platform::kDialogFailed) core::OkFlag = false;
    dialog.Release();
}

void ResetAddPropsDialogState()
{
    AddPropsList = AddPropsEntries{};
    AddPropsFilter = AddPropsFilterSettings{};
}

}  // namespace dbcommands
