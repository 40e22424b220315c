// The bytes and the file calls of a rewrite of records here and there in a
// tests database (records::RecordRewrite): on a network share both cost, so
// the records between planned ones are written again only where that saves
// calls without writing much more than what changes.  The bytes are the
// calling thread's own writes to the system (/proc/thread-self/io).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/backup_holds.h"
#include "records/known_records.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "support/heap_peak.h"
#include "support/thread_bytes.h"
#include "testdb_fixture.h"

namespace {

using records::TestRecord;

constexpr int kTrials = 5000;
constexpr std::int64_t kRecord = records::kTestRecordLength;
constexpr std::int64_t kNoteBytes = 1024;

using testsupport::ThreadBytesRead;
using testsupport::ThreadBytesWritten;

struct Pattern {
    const char* what;
    // Record n (1-based) changes.
    bool (*changes)(int n);
    // The most bytes the rewrite may write, in records, and its most calls.
    std::int64_t maxRecordsWritten;
    std::int64_t maxCalls;
    records::RewriteWindows windows = records::RewriteWindows::Sparing;
};

class RecordRewriteBytes : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        for (int n = 1; n <= kTrials; ++n) trials_.push_back(testsupport::MakeTest(n, 1));
        WriteTests("Test/test.dat", trials_);
        UseTestDb();
        ASSERT_TRUE(records::ConnectTestFile());
        records::TestRecordCount = kTrials;
        // What an opening would know of the file: every record as it is.
        const std::vector<std::uint8_t> bytes = FileBytes(Path("Test/test.dat"));
        records::TestKnown.Start(platform::UnitPath(records::TestUnit), records::kTestRecordLength, kTrials);
        for (int n = 1; n <= kTrials; ++n) records::TestKnown.Take(n, bytes.data() + (n - 1) * kRecord);
        // The note's bytes are another file's: this counts test.dat's.
        records::WriteAheadNotes = false;
    }
    void TearDown() override
    {
        records::WriteAheadNotes = true;
        TestDbFixture::TearDown();
    }
    // Every tenth record planned with a new tester; expected takes them.
    void PlanEveryTenth(records::RecordRewrite& rewrite, std::vector<TestRecord>& expected)
    {
        for (int n = 3; n <= kTrials; n += 10) {
            TestRecord& t = expected[static_cast<std::size_t>(n - 1)];
            const records::TestBytes before = records::PackTest(t);
            t.User.SetUtf8("Relinked " + std::to_string(n));
            const records::TestBytes after = records::PackTest(t);
            rewrite.Plan(n, after.data(), before.data());
        }
    }
    std::vector<TestRecord> trials_;
};

class RecordRewritePatterns : public RecordRewriteBytes, public ::testing::WithParamInterface<Pattern> {};

TEST_P(RecordRewritePatterns, WritesWhatChangesAndFewRecordsBesideIt)
{
    const Pattern& p = GetParam();
    std::vector<TestRecord> expected = trials_;
    std::int64_t changed = 0;
    std::int64_t written = 0;
    std::int64_t calls = 0;
    {
        records::RecordRewrite rewrite(records::TestUnit, p.windows);
        for (int n = 1; n <= kTrials; ++n) {
            if (!p.changes(n)) continue;
            TestRecord& t = expected[static_cast<std::size_t>(n - 1)];
            const records::TestBytes before = records::PackTest(t);
            t.User.SetUtf8("Relinked " + std::to_string(n));
            const records::TestBytes after = records::PackTest(t);
            rewrite.Plan(n, after.data(), before.data());
            ++changed;
        }
        const std::int64_t bytesBefore = ThreadBytesWritten();
        const std::int64_t callsBefore = platform::FileCalls();
        ASSERT_TRUE(rewrite.Write([](int) { return false; }));
        written = ThreadBytesWritten() - bytesBefore;
        calls = platform::FileCalls() - callsBefore;
    }
    ASSERT_TRUE(records::SyncRecords(records::TestUnit));
    ASSERT_GE(written, 0) << "no byte count";

    // The changed records at least, each once, and never much more (the
    // backup's note of the records written takes a few dozen bytes).
    EXPECT_GE(written, changed * kRecord);
    EXPECT_LE(written, p.maxRecordsWritten * kRecord + kNoteBytes);
    std::cout << p.what << ": " << written << " bytes, " << calls << " calls\n";
    EXPECT_LE(calls, p.maxCalls);
    EXPECT_GE(calls, test_db::PiecesOf(written)) << "a call at least for each piece written";
    // Every planned record written, the rest as it was.
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), TestBytes(expected));
}

// The records between two planned ones are written again with them while
// they are no more than 256 KiB (640 trials): on a share the bytes cost less
// than the two calls of a window of its own.  Every tenth record, every
// other one, runs of ten, and a prop's trials spread over the years (every
// 600th, 240 000 bytes apart): the windows take the records between, in the
// 2 MB's two pieces.  Every 700th record (280 000 bytes apart) and a single
// record: each on its own, nothing written besides it; a write on its own
// costs its look at the file, the read of what it goes over and the write,
// and the rewrite a few calls of its own besides, as the one record's row
// shows.  Windows of a piece (records::RewriteWindows::Pieces, for the small
// databases) take in any records between.
INSTANTIATE_TEST_SUITE_P(
    Patterns, RecordRewritePatterns,
    ::testing::Values(Pattern{"every tenth", [](int n) { return n % 10 == 3; }, kTrials, 30},
                      Pattern{"every other", [](int n) { return n % 2 == 1; }, kTrials, 30},
                      Pattern{"runs of ten", [](int n) { return (n - 1) % 20 < 10; }, kTrials, 30},
                      Pattern{"every 600th", [](int n) { return n % 600 == 7; }, kTrials, 30},
                      Pattern{"every 700th", [](int n) { return n % 700 == 7; }, kTrials / 700, 4 * (kTrials / 700) + 8},
                      Pattern{"one record", [](int n) { return n == 4321; }, 1, 8},
                      Pattern{"every 700th in pieces", [](int n) { return n % 700 == 7; }, kTrials, 30,
                              records::RewriteWindows::Pieces}),
    [](const ::testing::TestParamInfo<Pattern>& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

// Every other record changes, and the caller read the ones between, which
// it leaves as they are: the windows take those from it, so the rewrite
// reads no more of the file than the writes look at (each piece's bytes
// before), where reading the windows first would read them twice.
TEST_F(RecordRewriteBytes, RecordsKnownBetweenPlannedOnesAreNotReadAgain)
{
    std::vector<TestRecord> expected = trials_;
    std::int64_t read = 0;
    {
        records::RecordRewrite rewrite(records::TestUnit);
        for (int n = 1; n <= kTrials; ++n) {
            TestRecord& t = expected[static_cast<std::size_t>(n - 1)];
            const records::TestBytes before = records::PackTest(t);
            if (n % 2 == 0) {
                rewrite.Know(n, before.data());
                continue;
            }
            t.User.SetUtf8("Relinked " + std::to_string(n));
            const records::TestBytes after = records::PackTest(t);
            rewrite.Plan(n, after.data(), before.data());
        }
        const std::int64_t bytesBefore = ThreadBytesRead();
        ASSERT_TRUE(rewrite.Write([](int) { return false; }));
        read = ThreadBytesRead() - bytesBefore;
    }
    ASSERT_TRUE(records::SyncRecords(records::TestUnit));
    EXPECT_LE(read, kTrials * kRecord + kNoteBytes);
    // The bytes the windows go over (nearly the whole file) at the least.
    EXPECT_GE(read, kTrials * kRecord * 9 / 10);
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), TestBytes(expected));
}

// Windows of a piece with the write-ahead note as the commands write it:
// 500 records a tenth apart still go in a few calls, and every planned
// record counts as written.  None counts of a rewrite refused because
// another program wrote the file since the unit's opening (nothing is
// written then).
TEST_F(RecordRewriteBytes, WrittenTellsWhichPlannedRecordsReachedTheFile)
{
    records::WriteAheadNotes = true;
    std::vector<TestRecord> expected = trials_;
    std::int64_t calls = 0;
    {
        records::RecordRewrite rewrite(records::TestUnit, records::RewriteWindows::Pieces);
        PlanEveryTenth(rewrite, expected);
        const std::int64_t before = platform::FileCalls();
        ASSERT_TRUE(rewrite.Write([](int) { return false; }));
        calls = platform::FileCalls() - before;
        for (int n = 1; n <= 30; ++n) EXPECT_EQ(rewrite.Written(n), n % 10 == 3) << n;
        EXPECT_FALSE(rewrite.Written(kTrials + 1));
    }
    ASSERT_TRUE(records::SyncRecords(records::TestUnit));
    // The pieces, and the note written whole beside the file and removed:
    // each reached from its folder's descriptor, the note's temporary file
    // given the note's mode before it takes the note's place.
    EXPECT_LE(calls, 50);
    EXPECT_GE(calls, 2 * test_db::PiecesOf(kTrials * kRecord)) << "each piece read and written";
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), TestBytes(expected));
}

#ifdef TESTSUPPORT_COUNTS_HEAP
// A few tests of a large file written back (a hull's, a prop's) hold room
// for those few, not for every record of the file: 2 MB here, 80 MB at
// 200 000 trials.  A sample whose size is known takes its room at once.
TEST_F(RecordRewriteBytes, ARewriteHoldsRoomForTheRecordsPlannedNotTheFile)
{
    struct Case {
        const char* what;
        std::size_t expect;  // 0: no Expect
        int planned;
        // Every record between the planned ones handed to the rewrite as
        // known (read by the caller, left as it is).
        bool between;
        // What the windows hold at once: a window over the records between
        // close ones and the read of what it goes over, a mebibyte each;
        // records far apart are windows of their own.
        std::int64_t windows;
    };
    constexpr std::int64_t kMiB = std::int64_t{1} << 20;
    for (const Case& c : {Case{"seven records far apart", 0, 7, false, 0}, Case{"seven expected and planned", 7, 7, false, 0},
                          Case{"a thousand close together", 0, 1000, false, 2 * kMiB},
                          Case{"a hundred with the records between known", 0, 100, true, 2 * kMiB}}) {
        SCOPED_TRACE(c.what);
        std::vector<TestRecord> expected = trials_;
        testsupport::HeapPeak peak;
        ASSERT_TRUE(peak.ok);
        {
            records::RecordRewrite rewrite(records::TestUnit);
            if (c.expect != 0) rewrite.Expect(c.expect);
            const int step = c.planned < 10 ? 700 : kTrials / c.planned;
            for (int k = 0; k < c.planned; ++k) {
                const int n = 1 + k * step;
                TestRecord& t = expected[static_cast<std::size_t>(n - 1)];
                t.User.SetUtf8(std::string("Planned ") + c.what);
                const records::TestBytes after = records::PackTest(t);
                rewrite.Plan(n, after.data());
                for (int m = n + 1; c.between && m < n + step && m <= kTrials; ++m) {
                    const records::TestBytes same = records::PackTest(expected[static_cast<std::size_t>(m - 1)]);
                    rewrite.Know(m, same.data());
                }
            }
            ASSERT_TRUE(rewrite.Write([](int) { return false; }));
        }
        const std::int64_t rise = peak.Rise();
        ASSERT_TRUE(records::SyncRecords(records::TestUnit));
        EXPECT_EQ(FileBytes(Path("Test/test.dat")), TestBytes(expected));
        trials_ = expected;
        // The planned bytes (doubled as the plan grows), as many bytes of
        // records known between them at the most, the windows, the record
        // numbers' places and a little more: room for the whole file would
        // add 2 MB, every known record between kept 2 MB less the planned.
        const std::int64_t planned = (c.between ? 3 : 2) * c.planned * kRecord;
        EXPECT_LT(rise, planned + c.windows + 4 * (kTrials + 1) + (std::int64_t{64} << 10))
            << "bytes above the rewrite's start";
    }
}
#endif

// Another program writes test.dat between the planning and the writing.  A
// record it appended is no place the rewrite goes over: the rewrite goes in
// beside it.  One it rewrote among the planned records, or between two of
// them in a window, is: the rewrite writes no record, and one box tells.
TEST_F(RecordRewriteBytes, ARewriteGoesOnlyOverRecordsAsTheProgramKnowsThem)
{
    struct Case {
        const char* what;
        int record;  // record another program writes, 0x41 bytes
        bool refused;
    };
    for (const Case& c : {Case{"a record appended", kTrials + 1, false}, Case{"a planned record", 13, true},
                          Case{"a record in a window", 15, true}}) {
        SCOPED_TRACE(c.what);
        WriteTests("Test/test.dat", trials_);
        std::vector<TestRecord> expected = trials_;
        std::vector<std::uint8_t> theirs = FileBytes(Path("Test/test.dat"));
        theirs.resize(std::max<std::size_t>(theirs.size(), static_cast<std::size_t>(c.record * kRecord)), 0);
        std::fill_n(theirs.begin() + (c.record - 1) * kRecord, kRecord, 0x41);
        records::RecordRewrite rewrite(records::TestUnit, records::RewriteWindows::Pieces);
        PlanEveryTenth(rewrite, expected);
        WriteBytes(Path("Test/test.dat"), theirs);
        boxes_.clear();
        EXPECT_EQ(rewrite.Write([](int) { return true; }), !c.refused);
        EXPECT_EQ(rewrite.Refused(), c.refused);
        for (int n = 3; n <= 30; n += 10) EXPECT_EQ(rewrite.Written(n), !c.refused) << n;
        if (c.refused) {
            EXPECT_EQ(FileBytes(Path("Test/test.dat")), theirs);
            EXPECT_EQ(boxes_.size(), 1u);  // the change told
            EXPECT_FALSE(records::TestFileOpen());
            ASSERT_TRUE(records::ConnectTestFile());
        } else {
            ASSERT_TRUE(records::SyncRecords(records::TestUnit));
            std::vector<std::uint8_t> both = TestBytes(expected);
            both.insert(both.end(), theirs.end() - kRecord, theirs.end());
            EXPECT_EQ(FileBytes(Path("Test/test.dat")), both);
            EXPECT_TRUE(boxes_.empty());
        }
        const std::vector<std::uint8_t> now = FileBytes(Path("Test/test.dat"));
        records::TestKnown.Start(platform::UnitPath(records::TestUnit), records::kTestRecordLength, kTrials);
        for (int n = 1; n <= kTrials; ++n) records::TestKnown.Take(n, now.data() + (n - 1) * kRecord);
    }
}

}  // namespace
