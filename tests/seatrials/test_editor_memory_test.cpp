// Tests > Open Database with the tests editor it opens, at a user's size:
// the editor lists what the opening read, so test.dat is read once and its
// tests held once, and an allocation refused while the editor reads or lists
// the tests is told in a box, with nothing written.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/dialog_script.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "seatrials/test_editor.h"

#include "records/testdb_fixture.h"
#include "support/heap_peak.h"
#include "support/thread_bytes.h"

namespace {

using records::TestRecord;

constexpr int kTrials = 20000;
constexpr std::int64_t kFileBytes = std::int64_t{kTrials} * records::kTestRecordLength;
constexpr int kTestList = 1060;

class EditorMemory : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        records::TestListFilter = records::TestListFilterSettings{};
        LargeTestDb(kTrials);
        records::Slots.EditTestBase = seatrials::EditTestBase;
    }
    void TearDown() override
    {
        records::Slots.EditTestBase = nullptr;
        records::TestListFilter = records::TestListFilterSettings{};
        TestDbFixture::TearDown();
    }
    // The editor's next dialog, closed with Cancel after its list's lines
    // are counted into `lines`.
    std::shared_ptr<platform::DialogScriptRun> CountLines(int& lines)
    {
        platform::DialogScript script;
        script.Step([&lines](platform::Dialog& d) { lines = d.Int(kTestList, platform::DlgNumItems); }).Click(2);
        return platform::PushDialogScript(seatrials::kSelectTestDialogEn, script);
    }
};

TEST_F(EditorMemory, OpenDatabaseListsWhatItReadWithoutReadingOrCopyingTheTestsAgain)
{
    int lines = -1;
    const auto run = CountLines(lines);
#ifdef TESTSUPPORT_COUNTS_HEAP
    const testsupport::HeapPeak peak;
    ASSERT_TRUE(peak.ok);
#endif
    const std::int64_t before = testsupport::ThreadBytesRead();

    records::OpenTestDatabase(false);

    const std::int64_t read = testsupport::ThreadBytesRead() - before;
    EXPECT_TRUE(run->ran);
    EXPECT_EQ(lines, kTrials);
    EXPECT_EQ(records::TestSample.size(), static_cast<std::size_t>(kTrials));
    // test.dat once, with the small databases beside it; the editor reading
    // it again would add its 8 MB.
    EXPECT_GE(read, kFileBytes);
    EXPECT_LT(read, kFileBytes + kFileBytes / 4) << "bytes read";
#ifdef TESTSUPPORT_COUNTS_HEAP
    // The tests once, their keys, record numbers and lines, and the pieces
    // read and copied into the backup (a mebibyte each); a copy of each
    // listed test would add the whole file again.
    constexpr std::int64_t kPieces = 6 * (std::int64_t{1} << 20);
    const std::int64_t tests = std::int64_t{kTrials} * static_cast<std::int64_t>(sizeof(TestRecord));
    EXPECT_LT(peak.Rise(), tests + kPieces + 32 * std::int64_t{kTrials}) << "bytes above the start";
    EXPECT_GE(peak.Rise(), tests) << "the tests read at the least";
#endif
}

// The opening's lists are the editor's only when Open Database hands them
// over: opened from its menu later, the editor lists the file, not a sample
// another command left in memory.
TEST_F(EditorMemory, TheEditorFromItsMenuListsTheFileNotASampleLeftInMemory)
{
    records::Slots.EditTestBase = [](bool) {};
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag);
    records::TestSample.resize(3);
    records::TestSampleCount = 3;

    int lines = -1;
    const auto run = CountLines(lines);
    seatrials::EditTestBase(false);

    EXPECT_TRUE(run->ran);
    EXPECT_EQ(lines, kTrials);
}

// No room for the list's lines: the list is empty and says why; the tests
// and the database stay, and the editor opened again lists them all.
TEST_F(EditorMemory, NoRoomForTheListShowsNoLinesWithABoxAndKeepsTheDatabase)
{
    records::Slots.EditTestBase = [](bool checked) {
        // The opening took its room; the list's is refused.
        records::LimitOpeningRoomForTests(1000);
        seatrials::EditTestBase(checked);
    };
    int lines = -1;
    const auto run = CountLines(lines);
    records::OpenTestDatabase(false);
    const std::vector<std::uint8_t> file = FileBytes(Path("Test/test.dat"));

    EXPECT_TRUE(run->ran);
    EXPECT_EQ(lines, 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "There is not enough memory to list the tests.");
    EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Stop);
    EXPECT_TRUE(records::TestFileOpen());
    EXPECT_EQ(records::TestSample.size(), static_cast<std::size_t>(kTrials));

    records::LimitOpeningRoomForTests(0);
    const auto again = CountLines(lines);
    seatrials::EditTestBase(false);
    EXPECT_TRUE(again->ran);
    EXPECT_EQ(lines, kTrials);
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), file);
}

// No room for the tests when the editor reads them (after a write, or from
// its menu): the opening's box, the database closed, no dialog, nothing
// written; with the memory back the editor opens the file again.
TEST_F(EditorMemory, NoRoomForTheTestsClosesTheDatabaseWithTheOpeningsBox)
{
    records::Slots.EditTestBase = [](bool) {};
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag);
    const std::vector<std::uint8_t> file = FileBytes(Path("Test/test.dat"));
    const std::vector<std::uint8_t> backup = FileBytes(Path("Test/test.bak"));
    boxes_.clear();
    records::LimitOpeningRoomForTests(static_cast<std::size_t>(kFileBytes));

    seatrials::EditTestBase(false);

    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "There is not enough memory to read the test database. The database is not opened.");
    EXPECT_FALSE(records::TestFileOpen());
    EXPECT_TRUE(records::TestSample.empty());
    EXPECT_EQ(records::TestList.Count(), 0);
    EXPECT_TRUE(seatrials::ShownTests.empty());
    EXPECT_TRUE(platform::UnansweredDialogs().empty());
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), file);
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), backup);

    records::LimitOpeningRoomForTests(0);
    int lines = -1;
    const auto run = CountLines(lines);
    seatrials::EditTestBase(false);
    EXPECT_TRUE(run->ran);
    EXPECT_EQ(lines, kTrials);
}

}  // namespace
