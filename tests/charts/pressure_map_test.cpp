#include <gtest/gtest.h>

#include <cmath>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/pressure_map.h"
#include "charts/state.h"
#include "charts/view_state.h"
#include "core/state.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "solvers/state.h"

namespace {

class PressureMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        core::ResetCoreState();
        charts::ResetChartsState();
        solvers::ResetSolversState();
        charts::InitColorTable();
        platform::OpenChildWindow(core::MainUnit, "view");
        core::DrawingExtent = {799, 599};
        charts::LayoutChartPanes();
        platform::SetBackgroundColour(platform::PackRgb(255, 255, 255));
        platform::ClearWindow();
    }
    void TearDown() override
    {
        platform::CloseFrame();
        core::ResetCoreState();
        charts::ResetChartsState();
        solvers::ResetSolversState();
    }
    static void AddPanel(int face, int column, int row, float pressure, float viewX = 0, float viewY = 0)
    {
        solvers::ImmersedPanel p;
        p.Face = face;
        p.Column = column;
        p.Row = row;
        p.Pressure = pressure;
        p.XView = viewX;
        p.YView = viewY;
        solvers::ImmersedPanelArray.push_back(p);
        solvers::ImmersedPanelCount = static_cast<int>(solvers::ImmersedPanelArray.size());
    }
    static platform::Rgb Pixel(double x, double y)
    {
        const platform::PixelPoint p = platform::WindowToPixel(x, y);
        const platform::PixelBox box = platform::GetViewport();
        return platform::CanvasPixel(core::MainUnit, box.left + p.x, box.top + p.y);
    }
};

TEST_F(PressureMapTest, Levels)
{
    struct Case {
        float minimum, maximum;
        float step;
        std::array<float, 11> bounds;   // 1..11
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.1f, {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0.0f}},
        {0.2f, 1.0f, 0.08f, {1.0f, 0.96f, 0.88f, 0.8f, 0.72f, 0.64f, 0.56f, 0.48f, 0.4f, 0.32f, 0.24f}},
        // All at one pressure: no step to divide by.
        {0.7f, 0.7f, 0.0f, {0.7f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum - c.minimum);
        charts::PressureLevels(c.minimum, c.maximum);
        EXPECT_FLOAT_EQ(charts::PressureStep, c.step);
        for (int k = 1; k <= 11; ++k) {
            EXPECT_TRUE(std::isfinite(charts::PressureBounds[static_cast<std::size_t>(k)]));
            EXPECT_NEAR(charts::PressureBounds[static_cast<std::size_t>(k)], c.bounds[static_cast<std::size_t>(k - 1)], 1e-5f)
                << "bound " << k;
        }
    }
    // Bands: 0.2..1.0 leaves 0.2 to 0.24 in no band; the maximum in band 1.
    charts::PressureLevels(0.2f, 1.0f);
    EXPECT_EQ(charts::PressureBand(1.0f), 1);
    EXPECT_EQ(charts::PressureBand(0.9f), 2);
    EXPECT_EQ(charts::PressureBand(0.22f), 0);
    charts::PressureLevels(0.0f, 1.0f);
    EXPECT_EQ(charts::PressureBand(0.95f), 1);
    EXPECT_EQ(charts::PressureBand(0.05f), 10);
    charts::PressureLevels(0.7f, 0.7f);
    EXPECT_EQ(charts::PressureBand(0.7f), 1);
}

// A 3 x 3 mesh of one part gives 2 x 2 cells; a second panel at a place
// already taken starts a cell of its own but is never found as a corner
// (the first panel at a place is); a part without a full 2 x 2
// neighbourhood gives none.
TEST_F(PressureMapTest, CellsOfNeighbouringPanels)
{
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 3; ++column)
            AddPanel(3, column, row, static_cast<float>(row));   // panels 1..9, pressure by row
    AddPanel(3, 2, 1, 50.0f);   // 10: the place of panel 2 again
    AddPanel(7, 1, 1, 1.0f);    // 11: another part
    AddPanel(7, 2, 1, 1.0f);    // 12
    charts::ViewRefresh = true;
    float w = 0, h = 0;
    charts::SelectChartPane(3, w, h);
    charts::PreparePressureMap(true);
    EXPECT_FALSE(charts::ViewRefresh);
    ASSERT_EQ(charts::PressureCellCount, 5);
    ASSERT_EQ(charts::PressureCells.size(), 5u);
    const std::array<float, 4> first{1, 2, 5, 4};
    EXPECT_EQ(charts::PressureCells[0].Corner, first);
    const std::array<float, 4> last{5, 6, 9, 8};
    EXPECT_EQ(charts::PressureCells[3].Corner, last);
    const std::array<float, 4> fromTheSecond{10, 3, 6, 5};
    EXPECT_EQ(charts::PressureCells[4].Corner, fromTheSecond);
    // Pressures 1..50: the lower cells (mean 1.5) and the upper (2.5) lie
    // below the lowest bound and keep their first corner's colour.
    EXPECT_FLOAT_EQ(charts::PressureCells[0].Pressure, 1.5f);
    EXPECT_EQ(charts::PressureCells[0].Colour, solvers::ImmersedPanelArray[0].Colour);
    // Panel 10 holds the maximum: red; the others are in no band and keep
    // the "Water" colour.
    EXPECT_EQ(solvers::ImmersedPanelArray[9].Colour, charts::PressureColours[1]);
    EXPECT_EQ(solvers::ImmersedPanelArray[0].Colour, charts::ElementColour(12));

    // Without the map only the water colour is set and the cells stay.
    solvers::ImmersedPanelArray[9].Colour = 0;
    charts::ViewRefresh = true;
    charts::PreparePressureMap(false);
    EXPECT_TRUE(charts::ViewRefresh);
    EXPECT_EQ(solvers::ImmersedPanelArray[9].Colour, charts::ElementColour(12));
    EXPECT_EQ(charts::PressureCellCount, 5);
}

// A cell facing the viewer is filled, one seen from its back outlined.
TEST_F(PressureMapTest, CellsFacingTheViewerAreFilled)
{
    ASSERT_TRUE(charts::StartViewFrame());
    charts::ViewState.ViewScale = 20.0f;
    // Counter-clockwise on the screen: (0, 0) (1, 0) (1, 1) (0, 1).
    AddPanel(3, 1, 1, 1.0f, 0, 0);
    AddPanel(3, 2, 1, 1.0f, 1, 0);
    AddPanel(3, 2, 2, 1.0f, 1, 1);
    AddPanel(3, 1, 2, 1.0f, 0, 1);
    // The same mirrored to the left: clockwise.
    AddPanel(5, 1, 1, 1.0f, -1, 0);
    AddPanel(5, 2, 1, 1.0f, -2, 0);
    AddPanel(5, 2, 2, 1.0f, -2, 1);
    AddPanel(5, 1, 2, 1.0f, -1, 1);
    charts::PreparePressureMap(true);
    ASSERT_EQ(charts::PressureCellCount, 2);
    platform::SetBackgroundColour(platform::PackRgb(255, 255, 255));
    platform::ClearWindow();
    charts::DrawPressureCells();
    const platform::Rgb red = static_cast<platform::Rgb>(charts::PressureColours[1]);
    EXPECT_EQ(Pixel(10, 10), red);
    EXPECT_EQ(Pixel(-30, 10), platform::PackRgb(255, 255, 255));
    EXPECT_EQ(Pixel(-40, 10), red);   // its left edge

    // A cell whose panels are gone is skipped, not read.
    solvers::ImmersedPanelCount = 2;
    platform::ClearWindow();
    charts::DrawPressureCells();
    EXPECT_EQ(Pixel(10, 10), platform::PackRgb(255, 255, 255));
}

TEST_F(PressureMapTest, LegendBoxesInPaneSeven)
{
    charts::PressureLevels(0.0f, 1.0f);
    charts::CurrentPane = 3;
    charts::DrawPressureLegend();
    EXPECT_EQ(charts::CurrentPane, 3);
    std::int16_t h = 0, w = 0;
    charts::SetTextOutputFont(5, h, w);
    const double ch = h * static_cast<double>(charts::PaneUnitScale.y);
    double y0 = 100.0 - 3.0 * ch - 3.0;
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Pixel(9.0, y0), static_cast<platform::Rgb>(charts::PressureColours[static_cast<std::size_t>(k)]));
        y0 -= 6.0;
    }
    // Only pane 7 was drawn on: the plot pane's right half stays white.
    const auto& p8 = charts::ChartPane[8];
    EXPECT_EQ(platform::CanvasPixel(core::MainUnit, (p8.PixelLeft + p8.PixelRight) / 2, (p8.PixelTop + p8.PixelBottom) / 2),
              platform::PackRgb(255, 255, 255));
}

}  // namespace
