// The Options dialog on the demo runabout, scripted: the Apply validation
// chain as one table, the centre of gravity, what Cancel restores and what it
// keeps, what OK does to the test links and the project's water and air, and
// the centre-of-gravity mark drawn behind the dialog.
#include "editors/calc_options_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "charts/view_state.h"
#include "core/help.h"
#include "core/state.h"
#include "editors/lcg_dialog.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/help_viewer.h"
#include "solvers/mass_balance.h"
#include "solvers/run_fixture.h"
#include "support/message_boxes.h"

namespace {

using platform::Dialog;
using platform::DialogScript;

// Demo runabout: hull 290 kG, one 72 kG motor, displacement 760 kG, length
// 4.5 m, bottom breadth 1.52 m.
constexpr double kFixedMass = 290.0 + 72.0;

class CalcOptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1, 2});
        core::RunFlag = false;
        solvers::CalcOptions.PayloadCount = 5;
        charts::ResetChartsState();
        charts::InitColorTable();
        platform::OpenChildWindow(core::MainUnit, "main");
        platform::SetActiveWindow(core::MainUnit);
        core::DrawingExtent = {799, 599};
        charts::LayoutChartPanes();
        platform::ClearDialogScripts();
        core::SetLanguage(2);
        platform::SetHelpViewerHook([this](const std::string& address) { helpAddresses.push_back(address); });
    }
    void TearDown() override
    {
        platform::SetHelpViewerHook({});
        platform::ClearDialogScripts();
        platform::CloseFrame();
        runfixture::ResetAll();
        charts::ResetChartsState();
        core::SetLanguage(1);
    }
    std::shared_ptr<platform::DialogScriptRun> Push(const DialogScript& s)
    {
        return platform::PushDialogScript(core::Language == 2 ? editors::kCalcOptionsDialogEn
                                                              : editors::kCalcOptionsDialogRu,
                                          s);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> t;
        for (const auto& b : boxes.boxes)
            t.push_back(b.text);
        return t;
    }
    testsupport::MessageBoxRecorder boxes;
    std::vector<std::string> helpAddresses;
};

// One Apply from the opening values with some fields changed: the message
// it gives (or none) and what it stored, seen before Cancel restores.
struct ApplyCase {
    const char* name;
    int language;
    bool range;
    std::vector<std::pair<int, std::string>> fields;   // typed (or pasted) texts
    std::vector<int> checks;                           // check boxes clicked
    const char* message;                               // "" for none
    std::function<void()> before;
    std::function<void(Dialog&)> expect;
};

TEST_F(CalcOptionsDialogTest, ApplyValidationChain)
{
    auto& o = solvers::CalcOptions;
    auto& env = solvers::Environment;
    const auto none = [] {};
    const std::vector<ApplyCase> cases = {
        {"water 40", 2, true, {{1057, "40"}}, {}, "", none,
         [&](Dialog& d) { EXPECT_EQ(env.Water.Temperature, 40); EXPECT_TRUE(d.Enabled(1)); }},
        {"water 41", 2, true, {{1057, "41"}, {1051, "150"}}, {}, "Invalid water temperature", none,
         [&](Dialog& d) { EXPECT_EQ(o.PayloadMin, 150); EXPECT_FALSE(d.Enabled(1)); }},
        // Read whole, not from its first two characters.
        {"water 100", 2, true, {{1057, "100"}}, {}, "Invalid water temperature", none,
         [&](Dialog&) { EXPECT_EQ(env.Water.Temperature, 15); }},
        {"water pasted", 2, true, {{1057, "!1a"}}, {}, "Invalid water temperature", none, [](Dialog&) {}},
        {"pressure 700", 2, true, {{1058, "700"}}, {}, "", none, [&](Dialog&) { EXPECT_EQ(env.Air.Pressure, 700); }},
        {"pressure 800", 2, true, {{1058, "800"}}, {}, "", none, [&](Dialog&) { EXPECT_EQ(env.Air.Pressure, 800); }},
        {"pressure 699", 2, true, {{1058, "699"}, {1057, "20"}}, {}, "Invalid atmospheric pressure", none,
         [&](Dialog&) { EXPECT_EQ(env.Water.Temperature, 20); EXPECT_EQ(env.Air.Pressure, 760); }},
        {"pressure 801", 2, true, {{1058, "801"}}, {}, "Invalid atmospheric pressure", none, [](Dialog&) {}},
        {"pressure seven digits", 2, true, {{1058, "!0000760"}}, {}, "Invalid atmospheric pressure", none,
         [](Dialog&) {}},
        {"air 50.4", 2, true, {{1063, "50.4"}}, {}, "", none, [&](Dialog&) { EXPECT_EQ(env.Air.Temperature, 50); }},
        {"air -50.4", 2, true, {{1063, "-50.4"}}, {}, "", none,
         [&](Dialog&) { EXPECT_EQ(env.Air.Temperature, -50); }},
        {"air 50.5", 2, true, {{1063, "50.5"}, {1058, "750"}}, {}, "Invalid air temperature", none,
         [&](Dialog&) { EXPECT_EQ(env.Air.Pressure, 750); EXPECT_EQ(env.Air.Temperature, 18); }},
        {"humidity 100", 2, true, {{1064, "100"}}, {}, "", none, [&](Dialog&) { EXPECT_EQ(env.Air.Humidity, 100); }},
        {"humidity 101", 2, true, {{1064, "101"}}, {}, "Invalid air rel. humidity", none, [](Dialog&) {}},
        {"To below From", 2, true, {{1051, "300"}, {1059, "200"}}, {}, "Invalid payload range", none,
         [&](Dialog&) { EXPECT_EQ(o.PayloadMin, 100); EXPECT_EQ(o.PayloadMax, 500); }},
        {"To and From differ, one load", 1, true, {{1059, "400"}}, {}, "Недопустимое число точек загрузки",
         [&] { o.PayloadMin = o.PayloadMax = 300; o.PayloadCount = 1; },
         [&](Dialog&) { EXPECT_EQ(o.PayloadMin, 300); EXPECT_EQ(o.PayloadMax, 400); EXPECT_EQ(o.PayloadCount, 1); }},
        {"From = To", 2, true, {{1051, "300"}, {1059, "300"}}, {}, "", none,
         [&](Dialog& d) {
             EXPECT_EQ(o.PayloadCount, 1);
             EXPECT_EQ(d.Text(1060), "1");
             EXPECT_EQ(d.Text(1266), "0.0");
         }},
        // A payload far above the displacement is an overload, shown
        // without an error; the step follows the new bounds at once.
        {"range 300 to 50000", 2, true, {{1051, "300"}, {1059, "50000"}}, {}, "", none,
         [&](Dialog& d) {
             EXPECT_EQ(o.PayloadMax, 50000);
             EXPECT_EQ(o.PayloadCount, 5);
             EXPECT_EQ(d.Text(1266), "12425.0");
             EXPECT_EQ(d.Text(1524), "Overload ");
             EXPECT_TRUE(d.Enabled(1));
         }},
        {"range 300 to 900", 2, true, {{1051, "300"}, {1059, "900"}}, {}, "", none,
         [&](Dialog& d) { EXPECT_EQ(d.Text(1266), "150.0"); }},
        {"weight 0", 2, false, {{1053, "0"}}, {}, "Invalid weight", none,
         [&](Dialog&) { EXPECT_EQ(o.PayloadMax, 500); }},
        // Below hull and motors: a negative payload.
        {"weight below hull and motors", 1, false, {{1053, "361"}}, {}, "Недопустимый вес", none,
         [&](Dialog&) { EXPECT_EQ(o.PayloadMax, 500); EXPECT_EQ(o.PayloadMin, 100); }},
        {"weight 900", 2, false, {{1053, "900"}}, {}, "", none,
         [&](Dialog& d) {
             EXPECT_FLOAT_EQ(o.PayloadMax, 900 - kFixedMass);
             EXPECT_EQ(o.PayloadCount, 1);
             EXPECT_EQ(d.Text(1062), "900");
             EXPECT_EQ(d.Text(1056), "-140");
             EXPECT_EQ(d.Text(1524), "Overload ");
         }},
        {"weight 900, Russian", 1, false, {{1053, "900"}}, {}, "", none,
         [&](Dialog& d) { EXPECT_EQ(d.Text(1524), "Перегруз "); }},
        {"Max", 2, false, {}, {1549}, "", none,
         [&](Dialog& d) {
             EXPECT_EQ(d.Text(1053), "760");
             EXPECT_FLOAT_EQ(o.PayloadMin, 760 - kFixedMass);
             EXPECT_EQ(d.Text(1056), "0");
             EXPECT_EQ(d.Text(1524), std::string(9, ' '));
         }},
        {"Default", 2, true, {{1057, "30"}, {1058, "740"}, {1063, "5"}, {1064, "90"}}, {1065}, "",
         [&] { env.Water.Sea = true; env.Air.Density = 1.1f; },
         [&](Dialog& d) {
             EXPECT_EQ(d.Text(1057), "15");
             EXPECT_EQ(d.Text(1058), "760");
             EXPECT_EQ(d.Text(1063), "18");
             EXPECT_EQ(d.Text(1064), "60");
             EXPECT_TRUE(d.Logical(1093));
             EXPECT_FALSE(env.Water.Sea);
             EXPECT_FLOAT_EQ(env.Air.Density, 1.25f);
         }},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        boxes.boxes.clear();
        core::SetLanguage(c.language);
        c.before();
        DialogScript s;
        if (!c.range)
            s.Click(1550);
        for (const auto& [id, text] : c.fields) {
            // "!" marks a pasted text, which a digits-only field takes past
            // its key filter.
            if (!text.empty() && text[0] == '!') {
                const std::string pasted = text.substr(1);
                s.Step([id, pasted](Dialog& d) { d.SetText(id, pasted); });
            } else {
                s.Set(id, text);
            }
        }
        for (int id : c.checks)
            s.Click(id);
        s.Click(1011).Step(c.expect).Click(2);
        auto run = Push(s);
        editors::CalcOptionsDialog();
        EXPECT_TRUE(run->errors.empty());
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(boxes.boxes.empty()) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
        } else {
            EXPECT_EQ(boxes.boxes.size(), 1u);
            if (!boxes.boxes.empty()) {
                EXPECT_EQ(boxes.boxes[0].text, c.message);
                EXPECT_EQ(boxes.boxes[0].caption, c.language == 2 ? "Error" : "Ошибка");
            }
        }
        TearDown();
    }
}

// Zero payload (weight = hull + motors): the fraction of the last Apply is
// kept, no "nan" is shown, and OK refuses while the fraction is not above 0.
TEST_F(CalcOptionsDialogTest, ZeroPayloadKeepsFractionAndOkRefusesZero)
{
    solvers::CalcOptions.PayloadCgFraction = 0.4f;
    DialogScript s;
    s.Click(1550).Set(1053, "362").Click(1011)
        .Step([](Dialog& d) {
            EXPECT_EQ(solvers::CalcOptions.PayloadMax, 0);
            EXPECT_EQ(d.Text(1527).find("nan"), std::string::npos);
            EXPECT_TRUE(std::isfinite(solvers::CalcOptions.PayloadCgFraction));
            solvers::CalcOptions.PayloadCgFraction = 0;
        })
        .Click(1)
        .Step([this](Dialog& d) {
            EXPECT_TRUE(d.IsRunning());
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text, "Invalid CG location");
        })
        .Click(2);
    auto run = Push(s);
    editors::CalcOptionsDialog();
    EXPECT_TRUE(run->errors.empty());
    EXPECT_FALSE(core::OkFlag);
}

TEST_F(CalcOptionsDialogTest, CentreOfGravity)
{
    // Savitsky with "Calculate": Vcg from the bottom breadth, shown in mm.
    {
        DialogScript lcg;
        lcg.Click(1);
        auto lcgRun = platform::PushDialogScript(editors::kLcgDialogEn, lcg);
        DialogScript s;
        s.Click(1304).Click(1011).Step([](Dialog& d) {
            const double vcg = 1.52 * 0.165 / 0.85;
            EXPECT_NEAR(solvers::SolverState.Vcg, vcg, 1e-6);
            EXPECT_EQ(solvers::SolverState.Zg, solvers::SolverState.Vcg);
            EXPECT_EQ(d.Text(1335), std::to_string(std::lround(1000 * vcg)));
            EXPECT_FALSE(d.Enabled(1335));
            EXPECT_FALSE(d.Enabled(1006));
        }).Click(2);
        auto run = Push(s);
        editors::CalcOptionsDialog();
        EXPECT_TRUE(lcgRun->ran);
        EXPECT_TRUE(run->errors.empty());
    }
    // "User choice" with Z empty gives Vcg 0.
    {
        DialogScript s;
        s.Set(1006, "1600").Set(1335, "").Click(1011).Step([](Dialog&) {
            EXPECT_FLOAT_EQ(solvers::SolverState.Xg, 1.6f);
            EXPECT_EQ(solvers::SolverState.Vcg, 0);
            EXPECT_EQ(solvers::CgPoint.Frame.z, 0);
        }).Click(2);
        auto run = Push(s);
        editors::CalcOptionsDialog();
        EXPECT_TRUE(run->errors.empty());
    }
    // RUZ with the optimum centre of gravity: X blank and greyed,
    // "Calculate" selected; applying with it clears the switch.
    {
        solvers::CalcOptions.DragModel = solvers::DragModelRuz;
        solvers::CalcOptions.OptimumCgOn = true;
        DialogScript s;
        s.Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1006), "");
            EXPECT_FALSE(d.Enabled(1006));
            EXPECT_TRUE(d.Logical(1304));
            EXPECT_EQ(d.Text(1335), "");
        }).Click(1011).Step([](Dialog&) { EXPECT_FALSE(solvers::CalcOptions.OptimumCgOn); }).Click(1);
        auto run = Push(s);
        editors::CalcOptionsDialog();
        EXPECT_TRUE(run->errors.empty());
        EXPECT_FALSE(solvers::CalcOptions.OptimumCgOn);
    }
}

// Cancel after several Applies: the backup comes back; the rest keeps what
// the last Apply set.
TEST_F(CalcOptionsDialogTest, CancelRestoresTheBackup)
{
    auto& o = solvers::CalcOptions;
    auto& s = solvers::SolverState;
    auto& env = solvers::Environment;
    o.SpeedMinKmh = 21;
    o.SpeedMaxKmh = 41;
    o.OptimumCgOn = false;
    const auto water = env.Water;
    const auto air = env.Air;
    DialogScript script;
    script.Set(1051, "150").Set(1059, "450").Move(1265, 7).Set(1006, "1700").Set(1335, "450")
        .Set(1057, "25").Click(1093).Set(1058, "720").Click(1011)
        .Step([&](Dialog&) {
            o.SpeedMinKmh = 5;   // as a run would
            o.SpeedMaxKmh = 90;
        })
        .Click(1550).Set(1053, "800").Set(1064, "80").Click(1011).Click(2);
    auto run = Push(script);
    editors::CalcOptionsDialog();
    EXPECT_TRUE(run->errors.empty());
    EXPECT_FALSE(core::OkFlag);
    // Restored.
    EXPECT_EQ(o.PayloadMin, 100);
    EXPECT_EQ(o.PayloadMax, 500);
    EXPECT_EQ(o.PayloadCount, 5);
    EXPECT_FLOAT_EQ(s.Xg, 1.5f);
    EXPECT_FLOAT_EQ(s.Vcg, 0.42f);
    EXPECT_FLOAT_EQ(s.Zg, 0.42f);
    EXPECT_EQ(o.SpeedMinKmh, 21);
    EXPECT_EQ(o.SpeedMaxKmh, 41);
    EXPECT_FALSE(o.OptimumCgOn);
    EXPECT_EQ(env.Water.Temperature, water.Temperature);
    EXPECT_EQ(env.Water.Sea, water.Sea);
    EXPECT_EQ(env.Water.Density, water.Density);
    EXPECT_EQ(env.Air.Pressure, air.Pressure);
    EXPECT_EQ(env.Air.Humidity, air.Humidity);
    // Kept from the last Apply: given-weight mode, its boat mass (the
    // lightest load), its fraction, Vmin and the CG point.
    EXPECT_FALSE(solvers::PayloadRangeMode);
    EXPECT_FLOAT_EQ(s.BoatMass, 800);
    EXPECT_GT(s.Vmin, 0);
    EXPECT_FLOAT_EQ(solvers::CgPoint.Frame.x, 1.7f);
    const double payload = 800 - kFixedMass;
    const double fraction = ((payload + kFixedMass) * 1.7 - 290 * 1.45 - 72 * solvers::DriveEntry[0].MotorPoint().Frame.x) /
                            payload / 4.5;
    EXPECT_NEAR(o.PayloadCgFraction, fraction, 1e-5);
}

TEST_F(CalcOptionsDialogTest, OkKeepsOrClearsTheTestLinks)
{
    struct Case {
        const char* name;
        std::function<void(DialogScript&)> edit;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](DialogScript& s) { s.Set(1006, "1500").Set(1335, "420"); }, false},
        {"payload", [](DialogScript& s) { s.Set(1006, "1500").Set(1335, "420").Set(1059, "501"); }, true},
        {"X by 1 mm", [](DialogScript& s) { s.Set(1006, "1501").Set(1335, "420"); }, true},
        {"sea water", [](DialogScript& s) { s.Set(1006, "1500").Set(1335, "420").Click(1093); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        core::SelectedTestIndex = 3;
        core::UsedTest = 7;
        core::SelectedTestKey = 7;
        core::SeriesSampleLoaded = true;
        core::ProjectSaved = true;
        solvers::Environment.ProjectWater.Temperature = 5;
        DialogScript s;
        c.edit(s);
        s.Click(1011).Click(1);
        auto run = Push(s);
        // The Additional Parameters dialog that follows is accepted as it is.
        DialogScript accept;
        accept.Click(1);
        platform::PushDialogScript(core::Language == 2 ? 206 : 205, accept);
        editors::CalcOptionsDialog();
        EXPECT_TRUE(run->errors.empty());
        EXPECT_TRUE(core::OkFlag);
        EXPECT_EQ(core::SelectedTestIndex, c.changed ? 0 : 3);
        EXPECT_EQ(core::UsedTest, c.changed ? 0 : 7);
        EXPECT_EQ(core::SelectedTestKey, c.changed ? 0 : 7);
        EXPECT_EQ(core::SeriesSampleLoaded, !c.changed);
        EXPECT_EQ(core::ProjectSaved, !c.changed);
        EXPECT_EQ(solvers::Environment.ProjectWater.Temperature, solvers::Environment.Water.Temperature);
        EXPECT_EQ(solvers::Environment.ProjectWater.Sea, solvers::Environment.Water.Sea);
        EXPECT_EQ(solvers::Environment.ProjectAir.Pressure, solvers::Environment.Air.Pressure);
        TearDown();
    }
}

// OK opens the Additional Parameters dialog, except while a propeller
// correction is prepared; "?" opens the topic.
TEST_F(CalcOptionsDialogTest, AdditionalParametersFollowUnlessCorrecting)
{
    for (bool correcting : {false, true}) {
        SCOPED_TRACE(correcting);
        core::CorrectionMode = correcting;
        bool followed = false;
        // The real dialog (206 English) takes this script; the stand-in
        // leaves it queued.
        DialogScript extra;
        extra.Step([&](Dialog&) { followed = true; }).Click(1);
        platform::PushDialogScript(206, extra);
        DialogScript s;
        s.Click(1121).Click(1011).Click(1);
        auto run = Push(s);
        editors::CalcOptionsDialog();
        EXPECT_TRUE(run->errors.empty());
        EXPECT_TRUE(core::OkFlag);
        if (correcting) {
            EXPECT_FALSE(followed);
        }
        platform::ClearDialogScripts();
    }
    core::CorrectionMode = false;
    EXPECT_EQ(core::HelpTopic, "/Dialog/calc.htm#01");
    EXPECT_EQ(helpAddresses.size(), 2u);
}

// After an Apply the boat is drawn behind the dialog with the centre of
// gravity marked where CgPoint projects.
TEST_F(CalcOptionsDialogTest, ApplyDrawsTheCentreOfGravity)
{
    charts::ViewState.ViewCode = 22;   // from the side
    charts::ViewRefresh = true;
    bool found = false;
    DialogScript s;
    s.Set(1006, "1800").Set(1335, "500").Click(1011).Step([&](Dialog&) {
        charts::StartViewFrame();
        const charts::WindowXY w = charts::ViewToWindow(solvers::CgPoint.View);
        const platform::PixelPoint p = platform::WindowToPixel(w.x, w.y);
        const auto& pane = charts::ChartPane[3];
        const auto colour = static_cast<platform::Rgb>(charts::ElementColour(16));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                found = found || platform::CanvasPixel(core::MainUnit, pane.PixelLeft + p.x + dx,
                                                       pane.PixelTop + p.y + dy) == colour;
    }).Click(2);
    auto run = Push(s);
    editors::CalcOptionsDialog();
    ASSERT_TRUE(run->errors.empty());
    EXPECT_TRUE(found);
    EXPECT_TRUE(charts::ChartDescriptor.NoFurniture);
    EXPECT_EQ(charts::ViewObject, 1);
    EXPECT_FLOAT_EQ(solvers::CgPoint.Frame.x, 1.8f);
    EXPECT_FLOAT_EQ(solvers::CgPoint.Frame.z, 0.5f);
}

}  // namespace

namespace {

// "Calculate" places the centre of gravity by the mass balance: with the
// hull's LCG at the transom and the payload there too, the motor hung behind
// the transom pulls it behind, where the X field, six digits without a sign,
// cannot show it.  The LCG dialog's slider refuses that position with the
// field's range and keeps the centre of gravity it had, whichever button
// closes the options next: Apply, or OK enabled by an Apply before the
// slider moved (a heavier motor keeps the balance behind the transom with
// the payload 1% forward, which OK would take).  With the payload forward it
// is taken.
TEST_F(CalcOptionsDialogTest, CalculateRefusesACentreOfGravityTheXFieldCannotShow)
{
    struct Case {
        int slider;
        bool applyFirst;   // Apply with the typed X (enabling OK), then Calculate and OK
    } const cases[] = {{0, false}, {50, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slider) + (c.applyFirst ? " OK" : " Apply"));
        SetUp();
        boxes.boxes.clear();
        records::CurrentHull.Lcg = 0;
        if (c.applyFirst)
            records::CurrentMotor.Weight = 300;
        const editors::MassBalanceFigures f = editors::CurrentMassBalance();
        const double xgThere = solvers::CombinedCg(f.PayloadMean, 0.01 * c.slider * f.HullLength, f.HullLcg,
                                                   f.MotorsX, f.HullMass, f.MotorsMass);
        ASSERT_EQ(xgThere < 0, c.slider != 50);
        const float xg = solvers::SolverState.Xg;
        DialogScript lcg;
        lcg.Move(1481, c.slider).Click(1);
        platform::PushDialogScript(editors::kLcgDialogEn, lcg);
        DialogScript s;
        if (c.applyFirst)
            s.Click(1011).Click(1304).Click(1);
        else
            s.Click(1304).Click(1011).Step([&](Dialog& d) {
                 EXPECT_TRUE(d.Enabled(1));
                 EXPECT_EQ(d.Text(1006), std::to_string(std::lround(1000.0 * solvers::SolverState.Xg)));
             }).Click(2);
        auto run = Push(s);
        editors::CalcOptionsDialog();
        EXPECT_TRUE(run->errors.empty());
        EXPECT_GE(solvers::SolverState.Xg, 0.0f);
        if (c.slider != 50) {
            EXPECT_EQ(Texts(), std::vector<std::string>{"CG coordinates: X, mm: the value must lie between 0 and 999999"});
            EXPECT_NEAR(solvers::SolverState.Xg, xg, 0.0005);
        } else {
            EXPECT_EQ(Texts(), std::vector<std::string>{});
        }
        TearDown();
    }
}

}  // namespace
