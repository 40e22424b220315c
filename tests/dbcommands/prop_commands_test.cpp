// Prop > Find In Tests, Prop > Select and Prop > Protection.
#include "dbcommands/prop_commands.h"

#include <filesystem>

#include "core/state.h"
#include "dbcommands/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "records/backup_holds.h"
#include "records/testdb_fixture.h"
#include "support/other_programs.h"

namespace {

using records::PropRecord;
using records::TestRecord;

// Dialog number of the picker in language 2, which the fixture sets. A script has to be queued
// under the number that the command will open, so the tests in language 2 use these two.
constexpr int kAddFromTestsEn = 161;
constexpr int kSelectProjectPropEn = 175;

// The database holds props 1 to 5, one hull and two motors, with motor 1 current. A test made with
// motor 2 therefore does not fit the current motor. The project itself starts from whatever
// ProjectProps is given in each test.
class PropCommands : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        std::vector<PropRecord> props;
        // Keys run in record order, so prop k is record k of the file. Cutting the file to four
        // records therefore loses exactly prop 5.
        for (int key = 1; key <= 5; ++key) props.push_back(test_db::MakeProp(key, "Prop " + std::to_string(key)));
        WriteProps(props);
        WriteHulls({test_db::MakeHull(1, "Hull 1")});
        WriteMotors({test_db::MakeMotor(1, "Motor 1"), test_db::MakeMotor(2, "Motor 2")});
        records::CurrentMotor.Key = 1;
        UseTestDb();
    }
    // The project's props, by database key.
    static void ProjectProps(const std::vector<int>& keys)
    {
        // The list, its count and the loaded flag are separate globals and have to agree, so they
        // are set together here. The selected prop is not touched: a test that needs one sets it
        // after this call.
        records::ProjectProps.clear();
        for (int key : keys) records::ProjectProps.push_back(test_db::MakeProp(key, "Prop " + std::to_string(key)));
        records::PropCount = static_cast<int>(keys.size());
        core::PropLoaded = !keys.empty();
    }
    static std::vector<int> ProjectKeys()
    {
        // Reads as many entries as PropCount says, not as many as the vector holds. A count above
        // the vector's size throws from at(), but extra entries beyond the count would not show
        // here.
        std::vector<int> keys;
        for (int i = 0; i < records::PropCount; ++i)
            keys.push_back(records::ProjectProps.at(static_cast<std::size_t>(i)).Key);
        return keys;
    }
    // Test key, prop key, motor key.
    static TestRecord Test(int key, int prop, int motor = 1) { return test_db::MakeTest(key, prop, 1, motor); }
    // Selects the lines of these texts in the list (Add reads the selection).
    static platform::DialogScript Choose(const std::vector<std::string>& lines, int button = 1)
    {
        platform::DialogScript s;
        // The lines are captured by value because the step runs when the command opens the dialog,
        // long after Choose has returned. Rows are found by their text, so their place in the list
        // does not matter, and a text that is not in the list selects nothing.
        s.Step([lines](platform::Dialog& d) {
            for (const std::string& text : lines)
                for (int k = 1; k <= d.Int(1174, platform::DlgNumItems); ++k)
                    if (d.Text(1174, k) == text) d.SetLogical(1174, true, k);
        }).Click(button);
        return s;
    }
    // The project's flags that Find In Tests sets after its dialog, set the
    // other way.
    static void FlagsBefore()
    {
        // Each value differs from the one that the command leaves, so an unchanged flag and a set
        // flag can be told apart. Call it after ProjectProps, because the selection depends on
        // PropCount: prop 1 if the project has one, otherwise 0.
        core::PropSaved = false;
        core::ProjectSaved = true;
        core::PayloadSeriesMode = true;
        core::UsedTest = 7;
        records::SelectedProp = records::PropCount >= 1 ? 1 : 0;
    }
    std::vector<std::string>& lines_ = statusRecorder_.lines;
};

TEST_F(PropCommands, FindInTestsWithoutATestOfTheMotorOpensNoDialogAndChangesNoFlag)
{
    // All four tests have motor 2 while motor 1 is current, so the scan finds no prop even though
    // the tests name four of them.
    TestRecord deleted = Test(12, 2, 2);
    deleted.Del = true;
    WriteTests("Test/test.dat", {Test(10, 1, 2), deleted, Test(14, 3, 2), Test(15, 4, 2)});
    ProjectProps({1});
    FlagsBefore();
    dbcommands::PropFindInTests();
    // No script is queued, so a dialog that the command opened would be recorded here as
    // unanswered.
    EXPECT_TRUE(platform::UnansweredDialogs().empty());
    EXPECT_EQ(status_, (std::vector<std::string>{"Looking for props: 0...", " Props found: 0"}));
    EXPECT_TRUE(core::ProjectSaved);
    EXPECT_EQ(core::UsedTest, 7);
    EXPECT_EQ(records::SelectedProp, 1);
    // FlagsBefore had set this to false and the command sets it to true after its dialog, so false
    // shows that this path ended before the flags were set.
    EXPECT_FALSE(core::PropSaved);
    // Every live test, its key now its position.
    ASSERT_EQ(records::TestSampleCount, 3);
    ASSERT_EQ(records::TestSample.size(), 3u);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(records::TestSample[static_cast<std::size_t>(k - 1)].I, k);
    // Tests 10, 14 and 15 became 1, 2 and 3, since the deleted test 12 takes no position. Prop key
    // 4 in the last place shows that the other fields stay with their test.
    EXPECT_EQ(records::TestSample[2].PropKey, 4);
}

TEST_F(PropCommands, FindInTestsWithEveryPropInTheProjectShowsAnEmptyList)
{
    WriteTests("Test/test.dat", {Test(1, 1), Test(2, 2), Test(3, 1)});
    // The project holds the same two props in another order, so they must be recognised by key and
    // not by position.
    ProjectProps({2, 1});
    FlagsBefore();
    platform::DialogScript s;
    // The current motor has tests here, so the picker opens even with nothing to offer. That
    // differs from the case where no test fits the motor, which opens no dialog.
    s.Step([](platform::Dialog& d) { EXPECT_EQ(d.Int(1174, platform::DlgNumItems), 0); }).Click(1);
    auto run = platform::PushDialogScript(kAddFromTestsEn, s);
    dbcommands::PropFindInTests();
    EXPECT_TRUE(run->ran);
    EXPECT_EQ(dbcommands::FoundPropCount, 0);
    EXPECT_EQ(ProjectKeys(), (std::vector<int>{2, 1}));
    EXPECT_EQ(status_.back(), " Props found: 0");
    // Nothing was added, yet the project counts as changed: the flags follow from the dialog
    // having been shown, not from the number of props added.
    EXPECT_FALSE(core::ProjectSaved);
}

TEST_F(PropCommands, FindInTestsAddsTheChosenPropsWithTheirOwnKeys)
{
    // Prop 3 has four tests, but test 3 was made with motor 2. Only tests 4, 6 and 8 count, which
    // gives the 3 in the list of counts below.
    WriteTests("Test/test.dat", {Test(1, 1), Test(2, 2), Test(3, 3, 2), Test(4, 3), Test(5, 4), Test(6, 3),
                                 Test(7, 5), Test(8, 3)});
    ProjectProps({});
    FlagsBefore();
    // A line starts with the number of the prop's tests, then its name, so a wrong count would
    // also make the choice miss its line.
    auto run = platform::PushDialogScript(kAddFromTestsEn, Choose({"1x Prop 2", "1x Prop 5"}));
    dbcommands::PropFindInTests();
    EXPECT_TRUE(run->ran);
    EXPECT_EQ(dbcommands::FoundPropKeys, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(dbcommands::FoundPropTestCounts, (std::vector<std::int32_t>{1, 1, 3, 1, 1}));
    // The project gets the database keys 2 and 5, not the positions that the props had in the
    // picker.
    EXPECT_EQ(ProjectKeys(), (std::vector<int>{2, 5}));
    // A prop freshly taken from the database has no unsaved changes, so it must arrive without the
    // edited mark.
    EXPECT_FALSE(records::ProjectProps[0].Edited);
    EXPECT_TRUE(core::PropLoaded);
    EXPECT_TRUE(core::PropSaved);
    EXPECT_FALSE(core::ProjectSaved);
    EXPECT_FALSE(core::PayloadSeriesMode);
    EXPECT_EQ(core::UsedTest, 0);
    EXPECT_EQ(records::SelectedProp, 0);
    EXPECT_EQ(status_.back(), " Props found: 5");
}

// The project file counts its props in one signed byte: Find In Tests adds
// props in the order of the choice until the project holds 127, and says
// that the rest were left out.
TEST_F(PropCommands, FindInTestsStopsAtTheProjectsLimitOf127PropsWithAMessage)
{
    WriteTests("Test/test.dat", {Test(1, 1), Test(2, 2), Test(3, 3), Test(4, 4), Test(5, 5)});
    struct Case {
        int projectProps;
        std::vector<int> added;
        bool message;
    };
    // From 124 props there is room for three, so props 4 and 5 are left out with a message. From
    // 122 all five fit and reach 127 exactly, which is still allowed and gives no message. At 127
    // nothing is added.
    const Case cases[] = {
        {124, {1, 2, 3}, true},
        {122, {1, 2, 3, 4, 5}, false},
        {127, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.projectProps);
        std::vector<int> keys;
        // Keys from 1001 up cannot meet the database keys 1 to 5. A prop already in the project
        // would not be offered, and the choice below would then find fewer lines.
        for (int k = 1; k <= c.projectProps; ++k) keys.push_back(1000 + k);
        ProjectProps(keys);
        // The recorder goes on collecting over the cases, so the box of the first case would
        // otherwise be counted in the second.
        boxes_.clear();
        auto run = platform::PushDialogScript(
            kAddFromTestsEn, Choose({"1x Prop 1", "1x Prop 2", "1x Prop 3", "1x Prop 4", "1x Prop 5"}));
        dbcommands::PropFindInTests();
        EXPECT_TRUE(run->ran);
        // Added props go behind those already there, in the order of the list; the expected keys
        // are built the same way.
        for (int key : c.added) keys.push_back(key);
        EXPECT_EQ(ProjectKeys(), keys);
        // ProjectKeys looks only at PropCount entries, so the size is compared too, to catch a
        // prop appended without being counted.
        EXPECT_EQ(records::ProjectProps.size(), keys.size());
        if (c.message) {
            // An assertion, because the next line reads the first box and there must be one.
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].text, "A project can hold at most 127 props: the other chosen props were not added.");
        } else {
            EXPECT_TRUE(boxes_.empty());
        }
    }
}

TEST_F(PropCommands, FindInTestsCancelledAddsNothingButSetsTheFlags)
{
    WriteTests("Test/test.dat", {Test(1, 1), Test(2, 2)});
    ProjectProps({1});
    FlagsBefore();
    // The line is selected before button 2 is clicked, so the test shows that Cancel disregards a
    // selection that was really made.
    auto run = platform::PushDialogScript(kAddFromTestsEn, Choose({"1x Prop 2"}, 2));
    dbcommands::PropFindInTests();
    EXPECT_TRUE(run->ran);
    EXPECT_EQ(ProjectKeys(), (std::vector<int>{1}));
    EXPECT_TRUE(core::PropSaved);
    EXPECT_FALSE(core::ProjectSaved);
    EXPECT_FALSE(core::PayloadSeriesMode);
    EXPECT_EQ(core::UsedTest, 0);
    // FlagsBefore had selected prop 1, so the 0 comes from the command: Cancel also drops the
    // selection.
    EXPECT_EQ(records::SelectedProp, 0);
    // Props 1 and 2 both have a test, but prop 1 is already in the project and is not counted as
    // found.
    EXPECT_EQ(status_.back(), " Props found: 1");
}

TEST_F(PropCommands, FindInTestsListsAPropDatabaseCutSinceItsListingAgainAndReadsNoTest)
{
    // The keys 11 to 13 differ from the positions 1 to 3, so it can be seen afterwards whether the
    // scan has replaced them.
    WriteTests("Test/test.dat", {Test(11, 1), Test(12, 5), Test(13, 2)});
    // Another program cut prop 5's record from the file that PropList was
    // read from: the command lists the props again first, says so, and
    // reads no test with the list that no longer matches the file.
    std::filesystem::resize_file(Path("Props/AllProps.prb"), 4 * records::kPropRecordLength);
    ProjectProps({});
    FlagsBefore();
    // The log is on before the command and must still be on afterwards, also when the command ends
    // early.
    core::LogEnabled = true;
    dbcommands::PropFindInTests();
    EXPECT_TRUE(core::LogEnabled);
    EXPECT_TRUE(platform::UnansweredDialogs().empty());
    // A scan would have given the first test the key 1. The loop also holds when no test was
    // loaded at all.
    for (const TestRecord& t : records::TestSample) EXPECT_NE(t.I, 1) << "keys were replaced";
    // The line that announces the search is missing, so the command ended before the scan began.
    EXPECT_EQ(status_, (std::vector<std::string>{" Props found: 0"}));
    EXPECT_TRUE(AnyBoxWithText("was changed by another program while it was open: records 5 do not hold"));
    // The list now matches the cut file with its four whole records, so the next command can work
    // with it.
    EXPECT_EQ(records::PropList.Count(), 4);
    EXPECT_TRUE(core::ProjectSaved);
}

// Another program changes the prop file in place while the program keeps it
// open: a prop rewritten under its own key, two props swapped, the end of a
// prop zeroed by the disk.  The first Find In Tests lists the props again in
// the box that names the file, and shows no picker; given once more, it
// shows the picker.
TEST_F(PropCommands, FindInTestsAfterAnotherProgramChangedThePropFileListsThePropsAgainAtOnce)
{
    // Both tests use prop 2 with the current motor, so once the list is valid the picker has
    // exactly one line to show.
    WriteTests("Test/test.dat", {Test(1, 2), Test(2, 2)});
    const std::string file = Path("Props/AllProps.prb");
    std::vector<PropRecord> props;
    std::vector<std::uint8_t> theirs;
    for (int key = 1; key <= 5; ++key) {
        props.push_back(test_db::MakeProp(key, "Prop " + std::to_string(key)));
        // The other program's records keep the keys and names but are made with another value,
        // 0.4. They are well formed, so only a comparison with what was read before can tell them
        // apart. They are joined in key order into one block as long as the file's five records.
        const auto b = records::PackProp(test_db::MakeProp(key, "Prop " + std::to_string(key), 0.4f));
        theirs.insert(theirs.end(), b.begin(), b.end());
    }
    for (const testsupport::ChangeRow& row : testsupport::kChanges) {
        // Only changes that rewrite a record where it stands belong here; a file that was cut is
        // covered by the test before this one.
        if (!testsupport::ChangesARecordInPlace(row.change)) continue;
        SCOPED_TRACE(row.what);
        // Each row starts afresh: the backup, the note beside it and the holds kept in memory are
        // removed, then the props are written again. Otherwise what one row left behind could
        // change the outcome of the next.
        std::filesystem::remove(Path("Props/AllProps.bak"));
        std::filesystem::remove(records::HoldNotePath(Path("Props/AllProps.bak")));
        records::ResetBackupHolds();
        WriteProps(props);
        ProjectProps({});
        FlagsBefore();
        // The change has to come after WriteProps, so that the program has the old contents and
        // the file has the new ones.
        testsupport::MakeChange(row.change, file, {records::kPropRecordLength, theirs, {}});
        boxes_.clear();
        // The whole status list is compared below, so lines of the row before must not remain in
        // it.
        status_.clear();
        dbcommands::PropFindInTests();
        EXPECT_TRUE(platform::UnansweredDialogs().empty());
        ASSERT_EQ(boxes_.size(), 1u);
        const std::string& box = boxes_[0].text;
        testsupport::ExpectListedAgainBox(box, file);
        EXPECT_EQ(status_, (std::vector<std::string>{" Props found: 0"}));
        EXPECT_TRUE(core::ProjectSaved);

        // Given once more: the picker offers prop 2, which both tests use.
        platform::DialogScript picker;
        // One line is enough to show that the list works again. The dialog is then cancelled, so
        // the project stays empty.
        picker.Step([](platform::Dialog& d) { EXPECT_EQ(d.Int(1174, platform::DlgNumItems), 1); }).Click(2);
        auto run = platform::PushDialogScript(kAddFromTestsEn, picker);
        dbcommands::PropFindInTests();
        EXPECT_TRUE(run->ran);
        EXPECT_EQ(dbcommands::FoundPropKeys, std::vector<std::int32_t>{2});
        EXPECT_EQ(status_.back(), " Props found: 1");
    }
}

TEST_F(PropCommands, FindInTestsSkipsAChosenPropWhoseRecordCannotBeRead)
{
    // The scan reads prop 1 last, so the prop buffer holds it.
    WriteTests("Test/test.dat", {Test(1, 5), Test(2, 1)});
    ProjectProps({});
    platform::DialogScript s;
    // The file is cut inside the step, while the picker is open. The scan has then read every prop
    // without trouble, and only the reading of the chosen prop after OK meets the missing record.
    s.Step([this](platform::Dialog& d) {
         std::filesystem::resize_file(Path("Props/AllProps.prb"), 4 * records::kPropRecordLength);
         for (int k = 1; k <= d.Int(1174, platform::DlgNumItems); ++k)
             if (d.Text(1174, k) == "1x Prop 5") d.SetLogical(1174, true, k);
     }).Click(1);
    auto run = platform::PushDialogScript(kAddFromTestsEn, s);
    dbcommands::PropFindInTests();
    EXPECT_TRUE(run->ran);
    // Prop 5 cannot be read: prop 1, still in the buffer, must not stand in.
    EXPECT_EQ(ProjectKeys(), std::vector<int>{});
    // The project was empty and the only chosen prop was skipped, so it must not count as loaded.
    EXPECT_FALSE(core::PropLoaded);
    // The user is told which record failed: number 5, the one cut off.
    EXPECT_TRUE(AnyBoxWithText("REC=5"));
}

TEST_F(PropCommands, FindInTestsWritesOneHundredPercentAfterTheFirstLine)
{
    // The text is measured on the main window's canvas, so that window has to be open before the
    // command writes to it.
    platform::OpenChildWindow(core::MainUnit, "status");
    // The only test has motor 2, so the command ends without a dialog and leaves just its two
    // lines on the canvas.
    WriteTests("Test/test.dat", {Test(1, 1, 2)});
    dbcommands::PropFindInTests();
    // The bright columns of each text line of the main window.
    const platform::CanvasImage image = platform::CopyCanvas(core::MainUnit);
    ASSERT_GT(image.width, 0);
    // One text line as a range of rows and columns, both ends included. The starting values of
    // left and right lie outside the columns of the image, so the first row replaces them through
    // min and max.
    struct Band {
        int top = -1, bottom = -1, left = 1 << 20, right = -1;
    };
    std::vector<Band> bands;
    bool inBand = false;
    for (int y = 0; y < image.height; ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < image.width; ++x) {
            const platform::Rgb p = image.At(x, y);
            // A pixel counts as text when its three channels add up to at least 384, an average of
            // 128. White gives 765 and counts; 200, 100, 50 gives 350 and does not.
            if (platform::RgbRed(p) + platform::RgbGreen(p) + platform::RgbBlue(p) < 3 * 128) continue;
            if (left < 0) left = x;
            right = x;
        }
        // A row without a bright pixel closes the current band, so the next bright row starts a
        // new text line.
        if (left < 0) {
            inBand = false;
            continue;
        }
        // Only top and bottom are given; left and right keep their starting values and are
        // narrowed below.
        if (!inBand) bands.push_back(Band{y, y});
        inBand = true;
        Band& b = bands.back();
        b.bottom = y;
        b.left = std::min(b.left, left);
        b.right = std::max(b.right, right);
    }
    ASSERT_EQ(bands.size(), 2u);
    // Both end columns belong to the text, hence the added 1: columns 10 to 19 make a width of 10.
    const int first = bands[0].right - bands[0].left + 1;
    const int second = bands[1].right - bands[1].left + 1;
    // The bright columns need not fill the full extent of the text, so a few pixels of difference
    // are allowed.
    EXPECT_NEAR(first, platform::TextExtent("Looking for props: 0...100%"), 4);
    // The line must be longer than the text with only 100 behind it, so the percent sign is there
    // too, and the figure follows the text instead of being drawn over it.
    EXPECT_GT(first, platform::TextExtent("Looking for props: 0...") + platform::TextExtent("100"));
    // The status line starts with a blank, which leaves no bright pixels, so the text is measured
    // without it.
    EXPECT_NEAR(second, platform::TextExtent("Props found: 0"), 4);
}

TEST_F(PropCommands, SelectWithOnePropTakesItWithoutADialog)
{
    // The only prop has key 3 but stands first, so the expected selection of 1 is a position
    // counted from 1, not a key.
    ProjectProps({3});
    // These three values are what the dialog path clears. The path without a dialog must leave
    // them as they are.
    core::PayloadSeriesMode = true;
    core::SelectedTestIndex = 4;
    core::WorkingPointsDone = true;
    dbcommands::PropSelect();
    EXPECT_EQ(records::SelectedProp, 1);
    EXPECT_TRUE(platform::UnansweredDialogs().empty());
    EXPECT_TRUE(core::PayloadSeriesMode);
    EXPECT_EQ(core::SelectedTestIndex, 4);
    EXPECT_TRUE(core::WorkingPointsDone);
}

TEST_F(PropCommands, SelectWithoutAPropSaysSoInTheLanguageAndClearsTheRunFlags)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::Language = language;
        // The pass before cleared the selection and the run flags, so everything is set up again
        // for each language.
        ProjectProps({1, 2, 3});
        records::SelectedProp = 2;
        core::PayloadSeriesMode = true;
        core::SelectedTestIndex = 4;
        core::WorkingPointsDone = true;
        platform::DialogScript s;
        // Control 1486 ends the dialog with no prop selected, although prop 2 was selected before.
        s.Click(1486);
        // The picker has a number of its own in each language: 175 in language 2 and 112 in
        // language 1.
        auto run = platform::PushDialogScript(language == 2 ? 175 : 112, s);
        dbcommands::PropSelect();
        EXPECT_TRUE(run->ran);
        EXPECT_EQ(records::SelectedProp, 0);
        EXPECT_EQ(lines_.back(), language == 2 ? " No prop selected" : " Винт не выбран");
        EXPECT_FALSE(core::PayloadSeriesMode);
        EXPECT_EQ(core::SelectedTestIndex, 0);
        EXPECT_FALSE(core::WorkingPointsDone);
    }
}

TEST_F(PropCommands, SelectTakesTheChosenPropsNameAndClearsItsEditedMark)
{
    ProjectProps({1, 2, 3});
    // The mark is set beforehand on the prop that will be chosen, so finding it cleared shows the
    // work of the command.
    records::ProjectProps[2].Edited = true;
    platform::DialogScript s;
    s.Select(1485, 3).Click(1);
    auto run = platform::PushDialogScript(kSelectProjectPropEn, s);
    dbcommands::PropSelect();
    EXPECT_TRUE(run->ran);
    EXPECT_EQ(records::SelectedProp, 3);
    EXPECT_EQ(core::EditedPropName, "Prop 3");
    EXPECT_FALSE(records::ProjectProps[2].Edited);
}

TEST_F(PropCommands, SelectAsksAboutAnUnsavedEditedProjectPropFirst)
{
    ProjectProps({1, 2, 3});
    records::SelectedProp = 2;
    // Only the copy in the buffer is marked as edited, not the entry in the project, so the
    // question has to come from the buffer. Selection 2 is entry 1 of the vector, which counts
    // from 0.
    records::PropBuffer = records::ProjectProps[1];
    records::PropBuffer.Edited = true;
    core::WorkingPointsDone = true;

    // The answer is queued before the command, because the box opens and closes within the call.
    // With No, the command ends before the picker and before it clears any run flag.
    answers_.push_back(platform::MsgAnswer::No);
    dbcommands::PropSelect();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Prop data are not saved. Continue?");
    EXPECT_EQ(boxes_[0].caption, "Prop 2");
    EXPECT_EQ(boxes_[0].buttons, platform::MsgButtons::YesNo);
    // The second button is No, so confirming the box without a choice keeps the unsaved data.
    EXPECT_EQ(boxes_[0].defaultButton, 2);
    EXPECT_TRUE(platform::UnansweredDialogs().empty());
    EXPECT_TRUE(core::WorkingPointsDone);

    // After No the buffer is still marked as edited, so the question comes again. Yes now leads on
    // to the picker.
    answers_.push_back(platform::MsgAnswer::Yes);
    platform::DialogScript s;
    s.Select(1485, 1).Click(1);
    auto run = platform::PushDialogScript(kSelectProjectPropEn, s);
    dbcommands::PropSelect();
    EXPECT_TRUE(run->ran);
    EXPECT_EQ(records::SelectedProp, 1);
    EXPECT_FALSE(core::WorkingPointsDone);
}

// --- Protection.

class PropProtection : public PropCommands {
protected:
    // The project has three of the five database props, with prop 1 protected and prop 2 selected.
    // In the database all five are unprotected, so changes to the project and to the file can be
    // told apart. One test calls this again to start each of its cases anew.
    void SetUp() override
    {
        PropCommands::SetUp();
        ProjectProps({1, 2, 3});
        records::ProjectProps[0].Protected = true;   // the others unprotected
        records::SelectedProp = 2;
    }
    // The protection of every record of the prop database.
    std::vector<bool> DatabaseProtection()
    {
        // Unpacks the records from the bytes on disk, not from the lists in memory, so it shows
        // what was really written. An incomplete record at the end of the file is left out.
        std::vector<bool> flags;
        const auto bytes = FileBytes(Path("Props/AllProps.prb"));
        for (std::size_t at = 0; at + records::kPropRecordLength <= bytes.size(); at += records::kPropRecordLength) {
            records::PropBytes b;
            std::copy(bytes.begin() + static_cast<long>(at),
                      bytes.begin() + static_cast<long>(at + records::kPropRecordLength), b.begin());
            PropRecord p;
            records::UnpackProp(b, p);
            flags.push_back(p.Protected);
        }
        return flags;
    }
    std::shared_ptr<platform::DialogScriptRun> Run(const platform::DialogScript& s)
    {
        auto run = platform::PushDialogScript(dbcommands::kPropProtectionDialog, s);
        // Cleared before each run, so a true value afterwards can only come from this dialog.
        core::OkFlag = false;
        dbcommands::PropProtection();
        EXPECT_TRUE(run->ran);
        // Reports a step of the script that failed, which could otherwise pass for a command that
        // did nothing.
        EXPECT_TRUE(run->errors.empty()) << (run->errors.empty() ? "" : run->errors.front());
        return run;
    }
    static std::vector<bool> ProjectProtection()
    {
        std::vector<bool> flags;
        for (const PropRecord& p : records::ProjectProps) flags.push_back(p.Protected);
        return flags;
    }
};

TEST_F(PropProtection, TheDialogShowsTheSelectedPropInBothLanguages)
{
    for (int language : {2, 1}) {
        core::Language = language;
        platform::DialogScript s;
        // Control 1082 shows the prop's present protection and cannot be changed by the user. Of
        // the three modes, 1221 is set when the dialog opens.
        s.Step([](platform::Dialog& d) {
             EXPECT_EQ(d.Text(1273), "Prop 2");
             EXPECT_FALSE(d.Logical(1082));
             EXPECT_FALSE(d.Enabled(1082));
             EXPECT_TRUE(d.Logical(1221));
             EXPECT_FALSE(d.Logical(1189));
             EXPECT_FALSE(d.Logical(1190));
         }).Click(2);
        Run(s);
        EXPECT_FALSE(core::OkFlag);
        EXPECT_EQ(ProjectProtection(), (std::vector<bool>{true, false, false}));
    }
}

TEST_F(PropProtection, EachModeGivesTheSelectedPropsToggledValue)
{
    // The mode is the number of the control to click, and the selected prop counts from 1. The two
    // lists are the protection expected afterwards.
    struct Case {
        int mode;
        int selected;
        std::vector<bool> project;
        std::vector<bool> database;
    };
    const std::vector<bool> untouched(5, false);
    // The new value is the opposite of the selected prop's present one. Mode 1221 gives it to that
    // prop alone, 1189 to all props of the project, and 1190 to the database as well. With 1189 on
    // prop 1, which is protected, all three project props end up unprotected.
    const Case cases[] = {
        {1221, 2, {true, true, false}, untouched},
        {1221, 1, {false, false, false}, untouched},
        {1189, 2, {true, true, true}, untouched},
        {1189, 1, {false, false, false}, untouched},
        {1190, 2, {true, true, true}, std::vector<bool>(5, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " on prop " + std::to_string(c.selected));
        // The case before changed the project and perhaps the file, so both are built again.
        SetUp();
        records::SelectedProp = c.selected;
        // Only mode 1190 asks a question. The other modes take no answer, as the count of boxes
        // below confirms.
        answers_.push_back(platform::MsgAnswer::Ok);
        platform::DialogScript s;
        s.Click(c.mode).Click(1);
        Run(s);
        EXPECT_TRUE(core::OkFlag);
        EXPECT_EQ(ProjectProtection(), c.project);
        EXPECT_EQ(DatabaseProtection(), c.database);
        EXPECT_EQ(boxes_.size(), c.mode == 1190 ? 1u : 0u);
    }
}

TEST_F(PropProtection, TheWholeDatabaseIsAskedForAndCancelReturnsToTheDialog)
{
    answers_.push_back(platform::MsgAnswer::Cancel);
    platform::DialogScript s;
    // The step after OK shows that a refused question leaves the dialog open. Button 2 then closes
    // it without any change.
    s.Click(1190).Click(1).Step([](platform::Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
    Run(s);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Подтвердите, что вы намерены установить защиту на все винты в БД");
    EXPECT_EQ(boxes_[0].caption, "Предупреждение");
    EXPECT_EQ(boxes_[0].buttons, platform::MsgButtons::OkCancel);
    EXPECT_EQ(boxes_[0].defaultButton, 2);
    EXPECT_EQ(DatabaseProtection(), std::vector<bool>(5, false));
    EXPECT_EQ(ProjectProtection(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(core::OkFlag);

    // A protected selected prop: the question is about unprotecting.
    records::SelectedProp = 1;
    answers_.push_back(platform::MsgAnswer::Ok);
    platform::DialogScript unprotect;
    unprotect.Click(1190).Click(1);
    Run(unprotect);
    // The question of the first run is still in the list, so the newest box is the one to read.
    EXPECT_EQ(boxes_.back().text, "Подтвердите, что вы намерены снять защиту со всех винтов в БД");
    EXPECT_EQ(ProjectProtection(), (std::vector<bool>{false, false, false}));
}

// Record 5 cut from the file that PropList was read from, by another
// program: no record is written (none over a record that cannot be read),
// and one box says what happened after the question.
TEST_F(PropProtection, AFileCutUnderneathIsNotWritten)
{
    std::filesystem::resize_file(Path("Props/AllProps.prb"), 4 * records::kPropRecordLength);
    // Taken after the cut, so equality below means that the command neither altered the four
    // remaining records nor made the file longer again.
    const auto before = FileBytes(Path("Props/AllProps.prb"));
    answers_.push_back(platform::MsgAnswer::Ok);
    platform::DialogScript s;
    s.Click(1190).Click(1);
    Run(s);
    EXPECT_EQ(FileBytes(Path("Props/AllProps.prb")), before);
    // The first box is the question, the second the report of the cut.
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_NE(boxes_[1].text.find("was cut short by another program"), std::string::npos) << boxes_[1].text;
    // The command must notice the shorter file as a whole, before it tries to read the missing
    // record on its own.
    EXPECT_FALSE(AnyBoxWithText("REC=5"));
}

// A prop whose record cannot be read is not written (the buffer holds the
// prop read before it); every other one is.
TEST_F(PropProtection, AnUnreadableRecordIsLeftAsItIs)
{
    // Prop 3's entry points past the end of the file.
    records::PropList.RecordNumbers[2] = 9;
    // The file itself still has its five records; only the list in memory is wrong, so the command
    // starts writing and fails at this one entry.
    const auto before = FileBytes(Path("Props/AllProps.prb"));
    answers_.push_back(platform::MsgAnswer::Ok);
    platform::DialogScript s;
    s.Click(1190).Click(1);
    Run(s);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_NE(boxes_[1].text.find("REC=9"), std::string::npos) << boxes_[1].text;
    // Props 4 and 5 come after the failure and are still protected, so one bad entry does not stop
    // the rest.
    EXPECT_EQ(DatabaseProtection(), (std::vector<bool>{true, true, false, true, true}));
    const auto after = FileBytes(Path("Props/AllProps.prb"));
    // Cuts out the bytes of record 3, which start two record lengths into the file. Comparing all
    // of them shows that no other prop's data landed there, which the protection flag alone could
    // not show.
    const auto third = [](const std::vector<std::uint8_t>& bytes) {
        const auto from = bytes.begin() + 2 * records::kPropRecordLength;
        return std::vector<std::uint8_t>(from, from + records::kPropRecordLength);
    };
    EXPECT_EQ(third(after), third(before));
}

// A disk that fills at the first record write: no record is changed; after
// the question, a box for each record the failed write may have damaged,
// then one that lists every record that was not written.
TEST_F(PropProtection, RecordsThatCouldNotBeWrittenAreListed)
{
    const auto before = FileBytes(Path("Props/AllProps.prb"));
    answers_.push_back(platform::MsgAnswer::Ok);
    platform::WriteFault fault;
    // The first write fails and the disk stays full, so the writes for the other records fail as
    // well.
    fault.failingWrite = 1;
    fault.diskStaysFull = true;
    platform::InjectWriteFault(fault);
    platform::DialogScript s;
    s.Click(1190).Click(1);
    Run(s);
    // The fault is global, so it has to be removed before later file work.
    platform::ClearWriteFault();
    EXPECT_EQ(FileBytes(Path("Props/AllProps.prb")), before);
    // Seven boxes: the question, one for each of the five records, and the final list.
    ASSERT_EQ(boxes_.size(), 7u);
    for (int n = 1; n <= 5; ++n) {
        const std::string& text = boxes_[static_cast<std::size_t>(n)].text;
        // Searching backwards from position 0 can only match at the start, so this tests how the
        // text begins.
        EXPECT_EQ(text.rfind("Record " + std::to_string(n) + " of the file", 0), 0u) << text;
    }
    EXPECT_EQ(boxes_.back().text, "Prop database records not written: 1, 2, 3, 4, 5");
}

}  // namespace
