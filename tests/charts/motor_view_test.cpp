#include <gtest/gtest.h>

#include "chart_window.h"
#include "charts/boat_view.h"
#include "charts/colors.h"
#include "charts/motor_view.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "charts/view_state.h"
#include "core/state.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "solvers/run_fixture.h"

namespace {

platform::Rgb Element(int e)
{
    return static_cast<platform::Rgb>(charts::ElementColour(e));
}

class MotorViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1});
        chartstest::OpenChartWindow("view");
        charts::ChartDescriptor.NoFurniture = true;
        charts::ViewObject = 2;
        charts::ViewState.ViewCode = 22;   // from the side
        charts::ViewRefresh = true;
    }
    void TearDown() override
    {
        platform::CloseFrame();
        runfixture::ResetAll();
        charts::ResetChartsState();
    }
    static bool Near(const solvers::Coord3& view, platform::Rgb colour)
    {
        return chartstest::ColourNearViewPoint(view, colour);
    }
    static solvers::Coord3 Middle(const solvers::Coord3& a, const solvers::Coord3& b)
    {
        return {0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)};
    }
};

TEST_F(MotorViewTest, ArrowInSelectedColourAndDriveOneSelected)
{
    solvers::SelectedDrive = 0;
    charts::DrawMotorView();
    EXPECT_EQ(solvers::SelectedDrive, 1);
    EXPECT_EQ(charts::CurrentPane, 3);
    const auto& leg = solvers::DriveEntry[0];
    EXPECT_TRUE(Near(Middle(leg.Point(1).View, leg.Point(2).View), Element(21)));
    // The outboard's plate and strut, in the same colour.
    EXPECT_TRUE(Near(Middle(leg.Point(11).View, leg.Point(18).View), Element(21)));
    EXPECT_TRUE(charts::ColorTable[18].DrawnMark);
    EXPECT_TRUE(charts::ColorTable[17].DrawnMark);

    // A direct drive has no plate and no strut.
    records::CurrentMotor.Transmission = 1;
    charts::DrawMotorView();
    EXPECT_FALSE(Near(Middle(leg.Point(11).View, leg.Point(18).View), Element(21)));
}

// The surface-piercing dot stands at this leg's point 12, turned with the
// leg, not where an earlier boat view left it.
TEST_F(MotorViewTest, SurfacePiercingDotOnTheLeg)
{
    // Point 12 between the prop centre and the hinge, clear of the lines.
    auto& leg = solvers::DriveEntry[0];
    const solvers::Coord3 p1 = leg.Point(1).Frame;
    const solvers::Coord3 p11 = leg.Point(11).Frame;
    leg.ThrustHullPoint().Frame = {0.5f * (p1.x + p11.x) - 0.05f, 0.0f, 0.5f * (p1.z + p11.z)};
    leg.ThrustHullPoint().View = {1000.0f, 1000.0f, 1000.0f};
    solvers::SelectedDrive = 1;
    charts::DrawMotorView();
    const auto& p12 = leg.ThrustHullPoint();
    EXPECT_FALSE(Near(p12.View, Element(21)));   // not surface piercing: no dot

    records::ProjectProps[0].SurfacePiercing = true;
    charts::DrawMotorView();
    const solvers::Coord3 expected = charts::BuildViewRotations().ToView(p12.Frame);
    EXPECT_FLOAT_EQ(p12.View.x, expected.x);
    EXPECT_FLOAT_EQ(p12.View.y, expected.y);
    EXPECT_TRUE(Near(p12.View, Element(21)));
    // Point 12 takes no part in the fit: moving it far away changes nothing.
    const float scale = charts::ViewState.ViewScale;
    leg.ThrustHullPoint().Frame = {50.0f, 50.0f, 50.0f};
    charts::ViewRefresh = true;
    charts::DrawMotorView();
    EXPECT_FLOAT_EQ(charts::ViewState.ViewScale, scale);
}

TEST_F(MotorViewTest, NoDriveBuiltDrawsThePageOnly)
{
    solvers::DriveEntry.clear();
    solvers::DriveDisc.clear();
    solvers::ImmersedDiscPolygon.clear();
    charts::DrawMotorView();
    const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
    int other = 0;
    for (platform::Rgb c : image.pixels)
        other += c != Element(1);
    EXPECT_EQ(other, 0);
}

}  // namespace
