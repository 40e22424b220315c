#include "editors/drive_dimensions_dialog.h"

#include <cmath>
#include <string>
#include <vector>

#include "charts/motor_view.h"
#include "charts/state.h"
#include "charts/view_dialog.h"
#include "core/bitext.h"
#include "core/selection.h"
#include "core/state.h"
#include "editors/field_limits.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/maker_motor.h"
#include "records/record_io.h"
#include "records/record_ranges.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "solvers/boat_model.h"
#include "solvers/drive_layout.h"
#include "solvers/environment.h"
#include "solvers/state.h"

namespace editors {

namespace {

constexpr int kMotorName = 1273;
constexpr int kCopyList = 1383;
constexpr int kLegX = 1337;
constexpr int kSizeS = 1374;      // 1375 L, 1376 XL
constexpr int kZs = 1336;
constexpr int kZl = 1372;
constexpr int kZxl = 1377;
constexpr int kPlateArea = 1443;
constexpr int kPlateL = 1367;
constexpr int kPlateH = 1368;
constexpr int kPlateO = 1366;
constexpr int kLoadDefault = 1123;
constexpr int kApply = 1011;
constexpr int kTransomHeight = 1203;
constexpr int kFullScreen = 1264;
constexpr int kChangeView = 1333;

constexpr int kZField[3] = {kZs, kZl, kZxl};

// A plate has a length: the geometry takes one of 0 as 0.1 mm and writes that
// into the motor's leg, which would then differ from what was typed and
// stored.  Whole millimetres, 1 .. 999999.
const records::RangedField kPlateLengthField{{"L, мм", "L, mm"}, {0.001, 999.999}, "1", "999999", 6, 0, 1000};

records::LegDimensions& MotorLeg()
{
    return records::CurrentMotor.Leg;
}

// Metres as whole millimetres, square metres as whole square centimetres,
// halves away from zero.
std::string Millimetres(double metres)
{
    return std::to_string(std::llround(metres * 1000));
}

std::string SquareCentimetres(double squareMetres)
{
    return std::to_string(std::llround(squareMetres * 10000));
}

// A digits-only field as a whole number, every character of it; an empty
// field (or one that is no whole number) reads 0.
long WholeField(const platform::Dialog& dialog, int controlId)
{
    return static_cast<long>(WholeFieldValue(dialog.Text(controlId)).value_or(0));
}

// The leg's fields: one left as shown keeps the size it was shown for.
ShownFields ShownLegFields;

// One size of the leg as its field holds it: a field left as shown keeps
// the value it was shown for, within today's range or not; a typed one is
// taken in metres (square metres for the area) when its range holds it,
// else it is noted as refused and the size is left alone.
void ReadLegField(const platform::Dialog& dialog, int controlId, const records::RangedField& field, float& size,
                  const records::RangedField*& refused)
{
    if (ShownLegFields.LeftAsShown(dialog, controlId, size))
        return;
    const float typed = static_cast<float>(static_cast<double>(WholeField(dialog, controlId)) / field.scale);
    if (field.range.Holds(typed))
        size = typed;
    else if (refused == nullptr)
        refused = &field;
}

// The project's leg takes the motor's prop positions and plate area.
void LegIntoProject()
{
    solvers::ProjectLeg.LegPropZ = MotorLeg().LegPropZ;
    solvers::ProjectLeg.HingePropX = MotorLeg().HingePropX;
    solvers::ProjectLeg.PlateArea = MotorLeg().PlateArea;
}

// The motor view of the leg as it stands: the whole prop disc (not clipped
// by the water) from a copy of the motor's values.
void Redraw()
{
    LegIntoProject();
    const bool quiet = solvers::CalcOptions.QuietBatch;
    solvers::CalcOptions.QuietBatch = true;
    records::LegDimensions copy = MotorLeg();
    solvers::BuildDriveGeometry(copy);
    solvers::CalcOptions.QuietBatch = quiet;
    charts::DrawMotorView();
}

void ShowTransomHeight(platform::Dialog& dialog, long plateHeightMm)
{
    const int size = solvers::LegSize;
    const double z = MotorLeg().LegPropZ[static_cast<std::size_t>(size - 1)] * 1000.0;
    dialog.SetText(kTransomHeight, std::to_string(std::llround(z - static_cast<double>(plateHeightMm))));
}

// The leg values of the motor of that name in the database (the first of
// the name); a record that cannot be read copies nothing.
void CopyFromMotor(platform::Dialog& dialog)
{
    const std::string chosen = platform::TrimRight(dialog.Text(kCopyList));
    if (chosen.empty())
        return;
    const records::RecordList& list = records::MotorList;
    for (int i = 0; i < list.Count(); ++i) {
        if (list.Names[static_cast<std::size_t>(i)].Utf8() != chosen)
            continue;
        const bool ok = core::OkFlag;
        core::OkFlag = true;
        records::ReadMotorRecord(list.RecordNumbers[static_cast<std::size_t>(i)]);
        const bool read = core::OkFlag;
        core::OkFlag = ok;
        if (!read)
            return;
        MotorLeg() = records::MotorBuffer.Leg;
        ShowDriveDimensions(dialog);
        return;
    }
}

void LoadDefault(platform::Dialog& dialog)
{
    records::MotorRecord& motor = records::CurrentMotor;
    if (motor.Transmission == 3) {
        records::NearestMakerMotor(motor.MaxPower, motor.Leg);
    } else {
        // Ten diameters of the typical prop set at opening.
        const double d = records::ProjectProps.empty() ? 0.0 : records::ProjectProps.front().Diameter;
        motor.Leg.HingePropX = static_cast<float>(10 * d);
        motor.Leg.LegPropZ = {0, 0, 0};
        motor.Leg.PlateArea = 0;
    }
    ShowDriveDimensions(dialog);
}

// Apply: X, the three Z, H and the area are taken; with a plate, every Z
// must reach below it before L and O are taken and the leg redrawn.
void Apply(platform::Dialog& dialog)
{
    // Every size is read and checked before any is taken: a refused one
    // leaves the leg as it was.
    records::LegDimensions& leg = MotorLeg();
    records::LegDimensions typed = leg;
    const records::RangedField* refused = nullptr;
    const records::RangedField& mm = records::kLegMillimetresField;
    ReadLegField(dialog, kLegX, mm, typed.HingePropX, refused);
    for (int k = 0; k < 3; ++k)
        ReadLegField(dialog, kZField[k], records::kLegPropZField, typed.LegPropZ[static_cast<std::size_t>(k)],
                     refused);
    ReadLegField(dialog, kPlateH, mm, typed.PlateH, refused);
    ReadLegField(dialog, kPlateArea, records::kPlateAreaField, typed.PlateArea, refused);
    if (typed.PlateArea > 0) {   // without a plate its length and offset are not taken
        ReadLegField(dialog, kPlateL, kPlateLengthField, typed.PlateL, refused);
        ReadLegField(dialog, kPlateO, mm, typed.PlateO, refused);
    }
    if (refused != nullptr) {
        platform::MessageBoxOpen = true;
        ShowOutOfRange(*refused);
        platform::MessageBoxOpen = false;
        return;
    }
    leg.HingePropX = typed.HingePropX;
    leg.LegPropZ = typed.LegPropZ;
    leg.PlateH = typed.PlateH;
    leg.PlateArea = typed.PlateArea;
    if (leg.PlateArea > 0) {
        for (float z : leg.LegPropZ) {
            if (z <= leg.PlateH) {
                platform::MessageBoxOpen = true;
                platform::ShowMessageBox(std::string(core::Tr("Неверно задана Z винта", "Wrong prop Z")),
                                         std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                                         platform::MsgIcon::Stop);
                platform::MessageBoxOpen = false;
                return;
            }
        }
        leg.PlateL = typed.PlateL;
        leg.PlateO = typed.PlateO;
    }
    Redraw();
}

// The copy list: a blank line, then every motor of the database; it shows
// the motor the test list is filtered by, when there is one.
void FillCopyList(platform::Dialog& dialog)
{
    dialog.SetText(kCopyList, "", platform::DlgAddString);
    for (const records::Name64& name : records::MotorList.Names)
        dialog.SetText(kCopyList, name.Utf8(), platform::DlgAddString);
    std::string shown;
    if (records::TestListFilter.MotorChoice > 0)
        shown = records::TestListFilter.MotorChoiceName.Utf8();
    const int n = dialog.Int(kCopyList, platform::DlgNumItems);
    int item = 0;
    for (int k = 1; k <= n && item == 0; ++k)
        if (dialog.Text(kCopyList, k) == shown)
            item = k;
    dialog.SetInt(kCopyList, item);
}

}  // namespace

void ShowDriveDimensions(platform::Dialog& dialog)
{
    const records::LegDimensions& leg = MotorLeg();
    ShownLegFields.Show(dialog, kLegX, Millimetres(leg.HingePropX), leg.HingePropX);
    for (int k = 0; k < 3; ++k) {
        const float z = leg.LegPropZ[static_cast<std::size_t>(k)];
        ShownLegFields.Show(dialog, kZField[k], Millimetres(z), z);
    }
    ShownLegFields.Show(dialog, kPlateArea, SquareCentimetres(leg.PlateArea), leg.PlateArea);
    ShownLegFields.Show(dialog, kPlateL, Millimetres(leg.PlateL), leg.PlateL);
    ShownLegFields.Show(dialog, kPlateH, Millimetres(leg.PlateH), leg.PlateH);
    ShownLegFields.Show(dialog, kPlateO, Millimetres(leg.PlateO), leg.PlateO);
}

void DriveDimensionsCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen)
        return;
    switch (controlId) {
    case kCopyList:
        CopyFromMotor(dialog);
        return;
    case kSizeS:
    case kSizeS + 1:
    case kSizeS + 2:
        for (int size = 1; size <= 3; ++size)
            if (dialog.Logical(kSizeS + size - 1))
                solvers::LegSize = static_cast<std::int8_t>(size);
        ShowTransomHeight(dialog, WholeField(dialog, kPlateH));
        Redraw();
        return;
    case kLoadDefault:
        LoadDefault(dialog);
        return;
    case kApply:
        Apply(dialog);
        return;
    case kChangeView:
        charts::ViewDialog();
        return;
    case kFullScreen:
        platform::WinFullScreen(false);
        return;
    case 1:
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

void DriveDimensionsDialog()
{
    // The view needs a prop: a project without one lends a one-prop list.
    // The props and the shaft-keel angle are put back at the end.
    const std::vector<records::PropRecord> props = records::ProjectProps;
    const int propCount = records::PropCount;
    if (records::PropCount == 0 || records::ProjectProps.empty()) {
        records::ProjectProps.assign(1, records::PropRecord{});
        records::PropCount = 1;
    }
    const float shaftAngle = solvers::SolverState.ShaftAngle;
    const records::LegDimensions openedProjectLeg = solvers::ProjectLeg;
    const std::int8_t openedLegSize = solvers::LegSize;
    solvers::SolverState.ShaftAngle = 0;
    records::ProjectProps.front().Diameter =
        static_cast<float>(solvers::TypicalPropDiameter(records::CurrentMotor.MaxPower));

    solvers::LegSize = 1;
    // A project without drives gets the one-drive layout (arrays and hinge),
    // whose leg is then built to be seen; otherwise the view shows the
    // geometry of the last rebuild.
    const bool noDrives = solvers::CalcOptions.DriveCount == 0 || solvers::DriveEntry.empty();
    if (noDrives)
        solvers::CreateDefaultLayout();
    LegIntoProject();

    charts::ViewObject = 2;
    charts::ChartDescriptor.NoFurniture = true;
    charts::ViewRefresh = true;
    charts::ViewState.ViewCode = 3;
    if (noDrives)
        Redraw();
    else
        charts::DrawMotorView();

    const records::LegDimensions backup = MotorLeg();
    ShownLegFields.Clear();
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kDriveDimensionsDialogEn : kDriveDimensionsDialogRu);
    FillCopyList(dialog);
    ShowDriveDimensions(dialog);
    dialog.SetText(kMotorName, records::CurrentMotor.Name.Utf8());
    dialog.SetLogical(kSizeS, true);
    solvers::LegSize = 1;
    ShowTransomHeight(dialog, std::llround(MotorLeg().PlateH * 1000.0));

    for (int id : {1, 2, kLoadDefault, kCopyList, kApply, kChangeView, kFullScreen, kSizeS, kSizeS + 1, kSizeS + 2})
        dialog.SetCallback(id, DriveDimensionsCallback);
    const bool accepted = dialog.RunModal() == 1;
    dialog.Release();
    core::OkFlag = accepted;
    // Cancel puts back the motor's values and the project's leg with its
    // size: the next Drives dialog would copy them into the motor.
    if (!accepted) {
        MotorLeg() = backup;
        solvers::ProjectLeg = openedProjectLeg;
        solvers::LegSize = openedLegSize;
    }
    ShownLegFields.Clear();
    records::ProjectProps = props;
    records::PropCount = propCount;
    solvers::SolverState.ShaftAngle = shaftAngle;
    core::ShowSelection();
}

}  // namespace editors
