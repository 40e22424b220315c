// Which sea-trial tests pass the data selection, the samples of the prop
// correction and of the payload series, and the hand choice of tests, on a
// small test.dat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/state.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_fixture.h"
#include "seatrials/state.h"
#include "seatrials/test_sample.h"
#include "solvers/state.h"

namespace {

using records::DataSelection;
using records::TestRecord;
using testsupport::MakeHull;
using testsupport::MakeMotor;
using testsupport::MakeProp;
using testsupport::MakeTest;

// Reduces the sample to its record keys in sample order, so one vector comparison checks both
// which tests were kept and how they are ordered.
std::vector<std::int32_t> SampleKeys()
{
    std::vector<std::int32_t> keys;
    for (const TestRecord& t : records::TestSample)
        keys.push_back(t.I);
    return keys;
}

// Gives each test the same starting point: three props, two hulls and two motors on disk, hull 1,
// motor 1 and prop 1 as the project's choice, and selection switches that let a test through on
// prop structure alone. The settings and the sample are globals, so a test changes them directly
// and then calls the selection, which takes no arguments.
class SampleSelection : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        // This override hides the base fixture's own SetUp, which gtest would otherwise run, so it
        // has to be called here by hand.
        TestDbFixture::SetUp();
        // Boxes and status lines are compared with literal text further down, so the language is
        // fixed before any of them is made.
        core::SetLanguage(2);
        // Prop 1 and prop 3 differ in their series only.
        records::PropRecord p1 = MakeProp(1, "Prop 1");
        p1.Series = 5;
        records::PropRecord p3 = MakeProp(3, "Prop 3");
        p3.Series = 6;
        WriteProps({p1, MakeProp(2, "Prop 2", 0.3f, 0.35f), p3});
        WriteHulls({MakeHull(1, "Hull 1"), MakeHull(2, "Hull 2")});
        WriteMotors({MakeMotor(1, "Motor 1"), MakeMotor(2, "Motor 2")});
        records::CurrentHull = MakeHull(1, "Hull 1");
        records::CurrentMotor = MakeMotor(1, "Motor 1");
        records::ProjectProps = {p1};
        records::PropCount = 1;
        // Zero here means that no prop is selected; one test below relies on that.
        records::SelectedProp = 1;
        // The correction's switches: features only, any test, hull, motor.
        DataSelection.SizeAndStructure = false;
        DataSelection.StructureOnly = true;
        DataSelection.SizeFuzziness = 0;
    }
    // Writes the records and opens them as the current test database. It can be called again
    // within one test to replace the records, as the group minimum cases do.
    void OpenTests(const std::vector<TestRecord>& tests)
    {
        WriteTests("Test/test.dat", tests);
        UseTestDb();
        records::OpenTestBase();
        // A failed ASSERT returns from this helper only, not from the calling test, which would
        // carry on with a database that did not open.
        ASSERT_TRUE(core::OkFlag);
        // The opening leaves its backup's path here; the boxes name it.
        records::FileNameBuffer = "/tmp/test.bak   ";
    }
    // Works on a copy, so the caller's record stays as it was. Records straight from MakeTest are
    // not marked good, and the prop selection drops those.
    static TestRecord Good(TestRecord t)
    {
        t.Good = true;
        return t;
    }
    // Counts boxes, not occurrences: a box adds one however often the text appears in it. The
    // match is on a part of the text, so callers may leave off its end.
    int BoxesWithText(const std::string& text) const
    {
        int n = 0;
        for (const auto& b : boxes_)
            n += b.text.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

// --- TestFailsSelection on the test in the buffer.

TEST_F(SampleSelection, TheFirstTrueSwitchOfAGroupDecides)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing; a
        // capture would stop them converting.
        void (*setup)(records::DataSelectionSettings&, TestRecord&);
        bool rejected;
    };
    // Each row starts from the fixture's switches and turns on only what it names. Where two
    // switches of one group are on, the row shows which is read first: with SpeedAndRpm and
    // RpmOnly both set, a test with KMH 0 is rejected, though RpmOnly alone would accept it.
    const Case cases[] = {
        {"any test, any hull, any motor", [](auto&, TestRecord&) {}, false},
        {"speed-and-rpm wins over any: rpm-only test",
         [](auto& s, TestRecord& t) { s.SpeedAndRpm = true; t.KMH = 0; }, true},
        {"speed-and-rpm before rpm-only: rpm-only test",
         [](auto& s, TestRecord& t) { s.SpeedAndRpm = true; s.RpmOnly = true; t.KMH = 0; }, true},
        {"rpm-only: rpm-only test",
         [](auto& s, TestRecord& t) { s.AnyTest = false; s.RpmOnly = true; t.KMH = 0; }, false},
        {"positive slip: negative slip", [](auto& s, TestRecord& t) { s.PositiveSlipOnly = true; t.Slip = -0.1f; }, true},
        {"positive slip: positive slip", [](auto& s, TestRecord& t) { s.PositiveSlipOnly = true; t.Slip = 0.1f; }, false},
        {"speed only: test with rpm", [](auto& s, TestRecord&) { s.SpeedOnly = true; }, true},
        {"selected only adds no condition", [](auto& s, TestRecord& t) { s.SelectedOnly = true; t.KMH = 0; }, false},
        {"current hull before rigid: rigid test of another hull",
         [](auto& s, TestRecord& t) { s.CurrentHullOnly = true; s.RigidOnly = true; t.HullKey = 2; t.RigidBottom = true; }, true},
        {"rigid only: inflatable", [](auto& s, TestRecord& t) { s.RigidOnly = true; t.RigidBottom = false; }, true},
        {"inflatable only: inflatable", [](auto& s, TestRecord& t) { s.InflatableOnly = true; t.RigidBottom = false; }, false},
        {"current motor: another motor", [](auto& s, TestRecord& t) { s.CurrentMotorOnly = true; t.MotKey = 2; }, true},
        {"project props before sizes: a project prop of another size",
         [](auto& s, TestRecord& t) { s.ProjectPropsOnly = true; s.SizeAndStructure = true; s.SizeFuzziness = 3; t.D = 0.4f; }, false},
        {"project props: a prop not in the project", [](auto& s, TestRecord& t) { s.ProjectPropsOnly = true; t.PropKey = 2; }, true},
        {"structure only at level 3 compares no size",
         [](auto& s, TestRecord& t) { s.SizeFuzziness = 3; t.D = 0.4f; t.H = 0.5f; }, false},
        {"size and structure at level 3 compares the diameter",
         [](auto& s, TestRecord& t) { s.StructureOnly = false; s.SizeAndStructure = true; s.SizeFuzziness = 3; t.D = 0.4f; }, true},
        {"structure only: other blades", [](auto&, TestRecord& t) { t.B = 4; }, true},
        {"any prop: other blades", [](auto& s, TestRecord& t) { s.StructureOnly = false; s.AnyProp = true; t.B = 4; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setup writes to the global settings, so they are put back after each row; otherwise
        // a switch from one row would decide the next. The check between is an EXPECT, so a
        // failure still reaches the restore.
        records::DataSelectionSettings saved = DataSelection;
        TestRecord t = MakeTest(1, 1);
        // Set before the row's setup runs, so that rows about inflatables can turn it off again.
        t.RigidBottom = true;
        c.setup(DataSelection, t);
        // TestFailsSelection reads its test from this buffer and its switches from DataSelection.
        records::TestBuffer = t;
        EXPECT_EQ(seatrials::TestFailsSelection(), c.rejected);
        DataSelection = saved;
    }
}

TEST_F(SampleSelection, WithoutASelectedPropNoTestAgreesWithIt)
{
    records::SelectedProp = 0;
    records::TestBuffer = MakeTest(1, 1);
    EXPECT_TRUE(seatrials::TestFailsSelection());
}

// --- SelectTestsForProp.

TEST_F(SampleSelection, TheSampleHoldsTheGoodLiveMatchingTestsInRecordOrder)
{
    // Each rejected record has one reason of its own: this one is deleted, test 3 is not good, and
    // test 5 has four blades.
    TestRecord deleted = Good(MakeTest(2, 1));
    deleted.Del = true;
    TestRecord otherBlades = Good(MakeTest(5, 1));
    otherBlades.B = 4;
    // Test 1 was run with prop 3, which differs from the selected prop only in series. SameSeries
    // is not switched on here, so the test stays in.
    OpenTests({Good(MakeTest(4, 1)), deleted, MakeTest(3, 1) /* not good */, otherBlades, Good(MakeTest(1, 3)),
               Good(MakeTest(6, 1))});

    seatrials::SelectTestsForProp();

    EXPECT_TRUE(core::OkFlag);
    // The order is that of the records in the file, not of the keys: 4 comes before 1.
    EXPECT_EQ(SampleKeys(), (std::vector<std::int32_t>{4, 1, 6}));
    EXPECT_EQ(records::TestSampleCount, 3);
    // Hulls, motors and props run parallel to the sample, one entry for each kept test, even when
    // two tests share the same hull.
    EXPECT_EQ(records::SampleHulls.size(), 3u);
    EXPECT_EQ(records::SampleMotors.size(), 3u);
    ASSERT_EQ(records::SampleProps.size(), 3u);
    // Index 1 belongs to test 1, the second one kept, whose prop is number 3.
    EXPECT_EQ(records::SampleProps[1].Key, 3);
    ASSERT_EQ(status_.size(), 2u);
    EXPECT_EQ(status_[0], " Prop loaded:  Prop 1...Prop 1");
    EXPECT_EQ(status_[1], " -   3 props");
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(SampleSelection, TheGroupMinimumDecidesTheQuestionAndYesDropsTheSeriesForGood)
{
    // Two tests of series 5 (the reference's), one of series 6.
    DataSelection.SameSeries = true;
    struct Case {
        int minimum;
        std::vector<platform::MsgAnswer> answers;
        int questions;
        bool ok;
        std::vector<std::int32_t> keys;
        bool sameSeriesAfter;
    };
    // With the series required, tests 1 and 2 remain. A minimum of 2 is met, so nothing is asked;
    // a minimum of 3 is not, so the question comes up. Yes brings in test 3 and clears SameSeries,
    // while No leaves an empty sample and the switch as it was.
    const Case cases[] = {
        {2, {}, 0, true, {1, 2}, true},
        {3, {platform::MsgAnswer::Yes}, 1, true, {1, 2, 3}, false},
        {3, {platform::MsgAnswer::No}, 1, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        SCOPED_TRACE(c.answers.size());
        // The Yes case clears this switch in the global settings, so each case has to set it
        // again.
        DataSelection.SameSeries = true;
        boxes_.clear();
        answers_.assign(c.answers.begin(), c.answers.end());
        records::MinSampleForGroups = c.minimum;
        // Turned on beforehand so that the refused case can show the selection turning it off.
        core::PayloadSeriesMode = true;
        OpenTests({Good(MakeTest(1, 1)), Good(MakeTest(2, 1)), Good(MakeTest(3, 3))});

        seatrials::SelectTestsForProp();

        EXPECT_EQ(BoxesWithText("Слишком мала выборка."), c.questions);
        EXPECT_EQ(core::OkFlag.load(), c.ok);
        EXPECT_EQ(SampleKeys(), c.keys);
        EXPECT_EQ(records::TestSampleCount, static_cast<int>(c.keys.size()));
        EXPECT_EQ(DataSelection.SameSeries, c.sameSeriesAfter);
        if (!c.ok) {
            EXPECT_EQ(BoxesWithText("No test records for this hull/motor/prop "), 1);
            // The refusal comes after the question, so its box is the last one.
            EXPECT_EQ(boxes_.back().caption, "/tmp/test.bak ");
            EXPECT_FALSE(core::PayloadSeriesMode);
        }
    }
}

TEST_F(SampleSelection, EveryTestReadStartsCleanWithItsOwnSlip)
{
    // The first test has a positive slip; the second has no measured speed,
    // so no slip of its own: it must not pass on the first one's.
    DataSelection.PositiveSlipOnly = true;
    TestRecord rpmOnly = Good(MakeTest(2, 1));
    rpmOnly.KMH = 0;
    OpenTests({Good(MakeTest(1, 1)), rpmOnly, Good(MakeTest(3, 1))});
    // Leftovers are planted after the database is open, straight into the buffer the records are
    // read into. None of them may show up in the sample.
    records::TestBuffer.CalcFailed = true;
    records::TestBuffer.CalcError = true;
    records::TestBuffer.SpeedDeviation = 3;

    seatrials::SelectTestsForProp();

    ASSERT_EQ(SampleKeys(), (std::vector<std::int32_t>{1, 3}));
    for (const TestRecord& t : records::TestSample) {
        EXPECT_FALSE(t.CalcFailed);
        EXPECT_FALSE(t.CalcError);
        // 10000 is the value both deviations have after a fresh read; the 3 planted above would
        // stand out.
        EXPECT_EQ(t.SpeedDeviation, 10000);
        EXPECT_EQ(t.RpmDeviation, 10000);
        // Pitch 0.3 m at 5000 rpm through 0.5 gearing: 50 m/s; 40 km/h.
        EXPECT_NEAR(t.Slip, 1.0 - (40 / 3.6) / 50.0, 1e-5);
    }
}

TEST_F(SampleSelection, ATestWhoseMotorIsNotInTheDatabaseLeavesTheSampleWithAStatusLine)
{
    // The fourth argument is the motor key. The fixture writes motors 1 and 2 only, so 9 finds no
    // record.
    OpenTests({Good(MakeTest(1, 1)), Good(MakeTest(2, 1, 1, 9)), Good(MakeTest(3, 1))});

    seatrials::SelectTestsForProp();

    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(SampleKeys(), (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(records::SampleMotors.size(), 2u);
    EXPECT_TRUE(AnyStatus(" Test 2 left out: its hull, motor or prop is not in the database"));
}

// The histograms' selection leaves out the tests the correction's leaves out
// (a record missing, or holding a value no field can), with the same status
// lines, but keeps no hull, motor and prop for each test: the arrays of an
// earlier sample go, and none are made.
TEST_F(SampleSelection, TheHistogramsSampleLeavesOutWhatTheCorrectionsDoesAndKeepsNoRecordsPerTest)
{
    WriteHullAndMotorOutOfRange();
    // Tests 1 and 6 use hull 2, tests 4 and 6 use motor 2, and test 3 names motor 9, which does
    // not exist. Only tests 2 and 5 are left.
    OpenTests({Good(MakeTest(1, 1, 2, 1)), Good(MakeTest(2, 1)), Good(MakeTest(3, 1, 1, 9)),
               Good(MakeTest(4, 1, 1, 2)), Good(MakeTest(5, 1)), Good(MakeTest(6, 1, 2, 2))});
    // A bad hull or motor is reported once, however many tests use it: hull 2 drops two tests but
    // gives one line. The missing record's line comes before both.
    const std::vector<std::string> leftOut{
        " Test 3 left out: its hull, motor or prop is not in the database",
        " Hull \"Hull 2\": the value of \"Bottom breadth amidships, m\" lies outside 0 .. 5151.50. Its tests are "
        "left out.",
        " Motor \"Motor 2\": the value of \"Motor weight, kG\" lies outside 0 .. 999999.9. Its tests are left out."};
    const struct {
        const char* selection;
        void (*select)();
        std::size_t recordsPerTest;
    } rows[] = {{"the correction's", seatrials::SelectTestsForProp, 2},
                {"the histograms'", seatrials::SelectTestsForHistograms, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.selection);
        // Seven stale entries match neither expected size, 2 or 0, so arrays left over from an
        // earlier sample would be noticed.
        records::SampleHulls.assign(7, MakeHull(1, "Hull 1"));
        records::SampleMotors.assign(7, MakeMotor(1, "Motor 1"));
        records::SampleProps.assign(7, MakeProp(1, "Prop 1"));
        status_.clear();

        row.select();

        EXPECT_TRUE(core::OkFlag);
        EXPECT_EQ(SampleKeys(), (std::vector<std::int32_t>{2, 5}));
        EXPECT_EQ(records::TestSampleCount, 2);
        EXPECT_EQ(records::SampleHulls.size(), row.recordsPerTest);
        EXPECT_EQ(records::SampleMotors.size(), row.recordsPerTest);
        EXPECT_EQ(records::SampleProps.size(), row.recordsPerTest);
        // A capacity of zero shows that the storage itself was given up; clearing the vector would
        // bring only its size to zero.
        if (row.recordsPerTest == 0)
            EXPECT_EQ(records::SampleMotors.capacity(), 0u);
        // The first two lines are the prop loading messages, which the comparison below skips. The
        // size has to be asserted first, or begin() + 2 could run past the end.
        ASSERT_EQ(status_.size(), 2u + leftOut.size());
        EXPECT_EQ(std::vector<std::string>(status_.begin() + 2, status_.end()), leftOut);
        EXPECT_TRUE(boxes_.empty());
    }
}

TEST_F(SampleSelection, AnEmptyOrUnreadableDatabaseOrAnUpgradeGivesNoSample)
{
    OpenTests({});
    seatrials::SelectTestsForProp();
    EXPECT_FALSE(core::OkFlag);
    EXPECT_EQ(BoxesWithText("No test records for this hull/motor/prop"), 1);

    boxes_.clear();
    // This test would pass the selection, so the empty sample can only come from the upgrade flag.
    OpenTests({Good(MakeTest(1, 1))});
    core::UpgradeNeeded = true;
    core::PayloadSeriesMode = true;
    seatrials::SelectTestsForProp();
    EXPECT_FALSE(core::OkFlag);
    EXPECT_FALSE(core::PayloadSeriesMode);
    EXPECT_EQ(records::TestSampleCount, 0);
    EXPECT_EQ(BoxesWithText("You must first upgrade the database"), 1);
}

TEST_F(SampleSelection, AHandChoiceCancelledAtOnceCountsAsNoTestRecords)
{
    // Sends the tests that pass the other switches on to the picker. Both records here would pass,
    // so the failure comes from the cancelled choice and not from the filter.
    DataSelection.SelectedOnly = true;
    OpenTests({Good(MakeTest(1, 1)), Good(MakeTest(2, 1))});

    seatrials::SelectTestsForProp();  // the picker is cancelled

    EXPECT_FALSE(core::OkFlag);
    EXPECT_EQ(records::TestSampleCount, 0);
    EXPECT_EQ(BoxesWithText("No test records for this hull/motor/prop"), 1);
}

// --- The hand choice.

TEST_F(SampleSelection, ChosenLinesMapThroughTheShownListAndARepeatDropsTheRestOfItsTurn)
{
    // The picker shows tests 30, 20, 10 (filtered, reordered against the
    // sample); each turn chooses lines of that list.
    records::TestSample = {MakeTest(10, 1), MakeTest(20, 1), MakeTest(30, 1)};
    seatrials::ShownTests = {2, 1, 0};
    // Turn 1 takes 30 and 10. Turn 2 takes 20 and stops at 30. Turn 3 meets only 20, which is
    // already chosen, and adds nothing.
    const std::vector<std::vector<std::int32_t>> turns = {{1, 3}, {2, 1}, {2}};
    std::size_t turn = 0;
    // Plays the picker's part: an accepted turn fills the chosen lines and their count and sets
    // OkFlag, and a cleared OkFlag ends the choice. Without that last step the loop in
    // ManualTestChoice would have no end.
    const auto dialog = [&] {
        if (turn == turns.size()) {
            core::OkFlag = false;
            return;
        }
        seatrials::ChosenTests = turns[turn++];
        seatrials::ChosenTestCount = static_cast<int>(seatrials::ChosenTests.size());
        core::OkFlag = true;
    };

    const std::vector<TestRecord> chosen = seatrials::ManualTestChoice(dialog);

    // Turn 2 keeps 20, then meets 30 again: the rest is dropped, no lines.
    std::vector<std::int32_t> keys;
    for (const TestRecord& t : chosen)
        keys.push_back(t.I);
    EXPECT_EQ(keys, (std::vector<std::int32_t>{30, 10, 20}));
    // The last dialog call cleared the flag, so ManualTestChoice must have set it again for the
    // tests already chosen.
    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(seatrials::ChosenTestCount, 0);
    // Test 20 is kept but has no line, because its turn was cut short by a repeat.
    EXPECT_EQ(status_, (std::vector<std::string>{"Test selected: 30", "Test selected: 10"}));
}

// The hand choice keeps what a search of every chosen test for each new
// line keeps: repeated keys in one turn and across turns, repeated lines,
// lines outside the list, keys with gaps.
TEST_F(SampleSelection, TheHandChoiceKeepsWhatASearchOfEveryChosenTestKeeps)
{
    struct Case {
        const char* name;
        std::vector<int> shownKeys;
        std::vector<std::vector<std::int32_t>> turns;
    };
    const std::vector<Case> cases = {
        {"repeated keys in the list", {5, 9, 5, 2}, {{1, 2, 3, 4}, {4}}},
        {"a repeated line", {1, 2, 3}, {{2, 2, 3}, {1}}},
        {"repeats across turns", {4, 8, 15, 16}, {{1, 2}, {3, 1, 4}, {4}, {3}}},
        {"lines outside the list", {100000, 3, 77}, {{0, 3, 9, -1, 1}, {2}}},
        {"nothing chosen", {1, 2}, {{}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records::TestSample.clear();
        seatrials::ShownTests.clear();
        for (int key : c.shownKeys) {
            // The size before the push is the index of the record about to be added, so here the
            // list shows the sample in its own order.
            seatrials::ShownTests.push_back(static_cast<int>(records::TestSample.size()));
            records::TestSample.push_back(MakeTest(key, 1));
        }
        std::size_t turn = 0;
        const auto dialog = [&] {
            if (turn == c.turns.size()) {
                core::OkFlag = false;
                return;
            }
            seatrials::ChosenTests = c.turns[turn++];
            seatrials::ChosenTestCount = static_cast<int>(seatrials::ChosenTests.size());
            core::OkFlag = true;
        };
        status_.clear();
        const std::vector<TestRecord> chosen = seatrials::ManualTestChoice(dialog);

        // The expected result is worked out by a plain search through all keys chosen so far,
        // which is slow but easy to check against.
        std::vector<std::int32_t> expectedKeys;
        std::vector<std::string> expectedLines;
        for (const auto& lines : c.turns) {
            std::vector<std::int32_t> taken;
            bool repeat = false;
            for (std::int32_t line : lines) {
                if (line < 1 || line > static_cast<int>(c.shownKeys.size())) continue;
                const std::int32_t key = c.shownKeys[static_cast<std::size_t>(line - 1)];
                repeat = std::find(expectedKeys.begin(), expectedKeys.end(), key) != expectedKeys.end();
                if (repeat) break;
                expectedKeys.push_back(key);
                taken.push_back(key);
            }
            // Keys taken before the repeat stay in expectedKeys; only their status lines are lost.
            if (repeat) continue;
            for (std::int32_t key : taken) expectedLines.push_back("Test selected: " + std::to_string(key));
        }
        std::vector<std::int32_t> keys;
        for (const TestRecord& t : chosen) keys.push_back(t.I);
        EXPECT_EQ(keys, expectedKeys);
        EXPECT_EQ(status_, expectedLines);
    }
}

// --- SelectTestSample.

TEST_F(SampleSelection, ThePayloadSampleTakesTheProjectsExactTestsByRecordNumber)
{
    // Matched against the Zp of each test, which is why the record with Zp 2 drops out.
    solvers::CalcOptions.DriveCount = 1;
    TestRecord deleted = MakeTest(2, 1);
    deleted.Del = true;
    TestRecord twoDrives = MakeTest(3, 1);
    twoDrives.Zp = 2;
    TestRecord noRpm = MakeTest(4, 1);
    noRpm.RPM = 0;
    // The dropped records differ in one respect each: deleted, two drives, no rpm, hull 2, motor
    // 2, prop 3. Prop 3 has the same structure as prop 1 and would pass the correction's
    // selection, but here the prop itself must match.
    OpenTests({MakeTest(9, 1) /* Good false is not looked at */, deleted, twoDrives, noRpm, MakeTest(5, 1, 2),
               MakeTest(6, 1, 1, 2), MakeTest(7, 3), MakeTest(8, 1)});

    seatrials::SelectTestSample();

    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(core::PayloadSeriesMode);
    // The key is replaced by the position in the file: the test with key 9 is the first record and
    // becomes 1. Key 8 happens to be the eighth record, so it looks unchanged.
    EXPECT_EQ(SampleKeys(), (std::vector<std::int32_t>{1, 8}));  // record numbers
    EXPECT_EQ(records::TestSample[1].PL, MakeTest(8, 1).PL);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(SampleSelection, NoPayloadSampleGivesItsBoxAndEndsTheSeries)
{
    // A test without speed is no use to the payload sample, and as the only record it leaves the
    // sample empty.
    TestRecord noSpeed = MakeTest(1, 1);
    noSpeed.KMH = 0;
    OpenTests({noSpeed});
    core::PayloadSeriesMode = true;

    seatrials::SelectTestSample();

    EXPECT_FALSE(core::OkFlag);
    EXPECT_FALSE(core::PayloadSeriesMode);
    EXPECT_EQ(records::TestSampleCount, 0);
    // Exactly one box is expected, and asserting the count keeps the two index reads below within
    // range.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "No enough test records for this hull/motor/prop ");
    EXPECT_EQ(boxes_[0].caption, "/tmp/test.bak ");
}

}  // namespace
