/*
 * Turns panel pressures into ten colour bands and draws them as quadrilateral cells with a legend.
 * PreparePressureMap finds the pressure range, has PressureLevels store the bounds, colours the
 * panels through PressureBand and joins neighbours into PressureCells. DrawPressureCells then
 * draws those cells at the panels' current view positions, and DrawPressureLegend prints the same
 * bounds. They communicate through shared state, so the preparation with the map shown has to run
 * before either drawing, and again when the panels or pressures change.
 */
#include "charts/pressure_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "charts/trim_number.h"
#include "charts/view_state.h"
#include "core/bitext.h"
#include "core/state.h"
#include "platform/fortran_format.h"
#include "platform/graphics.h"
#include "platform/text.h"
#include "solvers/state.h"

namespace charts {

const std::array<std::int32_t, 11> PressureColours = {
    0,
    PackRgb(255, 0, 0),     // red: highest pressure
    PackRgb(255, 128, 0),   // orange
    PackRgb(255, 255, 0),   // yellow
    PackRgb(128, 255, 0),   // yellow-green
    PackRgb(0, 255, 127),   // spring green
    PackRgb(0, 255, 255),   // cyan
    PackRgb(0, 128, 255),   // azure
    PackRgb(0, 0, 255),     // blue
    PackRgb(0, 0, 128),     // navy
    PackRgb(128, 0, 128),   // purple: lowest pressure
};

namespace {

// The immersed panels the map may read: never more than the array holds.
int PanelCount()
{
    return std::max(0, std::min(solvers::ImmersedPanelCount,
                                static_cast<int>(solvers::ImmersedPanelArray.size())));
}

// Numbers start at 1, which leaves 0 free to mean no neighbour in the cell search; callers keep i
// within 1..PanelCount().
const solvers::ImmersedPanel& Panel(int i)
{
    return solvers::ImmersedPanelArray[static_cast<std::size_t>(i - 1)];
}

// A panel's place in its part's mesh as one key.
std::uint64_t MeshKey(int face, int column, int row)
{
    // Row takes bits 0 to 20, column bits 21 to 41 and face the bits above, so face 1, column 2,
    // row 3 gives 2^42 + 2 * 2^21 + 3. Column and row have to stay within 0..2097151 for keys to
    // be distinct.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(face)) << 42) ^
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(column) & 0x1FFFFFu) << 21) ^
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row) & 0x1FFFFFu));
}

std::string BoundText(float value)
{
    return core::TrimmedNumber(platform::FormatF(value, 9, 3));
}

}  // namespace

void PressureLevels(float minimum, float maximum)
{
    // The band width in single precision, as the bounds are kept.
    PressureStep = (maximum - minimum) / 10.0f;
    PressureBounds.fill(0.0f);
    PressureBounds[1] = maximum;
    if (PressureStep == 0.0f || !std::isfinite(PressureStep)) {
        // All panels at one pressure: band 1 holds every positive pressure.
        PressureStep = 0.0f;
        return;
    }
    // The largest multiple of the step not above the maximum; the quotient
    // in double from the float step, so that 1 / 0.1f gives 9 and the
    // bounds of 0..1 are 1, 0.9, ..., 0.1.
    const double n = std::trunc(static_cast<double>(maximum) / static_cast<double>(PressureStep));
    // For pressures 2 to 5 the step is 0.3 and n is 16, so bound 2 is 4.8: band 1 is only 0.2
    // wide, the next ones 0.3.
    PressureBounds[2] = static_cast<float>(n * PressureStep);
    // Truncation goes toward zero, so a negative maximum can get a multiple above it: with -2.5 to
    // -0.5 the step is 0.2, and -0.4 comes out first and is lowered to -0.6.
    if (PressureBounds[2] > PressureBounds[1])
        PressureBounds[2] -= PressureStep;
    // Each bound is derived from the one before. A bound that falls below the minimum is still
    // stored, because it closes the band that contains the minimum; those after it stay zero.
    for (int m = 2; m <= 10; ++m) {
        PressureBounds[static_cast<std::size_t>(m + 1)] = PressureBounds[static_cast<std::size_t>(m)] - PressureStep;
        if (PressureBounds[static_cast<std::size_t>(m + 1)] < minimum)
            break;
    }
}

int PressureBand(float pressure)
{
    // A pressure equal to a bound belongs to the band beneath it: with bounds 4, 3, 2 the pressure
    // 3 is in band 2. Not-a-number fails the comparisons and gives 0.
    for (int k = 1; k <= 10; ++k)
        if (PressureBounds[static_cast<std::size_t>(k + 1)] < pressure &&
            pressure <= PressureBounds[static_cast<std::size_t>(k)])
            return k;
    return 0;
}

void PreparePressureMap(bool showMap)
{
    const int count = PanelCount();
    const std::int32_t water = ElementColour(12);
    platform::SetDrawingColour(static_cast<platform::Rgb>(water));
    // The reset precedes the early return, so hiding the map also removes old band colours. That
    // return leaves ViewRefresh and the kept cells untouched.
    for (int i = 1; i <= count; ++i)
        solvers::ImmersedPanelArray[static_cast<std::size_t>(i - 1)].Colour = water;
    if (!showMap || count < 1)
        return;

    float maximum = Panel(1).Pressure;
    float minimum = maximum;
    for (int i = 2; i <= count; ++i) {
        maximum = std::max(maximum, Panel(i).Pressure);
        minimum = std::min(minimum, Panel(i).Pressure);
    }
    PressureLevels(minimum, maximum);
    for (int i = 1; i <= count; ++i) {
        solvers::ImmersedPanel& panel = solvers::ImmersedPanelArray[static_cast<std::size_t>(i - 1)];
        const int band = PressureBand(panel.Pressure);
        // Band 0 keeps the water colour set above.
        if (band > 0)
            panel.Colour = PressureColours[static_cast<std::size_t>(band)];
    }
    ViewRefresh = false;

    // The cell search can take a while on a fine mesh.
    std::int16_t h = 0, w = 0;
    SetTextOutputFont(1, h, w);
    platform::MoveTo(core::DrawingExtent.x / 3, core::DrawingExtent.y / 3);
    platform::SetDrawingColour(static_cast<platform::Rgb>(ElementColour(12)));
    platform::OutText(std::string(core::Tr("Пожалуйста, подождите...", "Please wait ...")));

    PressureCells.clear();
    PressureCellCount = 0;
    // Each panel's first occurrence by (part, column, row): the neighbour
    // looked up is the first panel in order at that place, as a scan would
    // find it.
    std::unordered_map<std::uint64_t, int> first;
    first.reserve(static_cast<std::size_t>(count) * 2);
    for (int i = 1; i <= count; ++i) {
        const solvers::ImmersedPanel& p = Panel(i);
        first.emplace(MeshKey(p.Face, p.Column, p.Row), i);
    }
    const auto find = [&](int face, int column, int row) {
        const auto it = first.find(MeshKey(face, column, row));
        return it == first.end() ? 0 : it->second;
    };
    // A cell needs the panels at the next column, the diagonal and the next row, so the last
    // column and row start none: a full 4 by 3 mesh gives 6 cells. The corners run round the edge
    // in this order, which the polygon and the facing test in DrawPressureCells depend on.
    for (int i = 1; i <= count; ++i) {
        const solvers::ImmersedPanel& p = Panel(i);
        const int c2 = find(p.Face, p.Column + 1, p.Row);
        if (c2 == 0)
            continue;
        const int c3 = find(p.Face, p.Column + 1, p.Row + 1);
        if (c3 == 0)
            continue;
        const int c4 = find(p.Face, p.Column, p.Row + 1);
        if (c4 == 0)
            continue;
        PressureCell cell;
        cell.Corner = {static_cast<float>(i), static_cast<float>(c2), static_cast<float>(c3), static_cast<float>(c4)};
        cell.Pressure = p.Pressure;
        cell.Colour = p.Colour;
        PressureCells.push_back(cell);
    }
    PressureCellCount = static_cast<std::int32_t>(PressureCells.size());

    for (PressureCell& cell : PressureCells) {
        float sum = 0.0f;
        for (float corner : cell.Corner)
            sum += Panel(static_cast<int>(corner)).Pressure;
        // Corners 0.9, 0.8, 0.7 and 0.6 average 0.75, which is band 3 when the pressures range
        // from 0 to 1.
        cell.Pressure = 0.25f * sum;
        const int band = PressureBand(cell.Pressure);
        if (band > 0)
            cell.Colour = PressureColours[static_cast<std::size_t>(band)];
    }
    // Removes the notice; the boat is drawn after this.
    platform::ClearViewport();
}

void DrawPressureCells()
{
    const int count = PanelCount();
    const int cells = std::min<int>(PressureCellCount, static_cast<int>(PressureCells.size()));
    for (int c = 0; c < cells; ++c) {
        const PressureCell& cell = PressureCells[static_cast<std::size_t>(c)];
        WindowXY q[4];
        bool inside = true;
        for (int j = 0; j < 4; ++j) {
            const int i = static_cast<int>(cell.Corner[static_cast<std::size_t>(j)]);
            if (i < 1 || i > count) {
                inside = false;   // the panels changed since the cells were found
                break;
            }
            const solvers::ImmersedPanel& p = Panel(i);
            q[j] = ViewToWindow({p.XView, p.YView, p.ZView});
        }
        if (!inside)
            continue;
        // Twice the signed areas of triangles q1 q2 q3 and q0 q1 q3, positive when the corners run
        // anticlockwise with y upward. The square (0,0), (1,0), (1,1), (0,1) gives 1 and 1 and is
        // filled; reversed, both are -1 and it is outlined. Taking the larger lets a cell with two
        // adjacent corners together, where one area is zero, still count as facing.
        const double c1 = (q[2].x - q[1].x) * (q[3].y - q[2].y) - (q[2].y - q[1].y) * (q[3].x - q[2].x);
        const double c2 = (q[1].x - q[0].x) * (q[3].y - q[0].y) - (q[1].y - q[0].y) * (q[3].x - q[0].x);
        platform::SetDrawingColour(static_cast<platform::Rgb>(cell.Colour));
        platform::PolygonW(std::max(c1, c2) > 0.0,
                           {{q[0].x, q[0].y}, {q[1].x, q[1].y}, {q[2].x, q[2].y}, {q[3].x, q[3].y}});
    }
}

void DrawPressureLegend()
{
    float width = 0, height = 0;
    SelectChartPane(7, width, height);
    if (width <= 0.0f || height <= 0.0f)
        return;
    platform::SetWindowCoordinates(0.0, 0.0, 100.0, 100.0);
    PaneUnitScale.x = 100.0f / width;
    PaneUnitScale.y = 100.0f / height;
    std::int16_t h = 0, w = 0;
    SetTextOutputFont(5, h, w);
    const double cw = w * static_cast<double>(PaneUnitScale.x);
    const double ch = h * static_cast<double>(PaneUnitScale.y);

    platform::SetDrawingColour(static_cast<platform::Rgb>(ElementColour(2)));
    platform::MoveToW(10.0, 100.0);
    platform::OutText(std::string(core::Tr("Отн. давление", "Rel. pressure")));
    platform::SetDrawingColour(static_cast<platform::Rgb>(ElementColour(4)));
    platform::MoveToW(10.0, 100.0 - 1.5 * ch);
    platform::OutText(BoundText(PressureBounds[1]));

    // The title and the maximum take three line heights, then box 1 follows. Boxes are 6 units
    // high, centred on y0: with ch = 4 the first centre is 85 and the tenth 31.
    double y0 = 100.0 - 3.0 * ch - 3.0;
    for (int k = 1; k <= 10; ++k) {
        platform::SetDrawingColour(static_cast<platform::Rgb>(PressureColours[static_cast<std::size_t>(k)]));
        platform::RectangleW(true, 8.0, y0 - 3.0, 12.0, y0 + 3.0);
        if (k <= 9) {
            // Centred on the boundary between box k and box k + 1.
            platform::SetDrawingColour(static_cast<platform::Rgb>(ElementColour(4)));
            platform::MoveToW(12.0 + 0.5 * cw, y0 - 3.0 + 0.5 * ch);
            platform::OutText(BoundText(PressureBounds[static_cast<std::size_t>(k + 1)]));
        }
        y0 -= 6.0;
    }
    // The count is that of the wetted panels, in "Viewport text" without
    // marking it drawn.
    std::int32_t text = 0;
    {
        // Read once, so the range check and the index use the same value; the lock covers just the
        // copy and is released before drawing.
        const int scheme = core::Colorscheme;
        const auto lock = LockColorTable();
        text = scheme >= 1 && scheme <= 3 ? ColorTable[2].SchemeRgb[static_cast<std::size_t>(scheme)] : 0;
    }
    platform::SetDrawingColour(static_cast<platform::Rgb>(text));
    // The loop left y0 one step past box 10, so this is that box's lower edge: 28 when ch = 4.
    platform::MoveToW(10.0, y0 + 3.0);
    platform::OutText(std::string(core::Tr("Ячеек: ", "Cells: ")) +
                      platform::TrimRight(std::to_string(solvers::ImmersedPanelCount)));
}

}  // namespace charts
