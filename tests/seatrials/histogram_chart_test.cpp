// The deviation histogram chart: its steps on the canvas, its legend, and
// the cases that draw nothing.
#include "seatrials/histogram_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/chart_window.h"
#include "charts/colors.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/frame.h"
#include "plotters/plot_pictures.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "seatrials/state.h"
#include "support/sample_records.h"

namespace {

using seatrials::DrawHistogram;

// DrawHistogram takes its sample, bins, counts and sigma from globals. Histogram() fills all but
// the sigma; the tests then look for the curve's colour at chart coordinates, the ratio across and
// the percentage of tests up, and read the titles and legend from the chart state.
class HistogramChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Any frame still open is closed first, because the tests judge drawing by whether a child
        // window exists.
        platform::CloseFrame();
        chartstest::OpenChartWindow();
        core::Language = 2;
        core::LineWeight = 2.0f;
    }
    void TearDown() override { platform::CloseFrame(); }

    // n sample tests with a calculation, and the bins with their counts.
    static void Histogram(int tests, const std::vector<seatrials::HistogramBin>& bins,
                          const std::vector<std::int32_t>& counts)
    {
        records::TestSample.clear();
        for (int k = 1; k <= tests; ++k) {
            records::TestRecord t = testsupport::MakeTest(k, 1);
            t.CalcKMH = 40;
            t.CalcRPM = 5000;
            records::TestSample.push_back(t);
        }
        records::TestSampleCount = tests;
        seatrials::HistogramBins = bins;
        seatrials::HistogramCounts = counts;
        // The bin count is a separate global and has to agree with the length of the two vectors.
        seatrials::HistogramBinCount = static_cast<int>(bins.size());
        // The smallest ratio is placed just inside the first bin, for example 0.93 for a bin from
        // 0.925. Without bins it is 0, since front() may not be called on an empty vector.
        seatrials::HistogramMin = bins.empty() ? 0.0f : bins.front().Lower + 0.005f;
    }
    static platform::Rgb CurveColour() { return static_cast<platform::Rgb>(charts::CurveColours(1)[0]); }
};

TEST_F(HistogramChartTest, BinsOfOneAndThreeTestsAreStepsAtAQuarterAndThreeQuarters)
{
    // Of four tests, one falls in the bin centred on 0.95 and three in the bin centred on 1.00,
    // which gives heights of 1/4 = 25 and 3/4 = 75 percent.
    Histogram(4, {{0.925f, 0.975f}, {0.975f, 1.025f}}, {1, 3});
    // Quantity 1, speed, uses the sigma at index 0; 0.05 appears in the legend as 5%.
    records::TestSigma[0] = 0.05f;
    DrawHistogram(1);

    ASSERT_TRUE(platform::ChildWindowExists(seatrials::kSpeedHistogramWindow));
    EXPECT_EQ(platform::GetActiveWindow(), seatrials::kSpeedHistogramWindow);
    EXPECT_EQ(platform::GetWindowTitle(seatrials::kSpeedHistogramWindow), "HISTOGRAM-Speed");
    // The step tops across the middle of each bin, nothing at the other
    // height.
    EXPECT_TRUE(plottest::ColourNear(0.95, 25.0, CurveColour()));
    EXPECT_TRUE(plottest::ColourNear(1.00, 75.0, CurveColour()));
    EXPECT_FALSE(plottest::ColourNear(0.95, 75.0, CurveColour(), 2));
    EXPECT_FALSE(plottest::ColourNear(1.00, 25.0, CurveColour(), 2));
    // The riser between the bins.
    EXPECT_TRUE(plottest::ColourNear(0.975, 50.0, CurveColour()));

    // Expected value: the edges weighted by the heights, (0.95 x 25 + 1.00 x 75) / 100.
    EXPECT_EQ(charts::ChartCurveArrays.CurveNames.at(1), "Tests number: 4; St.Dv.: 5%; Expected value: 99%");
    EXPECT_EQ(charts::ChartDescriptor.TitleLines[1], "HISTOGRAM");
    EXPECT_EQ(charts::ChartDescriptor.TitleLines[2], "Speed");
    EXPECT_EQ(charts::ChartDescriptor.XAxisTitle, "Test/Calc");
    // The arrays are released, the run flag cleared.
    EXPECT_FALSE(charts::ChartCurveArrays.SeriesX.Allocated());
    EXPECT_FALSE(core::RunFlag);
    EXPECT_FALSE(core::PayloadSeriesMode);
}

TEST_F(HistogramChartTest, NothingIsDrawnWithoutDataOrForPlaningPower)
{
    struct Case {
        const char* name;
        int tests;
        std::vector<seatrials::HistogramBin> bins;
        std::vector<std::int32_t> counts;
        int quantity;
    };
    // Each case spoils a single condition. The last has three tests, all in one bin, so quantity 3
    // alone is what stops the drawing.
    const Case cases[] = {
        {"no bins (all ratios equal)", 3, {}, {}, 2},
        {"bins without tests", 3, {{0.925f, 0.975f}}, {0}, 2},
        {"no test with a calculation", 0, {{0.925f, 0.975f}}, {1}, 2},
        {"planing power", 3, {{0.925f, 0.975f}}, {3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Histogram(c.tests, c.bins, c.counts);
        // The flag is raised beforehand so that the check after the call can tell an early return,
        // which leaves it set, from a drawn chart, after which it is false.
        core::PayloadSeriesMode = true;
        DrawHistogram(static_cast<std::int8_t>(c.quantity));
        EXPECT_FALSE(platform::ChildWindowExists(seatrials::kRpmHistogramWindow));
        EXPECT_FALSE(platform::ChildWindowExists(24));
        EXPECT_TRUE(core::PayloadSeriesMode);
        EXPECT_FALSE(core::RunFlag);
    }
}

TEST_F(HistogramChartTest, LegendLinesFollowTheSelectionAndTheSelectedProp)
{
    // The diameter and pitch of 0.25 and 0.3 appear as 250.mm and 300.mm in the case that selects
    // by size.
    records::PropRecord prop = testsupport::MakeProp(1, "Prop 1", 0.25f, 0.3f);
    prop.Series = 300;
    records::ProjectProps = {prop};
    records::PropCount = 1;
    records::SelectedProp = 1;
    records::CurrentHull.Name.SetUtf8("Runabout");
    // An edited hull gets an asterisk after its name, hence "Runabout*" below.
    records::CurrentHull.Edited = true;
    // The prop's group is the second entry, so the name must be found by its number 300; taking
    // the first entry would miss it.
    records::PitchGroupTable = {{44, {}}, {300, {}}};
    records::PitchGroupTable[1].Text.Assign("Series 300");

    struct Case {
        const char* name;
        int language;
        void (*select)(records::DataSelectionSettings&);
        std::string lines[5];
    };
    const Case cases[] = {
        {"the histogram command's selection", 2,
         [](records::DataSelectionSettings& s) {
             // With sizes off and the series on, the prop line ends in the group's name and has no
             // D or H.
             s.AnyHull = true;
             s.SizeAndStructure = false;
             s.StructureOnly = true;
             s.SameSeries = true;
         },
         {"", "Hull-  any;", "Motor- any;", "Prop-steel;thru hub ex.;Z=3;Series 300", "Test- any"}},
        {"sizes, current hull, rpm only", 2,
         [](records::DataSelectionSettings& s) {
             s.AnyTest = false;
             s.RpmOnly = true;
             s.AnyHull = false;
             s.CurrentHullOnly = true;
             // Dropping the material removes "steel" from the prop line, while the exhaust and
             // blade count stay.
             s.SameMaterial = false;
         },
         {"", "Hull- Runabout*;", "Motor- any;", "Prop-thru hub ex.;Z=3;D=250.mm;H=300.mm;", "Test- rpm"}},
        {"Russian, no hull switch", 1,
         [](records::DataSelectionSettings& s) {
             s.AnyHull = false;
             // A free choice of prop replaces the whole list of features with a single word.
             s.AnyProp = true;
             s.SizeAndStructure = false;
         },
         {"", "Корпус-  любой без аэродин. разгрузки;", "Мотор- любой;", "Винт- любой;", "Замер- любой"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings start from their defaults for each case, so no switch carries over from the
        // one before.
        records::DataSelection = records::DataSelectionSettings{};
        c.select(records::DataSelection);
        core::Language = c.language;
        // Only the four selection lines are compared here, so the count 7 and the mean 1.0 do not
        // affect the outcome.
        const seatrials::HistogramLegend legend = seatrials::HistogramLegendFor(1, 7, 1.0);
        for (int line = 1; line <= 4; ++line)
            EXPECT_EQ(legend.Lines[line], c.lines[line]) << line;
    }

    // The last case left the language at Russian, and the text expected below is English.
    core::Language = 2;
    // Quantity 2 reads index 1. The no-sigma marker must show as N/A instead of a percentage, and
    // 1.004 rounds to 100%.
    records::TestSigma[1] = records::kNoTestSigma;
    EXPECT_EQ(seatrials::HistogramLegendFor(2, 1, 1.004).Curve, "Tests number: 1; St.Dv.: N/A; Expected value: 100%");
}

}  // namespace
