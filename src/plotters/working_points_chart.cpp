/*
 * Draws a map of top speed against maximum rpm, with one curve per prop and one point per payload.
 * WorkingPointsChart copies the solver's working points into the framework's curve arrays, sets
 * the texts and calls PlotWorkingPoints, which hands the shared descriptor and arrays to
 * DrawWorkingPointsMap. That routine takes its axes from WorkingPointsRanges, then draws the
 * curves, markers and labels, the rpm bounds and the listed tests. The curve arrays are filled for
 * one drawing and released after it, so the order of these calls matters.
 */
#include "plotters/working_points_chart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "charts/axes.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/primitives.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "platform/fortran_format.h"
#include "platform/graphics.h"
#include "platform/text.h"
#include "plotters/plot_common.h"
#include "plotters/state.h"
#include "records/state.h"
#include "solvers/calc_options.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace plotters {

namespace {

// The test records ChartTestList names that exist in the sample.
std::vector<const records::TestRecord*> ListedTests()
{
    // The tests keep the order of ChartTestList, and positions outside the sample are passed over.
    // The pointers lead into TestSample itself, so they hold only while that vector is left
    // unchanged.
    std::vector<const records::TestRecord*> tests;
    const int count = std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size()));
    for (std::int32_t position : ChartTestList)
        if (position >= 1 && position <= count)
            tests.push_back(&records::TestSample[static_cast<std::size_t>(position - 1)]);
    return tests;
}

// The working-point record of (payload, prop), or none outside the table.
const solvers::PointRecord* WorkingPointOf(int payload, int prop)
{
    // Payload and prop are 1-based; the callers must test for null before reading.
    const auto& table = solvers::WorkingPointRecord;
    if (payload < 1 || payload > table.Payloads() || prop < 1 || prop > table.Props())
        return nullptr;
    return &table(payload, prop);
}

// The acceleration run of (payload, prop) under the same rule as the working point, but tested
// against its own table, whose size may differ.
const solvers::AccelerationRecord* AccelerationOf(int payload, int prop)
{
    const auto& table = solvers::AccelRecord;
    if (payload < 1 || payload > table.Payloads() || prop < 1 || prop > table.Props())
        return nullptr;
    return &table(payload, prop);
}

// A value in a nine-place field with the decimals shown, leading blanks
// dropped.
std::string LabelNumber(double value, int decimals)
{
    return platform::TrimBoth(platform::FormatF(value, 9, decimals));
}

void WriteText(double x, double y, const std::string& text)
{
    // An empty label leaves the current drawing position where it was.
    if (text.empty())
        return;
    platform::MoveToW(x, y);
    platform::OutText(text);
}

}  // namespace

// Rounds to whole kilograms, halves away from zero: 1250.5 gives 1251.
std::string PayloadLabel(float payloadKg)
{
    const long long kg = std::llround(static_cast<double>(payloadKg));
    return std::to_string(kg) + (core::Language == 1 ? "кг" : "kg");
}

// Gives the second label of a point for the kinds listed at PointLabelKind. A value that does not
// exist or does not apply gives an empty text, which WriteText then skips, so the caller needs no
// test of its own. Kinds 3 to 6 need the acceleration run, kinds 2 and 7 the working point.
std::string WorkingPointLabel(int kind, int payload, int prop)
{
    const solvers::PointRecord* point = WorkingPointOf(payload, prop);
    const solvers::AccelerationRecord* run = AccelerationOf(payload, prop);
    switch (kind) {
    case 2:
        return point != nullptr ? LabelNumber(point->PropEfficiency, 3) : std::string();
    case 3:
        return run != nullptr ? LabelNumber(run->TimeToMax, 1) + " s" : std::string();
    case 4:
        // The time to plane is shown only when it is shorter than the time to top speed. Written
        // as a negated comparison, the test also turns away a NaN in either time.
        if (run == nullptr || !(run->TimeToMax > run->TimeToPlane))
            return std::string();
        return LabelNumber(run->TimeToPlane, 1) + " s";
    case 5: {
        if (run == nullptr || run->Acceleration.empty())
            return std::string();
        // Only the steps that were run count, and no more than the vector holds. With no step the
        // search would have an empty range and no element to read, hence the test that follows.
        const int n = std::min(run->StepCount, static_cast<int>(run->Acceleration.size()));
        if (n < 1)
            return std::string();
        const float largest = *std::max_element(run->Acceleration.begin(), run->Acceleration.begin() + n);
        // The acceleration in m/s² is given in units of g: 4.905 becomes 0.5 g.
        return LabelNumber(largest / 9.81, 1) + " g";
    }
    case 6: {
        // The distance wanted is that of the last step, at StepCount - 1, so the step count must
        // be at least 1 and must not exceed the stored distances.
        if (run == nullptr || run->StepCount < 1 || run->StepCount > static_cast<int>(run->Distance.size()))
            return std::string();
        return LabelNumber(run->Distance[static_cast<std::size_t>(run->StepCount - 1)], 1) + " m";
    }
    case 7:
        // The warning needs a trim above the porpoising limit, the Savitsky drag model and the
        // porpoising option switched on, all at once.
        if (point == nullptr || !(point->Trim > point->PorpoisingTrim) ||
            solvers::CalcOptions.DragModel != solvers::DragModelSavitsky || !solvers::CalcOptions.PorpoisingOn)
            return std::string();
        return core::Language == 1 ? "Дельфин." : "Porpois.";
    default:
        return std::string();
    }
}

// Collects the ranges from the curve points, the rpm limits if they are shown, and the listed
// tests, then widens them and rounds them to axis steps. It changes no shared state, and the
// drawing uses its result for both the axes and the marks.
WorkingPointsLayout WorkingPointsRanges(const charts::ChartDescriptorRecord& chart,
                                        const charts::ChartCurveArraysRecord& arrays)
{
    // The first index of the arrays is the payload and the second the curve. The smaller count of
    // the two arrays is used, so that one pair of indexes serves both.
    const int n = std::min(CappedCount(chart.CurveCount, arrays.CurveX, 2), CappedCount(chart.CurveCount, arrays.CurveY, 2));
    const int m = std::min(CappedCount(chart.CurvePointCount, arrays.CurveX, 1),
                           CappedCount(chart.CurvePointCount, arrays.CurveY, 1));
    const float factor = core::CurrentSpeedUnit().factor;
    const std::vector<const records::TestRecord*> tests = ListedTests();

    ValueRange x, y;
    for (int c = 1; c <= n; ++c)
        for (int j = 1; j <= m; ++j) {
            // Rpm and speed are tested apart, so a point with an rpm but no speed still widens the
            // x range, though it is not drawn.
            if (arrays.CurveX(j, c) > 0.0f)
                x.Take(arrays.CurveX(j, c));
            if (arrays.CurveY(j, c) > 0.0f)
                y.Take(arrays.CurveY(j, c));
        }
    // Both limits enter the range, so the axis reaches them even when the curves lie well inside.
    if (ShowRpmLimits) {
        x.Take(records::CurrentMotor.MaxRpm);
        x.Take(records::CurrentMotor.MinRpm);
    }
    for (const records::TestRecord* test : tests) {
        x.Take(test->RPM);
        // Test speeds are stored in km/h and need the same unit factor as the curves.
        y.Take(test->KMH * factor);
    }

    WorkingPointsLayout layout;
    float xmin = x.min, xmax = x.max, ymin = y.min, ymax = y.max;
    // Points at nearly one rpm would give an axis with almost no span, so the ends are moved apart
    // by 2 percent: 4000 becomes 3920 to 4080.
    if (!x.Empty() && NearFlat(xmin, xmax)) {
        xmax *= 1.02f;
        xmin *= 0.98f;
    }
    if (!y.Empty()) {
        // The y range gets a 2 percent margin in any case, and a nearly flat one gets it twice: 50
        // becomes 49 to 51 here and 48.02 to 52.02 below.
        if (NearFlat(ymin, ymax)) {
            ymin *= 0.98f;
            ymax *= 1.02f;
        }
        ymin *= 0.98f;
        ymax *= 1.02f;
    }
    // No valid point, or a range without span: a unit range.
    ApplyUnitRange(xmin, xmax);
    ApplyUnitRange(ymin, ymax);
    charts::ScaleChartAxis(xmin, xmax, layout.xstep, layout.xminor);
    charts::ScaleChartAxis(ymin, ymax, layout.ystep, layout.yminor);
    layout.xmin = xmin;
    layout.xmax = xmax;
    layout.ymin = ymin;
    layout.ymax = ymax;
    return layout;
}

// Draws from the descriptor and arrays it is given, but not without side effects: it can switch
// off the program's smoothing, and it writes the minor divisions into the framework's descriptor.
// A propIndex of 0 means that curve c belongs to prop c; any other value names the prop of the
// single curve, which the labels need for their look-up.
void DrawWorkingPointsMap(const charts::ChartDescriptorRecord& chart, const charts::ChartCurveArraysRecord& arrays,
                          int propIndex, int window)
{
    if (!ActivatePlotWindow(window))
        return;
    // P1: colours and the aspect of the drawing area for the bound ticks.
    const int n = std::min(CappedCount(chart.CurveCount, arrays.CurveX, 2), CappedCount(chart.CurveCount, arrays.CurveY, 2));
    const int m = std::min(CappedCount(chart.CurvePointCount, arrays.CurveX, 1),
                           CappedCount(chart.CurvePointCount, arrays.CurveY, 1));
    // The colours are made for the full curve count and then cut to the curves drawn. At least one
    // entry remains, because the test marks read the first one.
    std::vector<std::int32_t> colours = charts::CurveColours(std::max(chart.CurveCount, 0));
    colours.resize(static_cast<std::size_t>(std::max(n, 1)), 0);
    const std::int32_t lowerBound = charts::ElementColour(19);
    const std::int32_t upperBound = charts::ElementColour(20);
    const double aspect = core::DrawingExtent.x > 0
                              ? static_cast<double>(core::DrawingExtent.y) / core::DrawingExtent.x
                              : 1.0;
    const float factor = core::CurrentSpeedUnit().factor;
    const std::vector<const records::TestRecord*> tests = ListedTests();

    // P2..P7: ranges and steps; P3 switches smoothing off for good below
    // three payloads.
    const WorkingPointsLayout layout = WorkingPointsRanges(chart, arrays);
    // A smooth curve is drawn only from three payloads up. The choice is read into a local just
    // after this, so it is the same for every curve of the drawing.
    if (chart.CurvePointCount < 3)
        core::SmoothCurves = false;
    const bool smooth = core::SmoothCurves;
    // The grid takes its minor divisions from the framework's descriptor, so they must be stored
    // there before it is drawn; the descriptor passed in is constant.
    charts::ChartDescriptor.MinorDivisions[3] = layout.xminor;
    charts::ChartDescriptor.MinorDivisions[1] = layout.yminor;
    charts::ChartDescriptor.MinorDivisions[2] = 0;

    // P8, P9: page, window, axes, grid.
    charts::DrawChartPage(colours);
    std::int16_t textHeight = 0;
    const charts::PlotMargins margins{0.15, 0.15, 0.10, 0.05};
    charts::StartPlotPane(layout.xmin, layout.xmax, layout.ymin, layout.ymax, margins, textHeight);
    float charHeight = 0.0f;
    charts::DrawXAxisNumbers(platform::TrimRight(chart.XAxisTitle), layout.xstep, charHeight, layout.xmin, layout.xmax,
                             layout.ymin, false);
    charts::DrawYAxisNumbers(1, platform::TrimRight(chart.YAxisTitles[1]), layout.ystep, charHeight, layout.xmin,
                             layout.xmax, layout.ymin, layout.ymax);
    const double ux = charts::PaneUnitScale.x;
    const double uy = charts::PaneUnitScale.y;
    // The marker's half-width in pixels is twice the line weight but at least 2, so a weight of
    // 1.5 gives 3. Scaled separately for x and y, it gives a mark that is round on the screen
    // although the axes have different units.
    const double w = std::max(2.0 * core::LineWeight, 2.0);
    const double wx = w * ux, wy = w * uy;
    charts::DrawChartGrid(layout.xmin, layout.xmax, layout.ymin, layout.ymax, layout.xstep, layout.ystep);
    // Opened again with the same ranges and margins, so the scales and marker sizes taken above
    // still fit.
    charts::StartPlotPane(layout.xmin, layout.xmax, layout.ymin, layout.ymax, margins, textHeight);
    std::int16_t labelHeight = 0, labelWidth = 0;
    charts::SetTextOutputFont(5, labelHeight, labelWidth);
    // The line pitch in y units, 1.2 times the label height: a height of 15 pixels gives a pitch
    // of 18 pixels.
    const double pitch = 1.2 * labelHeight * uy;
    // The label's left edge a quarter of the line pitch (in pixels) right of
    // its point.
    const double labelOffset = 0.25 * 1.2 * labelHeight * ux;
    const float lineWeight = core::LineWeight;
    const int labelKind = PointLabelKind;

    // P10: each curve, then the bounds and tests again on top of it.
    for (int c = 1; c <= n; ++c) {
        const std::int32_t colour = colours[static_cast<std::size_t>(c - 1)];
        const int prop = propIndex != 0 ? propIndex : c;
        bool drawn = false;
        if (smooth) {
            std::vector<double> px, py, xs, ys;
            // Missing points are left out before the spline is laid, so the smooth curve runs
            // across a gap, whereas the straight segments further down break off there.
            for (int j = 1; j <= m; ++j)
                if (arrays.CurveY(j, c) >= 0.0f && arrays.CurveX(j, c) >= 0.0f) {
                    px.push_back(arrays.CurveX(j, c));
                    py.push_back(arrays.CurveY(j, c));
                }
            // If the resampling gives no curve, drawn stays false and the straight segments take
            // over.
            if (SplineResample(px, py, 101, xs, ys)) {
                // Written as k + 1 < size because size - 1 would wrap round for an empty vector.
                // Pieces where the spline dips below 0 are not drawn.
                for (std::size_t k = 0; k + 1 < xs.size(); ++k)
                    if (ys[k] >= 0.0 && ys[k + 1] >= 0.0)
                        charts::DrawThickLine(colour, lineWeight, xs[k], ys[k], xs[k + 1], ys[k + 1]);
                drawn = true;
            }
        }
        // A segment needs both coordinates at both ends, so one missing point removes the two
        // segments that meet in it.
        if (!drawn)
            for (int j = 1; j < m; ++j)
                if (arrays.CurveX(j, c) >= 0.0f && arrays.CurveX(j + 1, c) >= 0.0f && arrays.CurveY(j, c) >= 0.0f &&
                    arrays.CurveY(j + 1, c) >= 0.0f)
                    charts::DrawThickLine(colour, lineWeight, arrays.CurveX(j, c), arrays.CurveY(j, c),
                                          arrays.CurveX(j + 1, c), arrays.CurveY(j + 1, c));

        if (core::ShowMarkers) {
            // The disc in this colour covers the curve beneath the marker, and the outline in the
            // curve's colour goes over it. Drawn in the other order, the disc would hide the
            // outline.
            const std::int32_t background = charts::ElementColour(3);
            for (int j = 1; j <= m; ++j) {
                const double x = arrays.CurveX(j, c);
                const double y = arrays.CurveY(j, c);
                if (x < 0.0 || y < 0.0)
                    continue;
                platform::SetDrawingColour(static_cast<platform::Rgb>(background));
                platform::EllipseW(true, x - wx, y + wy, x + wx, y - wy);
                platform::SetDrawingColour(static_cast<platform::Rgb>(colour));
                platform::EllipseW(false, x - wx, y + wy, x + wx, y - wy);
                // The curve may have more points than there are payloads in the list; such a point
                // gets its marker but no payload label. The two labels start 0.25 and 0.95 of the
                // pitch below the point, which at a pitch of 18 pixels is 4.5 and 17.1 pixels.
                if (j <= static_cast<int>(solvers::PayloadList.size()))
                    WriteText(x + labelOffset, y - 0.25 * pitch,
                              PayloadLabel(solvers::PayloadList[static_cast<std::size_t>(j - 1)].Payload));
                // Kind 1 stands for no second label.
                if (labelKind > 1)
                    WriteText(x + labelOffset, y - 0.95 * pitch, WorkingPointLabel(labelKind, j, prop));
            }
        }

        if (ShowRpmLimits)
            DrawVerticalRpmBounds(lowerBound, upperBound, records::CurrentMotor.MinRpm, records::CurrentMotor.MaxRpm,
                                  (layout.xmax - layout.xmin) * 0.003 * aspect, layout.xmin, layout.xmax,
                                  layout.ymin, layout.ymax, false);

        for (const records::TestRecord* test : tests) {
            // A measured test is a filled disc in the first curve's colour, which sets it apart
            // from the hollow calculated points. Its labels are the payload and the number of the
            // test, placed like those of the curves.
            const double x = test->RPM;
            const double y = test->KMH * factor;
            platform::SetDrawingColour(static_cast<platform::Rgb>(colours[0]));
            platform::EllipseW(true, x - wx, y + wy, x + wx, y - wy);
            WriteText(x + labelOffset, y - 0.25 * pitch, PayloadLabel(test->PL));
            WriteText(x + labelOffset, y - 0.95 * pitch, std::to_string(test->I));
        }

        // The tag takes the colour of the last curve. The index n - 1 is valid here because this
        // loop runs only when n is at least 1.
        if (core::ShowStdDev && !chart.NoFurniture)
            charts::DrawCurveTag(1, layout.xmin, layout.xmax, layout.ymax, colours[static_cast<std::size_t>(n - 1)],
                                 static_cast<float>(uy));
    }
}

// Draws what the shared descriptor and curve arrays hold at the moment of the call, in the active
// window. It fills nothing itself, so the arrays must be allocated and filled beforehand.
void PlotWorkingPoints()
{
    DrawWorkingPointsMap(charts::ChartDescriptor, charts::ChartCurveArrays, solvers::PropIndex, -1);
}

// Prepares the shared descriptor and arrays, draws, and releases the arrays. With a prop chosen in
// PropIndex the map has one curve, otherwise one for each prop of the project.
void WorkingPointsChart()
{
    charts::ChartDescriptorRecord& chart = charts::ChartDescriptor;
    charts::ChartCurveArraysRecord& arrays = charts::ChartCurveArrays;
    const int propIndex = solvers::PropIndex;
    const int m = std::max(solvers::CalcOptions.PayloadCount, 0);
    const int n = propIndex != 0 ? 1 : std::max(records::PropCount, 0);
    chart.CurvePointCount = m;
    chart.CurveCount = n;
    // At least one row and one column are allocated even when a count is 0; the descriptor keeps
    // the true counts, and the loops go by those.
    arrays.CurveX.Allocate(std::max(m, 1), std::max(n, 1));
    arrays.CurveY.Allocate(std::max(m, 1), std::max(n, 1));
    arrays.CurveNames.assign(static_cast<std::size_t>(n) + 1, std::string());
    const float factor = core::CurrentSpeedUnit().factor;
    // The prop count and the size of the vector can differ, and the smaller one keeps the look-up
    // of the names inside the vector.
    const int props = std::min(records::PropCount, static_cast<int>(records::ProjectProps.size()));
    int c = 0;
    for (int k = 1; k <= props; ++k) {
        if (propIndex != 0 && k != propIndex)
            continue;
        // c numbers the curves and k the props: with prop 3 chosen, k is 3 while its curve is
        // number 1.
        ++c;
        if (c > n)
            break;
        for (int j = 1; j <= m; ++j) {
            const solvers::PointRecord* point = WorkingPointOf(j, k);
            arrays.CurveX(j, c) = point != nullptr ? point->Rpm : kMissing;
            // The working-point table holds km/h, so the unit factor is applied here. A negative
            // speed marks the point as missing in y alone; the rpm stays, and the drawing, which
            // asks for both, leaves the point out.
            arrays.CurveY(j, c) = point != nullptr && point->SpeedKmh >= 0.0f ? point->SpeedKmh * factor : kMissing;
        }
        // Entry c belongs to curve c, and entry 0 stays empty.
        arrays.CurveNames[static_cast<std::size_t>(c)] =
            CutCharacters(records::ProjectProps[static_cast<std::size_t>(k - 1)].Name.Utf8(), 56);
    }
    // A chosen prop that is not in the project: its curve has no point.
    for (int rest = c + 1; rest <= n; ++rest)
        for (int j = 1; j <= m; ++j) {
            arrays.CurveX(j, rest) = kMissing;
            arrays.CurveY(j, rest) = kMissing;
        }

    const bool english = core::Language == 2;
    const std::string hull = records::CurrentHull.Name.Utf8() + (records::CurrentHull.Edited ? "*" : "");
    const std::string motor = records::CurrentMotor.Name.Utf8() + (records::CurrentMotor.Edited ? "*" : "");
    const std::string drives = platform::TrimBoth(platform::FormatI(solvers::CalcOptions.DriveCount, 2));
    chart.TitleLines[1] = english ? "WORKING POINTS CHART" : "КАРТА РАБОЧИХ ТОЧЕК";
    // For an edited hull A with two drives and an unedited motor B the line reads A*+2xB, cut to
    // 60 characters.
    chart.TitleLines[2] = CutCharacters(hull + "+" + drives + "x" + motor, 60);
    const std::string unit = std::string(core::Tr(core::CurrentSpeedUnit().name));
    chart.XAxisTitle = english ? "Max. RPM" : "Макс. обороты, 1/мин";
    chart.YAxisTitles[1] = (english ? "Max. speed, " : "Макс. скорость, ") + unit;
    chart.YAxisTitles[2].clear();
    // Emptied first, so that without a selected test no header of an earlier chart remains.
    for (std::string& line : chart.HeaderLines)
        line.clear();
    // The number comes from the test buffer, not from the sample at the selected index.
    if (core::SelectedTestIndex != 0)
        chart.HeaderLines[1] = (english ? "Test #" : "Замер №") +
                               platform::TrimBoth(platform::FormatI(records::TestBuffer.I, 6));
    chart.CurveTags[1].clear();
    chart.CurveTags[2].clear();

    // Must come before the release below, since the drawing reads its points from these arrays.
    PlotWorkingPoints();

    arrays.CurveX.Release();
    arrays.CurveY.Release();
    arrays.CurveNames.clear();
}

}  // namespace plotters
