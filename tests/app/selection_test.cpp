#include "app/selection.h"

#include "app_fixture.h"
#include "core/log.h"
#include "dbcommands/add_props_dialog.h"
#include "dbcommands/prop_add.h"
#include "core/status.h"
#include "records/record_io.h"
#include "support/sample_records.h"
#include "support/status_lines.h"

namespace {

class SelectionTest : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        core::Language = 2;
    }
    // The demo databases with a test.dat of five records (keys 5, 7
    // deleted, 7, 9 of a prop the database lacks, 11) open on TestUnit;
    // props: the keys of the first three props of the database, the tests'.
    void OpenSmallTestDb()
    {
        OpenDemoData();
        ASSERT_GE(records::PropList.Count(), 3);
        props.assign(records::PropList.Keys.begin(), records::PropList.Keys.begin() + 3);
        records::TestRecord deleted = testsupport::MakeTest(7, props[1]);
        deleted.Del = true;
        deleted.PL = 111;
        std::string bytes;
        for (const records::TestRecord& t : {testsupport::MakeTest(5, props[0]), deleted, testsupport::MakeTest(7, props[2]),
                                             testsupport::MakeTest(9, 99999), testsupport::MakeTest(11, props[0])}) {
            const records::TestBytes b = records::PackTest(t);
            bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
        }
        const std::string path = core::FolderPaths.Test + "test.dat";
        apptest::WriteFileBytes(path, bytes);
        records::TestUnit = platform::FirstFreeUnit();
        ASSERT_TRUE(platform::OpenDirectFile(records::TestUnit, path, records::kTestRecordLength,
                                             platform::FileAccess::Read));
        records::TestRecordCount = 5;
    }
    testsupport::StatusRecorder status;
    std::vector<std::string>& lines = status.page;
    std::vector<std::int32_t> props;
};

TEST_F(SelectionTest, NothingLoadedLeavesOnlyTheEmptyFirstLine)
{
    app::ShowSelectionNow();
    EXPECT_EQ(lines, std::vector<std::string>{""});
    EXPECT_EQ(core::StatusPosition.y, 5);
}

TEST_F(SelectionTest, NamesWithTheirUnsavedMarks)
{
    core::UsedTest = 125;
    core::HullLoaded = core::MotorLoaded = core::PropLoaded = true;
    records::CurrentHull.Name.SetUtf8("Hull A");
    records::CurrentHull.Edited = true;
    records::CurrentMotor.Name.SetUtf8("Motor B");
    records::ProjectProps.resize(2);
    records::ProjectProps[0].Name.SetUtf8(std::string(64, 'p'));
    records::ProjectProps[0].Edited = true;
    records::ProjectProps[1].Name.SetUtf8("Prop 2");
    records::PropCount = 2;
    records::SelectedProp = 1;
    app::ShowSelectionNow();
    EXPECT_EQ(lines, (std::vector<std::string>{"", " Used test:    125", " Current hull: Hull A*", " Current motor: Motor B",
                                               " Props:", " " + std::string(64, 'p') + "*", " Prop 2",
                                               " Selected prop: " + std::string(64, 'p') + "*"}));
    EXPECT_EQ(core::ShownPropCount, 2);
}

TEST_F(SelectionTest, SelectedTestIsReloadedAndAGoneKeyStopsAtTheLastRecord)
{
    OpenDemoData();
    records::TestUnit = platform::FirstFreeUnit();
    ASSERT_TRUE(platform::OpenDirectFile(records::TestUnit, core::FolderPaths.Test + "test.dat",
                                         records::kTestRecordLength, platform::FileAccess::Read));
    records::TestRecordCount = platform::DirectRecordCount(records::TestUnit);
    ASSERT_GT(records::TestRecordCount, 3);
    core::SelectedTestIndex = 1;
    core::SelectedTestKey = 3;
    app::ShowSelectionNow();
    EXPECT_EQ(records::TestBuffer.I, 3);
    core::SelectedTestKey = 99999;
    records::TestBuffer.I = 2;
    app::ShowSelectionNow();
    EXPECT_EQ(records::TestBuffer.I, 2);
    EXPECT_TRUE(boxes.empty());
}

// The reload reads the file from record 1 as the record reader does: it
// stops at the first record with the key, deleted or not, and leaves the
// prop buffer holding the prop of the last test read whose prop was found;
// a key that is gone reads every record.  Nothing is logged, no box shown,
// and OkFlag is that of the last read.
TEST_F(SelectionTest, TheSelectedTestReloadLeavesTheBuffersOfAReadingFromRecordOne)
{
    OpenSmallTestDb();
    const std::int32_t p1 = props[0], p2 = props[1], p3 = props[2];
    std::vector<std::string> logged;
    core::LogRecorder recorder(logged);
    core::LogEnabled = true;
    ASSERT_TRUE(core::OpenLog());

    struct Case {
        std::int32_t key;
        std::int32_t expectKey;   // the buffer's key; 2 when left as it was
        bool expectDeleted;
        std::int32_t expectPropKey;
    } const cases[] = {{7, 7, true, p2}, {9, 9, false, p3}, {4444, 2, false, p1}, {5, 5, false, p1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        records::TestBuffer = records::TestRecord{};
        records::TestBuffer.I = 2;
        records::PropBuffer = records::PropRecord{};
        core::OkFlag = false;
        core::SelectedTestIndex = 1;
        core::SelectedTestKey = c.key;
        app::ShowSelectionNow();
        EXPECT_EQ(records::TestBuffer.I, c.expectKey);
        EXPECT_EQ(records::TestBuffer.Del, c.expectDeleted);
        if (c.expectDeleted) {
            EXPECT_EQ(records::TestBuffer.PL, 111.0f);
        }
        EXPECT_EQ(records::PropBuffer.Key, c.expectPropKey);
        // A test of a missing prop keeps the series of the one read before.
        if (c.expectKey != 2) {
            EXPECT_EQ(records::TestBuffer.Series, records::PropBuffer.Series);
        }
        EXPECT_TRUE(core::OkFlag);
    }
    EXPECT_TRUE(core::LogEnabled);
    core::CloseLog();
    EXPECT_TRUE(logged.empty());
    EXPECT_TRUE(boxes.empty());
}

// Prop > Add with a test selected: the summary after each added prop is that
// of the project, the selected test reloaded each time.
TEST_F(SelectionTest, PropAddWithATestSelectedWritesTheSummaryAfterEachProp)
{
    OpenSmallTestDb();
    core::HullLoaded = core::MotorLoaded = core::PropLoaded = true;
    records::CurrentHull.Name.SetUtf8("Hull A");
    records::CurrentMotor.Name.SetUtf8("Motor B");
    records::ProjectProps.assign(1, records::PropRecord{});
    records::ProjectProps[0].Key = -1;
    records::ProjectProps[0].Name.SetUtf8("Own prop");
    records::PropCount = 1;
    records::SelectedProp = 1;
    core::UsedTest = 9;
    core::SelectedTestIndex = 2;
    core::SelectedTestKey = 9;
    platform::DialogScript add;
    add.SelectMany(1174, {1, 2}).Click(1);
    platform::DialogScript cancel;
    cancel.Click(2);
    platform::PushDialogScript(dbcommands::kAddPropsDialogEn, add);
    platform::PushDialogScript(dbcommands::kAddPropsDialogEn, cancel);
    std::vector<std::string> pages;
    core::SetStatusObserver([&pages](bool first, const std::string& text) {
        if (first) pages.push_back("--");
        pages.push_back(text);
    });
    dbcommands::PropAdd();
    core::SetStatusObserver({});
    EXPECT_EQ(platform::PendingDialogScripts(), 0);
    ASSERT_EQ(records::PropCount, 3);
    const std::string second = records::ProjectProps[1].Name.Utf8();
    const std::string third = records::ProjectProps[2].Name.Utf8();
    EXPECT_EQ(pages, (std::vector<std::string>{"--", "", " Used test:      9", " Current hull: Hull A",
                                               " Current motor: Motor B", " Props:", " Own prop", " " + second,
                                               " Selected prop: " + second, "--", "", " Used test:      9",
                                               " Current hull: Hull A", " Current motor: Motor B", " Props:",
                                               " Own prop", " " + second, " " + third, " Selected prop: " + third}));
    EXPECT_EQ(records::TestBuffer.I, 9);
    EXPECT_EQ(records::PropBuffer.Key, props[2]);
    EXPECT_TRUE(boxes.empty());
}

// Prop > Add reads the selected test once for a batch: the buffers end as
// the summary after each prop, which read the test, left them, and a prop
// the batch read after its last summary stays in the prop buffer.
TEST_F(SelectionTest, PropAddLeavesTheBuffersAsASummaryAfterEachPropLeftThem)
{
    OpenSmallTestDb();
    core::SelectedTestIndex = 2;
    core::SelectedTestKey = 9;
    const auto add = [](const std::vector<int>& lines) {
        platform::DialogScript batch;
        batch.SelectMany(1174, lines).Click(1);
        platform::DialogScript cancel;
        cancel.Click(2);
        platform::PushDialogScript(dbcommands::kAddPropsDialogEn, batch);
        platform::PushDialogScript(dbcommands::kAddPropsDialogEn, cancel);
        dbcommands::PropAdd();
        EXPECT_EQ(platform::PendingDialogScripts(), 0);
    };
    // Line 2's prop first; then line 1 added after it and line 2 skipped.
    add({2});
    ASSERT_EQ(records::PropCount, 1);
    const std::int32_t skipped = records::ProjectProps[0].Key;
    ASSERT_NE(skipped, props[2]) << "the reading of test 9 must leave another prop";
    EXPECT_EQ(records::PropBuffer.Key, props[2]);
    EXPECT_EQ(records::TestBuffer.I, 9);
    records::TestBuffer = testsupport::MakeTest(1, props[0]);
    add({1, 2});
    ASSERT_EQ(records::PropCount, 2);
    EXPECT_EQ(records::PropBuffer.Key, skipped);
    EXPECT_EQ(records::TestBuffer.I, 9);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
