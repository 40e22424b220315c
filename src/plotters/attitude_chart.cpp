/*
 * Draws a family of curves from the shared curve arrays, one per payload or all for one selected
 * payload, and shows the porpoising stretches of the first series dashed. PlotAttitudeChart first
 * gathers each payload's low-speed point count and porpoising limits from the solver results. The
 * scales and the drawing both use these limits, through the same helper, to decide where a curve
 * ends, so the axes are fitted to the points that are drawn. Curve points, curves, payloads and
 * series count from 1, while the vectors of the limits count from 0.
 */
#include "plotters/attitude_chart.h"

#include <algorithm>
#include <cmath>

#include "charts/axes.h"
#include "charts/colors.h"
#include "charts/primitives.h"
#include "core/state.h"
#include "platform/graphics.h"
#include "platform/text.h"
#include "plotters/plot_common.h"
#include "solvers/result_tables.h"

namespace plotters {

namespace {

constexpr double kMarkerFactor = 3.0;

// The first dimension of both arrays holds the points; taking the smaller result keeps an index
// valid in SeriesX and SeriesY alike.
int Points(const charts::ChartDescriptorRecord& d, const charts::ChartCurveArraysRecord& a)
{
    return std::min(CappedCount(d.SeriesPointCount, a.SeriesX, 1), CappedCount(d.SeriesPointCount, a.SeriesY, 1));
}

// The same for the second dimension, the curves.
int Curves(const charts::ChartDescriptorRecord& d, const charts::ChartCurveArraysRecord& a)
{
    return std::min(CappedCount(d.CurveCount, a.SeriesX, 2), CappedCount(d.CurveCount, a.SeriesY, 2));
}

// The payload of curve j.
int PayloadOfCurve(const charts::ChartDescriptorRecord& d, int j)
{
    // With the selector at 0 curve 2 belongs to payload 2; with the selector at 3 every curve
    // belongs to payload 3.
    return d.CurveSelector == 0 ? j : d.CurveSelector;
}

// The number of points of curve j: its payload's low-speed points and the
// grid points, no more than the arrays hold.  A payload the results do not
// know keeps every point of the arrays.
int CurveEnd(const AttitudeLimits& limits, int payload, int points)
{
    // Both vectors are tested, since both are indexed below; payload 0 or less would also give a
    // bad index.
    if (payload < 1 || static_cast<std::size_t>(payload) > limits.lowSpeedCount.size() ||
        static_cast<std::size_t>(payload) > limits.porpoisingTrim.size())
        return points;
    const std::size_t p = static_cast<std::size_t>(payload - 1);
    // With 4 low-speed points and 20 grid points the curve ends at point 24, even if the arrays
    // have room for 50.
    return std::min(points, limits.lowSpeedCount[p] + static_cast<int>(limits.porpoisingTrim[p].size()));
}

// Whether the segment from point i of the trim curve of the payload runs at
// or above the porpoising-limit trim of the grid point where it ends.
bool Porpoising(const AttitudeLimits& limits, int payload, int i, float trim)
{
    if (payload < 1 || static_cast<std::size_t>(payload) > limits.lowSpeedCount.size() ||
        static_cast<std::size_t>(payload) > limits.porpoisingTrim.size())
        return false;
    const std::size_t p = static_cast<std::size_t>(payload - 1);
    const int low = limits.lowSpeedCount[p];
    // The segment then ends at point i + 1 <= low, still a low-speed point, and those have no
    // porpoising limit.
    if (i < low)
        return false;
    // The segment ends at point i + 1, which is grid point i + 1 - low: with 4 low-speed points,
    // the segment from point 4 ends at grid point 1.
    const int k = i - low + 1;
    const std::vector<float>& grid = limits.porpoisingTrim[p];
    if (k < 1 || static_cast<std::size_t>(k) > grid.size())
        return false;
    // The negated comparison makes a trim equal to the limit count as porpoising; so does a NaN on
    // either side.
    return !(trim < grid[static_cast<std::size_t>(k - 1)]);
}

}  // namespace

// Copies what the chart needs out of the solver tables, so that the scales and the drawing work
// from their arguments and not from the tables.
AttitudeLimits BuildAttitudeLimits()
{
    AttitudeLimits limits;
    const solvers::PointTable3& table = solvers::ResistanceTable;
    const std::size_t payloads = solvers::LowSpeedCurves.size();
    for (std::size_t p = 0; p < payloads; ++p) {
        // A negative count becomes 0, since CurveEnd adds it and Porpoising subtracts it.
        limits.lowSpeedCount.push_back(std::max(solvers::LowSpeedCurves[p].Count, 0));
        std::vector<float> grid;
        const int payload = static_cast<int>(p) + 1;
        // A payload that the table lacks gets an empty grid, and its curve ends after its
        // low-speed points.
        if (!table.Empty() && payload <= table.Payloads())
            for (int k = 1; k <= table.SpeedPoints(); ++k)
                grid.push_back(table(k, payload, 1).PorpoisingTrim);
        // Pushed even when empty: both vectors need one entry per payload, because they share an
        // index.
        limits.porpoisingTrim.push_back(std::move(grid));
    }
    return limits;
}

AttitudeScales ComputeAttitudeScales(const charts::ChartDescriptorRecord& d, const charts::ChartCurveArraysRecord& a,
                                     const AttitudeLimits& limits)
{
    const int s = d.SeriesSelector;
    const int points = Points(d, a);
    const int curves = Curves(d, a);
    ValueRange xr, yr;
    for (int j = 1; j <= curves; ++j) {
        // The same end as in the drawing; points beyond it must not stretch the axes.
        const int end = CurveEnd(limits, PayloadOfCurve(d, j), points);
        for (int i = 1; i <= end; ++i) {
            const float x = a.SeriesX(i, j);
            // A point at speed 0 does not pull the x range down to 0, although its y value still
            // counts below.
            if (x > 0.0f)
                xr.Take(x);
            // A point without a speed (a -1 fill) is no value of the curve.
            const float y = ArrayValue(a.SeriesY, i, j, s);
            // A y of exactly 0 is left out of the range, and Contains rejects an index outside the
            // array.
            if (x >= 0.0f && y != 0.0f && a.SeriesY.Contains(i, j, s))
                yr.Take(y);
        }
    }
    const int tests = CappedCount(d.TestCount, a.TestX, 1);
    // The count is tested before TestX(1) is read below.
    if (core::PayloadSeriesMode && tests > 0) {
        float largest = a.TestX(1), smallest = a.TestX(1);
        for (int t = 1; t <= tests; ++t) {
            largest = std::max(largest, a.TestX(t));
            smallest = std::min(smallest, a.TestX(t));
        }
        // Test points can widen the speed range at both ends, but the lower end follows them only
        // if their smallest speed is above 0. Tests at 0, 12 and 30 raise the maximum to at least
        // 30 and leave the minimum alone.
        xr.max = std::max(xr.max, largest);
        if (smallest > 0.0f)
            xr.min = std::min(xr.min, smallest);
    }
    AttitudeScales sc;
    sc.xmin = xr.min;
    sc.xmax = xr.max;
    charts::WidenChartRange(sc.xmin, sc.xmax);
    sc.ymin = yr.min;
    sc.ymax = yr.max;
    if (!yr.Empty()) {
        const float dy = sc.ymax - sc.ymin;
        // A constant curve still needs a range with some height: a steady 3 gets 2 to 4.
        if (dy == 0.0f) {
            sc.ymin -= 1.0f;
            sc.ymax += 1.0f;
        } else if (NearFlat(sc.ymin, sc.ymax)) {
            // Both ends move by a tenth of the original span, as dy was taken before the first of
            // them changes.
            sc.ymin -= 0.1f * dy;
            sc.ymax += 0.1f * dy;
        }
    }
    ApplyUnitRange(sc.ymin, sc.ymax);
    // Neither lower end is raised to 0: a trim may be negative.
    sc.xstep = charts::AxisStep(sc.xmax - sc.xmin, sc.xminor);
    // Both ends are rounded with a step computed from the unrounded range, so the step has to come
    // first. The rounded ends replace the widened ones in the result.
    sc.xmin = charts::StepFloor(static_cast<float>(sc.xstep), sc.xmin);
    sc.xmax = charts::StepCeil(static_cast<float>(sc.xstep), sc.xmax);
    sc.ystep = charts::AxisStep(sc.ymax - sc.ymin, sc.yminor);
    sc.ymin = charts::StepFloor(static_cast<float>(sc.ystep), sc.ymin);
    sc.ymax = charts::StepCeil(static_cast<float>(sc.ystep), sc.ymax);
    return sc;
}

void DrawAttitudeChart(charts::ChartDescriptorRecord& d, const charts::ChartCurveArraysRecord& a,
                       const AttitudeLimits& limits, int window)
{
    if (!ActivatePlotWindow(window))
        return;
    const int s = d.SeriesSelector;
    const int points = Points(d, a);
    const int curves = Curves(d, a);
    const std::vector<std::int32_t> colours = charts::CurveColours(curves);
    // Falls back to element colour 4 for a curve beyond the colour list, so the list may be
    // shorter than the number of curves.
    const auto colourOf = [&](int j) {
        return j >= 1 && static_cast<std::size_t>(j) <= colours.size() ? colours[static_cast<std::size_t>(j - 1)]
                                                                       : charts::ElementColour(4);
    };
    charts::ElementColour(19);
    charts::ElementColour(20);

    const AttitudeScales sc = ComputeAttitudeScales(d, a, limits);
    // Element 3 is the x axis; 1 and 2 both carry the y axis's divisions.
    d.MinorDivisions[3] = sc.xminor;
    d.MinorDivisions[1] = sc.yminor;
    d.MinorDivisions[2] = sc.yminor;
    // DrawChartPage gets the colours but not d, so a separate descriptor passes its divisions on
    // through the shared one.
    if (&d != &charts::ChartDescriptor)
        charts::ChartDescriptor.MinorDivisions = d.MinorDivisions;

    charts::DrawChartPage(colours);
    std::int16_t textHeight = 0;
    charts::StartPlotPane(sc.xmin, sc.xmax, sc.ymin, sc.ymax, charts::PlotMargins{0.15, 0.15, 0.10, 0.02},
                          textHeight);
    float charHeight = 0.0f;
    charts::DrawXAxisNumbers(platform::TrimRight(d.XAxisTitle), sc.xstep, charHeight, sc.xmin, sc.xmax, sc.ymin,
                             false);
    charts::DrawYAxisNumbers(1, platform::TrimRight(d.YAxisTitles[1]), sc.ystep, charHeight, sc.xmin, sc.xmax,
                             sc.ymin, sc.ymax);
    // Drawn before the curves, so that they lie over the grid.
    charts::DrawChartGrid(sc.xmin, sc.xmax, sc.ymin, sc.ymax, sc.xstep, sc.ystep);
    const double r = charts::MarkerRadius(kMarkerFactor);

    // The page, axes and grid are already drawn here, so hidden curves or an unknown series leave
    // an empty chart and not a blank window.
    if (!d.ShowCurves || s < 1 || s > 3)
        return;
    for (int j = 1; j <= curves; ++j) {
        const std::int32_t colour = colourOf(j);
        const int payload = PayloadOfCurve(d, j);
        const int end = CurveEnd(limits, payload, points);
        // Stops one short of end, because each segment also reads point i + 1.
        for (int i = 1; i < end; ++i) {
            const float x1 = a.SeriesX(i, j), x2 = a.SeriesX(i + 1, j);
            // A negative speed marks a filler point; the segments on both sides of it are dropped,
            // which leaves a gap in the curve.
            if (x1 < 0.0f || x2 < 0.0f)
                continue;
            const float y1 = ArrayValue(a.SeriesY, i, j, s), y2 = ArrayValue(a.SeriesY, i + 1, j, s);
            // The limit is a trim, so it is compared with series 1 alone; the trim at the start of
            // the segment decides for all of it.
            if (s == 1 && Porpoising(limits, payload, i, y1)) {
                // A porpoising stretch: a one-pixel dashed line.
                platform::SetDrawingColour(static_cast<platform::Rgb>(colour));
                platform::SetLineStyle(0xECEC);
                platform::MoveToW(x1, y1);
                platform::LineToW(x2, y2);
                // Put back at once, so that the dashes do not carry over to lines drawn later.
                platform::SetLineStyle(0xFFFF);
            } else {
                charts::DrawThickLine(colour, core::LineWeight, x1, y1, x2, y2);
            }
        }
        // Runs through end itself, as a marker needs just its own point. A curve's markers follow
        // its lines and so lie on top of them.
        if (core::ShowMarkers)
            for (int i = 1; i <= end; ++i) {
                const float x = a.SeriesX(i, j), y = ArrayValue(a.SeriesY, i, j, s);
                if (x >= 0.0f && y >= 0.0f)
                    charts::DrawPointMarker(x, y, r, charts::ElementColour(3), colour);
            }
    }
}

void PlotAttitudeChart()
{
    // The limits are built anew for every drawing, so they follow the current results; -1 selects
    // the active window.
    DrawAttitudeChart(charts::ChartDescriptor, charts::ChartCurveArrays, BuildAttitudeLimits(), -1);
}

}  // namespace plotters
