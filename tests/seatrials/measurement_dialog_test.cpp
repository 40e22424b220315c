// The Measurement data dialog: the speed limit in every unit, the date
// texts, the refusals that keep it open, Cancel giving back every field, and
// the tester list read from the tests database.
#include "records/testdb_fixture.h"

#include <string>

#include "core/state.h"
#include "platform/dialog_script.h"
#include "seatrials/measurement_dialog.h"
#include "seatrials/state.h"
#include "solvers/result_tables.h"
#include "support/typed_text_rows.h"

namespace {

using seatrials::MeasuredEntry;
using seatrials::MeasuredEntryRecord;

// Shared ground for tests that drive the dialog by script. A test fills the global MeasuredEntry,
// queues a script of inputs and checks, and lets EditTestData play it. Afterwards it looks at what
// is left in MeasuredEntry, core::OkFlag and the message boxes gathered in boxes_. Control ids are
// the dialog's own numbers; a click on 1 is OK and on 2 is Cancel.
class MeasurementDialogTest : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        // Language 2 goes with the English template that Run uses; language 1 is paired with the
        // Russian one further down.
        core::SetLanguage(2);
        // The project's prop gets a name unlike the one in SampleEntry, so a test can tell which
        // of the two ended up in the entry.
        records::ProjectProps = {testsupport::MakeProp(4, "Project prop")};
        records::PropCount = 1;
        // The selection counts from 1, so this picks the only prop in the list.
        records::SelectedProp = 1;
    }

    // Runs the dialog with the script on the English template.
    std::shared_ptr<platform::DialogScriptRun> Run(const platform::DialogScript& script)
    {
        // The script has to be queued before EditTestData opens the dialog, because it is played
        // while that call runs.
        auto run = platform::PushDialogScript(seatrials::kMeasurementDialogEn, script);
        seatrials::EditTestData();
        // Without this check a dialog that never opened would skip the checks inside the script's
        // steps, and the test could pass for nothing.
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty()) << (run->errors.empty() ? "" : run->errors.front());
        return run;
    }
};

// Starting entry for the tests. Its values differ from the ones the scripts enter, so a field that
// was wrongly taken or wrongly restored shows up.
MeasuredEntryRecord SampleEntry()
{
    MeasuredEntryRecord e;
    e.KMH = 35;
    e.RPM = 5200;
    e.User.SetUtf8("Old tester");
    e.PropName.SetUtf8("Old prop");
    e.Day.Assign("12");
    // Date parts are two characters wide and padded on the left with a blank, so July is " 7" and
    // not "7" or "07".
    e.Mon.Assign(" 7");
    e.Year.Assign(" 4");
    e.Mail = false;
    e.Good = true;
    e.Hid = false;
    return e;
}

// Texts are compared through View(), which keeps the padding, so a restored " 7" that lost its
// blank counts as a difference.
void ExpectSameEntry(const MeasuredEntryRecord& a, const MeasuredEntryRecord& b)
{
    EXPECT_EQ(a.KMH, b.KMH);
    EXPECT_EQ(a.RPM, b.RPM);
    EXPECT_EQ(a.User.View(), b.User.View());
    EXPECT_EQ(a.PropName.View(), b.PropName.View());
    EXPECT_EQ(a.Day.View(), b.Day.View());
    EXPECT_EQ(a.Mon.View(), b.Mon.View());
    EXPECT_EQ(a.Year.View(), b.Year.View());
    EXPECT_EQ(a.Mail, b.Mail);
    EXPECT_EQ(a.Good, b.Good);
    EXPECT_EQ(a.Hid, b.Hid);
}

// Speeds keep their fraction, typed with a point or a comma, and speeds
// from 500 km/h up are refused in every unit.
TEST_F(MeasurementDialogTest, SpeedsFrom500KmhUpAreRefusedInEveryUnit)
{
    struct Case {
        int unit;
        const char* typed;
        bool accepted;
        // Expected speed after conversion to km/h; it is not used for refused rows, which must
        // keep the old 35.
        float kmh;
    };
    // Units 1, 2 and 3 are km/h, mph and knots. The mph rows sit close around the limit with a
    // factor of 1.609: 310.7 gives 499.916 and passes, 310.8 gives 500.08 and is refused. The
    // finer factor 1.609344 would turn 310.7 into 500.02, so changing it breaks that row. For
    // knots, 269.9 * 1.852 is 499.855 and 270 gives 500.04. An empty field is accepted as zero.
    const Case cases[] = {
        {1, "499.9", true, 499.9f}, {1, "500", false, 0},     {1, "-1", false, 0},
        {1, "0", true, 0},          {1, "", true, 0},         {2, "310.7", true, 499.916f},
        {2, "310.8", false, 0},     {3, "269.9", true, 499.854f}, {3, "270", false, 0},
        // A comma is the decimal point as well, on every desktop.
        {1, "45,5", true, 45.5f},   {1, "45.5", true, 45.5f},  {2, "28,3", true, 45.544f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in unit " + std::to_string(c.unit));
        core::SpeedUnits = static_cast<std::int8_t>(c.unit);
        // Reset for each row, since an accepted row overwrites the speed that a later refused row
        // expects to find as 35.
        MeasuredEntry = SampleEntry();
        platform::DialogScript s;
        s.Set(1548, c.typed).Click(1);
        // A refused OK leaves the dialog running, so the script needs its own Cancel to end it;
        // the exit code is then 2.
        if (!c.accepted)
            s.Step([](platform::Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
        auto run = Run(s);
        EXPECT_EQ(run->exitCode, c.accepted ? 1 : 2);
        EXPECT_EQ(core::OkFlag.load(), c.accepted);
        EXPECT_NEAR(MeasuredEntry.KMH, c.accepted ? c.kmh : 35.0f, 0.01f);
        // A number outside the limits is refused without a message box, unlike text that is no
        // number.
        EXPECT_TRUE(boxes_.empty());
    }
}

TEST_F(MeasurementDialogTest, TheDateIsKeptAsTwoCharacterTextsAndShownAgain)
{
    MeasuredEntry = SampleEntry();
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         // The stored date is selected when the dialog opens.
         EXPECT_EQ(d.Int(1101), 12);
         // List positions count from 1 and the year list starts at year 0, so the stored " 4" is
         // item 5. Day and month items match their own numbers.
         EXPECT_EQ(d.Int(1102), 7);
         EXPECT_EQ(d.Int(1103), 5);
         EXPECT_EQ(d.Int(1101, platform::DlgNumItems), 31);
         EXPECT_EQ(d.Int(1103, platform::DlgNumItems), 100);
     })
        .Select(1101, 5)
        .Select(1102, 3)
        .Select(1103, 4)
        .Click(1);
    Run(s);
    ASSERT_TRUE(core::OkFlag);
    EXPECT_EQ(MeasuredEntry.Day.View(), " 5");
    EXPECT_EQ(MeasuredEntry.Mon.View(), " 3");
    // Item 4 of the year list is year 3, the reverse of the shift checked when the dialog opened.
    EXPECT_EQ(MeasuredEntry.Year.View(), " 3");
}

TEST_F(MeasurementDialogTest, CancelAfterARefusedOkGivesBackEveryField)
{
    // The speed is refused at the fifth step, after the source, the switches,
    // the date and the rpm were taken.
    MeasuredEntry = SampleEntry();
    // A speed of 600 is over the limit in each of the three units, so the refusal does not hang on
    // the unit in force.
    platform::DialogScript s;
    s.Set(1391, "New tester")
        .Check(1390)
        .Check(1309, false)
        .Check(1094)
        .Select(1101, 1)
        .Set(1022, "6100")
        .Set(1548, "600")
        .Click(1)
        .Step([](platform::Dialog& d) {
            EXPECT_TRUE(d.IsRunning());
            // The refused OK has already written the new tester into the global entry. Cancel
            // therefore can't just leave the entry alone; it has to put the earlier values back.
            EXPECT_EQ(MeasuredEntry.User.Trimmed(), "New tester");
        })
        .Click(2);
    Run(s);
    EXPECT_FALSE(core::OkFlag);
    ExpectSameEntry(MeasuredEntry, SampleEntry());
}

TEST_F(MeasurementDialogTest, RefusedInputsKeepTheDialogOpen)
{
    struct Case {
        const char* what;
        std::function<void(platform::DialogScript&)> input;
        // Number of message boxes expected: blank texts are refused silently, while unreadable or
        // overlong numbers bring up one message.
        int boxes;
    };
    // The prop name row clicks 1455 first, because the typed name counts only when that choice is
    // on; by default the project's prop is used and a blank in 1002 would not matter.
    const Case cases[] = {
        {"blank source", [](platform::DialogScript& s) { s.Set(1391, "   "); }, 0},
        {"blank typed prop name", [](platform::DialogScript& s) { s.Click(1455).Set(1002, " "); }, 0},
        {"speed not a number", [](platform::DialogScript& s) { s.Set(1548, "4x"); }, 1},
        {"rpm of six digits", [](platform::DialogScript& s) { s.Set(1022, "123456"); }, 1},
        {"rpm beyond any whole number", [](platform::DialogScript& s) { s.Set(1022, "99999999999999999999"); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one fixture, so boxes from the row before would spoil the count.
        boxes_.clear();
        MeasuredEntry = SampleEntry();
        platform::DialogScript s;
        c.input(s);
        s.Click(1).Step([](platform::Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
        Run(s);
        EXPECT_FALSE(core::OkFlag);
        EXPECT_EQ(static_cast<int>(boxes_.size()), c.boxes);
        ExpectSameEntry(MeasuredEntry, SampleEntry());
    }
}

// The tester and the typed prop name are kept as typed (composed) or refused
// with one message naming the characters; a text of invisible characters
// only is blank, which keeps the dialog open as a blank text does.
TEST_F(MeasurementDialogTest, TextsAreKeptAsTypedOrRefused)
{
    struct Field {
        const char* what;
        std::function<void(platform::DialogScript&, const std::string&)> type;
        // Reads the stored text back from MeasuredEntry, called only after a run that closed with
        // OK.
        std::function<std::string()> kept;
    };
    const Field fields[] = {
        {"tester", [](platform::DialogScript& s, const std::string& t) { s.Set(1391, t); },
         [] { return MeasuredEntry.User.Utf8(); }},
        {"typed prop name", [](platform::DialogScript& s, const std::string& t) { s.Click(1455).Set(1002, t); },
         [] { return MeasuredEntry.PropName.Utf8(); }},
    };
    for (const Field& field : fields) {
        for (const testsupport::TypedTextRow& row : testsupport::kTypedTextRows) {
            SCOPED_TRACE(std::string(field.what) + ": " + row.what);
            boxes_.clear();
            MeasuredEntry = SampleEntry();
            platform::DialogScript s;
            field.type(s, row.typed);
            s.Click(1);
            // The row's kept text has three meanings: null is refused with a message, an empty
            // string is blank and refused silently, and other text is stored and closes the
            // dialog.
            const bool closes = row.kept != nullptr && *row.kept != '\0';
            if (!closes)
                s.Step([](platform::Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
            Run(s);
            EXPECT_EQ(core::OkFlag, closes);
            if (closes) {
                EXPECT_TRUE(boxes_.empty());
                EXPECT_EQ(field.kept(), row.kept);
                continue;
            }
            ExpectSameEntry(MeasuredEntry, SampleEntry());
            if (row.kept != nullptr) {
                EXPECT_TRUE(boxes_.empty());
            } else {
                // Stops the test here if no box came up, since the next line indexes the first
                // one.
                ASSERT_EQ(boxes_.size(), 1u);
                EXPECT_EQ(boxes_[0].text, testsupport::TypedTextRefusal(row.named));
            }
        }
    }
}

TEST_F(MeasurementDialogTest, OkTakesTheFieldsAndTheProjectPropsName)
{
    MeasuredEntry = SampleEntry();
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(d.Text(1391), "Old tester");
         EXPECT_EQ(d.Text(1022), "5200");
         EXPECT_EQ(d.Text(1548), "35");
         EXPECT_EQ(d.Text(1157), "KmPH");
         // The choice for the project's prop is on when the dialog opens, even though the entry
         // holds another prop name.
         EXPECT_TRUE(d.Logical(1454));
         EXPECT_EQ(d.Text(1001), "Project prop");
         EXPECT_EQ(d.Text(1002), "Old prop");
         // Neither working points nor a used test.
         EXPECT_EQ(d.Text(1253), "N/A");
         EXPECT_EQ(d.Text(1549), "N/A");
     })
        .Set(1391, "  Lead tester")
        .Set(1022, "99999")
        .Click(1);
    Run(s);
    ASSERT_TRUE(core::OkFlag);
    EXPECT_EQ(MeasuredEntry.User.Trimmed(), "Lead tester");
    // Five digits are the longest rpm accepted; the six digits of 123456 are refused in the test
    // of refused inputs.
    EXPECT_EQ(MeasuredEntry.RPM, 99999.0f);
    EXPECT_EQ(MeasuredEntry.PropName.Trimmed(), "Project prop");

    // The second run starts from the entry the first one left, which is why the rpm field opens
    // with 99999.
    platform::DialogScript typed;
    typed.Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1022), "99999"); })
        .Click(1455)
        .Set(1002, "Typed prop")
        .Click(1);
    Run(typed);
    EXPECT_EQ(MeasuredEntry.PropName.Trimmed(), "Typed prop");
}

// The used test's computed values are its own, read by its key: the test
// buffer holds whatever the editor read last (here a later test), and a
// removed namesake of the key is passed over.  A used test no longer in the
// database has none.
TEST_F(MeasurementDialogTest, TheSimulationShowsTheWorkingPointOrTheUsedTestsComputedValues)
{
    StandardDatabases();
    auto computed = [](int key, float rpm, float kmh) {
        records::TestRecord t = testsupport::MakeTest(key, 1);
        t.CalcRPM = rpm;
        t.CalcKMH = kmh;
        return t;
    };
    // Same key as the live test 57 but with other values, and written ahead of it. A search that
    // ignored the Del mark would show 6100 instead of 4800.
    records::TestRecord removed = computed(57, 6100, 70);
    removed.Del = true;
    WriteTests("Test/test.dat", {removed, computed(57, 4800, 40), computed(58, 3100, 30)});
    UseTestDb();
    records::OpenTestBase();
    ASSERT_TRUE(core::OkFlag);

    struct Case {
        const char* what;
        int language;
        bool workingPoints;
        // Key of the used test, with 0 for none; 59 is not in the database written above.
        int usedTest;
        // Only a value above zero is put into the working point; otherwise the freshly allocated
        // record stays as it is and must show as N/A.
        float pointRpm;
        const char* rpm;
        const char* speed;   // in mph
        const char* unit;
    };
    const Case cases[] = {
        {"working point", 2, true, 0, 5150, "5150", "31.1", "MPH"},
        {"working point not found", 2, true, 0, -1, "N/A", "N/A", "MPH"},
        {"used test", 1, false, 57, 0, "4800", "24.9", "миль/ч"},
        {"used test removed", 2, false, 59, 0, "N/A", "N/A", "MPH"},
        {"neither", 1, false, 0, 0, "N/A", "N/A", "миль/ч"},
    };
    core::SpeedUnits = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::SetLanguage(c.language);
        core::WorkingPointsDone = c.workingPoints;
        core::UsedTest = c.usedTest;
        // Allocated anew for each row, so the point of the first row can't leak into the one where
        // none was found.
        solvers::WorkingPointRecord.Allocate(2, 1, solvers::NewWorkingPointRecord());
        if (c.pointRpm > 0) {
            solvers::WorkingPointRecord(1, 1).Rpm = c.pointRpm;
            // 50 km/h divided by 1.609 is 31.07, shown as 31.1 mph. In the same way the used
            // test's 40 km/h becomes 24.9.
            solvers::WorkingPointRecord(1, 1).SpeedKmh = 50;
        }
        // Puts a different test in the buffer, so a dialog that read the buffer instead of looking
        // up key 57 would show 3100.
        records::TestBuffer = computed(58, 3100, 30);
        platform::DialogScript s;
        s.Step([&c](platform::Dialog& d) {
             EXPECT_EQ(d.Text(1253), c.rpm);
             EXPECT_EQ(d.Text(1549), c.speed);
             EXPECT_EQ(d.Text(1157), c.unit);
         })
            .Click(2);
        // Run is not used here because it always scripts the English template, and these rows
        // switch between both languages.
        auto run = platform::PushDialogScript(
            c.language == 2 ? seatrials::kMeasurementDialogEn : seatrials::kMeasurementDialogRu, s);
        seatrials::EditTestData();
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        // The editor's buffer is left as it was.
        EXPECT_EQ(records::TestBuffer.I, 58);
        EXPECT_EQ(records::TestBuffer.CalcRPM, 3100.0f);
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(MeasurementDialogTest, TheTesterListCoversEveryLiveRecordAndLeavesUserListAlone)
{
    StandardDatabases();
    // The record made with key 0 stands for an empty one, so its tester must stay out of the list.
    auto tester = [](int key, const char* user) {
        records::TestRecord t = testsupport::MakeTest(key, 1);
        t.User.SetUtf8(user);
        return t;
    };
    records::TestRecord removed = tester(2, "Removed");
    removed.Del = true;
    // Three live tests: a count-bounded scan would stop at record 3 and miss
    // the tester of record 5.
    WriteTests("Test/test.dat",
               {tester(1, "Ann"), removed, tester(0, "Empty"), tester(4, "Ann"), tester(5, "Cid")});
    UseTestDb();
    records::OpenTestBase();
    ASSERT_TRUE(core::OkFlag);
    // A marker entry: if the dialog filled this list instead of its own TesterList, the name would
    // be replaced.
    seatrials::UserList.assign(1, records::Name64{});
    seatrials::UserList[0].SetUtf8("Picker tester");
    records::TestBuffer = tester(9, "Buffer");

    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         // Ann has two live tests but is listed once, leaving Ann and Cid. A failed ASSERT leaves
         // only this step, so the Cancel after it can still close the dialog.
         ASSERT_EQ(d.Int(1391, platform::DlgNumItems), 2);
         EXPECT_EQ(d.Text(1391, 1), "Ann");
         EXPECT_EQ(d.Text(1391, 2), "Cid");
     })
        .Click(2);
    Run(s);

    ASSERT_EQ(seatrials::TesterList.size(), 2u);
    // The vector counts from 0 while the dialog's list items count from 1, so item 1 above is
    // element 0 here.
    EXPECT_EQ(seatrials::TesterList[0].Trimmed(), "Ann");
    EXPECT_EQ(seatrials::TesterList[1].Trimmed(), "Cid");
    ASSERT_EQ(seatrials::UserList.size(), 1u);
    EXPECT_EQ(seatrials::UserList[0].Trimmed(), "Picker tester");
    EXPECT_EQ(records::TestBuffer.I, 9);
    EXPECT_TRUE(boxes_.empty());
}

}  // namespace
