// The canvas the chart and view tests draw on: an 800 x 600 main window laid
// out in chart panes, with the chart state fresh and the default colours.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "charts/view_state.h"
#include "core/state.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "solvers/geometry.h"

namespace chartstest {

inline void OpenChartWindow(const std::string& title = "chart")
{
    charts::ResetChartsState();
    charts::InitColorTable();
    platform::OpenChildWindow(core::MainUnit, title);
    core::DrawingExtent = {799, 599};
    charts::LayoutChartPanes();
}

// The main window as the program lays it out, 1024 x 727 pixels, in chart
// panes, in a fresh frame: the windows that take their size from it (the
// histograms') are drawn as the program draws them.
inline void OpenProgramChartWindow()
{
    platform::CloseFrame();
    OpenChartWindow();
    platform::WindowConfig page;
    page.pixelWidth = 1024;
    page.pixelHeight = 727;
    platform::SetWindowConfig(core::MainUnit, page);
    core::DrawingExtent = {1023, 726};
    charts::LayoutChartPanes();
}

// A white page in a main window of the given pixel size, laid out in chart
// panes.
inline void OpenChartWindow(int width, int height, const std::string& title = "chart")
{
    OpenChartWindow(title);
    platform::WindowConfig config;
    config.pixelWidth = width;
    config.pixelHeight = height;
    platform::SetWindowConfig(core::MainUnit, config);
    platform::SetActiveWindow(core::MainUnit);
    core::DrawingExtent = {static_cast<std::int16_t>(width - 1), static_cast<std::int16_t>(height - 1)};
    charts::LayoutChartPanes();
    platform::ResetViewport();
    platform::SetBackgroundColour(platform::PackRgb(255, 255, 255));
    platform::ClearWindow();
}

// The box round the main window's pixels inside a pane that `ink` picks,
// leaving out `inset` pixels at each side (which a neighbouring pane may draw
// over); count 0 (and left > right) when there are none.
struct InkBox {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0;
};
inline InkBox InkInPane(int pane, const std::function<bool(platform::Rgb)>& ink, int inset = 0)
{
    const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
    const auto& p = charts::ChartPane[pane];
    InkBox box;
    for (int y = p.PixelTop + inset; y <= p.PixelBottom - inset; ++y)
        for (int x = p.PixelLeft + inset; x <= p.PixelRight - inset; ++x)
            if (ink(image.At(x, y))) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                ++box.count;
            }
    return box;
}
inline bool NotWhite(platform::Rgb c)
{
    return c != platform::PackRgb(255, 255, 255);
}

// Drawn whole inside the pane: text clipped by the pane's edge leaves ink on
// the edge's pixels (the outermost ones the box was taken from).
inline void ExpectInside(const InkBox& box, int pane, const std::string& what, int inset = 0)
{
    const auto& p = charts::ChartPane[pane];
    EXPECT_GT(box.count, 8) << what;
    EXPECT_GT(box.left, p.PixelLeft + inset) << what;
    EXPECT_LT(box.right, p.PixelRight - inset) << what;
    EXPECT_LT(box.bottom, p.PixelBottom - inset) << what;
}

// Whether the colour is on the main window's canvas at the 3-D view point, as
// placed in pane 3, or one pixel beside it.
inline bool ColourNearViewPoint(const solvers::Coord3& view, platform::Rgb colour)
{
    charts::StartViewFrame();
    const charts::WindowXY w = charts::ViewToWindow(view);
    const platform::PixelPoint p = platform::WindowToPixel(w.x, w.y);
    const auto& pane = charts::ChartPane[3];
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (platform::CanvasPixel(core::MainUnit, pane.PixelLeft + p.x + dx, pane.PixelTop + p.y + dy) == colour)
                return true;
    return false;
}

}  // namespace chartstest
