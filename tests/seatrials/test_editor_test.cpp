// The tests database editor on a small test.dat: where Add writes and which
// key it gives, what Remove and Replace change, when the record commands are
// greyed, and a write that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "records/backup_holds.h"
#include "records/databases.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "records/testdb_list.h"
#include "seatrials/project_from_test.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "seatrials/test_editor.h"
#include "solvers/drive_layout.h"
#include "solvers/state.h"

#include "records/testdb_fixture.h"
#include "support/power_cuts.h"

namespace {

using platform::MsgAnswer;
using records::TestRecord;
using testsupport::MakeHull;
using testsupport::MakeMotor;
using testsupport::MakeProp;
using testsupport::MakeTest;

constexpr const char* kTestFile = "Test/test.dat";

class TestEditorTest : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        records::TestListFilter = records::TestListFilterSettings{};
        records::RefComparePending = false;
        records::TestBackupPending = false;
        StandardDatabases();
        UseTestDb();

        // The project: hull 1, motor 1, prop 2 selected, one payload.
        records::CurrentHull = MakeHull(1, "Hull 1");
        records::CurrentMotor = MakeMotor(1, "Motor 1");
        records::ProjectProps = {MakeProp(2, "Prop 2", 0.3f, 0.35f)};
        records::PropCount = 1;
        records::SelectedProp = 1;
        solvers::CalcOptions.PayloadCount = 1;
        solvers::CalcOptions.PayloadMax = 420;
        core::WorkingPointsDone = false;

        // What Create would have prepared.
        seatrials::MeasuredEntry.KMH = 52;
        seatrials::MeasuredEntry.RPM = 5600;
        seatrials::MeasuredEntry.User.SetUtf8("New tester");
        seatrials::MeasuredEntry.PropName.SetUtf8("Prop 2");
        seatrials::MeasuredEntry.Good = true;
        TestRecord pending = MakeTest(0, 2);
        pending.User.SetUtf8("New tester");
        seatrials::PendingRecord = pending;
    }
    void TearDown() override
    {
        records::TestListFilter = records::TestListFilterSettings{};
        TestDbFixture::TearDown();
    }

    static TestRecord Deleted(TestRecord t)
    {
        t.Del = true;
        return t;
    }
    // The line of the shown test with this key (0 when not shown).
    static int LineOf(int key)
    {
        for (std::size_t k = 0; k < seatrials::ShownTests.size(); ++k)
            if (seatrials::ShownTest(static_cast<int>(k) + 1)->I == key) return static_cast<int>(k) + 1;
        return 0;
    }
    // Runs the editor with the first script for the first dialog and a
    // Cancel for each reopening.
    std::shared_ptr<platform::DialogScriptRun> RunEditor(const platform::DialogScript& first, int reopenings)
    {
        auto run = platform::PushDialogScript(seatrials::kSelectTestDialogEn, first);
        for (int k = 0; k < reopenings; ++k) {
            platform::DialogScript cancel;
            cancel.Click(2);
            reopened_.push_back(platform::PushDialogScript(seatrials::kSelectTestDialogEn, cancel));
        }
        seatrials::EditTestBase(false);
        EXPECT_EQ(platform::PendingDialogScripts(), 0);
        return run;
    }
    std::vector<std::shared_ptr<platform::DialogScriptRun>> reopened_;
};

TEST_F(TestEditorTest, AddWritesTheSmallestFreeKeyIntoTheFirstDeletedRecordElseAppends)
{
    TestRecord stale = MakeTest(3, 1);   // a deleted test whose key is free again
    stale.CalcKMH = 55;
    stale.CalcRPM = 5100;
    stale.CalcSlip = 0.2f;
    struct Case {
        const char* name;
        std::vector<TestRecord> file;
        int expectRecord;
        int expectCount;
    } const cases[] = {
        {"reuse", {MakeTest(1, 1), Deleted(stale), MakeTest(2, 1), MakeTest(4, 1), Deleted(MakeTest(5, 1))}, 2, 5},
        {"append", {MakeTest(1, 1), MakeTest(2, 1), MakeTest(4, 1)}, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records::CloseTestFile();
        WriteTests(kTestFile, c.file);
        answers_.assign({MsgAnswer::Yes});
        platform::DialogScript script;
        script.Click(seatrials::kAddButton);
        auto run = RunEditor(script, 1);
        EXPECT_TRUE(run->errors.empty());
        ASSERT_TRUE(reopened_.back()->ran);   // reloaded and opened again

        const auto tests = ReadTests(kTestFile);
        ASSERT_EQ(static_cast<int>(tests.size()), c.expectCount);
        EXPECT_EQ(records::TestRecordCount, c.expectCount);
        const TestRecord& added = tests[static_cast<std::size_t>(c.expectRecord - 1)];
        EXPECT_EQ(added.I, 3);
        EXPECT_FALSE(added.Del);
        EXPECT_EQ(added.PropKey, 2);
        EXPECT_EQ(added.KMH, 52.0f);
        EXPECT_EQ(added.PL, 420.0f);
        // No working points: no calculated values, never the stale record's.
        EXPECT_EQ(added.CalcKMH, 0.0f);
        EXPECT_EQ(added.CalcRPM, 0.0f);
        EXPECT_EQ(added.CalcSlip, 0.0f);
        // The reloaded lists hold the new test.
        EXPECT_EQ(records::TestList.Count(), records::TestSampleCount);
        EXPECT_NE(std::find(records::TestList.Keys.begin(), records::TestList.Keys.end(), 3),
                  records::TestList.Keys.end());
        EXPECT_EQ(records::TestList.RecordNumbers[static_cast<std::size_t>(LineOf(3) - 1)], c.expectRecord);
    }
}

// A test a disk lost (zeroed whole, or its key with the start of it): the
// backup still holds test 2 under its key, which the live tests leave free.
// Add gives the next free key instead, so the backup's copy stays held and
// the reopening does not name the lost record again.
TEST_F(TestEditorTest, AddNeverGivesTheKeyOfATestTheBackupHolds)
{
    const std::size_t length = records::kTestRecordLength;
    for (const std::size_t zeroed : {length, std::size_t{4}}) {
        SCOPED_TRACE(std::to_string(zeroed) + " bytes zeroed");
        records::CloseTestFile();
        WriteTests(kTestFile, {MakeTest(1, 1), MakeTest(2, 1), MakeTest(3, 1)});
        records::TestBackupPending = true;
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        records::CloseTestFile();
        auto bytes = FileBytes(Path(kTestFile));
        std::fill_n(bytes.begin() + static_cast<long>(length), zeroed, 0);
        WriteBytes(Path(kTestFile), bytes);
        boxes_.clear();
        records::OpenTestBase();
        ASSERT_TRUE(AnyBoxWithText("where their key was: 2:"));
        const std::string backup = Path("Test/test.bak");
        ASSERT_EQ(records::HeldRecordNumbers(backup), std::vector<int>{2});

        boxes_.clear();
        answers_.assign({MsgAnswer::Yes});
        platform::DialogScript script;
        script.Click(seatrials::kAddButton);
        auto run = RunEditor(script, 1);
        EXPECT_TRUE(run->errors.empty());
        ASSERT_TRUE(reopened_.back()->ran);

        const auto tests = ReadTests(kTestFile);
        ASSERT_EQ(tests.size(), 4u) << "appended";
        EXPECT_EQ(tests[3].I, 4) << "not the lost test's key";
        EXPECT_EQ(testsupport::RecordBytes(FileBytes(Path(kTestFile)), records::kTestRecordLength, 2),
                  testsupport::RecordBytes(bytes, records::kTestRecordLength, 2));
        EXPECT_FALSE(AnyBoxWithText("zero bytes")) << "named once";
        EXPECT_EQ(records::HeldRecordNumbers(backup), std::vector<int>{2});
        EXPECT_EQ(std::count(records::TestList.Keys.begin(), records::TestList.Keys.end(), 2), 0);

        records::CloseTestFile();
        std::filesystem::remove(backup + ".keep");
        records::ResetBackupHolds();
    }
}

TEST_F(TestEditorTest, RemoveSetsOnlyTheDeletedFlagOfTheLiveRecordWithTheKey)
{
    // An old deleted record shares key 2 with the live one.
    TestRecord old = MakeTest(2, 3);
    old.Del = true;
    WriteTests(kTestFile, {old, MakeTest(1, 1), MakeTest(2, 1)});
    const auto before = FileBytes(Path(kTestFile));
    answers_.assign({MsgAnswer::Ok});
    platform::DialogScript script;
    script.Select(1060, 2).Click(seatrials::kRemoveButton);
    auto run = RunEditor(script, 1);
    EXPECT_TRUE(run->errors.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "You're about to permanently delete the entry with index 2");
    EXPECT_EQ(boxes_[0].defaultButton, 2);

    const auto after = FileBytes(Path(kTestFile));
    ASSERT_EQ(after.size(), before.size());
    // The bytes that differ are those the deleted flag takes in record 3.
    TestRecord live = MakeTest(2, 1);
    const auto flagOff = records::PackTest(live);
    live.Del = true;
    const auto flagOn = records::PackTest(live);
    for (std::size_t at = 0; at < before.size(); ++at) {
        const bool flagByte = at >= 800 && flagOff[at - 800] != flagOn[at - 800];
        if (flagByte)
            EXPECT_EQ(after[at], flagOn[at - 800]) << at;
        else
            EXPECT_EQ(after[at], before[at]) << at;
    }
    EXPECT_EQ(records::TestSampleCount, 1);
}

TEST_F(TestEditorTest, ReplaceKeepsTheKeyTheRecordAndWithoutWorkingPointsTheCalculatedValues)
{
    TestRecord target = MakeTest(2, 1);
    target.CalcKMH = 48;
    target.CalcRPM = 5300;
    target.CalcSlip = 0.15f;
    records::TestListFilter.MotorChoice = 1;
    WriteTests(kTestFile, {MakeTest(1, 1), Deleted(MakeTest(2, 3)), target});
    answers_.assign({MsgAnswer::Yes});
    platform::DialogScript script;
    script.Select(1060, 2).Click(seatrials::kReplaceButton);
    auto run = RunEditor(script, 1);
    EXPECT_TRUE(run->errors.empty());

    const auto tests = ReadTests(kTestFile);
    ASSERT_EQ(tests.size(), 3u);
    EXPECT_TRUE(tests[1].Del);
    EXPECT_EQ(tests[1].PropKey, 3);   // the deleted namesake is untouched
    EXPECT_EQ(tests[2].I, 2);
    EXPECT_EQ(tests[2].PropKey, 2);   // now the project's prop
    EXPECT_EQ(tests[2].KMH, 52.0f);
    EXPECT_EQ(tests[2].CalcKMH, 48.0f);
    EXPECT_EQ(tests[2].CalcRPM, 5300.0f);
    EXPECT_EQ(tests[2].CalcSlip, 0.15f);
    // Replace keeps the list filters.
    EXPECT_EQ(records::TestListFilter.MotorChoice, 1);
}

// Replace and Remove write the live record of the chosen line's key, wherever
// records that are not listed (a key 0, a deleted namesake) put it in the
// file, and change no other byte.
TEST_F(TestEditorTest, ReplaceAndRemoveWriteTheLiveRecordOfTheLineBehindUnlistedRecords)
{
    struct Case {
        const char* name;
        int line;   // the listed keys are 1, 2 and 4
        int key;
        int button;
        MsgAnswer answer;
        int record;   // 1-based
    } const cases[] = {
        {"replace", 2, 2, seatrials::kReplaceButton, MsgAnswer::Yes, 4},
        {"remove", 3, 4, seatrials::kRemoveButton, MsgAnswer::Ok, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records::CloseTestFile();
        const std::vector<TestRecord> file = {MakeTest(0, 1), Deleted(MakeTest(2, 3)), MakeTest(1, 1), MakeTest(2, 1),
                                              MakeTest(4, 1)};
        WriteTests(kTestFile, file);
        const auto before = FileBytes(Path(kTestFile));
        answers_.assign({c.answer});
        platform::DialogScript script;
        script.Select(1060, c.line).Click(c.button);
        auto run = RunEditor(script, 1);
        EXPECT_TRUE(run->errors.empty());
        ASSERT_TRUE(reopened_.back()->ran);

        const auto after = FileBytes(Path(kTestFile));
        ASSERT_EQ(after.size(), before.size());
        const std::size_t from = static_cast<std::size_t>(c.record - 1) * 400;
        for (std::size_t at = 0; at < before.size(); ++at) {
            if (at < from || at >= from + 400) {
                ASSERT_EQ(after[at], before[at]) << at;
            }
        }
        const TestRecord written = ReadTests(kTestFile)[static_cast<std::size_t>(c.record - 1)];
        EXPECT_EQ(written.I, c.key);
        if (c.button == seatrials::kRemoveButton) {
            TestRecord removed = file[static_cast<std::size_t>(c.record - 1)];
            removed.Del = true;
            const auto expected = records::PackTest(removed);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), after.begin() + static_cast<long>(from)));
        } else {
            EXPECT_FALSE(written.Del);
            EXPECT_EQ(written.PropKey, 2);
            EXPECT_EQ(written.KMH, 52.0f);
        }
    }
}

TEST_F(TestEditorTest, ReplaceOfAKeyMissingFromTheFileSaysSoAndWritesNothing)
{
    WriteTests(kTestFile, {MakeTest(1, 1), MakeTest(2, 1)});
    const auto before = FileBytes(Path(kTestFile));
    answers_.assign({MsgAnswer::Yes});
    platform::DialogScript script;
    script.Select(1060, 2)
        .Step([](platform::Dialog&) {   // removed meanwhile
            records::TestSample[static_cast<std::size_t>(seatrials::ShownTests[1])].I = 9;
        })
        .Click(seatrials::kReplaceButton)
        .Click(2);
    auto run = RunEditor(script, 0);
    EXPECT_TRUE(run->errors.empty());
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "There is no test with index 9 in the database");
    EXPECT_EQ(FileBytes(Path(kTestFile)), before);
}

TEST_F(TestEditorTest, RecordCommandsNeedOnePayloadAndASelectedProp)
{
    WriteTests(kTestFile, {MakeTest(1, 1)});
    struct Case {
        int payloads;
        int selectedProp;
        bool buildable;
    } const cases[] = {{1, 1, true}, {2, 1, false}, {1, 0, false}, {1, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.payloads) + " payloads, prop " + std::to_string(c.selectedProp));
        solvers::CalcOptions.PayloadCount = c.payloads;
        records::SelectedProp = c.selectedProp;
        platform::DialogScript script;
        script.Step([&](platform::Dialog& d) {
            EXPECT_EQ(d.Enabled(seatrials::kCreateButton), c.buildable);
            EXPECT_EQ(d.Enabled(seatrials::kAddButton), c.buildable);
            EXPECT_EQ(d.Enabled(seatrials::kReplaceButton), c.buildable);
            EXPECT_TRUE(d.Enabled(seatrials::kRemoveButton));
        });
        script.Click(2);
        auto run = RunEditor(script, 0);
        EXPECT_TRUE(run->ran);
        EXPECT_FALSE(core::OkFlag);
        EXPECT_EQ(core::SelectedTestIndex, 0);
    }
}

// Add whose write fails: on a file that can no longer be written, and on a
// disk that fills up in the middle of the new record (the part written is
// cut back).  Either way test.dat keeps its bytes and opens with every test.
TEST_F(TestEditorTest, AFailedWriteIsReportedAndEndsTheEditorWithoutGrowingTheFile)
{
    struct Case {
        const char* what;
        std::function<void()> breakDisk;
    };
    const Case cases[] = {
        {"a read-only file",
         [this] {
             const int unit = records::TestUnit;
             platform::CloseUnit(unit);
             ASSERT_TRUE(platform::OpenDirectFile(unit, Path(kTestFile), 400, platform::FileAccess::Read));
         }},
        {"a disk full after 196 bytes", [] { platform::InjectWriteFault({1, 196, true}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        records::CloseTestFile();
        WriteTests(kTestFile, {MakeTest(1, 1), MakeTest(2, 1)});
        const auto before = FileBytes(Path(kTestFile));
        boxes_.clear();
        answers_.assign({MsgAnswer::Yes});
        platform::DialogScript script;
        script.Step([&c](platform::Dialog&) { c.breakDisk(); }).Click(seatrials::kAddButton);
        auto run = platform::PushDialogScript(seatrials::kSelectTestDialogEn, script);
        platform::DialogScript reopened;
        reopened.Click(2);
        auto reopenRun = platform::PushDialogScript(seatrials::kSelectTestDialogEn, reopened);
        seatrials::EditTestBase(false);
        platform::ClearWriteFault();
        EXPECT_TRUE(run->ran);
        EXPECT_FALSE(reopenRun->ran) << "a failed write is not reloaded as a success";
        platform::ClearDialogScripts();
        EXPECT_FALSE(core::OkFlag);
        EXPECT_EQ(records::TestRecordCount, 2);
        ASSERT_EQ(boxes_.size(), 2u);
        EXPECT_NE(boxes_[1].text.find("The record was not saved"), std::string::npos) << boxes_[1].text;
        EXPECT_NE(boxes_[1].text.find(Path(kTestFile)), std::string::npos) << boxes_[1].text;
        EXPECT_EQ(FileBytes(Path(kTestFile)), before);

        records::CloseTestFile();
        records::OpenTestBase();
        EXPECT_TRUE(core::OkFlag);
        EXPECT_EQ(records::TestList.Count(), 2);
    }
}

// test.dat changed by another program while the editor has it open: cut,
// replaced by an older copy, or deleted.  Add and Replace write nothing
// into it, leave its backup as it is, say so in one box and end the editor.
TEST_F(TestEditorTest, AddAndReplaceIntoATestDatAnotherProgramChangedWriteNothing)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        std::string words;
    };
    const std::vector<std::uint8_t> older = TestBytes({MakeTest(1, 1)});
    const Case cases[] = {
        {"cut", [](const std::string& file) { ::truncate(file.c_str(), 0); }, "\rwas cut short by another program"},
        {"an older copy",
         [&older](const std::string& file) {
             WriteBytes(file + ".old", older);
             ::rename((file + ".old").c_str(), file.c_str());
         },
         "\rwas replaced by another file"},
        {"deleted", [](const std::string& file) { std::filesystem::remove(file); }, "\rwas deleted by another program"},
    };
    for (const int button : {seatrials::kAddButton, seatrials::kReplaceButton}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (button == seatrials::kAddButton ? ", Add" : ", Replace"));
            records::CloseTestFile();
            WriteTests(kTestFile, {MakeTest(1, 1), MakeTest(2, 1)});
            WriteTests("Test/test.bak", {MakeTest(1, 1), MakeTest(2, 1)});
            const auto backup = FileBytes(Path("Test/test.bak"));
            boxes_.clear();
            answers_.assign({MsgAnswer::Yes});
            platform::DialogScript script;
            script.Step([&](platform::Dialog&) { c.change(Path(kTestFile)); });
            if (button == seatrials::kReplaceButton) script.Select(1060, 1);
            script.Click(button);
            auto run = platform::PushDialogScript(seatrials::kSelectTestDialogEn, script);
            platform::DialogScript reopened;
            reopened.Click(2);
            auto reopenRun = platform::PushDialogScript(seatrials::kSelectTestDialogEn, reopened);
            seatrials::EditTestBase(false);
            EXPECT_TRUE(run->ran);
            EXPECT_FALSE(reopenRun->ran);
            platform::ClearDialogScripts();
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].text.rfind("The database file\r" + Path(kTestFile) + c.words, 0), 0u)
                << boxes_[0].text;
            EXPECT_NE(boxes_[0].text.find("Nothing was written"), std::string::npos) << boxes_[0].text;
            EXPECT_EQ(FileBytes(Path("Test/test.bak")), backup);
            if (std::filesystem::exists(Path(kTestFile))) {
                EXPECT_LE(FileBytes(Path(kTestFile)).size(), older.size()) << "nothing added";
            }
        }
    }
}

TEST_F(TestEditorTest, AddWithoutACreatedRecordDoesNothing)
{
    WriteTests(kTestFile, {MakeTest(1, 1)});
    seatrials::PendingRecord = TestRecord{};
    platform::DialogScript script;
    script.Click(seatrials::kAddButton).Click(2);
    auto run = RunEditor(script, 0);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(ReadTests(kTestFile).size(), 1u);
}

// A project without a drive layout yet has 0 drives (a new project, or a
// project file that says so): a test of 0 motors is refused when a project
// is made from it.  Create, Add and Replace name the number of motors in one
// box and write nothing; the count is then 1, the one drive the project file
// stores, and the next Add writes a test that makes a project.
TEST_F(TestEditorTest, AProjectWithoutDrivesWritesNoTestAndTheNextAddOneOfOneMotor)
{
    struct Case {
        const char* name;
        int button;
        int line;   // picked before the button, 0 for none
    } const cases[] = {
        {"Create", seatrials::kCreateButton, 0},
        {"Add", seatrials::kAddButton, 0},
        {"Replace", seatrials::kReplaceButton, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records::CloseTestFile();
        WriteTests(kTestFile, {MakeTest(1, 1)});
        const auto fileBefore = FileBytes(Path(kTestFile));
        solvers::ResizeDriveArrays(0);
        boxes_.clear();
        answers_.assign({MsgAnswer::Yes});
        platform::DialogScript script;
        if (c.line != 0)
            script.Select(1060, c.line);
        script.Click(c.button).Click(2);
        auto run = RunEditor(script, 0);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_EQ(boxes_.size(), 1u);
        EXPECT_TRUE(AnyBoxWithText("\"Number of motors\" lies outside 1 .. 127; it is set to 1."));
        EXPECT_EQ(FileBytes(Path(kTestFile)), fileBefore);
        EXPECT_EQ(solvers::CalcOptions.DriveCount, 1);
        EXPECT_EQ(solvers::DriveEntry.size(), 1u);
    }

    answers_.assign({MsgAnswer::Yes});
    platform::DialogScript add;
    add.Click(seatrials::kAddButton);
    RunEditor(add, 1);
    const auto tests = ReadTests(kTestFile);
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(tests[1].Zp, 1);
    EXPECT_EQ(seatrials::ProjectFromTestRefusal(tests[1]), "");
}

// A test keeps the centre of gravity in whole hundredths of a metre in 16
// bits: the largest and smallest the test holds are written and read back
// as the project has them; one millimetre more is refused with the range,
// the project keeps it and nothing is written.  Below 0 the project's own
// range (the options' X and Z take no sign) names it and sets it to 0.
TEST_F(TestEditorTest, TheCentreOfGravityIsWrittenAsTheProjectHasItOrRefused)
{
    const std::string kProjectX = "Project: the value of \"CG coordinates: X, mm\" lies outside 0 .. 999999; it is "
                                  "set to 0.\nCheck the values in the dialogs of Calc > Drag (the model with Calc > "
                                  "Model).";
    const std::string kProjectZ = "Project: the value of \"CG coordinates: Z, mm\" lies outside 0 .. 999999; it is "
                                  "set to 0.\nCheck the values in the dialogs of Calc > Drag (the model with Calc > "
                                  "Model).";
    struct Case {
        float xg;
        float vcg;
        std::string refusal;   // "" when written
    } const cases[] = {
        {327.67f, 327.67f, ""},
        {0.0f, 0.0f, ""},
        {327.68f, 0.5f, "A sea trial holds the value of \"CG coordinates: X, mm\" only within -99990 .. 327670. The "
                        "trial is not written."},
        {1.0f, 327.68f, "A sea trial holds the value of \"CG coordinates: Z, mm\" only within -99990 .. 327670. "
                         "The trial is not written."},
        {999.999f, 0.5f, "A sea trial holds the value of \"CG coordinates: X, mm\" only within -99990 .. 327670. "
                         "The trial is not written."},
        {-0.01f, 0.5f, kProjectX},
        {1.0f, -0.001f, kProjectZ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.xg) + " / " + std::to_string(c.vcg));
        records::CloseTestFile();
        WriteTests(kTestFile, {MakeTest(1, 1)});
        const auto fileBefore = FileBytes(Path(kTestFile));
        solvers::SolverState.Xg = c.xg;
        solvers::SolverState.Vcg = c.vcg;
        boxes_.clear();
        answers_.assign({MsgAnswer::Yes});
        platform::DialogScript add;
        add.Click(seatrials::kAddButton);
        if (!c.refusal.empty())
            add.Click(2);
        RunEditor(add, c.refusal.empty() ? 1 : 0);
        EXPECT_EQ(solvers::SolverState.Xg, std::max(c.xg, 0.0f));
        EXPECT_EQ(solvers::SolverState.Vcg, std::max(c.vcg, 0.0f));
        if (!c.refusal.empty()) {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].text, c.refusal);
            EXPECT_EQ(FileBytes(Path(kTestFile)), fileBefore);
            continue;
        }
        const auto tests = ReadTests(kTestFile);
        ASSERT_EQ(tests.size(), 2u);
        EXPECT_FLOAT_EQ(tests[1].Xg, c.xg);
        EXPECT_FLOAT_EQ(tests[1].Zg, c.vcg);
    }
}

// A project opened without its hull, motor or prop in the database keeps
// the key: a test written from it would be refused when a project is made
// from it.  Create, Add and Replace name it in one box and write nothing.
TEST_F(TestEditorTest, ATestThatWouldNotLoadIsNotWritten)
{
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* refusal;
    } const cases[] = {
        {"hull", [] { records::CurrentHull = MakeHull(7, "Hull 7"); },
         "The test's hull is not in the hulls database: Hull 7"},
        {"motor", [] { records::CurrentMotor = MakeMotor(8, "Motor 8"); },
         "The test's motor is not in the motors database: Motor 8"},
        // The test carries the prop's name as measured (here "Prop 2").
        {"prop", [] { records::ProjectProps = {MakeProp(9, "Prop 9")}; },
         "The test's prop is not in the props database: "},
    };
    const std::pair<const char*, int> buttons[] = {{"Create", seatrials::kCreateButton},
                                                   {"Add", seatrials::kAddButton},
                                                   {"Replace", seatrials::kReplaceButton}};
    const records::HullRecord hull = records::CurrentHull;
    const records::MotorRecord motor = records::CurrentMotor;
    const std::vector<records::PropRecord> props = records::ProjectProps;
    for (const Case& c : cases) {
        for (const auto& [name, button] : buttons) {
            SCOPED_TRACE(std::string(c.what) + " missing, " + name);
            records::CloseTestFile();
            WriteTests(kTestFile, {MakeTest(1, 1)});
            const auto fileBefore = FileBytes(Path(kTestFile));
            records::CurrentHull = hull;
            records::CurrentMotor = motor;
            records::ProjectProps = props;
            c.spoil();
            boxes_.clear();
            answers_.assign({MsgAnswer::Yes});
            platform::DialogScript script;
            script.Select(1060, 1).Click(button).Click(2);
            auto run = RunEditor(script, 0);
            EXPECT_TRUE(run->errors.empty());
            EXPECT_EQ(boxes_.size(), 1u);
            EXPECT_TRUE(AnyBoxWithText(c.refusal));
            EXPECT_EQ(FileBytes(Path(kTestFile)), fileBefore);
        }
    }
}

TEST_F(TestEditorTest, ClickingALineShowsItsKeyValuesAndLine)
{
    TestRecord t = MakeTest(4, 1);
    t.CalcKMH = 41.5f;
    t.CalcRPM = 5120;
    t.CalcSlip = 0.12f;
    t.Good = true;
    WriteTests(kTestFile, {MakeTest(1, 1), t});
    core::UsedTest = 1;
    platform::DialogScript script;
    script.Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1393), "1"); })
        .Select(1060, 2)
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Text(1393), "4");
            EXPECT_EQ(d.Text(1163), "40.0 KmPH");
            EXPECT_EQ(d.Text(1164), "41.5 KmPH");
            EXPECT_EQ(d.Text(1203), "5120 rpm");
            EXPECT_EQ(d.Text(1309), "S=0.12");
            EXPECT_EQ(d.Text(1188), "!");
            EXPECT_EQ(d.Text(1554), d.Text(1060, 2));
        })
        .Click(1);   // Load: the project from the test ends the editor
    auto run = RunEditor(script, 0);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_TRUE(records::SingleTestMode);
    EXPECT_EQ(core::SelectedTestIndex, 2);
    EXPECT_FALSE(core::WorkingPointsDone);
}

// Every line of the list, read by its number, is the line of the shown test
// it stands for, in file order: over a file of varied tests (two motors,
// no speed or no rpm, e-mail, other dates and testers, a removed test), in
// both languages, with no filter and with each kind of filter; a line
// clicked is the one the record box shows.
TEST_F(TestEditorTest, EachListLineIsTheLineOfItsShownTestInEitherLanguageAndFilter)
{
    std::vector<TestRecord> file;
    for (int key = 1; key <= 7; ++key) {
        TestRecord t = MakeTest(key, 1 + key % 3);
        t.Zp = static_cast<std::int8_t>(key % 2 == 0 ? 2 : 1);
        t.KMH = key == 3 ? 0.0f : 30.5f + static_cast<float>(key);
        t.RPM = key == 4 ? 0.0f : 4699.9f + static_cast<float>(key);
        t.Mail = key == 5;
        t.User.SetUtf8(key == 6 ? "??? unknown" : "Tester " + std::to_string(key % 2));
        t.Year.Assign(key <= 3 ? "07" : "09");
        file.push_back(key == 2 ? Deleted(t) : t);
    }
    WriteTests(kTestFile, file);
    auto lineOf = [&file](int key) { return records::FormatTestListFields(file[static_cast<std::size_t>(key - 1)]); };

    struct Case {
        const char* name;
        int language;
        std::function<void()> filter;
        std::vector<int> keys;   // the tests shown, in line order
    } const cases[] = {
        {"no filter, English", 2, [] {}, {1, 3, 4, 5, 6, 7}},
        {"no filter, Russian", 1, [] {}, {1, 3, 4, 5, 6, 7}},
        {"prop 2, English", 2, [] { records::TestListFilter.PropChoice = 2; }, {1, 4, 7}},
        {"dates of 2009, Russian", 1,
         [] {
             records::TestListFilter.EarliestYear = 2009;
             records::TestListFilter.LatestYear = 2009;
             records::TestListFilter.LatestMonth = 12;
         },
         {4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records::CloseTestFile();
        core::Language = static_cast<std::int8_t>(c.language);
        records::TestListFilter = records::TestListFilterSettings{};
        c.filter();
        std::vector<std::string> lines;
        std::string count;
        platform::DialogScript script;
        script.Step([&](platform::Dialog& d) {
            const int n = d.Int(1060, platform::DlgNumItems);
            for (int k = 1; k <= n; ++k) lines.push_back(d.Text(1060, k));
            count = d.Text(1297);
        });
        script.Select(1060, static_cast<int>(c.keys.size()))
            .Step([&](platform::Dialog& d) { EXPECT_EQ(d.Text(1554), lineOf(c.keys.back())); })
            .Click(2);
        const int runDialog = c.language == 2 ? seatrials::kSelectTestDialogEn : seatrials::kSelectTestDialogRu;
        auto run = platform::PushDialogScript(runDialog, script);
        seatrials::EditTestBase(false);
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        std::vector<std::string> expected;
        for (int key : c.keys) expected.push_back(lineOf(key));
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(count, std::to_string(c.keys.size()) + (c.language == 2 ? " tests" : " замеров"));
    }
    // Two lines as the user reads them.
    core::Language = 2;
    EXPECT_EQ(lineOf(5), "5 Hull 1, Motor 1, Prop 3, 672lb, 35.5KmPH, 4704rpm, Tester 1 (email), 05-06-2009");
    core::Language = 1;
    EXPECT_EQ(lineOf(4), "4 Hull 1, 2 x Motor 1, Prop 2, 304кг, 34.5км/ч, Tester 0, 05-06-2009");
}

// The editor that opens the tests database itself lists the tests its
// opening read; they, the record numbers and the buffers are what loading
// the open file again gives (a deleted test and a key 0 are left out).
TEST_F(TestEditorTest, TheListsOfTheOpeningAreThoseALoadingOfTheOpenFileGives)
{
    TestRecord slow = MakeTest(4, 3);
    slow.KMH = 0;
    WriteTests(kTestFile, {MakeTest(0, 1), Deleted(MakeTest(2, 3)), MakeTest(1, 1), MakeTest(2, 2), slow});
    struct Seen {
        std::vector<std::vector<std::uint8_t>> tests;
        std::vector<float> slips;
        int count = -1;
        std::vector<std::int32_t> keys, numbers;
        std::int32_t prop = -1;
    };
    auto look = [](Seen& seen) {
        platform::DialogScript script;
        script
            .Step([&seen](platform::Dialog&) {
                for (const TestRecord& t : records::TestSample) {
                    const auto bytes = records::PackTest(t);
                    seen.tests.emplace_back(bytes.begin(), bytes.end());
                    seen.slips.push_back(t.Slip);
                }
                seen.count = records::TestSampleCount;
                seen.keys = records::TestList.Keys;
                seen.numbers = records::TestList.RecordNumbers;
                seen.prop = records::PropBuffer.Key;
            })
            .Click(2);
        return script;
    };
    Seen opened, loaded;
    records::CloseTestFile();
    records::PropBuffer = records::PropRecord{};
    auto first = platform::PushDialogScript(seatrials::kSelectTestDialogEn, look(opened));
    seatrials::EditTestBase(false);
    ASSERT_TRUE(first->ran);
    ASSERT_TRUE(records::TestFileOpen());
    records::PropBuffer = records::PropRecord{};
    auto second = platform::PushDialogScript(seatrials::kSelectTestDialogEn, look(loaded));
    seatrials::EditTestBase(false);
    ASSERT_TRUE(second->ran);

    EXPECT_EQ(opened.count, 3);
    EXPECT_EQ(opened.numbers, (std::vector<std::int32_t>{3, 4, 5}));
    EXPECT_EQ(opened.keys, loaded.keys);
    EXPECT_EQ(opened.numbers, loaded.numbers);
    EXPECT_EQ(opened.count, loaded.count);
    EXPECT_EQ(opened.tests, loaded.tests);
    EXPECT_EQ(opened.slips, loaded.slips);
    EXPECT_EQ(opened.prop, 3);   // the last test's prop, read last
    EXPECT_EQ(opened.prop, loaded.prop);
}

}  // namespace

namespace {

// Add (an append) and Replace (a write in place) cut by a power failure at
// each of their writes, then a start: test.dat opens, a half-appended test
// is set aside, and the replaced test holds its old or its new bytes, or a
// box names it and test.bak keeps its old bytes.
TEST_F(TestEditorTest, AddAndReplaceCutByAPowerFailureAtAnyWriteLoseNoTest)
{
    struct Case {
        const char* name;
        int button;
        int record;  // the record the command writes
    } const cases[] = {{"add", seatrials::kAddButton, 4}, {"replace", seatrials::kReplaceButton, 2}};
    const std::vector<TestRecord> file = {MakeTest(1, 1), MakeTest(2, 1), MakeTest(4, 1)};
    for (const Case& c : cases) {
        const auto run = [&](const platform::WriteFault& fault) {
            records::CloseTestFile();
            WriteTests(kTestFile, file);
            WriteTests("Test/test.bak", file);
            TestRecord pending = MakeTest(0, 2);
            pending.User.SetUtf8("New tester");
            seatrials::PendingRecord = pending;
            answers_.assign({MsgAnswer::Yes});
            platform::DialogScript script;
            script.Select(1060, 2).Click(c.button);
            platform::PushDialogScript(seatrials::kSelectTestDialogEn, script);
            platform::DialogScript cancel;
            cancel.Click(2);
            platform::PushDialogScript(seatrials::kSelectTestDialogEn, cancel);
            platform::InjectWriteFault(fault);
            seatrials::EditTestBase(false);
            platform::ClearDialogScripts();
        };
        SCOPED_TRACE(c.name);
        run({});
        const std::int64_t writes = platform::CountedWrites();
        platform::ClearWriteFault();
        const auto before = TestBytes(file);
        const auto after = FileBytes(Path(kTestFile));
        ASSERT_NE(after, before) << "the command wrote nothing";
        const auto piece = [](const std::vector<std::uint8_t>& bytes, int n) {
            return testsupport::RecordBytes(bytes, 400, n);
        };

        for (const platform::WriteFault& cut : testsupport::PowerCutsAtEveryWrite(writes)) {
            SCOPED_TRACE("cut at write " + std::to_string(cut.failingWrite));
            run(cut);
            if (cut.failingWrite == 0 && !platform::PowerFailed()) continue;  // an append: no note
            std::string shown;
            for (const auto& box : boxes_) shown += box.text + " | ";
            ASSERT_TRUE(platform::PowerFailed()) << shown;
            testsupport::ForgetTheCutProcess();
            boxes_.clear();
            testsupport::OpenDatabasesAsAStart();
            EXPECT_TRUE(core::OkFlag);
            const auto now = FileBytes(Path(kTestFile));
            EXPECT_EQ(now.size() % 400, 0u);
            for (int n = 1; n <= static_cast<int>(after.size() / 400); ++n) {
                const auto stored = piece(now, n);
                if (stored == piece(before, n) || stored == piece(after, n)) continue;
                EXPECT_NE(boxes_.empty() ? std::string::npos
                                         : boxes_[0].text.find("These records may have been damaged: " +
                                                               std::to_string(n) + "."),
                          std::string::npos)
                    << n;
                EXPECT_EQ(piece(FileBytes(Path("Test/test.bak")), n), piece(before, n)) << n;
            }
        }
    }
}

}  // namespace
