#include "dbcommands/select_prop_dialog.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/bitext.h"
#include "core/state.h"
#include "core/trim_number.h"
#include "dbcommands/picker_texts.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "records/database_reopen.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "solvers/environment.h"

namespace dbcommands {

platform::FixedText<64> LastPickedPropName;

namespace {

constexpr int kNameCombo = 1174;

// First PropList entry with the name of the line; 0 when none.
int FindPropByName(const std::string& utf8)
{
    return FindRecordByName(records::PropList, utf8);
}

// Reads the entry's record into PropBuffer; false when it loaded nothing
// (the picker then ends when the list was stale).
bool ReadEntry(platform::Dialog& dialog, int entry)
{
    core::OkFlag = true;
    records::ReadPropRecord(records::PropList.RecordNumbers[static_cast<std::size_t>(entry - 1)]);
    if (core::OkFlag) return true;
    EndedForAStaleList(dialog, records::PropDatabase());
    return false;
}

// Whole inches, the fraction when there is one, and the millimetres.
std::string SizeText(int inches, int numerator, int denominator, float metres)
{
    std::string text = std::to_string(inches);
    if (numerator != 0 && denominator != 0) text += " " + std::to_string(numerator) + "/" + std::to_string(denominator);
    return text + " (" + std::to_string(std::lround(static_cast<double>(metres) * 1000.0)) + ")";
}

// The same with the decimal inches and units: 14 1/2(14.5)"=368mm, 14"=356mm.
std::string InchSizeText(int inches, int numerator, int denominator, float metres)
{
    std::string text = std::to_string(inches);
    if (numerator != 0 && denominator != 0) {
        const std::string decimal =
            platform::FormatFixed(inches + static_cast<double>(numerator) / static_cast<double>(denominator), 2);
        text += " " + std::to_string(numerator) + "/" + std::to_string(denominator) + "(" +
                core::TrimmedNumber(decimal) + ")";
    }
    return text + "\"=" + std::to_string(std::lround(static_cast<double>(metres) * 1000.0)) + "mm";
}

std::string GroupText(std::int32_t series)
{
    const int count = std::min(records::PitchGroupCount, static_cast<int>(records::PitchGroupTable.size()));
    for (int g = 0; g < count; ++g) {
        const auto& group = records::PitchGroupTable[static_cast<std::size_t>(g)];
        if (group.Number == series) return group.Text.Utf8();
    }
    return "N/A";
}

std::string PowerText(const records::PropRecord& prop)
{
    const std::string unit(core::Tr("лс", "hp"));
    if (prop.MaxMotorPower != 0)
        return std::to_string(prop.MinMotorPower) + "-" + std::to_string(prop.MaxMotorPower) + unit;
    int low = 0;
    int high = 0;
    solvers::PowerRangeFromDiameter(prop.Diameter, low, high);
    return "~" + std::to_string(low) + "-" + std::to_string(high) + unit;
}

}  // namespace

void FillPropPane(platform::Dialog& dialog, const records::PropRecord& prop, PaneSizes sizes)
{
    const auto size = sizes == PaneSizes::Millimetres ? SizeText : InchSizeText;
    dialog.SetText(1181, std::to_string(prop.Key));
    dialog.SetText(1183, StampText(prop.SaveTime));
    dialog.SetText(1185, records::MaterialKindText(prop.Material));
    dialog.SetText(1186, std::to_string(prop.Blades) + std::string(core::Tr("-лоп.", "-blade")));
    dialog.SetText(1187, records::ExhaustKindText(prop.Exhaust));
    dialog.SetText(1243, size(prop.DiameterInches, prop.DiameterNum, prop.DiameterDen, prop.Diameter));
    dialog.SetText(1244, size(prop.PitchInches, prop.PitchNum, prop.PitchDen, prop.Pitch));
    dialog.SetText(1290, GroupText(prop.Series));
    dialog.SetText(1303, PowerText(prop));
}

void ClearPropPane(platform::Dialog& dialog)
{
    for (int id : kPropPaneControls) dialog.SetText(id, " ");
}

void SelectPropCallback(platform::Dialog& dialog, int controlId, int reason)
{
    if (platform::MessageBoxOpen) return;
    switch (controlId) {
    case kNameCombo: {
        // A highlighted line; typing in the edit field chooses nothing until
        // OK, so that a typed name leaves the remembered one alone.
        if (reason == platform::DlgChange) return;
        const int entry = FindPropByName(dialog.Text(kNameCombo));
        if (entry == 0 || !ReadEntry(dialog, entry)) return;
        FillPropPane(dialog, records::PropBuffer);
        LastPickedPropName = records::PropBuffer.Name;
        return;
    }
    case 1: {
        const int entry = FindPropByName(dialog.Text(kNameCombo));
        if (entry == 0 || !ReadEntry(dialog, entry)) return;
        core::OkFlag = true;
        dialog.Exit(1);
        return;
    }
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    default: return;
    }
}

void SelectPropDialog()
{
    // A database closed since its opening (its file changed underneath) is
    // opened again; one that cannot be has been named, and nothing is picked.
    if (!records::DatabaseReady(records::PropDatabase())) {
        core::OkFlag = false;
        return;
    }
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kSelectPropDialogEn : kSelectPropDialogRu);
    const auto& names = records::PropList.Names;
    dialog.SetInt(kNameCombo, static_cast<int>(names.size()), platform::DlgNumItems);
    for (std::size_t i = 0; i < names.size(); ++i)
        dialog.SetText(kNameCombo, names[i].Utf8(), static_cast<int>(i) + 1);
    dialog.SetText(kNameCombo, LastPickedPropName.Utf8());
    ClearPropPane(dialog);
    for (int id : {1, 2, kNameCombo}) dialog.SetCallback(id, SelectPropCallback);
    // A dialog that cannot be shown counts as cancelled.
    if (dialog.RunModal() == platform::kDialogFailed) core::OkFlag = false;
    dialog.Release();
    ListAgainIfStale(records::PropDatabase());
}

void ResetSelectPropDialogState()
{
    LastPickedPropName = platform::FixedText<64>{};
}

}  // namespace dbcommands
