// The check of the tests database against its backup copy (Logtest.txt).
#include "testdb_fixture.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

#include "records/testdb_check.h"
#include "support/thread_bytes.h"

namespace test_db {
namespace {

class TestDbCheck : public TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        StandardDatabases();
        UseTestDb();
        core::Language = 2;
    }
    // keep: the opening keeps the records that are not live tests, as the
    // update's does, and the check takes the file from the opening's reading
    // instead of reading it itself.
    void Open(const std::vector<TestRecord>& db, const std::vector<TestRecord>& backup, bool keep = false)
    {
        records::CloseTestFile();
        WriteTests("Test/test.dat", db);
        WriteTests("Test/test.bak", backup);
        if (keep) records::KeepOtherRecordsAtNextOpening();
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        boxes_.clear();
    }
};

TEST_F(TestDbCheck, RemovedModifiedAndLostRecordsAreLoggedAndCounted)
{
    // A first check reads what the first drawing of text needs: not counted.
    Open({MakeTest(1, 1)}, {MakeTest(1, 1)});
    records::CheckTestDatabase();
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "the records the opening kept" : "test.dat read by the check");
        TestRecord modified = MakeTest(2, 1);
        modified.PL = 999;
        TestRecord removed = MakeTest(3, 1);
        removed.Del = true;
        // Differences in fields the check does not compare.
        TestRecord renamed = MakeTest(6, 1);
        renamed.Hull.SetUtf8("Other name");
        renamed.ShaftAngle = 3;
        renamed.Tw = 20;
        TestRecord deletedBoth = MakeTest(7, 1);
        deletedBoth.Del = true;
        // Key 5 moved to a lower record number: not there from its own number
        // on, it is found below it, and the same.  Key 4 is gone.
        const std::vector<TestRecord> db = {MakeTest(1, 1), modified, removed, MakeTest(5, 1), MakeTest(8, 1),
                                            renamed, deletedBoth};
        const std::vector<TestRecord> backup = {MakeTest(1, 1), MakeTest(2, 1), MakeTest(3, 1), MakeTest(4, 1),
                                                MakeTest(5, 1), MakeTest(6, 1), deletedBoth};
        Open(db, backup, keep);
        statusRecorder_.page.clear();

        const std::int64_t before = testsupport::ThreadBytesRead();
        records::CheckTestDatabase();
        const std::int64_t read = testsupport::ThreadBytesRead() - before;

        // The backup's 7 records, and test.dat's 7 only when the opening did
        // not keep them; beside them less than 7 records' worth of small
        // reads (the reader of the bytes its own file among them).
        const std::int64_t sevenRecords = 7 * records::kTestRecordLength;
        const std::int64_t expected = keep ? sevenRecords : 2 * sevenRecords;
        EXPECT_GE(read, expected);
        EXPECT_LT(read, expected + sevenRecords);
        EXPECT_EQ(Lines(Path("Logtest.txt")), (std::vector<std::string>{
                                                  " Number of records in bak file:      7",
                                                  " Number of records in database:      7",
                                                  "      2 -modified",
                                                  "      3 -removed",
                                                  "      4 -not found",
                                                  " Number of bak data modifications:      2",
                                              }));
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, "See results in a databse log. ");
        EXPECT_EQ(boxes_[0].caption, "Logtest.txt");
        EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Exclamation);
        EXPECT_TRUE(AnyStatus("Number of bak data modifications:      2"));
        EXPECT_TRUE(AnyStatus("Checking, please wait: 0"));
        // Neither file changed, the database still open.
        EXPECT_EQ(FileBytes(Path("Test/test.bak")), TestBytes(backup));
        EXPECT_TRUE(platform::UnitIsOpen(records::TestUnit));
        boxes_.clear();
    }
}

TEST_F(TestDbCheck, IdenticalFilesGiveOnlyTheHeaderInRussianToo)
{
    core::Language = 1;
    Open({MakeTest(1, 1), MakeTest(2, 2)}, {MakeTest(1, 1), MakeTest(2, 2)});
    records::CheckTestDatabase();
    EXPECT_EQ(Lines(Path("Logtest.txt")), (std::vector<std::string>{
                                              " Число записей в bak файле:      2",
                                              " Число записей в базе данных:      2",
                                          }));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(TestDbCheck, AMissingBackupSkipsTheCheckWithAStatusLine)
{
    WriteTests("Test/test.dat", {MakeTest(1, 1)});
    records::OpenTestBase();
    ASSERT_TRUE(core::OkFlag);
    records::CheckTestDatabase();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(std::filesystem::exists(Path("Logtest.txt")));
    EXPECT_TRUE(AnyStatus("No backup of the tests database"));
}

// The log is written whole, in place of the last check's.  Another user's
// earlier log, which this user may not open for writing (the tests run as
// root: the refusal is the files seam's), is replaced in the folder both may
// write in, keeping its mode and group; on a disk that stays full the box
// gives the reason and the last log is kept whole, no temporary file beside it.
TEST_F(TestDbCheck, TheLogReplacesAnotherUsersAndAFailedWriteKeepsTheLastOne)
{
    if (::geteuid() != 0) GTEST_SKIP() << "another user's log in a group this user is no member of needs root";
    constexpr gid_t kSharedGroup = 4321;
    const auto write = [this](const std::string& text) { std::ofstream(Path("Logtest.txt"), std::ios::binary) << text; };
    const auto read = [this] {
        std::ifstream in(Path("Logtest.txt"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    TestRecord modified = MakeTest(2, 1);
    modified.PL = 999;
    Open({MakeTest(1, 1), modified}, {MakeTest(1, 1), MakeTest(2, 1)});

    write("another user's log\r\n");
    ASSERT_EQ(::chown(Path("Logtest.txt").c_str(), static_cast<uid_t>(-1), kSharedGroup), 0);
    ASSERT_EQ(::chmod(Path("Logtest.txt").c_str(), 0644), 0);
    platform::RefuseOpens("Logtest.txt", EACCES);
    records::CheckTestDatabase();
    platform::ClearOpenRefusals();
    EXPECT_EQ(Lines(Path("Logtest.txt")), (std::vector<std::string>{
                                              " Number of records in bak file:      2",
                                              " Number of records in database:      2",
                                              "      2 -modified",
                                              " Number of bak data modifications:      1",
                                          }));
    struct stat st {};
    ASSERT_EQ(::stat(Path("Logtest.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_gid, kSharedGroup);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "See results in a databse log. ");

    write("the last log\r\n");
    boxes_.clear();
    platform::InjectWriteFault({.failingWrite = 1, .diskStaysFull = true});
    records::CheckTestDatabase();
    platform::ClearWriteFault();
    EXPECT_EQ(read(), "the last log\r\n");
    ASSERT_EQ(boxes_.size(), 1u);  // no pointer to a log that is not there
    EXPECT_EQ(boxes_[0].text, "File write error \rNo space left on device");
    EXPECT_EQ(boxes_[0].caption, Path("Logtest.txt") + " ");
    EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Stop);
    for (const auto& entry : std::filesystem::directory_iterator(Path("")))
        EXPECT_NE(entry.path().filename().string().rfind(".~tmp", 0), 0u) << entry.path();
}

TEST_F(TestDbCheck, TheEqualityComparesItsFieldsExactly)
{
    const TestRecord base = MakeTest(1, 1);
    struct Case {
        const char* field;
        void (*change)(TestRecord&);
        bool equal;
    };
    const Case cases[] = {
        {"PL by one ulp", [](TestRecord& t) { t.PL = std::nextafter(t.PL, 1e9f); }, false},
        {"User", [](TestRecord& t) { t.User.SetUtf8("Other"); }, false},
        {"Del", [](TestRecord& t) { t.Del = true; }, false},
        {"HingeZ", [](TestRecord& t) { t.HingeZ = 0.1f; }, false},
        {"Sea", [](TestRecord& t) { t.Sea = true; }, false},
        {"Mail", [](TestRecord& t) { t.Mail = true; }, true},
        {"Shaft", [](TestRecord& t) { t.Shaft = 3; }, true},
        {"Prop name", [](TestRecord& t) { t.Prop.SetUtf8("X"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        records::BackupTestRecord = base;
        records::OtherTestRecord = base;
        c.change(records::OtherTestRecord);
        EXPECT_EQ(records::TestRecordsEqual(), c.equal);
    }
}

// The sanity check of test.dat beside its backup: it reports instead of
// ending the program, and stops at the first fault.
TEST_F(TestDbCheck, TheBaseCheckReportsCorruptAndDuplicatedRecordsAndBrokenSizes)
{
    TestRecord deletedTwin = MakeTest(2, 1);
    deletedTwin.Del = true;
    const std::vector<TestRecord> good = {MakeTest(1, 1), MakeTest(2, 1), deletedTwin, MakeTest(3, 2)};
    const std::string advice =
        " Please replace the current base file with the backup file \".bak\" before launching the application.";
    struct Case {
        const char* name;
        std::vector<TestRecord> db;
        int cutBackup;   // bytes cut off the end of the backup
        int cutDb;
        int language;
        std::string text;     // the one box expected ("" for none)
        std::string caption;
    };
    const std::string fatal = "Fatal test base error";
    const Case cases[] = {
        {"clean", good, 0, 0, 2, "", ""},
        {"negative key", {MakeTest(1, 1), MakeTest(-4, 1), MakeTest(-5, 1)}, 0, 0, 2,
         "Corrupted record -4" + advice, fatal},
        {"key 0", {MakeTest(1, 1), MakeTest(0, 1)}, 0, 0, 1,
         "База повреждена в записи 0 Замените текущий файл базы резервным \".bak\" до запуска программы.",
         "Критическая ошибка базы данных замеров"},
        {"key used twice", {MakeTest(1, 1), MakeTest(3, 1), MakeTest(2, 1), MakeTest(3, 2)}, 0, 0, 2,
         "Record 3 used multiply." + advice, fatal},
        {"key used twice, Russian", {MakeTest(7, 1), MakeTest(7, 1)}, 0, 0, 1,
         "Запись 7 использована многократно. Замените текущий файл базы резервным \".bak\" до запуска программы.",
         "Критическая ошибка базы данных замеров"},
        {"backup not whole records", good, 1, 0, 2, "Wrong file format ", Path("Test/test.bak") + " "},
        {"database not whole records", good, 0, 399, 2, "Wrong file format ", Path("Test/test.dat") + " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::Language = c.language;
        auto db = TestBytes(c.db);
        db.resize(db.size() - static_cast<std::size_t>(c.cutDb));
        auto backup = TestBytes(good);
        backup.resize(backup.size() - static_cast<std::size_t>(c.cutBackup));
        WriteBytes(Path("Test/test.dat"), db);
        WriteBytes(Path("Test/test.bak"), backup);
        boxes_.clear();
        const int freeUnit = platform::FirstFreeUnit();

        const bool clean = records::CheckTestBaseAgainstBackup();
        EXPECT_EQ(clean, c.text.empty());
        EXPECT_EQ(core::OkFlag, clean);
        if (c.text.empty()) {
            EXPECT_TRUE(boxes_.empty());
        } else {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].text, c.text);
            EXPECT_EQ(boxes_[0].caption, c.caption);
            EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Stop);
            EXPECT_EQ(boxes_[0].buttons, platform::MsgButtons::Ok);
        }
        // Neither file changed, and no unit left open.
        EXPECT_EQ(FileBytes(Path("Test/test.dat")), db);
        EXPECT_EQ(FileBytes(Path("Test/test.bak")), backup);
        EXPECT_EQ(platform::FirstFreeUnit(), freeUnit);
    }

    // A missing backup cannot be restored from.
    std::filesystem::remove(Path("Test/test.bak"));
    WriteTests("Test/test.dat", good);
    boxes_.clear();
    EXPECT_FALSE(records::CheckTestBaseAgainstBackup());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, Path("Test/test.bak") + " ");
}

}  // namespace
}  // namespace test_db
