// Prop > Remove: props out of the project and, with the box ticked, out of
// the prop database, the tests that use them moved to a replacement first.
#include "dbcommands/remove_prop.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "dbcommands/select_prop_dialog.h"
#include "dbcommands/state.h"
#include "platform/dialog_script.h"
#include "platform/dialog_template.h"
#include "platform/files.h"
#include "records/backup_holds.h"
#include "records/testdb_fixture.h"
#include "support/other_programs.h"
#include "support/power_cuts.h"

namespace {

using platform::MsgAnswer;
using records::PropRecord;
using records::TestRecord;
using testsupport::MakeProp;
using testsupport::MakeTest;

std::vector<std::int32_t> ProjectKeys()
{
    std::vector<std::int32_t> keys;
    for (int i = 0; i < records::PropCount; ++i) keys.push_back(records::ProjectProps[static_cast<std::size_t>(i)].Key);
    return keys;
}

// The replacement: every field a test keeps of its prop differs from the
// removed prop's.
PropRecord Replacement()
{
    PropRecord p = MakeProp(2, "Prop 2", 0.3f, 0.35f);
    p.Blades = 4;
    p.Material = 2;
    p.Exhaust = 1;
    p.SurfacePiercing = true;
    p.Coaxial = true;
    return p;
}

class RemovePropTest : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        WriteProps({MakeProp(1, "Prop 1"), Replacement(), MakeProp(3, "Prop 3")});
        WriteHulls({testsupport::MakeHull(1, "Hull 1")});
        WriteMotors({testsupport::MakeMotor(1, "Motor 1")});
        core::ProjectSaved = true;
        core::PayloadSeriesMode = true;
    }
    static void Project(const std::vector<PropRecord>& props)
    {
        records::ProjectProps = props;
        records::PropCount = static_cast<int>(props.size());
        core::PropLoaded = !props.empty();
        records::SelectedProp = 0;
    }
    // Runs the command with the dialog answered: the lines to select, the
    // database box, and the button that closes it.
    void Remove(const std::vector<int>& lines, bool database, int button = 1)
    {
        platform::DialogScript s;
        s.Step([](platform::Dialog& d) {
            EXPECT_FALSE(d.Logical(1093));
            EXPECT_EQ(d.Int(1060), 0);   // nothing selected at opening
        });
        if (!lines.empty()) s.SelectMany(1060, lines);
        s.Check(1093, database).Click(button);
        auto run = platform::PushDialogScript(core::Language == 2 ? 249 : 250, s);
        dbcommands::RemoveProp();
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_FALSE(dbcommands::RemoveFromDatabase);
    }
    static void PickReplacement(const std::string& name)
    {
        platform::DialogScript s;
        s.Pick(1174, name).Click(1);
        platform::PushDialogScript(dbcommands::kSelectPropDialogEn, s);
    }
    bool PropInDatabase(std::int32_t key) const { return records::PropList.Find(key) != 0; }
    PropRecord PropRecordOnDisk(int n)
    {
        const auto bytes = FileBytes(Path("Props/AllProps.prb"));
        records::PropBytes b;
        std::copy(bytes.begin() + (n - 1) * records::kPropRecordLength,
                  bytes.begin() + n * records::kPropRecordLength, b.begin());
        PropRecord p;
        records::UnpackProp(b, p);
        return p;
    }
};

TEST_F(RemovePropTest, TheOnlyPropGoesWithoutASelection)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::Language = language;
        status_.clear();
        Project({MakeProp(1, "Prop 1")});
        Remove({}, false);
        EXPECT_TRUE(ProjectKeys().empty());
        EXPECT_TRUE(records::ProjectProps.empty());
        EXPECT_EQ(records::SelectedProp, 0);
        EXPECT_FALSE(core::PropLoaded);
        EXPECT_FALSE(core::ProjectSaved);
        EXPECT_FALSE(core::PayloadSeriesMode);
        EXPECT_TRUE(AnyStatus(language == 2 ? "No props in the project" : "Нет винтов в проекте"));
        EXPECT_TRUE(PropInDatabase(1));
        EXPECT_TRUE(boxes_.empty());
    }
}

TEST_F(RemovePropTest, WithoutTheBoxThePropsLeaveOnlyTheProject)
{
    struct Case {
        const char* what;
        std::vector<int> lines;
        int button;
        std::vector<std::int32_t> left;
        int selected;
    };
    const Case cases[] = {
        {"two props, nothing selected: nothing goes", {}, 1, {1, 2, 3}, 0},
        {"one of three: none selected after", {2}, 1, {1, 3}, 0},
        {"two of three: the one left is selected", {1, 3}, 1, {2}, 1},
        {"Remove all, selection ignored", {1}, 1486, {}, 0},
        {"Cancel", {1, 2}, 2, {1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project({MakeProp(1, "Prop 1"), Replacement(), MakeProp(3, "Prop 3")});
        Remove(c.lines, false, c.button);
        EXPECT_EQ(ProjectKeys(), c.left);
        EXPECT_EQ(records::SelectedProp, c.selected);
        EXPECT_EQ(records::PropList.Count(), 3);
        EXPECT_TRUE(boxes_.empty());
    }
}

TEST_F(RemovePropTest, TheTestsOfARemovedPropTakeTheReplacementInAllNineFields)
{
    TestRecord deleted = MakeTest(3, 1);
    deleted.Del = true;
    deleted.User.SetUtf8("Deleted user");
    WriteTests("Test/test.dat", {MakeTest(1, 1), MakeTest(2, 1), deleted, MakeTest(4, 3), MakeTest(5, 1)});
    UseTestDb();
    Project({MakeProp(1, "Prop 1"), MakeProp(3, "Prop 3")});
    answers_ = {MsgAnswer::Yes, MsgAnswer::Ok};
    // The removed prop itself is refused as its own replacement.
    PickReplacement("Prop 1");
    PickReplacement("Prop 2");

    Remove({1}, true);

    EXPECT_EQ(platform::PendingDialogScripts(), 0);
    ASSERT_GE(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[0].text, "Are you sure you want to delete permanently the record from the database?");
    EXPECT_EQ(boxes_[0].caption, "Prop 1");
    EXPECT_EQ(boxes_[0].defaultButton, 2);
    EXPECT_EQ(boxes_[1].text, "The prop is used in 3 tests. Please select the replacement.");
    EXPECT_EQ(boxes_[1].buttons, platform::MsgButtons::OkCancel);
    EXPECT_TRUE(AnyBoxWithText("The replacement must be another prop"));

    const std::vector<TestRecord> tests = ReadTests("Test/test.dat");
    ASSERT_EQ(tests.size(), 5u);
    for (int n : {1, 2, 5}) {
        SCOPED_TRACE(n);
        const TestRecord& t = tests[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(t.PropKey, 2);
        EXPECT_EQ(t.Prop.Utf8(), "Prop 2");
        EXPECT_FLOAT_EQ(t.D, 0.30f);
        EXPECT_FLOAT_EQ(t.H, 0.35f);
        EXPECT_EQ(t.B, 4);
        EXPECT_EQ(t.M, 2);
        EXPECT_EQ(t.E, 1);
        EXPECT_TRUE(t.S);
        EXPECT_TRUE(t.Duo);
        EXPECT_EQ(t.I, n);           // the rest as it was
        EXPECT_EQ(t.User.Utf8(), "Tester");
    }
    EXPECT_EQ(tests[2].PropKey, 1);   // the deleted test keeps its prop
    EXPECT_EQ(tests[2].Prop.Utf8(), "Prop 1");
    EXPECT_EQ(tests[3].PropKey, 3);

    EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(records::SelectedProp, 1);
    EXPECT_FALSE(PropInDatabase(1));
    EXPECT_TRUE(PropRecordOnDisk(1).Deleted);   // kept in its place, marked
    EXPECT_EQ(PropRecordOnDisk(1).Name.Utf8(), "Prop 1");
    EXPECT_EQ(records::PropList.Count(), 2);
    EXPECT_EQ(dbcommands::ReplacementProp.Key, 2);
}

TEST_F(RemovePropTest, NoOrCancelKeepsThePropWhereItIs)
{
    WriteTests("Test/test.dat", {MakeTest(1, 1)});
    UseTestDb();
    struct Case {
        const char* what;
        std::vector<MsgAnswer> answers;
        bool picker;   // the picker opens and is cancelled
    };
    const Case cases[] = {
        {"No to the deletion question", {MsgAnswer::No}, false},
        {"Cancel of the replacement request", {MsgAnswer::Yes, MsgAnswer::Cancel}, false},
        {"Cancel of the picker", {MsgAnswer::Yes, MsgAnswer::Ok}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project({MakeProp(1, "Prop 1"), MakeProp(3, "Prop 3")});
        answers_.assign(c.answers.begin(), c.answers.end());
        if (c.picker) {
            platform::DialogScript cancel;
            cancel.Click(2);
            platform::PushDialogScript(dbcommands::kSelectPropDialogEn, cancel);
        }
        Remove({1}, true);
        EXPECT_EQ(platform::PendingDialogScripts(), 0);
        EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{1, 3}));
        EXPECT_EQ(records::SelectedProp, 1);   // the skipped prop stays selected
        EXPECT_TRUE(PropInDatabase(1));
        EXPECT_EQ(ReadTests("Test/test.dat")[0].PropKey, 1);
    }
}

TEST_F(RemovePropTest, ATestThatCannotBeReadKeepsTheProp)
{
    core::Language = 1;
    WriteTests("Test/test.dat", {MakeTest(1, 3), MakeTest(2, 1), MakeTest(3, 1)});
    UseTestDb();
    records::OpenTestDatabase(false);
    ASSERT_EQ(records::TestRecordCount, 3);
    // The last record is gone after the opening: the scan cannot tell
    // whether it uses the prop.
    std::filesystem::resize_file(Path("Test/test.dat"), 2 * records::kTestRecordLength);
    boxes_.clear();
    Project({MakeProp(1, "Prop 1"), MakeProp(3, "Prop 3")});
    answers_ = {MsgAnswer::Yes};

    Remove({1}, true);

    EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{1, 3}));
    EXPECT_TRUE(PropInDatabase(1));
    EXPECT_FALSE(PropRecordOnDisk(1).Deleted);
    EXPECT_TRUE(AnyBoxWithText("REC=3"));
    EXPECT_TRUE(AnyBoxWithText("Винт не удалён"));
    EXPECT_FALSE(AnyBoxWithText("Выберите замену"));
}

// Another program changes the prop file in place while the program keeps it
// open (a prop rewritten under its own key, two props swapped, the end of a
// prop zeroed by the disk), and the user removes props 2 and 3 from the
// database.  The search for prop 2's tests, or the mark of its record, finds
// the change: the props are listed again in the box that names the file, the
// tests are not blamed, and the command ends there, asking nothing about
// prop 3.  Given once more, it removes both.
TEST_F(RemovePropTest, AfterAnotherProgramChangedThePropFileThePropsAreListedAgainAndTheCommandEnds)
{
    using testsupport::Change;
    const std::string file = Path("Props/AllProps.prb");
    const std::vector<PropRecord> props{MakeProp(1, "Prop 1"), Replacement(), MakeProp(3, "Prop 3")};
    std::vector<std::uint8_t> theirs;
    for (PropRecord p : props) {
        p.Pitch = 0.45f;
        const auto b = records::PackProp(p);
        theirs.insert(theirs.end(), b.begin(), b.end());
    }
    struct Case {
        const char* what;
        Change change;
        int testProp;                          // the prop of the tests
        std::vector<std::int32_t> projectLeft;  // after the first command
    };
    const Case cases[] = {
        {"found by the search, prop 2 rewritten", Change::TargetRewritten, 2, {2, 3}},
        {"found by the search, props 1 and 2 swapped", Change::Reordered, 2, {2, 3}},
        {"found by the search, prop 2's end zeroed", Change::ZeroedTail, 2, {2, 3}},
        // Prop 2 leaves the project before its record is marked.
        {"found by the mark, prop 2 rewritten", Change::TargetRewritten, 1, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Path("Props/AllProps.bak"));
        std::filesystem::remove(records::HoldNotePath(Path("Props/AllProps.bak")));
        records::ResetBackupHolds();
        records::CloseTestFile();
        records::TestRecordCount = 0;
        WriteProps(props);
        WriteTests("Test/test.dat", {MakeTest(1, c.testProp), MakeTest(2, c.testProp)});
        UseTestDb();
        Project({Replacement(), MakeProp(3, "Prop 3")});
        testsupport::MakeChange(c.change, file, {records::kPropRecordLength, theirs, {}});
        boxes_.clear();
        answers_ = {MsgAnswer::Yes};
        Remove({1, 2}, true);
        ASSERT_EQ(boxes_.size(), 2u);
        EXPECT_EQ(boxes_[0].text, "Are you sure you want to delete permanently the record from the database?");
        EXPECT_EQ(boxes_[0].caption, "Prop 2");
        const std::string& box = boxes_[1].text;
        testsupport::ExpectListedAgainBox(box, file);
        EXPECT_EQ(ProjectKeys(), c.projectLeft);
        EXPECT_TRUE(PropInDatabase(2));
        EXPECT_TRUE(PropInDatabase(3));
        EXPECT_EQ(ReadTests("Test/test.dat")[0].PropKey, c.testProp);
        if (c.testProp != 2) continue;

        answers_ = {MsgAnswer::Yes, MsgAnswer::Ok, MsgAnswer::Yes};
        PickReplacement("Prop 1");
        Remove({1, 2}, true);
        EXPECT_TRUE(ProjectKeys().empty());
        EXPECT_FALSE(PropInDatabase(2));
        EXPECT_FALSE(PropInDatabase(3));
        for (const TestRecord& t : ReadTests("Test/test.dat")) EXPECT_EQ(t.PropKey, 1);
    }
}

TEST_F(RemovePropTest, AnUnopenableTestFileKeepsThePropAndNoTestFileLetsItGo)
{
    struct Case {
        const char* what;
        int testBytes;   // -1: no test.dat
        bool removed;
    };
    for (const Case& c : {Case{"test.dat of a broken size, no tests", 401, false}, Case{"no test.dat", -1, true}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Path("Test/test.dat"));
        if (c.testBytes >= 0) WriteBytes(Path("Test/test.dat"), testsupport::NotRecords(c.testBytes));
        records::TestRecordCount = 0;
        Project({MakeProp(1, "Prop 1"), MakeProp(3, "Prop 3")});
        boxes_.clear();
        answers_ = {MsgAnswer::Yes};
        Remove({1}, true);
        EXPECT_EQ(PropInDatabase(1), !c.removed);
        const std::vector<std::int32_t> left = c.removed ? std::vector<std::int32_t>{3} : std::vector<std::int32_t>{1, 3};
        EXPECT_EQ(ProjectKeys(), left);
        EXPECT_EQ(AnyBoxWithText("The prop is not removed"), !c.removed);
    }
}

TEST_F(RemovePropTest, ReplacementRequestInRussian)
{
    core::Language = 1;
    WriteTests("Test/test.dat", {MakeTest(1, 1)});
    UseTestDb();
    Project({MakeProp(1, "Prop 1"), MakeProp(3, "Prop 3")});
    answers_ = {MsgAnswer::Yes, MsgAnswer::Cancel};
    Remove({1}, true);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, "Вы действительно хотите безвозвратно удалить запись из базы данных?");
    EXPECT_EQ(boxes_[1].text, "Винт использован в 1 замерax. Выберите замену.");
    EXPECT_EQ(boxes_[1].caption, "Prop 1");
}

TEST_F(RemovePropTest, KeysThatNameNoProjectPropOrNoDatabasePropTouchNothingElse)
{
    // Two props of one name: both lines give the first prop's key; the second
    // time that key is no longer in the project and nothing happens.
    PropRecord twin = MakeProp(3, "Prop 1");
    Project({MakeProp(1, "Prop 1"), twin, Replacement()});
    Remove({1, 2}, false);
    EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{3, 2}));

    // A project prop whose record is not in the database leaves the project
    // only: no question, no record touched.
    const auto before = FileBytes(Path("Props/AllProps.prb"));
    Project({MakeProp(9, "Gone"), MakeProp(3, "Prop 3")});
    boxes_.clear();
    Remove({1}, true);
    EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{3}));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(FileBytes(Path("Props/AllProps.prb")), before);
}

TEST_F(RemovePropTest, BothTemplatesListTheProjectPropsUnsortedWithMultipleSelection)
{
    for (int id : {249, 250}) {
        SCOPED_TRACE(id);
        const platform::DialogTemplate* t = platform::FindDialogTemplate(id);
        ASSERT_NE(t, nullptr);
        const platform::ControlTemplate* list = t->Find(1060);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->Has("extended"));
        EXPECT_FALSE(list->Has("sort"));
        for (int c : {1093, 1, 2, 1486}) EXPECT_NE(t->Find(c), nullptr) << c;
    }
}

// The tests of the removed prop rewritten in place, cut by a power failure at
// each write (and at the write-ahead note), then a start: every test holds
// its old or its new bytes, or the opening's box names it and test.bak keeps
// its old bytes.
TEST_F(RemovePropTest, ARemovalCutByAPowerFailureAtAnyWriteLosesNoTest)
{
    const std::vector<TestRecord> file{MakeTest(1, 1), MakeTest(2, 1), MakeTest(3, 3), MakeTest(4, 1)};
    const auto run = [&](const platform::WriteFault& fault) {
        records::CloseTestFile();
        std::filesystem::remove(records::HoldNotePath(Path("Test/test.bak")));
        WriteProps({MakeProp(1, "Prop 1"), Replacement(), MakeProp(3, "Prop 3")});
        WriteTests("Test/test.dat", file);
        WriteTests("Test/test.bak", file);
        UseTestDb();
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        Project({MakeProp(1, "Prop 1"), MakeProp(3, "Prop 3")});
        boxes_.clear();
        answers_ = {MsgAnswer::Yes, MsgAnswer::Ok};
        PickReplacement("Prop 2");
        platform::InjectWriteFault(fault);
        Remove({1}, true);
        platform::ClearDialogScripts();
    };
    run({});
    const std::int64_t writes = platform::CountedWrites();
    platform::ClearWriteFault();
    const auto before = TestBytes(file);
    const auto after = FileBytes(Path("Test/test.dat"));
    ASSERT_EQ(ReadTests("Test/test.dat")[3].PropKey, 2) << "the removal rewrote no test";
    for (const platform::WriteFault& cut : testsupport::PowerCutsAtEveryWrite(writes)) {
        SCOPED_TRACE("cut at write " + std::to_string(cut.failingWrite));
        run(cut);
        ASSERT_TRUE(platform::PowerFailed());
        testsupport::ForgetTheCutProcess();
        boxes_.clear();
        UseTestDb();
        testsupport::OpenDatabasesAsAStart();
        EXPECT_TRUE(core::OkFlag);
        const auto now = FileBytes(Path("Test/test.dat"));
        EXPECT_EQ(now.size(), before.size());
        testsupport::ExpectEveryTestWholeOrNamed(boxes_, Path("Test/test.dat"), now, FileBytes(Path("Test/test.bak")),
                                                 before, {after}, records::kTestRecordLength,
                                                 static_cast<int>(file.size()));
    }
}

}  // namespace
