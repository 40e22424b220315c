// The selections and the write-back read test.dat in runs of records and
// each hull, motor and prop record once; what they give must be what a
// reading of one record at a time gives: across the ends of the runs, with a
// record that cannot be read in the middle of a run, and with a database
// record that cannot be read for several tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "records/record_io.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_fixture.h"
#include "seatrials/histograms.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "seatrials/test_sample.h"

namespace {

using records::DataSelection;
using records::TestRecord;
using testsupport::MakeHull;
using testsupport::MakeMotor;
using testsupport::MakeProp;
using testsupport::MakeTest;

// More records than two runs of the reader hold, so that the file ends in
// the middle of a third.
constexpr int kRecords = 2 * records::TestRecordReader::kBlockRecords + 44;
constexpr int kRun = records::TestRecordReader::kBlockRecords;
// A prop key that is not in the prop database.
constexpr int kMissingProp = 9;

class RunWiseReading : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::SetLanguage(2);
        // Props 1 and 2 differ in their series only.
        records::PropRecord p1 = MakeProp(1, "Prop 1");
        p1.Series = 5;
        records::PropRecord p2 = MakeProp(2, "Prop 2");
        p2.Series = 6;
        WriteProps({p1, p2});
        WriteHulls({MakeHull(1, "Hull 1"), MakeHull(2, "Hull 2")});
        WriteMotors({MakeMotor(1, "Motor 1"), MakeMotor(2, "Motor 2")});
        records::ProjectProps = {p1};
        records::PropCount = 1;
        records::SelectedProp = 1;
        // The histogram's switches, with the pitch groups: a test's series
        // decides.
        DataSelection.SizeAndStructure = false;
        DataSelection.StructureOnly = true;
        DataSelection.SizeFuzziness = 0;
        DataSelection.SameSeries = true;
        records::MinSampleForGroups = 1;
    }
    void OpenTests(const std::vector<TestRecord>& tests)
    {
        WriteTests("Test/test.dat", tests);
        UseTestDb();
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        records::FileNameBuffer = "/tmp/test.bak   ";
        boxes_.clear();
        status_.clear();
    }
    // Cuts a database file to whole records and half a record more, while
    // it stays open with its old count.
    void CutFile(const std::string& relative, int wholeRecords, int recordLength)
    {
        std::filesystem::resize_file(Path(relative),
                                     static_cast<std::uintmax_t>(wholeRecords * recordLength + recordLength / 2));
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes_) texts.push_back(b.caption + ": " + b.text);
        return texts;
    }
    static std::vector<std::int32_t> Keys(const std::vector<TestRecord>& tests)
    {
        std::vector<std::int32_t> keys;
        for (const TestRecord& t : tests) keys.push_back(t.I);
        return keys;
    }
    // The keys of the tests the picker's list shows, line by line.
    static std::vector<std::int32_t> ShownKeys()
    {
        std::vector<std::int32_t> keys;
        for (int line = 1; line <= static_cast<int>(seatrials::ShownTests.size()); ++line)
            keys.push_back(seatrials::ShownTest(line)->I);
        return keys;
    }
};

// Record n: key n, prop 1 or 2 (series 5 or 6), some deleted, some not good,
// and, on both sides of each end of a run, tests whose prop is not in the
// database: the reader leaves such a test the series of the record read
// before it.
TestRecord RunTest(int n)
{
    const bool missing = n == kRun || n == kRun + 1 || n == 2 * kRun || n == 2 * kRun + 1 || n == kRecords;
    TestRecord t = MakeTest(n, missing ? kMissingProp : (n % 3 == 0 ? 2 : 1));
    t.Del = n % 11 == 0;
    t.Good = n % 7 != 0;
    return t;
}

TEST_F(RunWiseReading, ASampleAcrossTheEndsOfTheRunsIsTheSampleOfARecordByRecordReading)
{
    std::vector<TestRecord> tests;
    for (int n = 1; n <= kRecords; ++n) tests.push_back(RunTest(n));
    // Before the missing props at the end of the first run a test of the
    // reference series, at the end of the second one of the other series.
    tests[kRun - 2] = MakeTest(kRun - 1, 1);
    tests[kRun - 2].Good = true;
    tests[2 * kRun - 2] = MakeTest(2 * kRun - 1, 2);
    tests[2 * kRun - 2].Good = true;
    OpenTests(tests);

    seatrials::SelectTestsForProp();

    // One record at a time: the series of a missing prop is the one of the
    // record read before.
    std::vector<std::int32_t> selected, kept;
    std::vector<std::string> leftOut;
    int series = 0;
    for (const TestRecord& t : tests) {
        if (t.PropKey != kMissingProp) series = t.PropKey == 1 ? 5 : 6;
        if (t.Del || !t.Good || series != 5) continue;
        selected.push_back(t.I);
        if (t.PropKey == kMissingProp)
            leftOut.push_back(" Test " + std::to_string(t.I) +
                              " left out: its hull, motor or prop is not in the database");
        else
            kept.push_back(t.I);
    }
    ASSERT_EQ(leftOut.size(), 3u) << "the cases the table must hold";

    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(Keys(records::TestSample), kept);
    EXPECT_EQ(records::SampleProps.size(), kept.size());
    EXPECT_EQ(records::SampleHulls.size(), kept.size());
    // The count in four columns, right-aligned.
    char count[16];
    std::snprintf(count, sizeof count, "%4zu", selected.size());
    std::vector<std::string> lines{" Prop loaded:  Prop 1...Prop " + std::to_string(kMissingProp),
                                   std::string(" -") + count + " props"};
    lines.insert(lines.end(), leftOut.begin(), leftOut.end());
    EXPECT_EQ(status_, lines);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(RunWiseReading, ARecordThatCannotBeReadInTheMiddleOfARunEndsTheSelectionWithItsBox)
{
    std::vector<TestRecord> tests;
    for (int n = 1; n <= kRecords; ++n) tests.push_back(RunTest(n));
    OpenTests(tests);
    // The run from record kRun + 1 brings 72 records; the next is half there.
    CutFile("Test/test.dat", kRun + 72, records::kTestRecordLength);

    seatrials::SelectTestsForProp();

    EXPECT_FALSE(core::OkFlag);
    EXPECT_EQ(records::TestSampleCount, 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"TUnit=" + std::to_string(records::TestUnit) +
                                                    ": Wrong format or file is corrupted @ REC=" + std::to_string(kRun + 73)}));
    EXPECT_TRUE(status_.empty());
}

TEST_F(RunWiseReading, AHullRecordThatCannotBeReadIsReportedForEveryTestThatNamesIt)
{
    for (TestRecord t : {MakeTest(1, 1, 2), MakeTest(2, 1, 1), MakeTest(3, 1, 2), MakeTest(4, 1, 2)}) {
        t.Good = true;
        records::TestSample.push_back(t);
    }
    records::TestSampleCount = 4;
    CutFile("Hulls/AllHulls.hub", 1, records::kHullRecordLength);

    seatrials::ReadTestHullMotorProp();

    // Each test of hull 2 tries it again; its entry stays unset, the loading
    // goes on.
    const std::string box = "HUnit=" + std::to_string(records::HullUnit) + ": Wrong format or file is corrupted @ REC=2";
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{box, box, box}));
    EXPECT_TRUE(core::OkFlag);
    ASSERT_EQ(records::SampleHulls.size(), 4u);
    EXPECT_EQ(records::SampleHulls[0].Key, 0);
    EXPECT_EQ(records::SampleHulls[1].Key, 1);
    EXPECT_EQ(records::SampleHulls[3].Key, 0);
    EXPECT_EQ(records::SampleMotors[3].Key, 1);
    EXPECT_EQ(records::SampleProps[2].Key, 1);
}

TEST_F(RunWiseReading, TheListsPowerFilterReportsAnUnreadableMotorForEveryTestThatNamesIt)
{
    records::TestSample = {MakeTest(1, 1, 1, 2), MakeTest(2, 1, 1, 1), MakeTest(3, 1, 1, 2), MakeTest(4, 1, 1, 1)};
    records::TestSampleCount = 4;
    CutFile("Motors/AllMotors.mob", 1, records::kMotorRecordLength);
    records::TestListFilter.PowerFrom = 0;
    records::TestListFilter.PowerTo = 100000;
    const records::MotorRecord kept = records::MotorBuffer;

    seatrials::FilterTests();

    const std::string box = "MUnit=" + std::to_string(records::MotorUnit) + ": Wrong format or file is corrupted @ REC=2";
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{box, box}));
    EXPECT_EQ(ShownKeys(), (std::vector<std::int32_t>{2, 4}));
    EXPECT_EQ(records::PackMotor(records::MotorBuffer), records::PackMotor(kept));
}

// Histo with the sample given and Yes to the write-back.
class RunWiseWriteBack : public RunWiseReading {
protected:
    void SetUp() override
    {
        RunWiseReading::SetUp();
        records::Slots.Design = [] { core::OkFlag = true; };
        seatrials::SelectHistogramSample = [this] {
            records::TestSample = sample_;
            records::TestSampleCount = static_cast<int>(sample_.size());
            core::OkFlag = true;
        };
    }
    static TestRecord Trial(int key, float kmh, float calcKmh)
    {
        TestRecord t = MakeTest(key, 1);
        t.KMH = kmh;
        t.CalcKMH = calcKmh;
        t.CalcRPM = t.RPM;
        t.Good = true;
        return t;
    }
    std::vector<TestRecord> sample_;
};

TEST_F(RunWiseWriteBack, KeysOnBothSidesOfTheEndsOfTheRunsAreWrittenAsARecordByRecordPassWritesThem)
{
    std::vector<TestRecord> tests;
    for (int n = 1; n <= kRecords; ++n) tests.push_back(Trial(n, 40.0f + static_cast<float>(n % 9), 44.0f));
    // Key 7 lives in record 7, in the last record of the first run and in
    // the first of the second; the record before them, deleted, carries it
    // as well.  The sample names them, the last record of the second run
    // and the last of the file.
    tests[kRun - 2].I = 7;
    tests[kRun - 2].Del = true;
    tests[kRun - 1].I = 7;
    tests[kRun].I = 7;
    OpenTests(tests);
    const std::vector<std::uint8_t> before = FileBytes(Path("Test/test.dat"));
    sample_ = {tests[kRun], tests[2 * kRun - 1], tests[3], tests[kRecords - 1], Trial(7, 30, 44)};
    answers_.push_back(platform::MsgAnswer::Yes);

    seatrials::Histo(false);

    std::vector<std::uint8_t> expected = before;
    for (int r = 0; r < kRecords; ++r) {
        if (!records::IsLiveTest(tests[static_cast<std::size_t>(r)])) continue;
        const TestRecord* last = nullptr;
        for (const TestRecord& entry : records::TestSample)
            if (entry.I == tests[static_cast<std::size_t>(r)].I) last = &entry;
        if (last == nullptr) continue;
        const auto bytes = records::PackTest(*last);
        std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<long>(r) * records::kTestRecordLength);
    }
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), expected);
    EXPECT_NE(expected, before);
    EXPECT_EQ(boxes_.size(), 1u);
}

// test.dat cut by another program in the middle of a run of records while
// it was open: the write-back reads and writes nothing, and after the
// question one box says what happened (not a box per record that the cut
// took away).
TEST_F(RunWiseWriteBack, AFileCutUnderneathInTheMiddleOfARunIsNotWritten)
{
    std::vector<TestRecord> tests;
    for (int n = 1; n <= kRecords; ++n) tests.push_back(Trial(n, 40.0f + static_cast<float>(n % 9), 44.0f));
    OpenTests(tests);
    CutFile("Test/test.dat", kRun + 72, records::kTestRecordLength);
    const std::vector<std::uint8_t> before = FileBytes(Path("Test/test.dat"));
    sample_ = {tests[2], tests[kRun + 70]};
    answers_.push_back(platform::MsgAnswer::Yes);

    seatrials::Histo(false);

    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, "Write histo data to the tests database?");
    EXPECT_NE(boxes_[1].text.find("\rwas cut short by another program while it was open"), std::string::npos)
        << boxes_[1].text;
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), before);
}

}  // namespace

namespace {

// A sample test whose hull or motor record holds a value no field can is left
// out as one whose record is missing is, and the record is named once for
// all the tests that name it.
TEST_F(RunWiseReading, ATestOfARecordOutOfRangeLeavesTheSampleAndTheRecordIsNamedOnce)
{
    WriteHullAndMotorOutOfRange();
    records::TestSample.clear();
    for (TestRecord t : {MakeTest(1, 1, 2, 1), MakeTest(2, 1, 1, 1), MakeTest(3, 1, 2, 1), MakeTest(4, 1, 1, 2),
                         MakeTest(5, 1, 1, 1), MakeTest(6, 1, 1, 2)}) {
        t.Good = true;
        records::TestSample.push_back(t);
    }
    records::TestSampleCount = 6;
    boxes_.clear();
    status_.clear();

    seatrials::ReadTestHullMotorProp();

    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(Keys(records::TestSample), (std::vector<std::int32_t>{2, 5}));
    EXPECT_EQ(records::TestSampleCount, 2);
    ASSERT_EQ(records::SampleHulls.size(), 2u);
    ASSERT_EQ(records::SampleMotors.size(), 2u);
    ASSERT_EQ(records::SampleProps.size(), 2u);
    EXPECT_EQ(records::SampleHulls[1].Key, 1);
    EXPECT_EQ(records::SampleMotors[1].Key, 1);
    EXPECT_EQ(status_, (std::vector<std::string>{
                           " Hull \"Hull 2\": the value of \"Bottom breadth amidships, m\" lies outside "
                           "0 .. 5151.50. Its tests are left out.",
                           " Motor \"Motor 2\": the value of \"Motor weight, kG\" lies outside "
                           "0 .. 999999.9. Its tests are left out."}));
    EXPECT_TRUE(boxes_.empty());
}

}  // namespace
