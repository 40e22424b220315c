#include "results/engine_chart.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "charts/state.h"
#include "core/help.h"
#include "core/save_image.h"
#include "core/selection.h"
#include "core/state.h"
#include "core/trim_number.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "plotters/performance_chart.h"
#include "records/record_ranges.h"
#include "records/state.h"
#include "results/chart_lists.h"
#include "solvers/state.h"

namespace results {

namespace {

constexpr int kDone = 2;
constexpr int kSmooth = 1076;
constexpr int kPoints = 1093;
constexpr int kSave = 1104;
constexpr int kHelp = 1121;
constexpr int kPointList = 1192;
constexpr int kPointPower = 1019;
constexpr int kFullScreen = 1264;

// Motor performance chart.
constexpr int kEngineChartKind = 14;

// The points of the curve the editor left: MotorCurvePoints of them, never
// more than the array holds.
int CurvePointCount()
{
    return std::max(0, std::min(static_cast<int>(solvers::MotorCurvePoints),
                                static_cast<int>(solvers::PerformanceCurvePoints.size())));
}

const solvers::CurvePoint& CurvePointAt(int k)
{
    return solvers::PerformanceCurvePoints[static_cast<std::size_t>(k - 1)];
}

// The power of list point k as static 1019 shows it: one decimal, trimmed.
std::string PointPowerText(int k)
{
    if (k < 1 || k > CurvePointCount())
        return std::string();
    return core::TrimmedNumber(platform::FormatF(CurvePointAt(k).Power, 9, 1));
}

// The list numbers the whole curve and the chart holds only the points with
// power: the plotter gets the chosen point's number among the plotted ones,
// so that its marker, not a neighbour's, is highlighted.  The plotter writes
// its curve tag under the standard-deviation switch of the test charts,
// which the working-points, payload and prop charts clear; the power factor
// is this chart's own tag, so it is drawn whatever they left there (and the
// switch is given back unchanged).
void Redraw()
{
    const std::int32_t chosen = charts::SelectedCurvePoint;
    const bool stdDev = core::ShowStdDev;
    charts::SelectedCurvePoint = PlottedCurvePoint(chosen);
    core::ShowStdDev = true;
    plotters::PlotPerformance();
    core::ShowStdDev = stdDev;
    charts::SelectedCurvePoint = chosen;
}

void ReleaseCurveArrays()
{
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    a.CurveX.Release();
    a.CurveY.Release();
    a.CurveNames.clear();
}

// The arrays and texts of the chart from the motor's curve.
void FillEngineChart()
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    charts::ChartKind = kEngineChartKind;

    const int points = CurvePointCount();
    int plotted = 0;
    for (int k = 1; k <= points; ++k)
        if (CurvePointAt(k).Power > 0.0f)
            ++plotted;
    d.CurvePointCount = plotted;
    d.CurveCount = 1;
    d.CurveSelector = 1;

    ReleaseCurveArrays();
    a.CurveX.Allocate(plotted, 1);
    a.CurveY.Allocate(plotted, 1);
    a.CurveNames.assign(2, std::string());
    int n = 0;
    for (int k = 1; k <= points; ++k)
        if (CurvePointAt(k).Power > 0.0f) {
            ++n;
            a.CurveX(n, 1) = CurvePointAt(k).Rpm;
            a.CurveY(n, 1) = CurvePointAt(k).Power;
        }

    const bool english = core::Language == 2;
    d.TitleLines[1] = english ? "PERFORMANCE CHART" : "ВНЕШНЯЯ ХАРАКТЕРИСТИКА";
    d.TitleLines[2].clear();
    d.XAxisTitle = english ? "Crank shaft RPM" : "Обороты, 1/мин";
    d.YAxisTitles[1] = english ? "Power at crank shaft, HP" : "Мощность, лс";
    d.YAxisTitles[2].clear();
    for (std::string& line : d.HeaderLines)
        line.clear();
    const records::MotorRecord& motor = records::CurrentMotor;
    d.HeaderLines[4] = platform::TrimRight(motor.Name.Utf8()) + (motor.Edited ? "*" : " ");
    d.CurveTags[1] = PowerFactorTag(solvers::PowerFactor, english);
    d.CurveTags[2].clear();
}

}  // namespace

int PlottedCurvePoint(int listPoint)
{
    const int points = CurvePointCount();
    if (listPoint < 1 || listPoint > points || CurvePointAt(listPoint).Power <= 0.0f)
        return 0;
    int n = 0;
    for (int k = 1; k <= listPoint; ++k)
        if (CurvePointAt(k).Power > 0.0f)
            ++n;
    return n;
}

std::string PowerFactorTag(float powerFactor, bool english)
{
    return std::string(english ? "Atm. power factor:" : "Атм. поправка:") + " " +
           platform::TrimBoth(platform::FormatF(powerFactor * 100.0, 7, 2)) + "%";
}

void EngineChartCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (ChartDialogButton(dialog, controlId, "/menu/graph.htm#06", true))
        return;
    switch (controlId) {
    case kPointList: {
        const int k = dialog.Int(kPointList);
        charts::SelectedCurvePoint = k >= 1 && k <= CurvePointCount() ? k : 0;
        dialog.SetText(kPointPower, PointPowerText(charts::SelectedCurvePoint));
        Redraw();
        return;
    }
    case kPoints:
        core::ShowMarkers = dialog.Logical(kPoints);
        Redraw();
        return;
    case kSmooth:
        core::SmoothCurves = dialog.Logical(kSmooth);
        Redraw();
        return;
    default:
        return;
    }
}

void EngineChartDialog()
{
    platform::SetActiveWindow(core::MainUnit);
    platform::SetFocusWindow(core::MainUnit);
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kEngineChartDialogEn : kEngineChartDialogRu);

    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    d.NoFurniture = false;
    core::ShowMarkers = false;
    core::SmoothCurves = false;
    d.ShowCurves = true;
    d.CurveSelector = 0;

    dialog.SetLogical(kPoints, core::ShowMarkers);
    // One item per curve point, points without power included.
    const int points = CurvePointCount();
    for (int k = 1; k <= points; ++k)
        dialog.SetText(kPointList,
                       platform::TrimBoth(platform::FormatI(static_cast<long long>(std::trunc(CurvePointAt(k).Rpm)), 6)),
                       platform::DlgAddString);

    // The point of the largest power; the first of equal ones.
    int peak = 0;
    for (int k = 1; k <= points; ++k)
        if (peak == 0 || CurvePointAt(k).Power > CurvePointAt(peak).Power)
            peak = k;
    charts::SelectedCurvePoint = peak;
    if (peak >= 1)
        dialog.SetInt(kPointList, peak);
    dialog.SetText(kPointPower, PointPowerText(peak));
    dialog.SetLogical(kSmooth, core::SmoothCurves);

    for (int id : {kDone, kHelp, kSave, kPoints, kSmooth, kPointList, kFullScreen})
        dialog.SetCallback(id, EngineChartCallback);
    Redraw();
    dialog.RunModal();
    dialog.Release();
    charts::SelectedCurvePoint = 0;
}

void ShowPerformanceChart(bool /*checked*/)
{
    // A curve of NaN, infinite or absurd rpm or power has no chart (and its
    // rpm no whole number for the point list): the motor is named instead.
    if (!records::ProjectMotorInRange())
        return;
    FillEngineChart();
    if (charts::ChartDescriptor.NoFurniture) {
        Redraw();
        ReleaseCurveArrays();
        return;
    }
    EngineChartDialog();
    ReleaseCurveArrays();
    core::ShowSelection();
}

}  // namespace results
