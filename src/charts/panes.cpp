/*
 * Cuts the graphics window into eight panes and makes a chosen one the drawing viewport.
 * LayoutChartPanes fills the shared ChartPane boxes from DrawingExtent and SelectChartPane reads
 * them, so the layout has to run first, and again after the extent changes. The font choice is
 * independent of the panes.
 */
#include "charts/panes.h"

#include "core/state.h"
#include "platform/graphics.h"

namespace charts {

namespace {

// The float edges keep their fractions for scaling; the pixel edges drop them, so 499.5 gives
// pixel 499.
void SetBox(ChartPaneBox& pane, float left, float right, float top, float bottom)
{
    pane.Left = left;
    pane.Right = right;
    pane.Top = top;
    pane.Bottom = bottom;
    pane.PixelLeft = static_cast<std::int16_t>(left);
    pane.PixelRight = static_cast<std::int16_t>(right);
    pane.PixelTop = static_cast<std::int16_t>(top);
    pane.PixelBottom = static_cast<std::int16_t>(bottom);
}

}  // namespace

void LayoutChartPanes()
{
    // Single-precision products of the window's pixel width and height
    // minus one; an edge shared by two panes is copied, not recomputed.
    const float w = static_cast<float>(core::DrawingExtent.x);
    const float h = static_cast<float>(core::DrawingExtent.y);
    auto& p = ChartPane;
    SetBox(p[1], 0.01f * w, 0.50f * w, 0.01f * h, 0.10f * h);
    SetBox(p[2], p[1].Right, 0.99f * w, p[1].Top, p[1].Bottom);
    SetBox(p[3], p[1].Left, p[2].Right, p[1].Bottom, 0.90f * h);
    SetBox(p[4], p[3].Left, 0.70f * w, p[3].Bottom, 0.99f * h);
    SetBox(p[5], p[4].Right, p[3].Right, p[4].Top, p[4].Bottom);
    // Panes 6, 7 and 8 subdivide pane 3 into upper left, lower left and right half, so they
    // overlap it.
    SetBox(p[6], p[3].Left, p[1].Right, p[3].Top, 0.50f * h);
    SetBox(p[7], p[3].Left, p[6].Right, p[6].Bottom, p[3].Bottom);
    SetBox(p[8], p[6].Right, p[3].Right, p[3].Top, p[3].Bottom);
}

void SelectChartPane(std::int8_t pane, float& width, float& height)
{
    // An unknown pane gives zero sizes and leaves the viewport alone; test for zero before
    // dividing by them.
    if (pane < 1 || pane > 8) {
        width = height = 0.0f;
        return;
    }
    const ChartPaneBox& box = ChartPane[pane];
    platform::SetViewport(box.PixelLeft, box.PixelTop, box.PixelRight, box.PixelBottom);
    width = box.Right - box.Left;
    height = box.Bottom - box.Top;
}

void SetChartFont(std::int8_t step, std::int16_t& height, std::int16_t& width)
{
    platform::SelectFont(core::FontOptionString(core::EffectiveFontStep(step, core::CapFontCorr)));
    const platform::FontInfo info = platform::GetFontInfo();
    height = static_cast<std::int16_t>(info.height);
    width = static_cast<std::int16_t>(info.averageWidth);
}

}  // namespace charts
