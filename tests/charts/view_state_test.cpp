#include <gtest/gtest.h>

#include <cmath>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "charts/view_state.h"
#include "core/state.h"
#include "platform/frame.h"
#include "platform/graphics.h"

namespace {

class ViewStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::ResetCoreState();
        charts::ResetChartsState();
    }
    void TearDown() override
    {
        platform::CloseFrame();
        core::ResetCoreState();
        charts::ResetChartsState();
    }
};

// With the user angles at 0, each orthographic preset shows one model axis
// to the right and one up.
TEST_F(ViewStateTest, PresetsMapModelAxesToTheScreen)
{
    struct Case {
        int code;
        solvers::Coord3 right;   // the model unit vector shown as screen right
        solvers::Coord3 up;      // and as screen up
    };
    // Code 0 first: never set since start-up, no preset.
    const Case cases[] = {
        {0, {1, 0, 0}, {0, 1, 0}},   {11, {0, 1, 0}, {0, 0, 1}},  {12, {0, -1, 0}, {0, 0, 1}}, {21, {-1, 0, 0}, {0, 0, 1}},
        {22, {1, 0, 0}, {0, 0, 1}},  {31, {1, 0, 0}, {0, 1, 0}},  {32, {1, 0, 0}, {0, -1, 0}},
        {33, {-1, 0, 0}, {0, 1, 0}}, {34, {-1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        charts::ViewState.ViewCode = static_cast<std::int8_t>(c.code);
        charts::SetViewAngles();
        const charts::ViewRotations r = charts::BuildViewRotations();
        const solvers::Coord3 right = r.ToView(c.right);
        const solvers::Coord3 up = r.ToView(c.up);
        EXPECT_NEAR(right.x, 1.0f, 1e-6f);
        EXPECT_NEAR(right.y, 0.0f, 1e-6f);
        EXPECT_NEAR(up.x, 0.0f, 1e-6f);
        EXPECT_NEAR(up.y, 1.0f, 1e-6f);
    }
    // An axonometric preset, then a code outside the table: the angles stay.
    charts::ViewState.ViewCode = 2;
    charts::SetViewAngles();
    EXPECT_FLOAT_EQ(charts::ViewState.PresetYaw, -155.0f);
    charts::ViewState.ViewCode = 7;
    charts::SetViewAngles();
    EXPECT_FLOAT_EQ(charts::ViewState.PresetYaw, -155.0f);
    EXPECT_FLOAT_EQ(charts::ViewState.PresetPitch, -34.0f);
    EXPECT_FLOAT_EQ(charts::ViewState.PresetRoll, -50.0f);
}

TEST_F(ViewStateTest, FirstFitTakesFiftySevenPercentAndCentres)
{
    auto& v = charts::ViewState;
    v.PaneAspect = 1.5f;
    charts::ViewRefresh = true;
    charts::FitView(-2.0f, 4.0f, -1.0f, 1.0f);   // wider than high: fitted by width
    EXPECT_FALSE(charts::ViewRefresh);
    EXPECT_FLOAT_EQ(v.FitExtent, 6.0f);
    EXPECT_FLOAT_EQ(v.FitScale, 25.0f);
    EXPECT_EQ(v.ZoomExponent, -3);
    EXPECT_NEAR(v.ZoomFactor, 0.5787037f, 1e-6f);
    EXPECT_FLOAT_EQ(v.ViewOriginX, 1.0f);
    EXPECT_FLOAT_EQ(v.ViewOriginY, 0.0f);
    // The box's width is 57.87 % of the pane's 150 window units.
    const double width = charts::BoatViewScale(4.0, v.ViewOriginX) - charts::BoatViewScale(-2.0, v.ViewOriginX);
    EXPECT_NEAR(width / 150.0, 0.5787, 1e-4);

    // A box as high as wide is fitted by its width, with the aspect.
    charts::ViewRefresh = true;
    charts::FitView(0.0f, 2.0f, 0.0f, 2.0f);
    EXPECT_FLOAT_EQ(v.FitScale, 75.0f);
    // A higher box by its height.
    charts::ViewRefresh = true;
    charts::FitView(0.0f, 1.0f, 0.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.FitScale, 25.0f);
    EXPECT_FLOAT_EQ(v.FitExtent, 4.0f);

    // Without ViewRefresh an existing fit stays.
    charts::FitView(10.0f, 20.0f, 10.0f, 20.0f);
    EXPECT_FLOAT_EQ(v.FitScale, 25.0f);
    EXPECT_FLOAT_EQ(v.ViewOriginX, 0.5f);
}

TEST_F(ViewStateTest, AViewNeverFittedOrAPointIsFittedToAUnit)
{
    auto& v = charts::ViewState;
    v.PaneAspect = 2.0f;
    // No fit since start-up and ViewRefresh clear (the pressure step clears
    // it first): the view still gets a scale.
    charts::ViewRefresh = false;
    charts::FitView(3.0f, 3.0f, 4.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.FitExtent, 1.0f);
    EXPECT_FLOAT_EQ(v.FitScale, 200.0f);
    EXPECT_GT(v.ViewScale, 0.0f);
    EXPECT_TRUE(std::isfinite(v.ViewScale));
    EXPECT_FLOAT_EQ(v.ViewOriginX, 3.0f);
    EXPECT_FLOAT_EQ(v.ViewOriginY, 4.0f);
}

TEST_F(ViewStateTest, ZoomKeepsTheCentreAndShiftStepsFollowTheZoom)
{
    auto& v = charts::ViewState;
    v.PaneAspect = 1.0f;
    charts::ViewRefresh = true;
    charts::FitView(0.0f, 10.0f, 0.0f, 2.0f);   // FitExtent 10, centre (5, 1)
    v.ShiftCountX = 2;
    v.ShiftPending = true;
    charts::FitView(0, 0, 0, 0);
    EXPECT_NEAR(v.ViewOriginX, 5.0f + 2 * 10.0f * 0.05f / 0.5787037f, 1e-4f);

    // Zoom in twice from -3: the picture keeps its centre, the counts are 0.
    const float centre = v.ViewOriginX;
    v.ZoomExponent = -1;
    v.ZoomPending = true;
    charts::FitView(0, 0, 0, 0);
    EXPECT_NEAR(v.ZoomFactor, 1.0f / 1.2f, 1e-6f);
    EXPECT_EQ(v.ShiftCountX, 0);
    EXPECT_FLOAT_EQ(v.FitCentreX, centre);
    EXPECT_FLOAT_EQ(v.ViewOriginX, centre);
    EXPECT_NEAR(v.ViewScale, v.FitScale / 1.2f, 1e-4f);

    // A shift of +1 now moves by 5 % of the extent over the new zoom.
    v.ShiftCountX = 1;
    v.ShiftCountY = -1;
    v.ShiftPending = true;
    charts::FitView(0, 0, 0, 0);
    EXPECT_NEAR(v.ShiftStepX, 10.0f * 0.05f * 1.2f, 1e-5f);
    EXPECT_NEAR(v.ViewOriginX, centre + 0.6f, 1e-5f);
    EXPECT_NEAR(v.ViewOriginY, 1.0f - 0.6f, 1e-5f);
    EXPECT_FALSE(v.ShiftPending);
}

TEST_F(ViewStateTest, GridFlagsPerCode)
{
    struct Case {
        int code;
        bool flipH, flipV;
    };
    const Case cases[] = {{11, false, false}, {12, true, false}, {21, true, false}, {22, false, false},
                          {31, false, false}, {32, false, true}, {33, true, false}, {34, true, true}};
    // Anchors are point 2 of the axis lines in model coordinates.
    charts::ViewState.AxisLinePoints[0][1].ModelX = 0.5f;
    charts::ViewState.AxisLinePoints[1][1].ModelY = -0.25f;
    charts::ViewState.AxisLinePoints[2][1].ModelZ = 2.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        charts::ViewState.ViewCode = static_cast<std::int8_t>(c.code);
        float h = 99, v = 99;
        bool fh = !c.flipH, fv = !c.flipV;
        charts::ViewGridAxes(h, v, fh, fv);
        EXPECT_EQ(fh, c.flipH);
        EXPECT_EQ(fv, c.flipV);
        const float wantH = c.code < 20 ? -0.25f : 0.5f;
        const float wantV = c.code < 30 ? 2.0f : -0.25f;
        EXPECT_FLOAT_EQ(h, wantH);
        EXPECT_FLOAT_EQ(v, wantV);
    }
    // An axonometric code leaves the caller's values.
    charts::ViewState.ViewCode = 3;
    float h = 7, v = 8;
    bool fh = true, fv = false;
    charts::ViewGridAxes(h, v, fh, fv);
    EXPECT_EQ(h, 7);
    EXPECT_EQ(v, 8);
    EXPECT_TRUE(fh);
    EXPECT_FALSE(fv);
}

TEST_F(ViewStateTest, NumberLabels)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{0.0123, "0.0123"}, {12.5, "12.5"}, {100, "100"}, {-3, "-3"},   {-0.004, "-0.004"},
                          {0, "0"},           {2.5, "2.5"},   {150, "150"}, {-0.5, "-0.5"}, {1234.4, "1234"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        charts::NumberLabelWidth(c.value);
        EXPECT_EQ(charts::NumberLabelText.size(), 9u);
        EXPECT_EQ(charts::NumberLabelText, (std::string(c.text) + "         ").substr(0, 9));
    }
    // The width is the text's at zoom 1: twice the zoom, half the width.
    platform::OpenChildWindow(core::MainUnit, "view");
    charts::PaneUnitScale.x = 1.0f;
    charts::ViewState.ZoomFactor = 1.0f;
    const double one = charts::NumberLabelWidth(12.5);
    charts::ViewState.ZoomFactor = 2.0f;
    EXPECT_GT(one, 0.0);
    EXPECT_DOUBLE_EQ(charts::NumberLabelWidth(12.5), one / 2);
}

// The grid over a view from above: the line through the model origin in
// "X grid lines" across and "Y grid lines" up, for 31 and for 34 alike.
TEST_F(ViewStateTest, GridLinesThroughTheOriginInTheirColours)
{
    platform::OpenChildWindow(core::MainUnit, "view");
    core::DrawingExtent = {799, 599};
    charts::InitColorTable();
    charts::LayoutChartPanes();
    for (int code : {31, 34}) {
        SCOPED_TRACE(code);
        platform::SetBackgroundColour(platform::PackRgb(255, 255, 255));
        platform::ClearWindow();
        charts::ViewState.ViewCode = static_cast<std::int8_t>(code);
        charts::ViewState.ShowViewGrid = true;
        ASSERT_TRUE(charts::StartViewFrame());
        charts::ViewRefresh = true;
        charts::FitView(-1.0f, 3.0f, -1.0f, 1.0f);   // the origin a quarter from the left
        charts::DrawFrameGrid();
        const auto& pane = charts::ChartPane[3];
        const platform::PixelPoint origin = platform::WindowToPixel(charts::BoatViewScale(0.0, charts::ViewState.ViewOriginX),
                                                                    charts::BoatViewScale(0.0, charts::ViewState.ViewOriginY));
        const platform::Rgb xGrid = static_cast<platform::Rgb>(charts::ElementColour(36));
        const platform::Rgb yGrid = static_cast<platform::Rgb>(charts::ElementColour(37));
        // Away from the labels: a quarter of the pane below the top edge on
        // the vertical line, a quarter in from the right on the horizontal.
        const int h = pane.PixelBottom - pane.PixelTop;
        const int w = pane.PixelRight - pane.PixelLeft;
        EXPECT_EQ(platform::CanvasPixel(core::MainUnit, pane.PixelLeft + origin.x, pane.PixelTop + h / 4), xGrid);
        EXPECT_EQ(platform::CanvasPixel(core::MainUnit, pane.PixelLeft + 3 * w / 4, pane.PixelTop + origin.y), yGrid);
        EXPECT_EQ(platform::GetLineStyle(), 0xFFFF);
    }
}

}  // namespace
