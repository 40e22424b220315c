// The Additional Parameters dialog on the demo runabout: the minimum planing
// speed of the lightest load and the speed range in the unit of the
// settings, the bounds check of OK, values from a project kept while their
// spins stay, Defaults also while greyed, Cancel putting all four back, and
// the panel mesh rebuilt only for new mesh divisions; once through the real
// widgets in each language.
#include "editors/additional_parameters_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/help.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/fortran_format.h"
#include "platform/help_viewer.h"
#include "platform/text.h"
#include "solvers/environment.h"
#include "solvers/run_fixture.h"
#include "solvers/state.h"
#include "support/dialog_runs.h"
#include "support/message_boxes.h"

namespace {

using platform::Dialog;
using platform::DialogScript;

std::string OneDecimal(double v)
{
    return platform::TrimBoth(platform::FormatF(v, 9, 1));
}

class AdditionalParametersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runfixture::SetUpDemoProject();   // 30 speed points, mesh 1/10
        core::SetLanguage(2);
        core::SpeedUnits = 1;
        cellAtTen = solvers::CellSize;
        platform::SetHelpViewerHook([this](const std::string& address) { helpAddresses.push_back(address); });
        // The lightest load of the demo: one 72 kg outboard, the 290 kg hull
        // and 100 kg of payload, in fresh water at 15 C.
        float density = 0, viscosity = 0, vapour = 0;
        solvers::WaterProperties(15, false, density, viscosity, vapour);
        vminKmh = 3.6 * solvers::MinPlaningSpeed(462.0, 3.85f, 1.52f, density);
    }
    void TearDown() override
    {
        platform::SetHelpViewerHook(nullptr);
        platform::SetDialogShownHook(nullptr);
        platform::ClearDialogScripts();
    }
    std::shared_ptr<platform::DialogScriptRun> Run(const DialogScript& script, bool expectOk, int id = 206)
    {
        return testsupport::RunScriptedDialog(id, script, expectOk, [] { editors::AdditionalParametersDialog(); });
    }
    void ExpectOptions(int divisor, int factor, int count, int mesh)
    {
        EXPECT_EQ(solvers::CalcOptions.SpeedMinDivisor, divisor);
        EXPECT_EQ(solvers::CalcOptions.SpeedMaxFactor, factor);
        EXPECT_EQ(solvers::CalcOptions.SpeedCount, count);
        EXPECT_EQ(solvers::MeshDivisions, mesh);
    }
    testsupport::MessageBoxRecorder boxRecorder;
    std::vector<platform::MessageBoxRequest>& boxes = boxRecorder.boxes;
    std::vector<std::string> helpAddresses;
    float cellAtTen = 0;
    double vminKmh = 0;
};

TEST_F(AdditionalParametersTest, OpensWithTheLightestLoadsPlaningSpeedAndTheRange)
{
    ASSERT_GT(vminKmh, 10.0);
    DialogScript s;
    s.Step([&](Dialog& d) {
        EXPECT_EQ(d.Title(), "Additional Parameters");
        EXPECT_EQ(d.Text(1307), "Min. planing speed, KmPH");
        EXPECT_EQ(d.Text(1355), "Estimated speed range, KmPH");
        EXPECT_EQ(d.Text(1055), OneDecimal(vminKmh));
        EXPECT_EQ(d.Text(1052), OneDecimal(vminKmh / 2));
        EXPECT_EQ(d.Text(1053), OneDecimal(vminKmh * 2));
        EXPECT_EQ(d.Int(1353, platform::DlgPosition), 3);
        EXPECT_EQ(d.Int(1354, platform::DlgPosition), 2);
        EXPECT_EQ(d.Text(1348), "30");
        EXPECT_EQ(d.Int(1347, platform::DlgPosition), 3);
        EXPECT_EQ(d.Text(1359), "10");
        EXPECT_EQ(d.Int(1358, platform::DlgPosition), 1);
        EXPECT_TRUE(d.Enabled(1347));
        EXPECT_TRUE(d.Enabled(1359));
    })
        .Move(1353, 4)   // up: divisor 1
        .Step([&](Dialog& d) {
            EXPECT_EQ(solvers::CalcOptions.SpeedMinDivisor, 1);
            EXPECT_EQ(d.Text(1052), OneDecimal(vminKmh));
        })
        .Move(1354, 3)
        .Step([&](Dialog& d) { EXPECT_EQ(d.Text(1053), OneDecimal(vminKmh * 3)); })
        .Click(1121)
        .Click(2);
    Run(s, false);
    EXPECT_EQ(core::HelpTopic, "/Dialog/calc.htm#02");
    EXPECT_EQ(helpAddresses.size(), 1u);
    // Computed at opening and kept after Cancel.
    EXPECT_FLOAT_EQ(solvers::SolverState.BoatMass, 462.0f);
    EXPECT_NEAR(3.6 * solvers::SolverState.Vmin, vminKmh, 1e-4);
    ExpectOptions(2, 2, 30, 10);
}

// Speeds in the unit of the settings, labels in the language.
TEST_F(AdditionalParametersTest, SpeedsAndLabelsInTheUnitOfTheSettings)
{
    struct Case {
        int language, unit, id;
        const char* label;
        const char* group;
        double factor;
    } cases[] = {
        {2, 3, 206, "Min. planing speed, Knots", "Estimated speed range, Knots", 0.539957},
        {1, 3, 205, "Мин. скорость устойчивого глиссирования, узл", "Расчётный диапазон скорости, узл", 0.539957},
        {1, 1, 205, "Мин. скорость устойчивого глиссирования, км/ч", "Расчётный диапазон скорости, км/ч", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        core::SetLanguage(c.language);
        core::SpeedUnits = static_cast<std::int8_t>(c.unit);
        const float v = static_cast<float>(vminKmh) * static_cast<float>(c.factor);
        DialogScript s;
        s.Step([&](Dialog& d) {
            EXPECT_EQ(d.Text(1307), c.label);
            EXPECT_EQ(d.Text(1355), c.group);
            EXPECT_EQ(d.Text(1055), OneDecimal(v));
            EXPECT_EQ(d.Text(1052), OneDecimal(v / 2));
            EXPECT_EQ(d.Text(1053), OneDecimal(v * 2));
        }).Click(2);
        Run(s, false, c.id);
    }
}

// Start spin at its top, end spin at its bottom: both ends are the minimum
// planing speed and OK refuses; the two are stored before the check and
// Cancel puts them back.
TEST_F(AdditionalParametersTest, EqualEndsAreRefusedAndCancelRestores)
{
    for (int language : {2, 1}) {
        core::SetLanguage(language);
        boxes.clear();
        DialogScript s;
        s.Move(1353, 4)
            .Move(1354, 1)
            .Click(1)
            .Step([](Dialog& d) {
                EXPECT_TRUE(d.IsRunning());
                EXPECT_EQ(solvers::CalcOptions.SpeedMinDivisor, 1);
                EXPECT_EQ(solvers::CalcOptions.SpeedMaxFactor, 1);
            })
            .Click(2);
        Run(s, false, language == 2 ? 206 : 205);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, language == 2 ? "Wrong bounds of the speed range" : "Неверные границы диапазона скорости");
        EXPECT_EQ(boxes[0].caption, language == 2 ? "Error" : "Ошибка");
        EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Stop);
        ExpectOptions(2, 2, 30, 10);
    }
}

// A count or mesh setting from a project that is no multiple of ten is kept
// by OK while its spin stays; a moved spin gives ten times its position.
TEST_F(AdditionalParametersTest, ValuesFromAProjectStayUntilTheirSpinMoves)
{
    struct Case {
        bool movePoints, moveCell;
        int count, mesh;
    } cases[] = {
        {false, false, 105, 35},
        {true, false, 70, 35},
        {false, true, 105, 50},
    };
    for (const Case& c : cases) {
        solvers::CalcOptions.SpeedCount = 105;
        solvers::MeshDivisions = 35;
        DialogScript s;
        s.Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1348), "105");
            EXPECT_EQ(d.Text(1359), "35");
        });
        if (c.movePoints)
            s.Move(1347, 7);
        if (c.moveCell)
            s.Move(1358, 5);
        s.Click(1);
        Run(s, true);
        ExpectOptions(2, 2, c.count, c.mesh);
    }
}

// While a correction is prepared the points and the cell size are greyed,
// and Defaults sets them all the same.
TEST_F(AdditionalParametersTest, DefaultsAlsoWhileGreyed)
{
    core::CorrectionMode = true;
    solvers::CalcOptions.SpeedMinDivisor = 4;
    solvers::CalcOptions.SpeedMaxFactor = 1;
    DialogScript s;
    s.Step([](Dialog& d) {
        for (int id : {1347, 1348, 1358, 1359})
            EXPECT_FALSE(d.Enabled(id)) << id;
        EXPECT_TRUE(d.Enabled(1353));
        EXPECT_TRUE(d.Enabled(1354));
    })
        .Click(1123)
        .Step([&](Dialog& d) {
            EXPECT_EQ(d.Int(1353, platform::DlgPosition), 3);
            EXPECT_EQ(d.Int(1354, platform::DlgPosition), 2);
            EXPECT_EQ(d.Int(1347, platform::DlgPosition), 10);
            EXPECT_EQ(d.Int(1358, platform::DlgPosition), 3);
            EXPECT_EQ(d.Text(1348), "100");
            EXPECT_EQ(d.Text(1359), "30");
            EXPECT_EQ(d.Text(1052), OneDecimal(vminKmh / 2));
            EXPECT_EQ(d.Text(1053), OneDecimal(vminKmh * 2));
        })
        .Click(1);
    Run(s, true);
    ExpectOptions(2, 2, 100, 30);
}

// Cancel after every spin and Defaults: all four as before, no new mesh.
// OK rebuilds the mesh only for new mesh divisions.
TEST_F(AdditionalParametersTest, TheMeshIsRebuiltOnlyForNewDivisions)
{
    ASSERT_GT(cellAtTen, 0.0f);
    constexpr float kNotRebuilt = -1.0f;
    solvers::CellSize = kNotRebuilt;

    DialogScript cancelled;
    cancelled.Move(1353, 1).Move(1354, 4).Move(1347, 20).Move(1358, 10).Click(1123).Click(2);
    Run(cancelled, false);
    ExpectOptions(2, 2, 30, 10);
    EXPECT_EQ(solvers::CellSize, kNotRebuilt);

    DialogScript unchanged;
    unchanged.Move(1358, 4).Move(1358, 1).Move(1347, 5).Click(1);
    Run(unchanged, true);
    ExpectOptions(2, 2, 50, 10);
    EXPECT_EQ(solvers::CellSize, kNotRebuilt);

    DialogScript finer;
    finer.Move(1358, 2).Click(1);
    Run(finer, true);
    EXPECT_EQ(solvers::MeshDivisions, 20);
    EXPECT_NEAR(solvers::CellSize, cellAtTen / 2, 1e-6);
    EXPECT_GT(solvers::PanelCount, 0);
}

// A divisor or factor outside 1..4 (a project file does not check them) is
// shown as the spin's nearest end, never as an endless speed; Cancel gives
// it back unchanged.
TEST_F(AdditionalParametersTest, ADivisorOutsideTheSpinShowsItsNearestEnd)
{
    solvers::CalcOptions.SpeedMinDivisor = 0;
    solvers::CalcOptions.SpeedMaxFactor = 9;
    DialogScript s;
    s.Step([&](Dialog& d) {
        EXPECT_EQ(d.Text(1052), OneDecimal(vminKmh));
        EXPECT_EQ(d.Text(1053), OneDecimal(vminKmh * 4));
        EXPECT_EQ(d.Int(1353, platform::DlgPosition), 4);
    }).Click(2);
    Run(s, false);
    EXPECT_EQ(solvers::CalcOptions.SpeedMinDivisor, 0);
    EXPECT_EQ(solvers::CalcOptions.SpeedMaxFactor, 9);

    DialogScript ok;
    ok.Click(1);
    Run(ok, true);
    EXPECT_EQ(solvers::CalcOptions.SpeedMinDivisor, 1);
    EXPECT_EQ(solvers::CalcOptions.SpeedMaxFactor, 4);
}

// The real window in each language: the texts show whole and an arrow of a
// spin without a buddy reaches the callback, which writes the text.
TEST_F(AdditionalParametersTest, RealWidgets)
{
    for (int language : {2, 1}) {
        core::SetLanguage(language);
        bool shown = false;
        platform::SetDialogShownHook([&](Dialog& d) {
            shown = true;
            for (int id : {1307, 1055, 1349, 1052, 1350, 1053, 1297, 1348, 1298, 1359}) {
                platform::ControlLayout layout;
                ASSERT_TRUE(platform::InspectControl(d, id, layout)) << id;
                EXPECT_TRUE(layout.wholeText) << language << " " << id;
            }
            EXPECT_TRUE(platform::SimulateSpin(d, 1354, 1));
            EXPECT_EQ(d.Text(1053), OneDecimal(vminKmh * 3));
            EXPECT_TRUE(platform::SimulateSpin(d, 1347, -1));
            EXPECT_EQ(d.Text(1348), "20");
            EXPECT_TRUE(platform::SimulateClick(d, 1));
            if (d.IsRunning())
                d.Exit(-99);
        });
        core::OkFlag = false;
        editors::AdditionalParametersDialog();
        platform::SetDialogShownHook(nullptr);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(core::OkFlag);
        ExpectOptions(2, 3, 20, 10);
        solvers::CalcOptions.SpeedMaxFactor = 2;
        solvers::CalcOptions.SpeedCount = 30;
    }
}

}  // namespace
