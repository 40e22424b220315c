/*
 * Turns the bins and counts left in the histogram state into a step chart for speed or rpm.
 * DrawHistogram makes two curve points of each bin, takes the header and curve legend from
 * HistogramLegendFor, and passes everything to the series plotter through the shared chart
 * descriptor and curve arrays. The legend builders read the data selection, hull, motor and
 * selected prop as they stand at the call, so these must still be the ones the sample was chosen
 * with. The bins and TestSigma have to be computed before the drawing and kept until it returns.
 */
#include "seatrials/histogram_chart.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "charts/state.h"
#include "core/bitext.h"
#include "core/menus.h"
#include "core/state.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "plotters/series_chart.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "seatrials/state.h"

namespace seatrials {

namespace {

// The rows of kQuantities are indexed by quantity - 1, so their order is tied to the quantity
// numbers.
struct QuantityTexts {
    int window;
    core::BiText name;
    core::BiText xAxis;
};
// Quantities 1 speed and 2 rpm.
const QuantityTexts kQuantities[2] = {
    {kSpeedHistogramWindow, {"Скорость", "Speed"}, {"Замер/Расчёт", "Test/Calc"}},
    {kRpmHistogramWindow, {"Обороты", "RPM"}, {"Замер/Расчёт", "Test/Calc"}},
};

constexpr core::BiText kTitle{"ГИСТОГРАММА", "HISTOGRAM"};
constexpr core::BiText kYAxis{"Отн. число замеров, %", "Relative tests number, %"};

// Prop materials 0..2 and exhaust kinds 0..1 as the legend names them.
const core::BiText kMaterials[3] = {{"алюм.;", "alum.;"}, {"сталь;", "steel;"}, {"пласт.;", "plast.;"}};
const core::BiText kExhausts[2] = {{"с выхл.;", "thru hub ex.;"}, {"без выхл.;", "non-thru hub ex.;"}};

std::string Text(const core::BiText& text)
{
    return std::string(core::Tr(text));
}

// A number written in a fixed field, then its leading blanks removed.
std::string LeftAdjusted(const std::string& field)
{
    const std::size_t first = field.find_first_not_of(' ');
    // A field of blanks alone gives an empty string.
    return first == std::string::npos ? std::string() : field.substr(first);
}

// SelectedProp is 1-based. An index outside PropCount or the vector gives null, and the pointer
// stays good only while ProjectProps is not resized.
const records::PropRecord* SelectedProjectProp()
{
    const int i = records::SelectedProp;
    if (i < 1 || i > records::PropCount || static_cast<std::size_t>(i) > records::ProjectProps.size())
        return nullptr;
    return &records::ProjectProps[static_cast<std::size_t>(i - 1)];
}

// The sample tests with a calculation: the share of each bin is counted
// against them.
int TestsWithCalculation()
{
    const int n = std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size()));
    int count = 0;
    for (int k = 0; k < n; ++k) {
        const records::TestRecord& t = records::TestSample[static_cast<std::size_t>(k)];
        // Zero passes and Good is not asked, unlike the choice of ratios for the bins; this count
        // can therefore exceed the tests in the bins, and the shares need not add up to 100 %.
        if (!t.CalcError && !t.CalcFailed && t.CalcRPM >= 0 && t.CalcKMH >= 0)
            ++count;
    }
    return count;
}

// The flags are tried from the narrowest choice to the widest and the first one set decides; the
// last text stands when none is set. An asterisk marks an edited hull.
std::string HullLine()
{
    const records::DataSelectionSettings& s = records::DataSelection;
    std::string line = Text({"Корпус- ", "Hull- "});
    if (s.CurrentHullOnly)
        return line + records::CurrentHull.Name.Utf8() + (records::CurrentHull.Edited ? "*" : "") + ";";
    if (s.RigidOnly)
        return line + Text({" жёсткие;", " rigid;"});
    if (s.InflatableOnly)
        return line + Text({" надувные;", " inflatable;"});
    if (s.AnyHull)
        return line + Text({" любой;", " any;"});
    return line + Text({" любой без аэродин. разгрузки;", " any w-out aerodyn. unloading;"});
}

std::string MotorLine()
{
    const records::DataSelectionSettings& s = records::DataSelection;
    std::string line = Text({"Мотор-", "Motor-"});
    if (s.CurrentMotorOnly)
        return line + records::CurrentMotor.Name.Utf8() + (records::CurrentMotor.Edited ? "*" : "") + ";";
    if (s.AnyMotor)
        return line + Text({" любой;", " any;"});
    // With neither flag set the label stands alone.
    return line;
}

// The features that must agree, of the selected prop.
std::string FeaturePieces(const records::PropRecord& prop)
{
    const records::DataSelectionSettings& s = records::DataSelection;
    std::string pieces;
    // A prop that is not surface piercing adds no piece, even though the feature must agree.
    if (s.SameSurfacePiercing && prop.SurfacePiercing)
        pieces += "surface;";
    // The range check keeps the index inside kMaterials; an unknown material is left out of the
    // line.
    if (s.SameMaterial && prop.Material >= 0 && prop.Material <= 2)
        pieces += Text(kMaterials[prop.Material]);
    if (s.SameExhaust && prop.Exhaust >= 0 && prop.Exhaust <= 1)
        pieces += Text(kExhausts[prop.Exhaust]);
    if (s.SameBlades)
        pieces += "Z=" + LeftAdjusted(platform::FormatI(prop.Blades, 2)) + ";";
    return pieces;
}

// The group text is held in code page 1251 and converted, since the legend is built in UTF-8. A
// series without a group gives "N/A".
std::string PitchGroupText(std::int32_t series)
{
    for (const records::PitchGroup& g : records::PitchGroupTable)
        if (g.Number == series)
            return platform::Cp1251ToUtf8(g.Text.Trimmed());
    return "N/A";
}

std::string PropLine()
{
    const records::DataSelectionSettings& s = records::DataSelection;
    std::string line = Text({"Винт-", "Prop-"});
    const records::PropRecord* prop = SelectedProjectProp();
    // AnyProp counts only when no narrower prop choice is set beside it.
    if (s.AnyProp && !s.ProjectPropsOnly && !s.SizeAndStructure && !s.StructureOnly)
        return line + Text({" любой;", " any;"});
    // The choices below name or describe the selected prop; without one the label stands alone.
    if (prop == nullptr)
        return line;
    if (s.ProjectPropsOnly)
        return line + prop->Name.Utf8() + (prop->Edited ? "*" : "");
    if (s.SizeAndStructure) {
        // Millimetres as F8.0: the decimal point stays ("250.mm;").
        return line + FeaturePieces(*prop) + "D=" +
               LeftAdjusted(platform::FormatF(static_cast<double>(prop->Diameter) * 1000.0, 8, 0)) + "mm;" + "H=" +
               LeftAdjusted(platform::FormatF(static_cast<double>(prop->Pitch) * 1000.0, 8, 0)) + "mm;";
    }
    if (s.StructureOnly)
        return line + FeaturePieces(*prop) + (s.SameSeries ? PitchGroupText(prop->Series) : std::string());
    return line + Text({" любой;", " any;"});
}

std::string TestLine()
{
    const records::DataSelectionSettings& s = records::DataSelection;
    std::string line = Text({"Замер-", "Test-"});
    if (s.AnyTest)
        return line + Text({" любой", " any"});
    if (s.SpeedAndRpm)
        return line + Text({" км/ч и 1/мин", " kph & rpm"});
    if (s.RpmOnly)
        return line + Text({" 1/мин", " rpm"});
    if (s.PositiveSlipOnly)
        return line + " S>0";
    return line;
}

// The chart panes are laid out over the main window's drawing extent; a
// window of its own opens at the frame's default size, which may be smaller,
// and would then cut the lower panes (the legend) and the right-hand ones.
void FitCanvasToPage(int unit)
{
    // Without a drawing extent there is no page to fit, and the window keeps its size.
    if (core::DrawingExtent.x <= 0 || core::DrawingExtent.y <= 0)
        return;
    // The extent is taken as the highest coordinate counted from 0: 799 gives 800 pixels.
    const int width = core::DrawingExtent.x + 1;
    const int height = core::DrawingExtent.y + 1;
    platform::WindowConfig config;
    // A window that already has the size is not configured again.
    if (!platform::GetWindowConfig(unit, config) || (config.pixelWidth == width && config.pixelHeight == height))
        return;
    config.pixelWidth = width;
    config.pixelHeight = height;
    config.title = platform::GetWindowTitle(unit);
    platform::SetWindowConfig(unit, config);
}

}  // namespace

HistogramLegend HistogramLegendFor(std::int8_t quantity, int tests, double expectedValue)
{
    HistogramLegend legend;
    legend.Lines[1] = HullLine();
    legend.Lines[2] = MotorLine();
    legend.Lines[3] = PropLine();
    legend.Lines[4] = TestLine();

    // Quantities 1 to 3 have a slot in TestSigma; for any other number the index would fall
    // outside, so the "no sigma" mark is used.
    const float sigma = quantity >= 1 && quantity <= 3 ? records::TestSigma[static_cast<std::size_t>(quantity - 1)]
                                                       : records::kNoTestSigma;
    std::string deviation = "N/A";
    // The ratio becomes a whole percentage: 0.034 gives 3.4, rounded to "3%". The exact comparison
    // above works because the mark is assigned, not calculated.
    if (sigma != records::kNoTestSigma)
        deviation = LeftAdjusted(platform::FormatI(std::lround(100.0 * static_cast<double>(sigma)), 3)) + "%";
    legend.Curve = Text({"Число замеров: ", "Tests number: "}) + LeftAdjusted(platform::FormatI(tests, 5)) + "; " +
                   Text({"СКО: ", "St.Dv.: "}) + deviation + "; " + Text({"MO: ", "Expected value: "}) +
                   LeftAdjusted(platform::FormatI(std::lround(100.0 * expectedValue), 3)) + "%";
    return legend;
}

bool DrawHistogram(std::int8_t quantity)
{
    if (quantity != 1 && quantity != 2)
        return false;
    const QuantityTexts& texts = kQuantities[quantity - 1];
    const int tests = TestsWithCalculation();
    // This also keeps the division by tests below from meeting zero, and returns before any flag
    // or chart state is touched.
    if (tests == 0)
        return false;

    // RunFlag is false once the drawing ends, even if the caller had set it before.
    core::RunFlag = true;
    charts::ChartDescriptorRecord& d = charts::ChartDescriptor;
    charts::ChartCurveArraysRecord& a = charts::ChartCurveArrays;
    // However the drawing ends (a refused allocation too): the curve arrays
    // go, and the flags of the drawing come back.
    struct EndOfDrawing {
        charts::ChartCurveArraysRecord& a;
        bool plotting = false;  // the series mode set for the plotter
        ~EndOfDrawing()
        {
            a.SeriesX.Release();
            a.SeriesY.Release();
            a.TestX.Release();
            a.TestY.Release();
            a.TestLabels.clear();
            if (plotting) core::PayloadSeriesMode = false;
            core::RunFlag = false;
        }
    } end{a};
    core::UpdateMenus();
    // The smallest of the stated count and the two vector sizes, so that no index below runs past
    // either vector.
    const int bins = std::max(0, std::min({HistogramBinCount, static_cast<int>(HistogramBins.size()),
                                           static_cast<int>(HistogramCounts.size())}));
    d.CurveCount = 1;
    d.SeriesPointCount = 2 * bins;
    a.SeriesX.Release();
    a.SeriesY.Release();
    // Curve names are used from index 1; entry 0 stays empty.
    a.CurveNames.assign(2, std::string());

    bool drawn = false;
    long long counted = 0;
    for (int k = 0; k < bins; ++k)
        counted += HistogramCounts[static_cast<std::size_t>(k)];
    // Ratios are positive, so a minimum of exactly 0 means that none was found. Ratios lying
    // closer together than one bin width give no bins, and then nothing is drawn either.
    if (HistogramMin != 0.0f && counted > 0) {
        // Each bin is a step: its lower and its upper edge at its share, %.
        a.SeriesX.Allocate(2 * bins, 1);
        a.SeriesY.Allocate(2 * bins, 1, 1);
        double weighted = 0.0, heights = 0.0;
        for (int k = 1; k <= bins; ++k) {
            const HistogramBin& bin = HistogramBins[static_cast<std::size_t>(k - 1)];
            // 12 tests of 48 give a share of 25 %.
            const double share = 100.0 * HistogramCounts[static_cast<std::size_t>(k - 1)] / tests;
            // Bin k fills points 2k - 1 and 2k: bin 3 fills 5 and 6. The next bin starts at the
            // same edge with its own height, which makes the vertical step.
            a.SeriesX(2 * k - 1, 1) = bin.Lower;
            a.SeriesX(2 * k, 1) = bin.Upper;
            a.SeriesY(2 * k - 1, 1, 1) = static_cast<float>(share);
            a.SeriesY(2 * k, 1, 1) = static_cast<float>(share);
            // Lower plus upper edge is twice the bin's centre, and heights doubles the share to
            // match, so the quotient is the mean centre weighted by share. Bins 0.95-1.05 at 30 %
            // and 1.05-1.15 at 10 % give (60 + 22) / 80 = 1.025. It comes from the bins, so it can
            // differ slightly from the mean of the ratios themselves.
            weighted += (static_cast<double>(bin.Lower) + bin.Upper) * share;
            heights += 2.0 * share;
        }
        const double expected = heights > 0.0 ? weighted / heights : 0.0;

        const HistogramLegend legend = HistogramLegendFor(quantity, tests, expected);
        d.TitleLines[1] = Text(kTitle);
        d.TitleLines[2] = Text(texts.name);
        d.XAxisTitle = Text(texts.xAxis);
        d.YAxisTitles[1] = Text(kYAxis);
        // The descriptor is shared between charts, so a second axis title left by another one must
        // be cleared.
        d.YAxisTitles[2].clear();
        for (int line = 1; line <= 4; ++line)
            d.HeaderLines[static_cast<std::size_t>(line)] = legend.Lines[line];
        a.CurveNames[1] = legend.Curve;

        // These three settings stay off after the drawing; the cleanup does not bring them back.
        // Smoothing would round the corners of the steps.
        core::ShowStdDev = false;
        core::SmoothCurves = false;
        core::ShowMarkers = false;
        d.ShowCurves = true;
        d.SeriesSelector = 1;
        d.CurveSelector = 0;
        d.NoFurniture = false;
        d.TestCount = 0;

        // A window still open from an earlier run is drawn into again.
        if (!platform::ChildWindowExists(texts.window))
            platform::OpenChildWindow(texts.window, Text(kTitle) + "-" + Text(texts.name));
        // The canvas gets its size before the plotter draws, as the panes are laid out for the
        // full page.
        FitCanvasToPage(texts.window);
        platform::SetActiveWindow(texts.window);
        platform::SetFocusWindow(texts.window);

        // Set before the mode itself, so that an exception from the plotter still switches the
        // mode off.
        end.plotting = true;
        core::PayloadSeriesMode = true;
        plotters::PlotSeriesChart();
        drawn = true;
    }
    return drawn;
}

}  // namespace seatrials
