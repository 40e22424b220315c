// The ranges of a hull, motor or prop record's values: what the record's
// Data dialog fields hold (their width and decimals, and the sign or the
// limits the dialog itself asks for), and for the correction coefficients,
// which no Data field edits, what the Fit Variables fields hold, the factors
// not below 0.  NaN and the infinities lie outside every range.  A record
// outside them is no boat, motor or prop: the runs would place it, and show
// or store what overflow or NaN makes of it, or never end.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/bitext.h"
#include "records/records.h"

namespace records {

// The range of one value: low <= value <= high (NaN never holds).  The
// records hold floats, so a value is compared in a float's precision: the
// float a field stores for its largest text (999.999 is 999.9990234) holds,
// the next float beyond it does not.
struct ValueRange {
    double low = 0;
    double high = 0;
    constexpr bool Holds(double value) const
    {
        return value >= static_cast<double>(static_cast<float>(low)) &&
               value <= static_cast<double>(static_cast<float>(high));
    }
};

// The values a record keeps as whole hundredths in a signed 16-bit integer
// (a hull's length and transom angle; a test's centre of gravity and shaft
// angle): what such a field can hold.
constexpr double kHundredthsLow = -327.68;
constexpr double kHundredthsHigh = 327.67;
constexpr ValueRange kHundredthsRange{kHundredthsLow, kHundredthsHigh};

// One value of a record as its Data dialog field shows and takes it: the
// field named as the messages name it, its range, the ends as they write
// them, how the field shows the value: shown = stored x scale, with
// decimals, in width characters, and whether the record keeps it in whole
// hundredths (a typed value is held so: HeldInHundredths).  Each range ends where the float the field
// stores for its end text shows that text again in the field's width, and
// so does every value between: a value the dialog took, it shows and takes
// again unchanged (a float keeps tenths only below 2^20, hundredths below
// 2^17).  The dialog refuses what the runs would: one range for both.
struct RangedField {
    core::BiText field;
    ValueRange range;
    const char* low;    // as the messages write it
    const char* high;
    int width = 9;
    int decimals = 0;
    double scale = 1;
    bool hundredths = false;
};

// The Hull Data calculation fields.
extern const RangedField kDisplacementField;
extern const RangedField kEmptyWeightField;
extern const RangedField kHullLengthField;
extern const RangedField kChineLengthField;
extern const RangedField kBeamOverallField;
extern const RangedField kBeamField;
extern const RangedField kBottomBreadthField;
extern const RangedField kLcgField;
extern const RangedField kTransomAngleField;
// The Motor Data fields (the powers and the weight in kG, the fuel rate in
// kG/h), the performance curve's points and the drive leg's sizes.
extern const RangedField kMaxPowerField;
extern const RangedField kRpmField;
extern const RangedField kGearRatioField;
extern const RangedField kMotorWeightField;
// The fuel rate by the fuel (1 petrol, anything else diesel): Motor Data
// shows it also in litres per hour in six characters with two decimals, so
// it ends at 999.99 l/h of that fuel's density.
extern const RangedField kPetrolRateField;
extern const RangedField kDieselRateField;
const RangedField& FuelRateField(int fuelKind);
// kg per litre.
constexpr double kPetrolDensity = 0.725;
constexpr double kDieselDensity = 0.84;
constexpr double kMaxLitresPerHour = 999.99;
extern const RangedField kCurvePowerField;
// The leg's X, plate length, height and offset; its hinge-to-prop Z.
extern const RangedField kLegMillimetresField;
extern const RangedField kLegPropZField;
extern const RangedField kPlateAreaField;

// Every ranged field above, for the checks that hold for all.
std::vector<const RangedField*> AllRangedFields();

// The first value of a record outside its range: the field named as its
// Data dialog labels it, and its range as the message writes it.
struct FieldOutOfRange {
    core::BiText field;
    std::string low;   // as the message writes it
    std::string high;
};

std::optional<FieldOutOfRange> HullFieldOutOfRange(const HullRecord& hull);
// The first of the hull's length, bottom breadth amidships and LCG outside
// its range: the three values the project's centre of gravity is made from
// (the payload lies on the hull's length), whose ranges end where the
// project's centre of gravity does.  Hull Data refuses them before the LCG
// goes into the project.
std::optional<FieldOutOfRange> HullCgFieldOutOfRange(const HullRecord& hull);
// The first of the hull's length and transom angle outside the range of the
// hundredths its record keeps them in: Hull Data refuses them, so that what
// is stored reads back as typed.
std::optional<FieldOutOfRange> HullHundredthsFieldOutOfRange(const HullRecord& hull);
std::optional<FieldOutOfRange> MotorFieldOutOfRange(const MotorRecord& motor);
std::optional<FieldOutOfRange> PropFieldOutOfRange(const PropRecord& prop);

// The ranges of the coefficients C0, C1, C2, C3, C4, P.
extern const ValueRange kCoefficientRanges[6];

enum class RecordKind { Hull, Motor, Prop };

// 'Hull "<name>": the value of "<field>" lies outside <low> .. <high>.' in the program's language.  The value itself is not written: it
// may be no number.
std::string OutOfRangeText(RecordKind kind, const Name64& name, const FieldOutOfRange& field);

// The first of a boat's records (the hull, the motor, then the prop when one
// is given) with a value out of range, named as OutOfRangeText names it, and
// its kind; "" when every value lies within.
std::string BoatOutOfRangeText(const HullRecord& hull, const MotorRecord& motor, const PropRecord* prop,
                               RecordKind& kind);

// The project's hull and motor, and with withProps its props, in that order:
// the first record with a value out of range is named in one error box that
// says where to correct it, and false is returned.  The commands call this
// before their dialogs.
bool ProjectRecordsInRange(bool withProps);

// The project's motor alone, in the same way, for the commands that show
// only the motor.
bool ProjectMotorInRange();

// The speed grid starts from the minimum planing speed, which needs a hull
// with a bottom breadth and a length along chine above 0 (Hull Data takes 0,
// and the ranges keep it: a record not yet given its sizes).  The commands
// whose dialogs show the speed range call this after ProjectRecordsInRange:
// a size of 0 is named in one error box, as a size out of range is, and
// false is returned.  With needsHull, a project without a hull (its key not
// in the database) is named too, for the commands the menus offer without
// one.
bool ProjectHullGivesSpeedRange(bool needsHull = false);

// The minimum planing speed grows with the logarithm of the length along
// chine over the bottom breadth, 2.348 + 0.826 ln(Lc / B) times the speed of
// the boat's volume, and is 0 at B = 17.16 Lc: a bottom broader than 17
// chine lengths has no planing speed, and the speed range shown from it
// would run below 0.  A hull of both sizes above 0 holds this; one with
// either at 0 is named by ProjectHullGivesSpeedRange.
constexpr double kMaxBreadthPerChineLength = 17;
bool HullBreadthGivesPlaningSpeed(const HullRecord& hull);

// 'Bottom breadth amidships, m: the value may be at most 17 times "Length
// along chine, m" ...' in the program's language: the two fields named.
std::string BreadthPerChineLengthText();

}  // namespace records
