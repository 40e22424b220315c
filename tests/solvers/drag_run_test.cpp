/*
 * Runs the drag calculation and the drag model dialog on a small demo project and checks what they
 * leave in global state: the resistance table, the low-speed curves, the flags, status lines,
 * message boxes and Log.txt. A typical test sets up the project with its props and grid size,
 * changes options or installs dialog slots, calls Resistance(false) and then reads the globals.
 * The table is indexed from 1 by speed, payload and prop, while the payload list and the curves
 * are ordinary vectors indexed from 0. Recorders in the fixture collect status lines and message
 * boxes, so scripts and slots must be in place before the call they are meant for.
 */
#include "solvers/drag_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/log.h"
#include "core/status.h"
#include "core/help.h"
#include "platform/dialog_script.h"
#include "platform/help_viewer.h"
#include "platform/msgbox.h"
#include "run_fixture.h"
#include "solvers/geometry.h"
#include "support/message_boxes.h"
#include "support/status_lines.h"

using namespace solvers;

namespace {

class DragRunTest : public ::testing::Test {
protected:

    // The whole line must match, so the leading blank of a status line is part of the text to pass
    // in.
    bool HasLine(const std::string& text) const
    {
        for (const auto& l : lines)
            if (l == text)
                return true;
        return false;
    }

    // Members are initialised in declaration order, so each recorder has to stand before the
    // reference that is bound into it.
    testsupport::StatusRecorder status;
    std::vector<std::string>& lines = status.page;
    testsupport::MessageBoxRecorder boxRecorder;
    std::vector<platform::MessageBoxRequest>& boxes = boxRecorder.boxes;
};

// Resistance of one payload at speed v in m/s, looked up between the grid points. Payloads are
// compared this way because equal speed indexes need not mean equal speeds. The column of prop 1
// is enough, as resistance does not depend on the prop.
double DragAt(int payload, double v)
{
    std::vector<double> s, d;
    for (int k = 1; k <= ResistanceTable.SpeedPoints(); ++k) {
        s.push_back(ResistanceTable(k, payload, 1).Speed);
        d.push_back(ResistanceTable(k, payload, 1).Drag);
    }
    return QuadLookup(static_cast<int>(s.size()), s.data(), d.data(), v);
}

// A file that cannot be opened gives an empty string, so a missing log shows up in the checks on
// its text.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search resumes one character after a match, so overlapping matches count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST_F(DragRunTest, DemoRunabout)
{
    runfixture::SetUpDemoProject({1, 2, 3});
    core::Language = 2;
    Resistance(false);
    ASSERT_TRUE(core::OkFlag);
    EXPECT_EQ(DragFailedPoints, 0);
    EXPECT_TRUE(core::DragDone);
    EXPECT_TRUE(HasLine(" Drag done"));

    ASSERT_EQ(PayloadList.size(), 3u);
    // The payloads are evenly spaced from the smallest to the largest, so the middle one is (100 +
    // 500) / 2 = 300. The total mass adds the empty hull and the motor: 862 for the largest
    // payload.
    EXPECT_FLOAT_EQ(PayloadList[0].Payload, 100);
    EXPECT_FLOAT_EQ(PayloadList[1].Payload, 300);
    EXPECT_FLOAT_EQ(PayloadList[2].Payload, 500);
    EXPECT_FLOAT_EQ(PayloadList[2].TotalMass, 290 + 72 + 500);
    ASSERT_EQ(ResistanceTable.Props(), 3);

    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        for (int k = 1; k <= 30; ++k) {
            const auto& r = ResistanceTable(k, i, 1);
            ASSERT_TRUE(std::isfinite(r.Drag) && r.Drag > 0) << k;
            if (k > 1)
                EXPECT_GT(r.Speed, ResistanceTable(k - 1, i, 1).Speed);
            // Drag is a force in kG, so 9.81 turns it into newtons and the division by 1000 gives
            // kilowatts: 100 kG at 10 m/s is 9.81 kW. The tolerance is a thousandth of the value.
            EXPECT_NEAR(r.DragPower, r.Drag * 9.81 * r.Speed / 1000, 1e-3 * r.DragPower);
            // The columns of the other props must repeat the hull results exactly, hence plain
            // equality and no tolerance.
            for (int p = 2; p <= 3; ++p) {
                const auto& c = ResistanceTable(k, i, p);
                EXPECT_EQ(c.Speed, r.Speed);
                EXPECT_EQ(c.Drag, r.Drag);
                EXPECT_EQ(c.Trim, r.Trim);
                EXPECT_EQ(c.WettedArea, r.WettedArea);
            }
        }
        // On the plane at the minimum planing speed (twice the first grid
        // speed) the runabout runs at a moderate trim.
        const double vmin = 2 * ResistanceTable(1, i, 1).Speed;
        // The grid need not contain vmin itself, so the closest point is taken; on a tie the
        // strict comparison keeps the slower one.
        int nearest = 1;
        for (int k = 1; k <= 30; ++k)
            if (std::fabs(ResistanceTable(k, i, 1).Speed - vmin) <
                std::fabs(ResistanceTable(nearest, i, 1).Speed - vmin))
                nearest = k;
        EXPECT_GT(ResistanceTable(nearest, i, 1).Trim, 2.0f);
        EXPECT_LT(ResistanceTable(nearest, i, 1).Trim, 8.0f);
    }
    // More payload, more resistance at the same speed.
    EXPECT_LT(DragAt(1, 10), DragAt(2, 10));
    EXPECT_LT(DragAt(2, 10), DragAt(3, 10));

    ASSERT_EQ(LowSpeedCurves.size(), 3u);
    for (const auto& c : LowSpeedCurves) {
        ASSERT_EQ(c.Speed.size(), 11u);
        ASSERT_EQ(c.Drag.size(), 11u);
        ASSERT_EQ(c.WettedArea.size(), 11u);
        ASSERT_EQ(c.ShaftAngle.size(), 11u);
        // The curve begins at rest, where there is no drag and the wetted area is that of all the
        // face triangles.
        EXPECT_EQ(c.Speed[0], 0.0f);
        EXPECT_NEAR(c.Drag[0], 0.0f, 1e-4);
        EXPECT_NEAR(c.WettedArea[0], FaceTrianglesArea(), 1e-4);
        EXPECT_EQ(c.ShaftAngle[5], 3.5f);
        EXPECT_GE(c.Count, 1);
        // Count is a number of points, so the last one counted sits at Count - 1: with Count 4
        // that is Speed[3]. The bound uses the first payload's grid for all three curves, with 1
        // m/s to spare.
        EXPECT_LT(c.Speed[static_cast<std::size_t>(c.Count - 1)], ResistanceTable(1, 1, 1).Speed + 1.0f);
        // Resistance alone leaves the thrust part of the curves unfilled.
        EXPECT_TRUE(c.Thrust.empty());
    }
}

TEST_F(DragRunTest, OnePayloadAndNoProps)
{
    runfixture::SetUpDemoProject({}, {1, 10, 10});
    // With a single payload there is no range to divide, and the run takes the minimum.
    CalcOptions.PayloadMin = 150;
    Resistance(false);
    ASSERT_EQ(PayloadList.size(), 1u);
    EXPECT_FLOAT_EQ(PayloadList[0].Payload, 150);
    // Even without props the table keeps one prop column, so the hull results can still be read at
    // prop index 1.
    EXPECT_EQ(ResistanceTable.Props(), 1);
    EXPECT_EQ(ResistanceTable.Payloads(), 1);
}

TEST_F(DragRunTest, RuzTrimIsStoredInDegrees)
{
    runfixture::SetUpDemoProject({1}, {2, 20, 10});
    CalcOptions.DragModel = DragModelRuz;
    Resistance(false);
    ASSERT_TRUE(core::DragDone);
    const auto& last = ResistanceTable(20, 2, 1);
    // SolverState still holds the trim of the last point solved, so this works only for the last
    // speed of the last payload. The factor must be the same rounded 57.3: 180/pi differs by more
    // than the float comparison allows.
    EXPECT_FLOAT_EQ(last.Trim, static_cast<float>(SolverState.Trim * 57.3));
    EXPECT_GT(last.Trim, 0.5f);
    EXPECT_LT(last.Trim, 15.0f);
    // No normal force in this model: the ratio is to the boat's weight.
    EXPECT_NEAR(last.DragLiftRatio, last.Drag / PayloadList[1].TotalMass, 1e-4);
    EXPECT_EQ(last.ResultantPoint.x, 0.0f);
}

TEST_F(DragRunTest, FirstBuoyancyPointIsExtrapolated)
{
    runfixture::SetUpDemoProject({1}, {2, 12, 10});
    CalcOptions.BuoyancyOn = true;
    Resistance(false);
    for (int i = 1; i <= 2; ++i) {
        const auto& p1 = ResistanceTable(1, i, 1);
        const auto& p2 = ResistanceTable(2, i, 1);
        const auto& p3 = ResistanceTable(3, i, 1);
        // A force above zero here keeps the extrapolation checks below from passing on zeros
        // alone.
        EXPECT_GT(p2.BuoyancyForce, 0.0f);
        // The first point continues the straight line through the next two: p2 - (p3 - p2) = 2 *
        // p2 - p3. Forces of 40 and 50 at points 2 and 3 would give 30 at point 1.
        EXPECT_FLOAT_EQ(p1.BuoyancyForce, 2 * p2.BuoyancyForce - p3.BuoyancyForce);
        EXPECT_FLOAT_EQ(p1.BuoyancyPoint.x, 2 * p2.BuoyancyPoint.x - p3.BuoyancyPoint.x);
        EXPECT_FLOAT_EQ(p1.BuoyancyPointPlaced.z, 2 * p2.BuoyancyPointPlaced.z - p3.BuoyancyPointPlaced.z);
        EXPECT_EQ(p1.BuoyancyPoint.y, 0.0f);
    }
}

TEST_F(DragRunTest, CancelledOptionsLeaveDragNotDone)
{
    runfixture::SetUpDemoProject({1}, {1, 5, 10});
    int drives = 0;
    // The drives dialog is accepted and the options dialog cancelled, so the run gets past the
    // first and stops at the second.
    Slots.DrivesDialog = [&] {
        ++drives;
        core::OkFlag = true;
    };
    Slots.CalcOptionsDialog = [] { core::OkFlag = false; };
    // Set beforehand so that the check below proves the cancelled run clears it.
    core::DragDone = true;
    Resistance(false);
    EXPECT_EQ(drives, 1);
    EXPECT_FALSE(core::OkFlag);
    EXPECT_FALSE(core::DragDone);
    EXPECT_TRUE(ResistanceTable.Empty());
    EXPECT_TRUE(lines.empty());
}

TEST_F(DragRunTest, QuietRunShowsNothingAndBuildsNoCurves)
{
    runfixture::SetUpDemoProject({1}, {2, 8, 10});
    CalcOptions.QuietMounting = true;
    bool dialog = false;
    Slots.DrivesDialog = [&] { dialog = true; };
    Slots.CalcOptionsDialog = [&] { dialog = true; };
    // A marker curve: finding 42 again afterwards shows that the quiet run left the old curves
    // alone.
    LowSpeedCurves = {LowSpeedCurve{42}};
    core::DragDone = true;
    Resistance(false);
    EXPECT_FALSE(dialog);
    EXPECT_TRUE(lines.empty());
    // The table is filled, yet a quiet run does not count as a finished drag calculation and even
    // withdraws an earlier one.
    EXPECT_FALSE(core::DragDone);
    ASSERT_EQ(LowSpeedCurves.size(), 1u);
    EXPECT_EQ(LowSpeedCurves[0].Count, 42);
    EXPECT_GT(ResistanceTable(8, 2, 1).Drag, 0.0f);
}

TEST_F(DragRunTest, FailedPointsKeepTheirSpeedAndAreReported)
{
    runfixture::SetUpDemoProject({1}, {2, 6, 10});
    core::Language = 2;
    // An impossible deadrise: the moment balance converges nowhere.
    records::CurrentHull.MeanDeadrise = -1e6f;
    core::DragDone = true;
    Resistance(false);
    // All points fail: 2 payloads times 6 speeds.
    EXPECT_EQ(DragFailedPoints, 12);
    EXPECT_FALSE(core::DragDone);
    EXPECT_TRUE(HasLine(" Errors in drag calculations"));
    EXPECT_TRUE(HasLine(" Points without a solution: 12 / 12"));
    for (int i = 1; i <= 2; ++i) {
        // A failed point has zero drag and a porpoising trim of 1e8, but its speed is still filled
        // in, so the grid keeps rising.
        EXPECT_EQ(ResistanceTable(1, i, 1).Drag, 0.0f);
        EXPECT_EQ(ResistanceTable(1, i, 1).PorpoisingTrim, 1e8f);
        for (int k = 2; k <= 6; ++k)
            EXPECT_GT(ResistanceTable(k, i, 1).Speed, ResistanceTable(k - 1, i, 1).Speed) << k;
    }
    ASSERT_EQ(LowSpeedCurves.size(), 2u);
    EXPECT_EQ(LowSpeedCurves[0].Speed.size(), 11u);
}

TEST_F(DragRunTest, SpeedGridNeedsTwoPointsAndARunOnePayload)
{
    // The sizes are payloads first, then speeds: the first case has one speed, the second no
    // payload.
    for (runfixture::RunSize size : {runfixture::RunSize{1, 1, 10}, runfixture::RunSize{0, 10, 10}}) {
        runfixture::SetUpDemoProject({1}, size);
        core::Language = 2;
        // The recorder lives for the whole test, so the box of the previous size must go before
        // counting again.
        boxes.clear();
        Resistance(false);
        EXPECT_FALSE(core::OkFlag);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Stop);
        EXPECT_EQ(boxes[0].text, size.payloads == 0 ? "The number of payloads must be at least 1. "
                                                    : "The number of speed points must be at least 2. ");
        EXPECT_TRUE(ResistanceTable.Empty());
    }
}

TEST_F(DragRunTest, ShortGridsGiveElevenPointCurves)
{
    // Grids with fewer points than the curves' eleven. With two speeds there is no third point to
    // extrapolate buoyancy from, and the run must still succeed with finite drag.
    for (int n : {2, 3, 4}) {
        SCOPED_TRACE(n);
        runfixture::SetUpDemoProject({1}, {1, n, 10});
        CalcOptions.BuoyancyOn = true;  // its extrapolation needs three points
        Resistance(false);
        ASSERT_TRUE(core::OkFlag);
        ASSERT_EQ(LowSpeedCurves.size(), 1u);
        const auto& c = LowSpeedCurves[0];
        ASSERT_EQ(c.Speed.size(), 11u);
        EXPECT_NEAR(c.Speed.back(), ResistanceTable(n, 1, 1).Speed, 1e-5);
        for (float d : c.Drag)
            EXPECT_TRUE(std::isfinite(d));
    }
}

TEST_F(DragRunTest, LogLinesOfTheRuzRun)
{
    runfixture::SetUpDemoProject({1}, {2, 5, 10});
    CalcOptions.DragModel = DragModelRuz;
    const auto old = std::filesystem::current_path();
    // Log.txt goes into the current folder, so the test enters one of its own; the process id
    // keeps parallel runs apart.
    const auto dir = std::filesystem::temp_directory_path() / ("h7_drag_log_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    core::LogEnabled = true;
    ASSERT_TRUE(core::OpenLog());
    Resistance(false);
    // The log is closed before it is read, so that buffered lines have reached the file.
    core::CloseLog();
    core::LogEnabled = false;
    const std::string log = ReadFile(dir / "Log.txt");
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);

    EXPECT_EQ(Count(log, "Running Resistance..."), 1);
    // The model writes its line at the first and the last point of a payload.
    EXPECT_EQ(Count(log, " Running Resist...\r\n"), 4);
    EXPECT_EQ(Count(log, " Payload, kG:      100."), 1);
    EXPECT_EQ(Count(log, " V, m/s        Xg, m     R, kG"), 2);
    EXPECT_EQ(Count(log, "...Done Resistance"), 1);
    EXPECT_NE(log.find(" Motor:   Norvik 40 2T( 1)"), std::string::npos);
}

TEST_F(DragRunTest, ModelDialogRuzTurnsTheSwitchesOff)
{
    core::Language = 2;
    CalcOptions.DragModel = DragModelSavitsky;
    CalcOptions.PorpoisingOn = true;
    CalcOptions.BuoyancyOn = true;
    platform::DialogScript s;
    // 1269 selects the RUZ model, 1367 and 1368 are the porpoising and buoyancy switches, and 1
    // accepts the dialog.
    s.Click(1269)
        .Step([](platform::Dialog& d) {
            EXPECT_FALSE(d.Enabled(1367));
            EXPECT_FALSE(d.Logical(1367));
            EXPECT_FALSE(d.Logical(1368));
        })
        .Click(1);
    // The script must be waiting before SelectDragModel opens the dialog. The number follows the
    // language: 217 here, 216 when Language is 1.
    auto run = platform::PushDialogScript(217, s);
    SelectDragModel(false);
    EXPECT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_EQ(CalcOptions.DragModel, DragModelRuz);
    EXPECT_FALSE(CalcOptions.PorpoisingOn);
    EXPECT_FALSE(CalcOptions.BuoyancyOn);
    EXPECT_EQ(lines, std::vector<std::string>{" RUZ model is selected"});

    // Savitsky again: the switches show the (now false) options.
    platform::DialogScript t;
    // Accepting RUZ overwrote both options, so going back to Savitsky enables the switches without
    // restoring their old values. Only 1367 is ticked, hence porpoising ends on and buoyancy off.
    t.Click(1270)
        .Step([](platform::Dialog& d) {
            EXPECT_TRUE(d.Enabled(1367));
            EXPECT_TRUE(d.Enabled(1368));
            EXPECT_FALSE(d.Logical(1367));
        })
        .Check(1367)
        .Click(1);
    platform::PushDialogScript(217, t);
    SelectDragModel(false);
    EXPECT_EQ(CalcOptions.DragModel, DragModelSavitsky);
    EXPECT_TRUE(CalcOptions.PorpoisingOn);
    EXPECT_FALSE(CalcOptions.BuoyancyOn);
    // The RUZ line of the first call is gone: the recorded page holds just the latest call's
    // lines.
    EXPECT_EQ(lines, (std::vector<std::string>{" Savitsky`s model is selected", " Porpoising detection is ON",
                                               " Buoyant force consideration is OFF"}));
}

TEST_F(DragRunTest, ModelDialogCancelRestores)
{
    core::Language = 1;
    CalcOptions.DragModel = DragModelSavitsky;
    CalcOptions.PorpoisingOn = false;
    CalcOptions.BuoyancyOn = true;
    std::string address;
    platform::SetHelpViewerHook([&](const std::string& a) { address = a; });
    platform::DialogScript s;
    // The step checks that the dialog opens with the current options. The script then asks for
    // help with 1121, switches to RUZ and cancels with 2, so there is a changed choice to throw
    // away.
    s.Step([](platform::Dialog& d) {
         EXPECT_TRUE(d.Logical(1270));
         EXPECT_FALSE(d.Logical(1367));
         EXPECT_TRUE(d.Logical(1368));
     })
        .Click(1121)
        .Click(1269)
        .Click(2);
    auto run = platform::PushDialogScript(216, s);
    SelectDragModel(false);
    EXPECT_TRUE(run->ran);
    EXPECT_FALSE(core::OkFlag);
    // The hook refers to the local string, so it must be removed before the test returns.
    platform::SetHelpViewerHook(nullptr);
    EXPECT_EQ(core::HelpTopic, "/Dialog/dragmodel.htm");
    EXPECT_NE(address.find("ZIZude_veve_help_ru.chm::/HTML_ru/Dialog/dragmodel.htm"), std::string::npos);
    EXPECT_EQ(CalcOptions.DragModel, DragModelSavitsky);
    EXPECT_FALSE(CalcOptions.PorpoisingOn);
    EXPECT_TRUE(CalcOptions.BuoyancyOn);
    // Cancelling still reports the model and switches in force, here the restored ones.
    EXPECT_EQ(lines, (std::vector<std::string>{" Выбрана модель Савитски", " Учёт дельфинирования ВЫКЛЮЧЕН",
                                               " Учёт выталкивающей силы ВКЛЮЧЁН"}));
}
