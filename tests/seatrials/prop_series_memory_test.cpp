// Tests > Find Prop Series and Tests > Histogram at a user's size: each
// holds the tests it reads once.  test.dat holds 20 000 trials over 400
// props of many sizes and features, 200 hulls and 200 motors, a prop's
// trials spread over the whole file, and the database is open as Tests >
// Open Database leaves it, its live tests held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/state.h"
#include "dbcommands/state.h"
#include "platform/files.h"
#include "records/backup_holds.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "seatrials/batches.h"
#include "seatrials/histograms.h"
#include "seatrials/state.h"

#include "records/testdb_fixture.h"
#include "support/heap_peak.h"

namespace {

using records::PropRecord;
using records::TestRecord;

constexpr int kTrials = 20000;
constexpr int kProps = 400;
constexpr int kHullsAndMotors = 200;
constexpr std::int64_t kFileBytes = std::int64_t{kTrials} * records::kTestRecordLength;
// The pieces a command holds at once while it reads: a run of test.dat and
// its read buffer, and a piece each of the prop, hull and motor databases
// (a mebibyte each), with room to spare.
constexpr std::int64_t kPieces = 6 * (std::int64_t{1} << 20);

class SeriesAndHistogramMemory : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        std::vector<PropRecord> props;
        for (int k = 1; k <= kProps; ++k) {
            PropRecord p = test_db::MakeProp(k, "Prop " + std::to_string(k),
                                             0.20f + 0.005f * static_cast<float>(k % 40),
                                             0.25f + 0.01f * static_cast<float>(k % 17));
            p.Blades = static_cast<std::int8_t>(3 + k % 2);
            p.Material = static_cast<std::int8_t>(k % 3);
            p.Exhaust = static_cast<std::int8_t>(k / 3 % 2);
            props.push_back(p);
        }
        WriteUsersDatabases(0, kHullsAndMotors);
        WriteProps(props);
        std::vector<TestRecord> trials = SpreadTrials(kTrials, kProps, kHullsAndMotors);
        for (TestRecord& t : trials) {
            const PropRecord& p = props[static_cast<std::size_t>(t.PropKey - 1)];
            t.D = p.Diameter;
            t.H = p.Pitch;
            t.B = p.Blades;
            t.M = p.Material;
            t.E = p.Exhaust;
            t.Good = true;
            t.CalcKMH = 38.0f + 0.5f * static_cast<float>(t.I % 9);
            t.CalcRPM = 4800.0f + 40.0f * static_cast<float>(t.I % 11);
            if (records::IsLiveTest(t)) ++live_;
        }
        WriteTests("Test/test.dat", trials);
        UseTestDb();
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        ASSERT_EQ(records::TestSample.size(), static_cast<std::size_t>(live_));
        boxes_.clear();
    }
    // The histogram of every live trial: the project's prop, with no
    // feature that must agree, is matched by every test.
    static void HistogramOfEveryTrial() { EveryTrialMatchesTheProjectsProp(); }
    static std::int64_t Bytes(std::size_t tests)
    {
        return static_cast<std::int64_t>(tests) * static_cast<std::int64_t>(sizeof(TestRecord));
    }
    int live_ = 0;
};

#ifdef TESTSUPPORT_COUNTS_HEAP

// The members are read once more for their lines, in runs of the file: the
// pieces read are let go as they are passed, not held until the log is
// written (which would hold the whole file beside the tests held).
TEST_F(SeriesAndHistogramMemory, FindPropSeriesHoldsItsLogAndAPieceNotTheFile)
{
    records::Slots.Design = [] { core::OkFlag = true; };
    const testsupport::HeapPeak peak;
    ASSERT_TRUE(peak.ok);

    seatrials::Batches(false);

    const std::int64_t log = platform::FileSize(seatrials::kBatchLogFile);
    ASSERT_GT(log, 0);
    // Every live trial is a member of one series (sizes are not compared).
    int members = 0;
    for (int g = 0; g < dbcommands::GroupCount; ++g)
        for (const std::int32_t record : dbcommands::PropGroups[static_cast<std::size_t>(g)])
            if (record != 0) ++members;
    EXPECT_EQ(members, live_);
    EXPECT_GT(dbcommands::GroupCount, 4);
    // The log's text, what each member line shows, and the pieces.  The
    // file held as it is read would add its 8 MB.
    EXPECT_LT(peak.Rise(), log + kPieces + 32 * std::int64_t{kTrials}) << "bytes above the start";
    EXPECT_GE(peak.Rise(), log) << "the log's text at the least";
}

// The sample replaces the tests held before it: it is read after they go,
// and no hull, motor and prop is kept for each of its tests, which the
// histograms do not compute with.  The tests held at the start and the
// command's rise above them stay within the larger of those tests and the
// sample, once, and the pieces read.
TEST_F(SeriesAndHistogramMemory, HistogramHoldsItsSampleOnce)
{
    HistogramOfEveryTrial();
    // The charts' windows and canvases are made by a first run.  Then the
    // tests are held as the opening left them, with no sample arrays, as
    // in a program where no correction has run.
    seatrials::Histo(false);
    records::SampleHulls = std::vector<records::HullRecord>();
    records::SampleMotors = std::vector<records::MotorRecord>();
    records::SampleProps = std::vector<records::PropRecord>();
    records::OpenTestBase();
    ASSERT_TRUE(core::OkFlag);
    ASSERT_EQ(records::TestSample.size(), static_cast<std::size_t>(live_));
    boxes_.clear();
    const std::int64_t held = Bytes(records::TestSample.size());

    const testsupport::HeapPeak peak;
    ASSERT_TRUE(peak.ok);
    seatrials::Histo(false);

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Write histo data to the tests database?");
    EXPECT_EQ(records::TestSample.size(), static_cast<std::size_t>(live_));
    EXPECT_GT(seatrials::SpeedTestsUsed, 0);
    // The sample read beside the tests held, copied while the tests
    // without their records are left out, or a hull, motor and prop kept
    // for each test (more than the sample again) would go beyond.
    const std::int64_t sample = Bytes(records::TestSample.size());
    EXPECT_LT(held + peak.Rise(), std::max(held, sample) + kPieces + 32 * std::int64_t{kTrials})
        << "bytes of the tests held and above them";
    EXPECT_GE(peak.Rise(), std::int64_t{1} << 20) << "a piece of the file read at the least";
}

// The write-back plans every test of the sample into the rewrite of
// test.dat, which holds room for the new bytes of every record of the file
// and how each changes until they are written.  Beside that and the pieces
// it holds a key and an entry number for each sample test, to find the
// entries of each record it reads.
TEST_F(SeriesAndHistogramMemory, HistogramWriteBackHoldsAKeyAndAnEntryForEachTest)
{
    HistogramOfEveryTrial();
    answers_.push_back(platform::MsgAnswer::Yes);
    // From the write-back's start (its first look at the file's size).
    std::optional<testsupport::HeapPeak> peak;
    seatrials::TestFileSize = [&peak](const std::string& path) {
        if (!peak) peak.emplace();
        return platform::FileSize(path);
    };

    seatrials::Histo(false);

    ASSERT_TRUE(peak && peak->ok);
    ASSERT_EQ(boxes_.size(), 1u);
    // Each test's record (record n holds key n) took its entry's classes.
    const std::vector<std::uint8_t> file = FileBytes(Path("Test/test.dat"));
    ASSERT_EQ(static_cast<std::int64_t>(file.size()), kFileBytes);
    int written = 0;
    for (const TestRecord& entry : records::TestSample) {
        const records::TestBytes bytes = records::PackTest(entry);
        const auto at = file.begin() + static_cast<long>(entry.I - 1) * records::kTestRecordLength;
        if (std::equal(bytes.begin(), bytes.end(), at)) ++written;
    }
    EXPECT_EQ(written, live_);
    // The key and entry number take eight bytes a test; a map of lists of
    // entries by key would add some fifty.
    const std::int64_t rewrite =
        kFileBytes + std::int64_t{kTrials} * static_cast<std::int64_t>(sizeof(records::PlannedChange) + sizeof(int));
    EXPECT_LT(peak->Rise(), rewrite + kPieces + 32 * std::int64_t{kTrials}) << "bytes above the write-back's start";
    EXPECT_GE(peak->Rise(), kFileBytes) << "the new bytes of every test at the least";
}

#endif

}  // namespace
