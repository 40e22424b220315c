// The data correlation chart: its numbers on a small sample with a failed
// test and one without a working point, the samples that draw nothing, the
// option dialog through the scripted backend, the reference line as drawn,
// and a call from a worker thread that draws into its own window while the
// dialog runs on the user-interface thread.
#include "results/correlation_chart.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "charts/chart_window.h"
#include "charts/colors.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/application.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "support/sample_records.h"

namespace {

const charts::ChartDescriptorRecord& D = charts::ChartDescriptor;
const charts::ChartCurveArraysRecord& A = charts::ChartCurveArrays;

struct SampleTest {
    int key;
    float kmh, calcKmh;
    float rpm, calcRpm;
    bool failed = false;
    bool error = false;
};

void SetSample(const std::vector<SampleTest>& tests)
{
    records::TestSample.clear();
    for (const SampleTest& s : tests) {
        records::TestRecord t = testsupport::MakeTest(s.key, 1);
        t.KMH = s.kmh;
        t.CalcKMH = s.calcKmh;
        t.RPM = s.rpm;
        t.CalcRPM = s.calcRpm;
        t.CalcFailed = s.failed;
        t.CalcError = s.error;
        records::TestSample.push_back(t);
    }
    records::TestSampleCount = static_cast<int>(tests.size());
}

// Measured 30 and 40 km/h, calculated 32 and 38; a failed test and one
// without a working point, both far outside, stay out of range and points.
void SetFixtureSample()
{
    SetSample({{3, 30, 32, 5000, 5200},
               {5, 40, 38, 5600, 5500},
               {8, 100, 10, 9000, 1000, true},
               {9, 60, -1, 6000, -1}});
    records::TestSigma = {0.043f, 0.021f, records::kNoTestSigma};
}

// Whether window `unit` holds a drawing: some sampled pixel differs from
// its top-left one.
bool CanvasDrawn(int unit)
{
    const platform::Rgb corner = platform::CanvasPixel(unit, 0, 0);
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 800; x += 3)
            if (platform::CanvasPixel(unit, x, y) != corner)
                return true;
    return false;
}

class CorrelationChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        chartstest::OpenChartWindow();
        core::SetLanguage(2);
        // Both callers run with a payload series' test points on.
        core::PayloadSeriesMode = true;
        SetFixtureSample();
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
    }
};

TEST_F(CorrelationChartTest, SpeedFixture)
{
    ASSERT_TRUE(results::CorrelationChartData(results::kCorrelationSpeed));
    ASSERT_EQ(D.SeriesPointCount, 50);
    ASSERT_EQ(D.CurveCount, 1);
    EXPECT_FLOAT_EQ(A.SeriesX(1, 1), 30.0f);
    EXPECT_FLOAT_EQ(A.SeriesX(2, 1), 30.0f + 10.0f / 49.0f);
    EXPECT_FLOAT_EQ(A.SeriesX(50, 1), 40.0f);
    for (int j = 1; j <= 50; ++j)
        EXPECT_EQ(A.SeriesY(j, 1, 1), 1.0f) << j;
    EXPECT_TRUE(A.CurveNames[1].empty());
    ASSERT_EQ(D.TestCount, 2);
    EXPECT_EQ(A.TestX(1), 30.0f);
    EXPECT_EQ(A.TestX(2), 40.0f);
    EXPECT_NEAR(A.TestY(1, 1), 0.9375, 1e-6);
    EXPECT_NEAR(A.TestY(2, 1), 1.0526, 1e-4);
    EXPECT_EQ(A.TestLabels[1], "   3");
    EXPECT_EQ(A.TestLabels[2], "   5");
    EXPECT_EQ(D.CurveTags[1], "St.Dev.= 4.3%");
    EXPECT_EQ(D.TagIndex, 1);
    EXPECT_EQ(D.TitleLines[1], "DATA CORRELATION");
    EXPECT_EQ(D.TitleLines[2], "Speed");
    EXPECT_EQ(D.XAxisTitle, "Speed,KMPH (tests)");
    EXPECT_EQ(D.YAxisTitles[1], "Measured/Predicted");
}

TEST_F(CorrelationChartTest, RpmInRussian)
{
    core::SetLanguage(1);
    ASSERT_TRUE(results::CorrelationChartData(results::kCorrelationRpm));
    EXPECT_FLOAT_EQ(A.SeriesX(1, 1), 5000.0f);
    EXPECT_FLOAT_EQ(A.SeriesX(50, 1), 5600.0f);
    ASSERT_EQ(D.TestCount, 2);
    EXPECT_NEAR(A.TestY(2, 1), 5600.0 / 5500.0, 1e-6);
    EXPECT_EQ(D.CurveTags[2], "СКО= 2.1%");
    EXPECT_EQ(D.TagIndex, 2);
    EXPECT_EQ(D.TitleLines[1], "КОРРЕЛЯЦИЯ ДАННЫХ");
    EXPECT_EQ(D.TitleLines[2], "Обороты коленвала");
    EXPECT_EQ(D.XAxisTitle, "Обороты, 1/мин (замеры)");
    EXPECT_EQ(D.YAxisTitles[1], "Замер/Расчёт");
}

// A test measured 0 is a point at ratio 0; one calculated 0 is no point but
// takes part in the range.
TEST_F(CorrelationChartTest, ZeroValues)
{
    SetSample({{1, 30, 32, 0, 0}, {2, 0, 35, 0, 0}, {3, 45, 0, 0, 0}});
    ASSERT_TRUE(results::CorrelationChartData(results::kCorrelationSpeed));
    ASSERT_EQ(D.TestCount, 2);
    EXPECT_EQ(A.TestY(2, 1), 0.0f);
    EXPECT_FLOAT_EQ(A.SeriesX(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(A.SeriesX(50, 1), 45.0f);
}

// Samples with nothing to draw: no dialog, the window keeps its content,
// and the arrays are released.
TEST_F(CorrelationChartTest, NothingToDrawOpensNoDialog)
{
    struct Case {
        const char* name;
        std::vector<SampleTest> tests;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"all failed", {{1, 30, 32, 1, 1, true}, {2, 40, 38, 1, 1, true}}},
        {"all out of range", {{1, 30, 32, 1, 1, false, true}, {2, 40, 38, 1, 1, false, true}}},
        {"failed and no working point", {{1, 30, 32, 1, 1, true}, {2, 40, -1, 1, 1}}},
        {"nothing measured", {{1, 0, 32, 1, 1}, {2, 0, 38, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSample(c.tests);
        platform::ClearWindow();
        results::ShowDataCorrelation(results::kCorrelationSpeed);
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
        EXPECT_FALSE(CanvasDrawn(core::MainUnit));
        EXPECT_FALSE(A.SeriesX.Allocated());
        EXPECT_FALSE(A.TestX.Allocated());
    }
}

TEST_F(CorrelationChartTest, DialogThroughTheSlot)
{
    records::Slots.ShowDataCorrelation = results::ShowDataCorrelation;
    core::ShowStdDev = false;
    core::ShowMarkers = true;
    charts::ChartDescriptor.TagAlignment = 1;
    charts::ChartDescriptor.TestSelector = 2;
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        platform::DialogScript s;
        s.Step([language](platform::Dialog& d) {
             EXPECT_EQ(d.Int(1143, platform::DlgNumItems), 3);
             EXPECT_EQ(d.Text(1143, 1), "3");
             EXPECT_EQ(d.Text(1143, 3), language == 2 ? "All" : "Все");
             EXPECT_EQ(d.Int(1143), 3);
             EXPECT_EQ(d.Int(1094), 0);
             EXPECT_TRUE(core::ShowStdDev);
             EXPECT_FALSE(core::ShowMarkers);
             EXPECT_EQ(D.TagAlignment, 0);
             EXPECT_EQ(D.TestSelector, 0);
             EXPECT_EQ(D.CurveSelector, 1);
             EXPECT_TRUE(CanvasDrawn(core::MainUnit));
         })
            .Select(1143, 2)
            .Step([](platform::Dialog&) { EXPECT_EQ(D.TestSelector, 2); })
            .Click(1094)
            .Step([](platform::Dialog&) { EXPECT_TRUE(D.ShowIndexes); })
            .Select(1143, 3)
            .Step([](platform::Dialog&) { EXPECT_EQ(D.TestSelector, 0); })
            .Click(2);
        auto run = platform::PushDialogScript(
            language == 2 ? results::kCorrelationChartDialogEn : results::kCorrelationChartDialogRu, s);
        records::CallShowDataCorrelation(results::kCorrelationSpeed);
        ASSERT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_FALSE(A.SeriesX.Allocated());
        EXPECT_TRUE(A.TestLabels.empty());
        // The picture stays after Done.
        EXPECT_TRUE(CanvasDrawn(core::MainUnit));
    }
}

// The reference line at ratio 1 is horizontal: between the two test points
// its colour fills exactly one pixel row across the whole span.
TEST_F(CorrelationChartTest, ReferenceLineLiesOnOneRow)
{
    core::LineWeight = 1.0f;
    platform::DialogScript s;
    s.Step([](platform::Dialog&) {
         const auto colour = static_cast<platform::Rgb>(charts::CurveColours(1)[0]);
         const platform::PixelPoint from = platform::WindowToPixel(31.0, 1.0);
         const platform::PixelPoint to = platform::WindowToPixel(39.0, 1.0);
         ASSERT_GT(to.x - from.x, 100);
         std::set<int> rows;
         int onLineRow = 0;
         for (int x = from.x; x <= to.x; ++x)
             for (int y = from.y - 40; y <= from.y + 40; ++y)
                 if (platform::GetPixel(x, y) == colour) {
                     rows.insert(y);
                     ++onLineRow;
                 }
         ASSERT_EQ(rows.size(), 1u);
         EXPECT_LE(std::abs(*rows.begin() - from.y), 1);
         EXPECT_EQ(onLineRow, to.x - from.x + 1);
     }).Click(2);
    auto run = platform::PushDialogScript(results::kCorrelationChartDialogEn, s);
    results::ShowDataCorrelation(results::kCorrelationSpeed);
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
}

// A correction's worker draws into its own window; the dialog runs on the
// user-interface thread, whose redraws go to the worker's window while its
// own drawing target stays; the worker returns after Done.
TEST_F(CorrelationChartTest, FromAWorkerThread)
{
    constexpr int kWorkerUnit = 7;
    ASSERT_TRUE(platform::OpenChildWindow(kWorkerUnit, "correlation"));
    ASSERT_TRUE(platform::SetActiveWindow(core::MainUnit));
    platform::ClearWindow();
    const std::thread::id uiThread = std::this_thread::get_id();

    platform::DialogScript s;
    s.Step([&](platform::Dialog&) {
         EXPECT_EQ(std::this_thread::get_id(), uiThread);
         EXPECT_TRUE(CanvasDrawn(kWorkerUnit));
         EXPECT_FALSE(CanvasDrawn(core::MainUnit));
         // Wipe the worker's window to see the redraw.
         platform::SetActiveWindow(kWorkerUnit);
         platform::ClearWindow();
         platform::SetActiveWindow(core::MainUnit);
     })
        .Select(1143, 1)
        .Step([](platform::Dialog&) {
            EXPECT_EQ(D.TestSelector, 1);
            EXPECT_TRUE(CanvasDrawn(kWorkerUnit));
            EXPECT_FALSE(CanvasDrawn(core::MainUnit));
            EXPECT_EQ(platform::GetActiveWindow(), core::MainUnit);
        })
        .Click(2);
    auto run = platform::PushDialogScript(results::kCorrelationChartDialogEn, s);

    std::atomic<bool> done{false};
    std::thread worker([&] {
        platform::SetActiveWindow(kWorkerUnit);
        results::ShowDataCorrelation(results::kCorrelationSpeed);
        done = true;
    });
    while (!done)
        platform::ProcessPendingEvents();
    worker.join();
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_FALSE(A.SeriesX.Allocated());
}

}  // namespace
