/*
 * Draws the progress pages of the three searches on the canvas of core::MainUnit and judges them
 * by counting pixels of one exact colour inside a box, or by reading the panel texts the drawing
 * leaves behind. The page mode lays out the page and its labels, the values mode then fills in the
 * numbers from the global search state, which the tests set by hand. RecordCriterion and
 * RecordProgress feed the curve, in that order. Time comes from a clock the fixture controls, so
 * elapsed seconds are set and not waited for; only the pause test measures real time.
 */
#include "optimisation/progress_charts.h"

#include <gtest/gtest.h>

#include <chrono>

#include <string>
#include <thread>

#include "charts/chart_window.h"
#include "charts/colors.h"
#include "core/state.h"
#include "optimisation/pattern_search.h"
#include "optimisation/state.h"
#include "platform/graphics.h"
#include "records/state.h"
#include "support/beside_ui_thread.h"

namespace {

using optimisation::SearchKind;

constexpr platform::Rgb kYellow = platform::PackRgb(255, 255, 0);
constexpr platform::Rgb kWhite = platform::PackRgb(255, 255, 255);
constexpr platform::Rgb kLightGrey = platform::PackRgb(192, 192, 192);

// Boxes of the 800 x 600 page (drawing extent 799 x 599).
struct PixelRect {
    // Corners in pixels, both ends included: kValues is 101 x 141 = 14241 pixels.
    int x1, y1, x2, y2;
};
// Tall enough for the title and the line below it, where a correction writes the name of its prop.
constexpr PixelRect kTitle = {7, 17, 266, 59};
constexpr PixelRect kValues = {99, 59, 199, 199};
constexpr PixelRect kCurve = {266, 59, 719, 299};

// Counts exact matches only, so a shade next to the colour does not count. The canvas is copied
// once, and the whole count sees the same picture.
int CountColour(const PixelRect& r, platform::Rgb colour)
{
    const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
    int count = 0;
    for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x)
            if (image.At(x, y) == colour)
                ++count;
    return count;
}

// Opens the chart window before anything is drawn and fixes the language, as the expected panel
// texts are English. The pause is 0 so that the mounting page does not hold up the tests.
class ProgressChartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chartstest::OpenChartWindow("progress");
        core::Language = 2;
        optimisation::MountingProgressPauseMs = 0;
        optimisation::ProgressClock = [this] { return now; };
    }

    // Line colour of the progress curve in the current scheme.
    static platform::Rgb CurveColour() { return static_cast<platform::Rgb>(charts::ElementColour(8)); }

    // Seconds as ProgressClock reports them. Only differences matter, so the start value is
    // arbitrary.
    double now = 1000.0;
};

TEST_F(ProgressChartsTest, ThePageHasAYellowTitleOnBlack)
{
    for (auto draw : {optimisation::DrawCorrectionProgress, optimisation::DrawMountingProgress,
                      optimisation::DrawPropSizeProgress}) {
        draw(optimisation::kProgressPage, 0.0f);
        EXPECT_GT(CountColour(kTitle, kYellow), 20);
        // A point near the lower left corner, far from the title box, stands for the background.
        EXPECT_EQ(platform::CanvasPixel(core::MainUnit, 5, 590), platform::PackRgb(0, 0, 0));
    }
    // After the page mode the panel holds the labels; the values mode later writes the numbers
    // into the same entries, so entry 4 goes from "Var." to a variable and its value.
    EXPECT_EQ(optimisation::CorrectionProgressChart.ProgressPanel[4], "Var.");
    EXPECT_EQ(optimisation::PropSizeProgressChart.ProgressPanel[7], "Minutes");
    EXPECT_EQ(optimisation::PropSizeProgressChart.ProgressPanel[8], "");
}

TEST_F(ProgressChartsTest, AWorkerDrawsThePageWithItsOwnDrawingState)
{
    // Both drawings are made by the worker, while the counts below are taken on the test's own
    // thread once it is done.
    testsupport::RunBesideUiThread([] {
        optimisation::DrawPropSizeProgress(optimisation::kProgressPage, 0.0f);
        optimisation::DrawPropSizeProgress(optimisation::kProgressValues, 1.0f);
    });
    EXPECT_GT(CountColour(kTitle, kYellow), 20);
    EXPECT_GT(CountColour(kValues, optimisation::MoveColours[0]), 1000);
}

TEST_F(ProgressChartsTest, TheCorrectionNamesItsPropUnderTheTitle)
{
    records::ProjectProps.assign(1, records::PropRecord{});
    records::ProjectProps[0].Name.SetUtf8("Demo prop 2");
    records::PropCount = 1;
    // SelectedProp counts from 1, so 1 means ProjectProps[0].
    records::SelectedProp = 1;
    optimisation::DrawCorrectionProgress(optimisation::kProgressPage, 0.0f);
    // The yellow of the title alone is the baseline. The same page drawn again in CorrectionMode
    // must add more than 10 yellow pixels, which can only be the prop's name.
    const int titleOnly = CountColour(kTitle, kYellow);
    core::CorrectionMode = true;
    optimisation::DrawCorrectionProgress(optimisation::kProgressPage, 0.0f);
    EXPECT_GT(CountColour(kTitle, kYellow), titleOnly + 10);
}

// The mounting page pauses after each drawing while the run goes on, and a
// stop ends the pause at once.  The pause is long enough to tell the two
// apart, and ends by itself, so that a pause that ignored the stop fails the
// test instead of hanging it.
TEST_F(ProgressChartsTest, AStopEndsTheMountingPagesPause)
{
    using Clock = std::chrono::steady_clock;
    // Makes two drawings and returns the real milliseconds they took. It needs a clock of its own
    // because ProgressClock stands still at now.
    const auto drawn = [](bool running, int pauseMs) {
        optimisation::MountingProgressPauseMs = pauseMs;
        core::RunFlag = running;
        const Clock::time_point start = Clock::now();
        optimisation::DrawMountingProgress(optimisation::kProgressPage, 0.0f);
        optimisation::DrawMountingProgress(optimisation::kProgressValues, 1.0f);
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    // Each of the two drawings pauses for 300 ms, so 600 ms is the least. With the flag clear the
    // limit of 15000 ms is shorter than a single full pause, so even one pause kept to its end
    // fails.
    EXPECT_GE(drawn(true, 300), 2 * 300);
    EXPECT_LT(drawn(false, 15000), 15000);
}

TEST_F(ProgressChartsTest, TheValueColumnTakesTheMoveCountersColour)
{
    optimisation::DrawCorrectionProgress(optimisation::kProgressPage, 0.0f);
    for (int counter = 0; counter <= 4; ++counter) {
        SCOPED_TRACE(counter);
        optimisation::SearchState.MoveCounter = static_cast<std::int8_t>(counter);
        optimisation::DrawCorrectionProgress(optimisation::kProgressValues, 0.5f);
        const platform::Rgb colour = optimisation::MoveColours[static_cast<std::size_t>(counter)];
        // The column is filled but for its text.
        EXPECT_GT(CountColour(kValues, colour), (kValues.x2 - kValues.x1) * (kValues.y2 - kValues.y1) / 2);
    }
}

TEST_F(ProgressChartsTest, ValuesAreWhiteAfterAnImprovementAndGreyOtherwise)
{
    optimisation::DrawCorrectionProgress(optimisation::kProgressPage, 0.0f);
    optimisation::SearchSettings.NewBestFlag = true;
    optimisation::DrawCorrectionProgress(optimisation::kProgressValues, 0.5f);
    EXPECT_GT(CountColour(kValues, kWhite), 20);
    // No grey at all may be left, and no white after the second drawing: the values mode has to
    // repaint the column, not write over the old text.
    EXPECT_EQ(CountColour(kValues, kLightGrey), 0);
    optimisation::SearchSettings.NewBestFlag = false;
    optimisation::DrawCorrectionProgress(optimisation::kProgressValues, 0.5f);
    EXPECT_EQ(CountColour(kValues, kWhite), 0);
    EXPECT_GT(CountColour(kValues, kLightGrey), 20);
}

TEST_F(ProgressChartsTest, TheSidePanelTexts)
{
    auto& table = optimisation::CorrectionTable;
    table.assign(2, optimisation::OptParam{});
    table[1].Name.Assign("C1");
    table[1].Value = 0.125f;
    optimisation::SearchState.EvaluationCount = 17;
    optimisation::SearchSettings.HighestMoveCode = 6;
    optimisation::SearchState.MoveCounter = 4;
    optimisation::SearchSettings.BestCriterion = 0.25f;
    optimisation::Progress.StepScale = 25.0f;
    optimisation::Progress.ElapsedSeconds = 150.0;
    records::TestSampleCount = 12;
    // A reference, so each later drawing shows through it without fetching the panel again.
    const auto& panel = optimisation::CorrectionProgressChart.ProgressPanel;

    optimisation::SearchState.ParameterIndex = 0;   // the start evaluation
    optimisation::DrawCorrectionProgress(optimisation::kProgressValues, 0.5f);
    EXPECT_EQ(panel[4], "");
    // ParameterIndex counts from 1, with 0 for the start evaluation that varies nothing; 2
    // therefore names table[1], written as C1=0.12500.
    optimisation::SearchState.ParameterIndex = 2;
    optimisation::DrawCorrectionProgress(optimisation::kProgressValues, 0.5f);
    // Entry 7 is the sample count 12 and entry 8 the minutes: 150 s are 2.5 minutes, shown as 2.
    // The prop size page has its minutes in entry 7 instead and leaves entry 8 empty.
    const std::string expected[9] = {"   17", "6 of 6", "  4 of   4", " 25.0%", "C1=0.12500",
                                     "  0.50000", "  0.25000", "12", "2"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(panel[static_cast<std::size_t>(i)], expected[i]) << i;

    // The mounting page writes the criteria in exponent form.
    optimisation::MountingTable = table;
    optimisation::DrawMountingProgress(optimisation::kProgressValues, 0.5f);
    EXPECT_EQ(optimisation::MountingProgressChart.ProgressPanel[5], "0.5000E+00");
}

// A correction whose trials find no working point rejects every trial: the
// target and the best value say so instead of filling their fields with
// stars, on both pages.
TEST_F(ProgressChartsTest, ARejectedTrialIsWrittenAsNoneNotAsStars)
{
    optimisation::CorrectionTable.assign(1, optimisation::OptParam{});
    optimisation::MountingTable = optimisation::CorrectionTable;
    optimisation::SearchSettings.BestCriterion = optimisation::kNoCriterion;
    for (int language : {1, 2}) {
        core::SetLanguage(language);
        const std::string none = language == 2 ? "none" : "нет";
        optimisation::DrawCorrectionProgress(optimisation::kProgressValues, optimisation::kNoCriterion);
        const auto& panel = optimisation::CorrectionProgressChart.ProgressPanel;
        EXPECT_EQ(panel[5], none);
        EXPECT_EQ(panel[6], none);
        optimisation::DrawMountingProgress(optimisation::kProgressValues, optimisation::kNoCriterion);
        EXPECT_EQ(optimisation::MountingProgressChart.ProgressPanel[5], none);
        // Looks through the whole panel, so a star in a field other than the two criteria fails as
        // well.
        for (const std::string& text : panel)
            EXPECT_EQ(text.find('*'), std::string::npos) << text;
    }
}

TEST_F(ProgressChartsTest, NoCurveBeforeThreePointsAndTwoSeconds)
{
    optimisation::DrawCorrectionProgress(optimisation::kProgressPage, 0.0f);
    auto& settings = optimisation::SearchSettings;
    // Moves the clock, then records one evaluation. RecordCriterion goes first because it compares
    // the criterion with the best so far and sets NewBestFlag; the values passed must keep falling
    // for each call to add a point.
    auto improve = [&](double at, float criterion) {
        now = at;
        optimisation::SearchState.EvaluationCount += 3;
        optimisation::RecordCriterion(SearchKind::Correction, criterion);
        optimisation::RecordProgress(SearchKind::Correction, criterion);
    };
    optimisation::CorrectionTable.assign(1, optimisation::OptParam{});
    settings.BestCriterion = optimisation::kNoCriterion;
    improve(1000.0, 100.0f);   // point 1: the start time
    improve(1005.0, 10.0f);    // point 2 after 5 s: one point is no curve
    EXPECT_EQ(CountColour(kCurve, CurveColour()), 0);

    // A new run: three points, but all within the first 2 s.
    optimisation::DrawCorrectionProgress(optimisation::kProgressPage, 0.0f);
    // Without this reset the best would still be 10 from the first run, and the 100 that opens the
    // new run would be no improvement.
    settings.BestCriterion = optimisation::kNoCriterion;
    improve(2000.0, 100.0f);
    improve(2000.5, 10.0f);
    improve(2001.5, 1.0f);
    // Three and not five: the two points of the first run are gone.
    EXPECT_EQ(optimisation::Progress.ProgressCount, 3);
    EXPECT_EQ(CountColour(kCurve, CurveColour()), 0);

    // An evaluation without improvement adds no point and draws nothing.
    now = 2010.0;
    optimisation::RecordCriterion(SearchKind::Correction, 5.0f);
    optimisation::RecordProgress(SearchKind::Correction, 5.0f);
    // The new time is already 10 s after the start, yet nothing appears, because the curve is
    // drawn only when a point is added.
    EXPECT_EQ(optimisation::Progress.ProgressCount, 3);
    EXPECT_EQ(CountColour(kCurve, CurveColour()), 0);

    improve(2012.0, 0.1f);   // after 2 s: the whole curve
    EXPECT_EQ(optimisation::Progress.ProgressCount, 4);
    // Counted from the first point of this run: 2012 - 2000 = 12 s.
    EXPECT_DOUBLE_EQ(optimisation::Progress.ElapsedSeconds, 12.0);
    // The series holds the decimal logarithm of the criterion: 0.1 gives -1.
    EXPECT_FLOAT_EQ(optimisation::Progress.ProgressSeries[3].Y, -1.0f);   // decades
    EXPECT_GT(CountColour(kCurve, CurveColour()), 50);
}

TEST_F(ProgressChartsTest, TheTestStatusPageListsTheSampleAndAnUnknownModeDrawsNothing)
{
    records::TestSample.assign(3, records::TestRecord{});
    records::TestSampleCount = 3;
    // One failed test among three, the source of the red looked for at the end.
    records::TestSample[1].CalcFailed = true;
    optimisation::DrawCorrectionProgress(optimisation::kProgressPage, 0.0f);
    // The picture to compare with. The mounting and prop size pages have no test list and 9 is no
    // mode, so all three calls must leave every pixel as it was.
    const platform::CanvasImage page = platform::CopyCanvas(core::MainUnit);
    optimisation::DrawMountingProgress(optimisation::kProgressTests, 0.0f);
    optimisation::DrawPropSizeProgress(optimisation::kProgressTests, 0.0f);
    optimisation::DrawCorrectionProgress(9, 0.0f);
    EXPECT_EQ(platform::CopyCanvas(core::MainUnit).pixels, page.pixels);
    // No red before the list is drawn, so the red counted below comes from the list.
    EXPECT_EQ(CountColour({0, 0, 799, 599}, platform::PackRgb(255, 0, 0)), 0);
    optimisation::DrawCorrectionProgress(optimisation::kProgressTests, 0.0f);
    EXPECT_EQ(CountColour(kTitle, kYellow), 0);   // a page of its own
    EXPECT_GT(CountColour({0, 0, 799, 599}, kLightGrey), 50);
    EXPECT_GT(CountColour({0, 0, 799, 599}, platform::PackRgb(255, 0, 0)), 10);
}

}  // namespace

namespace {

// A Russian variable name is cut at letters, not bytes: the field keeps
// 14 characters and never ends in half a letter.
TEST_F(ProgressChartsTest, AVariableIsCutAtLetters)
{
    auto& table = optimisation::MountingTable;
    table.assign(1, optimisation::OptParam{});
    table[0].Name.SetUtf8("Высота");
    table[0].Value = 0.125f;
    // The mounting search keeps a state of its own, so its index is set here and not in
    // SearchState; 1 names table[0].
    optimisation::MountingSearchState.ParameterIndex = 1;
    optimisation::DrawMountingProgress(optimisation::kProgressValues, 0.5f);
    // The text has exactly 14 characters: 6 letters, the equals sign and 7 for the number. In
    // UTF-8 it takes 20 bytes, as each Cyrillic letter needs two, so a cut at 14 bytes would end
    // right after "=0".
    EXPECT_EQ(optimisation::MountingProgressChart.ProgressPanel[4], "Высота=0.12500");
}

}  // namespace
