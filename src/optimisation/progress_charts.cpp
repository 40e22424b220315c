/*
 * Keeps the progress record of the three optimisation runs and draws it in the main window: a
 * column of labels, the current values, the curve of best criteria and, for the correction, a
 * status line per sample test. One set of drawing routines serves them all; a ProgressPage
 * constant holds what differs and DataOf picks the global sets to read and write. Drawing the page
 * empties the progress series, so it belongs before a run's first evaluation. From then on
 * RecordProgress stores the start point, adds a point at each new best and asks for the drawings.
 * These go through Draw, which paints on the user-interface thread and pauses on the calling one.
 */
#include "optimisation/progress_charts.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "charts/colors.h"
#include "charts/state.h"
#include "core/bitext.h"
#include "core/fonts.h"
#include "core/state.h"
#include "optimisation/state.h"
#include "platform/clock.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "records/state.h"

namespace optimisation {

// When set, it replaces the platform clock in ClockSeconds, so elapsed times can be driven from
// outside. It must return seconds.
std::function<double()> ProgressClock;
// Length of one pause; zero or less makes the wait end at once. An evaluation that draws both the
// curve and the values pauses twice, about 6 seconds at this setting.
int MountingProgressPauseMs = 3000;

namespace {

constexpr platform::Rgb kYellow = platform::PackRgb(255, 255, 0);
constexpr platform::Rgb kLightGrey = platform::PackRgb(192, 192, 192);
constexpr platform::Rgb kWhite = platform::PackRgb(255, 255, 255);
constexpr platform::Rgb kBlack = platform::PackRgb(0, 0, 0);
constexpr platform::Rgb kRed = platform::PackRgb(255, 0, 0);

constexpr int kGridElement = 7;
constexpr int kGraphLineElement = 8;
// Longest panel text, in characters. A six-letter parameter name with "=12.34560" makes 15
// characters and so loses its last digit.
constexpr std::size_t kPanelWidth = 14;

// How the three progress pages differ.
struct ProgressPage {
    SearchKind kind;
    core::BiText title;
    core::BiText caption;
    // True puts the caption down first, so that frame and curve are drawn over it; false writes it
    // on top of them.
    bool captionBeforeCurve;
    bool propNameLine;        // second title line: the prop being corrected
    int panelEntries;         // 9, or 8 without "Ntest"
    bool exponentCriteria;    // "Crit." and "Best" as E10.4, else F9.5
    bool pauses;              // a pause after each drawing
};

const ProgressPage kCorrectionPage = {SearchKind::Correction,
                                      {"КОРРЕКЦИЯ ВИНТА", "PROP CORRECTION"},
                                      {"TARGET FUNCTION", "TARGET FUNCTION"},
                                      false,
                                      true,
                                      9,
                                      false,
                                      false};
const ProgressPage kMountingPage = {SearchKind::Mounting,
                                    {"ОПТИМИЗАЦИЯ МОНТАЖА", "MOUNTING OPTIMIZATION"},
                                    {"ЦЕЛЕВАЯ ФУНКЦИЯ", "TARGET FUNCTION"},
                                    true,
                                    false,
                                    9,
                                    true,
                                    true};
const ProgressPage kPropSizePage = {SearchKind::PropSize,
                                    {"ОПТИМИЗАЦИЯ РАЗМЕРОВ ВИНТА", "PROP SIZE OPTIMIZATION"},
                                    {"ЦЕЛЕВАЯ ФУНКЦИЯ", "TARGET FUNCTION"},
                                    true,
                                    false,
                                    8,
                                    true,
                                    false};

// The order must match the order in which DrawValues collects its figures, because labels and
// values are paired by row number alone.
const char* const kLabels[9] = {"Iter.", "Moves", "Appr.", "Incr.", "Var.", "Crit.", "Best", "Ntest", "Minutes"};
const char* const kPropSizeLabels[8] = {"Iter.", "Moves", "Appr.", "Incr.", "Var.", "Crit.", "Best", "Minutes"};

// The figures one page reads.
struct PageData {
    // The members are references to global sets, so a function that takes a const PageData& can
    // still change the data behind it, as DrawPage does when it clears the series.
    ProgressChartSet& chart;
    ProgressDataSet& progress;
    SearchSettingsSet& settings;
    SearchStateSet& state;
    std::vector<OptParam>& table;
};

// Correction and prop size share Progress, SearchSettings and SearchState and differ only in chart
// and table; mounting has a full set of its own. Drawing the page of one of the first two
// therefore also empties the series of the other.
PageData DataOf(SearchKind kind)
{
    switch (kind) {
    case SearchKind::Mounting:
        return {MountingProgressChart, MountingProgress, MountingSearchSettings, MountingSearchState, MountingTable};
    case SearchKind::PropSize:
        return {PropSizeProgressChart, Progress, SearchSettings, SearchState, PropSizeTable};
    case SearchKind::Correction:
        // Leaves the switch for the return below it, which also gives any unlisted kind a result.
        break;
    }
    return {CorrectionProgressChart, Progress, SearchSettings, SearchState, CorrectionTable};
}

struct Box {
    int x1, y1, x2, y2;
    int Height() const { return y2 - y1; }
    int Width() const { return x2 - x1; }
};

// The boxes of the page, in pixels of the main window's drawing area.
int PageWidth() { return core::DrawingExtent.x; }
int PageHeight() { return core::DrawingExtent.y; }
// The boxes multiply before they divide, since 3 / 100 in integers would be 0. For a drawing area
// of 1200 by 900 the title box runs from (12, 27) to (400, 90).
Box TitleBox() { return {PageWidth() / 100, 3 * PageHeight() / 100, PageWidth() / 3, PageHeight() / 10}; }
Box LabelBox() { return {PageWidth() / 100, PageHeight() / 10, PageWidth() / 8, PageHeight() / 3}; }
// Starts where the label box ends and has the same top and bottom, so a label and its value with
// the same row number stand at the same height.
Box ValueBox() { return {PageWidth() / 8, PageHeight() / 10, PageWidth() / 4, PageHeight() / 3}; }
Box CurveBox() { return {PageWidth() / 3, PageHeight() / 10, 9 * PageWidth() / 10, PageHeight() / 2}; }
Box StatusBox()
{
    return {5 * PageWidth() / 100, 5 * PageHeight() / 100, 95 * PageWidth() / 100, 95 * PageHeight() / 100};
}

// Makes the box the viewport, lays the given coordinates over it and keeps the size of one pixel
// in those units in PaneUnitScale. Callers need that scale to turn font heights and text widths
// into coordinates, so it holds only until the next UseBox.
void UseBox(const Box& box, double wx1, double wy1, double wx2, double wy2)
{
    platform::SetViewport(box.x1, box.y1, box.x2, box.y2);
    platform::SetWindowCoordinates(wx1, wy1, wx2, wy2);
    // A very small window can give a box of zero width or height; the lower limit of 1 keeps the
    // divisions below defined.
    const int w = std::max(1, box.Width());
    const int h = std::max(1, box.Height());
    charts::PaneUnitScale.x = static_cast<float>((wx2 - wx1) / w);
    charts::PaneUnitScale.y = static_cast<float>((wy2 - wy1) / h);
}

// Selects the font for the texts that follow and returns its height in pixels, from which callers
// work out their line pitch.
int SelectFont(std::int8_t step)
{
    std::int16_t height = 0;
    std::int16_t width = 0;
    core::SetTextOutputFont(step, height, width);
    return height;
}

void TextAt(double x, double y, const std::string& text)
{
    platform::MoveToW(x, y);
    platform::OutText(platform::TrimRight(text));
}

// Strips the leading blanks of a fixed-width number, so "  1.50000" becomes "1.50000"; a field of
// blanks only gives an empty string.
std::string LeftAdjusted(const std::string& field)
{
    const std::size_t first = field.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : field.substr(first);
}

std::string Cut(const std::string& text)
{
    // Characters, not bytes: a Russian letter is never split.
    return platform::FirstCharacters(text, kPanelWidth);
}

// The mounting page stays a moment after each drawing; Stop ends the wait.
void PauseAfterDrawing(const ProgressPage& page)
{
    if (!page.pauses)
        return;
    // The steady clock keeps the wait independent of changes to the system time. Sleeping in 20 ms
    // slices lets the loop see a cleared RunFlag soon after a stop instead of sitting out the
    // whole pause.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(MountingProgressPauseMs);
    while (core::RunFlag && std::chrono::steady_clock::now() < end)
        platform::SleepMs(20);
}

void DrawPage(const ProgressPage& page, const PageData& data)
{
    // An empty series is what tells RecordProgress that its next call is the first of a run and
    // must store the start time.
    data.progress.ProgressSeries.clear();
    data.progress.ProgressCount = 0;

    platform::InitializeFonts();
    // Runs over nine entries even for the eight-row page, so the last entry is blanked and not
    // left over from before.
    for (int i = 0; i < 9; ++i)
        data.chart.ProgressPanel[static_cast<std::size_t>(i)] =
            i < page.panelEntries ? (page.panelEntries == 8 ? kPropSizeLabels[i] : kLabels[i]) : "";

    platform::SetActiveWindow(core::MainUnit);
    platform::SetFocusWindow(core::MainUnit);
    platform::ResetViewport();
    platform::SetBackgroundColour(kBlack);
    platform::ClearWindow();

    UseBox(TitleBox(), 0.0, 0.0, 100.0, 20.0);
    SelectFont(8);
    platform::SetDrawingColour(kYellow);
    TextAt(1.0, 15.0, std::string(core::Tr(page.title)));
    // This font stays selected for the prop name and for the labels further down, and its height
    // sets the label pitch.
    const int fontHeight = SelectFont(7);
    if (page.propNameLine && core::CorrectionMode) {
        // The selected prop is numbered from 1. It is checked against both the count and the real
        // size of the list, and a number outside them leaves the name line out.
        const int i = records::SelectedProp;
        if (i >= 1 && i <= records::PropCount && static_cast<std::size_t>(i) <= records::ProjectProps.size())
            TextAt(1.0, 7.0, records::ProjectProps[static_cast<std::size_t>(i - 1)].Name.Utf8());
    }

    const Box labels = LabelBox();
    UseBox(labels, -50.0, -50.0, 50.0, 50.0);
    charts::PaneUnitScale.y = 100.0f / static_cast<float>(std::max(1, labels.Height()));
    platform::SetDrawingColour(kLightGrey);
    // Font height turned into window units: in a box 210 pixels high a pixel is 100 / 210 = 0.476
    // units, so a 14 pixel font gives a pitch of 6.67 and nine rows take 60 of the 100 units.
    const double pitch = fontHeight * static_cast<double>(charts::PaneUnitScale.y);
    for (int i = 0; i < page.panelEntries; ++i)
        TextAt(-48.0, 49.0 - i * pitch, data.chart.ProgressPanel[static_cast<std::size_t>(i)]);
}

// A rejected trial (no working point, a law no prop has) has no criterion to
// write: its stand-in value would fill the field with stars.
constexpr core::BiText kNoCriterionText{"нет", "none"};

std::string CriterionText(const ProgressPage& page, float value)
{
    // Written as a negated "less than" so that a NaN also counts as having no criterion.
    if (!(value < kNoCriterion))
        return std::string(core::Tr(kNoCriterionText));
    return page.exponentCriteria ? platform::FormatE(value, 10, 4) : platform::FormatF(value, 9, 5);
}

// Collects the figures in label order, cuts them to the panel width and writes them over the
// labels in ProgressPanel, then repaints the value box. The number of figures must equal the
// page's panelEntries.
void DrawValues(const ProgressPage& page, const PageData& data, float criterion)
{
    const SearchStateSet& state = data.state;
    const SearchSettingsSet& settings = data.settings;
    std::vector<std::string> values;
    values.push_back(platform::FormatI(state.EvaluationCount, 5));
    values.push_back(platform::FormatI(settings.HighestMoveCode, 1) + " of 6");
    // The counter starts at 0 and is shown from 1, capped at the total: with 4 moves, counters 3
    // and 4 both read "4 of 4".
    values.push_back(platform::FormatI(std::min(state.MoveCounter + 1, static_cast<int>(settings.Moves)), 3) + " of " +
                     platform::FormatI(settings.Moves, 3));
    values.push_back(platform::FormatF(data.progress.StepScale, 5, 1) + "%");
    std::string variable;
    // The parameter index counts from 1. Outside the table the text stays empty but is still added
    // below, so the later values keep their rows.
    const int k = state.ParameterIndex;
    if (k >= 1 && static_cast<std::size_t>(k) <= data.table.size()) {
        const OptParam& p = data.table[static_cast<std::size_t>(k - 1)];
        variable = p.Name.Utf8() + "=" + LeftAdjusted(platform::FormatF(p.Value, 9, 5));
    }
    values.push_back(variable);
    values.push_back(CriterionText(page, criterion));
    values.push_back(CriterionText(page, settings.BestCriterion));
    if (page.panelEntries == 9)
        values.push_back(LeftAdjusted(platform::FormatI(records::TestSampleCount, 4)));
    // The cast drops the fraction, so 119 seconds show as 1 minute. ElapsedSeconds moves on only
    // when a new best is recorded, not at each evaluation.
    values.push_back(LeftAdjusted(platform::FormatI(static_cast<long long>(data.progress.ElapsedSeconds / 60.0), 9)));
    for (std::size_t i = 0; i < values.size(); ++i)
        data.chart.ProgressPanel[i] = Cut(values[i]);

    platform::SetActiveWindow(core::MainUnit);
    const Box box = ValueBox();
    UseBox(box, -50.0, -50.0, 50.0, 50.0);
    charts::PaneUnitScale.y = 100.0f / static_cast<float>(std::max(1, box.Height()));
    // Keeps the index within the five colours used here, however many moves the run is set to
    // make.
    const int counter = std::clamp(static_cast<int>(state.MoveCounter), 0, 4);
    platform::SetDrawingColour(MoveColours[static_cast<std::size_t>(counter)]);
    // The filled rectangle wipes the previous values, and its colour shows how far the step
    // division has gone. It is given in pixels of the viewport, unlike the texts after it.
    platform::Rectangle(true, 0, 0, box.Width(), box.Height());
    const int fontHeight = SelectFont(7);
    // White marks an evaluation that has just set a new best; otherwise the values are grey.
    platform::SetDrawingColour(settings.NewBestFlag ? kWhite : kLightGrey);
    const double pitch = fontHeight * static_cast<double>(charts::PaneUnitScale.y);
    for (int i = 0; i < page.panelEntries; ++i)
        TextAt(-40.0, 49.0 - i * pitch, data.chart.ProgressPanel[static_cast<std::size_t>(i)]);
}

void DrawCaption(const ProgressPage& page, const Box& box)
{
    const int fontHeight = SelectFont(7);
    platform::SetDrawingColour(kLightGrey);
    const std::string caption(core::Tr(page.caption));
    // Centres the text in pixels: a box 680 wide and a caption 120 wide give x = 280. The font has
    // to be selected before the text is measured, and the viewport must already be the curve box.
    const int x = (box.Width() - platform::TextExtent(caption)) / 2;
    platform::MoveTo(x, fontHeight / 4);
    platform::OutText(caption);
}

// False when there is no curve to draw yet.
bool DrawCurve(const ProgressPage& page, const PageData& data)
{
    const ProgressDataSet& progress = data.progress;
    // The smaller of the stored count and the real size keeps the indexing below within the
    // series.
    const int count = std::min(progress.ProgressCount, static_cast<int>(progress.ProgressSeries.size()));
    // The first seconds of a run bring improvements too fast to follow;
    // point 1 holds the start time, so a curve needs points 2 and 3.
    if (!(progress.ElapsedSeconds > 2.0) || count < 3 || !data.settings.NewBestFlag)
        return false;
    // The extremes start at index 1 because the X of index 0 is a clock reading in seconds, while
    // the later points carry evaluation counts.
    double xmin = progress.ProgressSeries[1].X;
    double xmax = xmin;
    double ymin = progress.ProgressSeries[1].Y;
    double ymax = ymin;
    for (int i = 2; i < count; ++i) {
        const ProgressPoint& p = progress.ProgressSeries[static_cast<std::size_t>(i)];
        xmin = std::min(xmin, p.X);
        xmax = std::max(xmax, p.X);
        ymin = std::min(ymin, static_cast<double>(p.Y));
        ymax = std::max(ymax, static_cast<double>(p.Y));
    }
    // A range of zero would give window coordinates without width or height, so nothing is drawn
    // until the points differ in both directions.
    if (xmin == xmax || ymin == ymax)
        return false;

    platform::SetActiveWindow(core::MainUnit);
    const Box box = CurveBox();
    const double dx = xmax - xmin;
    const double dy = ymax - ymin;
    // Margins around the data, wider on the left to make room for "min" and "max". Points from X =
    // 10 to 50 give a window from 4 to 54.
    UseBox(box, xmin - 0.15 * dx, ymin - 0.1 * dy, xmax + 0.1 * dx, ymax + 0.1 * dy);
    platform::SetDrawingColour(kBlack);
    platform::Rectangle(true, 0, 0, box.Width(), box.Height());
    if (page.captionBeforeCurve)
        DrawCaption(page, box);

    const std::int32_t grid = charts::ElementColour(kGridElement);
    const std::int32_t line = charts::ElementColour(kGraphLineElement);
    platform::SetLineStyle(0xFFFF);
    platform::SetDrawingColour(static_cast<platform::Rgb>(grid));
    platform::RectangleW(false, xmin, ymin, xmax, ymax);
    platform::SetDrawingColour(static_cast<platform::Rgb>(line));
    platform::MoveToW(progress.ProgressSeries[1].X, progress.ProgressSeries[1].Y);
    for (int i = 2; i < count; ++i)
        platform::LineToW(progress.ProgressSeries[static_cast<std::size_t>(i)].X,
                          progress.ProgressSeries[static_cast<std::size_t>(i)].Y);
    if (!page.captionBeforeCurve)
        DrawCaption(page, box);

    const int fontHeight = SelectFont(5);
    platform::SetDrawingColour(kLightGrey);
    const double scaleX = charts::PaneUnitScale.x;
    const double scaleY = charts::PaneUnitScale.y;
    // The text width in pixels times scaleX is its width in X units; the factor 1.2 leaves a small
    // gap between the word and the frame.
    const double minX = xmin - 1.2 * platform::TextExtent("min") * scaleX;
    const double maxX = xmin - 1.2 * platform::TextExtent("max") * scaleX;
    // Raised by one text height so that the word stands beside the lower edge of the frame and not
    // below it.
    TextAt(minX, ymin + fontHeight * scaleY, "min");
    TextAt(maxX, ymax, "max");
    return true;
}

// The per-test status page of the correction: one line per sample test.
void DrawTestStatus(const PageData& data)
{
    ProgressChartSet& chart = data.chart;
    platform::SetActiveWindow(core::MainUnit);
    platform::ResetViewport();
    platform::SetBackgroundColour(kBlack);
    platform::ClearWindow();
    const Box box = StatusBox();
    UseBox(box, 0.0, 0.0, 100.0, 100.0);
    platform::SetDrawingColour(kLightGrey);
    const int fontHeight = SelectFont(5);
    chart.LinePitch = 1.2 * fontHeight * static_cast<double>(charts::PaneUnitScale.y);
    // Measured on the longest status line, with XXXX holding the place of a four-character test
    // number, so that columns do not run into each other.
    const double columnWidth =
        platform::TextExtent(" Тест № XXXX -нет рабочей точки") * static_cast<double>(charts::PaneUnitScale.x);
    chart.TextX = 1.0;
    chart.TextY = 99.0;
    const int n = std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size()));
    for (int i = 0; i < n; ++i) {
        const records::TestRecord& t = records::TestSample[static_cast<std::size_t>(i)];
        std::string key = LeftAdjusted(platform::FormatI(t.I, 4));
        // Pads short numbers to four characters so that the results start at the same character
        // position; a longer number is kept whole.
        key.resize(std::max<std::size_t>(key.size(), 4), ' ');
        std::string line = " Тест № " + key;
        // The first condition that holds decides the text, so a negative slip hides both
        // calculation flags, and out of range goes before no working point.
        if (t.Slip < 0)
            line += " -S<0; -ОК";
        else if (t.CalcError)
            line += " -вне диапазона";
        else if (t.CalcFailed)
            line += " -нет рабочей точки";
        else
            line += " -ОК";
        ProgressTextLine(line);
        // Starts a new column when the next line would fall below the box. With a column width of
        // 30 the columns begin at 1, 34 and 67; the next, at 100, is beyond 70, so the window is
        // cleared and writing goes on from the left.
        if (chart.TextY - chart.LinePitch < 0.0) {
            chart.TextY = 99.0;
            chart.TextX += 1.1 * columnWidth;
            if (chart.TextX > 100.0 - columnWidth) {
                platform::ClearWindow();
                chart.TextX = 1.0;
            }
        }
    }
    ProgressTextLine("");
    platform::SetDrawingColour(kRed);
    const float best = data.settings.BestCriterion;
    ProgressTextLine(" Критерий: " +
                     (best < kNoCriterion ? platform::FormatF(best, 7, 2) : std::string(core::Tr(kNoCriterionText))));
}

// The drawing of a mode; false when it drew nothing.
bool DrawMode(const ProgressPage& page, std::int8_t mode, float criterion)
{
    const PageData data = DataOf(page.kind);
    switch (mode) {
    case kProgressPage:
        DrawPage(page, data);
        return true;
    case kProgressValues:
        DrawValues(page, data, criterion);
        return true;
    case kProgressTests:
        if (page.kind != SearchKind::Correction)
            return false;
        DrawTestStatus(data);
        return true;
    case kProgressCurve:
        return DrawCurve(page, data);
    default:
        return false;
    }
}

// A drawing from the run's worker is one hand-off to the user-interface
// thread, which draws its texts anyway (platform/graphics.h), as the
// worker's own drawing; the run waits for it, not a hand-off for each text.
// The pause after it is the worker's.
void Draw(const ProgressPage& page, std::int8_t mode, float criterion)
{
    // Set by the drawing through the captured reference. It can be read in the next step only
    // because the call waits for the drawing to finish.
    bool drawn = false;
    platform::RunDrawingOnUiThread([&] { drawn = DrawMode(page, mode, criterion); });
    // No pause follows when nothing was drawn, for instance while the curve still has too few
    // points.
    if (drawn && mode != kProgressTests)
        PauseAfterDrawing(page);
}

double ClockSeconds()
{
    return ProgressClock ? ProgressClock() : platform::ElapsedSeconds();
}

}  // namespace

void DrawCorrectionProgress(std::int8_t mode, float criterion)
{
    Draw(kCorrectionPage, mode, criterion);
}

void DrawMountingProgress(std::int8_t mode, float criterion)
{
    Draw(kMountingPage, mode, criterion);
}

void DrawPropSizeProgress(std::int8_t mode, float criterion)
{
    Draw(kPropSizePage, mode, criterion);
}

// Writes at the text position of the correction's chart and moves that position down one line; an
// empty text just leaves a gap. DrawTestStatus must first set position, pitch, font and viewport,
// and the change of column is made there too.
void ProgressTextLine(std::string_view text)
{
    ProgressChartSet& chart = CorrectionProgressChart;
    TextAt(chart.TextX, chart.TextY, std::string(text));
    chart.TextY -= chart.LinePitch;
}

// Must come after RecordCriterion, whose NewBestFlag decides whether a point is added. With draw
// false the data are kept all the same and only the painting is left out.
void RecordProgress(SearchKind kind, float criterion, bool draw)
{
    const PageData data = DataOf(kind);
    ProgressDataSet& progress = data.progress;
    // The correction's criterion spans decades: its curve is drawn in
    // decades too.  An exact fit (0) sits at the bottom of the float range.
    double y = criterion;
    // A criterion of 0.01 is stored as -2. The lower limit FLT_MIN keeps 0 from giving minus
    // infinity and puts it at about -37.9.
    if (kind == SearchKind::Correction)
        y = std::log10(std::max(static_cast<double>(criterion), static_cast<double>(FLT_MIN)));
    const auto draw_ = [&](std::int8_t mode) {
        if (!draw)
            return;
        if (kind == SearchKind::Mounting)
            DrawMountingProgress(mode, criterion);
        else if (kind == SearchKind::PropSize)
            DrawPropSizeProgress(mode, criterion);
        else
            DrawCorrectionProgress(mode, criterion);
    };
    // The first call after a clear stores the clock reading as X, so this point serves as the time
    // origin and is never part of the curve.
    if (progress.ProgressSeries.empty()) {
        progress.ProgressSeries.push_back({ClockSeconds(), static_cast<float>(y)});
        progress.ProgressCount = 1;
    } else if (data.settings.NewBestFlag) {
        progress.ElapsedSeconds = ClockSeconds() - progress.ProgressSeries.front().X;
        // From here on X is the evaluation number, so the curve shows the best criterion against
        // the evaluations spent.
        progress.ProgressSeries.push_back({static_cast<double>(data.state.EvaluationCount), static_cast<float>(y)});
        progress.ProgressCount = static_cast<std::int32_t>(progress.ProgressSeries.size());
        draw_(kProgressCurve);
    }
    // The step as a percentage after the next division: with a divisor of 2, counter 0 gives 50
    // and counter 2 gives 12.5. It is set before the values are drawn because DrawValues prints
    // it.
    progress.StepScale = static_cast<float>(
        100.0 * std::pow(static_cast<double>(data.settings.StepDivisor), -(data.state.MoveCounter + 1)));
    draw_(kProgressValues);
}

}  // namespace optimisation
