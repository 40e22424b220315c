/*
 * Draws one quantity of an acceleration run against time, on a page with title, header, axes, grid
 * and curve. PlotAcceleration takes the kind and the payload and prop indexes from the shared
 * state, fills the descriptor's texts, extracts the values and passes both on to the drawing. The
 * drawing smooths its own copy of the values before it computes the scales, so the axes fit the
 * curve as shown. Kinds outside the four charted ones stop before the descriptor is touched.
 * Payload and prop count from 1 throughout, and indexes out of range leave texts or the curve
 * empty.
 */
#include "plotters/acceleration_chart.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "charts/axes.h"
#include "charts/colors.h"
#include "charts/page.h"
#include "charts/panes.h"
#include "charts/primitives.h"
#include "charts/text_box.h"
#include "core/bitext.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "platform/fortran_format.h"
#include "platform/graphics.h"
#include "platform/text.h"
#include "plotters/plot_common.h"
#include "records/state.h"
#include "solvers/state.h"

namespace plotters {

namespace {

constexpr double kMarkerFactor = 3.0;
constexpr double kGravity = 9.81;   // m/s2 per g

// Ties a chart kind to its wording; the entries are searched by kind, so their order does not
// matter.
struct KindTexts {
    int kind;
    core::BiText title;
    core::BiText yTitle;   // kind 7: followed by the speed unit's name
};
// The same four kinds stand in IsAccelerationChartKind and in the switch of AccelerationValues; a
// new kind has to be added in all three places.
const KindTexts kKindTexts[] = {
    {7, {"СКОРОСТЬ РАЗГОНА", "ACCELERATION SPEED"}, {"Скорость, ", "Speed, "}},
    {8, {"УСКОРЕНИЕ РАЗГОНА", "ACCELERATION G"}, {"g", "g"}},
    {9, {"ПУТЬ РАЗГОНА", "ACCELERATION DISTANCE"}, {"Путь, м", "Distance, m"}},
    {15, {"УГОЛ АТАКИ", "TRIM"}, {"Град.", "Deg."}},
};
const core::BiText kTimeTitle{"Время, с", "Time, s"};

// The first n characters of a UTF-8 text (a character stays whole).
std::string FirstCharacters(const std::string& text, int n)
{
    // Counts the bytes that start a character and cuts before number n + 1, so a two-byte Cyrillic
    // letter is never split.
    int characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > n)
            return text.substr(0, i);
    return text;
}

// The steps of one axis; the lower end is not raised to 0 on this chart.
void ScaleAxis(float& min, float& max, double& step, std::int8_t& minor)
{
    // The step comes from the range before rounding and both ends are then rounded with it, so it
    // has to be computed first.
    step = charts::AxisStep(max - min, minor);
    min = charts::StepFloor(static_cast<float>(step), min);
    max = charts::StepCeil(static_cast<float>(step), max);
}

}  // namespace

bool IsAccelerationChartKind(int kind)
{
    return kind == 7 || kind == 8 || kind == 9 || kind == 15;
}

void FillAccelerationTexts(charts::ChartDescriptorRecord& d, int kind, int payload, int prop)
{
    // Stays null for a kind without texts; the function then returns with the descriptor as it
    // was.
    const KindTexts* texts = nullptr;
    for (const KindTexts& t : kKindTexts)
        if (t.kind == kind)
            texts = &t;
    if (texts == nullptr)
        return;
    // The limit of 60 counts characters; in bytes, a Russian title would be cut at about half
    // that.
    d.TitleLines[1] = FirstCharacters(std::string(core::Tr(texts->title)), 60);
    d.TitleLines[2].clear();
    d.XAxisTitle = std::string(core::Tr(kTimeTitle));
    // The speed title ends in a comma and a blank, ready for the unit's name that is appended
    // below.
    d.YAxisTitles[1] = std::string(core::Tr(texts->yTitle));
    if (kind == 7)
        d.YAxisTitles[1] += platform::TrimRight(core::Tr(core::CurrentSpeedUnit().name));
    for (std::string& line : d.HeaderLines)
        line.clear();
    d.CurveTags[1].clear();
    d.CurveTags[2].clear();
    d.CurveCount = 1;

    const records::HullRecord& hull = records::CurrentHull;
    const records::MotorRecord& motor = records::CurrentMotor;
    // The number of drives in two places, left-adjusted ("1 ").
    const std::string drives = platform::PadRight(
        platform::TrimBoth(platform::FormatI(solvers::CalcOptions.DriveCount, 2)), 2);
    d.HeaderLines[1] = hull.Name.Utf8() + ModifiedMark(hull.Edited);
    d.HeaderLines[2] = motor.Name.Utf8() + ModifiedMark(motor.Edited) + " x" + drives;
    // The prop must lie within both the count and the list itself, as the two are separate values;
    // prop 1 is element 0.
    if (prop >= 1 && prop <= records::PropCount && static_cast<std::size_t>(prop) <= records::ProjectProps.size())
        d.HeaderLines[3] = records::ProjectProps[static_cast<std::size_t>(prop - 1)].Name.Utf8();
    if (payload >= 1 && static_cast<std::size_t>(payload) <= solvers::PayloadList.size()) {
        // Nine places, no decimals, the point kept: 500 kg shows "500.".
        const std::string kg = platform::TrimBoth(
            platform::FormatF(solvers::PayloadList[static_cast<std::size_t>(payload - 1)].Payload, 9, 0));
        d.HeaderLines[4] = core::Language == 2 ? "Payload " + kg + " kG" : "Загрузка " + kg + " кГ";
    }
}

void AccelerationValues(const solvers::AccelerationRecord& run, int kind, std::vector<float>& x,
                        std::vector<float>& y)
{
    // Cleared before the kind is looked at, so an unknown kind returns empty vectors and not the
    // caller's old values.
    x.clear();
    y.clear();
    const std::vector<float>* source = nullptr;
    switch (kind) {
    case 7: source = &run.Speed; break;
    case 8: source = &run.Acceleration; break;
    case 9: source = &run.Distance; break;
    case 15: source = &run.Trim; break;
    default: return;
    }
    // The shortest of the step count, the times and the quantity keeps every index valid. A
    // negative StepCount is raised to 0 before the cast, which would otherwise turn it into a huge
    // number.
    const std::size_t n = std::min({static_cast<std::size_t>(std::max(run.StepCount, 0)), run.Time.size(),
                                    source->size()});
    // Speed in the chosen unit: m/s x 3.6 x the unit's single-precision factor.
    const float factor = core::CurrentSpeedUnit().factor;
    for (std::size_t i = 0; i < n; ++i) {
        x.push_back(run.Time[i]);
        const float v = (*source)[i];
        // With a unit factor of 1, 10 m/s is charted as 36; for kind 8, 4.905 m/s2 is charted as
        // 0.5 g. Distance and trim pass unchanged.
        if (kind == 7)
            y.push_back(v * 3.6f * factor);
        else if (kind == 8)
            y.push_back(static_cast<float>(v / kGravity));
        else
            y.push_back(v);
    }
}

AccelerationScales ComputeAccelerationScales(const std::vector<float>& x, const std::vector<float>& y)
{
    ValueRange xr, yr;
    for (float v : x)
        xr.Take(v);
    for (float v : y)
        yr.Take(v);
    AccelerationScales s;
    s.xmin = xr.min;
    s.xmax = xr.max;
    charts::WidenChartRange(s.xmin, s.xmax);
    s.ymin = yr.min;
    s.ymax = yr.max;
    // A range that took no value has no span to widen.
    if (!yr.Empty()) {
        const float dy = s.ymax - s.ymin;
        // A constant curve has no height to divide into steps: a steady 5 gets the range 4 to 6.
        if (dy == 0.0f) {
            s.ymin -= 1.0f;
            s.ymax += 1.0f;
        } else if (NearFlat(s.ymin, s.ymax)) {
            // dy was taken before either end moves, so both move equally: 100 to 102 becomes 99.8
            // to 102.2.
            s.ymin -= 0.1f * dy;
            s.ymax += 0.1f * dy;
        }
    }
    // Runs for an empty range too, and before the copies below, so that the axis ends start from
    // its result.
    ApplyUnitRange(s.ymin, s.ymax);
    // The rounding works on copies; xmin to ymax keep the widened range beside the axis ends.
    s.axisXmin = s.xmin;
    s.axisXmax = s.xmax;
    ScaleAxis(s.axisXmin, s.axisXmax, s.xstep, s.xminor);
    s.axisYmin = s.ymin;
    s.axisYmax = s.ymax;
    ScaleAxis(s.axisYmin, s.axisYmax, s.ystep, s.yminor);
    return s;
}

void DrawAccelerationChart(charts::ChartDescriptorRecord& d, const std::vector<float>& x, std::vector<float> y,
                           int window)
{
    // Without a window to draw in, the descriptor also stays unchanged.
    if (!ActivatePlotWindow(window))
        return;
    // The shorter vector limits the loops below, which index both.
    const int n = static_cast<int>(std::min(x.size(), y.size()));
    // Smoothing comes before the scales, which must cover the values drawn. y is a copy, so the
    // caller's values stay as they are.
    if (core::SmoothCurves)
        charts::SmoothCurve(n, y);
    const std::vector<std::int32_t> colours = charts::CurveColours(1);
    const std::int32_t colour = colours.empty() ? charts::ElementColour(4) : colours.front();

    const AccelerationScales s = ComputeAccelerationScales(x, y);
    // Element 3 belongs to the x axis; 1 and 2 both take the y axis's divisions.
    d.MinorDivisions[3] = s.xminor;
    d.MinorDivisions[1] = s.yminor;
    d.MinorDivisions[2] = s.yminor;
    // The page calls below are not handed d, so the shared descriptor gets the same divisions when
    // d is another one.
    if (&d != &charts::ChartDescriptor)
        charts::ChartDescriptor.MinorDivisions = d.MinorDivisions;
    const float xmin = s.axisXmin, xmax = s.axisXmax, ymin = s.axisYmin, ymax = s.axisYmax;

    // The page has no stamp and no legend.
    charts::LayoutChartPanes();
    // Set before the clear, which is given no colour of its own.
    platform::SetBackgroundColour(static_cast<platform::Rgb>(charts::ElementColour(1)));
    platform::ClearWindow();
    charts::DrawChartTitle();
    charts::DrawChartHeader();
    if (!d.NoFurniture)
        charts::DrawChartCaption();
    std::int16_t textHeight = 0, textWidth = 0;
    // The pane is started with the rounded axis ends, the same ones the numbers and the grid get,
    // so that all of them agree.
    charts::StartPlotPane(xmin, xmax, ymin, ymax, charts::PlotMargins{0.15, 0.15, 0.10, 0.02}, textHeight);
    charts::SetTextOutputFont(3, textHeight, textWidth);
    float charHeight = 0.0f;
    charts::DrawXAxisNumbers(platform::TrimRight(d.XAxisTitle), s.xstep, charHeight, xmin, xmax, ymin, false);
    charts::DrawYAxisNumbers(1, platform::TrimRight(d.YAxisTitles[1]), s.ystep, charHeight, xmin, xmax, ymin, ymax);
    charts::DrawChartGrid(xmin, xmax, ymin, ymax, s.xstep, s.ystep);
    const double r = charts::MarkerRadius(kMarkerFactor);

    if (d.ShowCurves) {
        // Each segment joins point i - 1 to point i, so a run of one point draws no line; a
        // segment that starts at a negative time is left out.
        for (int i = 1; i < n; ++i)
            if (x[static_cast<std::size_t>(i - 1)] >= 0.0f)
                charts::DrawThickLine(colour, core::LineWeight, x[static_cast<std::size_t>(i - 1)],
                                      y[static_cast<std::size_t>(i - 1)], x[static_cast<std::size_t>(i)],
                                      y[static_cast<std::size_t>(i)]);
        // Markers follow the whole line, so that they lie on top of it.
        if (core::ShowMarkers)
            for (int i = 0; i < n; ++i)
                charts::DrawPointMarker(x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)], r,
                                        charts::ElementColour(3), colour);
    }
}

void PlotAcceleration()
{
    const int kind = charts::ChartKind;
    // Tested first, so that another kind leaves the shared descriptor alone.
    if (!IsAccelerationChartKind(kind))
        return;
    const int payload = solvers::SolverState.PayloadIndex;
    const int prop = solvers::PropIndex;
    FillAccelerationTexts(charts::ChartDescriptor, kind, payload, prop);
    // A pair outside the table is an empty run: the page with its axes.
    std::vector<float> x, y;
    const solvers::Table2<solvers::AccelerationRecord>& runs = solvers::AccelRecord;
    if (payload >= 1 && payload <= runs.Payloads() && prop >= 1 && prop <= runs.Props())
        AccelerationValues(runs(payload, prop), kind, x, y);
    DrawAccelerationChart(charts::ChartDescriptor, x, y, -1);
    // Comes last, because the drawing clears the window.
    charts::DrawChartTextBox();
}

}  // namespace plotters
