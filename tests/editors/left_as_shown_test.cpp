// One rule for the number fields of Motor Data, the drive layout, the
// drive leg's Dimensions, Prop Data and the options: a field is left as it
// was shown only while its text is exactly the text the dialog put there
// over the same value, and then keeps that value, decimals it does not show
// included; any other text is read as typed.  Each table gives, per field,
// a value typed, typed again to its rounding, kept through an Apply and an
// OK that stops, and what the next opening shows and keeps.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/state.h"
#include "editors/calc_options_dialog.h"
#include "editors/drive_dimensions_dialog.h"
#include "editors/drives_dialog.h"
#include "editors/motor_data_dialog.h"
#include "editors/prop_data_dialog.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/records_fixture.h"
#include "records/state.h"
#include "solvers/drive_layout.h"
#include "solvers/run_fixture.h"
#include "solvers/state.h"
#include "support/dialog_runs.h"
#include "support/message_boxes.h"

namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::MsgAnswer;

// The steps of one case: what the first opening is given, and the checks
// of the opening after it (run before its OK, with nothing typed).
struct Case {
    // Goes to SCOPED_TRACE, so a failed expectation names its case.
    const char* what;
    // Runs after SetUp has rebuilt the demo project and before the dialog opens, so the first
    // opening shows what it puts in. Done before SetUp, its values would be overwritten.
    std::function<void()> prepare;
    // Only fills the script. The typing and clicks happen later, when Run opens the dialog, so
    // what a step captures by reference must outlive the loop body that builds it.
    std::function<void(DialogScript&)> steps;
    std::function<void()> check;                // after the first opening
    // Becomes the first step of the second script, so its expectations see the fields before
    // anything is clicked. In the motor, layout and options tests that opening must then change
    // nothing.
    std::function<void(Dialog&)> reopened;      // the next opening, as shown
};

// Joins the recorded box texts, one to a line, for the message of a failed "no boxes" expectation.
// It decides nothing by itself.
std::string Texts(const testsupport::MessageBoxRecorder& boxes)
{
    std::string all;
    for (const auto& b : boxes.boxes)
        all += b.text + "\n";
    return all;
}

// ---------------------------------------------------------------------------
// Motor Data on the demo runabout's 40 hp motor (type 3: 0.9 of the power at
// the prop shaft), every curve question answered Ignore unless a case says.

class MotorLeftAsShown : public ::testing::Test {
protected:
    // Also called by hand for each case of the table, on top of the call the framework makes
    // before the test, so it has to work on a fixture already used. Closing the frame first drops
    // the window of the round before.
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1});
        core::Language = 2;
        // The dialog keeps state of its own between openings. Without this reset a choice made in
        // one case, such as the unit of the weight, could change what the next case is shown.
        editors::ResetMotorDataDialogState();
        platform::ClearDialogScripts();
        platform::OpenChildWindow(core::MainUnit, "motor");
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
    }
    void Run(const DialogScript& script)
    {
        testsupport::RunScriptedDialog(165, script, true, [] { editors::MotorDataDialog(); });
    }
    // Lives as long as the fixture object, not as long as one round of SetUp and TearDown. Boxes
    // and answers therefore pile up over the cases unless the loop clears them.
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(MotorLeftAsShown, EachFieldKeepsWhatItShowsAndTakesWhatIsTyped)
{
    // A reference to the global record, not a copy: the checks read what the dialog stored, and it
    // stays valid when SetUp fills the record again for the next case.
    records::MotorRecord& m = records::CurrentMotor;
    // Carries a text from a step of the first opening to the check of the second. It is declared
    // outside the table because the lambdas of both hold it by reference.
    std::string shownAtOk;
    // In these scripts 1011 is Apply and 1 is OK. The first case applies 150.04 and then 150.0: a
    // field that compared only rounded values would take the second for unchanged and keep 150.04,
    // so exactly 150.0 is expected.
    const Case cases[] = {
        {"crank power typed, then typed again to its rounding", [] {},
         [](DialogScript& s) { s.Set(1431, "150.04").Click(1011).Set(1431, "150.0").Click(1011).Click(1); },
         [&m] { EXPECT_EQ(m.MaxPower, 150.0f); },
         [](Dialog& d) { EXPECT_EQ(d.Text(1431), "150.0"); }},
        {"prop-shaft power typed, then typed again to its rounding", [] {},
         [](DialogScript& s) {
             // Click 1021 turns to the power at the prop shaft, so 1432 is the field typed into
             // and the maximum power is derived from it.
             s.Click(1021).Set(1432, "145.55").Click(1011).Set(1432, "145.6").Click(1011).Click(1);
         },
         [&m] {
             EXPECT_EQ(m.PropShaftPower, 145.6f);
             // The crank power follows from the shaft power: 145.6 / 0.9 is about 161.78. The
             // division is done in double and rounded once to float, as the exact comparison
             // needs; another order of casts could differ in the last bit.
             EXPECT_EQ(m.MaxPower, static_cast<float>(static_cast<double>(145.6f) / 0.9f));
         },
         [](Dialog& d) { EXPECT_EQ(d.Text(1432), "145.6"); }},
        {"crank power of two decimals left as shown through Apply", [&m] { m.MaxPower = 150.04f; },
         [](DialogScript& s) { s.Click(1011).Click(1); }, [&m] { EXPECT_EQ(m.MaxPower, 150.04f); },
         [](Dialog& d) { EXPECT_EQ(d.Text(1431), "150.0"); }},
        {"prop-shaft power left as shown through Apply: the maximum power stays", [&m] { m.MaxPower = 150.04f; },
         [](DialogScript& s) { s.Click(1021).Click(1011).Click(1); }, [&m] { EXPECT_EQ(m.MaxPower, 150.04f); },
         [](Dialog& d) { EXPECT_EQ(d.Text(1431), "150.0"); }},
        {"prop-shaft power left as shown with another transmission", [&m] { m.MaxPower = 150.04f; },
         [](DialogScript& s) { s.Click(1021).Select(1025, 2).Click(1011).Click(1); },
         [&m] {
             // The shaft power held is 150.04 * 0.9 = 135.036, shown as 135.0. With the other
             // transmission's 0.95 it gives about 142.14. Reading the shown text instead would
             // give 135.0 / 0.95, about 142.11, so the result tells which of the two was used.
             const float shaft = static_cast<float>(static_cast<double>(150.04f) * 0.9f);
             EXPECT_EQ(m.MaxPower, static_cast<float>(static_cast<double>(shaft) / 0.95f));
         },
         [](Dialog& d) { EXPECT_EQ(d.Text(1432), "135.0"); }},
        {"WOT range of fractions left as shown through Apply",
         [&m] {
             // Both limits have decimals the whole-number fields hide: 4600.4 shows as 4600. An
             // Apply that read the texts back would cut them to whole revolutions.
             m.MinRpm = 4600.4f;
             m.MaxRpm = 5800.6f;
         },
         [](DialogScript& s) { s.Click(1011).Click(1); },
         [&m] {
             EXPECT_EQ(m.MinRpm, 4600.4f);
             EXPECT_EQ(m.MaxRpm, 5800.6f);
         },
         [](Dialog& d) { EXPECT_EQ(d.Text(1072), "4600"); }},
        {"gear ratio typed, an OK that stops, then typed again to its rounding",
         [this, &m] {
             m.MaxPower = 30;   // off the curve: OK asks, Retry stops it
             // The loop appends its Ignore answers behind this one, so the first curve question
             // gets Retry, which keeps the dialog open for the second typing, and the later ones
             // get Ignore.
             boxes.answers = {MsgAnswer::Retry};
         },
         [](DialogScript& s) { s.Set(1026, "2.155").Click(1).Set(1026, "2.15").Click(1); },
         [&m] { EXPECT_EQ(m.GearRatio, 2.15f); }, [](Dialog& d) { EXPECT_EQ(d.Text(1026), "2.15"); }},
        {"weight typed, shown in lbf and in kG again: the next opening shows what OK showed", [] {},
         [&shownAtOk](DialogScript& s) {
             // 1168 shows the weight in lbf and 1167 in kG again. The text is recorded rather than
             // fixed here: what matters is that the next opening shows the same one, and that the
             // trip through lbf leaves the stored 123.45 untouched.
             s.Set(1024, "123.45").Click(1168).Click(1167).Step([&shownAtOk](Dialog& d) {
                  shownAtOk = d.Text(1024);
              }).Click(1);
         },
         [&m] { EXPECT_EQ(m.Weight, 123.45f); },
         [&shownAtOk](Dialog& d) { EXPECT_EQ(d.Text(1024), shownAtOk); }},
        {"weight typed, an OK that stops, then typed again to its rounding",
         [this, &m] {
             // Again a power off the curve, so that the first OK asks, is answered Retry and stops
             // after 80.04 was typed. The 80.0 typed next must replace it, though 80.04 would show
             // as 80.0 too.
             m.MaxPower = 30;
             boxes.answers = {MsgAnswer::Retry};
         },
         [](DialogScript& s) { s.Set(1024, "80.04").Click(1).Set(1024, "80.0").Click(1); },
         [&m] { EXPECT_EQ(m.Weight, 80.0f); }, [](Dialog& d) { EXPECT_EQ(d.Text(1024), "80.0"); }},
        {"consumption shown in l/h of petrol, diesel checked: read with diesel", [] {},
         [](DialogScript& s) {
             // The 13.5 held shows as 13.5 / 0.725 = 18.62 l/h of petrol. Checking diesel
             // afterwards leaves the litres and changes the rate they stand for.
             s.Click(1110).Step([](Dialog& d) { EXPECT_EQ(d.Text(1112), "18.62"); }).Check(1114).Click(1);
         },
         [&m] {
             EXPECT_EQ(m.FuelKind, 2);
             // The unrounded litres are used: 13.5 / 0.725 * 0.84 is about 15.6414. Starting from
             // the shown 18.62 would give 15.6408, which the exact comparison rejects even though
             // both show as 15.64.
             EXPECT_EQ(m.FuelRate, static_cast<float>(13.5f / 0.725 * 0.84));
         },
         [](Dialog& d) { EXPECT_EQ(d.Text(1112), "15.64"); }},
        {"consumption in gph of petrol, diesel checked, then shown in l/h", [] {},
         [](DialogScript& s) {
             // The fuel is changed while gph is shown, and l/h must still come out as 18.62: the
             // volume is what stays. As the figure passes through another unit on the way, the
             // rate is compared within 1e-5 and not exactly.
             s.Click(1111).Check(1114).Click(1110).Step([](Dialog& d) { EXPECT_EQ(d.Text(1112), "18.62"); }).Click(1);
         },
         [&m] { EXPECT_NEAR(m.FuelRate, 13.5 / 0.725 * 0.84, 1e-5); },
         [](Dialog& d) { EXPECT_EQ(d.Text(1112), "15.64"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        boxes.boxes.clear();
        // Cleared before prepare, not after it, because prepare may put a Retry at the head of the
        // queue. Answers left by the case before would otherwise be used first.
        boxes.answers.clear();
        c.prepare();
        // These answers serve both openings, since nothing is queued again before the second Run.
        for (int k = 0; k < 4; ++k)
            boxes.answers.push_back(MsgAnswer::Ignore);
        DialogScript first;
        c.steps(first);
        Run(first);
        c.check();
        // The next opening shows it, and takes it again unchanged.
        const records::MotorRecord accepted = m;
        DialogScript again;
        // OK with nothing typed. The record packed afterwards must match the accepted one byte for
        // byte, so a field read back from its rounded text shows up here even if the case does not
        // look at it.
        again.Step(c.reopened).Click(1);
        Run(again);
        EXPECT_EQ(records::PackMotor(m), records::PackMotor(accepted));
        EXPECT_EQ(m.PropShaftPower, accepted.PropShaftPower);
        for (const auto& b : boxes.boxes)
            EXPECT_EQ(b.caption, "Warning") << b.text;   // the curve question only
        TearDown();
    }
}

// ---------------------------------------------------------------------------
// The drive layout of Calc > Drag on the demo runabout: one drive, hinge
// (-72, 0, 339) mm, shaft angle 3.5 degrees, the motor's leg of size L.

class LayoutLeftAsShown : public ::testing::Test {
protected:
    // Run again for every case, so each starts from the demo hinge, angle and leg and not from
    // what the case before applied.
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1, 2});
        core::Language = 2;
        platform::ClearDialogScripts();
        platform::OpenChildWindow(core::MainUnit, "drives");
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
    }
    // Returns a reference into the first drive's entry, so that a case can both set the hinge and
    // read back what Apply stored. It is looked up at each call; a reference held by the test
    // would depend on the entries staying where they are.
    static solvers::Coord3& Hinge() { return solvers::DriveEntry[0].Hinge().Frame; }
    void Run(const DialogScript& script)
    {
        testsupport::RunScriptedDialog(223, script, true, [] { editors::DrivesDialog(); });
    }
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(LayoutLeftAsShown, EachFieldKeepsWhatItShowsAndTakesWhatIsTyped)
{
    solvers::SolverStateRecord& state = solvers::SolverState;
    // The leg the layout works on. The motor record has a leg of its own, and one case checks that
    // OK leaves the new figures there too.
    records::LegDimensions& leg = solvers::ProjectLeg;
    // The field of the shaft angle shows one decimal: -2.05 is held as a float slightly nearer
    // zero and so shows as -2.0, while the typed value itself must be stored. An angle of 3.456
    // left as 3.5 keeps all its decimals.
    const Case cases[] = {
        {"shaft angle typed past its decimal", [] {},
         [](DialogScript& s) { s.Set(1334, "-2.05").Click(1011).Click(1); },
         [&state] { EXPECT_EQ(state.ShaftAngle, -2.05f); },
         [](Dialog& d) { EXPECT_EQ(d.Text(1334), "-2.0"); }},
        {"shaft angle of more decimals left as shown", [&state] { state.ShaftAngle = 3.456f; },
         [](DialogScript& s) { s.Click(1011).Click(1); }, [&state] { EXPECT_EQ(state.ShaftAngle, 3.456f); },
         [](Dialog& d) { EXPECT_EQ(d.Text(1334), "3.5"); }},
        {"shaft angle typed, then typed again to its rounding", [] {},
         [](DialogScript& s) { s.Set(1334, "3.46").Click(1011).Set(1334, "3.5").Click(1011).Click(1); },
         [&state] { EXPECT_EQ(state.ShaftAngle, 3.5f); }, [](Dialog& d) { EXPECT_EQ(d.Text(1334), "3.5"); }},
        {"hinge of fractions of a millimetre",
         [] { Hinge() = {-0.05952f, 0.0f, 0.33949f}; },
         [](DialogScript& s) { s.Click(1011).Click(1); },
         [] {
             // -59.52 mm shows as -60. Had Apply read that text, x would be -0.06, which is just
             // what the next case expects after typing "-060": the same number, but not the text
             // the dialog put there.
             EXPECT_EQ(Hinge().x, -0.05952f);
             EXPECT_EQ(Hinge().z, 0.33949f);
         },
         [](Dialog& d) {
             EXPECT_EQ(d.Text(1360), "-60");
             EXPECT_EQ(d.Text(1362), "339");
         }},
        {"hinge x typed as the same number in other text", [] { Hinge().x = -0.05952f; },
         [](DialogScript& s) { s.Set(1360, "-060").Click(1011).Click(1); },
         [] { EXPECT_EQ(Hinge().x, -0.06f); }, [](Dialog& d) { EXPECT_EQ(d.Text(1360), "-60"); }},
        {"leg and plate of fractions",
         [&leg] {
             // In the fields' units these are 270.4 mm, 570.4 mm and 300.49 square centimetres,
             // shown as 270, 570 and 300. Each would lose its fraction if its text were read.
             leg.HingePropX = 0.2704f;
             leg.LegPropZ[1] = 0.5704f;
             leg.PlateArea = 0.030049f;
         },
         [](DialogScript& s) { s.Click(1011).Click(1); },
         [&leg] {
             EXPECT_EQ(leg.HingePropX, 0.2704f);
             EXPECT_EQ(leg.LegPropZ[1], 0.5704f);
             EXPECT_EQ(leg.PlateArea, 0.030049f);
             // The motor's own leg gets the unrounded figure as well, not one made from the text.
             EXPECT_EQ(records::CurrentMotor.Leg.HingePropX, 0.2704f);
         },
         [](Dialog& d) {
             EXPECT_EQ(d.Text(1337), "270");
             EXPECT_EQ(d.Text(1420), "570");
             EXPECT_EQ(d.Text(1366), "300");
         }},
        {"an Apply that stops at the hinge's height, then one that passes", [] { Hinge().x = -0.05952f; },
         [](DialogScript& s) {
             // 9999 lies beyond the 1920 mm allowed, so Apply stops and OK stays disabled. The x
             // field was left alone in both attempts: the stopped Apply must not make its shown
             // -60 count as typed.
             s.Set(1362, "9999").Click(1011).Step([](Dialog& d) { EXPECT_FALSE(d.Enabled(1)); });
             s.Set(1362, "340").Click(1011).Click(1);
         },
         [] {
             EXPECT_EQ(Hinge().x, -0.05952f);
             EXPECT_EQ(Hinge().z, 0.34f);
         },
         [](Dialog& d) { EXPECT_EQ(d.Text(1360), "-60"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        boxes.boxes.clear();
        c.prepare();
        // Must follow prepare, which may have changed the hinge, the angle or the leg: the
        // geometry is built from those values before the dialog opens on them.
        solvers::BuildDriveGeometry(solvers::ProjectLeg);
        DialogScript first;
        c.steps(first);
        Run(first);
        c.check();
        // Copies taken after the first opening. They are compared with the live state once the
        // second has run, so rounding that creeps in only at a second Apply is caught as well.
        const float angle = state.ShaftAngle;
        const solvers::Coord3 hinge = Hinge();
        const records::LegDimensions applied = leg;
        DialogScript again;
        // Apply comes before OK, so the fields are taken once more with their texts just as shown.
        again.Step(c.reopened).Click(1011).Click(1);
        Run(again);
        EXPECT_EQ(state.ShaftAngle, angle);
        EXPECT_EQ(Hinge().x, hinge.x);
        EXPECT_EQ(Hinge().y, hinge.y);
        EXPECT_EQ(Hinge().z, hinge.z);
        EXPECT_EQ(leg.HingePropX, applied.HingePropX);
        EXPECT_EQ(leg.LegPropZ, applied.LegPropZ);
        EXPECT_EQ(leg.PlateArea, applied.PlateArea);
        // The one box: the hinge's height beyond the runabout's beam.
        for (const auto& b : boxes.boxes)
            EXPECT_EQ(b.text, "Hinge coordinates Z, mm: the value must lie between -1920 and 1920");
        TearDown();
    }
}

// ---------------------------------------------------------------------------
// The drive leg's Dimensions: whole millimetres and square centimetres.

class LegLeftAsShown : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1});
        core::Language = 2;
        platform::ClearDialogScripts();
        platform::OpenChildWindow(core::MainUnit, "dimensions");
        records::LegDimensions& leg = records::CurrentMotor.Leg;
        // Set after the demo project, which would overwrite them. Each length carries 0.4 mm its
        // field does not show, and the area 0.49 square centimetres, so a single field read back
        // from its text changes the record visibly.
        leg.HingePropX = 0.2704f;
        leg.LegPropZ = {0.4404f, 0.5704f, 0.7004f};
        leg.PlateArea = 0.030049f;
        leg.PlateL = 0.2004f;
        leg.PlateH = 0.1504f;
        leg.PlateO = 0.0204f;
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
    }
    void Run(const DialogScript& script)
    {
        testsupport::RunScriptedDialog(editors::kDriveDimensionsDialogEn, script, true,
                                       [] { editors::DriveDimensionsDialog(); });
    }
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(LegLeftAsShown, EachFieldKeepsWhatItShowsAndTakesWhatIsTyped)
{
    // A copy made before the loop, from the values the framework's own SetUp call put in. The
    // reference below it follows the live record, so the fields nobody types into can be compared
    // with their start.
    const records::LegDimensions stored = records::CurrentMotor.Leg;
    const records::LegDimensions& leg = records::CurrentMotor.Leg;
    struct LegCase {
        const char* typed;   // into X (1337); nullptr: nothing typed
        float x;
    } const cases[] = {{nullptr, 0.2704f}, {"0270", 0.27f}, {"271", 0.271f}};
    // The three values part the three outcomes: nothing typed keeps 0.2704, "0270" is the shown
    // number in other text and gives 0.27, and "271" is plainly a new value.
    for (const LegCase& c : cases) {
        SCOPED_TRACE(c.typed == nullptr ? "nothing typed" : c.typed);
        SetUp();
        DialogScript s;
        s.Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1337), "270");
            EXPECT_EQ(d.Text(1443), "300");
        });
        if (c.typed != nullptr)
            s.Set(1337, c.typed);
        s.Click(1011).Click(1);
        Run(s);
        EXPECT_EQ(leg.HingePropX, c.x);
        EXPECT_EQ(leg.LegPropZ, stored.LegPropZ);
        EXPECT_EQ(leg.PlateArea, stored.PlateArea);
        EXPECT_EQ(leg.PlateL, stored.PlateL);
        EXPECT_EQ(leg.PlateH, stored.PlateH);
        EXPECT_EQ(leg.PlateO, stored.PlateO);
        // Opened again, Apply and OK change nothing.
        const records::LegDimensions applied = leg;
        DialogScript again;
        again.Click(1011).Click(1);
        Run(again);
        EXPECT_EQ(leg.HingePropX, applied.HingePropX);
        EXPECT_EQ(leg.LegPropZ, applied.LegPropZ);
        // The recorder is not cleared in this loop, so a box from an earlier case would fail here
        // too.
        EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes);
        TearDown();
    }
}

// ---------------------------------------------------------------------------
// Prop Data's sizes in millimetres: a 14 x 17 inch prop shows 356 and 432.

class PropLeftAsShown : public records_test::RecordsFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, as Path and WriteBytes below work on what it prepares;
        // TearDown goes the other way round and calls it last.
        RecordsFixture::SetUp();
        core::SetLanguage(2);
        records::PropRecord p = runfixture::DemoProp(4);
        // 14 and 17 inches at 0.0254 m are 355.6 and 431.8 mm, shown as 356 and 432. A size read
        // back from its text would therefore move by a fraction of a millimetre.
        p.Diameter = 0.3556f;
        p.DiameterInches = 14;
        p.Pitch = 0.4318f;
        p.PitchInches = 17;
        const auto bytes = records::PackProp(p);
        // The base file has to be written before OpenPropBase reads it. It holds the same prop as
        // the project, so both start out equal.
        WriteBytes(Path("Props/AllProps.prb"), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        records::OpenPropBase();
        // A fatal failure ends only this function. In the framework's own call it also skips the
        // test body, but after a call by hand from the loop the case would go on.
        ASSERT_TRUE(core::OkFlag);
        records::ProjectProps = {p};
        records::PropCount = 1;
        // Counts from 1: index 1 is ProjectProps[0], the record the test looks at.
        solvers::PropIndex = 1;
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        RecordsFixture::TearDown();
    }
    void Run(const DialogScript& script)
    {
        testsupport::RunScriptedDialog(editors::kPropDataDialogEn, script, true, [] { editors::PropDataDialog(); });
    }
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(PropLeftAsShown, EachSizeKeepsWhatItShowsAndTakesWhatIsTyped)
{
    struct PropCase {
        const char* what;
        std::function<void(DialogScript&)> steps;
        float diameter;
        float pitch;
        // The whole inches must follow the diameter: 356 mm is 14.02 inches and stays 14, while
        // 381 mm is exactly 15.
        int diameterInches;
    } const cases[] = {
        {"nothing typed", [](DialogScript& s) { s.Click(1); }, 0.3556f, 0.4318f, 14},
        {"the diameter as the same number in other text", [](DialogScript& s) { s.Set(21, "0356").Click(1); },
         0.356f, 0.4318f, 14},
        {"a diameter typed, an OK that stops on the pitch, then the pitch",
         [](DialogScript& s) {
             // The pitch of 0 stops OK and the dialog stays open. The diameter typed before the
             // stop must still be taken by the next OK, as 0.356 and not as the 0.3556 first
             // shown.
             s.Set(21, "0356").Set(22, "0").Click(1).Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); });
             // "432" is also the text the opening showed, but it now replaces a typed 0, so it
             // counts as typed: 0.432 is expected, not the 0.4318 held before.
             s.Set(22, "432").Click(1);
         },
         0.356f, 0.432f, 14},
        {"a diameter of other inches", [](DialogScript& s) { s.Set(21, "381").Click(1); }, 0.381f, 0.4318f, 15},
    };
    for (const PropCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        boxes.boxes.clear();
        DialogScript s;
        s.Step([](Dialog& d) {
            EXPECT_EQ(d.Text(21), "356");
            EXPECT_EQ(d.Text(22), "432");
        });
        c.steps(s);
        Run(s);
        // Refers to the element inside ProjectProps, which SetUp assigns anew for each case, so it
        // is taken only after Run and used within this round.
        const records::PropRecord& prop = records::ProjectProps[0];
        EXPECT_EQ(prop.Diameter, c.diameter);
        EXPECT_EQ(prop.Pitch, c.pitch);
        EXPECT_EQ(prop.DiameterInches, c.diameterInches);
        // Opened again and accepted as shown, the prop is as it was.
        const auto accepted = records::PackProp(prop);
        DialogScript again;
        again.Click(1);
        Run(again);
        // Packed bytes are compared, so any stored field that a plain OK changed would fail, not
        // just the two sizes.
        EXPECT_EQ(records::PackProp(records::ProjectProps[0]), accepted);
        TearDown();
    }
}

// ---------------------------------------------------------------------------
// The options: the boat weight, the payload bounds and the centre of gravity
// in whole kG and millimetres.

class OptionsLeftAsShown : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1, 2});
        core::SetLanguage(2);
        solvers::CalcOptions.PayloadCount = 5;
        // Has to be set before the dialog runs: the script ends at OK and has no steps for a
        // further dialog.
        core::CorrectionMode = true;   // no additional parameters after OK
        platform::ClearDialogScripts();
        platform::OpenChildWindow(core::MainUnit, "main");
        platform::SetActiveWindow(core::MainUnit);
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
        runfixture::ResetAll();
        core::SetLanguage(1);
    }
    void Run(const DialogScript& script)
    {
        testsupport::RunScriptedDialog(editors::kCalcOptionsDialogEn, script, true,
                                       [] { editors::CalcOptionsDialog(); });
    }
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(OptionsLeftAsShown, EachFieldKeepsWhatItShowsAndTakesWhatIsTyped)
{
    solvers::CalcOptionsRecord& o = solvers::CalcOptions;
    solvers::SolverStateRecord& state = solvers::SolverState;
    const Case cases[] = {
        {"centre of gravity of fractions of a millimetre",
         [&state] {
             // 1499.6 mm shows as 1500 and 420.49 mm as 420, one rounded up and one down. Zg and
             // Vcg start equal, and both must keep the hidden fraction.
             state.Xg = 1.4996f;
             state.Zg = state.Vcg = 0.42049f;
         },
         [](DialogScript& s) { s.Click(1011).Click(1); },
         [&state] {
             EXPECT_EQ(state.Xg, 1.4996f);
             EXPECT_EQ(state.Zg, 0.42049f);
             EXPECT_EQ(state.Vcg, 0.42049f);
         },
         [](Dialog& d) {
             EXPECT_EQ(d.Text(1006), "1500");
             EXPECT_EQ(d.Text(1335), "420");
         }},
        {"centre of gravity typed as the same number in other text", [&state] { state.Xg = 1.4996f; },
         [](DialogScript& s) { s.Set(1006, "01500").Click(1011).Click(1); },
         [&state] { EXPECT_EQ(state.Xg, 1.5f); }, [](Dialog& d) { EXPECT_EQ(d.Text(1006), "1500"); }},
        {"payload range of fractions",
         [&o] {
             // Chooses the mode in which the two payload bounds are the fields read; the weight
             // case below turns it off. 100.4 shows as 100 and 499.6 as 500.
             solvers::PayloadRangeMode = true;
             o.PayloadMin = 100.4f;
             o.PayloadMax = 499.6f;
         },
         [](DialogScript& s) { s.Click(1011).Click(1); },
         [&o] {
             EXPECT_EQ(o.PayloadMin, 100.4f);
             EXPECT_EQ(o.PayloadMax, 499.6f);
         },
         [](Dialog& d) {
             EXPECT_EQ(d.Text(1051), "100");
             EXPECT_EQ(d.Text(1059), "500");
         }},
        {"given boat weight of a fraction",
         [&state] {
             solvers::PayloadRangeMode = false;
             // Here the payload is derived from the weight: 900.6 - 362 = 538.6. Read from the
             // shown 901 it would be 539, so the result tells whether the fraction was kept.
             state.BoatMass = 900.6f;
         },
         [](DialogScript& s) { s.Click(1011).Click(1); },
         [&o] {
             // The payload is the weight less the empty hull and the motor.
             EXPECT_EQ(o.PayloadMax, static_cast<float>(900.6f - (290.0 + 72.0)));
             // One given weight leaves one payload, so both bounds of the range take it.
             EXPECT_EQ(o.PayloadMin, o.PayloadMax);
         },
         [](Dialog& d) { EXPECT_EQ(d.Text(1053), "901"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        boxes.boxes.clear();
        c.prepare();
        DialogScript first;
        c.steps(first);
        Run(first);
        c.check();
        // Taken between the openings. In the weight case this also checks that the payload of
        // 538.6 does not drift to 539 when the weight, shown as 901, is applied again.
        const float xg = state.Xg, zg = state.Zg, from = o.PayloadMin, to = o.PayloadMax;
        DialogScript again;
        again.Step(c.reopened).Click(1011).Click(1);
        Run(again);
        EXPECT_EQ(state.Xg, xg);
        EXPECT_EQ(state.Zg, zg);
        EXPECT_EQ(o.PayloadMin, from);
        EXPECT_EQ(o.PayloadMax, to);
        // Covers both openings of the case, as the recorder was cleared only before the first.
        EXPECT_TRUE(boxes.boxes.empty()) << Texts(boxes);
        TearDown();
    }
}

}  // namespace
