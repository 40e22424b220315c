/*
 * Draws one prop's available thrust and the hull's drag against speed or rpm. PlotThrustDrag fills
 * the chart descriptor from the solver's tables and calls DrawThrustDragChart, which gets its axes
 * from ComputeThrustDragScales. BuildThrustDragData copies the curves into a value of the call
 * first, so scaling and drawing work on that copy and do not read the result tables. The payload
 * shown alone decides much of the rest: it brings the curve names, the working point and the text
 * box.
 */
#include "plotters/thrust_drag_chart.h"

#include <algorithm>
#include <cmath>

#include "charts/axes.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/primitives.h"
#include "charts/text_box.h"
#include "charts/trim_number.h"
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

// Passed to MarkerRadius for the ring around the working point, the one marker of this chart.
constexpr double kMarkerFactor = 3.0;

// The payload is a 1-based position in PayloadList; a position outside the list gives an empty
// text.
std::string PayloadKgText(int payload)
{
    if (payload < 1 || static_cast<std::size_t>(payload) > solvers::PayloadList.size())
        return std::string();
    // Six places, no decimals, the point and trailing zeros dropped.
    return charts::TrimmedNumber(
        platform::FormatF(solvers::PayloadList[static_cast<std::size_t>(payload - 1)].Payload, 6, 0));
}

// The payload cut to whole kg, for the legend.
std::string PayloadWholeKg(float payload)
{
    // The fraction is dropped, not rounded: 1250.9 gives 1250.
    return platform::TrimBoth(platform::FormatI(static_cast<long long>(std::trunc(payload)), 6));
}

// Finds a project prop by its 1-based number, or gives null. Both the prop count and the size of
// the vector are tested, because the index below must hold for the vector itself.
const records::PropRecord* ProjectProp(int prop)
{
    if (prop < 1 || prop > records::PropCount || static_cast<std::size_t>(prop) > records::ProjectProps.size())
        return nullptr;
    return &records::ProjectProps[static_cast<std::size_t>(prop - 1)];
}

}  // namespace

// Builds both languages at once and leaves the choice to the caller. Row 0 and column 0 stay
// empty, as do the lines that have nothing to say, so the caller can copy any of them into the
// descriptor without a test.
ThrustDragTextTable ThrustDragTexts(bool argumentIsSpeed, int payload, int prop)
{
    ThrustDragTextTable t;
    const core::SpeedUnit& unit = core::CurrentSpeedUnit();
    t[1][1] = "кГ";
    t[2][1] = "kG";
    t[1][2] = "УПОР, БУКС. СОПРОТИВЛЕНИЕ";
    t[2][2] = "THRUST, DRAG FORCE";
    t[1][3] = argumentIsSpeed ? "Скорость, " + platform::TrimRight(unit.name.ru) : "Обороты, 1/мин";
    t[2][3] = argumentIsSpeed ? "Speed, " + platform::TrimRight(unit.name.en) : "R.P.M.";
    t[1][4] = "Упор, сопротивление, кГ";
    t[2][4] = "Thrust, drag, kG";
    // Hull, its mark, "+", the drives right-aligned in two places, "x", the
    // motor and its mark: "A + 1xB*".
    const records::HullRecord& hull = records::CurrentHull;
    const records::MotorRecord& motor = records::CurrentMotor;
    const std::string project = hull.Name.Utf8() + ModifiedMark(hull.Edited) + "+" +
                                platform::FormatI(solvers::CalcOptions.DriveCount, 2) + "x" + motor.Name.Utf8() +
                                ModifiedMark(motor.Edited);
    t[1][5] = project;
    t[2][5] = project;
    // With a prop number outside the project the line stays empty in both languages.
    if (const records::PropRecord* p = ProjectProp(prop)) {
        t[1][6] = "Винт " + p->Name.Utf8() + ModifiedMark(p->Edited);
        t[2][6] = "Prop " + p->Name.Utf8() + ModifiedMark(p->Edited);
    }
    if (payload != 0) {
        const std::string kg = PayloadKgText(payload);
        t[1][7] = "Загрузка " + kg + "кг";
        t[2][7] = "Payload " + kg + "kg";
    }
    return t;
}

// Speed and drag are read from the table's entries for prop 1 whichever prop is asked for; only
// rpm and available thrust come from the entries of the given prop. The counts are settled first,
// and the arrays, loops and working point below depend on them.
ThrustDragData BuildThrustDragData(int prop, int payload, bool argumentIsSpeed, bool rpmLimits)
{
    ThrustDragData data;
    const solvers::PointTable3& table = solvers::ResistanceTable;
    const bool propInTable = prop >= 1 && prop <= table.Props();
    // The counts are the smallest of what the options ask for and what the table holds, so the
    // reads below stay inside it. A prop outside the table makes both counts 0, which leaves the
    // arrays empty and skips the loops.
    data.points = propInTable ? std::max(0, std::min(solvers::CalcOptions.SpeedCount, table.SpeedPoints())) : 0;
    data.payloads = propInTable ? std::max(0, std::min({solvers::CalcOptions.PayloadCount, table.Payloads(),
                                                        static_cast<int>(solvers::PayloadList.size())}))
                                : 0;
    // With a single payload that payload is shown alone, whatever was asked for. With three
    // payloads, a request of 0 shows all, 2 shows the second, and 5 becomes -1, which matches no
    // payload in the drawing loops.
    data.shown = data.payloads == 1 ? 1 : payload;
    if (data.shown < 0 || data.shown > data.payloads)
        data.shown = -1;   // a payload outside the tables: nothing drawn
    const std::size_t size = static_cast<std::size_t>(data.points) * static_cast<std::size_t>(data.payloads);
    data.x.assign(size, kMissing);
    data.drag.assign(size, 0.0f);
    data.thrust.assign(size, 0.0f);
    const float factor = core::CurrentSpeedUnit().factor;
    for (int p = 1; p <= data.payloads; ++p) {
        // A drag of 0 or less repeats the previous point's; at the first
        // point it takes the first positive drag after it.
        float firstPositive = 0.0f;
        // Stays 0 when the payload has no positive drag at all; its drag curve then lies on 0.
        for (int i = 1; i <= data.points; ++i)
            if (table(i, p, 1).Drag > 0.0f) {
                firstPositive = table(i, p, 1).Drag;
                break;
            }
        for (int i = 1; i <= data.points; ++i) {
            // Points of one payload lie together: with 20 points, point 1 of payload 3 is at 2 *
            // 20 + 0 = 40. X() and Y() of the data use the same formula, so the two must change
            // together.
            const std::size_t at = static_cast<std::size_t>((p - 1) * data.points + (i - 1));
            if (argumentIsSpeed) {
                // The factor 3.6 turns m/s into km/h and the unit factor turns km/h into the
                // chosen unit; 10 m/s is 36 km/h before the unit factor.
                data.x[at] = table(i, p, 1).Speed * 3.6f * factor;
            } else {
                // Against rpm a point where the balance found no rpm is missing.
                const float rpm = table(i, p, prop).Rpm;
                data.x[at] = rpm > 0.0f ? rpm : kMissing;
            }
            const float drag = table(i, p, 1).Drag;
            // Drags of 0, 0, 120, 0, 150 become 120, 120, 120, 120, 150. The points must be filled
            // in rising order, because a gap takes the value already stored just before it.
            data.drag[at] = drag > 0.0f ? drag : i == 1 ? firstPositive : data.drag[at - 1];
            data.thrust[at] = table(i, p, prop).ThrustAvailable;
        }
    }
    // A payload shown alone implies a prop inside the table, since payloads would otherwise be 0.
    // That is why only the upper limits are tested before the working point is read.
    if (data.shown >= 1) {
        const solvers::Table2<solvers::PointRecord>& wp = solvers::WorkingPointRecord;
        if (data.shown <= wp.Payloads() && prop <= wp.Props()) {
            const solvers::PointRecord& w = wp(data.shown, prop);
            const float x = argumentIsSpeed ? w.SpeedKmh * factor : w.Rpm;
            // The coordinates are stored in either case, so a reader must test this flag before
            // using them.
            data.hasWorkingPoint = !w.NoWorkingPoint && w.SpeedKmh >= 0.0f && w.Rpm >= 0.0f;
            data.workingX = x;
            data.workingY = w.Thrust;
        }
    }
    // The bounds are rpm values and have no place on a speed axis, so the speed chart drops them
    // even when they are switched on.
    data.rpmBounds = rpmLimits && !argumentIsSpeed;
    data.lowerRpm = records::CurrentMotor.MinRpm;
    data.upperRpm = records::CurrentMotor.MaxRpm;
    return data;
}

// Takes the ranges over the payloads that will be drawn, so one payload shown alone gets axes of
// its own. Drag and thrust share the y range. The working point and the rpm bounds take no part in
// it.
ThrustDragScales ComputeThrustDragScales(const ThrustDragData& data)
{
    ValueRange xr, yr;
    for (int p = 1; p <= data.payloads; ++p) {
        if (data.shown != 0 && p != data.shown)
            continue;
        for (int i = 1; i <= data.points; ++i) {
            // A point without an x is not drawn, so its drag and thrust must not stretch the y
            // axis either.
            if (data.X(i, p) < 0.0f)
                continue;
            xr.Take(data.X(i, p));
            yr.Take(data.Y(i, p, 1));
            yr.Take(data.Y(i, p, 2));
        }
    }
    ThrustDragScales s;
    s.xmin = xr.min;
    s.xmax = xr.max;
    charts::WidenChartRange(s.xmin, s.xmax);
    // The step comes from the widened span, and only then are the ends moved out to whole steps.
    // With a step of 500, a range of 1200 to 4300 becomes 1000 to 4500.
    s.xstep = charts::AxisStep(s.xmax - s.xmin, s.xminor);
    s.xmin = charts::StepFloor(static_cast<float>(s.xstep), s.xmin);
    s.xmax = charts::StepCeil(static_cast<float>(s.xstep), s.xmax);
    s.ymin = yr.min;
    s.ymax = yr.max;
    charts::WidenChartRange(s.ymin, s.ymax);
    s.ystep = charts::AxisStep(s.ymax - s.ymin, s.yminor);
    // The y axis does not start below 0, even if widening or a negative thrust took the lower end
    // there. The step was chosen before this cut, from the full span.
    s.ymin = std::max(s.ymin, 0.0f);
    s.ymin = charts::StepFloor(static_cast<float>(s.ystep), s.ymin);
    s.ymax = charts::StepCeil(static_cast<float>(s.ystep), s.ymax);
    return s;
}

// Draws in layers: page, axes, grid, curves, then the working point and the rpm bounds, so that
// the later ones lie on top. Nothing is changed or drawn if the window cannot be activated.
void DrawThrustDragChart(charts::ChartDescriptorRecord& d, const ThrustDragData& data, int window)
{
    if (!ActivatePlotWindow(window))
        return;
    d.NoFurniture = false;
    const std::vector<std::int32_t> colours = charts::CurveColours(data.payloads);
    // A payload without a colour of its own falls back to an element colour, so the index never
    // leaves the vector.
    const auto colourOf = [&](int p) {
        return p >= 1 && static_cast<std::size_t>(p) <= colours.size() ? colours[static_cast<std::size_t>(p - 1)]
                                                                       : charts::ElementColour(4);
    };
    const std::int32_t lowerBoundColour = charts::ElementColour(19);
    const std::int32_t upperBoundColour = charts::ElementColour(20);
    charts::DrawChartPage(colours);

    const ThrustDragScales s = ComputeThrustDragScales(data);
    d.MinorDivisions[3] = s.xminor;
    d.MinorDivisions[1] = s.yminor;
    d.MinorDivisions[2] = 0;
    // The grid reads the minor divisions from the framework's descriptor, so a drawing made with
    // another descriptor has to copy them there before the grid is drawn.
    if (&d != &charts::ChartDescriptor)
        charts::ChartDescriptor.MinorDivisions = d.MinorDivisions;

    std::int16_t textHeight = 0;
    charts::StartPlotPane(s.xmin, s.xmax, s.ymin, s.ymax, charts::PlotMargins{0.15, 0.02, 0.10, 0.01}, textHeight);
    // Clearing fills the pane with the current background colour, so the first colour is set just
    // for the clear and the second for what follows.
    platform::SetBackgroundColour(static_cast<platform::Rgb>(charts::ElementColour(1)));
    platform::ClearViewport();
    platform::SetBackgroundColour(static_cast<platform::Rgb>(charts::ElementColour(4)));
    // Chart units per pixel; they turn text sizes, which are in pixels, into distances on the
    // axes.
    const double ux = charts::PaneUnitScale.x, uy = charts::PaneUnitScale.y;
    float charHeight = 0.0f;
    charts::DrawXAxisNumbers(platform::TrimRight(d.XAxisTitle), s.xstep, charHeight, s.xmin, s.xmax, s.ymin, false);
    charts::DrawYAxisNumbers(1, platform::TrimRight(d.YAxisTitles[1]), s.ystep, charHeight, s.xmin, s.xmax, s.ymin,
                             s.ymax);
    charts::DrawChartGrid(s.xmin, s.xmax, s.ymin, s.ymax, s.xstep, s.ystep);
    const double r = charts::MarkerRadius(kMarkerFactor);

    const bool alone = data.shown >= 1;
    for (int c = 1; c <= 2; ++c) {
        // Curve 1 is the drag in the normal line weight and curve 2 the thrust in double weight;
        // the two share the payload's colour, so the width tells them apart.
        const float width = c == 1 ? static_cast<float>(core::LineWeight) : 2.0f * core::LineWeight;
        for (int p = 1; p <= data.payloads; ++p) {
            if (data.shown != 0 && p != data.shown)
                continue;
            const std::int32_t colour = colourOf(p);
            int last = 0;   // the last point with a value
            for (int i = 1; i <= data.points; ++i) {
                // Noted before the loop ends at the final point, which begins no segment but can
                // still carry the curve's name.
                if (data.X(i, p) >= 0.0f)
                    last = i;
                if (i == data.points)
                    break;
                const float x1 = data.X(i, p), x2 = data.X(i + 1, p);
                // Both ends need an x, so a missing point leaves a gap; two points at the same x
                // are not joined.
                if (x1 >= 0.0f && x2 >= 0.0f && x1 != x2)
                    charts::DrawThickLine(colour, width, x1, data.Y(i, p, c), x2, data.Y(i + 1, p, c));
            }
            std::int16_t h = 0, w = 0;
            charts::SetTextOutputFont(5, h, w);
            if (alone && last >= 1) {
                const std::string name =
                    core::Language == 2 ? (c == 1 ? "Drag" : "Thrust") : (c == 1 ? "Сопр." : "Упор");
                // The drag's name is placed one text height above the end of its curve and the
                // thrust's at the end itself, which keeps the names apart where the curves finish
                // close together.
                const double y = data.Y(last, p, c) + (c == 1 ? h * uy : 0.0);
                platform::SetDrawingColour(static_cast<platform::Rgb>(colour));
                // Moved left by its own width, the name ends at the last point and does not run on
                // to the right of it.
                platform::MoveToW(data.X(last, p) - platform::TextExtent(name) * ux, y);
                platform::OutText(name);
            }
        }
    }
    if (alone && data.hasWorkingPoint)
        charts::DrawPointMarker(data.workingX, data.workingY, r, charts::ElementColour(3), colourOf(data.shown));
    if (data.rpmBounds) {
        const double aspect = core::DrawingExtent.x > 0
                                  ? static_cast<double>(core::DrawingExtent.y) / core::DrawingExtent.x
                                  : 1.0;
        // Three thousandths of the x span, scaled by height over width of the drawing area: a span
        // of 5000 rpm on 800 by 600 gives 5000 * 0.003 * 0.75 = 11.25 rpm.
        const double gap = (static_cast<double>(s.xmax) - s.xmin) * 0.003 * aspect;
        DrawVerticalRpmBounds(lowerBoundColour, upperBoundColour, data.lowerRpm, data.upperRpm, gap, s.xmin, s.xmax,
                              s.ymin, s.ymax, true);
    }
}

// Runs the whole chart in the active window: builds the data, fills the framework's descriptor and
// curve names, draws, and empties the names again. The descriptor must be complete before the
// drawing, which takes the axis titles from it.
void PlotThrustDrag()
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    a.SeriesY.Release();
    a.SeriesX.Release();
    a.CurveNames.clear();

    const int prop = solvers::PropIndex;
    const ThrustDragData data =
        BuildThrustDragData(prop, solvers::SolverState.PayloadIndex, d.ArgumentIsSpeed, ShowRpmLimits);
    const int language = core::Language == 2 ? 2 : 1;
    // The payload line names the payload the caller chose (none for all).
    const int chosen = solvers::SolverState.PayloadIndex;
    const ThrustDragTextTable texts =
        ThrustDragTexts(d.ArgumentIsSpeed, chosen >= 1 && chosen <= data.payloads ? chosen : 0, prop);
    const auto& t = texts[static_cast<std::size_t>(language)];
    d.TitleLines[1] = t[2];
    d.TitleLines[2] = t[5];
    d.XAxisTitle = t[3];
    d.YAxisTitles[1] = t[4];
    // All lines are emptied before two of them are set, so no header of an earlier chart is left
    // standing.
    for (std::string& line : d.HeaderLines)
        line.clear();
    d.CurveTags[1].clear();
    d.CurveTags[2].clear();
    d.HeaderLines[2] = t[6];
    d.HeaderLines[3] = t[7];
    d.SeriesPointCount = data.points;
    d.CurveCount = data.payloads;
    // One entry more than there are payloads, so that entry p belongs to payload p and entry 0
    // stays empty.
    a.CurveNames.assign(static_cast<std::size_t>(data.payloads) + 1, std::string());
    for (int p = 1; p <= data.payloads; ++p)
        a.CurveNames[static_cast<std::size_t>(p)] =
            PayloadWholeKg(solvers::PayloadList[static_cast<std::size_t>(p - 1)].Payload) + t[1];

    DrawThrustDragChart(d, data, -1);
    if (data.shown >= 1) {
        // Written back before the text box is drawn and kept afterwards: a call with index 0 in a
        // project of one payload leaves the index at 1.
        solvers::SolverState.PayloadIndex = data.shown;
        if (data.hasWorkingPoint)
            charts::DrawChartTextBox();
    }
    a.CurveNames.clear();
}

}  // namespace plotters
