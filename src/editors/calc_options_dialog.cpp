#include "editors/calc_options_dialog.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "charts/boat_view.h"
#include "charts/state.h"
#include "charts/view_dialog.h"
#include "core/bitext.h"
#include "core/help.h"
#include "core/number_field.h"
#include "core/state.h"
#include "core/status.h"
#include "editors/additional_parameters_dialog.h"
#include "editors/field_limits.h"
#include "editors/lcg_dialog.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/state.h"
#include "solvers/boat_model.h"
#include "solvers/environment.h"
#include "solvers/mass_balance.h"
#include "solvers/state.h"

namespace editors {

namespace {

constexpr int kGivenWeightRadio = 1550;
constexpr int kRangeRadio = 1551;
constexpr int kWeightEdit = 1053;
constexpr int kMaxCheck = 1549;
constexpr int kDisplacementText = 1062;
constexpr int kReserveText = 1056;
constexpr int kOverloadText = 1524;
constexpr int kFromEdit = 1051;
constexpr int kToEdit = 1059;
constexpr int kStepText = 1266;
constexpr int kCountText = 1060;
constexpr int kCountSpin = 1265;
constexpr int kFractionText = 1527;
constexpr int kCalculateRadio = 1304;
constexpr int kUserChoiceRadio = 1306;
constexpr int kXEdit = 1006;
constexpr int kZEdit = 1335;
constexpr int kDefaultCheck = 1065;
constexpr int kFreshCheck = 1093;
constexpr int kWaterTempEdit = 1057;
constexpr int kPressureEdit = 1058;
constexpr int kAirTempEdit = 1063;
constexpr int kHumidityEdit = 1064;
constexpr int kChangeView = 1333;
constexpr int kApply = 1011;
constexpr int kHelp = 1121;

// Digits-only fields hold at most six characters.
constexpr std::size_t kDigitsFieldWidth = 6;
constexpr int kMinLoads = 5;

const core::BiText kInvalidRange{"Недопустимый диапазон загрузки", "Invalid payload range"};
const core::BiText kInvalidCount{"Недопустимое число точек загрузки", "Invalid payload points number"};
const core::BiText kInvalidWeight{"Недопустимый вес", "Invalid weight"};
const core::BiText kInvalidWaterTemp{"Недопустимая температура воды", "Invalid water temperature"};
const core::BiText kInvalidPressure{"Недопустимое атмосферное давление", "Invalid atmospheric pressure"};
const core::BiText kInvalidAirTemp{"Недопустимая температура воздуха", "Invalid air temperature"};
const core::BiText kInvalidHumidity{"Недопустимая отн. влажность воздуха", "Invalid air rel. humidity"};
const core::BiText kInvalidCgLocation{"Недопустимое положение ЦТ", "Invalid CG location"};
// A pasted text in a coordinate field: the fields have no limits of their own.
const core::BiText kInvalidCgCoordinates{"Недопустимые координаты ЦТ", "Invalid CG coordinates"};
const core::BiText kOverload{"Перегруз ", "Overload "};

// What Cancel puts back.  PayloadRangeMode, PayloadCgFraction, BoatMass,
// Vmin, CgPoint, the project's water and air and the boat model keep what
// the dialog last set.
struct CalcOptionsBackupRecord {
    float SpeedMinKmh = 0, SpeedMaxKmh = 0;
    float PayloadMin = 0, PayloadMax = 0;
    float Xg = 0, Vcg = 0, Zg = 0;
    std::int32_t PayloadCount = 0;
    bool OptimumCgOn = false;
    solvers::WaterConditions Water;
    solvers::AirConditions Air;
};
CalcOptionsBackupRecord CalcOptionsBackup;

// The whole-number fields of the open dialog: the boat weight, the payload
// bounds and the centre of gravity.  One left as shown keeps the value it
// was shown for (a payload of 123.4 kG shown "123", a centre of gravity of
// 2.3456 m shown "2346"), so an Apply with nothing typed changes nothing.
ShownFields ShownOptionFields;
// The boat weight its field shows.
float ShownBoatWeight = 0;

void TakeBackup()
{
    const auto& o = solvers::CalcOptions;
    const auto& s = solvers::SolverState;
    CalcOptionsBackup = {o.SpeedMinKmh, o.SpeedMaxKmh, o.PayloadMin, o.PayloadMax, s.Xg, s.Vcg, s.Zg,
                         o.PayloadCount, o.OptimumCgOn, solvers::Environment.Water, solvers::Environment.Air};
}

void RestoreBackup()
{
    auto& o = solvers::CalcOptions;
    auto& s = solvers::SolverState;
    const CalcOptionsBackupRecord& b = CalcOptionsBackup;
    o.SpeedMinKmh = b.SpeedMinKmh;
    o.SpeedMaxKmh = b.SpeedMaxKmh;
    o.PayloadMin = b.PayloadMin;
    o.PayloadMax = b.PayloadMax;
    s.Xg = b.Xg;
    s.Vcg = b.Vcg;
    s.Zg = b.Zg;
    o.PayloadCount = b.PayloadCount;
    o.OptimumCgOn = b.OptimumCgOn;
    solvers::Environment.Water = b.Water;
    solvers::Environment.Air = b.Air;
}

// Whether the accepted options differ from the backup by more than the
// input resolution (1 kG, 1 mm) or in any water and air input.
bool OptionsChanged()
{
    const auto& o = solvers::CalcOptions;
    const auto& s = solvers::SolverState;
    const auto& w = solvers::Environment.Water;
    const auto& a = solvers::Environment.Air;
    const CalcOptionsBackupRecord& b = CalcOptionsBackup;
    const bool same = o.PayloadCount == b.PayloadCount && std::fabs(o.PayloadMin - b.PayloadMin) < 1.0 &&
                      std::fabs(o.PayloadMax - b.PayloadMax) < 1.0 && std::fabs(s.Xg - b.Xg) < 0.001 &&
                      std::fabs(s.Vcg - b.Vcg) < 0.001 && std::fabs(s.Zg - b.Zg) < 0.001 &&
                      a.Pressure == b.Air.Pressure && a.Temperature == b.Air.Temperature &&
                      a.Humidity == b.Air.Humidity && w.Temperature == b.Water.Temperature && w.Sea == b.Water.Sea;
    return !same;
}

std::string OneDecimalText(double value)
{
    return platform::FormatFixed(std::isfinite(value) ? value : 0.0, 1);
}

// A digits-only field read whole: blank is 0; anything but digits (pasted
// text) or more than six characters is no number.
std::optional<long long> ReadDigitsField(const platform::Dialog& dialog, int id)
{
    const std::string text = platform::TrimBoth(dialog.Text(id));
    if (text.size() > kDigitsFieldWidth)
        return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = 10 * value + (c - '0');
    }
    return value;
}

// A digits-only field: the value it was shown for while it shows what the
// dialog put there, else its whole text read as ReadDigitsField reads it
// (nothing for a text that is no whole number).
std::optional<double> DigitsFieldValue(const platform::Dialog& dialog, int id, float held)
{
    if (ShownOptionFields.LeftAsShown(dialog, id, held))
        return static_cast<double>(held);
    const std::optional<long long> typed = ReadDigitsField(dialog, id);
    if (!typed)
        return std::nullopt;
    return static_cast<double>(*typed);
}

void ShowPayloadRange(platform::Dialog& dialog)
{
    const auto& o = solvers::CalcOptions;
    ShownOptionFields.Show(dialog, kFromEdit, WholeText(o.PayloadMin), o.PayloadMin);
    ShownOptionFields.Show(dialog, kToEdit, WholeText(o.PayloadMax), o.PayloadMax);
}

void ShowBoatWeight(platform::Dialog& dialog, float weight)
{
    ShownBoatWeight = weight;
    ShownOptionFields.Show(dialog, kWeightEdit, WholeText(weight), weight);
}

// The centre of gravity in millimetres: X always, Z only with Savitsky.
void ShowCgX(platform::Dialog& dialog)
{
    const float xg = solvers::SolverState.Xg;
    ShownOptionFields.Show(dialog, kXEdit, WholeText(1000.0 * xg), xg);
}

void ShowCgZ(platform::Dialog& dialog)
{
    const float zg = solvers::SolverState.Zg;
    ShownOptionFields.Show(dialog, kZEdit, WholeText(1000.0 * zg), zg);
}

// The payload step, kG, with one decimal: 0.0 for a single load.
void ShowStep(platform::Dialog& dialog, double from, double to, int loads)
{
    dialog.SetText(kStepText, OneDecimalText(loads > 1 ? (to - from) / (loads - 1) : 0.0));
}

void ShowError(const core::BiText& message)
{
    platform::ShowMessageBox(std::string(core::Tr(message)), std::string(core::Tr(core::kErrorCaption)),
                             platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

void ShowFraction(platform::Dialog& dialog)
{
    dialog.SetText(kFractionText, WholeText(100.0 * solvers::CalcOptions.PayloadCgFraction) + "%");
}

void ShowReserve(platform::Dialog& dialog)
{
    const double reserve = records::CurrentHull.Displacement - static_cast<double>(solvers::SolverState.BoatMass);
    dialog.SetText(kOverloadText, reserve < 0 ? std::string(core::Tr(kOverload)) : std::string(9, ' '));
    dialog.SetText(kReserveText, WholeText(reserve));
}

void ShowEnvironment(platform::Dialog& dialog)
{
    const auto& w = solvers::Environment.Water;
    const auto& a = solvers::Environment.Air;
    dialog.SetLogical(kFreshCheck, !w.Sea);
    dialog.SetText(kWaterTempEdit, std::to_string(w.Temperature));
    dialog.SetText(kPressureEdit, std::to_string(a.Pressure));
    dialog.SetText(kAirTempEdit, std::to_string(a.Temperature));
    dialog.SetText(kHumidityEdit, std::to_string(a.Humidity));
}

// Apply: the payloads (B.2, B.3).  False after a refused field.
bool ApplyPayloads(platform::Dialog& dialog, const MassBalanceFigures& f)
{
    auto& o = solvers::CalcOptions;
    auto& s = solvers::SolverState;
    const double fixedMass = f.MotorsMass + f.HullMass;
    if (solvers::PayloadRangeMode) {
        const auto from = DigitsFieldValue(dialog, kFromEdit, o.PayloadMin);
        const auto to = DigitsFieldValue(dialog, kToEdit, o.PayloadMax);
        if (!from || !to || *to < *from) {
            ShowError(kInvalidRange);
            return false;
        }
        o.PayloadMax = static_cast<float>(*to);
        o.PayloadMin = static_cast<float>(*from);
        if (*to == *from) {
            o.PayloadCount = 1;
            dialog.SetInt(kCountSpin, 1, platform::DlgPosition);
            dialog.SetText(kCountText, "1");
            dialog.SetText(kStepText, "0.0");
        } else {
            const auto n = ReadDigitsField(dialog, kCountText);
            if (!n || *n < kMinLoads) {
                ShowError(kInvalidCount);
                return false;
            }
            o.PayloadCount = static_cast<std::int32_t>(*n);
            // The step shown follows the bounds and the count just taken, as
            // the spin writes it, so that it never shows an older range.
            ShowStep(dialog, o.PayloadMin, o.PayloadMax, static_cast<int>(*n));
        }
        s.BoatMass = static_cast<float>(fixedMass + o.PayloadMax);
        dialog.SetText(kDisplacementText, WholeText(s.BoatMass));
    } else {
        double weight = records::CurrentHull.Displacement;
        if (!dialog.Logical(kMaxCheck))
            weight = DigitsFieldValue(dialog, kWeightEdit, ShownBoatWeight).value_or(-1.0);
        // A boat lighter than its hull and motors would carry a negative
        // payload into the mass balance and the runs.
        if (weight <= 0 || weight < fixedMass) {
            ShowError(kInvalidWeight);
            return false;
        }
        s.BoatMass = static_cast<float>(weight);
        if (dialog.Logical(kMaxCheck))
            ShowBoatWeight(dialog, s.BoatMass);
        dialog.SetText(kDisplacementText, dialog.Text(kWeightEdit));
        o.PayloadMax = static_cast<float>(s.BoatMass - fixedMass);
        o.PayloadMin = o.PayloadMax;
        o.PayloadCount = 1;
        ShowPayloadRange(dialog);
    }
    ShowReserve(dialog);
    return true;
}

// Apply: water and air (B.4).  Each value is stored once it has passed.
bool ApplyEnvironment(platform::Dialog& dialog)
{
    auto& w = solvers::Environment.Water;
    auto& a = solvers::Environment.Air;
    if (dialog.Logical(kDefaultCheck)) {
        w = solvers::DefaultWater;
        a = solvers::DefaultAir;
        ShowEnvironment(dialog);
        return true;
    }
    w.Sea = !dialog.Logical(kFreshCheck);
    const auto waterTemp = ReadDigitsField(dialog, kWaterTempEdit);
    if (!waterTemp || *waterTemp > 40) {
        ShowError(kInvalidWaterTemp);
        return false;
    }
    w.Temperature = static_cast<std::int8_t>(*waterTemp);
    const auto pressure = ReadDigitsField(dialog, kPressureEdit);
    if (!pressure || *pressure > 800 || *pressure < 700) {
        ShowError(kInvalidPressure);
        return false;
    }
    a.Pressure = static_cast<std::int16_t>(*pressure);
    std::string airText = dialog.Text(kAirTempEdit);
    bool failed = false;
    const double airTemp = core::ReadNumberField(airText, failed);
    if (failed)
        return false;   // the reader has shown its own box
    const long long rounded = std::isfinite(airTemp) ? std::llround(airTemp) : 1000;
    if (rounded > 50 || rounded < -50) {
        ShowError(kInvalidAirTemp);
        return false;
    }
    a.Temperature = static_cast<std::int8_t>(rounded);
    const auto humidity = ReadDigitsField(dialog, kHumidityEdit);
    if (!humidity || *humidity > 100) {
        ShowError(kInvalidHumidity);
        return false;
    }
    a.Humidity = static_cast<std::int8_t>(*humidity);
    return true;
}

// Apply (1011): B.1 to B.9.
void Apply(platform::Dialog& dialog)
{
    auto& o = solvers::CalcOptions;
    auto& s = solvers::SolverState;
    const auto& hull = records::CurrentHull;
    solvers::PayloadRangeMode = dialog.Logical(kRangeRadio);
    if (!ApplyPayloads(dialog, CurrentMassBalance()))
        return;
    if (!ApplyEnvironment(dialog))
        return;

    const MassBalanceFigures f = CurrentMassBalance();
    // The lightest load sets the minimum planing speed.
    s.BoatMass = static_cast<float>(f.MotorsMass + f.HullMass + o.PayloadMin);
    auto& w = solvers::Environment.Water;
    solvers::WaterProperties(w.Temperature, w.Sea, w.Density, w.Viscosity, w.VapourPressure);
    s.Vmin = static_cast<float>(solvers::MinPlaningSpeed(s.BoatMass, hull.ChineLength, hull.BottomBeam, w.Density));

    if (dialog.Logical(kCalculateRadio)) {
        // Motors hung behind the transom can pull the centre of gravity
        // behind it, and a boat of enormous payload far ahead: the X field
        // shows whole millimetres of six digits, no sign, and would refuse
        // what it showed at the next Apply.
        const double xg = solvers::CombinedCg(f.PayloadMean, o.PayloadCgFraction * f.HullLength, f.HullLcg,
                                              f.MotorsX, f.HullMass, f.MotorsMass);
        if (!CgXShowable(xg)) {
            ShowCgXOutOfRange();
            return;
        }
        o.OptimumCgOn = false;
        s.Xg = static_cast<float>(xg);
        ShowCgX(dialog);
        if (o.DragModel == solvers::DragModelSavitsky) {
            // Savitsky's usual estimate of the height of the centre of
            // gravity: 0.165 of the beam (B / 0.85) above the keel.
            s.Vcg = static_cast<float>(hull.BottomBeam * 0.165 / 0.85);
            s.Zg = s.Vcg;
            ShowCgZ(dialog);
        }
        solvers::CgPoint.Frame = {s.Xg, 0.0f, s.Zg};
    } else {
        // A coordinate left as shown keeps the metres it was shown for.
        const bool xKept = ShownOptionFields.LeftAsShown(dialog, kXEdit, s.Xg);
        const bool zKept = ShownOptionFields.LeftAsShown(dialog, kZEdit, s.Zg);
        const auto x = ReadDigitsField(dialog, kXEdit);
        const auto z = ReadDigitsField(dialog, kZEdit);
        if ((!xKept && !x) || (!zKept && !z)) {
            ShowError(kInvalidCgCoordinates);
            return;
        }
        if (!xKept)
            s.Xg = static_cast<float>(0.001 * static_cast<double>(*x));
        if (!zKept)
            s.Zg = static_cast<float>(0.001 * static_cast<double>(*z));
        s.Vcg = s.Zg;
        solvers::CgPoint.Frame.x = s.Xg;
        solvers::CgPoint.Frame.z = s.Vcg;
    }

    o.PayloadCgFraction = static_cast<float>(PayloadFractionOfXg());
    ShowFraction(dialog);

    solvers::WaterPlanePolygon();
    solvers::BuildHullModel();
    solvers::BuildDriveGeometry(records::CurrentMotor.Leg);
    charts::ViewObject = 1;
    charts::DrawBoatView();
    dialog.Enable(1, true);
}

// The number-of-loads spin (C): never below 5 unless From = To, which shows
// one load; the step follows.  PayloadCount changes only on Apply.
void CountSpinMoved(platform::Dialog& dialog)
{
    int n = dialog.Int(kCountSpin, platform::DlgPosition);
    if (n < kMinLoads) {
        n = kMinLoads;
        dialog.SetInt(kCountSpin, n, platform::DlgPosition);
    }
    const auto from = ReadDigitsField(dialog, kFromEdit);
    const auto to = ReadDigitsField(dialog, kToEdit);
    if (!from || !to || *to < *from)
        return;
    if (*to == *from) {
        dialog.SetInt(kCountSpin, 1, platform::DlgPosition);
        dialog.SetText(kStepText, "0.0");
        return;
    }
    ShowStep(dialog, static_cast<double>(*from), static_cast<double>(*to), n);
}

void CgRadioClicked(platform::Dialog& dialog)
{
    const bool calculate = dialog.Logical(kCalculateRadio);
    if (calculate) {
        // The LCG dialog stores its slider at once, whichever way it closes.
        EditLcg();
        ShowFraction(dialog);
    }
    const bool optimum = solvers::CalcOptions.OptimumCgOn;
    dialog.Enable(kXEdit, !calculate && !optimum);
    if (optimum)
        ShownOptionFields.ShowNoValue(dialog, kXEdit, "");
    dialog.Enable(kZEdit, solvers::CalcOptions.DragModel == solvers::DragModelSavitsky && !calculate);
}

}  // namespace

void EnableControlGroup(platform::Dialog& dialog)
{
    const bool range = solvers::PayloadRangeMode;
    for (int id : {kFromEdit, kToEdit, kCountSpin, kCountText})
        dialog.Enable(id, range);
    for (int id : {kWeightEdit, kMaxCheck})
        dialog.Enable(id, !range);
}

void CalcOptionsCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen)
        return;
    switch (controlId) {
    case kGivenWeightRadio:
    case kRangeRadio:
        solvers::PayloadRangeMode = dialog.Logical(kRangeRadio);
        EnableControlGroup(dialog);
        return;
    case kCountSpin:
        CountSpinMoved(dialog);
        return;
    case kCalculateRadio:
    case kUserChoiceRadio:
        CgRadioClicked(dialog);
        return;
    case kChangeView:
        charts::ViewDialog();
        return;
    case kApply:
        Apply(dialog);
        return;
    case kHelp:
        core::HelpTopic = "/Dialog/calc.htm#01";
        core::ShowHelp();
        return;
    case 1:
        // NaN is not above 0 either.
        if (solvers::CalcOptions.PayloadCgFraction > 0) {
            core::OkFlag = true;
            dialog.Exit(1);
        } else {
            ShowError(kInvalidCgLocation);
        }
        return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    default:
        return;
    }
}

void CalcOptionsDialog()
{
    auto& o = solvers::CalcOptions;
    auto& s = solvers::SolverState;
    const auto& hull = records::CurrentHull;
    TakeBackup();
    ShownOptionFields.Clear();

    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kCalcOptionsDialogEn : kCalcOptionsDialogRu);
    dialog.SetLogical(solvers::PayloadRangeMode ? kRangeRadio : kGivenWeightRadio, true);
    EnableControlGroup(dialog);

    const MassBalanceFigures f = CurrentMassBalance();
    const double fixedMass = f.MotorsMass + f.HullMass;
    if (solvers::PayloadRangeMode) {
        s.BoatMass = static_cast<float>(fixedMass + o.PayloadMax);
        dialog.SetText(kDisplacementText, WholeText(s.BoatMass));
    } else {
        // The boat weight given last is the current boat mass.
        ShowBoatWeight(dialog, s.BoatMass);
        dialog.SetText(kDisplacementText, WholeText(s.BoatMass));
        o.PayloadMax = static_cast<float>(s.BoatMass - fixedMass);
        o.PayloadMin = o.PayloadMax;
        o.PayloadCount = 1;
    }
    ShowPayloadRange(dialog);
    dialog.SetLogical(kMaxCheck, s.BoatMass == hull.Displacement);
    ShowReserve(dialog);

    dialog.SetInt(kCountSpin, 1, platform::DlgRangeMin);
    dialog.SetInt(kCountSpin, 50, platform::DlgRangeMax);
    dialog.SetInt(kCountSpin, o.PayloadCount, platform::DlgPosition);
    dialog.SetText(kCountText, std::to_string(o.PayloadCount));
    ShowStep(dialog, o.PayloadMin, o.PayloadMax, o.PayloadCount);

    o.PayloadCgFraction = static_cast<float>(PayloadFractionOfXg());
    ShowFraction(dialog);

    if (o.DragModel != solvers::DragModelRuz)
        o.OptimumCgOn = false;
    ShowCgX(dialog);
    if (o.OptimumCgOn) {
        ShownOptionFields.ShowNoValue(dialog, kXEdit, "");
        dialog.SetLogical(kCalculateRadio, true);
    } else {
        dialog.SetLogical(kUserChoiceRadio, true);
    }
    dialog.Enable(kXEdit, !o.OptimumCgOn);
    dialog.Enable(kZEdit, o.DragModel == solvers::DragModelSavitsky && !dialog.Logical(kCalculateRadio));
    // With RUZ the Z field stays empty.
    if (o.DragModel == solvers::DragModelSavitsky)
        ShowCgZ(dialog);

    dialog.SetLogical(kDefaultCheck, false);
    ShowEnvironment(dialog);
    dialog.Enable(1, false);
    // The boat views drawn behind the dialog carry no title, header or
    // caption; the flag stays set.
    charts::ChartDescriptor.NoFurniture = true;

    for (int id : {1, 2, kApply, kHelp, kCalculateRadio, kUserChoiceRadio, kCountSpin, kChangeView,
                   kGivenWeightRadio, kRangeRadio})
        dialog.SetCallback(id, CalcOptionsCallback);
    // A dialog that cannot be shown counts as cancelled.
    const bool accepted = dialog.RunModal() == 1;
    dialog.Release();

    if (!accepted) {
        core::OkFlag = false;
        RestoreBackup();
    } else {
        core::OkFlag = true;
        if (OptionsChanged()) {
            core::SelectedTestIndex = 0;
            core::UsedTest = 0;
            core::SelectedTestKey = 0;
            core::SeriesSampleLoaded = false;
            core::ProjectSaved = false;
        }
        solvers::Environment.ProjectWater = solvers::Environment.Water;
        solvers::Environment.ProjectAir = solvers::Environment.Air;
        if (!core::CorrectionMode)
            AdditionalParametersDialog();
    }
    core::ClearGraphicsWindow();
}

}  // namespace editors
