// Hull and Motor > Select, Save, Save As, Remove and Protection over small
// generated databases.
#include "dbcommands/record_commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/slots.h"
#include "db_fixture.h"
#include "dbcommands/picker_texts.h"
#include "dbcommands/save_prop.h"
#include "platform/clock.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "records/test_selection.h"
#include "records/testdb_commands.h"
#include "records/testdb_links.h"
#include "solvers/drive_layout.h"
#include "solvers/state.h"
#include "support/sample_records.h"
#include "support/time_zone.h"
#include "support/other_programs.h"

namespace {

using platform::DialogScript;
using platform::MsgAnswer;
using records::HullRecord;
using records::MotorRecord;
using testsupport::MakeHull;
using testsupport::MakeMotor;

TEST(NewRecordId, SmallestKeyNotTaken)
{
    struct Case {
        std::vector<std::int32_t> keys;
        int n;
        std::int32_t expected;
    };
    const Case cases[] = {
        {{1, 2, 4}, 3, 3},
        {{2, 3}, 2, 1},
        {{}, 0, 1},
        {{1, 2, 3}, 3, 4},
        {{1, 2, 3}, 2, 3},   // only the first n keys count
        {{5}, -1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(dbcommands::NewRecordId(c.n, c.keys), c.expected);
}

// The smallest positive key that none of the first n keys takes, as trying
// 1, 2, 3, ... against every key finds it: repeated keys, gaps, keys below 1
// and far above the count.
TEST(NewRecordId, AgreesWithTryingEachKeyInTurn)
{
    auto tryEach = [](int n, const std::vector<std::int32_t>& keys) {
        const int count = std::min(n, static_cast<int>(keys.size()));
        for (std::int32_t c = 1;; ++c)
            if (std::find(keys.begin(), keys.begin() + std::max(count, 0), c) == keys.begin() + std::max(count, 0))
                return c;
    };
    const std::vector<std::vector<std::int32_t>> tables = {
        {3, 3, 1, 1, 2, 2},
        {4, 2, 1},
        {0, -1, -2147483647 - 1, 2147483647, 1},
        {6, 5, 4, 3, 2, 1},
        {1, 100000, 2, 7, 3},
        {2, 2, 2},
    };
    for (const auto& keys : tables)
        for (int n = -1; n <= static_cast<int>(keys.size()) + 1; ++n)
            EXPECT_EQ(dbcommands::NewRecordId(n, keys), tryEach(n, keys)) << "n " << n;
}

// Keys the backup holds for records the live list leaves out are never
// given; the rest is as without them: the smallest key free of both, a
// removed record's key free again.
TEST(NewRecordId, NeverAKeyTheBackupHolds)
{
    struct Case {
        std::vector<std::int32_t> keys;
        std::vector<std::int32_t> taken;
        std::int32_t expected;
    };
    const Case cases[] = {
        {{1, 3}, {2}, 4},           // the lost record's key: the next free one
        {{1, 3}, {2, 4, 5}, 6},     // every gap held: past them all
        {{}, {1, 2}, 3},
        {{2, 3}, {7}, 1},           // a held key far off leaves the smallest free
        {{1, 2}, {2, 2, 0, -4}, 3},  // repeated, 0 and below 1 take nothing new
        {{1, 2}, {}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dbcommands::NewRecordId(static_cast<int>(c.keys.size()), c.keys, c.taken), c.expected);
}

class RecordCommands : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        records::UpLinksPauseMs = 0;
        core::ProjectOpen = true;
    }
    // The project's hull: record `key` of the database, taken as Select
    // takes it, with its own data sheet.
    void TakeHull(int n)
    {
        core::OkFlag = true;
        records::ReadHullRecord(n);
        ASSERT_TRUE(core::OkFlag);
        records::CurrentHull = records::HullBuffer;
        records::CurrentHullSpecs = records::HullSpecs;
        core::HullLoaded = true;
        core::HullSaved = false;
        core::EditedHullName = records::CurrentHull.Name.Utf8();
    }
    // The end of a prop correction whose sample tests ran on these hulls
    // (each its own test): the project's hull 1, edited, is to be saved.
    void CorrectingHull1(const std::vector<HullRecord>& sample)
    {
        TakeHull(1);
        records::CurrentHull.Edited = true;
        core::CorrectionMode = true;
        records::SampleHulls = sample;
        records::TestSampleCount = static_cast<int>(sample.size());
    }
    static DialogScript PickHull(const std::string& name)
    {
        DialogScript s;
        s.Pick(1174, name).Click(1);
        return s;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes_) texts.push_back(b.text);
        return texts;
    }
};

// --- Save.

TEST_F(RecordCommands, SaveRewritesTheProjectHullWithItsOwnDataSheet)
{
    WriteHulls({MakeHull(1, "Alpha"), MakeHull(2, "Beta")});
    TakeHull(2);
    records::CurrentHull.Lcg = 2.75f;
    records::CurrentHull.Edited = true;
    records::CurrentHullSpecs.SpecLength = 6.1f;
    // A picker browsing meanwhile reads another hull's data sheet.
    core::OkFlag = true;
    records::ReadHullRecord(1);
    records::HullSpecs.SpecLength = 9.9f;

    dbcommands::HullSave();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FLOAT_EQ(StoredHull(2).Lcg, 2.75f);
    EXPECT_FLOAT_EQ(StoredHullSpecs(2).SpecLength, 6.1f);
    EXPECT_NE(StoredHull(2).SaveTime, 0);
    EXPECT_EQ(StoredHull(1).Name.Utf8(), "Alpha");
    EXPECT_TRUE(core::HullSaved);
    EXPECT_FALSE(records::CurrentHull.Edited);
}

TEST_F(RecordCommands, SaveQuestionsAndRefusalsWriteNothing)
{
    struct Case {
        const char* name;
        std::string editedName;
        bool protectedHull;
        std::vector<MsgAnswer> answers;
        std::vector<std::string> texts;
        bool written;
        std::string storedName;
    };
    const std::string m1 = "Are you going to create a new record in database? Please use \"Save As\" option. ";
    const Case cases[] = {
        {"renamed, Yes to M1", "Gamma", false, {MsgAnswer::Yes}, {m1}, false, "Beta"},
        {"renamed, No to M1", "Gamma", false, {MsgAnswer::No}, {m1}, true, "Gamma"},
        {"protected", "Beta", true, {}, {"Data protected. Remove protection first. "}, false, "Beta"},
        {"another hull's name", "Alpha", false, {MsgAnswer::No}, {m1, "Please give unique name. "}, false, "Beta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteHulls({MakeHull(1, "Alpha"), MakeHull(2, "Beta")});
        const auto before = FileBytes(Path("Hulls/AllHulls.hub"));
        TakeHull(2);
        records::CurrentHull.Protected = c.protectedHull;
        records::CurrentHull.Lcg = 3.5f;
        core::EditedHullName = c.editedName;
        boxes_.clear();
        boxRecorder_.answers.assign(c.answers.begin(), c.answers.end());
        dbcommands::HullSave();
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(FileBytes(Path("Hulls/AllHulls.hub")) != before, c.written);
        EXPECT_EQ(StoredHull(2).Name.Utf8(), c.storedName);
        EXPECT_EQ(StoredHull(2).Key, 2);
        EXPECT_EQ(core::HullSaved, c.written);
        EXPECT_EQ(records::CurrentHull.Name.Utf8(), c.storedName);
    }
}

TEST_F(RecordCommands, SaveAfterRenamingRelinksTheLoadedTests)
{
    WriteHulls({MakeHull(1, "Alpha"), MakeHull(2, "Beta")});
    WriteTests({testsupport::MakeTest(1, 0, 2), testsupport::MakeTest(2, 0, 1)});
    records::TestDbPath = Path("Test/test.dat");
    records::TestSample = {testsupport::MakeTest(1, 0, 2), testsupport::MakeTest(2, 0, 1)};
    records::TestSampleCount = 2;
    TakeHull(2);
    core::EditedHullName = "Beta renamed";
    boxRecorder_.answers = {MsgAnswer::No};
    dbcommands::HullSave();
    EXPECT_EQ(StoredHull(2).Name.Utf8(), "Beta renamed");
    EXPECT_EQ(records::HullList.Names[1].Utf8(), "Beta renamed");
    EXPECT_EQ(records::TestSample[0].Hull.Utf8(), "Beta renamed");
    EXPECT_EQ(records::TestSample[1].Hull.Utf8(), "Hull 1");
}

// A full disk takes no new note, though a record rewritten in place needs
// no room: Save with a new name, whose tests' renaming must be noted
// first, is refused with its box, and neither the database, the tests nor
// the program's lists and flags change.  Only the note's write fails here:
// a save that wrote the record all the same would succeed.
TEST_F(RecordCommands, SaveWithANewNameIsRefusedWhenTheTestsRenamingCannotBeNoted)
{
    const std::string note = Path("Test/") + records::kRelinkNoteFile;
    const std::string m1 = "Are you going to create a new record in database? Please use \"Save As\" option. ";
    const struct {
        const char* kind;
        const char* file;
        void (*save)();
    } kinds[] = {
        {"hull", "Hulls/AllHulls.hub", [] { dbcommands::HullSave(); }},
        {"motor", "Motors/AllMotors.mob", [] { dbcommands::MotorSave(); }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        const bool hull = std::string(k.kind) == "hull";
        WriteHulls({MakeHull(1, "Alpha"), MakeHull(2, "Beta")});
        WriteMotors({MakeMotor(1, "Outboard"), MakeMotor(2, "Inboard")});
        const std::vector<records::TestRecord> tests = {testsupport::MakeTest(1, 0, 2, 2),
                                                        testsupport::MakeTest(2, 0, 1, 1)};
        WriteTests(tests);
        records::TestDbPath = Path("Test/test.dat");
        records::TestSample = tests;
        records::TestSampleCount = 2;
        if (hull) {
            TakeHull(2);
            core::EditedHullName = "Beta renamed";
        } else {
            core::OkFlag = true;
            records::ReadMotorRecord(2);
            records::CurrentMotor = records::MotorBuffer;
            core::MotorLoaded = true;
            core::MotorSaved = false;
            core::EditedMotorName = "Inboard renamed";
        }
        const auto database = FileBytes(Path(k.file));
        const auto testFile = FileBytes(Path("Test/test.dat"));
        boxes_.clear();
        boxRecorder_.answers = {MsgAnswer::No};
        platform::InjectWriteFault({.failingNoteWrite = 1});
        k.save();
        platform::ClearWriteFault();

        ASSERT_EQ(boxes_.size(), 2u) << (boxes_.empty() ? "" : boxes_.back().text);
        EXPECT_EQ(boxes_[0].text, m1);
        EXPECT_EQ(boxes_[1].text.rfind("Nothing was saved: the note that carries the renaming in the tests through "
                                       "to its end could not be written:\r" + note + "\r",
                                       0),
                  0u)
            << boxes_[1].text;
        EXPECT_NE(boxes_[1].text.find("No space left on device"), std::string::npos) << boxes_[1].text;
        EXPECT_TRUE(FileBytes(Path(k.file)) == database) << "the database was written";
        EXPECT_TRUE(FileBytes(Path("Test/test.dat")) == testFile) << "the tests were written";
        EXPECT_FALSE(std::filesystem::exists(note));
        EXPECT_EQ(records::TestSample[0].Hull.Utf8(), "Hull 2");
        EXPECT_EQ(records::TestSample[0].Mot.Utf8(), "Motor 2");
        EXPECT_EQ(records::HullList.Names[1].Utf8(), "Beta");
        EXPECT_EQ(records::MotorList.Names[1].Utf8(), "Inboard");
        EXPECT_EQ(hull ? records::CurrentHull.Name.Utf8() : records::CurrentMotor.Name.Utf8(),
                  hull ? "Beta" : "Inboard");
        EXPECT_FALSE(hull ? core::HullSaved.load() : core::MotorSaved.load());
        EXPECT_FALSE(records::RelinkOwed(hull ? ".hub" : ".mob", 2));
    }
}

// The project's motor was removed from the database (Motor > Remove allows
// it): Save has no record to write and says so.
TEST_F(RecordCommands, SaveOfARecordNoLongerInTheDatabaseWritesNothing)
{
    WriteMotors({MakeMotor(1, "Alpha"), MakeMotor(2, "Beta")});
    records::CurrentMotor = MakeMotor(7, "Gone");
    core::MotorLoaded = true;
    core::MotorSaved = false;
    core::EditedMotorName = "Gone";
    const auto before = FileBytes(Path("Motors/AllMotors.mob"));
    dbcommands::MotorSave();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("Save As"), std::string::npos);
    EXPECT_EQ(FileBytes(Path("Motors/AllMotors.mob")), before);
    EXPECT_FALSE(core::MotorSaved);
}

TEST_F(RecordCommands, AFailedWriteIsReportedAndKeepsTheUnsavedState)
{
    WriteHulls({MakeHull(1, "Alpha")});
    TakeHull(1);
    records::CurrentHull.Edited = true;
    records::CurrentHull.Lcg = 1.23f;
    // The disk takes nothing of the record.
    platform::InjectWriteFault({1, 0, false});
    dbcommands::HullSave();
    platform::ClearWriteFault();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("could not be written"), std::string::npos);
    EXPECT_FALSE(core::HullSaved);
    EXPECT_TRUE(records::CurrentHull.Edited);
}

// Each kind saves under its own edited name.
TEST_F(RecordCommands, MotorSaveReadsTheMotorsEditedName)
{
    WriteMotors({MakeMotor(1, "Outboard")});
    core::OkFlag = true;
    records::ReadMotorRecord(1);
    records::CurrentMotor = records::MotorBuffer;
    records::CurrentMotor.MaxPower = 77;
    core::EditedMotorName = "Outboard";
    core::EditedHullName = "Some hull";
    dbcommands::MotorSave();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(StoredMotor(1).Name.Utf8(), "Outboard");
    EXPECT_FLOAT_EQ(StoredMotor(1).MaxPower, 77);
    EXPECT_TRUE(core::MotorSaved);
}

// Saved at 21:30 UTC in Moscow, at 00:30 local time the next day: each Save
// stores the count of the moment and the picker shows the local time of it.
TEST_F(RecordCommands, EverySaveStoresTheMomentThePickerShowsInLocalTime)
{
    const std::int64_t moment = 1781559000;  // 2026-06-15 21:30 UTC
    testsupport::TimeZone moscow(testsupport::kMoscow);
    platform::SetClockReading(moment);

    WriteHulls({MakeHull(1, "Alpha"), MakeHull(2, "Beta")});
    TakeHull(2);
    records::CurrentHull.Edited = true;
    dbcommands::HullSave();
    EXPECT_EQ(StoredHull(2).SaveTime, moment);

    WriteMotors({MakeMotor(1, "Outboard")});
    core::OkFlag = true;
    records::ReadMotorRecord(1);
    records::CurrentMotor = records::MotorBuffer;
    core::EditedMotorName = "Inboard";
    boxRecorder_.answers = {MsgAnswer::Yes};
    dbcommands::MotorSaveAs();
    EXPECT_EQ(StoredMotor(2).SaveTime, moment);

    // The correction's write-back of the sample hulls.
    TakeHull(1);
    core::CorrectionMode = true;
    records::SampleHulls = {MakeHull(1, "Alpha", 1.5f)};
    records::TestSampleCount = 1;
    boxRecorder_.answers = {MsgAnswer::Yes};
    dbcommands::HullSave();
    EXPECT_EQ(StoredHull(1).SaveTime, moment);
    core::CorrectionMode = false;

    EXPECT_EQ(dbcommands::StampText(StoredHull(1).SaveTime), "16.6.2026 0:30");
    // A save after 2038 keeps its date.
    platform::SetClockReading(4102444800);  // 2100-01-01 00:00 UTC
    records::CurrentHull.Edited = true;
    TakeHull(2);
    dbcommands::HullSave();
    EXPECT_EQ(dbcommands::StampText(StoredHull(2).SaveTime), "1.1.2100 3:0");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Gonna create a new record? ", "Save all edited hulls? "}));
}

// --- Save As.

TEST_F(RecordCommands, SaveAsTakesTheFirstDeletedRecordElseAppendsWithANewKey)
{
    struct Case {
        const char* name;
        std::vector<int> deleted;   // record numbers marked deleted
        int records;
        std::vector<int> keys;      // keys of the records, in order
        int written;
        int newKey;
    };
    const Case cases[] = {
        {"deleted 2 and 5", {2, 5}, 7, {1, 2, 3, 4, 5, 6, 7}, 2, 2},
        {"none deleted", {}, 7, {1, 2, 3, 4, 5, 6, 7}, 8, 8},
        {"keys 1, 2, 4", {}, 3, {1, 2, 4}, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HullRecord> hulls;
        for (int n = 1; n <= c.records; ++n) {
            HullRecord h = MakeHull(c.keys[static_cast<std::size_t>(n - 1)], "Hull " + std::to_string(n));
            for (int d : c.deleted) h.Deleted = h.Deleted || d == n;
            hulls.push_back(h);
        }
        WriteHulls(hulls);
        TakeHull(1);
        records::CurrentHull.Lcg = 2.5f;
        records::CurrentHullSpecs.SpecBeam = 2.2f;
        core::HullSaved = false;
        core::EditedHullName = "New hull";
        boxes_.clear();
        boxRecorder_.answers = {MsgAnswer::Yes};
        dbcommands::HullSaveAs();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, "Gonna create a new record? ");
        const HullRecord stored = StoredHull(c.written);
        EXPECT_EQ(stored.Name.Utf8(), "New hull");
        EXPECT_EQ(stored.Key, c.newKey);
        EXPECT_FALSE(stored.Deleted);
        EXPECT_FLOAT_EQ(stored.Lcg, 2.5f);
        EXPECT_FLOAT_EQ(StoredHullSpecs(c.written).SpecBeam, 2.2f);
        EXPECT_EQ(StoredHull(1).Name.Utf8(), "Hull 1");   // the old record untouched
        EXPECT_EQ(records::CurrentHull.Key, c.newKey);
        EXPECT_TRUE(core::EditedHullName.empty());   // Save As is greyed until the next edit
        EXPECT_FALSE(core::HullSaved);               // unchanged
        EXPECT_GT(records::HullList.Find(c.newKey), 0);
    }
}

TEST_F(RecordCommands, SaveAsRefusesAnyLiveNameAndAskedNoDoesNothing)
{
    WriteHulls({MakeHull(1, "Alpha"), MakeHull(2, "Beta")});
    TakeHull(2);
    const auto before = FileBytes(Path("Hulls/AllHulls.hub"));
    core::EditedHullName = "Beta";   // its own name: Save would pass, Save As does not
    boxRecorder_.answers = {MsgAnswer::Yes};
    dbcommands::HullSaveAs();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Gonna create a new record? ", "Please give unique name. "}));
    boxes_.clear();
    core::EditedHullName = "Gamma";
    boxRecorder_.answers = {MsgAnswer::No};
    dbcommands::HullSaveAs();
    EXPECT_EQ(FileBytes(Path("Hulls/AllHulls.hub")), before);
    EXPECT_EQ(core::EditedHullName, "Gamma");
}

// --- Remove.

TEST_F(RecordCommands, RemoveChecksTheTestsBeforeMarkingTheRecordDeleted)
{
    struct Case {
        const char* name;
        int testFile;   // 0 none, 1 tests, 2 a file that cannot be opened
        bool deletedTestOnly;
        std::vector<std::string> texts;
        bool removed;
    };
    const std::string m6 = "Are you sure you want to delete permanently the record from the database? ";
    const Case cases[] = {
        {"no test.dat", 0, false, {m6}, true},
        {"only a deleted test uses it", 1, true, {m6}, true},
        {"test 12 uses it", 1, false, {m6, "Cannot remove. Hull is used in test 12 "}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records::ResetRecordsState();
        records::ResetTestBaseState();
        platform::CloseAllUnits();
        std::filesystem::remove(Path("Test/test.dat"));
        std::filesystem::remove(Path("Test/test.bak"));
        WriteHulls({MakeHull(1, "Alpha"), MakeHull(2, "Beta")});
        records::CurrentHull = MakeHull(1, "Alpha");
        if (c.testFile == 1) {
            std::vector<records::TestRecord> tests;
            for (int n = 1; n <= 12; ++n) tests.push_back(testsupport::MakeTest(n, 0, 1));
            tests[11].HullKey = 2;
            tests[11].Del = c.deletedTestOnly;
            WriteTests(tests);
        }
        boxes_.clear();
        boxRecorder_.answers = {MsgAnswer::Yes};
        boxRecorder_.fallback = [](const platform::MessageBoxRequest&) { return MsgAnswer::Ok; };
        platform::PushDialogScript(159, PickHull("Beta"));
        dbcommands::HullRemove();
        std::vector<std::string> texts;
        for (const auto& b : boxes_)
            if (b.caption == "Beta") texts.push_back(b.text);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(StoredHull(2).Deleted, c.removed);
        EXPECT_EQ(records::HullList.Find(2) == 0, c.removed);
    }
}

// A test.dat that is there but cannot be opened, or a test that cannot be
// read, might refer to the record: it is kept.
TEST_F(RecordCommands, RemoveIsRefusedWhenTheTestsCannotAllBeRead)
{
    WriteHulls({MakeHull(1, "Alpha"), MakeHull(2, "Beta")});
    records::CurrentHull = MakeHull(1, "Alpha");
    WriteBytes(Path("Test/test.dat"), testsupport::NotRecords(401));   // no tests, and not whole records
    boxRecorder_.answers = {MsgAnswer::Yes};
    platform::PushDialogScript(159, PickHull("Beta"));
    dbcommands::HullRemove();
    ASSERT_FALSE(boxes_.empty());
    EXPECT_NE(boxes_.back().text.find("cannot be opened"), std::string::npos);
    EXPECT_EQ(boxes_.back().caption, "Beta");
    EXPECT_FALSE(StoredHull(2).Deleted);

    // Tests open, but the last one cannot be read.
    WriteTests({testsupport::MakeTest(1, 0, 1), testsupport::MakeTest(2, 0, 1)});
    records::OpenTestDatabase(true);
    ASSERT_EQ(records::TestRecordCount, 2);
    // Tests opened before and their file closed since: they are read again.
    records::CloseTestFile();
    boxes_.clear();
    boxRecorder_.answers = {MsgAnswer::Yes};
    platform::PushDialogScript(159, PickHull("Beta"));
    dbcommands::HullRemove();
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(StoredHull(2).Deleted);
    WriteHulls({MakeHull(1, "Alpha"), MakeHull(2, "Beta")});
    records::TestRecordCount = 3;
    boxes_.clear();
    boxRecorder_.answers = {MsgAnswer::Yes};
    platform::PushDialogScript(159, PickHull("Beta"));
    dbcommands::HullRemove();
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().text, "Cannot remove: cannot read test 3 ");
    EXPECT_FALSE(StoredHull(2).Deleted);
}

// Another program changes the prop file in place while the program keeps it
// open (a prop rewritten under its own key, two props swapped, the end of a
// prop zeroed by the disk), and the user removes hull 2 or motor 2, which no
// test uses.  The search of the tests reads each test's prop and finds the
// change: the props are listed again in the box that names their file, the
// tests are not blamed, and nothing is removed.  Given once more, the
// command removes the record.
TEST_F(RecordCommands, RemoveAfterAnotherProgramChangedThePropFileListsThePropsAgainAndRemovesNothing)
{
    const std::string file = Path("Props/AllProps.prb");
    std::vector<records::PropRecord> props;
    std::vector<std::uint8_t> theirs;
    for (int key = 1; key <= 3; ++key) {
        props.push_back(testsupport::MakeProp(key, "Prop " + std::to_string(key)));
        const auto b = records::PackProp(testsupport::MakeProp(key, "Prop " + std::to_string(key), 0.25f, 0.45f));
        theirs.insert(theirs.end(), b.begin(), b.end());
    }
    const std::string m6 = "Are you sure you want to delete permanently the record from the database? ";
    for (const bool hull : {true, false}) {
        for (const testsupport::ChangeRow& row : testsupport::kChanges) {
            if (!testsupport::ChangesARecordInPlace(row.change)) continue;
            SCOPED_TRACE(std::string(hull ? "hull, " : "motor, ") + row.what);
            std::filesystem::remove(Path("Props/AllProps.bak"));
            std::filesystem::remove(records::HoldNotePath(Path("Props/AllProps.bak")));
            records::ResetBackupHolds();
            WriteHulls({MakeHull(1, "Alpha"), MakeHull(2, "Beta")});
            WriteMotors({MakeMotor(1, "Outboard"), MakeMotor(2, "Inboard")});
            WriteProps(props);
            records::CurrentHull = MakeHull(1, "Alpha");
            records::CurrentMotor = MakeMotor(1, "Outboard");
            WriteTests({testsupport::MakeTest(1, 2), testsupport::MakeTest(2, 2)});
            records::OpenTestDatabase(true);
            ASSERT_EQ(records::TestRecordCount, 2);
            testsupport::MakeChange(row.change, file, {records::kPropRecordLength, theirs, {}});
            const auto remove = [hull] {
                DialogScript s;
                s.Pick(1174, hull ? "Beta" : "Inboard").Click(1);
                platform::PushDialogScript(hull ? 159 : 160, s);
                if (hull)
                    dbcommands::HullRemove();
                else
                    dbcommands::MotorRemove();
            };
            const auto removed = [this, hull] { return hull ? StoredHull(2).Deleted : StoredMotor(2).Deleted; };

            boxes_.clear();
            boxRecorder_.answers = {MsgAnswer::Yes};
            remove();
            ASSERT_EQ(boxes_.size(), 2u) << ::testing::PrintToString(Texts());
            EXPECT_EQ(boxes_[0].text, m6);
            const std::string& box = boxes_[1].text;
            testsupport::ExpectListedAgainBox(box, file);
            EXPECT_FALSE(removed());

            boxes_.clear();
            boxRecorder_.answers = {MsgAnswer::Yes};
            remove();
            EXPECT_EQ(Texts(), std::vector<std::string>{m6});
            EXPECT_TRUE(removed());
        }
    }
}

TEST_F(RecordCommands, TheProjectHullIsRefusedAfterTheQuestionButTheProjectMotorMayGo)
{
    WriteHulls({MakeHull(1, "Alpha"), MakeHull(2, "Beta")});
    records::CurrentHull = MakeHull(2, "Beta");
    boxRecorder_.answers = {MsgAnswer::Yes};
    platform::PushDialogScript(159, PickHull("Beta"));
    dbcommands::HullRemove();
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Are you sure you want to delete permanently the record from the database? ",
                           "Cannot remove. First remove the hull from the project "}));
    EXPECT_FALSE(StoredHull(2).Deleted);

    // No to the question: nothing.
    boxes_.clear();
    boxRecorder_.answers = {MsgAnswer::No};
    platform::PushDialogScript(159, PickHull("Alpha"));
    dbcommands::HullRemove();
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_FALSE(StoredHull(1).Deleted);

    // The motor: the project keeps its copy; a live test blocks with M9.
    WriteMotors({MakeMotor(1, "Outboard"), MakeMotor(2, "Inboard")});
    records::CurrentMotor = MakeMotor(1, "Outboard");
    WriteTests({testsupport::MakeTest(1, 0, 1, 2)});
    boxes_.clear();
    boxRecorder_.answers = {MsgAnswer::Yes};
    platform::PushDialogScript(160, [] {
        DialogScript s;
        s.Pick(1174, "Inboard").Click(1);
        return s;
    }());
    dbcommands::MotorRemove();
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back().text, "Cannot remove. Motor is used in test 1 ");
    boxes_.clear();
    boxRecorder_.answers = {MsgAnswer::Yes};
    platform::PushDialogScript(160, [] {
        DialogScript s;
        s.Pick(1174, "Outboard").Click(1);
        return s;
    }());
    dbcommands::MotorRemove();
    EXPECT_TRUE(StoredMotor(1).Deleted);
    EXPECT_EQ(records::CurrentMotor.Key, 1);
    EXPECT_EQ(records::MotorList.Find(1), 0);
}

// --- The correction-mode save of the hulls.

TEST_F(RecordCommands, CorrectionSaveGivesEachHullTheMeanLcgOfItsSampleTests)
{
    WriteHulls({MakeHull(1, "Alpha", 1.0f), MakeHull(2, "Beta", 2.0f)});
    CorrectingHull1({MakeHull(1, "Alpha", 1.5f), MakeHull(1, "Alpha", 1.6f), MakeHull(1, "Alpha", 1.7f)});
    const auto before = FileBytes(Path("Hulls/AllHulls.hub"));

    boxRecorder_.answers = {MsgAnswer::No};
    dbcommands::HullSave();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Save all edited hulls? ");
    EXPECT_EQ(boxes_[0].caption, "ZVR_tesk");
    EXPECT_EQ(FileBytes(Path("Hulls/AllHulls.hub")), before);

    boxRecorder_.answers = {MsgAnswer::Yes};
    dbcommands::HullSave();
    EXPECT_NEAR(StoredHull(1).Lcg, 1.6, 1e-6);
    EXPECT_NE(StoredHull(1).SaveTime, 0);
    // A hull without sample tests keeps its record byte for byte.
    const auto after = FileBytes(Path("Hulls/AllHulls.hub"));
    EXPECT_TRUE(std::equal(after.begin() + records::kHullRecordLength, after.end(),
                           before.begin() + records::kHullRecordLength));
    EXPECT_FALSE(records::CurrentHull.Edited);
    EXPECT_FLOAT_EQ(records::CurrentHull.Lcg, 1.0f);
    EXPECT_FALSE(core::HullSaved);
}

// The correction's save over hulls here and there in the database, the
// sample in no order and longer than its count: each hull of the sample
// takes the mean of its tests' LCG, summed in the sample's order in double
// and stored as float, and the save's time, written from its record as read
// (the unused tail zero, as every record write leaves it); every other
// record keeps its bytes, an odd tail too, though the hulls are written in
// one run over them.
TEST_F(RecordCommands, CorrectionSaveWritesTheExactMeansAndLeavesEveryOtherByte)
{
    std::vector<HullRecord> hulls;
    for (int n = 1; n <= 9; ++n) hulls.push_back(MakeHull(n, "Hull " + std::to_string(n), 1.0f + 0.1f * n));
    WriteHulls(hulls);
    std::vector<std::uint8_t> file = FileBytes(Path("Hulls/AllHulls.hub"));
    const auto at = [](int n, int offset) {
        return static_cast<std::size_t>((n - 1) * records::kHullRecordLength + offset);
    };
    for (int n : {3, 4})
        for (int k = 170; k < records::kHullRecordLength; ++k) file[at(n, k)] = 0xAB;
    CloseDatabaseOn(Path("Hulls/AllHulls.hub"));
    WriteBytes(Path("Hulls/AllHulls.hub"), file);
    records::OpenHullBase();
    ASSERT_TRUE(core::OkFlag);
    // The changed hulls as their reader gives them (with its fix-ups).
    std::map<int, std::pair<HullRecord, records::HullSpecsData>> read;
    for (int n : {3, 6, 8}) {
        core::OkFlag = true;
        records::ReadHullRecord(n);
        read[n] = {records::HullBuffer, records::HullSpecs};
    }
    TakeHull(1);
    records::CurrentHull.Edited = true;
    core::CorrectionMode = true;
    // Hull 99 is in no record; the last test lies past the sample's count.
    records::SampleHulls = {MakeHull(3, "", 0.1f),  MakeHull(8, "", 1.3f),   MakeHull(3, "", 0.2f),
                            MakeHull(3, "", 0.3f),  MakeHull(99, "", 4.0f),  MakeHull(8, "", 1.7f),
                            MakeHull(3, "", 0.7f),  MakeHull(3, "", 1.1f),   MakeHull(6, "", 2.345f),
                            MakeHull(3, "", 2.9f),  MakeHull(3, "", 3.3f),   MakeHull(8, "", 1.9f)};
    records::TestSampleCount = 11;
    boxRecorder_.answers = {MsgAnswer::Yes};

    dbcommands::HullSave();
    core::CorrectionMode = false;

    EXPECT_EQ(Texts(), std::vector<std::string>{"Save all edited hulls? "});
    EXPECT_FALSE(records::CurrentHull.Edited);
    const std::int32_t stamp = StoredHull(3).SaveTime;
    EXPECT_NE(stamp, 0);
    const auto mean = [](std::initializer_list<float> lcgs) {
        double sum = 0;
        for (const float lcg : lcgs) sum += lcg;
        return static_cast<float>(sum / static_cast<double>(lcgs.size()));
    };
    const float hull3 = mean({0.1f, 0.2f, 0.3f, 0.7f, 1.1f, 2.9f, 3.3f});
    const std::pair<int, float> changed[] = {{3, hull3}, {6, mean({2.345f})}, {8, mean({1.3f, 1.7f})}};
    std::vector<std::uint8_t> expected = file;
    for (const auto& [n, lcg] : changed) {
        auto [hull, specs] = read[n];
        hull.Lcg = lcg;
        hull.SaveTime = stamp;
        const records::HullBytes written = records::PackHull(hull, specs);
        std::copy(written.begin(), written.end(), expected.begin() + static_cast<long>(at(n, 0)));
    }
    EXPECT_EQ(FileBytes(Path("Hulls/AllHulls.hub")), expected);
    // The mean of the double sum, which a float sum misses by a bit here.
    float floatSum = 0;
    for (const float lcg : {0.1f, 0.2f, 0.3f, 0.7f, 1.1f, 2.9f, 3.3f}) floatSum += lcg;
    ASSERT_NE(floatSum / 7, hull3);
    EXPECT_EQ(StoredHull(3).Lcg, hull3);
}

// A hull of the sample whose record cannot be read is neither judged nor
// written (the buffer holds the hull read before it); the others are
// written, and the project's hull keeps its edited mark.
TEST_F(RecordCommands, CorrectionSaveWritesNoHullItCannotRead)
{
    WriteHulls({MakeHull(1, "Alpha", 1.0f), MakeHull(2, "Beta", 2.0f), MakeHull(3, "Gamma", 3.0f),
                MakeHull(4, "Delta", 4.0f)});
    // Beta's entry points past the end of the file.
    records::HullList.RecordNumbers[1] = 7;
    const auto before = FileBytes(Path("Hulls/AllHulls.hub"));
    CorrectingHull1({MakeHull(1, "", 1.5f), MakeHull(2, "", 2.5f), MakeHull(4, "", 4.5f)});
    boxRecorder_.answers = {MsgAnswer::Yes};

    dbcommands::HullSave();
    core::CorrectionMode = false;

    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_NE(boxes_[1].text.find("REC=7"), std::string::npos) << boxes_[1].text;
    EXPECT_FLOAT_EQ(StoredHull(1).Lcg, 1.5f);
    EXPECT_FLOAT_EQ(StoredHull(4).Lcg, 4.5f);
    const auto after = FileBytes(Path("Hulls/AllHulls.hub"));
    const auto record = [](const std::vector<std::uint8_t>& bytes, int n) {
        const auto from = bytes.begin() + (n - 1) * records::kHullRecordLength;
        return std::vector<std::uint8_t>(from, from + records::kHullRecordLength);
    };
    EXPECT_EQ(record(after, 2), record(before, 2));
    EXPECT_EQ(record(after, 3), record(before, 3));
    EXPECT_TRUE(records::CurrentHull.Edited);
    EXPECT_NE(records::HullUnit, 0);
}

// Another program writes the hull database while the question is on the
// screen: its box says so, nothing is written, the database is closed, and
// the project's hull keeps its edited mark.
TEST_F(RecordCommands, CorrectionSaveIntoAFileAnotherProgramChangedWritesNothing)
{
    WriteHulls({MakeHull(1, "Alpha", 1.0f), MakeHull(2, "Beta", 2.0f), MakeHull(3, "Gamma", 3.0f)});
    CorrectingHull1({MakeHull(1, "", 1.5f), MakeHull(3, "", 3.5f)});
    const std::string file = Path("Hulls/AllHulls.hub");
    // Their version of hull 3, written in place: the same file, same size.
    std::vector<std::uint8_t> theirs = FileBytes(file);
    const records::HullBytes their3 = records::PackHull(MakeHull(3, "Their Gamma", 3.25f), records::HullSpecsData{});
    std::copy(their3.begin(), their3.end(), theirs.begin() + 2 * records::kHullRecordLength);
    boxRecorder_.fallback = [&](const platform::MessageBoxRequest& r) {
        if (r.buttons != platform::MsgButtons::YesNo) return MsgAnswer::Ok;
        testsupport::WriteInPlaceWithOldTimes(file, theirs);
        return MsgAnswer::Yes;
    };
    int shown = 0;
    core::Slots.ShowSelection = [&shown] { ++shown; };

    dbcommands::HullSave();
    core::Slots.ShowSelection = nullptr;
    core::CorrectionMode = false;

    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text.rfind("The database file\r" + file + "\rwas rewritten by another program", 0), 0u)
        << boxes_[1].text;
    EXPECT_NE(boxes_[1].text.find("Nothing was written"), std::string::npos) << boxes_[1].text;
    EXPECT_EQ(FileBytes(file), theirs);
    EXPECT_EQ(records::HullUnit, 0);
    EXPECT_TRUE(records::CurrentHull.Edited);
    EXPECT_EQ(shown, 1);
}

// A disk that fills at the first write: no hull is changed, each tells its
// failure (the record the write may have damaged, and that it was not
// saved), and the project's hull keeps its edited mark.
TEST_F(RecordCommands, CorrectionSaveOnAFullDiskTellsEachHullNotSaved)
{
    WriteHulls({MakeHull(1, "Alpha", 1.0f), MakeHull(2, "Beta", 2.0f), MakeHull(3, "Gamma", 3.0f)});
    const auto before = FileBytes(Path("Hulls/AllHulls.hub"));
    CorrectingHull1({MakeHull(1, "", 1.5f), MakeHull(3, "", 3.5f)});
    boxRecorder_.answers = {MsgAnswer::Yes};
    platform::WriteFault fault;
    fault.failingWrite = 1;
    fault.diskStaysFull = true;
    platform::InjectWriteFault(fault);

    dbcommands::HullSave();
    platform::ClearWriteFault();
    core::CorrectionMode = false;

    EXPECT_EQ(FileBytes(Path("Hulls/AllHulls.hub")), before);
    ASSERT_EQ(boxes_.size(), 5u);
    EXPECT_EQ(boxes_[1].text.rfind("Record 1 of the file", 0), 0u);
    EXPECT_EQ(boxes_[2].text.rfind("The record was not saved", 0), 0u);
    EXPECT_EQ(boxes_[3].text.rfind("Record 3 of the file", 0), 0u);
    EXPECT_EQ(boxes_[4].text.rfind("The record was not saved", 0), 0u);
    EXPECT_TRUE(records::CurrentHull.Edited);
    EXPECT_NE(records::HullUnit, 0);
}

// A synchronisation tool renames its copy over the hull database between
// the write and the sync's end: the hulls went into the file that is no
// longer there, one box says so, and the project's hull keeps its edited
// mark.
TEST_F(RecordCommands, CorrectionSaveWhoseFileIsReplacedRightAfterItsWriteIsTold)
{
    WriteHulls({MakeHull(1, "Alpha", 1.0f), MakeHull(2, "Beta", 2.0f), MakeHull(3, "Gamma", 3.0f)});
    const std::string file = Path("Hulls/AllHulls.hub");
    const auto older = FileBytes(file);
    CorrectingHull1({MakeHull(1, "", 1.5f), MakeHull(3, "", 3.5f)});
    boxRecorder_.answers = {MsgAnswer::Yes};
    ReplaceAfterNextSync(file, older);

    dbcommands::HullSave();
    core::CorrectionMode = false;

    ASSERT_EQ(boxes_.size(), 2u);
    const std::string replaced = "The database file\r" + file + "\rwas replaced by another file while it was open";
    EXPECT_EQ(boxes_[1].text.rfind(replaced, 0), 0u) << boxes_[1].text;
    EXPECT_EQ(FileBytes(file), older);
    EXPECT_TRUE(records::CurrentHull.Edited);
}

// --- Select and Protection.

TEST_F(RecordCommands, HullSelectTakesTheHullAndItsDataSheet)
{
    WriteHulls({MakeHull(1, "Alpha"), MakeHull(2, "Beta")});
    TakeHull(1);
    core::ProjectName = "My project";
    core::UsedTest = 5;
    core::DragDone = true;
    platform::PushDialogScript(159, PickHull("Alpha"));
    dbcommands::HullSelect();
    EXPECT_EQ(core::ProjectName, "My project");   // the same hull
    EXPECT_EQ(core::UsedTest, 0);
    EXPECT_FALSE(core::DragDone);
    EXPECT_TRUE(core::HullSaved);

    records::HullSpecs.SpecLength = 7.7f;   // the data sheet of a browsed record
    platform::PushDialogScript(159, PickHull("Beta"));
    dbcommands::HullSelect();
    EXPECT_EQ(records::CurrentHull.Key, 2);
    EXPECT_EQ(core::ProjectName, "");
    EXPECT_FLOAT_EQ(records::CurrentHullSpecs.SpecLength, StoredHullSpecs(2).SpecLength);
    EXPECT_TRUE(core::HullLoaded);

    // Cancel changes nothing.
    DialogScript cancel;
    cancel.Click(2);
    platform::PushDialogScript(159, cancel);
    dbcommands::HullSelect();
    EXPECT_EQ(records::CurrentHull.Key, 2);
}

TEST_F(RecordCommands, MotorSelectTakesTheMotorItsCurveAndLegDefaultsAndMayDropTheProps)
{
    MotorRecord m = MakeMotor(3, "Outboard", 3);
    m.CurveStartRpm = 1000;
    m.CurveRpmStep = 300;
    m.CurvePower[15] = 90;
    m.MaxPower = 90;
    WriteMotors({MakeMotor(1, "Other"), m});
    records::ProjectProps = {testsupport::MakeProp(1, "P1"), testsupport::MakeProp(2, "P2")};
    records::PropCount = 2;
    records::SelectedProp = 1;
    core::PropLoaded = true;
    core::UsedTest = 4;
    solvers::ResizeDriveArrays(2);
    solvers::LegSize = 3;

    boxRecorder_.answers = {MsgAnswer::No};
    DialogScript s;
    s.Pick(1174, "Outboard").Click(1);
    platform::PushDialogScript(160, s);
    dbcommands::MotorSelect();
    EXPECT_EQ(records::CurrentMotor.Key, 3);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Keep props? ");
    EXPECT_EQ(boxes_[0].caption, "Outboard");
    EXPECT_FALSE(core::PropLoaded);
    EXPECT_EQ(records::PropCount, 0);
    EXPECT_EQ(records::SelectedProp, 0);
    EXPECT_EQ(core::UsedTest, 0);
    EXPECT_TRUE(core::MotorLoaded);
    EXPECT_TRUE(core::MotorSaved);
    ASSERT_EQ(solvers::MotorCurvePoints, 16);
    EXPECT_FLOAT_EQ(solvers::PerformanceCurvePoints[15].Rpm, 1000 + 15 * 300);
    EXPECT_FLOAT_EQ(solvers::PerformanceCurvePoints[15].Power, 90);
    // The chosen motor's leg defaults.
    EXPECT_EQ(solvers::LegSize, 1);
    EXPECT_EQ(solvers::DriveEntry.size(), 2u);
    EXPECT_EQ(solvers::ImmersedDiscPolygon.size(), 2u);
    EXPECT_FLOAT_EQ(solvers::ProjectLeg.LegPropZ[0], m.Leg.LegPropZ[0]);
}

TEST_F(RecordCommands, ProtectionTogglesTheProjectCopyOnly)
{
    WriteHulls({MakeHull(1, "Alpha")});
    TakeHull(1);
    const auto before = FileBytes(Path("Hulls/AllHulls.hub"));
    dbcommands::HullProtection();
    EXPECT_TRUE(records::CurrentHull.Protected);
    dbcommands::MotorProtection();
    EXPECT_TRUE(records::CurrentMotor.Protected);
    dbcommands::HullProtection();
    EXPECT_FALSE(records::CurrentHull.Protected);
    EXPECT_EQ(FileBytes(Path("Hulls/AllHulls.hub")), before);
}

}  // namespace
