// The thrust and drag chart: for one prop of the project, the hull's drag
// and the thrust the prop delivers (kG) against speed or rpm, one colour per
// payload; with one payload shown the curves are named at their ends, the
// working point is circled and the chart text box is drawn.  Against rpm the
// motor's recommended rpm range can be added as dashed bounds.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "charts/state.h"

namespace plotters {

// Draws chart kind 5 for PropIndex and SolverState.PayloadIndex (0 all
// payloads) in the active window.  Releases SeriesX and SeriesY on entry.
void PlotThrustDrag();

// The chart's texts in both languages ([1] Russian, [2] English), texts
// 1..8: the kG unit, title, x-axis title, y-axis title, the project line,
// the prop line, the payload line (payload 0: blank), unused.
using ThrustDragTextTable = std::array<std::array<std::string, 9>, 3>;
ThrustDragTextTable ThrustDragTexts(bool argumentIsSpeed, int payload, int prop);

// The curves of the chart as the plotter draws them: x (speed in the chosen
// unit or rpm) per speed point and payload, drag and thrust (kG); a point
// without a value (rpm 0 or below against rpm) holds kMissing in x.
struct ThrustDragData {
    int points = 0;
    int payloads = 0;
    int shown = 0;                 // payload drawn alone, 0 all
    std::vector<float> x;          // [(p - 1) * points + (i - 1)]
    std::vector<float> drag;
    std::vector<float> thrust;
    bool hasWorkingPoint = false;  // of the payload drawn alone
    float workingX = 0, workingY = 0;
    float lowerRpm = 0, upperRpm = 0;
    bool rpmBounds = false;        // the bounds are drawn (rpm argument)
    float X(int i, int p) const { return x[static_cast<std::size_t>((p - 1) * points + (i - 1))]; }
    float Y(int i, int p, int c) const
    {
        return (c == 1 ? drag : thrust)[static_cast<std::size_t>((p - 1) * points + (i - 1))];
    }
};
// The data of prop `prop` from the resistance table and the working points;
// payload 0 shows all payloads (a project with one payload point shows it
// alone), a payload or prop outside the tables shows none.
ThrustDragData BuildThrustDragData(int prop, int payload, bool argumentIsSpeed, bool rpmLimits);

// The ranges of the chart after widening and rounding.
struct ThrustDragScales {
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    double xstep = 0.0, ystep = 0.0;
    std::int8_t xminor = 0, yminor = 0;
};
ThrustDragScales ComputeThrustDragScales(const ThrustDragData& data);

// The drawing of the data into the window unit (negative: the active one);
// the curve names and the page texts come from the descriptor and the
// curve names of the arrays.
void DrawThrustDragChart(charts::ChartDescriptorRecord& descriptor, const ThrustDragData& data, int window);

}  // namespace plotters
