// The Dimensions dialog driven by scripts on the demo motor, with a small
// motor database for the copy list and the maker defaults: what it shows and
// lends at opening, Apply and its Z check, the transom height, Load Default,
// the copy list, Cancel, and the motor view after a change of leg size.
#include "editors/drive_dimensions_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "charts/chart_window.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "charts/view_state.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/records_fixture.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "solvers/environment.h"
#include "solvers/run_fixture.h"
#include "solvers/state.h"
#include "support/dialog_runs.h"

namespace {

using platform::Dialog;
using platform::DialogScript;

class DriveDimensionsDialogTest : public records_test::RecordsFixture {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1});
        RecordsFixture::SetUp();   // after the project's reset, which forgets the folders
        core::Language = 2;
        platform::ClearDialogScripts();
        platform::OpenChildWindow(core::MainUnit, "dimensions");
        // The database: a motor of another maker and two of the maker whose
        // leg values are the defaults of outboard motors.
        WriteMotors({{"Alpha 60", 60, 0.30f}, {"Yamaha F90", 90, 0.35f}, {"Yamaha F115", 115, 0.40f}});
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
        RecordsFixture::TearDown();
    }
    struct Motor {
        const char* name;
        float power;
        float legX;
    };
    void WriteMotors(std::initializer_list<Motor> motors)
    {
        std::vector<std::uint8_t> all;
        int key = 0;
        for (const Motor& m : motors) {
            records::MotorRecord r;
            r.Key = ++key;
            r.Name.SetUtf8(m.name);
            r.MaxPower = m.power;
            r.Leg.HingePropX = m.legX;
            r.Leg.LegPropZ = {0.4f + 0.01f * key, 0.5f, 0.6f};
            r.Leg.PlateArea = 0.02f;
            r.Leg.PlateL = 0.25f;
            r.Leg.PlateH = 0.1f;
            r.Leg.PlateO = 0.03f;
            const auto bytes = records::PackMotor(r);
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        WriteBytes(Path("Motors/AllMotors.mob"), all);
        records::OpenMotorBase();
        ASSERT_TRUE(core::OkFlag);
    }
    std::shared_ptr<platform::DialogScriptRun> Run(const DialogScript& script, bool expectOk)
    {
        return testsupport::RunScriptedDialog(212, script, expectOk, [] { editors::DriveDimensionsDialog(); });
    }
    static const records::LegDimensions& Leg() { return records::CurrentMotor.Leg; }
};

// Opening: the motor's values in mm and cm², size S with its transom height,
// ProjectLeg from the motor; a project without drives gets the one-drive
// layout, one without props lends a prop of the typical diameter; the props
// and the shaft-keel angle are back afterwards.
TEST_F(DriveDimensionsDialogTest, OpeningShowsTheMotorAndLendsWhatTheViewNeeds)
{
    records::ProjectProps.clear();
    records::PropCount = 0;
    solvers::ResizeDriveArrays(0);
    solvers::ProjectLeg = records::LegDimensions{};
    DialogScript s;
    s.Step([](Dialog& d) {
         EXPECT_EQ(d.Title(), "Dimensions");
         EXPECT_EQ(d.Text(1273), "Norvik 40 2T");
         const std::pair<int, const char*> fields[] = {{1337, "270"}, {1336, "440"}, {1372, "570"}, {1377, "700"},
                                                       {1443, "300"}, {1367, "200"}, {1368, "150"}, {1366, "20"},
                                                       {1203, "290"}};
         for (const auto& [id, text] : fields)
             EXPECT_EQ(d.Text(id), text) << id;
         EXPECT_TRUE(d.Logical(1374));
         EXPECT_EQ(solvers::LegSize, 1);
         EXPECT_FLOAT_EQ(solvers::ProjectLeg.LegPropZ[2], 0.7f);
         EXPECT_FLOAT_EQ(solvers::ProjectLeg.PlateArea, 0.03f);
         // No test filter: the copy list opens on its blank line.
         EXPECT_EQ(d.Int(1383), 1);
         EXPECT_EQ(d.Text(1383), "");
         EXPECT_EQ(d.Int(1383, platform::DlgNumItems), 4);
         EXPECT_EQ(records::PropCount, 1);
         EXPECT_FLOAT_EQ(records::ProjectProps[0].Diameter, static_cast<float>(solvers::TypicalPropDiameter(40)));
         EXPECT_EQ(solvers::SolverState.ShaftAngle, 0.0f);
         EXPECT_EQ(solvers::CalcOptions.DriveCount, 1);
         EXPECT_EQ(solvers::DriveDisc.size(), 1u);
         EXPECT_EQ(solvers::ImmersedDiscPolygon.size(), 1u);
     })
        .Click(1);
    Run(s, true);
    EXPECT_EQ(records::PropCount, 0);
    EXPECT_TRUE(records::ProjectProps.empty());
    EXPECT_FLOAT_EQ(solvers::SolverState.ShaftAngle, 3.5f);
    EXPECT_EQ(charts::ViewObject, 2);
}

// Apply: X, the three Z, H and the area first; with a plate every Z must lie
// below it before L and O are taken; with no plate neither check nor L and O.
// OK takes nothing from the fields.
TEST_F(DriveDimensionsDialogTest, ApplyAndItsZCheck)
{
    struct Case {
        const char* area;
        const char* z[3];
        const char* h;
        bool wrongZ;
        records::LegDimensions expected;
    };
    const Case cases[] = {
        {"0", {"0", "0", "0"}, "50", false, {{0, 0, 0}, 0.3f, 0, 0.2f, 0.05f, 0.02f}},
        {"150", {"380", "508", "100"}, "100", true, {{0.38f, 0.508f, 0.1f}, 0.3f, 0.015f, 0.2f, 0.1f, 0.02f}},
        {"150", {"380", "508", "600"}, "100", false, {{0.38f, 0.508f, 0.6f}, 0.3f, 0.015f, 0.25f, 0.1f, 0.04f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.area) + " " + c.z[2]);
        records::CurrentMotor = runfixture::DemoMotor();
        boxes_.clear();
        DialogScript s;
        s.Set(1337, "300").Set(1336, c.z[0]).Set(1372, c.z[1]).Set(1377, c.z[2]).Set(1368, c.h).Set(1443, c.area);
        s.Set(1367, "250").Set(1366, "40").Click(1011).Set(1337, "999").Click(1);
        Run(s, true);
        ASSERT_EQ(boxes_.size(), c.wrongZ ? 1u : 0u);
        if (c.wrongZ) {
            EXPECT_EQ(boxes_[0].text, "Wrong prop Z");
            EXPECT_EQ(boxes_[0].caption, "Error");
        }
        const records::LegDimensions& e = c.expected;
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(Leg().LegPropZ[static_cast<std::size_t>(k)], e.LegPropZ[static_cast<std::size_t>(k)]);
        EXPECT_FLOAT_EQ(Leg().HingePropX, e.HingePropX);
        EXPECT_FLOAT_EQ(Leg().PlateArea, e.PlateArea);
        EXPECT_FLOAT_EQ(Leg().PlateL, e.PlateL);
        EXPECT_FLOAT_EQ(Leg().PlateH, e.PlateH);
        EXPECT_FLOAT_EQ(Leg().PlateO, e.PlateO);
    }
}

// With a plate, a typed length of 0 is refused where it is typed (the
// geometry would write 0.1 mm into the motor's leg); without one the
// length is not taken, and 1 mm is.
TEST_F(DriveDimensionsDialogTest, APlateLengthOf0IsRefusedWithAPlate)
{
    struct Case {
        const char* area;
        const char* length;
        bool refused;
    } const cases[] = {{"150", "0", true}, {"150", "1", false}, {"0", "0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.area) + " " + c.length);
        records::CurrentMotor = runfixture::DemoMotor();
        const float before = Leg().PlateL;
        boxes_.clear();
        DialogScript s;
        s.Set(1443, c.area).Set(1367, c.length).Click(1011).Click(1);
        Run(s, true);
        if (c.refused) {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].text, "L, mm: the value must lie between 1 and 999999");
            EXPECT_EQ(Leg().PlateL, before);
        } else {
            EXPECT_EQ(boxes_.size(), 0u);
            EXPECT_EQ(Leg().PlateL, *c.area == '0' ? before : 0.001f);
        }
    }
}

// A leg-size radio shows the motor's Z of that size less the H typed.
TEST_F(DriveDimensionsDialogTest, TransomHeightOfTheCheckedSize)
{
    records::CurrentMotor.Leg.LegPropZ[1] = 0.508f;
    DialogScript s;
    s.Set(1368, "60").Click(1375).Step([](Dialog& d) { EXPECT_EQ(d.Text(1203), "448"); }).Click(1);
    Run(s, true);
    EXPECT_EQ(solvers::LegSize, 2);
}

// Load Default: a direct drive gets ten typical diameters of hinge-to-prop X
// (100 hp: 3391 mm; no power counts as 1 hp) and no Z or plate; an outboard the leg of the maker's
// motor nearest in power.
TEST_F(DriveDimensionsDialogTest, LoadDefault)
{
    records::MotorRecord& m = records::CurrentMotor;
    m.Transmission = 1;
    m.MaxPower = 100;
    DialogScript direct;
    direct.Click(1123)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1337), "3391");
            for (int id : {1336, 1372, 1377, 1443})
                EXPECT_EQ(d.Text(id), "0") << id;
            EXPECT_EQ(d.Text(1367), "200");   // L, H and O stay
        })
        .Click(1);
    Run(direct, true);

    // No power entered counts as 1 hp: a 3.31 in prop, 841 mm.
    m.MaxPower = 0;
    DialogScript unpowered;
    unpowered.Click(1123).Step([](Dialog& d) { EXPECT_EQ(d.Text(1337), "841"); }).Click(2);
    Run(unpowered, false);

    m = runfixture::DemoMotor();
    m.MaxPower = 105;   // nearer 115 than 90
    DialogScript outboard;
    outboard.Click(1123).Step([](Dialog& d) { EXPECT_EQ(d.Text(1337), "400"); }).Click(1);
    Run(outboard, true);
    EXPECT_FLOAT_EQ(Leg().HingePropX, 0.4f);
    EXPECT_FLOAT_EQ(Leg().LegPropZ[0], 0.43f);
}

// The copy list opens on the motor the test list is filtered by without
// copying it; choosing a motor copies its eight values, the blank line
// nothing, and a record that cannot be read nothing either.
TEST_F(DriveDimensionsDialogTest, CopyList)
{
    records::TestListFilter.MotorChoice = 2;
    records::TestListFilter.MotorChoiceName.SetUtf8("Yamaha F90");
    const records::LegDimensions before = Leg();
    DialogScript s;
    s.Step([&](Dialog& d) {
         EXPECT_EQ(d.Text(1383), "Yamaha F90");
         EXPECT_EQ(Leg().HingePropX, before.HingePropX);
     })
        .Pick(1383, "Alpha 60")
        .Step([](Dialog& d) {
            EXPECT_FLOAT_EQ(Leg().HingePropX, 0.3f);
            EXPECT_FLOAT_EQ(Leg().PlateO, 0.03f);
            EXPECT_EQ(d.Text(1337), "300");
            EXPECT_EQ(d.Text(1366), "30");
        })
        .Select(1383, 1)
        .Step([](Dialog&) { EXPECT_FLOAT_EQ(Leg().HingePropX, 0.3f); })
        .Step([](Dialog&) { records::MotorList.RecordNumbers[2] = 99; })   // beyond the file
        .Pick(1383, "Yamaha F115")
        .Step([](Dialog& d) {
            EXPECT_FLOAT_EQ(Leg().HingePropX, 0.3f);
            EXPECT_EQ(d.Text(1337), "300");
        })
        .Click(1);
    Run(s, true);
}

// Cancel after Apply and a new size: the motor's values, the project's leg
// and its size are as before the dialog (the next Drives dialog would copy
// the project's leg into the motor).
TEST_F(DriveDimensionsDialogTest, CancelAfterApplyRestoresMotorAndProjectLeg)
{
    const records::LegDimensions before = Leg();
    const records::LegDimensions projectBefore = solvers::ProjectLeg;
    DialogScript s;
    s.Set(1337, "500").Set(1372, "650").Click(1011).Click(1376).Step([](Dialog&) {
         EXPECT_FLOAT_EQ(solvers::ProjectLeg.HingePropX, 0.5f);
         EXPECT_EQ(solvers::LegSize, 3);
     })
        .Click(2);
    Run(s, false);
    EXPECT_EQ(Leg().HingePropX, before.HingePropX);
    EXPECT_EQ(Leg().LegPropZ, before.LegPropZ);
    EXPECT_EQ(solvers::ProjectLeg.HingePropX, projectBefore.HingePropX);
    EXPECT_EQ(solvers::ProjectLeg.LegPropZ, projectBefore.LegPropZ);
    EXPECT_EQ(solvers::LegSize, 2);
}

// The motor view behind the dialog follows "XL": the prop centre lies the XL
// distance below the hinge, lower than with S, and the disc is drawn there
// in the selected colour.
TEST_F(DriveDimensionsDialogTest, XlRedrawsTheDiscLower)
{
    charts::InitColorTable();
    core::DrawingExtent = {799, 599};
    charts::LayoutChartPanes();
    const auto drawnAt = [](const solvers::Coord3& view, int element) {
        return chartstest::ColourNearViewPoint(view, static_cast<platform::Rgb>(charts::ElementColour(element)));
    };
    float zS = 0;
    DialogScript s;
    s.Click(1374)
        .Step([&](Dialog&) { zS = solvers::DriveEntry[0].PropCentre().Frame.z; })
        .Click(1376)
        .Step([&](Dialog&) {
            const auto& leg = solvers::DriveEntry[0];
            EXPECT_NEAR(leg.PropCentre().Frame.z, leg.Hinge().Frame.z - 0.7f, 1e-5);
            EXPECT_NEAR(zS - leg.PropCentre().Frame.z, 0.7 - 0.44, 1e-5);
            // Where the turned frame position of the new centre falls now.
            EXPECT_TRUE(drawnAt(charts::BuildViewRotations().ToView(leg.PropCentre().Frame), 21));
            EXPECT_EQ(solvers::DriveDisc[0].DiscArea, solvers::DriveDisc[0].ImmersedArea);   // the whole disc
        })
        .Click(1);
    Run(s, true);
    EXPECT_EQ(solvers::LegSize, 3);
}

}  // namespace
