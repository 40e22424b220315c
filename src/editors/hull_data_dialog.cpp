#include "editors/hull_data_dialog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "charts/boat_view.h"
#include "charts/state.h"
#include "charts/view_dialog.h"
#include "core/bitext.h"
#include "core/help.h"
#include "core/number_field.h"
#include "core/selection.h"
#include "core/state.h"
#include "core/typed_text.h"
#include "editors/field_limits.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/record_io.h"
#include "records/record_ranges.h"
#include "records/state.h"
#include "solvers/boat_model.h"
#include "solvers/environment.h"
#include "solvers/panel_mesh.h"
#include "solvers/state.h"

namespace editors {

namespace {

// Controls.
constexpr int kDbPath = 1114;
constexpr int kType = 1010;
constexpr int kHullCountEdit = 1558;
constexpr int kEuRadio = 1150;
constexpr int kUsRadio = 1151;
constexpr int kDiscard = 1261;
constexpr int kPreliminary = 1082;
constexpr int kReset = 1260;
constexpr int kLoadDefaults = 1123;
constexpr int kRigidBottom = 1093;
constexpr int kMaterialList = 1125;
constexpr int kRetracted = 1014;
constexpr int kCalculate = 1008;
constexpr int kDesignSpeed = 1009;
constexpr int kApply = 1011;
constexpr int kChangeView = 1333;
constexpr int kHelp = 1121;

// Data-sheet column: numbers and their unit-bearing labels.
constexpr int kSpecDisplacement = 1013;
constexpr int kSpecEmptyWeight = 1015;
constexpr int kSpecLength = 1016;
constexpr int kSpecBeamOverall = 1021;
constexpr int kSpecBeam = 1017;
constexpr int kSpecDeadriseMidship = 1018;
constexpr int kSpecDeadriseTransom = 1019;
constexpr int kSpecTransomAngle = 1020;

// Calculation column.
constexpr int kEmptyWeight = 1000;
constexpr int kDisplacement = 1001;
constexpr int kChineLength = 1002;
constexpr int kBottomBeam = 1003;
constexpr int kDeadriseMidship = 1004;
constexpr int kDeadriseTransom = 1005;
constexpr int kLcg = 1006;
constexpr int kTransomAngle = 1007;
constexpr int kLength = 1012;
constexpr int kBeamOverall = 1022;
constexpr int kBeam = 1406;

// US units of the data sheet.
constexpr double kKgPerLb = 0.454;
constexpr double kMetresPerFoot = 0.305;
constexpr double kMetresPerInch = 25.4 * 0.001;

// Knots to km/h and back.
constexpr double kKmPerNauticalMile = 1852.0 / 1000.0;

const core::BiText kNoHulls{"Число корпусов должно быть не меньше 1", "The number of hulls must be 1 or more"};
const core::BiText kNoMaterial{"Жёсткое днище: выберите материал днища",
                               "Rigid bottom: choose the hull material"};

// A deadrise outside 0 to 45 degrees makes no planing bottom: a negative one
// has no sine to raise to a power in the resistance formulas, and near 90
// degrees the chine runs off to infinity.
constexpr double kMaxDeadrise = 45;   // deg
const core::BiText kDeadriseMidshipName{"Угол внеш. килеватости на миделе, град.", "Deadrise amidships, deg."};
const core::BiText kDeadriseTransomName{"Угол внеш. килеватости на транце, град.", "Deadrise at transom, deg."};

// The deadrises as the dialog names and bounds them; the record's other
// values by their ranges (records/record_ranges.h).
const records::RangedField kDeadriseMidshipField{kDeadriseMidshipName, {0, kMaxDeadrise}, "0", "45", 6, 1};
const records::RangedField kDeadriseTransomField{kDeadriseTransomName, {0, kMaxDeadrise}, "0", "45", 6, 1};

// The length along chine and the bottom breadth as typed: the speed range
// starts from them, so a typed 0 is refused here rather than by the runs.
// A record keeps 0 until its sizes are given (the runs name it then), and a
// field left as shown keeps it.
const records::RangedField kTypedChineLength{records::kChineLengthField.field,
                                             {0.01, records::kChineLengthField.range.high},
                                             "0.01",
                                             records::kChineLengthField.high,
                                             9,
                                             2};
const records::RangedField kTypedBottomBreadth{records::kBottomBreadthField.field,
                                               {0.01, records::kBottomBreadthField.range.high},
                                               "0.01",
                                               records::kBottomBreadthField.high,
                                               9,
                                               2};

// The design speed of the optimum hull, km/h with one decimal: no speed
// below 0 makes a hull, and below 10^5 km/h the knots it is kept in show
// every tenth again.
const records::RangedField kDesignSpeedField{{"Для скорости, км/ч", "For speed, km/h"}, {0, 99999.9}, "0",
                                             "99999.9", 9, 1};

// The data sheet's pounds and inches, kept as kG and metres.
const records::RangedField kSpecDisplacementLb{{"Полное водоизмещение, lb", "Total displacement, lb"},
                                               {0, 999999.9 * kKgPerLb}, "0", "999999.9", 9, 1, 1 / kKgPerLb};
const records::RangedField kSpecEmptyWeightLb{{"Вес пустого оборудованного корпуса, lb", "Empty equipped hull weight, lb"},
                                              {0, 999999.9 * kKgPerLb}, "0", "999999.9", 9, 1, 1 / kKgPerLb};
// The length in feet ends where the hull's length in metres does
// (327.67 m): 1074.32 ft is 327.6676 m, 1074.33 ft already 327.6707 m.
const records::RangedField kSpecLengthFt{{"Длина, ft", "Length, ft"}, records::kHullLengthField.range, "0",
                                         "1074.32", 9, 2, 1 / kMetresPerFoot};
const records::RangedField kSpecBeamIn{{"Ширина, in", "Beam, in"}, {0, 99999.99 * kMetresPerInch}, "0", "99999.99",
                                       9, 2, 1 / kMetresPerInch};
const records::RangedField kSpecBeamOverallIn{{"Ширина общая, in", "Beam overall, in"},
                                              {0, 99999.99 * kMetresPerInch}, "0", "99999.99", 9, 2,
                                              1 / kMetresPerInch};

// One number field of the calculation column and the value it edits.
struct NumberField {
    int controlId;
    float& value;
    const records::RangedField& range;
};

// The LCG, the bottom breadth and the length make the project's centre of
// gravity (the LCG goes into its abscissa at every Apply, the options derive
// its height from the breadth and place the payload along the length), and
// the record keeps the length and the transom angle in hundredths of 16
// bits: each range ends where the value is still held and shown as typed.
// The optimum hull makes its own values: one beyond them is refused with the
// field's range before it gets anywhere.
bool CgSizesInRange(const records::HullRecord& hull)
{
    auto field = records::HullCgFieldOutOfRange(hull);
    if (!field)
        field = records::HullHundredthsFieldOutOfRange(hull);
    if (!field)
        return true;
    ShowOutOfRange(field->field, field->low, field->high);
    return false;
}

// A bottom broader than 17 chine lengths has no planing speed: refused with
// the two fields named.
bool BreadthGivesPlaningSpeed(const records::HullRecord& hull)
{
    if (records::HullBreadthGivesPlaningSpeed(hull))
        return true;
    platform::ShowMessageBox(records::BreadthPerChineLengthText(), std::string(core::Tr(core::kErrorCaption)),
                             platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    return false;
}

// The optimum hull for DesignSpeed and SolverState.BoatMass, made from
// CurrentHull in place: both deadrises at the table's mean deadrise.
void MakeOptimumHull()
{
    solvers::OptimalHullForSpeed();
    records::HullRecord& made = records::CurrentHull;
    made.DeadriseMidship = made.MeanDeadrise;
    made.DeadriseTransom = made.MeanDeadrise;
}

// Whether the optimum hull for a design speed, km/h, made from the hull as
// it stands, is one the runs take: read within its table's volumetric
// Froude numbers (past them the table's proportions are extrapolated and
// the sizes run away from any boat: a chine of 245 m for a 760 kG boat at
// 4.3 km/h, the centre of gravity at the transom at 104 km/h), every value
// within its field's range, a length along chine and a bottom breadth above
// 0 (the speed range starts from them), and a bottom that planes.  The hull
// and the solver state are left as they were.
bool OptimumHullTaken(double kmh)
{
    const float knots = solvers::DesignSpeed;
    solvers::DesignSpeed = static_cast<float>(kmh / kKmPerNauticalMile);
    bool taken = solvers::WithinHullProportionTable(solvers::DesignVolumeFroude());
    if (taken) {
        const records::HullRecord hull = records::CurrentHull;
        const auto state = solvers::SolverState;
        MakeOptimumHull();
        const records::HullRecord& made = records::CurrentHull;
        taken = !records::HullFieldOutOfRange(made) && made.ChineLength > 0 && made.BottomBeam > 0 &&
                records::HullBreadthGivesPlaningSpeed(made);
        records::CurrentHull = hull;
        solvers::SolverState = state;
    }
    solvers::DesignSpeed = knots;
    return taken;
}

// The design speeds, in tenths of km/h, whose optimum hull the runs take:
// the first run of them from below, found on steps of 0.5 % over the
// field's range and then to the tenth.  For a boat whose every table hull
// the runs take, these are the speeds of the table's ends for its
// displacement.  False when no speed makes one (a displacement of 0 has no
// Froude number).
bool OptimumSpeedRange(long long& lowTenths, long long& highTenths)
{
    constexpr long long kTopTenths = 999999;   // 99999.9 km/h
    auto taken = [](long long tenths) { return OptimumHullTaken(static_cast<double>(tenths) / 10.0); };
    long long previous = 0;
    bool previousTaken = taken(0);
    bool found = previousTaken;
    lowTenths = 0;
    highTenths = kTopTenths;
    for (long long t = 1; t <= kTopTenths;) {
        const bool now = taken(t);
        if (now && !previousTaken) {
            // The first taken tenth after previous.
            long long a = previous, b = t;
            while (b - a > 1) {
                const long long m = a + (b - a) / 2;
                (taken(m) ? b : a) = m;
            }
            lowTenths = b;
            found = true;
        } else if (!now && previousTaken) {
            long long a = previous, b = t;
            while (b - a > 1) {
                const long long m = a + (b - a) / 2;
                (taken(m) ? a : b) = m;
            }
            highTenths = a;
            return true;
        }
        previous = t;
        previousTaken = now;
        const long long next = t + std::max(1LL, t / 200);
        t = next <= kTopTenths || t == kTopTenths ? next : kTopTenths;
    }
    return found;
}

// A design speed whose optimum hull the runs would not take is refused,
// naming the field and the speeds that make one for this displacement.
void ShowDesignSpeedRefused()
{
    long long low = 0, high = 0;
    const core::BiText field{"Для скорости, км/ч", "For speed, km/h"};
    if (OptimumSpeedRange(low, high)) {
        ShowOutOfRange(field, platform::FormatFixed(static_cast<double>(low) / 10.0, 1),
                       platform::FormatFixed(static_cast<double>(high) / 10.0, 1));
        return;
    }
    platform::ShowMessageBox(std::string(core::Tr(field)) +
                                 std::string(core::Tr(": ни при какой скорости оптимальный корпус этого водоизмещения "
                                                      "не годится для расчёта",
                                                      ": no speed makes an optimum hull of this displacement that "
                                                      "the calculations take")),
                             std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
}

// How far the drive layout's hinges lie from the transom, whole millimetres
// as the layout's dialog shows them: the hull must reach them, for that
// dialog refuses a hinge X beyond a hull length either way.
double LayoutHingeMillimetres()
{
    double millimetres = 0;
    for (const solvers::DriveEntryRecord& entry : solvers::DriveEntry)
        millimetres = std::max(millimetres, std::fabs(RoundedWhole(entry.Hinge().Frame.x * 1000.0)));
    return millimetres;
}

// Whether an optimum hull's length, held in hundredths as its record keeps
// it, is a length at all and reaches the hinges.
bool OptimumLengthTaken(float length, double hingeMillimetres)
{
    const double held = records::HeldInHundredths(length);
    return held > 0 && RoundedWhole(held * 1000.0) >= hingeMillimetres;
}

// Refuses the hull's length for the optimum hull of the design speed set
// (DesignSpeed, SolverState.BoatMass), made from `hull`: names the shortest
// length, in hundredths as a typed length is held, from which the optimum
// reaches the layout's hinges.  The optimum's length grows with the length
// it is made from, so the shortest is found by halving.
void ShowShortestLength(const records::HullRecord& hull)
{
    const double hinge = LayoutHingeMillimetres();
    const records::HullRecord current = records::CurrentHull;
    const auto state = solvers::SolverState;
    const auto taken = [&](int hundredths) {
        records::CurrentHull = hull;
        records::CurrentHull.Length = records::HeldInHundredths(static_cast<float>(hundredths / 100.0));
        MakeOptimumHull();
        return OptimumLengthTaken(records::CurrentHull.Length, hinge);
    };
    constexpr int kLongest = 32767;   // 327.67 m, the longest the record holds
    int low = 0, high = kLongest;     // not taken at low; taken at high, if at all
    const bool any = taken(high);
    while (any && high - low > 1) {
        const int middle = low + (high - low) / 2;
        (taken(middle) ? high : low) = middle;
    }
    records::CurrentHull = current;
    solvers::SolverState = state;
    const core::BiText& field = records::kHullLengthField.field;
    if (any) {
        ShowOutOfRange(field, platform::FormatFixed(high / 100.0, 2), records::kHullLengthField.high);
        return;
    }
    platform::ShowMessageBox(
        std::string(core::Tr(field)) +
            std::string(core::Tr(": ни при какой длине оптимальный корпус не доходит до шарнира колонки (X = ",
                                 ": at no length does the optimum hull reach the hinge of the drive (X = ")) +
            WholeText(hinge) +
            std::string(core::Tr(" мм); уменьшите длину по скуле", " mm); make the length along chine shorter")),
        std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

// The number fields that show the values held behind them (a field left
// as shown keeps its value; any other text is read as typed).
ShownFields ShownHullFields;

// The first of the values that refuses its range names it in one box.
struct FirstRefusal {
    const records::RangedField* field = nullptr;
    void Note(const records::RangedField& f)
    {
        if (field == nullptr)
            field = &f;
    }
    bool Shown() const
    {
        if (field == nullptr)
            return false;
        ShowOutOfRange(*field);
        return true;
    }
};

// A field read, the text it shows once the values are in force and where
// its value is: a field left as shown keeps its text (a value typed past
// its decimals earlier shows them still), one taken from typed text shows
// the value held, to the decimals typed.
struct HeldText {
    int controlId;
    std::string text;
    const float* held;
};

// Reads the fields into their values: a field left as shown keeps its
// value, a bad number its box and its value, a number out of range is
// noted; a field left as shown or a number taken is held as the field will
// show it (shown).  Returns the number of bad numbers.
int ReadNumberFields(platform::Dialog& dialog, const std::vector<NumberField>& fields, FirstRefusal& refusal,
                     std::vector<HeldText>& shown)
{
    int errors = 0;
    for (const NumberField& f : fields) {
        if (ShownHullFields.LeftAsShown(dialog, f.controlId, f.value)) {
            shown.push_back({f.controlId, dialog.Text(f.controlId), &f.value});
            continue;
        }
        switch (ReadTypedField(dialog, f.controlId, f.range, f.value)) {
        case FieldRead::Failed:
            ++errors;
            break;
        case FieldRead::Refused:
            refusal.Note(f.range);
            break;
        case FieldRead::Taken:
            shown.push_back({f.controlId, TakenText(f.range, dialog.Text(f.controlId), f.value), &f.value});
            break;
        case FieldRead::Kept:
            break;
        }
    }
    return errors;
}

// The material list: item n is material code n - 1.
constexpr int kMaterialCount = 5;
const std::array<core::BiText, kMaterialCount> kMaterialNames{{
    {"                ", "                "},
    {"Пластик", "Fiberglass"},
    {"Метал. сварной", "Metal welded"},
    {"Метал. клёпанный", "Metal riveted"},
    {"Фанера", "Plywood"},
}};

struct LabelText {
    int id;
    core::BiText eu;
    core::BiText us;
};
const std::array<LabelText, 5> kSpecLabels{{
    {1167, {"Полное водоизмещение, кГ", "Total displacement, kG"},
     {"Полное водоизмещение, lb", "Total displacement, lb"}},
    {1166, {"Вес пустого оборудованного корпуса, кГ", "Empty equipped hull weight, kG"},
     {"Вес пустого оборудованного корпуса, lb", "Empty equipped hull weight, lb"}},
    {1168, {"Длина, м", "Length, m"}, {"Длина, ft", "Length, ft"}},
    {1171, {"Ширина общая, м", "Beam overall, m"}, {"Ширина общая, in", "Beam overall, in"}},
    {1169, {"Ширина, м", "Beam, m"}, {"Ширина, in", "Beam, in"}},
}};

struct CalcLabel {
    int id;
    core::BiText text;
};
const std::array<CalcLabel, 9> kCalcLabels{{
    {1158, {"Полное водоизмещение, кГ", "Total displacement, kG"}},
    {1159, {"Вес пустого оборудованного корпуса, кГ", "Empty equipped hull weight, kG"}},
    {1165, {"Длина, м", "Length, m"}},
    {1160, {"Длина по скуле, м", "Length along chine, m"}},
    {1172, {"Ширина общая, м", "Beam overall, m"}},
    {1173, {"Ширина, м", "Beam, m"}},
    {1161, {"Ширина днища на миделе, м", "Bottom breadth amidships, m"}},
    {1162, {"Абсцисса центра тяжести (от транца), м", "Center of gravity abscissa, m"}},
    {1163, {"для скорости, км/ч", "for speed, km/h"}},
}};

// What Cancel puts back: everything the dialog writes apart from the
// cleared result flags.
struct HullDataBackupRecord {
    records::HullRecord Hull;
    records::HullSpecsData Specs;
    records::HullRecord HullBuffer;
    records::MotorRecord MotorBuffer;
    float Xg = 0;
    float BoatMass = 0;
    float DesignSpeed = 0;
    std::string EditedName;
};
HullDataBackupRecord HullDataBackup;

void TakeBackup()
{
    HullDataBackup = {records::CurrentHull,        records::CurrentHullSpecs,      records::HullBuffer,
                      records::MotorBuffer,        solvers::SolverState.Xg,         solvers::SolverState.BoatMass,
                      solvers::DesignSpeed,        core::EditedHullName};
}

void RestoreBackup()
{
    const HullDataBackupRecord& b = HullDataBackup;
    records::CurrentHull = b.Hull;
    records::CurrentHullSpecs = b.Specs;
    records::HullBuffer = b.HullBuffer;
    records::MotorBuffer = b.MotorBuffer;
    solvers::SolverState.Xg = b.Xg;
    solvers::SolverState.BoatMass = b.BoatMass;
    solvers::DesignSpeed = b.DesignSpeed;
    core::EditedHullName = b.EditedName;
}

// Fixed-point text without leading blanks: weights and the design speed
// (9, 1), lengths (9, 2), angles (6, 1).
std::string Fixed(double value, int width, int decimals)
{
    return platform::TrimBoth(platform::FormatF(value, width, decimals));
}
std::string Weight(double kg) { return Fixed(kg, 9, 1); }
std::string Metres(double m) { return Fixed(m, 9, 2); }
std::string Degrees(double deg) { return Fixed(deg, 6, 1); }
std::string Kmh(double kmh) { return Fixed(kmh, 9, 1); }

// The number of hulls, every character of its field; a blank field, or one
// that is no whole number, reads 0.  The field shows at most two digits.
constexpr int kMaxHullCount = 99;
int ReadHullCount(const platform::Dialog& dialog)
{
    const auto n = WholeFieldValue(dialog.Text(kHullCountEdit));
    return n && *n > 0 ? static_cast<int>(std::min<long long>(*n, kMaxHullCount + 1)) : 0;
}

void ShowError(const core::BiText& message)
{
    platform::ShowMessageBox(std::string(core::Tr(message)), std::string(core::Tr(core::kErrorCaption)),
                             platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

// Reads the number of hulls for Load defaults and Apply: 0 (a blank field
// too) is refused with a message and leaves the data sheet as it was.
bool ReadSpecHullCount(platform::Dialog& dialog)
{
    const int n = ReadHullCount(dialog);
    if (n == 0) {
        ShowError(kNoHulls);
        return false;
    }
    if (n > kMaxHullCount) {
        ShowOutOfRange({"Число корпусов", "Number of hulls"}, "1", "99");
        return false;
    }
    records::CurrentHullSpecs.SpecHullCount = static_cast<std::int8_t>(n);
    return true;
}

void EnableBeamOverall(platform::Dialog& dialog, bool on)
{
    dialog.Enable(kSpecBeamOverall, on);
    dialog.Enable(kBeamOverall, on);
}

bool EuChecked(const platform::Dialog& dialog)
{
    return dialog.Logical(kEuRadio);
}

// Load defaults (1123): the data sheet read in the units shown, the
// calculation data derived from it.  The model is rebuilt by Apply.
void LoadDefaults(platform::Dialog& dialog)
{
    if (!ReadSpecHullCount(dialog))
        return;
    auto& hull = records::CurrentHull;
    auto& sheet = records::CurrentHullSpecs;
    hull.HullCount = 1;
    const bool eu = EuChecked(dialog);
    const double weightFactor = eu ? 1.0 : kKgPerLb;
    const double lengthFactor = eu ? 1.0 : kMetresPerFoot;
    const double beamFactor = eu ? 1.0 : kMetresPerInch;
    const bool multihull = sheet.SpecHullCount > 1;

    // Every field is read (each bad one shows its own box) before the check.
    // A field left as ShowHullSpecs showed it keeps the value behind it:
    // its text is rounded (a transom angle of 11.425 shows "11.4", a length
    // of 4.523 m "4.52"), so Load defaults run again on a sheet left as
    // shown derives the same hull.  Any other text is read: "4.52" typed
    // over the "4.523" typed before is 4.52.
    struct SheetRead {
        int controlId;
        float* value;
        double factor;
        std::string (*show)(double);
        const records::RangedField* us;   // its range in US units, if it has one
        bool typed = false;
    };
    std::vector<SheetRead> reads = {
        {kSpecDisplacement, &sheet.SpecDisplacement, weightFactor, Weight, &kSpecDisplacementLb},
        {kSpecEmptyWeight, &sheet.SpecEmptyWeight, weightFactor, Weight, &kSpecEmptyWeightLb},
        {kSpecLength, &sheet.SpecLength, lengthFactor, Metres, &kSpecLengthFt},
        {kSpecBeam, &sheet.SpecBeam, beamFactor, Metres, &kSpecBeamIn},
    };
    if (multihull)
        reads.push_back({kSpecBeamOverall, &sheet.SpecBeamOverall, beamFactor, Metres, &kSpecBeamOverallIn});
    reads.push_back({kSpecDeadriseTransom, &sheet.SpecDeadriseTransom, 1.0, Degrees, nullptr});
    reads.push_back({kSpecDeadriseMidship, &sheet.SpecDeadriseMidship, 1.0, Degrees, nullptr});
    reads.push_back({kSpecTransomAngle, &sheet.SpecTransomAngle, 1.0, Degrees, nullptr});
    const records::HullSpecsData sheetBefore = sheet;
    int errors = 0;
    for (SheetRead& read : reads) {
        read.typed = !ShownHullFields.LeftAsShown(dialog, read.controlId, *read.value);
        if (read.typed)
            errors += ReadScaledField(dialog, read.controlId, *read.value, read.factor);
    }
    if (!multihull)
        sheet.SpecBeamOverall = sheet.SpecBeam;
    if (errors > 0)
        return;
    // In US units the data sheet keeps kG and metres: pounds and inches
    // show every typed decimal again only up to these ends (a float keeps
    // the kG of a tenth of a pound below 2^19, the metres of a hundredth of
    // an inch below 2^12), and the feet end where the hull's length does.
    // A typed value is also judged as its field will show it again, rounded
    // to its decimals: 1074.3279 ft is 327.67 m, but shows "1074.33", past
    // the end.  A value refused here is named in the unit it was typed in;
    // the values in kG and metres end where the hull's do (below).
    if (!eu) {
        const auto shownWithin = [](const SheetRead& read) {
            const std::optional<double> shown = platform::ReadDecimal(read.show(*read.value / read.factor));
            return shown && *shown >= platform::ReadDecimal(read.us->low).value_or(0) &&
                   *shown <= platform::ReadDecimal(read.us->high).value_or(0);
        };
        FirstRefusal refusal;
        for (const SheetRead& read : reads)
            if (read.us != nullptr && (!read.us->range.Holds(*read.value) || (read.typed && !shownWithin(read))))
                refusal.Note(*read.us);
        if (refusal.Shown()) {
            const std::int8_t count = sheet.SpecHullCount;
            sheet = sheetBefore;
            sheet.SpecHullCount = count;
            return;
        }
    }

    // The usual proportions of a planing hull: chine 2/3 of the length, the
    // centre of gravity at 40 % of it, a bottom 85 % of the beam (40 % of
    // the beam overall for a multihull's bodies).  A sheet that makes a hull
    // the record cannot hold leaves the hull and the sheet as they were.
    const records::HullRecord before = hull;
    hull.Displacement = sheet.SpecDisplacement;
    hull.EmptyWeight = sheet.SpecEmptyWeight;
    hull.Length = sheet.SpecLength;
    hull.ChineLength = static_cast<float>(sheet.SpecLength * 0.667);
    hull.Lcg = static_cast<float>(sheet.SpecLength * 0.4);
    hull.Beam = sheet.SpecBeam;
    if (multihull) {
        hull.BeamOverall = sheet.SpecBeamOverall;
        hull.BottomBeam = static_cast<float>(sheet.SpecBeamOverall * 0.4);
        hull.Beam = hull.BottomBeam;
    } else {
        hull.BottomBeam = static_cast<float>(sheet.SpecBeam * 0.85);
    }
    hull.DeadriseTransom = sheet.SpecDeadriseTransom;
    hull.DeadriseMidship = sheet.SpecDeadriseMidship != 0 ? sheet.SpecDeadriseMidship : sheet.SpecDeadriseTransom;
    hull.TransomAngle = sheet.SpecTransomAngle != 0 ? sheet.SpecTransomAngle : 17.0f;
    // Every value made here, in the order of the calculation column, within
    // the range its field takes typed: a sheet of no length or no beam makes
    // a chine or a bottom of 0, which no run takes.  A beam overall it did
    // not make keeps what it holds.
    const std::pair<float, const records::RangedField*> made[] = {
        {hull.Displacement, &records::kDisplacementField},   {hull.EmptyWeight, &records::kEmptyWeightField},
        {hull.Length, &records::kHullLengthField},           {hull.ChineLength, &kTypedChineLength},
        {multihull ? hull.BeamOverall : 0.0f, &records::kBeamOverallField},
        {hull.Beam, &records::kBeamField},                   {hull.BottomBeam, &kTypedBottomBreadth},
        {hull.Lcg, &records::kLcgField},                     {hull.DeadriseMidship, &kDeadriseMidshipField},
        {hull.DeadriseTransom, &kDeadriseTransomField},      {hull.TransomAngle, &records::kTransomAngleField},
    };
    FirstRefusal refusal;
    for (const auto& [value, field] : made)
        if (!field->range.Holds(value))
            refusal.Note(*field);
    if (refusal.Shown() || !BreadthGivesPlaningSpeed(hull)) {
        hull = before;
        const std::int8_t count = sheet.SpecHullCount;
        sheet = sheetBefore;
        sheet.SpecHullCount = count;
        return;
    }
    // The sheet keeps its length and transom angle as typed (a length in
    // feet makes metres of more decimals); the hull keeps them as its
    // record does, in hundredths, once they are found within their ranges.
    hull.Length = records::HeldInHundredths(hull.Length);
    hull.TransomAngle = records::HeldInHundredths(hull.TransomAngle);
    ShowHullCalcData(dialog);
}

// Apply (1011): the calculation column into CurrentHull, the optimum hull
// when asked for, the model rebuilt and drawn.
void Apply(platform::Dialog& dialog)
{
    // A name the record cannot hold as typed is refused before anything
    // else is read.
    std::string typedName;
    if (!core::TypedTextToStore(dialog.Text(kType), typedName))
        return;
    if (!ReadSpecHullCount(dialog))
        return;
    const bool multihull = records::CurrentHullSpecs.SpecHullCount > 1;
    EnableBeamOverall(dialog, multihull);
    auto& hull = records::CurrentHull;
    hull.HullCount = 1;
    const bool calculate = dialog.Logical(kCalculate);

    // The calculation column is metric.  Every field is read before the
    // check; one left as shown keeps the value it shows, whatever its
    // range.  Beam overall is greyed for one hull: it is not read then, and
    // keeps what it holds.  An Apply that stops takes nothing: a bad
    // number, a number out of its range, a bottom that does not plane, no
    // material for a rigid bottom or an optimum hull the runs would not
    // take leaves the hull, the design speed and the boat mass as they were
    // before it, so that OK cannot take a value no check passed.
    const float knotsBefore = solvers::DesignSpeed;
    const float massBefore = solvers::SolverState.BoatMass;
    float speedKmh = static_cast<float>(solvers::DesignSpeed * kKmPerNauticalMile);
    const records::HullRecord before = hull;
    const auto takeNothing = [&] {
        hull = before;
        solvers::DesignSpeed = knotsBefore;
        solvers::SolverState.BoatMass = massBefore;
    };
    FirstRefusal refusal;
    std::vector<HeldText> shown;
    int errors = ReadNumberFields(dialog,
                                  {
                                      {kDisplacement, hull.Displacement, records::kDisplacementField},
                                      {kDesignSpeed, speedKmh, kDesignSpeedField},
                                      {kEmptyWeight, hull.EmptyWeight, records::kEmptyWeightField},
                                  },
                                  refusal, shown);
    if (!calculate) {
        std::vector<NumberField> sizes = {
            {kLength, hull.Length, records::kHullLengthField},
            {kChineLength, hull.ChineLength, kTypedChineLength},
        };
        if (multihull)
            sizes.push_back({kBeamOverall, hull.BeamOverall, records::kBeamOverallField});
        for (const NumberField& field : std::initializer_list<NumberField>{
                 {kBeam, hull.Beam, records::kBeamField},
                 {kBottomBeam, hull.BottomBeam, kTypedBottomBreadth},
                 {kDeadriseMidship, hull.DeadriseMidship, kDeadriseMidshipField},
                 {kDeadriseTransom, hull.DeadriseTransom, kDeadriseTransomField},
                 {kTransomAngle, hull.TransomAngle, records::kTransomAngleField},
                 {kLcg, hull.Lcg, records::kLcgField},
             })
            sizes.push_back(field);
        errors += ReadNumberFields(dialog, sizes, refusal, shown);
    }
    if (refusal.Shown() || errors != 0) {
        takeNothing();
        return;
    }
    if (!calculate && !BreadthGivesPlaningSpeed(hull)) {
        takeNothing();
        return;
    }
    const bool rigid = dialog.Logical(kRigidBottom);
    std::int8_t material = 0;
    if (rigid) {
        const int item = dialog.Int(kMaterialList);
        if (item < 2 || item > kMaterialCount) {
            takeNothing();
            ShowError(kNoMaterial);
            return;
        }
        material = static_cast<std::int8_t>(item - 1);
    }

    hull.MeanDeadrise = static_cast<float>((static_cast<double>(hull.DeadriseMidship) + hull.DeadriseTransom) * 0.5);
    solvers::DesignSpeed = static_cast<float>(speedKmh / kKmPerNauticalMile);
    solvers::SolverState.BoatMass = hull.Displacement;
    hull.RigidBottom = rigid;
    hull.Material = material;
    hull.HasAppendages = dialog.Logical(kRetracted);

    if (calculate) {
        // An optimum the runs would not take leaves the hull as it was
        // before this Apply, and the design speed is refused with the
        // speeds that make one.
        if (!OptimumHullTaken(speedKmh)) {
            ShowDesignSpeedRefused();   // the speeds for the displacement typed
            takeNothing();
            return;
        }
        const records::HullRecord beforeOptimum = hull;
        MakeOptimumHull();
        if (!CgSizesInRange(hull)) {
            takeNothing();
            return;
        }
        // The optimum keeps the hull's ratio of length to length along
        // chine: a tiny length would make a hull of no length on a chine of
        // metres, which the drive layout then refuses.
        if (!OptimumLengthTaken(hull.Length, LayoutHingeMillimetres())) {
            ShowShortestLength(beforeOptimum);
            takeNothing();
            return;
        }
        // The length is kept as the record keeps it, in hundredths: the runs
        // before a save take the hull that the saved record gives again.
        hull.Length = records::HeldInHundredths(hull.Length);
    }
    // The name as a record would hold it: 64 characters, trailing blanks
    // dropped.
    records::Name64 typed;
    typed.Assign(typedName);
    core::EditedHullName = typed.Utf8();

    // The fields show what the hull now holds: a length or transom angle
    // typed to the thousandth shows the hundredths the record keeps, any
    // other value typed past its field's decimals shows them all, and does
    // so after an Apply with the field left so.
    ShowHullCalcData(dialog);
    for (const HeldText& field : shown)
        ShownHullFields.Show(dialog, field.controlId, field.text, *field.held);
    if (calculate) {
        ShownHullFields.Show(dialog, kDeadriseMidship, Degrees(hull.DeadriseMidship), hull.DeadriseMidship);
        ShownHullFields.Show(dialog, kDeadriseTransom, Degrees(hull.DeadriseTransom), hull.DeadriseTransom);
        dialog.SetText(kType, " ");
    }
    dialog.Enable(1, true);

    solvers::SolverState.Xg = hull.Lcg;
    solvers::BuildHullModel();
    records::HullBuffer = hull;
    charts::DrawBoatView();
}

void CalculateClicked(platform::Dialog& dialog)
{
    const bool calculate = dialog.Logical(kCalculate);
    for (int id : {kEmptyWeight, kChineLength, kLength, kBottomBeam, kBeamOverall, kDeadriseMidship,
                   kDeadriseTransom, kTransomAngle, kLcg, kRetracted, kRigidBottom})
        dialog.Enable(id, !calculate);
    dialog.Enable(kDesignSpeed, calculate);
}

// Whether the accepted hull equals the backup in every compared field
// (beam, beam overall and the mean deadrise are not compared).
bool HullUnchanged()
{
    const records::HullRecord& a = records::CurrentHull;
    const records::HullRecord& b = HullDataBackup.Hull;
    return a.HullCount == b.HullCount && a.Displacement == b.Displacement && a.EmptyWeight == b.EmptyWeight &&
           a.BottomBeam == b.BottomBeam && a.Length == b.Length && a.ChineLength == b.ChineLength &&
           a.Lcg == b.Lcg && a.DeadriseMidship == b.DeadriseMidship && a.DeadriseTransom == b.DeadriseTransom &&
           a.TransomAngle == b.TransomAngle && a.HasAppendages == b.HasAppendages && a.Name.bytes == b.Name.bytes &&
           a.RigidBottom == b.RigidBottom && a.Material == b.Material;
}

}  // namespace

int ReadScaledField(platform::Dialog& dialog, int controlId, float& target, double factor)
{
    std::string text = dialog.Text(controlId);
    bool failed = false;
    // Converted before it is rounded to the float it is kept in: a pound
    // or an inch typed is rounded once, in kG or metres.
    const double value = core::ReadNumberFieldExact(text, failed);
    if (failed)
        return 1;
    target = static_cast<float>(value * factor);
    return 0;
}

void ShowHullSpecs(platform::Dialog& dialog, bool eu)
{
    if (core::Language == 1 || core::Language == 2)
        for (const LabelText& label : kSpecLabels)
            dialog.SetText(label.id, core::Tr(eu ? label.eu : label.us));
    const auto& sheet = records::CurrentHullSpecs;
    const double weight = eu ? 1.0 : kKgPerLb;
    const double length = eu ? 1.0 : kMetresPerFoot;
    const double beam = eu ? 1.0 : kMetresPerInch;
    ShownHullFields.Show(dialog, kSpecDisplacement, Weight(sheet.SpecDisplacement / weight), sheet.SpecDisplacement);
    ShownHullFields.Show(dialog, kSpecEmptyWeight, Weight(sheet.SpecEmptyWeight / weight), sheet.SpecEmptyWeight);
    ShownHullFields.Show(dialog, kSpecLength, Metres(sheet.SpecLength / length), sheet.SpecLength);
    ShownHullFields.Show(dialog, kSpecBeamOverall, Metres(sheet.SpecBeamOverall / beam), sheet.SpecBeamOverall);
    ShownHullFields.Show(dialog, kSpecBeam, Metres(sheet.SpecBeam / beam), sheet.SpecBeam);
    ShownHullFields.Show(dialog, kSpecDeadriseMidship, Degrees(sheet.SpecDeadriseMidship), sheet.SpecDeadriseMidship);
    ShownHullFields.Show(dialog, kSpecDeadriseTransom, Degrees(sheet.SpecDeadriseTransom), sheet.SpecDeadriseTransom);
    ShownHullFields.Show(dialog, kSpecTransomAngle, Degrees(sheet.SpecTransomAngle), sheet.SpecTransomAngle);
}

void ShowHullCalcData(platform::Dialog& dialog)
{
    if (core::Language == 1 || core::Language == 2)
        for (const CalcLabel& label : kCalcLabels)
            dialog.SetText(label.id, core::Tr(label.text));
    const auto& hull = records::CurrentHull;
    ShownHullFields.Show(dialog, kDisplacement, Weight(hull.Displacement), hull.Displacement);
    ShownHullFields.Show(dialog, kEmptyWeight, Weight(hull.EmptyWeight), hull.EmptyWeight);
    ShownHullFields.Show(dialog, kChineLength, Metres(hull.ChineLength), hull.ChineLength);
    ShownHullFields.Show(dialog, kBottomBeam, Metres(hull.BottomBeam), hull.BottomBeam);
    ShownHullFields.Show(dialog, kLcg, Metres(hull.Lcg), hull.Lcg);
    // Held as Apply reads it: the knots in km/h, as a float.
    const auto kmh = static_cast<float>(solvers::DesignSpeed * kKmPerNauticalMile);
    ShownHullFields.Show(dialog, kDesignSpeed, Kmh(solvers::DesignSpeed * kKmPerNauticalMile), kmh);
    ShownHullFields.Show(dialog, kLength, Metres(hull.Length), hull.Length);
    ShownHullFields.Show(dialog, kBeamOverall, Metres(hull.BeamOverall), hull.BeamOverall);
    ShownHullFields.Show(dialog, kBeam, Metres(hull.Beam), hull.Beam);
    ShownHullFields.Show(dialog, kDeadriseMidship, Degrees(hull.DeadriseMidship), hull.DeadriseMidship);
    ShownHullFields.Show(dialog, kDeadriseTransom, Degrees(hull.DeadriseTransom), hull.DeadriseTransom);
    // The record keeps the transom angle in hundredths: shown as held.
    ShownHullFields.Show(dialog, kTransomAngle, ShownText(records::kTransomAngleField, hull.TransomAngle), hull.TransomAngle);
}

void HullDataCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen)
        return;
    const bool eu = EuChecked(dialog);
    switch (controlId) {
    case kEuRadio:
    case kUsRadio:
        ShowHullSpecs(dialog, eu);
        return;
    case kHullCountEdit: {
        // Every keystroke: the modelled bodies follow a count of 1 or more
        // (a field emptied on the way to a new count leaves them).
        const int n = ReadHullCount(dialog);
        if (n > 0 && n <= kMaxHullCount)
            records::CurrentHull.HullCount = static_cast<std::int8_t>(n);
        EnableBeamOverall(dialog, n > 1);
        return;
    }
    case kDiscard:
        for (int id : {kSpecDisplacement, kSpecEmptyWeight, kSpecLength, kSpecBeamOverall, kSpecBeam,
                       kSpecDeadriseMidship, kSpecDeadriseTransom, kSpecTransomAngle})
            ShownHullFields.ShowNoValue(dialog, id, "0");
        return;
    case kReset:
        // A greyed Beam overall (one hull) is left as it is: Apply does not
        // read it.
        for (int id : {kDisplacement, kEmptyWeight, kLength, kChineLength, kBeamOverall, kBeam, kBottomBeam,
                       kDeadriseMidship, kDeadriseTransom, kTransomAngle, kLcg})
            if (id != kBeamOverall || dialog.Enabled(kBeamOverall))
                ShownHullFields.ShowNoValue(dialog, id, "");
        return;
    case kRigidBottom: {
        const bool rigid = dialog.Logical(kRigidBottom);
        dialog.Enable(kMaterialList, rigid);
        if (!rigid)
            dialog.SetInt(kMaterialList, 1);
        return;
    }
    case kCalculate:
        CalculateClicked(dialog);
        return;
    case kLoadDefaults:
        LoadDefaults(dialog);
        return;
    case kApply:
        Apply(dialog);
        return;
    case kChangeView:
        charts::ViewDialog();
        return;
    case kHelp:
        core::HelpTopic = "/Dialog/edithull.htm";
        core::ShowHelp();
        return;
    case 1:
        // OK stores nothing itself: Apply, Load defaults and the number of
        // hulls have.
        core::OkFlag = true;
        dialog.Exit(1);
        return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    default:
        return;
    }
}

void EditHullData()
{
    auto& hull = records::CurrentHull;
    TakeBackup();
    ShownHullFields.Clear();

    // The boat behind the dialog, from the side-and-above preset, the hull
    // placed level; the results of the last runs no longer match the model.
    solvers::SolverState.Xg = hull.Lcg;
    records::HullBuffer = hull;
    records::MotorBuffer = records::CurrentMotor;
    records::LegDimensions leg = records::CurrentMotor.Leg;   // the geometry may patch a zero plate length
    solvers::BuildDriveGeometry(leg);
    charts::ViewRefresh = true;
    charts::ViewState.ViewCode = 3;
    solvers::SelectedDrive = 0;
    charts::ViewObject = 1;
    charts::ChartDescriptor.NoFurniture = true;
    core::DragDone = false;
    core::WorkingPointsDone = false;
    solvers::BuildHullModel();
    bool placeFailed = false;
    solvers::PlaceHull(0.0, placeFailed);
    charts::DrawBoatView();

    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kHullDataDialogEn : kHullDataDialogRu);
    dialog.SetText(kDbPath, platform::TrimBoth(records::HullDbPath));
    dialog.SetText(kHullCountEdit, std::to_string(records::CurrentHullSpecs.SpecHullCount));
    dialog.SetLogical(kEuRadio, true);
    ShowHullSpecs(dialog, true);
    ShowHullCalcData(dialog);
    EnableBeamOverall(dialog, hull.HullCount > 1);
    dialog.SetText(kType, hull.Name.Utf8());
    dialog.Enable(kDesignSpeed, false);

    for (const core::BiText& name : kMaterialNames)
        dialog.SetText(kMaterialList, core::Tr(name), platform::DlgAddString);
    dialog.Enable(kMaterialList, hull.RigidBottom);
    if (!hull.RigidBottom)
        hull.Material = 0;
    // A code outside the list (a damaged record) shows the blank item.
    const int item = hull.Material >= 0 && hull.Material < kMaterialCount ? hull.Material + 1 : 1;
    dialog.SetInt(kMaterialList, item);

    dialog.SetLogical(kCalculate, false);
    dialog.SetLogical(kRetracted, hull.HasAppendages);
    dialog.SetLogical(kRigidBottom, hull.RigidBottom);
    dialog.SetLogical(kPreliminary, !hull.Protected);
    dialog.Enable(kPreliminary, false);
    dialog.Enable(1, false);

    for (int id : {1, 2, kCalculate, kApply, kRigidBottom, kHelp, kLoadDefaults, kEuRadio, kUsRadio, kReset,
                   kDiscard, kChangeView, kHullCountEdit})
        dialog.SetCallback(id, HullDataCallback);
    // A dialog that cannot be shown counts as cancelled.
    const bool accepted = dialog.RunModal() == 1;
    dialog.Release();
    core::OkFlag = accepted;

    if (!accepted) {
        RestoreBackup();
        solvers::BuildHullModel();
    } else {
        const bool changed = !HullUnchanged();
        core::UpgradeNeeded = changed;
        hull.Edited = changed;
    }
    HullDataBackup = HullDataBackupRecord{};
    ShownHullFields.Clear();
    core::ShowSelection();
}

}  // namespace editors
