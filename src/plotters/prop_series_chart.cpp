/*
 * Draws an efficiency plot, of a prop series or against slip, from curve arrays that are already
 * filled. DrawEfficiencyChart first turns the arrays into an EfficiencyLayout of colours, points
 * per curve, optional smoothed points and rounded axis limits, then draws the page and the axis
 * numbers once. DrawEfficiencyPlot paints the pane from that layout, so the key loop can repeat it
 * without computing the ranges again. The two kinds differ in where a curve finds its abscissas,
 * in how missing points are treated, and after the curves, where only the slip chart goes on to
 * working points and tests.
 */
#include "plotters/prop_series_chart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "charts/axes.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/primitives.h"
#include "core/state.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/text.h"
#include "plotters/plot_common.h"
#include "plotters/state.h"
#include "plotters/working_points_chart.h"
#include "records/state.h"
#include "solvers/calc_options.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace plotters {

std::vector<bool> SlipTestOfOtherProp;

namespace {

constexpr int kEsc = 27;
// Both StartPlotPane calls take these margins. A redraw must open the same window as the first
// drawing, or the curves would no longer fit the axis numbers, which are not drawn again.
const charts::PlotMargins kMargins{0.15, 0.15, 0.10, 0.02};

// The points of one curve as drawn: its valid points, and the 101 smoothed
// points over its own abscissa range when smoothing works for it.
struct SeriesCurve {
    std::vector<double> x, y;     // the points of the curve, in point order
    std::vector<bool> valid;      // efficiency present (series: >= 0)
    std::vector<double> xs, ys;   // smoothed
};

// Everything one drawing computes before the plot (steps 1..11).
struct EfficiencyLayout {
    std::vector<std::int32_t> colours;
    std::vector<SeriesCurve> curves;   // [0] curve 1
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    double xstep = 0, ystep = 0;
    // Half-axes of a curve marker in data units. They differ because x and y have different
    // scales, and together they give a marker that is round on the screen.
    double tx = 0, ty = 0;
};

// The plot (steps 12..14): grid, curves, markers, working points and tests.
void DrawEfficiencyPlot(const charts::ChartDescriptorRecord& chart, const charts::ChartCurveArraysRecord& arrays,
                        EfficiencyChart kind, bool showTests, EfficiencyLayout& layout)
{
    // The plot pane and its window again: a redraw of the key loop may follow
    // other drawing in the window.
    std::int16_t textHeight = 0;
    charts::StartPlotPane(layout.xmin, layout.xmax, layout.ymin, layout.ymax, kMargins, textHeight);
    charts::DrawChartGrid(layout.xmin, layout.xmax, layout.ymin, layout.ymax, layout.xstep, layout.ystep);
    const float lineWeight = core::LineWeight;
    const int count = static_cast<int>(layout.curves.size());
    const int sel = chart.CurveSelector;
    const bool series = kind == EfficiencyChart::Series;
    double tx = layout.tx, ty = layout.ty;
    for (int j = 1; j <= count; ++j) {
        // A selector of 0 or below draws the whole family; otherwise only the curve with that
        // 1-based number passes.
        if (sel > 0 && j != sel)
            continue;
        const SeriesCurve& curve = layout.curves[static_cast<std::size_t>(j - 1)];
        const std::int32_t colour = layout.colours[static_cast<std::size_t>(j - 1)];
        // Empty smoothed points mean that smoothing was off or gave nothing for this curve, and
        // the raw points are joined instead.
        if (!curve.xs.empty()) {
            for (std::size_t k = 0; k + 1 < curve.xs.size(); ++k)
                charts::DrawThickLine(colour, lineWeight, curve.xs[k], curve.ys[k], curve.xs[k + 1], curve.ys[k + 1]);
        } else {
            for (std::size_t i = 0; i + 1 < curve.x.size(); ++i)
                if (!series || (curve.valid[i] && curve.valid[i + 1]))
                    charts::DrawThickLine(colour, lineWeight, curve.x[i], curve.y[i], curve.x[i + 1], curve.y[i + 1]);
        }
        // Markers sit on the raw points even when the line is smoothed. The disc is filled with
        // the background colour before its rim is drawn, so the curve does not show through it.
        if (core::ShowMarkers) {
            const std::int32_t background = charts::ElementColour(3);
            for (std::size_t i = 0; i < curve.x.size(); ++i) {
                if (series && !curve.valid[i])
                    continue;
                const double x = curve.x[i], y = curve.y[i];
                platform::SetDrawingColour(static_cast<platform::Rgb>(background));
                platform::EllipseW(true, x - tx, y + ty, x + tx, y - ty);
                platform::SetDrawingColour(static_cast<platform::Rgb>(colour));
                platform::EllipseW(false, x - tx, y + ty, x + tx, y - ty);
            }
        }
    }
    if (series)
        return;

    // The working points of the selected prop, one per payload, from their
    // own arrays.
    const int payloads = std::max(solvers::CalcOptions.PayloadCount, 0);
    if (core::WorkingPointsDone && records::SelectedProp > 0 && payloads > 0) {
        std::int16_t h = 0, w = 0;
        charts::SetTextOutputFont(5, h, w);
        // Line height of the payload labels in data units. With h = 10 the pitch is 12 units
        // before scaling, and the label starts 0.75 of that, 9 units, above the centre of its
        // point.
        const double pitch = 1.2 * h * charts::PaneUnitScale.y;
        // Working points are smaller than curve markers: at LineWeight 1 the radius is 2 instead
        // of 3. The new tx and ty stay in force for the tests drawn below.
        const double t2 = std::max(2.0 * core::LineWeight, 2.0);
        tx = t2 * charts::PaneUnitScale.x;
        ty = t2 * charts::PaneUnitScale.y;
        // The working points and the payload list are separate arrays, so the shortest of them
        // limits the loop.
        const int points = std::min({payloads, static_cast<int>(SlipWorkingPointX.size()),
                                     static_cast<int>(SlipWorkingPointY.size()),
                                     static_cast<int>(solvers::PayloadList.size())});
        for (int q = 1; q <= points; ++q) {
            const double x = SlipWorkingPointX[static_cast<std::size_t>(q - 1)];
            const double y = SlipWorkingPointY[static_cast<std::size_t>(q - 1)];
            // A payload without a finite working point is left out; the others keep their own
            // labels because q indexes the three arrays alike.
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            // Entry 0 exists even when there are no curves, because DrawEfficiencyChart sizes the
            // colours to at least one.
            platform::SetDrawingColour(static_cast<platform::Rgb>(layout.colours[0]));
            platform::EllipseW(true, x - tx, y + ty, x + tx, y - ty);
            platform::MoveToW(x + tx, y + 0.75 * pitch);
            platform::OutText(PayloadLabel(solvers::PayloadList[static_cast<std::size_t>(q - 1)].Payload));
        }
    }

    if (!showTests)
        return;
    if (chart.ShowIndexes) {
        std::int16_t h = 0, w = 0;
        charts::SetTextOutputFont(7, h, w);
    }
    const std::int32_t black = charts::PackRgb(0, 0, 0);
    const std::int32_t rim = charts::ElementColour(3);
    const int tests = std::min(CappedCount(chart.TestCount, arrays.TestX, 1), CappedCount(chart.TestCount, arrays.TestY, 1));
    const auto label = [&](int i, double x, double y) {
        // Labels are indexed by the test number itself, unlike SlipTestOfOtherProp, which starts
        // at i - 1. A test without a label entry keeps its marker and gets no text.
        if (i >= static_cast<int>(arrays.TestLabels.size()))
            return;
        platform::SetDrawingColour(static_cast<platform::Rgb>(black));
        platform::MoveToW(x + tx, y);
        platform::OutText(platform::TrimRight(arrays.TestLabels[static_cast<std::size_t>(i)]));
    };
    for (int i = 1; i <= tests; ++i) {
        const double x = arrays.TestX(i);
        const double y = arrays.TestY(i, 1);
        // An efficiency of exactly 0 or 100, or a zero abscissa, is treated as no result, so the
        // test gets neither marker nor label.
        if (y == 0.0 || y == 100.0 || x == 0.0)
            continue;
        // A test of another prop is drawn hollow; a selected test with the
        // colours exchanged.
        const bool otherProp = static_cast<std::size_t>(i - 1) < SlipTestOfOtherProp.size() &&
                               SlipTestOfOtherProp[static_cast<std::size_t>(i - 1)];
        // The fill comes first and the rim second, since the filled ellipse would cover a rim
        // drawn before it.
        const auto marker = [&](bool hollow) {
            platform::SetDrawingColour(static_cast<platform::Rgb>(hollow ? rim : black));
            platform::EllipseW(true, x - tx, y + ty, x + tx, y - ty);
            platform::SetDrawingColour(static_cast<platform::Rgb>(hollow ? black : rim));
            platform::EllipseW(false, x - tx, y + ty, x + tx, y - ty);
        };
        marker(otherProp);
        if (!chart.ShowIndexes)
            continue;
        // Selector 0 labels each drawn test. Another value labels only that test and paints its
        // marker a second time with the colours exchanged. With ShowIndexes off this part is not
        // reached, so a selection has no visible effect.
        if (chart.TestSelector == 0) {
            label(i, x, y);
        } else if (chart.TestSelector == i) {
            marker(!otherProp);
            label(i, x, y);
        }
    }
}

}  // namespace

void DrawEfficiencyChart(charts::ChartDescriptorRecord& chart, const charts::ChartCurveArraysRecord& arrays,
                         EfficiencyChart kind, bool showTests, bool reversed, bool keyLoop, int window)
{
    if (!ActivatePlotWindow(window))
        return;
    const bool series = kind == EfficiencyChart::Series;
    // A series curve has its own abscissas; the slip chart's curves, one per
    // prop, all share the one column of the first.
    int abscissaCurves = CappedCount(chart.CurveCount, arrays.CurveX, 2);
    // The slip chart needs only one abscissa column, so CurveX must not limit its curve count.
    // With three props and a single column in CurveX, the limit comes from CurveY instead; with no
    // column at all the count stays 0.
    if (!series && abscissaCurves >= 1)
        abscissaCurves = std::max(chart.CurveCount, 0);
    const int c = std::min(abscissaCurves, CappedCount(chart.CurveCount, arrays.CurveY, 2));
    const int n = std::min(CappedCount(chart.CurvePointCount, arrays.CurveX, 1),
                           CappedCount(chart.CurvePointCount, arrays.CurveY, 1));
    EfficiencyLayout layout;
    // 1: colours.
    layout.colours = charts::CurveColours(std::max(c, 0));
    // Keeps at least one colour, which the working points read even if no curve is present.
    layout.colours.resize(static_cast<std::size_t>(std::max(c, 1)), 0);

    // X1..X4: the points of each curve and the ranges.
    ValueRange x, y;
    layout.curves.resize(static_cast<std::size_t>(c));
    for (int j = 1; j <= c; ++j) {
        SeriesCurve& curve = layout.curves[static_cast<std::size_t>(j - 1)];
        const int column = series ? j : 1;
        if (series) {
            // The curve uses as many of its first points as it has abscissas.
            int nj = 0;
            // Counts the abscissas that are not -1. Abscissas 0.2, 0.4, -1, -1 give nj = 2 and the
            // first two points are taken, which relies on the used points standing at the front of
            // the column.
            for (int i = 1; i <= n; ++i)
                if (arrays.CurveX(i, j) != -1.0f)
                    ++nj;
            for (int i = 1; i <= nj; ++i) {
                curve.x.push_back(arrays.CurveX(i, column));
                curve.y.push_back(arrays.CurveY(i, j));
                curve.valid.push_back(arrays.CurveX(i, column) > -1.0f && arrays.CurveY(i, j) >= 0.0f);
            }
            // The ranges take in the curves that CurveSelector hides as well, so choosing another
            // curve leaves the axes as they are.
            for (int i = 1; i <= n; ++i) {
                if (arrays.CurveX(i, j) > -1.0f)
                    x.Take(arrays.CurveX(i, j));
                if (arrays.CurveY(i, j) > -1.0f)
                    y.Take(arrays.CurveY(i, j));
            }
        } else {
            for (int i = 1; i <= n; ++i) {
                curve.x.push_back(arrays.CurveX(i, column));
                curve.y.push_back(arrays.CurveY(i, j));
                curve.valid.push_back(true);
                y.Take(arrays.CurveY(i, j));
                // The abscissas are shared, so the first curve alone settles the x range.
                if (j == 1)
                    x.Take(arrays.CurveX(i, 1));
            }
        }
    }
    if (!series && showTests) {
        // Tests can stretch the y range only; the x range remains that of the curves.
        const int tests = CappedCount(chart.TestCount, arrays.TestY, 1);
        for (int i = 1; i <= tests; ++i)
            y.Take(arrays.TestY(i, 1));
    }

    // 3: smoothing, each curve over its own abscissas.
    if (core::SmoothCurves)
        for (SeriesCurve& curve : layout.curves) {
            // Only valid points reach the spline, so a smoothed curve runs across a missing point
            // where the raw one would break. The result is not checked here: the plot looks at
            // whether xs is empty.
            std::vector<double> px, py;
            for (std::size_t i = 0; i < curve.x.size(); ++i)
                if (curve.valid[i]) {
                    px.push_back(curve.x[i]);
                    py.push_back(curve.y[i]);
                }
            SplineResample(px, py, 101, curve.xs, curve.ys);
        }

    // 5, 6: widening and steps.
    float xmin = x.min, xmax = x.max, ymin = y.min, ymax = y.max;
    charts::WidenChartRange(xmin, xmax);
    charts::WidenChartRange(ymin, ymax);
    std::int8_t xminor = 0, yminor = 0;
    // The step is taken from the widened range first, because the limits are then rounded to that
    // step.
    layout.xstep = charts::AxisStep(xmax - xmin, xminor);
    xmin = charts::StepFloor(static_cast<float>(layout.xstep), xmin);
    xmax = charts::StepCeil(static_cast<float>(layout.xstep), xmax);
    layout.ystep = charts::AxisStep(ymax - ymin, yminor);
    // The axis does not start below zero: a widened minimum of -3 becomes 0 before it is rounded.
    // The step was already chosen from the range before this cut.
    ymin = std::max(ymin, 0.0f);
    ymin = charts::StepFloor(static_cast<float>(layout.ystep), ymin);
    ymax = charts::StepCeil(static_cast<float>(layout.ystep), ymax);
    // Entry 3 holds the minor divisions of the x axis and entry 1 those of the y axis. They are
    // stored before the axes are drawn.
    chart.MinorDivisions[3] = xminor;
    chart.MinorDivisions[1] = yminor;
    chart.MinorDivisions[2] = 0;
    layout.xmin = xmin;
    layout.xmax = xmax;
    layout.ymin = ymin;
    layout.ymax = ymax;

    // 7..11: page, window, axes, marker size.
    charts::DrawChartPage(layout.colours);
    std::int16_t textHeight = 0;
    charts::StartPlotPane(xmin, xmax, ymin, ymax, kMargins, textHeight);
    float charHeight = 0.0f;
    charts::DrawXAxisNumbers(platform::TrimRight(chart.XAxisTitle), layout.xstep, charHeight, xmin, xmax, ymin,
                             !series && reversed);
    charts::DrawYAxisNumbers(1, platform::TrimRight(chart.YAxisTitles[1]), layout.ystep, charHeight, xmin, xmax, ymin,
                             ymax);
    // Marker radius of three line widths but at least 3: LineWeight 0.5 gives 3 and LineWeight 2
    // gives 6. PaneUnitScale is read only now, with the pane open, since it turns the radius into
    // data units of this window.
    const double t = std::max(3.0 * core::LineWeight, 3.0);
    layout.tx = t * charts::PaneUnitScale.x;
    layout.ty = t * charts::PaneUnitScale.y;

    // 12..14, then the key loop redraws from 12.
    DrawEfficiencyPlot(chart, arrays, kind, showTests, layout);
    if (!keyLoop)
        return;
    for (;;) {
        const int key = platform::WaitForKey();
        // The key is stored before it is tested, so LastKey also receives the Esc or negative
        // value that ends the loop. The test uses the full integer, not the narrowed copy.
        chart.LastKey = static_cast<std::int8_t>(key);
        if (key < 0 || key == kEsc)
            break;
        DrawEfficiencyPlot(chart, arrays, kind, showTests, layout);
    }
}

void PlotPropSeries(bool keyLoop)
{
    DrawEfficiencyChart(charts::ChartDescriptor, charts::ChartCurveArrays, EfficiencyChart::Series, false, false,
                        keyLoop, -1);
}

void PlotSlipEfficiency(bool showTests, bool reversed, bool keyLoop)
{
    DrawEfficiencyChart(charts::ChartDescriptor, charts::ChartCurveArrays, EfficiencyChart::Slip, showTests, reversed,
                        keyLoop, -1);
}

}  // namespace plotters
