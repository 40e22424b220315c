// Every number field of the Hull Data, Motor Data and drive-leg dialogs at
// both ends of its range: the largest and the smallest value taken are
// stored (through the packed record), shown as typed when the dialog opens
// again and taken again unchanged by an Apply or OK with nothing typed; the
// next value beyond either end is refused with the field's range and leaves
// the value as it was.  A value stored past today's range by an earlier
// release, left as shown, is kept as stored and blocks no other edit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/state.h"
#include "editors/drive_dimensions_dialog.h"
#include "editors/hull_data_dialog.h"
#include "editors/motor_data_dialog.h"
#include "platform/dialog_script.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/text.h"
#include "records/record_io.h"
#include "records/record_ranges.h"
#include "records/state.h"
#include "solvers/run_fixture.h"
#include "solvers/state.h"
#include "support/dialog_runs.h"
#include "support/message_boxes.h"

namespace {

using platform::Dialog;
using platform::DialogScript;

enum class Editor { Hull, Motor, Leg };

// One field: the value it edits, the texts of the ends of its range and of
// the values one step beyond them, and the box that refuses those.
struct FieldCase {
    Editor editor;
    int field;
    float* (*value)();
    const char* largest;
    const char* smallest;
    const char* aboveTop;
    const char* belowBottom;   // nullptr: the field takes no sign
    const char* refusal;       // the box of a value beyond the top
    const char* lowRefusal;    // of one below the bottom, when another
};

records::HullRecord& Hull() { return records::CurrentHull; }
records::MotorRecord& Motor() { return records::CurrentMotor; }

const char* const kMotorInvalid = "Invalid value entered.";   // Motor Data's box of 0 or less

const FieldCase kCases[] = {
    {Editor::Hull, 1001, [] { return &Hull().Displacement; }, "999999.9", "0.0", "1000000.0", "-0.1",
     "Total displacement, kG: the value must lie between 0 and 999999.9", nullptr},
    {Editor::Hull, 1000, [] { return &Hull().EmptyWeight; }, "999999.9", "0.0", "1000000.0", "-0.1",
     "Empty equipped hull weight, kG: the value must lie between 0 and 999999.9", nullptr},
    {Editor::Hull, 1012, [] { return &Hull().Length; }, "327.67", "0.00", "327.68", "-0.01",
     "Length, m: the value must lie between 0 and 327.67", nullptr},
    // The speed range starts from the length along chine and the bottom
    // breadth: neither is taken as 0.
    {Editor::Hull, 1002, [] { return &Hull().ChineLength; }, "99999.99", "0.01", "100000.00", "0.00",
     "Length along chine, m: the value must lie between 0.01 and 99999.99", nullptr},
    {Editor::Hull, 1022, [] { return &Hull().BeamOverall; }, "99999.99", "0.00", "100000.00", "-0.01",
     "Beam overall, m: the value must lie between 0 and 99999.99", nullptr},
    // A beam of 0 takes the bottom breadth's (the model's rule): 0.01 is
    // the smallest kept as typed.
    {Editor::Hull, 1406, [] { return &Hull().Beam; }, "99999.99", "0.01", "100000.00", "-0.01",
     "Beam, m: the value must lie between 0 and 99999.99", nullptr},
    {Editor::Hull, 1003, [] { return &Hull().BottomBeam; }, "5151.50", "0.01", "5151.51", "0.00",
     "Bottom breadth amidships, m: the value must lie between 0.01 and 5151.50", nullptr},
    {Editor::Hull, 1004, [] { return &Hull().DeadriseMidship; }, "45.0", "0.0", "45.1", "-0.1",
     "Deadrise amidships, deg.: the value must lie between 0 and 45", nullptr},
    {Editor::Hull, 1005, [] { return &Hull().DeadriseTransom; }, "45.0", "0.0", "45.1", "-0.1",
     "Deadrise at transom, deg.: the value must lie between 0 and 45", nullptr},
    {Editor::Hull, 1007, [] { return &Hull().TransomAngle; }, "327.60", "-327.60", "327.61", "-327.61",
     "Transom angle, deg: the value must lie between -327.60 and 327.60", nullptr},
    // The options' X field, which the LCG goes into, takes no sign.
    {Editor::Hull, 1006, [] { return &Hull().Lcg; }, "999.99", "0.00", "1000.00", "-0.01",
     "Center of gravity abscissa, m: the value must lie between 0 and 999.99", nullptr},
    {Editor::Motor, 1431, [] { return &Motor().MaxPower; }, "999999.9", "0.1", "1000000.0", "0",
     "Maximum power, hp: the value must lie between 0 and 999999.9", kMotorInvalid},
    {Editor::Motor, 1026, [] { return &Motor().GearRatio; }, "999.99", "0.01", "1000.00", "0",
     "Gear ratio: the value must lie between 0 and 999.99", kMotorInvalid},
    {Editor::Motor, 1024, [] { return &Motor().Weight; }, "999999.9", "0.1", "1000000.0", "0",
     "Motor weight, kG: the value must lie between 0 and 999999.9", kMotorInvalid},
    // Petrol: 724.99 kG/h is 999.99 l/h.
    {Editor::Motor, 1112, [] { return &Motor().FuelRate; }, "724.99", "0.01", "725.00", "0",
     "Fuel consumption, kG/h: the value must lie between 0 and 724.99", kMotorInvalid},
    // The leg's fields take digits only: 0 is the smallest typed.  A Z
    // takes a sign from the drive layout's Z field, and keeps its range.
    {Editor::Leg, 1337, [] { return &Motor().Leg.HingePropX; }, "999999", "0", "1000000", nullptr,
     "Drive leg dimensions, mm: the value must lie between 0 and 999999", nullptr},
    {Editor::Leg, 1336, [] { return &Motor().Leg.LegPropZ[0]; }, "999999", "0", "0999999999", nullptr,
     "Drive leg dimensions, mm: the value must lie between -99999 and 999999", nullptr},
    {Editor::Leg, 1368, [] { return &Motor().Leg.PlateH; }, "999999", "0", "1000000", nullptr,
     "Drive leg dimensions, mm: the value must lie between 0 and 999999", nullptr},
    {Editor::Leg, 1443, [] { return &Motor().Leg.PlateArea; }, "999999", "0", "1000000", nullptr,
     "Anti-ventilation plate area, sq.cm: the value must lie between 0 and 999999", nullptr},
};

class FieldRangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1});
        core::SetLanguage(2);
        editors::ResetMotorDataDialogState();
        platform::ClearDialogScripts();
        platform::OpenChildWindow(core::MainUnit, "main");
        // A leg without a plate whose prop positions lie below its height,
        // so that no size but the one typed decides.
        Motor().Leg.HingePropX = 1.0f;
        Motor().Leg.LegPropZ = {0.5f, 0.5f, 0.5f};
        Motor().Leg.PlateArea = 0;
        Motor().Leg.PlateH = 0.1f;
    }
    void TearDown() override
    {
        platform::SetDialogShownHook({});
        platform::ClearDialogScripts();
        platform::CloseFrame();
        runfixture::ResetAll();
        core::SetLanguage(1);
    }
    // The dialog of the editor run with the script; a changed motor power
    // makes Motor Data's curve check ask, and Ignore accepts.
    void Run(Editor editor, const DialogScript& script, bool expectOk)
    {
        boxes.answers = {platform::MsgAnswer::Ignore};
        switch (editor) {
        case Editor::Hull:
            testsupport::RunScriptedDialog(editors::kHullDataDialogEn, script, expectOk,
                                           [] { editors::EditHullData(); });
            return;
        case Editor::Motor:
            testsupport::RunScriptedDialog(editors::kMotorDataDialogEn, script, expectOk,
                                           [] { editors::MotorDataDialog(); });
            return;
        case Editor::Leg:
            testsupport::RunScriptedDialog(editors::kDriveDimensionsDialogEn, script, expectOk,
                                           [] { editors::DriveDimensionsDialog(); });
            return;
        }
    }
    // The fields typed (none: the dialog as it opens), then Apply and OK:
    // Hull Data and the leg take their fields at Apply, Motor Data its power
    // at Apply and the rest at OK.
    static DialogScript Typed(const FieldCase& c, const char* text)
    {
        DialogScript s;
        Prepared(c, s);
        if (text != nullptr)
            s.Set(c.field, text);
        s.Click(1011).Click(1);
        return s;
    }
    // Beam overall is open to typing only with two hulls or more; a bottom
    // breadth of 5151.50 m planes only on a length along chine of 303 m or
    // more, and a length along chine of 0.01 m carries a breadth of 0.17 m
    // at most.
    static void Prepared(const FieldCase& c, DialogScript& s)
    {
        if (c.field == 1022)
            s.Set(1558, "2");
        if (c.field == 1003)
            s.Set(1002, "400.00");
        if (c.field == 1002)
            s.Set(1003, "0.17");
    }
    // What the databases keep: the record packed and read back.
    static void StoredAndReadBack()
    {
        records::HullSpecsData specs;
        records::UnpackHull(records::PackHull(Hull(), records::CurrentHullSpecs), Hull(), specs);
        records::MotorRecord motor;
        records::UnpackMotor(records::PackMotor(Motor()), motor);
        Motor() = motor;
    }
    // The boxes other than Motor Data's curve question.
    std::vector<std::string> RangeBoxes() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes.boxes)
            if (b.text.find("performance curve") == std::string::npos)
                texts.push_back(b.text);
        return texts;
    }
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(FieldRangesTest, EachEndIsStoredShownAndTakenAgainAndTheNextBeyondIsRefused)
{
    for (const FieldCase& c : kCases) {
        for (const bool top : {true, false}) {
            const char* end = top ? c.largest : c.smallest;
            SCOPED_TRACE(std::to_string(c.field) + " " + end);
            SetUp();
            boxes.boxes.clear();
            Run(c.editor, Typed(c, end), true);
            EXPECT_EQ(RangeBoxes(), std::vector<std::string>{});
            StoredAndReadBack();
            const float stored = *c.value();

            // Opened again: shown as typed; taken again unchanged.
            boxes.boxes.clear();
            DialogScript again;
            again.Step([&](Dialog& d) { EXPECT_EQ(d.Text(c.field), end); });
            again.Click(1011).Click(1);
            Run(c.editor, again, true);
            EXPECT_EQ(RangeBoxes(), std::vector<std::string>{});
            EXPECT_EQ(*c.value(), stored);

            // One step beyond: refused, the value kept.
            boxes.boxes.clear();
            const char* beyond = top ? c.aboveTop : c.belowBottom;
            if (beyond == nullptr) {
                TearDown();
                continue;
            }
            DialogScript refused;
            Prepared(c, refused);
            refused.Set(c.field, beyond).Click(1011);
            if (c.editor == Editor::Motor)
                refused.Click(1);
            refused
                .Step([&](Dialog& d) {
                    EXPECT_TRUE(d.IsRunning());
                    EXPECT_EQ(*c.value(), stored);
                })
                .Click(2);
            Run(c.editor, refused, false);
            const char* box = !top && c.lowRefusal != nullptr ? c.lowRefusal : c.refusal;
            EXPECT_EQ(RangeBoxes(), std::vector<std::string>{box}) << beyond;
            TearDown();
        }
    }
}

// Values an earlier release stored past today's ranges (a hull's LCG of
// 1500 m and chine length of 200000 m, a motor's gear ratio of 1000 and
// weight of 5,000,000 kG, a leg 2 km long) open and show; an Apply or OK
// that leaves them as shown keeps them as stored and takes the edit made
// beside them.
TEST_F(FieldRangesTest, AValuePastTodaysRangeLeftAsShownBlocksNoOtherEdit)
{
    Hull().Lcg = 1500;
    Hull().ChineLength = 200000;
    DialogScript hull;
    hull.Set(1001, "800").Click(1011).Click(1);
    Run(Editor::Hull, hull, true);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    EXPECT_EQ(Hull().Lcg, 1500.0f);
    EXPECT_EQ(Hull().ChineLength, 200000.0f);
    EXPECT_EQ(Hull().Displacement, 800.0f);

    Motor().GearRatio = 1000;
    Motor().Weight = 5e6f;
    DialogScript motor;
    motor.Set(1112, "12.5").Click(1);
    Run(Editor::Motor, motor, true);
    EXPECT_TRUE(RangeBoxes().empty()) << RangeBoxes().front();
    EXPECT_EQ(Motor().GearRatio, 1000.0f);
    EXPECT_EQ(Motor().Weight, 5e6f);
    EXPECT_EQ(Motor().FuelRate, 12.5f);

    Motor().Leg.HingePropX = 2000;
    DialogScript leg;
    leg.Set(1336, "600").Click(1011).Click(1);
    Run(Editor::Leg, leg, true);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
    EXPECT_EQ(Motor().Leg.HingePropX, 2000.0f);
    EXPECT_FLOAT_EQ(Motor().Leg.LegPropZ[0], 0.6f);
}

// The design speed of the optimum hull: a speed past the ends of the
// optimum hull table (where its proportions are extrapolated: no breadth at
// walking pace, a hull longer than the record holds at 99999.9 km/h) is
// refused with the table's speeds for this displacement, and leaves the
// design speed and the hull as they were; each end of that range makes a
// hull that every later step takes.  Below 0 or past what its knots show
// again, the field's own range refuses it.
TEST_F(FieldRangesTest, TheDesignSpeedMakesAHullTheRunsTakeOrIsRefused)
{
    const char* const kSpeedRange = "For speed, km/h: the value must lie between 25.9 and 48.4";
    struct Case {
        const char* typed;
        const char* refusal;   // "" when taken
    } const cases[] = {
        {"25.9", ""},
        {"48.4", ""},
        {"40.0", ""},
        {"25.8", kSpeedRange},
        {"48.5", kSpeedRange},
        {"4.3", kSpeedRange},
        {"104.0", kSpeedRange},
        {"0.5", kSpeedRange},
        {"0.0", kSpeedRange},
        {"99999.9", kSpeedRange},
        {"100000.0", "For speed, km/h: the value must lie between 0 and 99999.9"},
        {"-0.1", "For speed, km/h: the value must lie between 0 and 99999.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        boxes.boxes.clear();
        const float knots = solvers::DesignSpeed;
        const records::HullRecord before = Hull();
        const bool taken = *c.refusal == '\0';
        DialogScript s;
        s.Click(1008).Set(1009, c.typed).Click(1011).Step([&](Dialog& d) {
            EXPECT_EQ(d.Enabled(1), taken);
            if (taken) {
                EXPECT_EQ(platform::TrimBoth(platform::FormatF(solvers::DesignSpeed * 1.852, 9, 1)), c.typed);
                EXPECT_FALSE(records::HullFieldOutOfRange(Hull()));
                EXPECT_GT(Hull().ChineLength, 0.0f);
                EXPECT_TRUE(records::HullBreadthGivesPlaningSpeed(Hull()));
                EXPECT_TRUE(records::ProjectHullGivesSpeedRange());
            } else {
                EXPECT_EQ(solvers::DesignSpeed, knots);
                EXPECT_EQ(records::PackHull(Hull(), records::CurrentHullSpecs),
                          records::PackHull(before, records::CurrentHullSpecs));
            }
        }).Click(2);
        Run(Editor::Hull, s, false);
        if (taken)
            EXPECT_EQ(RangeBoxes(), std::vector<std::string>{});
        else
            EXPECT_EQ(RangeBoxes(), std::vector<std::string>{c.refusal});
        TearDown();
    }
}

// The number of hulls is read whole: "0002" is two hulls; past two digits
// it is refused with its range, by Apply and by Load defaults alike.
TEST_F(FieldRangesTest, TheNumberOfHullsIsReadWhole)
{
    DialogScript s;
    s.Set(1558, "0002").Click(1011).Click(1);
    Run(Editor::Hull, s, true);
    EXPECT_EQ(records::CurrentHullSpecs.SpecHullCount, 2);
    for (const int button : {1011, 1123}) {
        SCOPED_TRACE(button);
        boxes.boxes.clear();
        DialogScript refused;
        refused.Set(1558, "100").Click(button).Step([](Dialog&) {
            EXPECT_EQ(records::CurrentHullSpecs.SpecHullCount, 2);
        }).Click(2);
        Run(Editor::Hull, refused, false);
        EXPECT_EQ(RangeBoxes(), std::vector<std::string>{"Number of hulls: the value must lie between 1 and 99"});
    }
}

// The data sheet in US units keeps kG and metres: the 1000 pound and inch
// values next to the top of each field, taken by Load defaults, show again
// as typed; one step past the top is refused and the sheet keeps what it
// had.  The sheet has a length and a beam (one of 0 makes no hull), long
// enough for the broadest bottom to plane.
TEST_F(FieldRangesTest, TheDataSheetInPoundsAndInchesShowsWhatWasTyped)
{
    struct Case {
        int field;
        long long top;     // in steps of the last decimal
        int decimals;
        const char* refusal;
    } const cases[] = {
        {1013, 9999999, 1, "Total displacement, lb: the value must lie between 0 and 999999.9"},
        {1015, 9999999, 1, "Empty equipped hull weight, lb: the value must lie between 0 and 999999.9"},
        {1017, 9999999, 2, "Beam, in: the value must lie between 0 and 99999.99"},
    };
    auto text = [](long long steps, int decimals) {
        return platform::FormatFixed(static_cast<double>(steps) / (decimals == 1 ? 10.0 : 100.0), decimals);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        SetUp();
        records::CurrentHullSpecs.SpecLength = 300;
        records::CurrentHullSpecs.SpecBeam = 2;
        boxes.boxes.clear();
        std::vector<std::string> texts;
        for (long long k = 0; k < 1000; ++k)
            texts.push_back(text(c.top - k, c.decimals));
        DialogScript s;
        s.Click(1151);
        for (const std::string& typed : texts)
            s.Set(c.field, typed).Click(1123).Click(1151).Step([&c, typed](Dialog& d) {
                EXPECT_EQ(d.Text(c.field), typed);
            });
        const std::string beyond = text(c.top + 1, c.decimals);
        s.Set(c.field, beyond).Click(1123).Click(1151).Step([&c, &texts](Dialog& d) {
             EXPECT_EQ(d.Text(c.field), texts.back());
         }).Click(2);
        Run(Editor::Hull, s, false);
        EXPECT_EQ(RangeBoxes(), std::vector<std::string>{c.refusal});
        TearDown();
    }
}

// A value left as shown is kept whatever its range, but Motor Data's own
// rule still holds: a gear ratio or a power of 0 (a motor not yet given
// them) is no value, and OK or Apply says so.
TEST_F(FieldRangesTest, AMotorValueOfZeroLeftAsShownIsStillInvalid)
{
    for (const int field : {1026, 1431}) {
        SCOPED_TRACE(field);
        SetUp();
        boxes.boxes.clear();
        if (field == 1026)
            Motor().GearRatio = 0;
        else
            Motor().MaxPower = 0;
        DialogScript s;
        s.Click(field == 1026 ? 1 : 1011).Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
        Run(Editor::Motor, s, false);
        EXPECT_EQ(RangeBoxes(), std::vector<std::string>{kMotorInvalid});
        TearDown();
    }
}

// Load defaults from a data sheet that would give a hull the record cannot
// hold (a length of 400 m, a displacement of 10,000,000 kG) is refused with
// the range of the hull's field, and leaves the hull and the sheet as they
// were.
TEST_F(FieldRangesTest, LoadDefaultsBeyondTheRecordLeavesTheHullAsItWas)
{
    struct Case {
        int field;
        const char* typed;
        const char* refusal;
    } const cases[] = {
        {1016, "400", "Length, m: the value must lie between 0 and 327.67"},
        {1013, "10000000", "Total displacement, kG: the value must lie between 0 and 999999.9"},
        {1020, "327.7", "Transom angle, deg: the value must lie between -327.60 and 327.60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        boxes.boxes.clear();
        const records::HullRecord before = Hull();
        const records::HullSpecsData sheet = records::CurrentHullSpecs;
        DialogScript s;
        s.Set(1013, "900").Set(1015, "300").Set(1016, "4.5").Set(1017, "1.92").Set(c.field, c.typed).Click(1123);
        s.Step([&](Dialog& d) {
             EXPECT_EQ(records::PackHull(Hull(), records::CurrentHullSpecs), records::PackHull(before, sheet));
             EXPECT_EQ(d.Text(1001), "760.0");
         }).Click(2);
        Run(Editor::Hull, s, false);
        EXPECT_EQ(RangeBoxes(), std::vector<std::string>{c.refusal});
        TearDown();
    }
}

}  // namespace

namespace {

// A bottom broader than 17 lengths along chine has no planing speed (the
// options and the additional parameters would show a negative one): Apply
// and Load defaults refuse it, naming both fields, and leave the hull as it
// was; 17 chine lengths are taken.
TEST_F(FieldRangesTest, ABottomBroaderThanSeventeenChineLengthsIsRefusedWhereTyped)
{
    const char* const kRefusal = "Bottom breadth amidships, m: the value may be at most 17 times \"Length along "
                                 "chine, m\" (a broader bottom has no planing speed)";
    struct Case {
        std::vector<std::pair<int, const char*>> typed;
        int button;
        bool taken;
    } const cases[] = {
        {{{1002, "0.12"}, {1003, "2.04"}}, 1011, true},
        {{{1002, "0.12"}, {1003, "2.05"}}, 1011, false},
        {{{1002, "0.08"}}, 1011, false},   // the demo hull's breadth of 1.52 m on 8 cm
        {{{1016, "0.30"}, {1017, "4.00"}}, 1123, true},   // 3.40 m on 0.20 m
        {{{1016, "0.30"}, {1017, "4.10"}}, 1123, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed.back().second) + " " + std::to_string(c.button));
        SetUp();
        boxes.boxes.clear();
        const records::HullRecord before = Hull();
        DialogScript s;
        for (const auto& [id, text] : c.typed)
            s.Set(id, text);
        s.Click(c.button).Step([&](Dialog& d) {
            if (c.taken) {
                EXPECT_TRUE(records::HullBreadthGivesPlaningSpeed(Hull()));
                EXPECT_TRUE(c.button != 1011 || d.Enabled(1));
            } else {
                EXPECT_FALSE(d.Enabled(1));
                EXPECT_EQ(Hull().BottomBeam, before.BottomBeam);
                EXPECT_EQ(Hull().ChineLength, before.ChineLength);
            }
        }).Click(2);
        Run(Editor::Hull, s, false);
        if (c.taken)
            EXPECT_EQ(RangeBoxes(), std::vector<std::string>{});
        else
            EXPECT_EQ(RangeBoxes(), std::vector<std::string>{kRefusal});
        TearDown();
    }
}

}  // namespace
