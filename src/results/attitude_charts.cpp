#include "results/attitude_charts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "charts/boat_view.h"
#include "charts/state.h"
#include "charts/view_dialog.h"
#include "core/help.h"
#include "core/save_image.h"
#include "core/selection.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "plotters/attitude_chart.h"
#include "plotters/plot_common.h"
#include "records/state.h"
#include "results/chart_lists.h"
#include "results/text_box_dialog.h"
#include "solvers/boat_model.h"
#include "solvers/panel_mesh.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace results {

namespace {

constexpr int kTrim = 1451;
constexpr int kShaftKeel = 1452;
constexpr int kWettedArea = 1453;
constexpr int kPayloadList = 1139;
constexpr int kPoints = 1093;   // "Points" on the attitude dialog
constexpr int kFullScreen = 1264;
constexpr int kSave = 1104;
constexpr int kHelp = 1121;

constexpr int kSpeedList = 1332;
constexpr int kSpeedGroup = 1364;
constexpr int kPressureMap = 1093;   // "Pressure map" on the draft dialog
constexpr int kChangeView = 1333;
constexpr int kTextBox = 1528;

// A row past a curve's own points: the plotters skip it.
constexpr float kMissing = -1.0f;

// Payloads that the run's list and the resistance table both hold (the
// tables throw on an index outside them).
int TablePayloadCount()
{
    int n = std::min(solvers::CalcOptions.PayloadCount, static_cast<int>(solvers::PayloadList.size()));
    n = std::min(n, solvers::ResistanceTable.Payloads());
    return std::max(0, n);
}

// The same, also held by the low-speed curves (the attitude chart).
int AttitudePayloadCount()
{
    return std::min(TablePayloadCount(), static_cast<int>(solvers::LowSpeedCurves.size()));
}

// Low-speed points of payload j that every attitude array holds.
int LowSpeedCount(int j)
{
    const solvers::LowSpeedCurve& c = solvers::LowSpeedCurves[static_cast<std::size_t>(j - 1)];
    std::size_t n = static_cast<std::size_t>(std::max(0, c.Count));
    for (const std::vector<float>* v : {&c.Speed, &c.Trim, &c.ShaftAngle, &c.WettedArea})
        n = std::min(n, v->size());
    return static_cast<int>(n);
}

// One point of a payload's attitude curve: low-speed point p (1..low), then
// grid point p - low.  Speed m/s, angles deg, area m2.
struct AttitudePoint {
    float speed = 0, trim = 0, shaftKeel = 0, area = 0;
};

AttitudePoint PointOf(int j, int p, int low)
{
    AttitudePoint a;
    if (p <= low) {
        const solvers::LowSpeedCurve& c = solvers::LowSpeedCurves[static_cast<std::size_t>(j - 1)];
        const auto i = static_cast<std::size_t>(p - 1);
        a.speed = c.Speed[i];
        a.trim = c.Trim[i];
        a.shaftKeel = c.ShaftAngle[i];
        a.area = c.WettedArea[i];
    } else {
        const solvers::PointRecord& r = solvers::ResistanceTable(p - low, j, 1);
        a.speed = r.Speed;
        a.trim = r.Trim;
        a.shaftKeel = r.ShaftAngle;
        a.area = r.WettedArea;
    }
    return a;
}

// Chart speed of a speed in m/s, in the chosen unit.
float ChartSpeed(float metresPerSecond)
{
    return static_cast<float>(metresPerSecond * 3.6 * static_cast<double>(core::CurrentSpeedUnit().factor));
}

// The payload in kg cut to a whole number, without blanks, and the unit.
std::string PayloadName(int j)
{
    const float kg = solvers::PayloadList[static_cast<std::size_t>(j - 1)].Payload;
    return platform::TrimBoth(platform::FormatI(static_cast<long long>(std::trunc(kg)), 6)) +
           (core::Language == 2 ? "kG" : "кГ");
}

// "Hull1 " or "Hull1*" while the hull has unsaved edits.
std::string HullLine()
{
    return platform::TrimRight(records::CurrentHull.Name.Utf8()) + (records::CurrentHull.Edited ? "*" : " ");
}

// "Motor1  x1 ": the name, its edit mark, " x" and the drive count
// left-adjusted in two characters.
std::string MotorLine()
{
    std::string drives = platform::TrimBoth(platform::FormatI(solvers::CalcOptions.DriveCount, 2));
    drives.resize(std::max<std::size_t>(drives.size(), 2), ' ');
    return platform::TrimRight(records::CurrentMotor.Name.Utf8()) + (records::CurrentMotor.Edited ? "*" : " ") +
           " x" + drives;
}

void ReleaseAttitudeArrays(bool withY)
{
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    a.SeriesX.Release();
    if (withY)
        a.SeriesY.Release();
    a.CurveNames.clear();
    if (core::PayloadSeriesMode) {
        a.TestX.Release();
        a.TestY.Release();
    }
}

// The quantity of the first radio button that is on (trim when none is).
int CheckedQuantity(const platform::Dialog& dialog)
{
    if (dialog.Int(kTrim) != 0)
        return 1;
    if (dialog.Int(kShaftKeel) != 0)
        return 2;
    if (dialog.Int(kWettedArea) != 0)
        return 3;
    return 1;
}

// Hull bodies of the boat: the resistance records hold the whole boat.
int HullBodies()
{
    return std::max<int>(records::CurrentHull.HullCount, 1);
}

// Places the hull at the trim and wetted area of record (point, payload,
// prop 1); the record, or null when it lies outside the table or the
// placement fails.
solvers::PointRecord* PlaceForRecord(int payload, int point)
{
    const solvers::PointTable3& table = solvers::ResistanceTable;
    if (table.Empty() || table.Props() < 1 || payload < 1 || payload > table.Payloads() || point < 1 ||
        point > table.SpeedPoints())
        return nullptr;
    solvers::PointRecord& r = solvers::ResistanceTable(point, payload, 1);
    // The placement works on one hull body.
    solvers::SolverState.Trim = r.Trim;
    solvers::SolverState.WettedArea = r.WettedArea / static_cast<float>(HullBodies());
    bool failed = false;
    solvers::PlaceHull(r.Trim, failed);
    return failed ? nullptr : &r;
}

}  // namespace

// ---- Results > Trim ------------------------------------------------------

void WettedAreaData(std::int8_t mode, int payload)
{
    const bool english = core::Language == 2;
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;

    std::string title, yTitle;
    switch (d.SeriesSelector) {
    case 2:
        title = english ? "SHAFT-KEEL ANGLE" : "УГОЛ ВАЛ-КИЛЬ";
        yTitle = english ? "Shaft-keel angle, °" : "Угол вал-киль, °";
        break;
    case 3:
        title = english ? "WETTED AREA" : "СМОЧЕННАЯ ПОВЕРХНОСТЬ";
        yTitle = english ? "Area, m2" : "Площадь, кв.м";
        break;
    default:
        title = english ? "TRIM" : "УГОЛ АТАКИ КОРПУСА";
        yTitle = english ? "Trim, °" : "Угол атаки, °";
        break;
    }
    const std::string xTitle =
        (english ? "Speed, " : "Скорость, ") + platform::TrimRight(core::Tr(core::CurrentSpeedUnit().name));

    a.SeriesY.Release();
    a.SeriesX.Release();
    a.CurveNames.clear();

    const int payloads = AttitudePayloadCount();
    const int grid = ChartGridPointCount();
    auto fill = [&a](int p, int c, const AttitudePoint& pt) {
        a.SeriesX(p, c) = ChartSpeed(pt.speed);
        a.SeriesY(p, c, 1) = pt.trim;
        a.SeriesY(p, c, 2) = pt.shaftKeel;
        a.SeriesY(p, c, 3) = pt.area;
    };

    if (mode == kAttitudeOnePayload) {
        const bool valid = payload >= 1 && payload <= payloads;
        const int low = valid ? LowSpeedCount(payload) : 0;
        d.CurveCount = valid ? 1 : 0;
        d.SeriesPointCount = valid ? low + grid : 0;
        a.CurveNames.assign(2, std::string());
        a.SeriesX.Allocate(d.SeriesPointCount, 1);
        a.SeriesY.Allocate(d.SeriesPointCount, 1, 3);
        for (int p = 1; p <= d.SeriesPointCount; ++p)
            fill(p, 1, PointOf(payload, p, low));
        if (valid)
            a.CurveNames[1] = PayloadName(payload);
        // The plotter takes the porpoising limits of this payload.
        d.CurveSelector = valid ? payload : 0;
    } else {
        int longestLow = 0;
        for (int j = 1; j <= payloads; ++j)
            longestLow = std::max(longestLow, LowSpeedCount(j));
        d.CurveCount = payloads;
        d.SeriesPointCount = payloads > 0 ? grid + longestLow : 0;
        a.CurveNames.assign(static_cast<std::size_t>(payloads) + 1, std::string());
        a.SeriesX.Allocate(d.SeriesPointCount, payloads);
        a.SeriesY.Allocate(d.SeriesPointCount, payloads, 3);
        for (int j = 1; j <= payloads; ++j) {
            const int low = LowSpeedCount(j);
            for (int p = 1; p <= d.SeriesPointCount; ++p) {
                if (p > low + grid) {
                    // A payload with fewer low-speed points than the longest.
                    a.SeriesX(p, j) = kMissing;
                    for (int s = 1; s <= 3; ++s)
                        a.SeriesY(p, j, s) = kMissing;
                    continue;
                }
                fill(p, j, PointOf(j, p, low));
            }
            a.CurveNames[static_cast<std::size_t>(j)] = PayloadName(j);
        }
        if (core::PayloadSeriesMode) {
            a.TestX.Allocate(d.SeriesPointCount);
            a.TestY.Allocate(d.SeriesPointCount, 2);
        }
        d.CurveSelector = 0;
    }
    // The attitude chart has no test points.
    d.TestCount = 0;

    d.TitleLines[1] = plotters::CutCharacters(title, 60);
    // The dashed stretches are drawn on the trim chart only.
    const bool trim = d.SeriesSelector != 2 && d.SeriesSelector != 3;
    d.TitleLines[2] = trim ? std::string(english ? "-.-.- porpoising" : "-.-.- дельфинирование") : std::string();
    d.XAxisTitle = plotters::CutCharacters(xTitle, 60);
    d.YAxisTitles[1] = plotters::CutCharacters(yTitle, 60);
    for (std::string& line : d.HeaderLines)
        line.clear();
    d.HeaderLines[3] = plotters::CutCharacters(HullLine(), 120);
    d.HeaderLines[4] = plotters::CutCharacters(MotorLine(), 120);
    d.CurveTags[1].clear();
    d.CurveTags[2].clear();
    d.NoFurniture = false;
}

void WettedAreaChartCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    if (ChartDialogButton(dialog, controlId, "/menu/graph.htm#08", false))
        return;
    switch (controlId) {
    case kTrim:
    case kShaftKeel:
    case kWettedArea:
    case kPayloadList:
    case kPoints: {
        d.SeriesSelector = CheckedQuantity(dialog);
        const int k = dialog.Int(kPayloadList);
        if (k >= 1 && k <= AttitudePayloadCount()) {
            WettedAreaData(kAttitudeOnePayload, k);
            d.CurveSelector = k;
        } else {
            WettedAreaData(kAttitudeEveryPayload, 0);
            d.CurveSelector = 0;
        }
        core::ShowMarkers = dialog.Int(kPoints) != 0;
        plotters::PlotAttitudeChart();
        return;
    }
    default:
        return;
    }
}

void WettedAreaChartDialog()
{
    const bool english = core::Language == 2;
    platform::Dialog dialog;
    dialog.Init(english ? kAttitudeChartDialogEn : kAttitudeChartDialogRu);

    // The payload items are the curve names of the every-payload chart.
    FillCurveNameList(dialog, kPayloadList, AttitudePayloadCount());

    SetEveryPayloadChartDefaults(dialog, kPoints);
    dialog.SetInt(kTrim, 1);
    plotters::PlotAttitudeChart();

    for (int id : {2, kPayloadList, kTrim, kShaftKeel, kWettedArea, kHelp, kSave, kPoints, kFullScreen})
        dialog.SetCallback(id, WettedAreaChartCallback);
    dialog.RunModal();
    dialog.Release();
}

void ShowTrim(bool /*checked*/)
{
    charts::ChartKind = 3;
    charts::ChartDescriptor.SeriesSelector = 1;
    WettedAreaData(kAttitudeEveryPayload, 0);
    WettedAreaChartDialog();
    ReleaseAttitudeArrays(true);
    core::ShowSelection();
}

// ---- Results > Flow Model -------------------------------------------------

void DraftData(std::int8_t mode, int payload)
{
    const bool english = core::Language == 2;
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;

    a.SeriesX.Release();
    a.CurveNames.clear();

    // The payloads shown: every one, or the one asked for.
    const int payloads = TablePayloadCount();
    int first = 1, last = payloads;
    if (mode == kAttitudeOnePayload) {
        first = payload;
        last = payload >= 1 && payload <= payloads ? payload : payload - 1;
    }
    const int curves = std::max(0, last - first + 1);
    d.CurveCount = curves;
    d.SeriesPointCount = curves > 0 ? ChartGridPointCount() : 0;
    a.CurveNames.assign(static_cast<std::size_t>(curves) + 1, std::string());
    a.SeriesX.Allocate(d.SeriesPointCount, std::max(curves, 1));
    for (int c = 1; c <= curves; ++c) {
        const int j = first + c - 1;
        for (int i = 1; i <= d.SeriesPointCount; ++i)
            a.SeriesX(i, c) = ChartSpeed(solvers::ResistanceTable(i, j, 1).Speed);
        a.CurveNames[static_cast<std::size_t>(c)] = PayloadName(j);
    }
    if (core::PayloadSeriesMode) {
        a.TestX.Allocate(d.SeriesPointCount);
        a.TestY.Allocate(d.SeriesPointCount, 2);
    }
    d.TestCount = 0;

    d.TitleLines[1] = english ? "DRAFT" : "ПОСАДКА КОРПУСА";
    d.TitleLines[2].clear();
    for (std::string& line : d.HeaderLines)
        line.clear();
    d.HeaderLines[1] = plotters::CutCharacters(HullLine(), 120);
    d.HeaderLines[2] = plotters::CutCharacters(platform::TrimRight(records::CurrentMotor.Name.Utf8()), 120);
    d.CurveTags[1].clear();
    d.CurveTags[2].clear();
    d.LastKey = 'N';
    d.NoFurniture = false;
}

bool PlaceDraftHull(int payload, int point)
{
    solvers::PointRecord* r = PlaceForRecord(payload, point);
    if (r == nullptr)
        return false;
    // The placement gives the centre of buoyancy at the record's trim and
    // wetted area.  Its force is the panels' displaced volume, which the
    // planing lift already carries as its hydrostatic share: the record keeps
    // the share the trim search stored, so the drag table reads the same
    // before and after the view.
    if (solvers::CalcOptions.BuoyancyOn)
        r->BuoyancyPoint = {solvers::SolverState.BuoyancyCentreX, 0.0f, solvers::SolverState.BuoyancyCentreZ};
    return true;
}

void DraftViewCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    switch (controlId) {
    case kPayloadList:
    case kSpeedList:
        // The speed item keeps its number when the payload changes: the view
        // shows that grid point of the new payload.
        solvers::SolverState.PayloadIndex = dialog.Int(kPayloadList);
        solvers::SolverState.SpeedIndex = dialog.Int(kSpeedList);
        if (PlaceDraftHull(solvers::SolverState.PayloadIndex, solvers::SolverState.SpeedIndex)) {
            charts::ViewRefresh = true;
            charts::DrawBoatView();
        }
        return;
    case kPressureMap:
        charts::ShowPressureMap = dialog.Int(kPressureMap) != 0;
        // The cells of the present placement are kept between drawings.
        charts::ViewRefresh = charts::PressureCellCount == 0;
        charts::DrawBoatView();
        return;
    case kChangeView:
        charts::ViewDialog();
        return;
    case kTextBox:
        TextBoxDialog();
        charts::DrawBoatView();
        return;
    case kHelp:
        core::HelpTopic = "/menu/graph.htm#00";
        core::ShowHelp();
        return;
    case 2:
        dialog.Exit(2);
        return;
    default:
        return;
    }
}

void DraftViewDialog()
{
    const bool english = core::Language == 2;
    platform::Dialog dialog;
    dialog.Init(english ? kDraftViewDialogEn : kDraftViewDialogRu);

    // Enabled from the placement made before the dialog (by the command, the
    // Drag run or an editor); the dialog's own placements do not change it.
    dialog.SetInt(kPressureMap, charts::ShowPressureMap ? 1 : 0);
    dialog.Enable(kPressureMap, solvers::ImmersedPanelCount > 0);

    const charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    const charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    for (int k = 1; k <= d.CurveCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        dialog.SetText(kPayloadList, i < a.CurveNames.size() ? platform::TrimRight(a.CurveNames[i]) : std::string(),
                       platform::DlgAddString);
    }
    dialog.SetInt(kPayloadList, 1);
    // The speed list always shows the speeds of payload 1.
    for (int i = 1; i <= d.SeriesPointCount && a.SeriesX.Contains(i, 1); ++i)
        dialog.SetText(kSpeedList, platform::TrimBoth(platform::FormatF(a.SeriesX(i, 1), 9, 1)),
                       platform::DlgAddString);
    dialog.SetInt(kSpeedList, 1);
    dialog.SetText(kSpeedGroup, platform::TrimRight(core::Tr(core::CurrentSpeedUnit().name)));

    charts::ChartDescriptor.NoFurniture = false;
    solvers::SolverState.PayloadIndex = 1;
    solvers::SolverState.SpeedIndex = 1;
    // The view's values are those of the first prop's records; its text box
    // needs a prop, which after Calc > Drag alone no chart has chosen yet.
    if (solvers::PropIndex < 1 || solvers::PropIndex > records::PropCount)
        solvers::PropIndex = 1;
    if (!PlaceDraftHull(1, 1)) {
        dialog.Release();
        return;
    }
    charts::ViewObject = 1;
    charts::ViewState.ViewCode = 22;
    charts::ViewRefresh = true;
    charts::DrawBoatView();

    for (int id : {2, kPayloadList, kSpeedList, kHelp, kChangeView, kTextBox, kPressureMap})
        dialog.SetCallback(id, DraftViewCallback);
    dialog.RunModal();
    dialog.Release();
}

void ShowFlowModel(bool /*checked*/)
{
    charts::ChartKind = 1;
    if (core::DragDone) {
        solvers::WaterPlanePolygon();
        if (solvers::CalcOptions.DragModel == solvers::DragModelRuz) {
            // The RUZ run leaves no placement of its own: place the hull for
            // the first record before the dialog reads the immersed panels.
            solvers::SolverState.PayloadIndex = 1;
            solvers::SolverState.SpeedIndex = 1;
            solvers::PointRecord* r = PlaceForRecord(1, 1);
            if (r == nullptr)
                return;
            r->BuoyancyForce = static_cast<float>(HullBodies()) * solvers::SolverState.Buoyancy;
        }
        DraftData(kAttitudeEveryPayload, 0);
        DraftViewDialog();
        ReleaseAttitudeArrays(false);
    } else {
        // The 3-D scheme: hull and drives, no water and no texts.
        records::HullBuffer = records::CurrentHull;
        records::MotorBuffer = records::CurrentMotor;
        solvers::BuildDriveGeometry(records::MotorBuffer.Leg);
        charts::ViewRefresh = true;
        charts::ViewState.ViewCode = 22;
        solvers::SelectedDrive = 0;
        charts::ChartDescriptor.NoFurniture = true;
        charts::ViewObject = 1;
        // The View dialog has no close box, and Escape leaves OkFlag as it
        // was: set it first, so Escape ends the scheme as "Done" does.
        do {
            charts::DrawBoatView();
            core::OkFlag = true;
            charts::ViewDialog();
        } while (!core::OkFlag);
    }
    core::ShowSelection();
}

}  // namespace results
