// A database the system will not read: a disk's error, or a network mount
// that cannot read a file it opened to write (rclone without a write cache).
// The opening gives the system's reason once, never calls the file damaged
// or empty, and changes neither the file nor its backup.
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "records/databases.h"
#include "support/refused_reads.h"
#include "testdb_fixture.h"

namespace {

using namespace test_db;

struct Opening {
    const char* what;
    const char* file;
    const char* backup;
    void (*open)();
};
const Opening kOpenings[] = {
    {"hulls", "Hulls/AllHulls.hub", "Hulls/AllHulls.bak", records::OpenHullBase},
    {"motors", "Motors/AllMotors.mob", "Motors/AllMotors.bak", records::OpenMotorBase},
    {"props", "Props/AllProps.prb", "Props/AllProps.bak", records::OpenPropBase},
};

class RefusedReads : public TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        StandardDatabases();
        boxes_.clear();
    }
    void TearDown() override
    {
        testsupport::StopRefusingReads();
        TestDbFixture::TearDown();
    }
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& b : boxes_) all += "\n" + b.text + " | " + b.caption;
        return all;
    }
};

// The file opens to read and write, and no record of it can be read.
TEST_F(RefusedReads, AWholeDatabaseWhoseReadsTheSystemRefusesIsNamedWithTheReasonOnce)
{
    for (const Opening& o : kOpenings) {
        SCOPED_TRACE(o.what);
        const auto stored = FileBytes(Path(o.file));
        const auto backup = FileBytes(Path(o.backup));
        boxes_.clear();
        testsupport::RefuseReadsOfWritable(Path(o.file), EIO);
        o.open();
        EXPECT_TRUE(testsupport::StopRefusingReads()) << "no read was refused";
        EXPECT_FALSE(core::OkFlag);
        ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
        EXPECT_EQ(boxes_[0].text, "The database file cannot be read:\r" + Path(o.file) + "\rInput/output error" +
                                      "\rThe system refused to read its record 1. The file is not changed.");
        EXPECT_EQ(boxes_[0].caption, "Error");
        EXPECT_EQ(records::OpeningFailurePath, Path(o.file));
        EXPECT_EQ(records::OpeningFailureReason, EIO);
        EXPECT_EQ(FileBytes(Path(o.file)), stored);
        EXPECT_EQ(FileBytes(Path(o.backup)), backup);

        // Readable again, it opens as it did.
        boxes_.clear();
        o.open();
        EXPECT_TRUE(core::OkFlag) << AllBoxes();
        EXPECT_TRUE(boxes_.empty()) << AllBoxes();
    }
}

// A file cut short whose read the system refuses: the opening's box gives
// the system's reason, and nothing is set aside.
TEST_F(RefusedReads, ACutDatabaseWhoseReadIsRefusedGivesTheSystemsReason)
{
    for (const Opening& o : kOpenings) {
        SCOPED_TRACE(o.what);
        auto bytes = FileBytes(Path(o.file));
        bytes.resize(bytes.size() + 50, 0);
        platform::CloseAllUnits();
        WriteBytes(Path(o.file), bytes);
        boxes_.clear();
        platform::RefuseOpens(Path(o.file), EIO);
        o.open();
        platform::ClearOpenRefusals();
        EXPECT_FALSE(core::OkFlag);
        ASSERT_EQ(boxes_.size(), 1u) << AllBoxes();
        EXPECT_EQ(boxes_[0].text, "Ошибка открытия файла\rInput/output error");
        EXPECT_EQ(records::OpeningFailureReason, EIO);
        EXPECT_EQ(FileBytes(Path(o.file)), bytes);
        EXPECT_FALSE(std::filesystem::exists(Path(o.file) + ".part"));
    }
}

// Tests > Open Database on such a file: one box with the system's reason,
// not a damaged-record box for each test, then that the tests stay closed.
TEST_F(RefusedReads, ATestsDatabaseWhoseReadsTheSystemRefusesIsNamedOnceAndStaysClosed)
{
    WriteTests("Test/test.dat", {MakeTest(1, 1), MakeTest(2, 2), MakeTest(3, 1)});
    const auto stored = FileBytes(Path("Test/test.dat"));
    bool editor = false;
    records::Slots.EditTestBase = [&](bool) { editor = true; };
    boxes_.clear();
    testsupport::RefuseReadsOfWritable(Path("Test/test.dat"), EIO);
    records::OpenTestDatabase(false);
    EXPECT_TRUE(testsupport::StopRefusingReads()) << "no read was refused";
    EXPECT_FALSE(core::OkFlag);
    EXPECT_FALSE(editor);
    EXPECT_EQ(records::TestDbName, "N/A");
    EXPECT_FALSE(records::TestFileOpen());
    ASSERT_EQ(boxes_.size(), 2u) << AllBoxes();
    EXPECT_EQ(boxes_[0].text, "The database file cannot be read:\r" + Path("Test/test.dat") +
                                  "\rInput/output error\rThe system refused to read its record 1. The file is not "
                                  "changed.");
    EXPECT_EQ(boxes_[1].text, "The tests database stays closed: Tests > Open Database did not complete because of "
                              "the file\r" + Path("Test/test.dat") + "\r(the message before gives the reason).");
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), stored);
}

}  // namespace
