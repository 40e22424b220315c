/*
 * Turns the working-point table, one row per payload and one column per prop, into curves of rpm,
 * speed or slip and keeps them on screen while a modal dialog changes how they are drawn. A menu
 * routine refuses fewer than two payloads, fills the shared chart descriptor and curve arrays,
 * runs the dialog and then releases the arrays. The callbacks change selectors and display flags
 * and redraw from the arrays already built, so the data must be built before a dialog starts and
 * kept until it ends. Curve, payload and test numbers are 1-based; 0 means none or all.
 */
#include "results/payload_charts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "charts/state.h"
#include "core/bitext.h"
#include "core/help.h"
#include "core/save_image.h"
#include "core/selection.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "core/trim_number.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "plotters/plot_common.h"
#include "plotters/series_chart.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "results/chart_lists.h"
#include "solvers/environment.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace results {

namespace {

// Control numbers of the two dialogs. The radio buttons belong to the payload chart and kCurves to
// the slip chart; the others are used by both.
constexpr int kRpmRadio = 11;
constexpr int kSpeedRadio = 12;
constexpr int kPropList = 1142;
constexpr int kTestList = 1143;
constexpr int kTestGroup = 1144;
constexpr int kPoints = 1093;
constexpr int kSmooth = 1076;
constexpr int kIndexes = 1094;
constexpr int kStdDev = 1095;
constexpr int kCurves = 1096;
constexpr int kFullScreen = 1264;
constexpr int kSave = 1104;
constexpr int kHelp = 1121;

// A payload without a working point.
constexpr float kMissing = -1.0f;

// Deviations above this fraction (10000 %) are no statistics worth a tag.
constexpr float kLargestTaggedSigma = 100.0f;

// RpmAndSpeed fills two series in one build, so the radio buttons need only a redraw; Slip fills
// one series and also needs the pitch of the prop.
enum class PayloadQuantity { RpmAndSpeed, Slip };

// Payloads of the run that every table holds: the working-point table throws
// on an index outside it.
int PayloadCount()
{
    // The smallest of three counts wins: 12 in the options, 10 in the list and 8 in the table give
    // 8. A negative count becomes 0.
    int n = std::min(solvers::CalcOptions.PayloadCount, static_cast<int>(solvers::PayloadList.size()));
    n = std::min(n, solvers::WorkingPointRecord.Payloads());
    return std::max(0, n);
}

// One curve alone: the selected prop's, or the payload series' column.
bool SingleCurve()
{
    return records::SelectedProp != 0 || core::PayloadSeriesMode;
}

// The project prop of curve c (0 when there is none to read).
int PropOfCurve(int c)
{
    // In a payload series with no prop selected this gives 0; the curve then has no name, and its
    // slip stays missing because there is no pitch to reckon with.
    const int prop = SingleCurve() ? records::SelectedProp : c;
    return prop >= 1 && prop <= ChartPropCount() ? prop : 0;
}

// The working-point column of curve c (0 when the table has none): a payload
// series computed one column, for the prop selected when it ran.
int ColumnOfCurve(int c)
{
    // The series mode is tested first. With prop 3 selected, a payload series reads column 1,
    // while name and pitch still come from prop 3; without the series, column 3 is read.
    int column = c;
    if (core::PayloadSeriesMode)
        column = 1;
    else if (records::SelectedProp != 0)
        column = records::SelectedProp;
    return column >= 1 && column <= solvers::WorkingPointRecord.Props() ? column : 0;
}

// The test at a 1-based sample position, or none.
const records::TestRecord* SampleTest(int k)
{
    // The pointer leads into the shared sample and is null outside it. Loops running from 1 to
    // ChartSampleCount() may therefore use it unchecked; a stored test index may not.
    if (k < 1 || k > ChartSampleCount())
        return nullptr;
    return &records::TestSample[static_cast<std::size_t>(k - 1)];
}

// A test's number as the chart labels show it: right-aligned in four.
std::string TestLabel(const records::TestRecord& t)
{
    return platform::FormatI(t.I, 4);
}

// The tag word, a deviation fraction in percent with two decimals, and "%";
// empty when the deviation is too large (the payload chart takes 100 itself,
// the slip chart only below it) or not a number.
std::string DeviationTag(float sigma, bool belowLargest = false)
{
    // The comparisons are negated so that a NaN, which fails every comparison, also ends here. A
    // sigma of 0.0523 passes and is printed as 5.23 percent.
    if (!(sigma <= kLargestTaggedSigma) || (belowLargest && !(sigma < kLargestTaggedSigma)))
        return std::string();
    const std::string number =
        core::TrimmedNumber(platform::FormatF(static_cast<double>(sigma) * 100.0, 7, 2));
    return std::string(core::Tr("СКО: ", "St.Dev.: ")) + number + "%";
}

std::string TrimmedName(const records::Name64& name)
{
    return platform::TrimRight(name.Utf8());
}

// The texts and the curves common to both charts; the slip chart then
// replaces its own.
void BuildPayloadChart(PayloadQuantity q)
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    const float factor = core::CurrentSpeedUnit().factor;
    const bool slip = q == PayloadQuantity::Slip;
    ReleaseChartArrays();

    const int payloads = PayloadCount();
    const int curves = SingleCurve() ? 1 : ChartPropCount();
    const int series = slip ? 1 : 2;
    d.SeriesPointCount = payloads;
    d.CurveCount = curves;
    a.SeriesX.Allocate(payloads, curves);
    a.SeriesY.Allocate(payloads, curves, series);
    // One entry more than there are curves, so that curve c is entry c; entry 0 stays empty.
    a.CurveNames.assign(static_cast<std::size_t>(curves) + 1, std::string());
    for (int c = 1; c <= curves; ++c) {
        const int prop = PropOfCurve(c);
        const int column = ColumnOfCurve(c);
        const records::PropRecord* p =
            prop != 0 ? &records::ProjectProps[static_cast<std::size_t>(prop - 1)] : nullptr;
        if (p != nullptr)
            a.CurveNames[static_cast<std::size_t>(c)] = plotters::CutCharacters(TrimmedName(p->Name), 56);
        for (int i = 1; i <= payloads; ++i) {
            // The payload is stored even when the working point is missing, so each curve has the
            // same number of points and only the Y value marks the gap.
            a.SeriesX(i, c) = solvers::PayloadList[static_cast<std::size_t>(i - 1)].Payload;
            float kmh = kMissing, rpm = kMissing;
            if (column != 0) {
                const solvers::PointRecord& w = solvers::WorkingPointRecord(i, column);
                kmh = w.SpeedKmh;
                rpm = w.Rpm;
            }
            if (!slip) {
                a.SeriesY(i, c, 1) = rpm;
                // A missing speed is scaled like any other: -1 with a factor of 0.5 is stored as
                // -0.5. Such a point is known by its sign, not by being equal to kMissing.
                a.SeriesY(i, c, 2) = kmh * factor;
            } else if (kmh < 0.0f || p == nullptr) {
                a.SeriesY(i, c, 1) = kMissing;
            } else {
                const double pitch = static_cast<double>(p->Pitch) * p->P;
                // PropSlip gives a fraction, so 0.12 becomes 12 percent. The missing cases are
                // sorted out above, which keeps their mark at -1 instead of -100.
                a.SeriesY(i, c, 1) = static_cast<float>(
                    solvers::PropSlip(pitch, kmh, rpm, records::CurrentMotor.GearRatio) * 100.0);
            }
        }
    }

    // Test points of a payload series.
    d.TestCount = 0;
    const int sample = ChartSampleCount();
    const records::TestRecord* picked = nullptr;
    if (core::PayloadSeriesMode) {
        if (!slip) {
            // This clears the shared choice of a test, not just the one for this chart: a slip
            // chart opened afterwards shows the whole sample unless a test is picked again.
            core::SelectedTestIndex = 0;
            d.TestCount = sample;
            a.TestX.Allocate(sample);
            a.TestY.Allocate(sample, 2);
            a.TestLabels.assign(static_cast<std::size_t>(sample) + 1, std::string());
            for (int k = 1; k <= sample; ++k) {
                const records::TestRecord& t = *SampleTest(k);
                a.TestX(k) = t.PL;
                // The columns follow the order of the curve series, rpm first and speed second,
                // with the same unit factor as the curves, so points and curves share a scale.
                a.TestY(k, 1) = t.RPM;
                a.TestY(k, 2) = t.KMH * factor;
                a.TestLabels[static_cast<std::size_t>(k)] = TestLabel(t);
            }
        } else if (core::SelectedTestIndex == 0) {
            // Tests whose measured slip could not be computed (1.0) stay out.
            int filled = 0;
            // Room is made for the whole sample because the number of usable tests is not known
            // yet; TestCount tells later how many entries are filled.
            a.TestX.Allocate(sample);
            a.TestY.Allocate(sample, 1);
            a.TestLabels.assign(static_cast<std::size_t>(sample) + 1, std::string());
            for (int k = 1; k <= sample; ++k) {
                const records::TestRecord& t = *SampleTest(k);
                if (t.Slip == 1.0f)
                    continue;
                // The kept tests are packed without gaps. If the second of four tests is left out,
                // tests 1, 3 and 4 become points 1, 2 and 3, so a point's place is not its place
                // in the sample; the label still carries the test's own number.
                ++filled;
                a.TestX(filled) = t.PL;
                a.TestY(filled, 1) = t.Slip * 100.0f;
                a.TestLabels[static_cast<std::size_t>(filled)] = TestLabel(t);
            }
            d.TestCount = filled;
        } else {
            // The test picked in a Select Test dialog, without its label.
            picked = SampleTest(core::SelectedTestIndex);
            // An index outside the sample leaves picked null and TestCount at 0: the chart then
            // has neither a test point nor a second title line.
            a.TestX.Allocate(1);
            a.TestY.Allocate(1, 1);
            a.TestLabels.assign(2, std::string());
            if (picked != nullptr) {
                a.TestX(1) = picked->PL;
                a.TestY(1, 1) = picked->Slip * 100.0f;
                d.TestCount = 1;
            }
        }
    }

    // Curve tags: the deviations of the series.
    d.CurveTags[1].clear();
    d.CurveTags[2].clear();
    // A deviation needs at least two tests. TestSigma has an order of its own: rpm, which is
    // series 1, takes entry 1, speed, which is series 2, takes entry 0, and slip takes entry 2.
    if (core::PayloadSeriesMode && records::TestSampleCount >= 2) {
        if (!slip) {
            d.CurveTags[1] = DeviationTag(records::TestSigma[1]);
            d.CurveTags[2] = DeviationTag(records::TestSigma[0]);
        } else if (core::SelectedTestIndex == 0) {
            d.CurveTags[1] = DeviationTag(records::TestSigma[2], true);
        }
    }
    // Slip has one series, so its tag is the first. The payload chart does not set the index here.
    if (slip)
        d.TagIndex = 1;

    // Texts.
    const std::string unit = platform::TrimRight(core::Tr(core::CurrentSpeedUnit().name));
    d.TitleLines[1] = slip ? std::string(core::Tr("ОТНОСИТЕЛЬНОЕ СКОЛЬЖЕНИЕ", "SLIP"))
                           : std::string(core::Tr("ГРУЗОВАЯ ХАРАКТЕРИСТИКА", "PAYLOAD CHART"));
    // The descriptor outlives the chart, so the line is cleared before the picked test, if there
    // is one, is named in it, as in "Test # 12".
    d.TitleLines[2].clear();
    if (slip && core::PayloadSeriesMode && core::SelectedTestIndex != 0 && picked != nullptr)
        d.TitleLines[2] = std::string(core::Tr("Замер №", "Test #")) + " " +
                          platform::TrimBoth(platform::FormatI(picked->I, 6));
    d.XAxisTitle = std::string(core::Tr("Полезная загрузка, кг", "Payload, KG"));
    if (slip) {
        d.YAxisTitles[1] = std::string(core::Tr("Скольжение, %", "Slip, %"));
        d.YAxisTitles[2].clear();
    } else {
        d.YAxisTitles[1] = std::string(core::Tr("Макс. обороты, 1/мин", "Max. RPM"));
        d.YAxisTitles[2] = plotters::CutCharacters(std::string(core::Tr("Макс. скорость, ", "Max. speed, ")) + unit, 60);
    }
    // All header lines are emptied first, since lines other than 3 and 4 could still hold the text
    // of an earlier chart.
    for (std::string& line : d.HeaderLines)
        line.clear();
    d.HeaderLines[3] = TrimmedName(records::CurrentHull.Name) + plotters::ModifiedMark(records::CurrentHull.Edited);
    d.HeaderLines[4] = platform::TrimBoth(platform::FormatI(solvers::CalcOptions.DriveCount, 3)) + "x" +
                       TrimmedName(records::CurrentMotor.Name) + plotters::ModifiedMark(records::CurrentMotor.Edited);
    d.NoFurniture = false;
}

// The warning of a chart that needs two payloads or more.
bool SinglePayload()
{
    // No payload at all counts as too few as well. On true the caller must stop before building
    // anything.
    if (PayloadCount() >= 2)
        return false;
    platform::ShowMessageBox(std::string(core::Tr("Невозможно построить график для одной загрузки.",
                                                  "Cannot plot for single payload.")) + " ",
                             std::string(core::Tr(core::kWarningCaption)) + " ", platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
    return true;
}

// The options both dialogs start with.
void StartChartOptions()
{
    // Runs before the first drawing and before the controls are filled, so that picture and check
    // boxes agree. Selector 0 means all curves or all tests. The tag alignment is not reset here
    // and goes on from its last place.
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    d.ShowCurves = true;
    d.ShowIndexes = false;
    core::ShowMarkers = false;
    core::ShowStdDev = false;
    core::SmoothCurves = false;
    d.TestSelector = 0;
    d.CurveSelector = 0;
    d.NoFurniture = false;
    d.SeriesSelector = 1;
}

// The test list of a payload series: the labels, then "All", selected.
void FillTestList(platform::Dialog& dialog)
{
    const charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    const auto& labels = charts::ChartCurveArrays.TestLabels;
    for (int k = 1; k <= d.TestCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        // A test without a label still gets an item, if a blank one, because the item's position
        // is what TestOfItem turns into the test number.
        dialog.SetText(kTestList, i < labels.size() ? platform::TrimBoth(labels[i]) : std::string(),
                       platform::DlgAddString);
    }
    dialog.SetText(kTestList, core::Tr("Все", "All"), platform::DlgAddString);
    // With three tests "All" is item 4; with none it is item 1.
    dialog.SetInt(kTestList, d.TestCount + 1);
}

// Item i of a list of curves (the last is "All").
int CurveOfItem(int item)
{
    // With three curves, item 2 gives curve 2, while item 4, which is "All", gives 0. An item
    // number below 1 also gives 0.
    return item >= 1 && item <= charts::ChartDescriptor.CurveCount ? item : 0;
}

int TestOfItem(int item)
{
    // The result is a position among the chart's test points, not the number printed on the test.
    return item >= 1 && item <= charts::ChartDescriptor.TestCount ? item : 0;
}

void RedrawPayloadChart()
{
    // Any selector other than 2 draws the first series, rpm.
    const int s = charts::ChartDescriptor.SeriesSelector == 2 ? 2 : 1;
    plotters::PlotPayloadChart(static_cast<std::int8_t>(s));
}

void SwitchStdDev(const platform::Dialog& dialog)
{
    // The tag moves each time the box is switched on and stays put when it is switched off.
    // Starting from 0, the first switching on puts it right and the second left.
    core::ShowStdDev = dialog.Int(kStdDev) == 1;
    if (core::ShowStdDev)
        charts::ChartDescriptor.TagAlignment = NextTagAlignment(charts::ChartDescriptor.TagAlignment);
}

}  // namespace

int NextTagAlignment(int alignment)
{
    if (alignment == 0)
        return 1;
    if (alignment == 1)
        return -1;
    // Reached with -1 and with any other value, so an unexpected alignment returns to the centre.
    return 0;
}

void PayloadChartData()
{
    BuildPayloadChart(PayloadQuantity::RpmAndSpeed);
}

void SlipChartData()
{
    BuildPayloadChart(PayloadQuantity::Slip);
}

// A case that ends in break goes on to the redraw at the end. Saving, leaving and unknown controls
// return at once, since they change nothing in the picture.
void PayloadChartCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    switch (controlId) {
    case kRpmRadio:
    case kSpeedRadio:
        // Either button may have sent the call, so the state of the buttons decides and not the
        // control number. If neither is on, the series stays as it was.
        if (dialog.Int(kRpmRadio) == 1)
            d.SeriesSelector = 1;
        else if (dialog.Int(kSpeedRadio) == 1)
            d.SeriesSelector = 2;
        break;
    case kPropList:
        d.CurveSelector = CurveOfItem(dialog.Int(kPropList));
        break;
    case kTestList:
        d.TestSelector = TestOfItem(dialog.Int(kTestList));
        break;
    case kPoints:
        core::ShowMarkers = dialog.Int(kPoints) == 1;
        break;
    case kSmooth:
        core::SmoothCurves = dialog.Int(kSmooth) == 1;
        break;
    case kIndexes:
        d.ShowIndexes = dialog.Int(kIndexes) == 1;
        break;
    case kStdDev:
        SwitchStdDev(dialog);
        break;
    case kFullScreen:
        platform::WinFullScreen(false);
        break;
    case kSave:
        core::SaveImage(false);
        return;
    case kHelp:
        // ShowHelp takes no argument, so the topic has to be set before the call.
        core::HelpTopic = "/menu/graph.htm#03";
        core::ShowHelp();
        break;
    case 2:
        dialog.Exit(2);
        return;
    default:
        return;
    }
    RedrawPayloadChart();
}

void PayloadChartDialog()
{
    const charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    StartChartOptions();
    // The first drawing comes before RunModal, which does not return until the dialog ends; later
    // drawings come from the callback.
    RedrawPayloadChart();

    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kPayloadChartDialogEn : kPayloadChartDialogRu);
    dialog.SetInt(kRpmRadio, 1);
    // One curve needs no "All" item. The list can be used in a payload series but is greyed when a
    // selected prop alone has reduced the chart to one curve.
    if (core::PayloadSeriesMode || records::SelectedProp != 0) {
        dialog.SetText(kPropList, ChartCurveName(1), platform::DlgAddString);
        dialog.SetInt(kPropList, 1);
        dialog.Enable(kPropList, core::PayloadSeriesMode);
    } else {
        for (int c = 1; c <= d.CurveCount; ++c)
            dialog.SetText(kPropList, ChartCurveName(c), platform::DlgAddString);
        dialog.SetText(kPropList, core::Tr("Все", "All"), platform::DlgAddString);
        // The last item is chosen to match the curve selector of 0 set at the start.
        dialog.SetInt(kPropList, d.CurveCount + 1);
        dialog.Enable(kPropList, d.CurveCount >= 2);
    }
    dialog.SetInt(kPoints, core::ShowMarkers ? 1 : 0);
    dialog.SetInt(kSmooth, core::SmoothCurves ? 1 : 0);
    if (core::PayloadSeriesMode) {
        FillTestList(dialog);
        dialog.SetInt(kIndexes, d.ShowIndexes ? 1 : 0);
        dialog.SetInt(kStdDev, core::ShowStdDev ? 1 : 0);
    } else {
        for (int id : {kTestList, kTestGroup, kIndexes, kStdDev})
            dialog.Enable(id, false);
    }
    // The callbacks are bound after the controls have their first values, so filling the dialog
    // cannot run them and redraw the chart.
    for (int id : {2, kRpmRadio, kSpeedRadio, kPropList, kTestList, kPoints, kSmooth, kIndexes, kStdDev, kFullScreen,
                   kSave, kHelp})
        dialog.SetCallback(id, PayloadChartCallback);
    dialog.RunModal();
    dialog.Release();
}

void SlipChartCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    // The controls bound below but without a case here (2, full screen, save and help) are left to
    // the shared routine; when it returns true, this callback ends without its own redraw.
    if (ChartDialogButton(dialog, controlId, "/menu/graph.htm#04", false))
        return;
    switch (controlId) {
    case kPropList:
        // A payload series has a single curve, so there is nothing to choose and the selector
        // stays 0.
        if (core::PayloadSeriesMode)
            return;
        d.CurveSelector = CurveOfItem(dialog.Int(kPropList));
        break;
    case kTestList:
        d.TestSelector = TestOfItem(dialog.Int(kTestList));
        break;
    case kCurves:
        d.ShowCurves = dialog.Int(kCurves) == 1;
        // Switching the curves on again makes the "Points" box usable but does not bring the
        // markers back; the user has to tick it anew.
        if (!d.ShowCurves) {
            // Markers belong to the curves.
            core::ShowMarkers = false;
            dialog.SetInt(kPoints, 0);
        }
        dialog.Enable(kPoints, d.ShowCurves);
        break;
    case kPoints:
        core::ShowMarkers = dialog.Int(kPoints) == 1;
        break;
    case kSmooth:
        core::SmoothCurves = dialog.Int(kSmooth) == 1;
        break;
    case kIndexes:
        d.ShowIndexes = dialog.Int(kIndexes) == 1;
        break;
    case kStdDev:
        SwitchStdDev(dialog);
        break;
    default:
        return;
    }
    plotters::PlotSeriesChart();
}

void SlipChartDialog()
{
    const charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    StartChartOptions();
    plotters::PlotSeriesChart();

    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kSlipChartDialogEn : kSlipChartDialogRu);
    if (core::PayloadSeriesMode) {
        dialog.SetText(kPropList, ChartCurveName(1), platform::DlgAddString);
        dialog.SetInt(kPropList, 1);
    } else {
        // Unlike the payload dialog, this one offers "All" even for a single curve: the list then
        // has two items, and item 2 is chosen.
        for (int c = 1; c <= d.CurveCount; ++c)
            dialog.SetText(kPropList, ChartCurveName(c), platform::DlgAddString);
        dialog.SetText(kPropList, core::Tr("Все", "All"), platform::DlgAddString);
        dialog.SetInt(kPropList, d.CurveCount + 1);
    }
    dialog.SetInt(kCurves, d.ShowCurves ? 1 : 0);
    dialog.SetInt(kPoints, core::ShowMarkers ? 1 : 0);
    dialog.Enable(kPoints, d.ShowCurves);
    dialog.SetInt(kSmooth, core::SmoothCurves ? 1 : 0);
    if (core::PayloadSeriesMode) {
        FillTestList(dialog);
        dialog.SetInt(kIndexes, d.ShowIndexes ? 1 : 0);
        dialog.SetInt(kStdDev, core::ShowStdDev ? 1 : 0);
        // For a picked test the chart holds at most one point, without a label, so choosing among
        // tests or showing their numbers would have no effect.
        if (core::SelectedTestIndex != 0) {
            dialog.Enable(kTestList, false);
            dialog.Enable(kIndexes, false);
        }
    } else {
        for (int id : {kTestList, kTestGroup, kIndexes, kStdDev})
            dialog.Enable(id, false);
    }
    for (int id : {2, kPropList, kTestList, kCurves, kPoints, kSmooth, kIndexes, kStdDev, kFullScreen, kSave, kHelp})
        dialog.SetCallback(id, SlipChartCallback);
    dialog.RunModal();
    dialog.Release();
}

void ShowPayloadChart(bool /*checked*/)
{
    // The kind is set before the payloads are counted, so it changes even when the warning ends
    // the routine.
    charts::ChartKind = 10;
    if (SinglePayload())
        return;
    PayloadChartData();
    PayloadChartDialog();
    // The arrays may go only now, because every redraw during the dialog reads them.
    ReleaseChartArrays();
    core::ShowSelection();
}

void ShowSlipChart(bool /*checked*/)
{
    charts::ChartKind = 11;
    if (SinglePayload())
        return;
    // The builder reads SelectedTestIndex without clearing it, so a test picked earlier decides
    // here between one point and the whole sample.
    SlipChartData();
    SlipChartDialog();
    ReleaseChartArrays();
    core::ShowSelection();
}

}  // namespace results
