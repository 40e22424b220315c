#include "dbcommands/select_motor_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "charts/motor_view.h"
#include "charts/state.h"
#include "charts/view_dialog.h"
#include "core/bitext.h"
#include "core/selection.h"
#include "core/state.h"
#include "dbcommands/picker_texts.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/database_reopen.h"
#include "records/record_io.h"
#include "records/state.h"
#include "solvers/boat_model.h"
#include "solvers/drive_layout.h"
#include "solvers/environment.h"
#include "solvers/state.h"

namespace dbcommands {

namespace {

constexpr int kNameList = 1174;
constexpr int kChangeView = 1333;
constexpr int kValueFields[] = {1181, 1183, 1198, 1182, 1201, 1202};

// The project's drive layout as the picker found it.
struct LayoutCopy {
    int DriveCount = 0;
    std::vector<solvers::DriveEntryRecord> DriveEntry;
    std::vector<solvers::DriveDiscRecord> DriveDisc;
    std::vector<solvers::DiscPolygon> ImmersedDiscPolygon;
    records::LegDimensions ProjectLeg;
    std::int8_t LegSize = 1;
    float ShaftAngle = 0;
    float ThrustLineOffset = 0;
    float PropDepth = 0;
    int SelectedDrive = 0;
};

LayoutCopy TakeLayout()
{
    LayoutCopy c;
    c.DriveCount = solvers::CalcOptions.DriveCount;
    c.DriveEntry = solvers::DriveEntry;
    c.DriveDisc = solvers::DriveDisc;
    c.ImmersedDiscPolygon = solvers::ImmersedDiscPolygon;
    c.ProjectLeg = solvers::ProjectLeg;
    c.LegSize = solvers::LegSize;
    c.ShaftAngle = solvers::SolverState.ShaftAngle;
    c.ThrustLineOffset = solvers::SolverState.ThrustLineOffset;
    c.PropDepth = solvers::SolverState.PropDepth;
    c.SelectedDrive = solvers::SelectedDrive;
    return c;
}

void PutLayoutBack(const LayoutCopy& c)
{
    solvers::CalcOptions.DriveCount = static_cast<std::int8_t>(c.DriveCount);
    solvers::DriveEntry = c.DriveEntry;
    solvers::DriveDisc = c.DriveDisc;
    solvers::ImmersedDiscPolygon = c.ImmersedDiscPolygon;
    solvers::ProjectLeg = c.ProjectLeg;
    solvers::LegSize = c.LegSize;
    solvers::SolverState.ShaftAngle = c.ShaftAngle;
    solvers::SolverState.ThrustLineOffset = c.ThrustLineOffset;
    solvers::SolverState.PropDepth = c.PropDepth;
    solvers::SelectedDrive = c.SelectedDrive;
}

// The highlighted (or chosen) line read into MotorBuffer; false when it names
// no live motor or the record cannot be read.
bool ReadHighlighted(const platform::Dialog& dialog)
{
    const int entry = FindRecordByName(records::MotorList, dialog.Text(kNameList));
    if (entry == 0) return false;
    core::OkFlag = true;
    records::ReadMotorRecord(records::MotorList.RecordNumbers[static_cast<std::size_t>(entry - 1)]);
    return core::OkFlag;
}

std::string Number(double value, int decimals)
{
    return platform::TrimBoth(platform::FormatF(value, 9, decimals));
}

// Draws the motor in MotorBuffer on its leg with a prop disc of the size
// such a motor usually turns.  The motor buffer, the first prop and the
// shaft angle come back as they were; the leg layout stays as the drawing
// made it until the picker ends.
void Preview()
{
    const records::MotorRecord buffer = records::MotorBuffer;
    records::CurrentMotor = records::MotorBuffer;
    if (records::PropCount == 0 || records::ProjectProps.empty()) {
        records::ProjectProps.assign(1, records::PropRecord{});
        records::PropCount = 1;
    }
    const records::PropRecord firstProp = records::ProjectProps.front();
    const float shaftAngle = solvers::SolverState.ShaftAngle;
    solvers::SolverState.ShaftAngle = 0;
    records::ProjectProps.front().Diameter =
        static_cast<float>(solvers::TypicalPropDiameter(records::CurrentMotor.MaxPower));

    ApplyMotorLegDefaults(records::CurrentMotor);
    charts::ViewRefresh = true;
    charts::DrawMotorView();

    records::MotorBuffer = buffer;
    records::ProjectProps.front() = firstProp;
    solvers::SolverState.ShaftAngle = shaftAngle;
}

}  // namespace

void ApplyMotorLegDefaults(const records::MotorRecord& motor)
{
    solvers::LegSize = 1;
    const int drives = std::max<int>(1, solvers::CalcOptions.DriveCount);
    // All three per-drive arrays, made anew for the drive count.
    solvers::ResizeDriveArrays(0);
    solvers::ResizeDriveArrays(drives);
    for (solvers::DriveEntryRecord& entry : solvers::DriveEntry) entry.Hinge().Frame = {0.0f, 0.0f, 0.0f};
    for (solvers::DriveDiscRecord& disc : solvers::DriveDisc) disc.ImmersedPointCount = 1;
    solvers::ProjectLeg = motor.Leg;
    solvers::CalcOptions.QuietBatch = true;
    solvers::BuildDriveGeometry(solvers::ProjectLeg);
    solvers::CalcOptions.QuietBatch = false;
}

void SelectMotorCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen) return;
    switch (controlId) {
    case kChangeView:
        charts::ViewDialog();
        return;
    case kNameList: {
        if (!ReadHighlighted(dialog)) {
            EndedForAStaleList(dialog, records::MotorDatabase());
            return;
        }
        const records::MotorRecord& motor = records::MotorBuffer;
        dialog.SetText(1181, std::to_string(motor.Key));
        dialog.SetText(1183, StampText(motor.SaveTime));
        dialog.SetText(1198, platform::Cp1251ToUtf8(motor.Description.View()));
        dialog.SetText(1182, Number(motor.GearRatio, 2));
        dialog.SetText(1201, Number(motor.MaxPower, 1) + std::string(core::Tr(" л.с.", " hp")));
        // F9.0 keeps the point: 5500 shows as "5500.".
        dialog.SetText(1202, Number(motor.RatedRpm, 0) + std::string(core::Tr(" об/мин", " rpm")));
        Preview();
        return;
    }
    case 1:
        if (!ReadHighlighted(dialog)) {
            EndedForAStaleList(dialog, records::MotorDatabase());
            return;
        }
        core::OkFlag = true;
        dialog.Exit(1);
        return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    default: return;
    }
}

void SelectMotorDialog()
{
    // A database closed since its opening (its file changed underneath) is
    // opened again; one that cannot be has been named, and nothing is picked.
    if (!records::DatabaseReady(records::MotorDatabase())) {
        core::OkFlag = false;
        return;
    }
    const records::MotorRecord motor = records::CurrentMotor;
    const LayoutCopy layout = TakeLayout();
    charts::ViewObject = 2;
    charts::ChartDescriptor.NoFurniture = true;
    charts::ViewState.ViewCode = 3;

    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kSelectMotorDialogEn : kSelectMotorDialogRu);
    for (const records::Name64& name : records::MotorList.Names)
        dialog.SetText(kNameList, name.Utf8(), platform::DlgAddString);
    for (int id : kValueFields) dialog.SetText(id, " ");
    for (int id : {1, 2, kNameList, kChangeView}) dialog.SetCallback(id, SelectMotorCallback);
    // A dialog that cannot be shown counts as cancelled.
    if (dialog.RunModal() == platform::kDialogFailed) core::OkFlag = false;
    dialog.Release();
    ListAgainIfStale(records::MotorDatabase());

    records::CurrentMotor = motor;
    // The temporary prop of a preview without project props.
    if (!records::ProjectProps.empty() && !core::PropLoaded) {
        records::ProjectProps.clear();
        records::PropCount = 0;
    }
    PutLayoutBack(layout);
    core::ShowSelection();
}

}  // namespace dbcommands
