// The results text page: its lines through the status observer in both
// languages, the figures of both columns, the "N/A" of figures without
// meaning, the column layout and a render of the page.
#include "results/results_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/fonts.h"
#include "core/state.h"
#include "core/status.h"
#include "core/trim_number.h"
#include "page_fixture.h"
#include "platform/dialog_script.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "records/state.h"
#include "results/view_results_dialog.h"
#include "solvers/result_tables.h"
#include "solvers/run_fixture.h"
#include "solvers/slots.h"
#include "solvers/state.h"
#include "solvers/working_points.h"
#include "support/status_lines.h"

namespace {

// Each status line with the position and width it was drawn at.
struct DrawnLine {
    std::string text;
    int x = 0;
    int y = 0;
    int width = 0;
};

// Line positions in the page: header 0..4, mounting 5..8, the empty line 9,
// labels 10..25, column 1 title 26 and values 27..42, column 2 title 43 and
// values 44..59.
constexpr std::size_t kFirstLabel = 10;
constexpr std::size_t kTitle1 = 26;
constexpr std::size_t kTitle2 = 43;
constexpr std::size_t kPageLines = 60;

// Position of a block row (1..19 without 7, 8, 9) among the 16 lines.
std::size_t BlockLine(int row)
{
    const int rows[16] = {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    return static_cast<std::size_t>(std::find(rows, rows + 16, row) - rows);
}

class ResultsTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pagefixture::OpenMainWindow();
        pagefixture::SetUpResults();
        core::SetLanguage(2);
        core::SetStatusObserver([this](bool first, const std::string& text) {
            if (first)
                page.clear();
            page.push_back({text, core::StatusPosition.x, core::StatusPosition.y, core::StatusLineWidth});
        });
    }
    void TearDown() override
    {
        core::SetStatusObserver({});
        platform::CloseFrame();
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const DrawnLine& line : page)
            texts.push_back(line.text);
        return texts;
    }
    // The text of a block row in column c (1, 2) or of its label (c = 0).
    std::string Cell(int c, int row) const
    {
        const std::size_t first = c == 0 ? kFirstLabel : c == 1 ? kTitle1 + 1 : kTitle2 + 1;
        return page.at(first + BlockLine(row)).text;
    }
    std::vector<DrawnLine> page;
};

TEST_F(ResultsTextTest, EnglishPageOfAWorkingPoint)
{
    results::WriteResultsText(1, 1);
    const std::vector<std::string> expected = {
        " Hull:  Runabout 450*", " Motor:  Orcas DF60  x1", " Prop:  Alu 3x13x15", " Payload:   250 kG",
        " Displacement:   790 kG", " Payload CG 40%", " Shaft angle 3.5°", " Prop immersion 75%",
        " Deepening of the AVP -25mm", "",
        "Speed, KmPH", "RPM, RPM", "Thrust, kG", "Crankshaft power, HP", "Time to max., s", "Time to plane, s",
        "Trim, °", "Threshold porpoising trim, °", "Cavitation number", "Prop efficiency", "Rel. prop slip",
        "Fuel consumption, LPH", "Fuel per distance, LPKM", "Distance per fuel, KMPL", "Engine load, %",
        "Wetted area, m2",
        "For WOT:", "52.3", "5800", "150.5", "40", "12.5", "4.2", "3.25", "5.5", "0.321", "0.612", "0.145", "15.7",
        "0.3", "3.3", "100", "1.95",
        "For cruising speed:", "40", "5000", "100", "20", "N/A", "N/A", "2", "5.5", "0.5", "0.55", "0.12", "10",
        "0.25", "4", "50", "2"};
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), expected.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], expected[i]) << "line " << i;
    // The stored columns: the acceleration times of the cruising column are
    // stored as 0 and flagged, the WOT engine load is 100.
    EXPECT_TRUE(results::ResultsTextColumn[2].Rows[5].NotAvailable);
    EXPECT_EQ(results::ResultsTextColumn[2].Rows[5].Value, 0.0f);
    EXPECT_EQ(results::ResultsTextColumn[1].Rows[18].Value, 100.0f);
    EXPECT_EQ(results::ResultsTextColumn[1].Rows[12].Format, "(F9.3)");
    EXPECT_EQ(results::ResultsTextColumn[2].Rows[2].UnitRu, " /мин");
}

TEST_F(ResultsTextTest, RussianHeaderAndLabels)
{
    core::SetLanguage(1);
    results::WriteResultsText(1, 1);
    ASSERT_EQ(page.size(), kPageLines);
    EXPECT_EQ(page[0].text, " Корпус:  Runabout 450*");
    EXPECT_EQ(page[1].text, " Мотор:  Orcas DF60  x1");
    EXPECT_EQ(page[2].text, " Винт:  Alu 3x13x15");
    EXPECT_EQ(page[3].text, " Загрузка:  250 кГ");
    EXPECT_EQ(page[4].text, " Водоизмещение:  790 кГ");
    EXPECT_EQ(page[5].text, " ЦТ груза 40%");
    EXPECT_EQ(Cell(0, 1), "Скорость, км/ч");
    EXPECT_EQ(Cell(0, 2), "Обороты,  /мин");
    EXPECT_EQ(Cell(0, 12), "Число кавитации");
    EXPECT_EQ(page[kTitle1].text, "Для полного газа:");
    EXPECT_EQ(page[kTitle2].text, "Для крейсерской скорости:");
    EXPECT_EQ(Cell(1, 18), "100");
    EXPECT_EQ(Cell(2, 5), "N/A");
    EXPECT_EQ(Cell(2, 6), "N/A");
}

TEST_F(ResultsTextTest, SpeedRowFollowsTheUnitAndFuelRowsStayInKilometres)
{
    core::SpeedUnits = 2;
    results::WriteResultsText(1, 1);
    ASSERT_EQ(page.size(), kPageLines);
    EXPECT_EQ(Cell(0, 1), "Speed, MPH");
    EXPECT_EQ(Cell(1, 1), "32.5");   // 52.3 km/h x 0.621504
    EXPECT_EQ(Cell(2, 1), "24.9");   // 40 km/h
    EXPECT_EQ(Cell(1, 16), "0.3");
    EXPECT_EQ(Cell(2, 17), "4");
}

TEST_F(ResultsTextTest, PayloadWithoutAWorkingPoint)
{
    results::WriteResultsText(2, 1);
    ASSERT_EQ(page.size(), kPageLines);
    EXPECT_EQ(page[3].text, " Payload:   400 kG");
    EXPECT_EQ(Cell(1, 1), "-1");
    EXPECT_EQ(Cell(1, 2), "-1");
    EXPECT_EQ(Cell(1, 4), "-1");
    // Litres per km and km per litre of no working point, and the engine
    // load against no power: no figure, never a sign-flipped one.
    EXPECT_EQ(Cell(1, 16), "N/A");
    EXPECT_EQ(Cell(1, 17), "N/A");
    EXPECT_EQ(Cell(2, 18), "N/A");
    EXPECT_EQ(Cell(1, 18), "100");
    // The cruising values come from the grid all the same.
    EXPECT_EQ(Cell(2, 2), "5000");
    EXPECT_EQ(Cell(2, 16), "0.25");
    // The stored rows keep what the working-point record holds.
    EXPECT_EQ(results::ResultsTextColumn[1].Rows[1].Value, -1.0f);
    EXPECT_EQ(results::ResultsTextColumn[1].Rows[2].Value, -1.0f);
    EXPECT_EQ(results::ResultsTextColumn[1].Rows[4].Value, -1.0f);
    EXPECT_FALSE(results::ResultsTextColumn[1].Rows[4].NotAvailable);
    EXPECT_TRUE(results::ResultsTextColumn[1].Rows[16].NotAvailable);
}

// Each divisor that is not positive: the row shows "N/A", nothing else.
TEST_F(ResultsTextTest, DivisorsThatAreNotPositiveShowNotAvailable)
{
    struct Case {
        const char* what;
        void (*change)();
        int column;
        int row;
    };
    const Case cases[] = {
        {"no disc area", [] { solvers::DriveDisc[0].DiscArea = 0; }, 1, 9},
        {"negative disc area", [] { solvers::DriveDisc[0].DiscArea = -0.08f; }, 1, 9},
        {"zero WOT fuel rate", [] { solvers::WorkingPointRecord(1, 1).FuelRate = 0; }, 1, 17},
        {"zero WOT speed", [] { solvers::WorkingPointRecord(1, 1).SpeedKmh = 0; }, 1, 16},
        {"zero cruising speed", [] { solvers::CruiseSpeed = 0; }, 2, 16},
        {"negative cruising fuel", [] {
             for (int k = 1; k <= 5; ++k)
                 solvers::ResistanceTable(k, 1, 1).FuelRate = -1;
         }, 2, 17},
        {"zero WOT power", [] { solvers::WorkingPointRecord(1, 1).AvailablePower = 0; }, 2, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pagefixture::SetUpResults();
        c.change();
        results::WriteResultsText(1, 1);
        ASSERT_EQ(page.size(), kPageLines);
        if (c.row == 9)
            EXPECT_EQ(page[7].text, " Prop immersion N/A");
        else
            EXPECT_EQ(Cell(c.column, c.row), "N/A");
        for (const DrawnLine& line : page) {
            EXPECT_EQ(line.text.find("Infinity"), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find("NaN"), std::string::npos) << line.text;
        }
    }
}

// A pair outside the result tables reads nothing and still gives the whole
// page.
TEST_F(ResultsTextTest, PairOutsideTheTablesGivesNoFigures)
{
    results::WriteResultsText(3, 2);
    ASSERT_EQ(page.size(), kPageLines);
    EXPECT_EQ(page[2].text, " Prop:");
    EXPECT_EQ(page[3].text, " Payload:   N/A kG");
    EXPECT_EQ(Cell(1, 2), "N/A");
    EXPECT_EQ(Cell(2, 2), "N/A");
    EXPECT_EQ(Cell(1, 18), "100");
    EXPECT_EQ(Cell(2, 1), "40");
}

TEST_F(ResultsTextTest, EachValueColumnStandsTenPixelsRightOfTheWidestLineBeforeIt)
{
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        results::WriteResultsText(1, 1);
        ASSERT_EQ(page.size(), kPageLines);
        int labels = 0, column1 = 0;
        for (std::size_t i = kFirstLabel; i < kTitle1; ++i)
            labels = std::max(labels, page[i].width);
        for (std::size_t i = kTitle1; i < kTitle2; ++i)
            column1 = std::max(column1, page[i].width);
        EXPECT_GT(labels, 0);
        EXPECT_EQ(page[kTitle1].x, 5 + labels + 10);
        EXPECT_EQ(page[kTitle2].x, page[kTitle1].x + column1 + 10);
        // The titles stand on the label column's empty line, each value on
        // the line of its label.
        EXPECT_EQ(page[kTitle1].y, page[kFirstLabel - 1].y);
        EXPECT_EQ(page[kTitle2].y, page[kFirstLabel - 1].y);
        for (std::size_t r = 0; r < 16; ++r) {
            EXPECT_EQ(page[kTitle1 + 1 + r].y, page[kFirstLabel + r].y);
            EXPECT_EQ(page[kTitle2 + 1 + r].y, page[kFirstLabel + r].y);
        }
        // The page leaves the status position in the third column.
        EXPECT_EQ(core::StatusPosition.x, page[kTitle2].x);
    }
}

TEST_F(ResultsTextTest, RenderShowsTextInTheThirdColumnOnTheRpmRow)
{
    const platform::CanvasImage before = platform::CopyCanvas(core::MainUnit);
    ASSERT_GT(before.width, 600);
    core::DrawingExtent = {before.width - 1, before.height - 1};
    results::WriteResultsText(1, 1);
    ASSERT_EQ(page.size(), kPageLines);
    std::int16_t h = 0, w = 0;
    core::SetTextOutputFont(5, h, w);
    const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
    // Status positions count from the drawing area's corner, pixel (1, 1).
    const auto litPixels = [&](int left, int right, int top) {
        int lit = 0;
        for (int y = top + 1; y <= top + h; ++y)
            for (int x = left + 1; x <= right; ++x) {
                const platform::Rgb c = image.At(x, y);
                if (c != platform::NoPixel && (c & 0xFFFFFFu) != 0)
                    ++lit;
            }
        return lit;
    };
    const DrawnLine& rpm = page[kTitle2 + 1 + BlockLine(2)];
    ASSERT_EQ(rpm.text, "5000");
    EXPECT_GT(litPixels(rpm.x, rpm.x + rpm.width, rpm.y), 0);
    // The gap before the third column stays black on that row.
    const DrawnLine& wot = page[kTitle1 + 1 + BlockLine(2)];
    EXPECT_EQ(litPixels(wot.x + wot.width + 2, rpm.x - 2, rpm.y), 0);
}

// On the demo runabout after Calc > Working Points: the page of each payload
// shows the position of that payload which gives its working point's overall
// centre of gravity, so the three pages differ and each recombines to it.
TEST(ResultsTextPayloadCg, EachPageShowsThePositionOfItsOwnPayload)
{
    platform::CloseFrame();
    runfixture::SetUpDemoProject({1});
    pagefixture::OpenMainWindow();
    solvers::WorkingPoint(false);
    const records::HullRecord& hull = records::CurrentHull;
    const double motors = records::CurrentMotor.Weight;
    const double motorX = solvers::DriveEntry.front().MotorPoint().Frame.x;
    const int payloads = static_cast<int>(solvers::PayloadList.size());
    ASSERT_GE(payloads, 3);
    std::vector<float> shown;
    for (int payload = 1; payload <= payloads; ++payload) {
        SCOPED_TRACE(payload);
        const solvers::PointRecord& wp = solvers::WorkingPointRecord(payload, 1);
        ASSERT_FALSE(wp.NoWorkingPoint);
        results::WriteResultsText(payload, 1);
        const float percent = results::ResultsTextColumn[1].Rows[7].Value;
        EXPECT_EQ(results::ResultsTextColumn[2].Rows[7].Value, percent);
        const double mass = solvers::PayloadList[static_cast<std::size_t>(payload - 1)].Payload;
        const double x = percent / 100.0 * hull.Length;
        const double overall = (mass * x + hull.EmptyWeight * hull.Lcg + motors * motorX) / (mass + hull.EmptyWeight + motors);
        EXPECT_NEAR(overall, wp.CgX, 1e-4);
        shown.push_back(percent);
    }
    // A heavier payload sits nearer the common centre of gravity.
    EXPECT_NE(shown.front(), shown.back());
}

// On the demo runabout: with porpoising detection off (the RUZ model, whose
// model dialog clears the option, or Savitsky with the option cleared) the
// run stores its mark, 1e8 deg, as the porpoising limit of every point, and
// the threshold row of the page the run writes and of Results > Screen Text
// reads "N/A" in both columns and both languages, as the acceleration times
// of the cruising column do; with detection on it shows the limit's number.
TEST(ResultsTextPorpoising, ThresholdRowReadsNotAvailableWhenDetectionIsOff)
{
    struct Case {
        const char* what;
        std::uint8_t model;
        bool detection;
    };
    const Case cases[] = {
        {"Savitsky, detection on", solvers::DragModelSavitsky, true},
        {"Savitsky, detection off", solvers::DragModelSavitsky, false},
        {"RUZ", solvers::DragModelRuz, false},
    };
    const std::size_t label = kFirstLabel + BlockLine(11);
    const std::size_t wot = kTitle1 + 1 + BlockLine(11);
    const std::size_t cruise = kTitle2 + 1 + BlockLine(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1});
        pagefixture::OpenMainWindow();
        solvers::CalcOptions.DragModel = c.model;
        solvers::CalcOptions.PorpoisingOn = c.detection;
        core::SetLanguage(2);
        solvers::Slots.WriteResultsText = results::WriteResultsText;
        testsupport::StatusRecorder status;
        solvers::WorkingPoint(false);
        // The page, then the run's closing line below it.
        ASSERT_GE(status.page.size(), kPageLines);
        const solvers::PointRecord& wp = solvers::WorkingPointRecord(1, 1);
        ASSERT_FALSE(wp.NoWorkingPoint);
        // The mark of detection off, as the run stores it.
        EXPECT_EQ(wp.PorpoisingTrim == 1e8f, !c.detection) << wp.PorpoisingTrim;
        // The number as the page writes every figure: nine places, two
        // decimals, trimmed.
        const std::string number =
            core::TrimmedNumber(platform::FormatF(static_cast<double>(wp.PorpoisingTrim), 9, 2));
        const std::string expected = c.detection ? number : "N/A";
        if (c.detection) {
            EXPECT_GT(wp.PorpoisingTrim, 0.0f);
            EXPECT_LT(wp.PorpoisingTrim, 45.0f);
        }
        // The cruising column: the limit looked up at the cruising speed,
        // which Screen Text may move to a whole unit.
        const auto check = [&](const char* page, const char* labelText) {
            ASSERT_GE(status.page.size(), kPageLines) << page;
            EXPECT_EQ(status.page[label], labelText) << page;
            EXPECT_EQ(status.page[wot], expected) << page;
            if (!c.detection) {
                EXPECT_EQ(status.page[cruise], "N/A") << page;
            } else {
                EXPECT_NE(status.page[cruise], "N/A") << page;
                EXPECT_EQ(status.page[cruise].find('*'), std::string::npos) << page << ": " << status.page[cruise];
            }
        };
        check("the page of the run", "Threshold porpoising trim, °");

        // Results > Screen Text, OK, in each language, for the payload and
        // prop of the run's page (the run leaves the last payload current).
        for (const int language : {1, 2}) {
            core::SetLanguage(language);
            solvers::SolverState.PayloadIndex = 1;
            solvers::PropIndex = 1;
            platform::DialogScript ok;
            ok.Click(1);
            auto run = platform::PushDialogScript(
                language == 2 ? results::kViewResultsDialogEn : results::kViewResultsDialogRu, ok);
            results::ViewResultsDialog(false);
            EXPECT_TRUE(run->ran);
            platform::ClearDialogScripts();
            check(language == 2 ? "Screen Text, English" : "Screen Text, Russian",
                  language == 2 ? "Threshold porpoising trim, °" : "Угол атаки начала дельфин., °");
        }
    }
    platform::CloseFrame();
}

}  // namespace
