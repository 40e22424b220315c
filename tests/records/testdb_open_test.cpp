// Opening the tests database: every outcome of the opening, the prop repair,
// the comparison question once per run and the backup copy.
#include "testdb_fixture.h"

#include <cerrno>
#include <filesystem>

#include "core/log.h"

namespace test_db {
namespace {

using platform::MsgAnswer;

// Adds nothing to the fixture, so each test lays down its own files before it opens the database.
// The classes below prepare a fixed starting file in SetUp instead.
class TestDbOpen : public TestDbFixture {};

// The four records are a live test, a deleted one, one with key 0 and another live test. The last
// two kinds are skipped in the lists but keep their places in the file, so tests 5 and 7 get
// record numbers 1 and 4, not 1 and 2.
TEST_F(TestDbOpen, AGoodFileOpensWithTheLiveTestsListedInRecordOrder)
{
    StandardDatabases();
    TestRecord deleted = MakeTest(2, 1);
    deleted.Del = true;
    WriteTests("Test/test.dat", {MakeTest(5, 1), deleted, MakeTest(0, 2), MakeTest(7, 3)});
    UseTestDb();
    // A value that no count of this file gives, so a write to it by the opening would show.
    records::TestSampleCount = 9;

    records::OpenTestBase();

    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(platform::UnitIsOpen(records::TestUnit));
    // Counts the records of the file, with the deleted one and the one with key 0 among them,
    // unlike the lists.
    EXPECT_EQ(records::TestRecordCount, 4);
    EXPECT_EQ(records::TestList.Keys, (std::vector<std::int32_t>{5, 7}));
    EXPECT_EQ(records::TestList.RecordNumbers, (std::vector<std::int32_t>{1, 4}));
    ASSERT_EQ(records::TestSample.size(), 2u);
    // TestSample runs parallel to the two lists: index 1 is test 7, which was made with prop 3.
    EXPECT_EQ(records::TestSample[1].PropKey, 3);
    EXPECT_EQ(records::TestSampleCount, 9);  // not the opening's business
    EXPECT_TRUE(boxes_.empty());
}

// A file of whole records opens; one with part of a record after them (a
// cut append) opens its whole records and sets the part aside; one whose
// records are no tests (a deleted flag of 7) fails.
TEST_F(TestDbOpen, AFileOfWholeRecordsOpensAPartialOneSetsItsTailAsideAndAnEmptyOneHasNoTests)
{
    StandardDatabases();
    UseTestDb();
    struct Case {
        std::size_t bytes;
        bool noTests;  // a deleted flag of 7 in the first record
        bool opens;
        std::size_t aside;  // bytes set aside
    };
    // Records are 400 bytes long, so 399 bytes are no whole record and 399 set aside, 401 are one
    // record and 1 byte aside, and 800 are two records with no rest. The last case has the size of
    // one that opens, so the bad flag alone makes it fail.
    for (const Case& c : {Case{0, false, true, 0}, Case{399, false, true, 399}, Case{401, false, true, 1},
                          Case{800, false, true, 0}, Case{401, true, false, 0}}) {
        SCOPED_TRACE(std::to_string(c.bytes) + (c.noTests ? " no tests" : ""));
        boxes_.clear();
        // The part file of the case before would otherwise still be there for the 800-byte case,
        // which expects none.
        std::filesystem::remove(Path("Test/test.dat.part"));
        // Zero bytes give records with key 0 and a deleted flag of false: valid to the opening,
        // but not live tests.
        std::vector<std::uint8_t> bytes(c.bytes, 0);
        // Byte 4 is the first after the four-byte key.
        if (c.noTests) bytes[4] = 7;
        WriteBytes(Path("Test/test.dat"), bytes);
        records::OpenTestBase();
        EXPECT_EQ(core::OkFlag.load(), c.opens);
        EXPECT_EQ(platform::UnitIsOpen(records::TestUnit), c.opens);
        EXPECT_EQ(std::filesystem::exists(Path("Test/test.dat.part")), c.aside > 0);
        if (!c.opens) {
            ASSERT_EQ(boxes_.size(), 2u);
            // The first box names the record and the byte at fault, the second is the general
            // format error. Both come in Russian, as this test does not set core::Language to 2.
            EXPECT_EQ(boxes_[0].text, "Файл базы данных\r" + Path("Test/test.dat") +
                                          "\rкончается неполной записью, но его запись 1 - не запись этой базы "
                                          "данных: логическое поле в байте 4 хранит 7, а не «да» или «нет».\rФайл "
                                          "и его резервная копия оставлены такими, как есть.");
            EXPECT_EQ(boxes_[1].text, "Неверный формат файла ");
            EXPECT_EQ(boxes_[1].caption, records::TestDbPath + " ");
            // The records are checked before the tail is cut: a file that fails the check keeps
            // its odd byte, and no part file is made.
            EXPECT_EQ(FileBytes(Path("Test/test.dat")), bytes);
            continue;
        }
        EXPECT_EQ(records::TestRecordCount, static_cast<int>(c.bytes / 400));
        EXPECT_EQ(records::TestList.Count(), 0);  // key 0: no live tests
        EXPECT_EQ(FileBytes(Path("Test/test.dat")).size(), c.bytes - c.aside);
        if (c.aside == 0) {
            EXPECT_TRUE(boxes_.empty());
        } else {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_NE(boxes_[0].text.find("(" + std::to_string(c.aside) + " байт)"), std::string::npos)
                << boxes_[0].text;
            EXPECT_EQ(FileBytes(Path("Test/test.dat.part")).size(), c.aside);
        }
    }
}

// The opening fails before it rebuilds the lists, so they still describe the file opened earlier.
// A caller has to look at OkFlag before it uses them.
TEST_F(TestDbOpen, AMissingFileFailsAndKeepsThePreviousLists)
{
    StandardDatabases();
    UseTestDb();
    records::TestList.Keys = {4};
    records::TestList.RecordNumbers = {1};
    core::Language = 2;
    records::OpenTestBase();
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Wrong file format \rNo such file or directory");
    EXPECT_EQ(records::TestList.Keys, (std::vector<std::int32_t>{4}));
}

// Two tests whose prop 9 is not in the prop database.
class MissingProps : public TestDbFixture {
protected:
    // Records 2 and 4 lack their prop and record 3 between them is good, so a repair has to go on
    // past a good record. The pending backup, the reference file and PayloadSeriesMode are set so
    // that a test can see which later steps of the opening were reached.
    void SetUp() override
    {
        TestDbFixture::SetUp();
        StandardDatabases();
        WriteTests("Test/test.dat", {MakeTest(1, 1), MakeTest(2, 9), MakeTest(3, 2), MakeTest(4, 9)});
        UseTestDb();
        core::PayloadSeriesMode = true;
        records::TestBackupPending = true;
        WriteTests("Test/testref.dat", {MakeTest(1, 1)});
        // The lists of an earlier opening of another file.
        records::TestList.Keys = {1};
        records::TestList.RecordNumbers = {1};
    }
};

// Opens the same file three times with a different state of the log: written by this run, on but
// not opened, and off. Each opening uses up its two answers, one for the count and one for the
// repair question, so they are queued anew.
TEST_F(MissingProps, TheCountIsReportedAndNoToTheRepairLeavesListsThatFollowTheFile)
{
    core::Language = 2;
    // The box points at Log.txt only while this run writes it (the tests
    // are listed there); an older run's Log.txt is no place to look.
    std::filesystem::remove("Log.txt");
    core::LogEnabled = true;
    ASSERT_TRUE(core::OpenLog());
    answers_ = {MsgAnswer::Ok, MsgAnswer::No};
    records::OpenTestBase();
    // Closed before the file is read back, so that the lines written are in it.
    core::CloseLog();
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, "No props found for 2 tests. See Log.txt");
    std::string log;
    ASSERT_TRUE(platform::ReadWholeFile("Log.txt", log));
    EXPECT_NE(log.find("2 prop errors detected"), std::string::npos) << log;

    LogOnButNotOpened();
    boxes_.clear();
    answers_ = {MsgAnswer::Ok, MsgAnswer::No};
    records::OpenTestBase();
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, "No props found for 2 tests.");

    core::LogEnabled = false;
    boxes_.clear();
    answers_ = {MsgAnswer::Ok, MsgAnswer::No};
    records::OpenTestBase();

    EXPECT_TRUE(core::OkFlag);
    EXPECT_FALSE(core::PayloadSeriesMode);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, "No props found for 2 tests.");
    EXPECT_EQ(boxes_[0].caption, "Prop Base Error");
    EXPECT_EQ(boxes_[1].text, "Peplace props manually?");
    EXPECT_EQ(boxes_[1].buttons, platform::MsgButtons::YesNo);
    // No comparison, no backup; the lists are those of this file, so no
    // later command sizes its arrays from the stale ones.
    EXPECT_TRUE(records::RefComparePending);
    EXPECT_TRUE(records::TestBackupPending);
    EXPECT_FALSE(std::filesystem::exists(Path("Test/test.bak")));
    EXPECT_EQ(records::TestList.Keys, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(records::TestSample.size(), 4u);
    EXPECT_TRUE(platform::UnitIsOpen(records::TestUnit));
}

// The opening can fail and still leave the file connected, so a false OkFlag does not tell the
// caller that the unit is closed.
TEST_F(MissingProps, FinishInTheReplaceDialogFailsTheOpeningWithTheFileOpen)
{
    answers_ = {MsgAnswer::Ok, MsgAnswer::Yes};
    platform::DialogScript finish;
    finish.Click(2);
    // Queued before the opening starts, because OpenTestBase returns only after the dialog has
    // ended. Click(2) ends it without a replacement.
    auto run = platform::PushDialogScript(258, finish);

    records::OpenTestBase();

    EXPECT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    // The dialog starts at test 2, the first with a missing prop. The prop database has no prop 9,
    // so its name can come only from the test's own record.
    EXPECT_EQ(run->Text(1501), "2");
    EXPECT_EQ(run->Text(1181), "9");
    EXPECT_EQ(run->Text(1010), "Prop 9");
    EXPECT_EQ(run->Text(1505), "Motor 1");
    EXPECT_EQ(run->Text(1185), "нерж. сталь моноплан");
    EXPECT_EQ(run->Text(1186), "3-лоп.");
    EXPECT_EQ(run->Text(1187), "через ступицу");
    EXPECT_EQ(run->Text(1243), "250 mm");
    EXPECT_EQ(run->Text(1244), "300 mm");
    EXPECT_FALSE(core::OkFlag);
    EXPECT_FALSE(core::PayloadSeriesMode);
    EXPECT_TRUE(platform::UnitIsOpen(records::TestUnit));
    EXPECT_EQ(platform::PendingDialogScripts(), 0);
}

TEST_F(MissingProps, OneConfirmedReplaceRewritesBothTestsAndTheScanSkipsTheSecond)
{
    core::Language = 2;
    // Stands in for the picker and keeps to its contract: the chosen prop is handed over in
    // PropBuffer and OkFlag says that a choice was made.
    records::Slots.SelectPropDialog = [] {
        records::ReadPropRecord(3);
        core::OkFlag = true;
    };
    // Error box, repair question, the comparison question (No).
    answers_ = {MsgAnswer::Ok, MsgAnswer::Yes, MsgAnswer::Ok, MsgAnswer::No};
    platform::DialogScript replace;
    replace.Click(1121).Click(1502).Click(1);
    auto run = platform::PushDialogScript(258, replace);

    records::OpenTestBase();

    EXPECT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    // One script was queued, so a second dialog for test 4 would have gone unanswered and be
    // listed here.
    EXPECT_TRUE(platform::UnansweredDialogs().empty());  // the dialog ran once
    EXPECT_TRUE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 4u);
    EXPECT_EQ(boxes_[2].text, "Please confirm prop change Prop 9 to Prop 3 ");
    EXPECT_EQ(boxes_[2].caption, "Warning");
    EXPECT_EQ(boxes_[2].buttons, platform::MsgButtons::OkCancel);
    // Button 2 is Cancel, so a careless Enter does not rewrite the tests.
    EXPECT_EQ(boxes_[2].defaultButton, 2);
    EXPECT_EQ(boxes_[3].caption, "Warning");  // the comparison question
    EXPECT_FALSE(records::RefComparePending);

    const auto tests = ReadTests("Test/test.dat");
    ASSERT_EQ(tests.size(), 4u);
    // Indices from 0: these are tests 2 and 4. The key and the stored name have to change
    // together, or the record would name one prop and point to another.
    for (int k : {1, 3}) {
        EXPECT_EQ(tests[k].PropKey, 3);
        EXPECT_EQ(tests[k].Prop.Trimmed(), "Prop 3");
    }
    EXPECT_EQ(tests[2].PropKey, 2);
    // The opening went on: lists rebuilt, backup written.
    EXPECT_EQ(records::TestSample[3].PropKey, 3);
    EXPECT_FALSE(records::TestBackupPending);
    // Equal bytes show that the backup was made after the repair and holds the new prop keys.
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), FileBytes(Path("Test/test.dat")));
}

TEST_F(MissingProps, APickerCancelOrAConfirmationCancelChangesNothing)
{
    int picks = 0;
    records::Slots.SelectPropDialog = [&picks] {
        ++picks;
        records::ReadPropRecord(3);
        // PropBuffer is filled on both picks, so OkFlag alone tells the dialog that the first was
        // cancelled. The Cancel queued as third answer is meant for the confirmation after the
        // second pick.
        core::OkFlag = picks == 2;  // first cancelled, then chosen
    };
    answers_ = {MsgAnswer::Ok, MsgAnswer::Yes, MsgAnswer::Cancel};
    platform::DialogScript s;
    s.Click(1502).Click(1502).Click(2);
    platform::PushDialogScript(258, s);
    const auto before = FileBytes(Path("Test/test.dat"));
    records::OpenTestBase();
    EXPECT_EQ(picks, 2);
    EXPECT_FALSE(core::OkFlag);
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), before);
}

TEST_F(MissingProps, AReplaceThatCannotBeWrittenIsReportedAndEndsTheOpeningAsFailed)
{
    records::Slots.SelectPropDialog = [this] {
        records::ReadPropRecord(3);
        // The tests file turns read-only under the dialog.
        platform::CloseUnit(records::TestUnit);
        // The same unit is connected again without write access, so the dialog's later write to it
        // fails although the prop was chosen and confirmed.
        platform::OpenDirectFile(records::TestUnit, Path("Test/test.dat"), 400, platform::FileAccess::Read);
        core::OkFlag = true;
    };
    answers_ = {MsgAnswer::Ok, MsgAnswer::Yes, MsgAnswer::Ok};
    platform::DialogScript s;
    s.Click(1502);
    auto run = platform::PushDialogScript(258, s);
    records::OpenTestBase();
    EXPECT_TRUE(run->errors.empty());
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 4u);
    EXPECT_EQ(boxes_[3].text, "Необходимо восстановить файл базы из *.bak");
    // REC is the record number in test.dat, here the first record with prop 9.
    EXPECT_EQ(boxes_[3].caption, "Критическая ошибка записи @ REC=2");
}

class TestDbCompare : public TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        StandardDatabases();
        WriteTests("Test/test.dat", {MakeTest(1, 1), MakeTest(2, 2)});
        UseTestDb();
    }
};

// Three openings in turn: without a reference file the question is not used up and stays pending;
// with one it is asked, and even No settles it; the third opening is silent.
TEST_F(TestDbCompare, TheQuestionComesOncePerRunAndOnlyWhenTheReferenceExists)
{
    records::OpenTestBase();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(records::RefComparePending);

    WriteTests("Test/testref.dat", {MakeTest(1, 1)});
    records::OpenTestBase();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Сравнить базы данных замеров (это займёт время)?\rРезультаты в LogProps.txt");
    EXPECT_EQ(boxes_[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Question);
    EXPECT_EQ(boxes_[0].defaultButton, 2);
    EXPECT_FALSE(records::RefComparePending);
    EXPECT_FALSE(std::filesystem::exists(Path("LogProps.txt")));  // answered No

    records::OpenTestBase();
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(core::OkFlag);
}

TEST_F(TestDbCompare, AReferenceOfBadSizeFailsWithTheDatabaseOpenAndTheQuestionStillPending)
{
    // One record and one byte. In test.dat such a tail is set aside and the file opens, but the
    // reference copy is refused.
    WriteBytes(Path("Test/testref.dat"), std::vector<std::uint8_t>(401, 0));
    answers_ = {MsgAnswer::Yes};
    records::OpenTestBase();
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].caption, Path("Test/testref.dat") + " ");
    // A comparison that could not be made does not count as done, so the next opening asks again.
    EXPECT_TRUE(records::RefComparePending);
    EXPECT_TRUE(platform::UnitIsOpen(records::TestUnit));
}

// Zero bytes are a whole number of records, so an empty reference is no format error, just a
// comparison without pairs.
TEST_F(TestDbCompare, AnEmptyReferenceGivesAnEmptyLogAndTheOpeningGoesOn)
{
    WriteTests("Test/testref.dat", {});
    answers_ = {MsgAnswer::Yes};
    records::OpenTestBase();
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(std::filesystem::exists(Path("LogProps.txt")));
    EXPECT_TRUE(Lines(Path("LogProps.txt")).empty());
    EXPECT_EQ(records::TestList.Count(), 2);
}

class TestDbBackup : public TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        StandardDatabases();
        WriteTests("Test/test.dat", {MakeTest(1, 1), MakeTest(2, 2)});
        UseTestDb();
        // The opening writes the backup while this flag is set and clears it once the copy is in
        // place. After a failure it stays set, so a later opening tries again.
        records::TestBackupPending = true;
    }
};

TEST_F(TestDbBackup, TheBackupIsACopyNamedFromTheDatabaseNameWrittenOnce)
{
    TestRecord deleted = MakeTest(3, 1);
    deleted.Del = true;
    WriteTests("Test/test.dat", {MakeTest(1, 1), deleted, MakeTest(2, 2)});
    records::OpenTestBase();
    EXPECT_TRUE(core::OkFlag);
    EXPECT_FALSE(records::TestBackupPending);
    // The deleted record is copied too: the backup repeats the file byte for byte and is not built
    // from the live tests.
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), FileBytes(Path("Test/test.dat")));
    EXPECT_FALSE(std::filesystem::exists(Path("Test/test.bak.tmp")));
    EXPECT_EQ(records::BackupNameOf("test.dat"), "test.bak");
    // Only what follows the last dot is replaced; a name without a dot gets the extension added.
    EXPECT_EQ(records::BackupNameOf("a.b.dat"), "a.b.bak");
    EXPECT_EQ(records::BackupNameOf("tests"), "tests.bak");
}

TEST_F(TestDbBackup, ABackupMoreThanTwiceTheFileWarnsAndExactlyTwiceDoesNot)
{
    // test.dat has 2 records (800 bytes).
    WriteBytes(Path("Test/test.bak"), std::vector<std::uint8_t>(1600, 0));
    records::OpenTestBase();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(core::OkFlag);

    // The first opening wrote its backup and cleared the flag, so both the flag and the large file
    // are set up again. The limit is 2 x 800 = 1600 bytes: 1600 passes, 2000 warns.
    records::TestBackupPending = true;
    WriteBytes(Path("Test/test.bak"), std::vector<std::uint8_t>(2000, 0));
    answers_ = {MsgAnswer::Cancel};
    records::OpenTestBase();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "Архивный файл замеров намного больше основного файла.\r Продолжение приведёт к потере архивных данных.");
    EXPECT_EQ(boxes_[0].caption, Path("Test/test.bak") + " ");
    EXPECT_EQ(boxes_[0].buttons, platform::MsgButtons::OkCancel);
    EXPECT_EQ(boxes_[0].defaultButton, 2);
    EXPECT_FALSE(core::OkFlag);
    // Cancel here closes the file, unlike a backup that cannot be written, which leaves it open.
    EXPECT_FALSE(platform::UnitIsOpen(records::TestUnit));
    EXPECT_TRUE(records::TestBackupPending);
    EXPECT_EQ(records::TestList.Count(), 2);  // rebuilt before the warning
    EXPECT_EQ(FileBytes(Path("Test/test.bak")).size(), 2000u);
}

TEST_F(TestDbBackup, ABackupThatCannotBeWrittenFailsAndKeepsTheOldBackup)
{
    WriteBytes(Path("Test/test.bak"), std::vector<std::uint8_t>(400, 7));
    // The copy is first written under this temporary name, so refusing it stops the backup before
    // the old one is touched. The old one's 400 bytes are under the size limit, so the single box
    // is the write error.
    platform::RefuseOpens(Path("Test/test.bak.tmp"), EACCES);
    records::OpenTestBase();
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, Path("Test/test.bak") + " ");
    EXPECT_TRUE(records::TestBackupPending);
    EXPECT_TRUE(platform::UnitIsOpen(records::TestUnit));
    EXPECT_EQ(FileBytes(Path("Test/test.bak")), std::vector<std::uint8_t>(400, 7));
}

TEST_F(TestDbOpen, LoadTestMotorPropLoadsBothAndSetsTheSlipOrTellsOfAMissingKey)
{
    StandardDatabases();
    records::TestBuffer = MakeTest(1, 2);
    records::TestBuffer.KMH = 36;  // 10 m/s
    records::TestBuffer.RPM = 6000;
    EXPECT_TRUE(records::LoadTestMotorProp());
    EXPECT_EQ(records::PropBuffer.Key, 2);
    EXPECT_EQ(records::MotorBuffer.Key, 1);
    // 6000 / (0.5 x 60) = 200 rev/s; x 0.35 m = 70 m/s of advance.
    EXPECT_NEAR(records::TestBuffer.Slip, 1.0 - 10.0 / 70.0, 1e-6);

    records::TestBuffer.PropKey = 42;
    // After a missing key PropBuffer still holds prop 2, which is not this test's prop. Callers
    // must go by the return value, not by the buffer; the slip is set to 0 so that no old value
    // remains.
    EXPECT_FALSE(records::LoadTestMotorProp());
    EXPECT_EQ(records::PropBuffer.Key, 2);  // left as it was
    EXPECT_EQ(records::TestBuffer.Slip, 0.0f);
}

}  // namespace
}  // namespace test_db
