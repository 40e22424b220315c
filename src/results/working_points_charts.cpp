#include "results/working_points_charts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "charts/state.h"
#include "core/help.h"
#include "core/log.h"
#include "core/save_image.h"
#include "core/selection.h"
#include "core/state.h"
#include "platform/dialog.h"
#include "platform/frame.h"
#include "plotters/acceleration_chart.h"
#include "plotters/performance_chart.h"
#include "plotters/state.h"
#include "plotters/thrust_drag_chart.h"
#include "plotters/working_points_chart.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "results/chart_lists.h"
#include "results/state.h"
#include "results/text_box_dialog.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace results {

namespace {

constexpr int kDone = 2;
constexpr int kThrust = 10;
constexpr int kPower = 11;
constexpr int kMap = 12;
constexpr int kAcceleration = 13;
constexpr int kArgumentSpeed = 1456;
constexpr int kArgumentRpm = 1457;
constexpr int kRpmLimits = 1170;
constexpr int kTests = 1522;
constexpr int kPoints = 1093;
constexpr int kSmooth = 1076;
constexpr int kPayloadList = 1139;
constexpr int kPropList = 1142;
constexpr int kLabelList = 1533;
constexpr int kFullScreen = 1264;
constexpr int kTextBox = 1528;
constexpr int kSave = 1104;
constexpr int kHelp = 1121;

// The items of the label list, [kind 1..7][0 Russian, 1 English].
const char* const kLabelItems[8][2] = {
    {"", ""},
    {" ", " "},
    {"КПД винта", "Prop efficiency"},
    {"Время разгона", "Time to max"},
    {"Время выхода на глис.", "Time to plane"},
    {"Макс. ускорение", "Max. acceleration"},
    {"Путь разгона", "Distance"},
    {"Дельфинирует", "Porpoising"},
};
constexpr int kLabelKinds = 7;

// The function of the first checked of the four buttons, 0 when none is.
int CurrentFunction(const platform::Dialog& dialog)
{
    for (int id : {kThrust, kPower, kMap, kAcceleration})
        if (dialog.Logical(id))
            return id;
    return 0;
}

// "All" then every prop; the selected prop's item chosen, else "All".
void FillMapPropList(platform::Dialog& dialog)
{
    dialog.SetInt(kPropList, 0, platform::DlgNumItems);
    dialog.SetText(kPropList, AllItemText(), platform::DlgAddString);
    const int props = ChartPropCount();
    for (int k = 1; k <= props; ++k)
        dialog.SetText(kPropList, ChartPropName(k), platform::DlgAddString);
    const int selected = SelectedChartProp();
    dialog.SetInt(kPropList, selected != 0 ? selected + 1 : 1);
}

// The props alone (the selected one alone when there is one); item 1 chosen.
void FillSinglePropList(platform::Dialog& dialog)
{
    dialog.SetInt(kPropList, 0, platform::DlgNumItems);
    const int selected = SelectedChartProp();
    if (selected != 0) {
        dialog.SetText(kPropList, ChartPropName(selected), platform::DlgAddString);
    } else {
        const int props = ChartPropCount();
        for (int k = 1; k <= props; ++k)
            dialog.SetText(kPropList, ChartPropName(k), platform::DlgAddString);
    }
    dialog.SetInt(kPropList, 1);
}

// The prop of the Thrust, Power and Acceleration charts: the selected one,
// else the chosen item; 0 when the item names no prop.
int SinglePropIndex(const platform::Dialog& dialog)
{
    const int selected = SelectedChartProp();
    if (selected != 0)
        return selected;
    const int k = dialog.Int(kPropList);
    return k >= 1 && k <= ChartPropCount() ? k : 0;
}

// The prop of the map: the selected one, else the chosen item - 1 ("All"
// gives 0, every prop).
int MapPropIndex(const platform::Dialog& dialog)
{
    const int selected = SelectedChartProp();
    if (selected != 0)
        return selected;
    const int k = dialog.Int(kPropList) - 1;
    return k >= 1 && k <= ChartPropCount() ? k : 0;
}

// Whether the run found a working point for (payload, prop); a pair outside
// the table has none.
bool HasWorkingPoint(int payload, int prop)
{
    const auto& table = solvers::WorkingPointRecord;
    if (payload < 1 || payload > table.Payloads() || prop < 1 || prop > table.Props())
        return false;
    return !table(payload, prop).NoWorkingPoint;
}

void ReleaseTestList()
{
    plotters::ChartTestList.clear();
}

// The sea-trial tests of the sample that the map can show for prop `prop`:
// measured on the project's hull and motor with that prop, with a measured
// speed and rpm, marked good.  Positions in the sample, in its order.
std::vector<std::int32_t> QualifyingTests(int prop)
{
    std::vector<std::int32_t> list;
    if (prop < 1 || prop > ChartPropCount())
        return list;
    const std::int32_t propKey = records::ProjectProps[static_cast<std::size_t>(prop - 1)].Key;
    const int count = std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size()));
    for (int i = 1; i <= count; ++i) {
        const records::TestRecord& t = records::TestSample[static_cast<std::size_t>(i - 1)];
        if (t.PropKey == propKey && t.HullKey == records::CurrentHull.Key && t.MotKey == records::CurrentMotor.Key &&
            t.KMH != 0.0f && t.RPM != 0.0f && t.Good)
            list.push_back(i);
    }
    return list;
}

// The common end of the callback: the switches from the dialog, then the
// chart of the chosen function.
void Redraw(const platform::Dialog& dialog)
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    plotters::ShowRpmLimits = dialog.Logical(kRpmLimits);
    core::SmoothCurves = dialog.Logical(kSmooth);
    core::ShowMarkers = dialog.Logical(kPoints);
    d.ArgumentIsSpeed = dialog.Logical(kArgumentSpeed);
    const int k = dialog.Int(kPayloadList);
    solvers::SolverState.PayloadIndex = k >= 1 && k <= ChartPayloadCount() ? k : 0;

    switch (CurrentFunction(dialog)) {
    case kThrust: {
        const int prop = SinglePropIndex(dialog);
        if (prop == 0)
            return;
        solvers::PropIndex = prop;
        charts::ChartKind = 5;
        plotters::PlotThrustDrag();
        return;
    }
    case kPower: {
        const int prop = SinglePropIndex(dialog);
        if (prop == 0)
            return;
        solvers::PropIndex = prop;
        d.CurveSelector = solvers::SolverState.PayloadIndex;
        d.ShowCurves = true;
        core::ShowStdDev = false;
        d.NoFurniture = false;
        charts::ChartKind = 6;
        plotters::PerformanceChart();
        return;
    }
    case kMap:
        solvers::PropIndex = MapPropIndex(dialog);
        d.NoFurniture = false;
        d.ShowCurves = true;
        charts::ChartKind = 4;
        plotters::WorkingPointsChart();
        return;
    case kAcceleration: {
        const int prop = SinglePropIndex(dialog);
        if (prop == 0)
            return;
        solvers::PropIndex = prop;
        // Every payload, or a payload without a working point, has no run
        // to show: the previous picture stays.
        const int payload = solvers::SolverState.PayloadIndex;
        if (payload == 0 || !HasWorkingPoint(payload, prop))
            return;
        switch (AccelerationView) {
        case 1: charts::ChartKind = 7; break;
        case 2: charts::ChartKind = 8; break;
        case 3: charts::ChartKind = 9; break;
        default: charts::ChartKind = 15; break;
        }
        plotters::PlotAcceleration();
        return;
    }
    default:
        return;
    }
}

// "Tests": the listed tests of the chosen prop on the map, or none.
void TestsClicked(platform::Dialog& dialog)
{
    if (!dialog.Logical(kTests)) {
        ReleaseTestList();
        Redraw(dialog);
        return;
    }
    // "All" props: no prop to take the tests of; the box stays checked.
    const int item = dialog.Int(kPropList);
    if (item <= 1)
        return;
    const int prop = SelectedChartProp() != 0 ? SelectedChartProp() : item - 1;
    std::vector<std::int32_t> list = QualifyingTests(prop);
    if (list.empty())
        return;
    solvers::PropIndex = prop;
    plotters::ChartTestList = std::move(list);
    Redraw(dialog);
}

void PayloadOrPropChanged(platform::Dialog& dialog)
{
    const int k = dialog.Int(kPayloadList);
    solvers::SolverState.PayloadIndex = k >= 1 && k <= ChartPayloadCount() ? k : 0;
    // In a payload-series project payload k is sample test k.
    if (core::SeriesSampleLoaded)
        core::SelectedTestIndex = solvers::SolverState.PayloadIndex;
    ReleaseTestList();
    dialog.SetLogical(kTests, false);
    WorkingPointsChartRefresh(dialog);
    Redraw(dialog);
}

}  // namespace

void ReloadProjectTest()
{
    const core::LogPause quiet;
    const bool okBefore = core::OkFlag;
    // Reading a test also loads its prop into the prop buffer; the chart
    // must not change the buffer the commands work on.
    const records::PropRecord propBefore = records::PropBuffer;
    const std::int32_t key = core::SelectedTestKey;
    bool found = false;
    if (key != 0 && records::TestFileOpen()) {
        records::TestRecordReader reader(records::TestUnit, records::TestRecordCount);
        for (int n = 1; n <= records::TestRecordCount && !found; ++n)
            found = reader.ReadOk(n) && records::IsLiveTest(records::TestBuffer) &&
                    records::TestBuffer.I == key;
    }
    if (!found)
        records::TestBuffer = records::TestRecord{};
    records::PropBuffer = propBefore;
    core::OkFlag = okBefore;
}

void WorkingPointsChartRefresh(platform::Dialog& dialog)
{
    const int function = CurrentFunction(dialog);
    if (function == 0)
        return;
    const bool thrust = function == kThrust;
    const bool map = function == kMap;
    const bool acceleration = function == kAcceleration;

    if (map) {
        const bool sampleLoaded =
            std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size())) > 0;
        dialog.Enable(kTests, sampleLoaded);
        dialog.SetLogical(kTests, false);
        ReleaseTestList();
    } else {
        dialog.Enable(kTests, false);
    }
    dialog.Enable(kPayloadList, !map);
    dialog.Enable(kRpmLimits, !acceleration);
    dialog.Enable(kLabelList, map);
    dialog.Enable(kPoints, !thrust);
    dialog.Enable(kSmooth, true);
    dialog.Enable(kArgumentSpeed, thrust);
    dialog.Enable(kArgumentRpm, thrust);
    if (function == kPower || map)
        dialog.SetLogical(kArgumentRpm, true);

    core::ShowMarkers = map;
    core::SmoothCurves = false;
    if (thrust)
        plotters::ShowRpmLimits = dialog.Logical(kArgumentRpm);
    else
        plotters::ShowRpmLimits = !acceleration;
    dialog.SetLogical(kPoints, core::ShowMarkers);
    dialog.SetLogical(kSmooth, core::SmoothCurves);
    dialog.SetLogical(kRpmLimits, plotters::ShowRpmLimits);
}

void WorkingPointsChartCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (ChartDialogButton(dialog, controlId, "/menu/graph.htm#02", true))
        return;
    switch (controlId) {
    case kThrust:
    case kPower:
        FillSinglePropList(dialog);
        WorkingPointsChartRefresh(dialog);
        Redraw(dialog);
        return;
    case kMap: {
        FillMapPropList(dialog);
        const int k = dialog.Int(kPayloadList);
        if (k >= 1 && k <= ChartPayloadCount()) {
            dialog.SetInt(kPayloadList, ChartPayloadCount() + 1);
            solvers::SolverState.PayloadIndex = 0;
        }
        WorkingPointsChartRefresh(dialog);
        Redraw(dialog);
        return;
    }
    case kAcceleration: {
        FillSinglePropList(dialog);
        // Every click shows the next of speed, g, distance and trim.
        AccelerationView = AccelerationView + 1;
        if (AccelerationView > 4)
            AccelerationView = 1;
        if (dialog.Int(kPayloadList) > ChartPayloadCount()) {
            dialog.SetInt(kPayloadList, 1);
            solvers::SolverState.PayloadIndex = 1;
        }
        WorkingPointsChartRefresh(dialog);
        Redraw(dialog);
        return;
    }
    case kTests:
        TestsClicked(dialog);
        return;
    case kPayloadList:
    case kPropList:
        PayloadOrPropChanged(dialog);
        return;
    case kLabelList: {
        const int k = dialog.Int(kLabelList);
        plotters::PointLabelKind = k >= 1 && k <= kLabelKinds ? k : 1;
        Redraw(dialog);
        return;
    }
    case kArgumentSpeed:
    case kArgumentRpm:
    case kRpmLimits:
    case kPoints:
    case kSmooth:
        Redraw(dialog);
        return;
    case kTextBox:
        TextBoxDialog();
        Redraw(dialog);
        return;
    default:
        return;
    }
}

void WorkingPointsChartDialog()
{
    ReleaseTestList();
    platform::SetActiveWindow(core::MainUnit);
    platform::SetFocusWindow(core::MainUnit);
    platform::Dialog dialog;
    dialog.Init(core::Language == 1 ? kWorkingPointsDialogRu : kWorkingPointsDialogEn);

    const int language = core::Language == 1 ? 0 : 1;
    for (int k = 1; k <= kLabelKinds; ++k)
        dialog.SetText(kLabelList, kLabelItems[k][language], platform::DlgAddString);
    plotters::PointLabelKind = 1;
    dialog.SetInt(kLabelList, 1);

    // The test the project was made from, for the chart's "Test #" line.
    if (records::TestSampleCount != 0 && core::SelectedTestIndex != 0)
        ReloadProjectTest();

    FillChartPayloadList(dialog, kPayloadList);
    const int payloads = ChartPayloadCount();
    if (payloads == 1) {
        dialog.SetInt(kPayloadList, 1);
        dialog.Enable(kPayloadList, false);
    } else {
        dialog.SetInt(kPayloadList, payloads + 1);
    }

    dialog.SetLogical(kMap, true);
    FillMapPropList(dialog);
    const int selected = SelectedChartProp();
    if (selected != 0)
        dialog.Enable(kPropList, false);
    WorkingPointsChartRefresh(dialog);

    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    d.NoFurniture = false;
    if (core::SeriesSampleLoaded)
        core::SelectedTestIndex = payloads == 1 ? 1 : 0;
    solvers::PropIndex = MapPropIndex(dialog);
    d.ShowCurves = true;
    charts::ChartKind = 4;
    plotters::WorkingPointsChart();

    for (int id : {kTextBox, kDone, kPayloadList, kHelp, kSave, kFullScreen, kPropList, kArgumentSpeed,
                   kArgumentRpm, kRpmLimits, kSmooth, kPoints, kLabelList, kThrust, kPower, kMap, kAcceleration,
                   kTests})
        dialog.SetCallback(id, WorkingPointsChartCallback);
    dialog.RunModal();
    dialog.Release();
}

void ShowWorkingPoints(bool /*checked*/)
{
    WorkingPointsChartDialog();
    core::ShowSelection();
}

}  // namespace results
