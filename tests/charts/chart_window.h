// The canvas the chart and view tests draw on: an 800 x 600 main window laid
// out in chart panes, with the chart state fresh and the default colours.
#pragma once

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
