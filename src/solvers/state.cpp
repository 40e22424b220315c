/*
 * Defines the one shared set of solver variables and puts it back to its start values. Those
 * values stand twice, in the definitions and in ResetSolversState, so a change to one needs the
 * same change in the other. RegisterResets hands the platform a wider reset, which runs
 * ResetSolversState and then clears the tables, run outputs, caches and slots.
 */
#include "solvers/state.h"

#include "platform/state.h"
#include "records/state.h"
#include "solvers/context.h"
#include "solvers/drag_run.h"
#include "solvers/drive_layout.h"
#include "solvers/prop_balance.h"
#include "solvers/result_tables.h"
#include "solvers/slots.h"
#include "solvers/working_points.h"

namespace solvers {

SolverStateRecord SolverState;
EnvironmentRecord Environment{DefaultWater, DefaultWater, DefaultAir, DefaultAir};
float PowerFactor = 1.0f;
CalcOptionsRecord CalcOptions;
bool PayloadRangeMode = true;

std::vector<HullBody> HullModel;
int FaceCount = 0;
ModelPoint CgPoint;
WaterPlaneRecord WaterPlane;

std::vector<DriveEntryRecord> DriveEntry(1);
std::vector<DriveDiscRecord> DriveDisc(1);
std::vector<DiscPolygon> ImmersedDiscPolygon(1);
records::LegDimensions ProjectLeg;
std::int8_t LegSize = 1;
float PlateZ = 0;
int SelectedDrive = 1;

std::vector<Panel> PanelArray;
int PanelCount = 0;
std::vector<ImmersedPanel> ImmersedPanelArray;
int ImmersedPanelCount = 0;
float CellSize = 0;
std::int32_t MeshDivisions = 30;
PressureCentreRecord PressureCentre;

float DesignSpeed = 0;
std::vector<CurvePoint> PerformanceCurvePoints;
std::int8_t MotorCurvePoints = 0;

void ResetSolversState()
{
    SolverState = SolverStateRecord{};
    Environment = EnvironmentRecord{DefaultWater, DefaultWater, DefaultAir, DefaultAir};
    PowerFactor = 1.0f;
    CalcOptions = CalcOptionsRecord{};
    PayloadRangeMode = true;

    HullModel.clear();
    FaceCount = 0;
    CgPoint = ModelPoint{};
    WaterPlane = WaterPlaneRecord{};

    DriveEntry.clear();
    DriveDisc.clear();
    ImmersedDiscPolygon.clear();
    // CalcOptions is already back at its defaults here, so the arrays get the default drive count,
    // not the last project's; emptying them first keeps old drives from surviving.
    ResizeDriveArrays(CalcOptions.DriveCount);
    ProjectLeg = records::LegDimensions{};
    LegSize = 1;
    PlateZ = 0;
    SelectedDrive = 1;

    PanelArray.clear();
    // The count is held apart from the vector, so both are reset together; a stale count would
    // index past the emptied vector.
    PanelCount = 0;
    ImmersedPanelArray.clear();
    ImmersedPanelCount = 0;
    CellSize = 0;
    MeshDivisions = 30;
    PressureCentre = PressureCentreRecord{};

    DesignSpeed = 0;
    PerformanceCurvePoints.clear();
    MotorCurvePoints = 0;
}

namespace {

void ResetSolversLibrary()
{
    ResetSolversState();
    ResetResultTables();
    ResetPropBalanceState();
    ResetDragRunState();
    ResetWorkingPointsState();
    ProgramContext().Caches = SolverCaches{};
    // Until the slots are filled again, a run accepts both dialogs unseen and writes no results
    // page.
    Slots = SolverSlots{};
}

}  // namespace

void RegisterResets()
{
    records::RegisterResets();
    platform::AddProgramReset(ResetSolversLibrary);
}

}  // namespace solvers
