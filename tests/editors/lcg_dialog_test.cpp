// The LCG dialog: the slider stores the payload position and the overall
// centre of gravity at once, the opening texts, the mass-balance round trip,
// Cancel keeping the moved values, a zero payload that shows no "nan", a
// position whose centre of gravity the options cannot show refused.
#include "editors/lcg_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/help.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/help_viewer.h"
#include "solvers/mass_balance.h"
#include "solvers/run_fixture.h"
#include "support/message_boxes.h"

namespace {

using platform::Dialog;
using platform::DialogScript;

class LcgDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runfixture::SetUpDemoProject({1, 2});
        platform::ClearDialogScripts();
        core::SetLanguage(2);
        platform::SetHelpViewerHook([](const std::string&) {});
    }
    void TearDown() override
    {
        platform::SetHelpViewerHook({});
        platform::ClearDialogScripts();
        runfixture::ResetAll();
        core::SetLanguage(1);
    }
    static double XgAt(double fraction)
    {
        const editors::MassBalanceFigures f = editors::CurrentMassBalance();
        return solvers::CombinedCg(f.PayloadMean, fraction * f.HullLength, f.HullLcg, f.MotorsX, f.HullMass,
                                   f.MotorsMass);
    }
};

TEST_F(LcgDialogTest, OpeningTextsAndSliderPositions)
{
    // Xg = 1.6 m: the opening shows it with a trailing point and the
    // payload's rounded percentage.
    solvers::SolverState.Xg = 1.6f;
    const double fraction = editors::PayloadFractionOfXg();
    DialogScript s;
    s.Step([&](Dialog& d) {
         EXPECT_EQ(d.Text(1482), "1600.");
         EXPECT_EQ(d.Int(1481), std::lround(100 * fraction));
         EXPECT_EQ(d.Text(1162), std::to_string(std::lround(100 * fraction)) + ".%");
     })
        .Move(1481, 50)
        .Step([&](Dialog& d) {
            EXPECT_EQ(d.Text(1162), "50.%");
            EXPECT_FLOAT_EQ(solvers::CalcOptions.PayloadCgFraction, 0.5f);
            EXPECT_EQ(d.Text(1482), std::to_string(std::lround(1000 * XgAt(0.5))));
        })
        .Move(1481, 0)
        .Step([&](Dialog&) {
            EXPECT_EQ(solvers::CalcOptions.PayloadCgFraction, 0);
            EXPECT_NEAR(solvers::SolverState.Xg, XgAt(0), 1e-6);
        })
        .Move(1481, 100)
        .Step([&](Dialog&) {
            // The payload at the hull's length from the transom.
            EXPECT_FLOAT_EQ(solvers::CalcOptions.PayloadCgFraction, 1.0f);
            EXPECT_NEAR(solvers::SolverState.Xg, XgAt(1.0), 1e-6);
        })
        .Click(1121)
        .Click(2);
    auto run = platform::PushDialogScript(editors::kLcgDialogEn, s);
    editors::EditLcg();
    EXPECT_TRUE(run->errors.empty());
    EXPECT_EQ(run->Title(), "LCG");
    EXPECT_EQ(core::HelpTopic, "/Dialog/calc.htm#03");
    // Cancel keeps the moved values.
    EXPECT_FALSE(core::OkFlag);
    EXPECT_FLOAT_EQ(solvers::CalcOptions.PayloadCgFraction, 1.0f);
    EXPECT_NEAR(solvers::SolverState.Xg, XgAt(1.0), 1e-6);
}

TEST_F(LcgDialogTest, MassBalanceRoundTrip)
{
    const editors::MassBalanceFigures f = editors::CurrentMassBalance();
    for (double x : {0.0, 0.3, 1.45, 2.2, 4.5}) {
        const double xg = solvers::CombinedCg(f.PayloadMean, x, f.HullLcg, f.MotorsX, f.HullMass, f.MotorsMass);
        EXPECT_NEAR(solvers::PayloadCgFromOverall(f.PayloadMean, xg, f.HullLcg, f.MotorsX, f.HullMass, f.MotorsMass,
                                                  f.HullLength),
                    x / f.HullLength, 1e-9)
            << x;
    }
}

// Zero payload or zero hull length: the fraction held is kept and every
// text is a number.
TEST_F(LcgDialogTest, ZeroPayloadOrLengthShowsNoNan)
{
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        SetUp();
        if (which == 0)
            solvers::CalcOptions.PayloadMin = solvers::CalcOptions.PayloadMax = 0;
        else
            records::CurrentHull.Length = 0;
        solvers::CalcOptions.PayloadCgFraction = 0.37f;
        DialogScript s;
        s.Step([](Dialog& d) {
             EXPECT_EQ(d.Text(1162), "37.%");
             EXPECT_EQ(d.Text(1482).find("nan"), std::string::npos);
         })
            .Move(1481, 60)
            .Step([](Dialog& d) { EXPECT_EQ(d.Text(1482).find("nan"), std::string::npos); })
            .Click(1);
        auto run = platform::PushDialogScript(editors::kLcgDialogEn, s);
        editors::EditLcg();
        EXPECT_TRUE(run->errors.empty());
        EXPECT_TRUE(core::OkFlag);
        EXPECT_TRUE(std::isfinite(solvers::SolverState.Xg));
        TearDown();
    }
}

// The hull's LCG at the transom and the payload there too: the motor hung
// behind the transom pulls the balance behind it, which the options' X field
// (no sign) cannot show.  That position is refused with the field's range,
// the slider goes back and nothing is stored; a position ahead is taken.
TEST_F(LcgDialogTest, APositionBehindTheTransomIsRefusedAndNothingIsStored)
{
    testsupport::MessageBoxRecorder boxes;
    records::CurrentHull.Lcg = 0;
    ASSERT_LT(XgAt(0.0), 0.0);
    solvers::SolverState.Xg = static_cast<float>(XgAt(0.3));
    DialogScript s;
    s.Move(1481, 0)
        .Step([&](Dialog& d) {
            EXPECT_EQ(d.Int(1481), 30);
            EXPECT_EQ(d.Text(1162), "30.%");
            EXPECT_EQ(d.Text(1482), std::to_string(std::lround(1000 * XgAt(0.3))) + ".");
        })
        .Move(1481, 40)
        .Click(1);
    auto run = platform::PushDialogScript(editors::kLcgDialogEn, s);
    editors::EditLcg();
    EXPECT_TRUE(run->errors.empty());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "CG coordinates: X, mm: the value must lie between 0 and 999999");
    EXPECT_TRUE(core::OkFlag);
    EXPECT_FLOAT_EQ(solvers::CalcOptions.PayloadCgFraction, 0.4f);
    EXPECT_NEAR(solvers::SolverState.Xg, XgAt(0.4), 1e-6);
}

}  // namespace
