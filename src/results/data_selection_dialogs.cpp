#include "results/data_selection_dialogs.h"

#include <array>
#include <string>

#include "core/log.h"
#include "core/state.h"
#include "platform/msgbox.h"
#include "records/test_selection.h"

namespace results {

namespace {

using Switch = bool records::DataSelectionSettings::*;

struct SwitchControl {
    int id;
    Switch field;
};

// Check boxes 11..15 of the feature dialog: features 1..5 in the order of
// their numbers in the log.
constexpr std::array<SwitchControl, 5> kFeatures{{
    {11, &records::DataSelectionSettings::SameMaterial},
    {12, &records::DataSelectionSettings::SameBlades},
    {13, &records::DataSelectionSettings::SameExhaust},
    {14, &records::DataSelectionSettings::SameSeries},
    {15, &records::DataSelectionSettings::SameSurfacePiercing},
}};

// The radio groups of the data selection dialog.  Radio 55 of the hulls
// ("any without aerodyn. unloading") stands for no switch: choosing it
// clears the four hull switches, so the hull adds no condition.
constexpr std::array<SwitchControl, 6> kTestKinds{{
    {31, &records::DataSelectionSettings::AnyTest},
    {32, &records::DataSelectionSettings::SpeedAndRpm},
    {33, &records::DataSelectionSettings::RpmOnly},
    {34, &records::DataSelectionSettings::PositiveSlipOnly},
    {35, &records::DataSelectionSettings::SpeedOnly},
    {36, &records::DataSelectionSettings::SelectedOnly},
}};
constexpr std::array<SwitchControl, 4> kHulls{{
    {51, &records::DataSelectionSettings::CurrentHullOnly},
    {52, &records::DataSelectionSettings::RigidOnly},
    {53, &records::DataSelectionSettings::InflatableOnly},
    {54, &records::DataSelectionSettings::AnyHull},
}};
constexpr std::array<SwitchControl, 2> kMotors{{
    {41, &records::DataSelectionSettings::CurrentMotorOnly},
    {42, &records::DataSelectionSettings::AnyMotor},
}};
constexpr std::array<SwitchControl, 4> kProps{{
    {21, &records::DataSelectionSettings::ProjectPropsOnly},
    {22, &records::DataSelectionSettings::SizeAndStructure},
    {23, &records::DataSelectionSettings::StructureOnly},
    {24, &records::DataSelectionSettings::AnyProp},
}};

constexpr int kAnyProp = 24;
constexpr int kLevelCombo = 1171;
constexpr int kFeaturesButton = 1296;

// The level combo's items, in both languages: level 1 high (5 %) .. 3 low
// (1 %), 4 none (sizes not compared).
constexpr std::array<const char*, 4> kLevelItems{"Высокая", "Средняя", "Низкая", "Отсутствует"};

template <std::size_t N>
void ReadSwitches(const platform::Dialog& dialog, const std::array<SwitchControl, N>& group)
{
    for (const SwitchControl& c : group)
        records::DataSelection.*c.field = dialog.Logical(c.id);
}

// Checks the radio button of the first switch of the group that is on (none
// when all are off).
template <std::size_t N>
void CheckFirstSwitch(platform::Dialog& dialog, const std::array<SwitchControl, N>& group)
{
    for (const SwitchControl& c : group) {
        if (records::DataSelection.*c.field) {
            dialog.SetLogical(c.id, true);
            return;
        }
    }
}

template <std::size_t N>
void CopySwitches(const records::DataSelectionSettings& from, const std::array<SwitchControl, N>& group)
{
    for (const SwitchControl& c : group)
        records::DataSelection.*c.field = from.*c.field;
}

// The combo is for the size comparison only; the features matter to both
// comparisons of the prop's structure.
void EnableByPropChoice(platform::Dialog& dialog)
{
    const auto& s = records::DataSelection;
    dialog.Enable(kLevelCombo, s.SizeAndStructure);
    dialog.Enable(kFeaturesButton, s.SizeAndStructure || s.StructureOnly);
}

std::string DesignLogLine()
{
    std::string line = " Design options: ";
    for (std::size_t i = 0; i < kFeatures.size(); ++i)
        if (records::DataSelection.*kFeatures[i].field)
            line += " " + std::to_string(i + 1);
    return line + "  ";
}

}  // namespace

void DesignCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen)
        return;
    switch (controlId) {
    case 1: {
        bool any = false;
        for (const SwitchControl& c : kFeatures) {
            records::DataSelection.*c.field = dialog.Logical(c.id);
            any = any || records::DataSelection.*c.field;
        }
        if (!any) {
            // Russian in both languages, as the dialog itself.
            platform::ShowMessageBox("Хотя бы один признак должен быть выбран", "Ошибка",
                                     platform::MsgButtons::Ok, platform::MsgIcon::Stop);
            return;
        }
        core::OkFlag = true;
        dialog.Exit(1);
        return;
    }
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    default:
        return;
    }
}

void Design()
{
    if (core::LogEnabled) {
        core::WriteLog("");
        core::WriteLog("Running design sub...");
    }
    const records::DataSelectionSettings kept = records::DataSelection;

    platform::Dialog dialog;
    dialog.Init(kDesignDialog);
    for (const SwitchControl& c : kFeatures)
        dialog.SetLogical(c.id, records::DataSelection.*c.field);
    dialog.SetCallback(1, DesignCallback);
    dialog.SetCallback(2, DesignCallback);
    // A dialog that cannot be shown counts as cancelled.
    if (dialog.RunModal() == platform::kDialogFailed)
        core::OkFlag = false;
    dialog.Release();

    if (!core::OkFlag)
        CopySwitches(kept, kFeatures);

    if (core::LogEnabled) {
        core::WriteLog("");
        core::WriteLog(DesignLogLine());
        core::WriteLog("");
        core::WriteLog("...done design sub");
    }
}

void DataSelectionCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    auto& s = records::DataSelection;
    switch (controlId) {
    case 1:
        ReadSwitches(dialog, kTestKinds);
        ReadSwitches(dialog, kHulls);
        ReadSwitches(dialog, kMotors);
        ReadSwitches(dialog, kProps);
        // The chosen item is the level (4: no size check); a combo with no
        // item chosen reads 0, sizes not compared.
        s.SizeFuzziness = dialog.Enabled(kLevelCombo) ? static_cast<std::int8_t>(dialog.Int(kLevelCombo)) : 0;
        core::OkFlag = true;
        dialog.Exit(1);
        return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    case 21:
    case 22:
    case 23:
    case 24:
        ReadSwitches(dialog, kProps);
        if (!s.SizeAndStructure)
            s.SizeFuzziness = 0;
        dialog.SetInt(kLevelCombo, s.SizeFuzziness > 0 ? s.SizeFuzziness : 1);
        EnableByPropChoice(dialog);
        return;
    case kFeaturesButton:
        Design();
        return;
    default:
        return;
    }
}

void DataSelectionDialog()
{
    // The features are not kept: the feature dialog opened from here restores
    // them itself when it is cancelled.
    const records::DataSelectionSettings kept = records::DataSelection;

    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kDataSelectionDialogEn : kDataSelectionDialogRu);
    if (core::CorrectionMode) {
        // A correction needs tests of props like the current one.
        for (const SwitchControl& c : kProps)
            dialog.Enable(c.id, c.id != kAnyProp);
    }
    CheckFirstSwitch(dialog, kTestKinds);
    CheckFirstSwitch(dialog, kHulls);
    CheckFirstSwitch(dialog, kMotors);
    CheckFirstSwitch(dialog, kProps);

    for (const char* item : kLevelItems)
        dialog.SetText(kLevelCombo, item, platform::DlgAddString);
    const auto& s = records::DataSelection;
    if (s.SizeFuzziness > 0)
        dialog.SetInt(kLevelCombo, s.SizeFuzziness);
    EnableByPropChoice(dialog);

    for (int id : {1, 2, kFeaturesButton})
        dialog.SetCallback(id, DataSelectionCallback);
    for (const SwitchControl& c : kProps)
        dialog.SetCallback(c.id, DataSelectionCallback);
    if (dialog.RunModal() == platform::kDialogFailed)
        core::OkFlag = false;
    dialog.Release();

    if (!core::OkFlag) {
        CopySwitches(kept, kTestKinds);
        CopySwitches(kept, kHulls);
        CopySwitches(kept, kMotors);
        CopySwitches(kept, kProps);
        records::DataSelection.SizeFuzziness = kept.SizeFuzziness;
    }
}

}  // namespace results
