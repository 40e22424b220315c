// The Motor Data dialog driven by scripts on the demo project's motor: Apply
// and its rpm range checks, power at the prop shaft, the weight and
// consumption units, Default, the curve check of OK, Cancel and Abort, the
// edited mark, a motor without a transmission, and one keystroke on the real
// window.
#include "editors/motor_data_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/state.h"
#include "editors/drive_dimensions_dialog.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "records/demo_data.h"
#include "records/record_io.h"
#include "records/record_ranges.h"
#include "records/state.h"
#include "solvers/demo_fixture.h"
#include "solvers/run_fixture.h"
#include "solvers/state.h"
#include "support/dialog_runs.h"
#include "support/message_boxes.h"

namespace {

using platform::Dialog;
using platform::DialogScript;

const char* const kInvalid = "Invalid value entered.";

// A curve that passes the OK check: power = MaxPower (r + r^2 - r^3) from
// 0.25 to 1.25 times the rated rpm, the peak near the middle of the range.
void MatchingCurve(records::MotorRecord& m)
{
    m.CurveStartRpm = 0.25f * m.RatedRpm;
    m.CurveRpmStep = m.RatedRpm / 15.0f;
    for (int i = 0; i < 16; ++i) {
        const double r = (m.CurveStartRpm + i * m.CurveRpmStep) / m.RatedRpm;
        m.CurvePower[static_cast<std::size_t>(i)] = static_cast<float>(m.MaxPower * (r + r * r - r * r * r));
    }
}

class MotorDataDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1});
        core::Language = 2;
        editors::ResetMotorDataDialogState();
        platform::ClearDialogScripts();
        platform::OpenChildWindow(core::MainUnit, "motor");
        MatchingCurve(records::CurrentMotor);
        records::CurrentMotor.Edited = false;
        core::UpgradeNeeded = false;
    }
    void TearDown() override
    {
        platform::SetDialogShownHook({});
        platform::ClearDialogScripts();
        platform::CloseFrame();
    }
    std::shared_ptr<platform::DialogScriptRun> Run(const DialogScript& script, bool expectOk)
    {
        return testsupport::RunScriptedDialog(165, script, expectOk, [] { editors::MotorDataDialog(); });
    }
    std::string LastBox() const { return boxes.boxes.empty() ? std::string() : boxes.boxes.back().text; }
    testsupport::MessageBoxRecorder boxes;
};

// The rpm range of Apply: the rated rpm is the middle, rounded half away
// from zero; the three checks in their order; every character of a field
// counts (a seven-digit number is past 8000 whatever its first six say);
// a stopped Apply keeps "?" (OK blocked).
TEST_F(MotorDataDialogTest, ApplyChecksTheRpmRange)
{
    struct Case {
        const char* from;
        const char* to;
        const char* message;   // "" when Apply passes
        const char* rated;     // field 1022 afterwards
    };
    const Case cases[] = {
        {"1500", "5801", "", "3651"},
        {"1500", "1500", "", "1500"},
        {"4000", "8000", "", "6000"},
        {"", "5000", "Lower limit of WOT rpm is less than 1500.", "5200"},
        {"4000", "", "Invalid WOT rpm range.", "5200"},
        {"4000", "1234567", "Upper limit of WOT rpm exceeded 8000.", "5200"},
        {"5000", "4999", "Invalid WOT rpm range.", "5200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + ".." + c.to);
        records::CurrentMotor = runfixture::DemoMotor();
        boxes.boxes.clear();
        const bool passes = std::string(c.message).empty();
        DialogScript s;
        s.Set(1072, c.from).Set(1023, c.to).Set(1431, "50").Click(1011).Step([&](Dialog& d) {
            EXPECT_EQ(d.Text(1022), c.rated);
            EXPECT_EQ(d.Text(1107), passes ? "" : "?");
        });
        s.Click(1);
        if (!passes)   // OK waits for a passed Apply
            s.Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
        // The changed power makes the curve check warn: Ignore accepts.
        boxes.answers = {platform::MsgAnswer::Ignore};
        Run(s, passes);
        if (passes) {
            ASSERT_EQ(boxes.boxes.size(), 1u);   // the curve warning only
            EXPECT_FLOAT_EQ(records::CurrentMotor.RatedRpm, std::stof(std::string(c.from)) / 2 + std::stof(std::string(c.to)) / 2);
        } else {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, c.message);
            EXPECT_EQ(boxes.boxes[0].caption, "Error");
            // Cancel gave the motor back, the power taken before the check too.
            EXPECT_FLOAT_EQ(records::CurrentMotor.MaxPower, 40.0f);
        }
    }
}

// Power at the prop shaft: type 3 gives the crank-shaft power through the
// 0.9 efficiency, and the radio state is kept for the next opening.
TEST_F(MotorDataDialogTest, PowerAtThePropShaft)
{
    DialogScript s;
    s.Click(1021)
        .Step([](Dialog& d) {
            EXPECT_FALSE(d.Enabled(1431));
            EXPECT_TRUE(d.Enabled(1432));
            EXPECT_EQ(d.Text(1432), "36.0");   // 40 x 0.9 at opening
        })
        .Set(1432, "100")
        .Select(1025, 3)
        .Click(1011)
        .Step([](Dialog& d) { EXPECT_EQ(d.Text(1431), "111.1"); })
        .Click(2);
    Run(s, false);
    EXPECT_TRUE(editors::PowerAtPropShaft);
    EXPECT_FLOAT_EQ(records::CurrentMotor.MaxPower, 40.0f);   // Cancel

    DialogScript again;
    again.Step([](Dialog& d) { EXPECT_TRUE(d.Logical(1021)); }).Click(2);
    Run(again, false);
}

// The weight converts only when the shown unit changes: a second click on
// lbf keeps 220.3, and OK stores the weight in kG.
TEST_F(MotorDataDialogTest, WeightConvertsOncePerUnitChange)
{
    DialogScript s;
    s.Set(1024, "100")
        .Click(1168)
        .Step([](Dialog& d) { EXPECT_EQ(d.Text(1024), "220.3"); })
        .Click(1168)
        .Step([](Dialog& d) { EXPECT_EQ(d.Text(1024), "220.3"); })
        .Click(1167)
        .Step([](Dialog& d) { EXPECT_EQ(d.Text(1024), "100.0"); })
        .Click(1168)
        .Click(1);
    Run(s, true);
    EXPECT_NEAR(records::CurrentMotor.Weight, 100.0, 0.05);   // 220.3 lbf
    EXPECT_TRUE(boxes.boxes.empty());
}

// The consumption converts from the unit in force; a number left as shown
// keeps the value it was shown for, so the steps add no rounding (10 kG/h
// shown as 3.64 gph is 10.00 kG/h again, and is stored as 10); the unit in
// force stays the checked one across the Dimensions dialog (its return used
// to reset it to kG/h).
TEST_F(MotorDataDialogTest, ConsumptionUnitsStepByStep)
{
    DialogScript dims;
    dims.Click(2);
    auto nested = platform::PushDialogScript(212, dims);
    DialogScript s;
    s.Check(1113)
        .Set(1112, "10")
        .Click(1110)
        .Step([](Dialog& d) { EXPECT_EQ(d.Text(1112), "13.79"); })
        .Click(1081)
        .Click(1111)
        .Step([](Dialog& d) { EXPECT_EQ(d.Text(1112), "3.64"); })
        .Click(1109)
        .Step([](Dialog& d) { EXPECT_EQ(d.Text(1112), "10.00"); })
        .Click(1111)
        .Click(1);
    Run(s, true);
    EXPECT_TRUE(nested->ran);
    EXPECT_EQ(records::CurrentMotor.FuelRate, 10.0f);
}

// Default: the applied power times the specific consumption of strokes and
// fuel, which the motor takes at once; no strokes chosen is refused.
TEST_F(MotorDataDialogTest, DefaultConsumption)
{
    records::CurrentMotor.MaxPower = 200;
    DialogScript s;
    s.Select(1457, 2)
        .Check(1113)
        .Click(1110)
        .Click(1123)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1112), "48.60");
            EXPECT_TRUE(d.Logical(1109));
            EXPECT_EQ(records::CurrentMotor.Strokes, 4);
            EXPECT_EQ(records::CurrentMotor.FuelKind, 1);
        })
        .Click(2);
    Run(s, false);
    EXPECT_EQ(records::CurrentMotor.Strokes, 2);   // Cancel

    records::CurrentMotor.Strokes = 0;
    DialogScript none;
    none.Step([](Dialog& d) { EXPECT_EQ(d.Int(1457), 0); }).Click(1123).Click(2);
    Run(none, false);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, kInvalid);
}

// OK compares the stored curve with the power and the rpm range: 1.5 % off
// the power or 4 % off the middle warns, 0.9 % and 2.9 % do not; no power
// or no range is a mismatch.  Retry stays, Ignore accepts.
TEST_F(MotorDataDialogTest, CurveCheckOfOk)
{
    struct Case {
        double powerOff, rpmOff;
        float maxPower, minRpm, maxRpm;
        bool warns;
    };
    const Case cases[] = {
        {0.015, 0, 40, 5000, 5800, true},  {0, 0.04, 40, 5000, 5800, true},
        {0.009, 0, 40, 5000, 5800, false}, {0, 0.029, 40, 5000, 5800, false},
        {0, 0, 0, 5000, 5800, true},       {0, 0, 40, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.powerOff) + " " + std::to_string(c.rpmOff) + " " + std::to_string(c.maxPower));
        records::MotorRecord& m = records::CurrentMotor;
        m = runfixture::DemoMotor();
        m.MaxPower = c.maxPower;
        m.MinRpm = c.minRpm;
        m.MaxRpm = c.maxRpm;
        // The peak at point 6, the others at half power.
        const double middle = 5400;
        m.CurveRpmStep = 100;
        m.CurveStartRpm = static_cast<float>(middle * (1 + c.rpmOff) - 5 * 100);
        m.CurvePower.fill(20);
        m.CurvePower[5] = static_cast<float>(40 * (1 + c.powerOff));
        boxes.boxes.clear();
        boxes.answers = {platform::MsgAnswer::Retry, platform::MsgAnswer::Ignore};
        DialogScript s;
        s.Click(1);
        if (c.warns)
            s.Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(1);
        Run(s, true);
        ASSERT_EQ(boxes.boxes.size(), c.warns ? 2u : 0u);
        if (c.warns) {
            EXPECT_EQ(boxes.boxes[0].text, "The performance curve does not match specified RPM and power.");
            EXPECT_EQ(boxes.boxes[0].caption, "Warning");
            EXPECT_EQ(boxes.boxes[0].buttons, platform::MsgButtons::AbortRetryIgnore);
        }
    }
}

// Every motor of the demo data, untouched: OK passes the curve check
// without a word (the first peak of its curve within 3 % of the middle of
// its WOT rpm range, the peak power within 1 % of its maximum power), and
// its rated rpm is that middle, as Apply would make it.
TEST_F(MotorDataDialogTest, EveryDemoMotorPassesTheCurveCheck)
{
    records::DemoTables tables;
    std::string error;
    ASSERT_TRUE(records::ReadDemoTables(demofixture::DemoSourceFolder(), tables, error)) << error;
    ASSERT_GE(tables.Motors.size(), 6u);
    for (const records::MotorRecord& motor : tables.Motors) {
        SCOPED_TRACE(motor.Name.Utf8());
        records::CurrentMotor = motor;
        boxes.boxes.clear();
        boxes.answers = {platform::MsgAnswer::Abort};
        DialogScript s;
        s.Click(1);
        Run(s, true);
        EXPECT_TRUE(boxes.boxes.empty()) << (boxes.boxes.empty() ? std::string() : boxes.boxes[0].text);
        EXPECT_EQ(motor.RatedRpm, (motor.MinRpm + motor.MaxRpm) / 2);
    }
}

// Abort in the curve warning: the motor is as before the dialog, the drive
// leg and its size taken by the Dimensions dialog's OK included, while the
// typed name stays the edited name.
TEST_F(MotorDataDialogTest, AbortRestoresTheMotorAndLegKeepsTheName)
{
    const records::MotorRecord before = records::CurrentMotor;
    const records::LegDimensions legBefore = solvers::ProjectLeg;
    DialogScript dims;
    dims.Set(1336, "300").Click(1011).Click(1376).Click(1);
    auto nested = platform::PushDialogScript(212, dims);
    DialogScript s;
    s.Click(1081)
        .Step([](Dialog&) {
            EXPECT_EQ(solvers::LegSize, 3);
            EXPECT_FLOAT_EQ(records::CurrentMotor.Leg.LegPropZ[0], 0.3f);
        })
        .Set(1010, "  Typed name")
        .Set(1024, "90")
        .Set(1431, "60")
        .Click(1011)
        .Click(1);
    boxes.answers = {platform::MsgAnswer::Abort};
    Run(s, false);
    EXPECT_TRUE(nested->ran);
    EXPECT_EQ(core::EditedMotorName, "Typed name");
    const records::MotorRecord& m = records::CurrentMotor;
    EXPECT_EQ(m.MaxPower, before.MaxPower);
    EXPECT_EQ(m.Weight, before.Weight);
    EXPECT_EQ(m.Leg.LegPropZ, before.Leg.LegPropZ);
    EXPECT_EQ(solvers::LegSize, 2);
    EXPECT_EQ(solvers::ProjectLeg.LegPropZ, legBefore.LegPropZ);
    EXPECT_EQ(solvers::ProjectLeg.HingePropX, legBefore.HingePropX);
}

// The edited mark and UpgradeNeeded describe this opening only: an OK with
// nothing compared changed clears both, a new weight sets both; a changed
// description alone is no change.
TEST_F(MotorDataDialogTest, EditedMarkFollowsTheComparedFields)
{
    records::CurrentMotor.Edited = true;
    core::UpgradeNeeded = true;
    DialogScript same;
    same.Set(1099, "another description").Click(1);
    Run(same, true);
    EXPECT_FALSE(records::CurrentMotor.Edited);
    EXPECT_FALSE(core::UpgradeNeeded);
    EXPECT_EQ(records::CurrentMotor.Description.Utf8(), "another description");
    EXPECT_EQ(core::EditedMotorName, "Norvik 40 2T");

    DialogScript heavier;
    heavier.Set(1024, "80").Click(1);
    Run(heavier, true);
    EXPECT_TRUE(records::CurrentMotor.Edited);
    EXPECT_TRUE(core::UpgradeNeeded);
    EXPECT_FLOAT_EQ(records::CurrentMotor.Weight, 80.0f);

    // An unreadable gear ratio keeps the dialog open with two boxes.
    DialogScript bad;
    bad.Set(1026, "x").Click(1).Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
    boxes.boxes.clear();
    Run(bad, false);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].caption, "Input Error");
    EXPECT_EQ(boxes.boxes[1].text, kInvalid);
    EXPECT_FLOAT_EQ(records::CurrentMotor.GearRatio, 1.85f);
}

// A unit typed after the number is refused whole: the field is cut at nine
// characters, never inside one, and the box names the first letter.
TEST_F(MotorDataDialogTest, ATypedUnitIsNamedWholeInTheBox)
{
    DialogScript s;
    s.Set(1026, "41,5 л/ч").Click(1).Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
    Run(s, false);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Invalid record: \" 41,5 л/ч \" Not a digit: \"л\".");
    EXPECT_EQ(boxes.boxes[1].text, kInvalid);
    EXPECT_FLOAT_EQ(records::CurrentMotor.GearRatio, 1.85f);
}

// Apply and OK with nothing typed keep the motor as stored, and a gear ratio
// typed with a comma or a point is the same number, whatever the desktop's
// locale: what Motor > Save would write is the record with that one change.
TEST_F(MotorDataDialogTest, TypedDecimalsAndAnUntouchedOkKeepEveryFraction)
{
    struct Case {
        const char* typed;   // the gear ratio typed; nullptr: nothing
        float gearRatio;
    };
    const Case cases[] = {{nullptr, 1.85f}, {"2,15", 2.15f}, {"2.15", 2.15f}, {"0,5", 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed == nullptr ? "nothing typed" : c.typed);
        SetUp();
        records::MotorRecord expected = records::CurrentMotor;
        expected.GearRatio = c.gearRatio;
        DialogScript s;
        if (c.typed != nullptr)
            s.Set(1026, c.typed);
        s.Click(1011).Click(1);
        Run(s, true);
        EXPECT_TRUE(boxes.boxes.empty()) << LastBox();
        EXPECT_FLOAT_EQ(records::CurrentMotor.GearRatio, c.gearRatio);
        EXPECT_EQ(records::PackMotor(records::CurrentMotor), records::PackMotor(expected));
        TearDown();
    }
}

// A motor without a transmission type: no power at the prop shaft, and Apply
// asks for a type instead of dividing by its zero efficiency.
TEST_F(MotorDataDialogTest, NoTransmissionType)
{
    records::CurrentMotor.Transmission = 0;
    DialogScript s;
    s.Step([](Dialog& d) {
         EXPECT_EQ(d.Text(1432), "0.0");
         EXPECT_EQ(d.Int(1025), 0);
         EXPECT_TRUE(d.Enabled(1081));   // enabled at opening whatever the type
     })
        .Click(1021)
        .Set(1432, "100")
        .Click(1011)
        .Step([](Dialog& d) { EXPECT_EQ(d.Text(1107), "?"); })
        .Select(1025, 2)
        .Step([](Dialog& d) { EXPECT_FALSE(d.Enabled(1081)); })
        .Click(1011)
        .Step([](Dialog& d) { EXPECT_EQ(d.Text(1431), "105.3"); })
        .Click(2);
    Run(s, false);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Choose the crank shaft to prop transmission.");
    EXPECT_EQ(records::CurrentMotor.Transmission, 0);
    EXPECT_EQ(records::CurrentMotor.MaxPower, 40.0f);
}

// The real window: a keystroke in the power field shows "?" and OK does
// nothing until Apply.
TEST_F(MotorDataDialogTest, RealWidgetsKeystrokeBlocksOk)
{
    bool shown = false;
    platform::SetDialogShownHook([&](Dialog& d) {
        shown = true;
        EXPECT_EQ(d.Text(1107), "");
        EXPECT_TRUE(platform::SimulateKeys(d, 1431, "5"));
        EXPECT_EQ(d.Text(1107), "?");
        EXPECT_TRUE(platform::SimulateClick(d, 1));
        EXPECT_TRUE(d.IsRunning());
        EXPECT_TRUE(platform::SimulateClick(d, 2));
        if (d.IsRunning())
            d.Exit(-99);
    });
    core::OkFlag = true;
    editors::MotorDataDialog();
    platform::SetDialogShownHook({});
    EXPECT_TRUE(shown);
    EXPECT_FALSE(core::OkFlag);
    EXPECT_FLOAT_EQ(records::CurrentMotor.MaxPower, 40.0f);
}

}  // namespace

namespace {

// A weight or a consumption nobody typed is stored again bit for bit,
// whatever unit shows it when OK is pressed, and however often the units
// were clicked: 216 kG is not 216.0132, 41 kG/h not 40.99875, and the
// heaviest motor shown in lbf is no motor out of range.
TEST_F(MotorDataDialogTest, AValueNobodyTypedIsStoredBitForBitInEveryUnit)
{
    struct Case {
        float weight;
        float rate;
        int fuel;
        std::vector<int> clicks;
    } const cases[] = {
        {216.0f, 41.0f, 1, {1168}},
        {216.0f, 41.0f, 1, {1110}},
        {216.0f, 41.0f, 2, {1111}},
        {216.0f, 41.0f, 1, {1168, 1167, 1168, 1110, 1111, 1109, 1110}},
        {999999.9f, 724.99f, 1, {1168, 1110}},
        {999999.9f, 839.99f, 2, {1168, 1111}},
        {0.1f, 0.01f, 1, {1168, 1111}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.weight) + " kG, " + std::to_string(c.rate) + " kG/h, clicks " +
                     std::to_string(c.clicks.size()));
        SetUp();
        boxes.boxes.clear();
        records::CurrentMotor.Weight = c.weight;
        records::CurrentMotor.FuelRate = c.rate;
        records::CurrentMotor.FuelKind = static_cast<std::int8_t>(c.fuel);
        DialogScript s;
        for (const int radio : c.clicks)
            s.Click(radio).Step([](Dialog& d) {
                EXPECT_EQ(d.Text(1024).find('*'), std::string::npos) << d.Text(1024);
                EXPECT_EQ(d.Text(1112).find('*'), std::string::npos) << d.Text(1112);
            });
        s.Click(1);
        Run(s, true);
        EXPECT_TRUE(boxes.boxes.empty()) << LastBox();
        EXPECT_EQ(records::CurrentMotor.Weight, c.weight);
        EXPECT_EQ(records::CurrentMotor.FuelRate, c.rate);
        TearDown();
    }
}

// A number typed in lbf, l/h or gph is refused with the range in the unit
// shown, at the unit click and at OK alike, and one at the end of that range
// is taken, shows in every unit without a "*", and is stored within the
// motor's range.
TEST_F(MotorDataDialogTest, EachUnitTakesItsOwnRangeAndNamesIt)
{
    struct Case {
        int unit;          // the radio clicked before typing
        int field;
        const char* typed;
        int fuel;
        const char* refusal;   // "" when taken
    } const cases[] = {
        {1168, 1024, "2202642.9", 1, ""},
        {1168, 1024, "2202643.0", 1, "Motor weight, lbf: the value must lie between 0 and 2202642.9"},
        {1167, 1024, "1000000.0", 1, "Motor weight, kG: the value must lie between 0 and 999999.9"},
        {1109, 1112, "724.99", 1, ""},
        {1109, 1112, "725.00", 1, "Fuel consumption, kG/h: the value must lie between 0 and 724.99"},
        {1109, 1112, "839.99", 2, ""},
        {1109, 1112, "840.00", 2, "Fuel consumption, kG/h: the value must lie between 0 and 839.99"},
        {1110, 1112, "999.99", 1, ""},
        {1110, 1112, "999.99", 2, ""},
        {1110, 1112, "1000.0", 2, "Fuel consumption, l/h: the value must lie between 0 and 999.99"},
        {1111, 1112, "264.19", 1, ""},
        {1111, 1112, "264.19", 2, ""},
        {1111, 1112, "264.20", 1, "Fuel consumption, gph: the value must lie between 0 and 264.19"},
    };
    const int weightUnits[] = {1167, 1168};
    const int rateUnits[] = {1109, 1110, 1111};
    for (const Case& c : cases) {
        for (const bool atOk : {false, true}) {
            SCOPED_TRACE(std::string(c.typed) + " after " + std::to_string(c.unit) + (atOk ? ", OK" : ", unit"));
            SetUp();
            boxes.boxes.clear();
            records::CurrentMotor.FuelKind = static_cast<std::int8_t>(c.fuel);
            const records::MotorRecord before = records::CurrentMotor;
            const bool taken = *c.refusal == '\0';
            DialogScript s;
            s.Click(c.unit).Set(c.field, c.typed);
            if (atOk) {
                s.Click(1);
            } else {
                for (const int unit : c.field == 1024 ? std::vector<int>(std::begin(weightUnits), std::end(weightUnits))
                                                      : std::vector<int>(std::begin(rateUnits), std::end(rateUnits)))
                    s.Click(unit).Step([&c](Dialog& d) {
                        EXPECT_EQ(d.Text(c.field).find('*'), std::string::npos) << d.Text(c.field);
                    });
                s.Click(1);
            }
            if (!taken)
                s.Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
            Run(s, taken);
            if (taken) {
                EXPECT_TRUE(boxes.boxes.empty()) << LastBox();
                EXPECT_FALSE(records::MotorFieldOutOfRange(records::CurrentMotor));
            } else {
                ASSERT_FALSE(boxes.boxes.empty());
                EXPECT_EQ(boxes.boxes.front().text, c.refusal);
                EXPECT_EQ(records::CurrentMotor.Weight, before.Weight);
                EXPECT_EQ(records::CurrentMotor.FuelRate, before.FuelRate);
            }
            TearDown();
        }
    }
}

}  // namespace

namespace {

// Each field is read whole.  The rpm fields: leading zeros past the sixth
// character still give the number typed (a reader cut at six would take
// "0001500" for 150 and "00005000" for 500).  The number fields: a text of
// ten characters is refused by the reader as too long (one cut at nine
// would take "12345678.9" for 12345678 and refuse its range instead).
TEST_F(MotorDataDialogTest, EveryFieldIsReadWhole)
{
    struct Case {
        int field;
        const char* typed;
        int button;
        const char* box;   // the first box; "" when taken
    } const cases[] = {
        {1072, "0001500", 1011, ""},
        {1023, "00005000", 1011, ""},
        {1023, "0000008001", 1011, "Upper limit of WOT rpm exceeded 8000."},
        {1431, "12345678.9", 1011, "Record \" 12345678.9 \" length exeeds 9 digits."},
        {1026, "0000002.15", 1, "Record \" 0000002.15 \" length exeeds 9 digits."},
        {1024, "12345678.9", 1, "Record \" 12345678.9 \" length exeeds 9 digits."},
        {1112, "0000012.55", 1, "Record \" 0000012.55 \" length exeeds 9 digits."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
        SetUp();
        boxes.boxes.clear();
        records::CurrentMotor = runfixture::DemoMotor();
        records::CurrentMotor.MinRpm = 1500;
        records::CurrentMotor.MaxRpm = 1500;
        const bool taken = *c.box == '\0';
        DialogScript s;
        s.Set(c.field, c.typed).Click(c.button);
        if (c.button == 1011)
            s.Step([&](Dialog& d) { EXPECT_EQ(d.Text(1107), taken ? "" : "?"); });
        s.Click(2);
        Run(s, false);
        if (taken) {
            EXPECT_TRUE(boxes.boxes.empty()) << LastBox();
        } else {
            ASSERT_FALSE(boxes.boxes.empty());
            EXPECT_EQ(boxes.boxes.front().text, c.box);
        }
        TearDown();
    }
}

}  // namespace
