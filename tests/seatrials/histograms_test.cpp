// Tests > Histogram: the deviation classes, the statistics of the ratios of
// measured to calculated values, and the write-back of the classes into
// test.dat.
#include "seatrials/histograms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "charts/chart_window.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/files.h"
#include "records/backup_holds.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "plotters/plot_pictures.h"
#include "seatrials/histogram_chart.h"
#include "records/test_selection.h"
#include "records/testdb_fixture.h"
#include "seatrials/state.h"
#include "support/power_cuts.h"
#include "support/status_lines.h"
#include "support/other_programs.h"

namespace {

using records::TestRecord;

// A sample test: measured and calculated speed and rpm.
TestRecord Trial(int key, float kmh, float calcKmh, float rpm = 5000, float calcRpm = 5000, bool good = true)
{
    TestRecord t = testsupport::MakeTest(key, 1);
    t.KMH = kmh;
    t.CalcKMH = calcKmh;
    t.RPM = rpm;
    t.CalcRPM = calcRpm;
    t.Good = good;
    return t;
}

void UseSample(const std::vector<TestRecord>& tests)
{
    records::TestSample = tests;
    records::TestSampleCount = static_cast<int>(tests.size());
}

TEST(DeviationClass, StrictThresholdsAtSigmaThirdsOneTwoAndThreeSigma)
{
    struct Case {
        float sigma;
        int deviation;   // whole percent
        int expected;
    };
    const Case cases[] = {
        {0.05f, 5, 3},      // exactly sigma: not above it
        {0.03f, 3, 3},      // exactly sigma where 0.03 is not exact in binary
        {0.03f, -3, -3},
        {0.04f, -10, -5},   // -2.5 sigma
        {0.05f, 10, 4},     // exactly 2 sigma
        {0.05f, 15, 5},     // exactly 3 sigma
        {0.05f, 16, 6},
        {0.06f, 2, 1},      // exactly sigma / 3
        {0.06f, 3, 2},
        {0.06f, 4, 2},      // exactly 2 sigma / 3
        {0.06f, 5, 3},
        {0.05f, 0, 1},      // zero counts as positive
        {records::kNoTestSigma, 90, 1},
        {records::kNoTestSigma, -90, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sigma " << c.sigma << " deviation " << c.deviation);
        for (int quantity : {1, 2}) {
            records::TestSigma = {records::kNoTestSigma, records::kNoTestSigma, 0.5f};
            records::TestSigma[static_cast<std::size_t>(quantity - 1)] = c.sigma;
            std::int16_t cls = 99;
            seatrials::DeviationClass(static_cast<std::int16_t>(c.deviation), cls, quantity);
            EXPECT_EQ(cls, c.expected) << "quantity " << quantity;
        }
    }
}

class TestHistogramsTest : public ::testing::Test {
protected:
    void SetUp() override { core::Language = 2; }
    testsupport::StatusRecorder status_;
};

TEST_F(TestHistogramsTest, BinsAreCentredOnWholeWidthsAndARatioBeyondThemIsNotCounted)
{
    // Speed ratios 0.93 and 1.07: two bins centred at 0.95 and 1.00; 1.07
    // lies in none.  The rpm ratios are all 1: no bin.
    UseSample({Trial(1, 93, 100), Trial(2, 107, 100)});
    seatrials::TestHistograms();
    const std::vector<std::string>& lines = status_.page;
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Histograms");
    EXPECT_EQ(lines[1], "Speed");
    // Five characters a bin: each count under its centre.
    EXPECT_EQ(lines[2], "0.95 1.00");
    EXPECT_EQ(lines[3], "1    0");
    EXPECT_NEAR(records::TestSigma[0], std::sqrt((0.07 * 0.07 + 0.07 * 0.07) / 1), 1e-6);
    EXPECT_NEAR(seatrials::SpeedRatioMean, 1.0, 1e-6);
    EXPECT_EQ(records::TestSigma[1], 0.0f);
    // The bins are released once drawn.
    EXPECT_EQ(seatrials::HistogramBinCount, 0);
    EXPECT_FALSE(core::RunFlag);
}

TEST_F(TestHistogramsTest, ClassesOfEveryTestWhateverItsUseInTheHistograms)
{
    struct Case {
        const char* name;
        std::vector<TestRecord> sample;
        float speedSigma;
        std::vector<int> speedClasses, speedDeviations, rpmClasses;
    };
    TestRecord failed = Trial(3, 40, 30);
    failed.CalcFailed = true;
    const Case cases[] = {
        // One usable speed test (the other is not good): no sigma, and every
        // class is +-1; the test left out of the histograms still has its.
        {"one usable test", {Trial(1, 40, 44), Trial(2, 40, 36, 5000, 5000, false)}, records::kNoTestSigma,
         {-1, 1}, {-10, 10}, {1, 1}},
        // No speed measured: class 7, deviation left at 10000.
        {"speed 0", {Trial(1, 0, 40), Trial(2, 40, 40), Trial(3, 40, 40)}, 0.0f, {7, 1, 1}, {10000, 0, 0}, {1, 1, 1}},
        {"failed calculation", {Trial(1, 40, 40), Trial(2, 40, 40), failed}, 0.0f, {1, 1, 7}, {0, 0, 10000},
         {1, 1, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseSample(c.sample);
        seatrials::TestHistograms();
        EXPECT_EQ(records::TestSigma[0], c.speedSigma);
        for (std::size_t k = 0; k < c.sample.size(); ++k) {
            const TestRecord& t = records::TestSample[k];
            EXPECT_EQ(t.SpeedClass, c.speedClasses[k]) << k;
            EXPECT_EQ(t.SpeedDeviation, c.speedDeviations[k]) << k;
            EXPECT_EQ(t.RpmClass, c.rpmClasses[k]) << k;
        }
    }
}

TEST_F(TestHistogramsTest, SummaryLinesCountAndShowPercentages)
{
    UseSample({Trial(1, 45, 50, 4800, 5000), Trial(2, 55, 50, 5200, 5000), Trial(3, 0, 50, 0, 5000)});
    seatrials::TestHistograms();
    const std::vector<std::string>& lines = status_.page;
    ASSERT_GE(lines.size(), 5u);
    const std::vector<std::string> summary(lines.end() - 5, lines.end());
    EXPECT_EQ(summary, (std::vector<std::string>{
                           " Tests number in database:        3",
                           " Speed tests number:      2",
                           " RPM tests number:      2",
                           " St.Dv. and Estimated value of speed, %:   14.14 100.00",
                           " St.Dv. and Estimated value of rpm, %:    5.66 100.00",
                       }));
}

// The demo runabout's trials as Tests > Histogram selects them for its prop 2
// (every prop of the same structure): measured and calculated speed and rpm.
std::vector<TestRecord> DemoRunaboutTrials()
{
    struct Row {
        int key;
        float kmh, calcKmh, rpm, calcRpm;
    };
    const Row rows[] = {
        {1, 38.2f, 36.76f, 3950, 3994.1f},  {2, 37.0f, 35.57f, 3370, 3416.6f},  {3, 36.5f, 33.47f, 3200, 3315.0f},
        {4, 48.8f, 46.83f, 4870, 4835.3f},  {5, 48.1f, 45.1f, 4000, 4164.5f},   {6, 51.2f, 49.81f, 4550, 4598.2f},
        {8, 46.0f, 43.99f, 3850, 3936.7f},  {16, 36.6f, 35.13f, 3410, 3405.8f}, {17, 41.7f, 39.45f, 5050, 5257.5f},
        {18, 0.0f, 39.75f, 4830, 4896.6f},  {19, 50.3f, 46.54f, 4760, 4836.7f}, {20, 51.1f, 48.77f, 3850, 4044.8f},
        {21, 50.1f, 49.07f, 4110, 4136.5f},
    };
    std::vector<TestRecord> tests;
    for (const Row& r : rows)
        tests.push_back(Trial(r.key, r.kmh, r.calcKmh, r.rpm, r.calcRpm));
    return tests;
}

// The histograms drawn in windows of their own beside the main window, laid
// out as the program lays out its main window of 1024 x 727 pixels.
class HistogramWindowsTest : public TestHistogramsTest {
protected:
    void SetUp() override
    {
        TestHistogramsTest::SetUp();
        chartstest::OpenProgramChartWindow();
        core::LineWeight = 2.0f;
    }
    void TearDown() override { platform::CloseFrame(); }
};

// The demo trials as the command selects them with and without the pitch
// group: the bins, their counts, the shares and the legend's expected value.
TEST_F(HistogramWindowsTest, DemoTrialsGiveTheBinsOfTheirRatiosAndNoChartWithoutABin)
{
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::vector<std::string> bins;   // the status lines from "Speed" to the rpm counts
        std::string speedSummary, rpmSummary;
        double speedCentre;
        int speedCount;                  // tests in the speed bin
        int rpmCount;                    // tests in the rpm bin at 0.95; 0: no rpm chart
        std::string legend;              // of the rpm chart; blank when it has no bin
    };
    const Case cases[] = {
        // Speed ratios 1.021 .. 1.090: one bin (0.069 / 0.05 truncated),
        // centred on 1.00, which holds only 1.021; rpm ratios 0.952 .. 1.007:
        // one bin centred on 0.95 with the four ratios up to 0.975.  The
        // legend's expected value is that of the bins, not the mean ratio.
        {"every prop of the structure",
         {1, 2, 3, 4, 5, 6, 8, 16, 17, 18, 19, 20, 21},
         {"Speed", "1.00", "1", "rpm", "0.95", "4"},
         " St.Dv. and Estimated value of speed, %:    5.61 105.00",
         " St.Dv. and Estimated value of rpm, %:    2.59  98.10",
         1.00,
         1,
         4,
         "Tests number: 13; St.Dv.: 3%; Expected value: 95%"},
        // The pitch group of prop 2: speed ratios 1.039 .. 1.090, one bin on
        // 1.05 with five of them; rpm ratios 0.960 .. 1.007 span less than
        // one width: no bin, and no rpm chart.
        {"the pitch group",
         {1, 2, 3, 4, 16, 17, 18, 19},
         {"Speed", "1.05", "5", "rpm", "", ""},
         " St.Dv. and Estimated value of speed, %:    6.41 105.59",
         " St.Dv. and Estimated value of rpm, %:    2.25  98.50",
         1.05,
         5,
         0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CloseChildWindow(seatrials::kSpeedHistogramWindow);
        platform::CloseChildWindow(seatrials::kRpmHistogramWindow);
        std::vector<TestRecord> sample;
        for (const TestRecord& t : DemoRunaboutTrials())
            if (std::find(c.keys.begin(), c.keys.end(), t.I) != c.keys.end())
                sample.push_back(t);
        UseSample(sample);
        seatrials::TestHistograms();
        const std::vector<std::string>& lines = status_.page;
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 7), c.bins);
        EXPECT_EQ(lines[10], c.speedSummary);
        EXPECT_EQ(lines[11], c.rpmSummary);
        EXPECT_EQ(charts::ChartCurveArrays.CurveNames.at(1), c.legend);
        EXPECT_TRUE(platform::ChildWindowExists(seatrials::kSpeedHistogramWindow));
        EXPECT_EQ(platform::ChildWindowExists(seatrials::kRpmHistogramWindow), c.rpmCount > 0);
        // Each step at its share of the tests across its bin.
        const auto curve = static_cast<platform::Rgb>(charts::CurveColours(1)[0]);
        const auto step = [&](int unit, double centre, int count) {
            ASSERT_TRUE(platform::SetActiveWindow(unit));
            const double share = 100.0 * count / static_cast<double>(sample.size());
            EXPECT_TRUE(plottest::ColourNear(centre, share, curve)) << unit;
            EXPECT_FALSE(plottest::ColourNear(centre, share / 2, curve, 2)) << unit;
        };
        step(seatrials::kSpeedHistogramWindow, c.speedCentre, c.speedCount);
        if (c.rpmCount > 0)
            step(seatrials::kRpmHistogramWindow, 0.95, c.rpmCount);
    }
}

TEST_F(HistogramWindowsTest, BothChartsComeToTheFrontWithEveryPaneOnTheirCanvas)
{
    UseSample(DemoRunaboutTrials());
    seatrials::TestHistograms();
    // The summary lines went to the main window; the charts are in front of
    // it, the speed histogram on top, and drawing is back with the main window.
    EXPECT_EQ(platform::GetFocusWindow(), seatrials::kSpeedHistogramWindow);
    EXPECT_EQ(platform::GetActiveWindow(), core::MainUnit);

    for (int unit : {seatrials::kSpeedHistogramWindow, seatrials::kRpmHistogramWindow}) {
        SCOPED_TRACE(unit);
        platform::WindowConfig config;
        ASSERT_TRUE(platform::GetWindowConfig(unit, config));
        EXPECT_EQ(config.pixelWidth, 1024);
        EXPECT_EQ(config.pixelHeight, 727);
        // The title, plot and legend panes each hold drawn pixels on the canvas.
        const platform::Rgb background = platform::CanvasPixel(unit, 0, 0);
        for (int pane : {1, 3, 4}) {
            const charts::ChartPaneBox& box = charts::ChartPane[pane];
            int drawn = 0;
            for (int y = box.PixelTop; y <= std::min<int>(box.PixelBottom, config.pixelHeight - 1); ++y)
                for (int x = box.PixelLeft; x <= std::min<int>(box.PixelRight, config.pixelWidth - 1); ++x)
                    if (platform::CanvasPixel(unit, x, y) != background)
                        ++drawn;
            EXPECT_GT(drawn, 50) << "pane " << pane;
        }
    }
}

// Histo on a small test.dat: the feature dialog accepted, the sample chosen
// by the test.
class HistoCommand : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        StandardDatabases();
        records::Slots.Design = [] { core::OkFlag = true; };
        seatrials::SelectHistogramSample = [this] {
            UseSample(sample_);
            core::OkFlag = true;
        };
    }
    void Open(const std::vector<TestRecord>& tests)
    {
        WriteTests("Test/test.dat", tests);
        UseTestDb();
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        boxes_.clear();
        before_ = FileBytes(Path("Test/test.dat"));
    }
    bool BoxWithText(const std::string& text) const
    {
        for (const auto& b : boxes_)
            if (b.text == text) return true;
        return false;
    }
    std::vector<TestRecord> sample_;
    std::vector<std::uint8_t> before_;
};

TEST_F(HistoCommand, AnsweringNoLeavesTheDatabaseByteIdentical)
{
    const std::vector<TestRecord> tests{Trial(1, 45, 50), Trial(2, 55, 50)};
    Open(tests);
    sample_ = tests;
    answers_.push_back(platform::MsgAnswer::No);
    seatrials::Histo(false);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Write histo data to the tests database?");
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), before_);
    // The classes stay in the sample in memory.
    EXPECT_EQ(records::TestSample[0].SpeedClass, -3);   // -11 % against sigma 14.1 %
}

TEST_F(HistoCommand, WriteBackRewritesTheLiveRecordOfEachKeyAndLeavesADeletedOneDeleted)
{
    // Record 1 is a deleted test whose key 1 was reused by record 3.
    TestRecord deleted = Trial(1, 45, 50);
    deleted.Del = true;
    const std::vector<TestRecord> tests{deleted, Trial(2, 50, 50), Trial(1, 55, 50), Trial(3, 60, 50)};
    Open(tests);
    sample_ = {tests[2], tests[1]};
    answers_.push_back(platform::MsgAnswer::Yes);
    seatrials::Histo(false);
    EXPECT_TRUE(boxes_.size() == 1u) << boxes_.back().text;

    const std::vector<TestRecord> after = ReadTests("Test/test.dat");
    ASSERT_EQ(after.size(), 4u);
    EXPECT_TRUE(after[0].Del);
    EXPECT_EQ(after[0].SpeedClass, 0);
    EXPECT_EQ(after[2].SpeedClass, 3);   // 9 % against sigma 10 %
    EXPECT_EQ(after[1].SpeedClass, 1);
    EXPECT_EQ(after[3].SpeedClass, 0);   // not in the sample
    // Nothing but the classes changed: the deleted and the unselected
    // records are byte-identical.
    const auto after_bytes = FileBytes(Path("Test/test.dat"));
    ASSERT_EQ(after_bytes.size(), before_.size());
    EXPECT_TRUE(std::equal(before_.begin(), before_.begin() + 400, after_bytes.begin()));
    EXPECT_TRUE(std::equal(before_.begin() + 1200, before_.end(), after_bytes.begin() + 1200));
    EXPECT_TRUE(AnyStatus(" Database file changed: 0"));
}

// Every live record is rewritten from the sample entries of its key in
// sample order (the last one stays), as a search of the whole sample for
// each record gives it: keys repeated in the file and in the sample, keys
// with gaps, a deleted record whose key the sample carries.
TEST_F(HistoCommand, WriteBackOfRepeatedAndGappedKeysMatchesASearchOfTheWholeSample)
{
    TestRecord deleted = Trial(7, 45, 50);
    deleted.Del = true;
    const std::vector<TestRecord> tests{deleted,          Trial(100000, 50, 50), Trial(7, 55, 50),
                                        Trial(3, 60, 50), Trial(7, 40, 50),      Trial(12, 52, 50)};
    Open(tests);
    sample_ = {Trial(7, 55, 50), tests[1], Trial(7, 70, 50), tests[3], Trial(100000, 30, 50)};
    answers_.push_back(platform::MsgAnswer::Yes);
    seatrials::Histo(false);

    std::vector<std::uint8_t> expected = before_;
    for (std::size_t r = 0; r < tests.size(); ++r) {
        if (!records::IsLiveTest(tests[r])) continue;
        const TestRecord* last = nullptr;
        for (const TestRecord& entry : records::TestSample)
            if (entry.I == tests[r].I) last = &entry;
        if (last == nullptr) continue;
        const auto bytes = records::PackTest(*last);
        std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<long>(r * 400));
    }
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), expected);
    EXPECT_NE(FileBytes(Path("Test/test.dat")), before_);
}

// Another writer appends a record while the classes are about to be
// written: the file is no longer as the program left it, so nothing is
// written into it and one box says so.
TEST_F(HistoCommand, ASizeChangeOfTheDatabaseGivesTheChangedFileBoxAndTheProgramGoesOn)
{
    const std::vector<TestRecord> tests{Trial(1, 45, 50), Trial(2, 55, 50)};
    Open(tests);
    sample_ = tests;
    int calls = 0;
    std::vector<std::uint8_t> appended;
    seatrials::TestFileSize = [&](const std::string& path) {
        const std::int64_t size = platform::FileSize(path);
        if (++calls == 1) {
            // Their version of test 1, written in place.
            std::vector<std::uint8_t> theirs = FileBytes(path);
            const records::TestBytes their1 = records::PackTest(Trial(1, 47, 50));
            std::copy(their1.begin(), their1.end(), theirs.begin());
            testsupport::WriteInPlaceWithOldTimes(path, theirs);
            appended = FileBytes(path);
        }
        return size;
    };
    answers_.push_back(platform::MsgAnswer::Yes);
    seatrials::Histo(false);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text.rfind("The database file\r" + records::TestDbPath + "\rwas rewritten by another program", 0),
              0u)
        << boxes_[1].text;
    EXPECT_NE(boxes_[1].text.find("Nothing was written"), std::string::npos) << boxes_[1].text;
    EXPECT_EQ(FileBytes(records::TestDbPath), appended);

    // The command ended, the program did not: the next one runs.
    seatrials::TestFileSize = platform::FileSize;
    answers_.push_back(platform::MsgAnswer::No);
    seatrials::Histo(false);
    EXPECT_EQ(boxes_.size(), 3u);
}

TEST_F(HistoCommand, AFailedWriteGivesTheRestoreBoxAndEndsTheCommand)
{
    const std::vector<TestRecord> tests{Trial(1, 45, 50), Trial(2, 55, 50)};
    Open(tests);
    sample_ = tests;
    // test.dat open for reading only: every write fails.
    const int unit = records::TestUnit;
    platform::CloseUnit(unit);
    ASSERT_TRUE(platform::OpenDirectFile(unit, records::TestDbPath, 400, platform::FileAccess::Read));
    answers_.push_back(platform::MsgAnswer::Yes);
    seatrials::Histo(false);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "Необходимо восстановить файл базы из *.bak");
    EXPECT_EQ(boxes_[1].caption, "Критическая ошибка записи @ REC=1");
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), before_);
}

// The write-ahead note of test.bak cannot be written (a folder under its
// name): no class is written, one box after the question names the note and
// the reason, and no restore box follows.
TEST_F(HistoCommand, AWriteBackWhoseNoteCannotBeWrittenWritesNoClass)
{
    const std::vector<TestRecord> tests{Trial(1, 45, 50), Trial(2, 55, 50)};
    Open(tests);
    sample_ = tests;
    const std::string note = records::BackupPathOfUnit(records::TestUnit) + ".keep";
    std::filesystem::create_directory(note);
    answers_.push_back(platform::MsgAnswer::Yes);
    seatrials::Histo(false);
    std::filesystem::remove(note);
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), before_);
    ASSERT_EQ(boxes_.size(), 2u) << boxes_.back().text;
    EXPECT_EQ(boxes_[1].text, "The file\r" + records::TestDbPath +
                                  "\ris left as it was: the note that must reach the disk before the file is written "
                                  "could not be written:\r" +
                                  note + "\rIs a directory");
}

// The write-back cut by a power failure at each of its writes (its one
// write-ahead note, each record), then a start: every test holds its old or
// its new bytes, or a box names it and test.bak keeps its old bytes.
TEST_F(HistoCommand, AWriteBackCutByAPowerFailureAtAnyWriteLosesNoTest)
{
    const std::vector<TestRecord> tests{Trial(1, 45, 50), Trial(2, 50, 50), Trial(3, 55, 50)};
    const auto run = [&](const platform::WriteFault& fault) {
        Open(tests);
        WriteTests("Test/test.bak", tests);
        sample_ = {tests[0], tests[2]};
        answers_.push_back(platform::MsgAnswer::Yes);
        platform::InjectWriteFault(fault);
        seatrials::Histo(false);
    };
    run({});
    const std::int64_t writes = platform::CountedWrites();
    platform::ClearWriteFault();
    const auto after = FileBytes(Path("Test/test.dat"));
    ASSERT_NE(after, before_) << "the write-back wrote nothing";
    const auto piece = [](const std::vector<std::uint8_t>& bytes, int n) {
        return testsupport::RecordBytes(bytes, 400, n);
    };
    for (const platform::WriteFault& cut : testsupport::PowerCutsAtEveryWrite(writes)) {
        SCOPED_TRACE("cut at write " + std::to_string(cut.failingWrite));
        run(cut);
        const auto before = before_;
        ASSERT_TRUE(platform::PowerFailed());
        testsupport::ForgetTheCutProcess();
        boxes_.clear();
        testsupport::OpenDatabasesAsAStart();
        EXPECT_TRUE(core::OkFlag);
        const auto now = FileBytes(Path("Test/test.dat"));
        for (int n = 1; n <= 3; ++n) {
            const auto stored = piece(now, n);
            if (stored == piece(before, n) || stored == piece(after, n)) continue;
            EXPECT_TRUE(!boxes_.empty() && boxes_[0].text.find("may have been damaged: ") != std::string::npos &&
                        boxes_[0].text.find(std::to_string(n)) != std::string::npos)
                << n;
            EXPECT_EQ(piece(FileBytes(Path("Test/test.bak")), n), piece(before, n)) << n;
        }
    }
}

// A test whose fit and classes a save cleared since test.bak was made
// gets its classes back from the write-back: the record it writes is its
// backup copy but for the end, which is zero bytes where the copy's is not,
// as a damaged disk leaves a record.  The next start knows that end as the
// program's own: no box, no copy held, and test.bak is made anew.
TEST_F(HistoCommand, AZeroEndTheWriteBackWritesIsTheProgramsOwnAtTheNextStart)
{
    TestRecord fitted = Trial(3, 55, 50);
    fitted.J = 0.9f;
    fitted.KT = 0.2f;
    fitted.KQ = 0.03f;
    const std::vector<TestRecord> tests{Trial(1, 45, 50), Trial(2, 50, 50), fitted};
    Open(tests);
    // The classes written, and test.bak made from the file then.
    sample_ = {tests[0], fitted};
    answers_.push_back(platform::MsgAnswer::Yes);
    seatrials::Histo(false);
    ASSERT_EQ(boxes_.size(), 1u) << boxes_.back().text;
    WriteBytes(Path("Test/test.bak"), FileBytes(Path("Test/test.dat")));
    const auto copy = testsupport::RecordBytes(FileBytes(Path("Test/test.bak")), 400, 3);
    // The save that clears the fit and the classes.
    TestRecord cleared = fitted;
    cleared.J = cleared.KT = cleared.KQ = 0.0f;
    records::TestBuffer = cleared;
    core::OkFlag = true;
    records::WriteTestRecord(3, records::TestUnit);
    ASSERT_TRUE(core::OkFlag && records::SyncRecords(records::TestUnit));

    sample_ = {tests[0], cleared};
    answers_.push_back(platform::MsgAnswer::Yes);
    boxes_.clear();
    seatrials::Histo(false);
    ASSERT_EQ(boxes_.size(), 1u) << boxes_.back().text;
    const auto written = FileBytes(Path("Test/test.dat"));
    const auto classed = testsupport::RecordBytes(written, 400, 3);
    // Its fit (J, KT, KQ from byte 351 on) zero, the rest as the copy.
    ASSERT_NE(classed, copy);
    ASSERT_TRUE(std::equal(copy.begin(), copy.begin() + 351, classed.begin()));
    ASSERT_TRUE(std::all_of(classed.begin() + 351, classed.end(), [](std::uint8_t b) { return b == 0; }));

    testsupport::ForgetTheCutProcess();
    boxes_.clear();
    testsupport::OpenDatabasesAsAStart();
    EXPECT_TRUE(core::OkFlag);
    for (const auto& b : boxes_) ADD_FAILURE() << b.text;
    EXPECT_TRUE(records::HeldRecordNumbers(Path("Test/test.bak")).empty());
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), written);
    EXPECT_EQ(testsupport::RecordBytes(FileBytes(Path("Test/test.bak")), 400, 3), classed) << "test.bak made anew";
}

// On a folder kept on a network share every file call costs milliseconds:
// the write-back of 5 000 trials (2 MB) takes a few hundred calls at most,
// not one or more a trial, with the sample every other trial of the file.
TEST_F(HistoCommand, WriteBackOfFiveThousandTrialsTakesAFewHundredFileCalls)
{
    constexpr int kTrials = 5000;
    std::vector<TestRecord> tests;
    for (int n = 1; n <= kTrials; ++n) tests.push_back(Trial(n, static_cast<float>(40 + n % 20), 50));
    Open(tests);
    sample_.clear();
    for (int n = 1; n <= kTrials; n += 2) sample_.push_back(tests[static_cast<std::size_t>(n - 1)]);
    answers_.push_back(platform::MsgAnswer::Yes);
    const std::int64_t before = platform::FileCalls();
    seatrials::Histo(false);
    const std::int64_t calls = platform::FileCalls() - before;
    EXPECT_LE(calls, 300);
    // test.dat's two mebibyte pieces read, and written over every other
    // trial: one call each at the least.
    EXPECT_GE(calls, 4);

    std::vector<std::uint8_t> expected = before_;
    for (const TestRecord& entry : records::TestSample) {
        const auto bytes = records::PackTest(entry);
        std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<long>((entry.I - 1) * 400));
    }
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), expected);
    EXPECT_NE(FileBytes(Path("Test/test.dat")), before_);
}

TEST_F(HistoCommand, AnEmptySampleGivesAMessageAndEndsTheCommand)
{
    Open({Trial(1, 45, 50)});
    seatrials::Histo(false);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "No test records for this hull/motor/prop ");
    EXPECT_FALSE(core::RunFlag);
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), before_);
}

TEST_F(HistoCommand, ACancelledFeatureDialogEndsBeforeTheSelection)
{
    Open({Trial(1, 45, 50)});
    records::Slots.Design = [] { core::OkFlag = false; };
    bool selected = false;
    seatrials::SelectHistogramSample = [&selected] { selected = true; };
    records::DataSelection.SizeAndStructure = true;
    records::DataSelection.StructureOnly = false;
    seatrials::Histo(false);
    EXPECT_FALSE(selected);
    EXPECT_TRUE(boxes_.empty());
    // The selection the command works with was set before the dialog.
    EXPECT_TRUE(records::DataSelection.StructureOnly);
    EXPECT_FALSE(records::DataSelection.SizeAndStructure);
    EXPECT_EQ(records::DataSelection.SizeFuzziness, 0);
}

}  // namespace
