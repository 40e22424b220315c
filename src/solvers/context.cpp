#include "solvers/context.h"

#include <tuple>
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

namespace {

// Every member of a context, or of the data a copy binds it to (the two
// share their member names), as one tuple of references: the one list that
// copying, binding and publishing a context walk.
template <typename C>
auto Members(C& c)
{
    return std::tie(c.SolverState, c.Environment, c.PowerFactor, c.CalcOptions, c.HullModel, c.FaceCount, c.CgPoint,
                    c.WaterPlane, c.DriveEntry, c.DriveDisc, c.ImmersedDiscPolygon, c.ProjectLeg, c.LegSize,
                    c.PanelArray, c.PanelCount, c.ImmersedPanelArray, c.ImmersedPanelCount, c.CellSize,
                    c.MeshDivisions, c.PressureCentre, c.HullBuffer, c.CurrentHullSpecs, c.MotorBuffer,
                    c.PropBuffer, c.CurrentHull, c.CurrentMotor, c.ProjectProps, c.PropCount, c.SelectedProp,
                    c.PayloadList, c.ResistanceTable, c.WorkingPointRecord, c.LowSpeedCurves, c.BalanceWorkArrays,
                    c.AccelRecord, c.PropIndex, c.CurrentSlip, c.DragFailedPoints, c.Caches);
}

}  // namespace

SolverContextCopy::Data SolverContextCopy::CopyOf(const SolverContext& c)
{
    return std::apply([](auto&... member) { return Data{member...}; }, Members(c));
}

SolverContext SolverContextCopy::Bind(Data& d)
{
    return std::apply([](auto&... member) { return SolverContext{member...}; }, Members(d));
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
    DragRunRecord keptRun = std::move(to.Caches.DragRun);
    const int guards = to.Caches.Placement.Guards;
    Members(to) = Members(from);
    to.Caches.DragRun = std::move(keptRun);
    to.Caches.Placement.Guards = guards;
}

const std::atomic<bool>& RunControl::Flag() const
{
    return RunFlag ? *RunFlag : core::RunFlag;
}

}  // namespace solvers
