// A rewrite whose windows reach over any records between planned ones, up to
// a piece (records::RewriteWindows::Pieces): many records spread over a file
// go in a few calls, every record between keeps its bytes, and Written
// tells which planned records reached the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "testdb_fixture.h"

namespace {

using records::TestRecord;

constexpr int kTrials = 5000;

class RecordRewritePieces : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        for (int n = 1; n <= kTrials; ++n) trials_.push_back(testsupport::MakeTest(n, 1));
        WriteTests("Test/test.dat", trials_);
        UseTestDb();
        ASSERT_TRUE(records::ConnectTestFile());
        records::TestRecordCount = kTrials;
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

// 500 records a tenth apart: the sparing windows write each on its own (four
// calls each); windows of a piece take the 2 MB in two, reading the records
// between once.
TEST_F(RecordRewritePieces, RecordsSpreadOverTheFileGoInAFewCallsAndTheOthersKeepTheirBytes)
{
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
    EXPECT_LE(calls, 30);
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), TestBytes(expected));
}

// Another program wrote the file since the unit's opening: nothing is
// written, and no planned record counts as written.
TEST_F(RecordRewritePieces, ARefusedRewriteWritesNoRecord)
{
    std::vector<TestRecord> expected = trials_;
    std::vector<std::uint8_t> theirs = FileBytes(Path("Test/test.dat"));
    theirs.resize(theirs.size() + records::kTestRecordLength, 0x41);
    records::RecordRewrite rewrite(records::TestUnit, records::RewriteWindows::Pieces);
    PlanEveryTenth(rewrite, expected);
    WriteBytes(Path("Test/test.dat"), theirs);
    EXPECT_FALSE(rewrite.Write([](int) { return true; }));
    for (int n = 1; n <= 30; ++n) EXPECT_FALSE(rewrite.Written(n)) << n;
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), theirs);
    EXPECT_EQ(boxes_.size(), 1u);  // the change told
}

}  // namespace
