// Every member of the solver context, one by one, through the program's
// context, a run's copy and the publish back: each member holds a value no
// other member holds, so a binding or a copy that took one member for
// another (two members of the same type exchanged, or one left out) shows at
// that member's name.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "records/state.h"
#include "solvers/context.h"
#include "solvers/drag_run.h"
#include "solvers/prop_balance.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace {

using solvers::SolverContext;

// The members of SolverContext, each a reference.
constexpr std::size_t kMembers = 39;
// A reference takes the room of one pointer, 39 * 8 = 312 bytes on a 64-bit build, so the size
// counts the members. A new member stops the build here; it then needs the next index in Mark,
// ExpectMarked and ExpectProgramMarked, and kMembers raised by one. Exchanging one member for
// another leaves the size as it is and is not caught here.
static_assert(sizeof(SolverContext) == kMembers * sizeof(void*),
              "a member was added to or taken from SolverContext: mark and check it below");

// Member i holds base + i: small whole numbers, exact in every member type
// (a float, an 8-bit integer, a length).
void Mark(SolverContext& c, int base)
{
    // The index is spelled out, even the 0, so that it can be matched with the Value(i, base) of
    // the same member in the checks below. A record is told by a single field, an array by its
    // length and a table by one dimension: this proves which object a member refers to, not that
    // its whole content was copied.
    c.SolverState.Rpm = 0 + base;
    c.Environment.Water.Density = 1 + base;
    c.PowerFactor = 2 + base;
    c.CalcOptions.PayloadCount = 3 + base;
    // The element count is the mark. assign replaces what was there, so the size is exact on the
    // second marking as well as on the first.
    c.HullModel.assign(4 + base, {});
    c.FaceCount = 5 + base;
    c.CgPoint.Frame.x = 6 + base;
    c.WaterPlane.Plane[0] = 7 + base;
    c.DriveEntry.assign(8 + base, {});
    c.DriveDisc.assign(9 + base, {});
    c.ImmersedDiscPolygon.assign(10 + base, {});
    c.ProjectLeg.PlateArea = 11 + base;
    c.LegSize = 12 + base;
    c.PanelArray.assign(13 + base, {});
    c.PanelCount = 14 + base;
    c.ImmersedPanelArray.assign(15 + base, {});
    c.ImmersedPanelCount = 16 + base;
    c.CellSize = 17 + base;
    c.MeshDivisions = 18 + base;
    c.PressureCentre.X = 19 + base;
    c.HullBuffer.Length = 20 + base;
    c.CurrentHullSpecs.SpecLength = 21 + base;
    c.MotorBuffer.Weight = 22 + base;
    c.PropBuffer.Diameter = 23 + base;
    c.CurrentHull.Length = 24 + base;
    c.CurrentMotor.Weight = 25 + base;
    c.ProjectProps.assign(26 + base, {});
    c.PropCount = 27 + base;
    c.SelectedProp = 28 + base;
    c.PayloadList.assign(29 + base, {});
    // The speed points carry the mark: with base 10 the table is 40 x 1 x 1. The tables with two
    // dimensions are marked by their payloads, which come first there.
    c.ResistanceTable.Allocate(30 + base, 1, 1);
    c.WorkingPointRecord.Allocate(31 + base, 1);
    c.LowSpeedCurves.assign(32 + base, {});
    c.BalanceWorkArrays.BalanceRpm.assign(33 + base, 0.0f);
    c.AccelRecord.Allocate(34 + base, 1);
    c.PropIndex = 35 + base;
    c.CurrentSlip = 36 + base;
    c.DragFailedPoints = 37 + base;
    // Caches is one member with several parts, so one field in it stands for the whole.
    c.Caches.Mtot.V = 38 + base;
}

// The value member i holds, as every member type compares with it.
double Value(int i, int base)
{
    // A double holds floats, 8-bit integers and lengths of this size exactly, so one expected type
    // serves them all and a size_t is not compared with a signed int. Value(4, 10) is 14.0, which
    // a size of 14 equals.
    return static_cast<double>(i + base);
}

void ExpectMarked(const SolverContext& c, int base, const std::string& where)
{
    // EXPECT lets the check run on after a mismatch, so two exchanged members both show by name;
    // where tells the stage of the test.
    EXPECT_EQ(c.SolverState.Rpm, Value(0, base)) << where << ": SolverState";
    EXPECT_EQ(c.Environment.Water.Density, Value(1, base)) << where << ": Environment";
    EXPECT_EQ(c.PowerFactor, Value(2, base)) << where << ": PowerFactor";
    EXPECT_EQ(c.CalcOptions.PayloadCount, Value(3, base)) << where << ": CalcOptions";
    EXPECT_EQ(c.HullModel.size(), Value(4, base)) << where << ": HullModel";
    EXPECT_EQ(c.FaceCount, Value(5, base)) << where << ": FaceCount";
    EXPECT_EQ(c.CgPoint.Frame.x, Value(6, base)) << where << ": CgPoint";
    EXPECT_EQ(c.WaterPlane.Plane[0], Value(7, base)) << where << ": WaterPlane";
    EXPECT_EQ(c.DriveEntry.size(), Value(8, base)) << where << ": DriveEntry";
    EXPECT_EQ(c.DriveDisc.size(), Value(9, base)) << where << ": DriveDisc";
    EXPECT_EQ(c.ImmersedDiscPolygon.size(), Value(10, base)) << where << ": ImmersedDiscPolygon";
    EXPECT_EQ(c.ProjectLeg.PlateArea, Value(11, base)) << where << ": ProjectLeg";
    EXPECT_EQ(c.LegSize, Value(12, base)) << where << ": LegSize";
    EXPECT_EQ(c.PanelArray.size(), Value(13, base)) << where << ": PanelArray";
    EXPECT_EQ(c.PanelCount, Value(14, base)) << where << ": PanelCount";
    EXPECT_EQ(c.ImmersedPanelArray.size(), Value(15, base)) << where << ": ImmersedPanelArray";
    EXPECT_EQ(c.ImmersedPanelCount, Value(16, base)) << where << ": ImmersedPanelCount";
    EXPECT_EQ(c.CellSize, Value(17, base)) << where << ": CellSize";
    EXPECT_EQ(c.MeshDivisions, Value(18, base)) << where << ": MeshDivisions";
    EXPECT_EQ(c.PressureCentre.X, Value(19, base)) << where << ": PressureCentre";
    EXPECT_EQ(c.HullBuffer.Length, Value(20, base)) << where << ": HullBuffer";
    EXPECT_EQ(c.CurrentHullSpecs.SpecLength, Value(21, base)) << where << ": CurrentHullSpecs";
    EXPECT_EQ(c.MotorBuffer.Weight, Value(22, base)) << where << ": MotorBuffer";
    EXPECT_EQ(c.PropBuffer.Diameter, Value(23, base)) << where << ": PropBuffer";
    EXPECT_EQ(c.CurrentHull.Length, Value(24, base)) << where << ": CurrentHull";
    EXPECT_EQ(c.CurrentMotor.Weight, Value(25, base)) << where << ": CurrentMotor";
    EXPECT_EQ(c.ProjectProps.size(), Value(26, base)) << where << ": ProjectProps";
    EXPECT_EQ(c.PropCount, Value(27, base)) << where << ": PropCount";
    EXPECT_EQ(c.SelectedProp, Value(28, base)) << where << ": SelectedProp";
    EXPECT_EQ(c.PayloadList.size(), Value(29, base)) << where << ": PayloadList";
    EXPECT_EQ(c.ResistanceTable.SpeedPoints(), Value(30, base)) << where << ": ResistanceTable";
    EXPECT_EQ(c.WorkingPointRecord.Payloads(), Value(31, base)) << where << ": WorkingPointRecord";
    EXPECT_EQ(c.LowSpeedCurves.size(), Value(32, base)) << where << ": LowSpeedCurves";
    EXPECT_EQ(c.BalanceWorkArrays.BalanceRpm.size(), Value(33, base)) << where << ": BalanceWorkArrays";
    EXPECT_EQ(c.AccelRecord.Payloads(), Value(34, base)) << where << ": AccelRecord";
    EXPECT_EQ(c.PropIndex, Value(35, base)) << where << ": PropIndex";
    EXPECT_EQ(c.CurrentSlip, Value(36, base)) << where << ": CurrentSlip";
    EXPECT_EQ(c.DragFailedPoints, Value(37, base)) << where << ": DragFailedPoints";
    EXPECT_EQ(c.Caches.Mtot.V, Value(38, base)) << where << ": Caches";
}

// The program's context is bound to the program-wide instance of each name.
void ExpectProgramMarked(int base)
{
    // Read by the global names, not through the context: with two bindings exchanged, Mark and
    // ExpectMarked would go through the same wrong references and still agree. If PanelCount and
    // ImmersedPanelCount were exchanged, marking with base 10 would leave 26 in the global
    // PanelCount, where 14 + 10 = 24 is expected.
    EXPECT_EQ(solvers::SolverState.Rpm, Value(0, base)) << "solvers::SolverState";
    EXPECT_EQ(solvers::Environment.Water.Density, Value(1, base)) << "solvers::Environment";
    EXPECT_EQ(solvers::PowerFactor, Value(2, base)) << "solvers::PowerFactor";
    EXPECT_EQ(solvers::CalcOptions.PayloadCount, Value(3, base)) << "solvers::CalcOptions";
    EXPECT_EQ(solvers::HullModel.size(), Value(4, base)) << "solvers::HullModel";
    EXPECT_EQ(solvers::FaceCount, Value(5, base)) << "solvers::FaceCount";
    EXPECT_EQ(solvers::CgPoint.Frame.x, Value(6, base)) << "solvers::CgPoint";
    EXPECT_EQ(solvers::WaterPlane.Plane[0], Value(7, base)) << "solvers::WaterPlane";
    EXPECT_EQ(solvers::DriveEntry.size(), Value(8, base)) << "solvers::DriveEntry";
    EXPECT_EQ(solvers::DriveDisc.size(), Value(9, base)) << "solvers::DriveDisc";
    EXPECT_EQ(solvers::ImmersedDiscPolygon.size(), Value(10, base)) << "solvers::ImmersedDiscPolygon";
    EXPECT_EQ(solvers::ProjectLeg.PlateArea, Value(11, base)) << "solvers::ProjectLeg";
    EXPECT_EQ(solvers::LegSize, Value(12, base)) << "solvers::LegSize";
    EXPECT_EQ(solvers::PanelArray.size(), Value(13, base)) << "solvers::PanelArray";
    EXPECT_EQ(solvers::PanelCount, Value(14, base)) << "solvers::PanelCount";
    EXPECT_EQ(solvers::ImmersedPanelArray.size(), Value(15, base)) << "solvers::ImmersedPanelArray";
    EXPECT_EQ(solvers::ImmersedPanelCount, Value(16, base)) << "solvers::ImmersedPanelCount";
    EXPECT_EQ(solvers::CellSize, Value(17, base)) << "solvers::CellSize";
    EXPECT_EQ(solvers::MeshDivisions, Value(18, base)) << "solvers::MeshDivisions";
    EXPECT_EQ(solvers::PressureCentre.X, Value(19, base)) << "solvers::PressureCentre";
    // Indices 20 to 28 are bound to objects of the records namespace, the others in this list to
    // objects of solvers.
    EXPECT_EQ(records::HullBuffer.Length, Value(20, base)) << "records::HullBuffer";
    EXPECT_EQ(records::CurrentHullSpecs.SpecLength, Value(21, base)) << "records::CurrentHullSpecs";
    EXPECT_EQ(records::MotorBuffer.Weight, Value(22, base)) << "records::MotorBuffer";
    EXPECT_EQ(records::PropBuffer.Diameter, Value(23, base)) << "records::PropBuffer";
    EXPECT_EQ(records::CurrentHull.Length, Value(24, base)) << "records::CurrentHull";
    EXPECT_EQ(records::CurrentMotor.Weight, Value(25, base)) << "records::CurrentMotor";
    EXPECT_EQ(records::ProjectProps.size(), Value(26, base)) << "records::ProjectProps";
    EXPECT_EQ(records::PropCount, Value(27, base)) << "records::PropCount";
    EXPECT_EQ(records::SelectedProp, Value(28, base)) << "records::SelectedProp";
    EXPECT_EQ(solvers::PayloadList.size(), Value(29, base)) << "solvers::PayloadList";
    EXPECT_EQ(solvers::ResistanceTable.SpeedPoints(), Value(30, base)) << "solvers::ResistanceTable";
    EXPECT_EQ(solvers::WorkingPointRecord.Payloads(), Value(31, base)) << "solvers::WorkingPointRecord";
    EXPECT_EQ(solvers::LowSpeedCurves.size(), Value(32, base)) << "solvers::LowSpeedCurves";
    EXPECT_EQ(solvers::BalanceWorkArrays.BalanceRpm.size(), Value(33, base)) << "solvers::BalanceWorkArrays";
    EXPECT_EQ(solvers::AccelRecord.Payloads(), Value(34, base)) << "solvers::AccelRecord";
    EXPECT_EQ(solvers::PropIndex, Value(35, base)) << "solvers::PropIndex";
    EXPECT_EQ(solvers::CurrentSlip, Value(36, base)) << "solvers::CurrentSlip";
    // The list ends at index 37: Caches, index 38, is checked through the context alone, by
    // ExpectMarked.
    EXPECT_EQ(solvers::DragFailedPoints, Value(37, base)) << "solvers::DragFailedPoints";
}

// The marks run from 10 to 48 and from 60 to 98. The two ranges don't overlap, so a value left
// from the first marking can't pass for one of the second; 98 still fits an 8-bit integer, and no
// mark is 0, which a cleared member could hold.
constexpr int kProgramBase = 10;
constexpr int kCopyBase = 60;

TEST(SolverContextMembers, TheCopyTakesEveryMemberAsItsOwnAndThePublishGivesEveryOneBack)
{
    SolverContext& program = solvers::ProgramContext();
    Mark(program, kProgramBase);
    ExpectProgramMarked(kProgramBase);

    // Made after the marking, since the marks are what the copy has to carry over. own refers into
    // copy and is valid as long as copy lives.
    solvers::SolverContextCopy copy(program);
    SolverContext& own = copy.Context();
    ExpectMarked(own, kProgramBase, "copy");

    // The copy is its own: writing it leaves the program's state alone.
    Mark(own, kCopyBase);
    ExpectMarked(own, kCopyBase, "copy written");
    // A member of the copy still bound to the program's object would read 60 + i here instead of
    // 10 + i.
    ExpectMarked(program, kProgramBase, "program after the copy was written");

    // The publish writes every member back, but for what belongs to the
    // program's context alone: its last menu Drag run and its open guards.
    program.Caches.DragRun.Reuses = 7;
    program.Caches.Placement.Guards = 3;
    own.Caches.DragRun.Reuses = 8;
    own.Caches.Placement.Guards = 4;
    solvers::PublishContext(own, program);
    ExpectProgramMarked(kCopyBase);
    ExpectMarked(program, kCopyBase, "published");
    EXPECT_EQ(program.Caches.DragRun.Reuses, 7);
    EXPECT_EQ(program.Caches.Placement.Guards, 3);
    // The 3 was written by hand, with no guard behind it; it goes back to 0 so that the next user
    // of the program's context doesn't find guards counted as open.
    program.Caches.Placement.Guards = 0;
}

}  // namespace
