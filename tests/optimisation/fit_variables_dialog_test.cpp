// The Fit Variables dialog: the range checks (a table of values exact in
// binary, so that the bounds are met exactly), the pending mark that holds
// the current variable, the speed/rpm pair that keeps one ticked, finer
// increments on OK, the opening ranges and the Retry/Cancel box when no
// variable is fitted.
#include "optimisation/fit_variables_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "core/state.h"
#include "optimisation/state.h"
#include "platform/dialog.h"
#include "platform/dialog_script.h"
#include "records/state.h"
#include "support/dialog_runs.h"
#include "support/message_boxes.h"

namespace {

using optimisation::FitVariables;
using platform::Dialog;
using platform::DialogScript;

// The dialog tests run on the English template and SetUp picks language 2 to match it. The
// controls are therefore named by their numeric ids throughout.
constexpr int kEn = optimisation::kFitVariablesDialogEn;

// Gives each test one project prop with known coefficients, English as the language and an empty
// script queue. FitVariables is program-wide and is not reset here, so a test that depends on a
// record's old contents has to write them first.
class FitVariablesDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ClearDialogScripts();
        core::SetLanguage(2);
        records::PropRecord prop;
        prop.Name.SetUtf8("Alu 3x13x15");
        // The opening ranges are derived from these coefficients: C0 = 1 with an increment of 0.05
        // opens as 1 - 10 * 0.05 = 0.5 to 1.5. C2 = 0 later shows as "0.000".
        prop.C0 = 1.0f;
        prop.C1 = 0.1f;
        prop.C2 = 0.0f;
        prop.C3 = 0.9f;
        prop.C4 = 1.0f;
        prop.P = 1.0f;
        records::ProjectProps = {prop};
        records::PropCount = 1;
        // SelectedProp counts from 1, so 1 names the only record in ProjectProps.
        records::SelectedProp = 1;
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        // The language is global state and would otherwise stay English for the tests that follow.
        core::SetLanguage(1);
    }
    // As a member the recorder is in place before SetUp and until after TearDown, so it catches
    // the boxes of the whole test.
    testsupport::MessageBoxRecorder boxes;
};

// One row holds the texts as a user would type them, because the check reads the dialog's fields
// and not numbers.
struct RangeCase {
    const char* min;
    const char* initial;
    const char* max;
    const char* incr;
    const char* message;  // nullptr: the check passes
};

// With 0.5 to 1.75 and a step of 0.25, the initial value must lie strictly between 0.75 and 1.5,
// and the step may be at most 0.2 * 1.25 = 0.25. Some rows break more than one rule and so fix the
// order of the checks: in the last one 0.5 + 0.5 = 1 also puts the initial value on its bound, yet
// the step size is what gets reported. Likewise an empty or reversed range is reported before the
// step.
TEST_F(FitVariablesDialogTest, CheckFitRangesTable)
{
    // The doubled backslash puts a backslash and the letter r into the expected text, not a
    // carriage return.
    const char* const kOnBound = "Начальное значение на границе\\rили вне диапазона";
    const RangeCase cases[] = {
        {"0.5", "0.75", "1.75", "0.25", kOnBound},  // m + h == s
        {"0.5", "1.5", "1.75", "0.25", kOnBound},   // M - h == s
        {"0.5", "2", "1.75", "0.25", kOnBound},     // outside
        {"0.5", "1", "1.75", "0.25", nullptr},      // h == 0.2 (M - m) passes
        {"1.75", "1", "0.5", "0.25", "Неверный диапазон"},
        {"1", "1", "1", "0.25", "Неверный диапазон"},
        {"0.5", "1", "1.75", "0", "Шаг отрицательный или нулевой"},
        {"0.5", "1", "1.75", "-0.25", "Шаг отрицательный или нулевой"},
        {"0.5", "1", "1.75", "0.5", "Шаг слишком велик"},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.min) + " " + c.initial + " " + c.max + " " + c.incr);
        // The nines are a marker: a failed check must leave the record as it was, and no row
        // contains a 9. The boxes are cleared because one recorder serves the whole table.
        FitVariables.Records[1] = {9, 9, 9, 9};
        boxes.boxes.clear();
        Dialog d;
        ASSERT_TRUE(d.Init(kEn));
        d.SetText(31, c.min);
        d.SetText(32, c.initial);
        d.SetText(33, c.max);
        d.SetText(34, c.incr);
        // CurrentFitVariable counts from 1, so 2 makes the check store into Records[1].
        optimisation::CurrentFitVariable = 2;
        const bool failed = optimisation::CheckFitRanges(d);
        const optimisation::FitVariableRecord& r = FitVariables.Records[1];
        if (c.message == nullptr) {
            EXPECT_FALSE(failed);
            EXPECT_TRUE(boxes.boxes.empty());
            EXPECT_EQ(r.Minimum, std::stof(c.min));
            EXPECT_EQ(r.Initial, std::stof(c.initial));
            EXPECT_EQ(r.Maximum, std::stof(c.max));
            EXPECT_EQ(r.Increment, std::stof(c.incr));
        } else {
            EXPECT_TRUE(failed);
            // Exactly one box: the first rule broken ends the check. ASSERT also guards the index
            // below.
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, c.message);
            EXPECT_EQ(boxes.boxes[0].caption, "Ошибка ввода");
            EXPECT_EQ(boxes.boxes[0].icon, platform::MsgIcon::Exclamation);
            EXPECT_EQ(r.Minimum, 9.0f);
            EXPECT_EQ(r.Increment, 9.0f);
        }
    }
}

// The bad text stands in the second field, after a valid minimum. A check that stored each value
// as soon as it was read would leave 0.5 in Minimum instead of the 9.
TEST_F(FitVariablesDialogTest, FieldThatIsNoNumberFailsWithTheReadersMessageOnly)
{
    FitVariables.Records[0] = {9, 9, 9, 9};
    Dialog d;
    ASSERT_TRUE(d.Init(kEn));
    d.SetText(31, "0.5");
    d.SetText(32, "x1");
    d.SetText(33, "1.75");
    d.SetText(34, "0.25");
    optimisation::CurrentFitVariable = 1;
    EXPECT_TRUE(optimisation::CheckFitRanges(d));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The box comes from the number reader, so only its difference from the range check's caption
    // is tested. The count of one shows that the range check adds no box of its own.
    EXPECT_NE(boxes.boxes[0].caption, "Ошибка ввода");
    EXPECT_EQ(FitVariables.Records[0].Minimum, 9.0f);
}

// The steps look at the dialog between the scripted actions, so their order matters. The six
// variables have their ticks at 11 to 16 and their selectors from 20 on, hence 13 and 22 both
// belong to C2.
TEST_F(FitVariablesDialogTest, PendingEditsHoldTheCurrentVariableAndProgramWritesSetNoMark)
{
    DialogScript s;
    s.Step([](Dialog& d) {
         // Opening: C0 from the prop, +-10 default increments; P's minimum
         // has never been set, so it is still 0.
         EXPECT_EQ(d.Text(31), "0.500");
         EXPECT_EQ(d.Text(32), "1.000");
         EXPECT_EQ(d.Text(33), "1.500");
         EXPECT_EQ(d.Text(34), "0.050");
         EXPECT_EQ(d.Text(1107), "");
         EXPECT_TRUE(d.Enabled(1));
         EXPECT_EQ(FitVariables.Records[5].Minimum, 0.0f);
         EXPECT_FLOAT_EQ(FitVariables.Records[5].Maximum, 1.5f);
     })
        .Set(31, "0.6")
        .Step([](Dialog& d) {
            // An edit shows the mark and shuts OK, so unchecked text cannot leave the dialog
            // before Apply.
            EXPECT_EQ(d.Text(1107), "?");
            EXPECT_FALSE(d.Enabled(1));
        })
        .Click(22)  // refused: the edit belongs to C0
        .Step([](Dialog& d) {
            // Had the click on 22 gone through, the 0.6 typed for C0 would be lost or end up in
            // the range of C2.
            EXPECT_TRUE(d.Logical(20));
            EXPECT_FALSE(d.Logical(22));
            EXPECT_EQ(d.Text(31), "0.6");
            EXPECT_EQ(optimisation::CurrentFitVariable, 1);
        })
        .Click(1011)  // Apply
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1107), "");
            EXPECT_TRUE(d.Enabled(1));
        })
        .Click(13)  // C2 is no longer fitted
        .Click(22)
        .Step([](Dialog& d) {
            // The fields now show C2, written by the program: no mark, OK stays open.
            EXPECT_EQ(d.Text(32), "0.000");
            EXPECT_EQ(d.Text(1107), "");
            EXPECT_TRUE(d.Enabled(1));
            // Without its tick a variable has no range to enter: minimum and increment are shut,
            // while the initial value can still be typed.
            EXPECT_FALSE(d.Enabled(31));
            EXPECT_TRUE(d.Enabled(32));
            EXPECT_FALSE(d.Enabled(34));
        })
        .Click(1);
    // The flag is true for the runs that end with OK and false for the one that ends by Cancel.
    testsupport::RunScriptedDialog(kEn, s, true, [] { optimisation::FitVariablesDialog(); });
    EXPECT_EQ(FitVariables.Records[0].Minimum, 0.6f);
    EXPECT_TRUE(FitVariables.Fit[0]);
    EXPECT_FALSE(FitVariables.Fit[2]);
}

TEST_F(FitVariablesDialogTest, UntickingBothSpeedAndRpmTicksTheOther)
{
    struct Case {
        bool bySpeed, byRpm;
        int clicked;
        bool speedAfter, rpmAfter;
    };
    const Case cases[] = {
        {true, false, 1169, false, true},   // speed off while rpm is off: rpm on
        {false, true, 1170, true, false},   // rpm off while speed is off: speed on
        {true, true, 1169, false, true},    // the other still ticked: nothing more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        // The ticks are set in the stored options before the dialog opens, which is where it takes
        // its opening state from.
        FitVariables.FitBySpeed = c.bySpeed;
        FitVariables.FitByRpm = c.byRpm;
        DialogScript s;
        s.Click(c.clicked).Click(1);
        // The run is kept so that the controls can be read after closing. They are compared first,
        // then the options that OK stored from them.
        auto run = testsupport::RunScriptedDialog(kEn, s, true, [] { optimisation::FitVariablesDialog(); });
        EXPECT_EQ(run->Logical(1169), c.speedAfter);
        EXPECT_EQ(run->Logical(1170), c.rpmAfter);
        EXPECT_EQ(FitVariables.FitBySpeed, c.speedAfter);
        EXPECT_EQ(FitVariables.FitByRpm, c.rpmAfter);
    }
}

// Ticking 1093 counts as a pending edit, so Apply must come before OK. Both openings expect 0.2 of
// the default, for C0 0.05 to 0.01. If the second started from the reduced increments it would
// give 0.04 of the default.
TEST_F(FitVariablesDialogTest, FinerIncrementsMultiplyEveryIncrementOncePerOk)
{
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        DialogScript s;
        s.Check(1093)
            .Step([](Dialog& d) { EXPECT_FALSE(d.Enabled(1)); })
            .Click(1011)
            .Click(1);
        testsupport::RunScriptedDialog(kEn, s, true, [] { optimisation::FitVariablesDialog(); });
        // The product is formed in double and then narrowed to float, since the comparison is
        // exact.
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(FitVariables.Records[static_cast<std::size_t>(k)].Increment,
                      static_cast<float>(0.2 * optimisation::FitDefaults[static_cast<std::size_t>(k)].Increment))
                << k;
    }
}

// The two answers are used in order, one for each click on OK. Retry keeps the dialog running with
// its ticks still off, so the second click asks again, and Cancel then closes it with exit code 2.
TEST_F(FitVariablesDialogTest, NoVariableToFitAsksRetryOrCancel)
{
    boxes.answers = {platform::MsgAnswer::Retry, platform::MsgAnswer::Cancel};
    DialogScript s;
    for (int id = 11; id <= 16; ++id)
        s.Check(id, false);
    s.Click(1).Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(1);
    auto run = testsupport::RunScriptedDialog(kEn, s, false, [] { optimisation::FitVariablesDialog(); });
    EXPECT_EQ(run->exitCode, 2);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(box.text, "Нет ни одной переменной");
        EXPECT_EQ(box.caption, "Ошибка");
        EXPECT_EQ(box.buttons, platform::MsgButtons::RetryCancel);
        EXPECT_EQ(box.icon, platform::MsgIcon::Stop);
    }
}

// The defaults are written to the fields as rounded text and read back from there, so the rounding
// must not push them over a bound of the check.
TEST_F(FitVariablesDialogTest, DefaultsPassTheirOwnCheck)
{
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE(k);
        Dialog d;
        ASSERT_TRUE(d.Init(kEn));
        optimisation::ShowFitVariables(d, optimisation::FitDefaults[static_cast<std::size_t>(k - 1)]);
        optimisation::CurrentFitVariable = k;
        EXPECT_FALSE(optimisation::CheckFitRanges(d));
    }
    EXPECT_TRUE(boxes.boxes.empty());
    // C3's maximum 0.9999 shows as 1.000 and is stored as 1.
    EXPECT_EQ(FitVariables.Records[3].Maximum, 1.0f);
}

}  // namespace
