// The look-ups by key of the tests-database commands give what a search of
// every pair of records gives: the index check of Open Database, the check
// against the backup, the comparison with testref.dat; and a second Update
// Database in one session finds every record that is there.
#include "testdb_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/fortran_format.h"
#include "records/testdb_check.h"

namespace test_db {
namespace {

using platform::MsgAnswer;

// A test with its key and a contents number: tests with the same contents
// number agree in every field the duplicate search compares.
TestRecord Trial(int key, int contents)
{
    TestRecord t = MakeTest(key, 1);
    t.PL = static_cast<float>(100 + contents);
    return t;
}

class TestDbLookups : public TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        StandardDatabases();
        UseTestDb();
    }
    static void List(const std::vector<TestRecord>& tests)
    {
        records::TestList.Clear();
        records::TestSample = tests;
        int n = 0;
        for (const TestRecord& t : tests) {
            records::TestList.Keys.push_back(t.I);
            records::TestList.RecordNumbers.push_back(++n);
        }
    }
};

// The captions of the index check's questions as the search of every later
// entry for each entry finds them; the question numbered stopAt (1-based) is
// answered No, every other Yes.
std::vector<std::string> PairwiseIndexQuestions(const std::vector<TestRecord>& s, int stopAt)
{
    std::vector<std::string> captions;
    auto ask = [&](const std::string& caption) {
        captions.push_back(caption);
        return static_cast<int>(captions.size()) != stopAt;
    };
    const int n = static_cast<int>(s.size());
    for (int i = 1; i <= n - 1; ++i)
        for (int j = i + 1; j <= n; ++j)
            if (s[i - 1].I == s[j - 1].I) {
                if (!ask("Rec. " + std::to_string(i) + " vs " + std::to_string(j) + " ")) return captions;
                break;
            }
    for (int i = 1; i <= n - 1; ++i)
        for (int j = i + 1; j <= n; ++j)
            if (records::SameTestContents(s[i - 1], s[j - 1])) {
                if (!ask("Rec. " + std::to_string(s[i - 1].I) + " vs " + std::to_string(s[j - 1].I) + " "))
                    return captions;
                break;
            }
    return captions;
}

TEST_F(TestDbLookups, TheIndexCheckAsksWhatAPairwiseSearchAsksInTheSameOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TestRecord nanA = Trial(40, 9);
    nanA.KMH = nan;
    TestRecord nanB = nanA;
    nanB.I = 41;
    TestRecord minusZero = Trial(42, 8);
    minusZero.HingeX = -0.0f;
    TestRecord plusZero = Trial(43, 8);
    TestRecord otherUser = Trial(44, 8);
    otherUser.User.SetUtf8("Tester2");

    struct Case {
        const char* name;
        std::vector<TestRecord> tests;
    };
    const std::vector<Case> cases = {
        {"repeated keys", {Trial(4, 1), Trial(9, 2), Trial(4, 3), Trial(2, 4), Trial(9, 5), Trial(4, 6), Trial(7, 7)}},
        {"repeated contents", {Trial(1, 1), Trial(2, 2), Trial(3, 1), Trial(4, 2), Trial(5, 1), Trial(6, 3)}},
        {"keys with gaps", {Trial(100000, 1), Trial(3, 2), Trial(57, 1), Trial(100000, 3), Trial(-5, 2)}},
        {"NaN and signed zeros", {nanA, nanB, minusZero, plusZero, otherUser, Trial(45, 9)}},
        {"both", {Trial(8, 1), Trial(8, 1), Trial(8, 1), Trial(3, 2), Trial(8, 2)}},
        {"none", {Trial(1, 1), Trial(2, 2), Trial(3, 3)}},
        {"one", {Trial(1, 1)}},
    };
    for (const Case& c : cases) {
        for (int stopAt : {0, 1, 2, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", No to question " + std::to_string(stopAt));
            List(c.tests);
            boxes_.clear();
            answers_.clear();
            for (int q = 1; q <= 20; ++q) answers_.push_back(q == stopAt ? MsgAnswer::No : MsgAnswer::Yes);
            records::CheckTestIndices();
            std::vector<std::string> captions;
            for (const auto& b : boxes_) captions.push_back(b.caption);
            EXPECT_EQ(captions, PairwiseIndexQuestions(c.tests, stopAt));
        }
    }
}

// Logtest.txt as a search of test.dat from each backup record's own record
// number on, and then down from it, writes it.
std::vector<std::string> KeySearchLog(const std::vector<TestRecord>& db, const std::vector<TestRecord>& backup)
{
    std::vector<std::string> lines = {" Number of records in bak file: " + platform::FormatI(static_cast<long>(backup.size()), 6),
                                      " Number of records in database: " + platform::FormatI(static_cast<long>(db.size()), 6)};
    int modifications = 0;
    for (std::size_t i = 0; i < backup.size(); ++i) {
        const TestRecord& b = backup[i];
        const TestRecord* other = nullptr;
        for (std::size_t j = i; j < db.size() && other == nullptr; ++j)
            if (db[j].I == b.I) other = &db[j];
        for (std::size_t j = std::min(i, db.size()); j-- > 0 && other == nullptr;)
            if (db[j].I == b.I) other = &db[j];
        if (other == nullptr) {
            lines.push_back(" " + platform::FormatI(b.I, 6) + " -not found");
            continue;
        }
        records::BackupTestRecord = b;
        records::OtherTestRecord = *other;
        if (records::TestRecordsEqual()) continue;
        lines.push_back(" " + platform::FormatI(other->Del ? other->I : b.I, 6) + (other->Del ? " -removed" : " -modified"));
        ++modifications;
    }
    if (modifications > 0) lines.push_back(" Number of bak data modifications: " + platform::FormatI(modifications, 6));
    return lines;
}

TEST_F(TestDbLookups, TheBackupCheckLogsWhatASearchFromEachRecordNumberOnThenDownFinds)
{
    TestRecord deleted3 = Trial(3, 3);
    deleted3.Del = true;
    TestRecord changed5 = Trial(5, 50);
    TestRecord zeroKey = Trial(0, 4);
    struct Case {
        const char* name;
        std::vector<TestRecord> db, backup;
    };
    const std::vector<Case> cases = {
        // Key 2 is there before and after its backup position: the later one counts.
        {"repeated keys", {Trial(2, 9), Trial(1, 1), Trial(2, 2), Trial(2, 7)}, {Trial(1, 1), Trial(2, 2), Trial(2, 7)}},
        {"removed records", {Trial(1, 1), Trial(2, 2), deleted3, Trial(4, 4)}, {Trial(1, 1), Trial(2, 2), Trial(3, 3), Trial(4, 4)}},
        // Records moved up are found first; moved down (below their backup
        // number) are found as well, and only a key the database lacks is
        // not found.
        {"moved records", {Trial(4, 4), Trial(1, 1), changed5, Trial(2, 2), Trial(3, 3)},
         {Trial(1, 1), Trial(2, 2), Trial(3, 3), Trial(4, 4), Trial(5, 5), Trial(6, 6)}},
        {"keys with gaps and key 0", {Trial(100000, 1), zeroKey, Trial(-7, 2), Trial(31, 3)},
         {Trial(100000, 1), Trial(31, 3), zeroKey, Trial(-7, 2), Trial(12, 1)}},
        {"empty database", {}, {Trial(1, 1), deleted3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records::CloseTestFile();
        WriteTests("Test/test.dat", c.db);
        WriteTests("Test/test.bak", c.backup);
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        records::CheckTestDatabase();
        EXPECT_EQ(Lines(Path("Logtest.txt")), KeySearchLog(c.db, c.backup));
    }
}

// The block headers and the record dumps of LogProps.txt as a search of
// test.dat for each reference record writes them; every pair found differs
// in its hull key.
struct LogPropsOrder {
    std::vector<std::string> headers;
    std::vector<std::string> dumpedKeys;
};
LogPropsOrder LinearSearchLogProps(const std::vector<TestRecord>& tests, const std::vector<TestRecord>& refs)
{
    LogPropsOrder order;
    std::vector<std::int32_t> listed;
    auto live = [](const TestRecord& t) { return t.I != 0 && !t.Del; };
    for (const TestRecord& ref : refs) {
        if (!live(ref)) continue;
        const TestRecord* test = nullptr;
        for (const TestRecord& t : tests)
            if (live(t) && t.I == ref.I) {
                test = &t;
                break;
            }
        if (test == nullptr) continue;
        order.headers.push_back(" " + platform::FormatI(static_cast<long>(order.headers.size()) + 1, 6) +
                                "   Test # " + platform::FormatI(test->I, 6) + "   " + std::string(43, '-'));
        if (std::find(listed.begin(), listed.end(), test->I) == listed.end()) listed.push_back(test->I);
    }
    for (std::int32_t key : listed)
        for (const TestRecord& ref : refs)
            if (live(ref) && ref.I == key) order.dumpedKeys.push_back(" " + std::string("    I=") + platform::FormatI(key, 5));
    return order;
}

TEST_F(TestDbLookups, TheReferenceComparisonPairsAndDumpsAsALinearSearchDoes)
{
    // Each test: a record of hull 1; each reference record: hull 2, so that
    // every pair found is listed.
    auto test = [](int key) { return MakeTest(key, 1, 1); };
    auto ref = [](int key) { return MakeTest(key, 1, 2); };
    TestRecord deleted5 = test(5);
    deleted5.Del = true;
    deleted5.Hull.SetUtf8("Hull 2");
    deleted5.HullKey = 2;
    TestRecord deletedRef = ref(7);
    deletedRef.Del = true;
    struct Case {
        const char* name;
        std::vector<TestRecord> tests, refs;
    };
    const std::vector<Case> cases = {
        {"repeated keys", {deleted5, test(5), test(7), test(5)}, {ref(7), ref(9), ref(5), ref(7), deletedRef, ref(5)}},
        {"keys with gaps", {test(100000), test(3), test(0)}, {ref(3), ref(0), ref(100000), ref(4)}},
        {"nothing in common", {test(1), test(2)}, {ref(3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records::CloseTestFile();
        records::RefComparePending = true;
        WriteTests("Test/test.dat", c.tests);
        WriteTests("Test/testref.dat", c.refs);
        answers_ = {MsgAnswer::Yes};
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        LogPropsOrder written;
        for (const std::string& line : Lines(Path("LogProps.txt"))) {
            if (line.find("Test # ") != std::string::npos) written.headers.push_back(line);
            if (line.rfind("     I=", 0) == 0) written.dumpedKeys.push_back(line);
        }
        const LogPropsOrder expected = LinearSearchLogProps(c.tests, c.refs);
        EXPECT_EQ(written.headers, expected.headers);
        EXPECT_EQ(written.dumpedKeys, expected.dumpedKeys);
    }
}

// An opening reads test.dat once and takes the lists and the comparison
// from that reading: afterwards the test and prop buffers hold what the last
// reading of test.dat leaves in them, not the reference copy's records.
TEST_F(TestDbLookups, AnOpeningWithTheComparisonLeavesTheBuffersOfTestDat)
{
    TestRecord last = Trial(9, 9);
    last.Del = true;
    WriteTests("Test/test.dat", {Trial(1, 1), MakeTest(2, 2), last});
    WriteTests("Test/testref.dat", {MakeTest(1, 3), MakeTest(4, 3)});
    answers_ = {MsgAnswer::Yes};
    records::RefComparePending = true;
    records::OpenTestBase();
    ASSERT_TRUE(core::OkFlag);
    EXPECT_FALSE(records::RefComparePending);
    EXPECT_EQ(records::TestBuffer.I, 9);
    EXPECT_TRUE(records::TestBuffer.Del);
    EXPECT_EQ(records::PropBuffer.Key, 1);   // the prop of test 9, read last
    EXPECT_EQ(records::TestList.Keys, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(records::TestList.RecordNumbers, (std::vector<std::int32_t>{1, 2}));
    ASSERT_EQ(records::TestSample.size(), 2u);
    EXPECT_EQ(records::TestSample[1].PropKey, 2);
}

TEST_F(TestDbLookups, ASecondUpdateInOneSessionFindsEveryCompactedRecord)
{
    TestRecord deleted2 = Trial(2, 2);
    deleted2.Del = true;
    TestRecord deleted4 = Trial(4, 4);
    deleted4.Del = true;
    WriteTests("Test/test.dat", {Trial(1, 1), deleted2, Trial(3, 3), deleted4, Trial(5, 5), Trial(6, 6)});
    records::Slots.EditTestBase = [](bool) {};
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag);

    records::UpdateTestDatabase(false);
    ASSERT_EQ(ReadTests("Test/test.dat").size(), 4u);
    // The first check compares the file with the copy Open Database made.
    EXPECT_EQ(Lines(Path("Logtest.txt")).size(), 2u);
    // The backup follows the compacted file.
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), FileBytes(Path("Test/test.dat")));

    boxes_.clear();
    records::UpdateTestDatabase(false);
    EXPECT_EQ(Lines(Path("Logtest.txt")), (std::vector<std::string>{" Number of records in bak file:      4",
                                                                     " Number of records in database:      4"}));
    EXPECT_TRUE(boxes_.empty());
    const auto tests = ReadTests("Test/test.dat");
    ASSERT_EQ(tests.size(), 4u);
    EXPECT_EQ(tests[3].I, 6);
}

}  // namespace
}  // namespace test_db
