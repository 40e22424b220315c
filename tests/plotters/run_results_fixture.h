// The demo runabout after quiet Drag and Working Points runs (three payloads,
// four props), drawn on the 800 x 600 chart window; and the pixel checks of
// the pictures the plotters draw.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "charts/chart_window.h"
#include "core/state.h"
#include "platform/graphics.h"
#include "solvers/run_fixture.h"
#include "support/message_boxes.h"
#include "support/status_lines.h"

namespace plotresults {

// Runs Working Points (the Drag run first) on the demo project with the
// given props; the status lines and boxes go to recorders that the caller
// keeps.
inline void RunDemoResults(std::initializer_list<int> props = {1, 2, 3, 4})
{
    runfixture::SetUpDemoProject(props);
    chartstest::OpenChartWindow("results");
    solvers::WorkingPoint(false);
    core::WorkingPointsDone = true;
    chartstest::OpenChartWindow("chart");
}

// The colour of the pixel under a data point of the plot window last set.
inline platform::Rgb PixelAt(double x, double y)
{
    const platform::PixelPoint p = platform::WindowToPixel(x, y);
    return platform::GetPixel(p.x, p.y);
}

// The colour occurs within `reach` pixels (a square) of the data point.
inline bool ColourNear(double x, double y, std::int32_t colour, int reach = 1)
{
    const platform::PixelPoint p = platform::WindowToPixel(x, y);
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (platform::GetPixel(p.x + dx, p.y + dy) == static_cast<platform::Rgb>(colour))
                return true;
    return false;
}

}  // namespace plotresults
