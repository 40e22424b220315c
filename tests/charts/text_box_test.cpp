/*
 * Checks the text box of a chart: which lines each chart kind gives, in which language and speed
 * unit, and where the text lands on the canvas. The fixture fills the global tables, records and
 * indices with one worked calculation; a test then changes a part of it, sets the chart kind and
 * draws. A draw that goes ahead leaves its lines in one array per language with a shared count,
 * and the box as the current viewport, and the tests read these back. When something the kind
 * needs is absent, the draw must leave that state as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "charts/text_box.h"
#include "core/state.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "records/state.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace {

class TextBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        core::ResetCoreState();
        charts::ResetChartsState();
        charts::InitColorTable();
        records::ResetRecordsState();
        solvers::ResetSolversState();
        solvers::ResetResultTables();
        platform::OpenChildWindow(core::MainUnit, "chart");
        core::DrawingExtent = {799, 599};
        platform::SetBackgroundColour(kPage);
        platform::ClearWindow();
        // The expected texts show language 2 as English and 1 as Russian; speed unit 1 prints as
        // KmPH.
        core::SetLanguage(2);
        core::SpeedUnits = 1;

        // Payload 1 of 2 and the only propeller.
        solvers::CalcOptions.PayloadCount = 2;
        // The mean of the two, (100 + 300) / 2 = 200, enters the payload centre of gravity. The
        // payload line shows 1200 from the list below instead.
        solvers::CalcOptions.PayloadMin = 100;
        solvers::CalcOptions.PayloadMax = 300;
        solvers::CalcOptions.DriveCount = 1;
        solvers::CalcOptions.DragModel = 2;
        solvers::SolverState.PayloadIndex = 1;
        solvers::PropIndex = 1;
        records::ProjectProps.resize(1);
        records::PropCount = 1;
        solvers::PayloadList = {{1200.0f, 2500.0f}, {1400.0f, 2700.0f}};

        // The flow-model point: speed point 2.
        solvers::ResistanceTable.Allocate(3, 2, 1);
        solvers::SolverState.SpeedIndex = 2;
        solvers::PointRecord& p = solvers::ResistanceTable(2, 1, 1);
        p.WettedArea = 3.456f;
        // In metres per second: 10 x 3.6 = 36.0 KmPH in the text. The working point below holds
        // its speed in km/h already.
        p.Speed = 10.0f;
        p.Trim = 4.5f;
        // A limit far above the trim keeps the porpoising line away until a test lowers it.
        p.PorpoisingTrim = 1.0e8f;
        p.CgX = 2.345f;
        p.ResultantPoint = {1.9f, 0.0f, 0.12f};
        solvers::WaterPlane.Corner[0].Placed.z = 0.42f;
        solvers::SolverState.Vcg = 0.6f;
        solvers::SolverState.ShaftAngle = 3.0f;
        solvers::DriveEntry.resize(1);
        solvers::DriveDisc.resize(1);
        solvers::DriveEntry[0].Hinge().Frame = {-0.1f, 0.0f, 0.35f};
        solvers::DriveEntry[0].MotorPoint().Frame = {-0.5f, 0.0f, 0.5f};
        solvers::ProjectLeg.LegPropZ = {0.4f, 0.5f, 0.6f};
        // Picks the second of the three heights, counted from 1, so the hinge-shaft line reads
        // 0.500 m.
        solvers::LegSize = 2;
        solvers::ProjectLeg.HingePropX = 0.45f;
        // Square metres, shown as 0.0125 x 10000 = 125 cm2.
        solvers::ProjectLeg.PlateArea = 0.0125f;

        // The working point and acceleration run of (1, 1).
        solvers::WorkingPointRecord.Allocate(2, 1, solvers::NewWorkingPointRecord());
        solvers::AccelRecord.Allocate(2, 1);
        solvers::PointRecord& w = solvers::WorkingPointRecord(1, 1);
        w.SpeedKmh = 50.0f;
        w.Rpm = 5200.0f;
        w.Thrust = 310.5f;
        w.AvailablePower = 150.0f;
        w.Trim = 4.0f;
        w.PorpoisingTrim = 5.0f;
        // Shown as the shaft angle by kinds 5 and 6, while kinds 1 and 2 show the 3.0 of the
        // solver state; the two differ so that a mix-up is seen.
        w.ShaftAngle = 2.5f;
        solvers::AccelerationRecord& a = solvers::AccelRecord(1, 1);
        a.TimeToMax = 12.3f;
        a.TimeToPlane = 4.5f;
        a.PlaningSpeed = 5.0f;
        // The peaks sit in the middle so that taking the last sample would fail: 4.905 / 9.81 =
        // 0.50 g, and 6.5 for the trim. The distance 250.25 prints as 250.3, the half rounded up.
        a.Acceleration = {0.0f, 4.905f, 2.0f};
        a.Distance = {0.0f, 100.5f, 250.25f};
        a.Trim = {0.0f, 6.5f, 4.0f};

        // Payload centre of gravity: ((200 + 800 + 150) x 2.0 - 800 x 2.2 -
        // 150 x (-0.5)) / 200 / 6 = 0.5125.
        solvers::SolverState.Xg = 2.0f;
        records::CurrentHull.EmptyWeight = 800.0f;
        records::CurrentHull.Lcg = 2.2f;
        records::CurrentHull.Length = 6.0f;
        records::CurrentMotor.Weight = 150.0f;
    }
    void TearDown() override
    {
        platform::CloseFrame();
        core::ResetCoreState();
        charts::ResetChartsState();
        records::ResetRecordsState();
        solvers::ResetSolversState();
        solvers::ResetResultTables();
    }
    // Lines count from 1, so entry 0 is not read. The count is that of the last completed draw.
    static std::vector<std::string> Lines(int language)
    {
        std::vector<std::string> lines;
        for (int i = 1; i <= charts::TextBoxLineCount; ++i)
            lines.push_back(charts::TextBoxLines[static_cast<std::size_t>(language)][static_cast<std::size_t>(i)]);
        return lines;
    }
    // Draws with the state as it stands and returns the English lines whatever the current
    // language. If the draw is refused, these are still the lines of an earlier one, so refusals
    // are tested through the count instead.
    static std::vector<std::string> Drawn(int kind)
    {
        charts::ChartKind = kind;
        charts::DrawChartTextBox();
        return Lines(2);
    }
    static constexpr platform::Rgb kPage = platform::PackRgb(255, 255, 255);
};

TEST_F(TextBoxTest, LinesPerKind)
{
    const std::vector<std::string> flowModel = {
        "Wetted area 3.46 m2", "Draft 0.42 m", "Speed 36.0 KmPH", "Trim 4.50°", "Payload 1200. kG",
        "LCG 2.345 m", "VCG 0.600 m", "Hinge X -0.100 m", "Hinge Z 0.350 m", "Hinge-shaft line 0.500 m",
        "Hinge-prop 0.450 m", "Anti vent. plate 125 cm2", "Keel-shaft angle 3.0°"};
    // Compared with kind 1, trim comes before speed and the two Cp lines are added; whole lists
    // are compared, so order counts as well as content.
    const std::vector<std::string> thrustlineDrag = {
        "Wetted area 3.46 m2", "Draft 0.42 m", "Trim 4.50°", "Speed 36.0 KmPH", "Payload 1200. kG",
        "LCG 2.345 m", "VCG 0.600 m", "X Cp 1.900 m", "Z Cp 0.120 m", "Hinge X -0.100 m", "Hinge Z 0.350 m",
        "Hinge-shaft line 0.500 m", "Hinge-prop 0.450 m", "Anti vent. plate 125 cm2", "Keel-shaft angle 3.0°"};
    const std::vector<std::string> acceleration = {
        "Time to max. 12.3 s", "Time to plane 4.5 s", "Plane speed 18.0 KmPH", "Max. speed 50.0 KmPH",
        "Max. acceleration 0.50 g", "Accel. distance 250.3 m", "Max. trim 6.5°"};
    struct Case {
        int kind;
        std::vector<std::string> lines;
    };
    // Kinds 5 and 6 differ only in the third line, thrust against crankshaft power. The share
    // 0.5125 prints as 51.% without decimals.
    const Case cases[] = {
        {1, flowModel},
        {2, thrustlineDrag},
        {5, {"Speed 50.0 KmPH", "5200 RPM", "Thrust 310.5 kG", "Time to max. 12.3 s", "Time to plane 4.5 s",
             "Payload CG 51.%", "Shaft angle 2.5°"}},
        {6, {"Speed 50.0 KmPH", "5200 RPM", "Crankshaft power 150 HP", "Time to max. 12.3 s",
             "Time to plane 4.5 s", "Payload CG 51.%", "Shaft angle 2.5°"}},
        {7, acceleration},
        {8, acceleration},
        {9, acceleration},
        {15, acceleration},
        {3, {}},
        {4, {}},
        {12, {}},
        {16, {}},
    };
    // All kinds run on one state, so the empty lists also show that the seven lines of kind 15 do
    // not linger.
    for (const Case& c : cases)
        EXPECT_EQ(Drawn(c.kind), c.lines) << "kind " << c.kind;
}

TEST_F(TextBoxTest, RussianLinesAreBuiltBeside)
{
    charts::ChartKind = 1;
    charts::DrawChartTextBox();
    const std::vector<std::string> russian = Lines(1);
    // Stops the test before the fixed indices below could run past a shorter list.
    ASSERT_EQ(russian.size(), 13u);
    EXPECT_EQ(russian[1], "Осадка 0.42м");
    EXPECT_EQ(russian[4], "Загрузка 1200. кГ");
    EXPECT_EQ(russian[11], "Антикав. пластина 125 см2");
    // The speed lines carry the unit of the current language on both sides.
    EXPECT_EQ(russian[2], "Скорость 36.0 KmPH");
    core::SetLanguage(1);
    // The unit is written into the text when the lines are built, so the new language shows only
    // after another draw.
    charts::DrawChartTextBox();
    EXPECT_EQ(Lines(1)[2], "Скорость 36.0 км/ч");
}

TEST_F(TextBoxTest, PorpoisingLines)
{
    // Kind 2: the trim at the limit adds the line after the speed.
    solvers::ResistanceTable(2, 1, 1).PorpoisingTrim = 4.5f;
    // Trim and limit are both 4.5, and for this kind equality is enough: 15 lines become 16. With
    // the limit at 4.6 the line goes again.
    const std::vector<std::string> drag = Drawn(2);
    ASSERT_EQ(drag.size(), 16u);
    EXPECT_EQ(drag[4], "Porpoising");
    EXPECT_EQ(drag[5], "Payload 1200. kG");
    solvers::ResistanceTable(2, 1, 1).PorpoisingTrim = 4.6f;
    EXPECT_EQ(Drawn(2).size(), 15u);
    solvers::ResistanceTable(2, 1, 1).Trim = 4.6f;
    EXPECT_EQ(Drawn(1).size(), 13u);   // never in kind 1

    // Kinds 5 and 6: only above the limit, and only with a model above RUZ.
    solvers::PointRecord& w = solvers::WorkingPointRecord(1, 1);
    // The limit here is 5.0, and a trim equal to it adds nothing; 5.5 does, and the new line
    // pushes the RPM line from second to third place. DragModel 1 suppresses it at the same 5.5.
    w.Trim = 5.0f;
    EXPECT_EQ(Drawn(5)[1], "5200 RPM");
    w.Trim = 5.5f;
    EXPECT_EQ(Drawn(6)[1], "Porpoising");
    solvers::CalcOptions.DragModel = 1;
    EXPECT_EQ(Drawn(5)[1], "5200 RPM");
}

TEST_F(TextBoxTest, OptionalWorkingPointLines)
{
    // Time to plane equal to the time to top speed: no plane line.
    solvers::AccelRecord(1, 1).TimeToPlane = 12.3f;
    // With the plane line gone, the payload centre of gravity moves up from index 5 to 4. Kind 7
    // loses its line in the same way, so the plane speed becomes the second.
    EXPECT_EQ(Drawn(5)[4], "Payload CG 51.%");
    EXPECT_EQ(Drawn(7)[1], "Plane speed 18.0 KmPH");

    // Adds one immersion line and three lines of the selected test to the six that remain: 10. The
    // immersed share is 0.02 / 0.05 = 40 %.
    records::PropBuffer.SurfacePiercing = true;
    solvers::DriveDisc[0].DiscArea = 0.05f;
    solvers::DriveDisc[0].ImmersedArea = 0.02f;
    records::TestSampleCount = 1;
    core::SelectedTestIndex = 1;
    records::TestBuffer.I = 17;
    records::TestBuffer.KMH = 45.0f;
    records::TestBuffer.RPM = 5100.0f;
    const std::vector<std::string> lines = Drawn(5);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[6], "Prop immersion 40.0%");
    EXPECT_EQ(lines[7], "Test # 17");
    EXPECT_EQ(lines[8], "Speed 45.0 KmPH");
    // The test's RPM keeps a decimal point, which the working point's "5200 RPM" lacks.
    EXPECT_EQ(lines[9], "5100. RPM");
    // A disc without area has no immersed share.
    solvers::DriveDisc[0].DiscArea = 0.0f;
    EXPECT_EQ(Drawn(6)[6], "Prop immersion *********%");
}

TEST_F(TextBoxTest, SpeedsInKnots)
{
    // The factor applies to km/h, so speeds held in metres per second are multiplied by 3.6 first.
    core::SpeedUnits = 3;
    EXPECT_EQ(Drawn(5)[0], "Speed 27.0 Knots");          // 50 x 0.539957
    const std::vector<std::string> acceleration = Drawn(7);
    EXPECT_EQ(acceleration[2], "Plane speed 9.7 Knots");   // 18 x 0.539957
    EXPECT_EQ(acceleration[3], "Max. speed 27.0 Knots");
    EXPECT_EQ(Drawn(1)[2], "Speed 19.4 Knots");            // 36 x 0.539957
    core::SetLanguage(1);
    charts::DrawChartTextBox();
    EXPECT_EQ(Lines(1)[2], "Скорость 19.4 узл");
}

TEST_F(TextBoxTest, PayloadCgIsRecomputedAndStored)
{
    // A value unlike the result is planted so that the store shows. The sum is 2300 - 1760 + 75 =
    // 615, then 615 / 200 = 3.075 and 3.075 / 6 = 0.5125.
    solvers::CalcOptions.PayloadCgFraction = 0.37f;
    Drawn(5);
    EXPECT_FLOAT_EQ(solvers::CalcOptions.PayloadCgFraction, 0.5125f);

    // No hull length (or no mean payload): asterisks, the option unchanged.
    solvers::CalcOptions.PayloadCgFraction = 0.37f;
    // Hull length and mean payload are the two divisors. Each is zeroed alone, the length being
    // put back before the payload limits are cleared, so each case has one cause.
    records::CurrentHull.Length = 0.0f;
    EXPECT_EQ(Drawn(6)[5], "Payload CG *********%");
    EXPECT_FLOAT_EQ(solvers::CalcOptions.PayloadCgFraction, 0.37f);
    records::CurrentHull.Length = 6.0f;
    solvers::CalcOptions.PayloadMin = 0.0f;
    solvers::CalcOptions.PayloadMax = 0.0f;
    EXPECT_EQ(Drawn(5)[5], "Payload CG *********%");
    EXPECT_FLOAT_EQ(solvers::CalcOptions.PayloadCgFraction, 0.37f);
}

TEST_F(TextBoxTest, NothingWithoutItsPreconditionsOrAWorkingPoint)
{
    // Plants marks in the viewport, the line count and the stored fraction, draws, and expects all
    // three back. A draw must therefore finish its checks before its first write. The caller sets
    // up one failing condition beforehand and undoes it afterwards, or later cases would pass for
    // the wrong reason.
    const auto unchanged = [&](const char* what) {
        platform::SetViewport(5, 6, 50, 60);
        charts::TextBoxLineCount = 99;
        solvers::CalcOptions.PayloadCgFraction = 0.37f;
        charts::DrawChartTextBox();
        const platform::PixelBox v = platform::GetViewport();
        EXPECT_EQ(v.left, 5) << what;
        EXPECT_EQ(v.bottom, 60) << what;
        EXPECT_EQ(charts::TextBoxLineCount, 99) << what;
        EXPECT_FLOAT_EQ(solvers::CalcOptions.PayloadCgFraction, 0.37f) << what;
    };
    charts::ChartKind = 5;
    charts::TextBoxSettings.TextBoxShown = false;
    unchanged("hidden");
    charts::TextBoxSettings.TextBoxShown = true;
    solvers::SolverState.PayloadIndex = 3;
    unchanged("payload beyond the count");
    solvers::SolverState.PayloadIndex = 1;
    solvers::PropIndex = 2;
    unchanged("prop beyond the count");
    solvers::PropIndex = 1;

    // No working point ("Speed -1.0") for kinds 5 to 9 and 15.
    solvers::WorkingPointRecord(1, 1).SpeedKmh = -1.0f;
    // These kinds take lines from the working point; kinds 1 and 2 use the resistance table and
    // are tried further down.
    for (int kind : {5, 6, 7, 8, 9, 15}) {
        charts::ChartKind = kind;
        unchanged("no working point");
    }
    solvers::WorkingPointRecord(1, 1).SpeedKmh = 50.0f;
    // The speed is valid again, so the flag alone must stop the draw.
    solvers::WorkingPointRecord(1, 1).NoWorkingPoint = true;
    unchanged("flagged without a working point");
    // Tables without the pair.
    solvers::WorkingPointRecord(1, 1).NoWorkingPoint = false;
    // The loop left kind 15 set, which needs the acceleration run as well as the working point.
    solvers::AccelRecord.Release();
    unchanged("no acceleration run");

    // The flow model with the speed point outside the resistance table.
    charts::ChartKind = 1;
    solvers::SolverState.SpeedIndex = 4;
    unchanged("speed point beyond the table");
    solvers::SolverState.SpeedIndex = 2;
    // PayloadCount still says 2, so the length of the list itself has to be checked.
    solvers::PayloadList.resize(0);
    unchanged("no payload list");
}

TEST_F(TextBoxTest, BoxIsTheViewportEvenWithoutLines)
{
    // A kind without lines is not a refusal: the count becomes 0 and the viewport moves to the
    // box, unlike in the test above.
    charts::ChartKind = 4;
    charts::DrawChartTextBox();
    EXPECT_EQ(charts::TextBoxLineCount, 0);
    const platform::PixelBox v = platform::GetViewport();
    // 100 + 0.25 x 799 and 100 + 0.5 x 599, truncated.
    EXPECT_EQ(v.left, 100);
    // 100 + 199.75 = 299.75 gives right 299, and 100 + 299.5 = 399.5 gives bottom 399.
    EXPECT_EQ(v.top, 100);
    EXPECT_EQ(v.right, 299);
    EXPECT_EQ(v.bottom, 399);
    EXPECT_TRUE(charts::ColorTable[2].DrawnMark);
}

TEST_F(TextBoxTest, TextStaysInsideTheBox)
{
    // 15 lines in the larger font run past the box's bottom: they are cut.
    charts::TextBoxSettings.TextBoxX = 40;
    charts::TextBoxSettings.TextBoxY = 300;
    charts::ChartKind = 2;
    charts::DrawChartTextBox();
    ASSERT_EQ(charts::TextBoxLineCount, 15);
    const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
    // The same box size as above, 0.25 x 799 and 0.5 x 599 truncated, with both edges belonging to
    // the box: columns 40 to 239, rows 300 to 599.
    const int right = 40 + 199;
    const int bottom = 300 + 299;
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (image.At(x, y) == kPage)
                continue;
            if (x >= 40 && x <= right && y >= 300 && y <= bottom)
                ++inside;
            else
                ++outside;
        }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    // Ink only in the lines' band: the first line starts at the box's top.
    int firstRows = 0;
    for (int y = 300; y < 320; ++y)
        for (int x = 40; x <= right; ++x)
            firstRows += image.At(x, y) != kPage;
    EXPECT_GT(firstRows, 20);

    // The smaller font: the seven acceleration lines all inside, the last
    // one drawn at its place, nothing below the box.
    platform::ResetViewport();
    // The last draw left the box as viewport, so it is reset before the page is cleared for the
    // second picture.
    platform::ClearWindow();
    charts::TextBoxSettings.TextBoxY = 10;
    charts::TextBoxSettings.TextBoxLargeFont = false;
    charts::ChartKind = 7;
    charts::DrawChartTextBox();
    ASSERT_EQ(charts::TextBoxLineCount, 7);
    std::int16_t h = 0, w = 0;
    // Called for the character height it returns, from which the line pitch follows.
    charts::SetTextOutputFont(4, h, w);
    const int pitch = static_cast<int>(1.2 * h);
    const platform::CanvasImage small = platform::CopyCanvas(core::MainUnit);
    int lastLine = 0;
    // The seventh line lies six pitches below the top at 10. With a height of 15, for example, the
    // pitch is 18 and its rows are 118 to 135.
    for (int y = 10 + 6 * pitch; y < 10 + 7 * pitch; ++y)
        for (int x = 40; x <= right; ++x)
            lastLine += small.At(x, y) != kPage;
    EXPECT_GT(lastLine, 20);
    int below = 0;
    for (int y = 10 + 7 * pitch; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            below += small.At(x, y) != kPage;
    EXPECT_EQ(below, 0);
}

}  // namespace
