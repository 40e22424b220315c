/*
 * Shows prop efficiency by one of two routes, chosen by whether the first prop of the project is
 * surface-piercing. That route tabulates open-water efficiency for fixed pitch ratios, plots it
 * once and releases the arrays. The other fills a slip chart, runs its dialog, releases the arrays
 * and, when a prop is selected, opens a second dialog for the pitch-ratio curves. The callbacks
 * copy control states into global chart settings before they redraw, so the order of writing and
 * plotting matters.
 */
#include "results/efficiency_charts.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "charts/state.h"
#include "core/bitext.h"
#include "core/help.h"
#include "core/save_image.h"
#include "core/selection.h"
#include "core/state.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "plotters/plot_common.h"
#include "plotters/prop_curves_chart.h"
#include "plotters/prop_series_chart.h"
#include "plotters/state.h"
#include "records/state.h"
#include "results/chart_lists.h"
#include "results/correction_efficiency_charts.h"
#include "solvers/environment.h"
#include "solvers/result_tables.h"

namespace results {

namespace {

constexpr int kPropList = 1142;
constexpr int kTestList = 1143;
constexpr int kTestGroup = 1144;
constexpr int kIndexes = 1094;
constexpr int kPoints = 1093;
constexpr int kFullScreen = 1264;
constexpr int kSave = 1104;
constexpr int kHelp = 1121;
// These two are kept as opposites: only the auto-scale state is read back, and full scale is set
// to its negation.
constexpr int kAutoScale = 1453;
constexpr int kFullScale = 1454;

constexpr int kSlipChartKind = 13;

// The series chart: five pitch ratios, advances J = 0.01 .. 1.80.
constexpr int kSeriesCurves = 5;
constexpr int kSeriesPoints = 180;
constexpr double kSeriesRatios[kSeriesCurves] = {0.8, 1.0, 1.2, 1.4, 1.6};
// Cannot be mistaken for a kept point, whose advance is at least 0.01 and whose efficiency is
// above 0.
constexpr float kLeftOut = -1.0f;

void RedrawSlipChart()
{
    plotters::PlotSlipEfficiency(core::CorrectionMode, true, false);
}

// Takes the settings from the controls, not from the globals, so code that changes a setting must
// update its control before calling this.
void RedrawPropCurves(const platform::Dialog& dialog)
{
    core::ShowMarkers = dialog.Logical(kPoints);
    charts::ChartDescriptor.ShowIndexes = dialog.Logical(kIndexes);
    charts::ChartDescriptor.AutoScale = dialog.Logical(kAutoScale);
    plotters::PlotPropCurves();
}

}  // namespace

bool SeriesEfficiencyChartFill()
{
    const int props = ChartPropCount();
    // Leaves before the descriptor is touched; the fallback to prop 1 below needs at least one
    // prop in the list.
    if (props == 0)
        return false;
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    // The open-water model is that of the prop in the buffer: the selected
    // prop, or the first.
    const int p = SelectedChartProp() > 0 ? SelectedChartProp() : 1;
    // Must precede the loop: OpenWaterEfficiency is given only the advance and pitch ratio and
    // takes everything else from the loaded prop.
    LoadEfficiencyProp(p);
    const records::PropRecord& prop = records::ProjectProps[static_cast<std::size_t>(p - 1)];

    d.CurveCount = kSeriesCurves;
    d.CurvePointCount = kSeriesPoints;
    a.CurveX.Allocate(kSeriesPoints, kSeriesCurves);
    a.CurveY.Allocate(kSeriesPoints, kSeriesCurves);
    a.CurveNames.assign(kSeriesCurves + 1, std::string());
    for (int c = 1; c <= kSeriesCurves; ++c) {
        const double r = kSeriesRatios[c - 1];
        // The points kept come first, so that neither the lines nor the
        // smoothing of the plotter run through the left-out ones behind.
        int kept = 0;
        for (int j = 1; j <= kSeriesPoints; ++j) {
            // Dividing the counter, instead of adding 0.01 each time, keeps rounding errors from
            // piling up over the 180 steps.
            const double advance = j / 100.0;
            double kt = 0, kq10 = 0;
            const double e = solvers::OpenWaterEfficiency(advance, r, kt, kq10);
            // Written as a negated test so that NaN, for which both comparisons are false, is left
            // out too.
            if (!(e > 0.0 && e < 1.0))
                continue;
            // Rows are numbered by kept points, not by advance: if J = 0.01 and 0.02 are left out,
            // J = 0.03 goes into row 1.
            ++kept;
            a.CurveX(kept, c) = static_cast<float>(advance);
            a.CurveY(kept, c) = static_cast<float>(100.0 * e);
        }
        // The descriptor has one point count for all curves, so a curve with fewer kept points
        // must have its remaining rows marked.
        for (int j = kept + 1; j <= kSeriesPoints; ++j) {
            a.CurveX(j, c) = kLeftOut;
            a.CurveY(j, c) = kLeftOut;
        }
        a.CurveNames[static_cast<std::size_t>(c)] = "P/D=" + platform::TrimBoth(platform::FormatF(r, 6, 2));
    }
    SetEfficiencySeriesTitles(prop, FeatureLineKind::SurfaceSeries);
    return true;
}

void SeriesEfficiencyChartData()
{
    charts::ChartDescriptor.CurveSelector = 0;
    // The plot stays up until Esc, so the arrays can be released right after it returns. The
    // release also runs when there was nothing to fill.
    if (SeriesEfficiencyChartFill())
        plotters::PlotPropSeries(true);
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    a.CurveX.Release();
    a.CurveY.Release();
    a.CurveNames.clear();
}

void EfficiencyChartCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    // Cases that break go on to the redraw at the end, help included; those that return leave the
    // chart as it is.
    switch (controlId) {
    case kPropList: {
        const int k = dialog.Int(kPropList);
        // 0 stands for all curves: with 3 props, "All" is item 4 and falls outside the range.
        // PropIndex is kept equal to the selector.
        d.CurveSelector = k >= 1 && k <= d.CurveCount ? k : 0;
        solvers::PropIndex = d.CurveSelector;
        break;
    }
    case kTestList: {
        const int k = dialog.Int(kTestList);
        d.TestSelector = k >= 1 && k <= d.TestCount ? k : 0;
        break;
    }
    case kPoints:
        core::ShowMarkers = dialog.Logical(kPoints);
        break;
    case kIndexes:
        d.ShowIndexes = dialog.Logical(kIndexes);
        break;
    case kHelp:
        core::HelpTopic = "/menu/graph.htm#07";
        core::ShowHelp();
        break;
    case kSave:
        core::SaveImage(true);
        return;
    case kFullScreen:
        platform::WinFullScreen(false);
        return;
    case 2:
        dialog.Exit(2);
        return;
    default:
        return;
    }
    RedrawSlipChart();
}

void EfficiencyChartDialog()
{
    const bool english = core::Language == 2;
    const char* all = english ? "All" : "Все";
    platform::Dialog dialog;
    dialog.Init(english ? kEfficiencyChartDialogEn : kEfficiencyChartDialogRu);

    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    const charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    // These settings are global and may hold what another chart left, so each opening starts from
    // the same state before the first drawing.
    d.NoFurniture = false;
    core::ShowMarkers = false;
    d.ShowIndexes = false;
    core::SmoothCurves = false;
    d.ShowCurves = true;
    d.TestSelector = 0;
    d.CurveSelector = 0;
    dialog.SetLogical(kPoints, core::ShowMarkers);
    platform::SetActiveWindow(core::MainUnit);

    // A missing name gives an empty text, not a skipped item, so list positions still equal curve
    // numbers, on which the callback relies.
    const auto name = [&a](int k) {
        const auto i = static_cast<std::size_t>(k);
        return i < a.CurveNames.size() ? platform::TrimRight(a.CurveNames[i]) : std::string();
    };
    // With a prop selected the list holds only that curve and no "All" item. Otherwise "All" is
    // added last and preselected, at position CurveCount + 1.
    if (SelectedChartProp() > 0) {
        dialog.SetText(kPropList, name(1), platform::DlgAddString);
        dialog.SetInt(kPropList, 1);
        solvers::PropIndex = 1;
    } else {
        for (int k = 1; k <= d.CurveCount; ++k)
            dialog.SetText(kPropList, name(k), platform::DlgAddString);
        dialog.SetText(kPropList, all, platform::DlgAddString);
        dialog.SetInt(kPropList, d.CurveCount + 1);
        solvers::PropIndex = 0;
    }

    const bool bothModes = core::PayloadSeriesMode && core::CorrectionMode;
    // The test list is filled only when both modes are on and no single test is selected; in other
    // cases the list, its group and the index box are disabled.
    if (bothModes && core::SelectedTestIndex == 0) {
        for (int k = 1; k <= d.TestCount; ++k) {
            const auto i = static_cast<std::size_t>(k);
            dialog.SetText(kTestList, i < a.TestLabels.size() ? platform::TrimBoth(a.TestLabels[i]) : std::string(),
                           platform::DlgAddString);
        }
        dialog.SetText(kTestList, all, platform::DlgAddString);
        dialog.SetInt(kTestList, d.TestCount + 1);
    } else {
        dialog.Enable(kTestList, false);
        dialog.Enable(kTestGroup, false);
        dialog.Enable(kIndexes, false);
    }

    dialog.SetLogical(kIndexes, d.ShowIndexes);
    RedrawSlipChart();
    for (int id : {2, kHelp, kSave, kPoints, kIndexes, kPropList, kTestList, kFullScreen})
        dialog.SetCallback(id, EfficiencyChartCallback);
    dialog.RunModal();
    dialog.Release();
}

void PropCurvesCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    // PropCurvesDialog sets this to true for its first drawing; every event clears it before
    // redrawing.
    charts::ViewRefresh = false;
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    // The box ids are consecutive from 107, and both this range test and the subtraction below
    // depend on it: id 109 belongs to element 2 of PitchRatioShown.
    if (controlId >= PitchRatioBoxId(1) && controlId <= PitchRatioBoxId(plotters::kPitchRatioCount)) {
        bool any = false;
        for (int k = 1; k <= plotters::kPitchRatioCount; ++k) {
            const bool on = dialog.Logical(PitchRatioBoxId(k));
            plotters::PitchRatioShown[static_cast<std::size_t>(k - 1)] = on;
            any = any || on;
        }
        if (!any) {
            // At least one curve stays: the box just cleared is checked again.
            dialog.SetLogical(controlId, true);
            plotters::PitchRatioShown[static_cast<std::size_t>(controlId - PitchRatioBoxId(1))] = true;
        }
        RedrawPropCurves(dialog);
        return;
    }
    if (ChartDialogButton(dialog, controlId, "/menu/graph.htm#10", true))
        return;
    switch (controlId) {
    case kPoints: {
        core::ShowMarkers = dialog.Logical(kPoints);
        // Point indexes and auto scale apply only while markers are shown, so both are cleared
        // with them, and turning the markers on again does not bring them back.
        if (!core::ShowMarkers) {
            d.ShowIndexes = false;
            d.AutoScale = false;
        }
        // Written back to the controls before the redraw, because RedrawPropCurves reads the
        // controls and would otherwise restore the old settings.
        dialog.SetLogical(kIndexes, d.ShowIndexes);
        dialog.SetLogical(kFullScale, !d.AutoScale);
        dialog.SetLogical(kAutoScale, d.AutoScale);
        for (int id : {kIndexes, kAutoScale, kFullScale})
            dialog.Enable(id, core::ShowMarkers);
        RedrawPropCurves(dialog);
        return;
    }
    default:
        // The index and scale controls need no case of their own, since the redraw reads their
        // states itself.
        RedrawPropCurves(dialog);
        return;
    }
}

void PropCurvesDialog()
{
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kPropCurvesDialogEn : kPropCurvesDialogRu);
    for (int k = 1; k <= plotters::kPitchRatioCount; ++k) {
        plotters::PitchRatioShown[static_cast<std::size_t>(k - 1)] = true;
        dialog.SetLogical(PitchRatioBoxId(k), true);
    }
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    const bool sample = records::TestSampleCount > 0 && !records::TestSample.empty();
    const int selected = SelectedChartProp();
    // Markers start on only when a prop is selected and a test sample exists. The points box
    // itself needs just the sample, so without a selected prop the user can still turn them on.
    core::ShowMarkers = selected > 0 && sample;
    dialog.Enable(kPoints, sample);
    d.ShowIndexes = false;
    dialog.Enable(kIndexes, core::ShowMarkers);
    d.AutoScale = false;
    dialog.Enable(kAutoScale, core::ShowMarkers);
    dialog.Enable(kFullScale, core::ShowMarkers);
    dialog.SetLogical(kPoints, core::ShowMarkers);
    dialog.SetLogical(kIndexes, d.ShowIndexes);
    dialog.SetLogical(kFullScale, !d.AutoScale);
    dialog.SetLogical(kAutoScale, d.AutoScale);

    // The curves come from the slip model of the prop in the buffer.
    if (selected > 0)
        LoadEfficiencyProp(selected);
    charts::ViewRefresh = true;
    plotters::PlotPropCurves();
    for (int id : {2, kHelp, kSave, kFullScreen, kPoints, kAutoScale, kFullScale, kIndexes})
        dialog.SetCallback(id, PropCurvesCallback);
    for (int k = 1; k <= plotters::kPitchRatioCount; ++k)
        dialog.SetCallback(PitchRatioBoxId(k), PropCurvesCallback);
    dialog.RunModal();
    dialog.Release();
}

void ShowPropEfficiency(bool /*checked*/)
{
    charts::ChartKind = kSlipChartKind;
    const int props = ChartPropCount();
    // The count is tested first because element 0 exists only in a project with props.
    if (props > 0 && records::ProjectProps[0].SurfacePiercing) {
        SeriesEfficiencyChartData();
        core::ShowSelection();
        return;
    }
    if (props > 0) {
        // If the slip chart cannot be filled, only its dialog is skipped; the arrays are still
        // released and a selected prop still gets its curves dialog.
        if (SlipChartData(SlipChartUse::PropEfficiency))
            EfficiencyChartDialog();
        ReleaseEfficiencyArrays();
        if (SelectedChartProp() > 0)
            PropCurvesDialog();
    }
    core::ShowSelection();
}

}  // namespace results
