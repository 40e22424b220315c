// Tests > Open Database with its index check, and Tests > Update Database.
#include "testdb_fixture.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <filesystem>

#include "core/log.h"
#include "records/known_records.h"

namespace test_db {
namespace {

using platform::MsgAnswer;

// Language 2 selects the English texts and 1 the Russian ones. No test.dat is written here, so a
// test that does not write one itself sees the opening fail.
class TestDbCommands : public TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        StandardDatabases();
    }
};

TEST_F(TestDbCommands, OpenDatabaseConnectsBacksUpAndOpensTheEditor)
{
    WriteTests("Test/test.dat", {MakeTest(1, 1), MakeTest(2, 2)});
    std::vector<bool> editorCalls;
    // The editor is replaced by a recorder. It leaves OkFlag false, as a cancelled editor does,
    // and the command must still end with OkFlag true, since the database itself was opened.
    records::Slots.EditTestBase = [&](bool checked) {
        editorCalls.push_back(checked);
        core::OkFlag = false;  // the editor closed with Cancel
    };
    records::OpenTestDatabase(false);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(records::TestDbName, "test.dat");
    EXPECT_EQ(records::TestDbPath, Path("Test/test.dat"));
    // The editor is called exactly once and receives true, although the command was called with
    // false.
    EXPECT_EQ(editorCalls, std::vector<bool>{true});
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), FileBytes(Path("Test/test.dat")));
    EXPECT_FALSE(records::TestBackupPending);
    EXPECT_TRUE(AnyStatus(" Test database opened"));
    EXPECT_TRUE(boxes_.empty());
}

// Tests > Open Database on a full disk: test.dat opens, but its backup
// cannot be written.  After that box a last one says that the tests stay
// closed, in the language of the session; test.dat is as it was.
TEST_F(TestDbCommands, AnOpenDatabaseThatFailsOnAFullDiskSaysTheTestsStayClosed)
{
    WriteTests("Test/test.dat", {MakeTest(1, 1), MakeTest(2, 2)});
    // Taken before the fault is switched on, to compare with after each of the two failed
    // attempts.
    const auto stored = FileBytes(Path("Test/test.dat"));
    bool editor = false;
    records::Slots.EditTestBase = [&](bool) { editor = true; };
    for (const int language : {2, 1}) {
        SCOPED_TRACE(language == 2 ? "English" : "Russian");
        core::Language = language;
        boxes_.clear();
        // The first write fails and so does every later one. The fault is cleared straight after
        // the command, so that it cannot reach anything the test does afterwards.
        platform::InjectWriteFault({.failingWrite = 1, .diskStaysFull = true});
        records::OpenTestDatabase(false);
        platform::ClearWriteFault();
        EXPECT_FALSE(core::OkFlag);
        EXPECT_FALSE(editor);
        EXPECT_EQ(records::TestDbName, "N/A");
        EXPECT_FALSE(records::TestFileOpen());
        ASSERT_EQ(boxes_.size(), 2u);
        // The first box only has to contain the system's reason in the session's language. The
        // second is compared whole, as it must name the backup file and point back to the first.
        EXPECT_NE(boxes_[0].text.find(platform::SystemErrorText(ENOSPC, language)), std::string::npos)
            << boxes_[0].text;
        EXPECT_EQ(boxes_[1].text,
                  language == 2 ? "The tests database stays closed: Tests > Open Database did not complete because "
                                  "of the file\r" + Path("Test/test.bak") + "\r(the message before gives the reason)."
                                : "База замеров не подключена: команда Замеры > Подключить базу не выполнена из-за "
                                  "файла\r" + Path("Test/test.bak") + "\r(причина названа в предыдущем сообщении).");
        EXPECT_EQ(boxes_[1].icon, platform::MsgIcon::Stop);
        EXPECT_EQ(FileBytes(Path("Test/test.dat")), stored);
    }
}

TEST_F(TestDbCommands, AFailedOpenDatabaseDisconnectsAndReleasesTheSample)
{
    // A sample left from earlier work. There is no test.dat, so the opening fails, and the command
    // must then empty both the vector and its separate count.
    records::TestSample.resize(3);
    records::TestSampleCount = 3;
    bool editor = false;
    records::Slots.EditTestBase = [&](bool) { editor = true; };
    records::OpenTestDatabase(false);
    EXPECT_FALSE(core::OkFlag);
    EXPECT_EQ(records::TestDbName, "N/A");
    EXPECT_TRUE(records::TestSample.empty());
    EXPECT_EQ(records::TestSampleCount, 0);
    EXPECT_FALSE(editor);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Wrong file format \rNo such file or directory");
}

// Fills the list and the sample directly, without any file. Entry k of the keys, the record
// numbers and the sample describes the same test, which is what CheckTestIndices works on.
class TestDbIndices : public TestDbFixture {
protected:
    // Live tests with these keys, each with contents of its own.
    void List(const std::vector<int>& keys)
    {
        records::TestList.Clear();
        records::TestSample.clear();
        int n = 0;
        for (int key : keys) {
            TestRecord t = MakeTest(key, 1);
            // PL differs in every test, so no two have equal contents unless a test copies one on
            // purpose. The counter rises only further down: the first test gets PL 100 and record
            // number 1.
            t.PL = static_cast<float>(100 + n);
            records::TestList.Keys.push_back(key);
            records::TestList.RecordNumbers.push_back(++n);
            records::TestSample.push_back(t);
        }
    }
};

// Key 5 stands at positions 3 and 7, counted from 1, and the caption gives these positions rather
// than the key. The result is true because a repetition was found. After the answer No there must
// be no further box.
TEST_F(TestDbIndices, RepeatedKeysNameTheirListPositionsAndNoStopsAtOnce)
{
    List({1, 2, 5, 3, 4, 6, 5, 8});
    answers_ = {MsgAnswer::No};
    EXPECT_TRUE(records::CheckTestIndices());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Rec. 3 vs 7 ");
    EXPECT_EQ(boxes_[0].text, "Найдены одинаковые индексы.\rПродожить поиск?");
}

TEST_F(TestDbIndices, DuplicatedContentsNameTheKeys)
{
    core::Language = 2;
    List({10, 11, 12, 13});
    // The copy brings key 11 with it, so the next line gives the test its own key 12 again. Only
    // the contents are then equal, and the caption names the keys 11 and 12, not list positions as
    // for repeated keys.
    records::TestSample[2] = records::TestSample[1];
    records::TestSample[2].I = 12;
    answers_ = {MsgAnswer::Yes};
    EXPECT_TRUE(records::CheckTestIndices());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Rec. 11 vs 12 ");
    EXPECT_EQ(boxes_[0].text, "Duplicating records detected.\rContinue search?");
}

TEST_F(TestDbIndices, DistinctTestsPassWithoutAQuestionAtAnySize)
{
    // Sizes 0 and 1 have no pair to compare, and the larger ones must not report a pair that is
    // not there. False means nothing was found.
    for (int n : {0, 1, 30, 45, 200}) {
        SCOPED_TRACE(n);
        std::vector<int> keys;
        for (int k = 1; k <= n; ++k) keys.push_back(k);
        List(keys);
        EXPECT_FALSE(records::CheckTestIndices());
    }
    EXPECT_TRUE(boxes_.empty());
}

// Prop 2 has a name and sizes that the tests can hold outdated copies of, and motor 2 is the stern
// drive. Each test writes its own test.dat, or leaves it out to make the opening fail.
class TestDbUpdate : public TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        WriteProps({MakeProp(1, "Prop 1"), MakeProp(2, "Prop 2 new", 0.3f, 0.35f)});
        WriteHulls({MakeHull(1, "Hull 1", 2.0f)});
        WriteMotors({MakeMotor(1, "Motor 1"), MakeMotor(2, "Stern drive", 3)});
        UseTestDb();
    }
};

TEST_F(TestDbUpdate, TheRebuiltFileKeepsTheLiveTestsInOrderWithFreshCopies)
{
    // MakeTest takes the test's key, then the keys of its prop, hull and motor. This test refers
    // to prop 2 but carries an old name and diameter, which the update must replace from the prop
    // record.
    TestRecord oldNames = MakeTest(10, 2);
    oldNames.Prop.SetUtf8("old prop name");
    oldNames.D = 0.1f;
    oldNames.Hull.SetUtf8("old hull name");
    TestRecord deleted = MakeTest(11, 1);
    deleted.Del = true;
    TestRecord withZg = MakeTest(12, 1);
    // A Zg that is given must survive. The tests without one get 0.2 times the hull's Lcg, here
    // 0.4.
    withZg.Zg = 0.55f;
    TestRecord stern = MakeTest(14, 1, 1, 2);
    stern.Shaft = 2;
    stern.Zp = 2;
    // Five records go in and three come out: the deleted one and the one with key 0 are dropped,
    // and the rest keep their order.
    WriteTests("Test/test.dat", {oldNames, deleted, withZg, MakeTest(0, 1), stern});

    records::UpdateTestDatabase(false);

    const auto tests = ReadTests("Test/test.dat");
    ASSERT_EQ(tests.size(), 3u);
    EXPECT_EQ(tests[0].I, 10);
    EXPECT_EQ(tests[1].I, 12);
    EXPECT_EQ(tests[2].I, 14);
    EXPECT_EQ(tests[0].Prop.Trimmed(), "Prop 2 new");
    EXPECT_FLOAT_EQ(tests[0].D, 0.3f);
    EXPECT_FLOAT_EQ(tests[0].H, 0.35f);
    EXPECT_EQ(tests[0].Hull.Trimmed(), "Hull 1");
    EXPECT_TRUE(tests[0].RigidBottom);
    EXPECT_FLOAT_EQ(tests[0].Zg, 0.4f);   // 0.2 x Lcg 2.0
    EXPECT_FLOAT_EQ(tests[1].Zg, 0.55f);  // given: kept
    EXPECT_EQ(tests[2].Mot.Trimmed(), "Stern drive");
    // Stern drive on leg size L: hinge Z = 0.52 - 0.7 x 0.25, on the transom line.
    EXPECT_NEAR(tests[2].HingeZ, 0.345, 1e-6);
    // The hinge lies on a line inclined by 12 degrees: tan 12° is about 0.2126, times 0.345 gives
    // about -0.0733 with the sign.
    EXPECT_NEAR(tests[2].HingeX, -std::tan(12.0 * 3.14159265358979 / 180.0) * 0.345, 1e-6);
    EXPECT_NEAR(tests[2].DriveSpacing, 0.5, 1e-6);
    EXPECT_FLOAT_EQ(tests[0].HingeZ, 0.0f);  // not a stern drive

    // The rebuilt file is written as temp.dat and then renamed to test.dat, so nothing may remain
    // under the first name.
    EXPECT_FALSE(std::filesystem::exists(Path("Test/temp.dat")));
    EXPECT_EQ(records::TestSampleCount, 3);
    EXPECT_EQ(records::TestSample.size(), 3u);
    // Record numbers are positions in the new file, so they run 1, 2, 3 although the keys are 10,
    // 12 and 14.
    EXPECT_EQ(records::TestList.RecordNumbers, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(platform::UnitIsOpen(records::TestUnit));
    EXPECT_FALSE(core::UpgradeNeeded);
    EXPECT_TRUE(AnyStatus(" Database is updated"));
    EXPECT_TRUE(core::OkFlag);
}

// The update connects the file it wrote without reading it back: its lists,
// and what the program knows of each record, are what an opening that reads
// the file makes of it.  Opened again while it is open, no record is taken
// for another program's change.
TEST_F(TestDbUpdate, TheRebuiltFileIsListedAsItsOpeningListsIt)
{
    // Replaces the fixture's props, so that tests with prop 2 have a series to take over. The
    // sample must show 7 for them both after the update and after a fresh opening.
    PropRecord inSeries = MakeProp(2, "Prop 2 new", 0.3f, 0.35f);
    inSeries.Series = 7;
    WriteProps({MakeProp(1, "Prop 1"), inSeries});
    TestRecord deleted = MakeTest(11, 1);
    deleted.Del = true;
    TestRecord turning = MakeTest(12, 1);
    // A stored value that must not survive: the sample is expected to hold 0 for every test.
    turning.CalcShaftAngle = 3;
    WriteTests("Test/test.dat", {MakeTest(10, 2), deleted, turning, MakeTest(0, 1), MakeTest(14, 2)});

    records::UpdateTestDatabase(false);
    ASSERT_TRUE(core::OkFlag);
    // Copies, because the second opening fills the same globals again and the two states could not
    // be compared otherwise.
    const std::vector<TestRecord> sample = records::TestSample;
    const records::TestKeyList list = records::TestList;
    const records::TestBytes last = records::PackTest(records::TestBuffer);
    // Every record of the file is known by its bytes, as a reading leaves it.
    const std::vector<std::uint8_t> file = FileBytes(Path("Test/test.dat"));
    ASSERT_EQ(file.size(), 3u * records::kTestRecordLength);
    // Record numbers start at 1 and file offsets at 0, so record n begins at (n - 1) times the
    // record length.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(records::TestKnown.Judge(n, file.data() + (n - 1) * records::kTestRecordLength),
                  records::KnownRecords::Verdict::Same)
            << n;
    // Record 4 is one past the end and has no bytes. Same is the answer here as well: the end of
    // the file is known, not just its records.
    EXPECT_EQ(records::TestKnown.Judge(4, nullptr), records::KnownRecords::Verdict::Same);
    boxes_.clear();

    records::OpenTestBase();
    ASSERT_TRUE(core::OkFlag);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
    EXPECT_EQ(list.Keys, (std::vector<std::int32_t>{10, 12, 14}));
    EXPECT_EQ(list.Keys, records::TestList.Keys);
    EXPECT_EQ(list.RecordNumbers, records::TestList.RecordNumbers);
    ASSERT_EQ(sample.size(), records::TestSample.size());
    for (std::size_t k = 0; k < sample.size(); ++k) {
        EXPECT_EQ(records::PackTest(sample[k]), records::PackTest(records::TestSample[k])) << k;
        // Compared on their own beside the packed bytes, so that a difference in them shows even
        // if packing leaves them out.
        EXPECT_EQ(sample[k].Series, records::TestSample[k].Series) << k;
        EXPECT_EQ(sample[k].CalcShaftAngle, 0.0f) << k;
    }
    EXPECT_EQ(sample[0].Series, 7);
    EXPECT_EQ(last, records::PackTest(records::TestBuffer));
}

TEST_F(TestDbUpdate, ATestWhoseRecordsAreMissingKeepsItsOwnCopies)
{
    // Prop 7, hull 9 and motor 8 do not exist in the databases written by SetUp. The second test
    // in the file refers to existing records and must still be refreshed, so one orphan does not
    // stop the update.
    TestRecord orphan = MakeTest(3, 7, 9, 8);
    orphan.Prop.SetUtf8("Lost prop");
    orphan.Hull.SetUtf8("Lost hull");
    orphan.Mot.SetUtf8("Lost motor");
    orphan.D = 0.21f;
    answers_ = {MsgAnswer::Ok, MsgAnswer::No};  // the missing-prop report, no repair
    WriteTests("Test/test.dat", {orphan, MakeTest(4, 1)});
    core::LogEnabled = true;
    ASSERT_TRUE(core::OpenLog());

    records::UpdateTestDatabase(false);

    // The log is closed before it is read, so that all its lines are in the file.
    core::CloseLog();
    const auto log = Lines(Path("Log.txt"));
    for (const char* line : {" Updating database: 0. 1 2 3 ...Done Updating database",
                             " Test 3: prop 7 not found, the test keeps its own copies",
                             " Test 3: hull 9 not found, the test keeps its own copies",
                             " Test 3: motor 8 not found, the test keeps its own copies"})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;

    const auto tests = ReadTests("Test/test.dat");
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(tests[0].Prop.Trimmed(), "Lost prop");
    EXPECT_EQ(tests[0].Hull.Trimmed(), "Lost hull");
    EXPECT_EQ(tests[0].Mot.Trimmed(), "Lost motor");
    EXPECT_FLOAT_EQ(tests[0].D, 0.21f);
    // Without a hull record there is no Lcg to derive Zg from, so it stays 0.
    EXPECT_FLOAT_EQ(tests[0].Zg, 0.0f);
    EXPECT_EQ(tests[1].Prop.Trimmed(), "Prop 1");
    // The number counts missing records, not tests: one test lacks its prop, its hull and its
    // motor.
    EXPECT_TRUE(AnyStatus("Records not found for tests (see Log.txt): 3"));

    // The log on but not opened by this run: the status line points nowhere.
    LogOnButNotOpened();
    // The first run's status line names Log.txt and would make the last check below fail. The
    // answers are given anew because this run meets the same missing records and asks again.
    status_.clear();
    answers_ = {MsgAnswer::Ok, MsgAnswer::No};
    records::UpdateTestDatabase(false);
    EXPECT_TRUE(AnyStatus("Records not found for tests: 3"));
    EXPECT_FALSE(AnyStatus("Log.txt"));
}

TEST_F(TestDbUpdate, ARenameThatKeepsFailingLeavesTestDatAsItWas)
{
    TestRecord deleted = MakeTest(2, 1);
    deleted.Del = true;
    WriteTests("Test/test.dat", {MakeTest(1, 1), deleted, MakeTest(3, 1)});
    const auto before = FileBytes(Path("Test/test.dat"));
    int attempts = 0;
    // Stands in for the real rename and moves nothing, so test.dat can change only if the update
    // writes to it directly.
    records::RenameTestFile = [&attempts](const std::string&, const std::string&) {
        ++attempts;
        return platform::kRenameAccessDenied;
    };
    records::RenameRetryWaits = 3;
    records::RenameRetryPauseMs = 1;

    records::UpdateTestDatabase(false);

    // One first attempt and one after each of the 3 waits. The pause of 1 ms keeps the test short.
    EXPECT_EQ(attempts, 4);
    EXPECT_FALSE(core::OkFlag);
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), before);
    EXPECT_EQ(ReadTests("Test/temp.dat").size(), 2u);  // the rebuilt tests wait there
    // The check of the size must stop the test here, as the next line reads the last but one
    // entry.
    ASSERT_GE(status_.size(), 2u);
    EXPECT_EQ(status_[status_.size() - 2], "Error in renaming database file:");
    EXPECT_EQ(status_.back(), " access is closed with settings.");
}

TEST_F(TestDbUpdate, RenameErrorCodesGiveTheirLines)
{
    struct Case {
        int code;
        const char* line;
    };
    // Code 99 has no explanation of its own, so the general error line must then be the last one
    // shown.
    for (const Case& c : {Case{2, " old file does not exist."}, Case{17, " file exists."},
                          Case{18, " attempt to move file to another device."}, Case{99, nullptr}}) {
        SCOPED_TRACE(c.code);
        // Written again for each code, so that every pass starts from the same database and not
        // from what the failed one before it left.
        WriteTests("Test/test.dat", {MakeTest(1, 1)});
        records::RenameTestFile = [&c](const std::string&, const std::string&) { return c.code; };
        // With no waits allowed, a failed rename is reported without a pause.
        records::RenameRetryWaits = 0;
        records::UpdateTestDatabase(false);
        if (c.line) {
            EXPECT_EQ(status_.back(), c.line);
        } else {
            EXPECT_EQ(status_.back(), "Error in renaming database file:");
        }
    }
}

// With no records there is nothing to rebuild: the update closes the file, leaves it empty and
// leaves no temp.dat behind.
TEST_F(TestDbUpdate, AnEmptyDatabaseIsClosedRightAfterTheFirstLine)
{
    WriteTests("Test/test.dat", {});
    records::UpdateTestDatabase(false);
    EXPECT_EQ(status_.back(), " Updating database: 0.");
    EXPECT_FALSE(platform::UnitIsOpen(records::TestUnit));
    EXPECT_FALSE(std::filesystem::exists(Path("Test/temp.dat")));
    EXPECT_TRUE(FileBytes(Path("Test/test.dat")).empty());
}

TEST_F(TestDbUpdate, AFailedOpeningEndsSilentlyAfterItsBox)
{
    // No test.dat exists here. The box is the only message, and the status line for the start of
    // the update must not appear, since the opening comes first.
    records::UpdateTestDatabase(false);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Wrong file format \rNo such file or directory");
    EXPECT_TRUE(status_.empty());
}

TEST_F(TestDbUpdate, ARebuildFileThatCannotBeCreatedLeavesTestDat)
{
    WriteTests("Test/test.dat", {MakeTest(1, 1)});
    const auto before = FileBytes(Path("Test/test.dat"));
    // Only the rebuild file is refused, so test.dat opens normally and the failure falls between
    // the opening and the first rebuilt record. The bytes of test.dat must be unchanged.
    platform::RefuseOpens(Path("Test/temp.dat"), EACCES);
    records::UpdateTestDatabase(false);
    ASSERT_FALSE(boxes_.empty());
    // The last box is the one checked, which leaves room for others before it.
    EXPECT_EQ(boxes_.back().text, "Open file error \rPermission denied");
    EXPECT_EQ(boxes_.back().caption, Path("Test/temp.dat") + " ");
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), before);
    EXPECT_FALSE(core::OkFlag);
}

}  // namespace
}  // namespace test_db
