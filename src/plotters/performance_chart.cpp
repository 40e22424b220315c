/*
 * Turns the solver's result tables into a power-against-rpm chart and draws it in a plot window.
 * PerformanceChart fills the shared descriptor and curve arrays for the current prop, hands over
 * to PlotPerformance and then releases the arrays. PlotPerformance looks up the working point of
 * the selected payload and passes it with the arrays to DrawPerformanceChart, which takes its axis
 * ranges from ComputePerformanceScales. The load curves come first in the arrays and the motor
 * curve last, so index N means the motor throughout. A coordinate of kMissing marks a point that
 * is neither scaled nor drawn.
 */
#include "plotters/performance_chart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "charts/axes.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/primitives.h"
#include "charts/state.h"
#include "charts/text_box.h"
#include "charts/trim_number.h"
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

// Marker factor of the performance chart: radius max(2, 2 x LineWeight).
constexpr double kMarkerFactor = 2.0;
// 101 points make 100 equal steps across the rpm range of a smoothed curve.
constexpr int kSmoothPoints = 101;
// Cut limit of the load curves before the working points are computed, rpm.
constexpr double kUncomputedLimitRpm = 8000.0;

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx) and cuts just before the lead
// byte of character n + 1. With n = 2, "Aб2" is cut at byte 3, where the count reaches 3, and "Aб"
// is left whole.
std::string FirstCharacters(const std::string& text, int n)
{
    int characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > n)
            return text.substr(0, i);
    return text;
}

// The smaller of the two extents, so that a loop up to this count may index both CurveX and CurveY
// even if the descriptor's count is larger than the arrays.
int Points(const charts::ChartDescriptorRecord& d, const charts::ChartCurveArraysRecord& a)
{
    return std::min(CappedCount(d.CurvePointCount, a.CurveX, 1), CappedCount(d.CurvePointCount, a.CurveY, 1));
}

int Curves(const charts::ChartDescriptorRecord& d, const charts::ChartCurveArraysRecord& a)
{
    return std::min(CappedCount(d.CurveCount, a.CurveX, 2), CappedCount(d.CurveCount, a.CurveY, 2));
}

// A point of a curve against rpm: a point without an rpm (nothing balanced)
// or without a power is missing.
bool ValidPoint(float rpm, float power)
{
    // kMissing (-1) fails both tests. A power of exactly 0 is a valid point, an rpm of 0 is not.
    return rpm > 0.0f && power >= 0.0f;
}

// A point of a drawn curve, in window units.
struct DrawnPoint {
    double x, y;
};

// Whether the segment from a to b passes through the box (window units):
// the segment clipped to the box's x range, then its y span compared.
bool SegmentMeetsBox(DrawnPoint a, DrawnPoint b, double left, double right, double bottom, double top)
{
    // The clipping below needs a to be the left end.
    if (a.x > b.x)
        std::swap(a, b);
    if (b.x < left || a.x > right)
        return false;
    // A vertical segment would divide by zero here; it gets a.y, and its full y span is used below
    // instead.
    const auto yAt = [&](double x) { return b.x == a.x ? a.y : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x); };
    const double y1 = yAt(std::max(a.x, left)), y2 = yAt(std::min(b.x, right));
    // The clipped span matters for steep segments. From (0, 0) to (10, 100) with a box of x 4 to 6
    // and y 70 to 90, the clipped span is 40 to 60 and misses the box, although the whole segment
    // covers its heights.
    const double lo = b.x == a.x ? std::min(a.y, b.y) : std::min(y1, y2);
    const double hi = b.x == a.x ? std::max(a.y, b.y) : std::max(y1, y2);
    return hi >= bottom && lo <= top;
}

// The curve tag where TagAlignment puts it (its top 1.2 character heights
// below ymax) when no drawn curve runs through it there; else at the first of
// the left end, the centre and the right end of its line that every curve
// leaves clear.  A power curve climbs towards the top of the plot on its way
// to its peak, where a centred tag would sit.  The box is that of
// charts::DrawCurveTag, widened by the curves' half width and a pixel.
void DrawClearCurveTag(const std::vector<std::vector<DrawnPoint>>& curves, float xmin, float xmax, float ymax,
                       std::int32_t colour, float yunit)
{
    std::int16_t h = 0, w = 0;
    // The font has to be set before TextExtent measures the tag, and h is needed for the box
    // heights below.
    charts::SetTextOutputFont(7, h, w);
    const double sx = charts::PaneUnitScale.x;
    const double width = platform::TextExtent(platform::TrimRight(charts::ChartDescriptor.CurveTags[1])) * sx * 1.02;
    // A curve covers half its line weight on either side of its points, so the box grows by that
    // and one pixel, converted to window units in each direction.
    const double reachX = (0.5 * core::LineWeight + 1.0) * sx, reachY = (0.5 * core::LineWeight + 1.0) * yunit;
    // Before the widening the box is one character height tall: with ymax = 100, h = 10 and yunit
    // = 0.5 it runs from 94 down to 89.
    const double top = ymax - 1.2 * h * yunit + reachY, bottom = ymax - 2.2 * h * yunit - reachY;
    const auto clear = [&](int alignment) {
        // 1 is the right end, -1 the left end and anything else the centre. For an axis from 1000
        // to 6000 and a tag 800 wide the left edges are 5194, 1001 and 3100.
        const double left = alignment == 1    ? 0.999 * xmax - width
                            : alignment == -1 ? 1.001 * xmin
                                              : 0.5 * (static_cast<double>(xmin) + xmax - width);
        for (const std::vector<DrawnPoint>& curve : curves)
            for (std::size_t k = 1; k < curve.size(); ++k)
                if (SegmentMeetsBox(curve[k - 1], curve[k], left - reachX, left + width + reachX, bottom, top))
                    return false;
        return true;
    };
    // The reference changes the shared descriptor, because DrawCurveTag is given no alignment of
    // its own. The former value is put back after drawing, so the choice made for this drawing
    // does not become the setting.
    std::int32_t& alignment = charts::ChartDescriptor.TagAlignment;
    const std::int32_t kept = alignment;
    // The configured place is tried first and wins when it is clear. If no candidate is clear
    // either, the alignment is left as it was and the tag is drawn over a curve.
    if (!clear(kept))
        for (const int a : {-1, 0, 1})
            if (clear(a)) {
                alignment = a;
                break;
            }
    charts::DrawCurveTag(1, xmin, xmax, ymax, colour, yunit);
    alignment = kept;
}

}  // namespace

// Works in a fixed order: the common point count M first, since the arrays are allocated from it,
// then the load curves, the motor curve and the texts. The texts depend on CurveSelector, which
// the caller must have set.
void FillPerformanceChart(charts::ChartDescriptorRecord& d, charts::ChartCurveArraysRecord& a, int prop)
{
    const solvers::PointTable3& table = solvers::ResistanceTable;
    // A prop outside the table gives S = P = 0, hence M = 0 and a single motor curve without
    // points, and the table is not read.
    const bool propInTable = prop >= 1 && prop <= table.Props();
    const int S = propInTable ? table.SpeedPoints() : 0;
    // The payload count is capped by both the table and the payload list, as the loops index both
    // with j up to P.
    const int P = propInTable ? std::max(0, std::min({solvers::CalcOptions.PayloadCount, table.Payloads(),
                                                      static_cast<int>(solvers::PayloadList.size())}))
                              : 0;
    const int N = P + 1;
    const bool done = core::WorkingPointsDone;
    const solvers::Table2<solvers::PointRecord>& wp = solvers::WorkingPointRecord;
    // A negative result means that the payload has no working point, either because the record
    // says so or because the table has no such entry.
    const auto workingRpm = [&](int j) {
        return j <= wp.Payloads() && prop <= wp.Props() ? wp(j, prop).Rpm : kMissing;
    };

    // Cut points: the first speed point without an rpm or at 1.2 times the
    // working point's rpm.
    int M = 0;
    // M is the largest cut index found, so the payload that needs the most points decides the
    // length of all curves. With a working rpm of 5000 the limit is 6000, and speed points of
    // 3000, 4500, 5500 and 6200 rpm are cut at i = 4. A payload that meets no cut does not raise
    // M.
    for (int j = 1; j <= P; ++j) {
        if (done && workingRpm(j) < 0.0f)
            continue;
        const double limit = done ? 1.2 * workingRpm(j) : kUncomputedLimitRpm;
        for (int i = 1; i <= S; ++i) {
            const double rpm = table(i, j, prop).Rpm;
            if (rpm == 0.0f || rpm >= limit) {
                M = std::max(M, i);
                break;
            }
        }
    }
    // No payload was cut, so the curves take the whole speed grid.
    if (M == 0)
        M = S;
    d.CurvePointCount = M;
    d.CurveCount = N;
    a.CurveX.Allocate(M, N);
    a.CurveY.Allocate(M, N);
    // One entry more than there are curves, because the names are indexed from 1; entry 0 stays
    // empty.
    a.CurveNames.assign(static_cast<std::size_t>(N) + 1, std::string());

    const bool english = core::Language == 2;
    for (int j = 1; j <= P; ++j) {
        // Offset 0 starts the curve at the first speed point. It stays so before the working
        // points are computed and for a payload without one.
        int offset = 0;
        const float working = workingRpm(j);
        if (done && working >= 0.0f) {
            // The window of M points ends with the first speed point at or
            // above the working point's rpm.
            int i = S;
            while (i >= 1 && table(i, j, prop).Rpm >= working)
                --i;
            // The loop leaves i just below the wanted point i + 1. With M = 8 and i = 9 the offset
            // is 2, and the window holds points 3 to 10. The lower bound of 0 keeps the window
            // from starting before the grid.
            offset = std::max(0, i - M + 1);
        }
        for (int k = 1; k <= M; ++k) {
            // When no point reaches the working rpm, i stays at S and the window would end at S +
            // 1; the cap repeats the last grid point instead.
            const int i = std::min(offset + k, S);
            a.CurveX(k, j) = table(i, j, prop).Rpm;
            a.CurveY(k, j) = table(i, j, prop).RequiredPower;
        }
        // Once the rpm stops changing the power stays where it was.
        for (int k = 2; k <= M; ++k)
            if (a.CurveX(k, j) == a.CurveX(k - 1, j)) {
                // Copies the power before the first repeated rpm over the rest of the curve. The
                // rpm values themselves are left alone.
                for (int t = k; t <= M; ++t)
                    a.CurveY(t, j) = a.CurveY(k - 1, j);
                break;
            }
        // PayloadList counts from 0 while the curves count from 1. The name drops the fraction, so
        // 1250.7 is named 1250.
        const float payload = solvers::PayloadList[static_cast<std::size_t>(j - 1)].Payload;
        a.CurveNames[static_cast<std::size_t>(j)] =
            platform::TrimBoth(platform::FormatI(static_cast<long long>(std::trunc(payload)), 9)) +
            (english ? "KG" : "кГ");
    }
    // The motor curve: the last balance's rpm and available power; none
    // before a balance has run.
    const solvers::BalanceArrays& balance = solvers::BalanceWorkArrays;
    for (int k = 1; k <= M; ++k) {
        // The balance arrays are indexed from 0 and may be shorter than M. The remainder is filled
        // with kMissing in both coordinates, which ValidPoint rejects; balance points past M are
        // not taken.
        const std::size_t at = static_cast<std::size_t>(k - 1);
        const bool has = at < balance.BalanceRpm.size() && at < balance.BalancePower.size();
        a.CurveX(k, N) = has ? balance.BalanceRpm[at] : kMissing;
        a.CurveY(k, N) = has ? balance.BalancePower[at] : kMissing;
    }
    a.CurveNames[static_cast<std::size_t>(N)] = english ? "Performance Chart" : "Внеш. х.";

    // Texts.
    const records::HullRecord& hull = records::CurrentHull;
    const records::MotorRecord& motor = records::CurrentMotor;
    d.TitleLines[1] = english ? "POWER" : "МОЩНОСТЬ";
    // Trimming comes before the cut, so the blank that ModifiedMark gives an unedited motor does
    // not count towards the 60 characters.
    d.TitleLines[2] = FirstCharacters(
        platform::TrimRight(hull.Name.Utf8() + ModifiedMark(hull.Edited) + "+" +
                            platform::TrimBoth(platform::FormatI(solvers::CalcOptions.DriveCount, 2)) + "x" +
                            motor.Name.Utf8() + ModifiedMark(motor.Edited)),
        60);
    d.XAxisTitle = english ? "R.P.M." : "Обороты, 1/мин";
    d.YAxisTitles[1] = english ? "Power at the crank shaft, HP" : "Мощность на к.в., лс";
    d.YAxisTitles[2].clear();
    // The descriptor outlives one fill, so the lines are emptied first; a line whose condition
    // below fails would otherwise keep the text of an earlier chart.
    for (std::string& line : d.HeaderLines)
        line.clear();
    if (core::SelectedTestIndex != 0)
        d.HeaderLines[1] = std::string(english ? "Test #" : "Замер №") +
                           platform::TrimBoth(platform::FormatI(records::TestBuffer.I, 6));
    // The header line does not depend on the result tables, so prop is checked anew against the
    // project's own count and list.
    if (prop >= 1 && prop <= records::PropCount && static_cast<std::size_t>(prop) <= records::ProjectProps.size()) {
        const records::PropRecord& p = records::ProjectProps[static_cast<std::size_t>(prop - 1)];
        d.HeaderLines[2] = (english ? "Prop " : "Винт ") + p.Name.Utf8() + ModifiedMark(p.Edited);
    }
    // Selector 0 (the whole family) and N (the motor curve) name no payload and leave this header
    // line empty.
    const int chosen = d.CurveSelector;
    if (chosen >= 1 && chosen <= P) {
        const std::string kg = charts::TrimmedNumber(
            platform::FormatF(solvers::PayloadList[static_cast<std::size_t>(chosen - 1)].Payload, 9, 0));
        d.HeaderLines[3] = (english ? "Payload " : "Загрузка ") + kg + "kg";
        if (!english)
            d.HeaderLines[3] = "Загрузка " + kg + "кг";
    }
    d.CurveTags[1].clear();
    d.CurveTags[2].clear();
}

// Returns a point that is not shown unless the selector names a load curve and the working-point
// table covers both indices. CurveCount must already be filled in, as it tells the motor curve
// from the load curves.
PerformanceWorkingPoint ChosenWorkingPoint(const charts::ChartDescriptorRecord& d, int prop)
{
    PerformanceWorkingPoint point;
    const int chosen = d.CurveSelector;
    const solvers::Table2<solvers::PointRecord>& wp = solvers::WorkingPointRecord;
    // The motor curve (N) and the whole family (0) have no working point.
    if (chosen < 1 || chosen >= d.CurveCount || chosen > wp.Payloads() || prop < 1 || prop > wp.Props())
        return point;
    const solvers::PointRecord& w = wp(chosen, prop);
    // A negative rpm or power marks a result that was not found, so both must be present for a
    // marker.
    point.shown = w.Rpm >= 0.0f && w.AvailablePower >= 0.0f;
    point.rpm = w.Rpm;
    point.power = w.AvailablePower;
    return point;
}

// The ranges cover all curves, including those the selector hides, so choosing one payload does
// not change the axes.
PerformanceScales ComputePerformanceScales(const charts::ChartDescriptorRecord& d,
                                           const charts::ChartCurveArraysRecord& a)
{
    const int M = Points(d, a), N = Curves(d, a);
    ValueRange xr, yr;
    for (int c = 1; c <= N; ++c)
        for (int k = 1; k <= M; ++k) {
            // Rpm and power are tested separately and only positive values count. A power of 0 is
            // drawn but does not pull the axis down to 0.
            if (a.CurveX(k, c) > 0.0f)
                xr.Take(a.CurveX(k, c));
            if (a.CurveY(k, c) > 0.0f)
                yr.Take(a.CurveY(k, c));
        }
    PerformanceScales s;
    s.xmin = xr.min;
    s.xmax = xr.max;
    // Widening comes before rounding because it also turns the empty range of a chart without
    // points into a usable one.
    charts::WidenChartRange(s.xmin, s.xmax);
    charts::ScaleChartAxis(s.xmin, s.xmax, s.xstep, s.xminor);
    s.ymin = yr.min;
    s.ymax = yr.max;
    charts::WidenChartRange(s.ymin, s.ymax);
    charts::ScaleChartAxis(s.ymin, s.ymax, s.ystep, s.yminor);
    return s;
}

void DrawPerformanceChart(charts::ChartDescriptorRecord& d, const charts::ChartCurveArraysRecord& a,
                          const PerformanceWorkingPoint& workingPoint, int window)
{
    // Returns before any setting or descriptor field is touched when there is no window to draw
    // into.
    if (!ActivatePlotWindow(window))
        return;
    const int M = Points(d, a), N = Curves(d, a);
    const std::vector<std::int32_t> colours = charts::CurveColours(N);
    const auto colourOf = [&](int c) {
        return c >= 1 && static_cast<std::size_t>(c) <= colours.size() ? colours[static_cast<std::size_t>(c - 1)]
                                                                       : charts::ElementColour(4);
    };
    const std::int32_t lowerBoundColour = charts::ElementColour(19);
    const std::int32_t upperBoundColour = charts::ElementColour(20);
    const double aspect =
        core::DrawingExtent.x > 0 ? static_cast<double>(core::DrawingExtent.y) / core::DrawingExtent.x : 1.0;

    // Fewer than three points per curve: smoothing is switched off, and
    // stays off (the setting is saved so).
    if (d.CurvePointCount < 3)
        core::SmoothCurves = false;
    const bool smooth = core::SmoothCurves;
    std::vector<std::vector<double>> smoothX(static_cast<std::size_t>(N) + 1), smoothY(static_cast<std::size_t>(N) + 1);
    std::vector<bool> smoothed(static_cast<std::size_t>(N) + 1, false);
    if (smooth)
        for (int c = 1; c <= N; ++c) {
            // The spline is made from the valid points only, as a -1 among them would bend the
            // curve.
            std::vector<double> px, py;
            for (int k = 1; k <= M; ++k)
                if (ValidPoint(a.CurveX(k, c), a.CurveY(k, c))) {
                    px.push_back(a.CurveX(k, c));
                    py.push_back(a.CurveY(k, c));
                }
            const auto cc = static_cast<std::size_t>(c);
            // A false result, for example from a repeated rpm, is kept per curve; that curve falls
            // back to raw segments while the others stay smooth.
            smoothed[cc] = SplineResample(px, py, kSmoothPoints, smoothX[cc], smoothY[cc]);
        }

    // The scales rest on the array points, not on the resampled ones.
    const PerformanceScales s = ComputePerformanceScales(d, a);
    d.MinorDivisions[3] = s.xminor;
    d.MinorDivisions[1] = s.yminor;
    d.MinorDivisions[2] = 0;
    // The axis and grid calls below are given no descriptor, so the divisions of a separate record
    // are copied to the shared one before they run.
    if (&d != &charts::ChartDescriptor)
        charts::ChartDescriptor.MinorDivisions = d.MinorDivisions;

    charts::DrawChartPage(colours);
    std::int16_t textHeight = 0;
    // Sets up the window units in which everything below is drawn, so it comes before the numbers,
    // the grid and the curves.
    charts::StartPlotPane(s.xmin, s.xmax, s.ymin, s.ymax, charts::PlotMargins{0.15, 0.15, 0.10, 0.05}, textHeight);
    const float yunit = charts::PaneUnitScale.y;
    float charHeight = 0.0f;
    charts::DrawXAxisNumbers(platform::TrimRight(d.XAxisTitle), s.xstep, charHeight, s.xmin, s.xmax, s.ymin, false);
    charts::DrawYAxisNumbers(1, platform::TrimRight(d.YAxisTitles[1]), s.ystep, charHeight, s.xmin, s.xmax, s.ymin,
                             s.ymax);
    const double r = charts::MarkerRadius(kMarkerFactor);
    charts::DrawChartGrid(s.xmin, s.xmax, s.ymin, s.ymax, s.xstep, s.ystep);

    // The points of every curve the loop below draws, for the tag to keep
    // clear of.
    std::vector<std::vector<DrawnPoint>> drawn;
    for (int c = 1; c <= N; ++c) {
        // The motor curve passes whatever the selector is, so that a chosen load curve is seen
        // against it. The drawing loop below uses the same test, and the two must stay alike.
        if (c != N && d.CurveSelector > 0 && c != d.CurveSelector)
            continue;
        const auto cc = static_cast<std::size_t>(c);
        std::vector<DrawnPoint> points;
        if (smooth && smoothed[cc]) {
            for (std::size_t k = 0; k < smoothX[cc].size(); ++k)
                points.push_back({smoothX[cc][k], smoothY[cc][k]});
        } else {
            // Invalid points are dropped here, so the tag test joins the neighbours of a gap and
            // keeps clear of that stretch too.
            for (int k = 1; k <= M; ++k)
                if (ValidPoint(a.CurveX(k, c), a.CurveY(k, c)))
                    points.push_back({a.CurveX(k, c), a.CurveY(k, c)});
        }
        drawn.push_back(std::move(points));
    }

    const int selectedPoint = charts::SelectedCurvePoint;
    for (int c = 1; c <= N; ++c) {
        if (c != N && d.CurveSelector > 0 && c != d.CurveSelector)
            continue;
        const std::int32_t colour = colourOf(c);
        const auto cc = static_cast<std::size_t>(c);
        if (smooth && smoothed[cc]) {
            // A spline can swing below zero between valid points; segments with an end there are
            // left out.
            for (std::size_t k = 1; k < smoothX[cc].size(); ++k)
                if (smoothY[cc][k - 1] >= 0.0 && smoothY[cc][k] >= 0.0)
                    charts::DrawThickLine(colour, core::LineWeight, smoothX[cc][k - 1], smoothY[cc][k - 1],
                                          smoothX[cc][k], smoothY[cc][k]);
        } else {
            // Both ends must be valid, so a missing point leaves a gap instead of a line to -1.
            for (int k = 1; k < M; ++k)
                if (ValidPoint(a.CurveX(k, c), a.CurveY(k, c)) && ValidPoint(a.CurveX(k + 1, c), a.CurveY(k + 1, c)))
                    charts::DrawThickLine(colour, core::LineWeight, a.CurveX(k, c), a.CurveY(k, c),
                                          a.CurveX(k + 1, c), a.CurveY(k + 1, c));
        }
        // Markers sit on the array points even when the line is smoothed. The selected index is
        // the same for all drawn curves, so point k is highlighted on each of them.
        if (core::ShowMarkers)
            for (int k = 1; k <= M; ++k) {
                if (!ValidPoint(a.CurveX(k, c), a.CurveY(k, c)))
                    continue;
                if (k == selectedPoint)
                    charts::DrawPointMarker(a.CurveX(k, c), a.CurveY(k, c), r, charts::ElementColour(6),
                                            charts::ElementColour(5));
                else
                    charts::DrawPointMarker(a.CurveX(k, c), a.CurveY(k, c), r, charts::ElementColour(3), colour);
            }
        if (ShowRpmLimits) {
            // Half the distance between the two lines of a pair: 0.3 % of the x range, scaled by
            // the height-to-width ratio. A range of 5000 rpm on an 800 by 600 drawing gives 11.25
            // rpm.
            const double gap = (static_cast<double>(s.xmax) - s.xmin) * 0.003 * aspect;
            DrawVerticalRpmBounds(lowerBoundColour, upperBoundColour, records::CurrentMotor.MinRpm,
                                  records::CurrentMotor.MaxRpm, gap, s.xmin, s.xmax, s.ymin, s.ymax, true);
        }
        // The motor curve is the last pass of this loop, so the marker that ends up on top has the
        // motor curve's colour.
        if (workingPoint.shown)
            charts::DrawPointMarker(workingPoint.rpm, workingPoint.power, r, charts::ElementColour(3), colour);
        if (core::ShowStdDev && !d.NoFurniture)
            DrawClearCurveTag(drawn, s.xmin, s.xmax, s.ymax, colourOf(N), yunit);
    }
}

// Expects the shared arrays and descriptor to be filled already, and draws into the active window.
// The text box comes last, over the finished plot.
void PlotPerformance()
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    DrawPerformanceChart(d, charts::ChartCurveArrays, ChosenWorkingPoint(d, solvers::PropIndex), -1);
    if (!d.NoFurniture)
        charts::DrawChartTextBox();
}

// The arrays are needed only while drawing and are released afterwards, so a later redraw has to
// fill them again.
void PerformanceChart()
{
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    FillPerformanceChart(charts::ChartDescriptor, a, solvers::PropIndex);
    PlotPerformance();
    a.CurveX.Release();
    a.CurveY.Release();
    a.CurveNames.clear();
}

}  // namespace plotters
