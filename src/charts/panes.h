// The chart page: eight panes cut from the graphics window at fixed
// fractions of its size, the selection of a pane as the drawing area, and
// the chart font.
#pragma once

#include <cstdint>

#include "charts/state.h"
#include "core/fonts.h"

namespace charts {

// Recomputes ChartPane 1..8 from DrawingExtent.
void LayoutChartPanes();

// Makes the pane the drawing viewport and gives back its unrounded width and
// height in pixels.  CurrentPane is the caller's business.
void SelectChartPane(std::int8_t pane, float& width, float& height);

// The chart font (axis numbers and titles, 3-D grid labels, font samples) at
// step + CapFontCorr; gives back its pixel height and average width.
void SetChartFont(std::int8_t step, std::int16_t& height, std::int16_t& width);

using core::SetTextOutputFont;

}  // namespace charts
