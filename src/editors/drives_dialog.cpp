#include "editors/drives_dialog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "charts/boat_view.h"
#include "charts/state.h"
#include "charts/view_dialog.h"
#include "core/bitext.h"
#include "core/help.h"
#include "core/number_field.h"
#include "core/state.h"
#include "core/status.h"
#include "editors/field_limits.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/records.h"
#include "records/state.h"
#include "solvers/boat_model.h"
#include "solvers/drive_layout.h"
#include "solvers/state.h"

namespace editors {

namespace {

constexpr int kMotorCount = 1463;
constexpr int kAddDrive = 1258;
constexpr int kRemoveDrive = 1259;
constexpr int kDriveList = 1417;
constexpr int kHingeX = 1360, kHingeY = 1361, kHingeZ = 1362;
constexpr int kHingeSpin = 1343;
constexpr int kDefaultHinge = 1124;
constexpr int kAngleField = 1334;
constexpr int kAngleSpin = 1342;
constexpr int kLegX = 1337;
constexpr int kLegZ = 1420;
constexpr int kLegSizeS = 1374;   // 1375 L, 1376 XL
constexpr int kPlateArea = 1366;
constexpr int kPlateZ = 1367;
constexpr int kFind = 3;
constexpr int kDefaultLeg = 1123;
constexpr int kChangeView = 1333;
constexpr int kApply = 1011;
constexpr int kHelp = 1121;

constexpr int kMaxDrives = 127;     // DriveCount is one signed byte
constexpr double kMaxAngle = 45;    // shaft-keel angle limit, deg
constexpr std::size_t kWholeFieldWidth = 6;   // characters of a whole-number field

// What Cancel puts back: the layout as the dialog found it.  The leg size is
// not part of it.
struct DrivesBackup {
    float ShaftAngle = 0;
    records::LegDimensions ProjectLeg;
    std::vector<solvers::DriveEntryRecord> DriveEntry;
    std::vector<solvers::DriveDiscRecord> DriveDisc;
};
DrivesBackup Backup;

// The number fields of the open dialog: one left as shown keeps the value
// it was shown for (a hinge of -59.52 mm shown "-60", an angle of -2.05
// degrees shown "-2.0"), so an Apply with nothing typed changes nothing.
ShownFields ShownLayoutFields;

int DriveCount()
{
    return static_cast<int>(solvers::DriveEntry.size());
}

// The drive highlighted in the list, kept inside the layout.
int SelectedInList(const platform::Dialog& dialog)
{
    return std::clamp(dialog.Int(kDriveList), 1, std::max(1, DriveCount()));
}

solvers::Coord3& HingeOf(int j)
{
    return solvers::DriveEntry[static_cast<std::size_t>(j - 1)].Hinge().Frame;
}

// The leg size of the checked radio button (1 S, 2 L, 3 XL).
int CheckedLegSize(const platform::Dialog& dialog)
{
    for (int size = 1; size <= 3; ++size)
        if (dialog.Logical(kLegSizeS + size - 1))
            return size;
    return std::clamp<int>(solvers::LegSize, 1, 3);
}

std::size_t LegIndex()
{
    return static_cast<std::size_t>(std::clamp<int>(solvers::LegSize, 1, 3) - 1);
}

// Metres as whole millimetres, halves away from zero.  A layout read from a
// project may hold any real: a size too large for an integer is written with
// all its digits (Apply then calls it too long), one that is no number as 0.
std::string Millimetres(double metres)
{
    return WholeText(metres * 1000);
}

std::string SquareCentimetres(double squareMetres)
{
    return WholeText(squareMetres * 10000);
}

std::string AngleText(double degrees)
{
    return platform::TrimBoth(platform::FormatF(degrees, 8, 1));
}

void ShowAngle(platform::Dialog& dialog)
{
    const float angle = solvers::SolverState.ShaftAngle;
    ShownLayoutFields.Show(dialog, kAngleField, AngleText(angle), angle);
}

// The hinge-to-prop Z of the leg size in force, the hinge-to-prop X and the
// plate area.
void ShowLegZ(platform::Dialog& dialog)
{
    const float z = solvers::ProjectLeg.LegPropZ[LegIndex()];
    ShownLayoutFields.Show(dialog, kLegZ, Millimetres(z), z);
}

void ShowLegX(platform::Dialog& dialog)
{
    const float x = solvers::ProjectLeg.HingePropX;
    ShownLayoutFields.Show(dialog, kLegX, Millimetres(x), x);
}

void ShowPlateArea(platform::Dialog& dialog)
{
    const float area = solvers::ProjectLeg.PlateArea;
    ShownLayoutFields.Show(dialog, kPlateArea, SquareCentimetres(area), area);
}

void ShowMotorCount(platform::Dialog& dialog)
{
    dialog.SetText(kMotorCount, std::to_string(DriveCount()));
    // The layout keeps one drive at least and at most what the count holds.
    dialog.Enable(kRemoveDrive, DriveCount() > 1);
    dialog.Enable(kAddDrive, DriveCount() < kMaxDrives);
}

// The geometry of every drive from its hinge, with the motor's leg block.
void Rebuild()
{
    solvers::BuildDriveGeometry(records::CurrentMotor.Leg);
}

void Redraw()
{
    charts::DrawBoatView();
}

// After a spin: the plate height follows the hinge only with the leg
// untrimmed; a trimmed leg has no plate height to show until Apply or Find
// measures it untrimmed.
void PlateStep(platform::Dialog& dialog)
{
    if (records::CurrentMotor.Leg.PlateArea == 0)
        return;
    if (solvers::SolverState.ShaftAngle == 0) {
        solvers::PlateZ = static_cast<float>(solvers::PlateHeight());
        dialog.SetText(kPlateZ, Millimetres(solvers::PlateZ));
    } else {
        dialog.SetText(kPlateZ, "N/A");
    }
}

// The name of a whole-number field in the message that refuses its text.
core::BiText FieldName(int controlId)
{
    switch (controlId) {
    case kLegX: return {"Расстояние винта от шарнира по X, мм", "Hinge to prop distance X, mm"};
    case kLegZ: return {"Расстояние винта от шарнира по Z, мм", "Hinge to prop distance Z, mm"};
    case kHingeX: return {"Координаты шарнира X, мм", "Hinge coordinates X, mm"};
    case kHingeY: return {"Координаты шарнира Y, мм", "Hinge coordinates Y, mm"};
    case kHingeZ: return {"Координаты шарнира Z, мм", "Hinge coordinates Z, mm"};
    default: return {"Площадь пластины, кв.см", "Plate area, sq.cm"};
    }
}

// A signed whole number of at most six characters, blanks counting for
// nothing; an empty field reads 0.  Anything else is refused with a message
// naming the field (a longer number is refused as too long rather than cut).
bool ReadWholeField(const platform::Dialog& dialog, int controlId, long& value)
{
    std::string text;
    for (char c : dialog.Text(controlId))
        if (c != ' ')
            text += c;
    const std::size_t first = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    bool digits = first < text.size() || text.empty();
    for (std::size_t i = first; digits && i < text.size(); ++i)
        digits = text[i] >= '0' && text[i] <= '9';
    const bool fits = text.size() <= kWholeFieldWidth;
    if (digits && fits) {
        value = text.empty() ? 0 : std::strtol(text.c_str(), nullptr, 10);
        return true;
    }
    const std::string name(core::Tr(FieldName(controlId)));
    const std::string message =
        digits ? std::string(core::Tr("Число в поле \"", "The number in the field \"")) + name +
                     std::string(core::Tr("\" слишком длинное: не больше шести знаков",
                                          "\" is too long: six characters at most"))
               : std::string(core::Tr("Поле \"", "The field \"")) + name +
                     std::string(core::Tr("\" должно содержать целое число", "\" must hold a whole number"));
    platform::ShowMessageBox(message, std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
    return false;
}

// A hinge must sit on the boat: x within a hull length of the transom (an
// inboard's shaft may run forward of it), y and z within a beam of the keel
// line.  A value beyond is refused with the field's range.  A hull without
// dimensions sets no limit, nor does one whose size lies outside the range of
// its Hull Data field (the dialog said so when it opened): such a size tells
// nothing about the boat.
bool HingeOnTheBoat(int controlId, long millimetres)
{
    const auto& hull = records::CurrentHull;
    const double beams[] = {hull.Beam, hull.BeamOverall, hull.BottomBeam};
    const bool inRange = controlId == kHingeX ? records::HullSizeInRange(hull.Length)
                                              : std::all_of(std::begin(beams), std::end(beams), records::HullSizeInRange);
    const double metres = controlId == kHingeX ? hull.Length : *std::max_element(std::begin(beams), std::end(beams));
    if (!inRange || !(metres > 0))
        return true;
    // At most 999999990 mm, exact in double.
    const double limit = RoundedWhole(metres * 1000);
    if (std::fabs(static_cast<double>(millimetres)) <= limit)
        return true;
    ShowOutOfRange(FieldName(controlId), WholeText(-limit), WholeText(limit));
    return false;
}

// When the dialog opens: a hull record whose size lies outside the range of
// its Hull Data field (a damaged or hand-made record) is named once, with
// the size, since the hinges cannot be checked against it.
void ShowHullSizeOutOfRange(const HullSize& size)
{
    char value[32] = "";
    if (!std::isnan(size.metres))
        std::to_chars(value, value + sizeof value - 1, size.metres);
    const std::string shown = std::isnan(size.metres) ? std::string(core::Tr("не число", "not a number")) : value;
    const std::string name = platform::TrimRight(records::CurrentHull.Name.Utf8());
    const std::string text =
        std::string(core::Tr("Запись корпуса \"", "The hull record \"")) + name +
        std::string(core::Tr("\": значение \"", "\": the value of \"")) + std::string(core::Tr(size.name)) +
        "\" (" + shown + std::string(core::Tr(") вне пределов поля параметров корпуса, от ",
                                                  ") lies outside the range of its Hull Data field, ")) +
        std::string(kHullSizeLow) + std::string(core::Tr(" до ", " to ")) + std::string(kHullSizeHigh) +
        std::string(core::Tr(". Шарниры по нему не проверяются; исправьте корпус в меню Корпус > Параметры.",
                             ". The hinges are not checked against it; correct the hull with Hull > Data."));
    platform::ShowMessageBox(text, std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Exclamation);
}

// The leg's hinge-to-prop X and the plate area are sizes in digits-only
// fields: a sign pasted past the key filter is read, and a size below 0 is
// refused with the field's range.
bool SizeNotNegative(int controlId, long value)
{
    if (value >= 0)
        return true;
    ShowOutOfRange(FieldName(controlId), "0", "999999");
    return false;
}

// The plate area, m2, that Apply will leave in force: the one in force now
// while its field shows it as the dialog put it there, else the typed one
// when its field reads as a whole number, else the one in force now (Apply
// stops at that field with its own message).
double PlateAreaToBe(const platform::Dialog& dialog)
{
    if (ShownLayoutFields.LeftAsShown(dialog, kPlateArea, solvers::ProjectLeg.PlateArea))
        return solvers::ProjectLeg.PlateArea;
    std::string text;
    for (char c : dialog.Text(kPlateArea))
        if (c != ' ')
            text += c;
    const std::optional<long long> typed = text.size() <= kWholeFieldWidth ? WholeFieldValue(text) : std::nullopt;
    return typed ? static_cast<double>(*typed) / 10000.0 : static_cast<double>(solvers::ProjectLeg.PlateArea);
}

// With a plate, the prop of every leg size hangs below it: the motor's
// Dimensions refuse a hinge-to-prop Z not above the plate height H ("Wrong
// prop Z"), and Apply copies this Z into the motor.  The lowest whole
// millimetre whose Z lies above H, as the field stores it (millimetres /
// 1000 as a float).
bool PropZBelowThePlate(const platform::Dialog& dialog, long millimetres)
{
    const double plateHeight = records::CurrentMotor.Leg.PlateH;
    // A height beyond any the Dimensions take (a damaged record) is named by
    // the runs, not here.
    if (!(PlateAreaToBe(dialog) > 0) || !(std::fabs(plateHeight) < 1000.0))
        return true;
    if (static_cast<float>(millimetres / 1000.0) > plateHeight)
        return true;
    long long lowest = std::llround(std::floor(plateHeight * 1000.0));
    while (!(static_cast<float>(static_cast<double>(lowest) / 1000.0) > plateHeight))
        ++lowest;
    ShowOutOfRange(FieldName(kLegZ), std::to_string(lowest), "999999");
    return false;
}

void ShowError(std::string_view ru, std::string_view en)
{
    platform::ShowMessageBox(std::string(core::Tr(ru, en)), std::string(core::Tr(core::kErrorCaption)),
                             platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

// A whole-number field of Apply: the value it was shown for while it shows
// what the dialog put there (in range or not: the range is for what is
// typed), else its text read and, as a size in metres (millimetres / 1000)
// or square metres (square centimetres / 10000), checked.  False after its
// box.
bool ReadLayoutField(const platform::Dialog& dialog, int controlId, double scale, float& value,
                     const std::function<bool(long)>& check)
{
    if (ShownLayoutFields.LeftAsShown(dialog, controlId, value))
        return true;
    long typed = 0;
    if (!ReadWholeField(dialog, controlId, typed) || !check(typed))
        return false;
    value = static_cast<float>(static_cast<double>(typed) / scale);
    return true;
}

// Apply: the values in the order the fields are read; a field that is not a
// whole number, or refused, stops it there, the values before it already in
// force.
void ApplyLayout(platform::Dialog& dialog)
{
    solvers::LegSize = static_cast<std::int8_t>(CheckedLegSize(dialog));
    const int j = SelectedInList(dialog);
    const auto sizeNotNegative = [](int controlId) {
        return [controlId](long v) { return SizeNotNegative(controlId, v); };
    };
    const auto onTheBoat = [](int controlId) {
        return [controlId](long v) { return HingeOnTheBoat(controlId, v); };
    };
    if (!ReadLayoutField(dialog, kLegX, 1000, solvers::ProjectLeg.HingePropX, sizeNotNegative(kLegX)))
        return;
    if (!ReadLayoutField(dialog, kLegZ, 1000, solvers::ProjectLeg.LegPropZ[LegIndex()],
                         [&dialog](long v) { return PropZBelowThePlate(dialog, v); }))
        return;
    solvers::Coord3& hinge = HingeOf(j);
    float x = hinge.x;
    if (!ReadLayoutField(dialog, kHingeX, 1000, x, onTheBoat(kHingeX)))
        return;
    for (solvers::DriveEntryRecord& entry : solvers::DriveEntry)   // all drives share the transom x
        entry.Hinge().Frame.x = x;
    const double oldY = hinge.y;
    if (!ReadLayoutField(dialog, kHingeY, 1000, hinge.y, onTheBoat(kHingeY)))
        return;
    if (!ReadLayoutField(dialog, kHingeZ, 1000, hinge.z, onTheBoat(kHingeZ)))
        return;
    dialog.SetInt(kHingeSpin, 0, platform::DlgPosition);
    // The partner of the drive's old place follows it, so pairs stay pairs.
    if (const int k = solvers::MirrorDrive(j, oldY); k != 0)
        HingeOf(k) = {hinge.x, -hinge.y, hinge.z};
    if (!ReadLayoutField(dialog, kPlateArea, 10000, solvers::ProjectLeg.PlateArea, sizeNotNegative(kPlateArea)))
        return;

    float& angle = solvers::SolverState.ShaftAngle;
    if (!ShownLayoutFields.LeftAsShown(dialog, kAngleField, angle)) {
        std::string angleText = dialog.Text(kAngleField);
        bool failed = false;
        const double typed = core::ReadNumberFieldExact(angleText, failed);
        if (failed)
            return;
        angle = static_cast<float>(typed);
        if (std::fabs(typed) > kMaxAngle) {
            angle = static_cast<float>(std::copysign(kMaxAngle, typed));
            ShowAngle(dialog);
        }
    }
    dialog.SetInt(kAngleSpin, static_cast<int>(std::lround(angle * 10.0)), platform::DlgPosition);

    // The motor carries the project's leg values from here on; the geometry
    // is rebuilt and the plate measured untrimmed.
    solvers::PlateZ = static_cast<float>(solvers::UpdateDriveGeometry());
    dialog.SetText(kPlateZ, Millimetres(solvers::PlateZ));
    dialog.Enable(1, true);
    Redraw();
}

// OK: the first drive's prop must be fully under water (a surface-piercing
// prop is not; without a prop or a disc there is nothing to measure), and
// every drive off the centre line needs its mirror partner.
void AcceptLayout(platform::Dialog& dialog)
{
    const bool haveProp = records::PropCount >= 1 && !records::ProjectProps.empty();
    if (haveProp && !records::ProjectProps.front().SurfacePiercing && !solvers::DriveDisc.empty()) {
        const solvers::DriveDiscRecord& disc = solvers::DriveDisc.front();
        if (disc.DiscArea > 0 && disc.ImmersedArea / disc.DiscArea < 1) {
            ShowError("Винт должен быть полностью погружён", "The propeller must be fully submerged");
            return;
        }
    }
    if (const int n = solvers::UnpairedDrive(); n != 0) {
        const std::string number = std::to_string(n);
        ShowError("Винт № " + number + " не имеет симметричной пары",
                  "The prop # " + number + " has no symmetrical pair");
        return;
    }
    core::OkFlag = true;
    dialog.Exit(1);
}

void TakeBackup()
{
    Backup.ShaftAngle = solvers::SolverState.ShaftAngle;
    Backup.ProjectLeg = solvers::ProjectLeg;
    Backup.DriveEntry = solvers::DriveEntry;
    Backup.DriveDisc = solvers::DriveDisc;
}

void RestoreBackup()
{
    solvers::SolverState.ShaftAngle = Backup.ShaftAngle;
    solvers::ProjectLeg = Backup.ProjectLeg;
    const int count = static_cast<int>(Backup.DriveEntry.size());
    if (count != DriveCount())
        solvers::ResizeDriveArrays(count);
    solvers::DriveEntry = Backup.DriveEntry;
    solvers::DriveDisc = Backup.DriveDisc;
}

}  // namespace

void ResetDrivesDialogState()
{
    Backup = DrivesBackup{};
    ShownLayoutFields.Clear();
}

void FillDriveList(platform::Dialog& dialog, int j)
{
    const int n = DriveCount();
    dialog.SetInt(kDriveList, 0, platform::DlgNumItems);
    for (int k = 1; k <= n; ++k)
        dialog.SetText(kDriveList, std::to_string(k), platform::DlgAddString);
    dialog.SetInt(kDriveList, std::clamp(j, 1, std::max(1, n)));
}

void ShowDriveHinge(platform::Dialog& dialog, int j)
{
    if (j < 1 || j > DriveCount())
        return;
    solvers::Coord3& hinge = HingeOf(j);
    if (DriveCount() == 1)
        hinge.y = 0;
    ShownLayoutFields.Show(dialog, kHingeX, Millimetres(hinge.x), hinge.x);
    ShownLayoutFields.Show(dialog, kHingeY, Millimetres(hinge.y), hinge.y);
    ShownLayoutFields.Show(dialog, kHingeZ, Millimetres(hinge.z), hinge.z);
    dialog.Enable(kHingeY, DriveCount() > 1);
}

namespace {

// After a drive was added or removed: the last drive is selected, and the
// motor count, list, hinge fields, model and picture follow.
void ShowChangedDriveCount(platform::Dialog& dialog)
{
    const int j = DriveCount();
    ShowMotorCount(dialog);
    solvers::SelectedDrive = j;
    FillDriveList(dialog, j);
    ShowDriveHinge(dialog, j);
    Rebuild();
    Redraw();
}

}  // namespace

void DrivesCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen)
        return;
    switch (controlId) {
    case kDriveList: {
        const int j = SelectedInList(dialog);
        ShowDriveHinge(dialog, j);
        solvers::SelectedDrive = j;
        Rebuild();
        Redraw();
        return;
    }
    case kAddDrive:
        if (DriveCount() >= kMaxDrives)
            return;
        solvers::AddDrive(SelectedInList(dialog));
        ShowChangedDriveCount(dialog);
        return;
    case kRemoveDrive:
        if (DriveCount() <= 1)
            return;
        solvers::RemoveDrive(SelectedInList(dialog));
        ShowChangedDriveCount(dialog);
        return;
    case kHingeSpin: {
        // Position 1 is a step up, 0 a step down; a step is 1 % of the
        // disc's height.
        const int j = SelectedInList(dialog);
        const int direction = dialog.Int(kHingeSpin, platform::DlgPosition) == 0 ? -1 : 1;
        const solvers::DriveDiscRecord& disc = solvers::DriveDisc[static_cast<std::size_t>(j - 1)];
        const double step = (disc.Rim(72).Frame.z - disc.Rim(36).Frame.z) / 100.0;
        solvers::Coord3& hinge = HingeOf(j);
        hinge.z = static_cast<float>(hinge.z + direction * step);
        ShownLayoutFields.Show(dialog, kHingeZ, Millimetres(hinge.z), hinge.z);
        if (const int k = solvers::MirrorDrive(j, hinge.y); k != 0)
            HingeOf(k).z = hinge.z;
        Rebuild();
        PlateStep(dialog);
        Redraw();
        return;
    }
    case kAngleSpin: {
        const int direction = dialog.Int(kAngleSpin, platform::DlgPosition) == 0 ? -1 : 1;
        float& angle = solvers::SolverState.ShaftAngle;
        angle = static_cast<float>(angle + 0.1 * direction);
        ShowAngle(dialog);
        Rebuild();
        PlateStep(dialog);
        Redraw();
        return;
    }
    case kLegSizeS:
    case kLegSizeS + 1:
    case kLegSizeS + 2:
        solvers::LegSize = static_cast<std::int8_t>(CheckedLegSize(dialog));
        ShowLegZ(dialog);
        Rebuild();
        Redraw();
        return;
    case kDefaultHinge: {
        const int j = SelectedInList(dialog);
        solvers::DefaultHinge(j);
        ShowDriveHinge(dialog, j);
        solvers::SelectedDrive = j;
        Rebuild();
        Redraw();
        return;
    }
    case kDefaultLeg: {
        solvers::LegSize = static_cast<std::int8_t>(CheckedLegSize(dialog));
        const records::LegDimensions& motorLeg = records::CurrentMotor.Leg;
        solvers::ProjectLeg.LegPropZ[LegIndex()] = motorLeg.LegPropZ[LegIndex()];
        solvers::ProjectLeg.HingePropX = motorLeg.HingePropX;
        solvers::ProjectLeg.PlateArea = motorLeg.PlateArea;
        ShowLegZ(dialog);
        ShowLegX(dialog);
        ShowPlateArea(dialog);
        return;
    }
    case kFind:
        solvers::PlateZ = static_cast<float>(solvers::UpdateDriveGeometry());
        dialog.SetText(kPlateZ, Millimetres(solvers::PlateZ));
        Redraw();
        return;
    case kChangeView:
        charts::ViewDialog();
        return;
    case kHelp:
        core::HelpTopic = "/Dialog/drives.htm";
        core::ShowHelp();
        return;
    case kApply:
        ApplyLayout(dialog);
        return;
    case 1:
        AcceptLayout(dialog);
        return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    default:
        return;
    }
}

void DrivesDialog()
{
    if (solvers::CalcOptions.DriveCount == 0 || solvers::DriveEntry.empty())
        solvers::CreateDefaultLayout();
    solvers::LegSize = static_cast<std::int8_t>(std::clamp<int>(solvers::LegSize, 1, 3));
    TakeBackup();
    ShownLayoutFields.Clear();
    if (const std::optional<HullSize> size = HullSizeOutOfRange(records::CurrentHull))
        ShowHullSizeOutOfRange(*size);

    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? 223 : 224);
    FillDriveList(dialog, 1);
    ShowMotorCount(dialog);
    ShowDriveHinge(dialog, 1);
    ShowLegZ(dialog);
    ShowLegX(dialog);
    solvers::PlateZ = static_cast<float>(solvers::UpdateDriveGeometry());
    dialog.SetText(kPlateZ, Millimetres(solvers::PlateZ));
    ShowPlateArea(dialog);
    const bool sternDrive = records::CurrentMotor.Transmission == 3;
    for (int size = 1; size <= 3; ++size) {
        dialog.SetLogical(kLegSizeS + size - 1, size == solvers::LegSize);
        dialog.Enable(kLegSizeS + size - 1, sternDrive);
    }
    for (int spin : {kHingeSpin, kAngleSpin}) {
        dialog.SetInt(spin, 0, platform::DlgRangeMin);
        dialog.SetInt(spin, 1, platform::DlgRangeMax);
        dialog.SetInt(spin, 0, platform::DlgPosition);
    }
    ShowAngle(dialog);
    dialog.Enable(1, false);
    for (int id : {1, 2, kFind, kApply, kHelp, kDefaultLeg, kDefaultHinge, kAddDrive, kRemoveDrive, kChangeView,
                   kAngleSpin, kHingeSpin, kLegSizeS, kLegSizeS + 1, kLegSizeS + 2, kDriveList})
        dialog.SetCallback(id, DrivesCallback);

    charts::ViewObject = 1;
    charts::ChartDescriptor.NoFurniture = true;
    charts::ViewRefresh = true;
    charts::ViewState.ViewCode = 1;
    solvers::SelectedDrive = 1;
    Redraw();

    const bool accepted = dialog.RunModal() == 1;
    dialog.Release();
    core::OkFlag = accepted;
    if (accepted) {
        core::ProjectSaved = false;
    } else {
        RestoreBackup();
        core::ClearGraphicsWindow();
    }
    // The drive last selected may be gone with the drives Cancel took away.
    solvers::SelectedDrive = std::clamp(solvers::SelectedDrive, 1, std::max(1, DriveCount()));
    solvers::PlateZ = static_cast<float>(solvers::UpdateDriveGeometry());
    Backup = DrivesBackup{};
    ShownLayoutFields.Clear();
}

}  // namespace editors
