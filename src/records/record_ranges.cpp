#include "records/record_ranges.h"

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/msgbox.h"
#include "records/state.h"

namespace records {

namespace {

// One value of a record, its range and its range as the message writes it.
struct RangedValue {
    core::BiText field;
    double value;
    ValueRange range;
    const char* low;
    const char* high;
};

// The Hull Data fields: weights, kG, with one decimal in nine characters;
// lengths and beams in metres with two decimals in nine; the deadrises
// 0..45 deg as the dialog demands; the transom angle with two decimals in
// seven.  The record holds floats, which keep every tenth only below 2^20 and
// every hundredth below 2^17: the weights end at 999999.9 and the sizes at
// 99999.99, where each value still shows as typed (9999999.9 is stored as
// 1e7, which nine characters cannot show).  The length and the transom angle
// are kept in whole hundredths of a signed 16-bit integer, -327.68 .. 327.67,
// and their fields show those hundredths, so a typed angle shows after Apply
// as the record holds it.  The angle's range keeps its ends at the last
// tenths inside, -327.60 .. 327.60, where they were while its field showed
// one decimal: the values taken and refused stay the same.  The LCG and the
// bottom breadth end where the project's centre of gravity does (below).
constexpr ValueRange kHullWeight{0, 999999.9};
constexpr ValueRange kSize{0, kMaxHullSizeMetres};
constexpr ValueRange kDeadrise{0, 45};
constexpr ValueRange kTransomAngle{-327.6, 327.6};

// The project's centre of gravity is made from the hull: Hull Data copies
// the LCG into its abscissa, and the options derive its height from the
// bottom breadth (0.165 B / 0.85, Savitsky's estimate).  Its fields in the
// options take six digits and no sign, whole millimetres 0 .. 999.999 m
// (solvers/project_ranges.h), so the hull's two values end where those can
// still show what they make, in the two decimals of their own fields: the
// LCG lies ahead of the transom, 0 .. 999.99 m (one behind it would show in
// the options as a signed number their X field refuses), and a breadth of
// 5151.50 m gives a height of 999.997 m (5151.51 m would give 1000.0016).  The options' "Calculate" and the LCG dialog place it by the
// mass balance of payload, hull and motors, a mean of their positions
// weighted by their masses: the payload's lies on the hull, 0 .. the hull's
// length from the transom, which its hundredths field ends well before the
// LCG does.
constexpr ValueRange kLcg{0, 999.99};
constexpr ValueRange kBottomBreadth{0, 5151.50};
constexpr ValueRange kHullLength{0, kHundredthsHigh};

// The Motor Data fields: rpm as whole numbers of six digits; the power and
// the weight with one decimal in nine characters (a float's tenths end below
// 2^20, as the hull's weights do), the gear ratio and the fuel rate with two
// in six.  The leg's sizes are six-digit millimetres (the plate area square
// centimetres) in digits-only fields, so none lies below 0, except the
// hinge-to-prop Z, which the drive layout's Z field, signed, also writes
// into the motor.  A value of 0 is what a record holds before the field is
// first applied (a new motor, a blank slot), so it lies within the range;
// the runs meet it as an empty field.
constexpr ValueRange kRpm{0, 999999};
constexpr ValueRange kMotorPower{0, 999999.9};
constexpr ValueRange kMotorWeight{0, 999999.9};
constexpr ValueRange kRatio{0, 999.99};
constexpr ValueRange kCurvePower{0, 999999.9};
constexpr ValueRange kLegPropZMetres{-99.999, 999.999};
constexpr ValueRange kLegMetres{0, 999.999};
constexpr ValueRange kPlateArea{0, 99.9999};

// The Prop Data sizes: whole millimetres of six digits (0 in a slot not yet
// given a size).
constexpr ValueRange kPropMetres{0, 999.999};

std::optional<FieldOutOfRange> FirstOutOfRange(const RangedValue* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const RangedValue& v = values[i];
        if (!v.range.Holds(v.value))
            return FieldOutOfRange{v.field, v.low, v.high};
    }
    return std::nullopt;
}

// The three hull values the project's centre of gravity is made from.
RangedValue Of(const RangedField& field, double value)
{
    return {field.field, value, field.range, field.low, field.high};
}

}  // namespace

const RangedField kDisplacementField{{"Полное водоизмещение, кГ", "Total displacement, kG"}, kHullWeight, "0",
                                     "999999.9", 9, 1};
const RangedField kEmptyWeightField{{"Вес пустого оборудованного корпуса, кГ", "Empty equipped hull weight, kG"},
                                    kHullWeight, "0", "999999.9", 9, 1};
const RangedField kHullLengthField{{"Длина, м", "Length, m"}, kHullLength, "0", "327.67", 9, 2, 1, true};
const RangedField kChineLengthField{{"Длина по скуле, м", "Length along chine, m"}, kSize, "0", "99999.99", 9, 2};
const RangedField kBeamOverallField{{"Ширина общая, м", "Beam overall, m"}, kSize, "0", "99999.99", 9, 2};
const RangedField kBeamField{{"Ширина, м", "Beam, m"}, kSize, "0", "99999.99", 9, 2};
const RangedField kBottomBreadthField{{"Ширина днища на миделе, м", "Bottom breadth amidships, m"}, kBottomBreadth,
                                      "0", "5151.50", 9, 2};
const RangedField kLcgField{{"Абсцисса центра тяжести (от транца), м", "Center of gravity abscissa, m"}, kLcg,
                            "0", "999.99", 9, 2};
const RangedField kTransomAngleField{{"Угол наклона транца, град", "Transom angle, deg"}, kTransomAngle, "-327.60",
                                     "327.60", 7, 2, 1, true};
const RangedField kMaxPowerField{{"Максимальная мощность, л.с.", "Maximum power, hp"}, kMotorPower, "0", "999999.9",
                                 9, 1};
const RangedField kRpmField{{"Обороты максимальной мощности", "Rated rpm"}, kRpm, "0", "999999", 6, 0};
const RangedField kGearRatioField{{"Передаточное число", "Gear ratio"}, kRatio, "0", "999.99", 6, 2};
const RangedField kMotorWeightField{{"Вес мотора, кГ", "Motor weight, kG"}, kMotorWeight, "0", "999999.9", 9, 1};
// A rate that shows as 999.99 l/h at most: 724.99 kG/h of petrol typed in
// kG/h, 724.99275 typed as litres, and the same for diesel.
const RangedField kPetrolRateField{{"Расход топлива, кГ/ч", "Fuel consumption, kG/h"},
                                   {0, kMaxLitresPerHour * kPetrolDensity}, "0", "724.99", 6, 2};
const RangedField kDieselRateField{{"Расход топлива, кГ/ч", "Fuel consumption, kG/h"},
                                   {0, kMaxLitresPerHour * kDieselDensity}, "0", "839.99", 6, 2};

const RangedField& FuelRateField(int fuelKind)
{
    return fuelKind == 1 ? kPetrolRateField : kDieselRateField;
}
const RangedField kCurvePowerField{{"Внешняя характеристика: мощность, л.с.", "Performance curve: power, hp"},
                                   kCurvePower, "0", "999999.9", 9, 1};
const RangedField kLegMillimetresField{{"Размеры колонки, мм", "Drive leg dimensions, mm"}, kLegMetres, "0",
                                       "999999", 6, 0, 1000};
const RangedField kLegPropZField{{"Размеры колонки, мм", "Drive leg dimensions, mm"}, kLegPropZMetres, "-99999",
                                 "999999", 6, 0, 1000};
const RangedField kPlateAreaField{{"Площадь антикавитационной плиты, кв.см", "Anti-ventilation plate area, sq.cm"},
                                  kPlateArea, "0", "999999", 6, 0, 10000};

std::vector<const RangedField*> AllRangedFields()
{
    return {&kDisplacementField, &kEmptyWeightField, &kHullLengthField,   &kChineLengthField, &kBeamOverallField,
            &kBeamField,         &kBottomBreadthField, &kLcgField,        &kTransomAngleField, &kMaxPowerField,
            &kRpmField,          &kGearRatioField,   &kMotorWeightField,  &kPetrolRateField,  &kDieselRateField,
            &kCurvePowerField,
            &kLegMillimetresField, &kLegPropZField, &kPlateAreaField};
}

// The coefficients are edited only through the Fit Variables fields (its
// bounds and start, F9.3), and a correction may move them anywhere the user
// lets it, correction after correction: their ranges are what those fields
// hold, so that no fitted prop is refused.  The factors (C0, C3, C4, P) stay
// at 0 or above: below 0 the slip law turns over (C4 is the exponent whose
// root it takes), and a prop no correction has fitted holds 0.
const ValueRange kCoefficientRanges[6] = {
    {0.0, 99999.999}, {-9999.999, 99999.999}, {-9999.999, 99999.999},
    {0.0, 99999.999}, {0.0, 99999.999},       {0.0, 99999.999},
};

std::optional<FieldOutOfRange> HullFieldOutOfRange(const HullRecord& hull)
{
    // In the order of the Hull Data dialog's calculation column.
    const RangedValue values[] = {
        Of(kDisplacementField, hull.Displacement),
        Of(kEmptyWeightField, hull.EmptyWeight),
        Of(kHullLengthField, hull.Length),
        Of(kChineLengthField, hull.ChineLength),
        Of(kBeamOverallField, hull.BeamOverall),
        Of(kBeamField, hull.Beam),
        Of(kBottomBreadthField, hull.BottomBeam),
        Of(kLcgField, hull.Lcg),
        {{"Килеватость на миделе, град", "Deadrise amidships, deg"}, hull.DeadriseMidship, kDeadrise, "0", "45"},
        {{"Килеватость на транце, град", "Deadrise at transom, deg"}, hull.DeadriseTransom, kDeadrise, "0", "45"},
        Of(kTransomAngleField, hull.TransomAngle),
    };
    return FirstOutOfRange(values, std::size(values));
}

std::optional<FieldOutOfRange> HullCgFieldOutOfRange(const HullRecord& hull)
{
    const RangedValue values[] = {Of(kHullLengthField, hull.Length), Of(kBottomBreadthField, hull.BottomBeam),
                                  Of(kLcgField, hull.Lcg)};
    return FirstOutOfRange(values, std::size(values));
}

std::optional<FieldOutOfRange> HullHundredthsFieldOutOfRange(const HullRecord& hull)
{
    const RangedValue values[] = {Of(kHullLengthField, hull.Length), Of(kTransomAngleField, hull.TransomAngle)};
    return FirstOutOfRange(values, std::size(values));
}

std::optional<FieldOutOfRange> MotorFieldOutOfRange(const MotorRecord& motor)
{
    std::vector<RangedValue> values = {
        Of(kMaxPowerField, motor.MaxPower),
        {{"Обороты максимальной мощности", "Rated rpm"}, motor.RatedRpm, kRpm, "0", "999999"},
        {{"Нижний предел оборотов", "Lower rpm limit"}, motor.MinRpm, kRpm, "0", "999999"},
        {{"Верхний предел оборотов", "Upper rpm limit"}, motor.MaxRpm, kRpm, "0", "999999"},
        Of(kGearRatioField, motor.GearRatio),
        Of(kMotorWeightField, motor.Weight),
        Of(FuelRateField(motor.FuelKind), motor.FuelRate),
        {{"Внешняя характеристика: шаг оборотов", "Performance curve: rpm step"}, motor.CurveRpmStep, kRpm, "0",
         "999999"},
        {{"Внешняя характеристика: начальные обороты", "Performance curve: first rpm"}, motor.CurveStartRpm, kRpm,
         "0", "999999"},
    };
    for (float power : motor.CurvePower)
        values.push_back(Of(kCurvePowerField, power));
    const core::BiText legName{"Размеры колонки, м", "Drive leg dimensions, m"};
    for (float z : motor.Leg.LegPropZ)
        values.push_back({legName, z, kLegPropZMetres, "-99.999", "999.999"});
    for (float metres : {motor.Leg.HingePropX, motor.Leg.PlateL, motor.Leg.PlateH, motor.Leg.PlateO})
        values.push_back({legName, metres, kLegMetres, "0", "999.999"});
    values.push_back({{"Площадь антикавитационной плиты, м2", "Anti-ventilation plate area, m2"},
                      motor.Leg.PlateArea, kPlateArea, "0", "99.9999"});
    return FirstOutOfRange(values.data(), values.size());
}

std::optional<FieldOutOfRange> PropFieldOutOfRange(const PropRecord& prop)
{
    const float coefficients[6] = {prop.C0, prop.C1, prop.C2, prop.C3, prop.C4, prop.P};
    const char* names[6] = {"C0", "C1", "C2", "C3", "C4", "P"};
    const char* lows[6] = {"0", "-9999.999", "-9999.999", "0", "0", "0"};
    const char* highs[6] = {"99999.999", "99999.999", "99999.999", "99999.999", "99999.999", "99999.999"};
    std::vector<RangedValue> values = {
        {{"Диаметр, м", "Diameter, m"}, prop.Diameter, kPropMetres, "0", "999.999"},
        {{"Шаг, м", "Pitch, m"}, prop.Pitch, kPropMetres, "0", "999.999"},
    };
    for (std::size_t k = 0; k < 6; ++k)
        values.push_back({{names[k], names[k]}, coefficients[k], kCoefficientRanges[k], lows[k], highs[k]});
    return FirstOutOfRange(values.data(), values.size());
}

std::string OutOfRangeText(RecordKind kind, const Name64& name, const FieldOutOfRange& field)
{
    const core::BiText record = kind == RecordKind::Hull    ? core::BiText{"Корпус", "Hull"}
                                : kind == RecordKind::Motor ? core::BiText{"Мотор", "Motor"}
                                                            : core::BiText{"Винт", "Prop"};
    return std::string(core::Tr(record)) + " \"" + name.Utf8() + "\": " +
           std::string(core::Tr("значение поля \"", "the value of \"")) + std::string(core::Tr(field.field)) +
           std::string(core::Tr("\" вне пределов ", "\" lies outside ")) + field.low + " .. " + field.high + ".";
}

std::string BoatOutOfRangeText(const HullRecord& hull, const MotorRecord& motor, const PropRecord* prop,
                               RecordKind& kind)
{
    if (const auto field = HullFieldOutOfRange(hull)) {
        kind = RecordKind::Hull;
        return OutOfRangeText(kind, hull.Name, *field);
    }
    if (const auto field = MotorFieldOutOfRange(motor)) {
        kind = RecordKind::Motor;
        return OutOfRangeText(kind, motor.Name, *field);
    }
    if (prop != nullptr) {
        if (const auto field = PropFieldOutOfRange(*prop)) {
            kind = RecordKind::Prop;
            return OutOfRangeText(kind, prop->Name, *field);
        }
    }
    return {};
}

namespace {

// The project's records asked for, hull, motor, props, in that order: the
// first out of range is named in one error box that says where to correct it.
bool ProjectRecordsChecked(bool withHull, bool withMotor, bool withProps)
{
    std::string text;
    core::BiText where;
    const auto hullField = withHull ? HullFieldOutOfRange(CurrentHull) : std::nullopt;
    const auto motorField = withMotor ? MotorFieldOutOfRange(CurrentMotor) : std::nullopt;
    if (hullField) {
        text = OutOfRangeText(RecordKind::Hull, CurrentHull.Name, *hullField);
        where = {"Исправьте корпус в меню Корпус > Параметры.", "Correct the hull with Hull > Data."};
    } else if (motorField) {
        text = OutOfRangeText(RecordKind::Motor, CurrentMotor.Name, *motorField);
        where = {"Исправьте мотор в меню Мотор > Параметры.", "Correct the motor with Motor > Data."};
    } else if (withProps) {
        for (const PropRecord& prop : ProjectProps) {
            if (const auto propField = PropFieldOutOfRange(prop)) {
                text = OutOfRangeText(RecordKind::Prop, prop.Name, *propField);
                where = {"Исправьте винт в меню Винт > Параметры или уберите его из проекта.",
                         "Correct the prop with Prop > Data or remove it from the project."};
                break;
            }
        }
    }
    if (text.empty())
        return true;
    platform::ShowMessageBox(text + " " + std::string(core::Tr(where)), std::string(core::Tr(core::kErrorCaption)),
                             platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    return false;
}

}  // namespace

bool ProjectRecordsInRange(bool withProps)
{
    return ProjectRecordsChecked(true, true, withProps);
}

bool ProjectMotorInRange()
{
    return ProjectRecordsChecked(false, true, false);
}

bool HullBreadthGivesPlaningSpeed(const HullRecord& hull)
{
    if (!(hull.ChineLength > 0) || !(hull.BottomBeam > 0))
        return true;
    // Within a float's precision: 2.04 m on 0.12 m is 17 lengths as typed.
    return static_cast<double>(hull.BottomBeam) <= kMaxBreadthPerChineLength * hull.ChineLength * (1 + 1e-6);
}

std::string BreadthPerChineLengthText()
{
    return std::string(core::Tr("Ширина днища на миделе, м: значение может быть не больше 17 значений поля \"Длина по скуле, м\" "
                    "(у более широкого днища нет скорости глиссирования)",
                    "Bottom breadth amidships, m: the value may be at most 17 times \"Length along chine, m\" "
                    "(a broader bottom has no planing speed)"));
}

bool ProjectHullGivesSpeedRange(bool needsHull)
{
    std::string text;
    if (needsHull && !core::HullLoaded) {
        text = core::Tr("В проекте нет корпуса. Выберите корпус в меню Корпус > Выбрать.",
                        "The project has no hull. Select one with Hull > Select.");
    } else if (!HullBreadthGivesPlaningSpeed(CurrentHull)) {
        text = std::string(core::Tr("Корпус", "Hull")) + " \"" + CurrentHull.Name.Utf8() + "\": " +
               BreadthPerChineLengthText() + ". " +
               std::string(core::Tr("Исправьте корпус в меню Корпус > Параметры.", "Correct the hull with Hull > Data."));
    } else {
        const core::BiText* zero = nullptr;
        static const core::BiText kChine{"Длина по скуле, м", "Length along chine, m"};
        static const core::BiText kBottom{"Ширина днища на миделе, м", "Bottom breadth amidships, m"};
        if (!(CurrentHull.ChineLength > 0))
            zero = &kChine;
        else if (!(CurrentHull.BottomBeam > 0))
            zero = &kBottom;
        if (zero == nullptr)
            return true;
        text = std::string(core::Tr("Корпус", "Hull")) + " \"" + CurrentHull.Name.Utf8() + "\": " +
               std::string(core::Tr("значение поля \"", "the value of \"")) + std::string(core::Tr(*zero)) +
               std::string(core::Tr("\" равно 0: диапазон скорости требует больше 0. ",
                                    "\" is 0: the speed range needs it above 0. ")) +
               std::string(core::Tr("Исправьте корпус в меню Корпус > Параметры.", "Correct the hull with Hull > Data."));
    }
    platform::ShowMessageBox(text, std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
    return false;
}

}  // namespace records
