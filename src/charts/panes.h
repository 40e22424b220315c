// The chart page: eight panes cut from the graphics window at fixed
// fractions of its size, the selection of a pane as the drawing area, and
// the chart font.
#pragma once

#include <cstdint>

#include "charts/state.h"
#include "core/fonts.h"
#include "core/state.h"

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

// The two font tables a chart text is written in.
enum class FontTable {
    TextOutput,   // SetTextOutputFont: the page's titles, header, legend and caption
    Chart,        // SetChartFont: the axis numbers and titles
};

// Selects the font of the table at `step`, or at the largest smaller step
// at which `fits` (given the font's pixel height) holds, down to the
// smallest font of the table: on a short or narrow pane a text shrinks
// rather than runs past its edges, and stays where it was anchored.  Gives
// back the pixel height of the font chosen.
template <typename Fits>
std::int16_t FittingFont(FontTable table, std::int8_t step, const Fits& fits)
{
    const std::int8_t correction = table == FontTable::Chart ? core::CapFontCorr.load() : core::ScrFontCorr.load();
    std::int16_t h = 0, w = 0;
    for (int s = step;; --s) {
        if (table == FontTable::Chart)
            SetChartFont(static_cast<std::int8_t>(s), h, w);
        else
            SetTextOutputFont(static_cast<std::int8_t>(s), h, w);
        if (fits(h) || core::EffectiveFontStep(static_cast<std::int8_t>(s), correction) <= 1)
            return h;
    }
}

}  // namespace charts
