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
