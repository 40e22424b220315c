// A rewrite in place of records spread over several pieces of test.dat
// (records::RecordRewrite) with each allocation of its writing and of the
// sync after it refused in turn, as a system short of memory refuses one:
// the file holds none of the planned records or all of them, never some,
// and the sync made again after the refusal, as the commands make it, leaves
// the write-ahead note and what the program knows of the file as a whole
// rewrite leaves them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/backup_holds.h"
#include "records/known_records.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "support/refused_allocation.h"
#include "testdb_fixture.h"

namespace {

using records::TestRecord;

// More than a piece of the file; every seventh record planned, so that
// the rewrite takes two windows.
constexpr int kTrials = 2800;
constexpr int kEvery = 7;

class RecordRewriteRefused : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        std::vector<TestRecord> trials;
        for (int n = 1; n <= kTrials; ++n) trials.push_back(testsupport::MakeTest(n, 1));
        before_ = TestBytes(trials);
        for (int n = kEvery; n <= kTrials; n += kEvery) {
            TestRecord& t = trials[static_cast<std::size_t>(n - 1)];
            t.User.SetUtf8("Relinked " + std::to_string(n));
            planned_.push_back(records::PackTest(t));
        }
        after_ = TestBytes(trials);
        WriteBytes(Path("Test/test.bak"), before_);
    }
    void TearDown() override
    {
        testsupport::StopRefusingAllocations();
        TestDbFixture::TearDown();
    }

    // test.dat as before, open as an opening leaves it, with no holds.
    void Connect()
    {
        if (records::TestUnit > 0) platform::CloseUnit(records::TestUnit);
        records::TestUnit = 0;
        records::ResetBackupHolds();
        std::filesystem::remove(Note());
        WriteBytes(Path("Test/test.dat"), before_);
        UseTestDb();
        ASSERT_TRUE(records::ConnectTestFile());
        records::TestRecordCount = kTrials;
        records::TestKnown.Start(platform::UnitPath(records::TestUnit), records::kTestRecordLength, kTrials);
        for (int n = 1; n <= kTrials; ++n)
            records::TestKnown.Take(n, before_.data() + static_cast<std::size_t>(n - 1) * records::kTestRecordLength);
    }
    std::string Note() const { return Path("Test/test.bak.keep"); }

    // The rewrite and its sync as the write-back of the histograms makes
    // them (no sync after a write that failed), allocation `refuse` refused
    // (0: none), and the writes failing as `fault` says; the allocations
    // counted.  A refusal is followed by the sync made again.
    std::int64_t Rewrite(std::int64_t refuse, const platform::WriteFault& fault, bool& refused)
    {
        Connect();
        std::optional<records::RecordRewrite> rewrite;
        rewrite.emplace(records::TestUnit);
        rewrite->Expect(planned_.size());
        // With the bytes before, as the write-back has them from its reading.
        for (std::size_t k = 0; k < planned_.size(); ++k) {
            const auto n = (k + 1) * kEvery;
            rewrite->Plan(static_cast<int>(n), planned_[k].data(),
                          before_.data() + (n - 1) * records::kTestRecordLength);
        }
        platform::InjectWriteFault(fault);
        refused = false;
        testsupport::RefuseAllocationAt(refuse);
        try {
            if (rewrite->Write([](int) { return false; })) records::SyncRecords(records::TestUnit);
            rewrite.reset();
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        rewrite.reset();
        const std::int64_t count = testsupport::StopRefusingAllocations();
        platform::ClearWriteFault();
        if (refused) records::SyncRecords(records::TestUnit);
        boxes_.clear();
        return count;
    }

    std::vector<std::uint8_t> before_, after_;
    std::vector<records::TestBytes> planned_;
};

TEST_F(RecordRewriteRefused, EachAllocationLeavesNoneOrAllOfThePlannedRecords)
{
    platform::WriteFault firstWriteFails;
    firstWriteFails.failingWrite = 1;
    struct Case {
        const char* name;
        platform::WriteFault fault;
        bool written;  // the planned records reach the file
    };
    const Case cases[] = {
        {"the writes succeed", {}, true},
        // Its old bytes put back, and nothing after it written: the note
        // ends as the rewrite ends.
        {"the first write fails on the disk", firstWriteFails, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool refused = false;
        const std::int64_t count = Rewrite(0, c.fault, refused);
        ASSERT_FALSE(refused);
        ASSERT_EQ(FileBytes(Path("Test/test.dat")), c.written ? after_ : before_);
        const bool noteAfter = std::filesystem::exists(Note());
        ASSERT_GT(count, 10);

        int none = 0, all = 0;
        for (std::int64_t n = 1; n <= count; ++n) {
            const std::string which = "allocation " + std::to_string(n) + " of " + std::to_string(count);
            Rewrite(n, c.fault, refused);
            if (!refused) continue;
            const std::vector<std::uint8_t> file = FileBytes(Path("Test/test.dat"));
            EXPECT_TRUE(file == before_ || (c.written && file == after_)) << which;
            none += file == before_ ? 1 : 0;
            all += file == after_ ? 1 : 0;
            EXPECT_EQ(std::filesystem::exists(Note()), noteAfter) << which << ": the note";
            // What the program knows of the file is what it holds.
            EXPECT_FALSE(records::DatabaseChangedUnderneath(records::TestUnit)) << which;
            boxes_.clear();
            if (HasFailure()) return;
        }
        // Refusals before the first write and, of the writes that succeed,
        // after the last.
        EXPECT_GT(none, 0);
        EXPECT_EQ(all > 0, c.written);
    }
}

}  // namespace
