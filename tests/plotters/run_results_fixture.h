// The demo runabout after its Working Points run (three payloads, the Drag
// run first), drawn on the 800 x 600 chart window.
#pragma once

#include <gtest/gtest.h>

#include "charts/chart_window.h"
#include "core/state.h"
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

}  // namespace plotresults
