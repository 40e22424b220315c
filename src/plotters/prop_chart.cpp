/*
 * Turns the solver's resistance grid and working points into a line chart of one prop quantity,
 * with one curve per payload or per prop. BuildPropChartCurves picks the curves, finds where each
 * one ends, fills the arrays for all nine quantities and writes the texts. DrawPropChart then
 * takes one quantity from those arrays, scales the axes, draws, and releases the arrays. Point,
 * curve, payload and prop numbers count from 1, the function index from 0. The solver tables,
 * speed unit, current and selector are read during the call, so they have to be set before it.
 */
#include "plotters/prop_chart.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "charts/axes.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/primitives.h"
#include "charts/trim_number.h"
#include "core/bitext.h"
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

// Must agree with PropChartFunction: it sizes the value array and the last dimension of SeriesY,
// and it bounds the function argument of DrawPropChart.
constexpr int kFunctions = 9;

// Fuel units by speed unit 1..3: fuel per distance and distance per fuel,
// Russian and English.
const core::BiText kFuelPerDistanceUnits[4] = {{"", ""}, {"л/км", "l/km"}, {"Гал/Миль", "GPM"}, {"Гал/М.миль", "GPNM"}};
// Slot 0 is a blank filler so that the unit number can index directly; PropChartTexts replaces a
// unit outside 1..3 by 1 before it looks here.
const core::BiText kDistancePerFuelUnits[4] = {{"", ""}, {"км/л", "km/l"}, {"Миль/гал", "MPG"}, {"М.миль/гал", "NMPG"}};

// A value that a division by zero or a missing input made no number is a
// missing point.
float Checked(double value)
{
    // isfinite turns away infinities as well as NaN, so the formulas can divide first and leave
    // the sorting out to this test.
    return std::isfinite(value) ? static_cast<float>(value) : kMissing;
}

// The nine functions at one point of a load curve.  v the speed through the
// water (km/h), c the current (km/h), F the fuel rate (l/h); engineLoad is
// the point's share of the power available at the working point.
struct PointInputs {
    // FillCurve initialises this by position, so the order of the fields must stay in step with
    // its two lists; a swap would still compile and would mix up the curves.
    double v = 0, rpm = 0, fuel = 0, slip = 0, cavitation = 0, efficiency = 0;
};
// Works out all nine values of a point at once. The relative advance uses the speed through the
// water, not over the ground: 36 km/h is 600 m a minute, 3000 rpm with a gear ratio of 2 is 1500
// prop turns a minute, so 0.4 m a turn, and a diameter of 0.4 gives 1.0.
void FillFunctions(const PointInputs& p, double engineLoad, double current, double diameter, double gearRatio,
                   std::array<float, kFunctions>& f)
{
    const int units = core::SpeedUnits;
    const double k = core::CurrentSpeedUnit().factor;
    // A current against the boat is negative: -5 with 30 km/h through the water leaves 25 over the
    // ground. The sum can fall below zero, and ValidPoint then drops the point.
    const double ground = current + p.v;
    f[kEngineLoad] = Checked(engineLoad);
    // Distance per fuel and its inverse: no fuel or no ground speed is no
    // point.
    const double distance = p.fuel != 0.0 ? ground / p.fuel * DistanceFuelFactor(units) : NAN;
    // 30 km/h over the ground at 15 l/h is 2 km/l; speed unit 2 makes that about 4.78. A ground
    // speed of zero gives 0 here, not a missing value.
    f[kDistancePerFuel] = Checked(distance);
    // NaN compares unequal to 0, so a missing distance passes this test, stays NaN through the
    // division and is turned into a missing point by Checked. The test itself catches the exact
    // zero.
    f[kFuelPerDistance] = distance != 0.0 ? Checked(1.0 / distance) : kMissing;
    f[kGroundSpeed] = Checked(ground * k);
    f[kSlip] = Checked(p.slip);
    // Metres per prop revolution over the diameter.
    if (p.rpm != 0.0 && gearRatio != 0.0 && diameter != 0.0)
        f[kRelativeAdvance] = Checked((p.v / 3.6) * 60.0 / (p.rpm / gearRatio) / diameter);
    else
        f[kRelativeAdvance] = kMissing;
    f[kCavitationNumber] = Checked(p.cavitation);
    // The axis names gallons per hour for mph and knots.
    f[kFuelRate] = Checked(units == 2 || units == 3 ? p.fuel / kLitresPerGallon : p.fuel);
    f[kPropEfficiency] = Checked(p.efficiency);
}

// The payload's load curve of one prop: its last-point index L (0 when it
// has none).
int LastPointIndex(int payload, int prop, double current)
{
    // The result is the first grid index whose rpm lies beyond the working point, and FillCurve
    // puts the working point into that slot. With grid rpm 1000, 2000, 3000, 4000 and a working
    // point at 3400 it is 4: three grid points, then the working point.
    const auto& wp = solvers::WorkingPointRecord;
    const auto& table = solvers::ResistanceTable;
    if (payload < 1 || payload > wp.Payloads() || prop < 1 || prop > wp.Props())
        return 0;
    // The two tables carry their own sizes, so the indices must fit both before either is read.
    if (payload > table.Payloads() || prop > table.Props())
        return 0;
    const solvers::PointRecord& point = wp(payload, prop);
    // A negative rpm or speed counts as no working point even when the flag is not set.
    if (point.NoWorkingPoint || point.Rpm < 0.0f || point.SpeedKmh < 0.0f)
        return 0;
    for (int s = 1; s <= table.SpeedPoints(); ++s) {
        const solvers::PointRecord& grid = table(s, payload, prop);
        // With a current of -5, grid speeds below 5 km/h are passed over, since the boat would be
        // carried backwards over the ground.
        if (grid.SpeedKmh < -current)
            continue;
        // Strictly greater, so a grid point at exactly the working point's rpm stays on the curve
        // ahead of it.
        if (grid.Rpm > point.Rpm)
            return s;
    }
    // The grid ends before it passes the working point's rpm, so no slot can take that point and
    // the curve is treated as absent.
    return 0;
}

// One curve of the chart: which payload and prop it shows and its last point.
struct CurveSource {
    int payload = 0;
    int prop = 0;
    int last = 0;
};

// Fills curve i of the arrays from its payload and prop (steps A3 and A5).
void FillCurve(charts::ChartCurveArraysRecord& arrays, int i, const CurveSource& src, bool argumentIsSpeed,
               double current)
{
    const int m = arrays.CurveX.Extent(1);
    // The rows are as many as the longest curve needs; marking them all missing first takes care
    // of the tail of a shorter one.
    for (int j = 1; j <= m; ++j) {
        arrays.CurveX(j, i) = kMissing;
        for (int f = 0; f < kFunctions; ++f)
            arrays.SeriesY(j, i, f) = kMissing;
    }
    // A curve needs at least one grid point before its working point. An index above 1 also shows
    // that LastPointIndex found payload and prop inside both tables, which the lookups below rely
    // on.
    if (src.last <= 1 || src.last > m)
        return;
    const double k = core::CurrentSpeedUnit().factor;
    const solvers::PointRecord& wp = solvers::WorkingPointRecord(src.payload, src.prop);
    // A prop beyond the project list gets diameter 0, which FillFunctions answers with a missing
    // relative advance; the other eight quantities do not use the diameter.
    const double diameter =
        src.prop <= static_cast<int>(records::ProjectProps.size())
            ? records::ProjectProps[static_cast<std::size_t>(src.prop - 1)].Diameter
            : 0.0;
    const double gear = records::MotorBuffer.GearRatio;
    std::array<float, kFunctions> values{};
    for (int s = 1; s < src.last; ++s) {
        const solvers::PointRecord& grid = solvers::ResistanceTable(s, src.payload, src.prop);
        // Where the opposing current is the faster one, the argument stays missing. The functions
        // of that row are still stored, but ValidPoint asks for both coordinates, so the point is
        // left out on an rpm axis too.
        if (grid.SpeedKmh >= -current)
            arrays.CurveX(s, i) = static_cast<float>(argumentIsSpeed ? (current + grid.SpeedKmh) * k : grid.Rpm);
        const PointInputs p{grid.SpeedKmh, grid.Rpm, grid.FuelRate, grid.Slip, grid.CavitationNumber,
                            grid.PropEfficiency};
        // The base for the whole curve is the power available at the working point, not at each
        // rpm: 60 required against 80 available is 75 %. Zero available power gives NaN and so a
        // missing load.
        const double load = wp.AvailablePower != 0.0f ? 100.0 * grid.RequiredPower / wp.AvailablePower : NAN;
        FillFunctions(p, load, current, diameter, gear, values);
        for (int f = 0; f < kFunctions; ++f)
            arrays.SeriesY(s, i, f) = values[static_cast<std::size_t>(f)];
    }
    arrays.CurveX(src.last, i) = static_cast<float>(argumentIsSpeed ? (current + wp.SpeedKmh) * k : wp.Rpm);
    const PointInputs p{wp.SpeedKmh, wp.Rpm, wp.FuelRate, wp.Slip, wp.CavitationNumber, wp.PropEfficiency};
    // The load is passed as a fixed 100, not worked out from the powers, so the curve ends at full
    // load even where the available power is zero.
    FillFunctions(p, 100.0, current, diameter, gear, values);
    for (int f = 0; f < kFunctions; ++f)
        arrays.SeriesY(src.last, i, f) = values[static_cast<std::size_t>(f)];
}

// Zero is a valid coordinate; negative numbers and NaN fail the comparison. A point dropped for a
// negative slip, say, leaves no gap, because the line joins its neighbours directly.
bool ValidPoint(const charts::ChartCurveArraysRecord& arrays, int j, int i, int f)
{
    return ArrayValue(arrays.CurveX, j, i) >= 0.0f && ArrayValue(arrays.SeriesY, j, i, f) >= 0.0f;
}

}  // namespace

// Any unit other than 2 and 3 gets 1, which leaves km/l as it is.
double DistanceFuelFactor(int speedUnits)
{
    // Pinned values: km/l to miles per US gallon and to nautical miles per
    // US gallon as the program has always shown them.
    switch (speedUnits) {
    case 2: return 2.3904004;
    case 3: return 2.0767572;
    default: return 1.0;
    }
}

// Fills the table in both languages, then copies the rows of the current one to the descriptor, so
// the titles follow a change of language once this has run again.
void PropChartTexts(int payload, int prop)
{
    charts::ChartDescriptorRecord& chart = charts::ChartDescriptor;
    const int units = core::SpeedUnits >= 1 && core::SpeedUnits <= 3 ? core::SpeedUnits.load() : 1;
    const double current = CurrentSpeed;
    // Row 2 is written for a valid prop alone; without the clearing it would keep the prop name of
    // the previous chart.
    for (auto& language : PropChartTextTable)
        for (std::string& row : language)
            row.clear();
    const bool hasProp = prop >= 1 && prop <= static_cast<int>(records::ProjectProps.size());
    const std::string hullMark = ModifiedMark(records::CurrentHull.Edited);
    const std::string motorMark = ModifiedMark(records::CurrentMotor.Edited);
    const std::string propName =
        hasProp ? records::ProjectProps[static_cast<std::size_t>(prop - 1)].Name.Utf8() +
                      ModifiedMark(records::ProjectProps[static_cast<std::size_t>(prop - 1)].Edited)
                : std::string();

    for (int l = 1; l <= 2; ++l) {
        const bool ru = l == 1;
        const core::BiText& speedName = core::SpeedUnitTable[units].name;
        const std::string unit(ru ? speedName.ru : speedName.en);
        // The unit strings come before the rows because rows 4, 10 and 13 are put together from
        // them.
        FuelDistanceUnits[l][1] = std::string(ru ? kFuelPerDistanceUnits[units].ru : kFuelPerDistanceUnits[units].en);
        FuelDistanceUnits[l][2] = std::string(ru ? kDistancePerFuelUnits[units].ru : kDistancePerFuelUnits[units].en);
        FuelRateUnits[l] = units == 1 ? (ru ? "л/ч" : "LPH") : (ru ? "Гал/ч" : "GPH");
        auto& row = PropChartTextTable[l];
        row[1] = ru ? "ВИНТОВАЯ ХАРАКТЕРИСТИКА" : "PROP CHART";
        if (hasProp)
            row[2] = platform::TrimRight((ru ? "Винт " : "Prop ") + propName);
        row[3] = ru ? "Обороты, 1/мин" : "RPM";
        row[4] = ru ? "Пробег, " + FuelDistanceUnits[l][2] : FuelDistanceUnits[l][2];
        row[5] = (ru ? "Скорость, " : "Speed, ") + unit;
        row[6] = platform::TrimRight(records::CurrentHull.Name.Utf8() + hullMark);
        row[7] = platform::TrimRight(records::CurrentMotor.Name.Utf8() + motorMark);
        row[8] = ru ? "Замер №" : "Test #";
        row[9] = ru ? "Отн. поступь (J)" : "Rel. advance (J)";
        row[10] = ru ? "Путевой расход, " + FuelDistanceUnits[l][1] : FuelDistanceUnits[l][1];
        row[11] = ru ? "Число кавитации" : "Cavitation number";
        row[12] = ru ? "Мощность на КВ, %" : "Power @ the crankshaft, %";
        row[13] = (ru ? "Расход горючего, " : "Fuel consumption, ") + FuelRateUnits[l];
        row[14] = ru ? "КПД винта" : "Prop efficiency";
        row[15] = ru ? "Отн. скольжение (S)" : "Rel. slip (S)";
    }

    const auto& rows = PropChartTextTable[core::Language == 2 ? 2 : 1];
    const std::string drives = platform::TrimBoth(platform::FormatI(solvers::CalcOptions.DriveCount, 3));
    chart.TitleLines[1] = rows[1];
    chart.TitleLines[2] = CutCharacters(rows[6] + "+" + rows[7] + "x" + drives, 60);
    chart.XAxisTitle = chart.ArgumentIsSpeed ? rows[5] : rows[3];
    // Table row of each function's axis title, in the order of PropChartFunction: index 0, the
    // engine load, takes row 12 and index 3, the ground speed, row 5. A new function needs an
    // entry here.
    const int yRows[kFunctions] = {12, 10, 4, 5, 15, 9, 11, 13, 14};
    for (int f = 0; f < kFunctions; ++f)
        chart.YAxisTitles[static_cast<std::size_t>(f)] =
            platform::TrimRight(CutCharacters(rows[static_cast<std::size_t>(yRows[f])], 60));

    chart.CurveTags[1].clear();
    chart.CurveTags[2].clear();
    if (current != 0.0) {
        // The prefix tells the direction, so the number is written without its sign.
        std::string number = platform::FormatF(std::fabs(current) * core::CurrentSpeedUnit().factor, 6, 2);
        const std::string prefix =
            current > 0.0 ? std::string(core::Tr("По течению ", "With the current "))
                          : std::string(core::Tr("Против течения ", "Against the current "));
        chart.CurveTags[1] = platform::TrimRight(
            CutCharacters(prefix + charts::TrimmedNumber(number) + std::string(core::Tr(core::CurrentSpeedUnit().name)), 30));
    }

    for (std::string& line : chart.HeaderLines)
        line.clear();
    // Payload 0 stands for all payloads; neither the test number nor the payload line is written
    // then.
    if (core::SelectedTestIndex != 0 && payload != 0)
        chart.HeaderLines[2] = rows[8] + platform::TrimBoth(platform::FormatI(records::TestBuffer.I, 6));
    chart.HeaderLines[3] = rows[2];
    if (payload >= 1 && payload <= static_cast<int>(solvers::PayloadList.size())) {
        const std::string kg = charts::TrimmedNumber(
            platform::FormatF(solvers::PayloadList[static_cast<std::size_t>(payload - 1)].Payload, 6, 0));
        chart.HeaderLines[4] = std::string(core::Tr("Загрузка ", "Payload ")) + kg + std::string(core::Tr("кг", "kg"));
    }
}

bool BuildPropChartCurves(charts::ChartDescriptorRecord& chart, charts::ChartCurveArraysRecord& arrays, bool allProps)
{
    const double current = CurrentSpeed;
    const int payloads = std::min(std::max(solvers::CalcOptions.PayloadCount, 0),
                                  static_cast<int>(solvers::PayloadList.size()));
    const int props = std::min(records::PropCount, static_cast<int>(records::ProjectProps.size()));

    // A: the curves and their last points.
    std::vector<CurveSource> sources;
    int chosenPayload = 0;
    if (allProps) {
        // The selector names a payload in this mode. It is checked before anything is changed, so
        // a refusal leaves the chart and the arrays as they were.
        chosenPayload = chart.CurveSelector;
        if (chosenPayload < 1 || chosenPayload > payloads)
            return false;
        // DrawPropChart reads the selector as a curve number, so a payload 3 left here would show
        // the third curve alone. The caller has to set it again before the next chart of all
        // props, or the 0 is refused above.
        chart.CurveSelector = 0;
        for (int q = 1; q <= props; ++q) {
            const int last = LastPointIndex(chosenPayload, q, current);
            // A prop with a working point gets a curve even when its last index is 0; that curve
            // has no points and no name but still counts.
            if (q <= solvers::WorkingPointRecord.Props() && chosenPayload <= solvers::WorkingPointRecord.Payloads() &&
                !solvers::WorkingPointRecord(chosenPayload, q).NoWorkingPoint &&
                solvers::WorkingPointRecord(chosenPayload, q).Rpm >= 0.0f)
                sources.push_back({chosenPayload, q, last});
        }
    } else {
        // Each payload takes a place, with or without points, so curve number and payload number
        // agree and the selector can serve as both.
        const int prop = solvers::PropIndex;
        for (int i = 1; i <= payloads; ++i)
            sources.push_back({i, prop, LastPointIndex(i, prop, current)});
    }
    const int n = static_cast<int>(sources.size());
    int m = 0;
    for (const CurveSource& src : sources)
        m = std::max(m, src.last);
    chart.SeriesPointCount = m;
    chart.CurveCount = n;
    arrays.CurveX.Release();
    arrays.SeriesY.Release();
    arrays.CurveNames.clear();
    // At least one row and column are allocated even when there is nothing to show; the descriptor
    // keeps the true counts, zero included.
    arrays.CurveX.Allocate(std::max(m, 1), std::max(n, 1));
    arrays.SeriesY.Allocate(std::max(m, 1), std::max(n, 1), kFunctions, 0);
    // One slot more than the curves, since curve numbers start at 1 and slot 0 stays blank.
    arrays.CurveNames.assign(static_cast<std::size_t>(n) + 1, std::string());
    for (int i = 1; i <= n; ++i) {
        const CurveSource& src = sources[static_cast<std::size_t>(i - 1)];
        FillCurve(arrays, i, src, chart.ArgumentIsSpeed, current);
        // A payload's name is the whole part of its weight, 850.7 giving 850.
        if (src.last > 1) {
            if (allProps)
                arrays.CurveNames[static_cast<std::size_t>(i)] =
                    CutCharacters(records::ProjectProps[static_cast<std::size_t>(src.prop - 1)].Name.Utf8(), 56);
            else
                arrays.CurveNames[static_cast<std::size_t>(i)] =
                    std::to_string(static_cast<long long>(solvers::PayloadList[static_cast<std::size_t>(i - 1)].Payload));
        }
    }
    // The selector is already 0 here, so the payload comes from the copy taken before.
    if (allProps)
        PropChartTexts(chosenPayload, 0);
    else
        PropChartTexts(chart.CurveSelector, solvers::PropIndex);
    return true;
}

// The checks that can refuse the chart come before the page is drawn. By then the arrays and the
// descriptor may already hold the new curves, even when the result is false.
bool DrawPropChart(charts::ChartDescriptorRecord& chart, charts::ChartCurveArraysRecord& arrays, int function,
                   bool allProps, int window)
{
    if (function < 0 || function >= kFunctions)
        return false;
    if (!BuildPropChartCurves(chart, arrays, allProps))
        return false;
    const int f = function;
    const double current = CurrentSpeed;
    const int n = chart.CurveCount;
    const int m = chart.SeriesPointCount;

    // C1, C2: colours; a chosen curve without a point keeps the old picture.
    std::vector<std::int32_t> colours = charts::CurveColours(n);
    // Gives each curve a colour entry whatever number CurveColours returns, as the drawing loop
    // indexes without a check.
    colours.resize(static_cast<std::size_t>(std::max(n, 1)), 0);
    const std::int32_t lowerBound = charts::ElementColour(19);
    const std::int32_t upperBound = charts::ElementColour(20);
    const double aspect = core::DrawingExtent.x > 0
                              ? static_cast<double>(core::DrawingExtent.y) / core::DrawingExtent.x
                              : 1.0;
    // Emptiness is judged for the chosen function: a prop with diameter 0 has an empty relative
    // advance curve but can have a full slip curve.
    std::vector<bool> empty(static_cast<std::size_t>(n) + 1, true);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j)
            if (ValidPoint(arrays, j, i, f)) {
                empty[static_cast<std::size_t>(i)] = false;
                break;
            }
    const int sel = chart.CurveSelector;
    // The bound is tested first because the selector then serves as an index.
    if (sel > 0 && (sel > n || empty[static_cast<std::size_t>(sel)]))
        return false;
    if (!ActivatePlotWindow(window))
        return false;
    const auto drawn = [&](int i) { return !empty[static_cast<std::size_t>(i)] && (sel == 0 || i == sel); };

    // C3..C8: points, ranges, smoothing, steps.
    std::vector<std::vector<double>> px(static_cast<std::size_t>(n) + 1), py(static_cast<std::size_t>(n) + 1);
    // The x range takes in all curves and the y range just the drawn ones, so choosing another
    // payload keeps the horizontal axis and refits the vertical one.
    ValueRange x, y;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j) {
            if (arrays.CurveX(j, i) > 0.0f)
                x.Take(arrays.CurveX(j, i));
            if (ValidPoint(arrays, j, i, f)) {
                px[static_cast<std::size_t>(i)].push_back(arrays.CurveX(j, i));
                py[static_cast<std::size_t>(i)].push_back(arrays.SeriesY(j, i, f));
                if (drawn(i))
                    y.Take(arrays.SeriesY(j, i, f));
            }
        }
    const bool smooth = core::SmoothCurves;
    // These stay empty when smoothing is off, which the drawing loop takes as the sign to use the
    // raw points.
    std::vector<std::vector<double>> xs(static_cast<std::size_t>(n) + 1), ys(static_cast<std::size_t>(n) + 1);
    if (smooth)
        for (int i = 1; i <= n; ++i)
            if (drawn(i))
                SplineResample(px[static_cast<std::size_t>(i)], py[static_cast<std::size_t>(i)], 101,
                               xs[static_cast<std::size_t>(i)], ys[static_cast<std::size_t>(i)]);
    // The ranges come from the raw points; a spline that swings past them does not stretch the
    // axes.
    float xmin = x.min, xmax = x.max, ymin = y.min, ymax = y.max;
    charts::WidenChartRange(xmin, xmax);
    charts::WidenChartRange(ymin, ymax);
    double xstep = 0, ystep = 0;
    std::int8_t xminor = 0, yminor = 0;
    charts::ScaleChartAxis(xmin, xmax, xstep, xminor);
    charts::ScaleChartAxis(ymin, ymax, ystep, yminor);
    chart.MinorDivisions[3] = xminor;
    chart.MinorDivisions[1] = yminor;
    chart.MinorDivisions[2] = yminor;

    // C9, C10: page, window, axes, grid.
    charts::DrawChartPage(colours);
    std::int16_t textHeight = 0;
    const charts::PlotMargins margins{0.15, 0.15, 0.10, 0.02};
    charts::StartPlotPane(xmin, xmax, ymin, ymax, margins, textHeight);
    float charHeight = 0.0f;
    charts::DrawXAxisNumbers(platform::TrimRight(chart.XAxisTitle), xstep, charHeight, xmin, xmax, ymin, false);
    charts::DrawYAxisNumbers(1, platform::TrimRight(chart.YAxisTitles[static_cast<std::size_t>(f)]), ystep,
                             charHeight, xmin, xmax, ymin, ymax);
    const double uy = charts::PaneUnitScale.y;
    // Marker radius: twice the line weight but at least 2, so a weight of 3 gives 6 and a weight
    // of 0.5 still gives 2. PaneUnitScale turns it into axis units, separately for x and y because
    // the axes differ in scale.
    const double w = std::max(2.0 * core::LineWeight, 2.0);
    const double wx = w * charts::PaneUnitScale.x, wy = w * uy;
    charts::DrawChartGrid(xmin, xmax, ymin, ymax, xstep, ystep);
    charts::StartPlotPane(xmin, xmax, ymin, ymax, margins, textHeight);

    // C11: curves and markers.
    const float lineWeight = core::LineWeight;
    for (int i = 1; i <= n; ++i) {
        if (!drawn(i))
            continue;
        const auto ii = static_cast<std::size_t>(i);
        const std::int32_t colour = colours[ii - 1];
        const std::vector<double>& cx = xs[ii].empty() ? px[ii] : xs[ii];
        const std::vector<double>& cy = xs[ii].empty() ? py[ii] : ys[ii];
        // Written as k + 1 < size because size() - 1 would wrap round on an empty vector. A curve
        // of one point gets no line but can have a marker.
        for (std::size_t k = 0; k + 1 < cx.size(); ++k)
            charts::DrawThickLine(colour, lineWeight, cx[k], cy[k], cx[k + 1], cy[k + 1]);
        if (core::ShowMarkers) {
            const std::int32_t background = charts::ElementColour(3);
            for (int j = 1; j <= m; ++j) {
                if (!ValidPoint(arrays, j, i, f))
                    continue;
                const double px0 = arrays.CurveX(j, i), py0 = arrays.SeriesY(j, i, f);
                // A disc in the background colour hides the line beneath, then the outline follows
                // in the curve's colour. Swapping the two steps would cover the outline's inner
                // edge.
                platform::SetDrawingColour(static_cast<platform::Rgb>(background));
                platform::EllipseW(true, px0 - wx, py0 + wy, px0 + wx, py0 - wy);
                platform::SetDrawingColour(static_cast<platform::Rgb>(colour));
                platform::EllipseW(false, px0 - wx, py0 + wy, px0 + wx, py0 - wy);
            }
        }
    }

    // C12: the motor's rpm bounds belong on an rpm axis only.
    if (!chart.ArgumentIsSpeed)
        DrawVerticalRpmBounds(lowerBound, upperBound, records::CurrentMotor.MinRpm, records::CurrentMotor.MaxRpm,
                              (xmax - xmin) * 0.003 * aspect, xmin, xmax, ymin, ymax, false);
    // C13: the current tag.
    if (current != 0.0)
        charts::DrawCurveTag(1, xmin, xmax, ymax, charts::ElementColour(2), static_cast<float>(uy));

    // C14.
    arrays.CurveX.Release();
    // After a true result the caller finds the arrays empty and cannot read the curves from them.
    arrays.SeriesY.Release();
    arrays.CurveNames.clear();
    return true;
}

// The result is dropped, since a refused chart needs no further action here.
void PlotPropChart(int function)
{
    DrawPropChart(charts::ChartDescriptor, charts::ChartCurveArrays, function, false, -1);
}

void PlotPropChartAll(int function)
{
    DrawPropChart(charts::ChartDescriptor, charts::ChartCurveArrays, function, true, -1);
}

}  // namespace plotters
