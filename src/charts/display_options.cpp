#include "charts/display_options.h"

#include <cstdint>
#include <string>

#include "charts/colors_dialog.h"
#include "core/bitext.h"
#include "core/help.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"

namespace charts {

namespace {

constexpr int kLineWeightList = 1075;
constexpr int kLanguageList = 1247;
constexpr int kSpeedUnitList = 1275;
constexpr int kTextSizeSpin = 1415;
constexpr int kChartSizeSpin = 1416;
constexpr int kColors = 1414;
constexpr int kHelp = 1121;
constexpr int kLineWeightItems = 9;
// Item k is (k - 1) x 0.5 pixels.
const char* const kLineWeightTexts[kLineWeightItems] = {"0.0", "0.5", "1.0", "1.5", "2.0",
                                                        "2.5", "3.0", "3.5", "4.0"};

// The settings as they were when the dialog opened: Cancel puts back the
// first three; the language tells whether OK must ask for a restart.
struct DisplayOptionsBackupRecord {
    float LineWeight = 2.0f;
    std::int8_t ScrFontCorr = 0;
    std::int8_t CapFontCorr = 0;
    int Language = 1;
};
DisplayOptionsBackupRecord DisplayOptionsBackup;

// White samples on black: the main window's look while the dialog is open.
void PreviewSettings()
{
    platform::SetDrawingColour(platform::PackRgb(255, 255, 255));
    FontSample(0);
}

void FillSpeedUnits(platform::Dialog& dialog)
{
    for (int u = 1; u <= 3; ++u)
        dialog.SetText(kSpeedUnitList, std::string(core::Tr(core::SpeedUnitTable[u].name)), u);
}

}  // namespace

void DisplayOptionsCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen)
        return;
    switch (controlId) {
    case kLineWeightList: {
        const int item = dialog.Int(kLineWeightList);
        if (item < 1 || item > kLineWeightItems)
            return;
        core::LineWeight = static_cast<float>(item - 1) * 0.5f;
        PreviewSettings();
        dialog.Enable(1, true);
        return;
    }
    case kLanguageList: {
        // Later dialogs and message boxes (their buttons too) speak it at
        // once; the menu bar keeps its language until the next start.
        const int item = dialog.Int(kLanguageList);
        if (item < 1 || item > 2)
            return;
        core::SetLanguage(item);
        FillSpeedUnits(dialog);
        dialog.Enable(1, true);
        return;
    }
    case kSpeedUnitList:
        // The unit itself is taken on OK.
        dialog.Enable(1, true);
        return;
    case kTextSizeSpin:
        core::ScrFontCorr = static_cast<std::int8_t>(dialog.Int(kTextSizeSpin, platform::DlgPosition));
        PreviewSettings();
        dialog.Enable(1, true);
        return;
    case kChartSizeSpin:
        core::CapFontCorr = static_cast<std::int8_t>(dialog.Int(kChartSizeSpin, platform::DlgPosition));
        PreviewSettings();
        dialog.Enable(1, true);
        return;
    case kColors:
        ColorsDialog();
        if (core::OkFlag)
            dialog.Enable(1, true);
        return;
    case kHelp:
        core::HelpTopic = "/Dialog/graph.htm";
        core::ShowHelp();
        return;
    case 1: {
        const int unit = dialog.Int(kSpeedUnitList);
        if (unit >= 1 && unit <= 3)
            core::SpeedUnits = static_cast<std::int8_t>(unit);
        const int language = dialog.Int(kLanguageList);
        if (language >= 1 && language <= 2)
            core::SetLanguage(language);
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

void DisplayOptionsDialog()
{
    DisplayOptionsBackup.LineWeight = core::LineWeight;
    DisplayOptionsBackup.ScrFontCorr = core::ScrFontCorr;
    DisplayOptionsBackup.CapFontCorr = core::CapFontCorr;
    DisplayOptionsBackup.Language = core::Language;

    core::ClearGraphicsWindow();
    PreviewSettings();

    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kDisplayOptionsDialogEn : kDisplayOptionsDialogRu);
    // A weight that is none of the nine (from an edited settings file)
    // leaves the list without a selection.
    dialog.SetInt(kLineWeightList, kLineWeightItems, platform::DlgNumItems);
    int weightItem = 0;
    for (int k = 1; k <= kLineWeightItems; ++k) {
        dialog.SetText(kLineWeightList, kLineWeightTexts[k - 1], k);
        if (static_cast<float>(k - 1) * 0.5f == core::LineWeight)
            weightItem = k;
    }
    dialog.SetInt(kLineWeightList, weightItem);
    dialog.SetInt(kLanguageList, 2, platform::DlgNumItems);
    dialog.SetText(kLanguageList, "русский", 1);
    dialog.SetText(kLanguageList, "English", 2);
    dialog.SetInt(kLanguageList, core::Language == 1 || core::Language == 2 ? static_cast<int>(core::Language) : 0);
    dialog.SetInt(kSpeedUnitList, 3, platform::DlgNumItems);
    FillSpeedUnits(dialog);
    const int unit = core::SpeedUnits;
    dialog.SetInt(kSpeedUnitList, unit >= 1 && unit <= 3 ? unit : 0);
    for (int spin : {kTextSizeSpin, kChartSizeSpin}) {
        dialog.SetInt(spin, -6, platform::DlgRangeMin);
        dialog.SetInt(spin, 6, platform::DlgRangeMax);
    }
    dialog.SetInt(kTextSizeSpin, core::ScrFontCorr, platform::DlgPosition);
    dialog.SetInt(kChartSizeSpin, core::CapFontCorr, platform::DlgPosition);
    dialog.Enable(1, false);

    for (int id : {1, 2, kLineWeightList, kHelp, kLanguageList, kSpeedUnitList, kColors, kTextSizeSpin, kChartSizeSpin})
        dialog.SetCallback(id, DisplayOptionsCallback);
    // Only OK takes the dialog's values; a dialog that cannot be shown counts
    // as cancelled.
    const bool accepted = dialog.RunModal() == 1;
    dialog.Release();

    if (!accepted) {
        core::OkFlag = false;
        // The speed unit was never taken; the language chosen stays.
        core::LineWeight = DisplayOptionsBackup.LineWeight;
        core::ScrFontCorr = DisplayOptionsBackup.ScrFontCorr;
        core::CapFontCorr = DisplayOptionsBackup.CapFontCorr;
    } else if (core::Language != DisplayOptionsBackup.Language) {
        platform::ShowMessageBox(
            "You have to restart application to change the language.\rНужно перезапустить симулятор для смены языка.",
            "Zavrion", platform::MsgButtons::Ok, platform::MsgIcon::Information);
    }
    core::ClearGraphicsWindow();
}

}  // namespace charts
