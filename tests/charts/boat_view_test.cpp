#include <gtest/gtest.h>

#include <cmath>

#include "chart_window.h"
#include "charts/boat_view.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/pressure_map.h"
#include "charts/state.h"
#include "charts/view_state.h"
#include "core/state.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "solvers/context.h"
#include "solvers/run_fixture.h"

namespace {

platform::Rgb Element(int e)
{
    return static_cast<platform::Rgb>(charts::ElementColour(e));
}

class BoatViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1, 2});
        chartstest::OpenChartWindow("view");
        charts::ChartDescriptor.NoFurniture = true;
        charts::ViewState.ViewCode = 31;
        charts::ViewRefresh = true;
    }
    void TearDown() override
    {
        platform::CloseFrame();
        runfixture::ResetAll();
        charts::ResetChartsState();
    }
    // The drag results of the demo runabout, the hull left at the last
    // point computed, and the water plane around it.
    static void RunDrag()
    {
        solvers::RunControl run;
        ASSERT_TRUE(solvers::DragRunCore(solvers::ProgramContext(), run));
        solvers::WaterPlanePolygon();
        core::DragDone = true;
        ASSERT_GT(solvers::ImmersedPanelCount, 10);
    }
    // The canvas pixel at a view-frame point.
    static platform::Rgb At(const solvers::Coord3& view)
    {
        charts::StartViewFrame();   // the legend leaves pane 7's window in force
        const charts::WindowXY w = charts::ViewToWindow(view);
        const platform::PixelPoint p = platform::WindowToPixel(w.x, w.y);
        const auto& pane = charts::ChartPane[3];
        return platform::CanvasPixel(core::MainUnit, pane.PixelLeft + p.x, pane.PixelTop + p.y);
    }
    // Whether the colour is at the point or one pixel beside it.
    static bool Near(const solvers::Coord3& view, platform::Rgb colour)
    {
        return chartstest::ColourNearViewPoint(view, colour);
    }
    // The view point of a model point in the current preset (user angles 0).
    static solvers::Coord3 View(float x, float y, float z)
    {
        return charts::BuildViewRotations().ToView({x, y, z});
    }
    static const charts::AxisLinePoint& AxisPoint(int axis, int point)
    {
        return charts::ViewState.AxisLinePoints[static_cast<std::size_t>(axis - 1)][static_cast<std::size_t>(point - 1)];
    }
};

TEST_F(BoatViewTest, HullFromAbove)
{
    charts::DrawBoatView();
    EXPECT_EQ(charts::CurrentPane, 3);
    EXPECT_FALSE(charts::ViewRefresh);
    const auto& hull = records::CurrentHull;
    const float xMid = 1.2f * hull.ChineLength;
    // The open aft deck shows the inside of the bottom: "Facet back".
    EXPECT_EQ(At(View(0.6f * xMid, 0.25f * hull.Beam, 0.0f)), Element(35));
    // Beside the hull, the background.
    EXPECT_EQ(At(View(0.6f * xMid, 0.9f * hull.BeamOverall, 0.0f)), Element(1));

    // The X axis line spans 57.87 % of the pane's width (it is the widest
    // thing drawn), in "X Axis"; the Y axis beyond the sheer in "Y Axis".
    const auto& x1 = AxisPoint(1, 1);
    const auto& x4 = AxisPoint(1, 4);
    const double span = charts::BoatViewScale(x4.ViewX, 0) - charts::BoatViewScale(x1.ViewX, 0);
    EXPECT_NEAR(span / (100.0 * charts::ViewState.PaneAspect), 0.5787, 1e-4);
    EXPECT_TRUE(Near({x1.ViewX, x1.ViewY, 0}, Element(9)));
    EXPECT_TRUE(Near({0.5f * (x4.ViewX + xMid * 1.5f), 0, 0}, Element(9)));
    const auto& y4 = AxisPoint(2, 4);
    EXPECT_TRUE(Near({0, 0.5f * (y4.ViewY + 0.5f * hull.Beam), 0}, Element(10)));
    // The Z axis is seen end on; its colour is still marked drawn.
    EXPECT_TRUE(charts::ColorTable[11].DrawnMark);
    EXPECT_TRUE(charts::ColorTable[35].DrawnMark);
    // No drag results: no water, no wetted points.
    EXPECT_FALSE(charts::ColorTable[12].DrawnMark);

    // From the side the Z axis shows above the sheer, in "Z Axis".
    charts::ViewState.ViewCode = 22;
    charts::DrawBoatView();
    const auto& z4 = AxisPoint(3, 4);
    const float sheer = records::CurrentHull.Beam / 2 * 0.66f;
    EXPECT_TRUE(Near({z4.ViewX, 0.5f * (z4.ViewY + sheer), 0}, Element(11)));
}

// Facets facing the viewer are "Facet": the hull seen from below.
TEST_F(BoatViewTest, HullFromBelowShowsFacets)
{
    charts::ViewState.ViewCode = 32;
    charts::DrawBoatView();
    const auto& hull = records::CurrentHull;
    EXPECT_EQ(At(View(0.6f * 1.2f * hull.ChineLength, 0.25f * hull.Beam, 0.0f)), Element(15));
}

TEST_F(BoatViewTest, WettedPointsAndWater)
{
    RunDrag();
    charts::DrawBoatView();
    // One blue pixel per wetted panel (a line or the centre markers may
    // cover a few).
    int blue = 0;
    for (int i = 0; i < solvers::ImmersedPanelCount; ++i) {
        const auto& p = solvers::ImmersedPanelArray[static_cast<std::size_t>(i)];
        blue += At({p.XView, p.YView, p.ZView}) == platform::PackRgb(0, 0, 255);
    }
    EXPECT_GT(blue, solvers::ImmersedPanelCount * 8 / 10);
    // The water plane's outline: the middle of its forward edge.
    const auto& c = solvers::WaterPlane.Corner;
    const solvers::Coord3 fore{0.5f * (c[0].View.x + c[3].View.x), 0.5f * (c[0].View.y + c[3].View.y), 0};
    EXPECT_TRUE(Near(fore, Element(12)));
    // Centre of pressure drawn with drag results.
    EXPECT_TRUE(charts::ColorTable[39].DrawnMark);
}

TEST_F(BoatViewTest, PressureMapCellsAndLegend)
{
    RunDrag();
    charts::ShowPressureMap = true;
    charts::ViewState.ViewCode = 32;   // from below
    charts::DrawBoatView();
    ASSERT_GT(charts::PressureCellCount, 10);
    // The refit was kept from an earlier view?  None existed: it fitted.
    EXPECT_GT(charts::ViewState.ViewScale, 0.0f);
    // Cells facing the viewer are filled in their band colour.
    int facing = 0, filled = 0;
    for (const charts::PressureCell& cell : charts::PressureCells) {
        solvers::Coord3 q[4];
        for (int j = 0; j < 4; ++j) {
            const auto& p = solvers::ImmersedPanelArray[static_cast<std::size_t>(cell.Corner[static_cast<std::size_t>(j)]) - 1];
            q[j] = {p.XView, p.YView, 0};
        }
        const double c1 = (q[2].x - q[1].x) * (q[3].y - q[2].y) - (q[2].y - q[1].y) * (q[3].x - q[2].x);
        if (c1 <= 0)
            continue;
        ++facing;
        const solvers::Coord3 middle{0.25f * (q[0].x + q[1].x + q[2].x + q[3].x), 0.25f * (q[0].y + q[1].y + q[2].y + q[3].y), 0};
        filled += At(middle) == static_cast<platform::Rgb>(cell.Colour);
    }
    EXPECT_GT(facing, charts::PressureCellCount / 2);
    EXPECT_GT(filled, facing * 7 / 10);
    // The legend's ten boxes in pane 7 (centre x of the boxes: 10 % of the
    // pane's width), top box red, bottom one purple.
    const auto& p7 = charts::ChartPane[7];
    const int x = p7.PixelLeft + static_cast<int>(0.1f * (p7.Right - p7.Left));
    int red = 0, purple = 0;
    for (int y = p7.PixelTop; y <= p7.PixelBottom; ++y) {
        red += platform::CanvasPixel(core::MainUnit, x, y) == static_cast<platform::Rgb>(charts::PressureColours[1]);
        purple += platform::CanvasPixel(core::MainUnit, x, y) == static_cast<platform::Rgb>(charts::PressureColours[10]);
    }
    EXPECT_GT(red, 3);
    EXPECT_GT(purple, 3);

    // A redraw from the View dialog keeps the cells and the fit.
    const float scale = charts::ViewState.ViewScale;
    const auto cells = charts::PressureCellCount;
    charts::ViewRefresh = false;
    charts::DrawBoatView();
    EXPECT_EQ(charts::PressureCellCount, cells);
    EXPECT_EQ(charts::ViewState.ViewScale, scale);
}

// Without drag results the panels' view positions are stale: no map.
TEST_F(BoatViewTest, NoPressureMapWithoutDragResults)
{
    RunDrag();
    core::DragDone = false;
    charts::ShowPressureMap = true;
    charts::DrawBoatView();
    EXPECT_EQ(charts::PressureCellCount, 0);
    const auto& p7 = charts::ChartPane[7];
    const int x = p7.PixelLeft + static_cast<int>(0.1f * (p7.Right - p7.Left));
    for (int y = p7.PixelTop; y <= p7.PixelBottom; ++y)
        ASSERT_NE(platform::CanvasPixel(core::MainUnit, x, y), static_cast<platform::Rgb>(charts::PressureColours[1]));
}

TEST_F(BoatViewTest, HullBodyOffsets)
{
    struct Case {
        int n;
        std::vector<double> offsets;   // in spacings
    };
    const Case cases[] = {
        {1, {0}}, {2, {-0.5, 0.5}}, {3, {0, -1, 1}}, {4, {-0.5, 0.5, -1.5, 1.5}}, {5, {0, -1, 1, -2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const std::vector<double> got = charts::HullBodyOffsets(c.n, 0.8);
        ASSERT_EQ(got.size(), c.offsets.size());
        for (std::size_t b = 0; b < got.size(); ++b)
            EXPECT_DOUBLE_EQ(got[b], 0.8 * c.offsets[b]);
    }
    EXPECT_TRUE(charts::HullBodyOffsets(0, 1.0).empty());
}

// A catamaran: body 2 is body 1 moved by the spacing; the outer bodies'
// centres lie (beam overall - beam) / 2 from the centre line.
TEST_F(BoatViewTest, TwoHullBodies)
{
    records::CurrentHull.HullCount = 2;
    records::CurrentHull.BeamOverall = 3.0f;
    records::CurrentHull.Beam = 1.2f;
    solvers::BuildHullModel();
    ASSERT_EQ(solvers::HullModel.size(), 2u);
    charts::DrawBoatView();
    EXPECT_FLOAT_EQ(charts::HullSpacing, 1.8f);
    const auto& a = solvers::HullModel[0].Vertex(2, 1);
    const auto& b = solvers::HullModel[1].Vertex(2, 1);
    EXPECT_FLOAT_EQ(a.Body.y, a.Placed.y - 0.9f);
    EXPECT_FLOAT_EQ(b.Body.y, a.Placed.y + 0.9f);
    EXPECT_FLOAT_EQ(b.Body.x, a.Body.x);
    // Both keels from above, the transom edge between them is background.
    EXPECT_NE(At(View(3.0f, -0.9f, 0.0f)), Element(1));
    EXPECT_NE(At(View(3.0f, 0.9f, 0.0f)), Element(1));

    // A hull count the model was not built for draws no hull (and reads no
    // body that is not there).
    for (int n : {3, 0, -1}) {
        SCOPED_TRACE(n);
        records::CurrentHull.HullCount = static_cast<std::int8_t>(n);
        charts::ViewRefresh = true;
        charts::DrawBoatView();
        const auto& pane = charts::ChartPane[3];
        int facets = 0;
        for (int y = pane.PixelTop; y <= pane.PixelBottom; y += 2)
            for (int x = pane.PixelLeft; x <= pane.PixelRight; x += 2) {
                const platform::Rgb c = platform::CanvasPixel(core::MainUnit, x, y);
                facets += c == Element(15) || c == Element(35);
            }
        EXPECT_EQ(facets, 0);
        EXPECT_GT(charts::ViewState.ViewScale, 0.0f);
        EXPECT_TRUE(std::isfinite(charts::ViewState.ViewOriginX));
    }
}

// The arrow of the selected drive in "Selected thrust vector"; a selected
// drive that does not exist counts as none.
TEST_F(BoatViewTest, SelectedDriveAndGuards)
{
    const auto arrowColour = [&] {
        const auto& leg = solvers::DriveEntry[0];
        // The middle of the thrust line, from the prop centre to the tip.
        const solvers::Coord3 middle{0.5f * (leg.Point(1).View.x + leg.Point(2).View.x),
                                     0.5f * (leg.Point(1).View.y + leg.Point(2).View.y), 0};
        return Near(middle, Element(21)) ? 21 : Near(middle, Element(18)) ? 18 : 0;
    };
    charts::ViewState.ViewCode = 22;   // from the side
    solvers::SelectedDrive = 1;
    charts::DrawBoatView();
    EXPECT_EQ(arrowColour(), 21);
    solvers::SelectedDrive = 5;
    charts::DrawBoatView();
    EXPECT_EQ(arrowColour(), 18);

    // An immersed-disc count beyond the polygon, a buoyancy row for a point
    // outside the table, a prop index beyond the props: read within bounds.
    RunDrag();
    solvers::DriveDisc[0].ImmersedPointCount = 500;
    solvers::CalcOptions.BuoyancyOn = true;
    solvers::SolverState.SpeedIndex = 1000;
    solvers::PropIndex = 9;
    charts::DrawBoatView();
    EXPECT_EQ(solvers::PropIndex, records::PropCount);
    EXPECT_FALSE(charts::ColorTable[22].DrawnMark);
    solvers::SolverState.SpeedIndex = 2;
    solvers::SolverState.PayloadIndex = 1;
    charts::DrawBoatView();
    EXPECT_TRUE(charts::ColorTable[22].DrawnMark);
}

}  // namespace
