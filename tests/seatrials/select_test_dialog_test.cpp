// The test picker: the list filter (dates, power, tester), the index search,
// the two forms and their results, and an allocation refused while the list
// is filtered.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/dialog_script.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_commands.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"

#include "records/testdb_fixture.h"
#include "support/refused_allocation.h"

namespace {

using records::MotorRecord;
using records::TestRecord;
using testsupport::MakeHull;
using testsupport::MakeMotor;
using testsupport::MakeProp;
using testsupport::MakeTest;

// Drives the picker through global state: a test fills the sample and the stored filter, then
// either calls the filter directly or queues a script of control actions and opens the dialog,
// which plays it. Results are read back from the shown list, the filter, the selected line or
// chosen lines, and the message boxes the base fixture collects. The script has to be pushed
// before the dialog is opened, since the call returns only after the dialog has ended. The
// database holds two motors, one prop and one hull, so a test can name a missing motor simply by
// using another key.
class PickerTest : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        // The filter is global and outlives a test, so it goes back to its defaults here and again
        // in TearDown. A motor choice left behind would silently shorten the list of the next
        // test.
        records::TestListFilter = records::TestListFilterSettings{};
        // Language 2 makes the dialog take the En templates, under which the scripts are pushed.
        // The one test that switches to 1 relies on this line to restore it for the next.
        core::Language = 2;
        // Motor 1: 100 hp through transmission 1 (0.98); motor 2: 150 hp.
        MotorRecord m1 = MakeMotor(1, "Motor 1");
        m1.MaxPower = 100;
        MotorRecord m2 = MakeMotor(2, "Motor 2");
        m2.MaxPower = 150;
        WriteMotors({m1, m2});
        WriteProps({MakeProp(1, "Prop 1")});
        WriteHulls({MakeHull(1, "Hull 1")});
    }
    void TearDown() override
    {
        records::TestListFilter = records::TestListFilterSettings{};
        TestDbFixture::TearDown();
    }

    // Sets the vector and its separate count together; the two are independent globals and must
    // agree. An empty vector gives a count of 0, which is a valid sample.
    static void UseSample(const std::vector<TestRecord>& tests)
    {
        records::TestSample = tests;
        records::TestSampleCount = static_cast<int>(tests.size());
    }
    // The date parts are text, padded with a blank to two characters (" 3" for March), and the
    // year has two digits: "01" is matched by the filter as 2001. Blank parts make a test without
    // a date.
    static TestRecord Dated(int key, const char* day, const char* month, const char* year)
    {
        TestRecord t = MakeTest(key, 1);
        t.Day.Assign(day);
        t.Mon.Assign(month);
        t.Year.Assign(year);
        return t;
    }
    // List lines count from 1, not 0, so the loop runs up to and including the size. The result
    // keeps the list's order, and the comparisons therefore check order as well as content.
    static std::vector<int> ShownKeys()
    {
        std::vector<int> keys;
        for (int line = 1; line <= static_cast<int>(seatrials::ShownTests.size()); ++line)
            keys.push_back(seatrials::ShownTest(line)->I);
        return keys;
    }
    // Takes day, month, year for each end, the reverse of the year, month, day order that
    // DatesInOrder expects.
    static void SetDates(int d1, int m1, int y1, int d2, int m2, int y2)
    {
        auto& f = records::TestListFilter;
        f.EarliestDay = d1;
        f.EarliestMonth = m1;
        f.EarliestYear = y1;
        f.LatestDay = d2;
        f.LatestMonth = m2;
        f.LatestYear = y2;
    }
};

TEST_F(PickerTest, DatesInOrderComparesYearThenMonthThenDay)
{
    // Each unequal pair makes a later field contradict an earlier one where it can: 31.12.2002
    // comes before 1.1.2003 although its day and month are larger, so a comparison that started
    // with the day or month would fail.
    struct Case {
        int ya, ma, da, yb, mb, db;
        bool inOrder;
    } const cases[] = {
        {2003, 3, 20, 2003, 3, 20, true},   // equal dates are in order
        {2003, 3, 20, 2003, 3, 21, true},  {2003, 3, 21, 2003, 3, 20, false},
        {2003, 2, 28, 2003, 3, 1, true},   {2003, 4, 1, 2003, 3, 31, false},
        {2002, 12, 31, 2003, 1, 1, true},  {2004, 1, 1, 2003, 12, 31, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(seatrials::DatesInOrder(c.ya, c.ma, c.da, c.yb, c.mb, c.db), c.inOrder)
            << c.da << "." << c.ma << "." << c.ya << " vs " << c.db << "." << c.mb << "." << c.yb;
}

TEST_F(PickerTest, DateFilterKeepsBothEndsAndEqualDatesTurnItOff)
{
    // Tests 1 and 4 lie exactly on the ends of the first range, 2 and 5 one day outside them. Test
    // 6 has no date: a working filter drops it, and a filter that is off lists it with the rest.
    UseSample({Dated(1, "15", " 3", "01"), Dated(2, "14", " 3", "01"), Dated(3, "20", " 3", "03"),
               Dated(4, "10", " 3", "05"), Dated(5, "11", " 3", "05"), Dated(6, "  ", "  ", "  ")});
    struct Case {
        int d1, m1, y1, d2, m2, y2;
        std::vector<int> shown;
    } const cases[] = {
        {15, 3, 2001, 10, 3, 2005, {1, 3, 4}},       // inclusive ends
        {1, 1, 2000, 1, 1, 2000, {1, 2, 3, 4, 5, 6}},  // the start values: off
        {1, 1, 1, 1, 1, 1, {1, 2, 3, 4, 5, 6}},        // after unchecking: off
        {20, 3, 2003, 20, 3, 2003, {1, 2, 3, 4, 5, 6}},  // equal dates: off
        {20, 3, 2003, 21, 3, 2003, {3}},
    };
    // The filter is called without a dialog, so the four-digit years set here reach it as they
    // are. Two equal ends mean no filter, not a range of one day: 20.3.2003 to 20.3.2003 lists all
    // six tests, while moving the end to the 21st leaves only test 3.
    for (const Case& c : cases) {
        SetDates(c.d1, c.m1, c.y1, c.d2, c.m2, c.y2);
        seatrials::FilterTests();
        EXPECT_EQ(ShownKeys(), c.shown) << c.d1 << "." << c.m1 << "." << c.y1 << ".." << c.d2 << "." << c.m2;
    }
}

TEST_F(PickerTest, DateBoxReadsTheCombosAndRefusesReversedDates)
{
    UseSample({Dated(1, "15", " 3", "01"), Dated(2, "14", " 3", "01"), Dated(3, "10", " 3", "05")});
    records::SingleTestMode = true;
    platform::DialogScript script;
    script.Select(1387, 15).Select(1388, 3).Select(1389, 2)   // 15.03.2001
        .Select(1390, 10).Select(1391, 3).Select(1392, 6)     // 10.03.2005
        .Check(1097)
        .Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1297), "2 tests"); })
        .Select(1389, 7)                                       // 2006: the Date box goes off
        .Step([](platform::Dialog& d) { EXPECT_FALSE(d.Logical(1097)); })
        .Check(1097)
        .Click(2);
    auto run = platform::PushDialogScript(seatrials::kSelectTestDialogEn, script);
    seatrials::SelectTestDialog();
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    // The reversed dates are kept as read, with their message.
    const auto& f = records::TestListFilter;
    EXPECT_EQ(f.EarliestYear, 2006);
    EXPECT_EQ(f.LatestYear, 2005);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Wrong date order!");
    EXPECT_EQ(boxes_[0].caption, "Input Error");
    EXPECT_FALSE(core::OkFlag);
    // The list of the refused dates was not refilled.
    EXPECT_EQ(run->Text(1297), "2 tests");
}

// The power compared is the motor's maximum times the transmission's 0.98 times the test's Zp. For
// 100 to 200 hp, 98 falls out while 196 and 147 stay. A test whose motor has no record cannot pass
// a range, but is listed once the range is 0 to 0.
TEST_F(PickerTest, PowerRangeIsStoredAscendingAndAnUnknownMotorFailsIt)
{
    TestRecord weak = MakeTest(1, 1, 1, 1);    // 1 x 100 hp x 0.98 = 98 hp
    TestRecord twin = MakeTest(2, 1, 1, 1);    // 2 x 98 = 196 hp
    twin.Zp = 2;
    TestRecord strong = MakeTest(3, 1, 1, 2);  // 147 hp
    TestRecord unknown = MakeTest(4, 1, 1, 9); // motor not in the database
    UseSample({weak, twin, strong, unknown});
    records::SingleTestMode = true;
    platform::DialogScript script;
    // The ends are typed the wrong way round on purpose: 200 and 100 must be stored as 100 and
    // 200. The later "-5" clears the box when typed and is refused when the box is checked,
    // leaving the stored range and the list of two tests as they were.
    script.Set(1523, "200").Set(1524, "100").Check(1491)
        .Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1297), "2 tests"); })
        .Set(1523, "-5")
        .Step([](platform::Dialog& d) { EXPECT_FALSE(d.Logical(1491)); })
        .Check(1491)
        .Click(2);
    auto run = platform::PushDialogScript(seatrials::kSelectTestDialogEn, script);
    const records::MotorRecord projectMotor = MakeMotor(7, "Project motor");
    // Key 7 belongs to neither motor in the database, so if the filter left a motor it had read in
    // this buffer, the key would show it.
    records::MotorBuffer = projectMotor;
    seatrials::SelectTestDialog();
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_EQ(records::TestListFilter.PowerFrom, 100.0f);
    EXPECT_EQ(records::TestListFilter.PowerTo, 200.0f);
    EXPECT_EQ(ShownKeys(), (std::vector<int>{2, 3}));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Wrong power!");
    // The motor reads of the filter leave the project's work copy alone.
    EXPECT_EQ(records::MotorBuffer.Key, 7);

    // The box opens as the two ends say; 0..0 is no filter.
    records::TestListFilter.PowerFrom = 0;
    records::TestListFilter.PowerTo = 0;
    seatrials::FilterTests();
    EXPECT_EQ(ShownKeys(), (std::vector<int>{1, 2, 3, 4}));
}

// An allocation refused anywhere in the filter, its pass over the tests
// too (the power filter reads each test's motor once): the list shows no
// test, never those that passed before the refusal, and one box says why.
TEST_F(PickerTest, AnAllocationRefusedWhileFilteringListsNoTest)
{
    // Motor 2 is first read after two tests of motor 1 have passed.
    UseSample({MakeTest(1, 1, 1, 1), MakeTest(2, 1, 1, 1), MakeTest(3, 1, 1, 2), MakeTest(4, 1, 1, 1),
               MakeTest(5, 1, 1, 2)});
    // The range takes in both 98 and 147 hp, so all five tests pass when nothing is refused. An
    // empty list in the loop below can then come only from the refusal.
    records::TestListFilter.PowerFrom = 50;
    records::TestListFilter.PowerTo = 300;
    records::MotorBuffer = MakeMotor(7, "Project motor");
    // Position 0 refuses nothing and only counts: this run gives the number of allocations the
    // filter makes, and the loop then refuses the first, the second and so on up to that count.
    // The full list checked after it proves the counted run was complete.
    testsupport::RefuseAllocationAt(0);
    seatrials::FilterTests();
    const std::int64_t count = testsupport::StopRefusingAllocations();
    ASSERT_EQ(ShownKeys(), (std::vector<int>{1, 2, 3, 4, 5}));
    ASSERT_GT(count, 2);
    for (std::int64_t n = 1; n <= count; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
        boxes_.clear();
        testsupport::RefuseAllocationAt(n);
        seatrials::FilterTests();
        testsupport::StopRefusingAllocations();
        // Confirms that the n-th allocation was really reached in this pass; without it, a pass
        // that made fewer allocations would be judged as if it had failed one.
        ASSERT_TRUE(testsupport::AllocationWasRefused());
        EXPECT_TRUE(seatrials::ShownTests.empty()) << seatrials::ShownTests.size() << " tests listed";
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, "There is not enough memory to list the tests.");
        EXPECT_EQ(records::MotorBuffer.Key, 7);
    }
}

TEST_F(PickerTest, AnUnknownTesterChoiceShowsEveryUnknownTester)
{
    TestRecord a = MakeTest(1, 1);
    a.User.SetUtf8("??? boat club");
    TestRecord b = MakeTest(2, 1);
    b.User.SetUtf8("Ivanov");
    TestRecord c = MakeTest(3, 1);
    c.User.SetUtf8("???");
    TestRecord d = MakeTest(4, 1);
    d.User.SetUtf8("Ivanov");
    UseSample({a, b, c, d});
    records::SingleTestMode = true;
    platform::DialogScript script;
    script.Step([](platform::Dialog& dlg) { EXPECT_EQ(dlg.Int(1385, platform::DlgNumItems), 3); })
        .Pick(1385, "??? boat club")
        .Step([](platform::Dialog& dlg) {
            EXPECT_TRUE(dlg.Logical(1096));
            EXPECT_EQ(ShownKeys(), (std::vector<int>{1, 3}));
        })
        .Pick(1385, "Ivanov")
        .Step([](platform::Dialog&) { EXPECT_EQ(ShownKeys(), (std::vector<int>{2, 4})); })
        .Click(1096)   // the box off: every tester
        .Click(2);
    auto run = platform::PushDialogScript(seatrials::kSelectTestDialogEn, script);
    seatrials::SelectTestDialog();
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_EQ(ShownKeys(), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(seatrials::UserList.size(), 3u);
    // Clearing the box lifts the filter but does not erase the name last picked.
    EXPECT_EQ(records::TestListFilter.UserChoiceName.Utf8(), "Ivanov");
}

TEST_F(PickerTest, SearchFindsOnlyShownTestsAndRefusesOverlongText)
{
    TestRecord shown = MakeTest(7, 1, 1, 1);
    TestRecord hidden = MakeTest(8, 1, 1, 2);
    UseSample({shown, hidden});
    // Set before the dialog opens, because the form starts with the stored filter applied. Test 8
    // is in the sample but not in the list, and the search must treat it as not found.
    records::TestListFilter.MotorChoice = 1;   // motor 1 only: test 8 is filtered out
    records::SingleTestMode = true;
    platform::DialogScript script;
    // Of the four searches, the first two fail with a box each: a key that is filtered out and a
    // number of thirty digits. Leading zeros do not matter, so eleven digits ending in 7 find the
    // same test as a plain "7".
    script.Set(1393, "8").Click(1394)
        .Set(1393, "123456789012345678901234567890").Click(1394)
        .Set(1393, "00000000007").Click(1394)   // every digit read: eleven of them find test 7
        .Step([](platform::Dialog&) { EXPECT_EQ(records::TestBuffer.I, 7); })
        .Set(1393, "7").Click(1394)
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Int(1060), 1);
            EXPECT_EQ(d.Text(1163), "40.0 KmPH");
            EXPECT_EQ(d.Text(1202), "5000 rpm");
        })
        .Click(2);
    auto run = platform::PushDialogScript(seatrials::kSelectTestDialogEn, script);
    seatrials::SelectTestDialog();
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].text, "There is no test with such an index in this selection.");
    EXPECT_EQ(boxes_[0].caption, "8");
    EXPECT_EQ(boxes_[1].text, "There is no test with such an index in this selection.");
    EXPECT_EQ(core::SelectedTestIndex, 1);
    EXPECT_EQ(records::TestBuffer.I, 7);
}

TEST_F(PickerTest, LoadNeedsALineAndEndsTheDialog)
{
    UseSample({MakeTest(1, 1), MakeTest(2, 1)});
    records::SingleTestMode = true;
    core::OkFlag = true;
    platform::DialogScript script;
    script.Click(1)   // no line: the dialog stays open
        .Step([](platform::Dialog& d) { EXPECT_TRUE(d.IsRunning()); })
        .Select(1060, 2)
        .Click(1);
    auto run = platform::PushDialogScript(seatrials::kSelectTestDialogEn, script);
    seatrials::SelectTestDialog();
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty());
    EXPECT_EQ(run->exitCode, 1);
    EXPECT_EQ(core::SelectedTestIndex, 2);
    EXPECT_EQ(records::TestBuffer.I, 2);
    EXPECT_FALSE(platform::MessageBoxOpen);
    // The record commands are the editor's.
    EXPECT_FALSE(run->Enabled(1258));
}

TEST_F(PickerTest, MultipleFormChoosesLinesUnderTheStoredFilter)
{
    UseSample({MakeTest(1, 1, 1, 1), MakeTest(2, 1, 1, 2), MakeTest(3, 1, 1, 1), MakeTest(4, 1, 1, 1)});
    records::TestListFilter.MotorChoice = 1;
    records::SingleTestMode = false;
    core::OkFlag = true;
    {
        platform::DialogScript script;
        script.Step([](platform::Dialog& d) { EXPECT_EQ(d.Int(1060, platform::DlgNumItems), 3); })
            .SelectMany(1060, {3, 1})
            .Click(1);
        auto run = platform::PushDialogScript(seatrials::kSelectTestsDialogEn, script);
        seatrials::SelectTestDialog();
        ASSERT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_TRUE(core::OkFlag);
        // The chosen entries are line numbers in ascending order, whatever the order of selection:
        // 3 and 1 give 1, 3. They count lines of the filtered list, which holds keys 1, 3 and 4,
        // so they must be turned into tests through ShownTest while that list stands.
        EXPECT_EQ(seatrials::ChosenTests, (std::vector<std::int32_t>{1, 3}));
        EXPECT_EQ(seatrials::ChosenTestCount, 2);
        // Line 3 is the third shown test, key 4.
        ASSERT_NE(seatrials::ShownTest(3), nullptr);
        EXPECT_EQ(seatrials::ShownTest(3)->I, 4);
    }
    {
        // With language 1 the same call opens the Ru template, for which this script is pushed.
        // Button 2 must turn OkFlag, still true from the block above, to false.
        core::Language = 1;
        platform::DialogScript script;
        script.Click(2);
        auto run = platform::PushDialogScript(seatrials::kSelectTestsDialogRu, script);
        seatrials::SelectTestDialog();
        ASSERT_TRUE(run->ran);
        EXPECT_FALSE(core::OkFlag);
    }
}

TEST_F(PickerTest, EmptySampleGivesAnEmptyListAndNoChosenLines)
{
    UseSample({});
    records::SingleTestMode = false;
    core::OkFlag = true;
    platform::DialogScript script;
    // Unlike the single form, the multiple form accepts button 1 with nothing selected: OkFlag
    // stays true and the count is 0, so a caller has to check the count as well.
    script.Click(1);
    auto run = platform::PushDialogScript(seatrials::kSelectTestsDialogEn, script);
    seatrials::SelectTestDialog();
    ASSERT_TRUE(run->ran);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(seatrials::ChosenTestCount, 0);
    EXPECT_TRUE(seatrials::UserList.empty());
}

}  // namespace
