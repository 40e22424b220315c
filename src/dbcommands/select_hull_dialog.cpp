#include "dbcommands/select_hull_dialog.h"

#include <string>

#include "core/bitext.h"
#include "core/state.h"
#include "dbcommands/picker_texts.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/database_reopen.h"
#include "records/record_io.h"
#include "records/state.h"

namespace dbcommands {

namespace {

constexpr int kNameList = 1174;
constexpr int kEu = 1150;
constexpr int kUs = 1151;
constexpr int kValueFields[] = {1181, 1183, 1199, 1200, 1263, 1412, 1559, 1560};

// Imperial units: 1 ft = 0.305 m, 1 lb = 0.454 kg (the hull editor's factors).
constexpr double kMetresPerFoot = 0.305;
constexpr double kKilogramsPerPound = 0.454;

// Bottom material names by code; code 0 (none, or an inflatable hull) is an
// empty text.
constexpr core::BiText kMaterialText[] = {
    {"", ""},
    {"Пластик", "Fiberglass"},
    {"Метал. сварной", "Metal welded"},
    {"Метал. клёпанный", "Metal riveted"},
    {"Фанера", "Plywood"},
};

// The units switch shows nothing until a hull has been highlighted: until
// then the buffer holds whichever record the database opening read last.
bool HullShown = false;

std::string MaterialText(int code)
{
    if (code < 0 || code > 4) return " ";
    return std::string(core::Tr(kMaterialText[code]));
}

// The highlighted (or chosen) line read into the buffer; false when it names
// no live hull or the record cannot be read.
bool ReadHighlighted(const platform::Dialog& dialog)
{
    const int entry = FindRecordByName(records::HullList, dialog.Text(kNameList));
    if (entry == 0) return false;
    core::OkFlag = true;
    records::ReadHullRecord(records::HullList.RecordNumbers[static_cast<std::size_t>(entry - 1)]);
    return core::OkFlag;
}

}  // namespace

void ShowHullWeightLength(platform::Dialog& dialog, bool eu)
{
    double weight = records::HullBuffer.EmptyWeight;
    double length = records::HullBuffer.Length;
    std::string weightUnit(core::Tr("кГ", "kg"));
    std::string lengthUnit(core::Tr("м", "m"));
    if (!eu) {
        weight /= kKilogramsPerPound;
        length /= kMetresPerFoot;
        weightUnit = "lb";
        lengthUnit = "ft";
    }
    dialog.SetText(1412, platform::TrimBoth(platform::FormatF(length, 9, 2)));
    dialog.SetText(1559, lengthUnit);
    dialog.SetText(1200, platform::TrimBoth(platform::FormatF(weight, 9, 1)));
    dialog.SetText(1560, weightUnit);
}

void SelectHullCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen) return;
    const bool eu = dialog.Logical(kEu);
    switch (controlId) {
    case kEu:
    case kUs:
        if (HullShown) ShowHullWeightLength(dialog, eu);
        return;
    case kNameList: {
        if (!ReadHighlighted(dialog)) {
            EndedForAStaleList(dialog, records::HullDatabase());
            return;
        }
        const records::HullRecord& hull = records::HullBuffer;
        dialog.SetText(1181, std::to_string(hull.Key));
        dialog.SetText(1183, StampText(hull.SaveTime));
        dialog.SetText(1199, std::string(hull.RigidBottom ? core::Tr("жёсткий", "rigid")
                                                          : core::Tr("надувной", "inflatable")));
        dialog.SetText(1263, MaterialText(hull.Material));
        HullShown = true;
        ShowHullWeightLength(dialog, eu);
        return;
    }
    case 1:
        if (!ReadHighlighted(dialog)) {
            EndedForAStaleList(dialog, records::HullDatabase());
            return;
        }
        core::OkFlag = true;
        dialog.Exit(1);
        return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    default: return;
    }
}

void SelectHullDialog()
{
    // A database closed since its opening (its file changed underneath) is
    // opened again; one that cannot be has been named, and nothing is picked.
    if (!records::DatabaseReady(records::HullDatabase())) {
        core::OkFlag = false;
        return;
    }
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kSelectHullDialogEn : kSelectHullDialogRu);
    for (const records::Name64& name : records::HullList.Names)
        dialog.SetText(kNameList, name.Utf8(), platform::DlgAddString);
    for (int id : kValueFields) dialog.SetText(id, " ");
    dialog.SetLogical(kEu, true);
    HullShown = false;
    for (int id : {1, 2, kNameList, kEu, kUs}) dialog.SetCallback(id, SelectHullCallback);
    // A dialog that cannot be shown counts as cancelled.
    if (dialog.RunModal() == platform::kDialogFailed) core::OkFlag = false;
    dialog.Release();
    ListAgainIfStale(records::HullDatabase());
}

}  // namespace dbcommands
