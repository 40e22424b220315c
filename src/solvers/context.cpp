/*
 * Ties a solve to the state it works on, which is either the program-wide instances or a private
 * copy of them. The program context is a set of references to the globals, so a solve through it
 * changes them directly. A copy first duplicates the values behind such references, then binds a
 * second set of references to the duplicates, and the solvers run on it unchanged. Results reach
 * another context only when they are published, which assigns value by value through both sets of
 * references. The caches travel with the rest, except for the kept Drag run and the count of open
 * placement guards, which stay with their own context.
 */
#include "solvers/context.h"

#include <tuple>
#include <utility>

#include "core/state.h"
#include "records/state.h"
#include "solvers/drag_run.h"
#include "solvers/prop_balance.h"

namespace solvers {

// Built at the first call and the same object ever after. Binding copies no values, so a later
// change to a global is seen through the context at once, and the other way round.
SolverContext& ProgramContext()
{
    // The caches that used to be file statics of the routines using them.
    static SolverCaches caches;
    // Designated, so that the compiler holds every global to the member of
    // its name, in the order the members are declared.
    static SolverContext context{
        .SolverState = SolverState,
        .Environment = Environment,
        .PowerFactor = PowerFactor,
        .CalcOptions = CalcOptions,
        .HullModel = HullModel,
        .FaceCount = FaceCount,
        .CgPoint = CgPoint,
        .WaterPlane = WaterPlane,
        .DriveEntry = DriveEntry,
        .DriveDisc = DriveDisc,
        .ImmersedDiscPolygon = ImmersedDiscPolygon,
        .ProjectLeg = ProjectLeg,
        .LegSize = LegSize,
        .PanelArray = PanelArray,
        .PanelCount = PanelCount,
        .ImmersedPanelArray = ImmersedPanelArray,
        .ImmersedPanelCount = ImmersedPanelCount,
        .CellSize = CellSize,
        .MeshDivisions = MeshDivisions,
        .PressureCentre = PressureCentre,
        .HullBuffer = records::HullBuffer,
        .CurrentHullSpecs = records::CurrentHullSpecs,
        .MotorBuffer = records::MotorBuffer,
        .PropBuffer = records::PropBuffer,
        .CurrentHull = records::CurrentHull,
        .CurrentMotor = records::CurrentMotor,
        .ProjectProps = records::ProjectProps,
        .PropCount = records::PropCount,
        .SelectedProp = records::SelectedProp,
        .PayloadList = PayloadList,
        .ResistanceTable = ResistanceTable,
        .WorkingPointRecord = WorkingPointRecord,
        .LowSpeedCurves = LowSpeedCurves,
        .BalanceWorkArrays = BalanceWorkArrays,
        .AccelRecord = AccelRecord,
        .PropIndex = PropIndex,
        .CurrentSlip = CurrentSlip,
        .DragFailedPoints = DragFailedPoints,
        .Caches = caches,
    };
    return context;
}

namespace {

// Every member of a context as one tuple of references, the list that
// publishing walks.  Both sides of an assignment walk this same list, so its
// order cannot exchange two members; copying and binding name each member
// instead, and the context test checks every member of the three.
auto Members(const SolverContext& c)
{
    // The members are references, so the const of the parameter does not reach what they refer to:
    // the tuple holds writable references, and assigning to it writes into the referred objects. A
    // member left out of this list still compiles but is not published.
    return std::tie(c.SolverState, c.Environment, c.PowerFactor, c.CalcOptions, c.HullModel, c.FaceCount, c.CgPoint,
                    c.WaterPlane, c.DriveEntry, c.DriveDisc, c.ImmersedDiscPolygon, c.ProjectLeg, c.LegSize,
                    c.PanelArray, c.PanelCount, c.ImmersedPanelArray, c.ImmersedPanelCount, c.CellSize,
                    c.MeshDivisions, c.PressureCentre, c.HullBuffer, c.CurrentHullSpecs, c.MotorBuffer,
                    c.PropBuffer, c.CurrentHull, c.CurrentMotor, c.ProjectProps, c.PropCount, c.SelectedProp,
                    c.PayloadList, c.ResistanceTable, c.WorkingPointRecord, c.LowSpeedCurves, c.BalanceWorkArrays,
                    c.AccelRecord, c.PropIndex, c.CurrentSlip, c.DragFailedPoints, c.Caches);
}

}  // namespace

// Reads through the references of the source, so the result holds the values of this moment, with
// vectors duplicated element by element.
SolverContextCopy::Data SolverContextCopy::CopyOf(const SolverContext& c)
{
    // A member omitted here would silently start at its default value, whereas in the lists that
    // build a SolverContext an omitted reference does not compile.
    return Data{
        .SolverState = c.SolverState,
        .Environment = c.Environment,
        .PowerFactor = c.PowerFactor,
        .CalcOptions = c.CalcOptions,
        .HullModel = c.HullModel,
        .FaceCount = c.FaceCount,
        .CgPoint = c.CgPoint,
        .WaterPlane = c.WaterPlane,
        .DriveEntry = c.DriveEntry,
        .DriveDisc = c.DriveDisc,
        .ImmersedDiscPolygon = c.ImmersedDiscPolygon,
        .ProjectLeg = c.ProjectLeg,
        .LegSize = c.LegSize,
        .PanelArray = c.PanelArray,
        .PanelCount = c.PanelCount,
        .ImmersedPanelArray = c.ImmersedPanelArray,
        .ImmersedPanelCount = c.ImmersedPanelCount,
        .CellSize = c.CellSize,
        .MeshDivisions = c.MeshDivisions,
        .PressureCentre = c.PressureCentre,
        .HullBuffer = c.HullBuffer,
        .CurrentHullSpecs = c.CurrentHullSpecs,
        .MotorBuffer = c.MotorBuffer,
        .PropBuffer = c.PropBuffer,
        .CurrentHull = c.CurrentHull,
        .CurrentMotor = c.CurrentMotor,
        .ProjectProps = c.ProjectProps,
        .PropCount = c.PropCount,
        .SelectedProp = c.SelectedProp,
        .PayloadList = c.PayloadList,
        .ResistanceTable = c.ResistanceTable,
        .WorkingPointRecord = c.WorkingPointRecord,
        .LowSpeedCurves = c.LowSpeedCurves,
        .BalanceWorkArrays = c.BalanceWorkArrays,
        .AccelRecord = c.AccelRecord,
        .PropIndex = c.PropIndex,
        .CurrentSlip = c.CurrentSlip,
        .DragFailedPoints = c.DragFailedPoints,
        .Caches = c.Caches,
    };
}

// The returned context points into the argument and owns nothing, so the Data must stay in place
// for as long as the context is used.
SolverContext SolverContextCopy::Bind(Data& d)
{
    // Several members share a type, such as HullBuffer and CurrentHull, so the compiler would
    // accept the two swapped; the name on both sides of each line must match.
    return SolverContext{
        .SolverState = d.SolverState,
        .Environment = d.Environment,
        .PowerFactor = d.PowerFactor,
        .CalcOptions = d.CalcOptions,
        .HullModel = d.HullModel,
        .FaceCount = d.FaceCount,
        .CgPoint = d.CgPoint,
        .WaterPlane = d.WaterPlane,
        .DriveEntry = d.DriveEntry,
        .DriveDisc = d.DriveDisc,
        .ImmersedDiscPolygon = d.ImmersedDiscPolygon,
        .ProjectLeg = d.ProjectLeg,
        .LegSize = d.LegSize,
        .PanelArray = d.PanelArray,
        .PanelCount = d.PanelCount,
        .ImmersedPanelArray = d.ImmersedPanelArray,
        .ImmersedPanelCount = d.ImmersedPanelCount,
        .CellSize = d.CellSize,
        .MeshDivisions = d.MeshDivisions,
        .PressureCentre = d.PressureCentre,
        .HullBuffer = d.HullBuffer,
        .CurrentHullSpecs = d.CurrentHullSpecs,
        .MotorBuffer = d.MotorBuffer,
        .PropBuffer = d.PropBuffer,
        .CurrentHull = d.CurrentHull,
        .CurrentMotor = d.CurrentMotor,
        .ProjectProps = d.ProjectProps,
        .PropCount = d.PropCount,
        .SelectedProp = d.SelectedProp,
        .PayloadList = d.PayloadList,
        .ResistanceTable = d.ResistanceTable,
        .WorkingPointRecord = d.WorkingPointRecord,
        .LowSpeedCurves = d.LowSpeedCurves,
        .BalanceWorkArrays = d.BalanceWorkArrays,
        .AccelRecord = d.AccelRecord,
        .PropIndex = d.PropIndex,
        .CurrentSlip = d.CurrentSlip,
        .DragFailedPoints = d.DragFailedPoints,
        .Caches = d.Caches,
    };
}

// Relies on data_ being declared before context_: members are initialised in declaration order,
// and the references must bind to the finished copy. The fixes in the body write to data_ and are
// seen through context_ as well.
SolverContextCopy::SolverContextCopy(const SolverContext& from)
    : data_(CopyOf(from)), context_(Bind(data_))
{
    // The guards open on the source are not the copy's; a placement the
    // source still owes, the copy owes too (its next guard makes it).
    data_.Caches.Placement.Guards = 0;
    // With no guard open, the first trial on the copy is again the first within an outermost
    // guard, so the mirror check is repeated there on the copy's own mesh.
    data_.Caches.Placement.MirrorKnown = false;
    // A copy runs quietly and never reuses a menu Drag run: its memory is
    // given back.
    data_.Caches.DragRun = DragRunRecord{};
}

// Overwrites the target in full, apart from the two values set aside before the assignment and put
// back after it. A placement still pending in the source becomes owed by the target, along with
// its trim and wetted area.
void PublishContext(const SolverContext& from, SolverContext& to)
{
    // Two distinct context objects can refer to the same instances, so the address of a referred
    // object is compared, not that of the contexts.
    if (&from.SolverState == &to.SolverState)
        return;
    // Moved aside, not copied, because the assignment below replaces the whole of Caches and the
    // record holds large vectors.
    DragRunRecord keptRun = std::move(to.Caches.DragRun);
    // Guards open on the target still have to end there. With 1 open on the target and 0 on the
    // source, the count must be 1 again afterwards, not 0.
    const int guards = to.Caches.Placement.Guards;
    Members(to) = Members(from);
    to.Caches.DragRun = std::move(keptRun);
    to.Caches.Placement.Guards = guards;
}

// Returns a reference, not the value, so a run that keeps it sees a stop request made later. A
// flag supplied by the caller must outlive that use.
const std::atomic<bool>& RunControl::Flag() const
{
    // The qualification is needed: plain RunFlag is the member pointer here, which hides the
    // program's flag.
    return RunFlag ? *RunFlag : core::RunFlag;
}

}  // namespace solvers
