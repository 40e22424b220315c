/*
 * Turns the resistance results into a speed chart held in the global chart descriptor and arrays,
 * which the shared series plotter then draws. Drag, power and the drag-to-lift ratio go through
 * one builder that joins a payload's low-speed points to the grid points behind them. Building and
 * drawing are separate steps: the menu routine builds the first chart, the dialog draws it, and
 * later events either rebuild and redraw or only redraw. The arrays must therefore stay allocated
 * until the modal dialog has ended, when the menu routine releases them.
 */
#include "results/drag_charts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "charts/state.h"
#include "core/help.h"
#include "core/save_image.h"
#include "core/selection.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "plotters/plot_common.h"
#include "plotters/series_chart.h"
#include "records/state.h"
#include "results/chart_lists.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace results {

namespace {

// Control ids shared by the Russian and English templates; one callback serves both, so the twins
// must number their controls alike.
constexpr int kForce = 1301;
constexpr int kPower = 1217;
constexpr int kDragLift = 1218;
constexpr int kPayloadList = 1139;
constexpr int kPoints = 1093;
constexpr int kFullScreen = 1264;
constexpr int kSave = 1104;
constexpr int kHelp = 1121;

// A row past a curve's own points: the series plotter skips it.
constexpr float kMissing = -1.0f;

enum class DragQuantity { Force, Power, DragLift };

// Payloads of the run that every table holds: the result tables throw on an
// index outside them.
int DragPayloadCount()
{
    // The smallest count wins, because callers use 1 to n as an index into all of these tables: 5
    // payloads in the list but only 3 low-speed curves give 3.
    int n = std::min(solvers::CalcOptions.PayloadCount, static_cast<int>(solvers::PayloadList.size()));
    n = std::min(n, static_cast<int>(solvers::LowSpeedCurves.size()));
    n = std::min(n, solvers::ResistanceTable.Payloads());
    return std::max(0, n);
}

// Low-speed points of payload j that every array of its curve holds.
int LowSpeedCount(int j)
{
    const solvers::LowSpeedCurve& c = solvers::LowSpeedCurves[static_cast<std::size_t>(j - 1)];
    // A negative Count is raised to 0 before the conversion, which would otherwise turn it into a
    // huge unsigned number.
    std::size_t n = static_cast<std::size_t>(std::max(0, c.Count));
    // The shortest array sets the limit: a Count of 6 with only 4 pressure values gives 4 points.
    for (const std::vector<float>* v : {&c.Speed, &c.Drag, &c.FrictionDrag, &c.PressureDrag, &c.DragLiftRatio})
        n = std::min(n, v->size());
    return static_cast<int>(n);
}

// One point of a payload's curve: low-speed point p (1..low), then grid
// point p - low.  Speed in m/s, forces in kG.
struct DragPoint {
    float speed = 0, drag = 0, friction = 0, pressure = 0, dragLift = 0;
};

// No index is checked here: j must lie within DragPayloadCount, p must be at least 1 and no more
// than low plus the grid points, and low must come from LowSpeedCount(j). With low = 4, p = 4
// reads element 3 of the low-speed arrays and p = 5 reads grid point 1.
DragPoint PointOf(int j, int p, int low)
{
    DragPoint d;
    if (p <= low) {
        const solvers::LowSpeedCurve& c = solvers::LowSpeedCurves[static_cast<std::size_t>(j - 1)];
        const auto i = static_cast<std::size_t>(p - 1);
        d.speed = c.Speed[i];
        d.drag = c.Drag[i];
        d.friction = c.FrictionDrag[i];
        d.pressure = c.PressureDrag[i];
        d.dragLift = c.DragLiftRatio[i];
    } else {
        const solvers::PointRecord& r = solvers::ResistanceTable(p - low, j, 1);
        d.speed = r.Speed;
        d.drag = r.Drag;
        d.friction = r.FrictionDrag;
        d.pressure = r.PressureDrag;
        d.dragLift = r.DragLiftRatio;
    }
    return d;
}

// The value of a one-curve chart or of a payload's curve.
float ValueOf(DragQuantity q, const DragPoint& d)
{
    switch (q) {
    // For example, 150 kG at 10 m/s gives 20 hp.
    case DragQuantity::Power:
        // kG x m/s / 75 = metric hp.
        return static_cast<float>(static_cast<double>(d.drag) * d.speed / 75.0);
    case DragQuantity::DragLift:
        return d.dragLift;
    case DragQuantity::Force:
    default:
        return d.drag;
    }
}

// The payload in kg cut to a whole number, without blanks: 500.0 gives 500.
std::string PayloadLabel(int j)
{
    const float kg = solvers::PayloadList[static_cast<std::size_t>(j - 1)].Payload;
    return platform::TrimBoth(platform::FormatI(static_cast<long long>(std::trunc(kg)), 6));
}

// A star marks a hull or motor that was edited. Unedited names are followed by a blank, except on
// the power chart, where nothing is added. Only trailing blanks are cut from the drive count, so a
// one-digit number keeps the leading blank of its two-column field.
std::string HullMotorLine(DragQuantity q)
{
    const std::string hull = platform::TrimRight(records::CurrentHull.Name.Utf8());
    const std::string motor = platform::TrimRight(records::CurrentMotor.Name.Utf8());
    const std::string drives = platform::TrimRight(platform::FormatI(solvers::CalcOptions.DriveCount, 2));
    if (q == DragQuantity::Power)
        return hull + (records::CurrentHull.Edited ? "*" : "") + "+" + drives + "x" + motor +
               (records::CurrentMotor.Edited ? "*" : "");
    return hull + (records::CurrentHull.Edited ? "*" : " ") + "+" + drives + "x" + motor +
           (records::CurrentMotor.Edited ? "*" : " ");
}

// Overwrites the shared descriptor and series arrays but draws nothing; the caller plots
// afterwards. A mode other than kDragOnePayload takes the every-payload branch. CurveSelector is
// left as it was, so a caller that needs it reset must do so itself.
void BuildDragChart(DragQuantity q, std::int8_t mode, int payload)
{
    const bool english = core::Language == 2;
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    const double kmhToUnit = static_cast<double>(core::CurrentSpeedUnit().factor);

    // The unit is appended to the payload labels in the curve names, while the axis titles carry
    // their own. The ratio chart leaves it empty, so its labels are bare numbers.
    std::string title, yTitle, unit;
    switch (q) {
    case DragQuantity::Force:
        title = english ? "THRUSTLINE DRAG" : "БУКСИРОВОЧНОЕ СОПРОТИВЛЕНИЕ";
        yTitle = english ? "Drag, kG" : "Сопротивление, кГ";
        unit = english ? "kG" : "кГ";
        break;
    case DragQuantity::Power:
        title = english ? "DRAG POWER" : "БУКСИРОВОЧНАЯ МОЩНОСТЬ";
        yTitle = english ? "Power, hp" : "Мощность, лс";
        unit = english ? "kg" : "кг";
        break;
    case DragQuantity::DragLift:
        title = english ? "DRAG/LIFT RATIO" : "ОБРАТНОЕ КАЧЕСТВО";
        yTitle = english ? "Drag/Lift" : "Сопротивление/Подъёмная сила";
        break;
    }
    const std::string xTitle =
        (english ? "Speed, " : "Скорость, ") + platform::TrimRight(core::Tr(core::CurrentSpeedUnit().name));

    // A rebuild from the dialog arrives with the previous chart still in these arrays, and its
    // number of rows and curves may differ from the new one.
    a.SeriesY.Release();
    a.SeriesX.Release();
    a.CurveNames.clear();

    const int payloads = DragPayloadCount();
    const int grid = ChartGridPointCount();
    // Speeds are stored in m/s and the unit factor applies to km/h, hence the 3.6: 10 m/s becomes
    // 36 km/h before the factor.
    auto speedOf = [kmhToUnit](const DragPoint& p) { return static_cast<float>(p.speed * 3.6 * kmhToUnit); };

    if (mode == kDragOnePayload) {
        // Tested before LowSpeedCount, which indexes the curve table with payload - 1 and has no
        // check of its own.
        const bool valid = payload >= 1 && payload <= payloads;
        const int low = valid ? LowSpeedCount(payload) : 0;
        const int curves = q == DragQuantity::Force ? 3 : 1;
        d.SeriesPointCount = valid ? low + grid : 0;
        d.CurveCount = valid ? curves : 0;
        // Names are numbered from 1 and slot 0 stays unused. The size follows curves, not
        // CurveCount, so the three names written below have their slots even when the payload is
        // invalid and the chart empty.
        a.CurveNames.assign(static_cast<std::size_t>(curves) + 1, std::string());
        a.SeriesX.Allocate(d.SeriesPointCount, curves);
        a.SeriesY.Allocate(d.SeriesPointCount, curves, 1);
        for (int p = 1; p <= d.SeriesPointCount; ++p) {
            const DragPoint pt = PointOf(payload, p, low);
            for (int c = 1; c <= curves; ++c)
                a.SeriesX(p, c) = speedOf(pt);
            if (q == DragQuantity::Force) {
                a.SeriesY(p, 1, 1) = pt.friction;
                // The first two curves are stacked: friction 40 and pressure 25 are drawn at 40
                // and 65. The third takes the stored total, not this sum, so it need not coincide
                // with the second.
                a.SeriesY(p, 2, 1) = pt.friction + pt.pressure;
                a.SeriesY(p, 3, 1) = pt.drag;
            } else {
                a.SeriesY(p, 1, 1) = ValueOf(q, pt);
            }
        }
        if (q == DragQuantity::Force) {
            a.CurveNames[1] = english ? "Friction Drag" : "Сопр. трения";
            a.CurveNames[2] = english ? "Friction Drag + Pressure Drag" : "Сопр. трения + сопр. давления";
            a.CurveNames[3] = (english ? "Total Drag, D=" : "Полное сопротивление, D=") +
                              (valid ? PayloadLabel(payload) + unit : std::string());
        }
    } else {
        // The arrays are rectangular, so the longest curve must be known before they are sized.
        // Low-speed counts of 3 and 5 with 20 grid points give 25 rows; the first payload fills 23
        // of them and rows 24 and 25 are marked as missing.
        int longestLow = 0;
        for (int j = 1; j <= payloads; ++j)
            longestLow = std::max(longestLow, LowSpeedCount(j));
        d.CurveCount = payloads;
        d.SeriesPointCount = payloads > 0 ? grid + longestLow : 0;
        a.CurveNames.assign(static_cast<std::size_t>(payloads) + 1, std::string());
        a.SeriesX.Allocate(d.SeriesPointCount, payloads);
        a.SeriesY.Allocate(d.SeriesPointCount, payloads, 1);
        for (int j = 1; j <= payloads; ++j) {
            const int low = LowSpeedCount(j);
            const int own = low + grid;
            for (int p = 1; p <= d.SeriesPointCount; ++p) {
                if (p > own) {
                    // A payload with fewer low-speed points than the longest.
                    a.SeriesX(p, j) = kMissing;
                    a.SeriesY(p, j, 1) = kMissing;
                    continue;
                }
                const DragPoint pt = PointOf(j, p, low);
                a.SeriesX(p, j) = speedOf(pt);
                a.SeriesY(p, j, 1) = ValueOf(q, pt);
            }
            a.CurveNames[static_cast<std::size_t>(j)] = PayloadLabel(j) + unit;
        }
        // ShowThrustlineDrag tests the same switch when it releases these two arrays, so
        // allocation and release must keep the same condition.
        if (core::PayloadSeriesMode) {
            a.TestX.Allocate(d.SeriesPointCount);
            a.TestY.Allocate(d.SeriesPointCount, 2);
        }
    }
    // The drag charts have no test points.
    d.TestCount = 0;

    d.TitleLines[1] = plotters::CutCharacters(title, 60);
    d.TitleLines[2].clear();
    d.XAxisTitle = plotters::CutCharacters(xTitle, 60);
    d.YAxisTitles[1] = plotters::CutCharacters(yTitle, 60);
    // The descriptor is shared with other charts, whose header lines would otherwise remain around
    // the one set below.
    for (std::string& line : d.HeaderLines)
        line.clear();
    d.HeaderLines[4] = plotters::CutCharacters(HullMotorLine(q), 120);
    d.CurveTags[1].clear();
    d.CurveTags[2].clear();
    d.LastKey = 'N';
    d.NoFurniture = false;
}

// The quantity of the first radio button that is on (Force when none is).
DragQuantity CheckedQuantity(const platform::Dialog& dialog)
{
    if (dialog.Int(kForce) != 0)
        return DragQuantity::Force;
    if (dialog.Int(kPower) != 0)
        return DragQuantity::Power;
    if (dialog.Int(kDragLift) != 0)
        return DragQuantity::DragLift;
    return DragQuantity::Force;
}

// Rebuilds the chart of quantity q for the payload chosen in the list (the
// last item, "All", gives every payload) and redraws.
void Rebuild(const platform::Dialog& dialog, DragQuantity q)
{
    // List items count from 1 and "All" stands behind the last payload. With 4 payloads, item 5
    // fails the range test, as does 0, and both give the every-payload chart.
    const int k = dialog.Int(kPayloadList);
    // One payload's chart has component curves and the full chart has payload curves, so a curve
    // number kept from one would mean something else in the other.
    charts::ChartDescriptor.CurveSelector = 0;
    const bool one = k >= 1 && k <= DragPayloadCount();
    BuildDragChart(q, one ? kDragOnePayload : kDragEveryPayload, one ? k : 0);
    plotters::PlotSeriesChart();
}

}  // namespace

void ThrustlineDragData(std::int8_t mode, int payload)
{
    BuildDragChart(DragQuantity::Force, mode, payload);
}

void DragPowerData(std::int8_t mode, int payload)
{
    BuildDragChart(DragQuantity::Power, mode, payload);
}

void DragLiftData(std::int8_t mode, int payload)
{
    BuildDragChart(DragQuantity::DragLift, mode, payload);
}

void DragChartCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    // The shared button handler sees each event first; a true result means that nothing is left to
    // do here.
    if (ChartDialogButton(dialog, controlId, "/menu/graph.htm#01", false))
        return;
    switch (controlId) {
    case kForce:
        Rebuild(dialog, DragQuantity::Force);
        return;
    case kPower:
        Rebuild(dialog, DragQuantity::Power);
        return;
    case kDragLift:
        Rebuild(dialog, DragQuantity::DragLift);
        return;
    case kPayloadList:
        // A list event does not say which quantity is shown, so that is read from the radio
        // buttons. The radio cases work the other way round: they know the quantity, and Rebuild
        // reads the payload from the list.
        Rebuild(dialog, CheckedQuantity(dialog));
        return;
    case kPoints:
        // Markers change only the drawing, so the arrays already filled are plotted again without
        // a rebuild.
        core::ShowMarkers = dialog.Int(kPoints) != 0;
        plotters::PlotSeriesChart();
        return;
    default:
        return;
    }
}

void DragChartDialog()
{
    const bool english = core::Language == 2;
    platform::Dialog dialog;
    dialog.Init(english ? kDragChartDialogEn : kDragChartDialogRu);
    // Matches the chart that ShowThrustlineDrag has already built; another button here would
    // disagree with the first drawing.
    dialog.SetInt(kForce, 1);

    // The payload items are the curve names of the every-payload chart.
    FillCurveNameList(dialog, kPayloadList, DragPayloadCount());

    SetEveryPayloadChartDefaults(dialog, kPoints);
    charts::ChartDescriptor.TagIndex = 1;
    // The first drawing uses the caller's arrays as they are. Later ones come from the callback,
    // which is attached only after this.
    plotters::PlotSeriesChart();

    for (int id : {2, kPayloadList, kHelp, kSave, kPoints, kFullScreen, kForce, kPower, kDragLift})
        dialog.SetCallback(id, DragChartCallback);
    dialog.RunModal();
    dialog.Release();
}

void ShowThrustlineDrag(bool /*checked*/)
{
    charts::ChartKind = 2;
    ThrustlineDragData(kDragEveryPayload, 0);
    DragChartDialog();
    // Released only after the dialog has returned, since its redraws still use these arrays.
    charts::ChartCurveArrays.SeriesX.Release();
    charts::ChartCurveArrays.SeriesY.Release();
    charts::ChartCurveArrays.CurveNames.clear();
    if (core::PayloadSeriesMode) {
        charts::ChartCurveArrays.TestX.Release();
        charts::ChartCurveArrays.TestY.Release();
    }
    core::ShowSelection();
}

}  // namespace results
