/*
 * Draws one series of a family of curves over its abscissas, with optional test points, as the
 * plain series chart or as the payload chart. DrawSeriesChart prepares colours and smoothed
 * curves, gets the axis limits from ComputeSeriesChartScales, opens the page and pane, and then
 * paints curve by curve. The scale function only reads its arguments, while drawing writes the
 * minor divisions back into the descriptor. Negative values mark missing points throughout, and
 * array indexes start at 1. The two Plot functions run the same drawing on the shared descriptor
 * and arrays in the active window.
 */
#include "plotters/series_chart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "charts/axes.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/primitives.h"
#include "core/state.h"
#include "platform/graphics.h"
#include "platform/text.h"
#include "plotters/plot_common.h"
#include "records/state.h"

namespace plotters {

namespace {

// Marker factor of the series charts: radius max(3, 3 x LineWeight) pixels.
constexpr double kMarkerFactor = 3.0;
// Points of a smoothed curve.
constexpr int kSmoothPoints = 101;

// Loop limits after comparison with the array sizes; the loops below use these instead of the raw
// descriptor counts.
struct Counts {
    int points = 0;
    int curves = 0;
    int tests = 0;
};

Counts CappedCounts(const charts::ChartDescriptorRecord& d, const charts::ChartCurveArraysRecord& a)
{
    Counts c;
    // A point or curve counts only if both SeriesX and SeriesY have room for it. The tests are
    // limited by TestX alone, so each read of TestY has to be preceded by a Contains check.
    c.points = std::min(CappedCount(d.SeriesPointCount, a.SeriesX, 1), CappedCount(d.SeriesPointCount, a.SeriesY, 1));
    c.curves = std::min(CappedCount(d.CurveCount, a.SeriesX, 2), CappedCount(d.CurveCount, a.SeriesY, 2));
    c.tests = CappedCount(d.TestCount, a.TestX, 1);
    return c;
}

bool TestsShown(const charts::ChartDescriptorRecord& d)
{
    return core::PayloadSeriesMode && d.TestCount >= 1;
}

}  // namespace

SeriesChartScales ComputeSeriesChartScales(const charts::ChartDescriptorRecord& d,
                                           const charts::ChartCurveArraysRecord& a, int s, bool payloadChart)
{
    const Counts n = CappedCounts(d, a);
    ValueRange xr;
    for (int j = 1; j <= n.curves; ++j)
        for (int i = 1; i <= n.points; ++i) {
            const float x = a.SeriesX(i, j);
            // Only abscissas above zero shape the range, although a point at x = 0 is still drawn.
            if (x > 0.0f)
                xr.Take(x);
        }
    ValueRange yr;
    for (int j = 1; j <= n.curves; ++j) {
        // On the payload chart a selected curve sets the y scale alone, so the axis changes with
        // the selection. The x range above still covers the whole family.
        if (payloadChart && d.CurveSelector != 0 && j != d.CurveSelector)
            continue;
        for (int i = 1; i <= n.points; ++i) {
            const float y = ArrayValue(a.SeriesY, i, j, s);
            if (y >= 0.0f)
                yr.Take(y);
        }
    }
    if (TestsShown(d) && n.tests >= 1) {
        // Reading test 1 as the start value is allowed because the condition above requires at
        // least one test.
        float largestX = a.TestX(1), smallestX = a.TestX(1);
        for (int t = 1; t <= n.tests; ++t) {
            largestX = std::max(largestX, a.TestX(t));
            smallestX = std::min(smallestX, a.TestX(t));
        }
        xr.max = std::max(xr.max, largestX);
        // A zero or negative test abscissa must not pull the axis start down, so the minimum moves
        // only for a positive one.
        if (smallestX > 0.0f)
            xr.min = std::min(xr.min, smallestX);
        for (int t = 1; t <= n.tests; ++t) {
            if (!a.TestY.Contains(t, s))
                continue;
            const float y = a.TestY(t, s);
            yr.max = std::max(yr.max, y);
            // The same rule for y: a negative value marks a missing result and cannot lower the
            // minimum.
            if (y >= 0.0f)
                yr.min = std::min(yr.min, y);
        }
    }

    SeriesChartScales sc;
    sc.xmin = xr.min;
    sc.xmax = xr.max;
    charts::WidenChartRange(sc.xmin, sc.xmax);
    sc.ymin = yr.min;
    sc.ymax = yr.max;
    if (!yr.Empty()) {
        // Leaves 5 % of each limit as room: values from 40 to 60 give 38 to 63. An empty range
        // holds no real limits to scale and goes to ApplyUnitRange as it is.
        sc.ymin *= 0.95f;
        sc.ymax *= 1.05f;
    }
    ApplyUnitRange(sc.ymin, sc.ymax);

    // ScaleChartAxis changes its arguments, so it works on copies, and the limits before rounding
    // stay available in xmin to ymax.
    sc.axisXmin = sc.xmin;
    sc.axisXmax = sc.xmax;
    charts::ScaleChartAxis(sc.axisXmin, sc.axisXmax, sc.xstep, sc.xminor);
    sc.axisYmin = sc.ymin;
    sc.axisYmax = sc.ymax;
    charts::ScaleChartAxis(sc.axisYmin, sc.axisYmax, sc.ystep, sc.yminor);
    return sc;
}

void DrawSeriesChart(charts::ChartDescriptorRecord& d, const charts::ChartCurveArraysRecord& a, int s,
                     bool payloadChart, int window)
{
    if (!ActivatePlotWindow(window))
        return;
    const Counts n = CappedCounts(d, a);

    // Colours; the rpm bound elements are marked on every drawing.
    const std::vector<std::int32_t> colours = charts::CurveColours(n.curves);
    const auto colourOf = [&](int j) {
        // A curve number without a colour of its own falls back to element 4 instead of reading
        // past the list.
        return j >= 1 && static_cast<std::size_t>(j) <= colours.size() ? colours[static_cast<std::size_t>(j - 1)]
                                                                       : charts::ElementColour(4);
    };
    const std::int32_t lowerBoundColour = charts::ElementColour(19);
    const std::int32_t upperBoundColour = charts::ElementColour(20);

    // Smoothed curves of the drawn series, each over its own abscissas.
    const bool smooth = core::SmoothCurves;
    // One entry more than there are curves, so the 1-based curve number can be the index; entry 0
    // stays unused.
    std::vector<std::vector<double>> smoothX(static_cast<std::size_t>(n.curves) + 1);
    std::vector<std::vector<double>> smoothY(static_cast<std::size_t>(n.curves) + 1);
    std::vector<bool> smoothed(static_cast<std::size_t>(n.curves) + 1, false);
    if (smooth)
        for (int j = 1; j <= n.curves; ++j) {
            std::vector<double> px, py;
            for (int i = 1; i <= n.points; ++i) {
                const float x = a.SeriesX(i, j);
                const float y = ArrayValue(a.SeriesY, i, j, s);
                // Missing points are dropped before the spline, so a smoothed curve closes gaps
                // that stay open in the raw drawing.
                if (x >= 0.0f && y >= 0.0f) {
                    px.push_back(x);
                    py.push_back(y);
                }
            }
            const auto jj = static_cast<std::size_t>(j);
            // A false result sends this curve back to straight segments between its raw points,
            // while the other curves may still be smoothed.
            smoothed[jj] = SplineResample(px, py, kSmoothPoints, smoothX[jj], smoothY[jj]);
        }

    const SeriesChartScales sc = ComputeSeriesChartScales(d, a, s, payloadChart);
    const float xmin = sc.axisXmin, xmax = sc.axisXmax, ymin = sc.axisYmin, ymax = sc.axisYmax;
    d.MinorDivisions[3] = sc.xminor;
    d.MinorDivisions[1] = sc.yminor;
    d.MinorDivisions[2] = payloadChart ? sc.yminor : 0;
    // The axis calls below are given no descriptor, so the shared one is kept in step when a
    // different descriptor is drawn. Drawing from a private descriptor therefore still changes the
    // shared minor divisions.
    if (&d != &charts::ChartDescriptor)
        charts::ChartDescriptor.MinorDivisions = d.MinorDivisions;

    charts::DrawChartPage(colours);
    std::int16_t textHeight = 0;
    charts::StartPlotPane(xmin, xmax, ymin, ymax, charts::PlotMargins{0.15, 0.05, 0.10, 0.02}, textHeight);
    const float yunit = charts::PaneUnitScale.y;
    float charHeight = 0.0f;
    charts::DrawXAxisNumbers(platform::TrimRight(d.XAxisTitle), sc.xstep, charHeight, xmin, xmax, ymin, false);
    // The payload chart takes the title belonging to its series. An s outside the title list falls
    // back to title 1, which the plain chart uses in any case.
    const std::size_t titleIndex = s >= 0 && s < static_cast<int>(d.YAxisTitles.size()) ? static_cast<std::size_t>(s) : 1;
    charts::DrawYAxisNumbers(1, platform::TrimRight(d.YAxisTitles[payloadChart ? titleIndex : 1]), sc.ystep,
                             charHeight, xmin, xmax, ymin, ymax);
    const double r = charts::MarkerRadius(kMarkerFactor);
    const double rx = r * charts::PaneUnitScale.x;
    charts::DrawChartGrid(xmin, xmax, ymin, ymax, sc.xstep, sc.ystep);

    // The plain chart shows its curves for a selector of 1 or below; with a higher one only the
    // page, axes and grid appear. The payload chart does not depend on the selector here.
    const bool drawsSeries = payloadChart || d.SeriesSelector <= 0 || d.SeriesSelector == 1;
    if (drawsSeries) {
        const float width = payloadChart ? 2.0f * core::LineWeight : static_cast<float>(core::LineWeight);
        // Tests and tag need a nonzero SeriesSelector on both charts, so a selector of 0 shows the
        // curves alone.
        const bool testsAndTag = core::PayloadSeriesMode && d.SeriesSelector != 0;
        const auto testsAndTagPass = [&](std::int32_t colour) {
            if (!testsAndTag)
                return;
            if (d.TestCount >= 1) {
                std::int16_t h = 0, w = 0;
                if (d.ShowIndexes)
                    charts::SetTextOutputFont(7, h, w);
                const auto label = [&](int t) {
                    platform::SetDrawingColour(static_cast<platform::Rgb>(colour));
                    // Reads TestY without a check of its own; both callers have tested Contains
                    // before they ask for a label.
                    platform::MoveToW(a.TestX(t) + rx, a.TestY(t, s));
                    const std::string text = static_cast<std::size_t>(t) < a.TestLabels.size()
                                                 ? platform::TrimRight(a.TestLabels[static_cast<std::size_t>(t)])
                                                 : std::string();
                    platform::OutText(text);
                };
                for (int t = 1; t <= n.tests; ++t) {
                    // A value of exactly 0 stands for a test without a result in this series and
                    // is skipped.
                    if (!a.TestY.Contains(t, s) || a.TestY(t, s) == 0.0f)
                        continue;
                    charts::DrawPointMarker(a.TestX(t), a.TestY(t, s), r, colour, charts::ElementColour(3));
                    if (d.ShowIndexes && d.TestSelector == 0)
                        label(t);
                }
                const int t = d.TestSelector;
                // The order of the conditions matters: Contains must hold before TestY is read.
                // The selected test is painted again over its first marker, with the two colours
                // exchanged.
                if (d.ShowIndexes && t != 0 && t <= n.tests && a.TestY.Contains(t, s) && a.TestY(t, s) != 0.0f) {
                    charts::DrawPointMarker(a.TestX(t), a.TestY(t, s), r, charts::ElementColour(3), colour);
                    label(t);
                }
            }
            if (core::ShowStdDev)
                charts::DrawCurveTag(static_cast<std::int8_t>(payloadChart ? s : d.TagIndex), xmin, xmax, ymax, colour,
                                     yunit);
        };

        // With all curves shown the tests and the tag follow every curve, so
        // the last curve's colour stays on top.
        const int passes = std::max(n.curves, 0);
        for (int j = 1; j <= passes; ++j) {
            const std::int32_t colour = colourOf(j);
            // With the curves hidden the passes still run, and the tests are painted once in each
            // curve colour, the last one remaining visible.
            if (!d.ShowCurves) {
                testsAndTagPass(colour);
                continue;
            }
            // Skipping here also skips the tests and the tag, which then appear once, in the
            // colour of the selected curve.
            if (d.CurveSelector > 0 && j != d.CurveSelector)
                continue;
            const auto jj = static_cast<std::size_t>(j);
            if (smooth && smoothed[jj]) {
                for (std::size_t k = 1; k < smoothX[jj].size(); ++k)
                    charts::DrawThickLine(colour, width, smoothX[jj][k - 1], smoothY[jj][k - 1], smoothX[jj][k],
                                          smoothY[jj][k]);
            } else {
                // A segment needs both of its ends valid.
                for (int i = 1; i < n.points; ++i) {
                    const float x1 = a.SeriesX(i, j), x2 = a.SeriesX(i + 1, j);
                    const float y1 = ArrayValue(a.SeriesY, i, j, s), y2 = ArrayValue(a.SeriesY, i + 1, j, s);
                    if (x1 >= 0.0f && y1 >= 0.0f && x2 >= 0.0f && y2 >= 0.0f)
                        charts::DrawThickLine(colour, width, x1, y1, x2, y2);
                }
            }
            // Markers show the raw points, also on a smoothed curve, and are drawn after the line
            // so that they lie over it.
            if (core::ShowMarkers)
                for (int i = 1; i <= n.points; ++i) {
                    const float x = a.SeriesX(i, j);
                    const float y = ArrayValue(a.SeriesY, i, j, s);
                    if (x >= 0.0f && y >= 0.0f)
                        charts::DrawPointMarker(x, y, r, charts::ElementColour(3), colour);
                }
            testsAndTagPass(colour);
        }

        if (payloadChart && s == 1) {
            // The gap is 0.3 % of the axis height: an axis from 0 to 5000 gives 15. The bounds
            // come after the curves, and only for series 1 of the payload chart.
            const double gap = 0.003 * (static_cast<double>(ymax) - ymin);
            DrawHorizontalRpmBounds(lowerBoundColour, upperBoundColour, records::CurrentMotor.MinRpm,
                                    records::CurrentMotor.MaxRpm, gap, xmin, xmax, ymin);
        }
    }
    // Sets the unbroken line pattern again, so that later drawing does not inherit another one
    // from this chart.
    platform::SetLineStyle(0xFFFF);
}

void PlotSeriesChart()
{
    DrawSeriesChart(charts::ChartDescriptor, charts::ChartCurveArrays, 1, false, -1);
}

void PlotPayloadChart(std::int8_t series)
{
    DrawSeriesChart(charts::ChartDescriptor, charts::ChartCurveArrays, series, true, -1);
}

}  // namespace plotters
