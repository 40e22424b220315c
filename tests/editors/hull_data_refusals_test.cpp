// Hull Data refuses what every run refuses: Load defaults from a data sheet
// of no length or no beam (a chine or a bottom of 0), and an Apply that
// stops takes none of its fields, so that OK cannot accept a value no check
// passed.  Beam overall, greyed for one hull, is neither emptied by Reset
// nor read by Apply.
#include "editors/hull_data_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "records/record_io.h"
#include "solvers/run_fixture.h"
#include "solvers/state.h"
#include "support/dialog_runs.h"
#include "support/message_boxes.h"

namespace {

using platform::Dialog;
using platform::DialogScript;

class HullDataRefusals : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1, 2});
        // The demo runabout's data sheet: one hull, 760 / 290 kG, 4.5 m
        // long, 1.92 m broad, deadrise 14 / 11 degrees, transom 12 degrees.
        records::HullSpecsData& sheet = records::CurrentHullSpecs;
        sheet.SpecHullCount = 1;
        sheet.SpecDisplacement = 760;
        sheet.SpecEmptyWeight = 290;
        sheet.SpecLength = 4.5f;
        sheet.SpecBeamOverall = 1.92f;
        sheet.SpecBeam = 1.92f;
        sheet.SpecDeadriseMidship = 14;
        sheet.SpecDeadriseTransom = 11;
        sheet.SpecTransomAngle = 12;
        charts::ResetChartsState();
        charts::InitColorTable();
        platform::OpenChildWindow(core::MainUnit, "main");
        platform::SetActiveWindow(core::MainUnit);
        core::DrawingExtent = {799, 599};
        charts::LayoutChartPanes();
        platform::ClearDialogScripts();
        core::SetLanguage(2);
    }
    void TearDown() override
    {
        platform::ClearDialogScripts();
        platform::CloseFrame();
        runfixture::ResetAll();
        charts::ResetChartsState();
        core::SetLanguage(1);
    }
    void Run(const DialogScript& script, bool expectOk)
    {
        testsupport::RunScriptedDialog(editors::kHullDataDialogEn, script, expectOk, [] { editors::EditHullData(); });
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes.boxes)
            texts.push_back(b.caption == "Input Error" ? "Input Error" : b.text);
        return texts;
    }
    static std::vector<std::uint8_t> Hull()
    {
        const auto bytes = records::PackHull(records::CurrentHull, records::CurrentHullSpecs);
        return {bytes.begin(), bytes.end()};
    }
    testsupport::MessageBoxRecorder boxes;
};

// Load defaults makes the chine 2/3 of the sheet's length and the bottom
// 85 % of its beam (40 % of the beam overall of several hulls): a sheet of
// no length or no beam is refused with the field it would leave at 0, and
// the hull, the calculation column and the sheet stay as they were; the
// OK of an earlier Apply accepts the hull of that Apply.
TEST_F(HullDataRefusals, LoadDefaultsRefusesASheetThatMakesNoChineOrNoBottom)
{
    const char* const kChine = "Length along chine, m: the value must lie between 0.01 and 99999.99";
    const char* const kBottom = "Bottom breadth amidships, m: the value must lie between 0.01 and 5151.50";
    struct Case {
        const char* what;
        std::function<void(DialogScript&)> sheet;
        const char* refusal;
        bool hullCountTyped = false;   // the sheet keeps a number of hulls typed
    } const cases[] = {
        {"length 0", [](DialogScript& s) { s.Set(1016, "0"); }, kChine},
        {"beam 0", [](DialogScript& s) { s.Set(1017, "0"); }, kBottom},
        {"two hulls of beam overall 0", [](DialogScript& s) { s.Set(1558, "2").Set(1021, "0"); }, kBottom, true},
        {"the sheet discarded", [](DialogScript& s) { s.Click(1261); }, kChine},
        {"US units, length 0", [](DialogScript& s) { s.Click(1151).Set(1016, "0.00"); }, kChine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        boxes.boxes.clear();
        const std::vector<std::uint8_t> before = Hull();
        const records::HullRecord hull = records::CurrentHull;
        DialogScript s;
        s.Click(1011);
        c.sheet(s);
        s.Click(1123).Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1002), "3.85");
            EXPECT_EQ(d.Text(1003), "1.52");
            EXPECT_EQ(d.Text(1006), "1.45");
            EXPECT_EQ(records::CurrentHullSpecs.SpecLength, 4.5f);
            EXPECT_EQ(records::CurrentHullSpecs.SpecBeam, 1.92f);
        });
        s.Click(1011).Click(1);
        Run(s, true);
        EXPECT_EQ(Texts(), std::vector<std::string>{c.refusal});
        EXPECT_EQ(records::CurrentHull.ChineLength, hull.ChineLength);
        EXPECT_EQ(records::CurrentHull.BottomBeam, hull.BottomBeam);
        EXPECT_EQ(records::CurrentHull.Lcg, hull.Lcg);
        EXPECT_EQ(records::CurrentHull.Length, hull.Length);
        if (!c.hullCountTyped)
            EXPECT_EQ(Hull(), before);
        TearDown();
    }
}

// After a complete Apply, an Apply that stops, whatever stops it, takes
// nothing of what it read: the hull, the design speed and the boat mass
// stay as the complete Apply left them, and OK accepts that hull.
TEST_F(HullDataRefusals, AnApplyThatStopsTakesNone)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> typed;
        std::vector<int> clicks;   // before typing
        const char* box;           // the box that stops it
    } const cases[] = {
        {"a bottom of 500 m with a field that is no number", {{1003, "500"}, {1005, "abc"}}, {}, "Input Error"},
        {"deadrise amidships 40 with a field that is no number", {{1004, "40"}, {1002, "abc"}}, {}, "Input Error"},
        {"a good field after the bad one", {{1001, "x"}, {1003, "1.6"}}, {}, "Input Error"},
        {"a bottom out of its range", {{1001, "800"}, {1003, "6000"}},
         {},
         "Bottom breadth amidships, m: the value must lie between 0.01 and 5151.50"},
        {"a bottom that does not plane", {{1001, "800"}, {1003, "70"}},
         {},
         "Bottom breadth amidships, m: the value may be at most 17 times \"Length along chine, m\" (a broader bottom "
         "has no planing speed)"},
        {"a rigid bottom without a material", {{1001, "800"}, {1004, "20"}}, {1125},
         "Rigid bottom: choose the hull material"},
        {"an optimum hull for a speed no hull of the displacement takes", {{1001, "900"}, {1009, "300"}}, {1008},
         "For speed, km/h: the value must lie between 26.6 and 49.8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        boxes.boxes.clear();
        const float knots = solvers::DesignSpeed;
        float mass = 0;
        std::vector<std::uint8_t> applied;
        DialogScript s;
        s.Click(1011).Step([&](Dialog& d) {
            EXPECT_TRUE(d.Enabled(1));
            applied = Hull();
            mass = solvers::SolverState.BoatMass;
        });
        for (const int id : c.clicks)
            if (id == 1125)
                s.Select(1125, 1);   // the blank material
            else
                s.Click(id);
        for (const auto& [id, text] : c.typed)
            s.Set(id, text);
        s.Click(1011).Step([&](Dialog&) {
            EXPECT_EQ(Hull(), applied);
            EXPECT_EQ(records::CurrentHull.MeanDeadrise, 12.5f);
            EXPECT_EQ(solvers::DesignSpeed, knots);
            EXPECT_EQ(solvers::SolverState.BoatMass, mass);
        });
        s.Click(1);
        Run(s, true);
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_EQ(Texts().front(), c.box);
        EXPECT_EQ(Hull(), applied);
        EXPECT_EQ(records::CurrentHull.BottomBeam, 1.52f);
        EXPECT_EQ(records::CurrentHull.Displacement, 760.0f);
        TearDown();
    }
}

// Reset empties the calculation column but the greyed Beam overall of a
// one-hull boat, which Apply does not read: with every other field typed
// again, Apply runs to its end (one box per emptied field before).
TEST_F(HullDataRefusals, AfterResetAOneHullBoatAppliesWhatIsTypedAgain)
{
    const std::vector<std::pair<int, const char*>> typed = {
        {1001, "780"}, {1000, "300"}, {1012, "4.6"}, {1002, "3.9"}, {1406, "1.9"}, {1003, "1.5"},
        {1004, "15"},  {1005, "12"},  {1007, "13"},  {1006, "1.5"},
    };
    DialogScript s;
    s.Click(1260).Step([](Dialog& d) {
        EXPECT_EQ(d.Text(1001), "");
        EXPECT_FALSE(d.Enabled(1022));
        EXPECT_EQ(d.Text(1022), "1.92");
    });
    s.Click(1011).Step([](Dialog& d) { EXPECT_FALSE(d.Enabled(1)); });
    for (const auto& [id, text] : typed)
        s.Set(id, text);
    s.Click(1011).Step([](Dialog& d) { EXPECT_TRUE(d.Enabled(1)); }).Click(1);
    Run(s, true);
    EXPECT_EQ(Texts(), std::vector<std::string>(typed.size(), "Input Error"));
    const records::HullRecord& hull = records::CurrentHull;
    EXPECT_EQ(hull.Displacement, 780.0f);
    EXPECT_EQ(hull.ChineLength, 3.9f);
    EXPECT_EQ(hull.BottomBeam, 1.5f);
    EXPECT_EQ(hull.Beam, 1.9f);
    EXPECT_EQ(hull.BeamOverall, 1.92f);
    EXPECT_EQ(hull.MeanDeadrise, 13.5f);
}

}  // namespace
