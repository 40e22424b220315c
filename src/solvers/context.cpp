#include "solvers/context.h"

#include <utility>

#include "core/state.h"
#include "records/state.h"
#include "solvers/drag_run.h"
#include "solvers/prop_balance.h"

namespace solvers {

SolverContext& ProgramContext()
{
    // The caches that used to be file statics of the routines using them.
    static SolverCaches caches;
    static SolverContext context{
        SolverState,       Environment,        PowerFactor,     CalcOptions,
        HullModel,         FaceCount,          CgPoint,         WaterPlane,
        DriveEntry,        DriveDisc,          ImmersedDiscPolygon, ProjectLeg,
        LegSize,           PanelArray,         PanelCount,      ImmersedPanelArray,
        ImmersedPanelCount, CellSize,          MeshDivisions,   PressureCentre,
        records::HullBuffer, records::CurrentHullSpecs, records::MotorBuffer, records::PropBuffer,
        records::CurrentHull, records::CurrentMotor, records::ProjectProps, records::PropCount,
        records::SelectedProp,
        PayloadList,       ResistanceTable,    WorkingPointRecord, LowSpeedCurves,
        BalanceWorkArrays, AccelRecord,        PropIndex,
        CurrentSlip,       DragFailedPoints,
        caches,
    };
    return context;
}

SolverContextCopy::Data SolverContextCopy::CopyOf(const SolverContext& c)
{
    return Data{
        c.SolverState,       c.Environment,        c.PowerFactor,     c.CalcOptions,
        c.HullModel,         c.FaceCount,          c.CgPoint,         c.WaterPlane,
        c.DriveEntry,        c.DriveDisc,          c.ImmersedDiscPolygon, c.ProjectLeg,
        c.LegSize,           c.PanelArray,         c.PanelCount,      c.ImmersedPanelArray,
        c.ImmersedPanelCount, c.CellSize,          c.MeshDivisions,   c.PressureCentre,
        c.HullBuffer,        c.CurrentHullSpecs,         c.MotorBuffer,     c.PropBuffer,
        c.CurrentHull,       c.CurrentMotor,       c.ProjectProps,    c.PropCount,
        c.SelectedProp,
        c.PayloadList,       c.ResistanceTable,    c.WorkingPointRecord, c.LowSpeedCurves,
        c.BalanceWorkArrays, c.AccelRecord,        c.PropIndex,
        c.CurrentSlip,       c.DragFailedPoints,
        c.Caches,
    };
}

SolverContext SolverContextCopy::Bind(Data& d)
{
    return SolverContext{
        d.SolverState,       d.Environment,        d.PowerFactor,     d.CalcOptions,
        d.HullModel,         d.FaceCount,          d.CgPoint,         d.WaterPlane,
        d.DriveEntry,        d.DriveDisc,          d.ImmersedDiscPolygon, d.ProjectLeg,
        d.LegSize,           d.PanelArray,         d.PanelCount,      d.ImmersedPanelArray,
        d.ImmersedPanelCount, d.CellSize,          d.MeshDivisions,   d.PressureCentre,
        d.HullBuffer,        d.CurrentHullSpecs,         d.MotorBuffer,     d.PropBuffer,
        d.CurrentHull,       d.CurrentMotor,       d.ProjectProps,    d.PropCount,
        d.SelectedProp,
        d.PayloadList,       d.ResistanceTable,    d.WorkingPointRecord, d.LowSpeedCurves,
        d.BalanceWorkArrays, d.AccelRecord,        d.PropIndex,
        d.CurrentSlip,       d.DragFailedPoints,
        d.Caches,
    };
}

SolverContextCopy::SolverContextCopy(const SolverContext& from)
    : data_(CopyOf(from)), context_(Bind(data_))
{
    // The guards open on the source are not the copy's; a placement the
    // source still owes, the copy owes too (its next guard makes it).
    data_.Caches.Placement.Guards = 0;
    data_.Caches.Placement.MirrorKnown = false;
    // A copy runs quietly and never reuses a menu Drag run: its memory is
    // given back.
    data_.Caches.DragRun = DragRunRecord{};
}

void PublishContext(const SolverContext& from, SolverContext& to)
{
    if (&from.SolverState == &to.SolverState)
        return;
    to.SolverState = from.SolverState;
    to.Environment = from.Environment;
    to.PowerFactor = from.PowerFactor;
    to.CalcOptions = from.CalcOptions;
    to.HullModel = from.HullModel;
    to.FaceCount = from.FaceCount;
    to.CgPoint = from.CgPoint;
    to.WaterPlane = from.WaterPlane;
    to.DriveEntry = from.DriveEntry;
    to.DriveDisc = from.DriveDisc;
    to.ImmersedDiscPolygon = from.ImmersedDiscPolygon;
    to.ProjectLeg = from.ProjectLeg;
    to.LegSize = from.LegSize;
    to.PanelArray = from.PanelArray;
    to.PanelCount = from.PanelCount;
    to.ImmersedPanelArray = from.ImmersedPanelArray;
    to.ImmersedPanelCount = from.ImmersedPanelCount;
    to.CellSize = from.CellSize;
    to.MeshDivisions = from.MeshDivisions;
    to.PressureCentre = from.PressureCentre;
    to.HullBuffer = from.HullBuffer;
    to.CurrentHullSpecs = from.CurrentHullSpecs;
    to.MotorBuffer = from.MotorBuffer;
    to.PropBuffer = from.PropBuffer;
    to.CurrentHull = from.CurrentHull;
    to.CurrentMotor = from.CurrentMotor;
    to.ProjectProps = from.ProjectProps;
    to.PropCount = from.PropCount;
    to.SelectedProp = from.SelectedProp;
    to.PayloadList = from.PayloadList;
    to.ResistanceTable = from.ResistanceTable;
    to.WorkingPointRecord = from.WorkingPointRecord;
    to.LowSpeedCurves = from.LowSpeedCurves;
    to.BalanceWorkArrays = from.BalanceWorkArrays;
    to.AccelRecord = from.AccelRecord;
    to.PropIndex = from.PropIndex;
    to.CurrentSlip = from.CurrentSlip;
    to.DragFailedPoints = from.DragFailedPoints;
    DragRunRecord keptRun = std::move(to.Caches.DragRun);
    const int guards = to.Caches.Placement.Guards;
    to.Caches = from.Caches;
    to.Caches.DragRun = std::move(keptRun);
    to.Caches.Placement.Guards = guards;
}

const std::atomic<bool>& RunControl::Flag() const
{
    return RunFlag ? *RunFlag : core::RunFlag;
}

}  // namespace solvers
