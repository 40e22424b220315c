#include "editors/additional_parameters_dialog.h"

#include <cstdint>
#include <string>

#include "core/bitext.h"
#include "core/help.h"
#include "core/number_field.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/state.h"
#include "solvers/environment.h"
#include "solvers/panel_mesh.h"
#include "solvers/state.h"

namespace editors {

namespace {

constexpr int kVminLabel = 1307;
constexpr int kVminField = 1055;
constexpr int kRangeGroup = 1355;
constexpr int kRangeStart = 1052;
constexpr int kStartSpin = 1353;   // position 5 - SpeedMinDivisor: up raises the start
constexpr int kRangeEnd = 1053;
constexpr int kEndSpin = 1354;     // position SpeedMaxFactor
constexpr int kPointsText = 1348;
constexpr int kPointsSpin = 1347;  // tens of points
constexpr int kCellText = 1359;
constexpr int kCellSpin = 1358;    // tens of mesh divisions
constexpr int kDefaults = 1123;
constexpr int kHelp = 1121;

const core::BiText kVminLabelText{"Мин. скорость устойчивого глиссирования, ", "Min. planing speed, "};
const core::BiText kRangeGroupText{"Расчётный диапазон скорости, ", "Estimated speed range, "};
const core::BiText kWrongBounds{"Неверные границы диапазона скорости", "Wrong bounds of the speed range"};

// What Cancel puts back.
struct AdditionalParametersBackupRecord {
    std::int32_t SpeedMinDivisor = 2;
    std::int32_t SpeedMaxFactor = 2;
    std::int32_t SpeedCount = 100;
    std::int32_t MeshDivisions = 30;
};
AdditionalParametersBackupRecord AdditionalParametersBackup;

// Minimum planing speed of the lightest load in the unit of the settings,
// computed at opening.  Single precision as every speed shown in a unit
// (core/speed_units.h).
float VminShown = 0;

std::string OneDecimal(double value)
{
    return platform::TrimBoth(platform::FormatF(value, 9, 1));
}

void ShowRangeStart(platform::Dialog& dialog)
{
    dialog.SetText(kRangeStart, OneDecimal(VminShown / static_cast<float>(solvers::CalcOptions.SpeedMinDivisor)));
}

void ShowRangeEnd(platform::Dialog& dialog)
{
    dialog.SetText(kRangeEnd, OneDecimal(VminShown * static_cast<float>(solvers::CalcOptions.SpeedMaxFactor)));
}

// A whole number written by this dialog into one of its statics (0 for a
// text that is none).
std::int32_t WholeNumber(const std::string& text)
{
    const auto value = platform::ReadI(text);
    return value ? static_cast<std::int32_t>(*value) : 0;
}

}  // namespace

void AdditionalParametersCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen)
        return;
    auto& options = solvers::CalcOptions;
    switch (controlId) {
    case kStartSpin:
        options.SpeedMinDivisor = 5 - dialog.Int(kStartSpin, platform::DlgPosition);
        ShowRangeStart(dialog);
        return;
    case kEndSpin:
        options.SpeedMaxFactor = dialog.Int(kEndSpin, platform::DlgPosition);
        ShowRangeEnd(dialog);
        return;
    case kPointsSpin:
        dialog.SetText(kPointsText, std::to_string(10 * dialog.Int(kPointsSpin, platform::DlgPosition)));
        return;
    case kCellSpin:
        dialog.SetText(kCellText, std::to_string(10 * dialog.Int(kCellSpin, platform::DlgPosition)));
        return;
    case kDefaults:
        // Also while the points and the cell size are greyed.
        options.SpeedMinDivisor = 2;
        dialog.SetInt(kStartSpin, 3, platform::DlgPosition);
        ShowRangeStart(dialog);
        options.SpeedMaxFactor = 2;
        dialog.SetInt(kEndSpin, 2, platform::DlgPosition);
        ShowRangeEnd(dialog);
        options.SpeedCount = 100;
        dialog.SetInt(kPointsSpin, 10, platform::DlgPosition);
        dialog.SetText(kPointsText, "100");
        solvers::MeshDivisions = 30;
        dialog.SetInt(kCellSpin, 3, platform::DlgPosition);
        dialog.SetText(kCellText, "30");
        return;
    case kHelp:
        core::HelpTopic = "/Dialog/calc.htm#02";
        core::ShowHelp();
        return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    case 1: {
        // The divisor and the factor are stored before the check; Cancel
        // puts them back.
        options.SpeedMinDivisor = 5 - dialog.Int(kStartSpin, platform::DlgPosition);
        options.SpeedMaxFactor = dialog.Int(kEndSpin, platform::DlgPosition);
        bool failed = false;
        std::string text = dialog.Text(kRangeStart);
        const double from = core::ReadNumberField(text, failed);
        if (failed)
            return;
        text = dialog.Text(kRangeEnd);
        const double to = core::ReadNumberField(text, failed);
        if (failed)
            return;
        if (from >= to) {
            platform::ShowMessageBox(std::string(core::Tr(kWrongBounds)), std::string(core::Tr(core::kErrorCaption)),
                                     platform::MsgButtons::Ok, platform::MsgIcon::Stop);
            return;
        }
        // A count that is no multiple of ten (from a project file) stays as
        // long as its spin has not moved: the text still shows it.
        options.SpeedCount = WholeNumber(dialog.Text(kPointsText));
        solvers::MeshDivisions = WholeNumber(dialog.Text(kCellText));
        core::OkFlag = true;
        dialog.Exit(1);
        return;
    }
    default:
        return;
    }
}

void AdditionalParametersDialog()
{
    auto& options = solvers::CalcOptions;
    AdditionalParametersBackup.SpeedMinDivisor = options.SpeedMinDivisor;
    AdditionalParametersBackup.SpeedMaxFactor = options.SpeedMaxFactor;
    AdditionalParametersBackup.SpeedCount = options.SpeedCount;
    AdditionalParametersBackup.MeshDivisions = solvers::MeshDivisions;

    // The lightest load: every motor, the empty equipped hull and the
    // smallest payload, kg.
    auto& state = solvers::SolverState;
    state.BoatMass = static_cast<float>(static_cast<double>(options.DriveCount) * records::CurrentMotor.Weight +
                                        records::CurrentHull.EmptyWeight + options.PayloadMin);
    auto& water = solvers::Environment.Water;
    solvers::WaterProperties(water.Temperature, water.Sea, water.Density, water.Viscosity, water.VapourPressure);
    state.Vmin = static_cast<float>(solvers::MinPlaningSpeed(state.BoatMass, records::CurrentHull.ChineLength,
                                                             records::CurrentHull.BottomBeam, water.Density));
    const core::SpeedUnit& unit = core::CurrentSpeedUnit();
    VminShown = static_cast<float>(3.6 * state.Vmin) * unit.factor;

    // A divisor or factor outside the spins' 1..4 (a project file does not
    // check them) is shown, and taken by OK, as the spin's nearest end: a
    // divisor of 0 would make the start of the range infinite.
    if (options.SpeedMinDivisor < 1 || options.SpeedMinDivisor > 4)
        options.SpeedMinDivisor = options.SpeedMinDivisor < 1 ? 1 : 4;
    if (options.SpeedMaxFactor < 1 || options.SpeedMaxFactor > 4)
        options.SpeedMaxFactor = options.SpeedMaxFactor < 1 ? 1 : 4;

    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kAdditionalParametersDialogEn : kAdditionalParametersDialogRu);
    const std::string unitName = platform::TrimRight(core::Tr(unit.name));
    dialog.SetText(kVminLabel, std::string(core::Tr(kVminLabelText)) + unitName);
    dialog.SetText(kVminField, OneDecimal(VminShown));
    dialog.SetText(kRangeGroup, std::string(core::Tr(kRangeGroupText)) + unitName);

    dialog.SetInt(kStartSpin, 1, platform::DlgRangeMin);
    dialog.SetInt(kStartSpin, 4, platform::DlgRangeMax);
    dialog.SetInt(kStartSpin, 5 - options.SpeedMinDivisor, platform::DlgPosition);
    ShowRangeStart(dialog);
    dialog.SetInt(kEndSpin, 1, platform::DlgRangeMin);
    dialog.SetInt(kEndSpin, 4, platform::DlgRangeMax);
    dialog.SetInt(kEndSpin, options.SpeedMaxFactor, platform::DlgPosition);
    ShowRangeEnd(dialog);

    const bool fineControls = !core::CorrectionMode;
    dialog.SetInt(kPointsSpin, 2, platform::DlgRangeMin);
    dialog.SetInt(kPointsSpin, 20, platform::DlgRangeMax);
    dialog.SetInt(kPointsSpin, options.SpeedCount / 10, platform::DlgPosition);
    dialog.SetText(kPointsText, std::to_string(options.SpeedCount));
    dialog.Enable(kPointsSpin, fineControls);
    dialog.Enable(kPointsText, fineControls);
    dialog.SetInt(kCellSpin, 1, platform::DlgRangeMin);
    dialog.SetInt(kCellSpin, 10, platform::DlgRangeMax);
    dialog.SetInt(kCellSpin, solvers::MeshDivisions / 10, platform::DlgPosition);
    dialog.SetText(kCellText, std::to_string(solvers::MeshDivisions));
    dialog.Enable(kCellSpin, fineControls);
    dialog.Enable(kCellText, fineControls);

    for (int id : {1, 2, kHelp, kDefaults, kPointsSpin, kStartSpin, kEndSpin, kCellSpin})
        dialog.SetCallback(id, AdditionalParametersCallback);
    // A dialog that cannot be shown counts as cancelled.
    const bool accepted = dialog.RunModal() == 1;
    dialog.Release();

    if (!accepted) {
        core::OkFlag = false;
        options.SpeedMinDivisor = AdditionalParametersBackup.SpeedMinDivisor;
        options.SpeedMaxFactor = AdditionalParametersBackup.SpeedMaxFactor;
        options.SpeedCount = AdditionalParametersBackup.SpeedCount;
        solvers::MeshDivisions = AdditionalParametersBackup.MeshDivisions;
        return;
    }
    // A new cell size takes effect at once.
    if (solvers::MeshDivisions != AdditionalParametersBackup.MeshDivisions)
        solvers::BuildPanels();
}

}  // namespace editors
