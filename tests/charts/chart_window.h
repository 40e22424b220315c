// The canvas the chart and view tests draw on: an 800 x 600 main window laid
// out in chart panes, with the chart state fresh and the default colours.
#pragma once

#include <string>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/frame.h"

namespace chartstest {

inline void OpenChartWindow(const std::string& title = "chart")
{
    charts::ResetChartsState();
    charts::InitColorTable();
    platform::OpenChildWindow(core::MainUnit, title);
    core::DrawingExtent = {799, 599};
    charts::LayoutChartPanes();
}

}  // namespace chartstest
