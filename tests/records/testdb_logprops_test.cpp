// The comparison of test.dat with the reference copy testref.dat and its
// log LogProps.txt.
#include "testdb_fixture.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/fortran_format.h"

namespace test_db {
namespace {

using platform::MsgAnswer;

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The bytes of the file at path; "" for a folder or no file.
std::string ReadText(const std::string& path)
{
    if (!std::filesystem::is_regular_file(path)) return "";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TestDbLogProps : public TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        StandardDatabases();
        UseTestDb();
    }
    // Writes both files, answers Yes to the comparison and returns the log.
    std::vector<std::string> Compare(const std::vector<TestRecord>& tests, const std::vector<TestRecord>& refs)
    {
        WriteTests("Test/test.dat", tests);
        WriteTests("Test/testref.dat", refs);
        answers_ = {MsgAnswer::Yes};
        records::OpenTestBase();
        EXPECT_TRUE(core::OkFlag);
        return Lines(Path("LogProps.txt"));
    }
    static std::vector<std::string> Headers(const std::vector<std::string>& lines)
    {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.find("Test # ") != std::string::npos) out.push_back(l);
        return out;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(TestDbLogProps, ThePropTolerancesAreStrictAndAZeroReferenceDisagrees)
{
    struct Case {
        float testD, refD, testH, refH;
        bool agrees;
    };
    const Case cases[] = {
        {0.25f, 0.25f, 0.3f, 0.3f, true},
        {0.2624f, 0.25f, 0.3f, 0.3f, true},     // diameter 4.96 % off
        {0.2630f, 0.25f, 0.3f, 0.3f, false},    // 5.2 %
        {0.25f, 0.25f, 0.3088f, 0.3f, true},    // pitch 2.93 %
        {0.25f, 0.25f, 0.3092f, 0.3f, false},   // 3.07 %
        {0.25f, 0.0f, 0.3f, 0.3f, false},       // no reference diameter
        {0.25f, 0.25f, 0.3f, 0.0f, false},
    };
    std::vector<TestRecord> tests, refs;
    int key = 0;
    for (const Case& c : cases) {
        TestRecord t = MakeTest(++key, 1);
        TestRecord r = t;
        t.D = c.testD;
        r.D = c.refD;
        t.H = c.testH;
        r.H = c.refH;
        tests.push_back(t);
        refs.push_back(r);
    }
    const auto headers = Headers(Compare(tests, refs));
    std::vector<std::string> expected;
    int d = 0;
    key = 0;
    for (const Case& c : cases) {
        ++key;
        if (c.agrees) continue;
        expected.push_back(" " + platform::FormatI(++d, 6) + "   Test # " + platform::FormatI(key, 6) + "   " +
                           std::string(43, '-'));
    }
    EXPECT_EQ(headers, expected);
}

TEST_F(TestDbLogProps, ABlockShowsTheKeysThatDifferAndBothPropLinesInTheirColumns)
{
    TestRecord test = MakeTest(7, 1);
    test.D = 0.2630f;
    TestRecord ref = MakeTest(7, 1, 4, 5);
    ref.S = true;
    ref.PL = 1234.5f;
    const auto lines = Compare({test}, {ref});

    const std::string prop64 = "Prop 1" + std::string(58, ' ');
    const std::vector<std::string> block = {
        "",
        "      1   Test #      7   -------------------------------------------",
        " Test Hull:       1  Hull 1",
        " Ref. Hull:       4  Hull 4",
        "  Test Mot:       1  Motor 1",
        "  Ref. Mot:       5  Motor 5",
        " Mot: Motor 1",
        std::string(77, ' ') + "Iprop B  M  E  S Duo D mm  H mm ",
        "     Test: " + prop64 + "     1  3  1  0  0  0  263.  300.",
        "      Ref: " + prop64 + "     1  3  1  0 -1  0  250.  300.",
        "",
        "     1   wrong motor records detected!",
        "",
        "     1   wrong hull records detected!",
        "     7,  ",
        "",
        "     I=    7",
    };
    ASSERT_GE(lines.size(), block.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(block.size())), block);

    // The dump of the reference record.
    const std::vector<std::string> dump(lines.begin() + static_cast<long>(block.size()), lines.end());
    const std::vector<std::string> expected = {
        "   Del=F", "   Hid=F", "  Good=F", "  Duo=F", "    Zp=1", "    PL=0.123E+04", "   RPM=0.500E+04",
        "   KMH=0.400E+02", "  Hull=Hull 4 (    4)", "   Mot=Motor 5 (    5)", "  Prop=Prop 1 (    1)",
        "  User=Tester", "  Mail=F", "  Year=08 Mon= 6 Day= 5", "    Ta=  0 Rh=  0 mmHg=  0", "    Tw=  0 Sea=F",
        " Shaft=1",
    };
    EXPECT_EQ(dump, expected);
}

TEST_F(TestDbLogProps, ReferenceRecordsNotInTheDatabaseOrNotLiveGiveNoLine)
{
    TestRecord deletedRef = MakeTest(2, 1);
    deletedRef.Del = true;
    deletedRef.D = 0.5f;
    TestRecord deletedTest = MakeTest(3, 1);
    deletedTest.Del = true;
    TestRecord ref3 = MakeTest(3, 1);
    ref3.D = 0.5f;
    TestRecord orphan = MakeTest(9, 1);
    orphan.D = 0.5f;
    const auto lines = Compare({MakeTest(1, 1), MakeTest(2, 1), deletedTest}, {MakeTest(1, 1), deletedRef, ref3, orphan});
    EXPECT_TRUE(lines.empty());
}

TEST_F(TestDbLogProps, ATestListedForHullAndMotorAppearsOnceInTheKeyListAndIsDumpedOnce)
{
    TestRecord ref = MakeTest(5, 1, 2, 2);
    TestRecord other = MakeTest(6, 1, 3, 1);
    const auto lines = Compare({MakeTest(5, 1), MakeTest(6, 1)}, {ref, other});
    EXPECT_TRUE(Has(lines, "     5,      6,  "));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "     I=    5"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "     I=    6"), 1);
    EXPECT_TRUE(Has(lines, "     1   wrong motor records detected!"));
    EXPECT_TRUE(Has(lines, "     2   wrong hull records detected!"));
}

// A folder in its place: the box gives the system's reason below the
// program's text, and the opening goes on.
TEST_F(TestDbLogProps, ALogThatCannotBeWrittenIsReportedAndTheOpeningGoesOn)
{
    std::filesystem::create_directory(Path("LogProps.txt"));
    records::RefComparePending = true;
    WriteTests("Test/test.dat", {MakeTest(1, 1)});
    WriteTests("Test/testref.dat", {MakeTest(1, 1)});
    answers_ = {MsgAnswer::Yes};
    records::OpenTestBase();
    EXPECT_TRUE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "Ошибка записи файла \rЭто папка");
    EXPECT_EQ(boxes_[1].caption, Path("LogProps.txt") + " ");
    EXPECT_FALSE(records::RefComparePending);
    EXPECT_FALSE(platform::UnitIsOpen(records::RefTestUnit));
    EXPECT_EQ(records::TestList.Count(), 1);
}

// The comparison is written whole, in place of the last one: on a disk that
// stays full the box gives the reason, and the last comparison is kept whole
// with no temporary file left beside it.
TEST_F(TestDbLogProps, ALogThatCannotBeWrittenLeavesTheLastOneWhole)
{
    WriteTests("Test/test.dat", {MakeTest(1, 1)});
    WriteTests("Test/testref.dat", {MakeTest(1, 1, 4, 1)});  // another hull: a line to write
    records::OpenTestBase();
    ASSERT_TRUE(core::OkFlag);
    // The reference file open, as the opening opens it for the comparison.
    records::RefTestUnit = platform::FirstFreeUnit();
    ASSERT_TRUE(platform::OpenDirectFile(records::RefTestUnit, Path("Test/testref.dat"), records::kTestRecordLength,
                                         platform::FileAccess::Read));
    records::RefTestRecordCount = 1;
    WriteText(Path("LogProps.txt"), "the last comparison\r\n");
    boxes_.clear();
    platform::InjectWriteFault({.failingWrite = 1, .diskStaysFull = true});
    records::WriteLogProps();
    platform::ClearWriteFault();
    EXPECT_TRUE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Ошибка записи файла \rНа устройстве не осталось свободного места");
    EXPECT_EQ(boxes_[0].caption, Path("LogProps.txt") + " ");
    EXPECT_EQ(ReadText(Path("LogProps.txt")), "the last comparison\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(Path("")))
        EXPECT_NE(entry.path().filename().string().rfind(".~tmp", 0), 0u) << entry.path();
}

// Another user's earlier log, which this user may not open for writing (the
// tests run as root: the refusal is the files seam's), in a folder both may
// write in: the comparison replaces it, and the new log keeps its mode and
// group, so that user can replace it in turn.
TEST_F(TestDbLogProps, AnotherUsersLogIsReplacedKeepingItsModeAndGroup)
{
    if (::geteuid() != 0) GTEST_SKIP() << "another user's log in a group this user is no member of needs root";
    constexpr gid_t kSharedGroup = 4321;
    WriteText(Path("LogProps.txt"), "another user's comparison\r\n");
    ASSERT_EQ(::chown(Path("LogProps.txt").c_str(), static_cast<uid_t>(-1), kSharedGroup), 0);
    ASSERT_EQ(::chmod(Path("LogProps.txt").c_str(), 0644), 0);
    platform::RefuseOpens("LogProps.txt", EACCES);
    TestRecord test = MakeTest(7, 1);
    TestRecord ref = MakeTest(7, 1, 4, 1);
    const auto lines = Compare({test}, {ref});
    platform::ClearOpenRefusals();
    ASSERT_EQ(boxes_.size(), 1u);  // the question alone
    EXPECT_TRUE(Has(lines, "     1   wrong hull records detected!"));
    struct stat st {};
    ASSERT_EQ(::stat(Path("LogProps.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(st.st_gid, kSharedGroup);
}

}  // namespace
}  // namespace test_db
