// Direct-access writes that fail part-way, made to fail by the write-fault
// seam: the file keeps whole records and its old bytes, or names the record
// that a failure spoilt; a sync that fails is reported at the close.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace platform;

constexpr int kLength = 8;

class FailedWrites : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloseAllUnits();
        char tmpl[] = "/tmp/boat_failed_writes_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/records.dat";
        std::ofstream(path_, std::ios::binary) << old_;
    }
    void TearDown() override
    {
        ClearWriteFault();
        CloseAllUnits();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Bytes() const
    {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(path_, bytes));
        return bytes;
    }

    // Three records of eight bytes.
    const std::string old_ = "AAAAAAAABBBBBBBBCCCCCCCC";
    std::string dir_;
    std::string path_;
};

TEST_F(FailedWrites, AFailedWriteLeavesWholeRecordsAndTheirOldBytes)
{
    struct Case {
        const char* what;
        int record;
        WriteFault fault;
        // What the file holds afterwards, and the record named as damaged.
        std::string after;
        int damaged;
    };
    const std::string old = old_;
    const Case cases[] = {
        {"an append cut off after 3 bytes", 4, {1, 3, false}, old, 0},
        {"an append on a disk that stays full", 4, {1, 5, true}, old, 0},
        {"a record past a gap that fails at once", 6, {1, 0, false}, old, 0},
        {"a rewrite in place cut off after 5 bytes", 2, {1, 5, false}, old, 0},
        {"the last record rewritten, cut off after 7 bytes", 3, {1, 7, false}, old, 0},
        // The old bytes cannot go back either: record 2 holds 5 new bytes
        // and is named.
        {"a rewrite in place on a disk that stays full", 2, {1, 5, true}, "AAAAAAAAxxxxxBBBCCCCCCCC", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << old_;
        ASSERT_TRUE(OpenDirectFile(1, path_, kLength, FileAccess::ReadWrite));
        InjectWriteFault(c.fault);
        EXPECT_FALSE(WriteDirectRecord(1, c.record, "xxxxxxxx", kLength));
        EXPECT_EQ(DamagedRecord(1), c.damaged);
        EXPECT_EQ(DirectRecordCount(1), 3);
        ClearWriteFault();
        // A failed write is a failed unit: the close says so.
        EXPECT_FALSE(CloseUnit(1));
        EXPECT_EQ(Bytes(), c.after);
    }
}

// A run of records written in one piece fails as writes of its records one
// after the other that stop at the first failure would: the records it
// passed whole stay written, the one it broke off in gets its old bytes
// back (or is named, on a disk that stays full), the later ones are not
// written, and what grew past the old end from the failing record on goes.
TEST_F(FailedWrites, ARunThatFailsPartWayKeepsTheRecordsBeforeTheFailingOne)
{
    struct Case {
        const char* what;
        int first;
        WriteFault fault;
        int written;
        std::string after;
        int damaged;
    };
    const std::string run = "xxxxxxxxyyyyyyyyzzzzzzzz";
    const Case cases[] = {
        {"a rewrite of records 1-3 cut off in record 2", 1, {1, 12, false}, 1, "xxxxxxxxBBBBBBBBCCCCCCCC", 0},
        {"a rewrite of records 1-3 cut off at record 3", 1, {1, 16, false}, 2, "xxxxxxxxyyyyyyyyCCCCCCCC", 0},
        {"a rewrite of records 1-3 that fails at once", 1, {1, 0, false}, 0, old_, 0},
        {"records 3-5 cut off in record 4", 3, {1, 10, false}, 1, "AAAAAAAABBBBBBBBxxxxxxxx", 0},
        {"an append of records 4-6 cut off in record 6", 4, {1, 20, false}, 2, old_ + "xxxxxxxxyyyyyyyy", 0},
        {"records 5-7 past a gap cut off in record 5", 5, {1, 3, false}, 0, old_, 0},
        {"records 5-7 past a gap cut off in record 6", 5, {1, 9, false}, 1,
         old_ + std::string(8, '\0') + "xxxxxxxx", 0},
        {"a rewrite of records 2-4 on a disk that stays full", 2, {1, 11, true}, 1,
         "AAAAAAAAxxxxxxxxyyyCCCCC", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << old_;
        ASSERT_TRUE(OpenDirectFile(1, path_, kLength, FileAccess::ReadWrite));
        InjectWriteFault(c.fault);
        EXPECT_EQ(WriteDirectRecords(1, c.first, 3, run.data(), run.size()), c.written);
        EXPECT_EQ(DamagedRecord(1), c.damaged);
        ClearWriteFault();
        EXPECT_FALSE(CloseUnit(1));
        EXPECT_EQ(Bytes(), c.after);
    }
}

// One read of the bytes covered and one write for the whole run, whatever
// its number of records; a run past the file's end takes one more read, the
// one that finds the end.
TEST_F(FailedWrites, ARunOfRecordsTakesTheCallsOfOneRecord)
{
    ASSERT_TRUE(OpenDirectFile(1, path_, kLength, FileAccess::ReadWrite));
    const std::string one(kLength, 'x');
    std::int64_t before = FileCalls();
    ASSERT_TRUE(WriteDirectRecord(1, 2, one.data(), one.size()));
    const std::int64_t callsOfOne = FileCalls() - before;
    EXPECT_EQ(callsOfOne, 2) << "a read and the write";
    const std::string appended(500 * kLength, 'y');
    before = FileCalls();
    ASSERT_EQ(WriteDirectRecords(1, 1, 500, appended.data(), appended.size()), 500);
    EXPECT_EQ(FileCalls() - before, callsOfOne + 1);
    const std::string many(500 * kLength, 'z');
    before = FileCalls();
    ASSERT_EQ(WriteDirectRecords(1, 1, 500, many.data(), many.size()), 500);
    EXPECT_EQ(FileCalls() - before, callsOfOne);
    ASSERT_TRUE(CloseUnit(1));
    EXPECT_EQ(Bytes(), many);
}

TEST_F(FailedWrites, TheNthWriteFailsAndTheOnesBeforeItStay)
{
    ASSERT_TRUE(OpenDirectFile(1, path_, kLength, FileAccess::ReadWrite));
    InjectWriteFault({3, 2, false});
    EXPECT_TRUE(WriteDirectRecord(1, 4, "DDDDDDDD", kLength));
    EXPECT_TRUE(WriteDirectRecord(1, 1, "aaaaaaaa", kLength));
    EXPECT_FALSE(WriteDirectRecord(1, 5, "EEEEEEEE", kLength));
    EXPECT_EQ(DamagedRecord(1), 0);
    // Only the third write failed: the next one goes through, and a good
    // write clears the damage mark of the unit.
    EXPECT_TRUE(WriteDirectRecord(1, 5, "EEEEEEEE", kLength));
    EXPECT_EQ(DamagedRecord(1), 0);
    EXPECT_EQ(UnitPath(1), path_);
    CloseUnit(1);
    EXPECT_EQ(Bytes(), "aaaaaaaaBBBBBBBBCCCCCCCCDDDDDDDDEEEEEEEE");
}

TEST_F(FailedWrites, ASyncThatFailsIsReportedByEveryLaterSyncAndTheClose)
{
    ASSERT_TRUE(OpenDirectFile(1, path_, kLength, FileAccess::ReadWrite));
    InjectWriteFault({0, 0, false, 1});
    // Nothing written yet: nothing to sync, the fault waits.
    EXPECT_TRUE(SyncUnit(1));
    ASSERT_TRUE(WriteDirectRecord(1, 4, "DDDDDDDD", kLength));
    EXPECT_FALSE(SyncUnit(1));
    EXPECT_FALSE(SyncUnit(1)) << "the kernel reports a failed write-back once; the unit keeps it";
    EXPECT_FALSE(CloseUnit(1));

    // A unit only read from closes well whatever the disk does.
    ClearWriteFault();
    ASSERT_TRUE(OpenDirectFile(1, path_, kLength, FileAccess::ReadWrite));
    InjectWriteFault({0, 0, false, 1});
    char buffer[kLength];
    EXPECT_TRUE(ReadDirectRecord(1, 1, buffer, sizeof buffer));
    EXPECT_TRUE(CloseUnit(1));
}

TEST_F(FailedWrites, AWholeFileWriteThatFailsKeepsTheOldFile)
{
    for (const WriteFault fault : {WriteFault{1, 4, false}, WriteFault{0, 0, false, 1}}) {
        InjectWriteFault(fault);
        EXPECT_FALSE(WriteFileAtomically(path_, "new contents"));
        EXPECT_EQ(Bytes(), old_);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1) << "no temporary file left";
    }
}

}  // namespace
