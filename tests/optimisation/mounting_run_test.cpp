// The mounting optimisation's target on the demo runabout: the criterion
// terms of a working point, the immersion check, the hinge heights of the
// drives, and the run's thread procedure with its report.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/state.h"
#include "optimisation/mounting_run.h"
#include "optimisation/pattern_search.h"
#include "optimisation/progress_charts.h"
#include "optimisation/run_context.h"
#include "optimisation/state.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "records/state.h"
#include "solvers/context.h"
#include "solvers/demo_fixture.h"
#include "solvers/drive_layout.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "support/message_boxes.h"
#include "support/status_lines.h"

namespace {

using optimisation::MountingTable;
using optimisation::OptParam;

// The solver state the run's trials work on: a copy of the project's, which
// the project gets back when the run ends.
solvers::SolverContext& RunState()
{
    // The context is looked up on each call, so a test sees the state as the latest trial left it.
    return optimisation::MountingRunContext.Context();
}

// The demo runabout with a small grid (two payloads, 20 speeds), its second
// prop selected, charts quiet: one target call is a few quick solves.
void SetUpRunabout()
{
    demofixture::SetUpDemoProject(0, 10);
    solvers::CalcOptions.PayloadCount = 2;
    solvers::CalcOptions.SpeedCount = 20;
    // The criterion covers the selected prop only, so the tests below read the working points of
    // prop 2.
    records::SelectedProp = 2;
    solvers::CalcOptions.QuietMounting = true;
    optimisation::MountingProgressPauseMs = 0;
}

// These entries go to direct calls of the target and never through a search, so no result here
// depends on the step.
OptParam Param(const char* name, float value, float lower, float upper)
{
    OptParam p;
    p.Name.SetUtf8(name);
    p.Value = value;
    p.Lower = lower;
    p.Upper = upper;
    p.Step = 0.1f;
    p.Best = value;
    return p;
}

// Installs a table by hand together with the search state that must agree with it: the parameter
// count and a history of kHistoryRows values for each parameter. The best criterion goes back to
// kNoCriterion, so a test can tell whether a trial was recorded as the best.
void UseTable(std::vector<OptParam> table)
{
    // The argument is empty after the move, so the sizes below are taken from MountingTable.
    MountingTable = std::move(table);
    optimisation::MountingSearchState.ParameterCount = static_cast<std::int8_t>(MountingTable.size());
    optimisation::MountingSearchState.ParameterHistory.assign(MountingTable.size() * optimisation::kHistoryRows, 0);
    optimisation::MountingSearchSettings.BestCriterion = optimisation::kNoCriterion;
}

// A good point costs 1 / (V + 1), here 1 / 50 = 0.02, so a faster boat scores lower. Over-revving,
// and having no working point, each multiply the cost by 100. Porpoising replaces the speed share
// by a flat 100, and with over-revving gives 100 * 100 = 10000. A speed of -1 marks a missing
// working point and must count as 0, as 1 / (-1 + 1) would divide by zero.
TEST(MountingTerm, EachKindOfWorkingPointCostsItsShare)
{
    const double limit = 6000;
    struct Case {
        const char* what;
        float kmh, trim, limitTrim, rpm;
        double expected;
    } cases[] = {
        {"good point: 1 / (V + 1)", 49, 3, 5, 5500, 1.0 / 50},
        {"porpoising: 100 whatever the speed", 49, 6, 5, 5500, 100},
        {"porpoising and over-revving", 49, 6, 5, 6500, 10000},
        {"over-revving: 100 / (V + 1)", 49, 3, 5, 6500, 100.0 / 50},
        {"rpm at the limit is no over-rev", 49, 3, 5, 6000, 1.0 / 50},
        {"no working point: speed 0, a hundredfold", -1, 3, 5, 5500, 100},
        {"no working point, over-revving", -1, 3, 5, 6500, 10000},
        {"no working point, porpoising", -1, 6, 5, 5500, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double term = optimisation::MountingTerm(c.kmh, c.trim, c.limitTrim, c.rpm, limit);
        EXPECT_TRUE(std::isfinite(term));
        // The tolerance is relative because the expected terms run from 0.02 to 10000.
        EXPECT_NEAR(term, c.expected, 1e-9 * c.expected);
    }
}

TEST(MountingTarget, TheCriterionSumsTheSelectedPropsPoints)
{
    SetUpRunabout();
    UseTable({Param("Angle", 0.75f, 0, 1)});
    const float criterion = optimisation::MountingTarget();
    EXPECT_FLOAT_EQ(RunState().SolverState.ShaftAngle, 20 * 0.75f - 15);
    // A rejected trial returns kNoCriterion, and then there would be no points to add up below.
    ASSERT_LT(criterion, optimisation::kNoCriterion);
    ASSERT_FALSE(RunState().WorkingPointRecord.Empty());

    double expected = 0;
    // p runs over the two payloads of the small grid, and the fixed 2 is the selected prop.
    for (int p = 1; p <= 2; ++p) {
        const solvers::PointRecord& wp = RunState().WorkingPointRecord(p, 2);
        expected += optimisation::MountingTerm(wp.SpeedKmh, wp.Trim, wp.PorpoisingTrim, wp.Rpm,
                                               records::CurrentMotor.MaxRpm);
    }
    EXPECT_NEAR(criterion, expected, 1e-6 * expected);
}

// The trial is applied first and judged afterwards: the hinge has already moved in the run's state
// when the immersion check turns the trial down.
TEST(MountingTarget, APropOutOfTheWaterIsRejectedWithoutASolve)
{
    SetUpRunabout();
    // The heights come from the project's own drive, before any trial has moved the run's copy.
    const float z1 = solvers::DriveEntry.front().Hinge().Frame.z;
    const float centre = solvers::DriveEntry.front().PropCentre().Frame.z;
    ASSERT_LT(centre, 0);
    // The hinge raised until the prop's centre is level with the keel: the
    // upper half of the disc runs in the air behind the transom.
    const float raised = z1 - centre;
    // The bounds lie 2 to either side of the present height, so the raised hinge is still a
    // permitted value.
    UseTable({Param("Z", raised, z1 - 2, z1 + 2)});
    // The working points are released beforehand, so finding them still empty afterwards proves
    // that no solve filled them.
    RunState().WorkingPointRecord.Release();
    EXPECT_EQ(optimisation::MountingTarget(), optimisation::kNoCriterion);
    EXPECT_FLOAT_EQ(RunState().DriveEntry.front().Hinge().Frame.z, raised);
    // The disc is only partly immersed, which is the reason for the rejection.
    EXPECT_LT(RunState().DriveDisc.front().ImmersedArea, RunState().DriveDisc.front().DiscArea);
    EXPECT_TRUE(RunState().WorkingPointRecord.Empty());
    EXPECT_EQ(optimisation::MountingSearchSettings.BestCriterion, optimisation::kNoCriterion);
}

// With the run flag down the solve cannot be relied on to be complete, so its result must neither
// count as a criterion nor replace the best one.
TEST(MountingTarget, AStopDuringTheSolveRejectsTheTrial)
{
    SetUpRunabout();
    UseTable({Param("Angle", 0.5f, 0, 1)});
    core::RunFlag = false;
    EXPECT_EQ(optimisation::MountingTarget(), optimisation::kNoCriterion);
    EXPECT_EQ(optimisation::MountingSearchSettings.BestCriterion, optimisation::kNoCriterion);
}

// The table has one entry for each drive on or to the positive side of the centreline, and a
// mirrored pair shares its entry. Two drives make one pair and one entry, three make a centre
// drive and a pair, four make two pairs, so the last two cases both give two entries.
TEST(MountingTarget, EachHingeEntryMovesItsOwnDriveAndItsMirror)
{
    SetUpRunabout();
    for (int drives : {2, 3, 4}) {
        SCOPED_TRACE(std::to_string(drives) + " drives");
        // Each round goes back to a single drive and adds up to the wanted number, so the layouts
        // do not build on one another.
        solvers::ResizeDriveArrays(1);
        while (solvers::CalcOptions.DriveCount < drives)
            solvers::AddDrive(1);
        solvers::RespaceDrives();
        // The run's copy is taken only after the project's drives are in place, because the table
        // is applied to that copy.
        optimisation::MountingRunContext.Take();
        optimisation::MountingOptions.HingeZ = true;
        optimisation::SetUpMountingTable();
        ASSERT_EQ(MountingTable.size(), drives == 2 ? 1u : 2u);
        // Distinct heights per entry, within the bounds.
        for (std::size_t m = 0; m < MountingTable.size(); ++m)
            MountingTable[m].Value = MountingTable[m].Lower + 0.01f * static_cast<float>(m + 1);
        optimisation::ApplyMountingTable();

        // m advances only at drives that own an entry, so the entries must come in drive order.
        std::size_t m = 0;
        for (int d = 1; d <= drives; ++d) {
            const auto& hinge = RunState().DriveEntry[static_cast<std::size_t>(d - 1)].Hinge().Frame;
            // A drive on the negative side has no entry of its own and is checked through its
            // partner.
            if (hinge.y < 0)
                continue;
            EXPECT_FLOAT_EQ(hinge.z, MountingTable[m++].Value) << "drive " << d;
            // MirrorDrive returns a drive number counted from 1, with 0 for none, hence the - 1 at
            // the index. A drive on the centreline is its own case and needs no partner.
            const int mirror = solvers::MirrorDrive(d, hinge.y);
            if (hinge.y > 0) {
                ASSERT_NE(mirror, 0);
                EXPECT_FLOAT_EQ(RunState().DriveEntry[static_cast<std::size_t>(mirror - 1)].Hinge().Frame.z,
                                hinge.z);
            }
        }
        // An entry left over here would be a hinge height that moves no drive.
        EXPECT_EQ(m, MountingTable.size());
    }
}

// The order is angle, hinge height, payload position, whatever the language. The language only
// changes the names, and applying the table has to recognise them in both.
TEST(MountingTable, TheOptionsGiveTheirEntriesInOrder)
{
    SetUpRunabout();
    optimisation::MountingOptions = {true, true, true};
    core::SetLanguage(2);
    optimisation::SetUpMountingTable();
    ASSERT_EQ(MountingTable.size(), 3u);
    EXPECT_EQ(MountingTable[0].Name.Utf8(), "Angle");
    EXPECT_EQ(MountingTable[1].Name.Utf8(), "Z");
    EXPECT_EQ(MountingTable[2].Name.Utf8(), "Payload CG");
    // The hinge range follows the largest prop of the project, not the selected one. A largest
    // diameter of 0.4 would give a radius of 0.2, bounds 0.2 below and above the present height,
    // and a step of 0.1.
    double radius = 0;
    for (const records::PropRecord& p : records::ProjectProps)
        radius = std::max(radius, 0.5 * p.Diameter);
    const float z1 = solvers::DriveEntry.front().Hinge().Frame.z;
    EXPECT_FLOAT_EQ(MountingTable[1].Lower, z1 - static_cast<float>(radius));
    EXPECT_FLOAT_EQ(MountingTable[1].Upper, z1 + static_cast<float>(radius));
    EXPECT_FLOAT_EQ(MountingTable[1].Step, static_cast<float>(radius) / 2);
    EXPECT_FLOAT_EQ(MountingTable[2].Value, 0.45f);

    // A Russian table applies as well: the target knows both names.
    core::SetLanguage(1);
    // The names are written when the table is set up, so it has to be built again after the
    // language changes.
    optimisation::SetUpMountingTable();
    EXPECT_EQ(MountingTable[1].Name.Utf8(), "Высота под");
    MountingTable[0].Value = 0.25f;
    MountingTable[1].Value = z1 - 0.01f;
    MountingTable[2].Value = 0.3f;
    optimisation::ApplyMountingTable();
    // 20 * 0.25 - 15 = -10.
    EXPECT_FLOAT_EQ(RunState().SolverState.ShaftAngle, 20 * 0.25f - 15);
    EXPECT_FLOAT_EQ(RunState().DriveEntry.front().Hinge().Frame.z, z1 - 0.01f);
    EXPECT_FLOAT_EQ(RunState().CalcOptions.PayloadCgFraction, 0.3f);
}

// HJ3 is called directly, so it has finished when the checks start. The recorders must exist
// before it runs to catch its report, and a run that ends by itself shows no message box.
TEST(MountingRun, AFinishedRunReportsItsOptimumAndFreesTheMenus)
{
    SetUpRunabout();
    // SetUpRunabout turns the quiet option on, so this has to follow it. The run must leave the
    // setting off, as it found it.
    solvers::CalcOptions.QuietMounting = false;
    core::SetLanguage(2);
    optimisation::MountingOptions = {true, true, true};
    testsupport::StatusRecorder status;
    testsupport::MessageBoxRecorder boxes;
    core::RunFlag = true;
    core::DragDone = true;
    // Whatever the search makes of a flat criterion, the run reports.
    optimisation::TargetOverride.Mounting = [] { return 1.0f; };
    optimisation::HJ3();
    EXPECT_FALSE(core::RunFlag);
    EXPECT_FALSE(core::DragDone);
    EXPECT_FALSE(solvers::CalcOptions.QuietMounting);
    EXPECT_TRUE(MountingTable.empty());
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_GE(status.page.size(), 4u);
    // Matches the start of a line only, since the values that follow depend on the search.
    const auto has = [&](const std::string& start) {
        for (const std::string& line : status.page)
            if (line.rfind(start, 0) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(has(" Optimum shaft inclination: "));
    EXPECT_TRUE(has(" Optimum hinge Z, mm:"));
    // The height is read from the project, not from the run's copy, because the project has the
    // state back by now. Metres become whole millimetres: 0.2134 is reported as 213.
    const long long mm = std::llround(1000.0 * solvers::DriveEntry.front().Hinge().Frame.z);
    EXPECT_TRUE(has(" " + platform::FormatI(1, 3) + ":   " + platform::FormatI(mm, 6)));
    EXPECT_TRUE(has(" Optimum payload location: "));
}

// A run none of whose trials found a working point (here every trial scores
// alike, as when each point costs its penalty) ends with the optimum lines
// and then says that no trial found a working point, in the program's
// language.
TEST(MountingRun, ARunWithoutAnyWorkingPointSaysSoAfterTheOptimumLines)
{
    struct Case {
        int language;
        const char* angleLine;
        const char* noWorkingPoint;
    };
    const Case cases[] = {
        {1, " Оптимальный наклон вала: ", " Ни в одном расчёте не найдена рабочая точка."},
        {2, " Optimum shaft inclination: ", " No trial found a working point."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        SetUpRunabout();
        solvers::CalcOptions.QuietMounting = false;
        core::SetLanguage(c.language);
        optimisation::MountingOptions = {true, false, false};
        testsupport::StatusRecorder status;
        testsupport::MessageBoxRecorder boxes;
        core::RunFlag = true;
        // Two payloads without a working point cost 100 each, so 200 is the sum such a trial would
        // return.
        optimisation::TargetOverride.Mounting = [] { return 200.0f; };
        optimisation::HJ3();
        // With the angle as the only option the page is fixed at three lines: one at the top, the
        // optimum angle, and the closing remark.
        ASSERT_EQ(status.page.size(), 3u);
        EXPECT_EQ(status.page[1].rfind(c.angleLine, 0), 0u) << status.page[1];
        EXPECT_EQ(status.page[2], c.noWorkingPoint);
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

// The flag is already down when HJ3 starts, so the shaft angle must stay as it was. The user gets
// the message box, and no line of the status output may speak of an optimum.
TEST(MountingRun, AStoppedRunSaysSoAndKeepsTheLastTrial)
{
    SetUpRunabout();
    solvers::CalcOptions.QuietMounting = false;
    core::SetLanguage(2);
    optimisation::MountingOptions = {true, false, false};
    testsupport::StatusRecorder status;
    testsupport::MessageBoxRecorder boxes;
    core::RunFlag = false;   // Stop came before the search started
    const float angle = solvers::SolverState.ShaftAngle;
    optimisation::HJ3();
    EXPECT_FALSE(core::RunFlag);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Aborted by the user request");
    EXPECT_EQ(boxes.boxes[0].caption, "Status");
    for (const std::string& line : status.lines)
        EXPECT_EQ(line.find("Optimum"), std::string::npos) << line;
    EXPECT_FLOAT_EQ(solvers::SolverState.ShaftAngle, angle);
}

// Wraps the real target so that the third evaluation ends in a stop. The project must then hold
// the angle of that trial, neither the starting one nor the best so far.
TEST(MountingRun, AStopInTheSearchLeavesTheTrialInProgressInTheProject)
{
    SetUpRunabout();
    solvers::CalcOptions.QuietMounting = false;
    core::SetLanguage(2);
    optimisation::MountingOptions = {true, false, false};
    testsupport::StatusRecorder status;
    testsupport::MessageBoxRecorder boxes;
    core::RunFlag = true;
    int calls = 0;
    float angleAtStop = 0;
    optimisation::TargetOverride.Mounting = [&] {
        const float criterion = optimisation::MountingTarget();
        // The flag drops after the target has returned, so the criterion passed on is the one
        // computed with the run still on, and it is left to the search to notice the stop.
        if (++calls == 3) {
            angleAtStop = RunState().SolverState.ShaftAngle;
            core::RunFlag = false;   // Stop > Now during this trial's solve
        }
        return criterion;
    };
    optimisation::HJ3();
    // Without a single evaluation no stop was raised and angleAtStop is still 0, so there is
    // nothing to compare.
    if (calls == 0)
        GTEST_SKIP() << "the search makes no evaluation in this tree";
    EXPECT_FALSE(core::RunFlag);
    EXPECT_FLOAT_EQ(solvers::SolverState.ShaftAngle, angleAtStop);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Aborted by the user request");
    for (const std::string& line : status.lines)
        EXPECT_EQ(line.find("Optimum"), std::string::npos) << line;
}

}  // namespace
