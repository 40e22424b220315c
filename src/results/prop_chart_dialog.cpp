#include "results/prop_chart_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "charts/state.h"
#include "core/help.h"
#include "core/number_field.h"
#include "core/save_image.h"
#include "core/selection.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "editors/field_limits.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "plotters/prop_chart.h"
#include "plotters/state.h"
#include "records/state.h"
#include "results/chart_lists.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace results {

namespace {

constexpr int kDone = 2;
constexpr int kFirstFunction = 10;   // buttons 10..18: functions 0..8
constexpr int kLastFunction = 18;
constexpr int kSpeedFunction = 13;
constexpr int kArgumentSpeed = 1456;
constexpr int kArgumentRpm = 1457;
constexpr int kUp = 1479;
constexpr int kDown = 1480;
constexpr int kCurrentField = 1166;
constexpr int kCurrentGroup = 1477;
constexpr int kApply = 1476;
constexpr int kPoints = 1093;
constexpr int kSmooth = 1076;
constexpr int kPayloadList = 1139;
constexpr int kPropList = 1142;
constexpr int kFullScreen = 1264;
constexpr int kSave = 1104;
constexpr int kHelp = 1121;

// The prop chart.
constexpr int kPropChartKind = 12;

// Characters of the current field that are read.
constexpr std::size_t kCurrentFieldWidth = 6;

const records::PropRecord& ProjectProp(int k)
{
    return records::ProjectProps[static_cast<std::size_t>(k - 1)];
}

// The project prop that is the n-th (1-based) of those with a working point,
// 0 when there are fewer.
int NthPropWithWorkingPoint(int n)
{
    const int props = ChartPropCount();
    int seen = 0;
    for (int k = 1; k <= props; ++k)
        if (ProjectProp(k).HasWorkingPoint && ++seen == n)
            return k;
    return 0;
}

// The sample test k into the test buffer, when the sample has it.
void LoadSampleTest(int k)
{
    const int count = std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size()));
    if (k >= 1 && k <= count)
        records::TestBuffer = records::TestSample[static_cast<std::size_t>(k - 1)];
}

void Draw(int function)
{
    // The plotter draws the function it is given; the series index names it
    // for the text box and the other readers of the chart.
    charts::ChartDescriptor.SeriesSelector = function;
    if (solvers::PropIndex != 0)
        plotters::PlotPropChart(function);
    else
        plotters::PlotPropChartAll(function);
}

// The most the current field shows, in the chosen speed unit.
constexpr float kMaxCurrentShown = 999.99f;

// A current (km/h, either way) as the field shows it in the chosen unit.
std::string ShownCurrent(float kmh)
{
    return platform::TrimBoth(platform::FormatF(std::fabs(kmh) * core::CurrentSpeedUnit().factor, 6, 2));
}

// The current typed into the field, in km/h (against the boat negative).
// False, with the field's own input-error box, when it is not a number.
bool ReadCurrent(platform::Dialog& dialog, float& kmh)
{
    std::string text = dialog.Text(kCurrentField).substr(0, kCurrentFieldWidth);
    text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
    // The direction comes from "Up" and "Down" alone: a typed sign goes.
    if (!text.empty() && text[0] == '-') {
        text.erase(0, 1);
        dialog.SetText(kCurrentField, text);
    }
    // A field still showing the stored current keeps it as stored (12.345
    // shows as 12.35); the direction comes from the radios all the same.
    const float stored = std::fabs(plotters::CurrentSpeed);
    if (platform::TrimBoth(text) == ShownCurrent(stored)) {
        kmh = dialog.Logical(kUp) ? -stored : stored;
        return true;
    }
    bool failed = false;
    const float value = std::fabs(core::ReadNumberField(text, failed));
    if (failed)
        return false;
    if (value == 0.0f) {
        kmh = 0.0f;
        return true;
    }
    // The field shows two decimals in six characters.
    if (value > kMaxCurrentShown) {
        const std::string ru = "Течение, " + platform::TrimRight(core::CurrentSpeedUnit().name.ru);
        const std::string en = "Current, " + platform::TrimRight(core::CurrentSpeedUnit().name.en);
        editors::ShowOutOfRange(core::BiText{ru, en}, "0", "999.99");
        return false;
    }
    kmh = (dialog.Logical(kUp) ? -value : value) / core::CurrentSpeedUnit().factor;
    return true;
}

void Redraw(platform::Dialog& dialog)
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    const int selected = SelectedChartProp();
    if (selected != 0) {
        solvers::PropIndex = selected;
    } else {
        const int items = dialog.Int(kPropList, platform::DlgNumItems);
        const int chosen = dialog.Int(kPropList);
        solvers::PropIndex = chosen >= 1 && chosen < items ? NthPropWithWorkingPoint(chosen) : 0;
    }
    const int k = dialog.Int(kPayloadList);
    d.CurveSelector = k >= 1 && k <= ChartPayloadCount() ? k : 0;
    // Every prop at every payload: no chart; the previous one stays.
    if (solvers::PropIndex == 0 && d.CurveSelector == 0)
        return;

    // In a payload-series project payload k is sample test k.
    if (core::SeriesSampleLoaded && d.CurveSelector != 0)
        LoadSampleTest(d.CurveSelector);
    else if (!core::SeriesSampleLoaded && core::SelectedTestIndex != 0)
        LoadSampleTest(core::SelectedTestIndex);

    int function = -1;
    for (int id = kFirstFunction; id <= kLastFunction && function < 0; ++id)
        if (dialog.Logical(id))
            function = id - kFirstFunction;
    if (function < 0)
        return;

    core::ShowMarkers = dialog.Logical(kPoints);
    core::SmoothCurves = dialog.Logical(kSmooth);
    d.ArgumentIsSpeed = dialog.Logical(kArgumentSpeed);

    float current = 0.0f;
    if (!ReadCurrent(dialog, current))
        return;
    plotters::CurrentSpeed = current;
    Draw(function);
}

}  // namespace

void PropChartCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (ChartDialogButton(dialog, controlId, "/menu/graph.htm#05", true))
        return;
    Redraw(dialog);
}

void PropChartDialog(bool /*checked*/)
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    charts::ChartKind = kPropChartKind;
    core::ShowMarkers = false;
    core::ShowStdDev = false;
    core::SmoothCurves = false;
    d.NoFurniture = false;
    d.CurveSelector = 0;

    platform::SetActiveWindow(core::MainUnit);
    platform::SetFocusWindow(core::MainUnit);
    const bool russian = core::Language == 1;
    platform::Dialog dialog;
    dialog.Init(russian ? kPropChartDialogRu : kPropChartDialogEn);
    dialog.SetLogical(kArgumentRpm, true);

    // Props: those with a working point, then "All"; the selected one alone.
    const int selected = SelectedChartProp();
    if (selected != 0) {
        dialog.SetText(kPropList, ChartPropName(selected), platform::DlgAddString);
        dialog.Enable(kPropList, false);
        solvers::PropIndex = selected;
    } else {
        const int props = ChartPropCount();
        for (int k = 1; k <= props; ++k)
            if (ProjectProp(k).HasWorkingPoint)
                dialog.SetText(kPropList, ChartPropName(k), platform::DlgAddString);
        dialog.SetText(kPropList, AllItemText(), platform::DlgAddString);
        // No prop with a working point: the list opens on "All".
        solvers::PropIndex = NthPropWithWorkingPoint(1);
    }
    dialog.SetInt(kPropList, 1);

    dialog.SetLogical(kSpeedFunction, true);
    dialog.SetLogical(kPoints, core::ShowMarkers);
    dialog.SetLogical(kSmooth, core::SmoothCurves);

    FillChartPayloadList(dialog, kPayloadList);
    const int payloads = ChartPayloadCount();
    if (payloads == 1) {
        dialog.SetInt(kPayloadList, 1);
        dialog.Enable(kPayloadList, false);
        d.CurveSelector = 1;
    } else {
        dialog.SetInt(kPayloadList, payloads + 1);
        d.CurveSelector = 0;
    }

    const float current = plotters::CurrentSpeed;
    dialog.SetLogical(current < 0.0f ? kUp : kDown, true);
    const core::SpeedUnit& unit = core::CurrentSpeedUnit();
    dialog.SetText(kCurrentField, ShownCurrent(current));
    dialog.SetText(kCurrentGroup,
                   std::string(russian ? "Течение,  " : "Current,  ") + platform::TrimRight(core::Tr(unit.name)));
    dialog.Enable(kSmooth, false);

    d.ArgumentIsSpeed = false;
    if (solvers::PropIndex != 0)
        Draw(kSpeedFunction - kFirstFunction);

    for (int id : {kDone, kPayloadList, kPropList, kHelp, kSave, kFullScreen, kApply, kPoints, kSmooth, 10, 11, 12,
                   13, 14, 15, 16, 17, 18, kArgumentSpeed, kArgumentRpm, kUp, kDown})
        dialog.SetCallback(id, PropChartCallback);
    dialog.RunModal();
    dialog.Release();
    core::ShowSelection();
}

}  // namespace results
