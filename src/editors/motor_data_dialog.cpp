#include "editors/motor_data_dialog.h"

#include <cmath>
#include <string>
#include <utility>

#include "charts/state.h"
#include "core/help.h"
#include "core/number_field.h"
#include "core/state.h"
#include "core/typed_text.h"
#include "editors/drive_dimensions_dialog.h"
#include "editors/field_limits.h"
#include "editors/performance_curve_dialog.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/record_io.h"
#include "records/record_ranges.h"
#include "records/state.h"
#include "solvers/state.h"

namespace editors {

bool PowerAtPropShaft = false;

namespace {

constexpr int kFile = 1115;
constexpr int kName = 1010;
constexpr int kDescription = 1099;
constexpr int kCrankPower = 1431;
constexpr int kShaftPower = 1432;
constexpr int kAtCrankShaft = 1020;
constexpr int kAtPropShaft = 1021;
constexpr int kCurve = 1070;
constexpr int kRatedRpm = 1022;
constexpr int kLowerRpm = 1072;
constexpr int kUpperRpm = 1023;
constexpr int kApply = 1011;
constexpr int kTransmission = 1025;
constexpr int kPending = 1107;
constexpr int kStrokes = 1457;
constexpr int kGearRatio = 1026;
constexpr int kWeight = 1024;
constexpr int kKg = 1167;
constexpr int kLbf = 1168;
constexpr int kHubExhaust = 1093;
constexpr int kDimensions = 1081;
constexpr int kPetrol = 1113;
constexpr int kDiesel = 1114;
constexpr int kConsumption = 1112;
constexpr int kKgPerHour = 1109;    // 1110 l/h, 1111 US gallons per hour
constexpr int kDefault = 1123;
constexpr int kPreliminary = 1082;
constexpr int kHelp = 1121;

constexpr double kKgPerLbf = 0.454;
constexpr double kLitresPerGallon = 3.785;
constexpr double kMinWotRpm = 1500;
constexpr double kMaxWotRpm = 8000;

constexpr core::BiText kInvalidValue{"Введено недопустимое значение.", "Invalid value entered."};
constexpr core::BiText kNoTransmission{"Выберите способ передачи мощности на г.в.",
                                       "Choose the crank shaft to prop transmission."};

// What the open dialog keeps: the motor as it was, the drive-leg values the
// nested dimensions dialog overwrites (the next Drives dialog copies them
// into the motor, so Cancel puts them back too), the unit of the number in
// the weight field (1 kG, 2 lbf) and the consumption unit in force (1 kG/h,
// 2 l/h, 3 gph).  The weight and the consumption are held as the motor
// would store them (kG, and kG/h of the fuel the number was shown for), and
// every text the fields show is made from what is held: a unit click
// converts only what is shown, so a value nobody typed is stored again bit
// for bit, whatever unit shows it, and a field shows at OK what the next
// opening shows.  The number fields keep what they were shown for while
// their texts stay as the dialog put them (ShownFields).
struct MotorDialogState {
    records::MotorRecord Motor;
    records::LegDimensions ProjectLeg;
    std::int8_t LegSize = 0;
    int WeightUnit = 1;
    int ConsumptionUnit = 1;
    float WeightKg = 0;
    float RateKgPerHour = 0;
    int RateFuel = 1;
    ShownFields Shown;
};
MotorDialogState Opened;

std::string Fixed(double value, int width, int decimals)
{
    return platform::TrimBoth(platform::FormatF(value, width, decimals));
}

std::string Whole(double value)
{
    return std::to_string(std::llround(value));
}

void ShowError(const core::BiText& text)
{
    platform::ShowMessageBox(std::string(core::Tr(text)), std::string(core::Tr(core::kErrorCaption)),
                             platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

bool Pending(const platform::Dialog& dialog)
{
    return dialog.Text(kPending) == "?";
}

void SetPending(platform::Dialog& dialog, bool on)
{
    dialog.SetText(kPending, on ? "?" : "");
}

// A digits-only field as a whole number, every character of it; blank (or
// anything unreadable) is 0.
double WholeField(const platform::Dialog& dialog, int controlId)
{
    return static_cast<double>(WholeFieldValue(dialog.Text(controlId)).value_or(0));
}

int CheckedConsumptionUnit(const platform::Dialog& dialog)
{
    for (int unit = 1; unit <= 3; ++unit)
        if (dialog.Logical(kKgPerHour + unit - 1))
            return unit;
    return 1;
}

// kG/h from a number in a unit, and back.
double ToKgPerHour(double value, int unit, double density)
{
    switch (unit) {
    case 2: return value * density;
    case 3: return value * kLitresPerGallon * density;
    default: return value;
    }
}

double FromKgPerHour(double value, int unit, double density)
{
    switch (unit) {
    case 2: return value / density;
    case 3: return value / density / kLitresPerGallon;
    default: return value;
    }
}

void ShowCrankPower(platform::Dialog& dialog)
{
    const float power = records::CurrentMotor.MaxPower;
    Opened.Shown.Show(dialog, kCrankPower, Fixed(power, 9, 1), power);
}

void ShowShaftPower(platform::Dialog& dialog)
{
    const float power = records::CurrentMotor.PropShaftPower;
    Opened.Shown.Show(dialog, kShaftPower, Fixed(power, 9, 1), power);
}

void EnablePowerFields(platform::Dialog& dialog)
{
    dialog.Enable(kCrankPower, !PowerAtPropShaft);
    dialog.Enable(kShaftPower, PowerAtPropShaft);
}

// The weight's units: kG per unit, and the largest number each shows (the
// record's 999999.9 kG is 2202642.9 lbf and a tenth).
struct WeightUnitField {
    core::BiText name;
    double kgPerUnit;
    double largest;
    const char* largestText;
};
const WeightUnitField kWeightUnits[2] = {
    {{"Вес мотора, кГ", "Motor weight, kG"}, 1.0, 999999.9, "999999.9"},
    {{"Вес мотора, lbf", "Motor weight, lbf"}, kKgPerLbf, 2202642.9, "2202642.9"},
};

// The consumption's units, by the unit number less one: the largest number
// each shows in six characters is 999.99 l/h, 264.19 gph, and in kG/h that
// many litres of the fuel.
const core::BiText kConsumptionNames[3] = {{"Расход топлива, кГ/ч", "Fuel consumption, kG/h"},
                                           {"Расход топлива, л/ч", "Fuel consumption, l/h"},
                                           {"Расход топлива, гал/ч", "Fuel consumption, gph"}};
const char* const kLargestGph = "264.19";

std::string WeightText(double kg, int unit)
{
    return Fixed(kg / kWeightUnits[unit - 1].kgPerUnit, 9, 1);
}

// The weight field's number in kG, as the motor would store it: the held
// weight while the field shows what the dialog put there for it, else the
// number typed in the unit shown (0 or less brings "Invalid value
// entered.", one beyond the unit's largest names its range).  False after
// a box.
bool WeightInKg(const platform::Dialog& dialog, float& kg)
{
    if (Opened.Shown.LeftAsShown(dialog, kWeight, Opened.WeightKg)) {
        kg = Opened.WeightKg;
        return true;
    }
    float value = 0;
    if (ReadMotorField(dialog, kWeight, value) != 0) {
        ShowError(kInvalidValue);
        return false;
    }
    std::string text = dialog.Text(kWeight);
    bool failed = false;
    const double typed = core::ReadNumberFieldExact(text, failed);
    const WeightUnitField& unit = kWeightUnits[Opened.WeightUnit - 1];
    const double typedKg = typed * unit.kgPerUnit;
    if (typed > unit.largest || !records::kMotorWeightField.range.Holds(static_cast<float>(typedKg))) {
        ShowOutOfRange(unit.name, "0", unit.largestText);
        return false;
    }
    kg = static_cast<float>(typedKg);
    return true;
}

// Whether a rate, kG/h, shows in six characters in each unit: within
// 999.99 l/h of the fuel, as the litres show it.
bool RateShowsInEveryUnit(double kgPerHour, int fuel)
{
    return FromKgPerHour(kgPerHour, 2, FuelDensity(fuel)) < records::kMaxLitresPerHour + 0.005 &&
           records::FuelRateField(fuel).range.Holds(static_cast<float>(kgPerHour));
}

// The consumption's range in a unit, for the fuel.
void ShowConsumptionRange(int unit, int fuel)
{
    const char* largest = unit == 1 ? records::FuelRateField(fuel).high : unit == 2 ? "999.99" : kLargestGph;
    ShowOutOfRange(kConsumptionNames[unit - 1], "0", largest);
}

// The consumption field's number in kG/h of the fuel checked.  Left as
// shown, it is the held rate; but litres and gallons are volumes, so where
// the other fuel is checked since they were shown, the number shown is
// read with that fuel's density, as a typed one is: what the field showed
// at OK is what comes back.  A typed number, or a rate the other fuel makes
// of the held one, must show in every unit, or its range is named in the
// unit in force.  False after a box.
bool ConsumptionInKgPerHour(const platform::Dialog& dialog, int fuel, float& kgPerHour)
{
    const int unit = Opened.ConsumptionUnit;
    if (Opened.Shown.LeftAsShown(dialog, kConsumption, Opened.RateKgPerHour)) {
        if (fuel == Opened.RateFuel) {
            kgPerHour = Opened.RateKgPerHour;
            return true;
        }
        const double inUnit = FromKgPerHour(Opened.RateKgPerHour, unit, FuelDensity(Opened.RateFuel));
        const double rate = ToKgPerHour(inUnit, unit, FuelDensity(fuel));
        if (!RateShowsInEveryUnit(rate, fuel)) {
            ShowConsumptionRange(unit, fuel);
            return false;
        }
        kgPerHour = static_cast<float>(rate);
        return true;
    }
    float value = 0;
    if (ReadMotorField(dialog, kConsumption, value) != 0) {
        ShowError(kInvalidValue);
        return false;
    }
    std::string text = dialog.Text(kConsumption);
    bool failed = false;
    const double typed = core::ReadNumberFieldExact(text, failed);
    const double rate = ToKgPerHour(typed, unit, FuelDensity(fuel));
    if (!RateShowsInEveryUnit(rate, fuel)) {
        ShowConsumptionRange(unit, fuel);
        return false;
    }
    kgPerHour = static_cast<float>(rate);
    return true;
}

void ShowWeight(platform::Dialog& dialog, float kg, int unit)
{
    Opened.WeightUnit = unit;
    Opened.WeightKg = kg;
    Opened.Shown.Show(dialog, kWeight, WeightText(kg, unit), kg);
}

// The consumption, kG/h of the fuel, shown in the unit.
void ShowConsumption(platform::Dialog& dialog, float kgPerHour, int fuel, int unit)
{
    Opened.ConsumptionUnit = unit;
    Opened.RateKgPerHour = kgPerHour;
    Opened.RateFuel = fuel;
    Opened.Shown.Show(dialog, kConsumption, Fixed(FromKgPerHour(kgPerHour, unit, FuelDensity(fuel)), 6, 2),
                      kgPerHour);
}

// The weight shown in the other unit: converted only when the checked unit
// differs from the one the number is in, so a second click on the same
// radio changes nothing.  A number that cannot be taken keeps its unit
// checked.
void ChangeWeightUnit(platform::Dialog& dialog)
{
    const int checked = dialog.Logical(kKg) ? 1 : 2;
    if (checked == Opened.WeightUnit)
        return;
    float kg = 0;
    if (!WeightInKg(dialog, kg)) {
        dialog.SetLogical(Opened.WeightUnit == 1 ? kKg : kLbf, true);
        return;
    }
    ShowWeight(dialog, kg, checked);
}

// The consumption in the checked unit, converted from the unit in force
// with the fuel checked.
void ChangeConsumptionUnit(platform::Dialog& dialog)
{
    const int fuel = dialog.Logical(kPetrol) ? 1 : 2;
    float rate = 0;
    if (!ConsumptionInKgPerHour(dialog, fuel, rate)) {
        dialog.SetLogical(kKgPerHour + Opened.ConsumptionUnit - 1, true);
        return;
    }
    const int to = CheckedConsumptionUnit(dialog);
    if (to == Opened.ConsumptionUnit)
        return;
    ShowConsumption(dialog, rate, fuel, to);
}

// The consumption at full power of the applied maximum power, by strokes and
// fuel, which are taken into the motor at once.
void DefaultConsumption(platform::Dialog& dialog)
{
    records::MotorRecord& m = records::CurrentMotor;
    const int strokes = 2 * dialog.Int(kStrokes);
    const int fuel = dialog.Logical(kPetrol) ? 1 : 2;
    const double specific = SpecificFuelConsumption(strokes, fuel);
    if (specific <= 0) {   // no strokes chosen
        ShowError(kInvalidValue);
        return;
    }
    m.Strokes = static_cast<std::int8_t>(strokes);
    m.FuelKind = static_cast<std::int8_t>(fuel);
    // A power past what the consumption's field shows makes no default.
    const double rate = m.MaxPower * specific;
    if (!RateShowsInEveryUnit(rate, fuel)) {
        ShowConsumptionRange(1, fuel);
        return;
    }
    dialog.SetLogical(kKgPerHour, true);
    ShowConsumption(dialog, static_cast<float>(rate), fuel, 1);
}

void TakeTransmission(int type)
{
    records::MotorRecord& m = records::CurrentMotor;
    m.Transmission = static_cast<std::int8_t>(type);
    m.TransmissionEfficiency = records::TransmissionEfficiencyOf(type);
}

// A WOT rpm field: the held bound while it shows what the dialog put there
// for it, else its whole text as a whole number.
double RpmField(const platform::Dialog& dialog, int controlId, float held)
{
    if (Opened.Shown.LeftAsShown(dialog, controlId, held))
        return held;
    return WholeField(dialog, controlId);
}

void ShowRpmRange(platform::Dialog& dialog)
{
    const records::MotorRecord& m = records::CurrentMotor;
    Opened.Shown.Show(dialog, kLowerRpm, Whole(m.MinRpm), m.MinRpm);
    Opened.Shown.Show(dialog, kUpperRpm, Whole(m.MaxRpm), m.MaxRpm);
}

void Apply(platform::Dialog& dialog)
{
    records::MotorRecord& m = records::CurrentMotor;
    // A power left as shown keeps the value it was shown for; a typed one
    // must give a maximum power within its range.
    const bool atCrank = dialog.Logical(kAtCrankShaft);
    const int powerField = atCrank ? kCrankPower : kShaftPower;
    float value = atCrank ? m.MaxPower : m.PropShaftPower;
    const bool powerKept = Opened.Shown.LeftAsShown(dialog, powerField, value);
    if (powerKept ? !(value > 0) : ReadMotorField(dialog, powerField, value) != 0) {
        ShowError(kInvalidValue);
        return;
    }
    // Without a transmission its efficiency is 0: no power at the prop shaft
    // and none to derive from it.
    const int type = dialog.Int(kTransmission);
    if (type < 1 || type > 3) {
        ShowError(kNoTransmission);
        return;
    }
    // The power at the prop shaft left as shown, with the transmission it
    // was shown for, is still the stored maximum power through it: that
    // stays as stored.  Any other makes the maximum power anew, which must
    // lie within its range.
    const double efficiency = records::TransmissionEfficiencyOf(type);
    double maxPower = value;
    bool maxPowerKept = atCrank && powerKept;
    if (!atCrank) {
        maxPowerKept = powerKept && static_cast<float>(static_cast<double>(m.MaxPower) * efficiency) == value;
        maxPower = maxPowerKept ? static_cast<double>(m.MaxPower) : static_cast<double>(value) / efficiency;
    }
    if (!maxPowerKept && !records::kMaxPowerField.range.Holds(static_cast<float>(maxPower))) {
        ShowOutOfRange(records::kMaxPowerField);
        return;
    }
    TakeTransmission(type);
    if (atCrank) {
        m.MaxPower = value;
        m.PropShaftPower = static_cast<float>(static_cast<double>(value) * m.TransmissionEfficiency);
        ShowShaftPower(dialog);
    } else {
        m.PropShaftPower = value;
        m.MaxPower = static_cast<float>(maxPower);
        ShowCrankPower(dialog);
    }
    PowerAtPropShaft = !atCrank;

    const double lower = RpmField(dialog, kLowerRpm, m.MinRpm);
    const double upper = RpmField(dialog, kUpperRpm, m.MaxRpm);
    if (upper > kMaxWotRpm) {
        ShowError({"Превышен верхний предел оборотов макс. мощности 8000.", "Upper limit of WOT rpm exceeded 8000."});
        return;
    }
    if (lower < kMinWotRpm) {
        ShowError({"Нижний предел оборотов макс. мощности менее 1500.", "Lower limit of WOT rpm is less than 1500."});
        return;
    }
    if (upper < lower) {
        ShowError({"Недопустимый диапазон оборотов макс. мощности.", "Invalid WOT rpm range."});
        return;
    }
    m.MinRpm = static_cast<float>(lower);
    m.MaxRpm = static_cast<float>(upper);
    m.RatedRpm = static_cast<float>((lower + upper) * 0.5);
    dialog.SetText(kRatedRpm, Whole(m.RatedRpm));
    SetPending(dialog, false);
}

// The stored curve against the applied power and rpm range: its largest
// power within 1 % of the maximum power, and the rpm of that point within
// 3 % of the middle of the range.  No maximum power or no range is a
// mismatch.
bool CurveMismatch(const records::MotorRecord& m)
{
    int k = 0;
    for (int i = 1; i < 16; ++i)
        if (m.CurvePower[static_cast<std::size_t>(i)] > m.CurvePower[static_cast<std::size_t>(k)])
            k = i;
    const double peak = m.CurvePower[static_cast<std::size_t>(k)];
    const double rpmAtPeak = m.CurveStartRpm + static_cast<double>(k) * m.CurveRpmStep;
    const double middle = (static_cast<double>(m.MinRpm) + m.MaxRpm) * 0.5;
    if (m.MaxPower <= 0 || middle <= 0)
        return true;
    return std::fabs(1.0 - peak / m.MaxPower) > 0.01 || std::fabs(1.0 - rpmAtPeak / middle) > 0.03;
}

std::string LeftAdjusted(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

void Accept(platform::Dialog& dialog)
{
    if (Pending(dialog))
        return;
    // The name and the description are kept as typed or refused before
    // anything is stored.
    std::string name, description;
    if (!core::TypedTextToKeep(dialog.Text(kName), name) || !core::TypedTextToStore(dialog.Text(kDescription), description))
        return;
    records::MotorRecord& m = records::CurrentMotor;
    // A field left as shown keeps the value it was shown for, within
    // today's range or not, in whatever unit it is shown.  A typed one is
    // read whole and must lie within its range in the unit shown, or
    // nothing is taken.
    const std::int8_t fuel = static_cast<std::int8_t>(dialog.Logical(kPetrol) ? 1 : 2);
    float gear = m.GearRatio;
    const bool gearKept = Opened.Shown.LeftAsShown(dialog, kGearRatio, gear);
    const int gearFailed = gearKept ? (gear > 0 ? 0 : 2) : ReadMotorField(dialog, kGearRatio, gear);
    if (gearFailed != 0) {
        ShowError(kInvalidValue);
        return;
    }
    if (!gearKept && !records::kGearRatioField.range.Holds(gear)) {
        ShowOutOfRange(records::kGearRatioField);
        return;
    }
    float weight = 0;
    float rate = 0;
    if (!WeightInKg(dialog, weight) || !ConsumptionInKgPerHour(dialog, fuel, rate))
        return;
    // Each must be above 0 all the same.
    if (!(weight > 0) || !(rate > 0)) {
        ShowError(kInvalidValue);
        return;
    }
    m.GearRatio = gear;
    m.Weight = weight;
    m.FuelKind = fuel;
    m.FuelRate = rate;
    // A record with no valid strokes opens with no item chosen: it keeps
    // what it has.
    if (const int item = dialog.Int(kStrokes); item == 1 || item == 2)
        m.Strokes = static_cast<std::int8_t>(2 * item);
    core::EditedMotorName = platform::TrimRight(LeftAdjusted(name));
    m.Description.Assign(LeftAdjusted(description));
    m.HubExhaust = dialog.Logical(kHubExhaust);

    if (CurveMismatch(m)) {
        platform::MessageBoxOpen = true;
        const platform::MsgAnswer answer = platform::ShowMessageBox(
            std::string(core::Tr("Внешняя характеристика не подходит под заданные обороты и мощность.",
                                 "The performance curve does not match specified RPM and power.")),
            std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::AbortRetryIgnore,
            platform::MsgIcon::Exclamation, 2);
        platform::MessageBoxOpen = false;
        if (answer == platform::MsgAnswer::Abort) {
            core::OkFlag = false;
            dialog.Exit(2);
        } else if (answer == platform::MsgAnswer::Ignore) {
            core::OkFlag = true;
            dialog.Exit(1);
        }
        return;
    }
    core::OkFlag = true;
    dialog.Exit(1);
}

// The fields the edited mark and UpgradeNeeded compare.
bool SameMotorData(const records::MotorRecord& a, const records::MotorRecord& b)
{
    return a.RatedRpm == b.RatedRpm && a.MinRpm == b.MinRpm && a.MaxRpm == b.MaxRpm && a.MaxPower == b.MaxPower &&
           a.GearRatio == b.GearRatio && a.Transmission == b.Transmission && a.Weight == b.Weight &&
           a.FuelRate == b.FuelRate && a.FuelKind == b.FuelKind && a.Name.View() == b.Name.View();
}

}  // namespace

double FuelDensity(int fuel)
{
    return fuel == 1 ? records::kPetrolDensity : records::kDieselDensity;
}

double SpecificFuelConsumption(int strokes, int fuel)
{
    const bool petrol = fuel == 1;
    switch (strokes) {
    case 2: return petrol ? 0.333 : 0.18;
    case 4: return petrol ? 0.243 : 0.16;
    default: return 0;
    }
}

int ReadMotorField(const platform::Dialog& dialog, int controlId, float& value)
{
    std::string text = dialog.Text(controlId);
    bool failed = false;
    value = core::ReadNumberField(text, failed);
    if (failed)
        return 1;
    return value > 0 ? 0 : 2;
}

void MotorDataCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen)
        return;
    // The first notification after an opening (or after the dimensions
    // dialog, which refits the view) takes the refit request back.  The
    // consumption unit in force stays the checked one.
    if (charts::ViewRefresh)
        charts::ViewRefresh = false;
    switch (controlId) {
    case kCurve:
        if (!Pending(dialog))
            PerformanceCurveDialog();
        return;
    case kDimensions:
        if (!Pending(dialog))
            DriveDimensionsDialog();
        return;
    case kCrankPower:
    case kShaftPower:
    case kLowerRpm:
    case kUpperRpm:
        SetPending(dialog, true);
        return;
    case kTransmission:
        TakeTransmission(dialog.Int(kTransmission));
        dialog.Enable(kDimensions, records::CurrentMotor.Transmission == 3);
        SetPending(dialog, true);
        return;
    case kAtCrankShaft:
    case kAtPropShaft:
        PowerAtPropShaft = dialog.Logical(kAtPropShaft);
        EnablePowerFields(dialog);
        return;
    case kHelp:
        core::HelpTopic = "/Dialog/editmot.htm";
        core::ShowHelp();
        return;
    case kKg:
    case kLbf:
        ChangeWeightUnit(dialog);
        return;
    case kKgPerHour:
    case kKgPerHour + 1:
    case kKgPerHour + 2:
        ChangeConsumptionUnit(dialog);
        return;
    case kDefault:
        DefaultConsumption(dialog);
        return;
    case kApply:
        Apply(dialog);
        return;
    case 1:
        Accept(dialog);
        return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    default:
        return;
    }
}

void MotorDataDialog()
{
    records::MotorRecord& m = records::CurrentMotor;
    Opened = MotorDialogState{};
    Opened.Motor = m;
    Opened.ProjectLeg = solvers::ProjectLeg;
    Opened.LegSize = solvers::LegSize;

    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kMotorDataDialogEn : kMotorDataDialogRu);
    dialog.SetText(kFile, platform::TrimRight(records::MotorDbPath));
    dialog.SetText(kName, m.Name.Utf8());
    dialog.SetText(kDescription, m.Description.Utf8());
    dialog.SetLogical(kAtPropShaft, PowerAtPropShaft);
    dialog.SetLogical(kAtCrankShaft, !PowerAtPropShaft);

    // A type outside 1..3 has no efficiency: no power reaches the prop shaft.
    m.TransmissionEfficiency = records::TransmissionEfficiencyOf(m.Transmission);
    m.PropShaftPower = static_cast<float>(static_cast<double>(m.MaxPower) * m.TransmissionEfficiency);
    ShowCrankPower(dialog);
    ShowShaftPower(dialog);
    EnablePowerFields(dialog);
    dialog.SetText(kRatedRpm, Whole(m.RatedRpm));
    ShowRpmRange(dialog);

    for (const core::BiText& name : TransmissionTypeNames)
        dialog.SetText(kTransmission, std::string(core::Tr(name)), platform::DlgAddString);
    dialog.SetInt(kTransmission, m.Transmission >= 1 && m.Transmission <= 3 ? m.Transmission : 0);
    dialog.SetText(kStrokes, "2", platform::DlgAddString);
    dialog.SetText(kStrokes, "4", platform::DlgAddString);
    dialog.SetInt(kStrokes, m.Strokes == 2 || m.Strokes == 4 ? m.Strokes / 2 : 0);

    Opened.Shown.Show(dialog, kGearRatio, Fixed(m.GearRatio, 6, 2), m.GearRatio);
    dialog.SetLogical(kKg, true);
    ShowWeight(dialog, m.Weight, 1);
    dialog.SetLogical(kKgPerHour, true);
    ShowConsumption(dialog, m.FuelRate, m.FuelKind == 1 ? 1 : 2, 1);
    dialog.SetLogical(m.FuelKind == 1 ? kPetrol : kDiesel, true);
    dialog.SetLogical(kHubExhaust, m.HubExhaust);
    dialog.SetLogical(kPreliminary, !m.Protected);
    dialog.Enable(kPreliminary, false);
    SetPending(dialog, false);

    for (int id : {1, 2, kCurve, kDimensions, kApply, kHelp, kCrankPower, kShaftPower, kAtCrankShaft, kAtPropShaft,
                   kLowerRpm, kUpperRpm, kTransmission, kKg, kLbf, kDefault, kKgPerHour, kKgPerHour + 1,
                   kKgPerHour + 2})
        dialog.SetCallback(id, MotorDataCallback);
    charts::ViewRefresh = true;
    // A dialog that cannot be shown counts as cancelled.
    const bool accepted = dialog.RunModal() == 1;
    dialog.Release();
    core::OkFlag = accepted;
    if (!accepted) {
        m = Opened.Motor;
        solvers::ProjectLeg = Opened.ProjectLeg;
        solvers::LegSize = Opened.LegSize;
    } else {
        const bool unchanged = SameMotorData(m, Opened.Motor);
        core::UpgradeNeeded = !unchanged;
        m.Edited = !unchanged;
    }
    Opened = MotorDialogState{};
}

void ResetMotorDataDialogState()
{
    PowerAtPropShaft = false;
    Opened = MotorDialogState{};
}

}  // namespace editors
