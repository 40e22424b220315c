// The Drives dialog driven by scripts on the demo runabout: the layout it
// opens with, adding and removing drives, Apply field by field, the spins,
// the OK checks, Cancel, and one press on the real spin arrows.
#include "editors/drives_dialog.h"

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
#include "core/help.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/help_viewer.h"
#include "solvers/run_fixture.h"
#include "support/dialog_runs.h"
#include "support/message_boxes.h"

namespace {

using platform::Dialog;
using platform::DialogScript;

constexpr double kD = 0.3302;   // diameter of the demo's first prop, m

double HingeX(int j) { return solvers::DriveEntry[static_cast<std::size_t>(j - 1)].Hinge().Frame.x; }
double HingeY(int j) { return solvers::DriveEntry[static_cast<std::size_t>(j - 1)].Hinge().Frame.y; }
double HingeZ(int j) { return solvers::DriveEntry[static_cast<std::size_t>(j - 1)].Hinge().Frame.z; }

class DrivesDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1, 2});
        core::Language = 2;
        platform::ClearDialogScripts();
        platform::OpenChildWindow(core::MainUnit, "drives");
        platform::SetHelpViewerHook([this](const std::string& address) { helpAddresses.push_back(address); });
    }
    void TearDown() override
    {
        platform::SetHelpViewerHook(nullptr);
        platform::SetDialogShownHook({});
        platform::ClearDialogScripts();
        platform::CloseFrame();
    }
    // Runs the dialog with a script; OkFlag is set the other way first to
    // show that the dialog itself decides.
    std::shared_ptr<platform::DialogScriptRun> Run(const DialogScript& script, bool expectOk, int id = 223)
    {
        return testsupport::RunScriptedDialog(id, script, expectOk, [] { editors::DrivesDialog(); });
    }
    // Three drives on the centre line and at -700 and +700 mm.
    static void ThreeDrives()
    {
        solvers::ResizeDriveArrays(3);
        for (int j = 1; j <= 3; ++j)
            solvers::DriveEntry[static_cast<std::size_t>(j - 1)].Hinge().Frame = {-0.072f, 0.0f, 0.339f};
        solvers::DriveEntry[1].Hinge().Frame.y = -0.7f;
        solvers::DriveEntry[2].Hinge().Frame.y = 0.7f;
        solvers::BuildDriveGeometry(records::CurrentMotor.Leg);
    }
    testsupport::MessageBoxRecorder boxes;
    std::vector<std::string> helpAddresses;
};

TEST_F(DrivesDialogTest, NewProjectOpensWithOneDriveOnTheCentreLine)
{
    solvers::ResizeDriveArrays(0);
    DialogScript s;
    s.Step([](Dialog& d) {
         EXPECT_EQ(d.Title(), "Drives");
         EXPECT_EQ(d.Int(1417, platform::DlgNumItems), 1);
         EXPECT_EQ(d.Text(1417, 1), "1");
         EXPECT_EQ(d.Text(1463), "1");
         EXPECT_EQ(d.Text(1361), "0");
         EXPECT_FALSE(d.Enabled(1361));
         EXPECT_FALSE(d.Enabled(1259));   // the only drive stays
         EXPECT_FALSE(d.Enabled(1));      // until the first Apply
         // The prop centre 0.7 D below the keel: hinge z = leg Z (L) - 0.7 D.
         EXPECT_EQ(d.Text(1362), std::to_string(std::lround((0.57 - 0.7 * kD) * 1000)));
         EXPECT_EQ(d.Text(1420), "570");
         EXPECT_EQ(d.Text(1337), "270");
         EXPECT_EQ(d.Text(1366), "300");
         EXPECT_EQ(d.Text(1334), "3.5");
         EXPECT_TRUE(d.Logical(1375));
     })
        .Click(1011)
        .Click(1);   // one drive: the pair check passes
    Run(s, true);
    EXPECT_EQ(solvers::CalcOptions.DriveCount, 1);
    EXPECT_EQ(HingeY(1), 0.0);
    EXPECT_FALSE(core::ProjectSaved);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(DrivesDialogTest, TwoAddsSpaceTheDrivesAndCancelTakesThemBack)
{
    const auto before = solvers::DriveEntry;
    DialogScript s;
    s.Click(1258)
        .Click(1258)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1463), "3");
            EXPECT_EQ(d.Int(1417, platform::DlgNumItems), 3);
            EXPECT_EQ(d.Int(1417), 3);   // the new drive is selected
            EXPECT_TRUE(d.Enabled(1361));
            EXPECT_EQ(d.Text(1361), std::to_string(std::lround(2 * kD * 1000)));
            EXPECT_EQ(solvers::SelectedDrive, 3);
            EXPECT_NEAR(HingeY(1), 0, 1e-6);
            EXPECT_NEAR(HingeY(2), -2 * kD, 1e-6);
            EXPECT_NEAR(HingeY(3), 2 * kD, 1e-6);
        })
        .Click(1376)   // a leg size chosen meanwhile stays after Cancel
        .Click(2);
    Run(s, false);
    EXPECT_EQ(solvers::CalcOptions.DriveCount, 1);
    EXPECT_EQ(solvers::DriveDisc.size(), 1u);
    EXPECT_EQ(solvers::ImmersedDiscPolygon.size(), 1u);
    EXPECT_EQ(HingeX(1), before[0].Hinge().Frame.x);
    EXPECT_EQ(HingeZ(1), before[0].Hinge().Frame.z);
    EXPECT_EQ(solvers::LegSize, 3);
    // Drive 3 was selected last; the view may only be drawn with drive 1 now.
    EXPECT_EQ(solvers::SelectedDrive, 1);
}

TEST_F(DrivesDialogTest, MinusKeepsTheLastDriveAndPlusStopsAt127)
{
    DialogScript one;
    one.Click(1258)
        .Click(1259)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1463), "1");
            EXPECT_FALSE(d.Enabled(1259));
            EXPECT_FALSE(d.Enabled(1361));
        })
        .Click(2);
    Run(one, false);
    EXPECT_EQ(solvers::CalcOptions.DriveCount, 1);

    solvers::ResizeDriveArrays(127);
    solvers::BuildDriveGeometry(records::CurrentMotor.Leg);
    DialogScript full;
    full.Step([](Dialog& d) {
            EXPECT_FALSE(d.Enabled(1258));
            EXPECT_TRUE(d.Enabled(1259));
        })
        .Click(1259)
        .Step([](Dialog& d) { EXPECT_TRUE(d.Enabled(1258)); })
        .Click(1258)
        .Step([](Dialog& d) { EXPECT_EQ(d.Text(1463), "127"); })
        .Click(2);
    Run(full, false);
    EXPECT_EQ(solvers::CalcOptions.DriveCount, 127);
}

TEST_F(DrivesDialogTest, ApplyingAYToOneDriveOfThreeLeavesItWithoutAPartner)
{
    ThreeDrives();
    DialogScript s;
    s.Set(1361, "100").Click(1011).Click(1).Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
    Run(s, false);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The prop # 1 has no symmetrical pair");
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
    EXPECT_EQ(boxes.boxes[0].icon, platform::MsgIcon::Stop);

    // A drive of a pair takes its partner along.
    DialogScript pair;
    pair.Select(1417, 3).Set(1361, "800").Set(1362, "300").Click(1011).Click(1);
    Run(pair, true);
    EXPECT_NEAR(HingeY(3), 0.8, 1e-6);
    EXPECT_NEAR(HingeY(2), -0.8, 1e-6);
    EXPECT_NEAR(HingeZ(2), 0.3, 1e-6);
}

// Apply reads the fields in order: one that is not a whole number stops it
// with a message naming that field, the fields before it already taken.
// (The digits-only fields refuse letters; a seventh digit is refused too,
// never cut off.)
TEST_F(DrivesDialogTest, ApplyStopsAtAFieldThatIsNotAWholeNumber)
{
    struct Case {
        int field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {1337, "1234567", "The number in the field \"Hinge to prop distance X, mm\" is too long: six characters at most"},
        {1420, "12.5", "The field \"Hinge to prop distance Z, mm\" must hold a whole number"},
        {1360, "1 0x", "The field \"Hinge coordinates X, mm\" must hold a whole number"},
        {1362, "1234567", "The number in the field \"Hinge coordinates Z, mm\" is too long: six characters at most"},
        {1366, "99999999999999", "The number in the field \"Plate area, sq.cm\" is too long: six characters at most"},
        {1360, "-", "The field \"Hinge coordinates X, mm\" must hold a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        runfixture::SetUpDemoProject({1, 2});
        core::Language = 2;
        boxes.boxes.clear();
        DialogScript s;
        s.Step([](Dialog& d) { d.SetLogical(1376, true); })   // XL, unnoticed until Apply
            .Set(1337, c.field == 1337 ? c.text : "300")
            .Set(c.field, c.text)
            .Click(1011)
            .Step([](Dialog& d) { EXPECT_FALSE(d.Enabled(1)); })
            .Click(2);
        Run(s, false);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, c.message);
        EXPECT_EQ(boxes.boxes[0].caption, "Error");
        EXPECT_EQ(solvers::LegSize, 3);   // read before any field
    }
    // "12.5" in the Z: the X before it is in force (until Cancel restores the
    // leg), the Z is not.
    runfixture::SetUpDemoProject({1, 2});
    core::Language = 2;
    DialogScript z;
    z.Step([](Dialog& d) { d.SetLogical(1376, true); })
        .Set(1337, "300")
        .Set(1420, "12.5")
        .Set(1360, "-50")
        .Click(1011)
        .Step([](Dialog&) {
            EXPECT_EQ(solvers::LegSize, 3);
            EXPECT_FLOAT_EQ(solvers::ProjectLeg.HingePropX, 0.3f);
            EXPECT_FLOAT_EQ(solvers::ProjectLeg.LegPropZ[2], 0.7f);
            EXPECT_FLOAT_EQ(static_cast<float>(HingeX(1)), -0.072f);
        })
        .Click(2);
    Run(z, false);

    // The message in Russian.
    core::Language = 1;
    boxes.boxes.clear();
    DialogScript ru;
    ru.Set(1362, "x").Click(1011).Set(1362, "1234567").Click(1011).Click(2);
    Run(ru, false, 224);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Поле \"Координаты шарнира Z, мм\" должно содержать целое число");
    EXPECT_EQ(boxes.boxes[0].caption, "Ошибка");
    EXPECT_EQ(boxes.boxes[1].text,
              "Число в поле \"Координаты шарнира Z, мм\" слишком длинное: не больше шести знаков");
}

// A hinge off the boat is refused with the field's range (x within a hull
// length of the transom, y and z within a beam of the keel line; the demo
// hull is 4.5 m long and 1.92 m wide), Apply ends there and the drive stays
// where it was; the values at the limits pass.
TEST_F(DrivesDialogTest, HingeOffTheBoatIsRefusedWithTheFieldsRange)
{
    struct Case {
        int field;
        const char* text;
        const char* message;   // "" when the value passes
    };
    const Case cases[] = {
        {1360, "999999", "Hinge coordinates X, mm: the value must lie between -4500 and 4500"},
        {1360, "-4501", "Hinge coordinates X, mm: the value must lie between -4500 and 4500"},
        {1360, "-4500", ""},
        {1361, "1921", "Hinge coordinates Y, mm: the value must lie between -1920 and 1920"},
        {1361, "-1920", ""},
        {1362, "-5000", "Hinge coordinates Z, mm: the value must lie between -1920 and 1920"},
        {1362, "1920", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.text);
        runfixture::SetUpDemoProject({1, 2});
        ThreeDrives();   // so that the y field is open
        core::Language = 2;
        boxes.boxes.clear();
        const solvers::Coord3 before = solvers::DriveEntry[1].Hinge().Frame;
        DialogScript s;
        s.Select(1417, 2).Set(c.field, c.text).Click(1011);
        s.Click(2);
        const auto run = Run(s, false);
        const bool refused = *c.message != '\0';
        EXPECT_EQ(run->Enabled(1), !refused);
        if (refused) {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, c.message);
            EXPECT_EQ(boxes.boxes[0].caption, "Error");
            EXPECT_EQ(solvers::DriveEntry[1].Hinge().Frame.x, before.x);
            EXPECT_EQ(solvers::DriveEntry[1].Hinge().Frame.z, before.z);
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
        }
    }
    // In Russian.
    runfixture::SetUpDemoProject({1, 2});
    core::Language = 1;
    boxes.boxes.clear();
    DialogScript ru;
    ru.Set(1360, "999999").Click(1011).Click(2);
    Run(ru, false, 224);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Координаты шарнира X, мм: значение должно быть от -4500 до 4500");
    EXPECT_EQ(boxes.boxes[0].caption, "Ошибка");
}

TEST_F(DrivesDialogTest, AngleIsLimitedTo45DegreesEitherWay)
{
    const struct {
        const char* typed;
        const char* shown;
        float stored;
    } cases[] = {{"50", "45.0", 45.0f}, {"-60", "-45.0", -45.0f}, {"2,5", "2,5", 2.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.boxes.clear();
        // Tilted 45 degrees up about its hinge, the demo's leg lifts its
        // prop clear of the water, which OK refuses.
        const bool outOfWater = c.stored < -40.0f;
        DialogScript s;
        s.Set(1334, c.typed).Click(1011).Step([&](Dialog& d) {
            EXPECT_EQ(d.Text(1334), c.shown);
            EXPECT_FLOAT_EQ(solvers::SolverState.ShaftAngle, c.stored);
        });
        s.Click(1);
        if (outOfWater)
            s.Click(2);
        Run(s, !outOfWater);
        if (outOfWater) {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, "The propeller must be fully submerged");
        } else {
            EXPECT_FLOAT_EQ(solvers::SolverState.ShaftAngle, c.stored);
        }
    }
}

TEST_F(DrivesDialogTest, SpinsStepTheHingeAndTheAngleAndThePlateHeightFollowsUntrimmed)
{
    // A press steps the hinge by 1 % of the disc's height; the mirror partner
    // follows.  With the leg trimmed the plate has no height to show until
    // Find measures it untrimmed.
    solvers::AddDrive(1);
    solvers::BuildDriveGeometry(records::CurrentMotor.Leg);
    const auto& disc = solvers::DriveDisc[0];
    const double step = (disc.Rim(72).Frame.z - disc.Rim(36).Frame.z) / 100.0;
    ASSERT_GT(step, 0.002);
    const double z0 = HingeZ(1);
    DialogScript s;
    s.Move(1343, 1)
        .Step([&](Dialog& d) {
            EXPECT_NEAR(HingeZ(1), z0 + step, 1e-6);
            EXPECT_NEAR(HingeZ(2), z0 + step, 1e-6);
            EXPECT_EQ(d.Text(1362), std::to_string(std::lround((z0 + step) * 1000)));
            EXPECT_EQ(d.Text(1367), "N/A");   // the demo's leg is trimmed 3.5 deg
        })
        .Move(1343, 0)
        .Move(1343, 0)
        .Step([&](Dialog&) { EXPECT_NEAR(HingeZ(1), z0 - step, 1e-6); })
        .Click(3)
        .Step([&](Dialog& d) {
            EXPECT_EQ(d.Text(1367), std::to_string(std::lround(solvers::PlateZ * 1000)));
            EXPECT_NE(solvers::PlateZ, 0.0f);
        })
        .Move(1342, 0)
        .Move(1342, 0)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1334), "3.3");
            EXPECT_NEAR(solvers::SolverState.ShaftAngle, 3.3, 1e-5);
        })
        .Click(2);
    Run(s, false);
    EXPECT_FLOAT_EQ(solvers::SolverState.ShaftAngle, 3.5f);
    EXPECT_NEAR(HingeZ(1), z0, 1e-7);

    // Untrimmed, a spin press shows the plate height at once.
    solvers::SolverState.ShaftAngle = 0;
    DialogScript flat;
    flat.Move(1343, 1)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1367), std::to_string(std::lround(solvers::PlateHeight() * 1000)));
        })
        .Click(2);
    Run(flat, false);
}

// OK's submersion check: a prop half out of the water is refused; a surface
// prop, no prop at all and a disc of no area skip the check.
TEST_F(DrivesDialogTest, SubmersionCheckIsSkippedWhereThereIsNothingToMeasure)
{
    enum Setup { Submerged, HalfOut, SurfaceProp, NoProp, NoDiscArea };
    const struct {
        Setup setup;
        bool accepted;
    } cases[] = {{Submerged, true}, {HalfOut, false}, {SurfaceProp, true}, {NoProp, true}, {NoDiscArea, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.setup));
        runfixture::SetUpDemoProject({1, 2});
        core::Language = 2;
        boxes.boxes.clear();
        if (c.setup == SurfaceProp)
            records::ProjectProps[0].SurfacePiercing = true;
        if (c.setup == NoProp) {
            records::ProjectProps.clear();
            records::PropCount = 0;
        }
        DialogScript s;
        s.Click(1011).Step([&](Dialog&) {
            auto& disc = solvers::DriveDisc[0];
            disc.DiscArea = c.setup == NoDiscArea ? 0.0f : 0.08f;
            disc.ImmersedArea = c.setup == Submerged ? 0.08f : 0.04f;
        });
        s.Click(1);
        if (!c.accepted)
            s.Click(2);
        Run(s, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(boxes.boxes.empty());
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, "The propeller must be fully submerged");
        }
    }
}

// A prop hung above the hinge (a negative hinge-to-prop Z, taken without a
// plate) lies wholly above the water behind the transom: OK refuses it as
// not submerged, where the Z can be lowered again.
TEST_F(DrivesDialogTest, APropRaisedOutOfTheWaterIsRefusedAtOk)
{
    for (const char* z : {"-2000", "2000"}) {
        SCOPED_TRACE(z);
        runfixture::SetUpDemoProject({1, 2});
        core::Language = 2;
        boxes.boxes.clear();
        const bool raised = z[0] == '-';
        DialogScript s;
        s.Set(1366, "0").Set(1420, z).Click(1011).Step([raised](Dialog&) {
            const solvers::DriveDiscRecord& disc = solvers::DriveDisc[0];
            EXPECT_EQ(disc.ImmersedArea, raised ? 0.0f : disc.DiscArea);
        });
        s.Click(1);
        if (raised)
            s.Click(2);
        Run(s, !raised);
        if (raised) {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, "The propeller must be fully submerged");
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
        }
    }
}

TEST_F(DrivesDialogTest, LegDefaultsRightAfterApplyGiveTheAppliedValues)
{
    DialogScript s;
    s.Set(1337, "310")
        .Set(1420, "600")
        .Set(1366, "250")
        .Click(1011)
        .Set(1337, "1")
        .Set(1420, "2")
        .Set(1366, "3")
        .Click(1123)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1337), "310");
            EXPECT_EQ(d.Text(1420), "600");
            EXPECT_EQ(d.Text(1366), "250");
        })
        .Click(1);
    Run(s, true);
    EXPECT_FLOAT_EQ(records::CurrentMotor.Leg.HingePropX, 0.31f);
    EXPECT_FLOAT_EQ(records::CurrentMotor.Leg.LegPropZ[1], 0.6f);
    EXPECT_FLOAT_EQ(records::CurrentMotor.Leg.PlateArea, 0.025f);
}

TEST_F(DrivesDialogTest, DefaultHingeOfAnInboardUsesTheProjectMotor)
{
    records::CurrentMotor.Transmission = 1;
    records::MotorBuffer.Transmission = 3;   // another motor read by a picker
    DialogScript s;
    s.Step([](Dialog& d) { EXPECT_FALSE(d.Enabled(1374)); })   // leg sizes only for stern drives
        .Click(1124)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1360), std::to_string(std::lround((0.27 + kD) * 1000)));
            EXPECT_EQ(d.Text(1362), std::to_string(std::lround(-0.7 * kD * 1000)));
        })
        .Click(2);
    Run(s, false);
}

TEST_F(DrivesDialogTest, HelpOpensTheTopicInRussianToo)
{
    core::Language = 1;
    DialogScript s;
    s.Step([](Dialog& d) { EXPECT_EQ(d.Title(), "Привод движителя"); }).Click(1121).Click(2);
    Run(s, false, 224);
    EXPECT_EQ(core::HelpTopic, "/Dialog/drives.htm");
    EXPECT_EQ(helpAddresses.size(), 1u);
}

// The real arrows: a down-press on the hinge spin at position 0 (the end of
// its range) still reaches the handler and lowers the hinge.
TEST_F(DrivesDialogTest, RealSpinPressAtTheBottomOfItsRangeLowersTheHinge)
{
    std::string before, after;
    platform::SetDialogShownHook([&](Dialog& d) {
        before = d.Text(1362);
        EXPECT_EQ(d.Int(1343), 0);
        EXPECT_TRUE(platform::SimulateSpin(d, 1343, -1));
        after = d.Text(1362);
        platform::SimulateClick(d, 2);
        if (d.IsRunning())
            d.Exit(-99);
    });
    editors::DrivesDialog();
    EXPECT_FALSE(core::OkFlag);
    ASSERT_FALSE(before.empty());
    EXPECT_LT(std::stol(after), std::stol(before));
}

// The picture behind the dialog follows "+": both discs are drawn, the
// new (selected) one in "Selected thrust vector", the first in "Thrust
// vector", at the bottoms of the rims, which mirror each other about the
// centre line.
TEST_F(DrivesDialogTest, PlusDrawsTheNewDiscMirroredInTheBoatView)
{
    charts::InitColorTable();
    core::DrawingExtent = {799, 599};
    charts::LayoutChartPanes();
    const auto near = [](const solvers::Coord3& view, int element) {
        return chartstest::ColourNearViewPoint(view, static_cast<platform::Rgb>(charts::ElementColour(element)));
    };
    DialogScript s;
    s.Click(1258)
        .Step([&](Dialog&) {
            const auto& first = solvers::DriveDisc[0].Rim(36);
            const auto& second = solvers::DriveDisc[1].Rim(36);
            EXPECT_NEAR(first.Frame.y, -second.Frame.y, 1e-5);
            EXPECT_NEAR(first.Frame.z, second.Frame.z, 1e-5);
            EXPECT_GT(std::fabs(first.Frame.y), 0.1f);
            EXPECT_TRUE(near(first.View, 18));
            EXPECT_TRUE(near(second.View, 21));
        })
        .Click(2);
    Run(s, false);
}

}  // namespace

namespace {

// Enter on the real window, pressed where the focus opens, accepts the typed
// values (Apply, the default button) and never adds or removes a drive; in
// both languages.
TEST_F(DrivesDialogTest, EnterWhereTheFocusOpensAppliesAndKeepsTheDriveCount)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::Language = language;
        const int before = solvers::CalcOptions.DriveCount;
        int focused = -1;
        bool okAfterEnter = false;
        std::string shownCount;
        platform::SetDialogShownHook([&](Dialog& d) {
            focused = platform::FocusedControl(d);
            EXPECT_TRUE(platform::SimulateKeys(d, focused, "\r"));
            okAfterEnter = d.Enabled(1);
            shownCount = d.Text(1463);
            platform::SimulateClick(d, 2);
            if (d.IsRunning())
                d.Exit(-99);
        });
        editors::DrivesDialog();
        platform::SetDialogShownHook({});
        EXPECT_NE(focused, 1258);
        EXPECT_NE(focused, 1259);
        EXPECT_GT(focused, 0);
        EXPECT_TRUE(okAfterEnter);   // Apply ran
        EXPECT_EQ(shownCount, std::to_string(before));
        EXPECT_EQ(solvers::CalcOptions.DriveCount, before);
    }
}

}  // namespace
