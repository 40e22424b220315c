// The "Hull..." and "Motor..." pickers over their databases.
#include <cstdlib>
#include <ctime>
#include <string>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "db_fixture.h"
#include "dbcommands/picker_texts.h"
#include "dbcommands/select_hull_dialog.h"
#include "dbcommands/select_motor_dialog.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "solvers/drive_layout.h"
#include "solvers/environment.h"
#include "solvers/state.h"
#include "support/dialog_runs.h"
#include "support/sample_records.h"
#include "support/time_zone.h"

namespace {

using platform::DialogScript;
using records::HullRecord;
using records::MotorRecord;

using testsupport::TimeZone;

TEST(PickerTexts, StampShowsLocalTimeWithoutLeadingZeros)
{
    {
        TimeZone utc("UTC0");
        std::tm t{};
        t.tm_year = 104;
        t.tm_mon = 2;
        t.tm_mday = 5;
        t.tm_hour = 9;
        t.tm_min = 7;
        EXPECT_EQ(dbcommands::StampText(static_cast<std::int32_t>(timegm(&t))), "5.3.2004 9:7");
    }
    // Three hours east of Greenwich (POSIX writes the offset west-positive).
    TimeZone moscow("MSK-3");
    EXPECT_EQ(dbcommands::StampText(0), "1.1.1970 3:0");
}

// The stamp is the moment of the save: each desktop shows it in its own local
// time, daylight saving included, and the field's 32 bits count on past 2038.
TEST(PickerTexts, StampShowsTheMomentInTheDesktopsLocalTime)
{
    struct Case {
        const char* zone;
        std::int64_t moment;  // seconds since 1970-01-01 00:00 UTC
        const char* shown;
    };
    const Case cases[] = {
        {testsupport::kMoscow, 1781535600, "15.6.2026 18:0"},            // 15:00 UTC
        {testsupport::kMoscow, 1781559000, "16.6.2026 0:30"},            // 21:30 UTC: the next day in Moscow
        {testsupport::kNewYork, 1781535600, "15.6.2026 11:0"},           // summer: UTC-4
        {testsupport::kNewYork, 1765810800, "15.12.2025 10:0"},          // winter: UTC-5
        {testsupport::kNewYork, 1615705140, "14.3.2021 1:59"},           // a minute before the clocks go forward
        {testsupport::kNewYork, 1615705200, "14.3.2021 3:0"},            // the moment they do
        {testsupport::kKolkata, 0, "1.1.1970 5:30"},
        {testsupport::kUtc, 2147483647, "19.1.2038 3:14"},
        {testsupport::kUtc, 2147483648, "19.1.2038 3:14"},               // the first second a signed count wraps
        {testsupport::kMoscow, 4102444800, "1.1.2100 3:0"},
        {testsupport::kUtc, 4294967295, "7.2.2106 6:28"},                // the last the field can hold
    };
    for (const Case& c : cases) {
        TimeZone zone(c.zone);
        // The field keeps the count's low 32 bits.
        const auto stored = static_cast<std::int32_t>(static_cast<std::uint32_t>(c.moment));
        EXPECT_EQ(dbcommands::StampText(stored), c.shown) << c.zone << " " << c.moment;
    }
}

class HullPicker : public dbtest::DbFixture {
protected:
    std::shared_ptr<platform::DialogScriptRun> Run(const DialogScript& s, bool expectOk, int id = 159)
    {
        return testsupport::RunScriptedDialog(id, s, expectOk, [] { dbcommands::SelectHullDialog(); });
    }
};

TEST_F(HullPicker, ShowsTheHighlightedHullInEitherUnitsAndSelectLeavesItInTheBuffer)
{
    HullRecord a = testsupport::MakeHull(3, "Alpha");
    a.EmptyWeight = 190;
    a.Length = 4.57f;
    a.Material = 4;
    HullRecord b = testsupport::MakeHull(5, "Beta");
    b.RigidBottom = false;
    b.Material = 2;
    WriteHulls({b, a});
    records::CurrentHull = testsupport::MakeHull(9, "Project hull");

    DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(d.Int(1174, platform::DlgNumItems), 2);
         EXPECT_EQ(d.Text(1174, 1), "Alpha");   // sorted
         EXPECT_EQ(d.Text(1200), " ");
         EXPECT_TRUE(d.Logical(1150));
     })
        .Click(1151)   // no hull highlighted yet: nothing shown
        .Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1200), " "); })
        .Click(1150)
        .Pick(1174, "Alpha")
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Text(1181), "3");
            EXPECT_EQ(d.Text(1199), "rigid");
            EXPECT_EQ(d.Text(1263), "Plywood");
            EXPECT_EQ(d.Text(1200), "190.0");
            EXPECT_EQ(d.Text(1560), "kg");
            EXPECT_EQ(d.Text(1412), "4.57");
            EXPECT_EQ(d.Text(1559), "m");
        })
        .Click(1151)
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Text(1200), "418.5");
            EXPECT_EQ(d.Text(1560), "lb");
            EXPECT_EQ(d.Text(1412), "14.98");
            EXPECT_EQ(d.Text(1559), "ft");
        })
        .Pick(1174, "Beta")
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Text(1199), "inflatable");
            EXPECT_EQ(d.Text(1263), "");   // an inflatable hull has no material
            EXPECT_EQ(d.Text(1560), "lb"); // the units stay as switched
        })
        .Pick(1174, "Alpha")
        .Click(1);
    Run(s, true);
    EXPECT_EQ(records::HullBuffer.Key, 3);
    EXPECT_EQ(records::CurrentHull.Key, 9);   // a picker never takes the hull
}

TEST_F(HullPicker, RussianTextsAndUnits)
{
    core::SetLanguage(1);
    HullRecord a = testsupport::MakeHull(3, "Alpha");
    a.Material = 1;
    WriteHulls({a});
    DialogScript s;
    s.Pick(1174, "Alpha")
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Text(1199), "жёсткий");
            EXPECT_EQ(d.Text(1263), "Пластик");
            EXPECT_EQ(d.Text(1560), "кГ");
            EXPECT_EQ(d.Text(1559), "м");
        })
        .Click(1151)
        .Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1560), "lb"); })
        .Click(2);
    Run(s, false, 154);
}

TEST_F(HullPicker, AnEmptyDatabaseEndsOnlyWithCancel)
{
    WriteHulls({});
    DialogScript s;
    s.Click(1).Step([](platform::Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
    Run(s, false);
}

TEST_F(HullPicker, NamesAreToldApartByCaseAndTheFirstOfTwinsIsTaken)
{
    WriteHulls({testsupport::MakeHull(1, "Alpha"), testsupport::MakeHull(2, "ALPHA"),
                testsupport::MakeHull(3, "Alpha")});
    DialogScript s;
    s.Step([](platform::Dialog& d) { EXPECT_EQ(d.Int(1174, platform::DlgNumItems), 3); })
        .Pick(1174, "ALPHA")
        .Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1181), "2"); })
        .Pick(1174, "Alpha")
        .Click(1);
    Run(s, true);
    EXPECT_EQ(records::HullBuffer.Key, 1);
}

class MotorPicker : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        platform::CloseFrame();
        charts::ResetChartsState();
        charts::InitColorTable();
        platform::OpenChildWindow(core::MainUnit, "view");
        core::DrawingExtent = {799, 599};
        charts::LayoutChartPanes();
    }
    void TearDown() override
    {
        platform::CloseFrame();
        DbFixture::TearDown();
    }
    static MotorRecord Motor(int key, const std::string& name, float power, float legZ)
    {
        MotorRecord m = testsupport::MakeMotor(key, name, 3);
        m.MaxPower = power;
        m.RatedRpm = 5500;
        m.Leg.LegPropZ = {legZ, legZ + 0.12f, legZ + 0.25f};
        m.Leg.HingePropX = 0.3f;
        m.Leg.PlateArea = 0.03f;
        m.Leg.PlateL = 0.2f;
        m.Leg.PlateH = 0.12f;
        return m;
    }
    std::shared_ptr<platform::DialogScriptRun> Run(const DialogScript& s, bool expectOk)
    {
        return testsupport::RunScriptedDialog(160, s, expectOk, [] { dbcommands::SelectMotorDialog(); });
    }
    // A project layout of two drives that the picker must give back.
    static void TwoDriveLayout()
    {
        solvers::ResizeDriveArrays(2);
        solvers::DriveEntry[0].Hinge().Frame = {0.1f, 0.4f, -0.2f};
        solvers::DriveEntry[1].Hinge().Frame = {0.1f, -0.4f, -0.2f};
        solvers::DriveDisc[1].ImmersedPointCount = 40;
        solvers::ProjectLeg.LegPropZ = {0.9f, 0.9f, 0.9f};
        solvers::LegSize = 2;
        solvers::SolverState.ShaftAngle = 3;
    }
};

TEST_F(MotorPicker, ShowsTheMotorAndItsPreviewDiscHasTheTypicalDiameter)
{
    WriteMotors({Motor(4, "Outboard 150", 150, 0.45f)});
    DialogScript s;
    s.Pick(1174, "Outboard 150").Step([](platform::Dialog& d) {
        EXPECT_EQ(d.Text(1181), "4");
        EXPECT_EQ(d.Text(1201), "150.0 hp");
        EXPECT_EQ(d.Text(1202), "5500. rpm");
        EXPECT_EQ(d.Text(1182), "0.50");
        // The preview disc: rims 36 (bottom) and 72 (top) one typical
        // diameter apart, the leg untrimmed and the hinge at the origin.
        ASSERT_EQ(solvers::DriveDisc.size(), 1u);
        const auto& disc = solvers::DriveDisc[0];
        EXPECT_NEAR(disc.Rim(72).Frame.z - disc.Rim(36).Frame.z, 0.3615, 0.0005);
        EXPECT_EQ(solvers::DriveEntry[0].Hinge().Frame.z, 0.0f);
        EXPECT_NEAR(solvers::DriveEntry[0].PropCentre().Frame.z, -0.45, 1e-6);
        EXPECT_EQ(solvers::LegSize, 1);
    });
    s.Click(1);
    Run(s, true);
    EXPECT_EQ(records::MotorBuffer.Key, 4);
    EXPECT_NEAR(solvers::TypicalPropDiameter(150), 0.3615, 0.0001);
}

TEST_F(MotorPicker, CancelGivesBackTheMotorTheLayoutAndDropsTheTemporaryProp)
{
    WriteMotors({Motor(4, "Short", 90, 0.4f), Motor(6, "Long", 200, 0.6f)});
    records::CurrentMotor = testsupport::MakeMotor(1, "Project motor");
    TwoDriveLayout();
    solvers::CalcOptions.DriveCount = 3;   // arrays of two: the preview resizes all three
    const auto entries = solvers::DriveEntry;
    solvers::CalcOptions.DriveCount = 2;
    DialogScript s;
    s.Pick(1174, "Short")
        .Step([](platform::Dialog&) {
            EXPECT_EQ(records::CurrentMotor.Key, 4);
            EXPECT_EQ(records::PropCount, 1);   // the temporary prop
            EXPECT_EQ(solvers::DriveEntry.size(), 2u);
            EXPECT_EQ(solvers::ImmersedDiscPolygon.size(), 2u);
            EXPECT_EQ(solvers::SolverState.ShaftAngle, 3.0f);   // put back after the drawing
        })
        .Pick(1174, "Long")
        .Click(2);
    Run(s, false);
    EXPECT_EQ(records::CurrentMotor.Key, 1);
    EXPECT_EQ(records::PropCount, 0);
    EXPECT_TRUE(records::ProjectProps.empty());
    EXPECT_EQ(solvers::CalcOptions.DriveCount, 2);
    ASSERT_EQ(solvers::DriveEntry.size(), 2u);
    EXPECT_EQ(solvers::DriveDisc.size(), 2u);
    EXPECT_EQ(solvers::ImmersedDiscPolygon.size(), 2u);
    EXPECT_EQ(solvers::DriveEntry[1].Hinge().Frame.y, -0.4f);
    EXPECT_EQ(solvers::DriveDisc[1].ImmersedPointCount, 40);
    EXPECT_EQ(solvers::ProjectLeg.LegPropZ[0], 0.9f);
    EXPECT_EQ(solvers::LegSize, 2);
    EXPECT_EQ(solvers::SolverState.ShaftAngle, 3.0f);
}

TEST_F(MotorPicker, ThePreviewResizesEveryPerDriveArray)
{
    WriteMotors({Motor(4, "Short", 90, 0.4f)});
    solvers::ResizeDriveArrays(1);
    solvers::CalcOptions.DriveCount = 3;   // a count the arrays do not follow
    DialogScript s;
    s.Pick(1174, "Short").Step([](platform::Dialog&) {
        EXPECT_EQ(solvers::DriveEntry.size(), 3u);
        EXPECT_EQ(solvers::DriveDisc.size(), 3u);
        EXPECT_EQ(solvers::ImmersedDiscPolygon.size(), 3u);
    });
    s.Click(2);
    Run(s, false);
}

// How far below the hinge mark the preview draws the prop disc: rows from
// the lowest pixel of the hinge's colour to the highest of the selected
// drive's colour.  With a direct drive (no plate, no strut) that colour below
// the hinge is the disc and the thrust arrow at its centre, so the first row
// is the top of the disc.
int DiscGapBelowHinge()
{
    const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
    const auto disc = static_cast<platform::Rgb>(charts::ElementColour(21));
    const auto hinge = static_cast<platform::Rgb>(charts::ElementColour(17));
    int hingeBottom = -1;
    int discTop = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const platform::Rgb c = image.At(x, y);
            if (c == hinge) hingeBottom = y;
            if (c == disc && discTop < 0) discTop = y;
        }
    EXPECT_GE(hingeBottom, 0);
    EXPECT_GE(discTop, 0);
    return discTop - hingeBottom;
}

TEST_F(MotorPicker, TheDiscOfALongerLeggedMotorIsDrawnLower)
{
    MotorRecord shortLeg = Motor(4, "Short", 100, 0.35f);
    MotorRecord longLeg = Motor(6, "Long", 100, 0.7f);
    shortLeg.Transmission = longLeg.Transmission = 1;
    WriteMotors({shortLeg, longLeg});
    int shortGap = 0;
    int longGap = 0;
    DialogScript s;
    s.Pick(1174, "Short")
        .Step([&](platform::Dialog&) { shortGap = DiscGapBelowHinge(); })
        .Pick(1174, "Long")
        .Step([&](platform::Dialog&) { longGap = DiscGapBelowHinge(); })
        .Click(2);
    Run(s, false);
    EXPECT_GT(shortGap, 0);
    EXPECT_GT(longGap, shortGap + 20) << shortGap << " " << longGap;
}

}  // namespace

namespace {

// US units use the program's factors, 0.454 kg per lb and 0.305 m per ft
// (not the exact 0.45359 and 0.3048): 640 kg and 5.30 m show 1409.7 lb and
// 17.38 ft, as 190 kg and 4.57 m show 418.5 lb and 14.98 ft.
TEST_F(HullPicker, UsUnitsUseTheProgramsRoundFactors)
{
    struct Case {
        float kg, metres;
        const char* lb;
        const char* ft;
    };
    const Case cases[] = {{190, 4.57f, "418.5", "14.98"}, {640, 5.30f, "1409.7", "17.38"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lb);
        HullRecord h = testsupport::MakeHull(1, "Alpha");
        h.EmptyWeight = c.kg;
        h.Length = c.metres;
        WriteHulls({h});
        DialogScript s;
        s.Pick(1174, "Alpha")
            .Click(1151)
            .Step([&](platform::Dialog& d) {
                EXPECT_EQ(d.Text(1200), c.lb);
                EXPECT_EQ(d.Text(1412), c.ft);
            })
            .Click(2);
        Run(s, false);
    }
}

}  // namespace
