/*
 * Bounds the counts that the chart dialogs loop over and fills their list boxes from the results.
 * A stored count and the container behind it can disagree, so each bound takes the smaller of the
 * two and never falls below zero; a loop from 1 to that bound can index the container at k - 1.
 * Curve names are read from the shared chart arrays, so the data routine has to fill those before
 * a dialog lists them.
 */
#include "results/chart_lists.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "charts/state.h"
#include "core/help.h"
#include "core/save_image.h"
#include "core/state.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "records/state.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace results {

int ChartPayloadCount()
{
    return std::max(0, std::min(solvers::CalcOptions.PayloadCount, static_cast<int>(solvers::PayloadList.size())));
}

int ChartPropCount()
{
    return std::max(0, std::min(records::PropCount, static_cast<int>(records::ProjectProps.size())));
}

int ChartGridPointCount()
{
    // Without a prop in the table there is no first prop whose points could be counted.
    if (solvers::ResistanceTable.Props() < 1)
        return 0;
    return std::max(0, std::min(solvers::CalcOptions.SpeedCount, solvers::ResistanceTable.SpeedPoints()));
}

int ChartSampleCount()
{
    return std::max(0, std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size())));
}

void ReleaseChartArrays()
{
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    a.SeriesX.Release();
    a.SeriesY.Release();
    a.CurveNames.clear();
    a.TestX.Release();
    a.TestY.Release();
    a.TestLabels.clear();
}

bool ChartDialogButton(platform::Dialog& dialog, int controlId, const char* helpTopic, bool saveArgument)
{
    constexpr int kDone = 2, kSave = 1104, kHelp = 1121, kFullScreen = 1264;
    switch (controlId) {
    case kSave:
        core::SaveImage(saveArgument);
        return true;
    case kFullScreen:
        platform::WinFullScreen(false);
        return true;
    case kHelp:
        core::HelpTopic = helpTopic;
        core::ShowHelp();
        return true;
    case kDone:
        dialog.Exit(kDone);
        return true;
    default:
        return false;
    }
}

int SelectedChartProp()
{
    const int p = records::SelectedProp;
    // The result is 0 or a valid 1-based prop number: with 3 props, a stored selection of 5 gives
    // 0.
    return p >= 1 && p <= ChartPropCount() ? p : 0;
}

std::string ChartPropName(int k)
{
    // k is 1-based and must lie in 1..ChartPropCount(); it is not checked here.
    return platform::TrimRight(records::ProjectProps[static_cast<std::size_t>(k - 1)].Name.Utf8());
}

const char* AllItemText()
{
    return core::Language == 1 ? "Все" : "All";
}

void FillChartPayloadList(platform::Dialog& dialog, int id)
{
    // The list is emptied first, so a second fill does not append to the old entries.
    dialog.SetInt(id, 0, platform::DlgNumItems);
    const int payloads = ChartPayloadCount();
    for (int j = 1; j <= payloads; ++j) {
        const float kg = solvers::PayloadList[static_cast<std::size_t>(j - 1)].Payload;
        // trunc cuts toward zero without rounding: 1250.9 kg is listed as 1250.
        dialog.SetText(id, platform::TrimBoth(platform::FormatI(static_cast<long long>(std::trunc(kg)), 6)),
                       platform::DlgAddString);
    }
    dialog.SetText(id, AllItemText(), platform::DlgAddString);
}

std::string ChartCurveName(int c)
{
    const auto& names = charts::ChartCurveArrays.CurveNames;
    const auto i = static_cast<std::size_t>(c);
    // c indexes the names directly, with no - 1, because curve names start at slot 1.
    return c >= 0 && i < names.size() ? platform::TrimRight(names[i]) : std::string();
}

void FillCurveNameList(platform::Dialog& dialog, int id, int count)
{
    for (int k = 1; k <= count; ++k)
        dialog.SetText(id, ChartCurveName(k), platform::DlgAddString);
    dialog.SetText(id, AllItemText(), platform::DlgAddString);
    // "All" stands right after the names, so its 1-based position is count + 1.
    dialog.SetInt(id, count + 1);
}

void SetEveryPayloadChartDefaults(platform::Dialog& dialog, int pointsId)
{
    core::ShowMarkers = false;
    dialog.SetInt(pointsId, 0);
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    d.NoFurniture = false;
    core::SmoothCurves = false;
    d.ShowIndexes = false;
    d.ShowCurves = true;
    d.TestSelector = 0;
    d.CurveSelector = 0;
    d.SeriesSelector = 1;
}

}  // namespace results
