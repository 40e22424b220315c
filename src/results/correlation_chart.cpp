#include "results/correlation_chart.h"

#include <cstddef>
#include <string>

#include "charts/state.h"
#include "core/bitext.h"
#include "core/help.h"
#include "core/save_image.h"
#include "core/state.h"
#include "core/trim_number.h"
#include "platform/application.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "plotters/plot_common.h"
#include "plotters/series_chart.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "results/chart_lists.h"

namespace results {

namespace {

constexpr int kTestList = 1143;
constexpr int kIndexes = 1094;
constexpr int kFullScreen = 1264;
constexpr int kSave = 1104;
constexpr int kHelp = 1121;

// Points of the reference line.
constexpr int kLinePoints = 50;

double Measured(const records::TestRecord& t, int q)
{
    return q == kCorrelationSpeed ? t.KMH : t.RPM;
}

double Calculated(const records::TestRecord& t, int q)
{
    return q == kCorrelationSpeed ? t.CalcKMH : t.CalcRPM;
}

// A test whose calculation gave no value for the chart: flagged by the
// correction, or without a working point (a calculated value below 0), which
// would otherwise stretch the range below 0 and plot a negative ratio.
bool Failed(const records::TestRecord& t, int q)
{
    return t.CalcFailed || Calculated(t, q) < 0.0;
}

// Draws the chart into `window` (negative: the calling thread's active
// window).  On the user-interface thread the active window is put back
// afterwards, so a redraw for a worker's window leaves the thread's own
// drawing target as it was.
void DrawCorrelation(int window)
{
    const int previous = platform::GetActiveWindow();
    plotters::DrawSeriesChart(charts::ChartDescriptor, charts::ChartCurveArrays, 1, false, window);
    if (window >= 0 && previous >= 0 && previous != window)
        platform::SetActiveWindow(previous);
}

}  // namespace

bool CorrelationChartData(int q)
{
    if (q != kCorrelationSpeed && q != kCorrelationRpm)
        return false;
    const int n = ChartSampleCount();
    int failed = 0;
    for (int k = 0; k < n; ++k) {
        const records::TestRecord& t = records::TestSample[static_cast<std::size_t>(k)];
        if (t.CalcError || Failed(t, q))
            ++failed;
    }
    if (failed == n)
        return false;

    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    ReleaseChartArrays();
    d.SeriesPointCount = kLinePoints;
    d.CurveCount = 1;
    a.SeriesX.Allocate(kLinePoints, 1);
    a.SeriesY.Allocate(kLinePoints, 1, 1);
    a.CurveNames.assign(2, std::string());

    // The range of the measured and calculated values of the tests measured.
    double upper = -1.0e8, lower = 1.0e8;
    for (int k = 0; k < n; ++k) {
        const records::TestRecord& t = records::TestSample[static_cast<std::size_t>(k)];
        if (Failed(t, q) || Measured(t, q) == 0.0)
            continue;
        for (double v : {Measured(t, q), Calculated(t, q)}) {
            upper = v > upper ? v : upper;
            lower = v < lower ? v : lower;
        }
    }
    const double step = (upper - lower) / (kLinePoints - 1);
    for (int j = 1; j <= kLinePoints; ++j) {
        a.SeriesX(j, 1) = static_cast<float>(lower + (j - 1) * step);
        a.SeriesY(j, 1, 1) = 1.0f;
    }

    // Test points: the tests with a calculated value, in sample order.
    int points = 0;
    for (int k = 0; k < n; ++k) {
        const records::TestRecord& t = records::TestSample[static_cast<std::size_t>(k)];
        if (!Failed(t, q) && Calculated(t, q) != 0.0)
            ++points;
    }
    d.TestCount = points;
    a.TestX.Allocate(points);
    a.TestY.Allocate(points, 1);
    a.TestLabels.assign(static_cast<std::size_t>(points) + 1, std::string());
    bool anyMeasured = false;
    int p = 0;
    for (int k = 0; k < n; ++k) {
        const records::TestRecord& t = records::TestSample[static_cast<std::size_t>(k)];
        if (Failed(t, q) || Calculated(t, q) == 0.0)
            continue;
        ++p;
        a.TestX(p) = static_cast<float>(Measured(t, q));
        a.TestY(p, 1) = static_cast<float>(Measured(t, q) / Calculated(t, q));
        anyMeasured = anyMeasured || a.TestY(p, 1) != 0.0f;
        // Right-aligned in four, as every test label of the charts.
        a.TestLabels[static_cast<std::size_t>(p)] = platform::FormatI(t.I, 4);
    }
    if (!anyMeasured) {
        ReleaseChartArrays();
        return false;
    }

    const bool speed = q == kCorrelationSpeed;
    d.TitleLines[1] = std::string(core::Tr("КОРРЕЛЯЦИЯ ДАННЫХ", "DATA CORRELATION"));
    d.TitleLines[2] = speed ? std::string(core::Tr("Скорость", "Speed"))
                            : std::string(core::Tr("Обороты коленвала", "Crankshaft RPM"));
    d.XAxisTitle = speed ? std::string(core::Tr("Скорость, км/ч (замеры)", "Speed,KMPH (tests)"))
                         : std::string(core::Tr("Обороты, 1/мин (замеры)", "RPM (tests)"));
    d.YAxisTitles[1] = std::string(core::Tr("Замер/Расчёт", "Measured/Predicted"));
    const std::string sigma = core::TrimmedNumber(
        platform::FormatF(static_cast<double>(records::TestSigma[static_cast<std::size_t>(q - 1)]) * 100.0, 7, 2));
    d.CurveTags[static_cast<std::size_t>(q)] =
        plotters::CutCharacters(std::string(core::Tr("СКО= ", "St.Dev.= ")) + sigma + "%", 30);
    // The plotter writes the tag of this quantity.
    d.TagIndex = q;
    return true;
}

void CorrelationChartCallback(platform::Dialog& dialog, int controlId, int /*reason*/, int window)
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    if (ChartDialogButton(dialog, controlId, "/menu/tests.htm", false))
        return;
    switch (controlId) {
    case kTestList: {
        const int item = dialog.Int(kTestList);
        d.TestSelector = item >= 1 && item <= d.TestCount ? item : 0;
        DrawCorrelation(window);
        return;
    }
    case kIndexes:
        d.ShowIndexes = dialog.Int(kIndexes) == 1;
        DrawCorrelation(window);
        return;
    default:
        return;
    }
}

void CorrelationChartDialog(int window)
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    d.ShowCurves = true;
    d.ShowIndexes = false;
    core::ShowMarkers = false;
    core::ShowStdDev = true;
    d.TestSelector = 0;
    d.CurveSelector = 1;
    d.SeriesSelector = 1;
    d.NoFurniture = false;
    d.TagAlignment = 0;
    // Drawn on the calling thread (a correction's worker draws into its own
    // window); the dialog itself lives on the user-interface thread.
    DrawCorrelation(window);

    platform::RunOnUiThread([window] {
        const charts::ChartDescriptorRecord& chart = charts::ChartDescriptor;
        const auto& labels = charts::ChartCurveArrays.TestLabels;
        platform::Dialog dialog;
        dialog.Init(core::Language == 2 ? kCorrelationChartDialogEn : kCorrelationChartDialogRu);
        for (int k = 1; k <= chart.TestCount; ++k) {
            const auto i = static_cast<std::size_t>(k);
            dialog.SetText(kTestList, i < labels.size() ? platform::TrimBoth(labels[i]) : std::string(),
                           platform::DlgAddString);
        }
        dialog.SetText(kTestList, core::Tr("Все", "All"), platform::DlgAddString);
        dialog.SetInt(kTestList, chart.TestCount + 1);
        dialog.SetInt(kIndexes, chart.ShowIndexes ? 1 : 0);
        const auto callback = [window](platform::Dialog& dlg, int id, int reason) {
            CorrelationChartCallback(dlg, id, reason, window);
        };
        for (int id : {2, kTestList, kHelp, kSave, kFullScreen, kIndexes})
            dialog.SetCallback(id, callback);
        dialog.RunModal();
        dialog.Release();
    });
}

void ShowDataCorrelation(int q)
{
    if (!CorrelationChartData(q))
        return;
    CorrelationChartDialog(platform::GetActiveWindow());
    ReleaseChartArrays();
}

}  // namespace results
