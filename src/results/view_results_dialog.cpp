#include "results/view_results_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "core/speed_units.h"
#include "core/state.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/state.h"
#include "results/chart_lists.h"
#include "results/results_text.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "solvers/working_points.h"

namespace results {

namespace {

constexpr int kPropList = 1142;
constexpr int kPayloadList = 1143;
constexpr int kSpeedSpin = 1544;
constexpr int kSpeedLabel = 1163;

// A speed in km/h as a whole number of the chosen unit (truncated).  The
// product is single precision, as every speed the program shows.
int WholeUnits(float kmh)
{
    return static_cast<int>(std::trunc(kmh * core::CurrentSpeedUnit().factor));
}

// Brings CruiseSpeed into the range of the pair (its middle when outside)
// and sets the spin's range and position from it.
void FitCruiseSpeed(platform::Dialog& dialog, int payload, int prop)
{
    const CruiseRange range = CruiseSpeedRange(payload, prop);
    if (range.exists && (solvers::CruiseSpeed < range.low || solvers::CruiseSpeed > range.high))
        solvers::CruiseSpeed = (range.low + range.high) / 2;
    const int position = WholeUnits(solvers::CruiseSpeed);
    dialog.SetInt(kSpeedSpin, range.exists ? WholeUnits(range.low) : position, platform::DlgRangeMin);
    dialog.SetInt(kSpeedSpin, range.exists ? WholeUnits(range.high) : position, platform::DlgRangeMax);
    dialog.SetInt(kSpeedSpin, position, platform::DlgPosition);
}

// PropIndex and PayloadIndex from the lists (the selected prop whenever one
// is selected); an empty list leaves item 1.
void TakeListChoices(const platform::Dialog& dialog)
{
    if (records::SelectedProp != 0)
        solvers::PropIndex = records::SelectedProp;
    else
        solvers::PropIndex = std::max(1, dialog.Int(kPropList));
    solvers::SolverState.PayloadIndex = std::max(1, dialog.Int(kPayloadList));
}

}  // namespace

CruiseRange CruiseSpeedRange(int payload, int prop)
{
    CruiseRange range;
    const auto& table = solvers::ResistanceTable;
    if (payload < 1 || payload > table.Payloads() || prop < 1 || prop > table.Props() || table.SpeedPoints() < 1)
        return range;
    range.exists = true;
    for (int k = 1; k <= table.SpeedPoints(); ++k) {
        const float s = table(k, payload, prop).SpeedKmh;
        if (k == 1 || s < range.low)
            range.low = s;
        if (k == 1 || s > range.high)
            range.high = s;
    }
    // The working point ends the range; without one (speed -1) the grid's
    // top does, so that the range never turns over.
    const auto& wp = solvers::WorkingPointRecord;
    if (payload <= wp.Payloads() && prop <= wp.Props()) {
        const solvers::PointRecord& w = wp(payload, prop);
        if (!w.NoWorkingPoint && w.SpeedKmh >= range.low)
            range.high = w.SpeedKmh;
    }
    return range;
}

void ViewResultsCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen)
        return;
    switch (controlId) {
    case 1:
        TakeListChoices(dialog);
        solvers::CruiseSpeed = static_cast<float>(dialog.Int(kSpeedSpin)) / core::CurrentSpeedUnit().factor;
        core::OkFlag = true;
        dialog.Exit(1);
        return;
    case kPropList:
    case kPayloadList:
        TakeListChoices(dialog);
        FitCruiseSpeed(dialog, solvers::SolverState.PayloadIndex, solvers::PropIndex);
        return;
    default:
        return;
    }
}

void ViewResultsDialog(bool /*checked*/)
{
    const bool english = core::Language == 2;
    platform::Dialog dialog;
    dialog.Init(english ? kViewResultsDialogEn : kViewResultsDialogRu);

    // Payloads: "100.0 kG".
    const int payloads = ChartPayloadCount();
    for (int i = 1; i <= payloads; ++i) {
        const float kg = solvers::PayloadList[static_cast<std::size_t>(i - 1)].Payload;
        dialog.SetText(kPayloadList, platform::TrimBoth(platform::FormatF(kg, 9, 1)) + (english ? " kG" : " кГ"),
                       platform::DlgAddString);
    }
    int& payload = solvers::SolverState.PayloadIndex;
    if (payload < 1 || payload > payloads)
        payload = 1;
    dialog.SetInt(kPayloadList, payload);

    // Props: the selected one alone, or every prop of the project.
    const int props = ChartPropCount();
    if (records::SelectedProp != 0) {
        const int selected = records::SelectedProp;
        const std::string name = selected >= 1 && selected <= props
                                     ? records::ProjectProps[static_cast<std::size_t>(selected - 1)].Name.Utf8()
                                     : std::string();
        dialog.SetText(kPropList, name, platform::DlgAddString);
        dialog.SetInt(kPropList, 1);
        solvers::PropIndex = selected;
    } else {
        for (int p = 1; p <= props; ++p)
            dialog.SetText(kPropList, records::ProjectProps[static_cast<std::size_t>(p - 1)].Name.Utf8(),
                           platform::DlgAddString);
        if (solvers::PropIndex < 1 || solvers::PropIndex > props)
            solvers::PropIndex = 1;
        dialog.SetInt(kPropList, solvers::PropIndex);
    }

    // The range of the first payload, as the Working Points run sets it.
    FitCruiseSpeed(dialog, 1, solvers::PropIndex);
    dialog.SetText(kSpeedLabel, std::string(english ? "Speed," : "Скорость,") + " " +
                                    platform::TrimRight(core::Tr(core::CurrentSpeedUnit().name)));

    for (int id : {1, kPropList, kPayloadList})
        dialog.SetCallback(id, ViewResultsCallback);
    dialog.RunModal();
    dialog.Release();
    WriteResultsText(solvers::SolverState.PayloadIndex, solvers::PropIndex);
}

}  // namespace results
