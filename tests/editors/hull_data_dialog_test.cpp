// The Hull Data dialog on the demo runabout, scripted: Load defaults from
// the data sheet in EU and US units, Apply with a bad field, the optimum
// hull, what OK marks as changed, what Cancel puts back, the refusals of no
// hulls and of a rigid bottom without a material, the data sheet of the
// project apart from the read buffer, the boat drawn behind the dialog and
// one run on the real widgets.
#include "editors/hull_data_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "charts/view_state.h"
#include "core/help.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/help_viewer.h"
#include "records/record_io.h"
#include "solvers/environment.h"
#include "solvers/run_fixture.h"
#include "support/dialog_runs.h"
#include "support/message_boxes.h"

namespace {

constexpr int kDisplacement = 1001;
constexpr int kChineLength = 1002;
constexpr int kBottomBeam = 1003;
constexpr int kLcg = 1006;

using platform::Dialog;
using platform::DialogScript;

// The demo runabout's data sheet: one hull, 290 / 760 kG, beam 1.92 m,
// length 4.5 m, deadrise 14 / 11 degrees, transom 12 degrees.
records::HullSpecsData DemoSpecs()
{
    records::HullSpecsData s;
    s.SpecHullCount = 1;
    s.SpecEmptyWeight = 290;
    s.SpecDisplacement = 760;
    s.SpecBeamOverall = 1.92f;
    s.SpecBeam = 1.92f;
    s.SpecLength = 4.5f;
    s.SpecDeadriseMidship = 14;
    s.SpecDeadriseTransom = 11;
    s.SpecTransomAngle = 12;
    return s;
}

class HullDataDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CloseFrame();
        runfixture::SetUpDemoProject({1, 2});
        records::CurrentHullSpecs = DemoSpecs();
        records::HullSpecs = DemoSpecs();
        records::HullDbPath = "/work/Hulls/AllHulls.hub";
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
        platform::SetDialogShownHook({});
        platform::ClearDialogScripts();
        platform::CloseFrame();
        runfixture::ResetAll();
        charts::ResetChartsState();
        core::SetLanguage(1);
    }
    std::shared_ptr<platform::DialogScriptRun> Run(const DialogScript& script, bool expectOk)
    {
        const int id = core::Language == 2 ? editors::kHullDataDialogEn : editors::kHullDataDialogRu;
        return testsupport::RunScriptedDialog(id, script, expectOk, [] { editors::EditHullData(); });
    }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> t;
        for (const auto& b : boxes.boxes)
            t.push_back(b.text);
        return t;
    }
    // x of the midship keel point of the model: 1.2 chine lengths.
    static float ModelMidshipX() { return solvers::HullModel.at(0).Vertex(2, 1).Frame.x; }

    testsupport::MessageBoxRecorder boxes;
    std::vector<std::string> helpAddresses;
};

TEST_F(HullDataDialogTest, OpensWithTheProjectHull)
{
    records::CurrentHull.Protected = false;
    records::HullSpecs.SpecHullCount = 3;   // another record read since: not shown
    DialogScript s;
    s.Step([](Dialog& d) {
         EXPECT_EQ(d.Title(), "Hull Data");
         EXPECT_EQ(d.Text(1114), "/work/Hulls/AllHulls.hub");
         EXPECT_EQ(d.Text(1010), "Riveted aluminium runabout 4.5");
         EXPECT_EQ(d.Text(1558), "1");
         EXPECT_TRUE(d.Logical(1150));
         EXPECT_EQ(d.Text(1013), "760.0");
         EXPECT_EQ(d.Text(1015), "290.0");
         EXPECT_EQ(d.Text(1016), "4.50");
         EXPECT_EQ(d.Text(1018), "14.0");
         EXPECT_EQ(d.Text(1001), "760.0");
         EXPECT_EQ(d.Text(1002), "3.85");
         EXPECT_EQ(d.Text(1003), "1.52");
         EXPECT_EQ(d.Text(1006), "1.45");
         EXPECT_EQ(d.Text(1007), "12.00");
         EXPECT_EQ(d.Text(1009), "0.0");
         EXPECT_EQ(d.Int(1125), 4);   // riveted metal, code 3
         EXPECT_EQ(d.Int(1125, platform::DlgNumItems), 5);
         EXPECT_EQ(d.Text(1125, 2), "Fiberglass");
         EXPECT_TRUE(d.Enabled(1125));
         EXPECT_TRUE(d.Logical(1082));   // not protected: preliminary data
         EXPECT_FALSE(d.Enabled(1082));
         EXPECT_FALSE(d.Enabled(1));
         EXPECT_FALSE(d.Enabled(1009));
         EXPECT_FALSE(d.Enabled(1021));
         EXPECT_FALSE(d.Enabled(1022));
         // The centre of gravity is the hull's while the dialog is open; the
         // results no longer match the model placed for the view.
         EXPECT_FLOAT_EQ(solvers::SolverState.Xg, 1.45f);
         EXPECT_FALSE(core::DragDone);
         EXPECT_EQ(charts::ViewState.ViewCode, 3);
         EXPECT_TRUE(charts::ChartDescriptor.NoFurniture);
     })
        .Click(1121)
        .Click(1333)
        .Click(2);
    core::DragDone = true;
    // Change view: the View dialog over the boat view.
    DialogScript view;
    view.Step([](Dialog&) { EXPECT_EQ(charts::ViewObject, 1); }).Click(1);
    auto viewRun = platform::PushDialogScript(202, view);
    Run(s, false);
    EXPECT_TRUE(viewRun->ran);
    EXPECT_TRUE(viewRun->errors.empty());
    EXPECT_EQ(core::HelpTopic, "/Dialog/edithull.htm");
    EXPECT_EQ(helpAddresses.size(), 1u);
}

// A data sheet of two hulls opens with both Beam overall fields greyed (the
// model has one body); typing the number of hulls enables them at once,
// and Apply stores the count in the data sheet and models one body again.
TEST_F(HullDataDialogTest, NumberOfHulls)
{
    records::CurrentHullSpecs.SpecHullCount = 2;
    DialogScript s;
    s.Step([](Dialog& d) {
         EXPECT_EQ(d.Text(1558), "2");
         EXPECT_FALSE(d.Enabled(1021));
         EXPECT_FALSE(d.Enabled(1022));
     })
        .Set(1558, "")
        .Step([](Dialog& d) { EXPECT_FALSE(d.Enabled(1022)); })
        .Type(1558, "3")
        .Step([](Dialog& d) {
            EXPECT_TRUE(d.Enabled(1021));
            EXPECT_TRUE(d.Enabled(1022));
            EXPECT_EQ(records::CurrentHull.HullCount, 3);
        })
        .Click(1011)
        .Step([](Dialog& d) {
            EXPECT_TRUE(d.Enabled(1022));
            EXPECT_TRUE(d.Enabled(1));
        })
        .Click(1);
    Run(s, true);
    EXPECT_EQ(records::CurrentHullSpecs.SpecHullCount, 3);
    EXPECT_EQ(records::CurrentHull.HullCount, 1);
}

// Load defaults: the data sheet read in the units shown, the calculation
// data derived and shown; Apply has not run, so nothing is rebuilt.
struct DefaultsCase {
    const char* name;
    bool us;
    std::vector<std::pair<int, std::string>> typed;   // data-sheet fields
    std::vector<std::pair<int, std::string>> shown;   // calculation fields after
};

TEST_F(HullDataDialogTest, LoadDefaults)
{
    const std::vector<DefaultsCase> cases = {
        {"US monohull",
         true,
         {{1016, "20"}, {1017, "96"}, {1013, "2000"}},
         {{1012, "6.10"}, {1002, "4.07"}, {1006, "2.44"}, {1406, "2.44"}, {1003, "2.07"}, {1001, "908.0"},
          {1000, "290.0"}}},
        {"two hulls",
         false,
         {{1558, "2"}, {1021, "5"}},
         {{1022, "5.00"}, {1003, "2.00"}, {1406, "2.00"}}},
        {"one hull keeps the beam overall",
         false,
         {{1017, "2.4"}},
         {{1022, "1.92"}, {1406, "2.40"}, {1003, "2.04"}}},
        {"no deadrise amidships, no transom angle",
         false,
         {{1018, "0"}, {1019, "14"}, {1020, "0"}},
         {{1004, "14.0"}, {1005, "14.0"}, {1007, "17.00"}}},
    };
    for (const DefaultsCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const float midshipX = ModelMidshipX();
        DialogScript s;
        if (c.us)
            s.Click(1151);
        for (const auto& [id, text] : c.typed)
            s.Set(id, text);
        s.Click(1123).Step([&](Dialog& d) {
            for (const auto& [id, text] : c.shown)
                EXPECT_EQ(d.Text(id), text) << id;
            EXPECT_FALSE(d.Enabled(1));
        });
        s.Click(2);
        Run(s, false);
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_FLOAT_EQ(ModelMidshipX(), midshipX);
    }
    // The data sheet read as lb, ft and in is stored in kG and m.
    SetUp();
    records::HullSpecsData stored;
    DialogScript withCheck;
    withCheck.Click(1151).Set(1016, "20").Set(1017, "96").Set(1013, "2000").Click(1123).Step([&](Dialog&) {
        stored = records::CurrentHullSpecs;
    }).Click(2);
    Run(withCheck, false);
    EXPECT_NEAR(stored.SpecLength, 6.1, 1e-5);
    EXPECT_NEAR(stored.SpecBeam, 2.4384, 1e-5);
    EXPECT_NEAR(stored.SpecBeamOverall, 2.4384, 1e-5);
    EXPECT_NEAR(stored.SpecDisplacement, 908.0, 1e-3);
    EXPECT_NEAR(stored.SpecEmptyWeight, 290.0, 0.05);
}

// The units switch changes only what the data-sheet column shows.
TEST_F(HullDataDialogTest, UnitsChangeOnlyTheDisplay)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        SetUp();
        core::SetLanguage(language);
        DialogScript s;
        s.Click(1151)
            .Step([&](Dialog& d) {
                EXPECT_EQ(d.Text(1167), language == 2 ? "Total displacement, lb" : "Полное водоизмещение, lb");
                EXPECT_EQ(d.Text(1168), language == 2 ? "Length, ft" : "Длина, ft");
                EXPECT_EQ(d.Text(1171), language == 2 ? "Beam overall, in" : "Ширина общая, in");
                EXPECT_EQ(d.Text(1013), "1674.0");   // 760 / 0.454
                EXPECT_EQ(d.Text(1016), "14.75");    // 4.5 / 0.305
                EXPECT_EQ(d.Text(1017), "75.59");    // 1.92 / 0.0254
                EXPECT_EQ(d.Text(1018), "14.0");
            })
            .Click(1150)
            .Step([&](Dialog& d) {
                EXPECT_EQ(d.Text(1167), language == 2 ? "Total displacement, kG" : "Полное водоизмещение, кГ");
                EXPECT_EQ(d.Text(1013), "760.0");
                EXPECT_EQ(d.Text(1017), "1.92");
            })
            .Click(2);
        Run(s, false);
        EXPECT_FLOAT_EQ(records::CurrentHullSpecs.SpecDisplacement, 760.0f);
    }
}

// Reset, then Apply: one "Input Error" per emptied field (Beam overall,
// greyed for the one-hull runabout, is neither emptied nor read), nothing
// taken and nothing rebuilt; so an OK enabled by an earlier Apply accepts
// the hull of that Apply.
TEST_F(HullDataDialogTest, BadFieldsKeepTheirValues)
{
    const records::HullRecord before = records::CurrentHull;
    DialogScript s;
    s.Set(1001, "800")
        .Click(1011)
        .Click(1260)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1001), "");
            EXPECT_EQ(d.Text(1006), "");
            EXPECT_EQ(d.Text(1009), "0.0");
            EXPECT_EQ(d.Text(1022), "1.92");
        })
        .Click(1011)
        .Step([&](Dialog& d) {
            EXPECT_EQ(boxes.boxes.size(), 10u);
            EXPECT_TRUE(d.Enabled(1));
            EXPECT_FLOAT_EQ(records::CurrentHull.Displacement, 800.0f);
            EXPECT_FLOAT_EQ(records::CurrentHull.Length, before.Length);
            EXPECT_FLOAT_EQ(records::CurrentHull.Lcg, before.Lcg);
        })
        .Click(1);
    Run(s, true);
    ASSERT_EQ(boxes.boxes.size(), 10u);
    for (const auto& b : boxes.boxes)
        EXPECT_EQ(b.caption, "Input Error");
    const auto& hull = records::CurrentHull;
    EXPECT_FLOAT_EQ(hull.Displacement, 800.0f);
    EXPECT_FLOAT_EQ(hull.EmptyWeight, before.EmptyWeight);
    EXPECT_FLOAT_EQ(hull.ChineLength, before.ChineLength);
    EXPECT_FLOAT_EQ(hull.BottomBeam, before.BottomBeam);
    EXPECT_FLOAT_EQ(hull.DeadriseMidship, before.DeadriseMidship);
    EXPECT_FLOAT_EQ(hull.TransomAngle, before.TransomAngle);
    EXPECT_TRUE(hull.Edited);

    // Good fields read before the bad one are not taken either: the hull
    // and the model keep the last complete Apply's values.
    SetUp();
    boxes.boxes.clear();
    const float midshipX = ModelMidshipX();
    DialogScript one;
    one.Set(1002, "5").Set(1003, "1,5x").Click(1011).Step([&](Dialog& d) {
        EXPECT_FLOAT_EQ(records::CurrentHull.ChineLength, before.ChineLength);
        EXPECT_FLOAT_EQ(records::CurrentHull.BottomBeam, 1.52f);
        EXPECT_FLOAT_EQ(ModelMidshipX(), midshipX);
        EXPECT_FALSE(d.Enabled(1));
    }).Click(2);
    Run(one, false);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

// After Apply each field taken shows the value the hull holds: the length
// and the transom angle in the hundredths their record keeps, the others to
// the decimals typed (at least their field's), so that what is shown is what
// is held, and an Apply with the field left so keeps it.
TEST_F(HullDataDialogTest, AfterApplyTheFieldsShowWhatTheHullHolds)
{
    struct Case {
        int field;
        const char* typed;
        const char* shown;
        float records::HullRecord::*value;
        float held;
    };
    const Case cases[] = {
        {1012, "4.527", "4.53", &records::HullRecord::Length, 4.53f},
        {1007, "12.347", "12.35", &records::HullRecord::TransomAngle, 12.35f},
        {1007, "-0.004", "0.00", &records::HullRecord::TransomAngle, 0.0f},
        {kChineLength, "3.957", "3.957", &records::HullRecord::ChineLength, 3.957f},
        {kChineLength, "3,456", "3.456", &records::HullRecord::ChineLength, 3.456f},
        {kDisplacement, "800.04", "800.04", &records::HullRecord::Displacement, 800.04f},
        {kLcg, "1.5", "1.50", &records::HullRecord::Lcg, 1.5f},
        // Nine characters: the leading zero costs the last decimal, and the
        // hull holds what the field can show.
        {kBottomBeam, ".12345678", "0.1234568", &records::HullRecord::BottomBeam, 0.1234568f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        boxes.boxes.clear();
        DialogScript s;
        s.Set(c.field, c.typed).Click(1011).Step([&](Dialog& d) {
            EXPECT_EQ(d.Text(c.field), c.shown);
            EXPECT_EQ(records::CurrentHull.*c.value, c.held);
        });
        s.Click(1011).Step([&](Dialog& d) {
            EXPECT_EQ(d.Text(c.field), c.shown);
            EXPECT_EQ(records::CurrentHull.*c.value, c.held);
        });
        s.Click(1);
        Run(s, true);
        EXPECT_TRUE(BoxTexts().empty());
        TearDown();
    }
}

// A value typed past its field's decimals, taken and shown so, then typed
// again to the field's own decimals: what is typed the second time is what
// the hull holds, though the value held before rounds to the same text.
TEST_F(HullDataDialogTest, ApplyTakesAShorterTextTypedOverALongerOne)
{
    struct Case {
        int field;
        const char* first;
        const char* retyped;
        const char* shown;   // after the second Apply
        float records::HullRecord::*value;
        float held;
    };
    const Case cases[] = {
        {kChineLength, "3.456", "3.46", "3.46", &records::HullRecord::ChineLength, 3.46f},
        {kDisplacement, "800.04", "800.0", "800.0", &records::HullRecord::Displacement, 800.0f},
        {kLcg, "1.456", "1.46", "1.46", &records::HullRecord::Lcg, 1.46f},
        {1004, "14.04", "14.0", "14.0", &records::HullRecord::DeadriseMidship, 14.0f},
        {kChineLength, "3,456", "3,46", "3.46", &records::HullRecord::ChineLength, 3.46f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.retyped);
        SetUp();
        boxes.boxes.clear();
        DialogScript s;
        s.Set(c.field, c.first).Click(1011).Set(c.field, c.retyped).Click(1011).Step([&](Dialog& d) {
            EXPECT_EQ(d.Text(c.field), c.shown);
            EXPECT_EQ(records::CurrentHull.*c.value, c.held);
        });
        s.Click(1);
        Run(s, true);
        EXPECT_EQ(records::CurrentHull.*c.value, c.held);
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
        TearDown();
    }
}

// The US data sheet names a length it refuses in feet, the unit it was
// typed in: 1074.32 ft (327.6676 m) makes the longest hull the record
// holds, 327.67 m.
TEST_F(HullDataDialogTest, TheUsDataSheetRefusesALengthInFeet)
{
    struct Case {
        int language;
        const char* typed;
        const char* message;   // "" when taken
    };
    const Case cases[] = {
        {2, "1100", "Length, ft: the value must lie between 0 and 1074.32"},
        {1, "1074.33", "Длина, ft: значение должно быть от 0 до 1074.32"},
        {2, "1074.32", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        boxes.boxes.clear();
        core::SetLanguage(c.language);
        const records::HullRecord hull = records::CurrentHull;
        const records::HullSpecsData sheet = records::CurrentHullSpecs;
        DialogScript s;
        s.Click(1151).Set(1016, c.typed).Click(1123).Step([&](Dialog& d) {
            if (*c.message != '\0') {
                EXPECT_EQ(records::PackHull(records::CurrentHull, records::CurrentHullSpecs),
                          records::PackHull(hull, sheet));
                return;
            }
            EXPECT_EQ(records::CurrentHull.Length, 327.67f);
            EXPECT_EQ(d.Text(1012), "327.67");
        });
        s.Click(2);
        Run(s, false);
        if (*c.message != '\0')
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(BoxTexts().empty());
        TearDown();
    }
}

// A length in feet near the end is judged as the field shows it again, to
// its hundredths: one that shows past 1074.32 is refused, one the sheet
// takes shows at the next opening a text that Load defaults takes again,
// left as it is or typed anew, with the sheet and the hull unchanged.
TEST_F(HullDataDialogTest, TheFeetEndIsJudgedAsTheFieldShowsIt)
{
    struct Case {
        int language;
        const char* typed;
        bool taken;
    };
    const Case cases[] = {
        {2, "1074.321", true},  {1, "1074,324", true},  {2, "1074.3249", true},
        {1, "1074.325", false}, {2, "1074,3279", false}, {1, "1074.3279", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        boxes.boxes.clear();
        core::SetLanguage(c.language);
        const std::string refusal = c.language == 2 ? "Length, ft: the value must lie between 0 and 1074.32"
                                                    : "Длина, ft: значение должно быть от 0 до 1074.32";
        DialogScript first;
        first.Click(1151).Set(1016, c.typed).Click(1123).Click(1011).Click(1);
        Run(first, true);
        if (!c.taken) {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{refusal});
            EXPECT_EQ(records::CurrentHullSpecs.SpecLength, 4.5f);
            EXPECT_EQ(records::CurrentHull.Length, runfixture::DemoHull().Length);
            TearDown();
            continue;
        }
        ASSERT_TRUE(BoxTexts().empty()) << BoxTexts().front();
        const records::HullRecord hull = records::CurrentHull;
        const records::HullSpecsData sheet = records::CurrentHullSpecs;
        EXPECT_EQ(hull.Length, 327.67f);

        DialogScript again;
        again.Click(1151)
            .Step([](Dialog& d) { EXPECT_EQ(d.Text(1016), "1074.32"); })
            .Click(1123)
            .Step([&](Dialog&) {
                EXPECT_EQ(records::PackHull(records::CurrentHull, records::CurrentHullSpecs),
                          records::PackHull(hull, sheet));
            })
            .Set(1016, c.language == 2 ? "1074.32" : "1074,32")
            .Click(1123)
            .Step([](Dialog& d) { EXPECT_EQ(d.Text(1012), "327.67"); })
            .Click(2);
        Run(again, false);
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
        TearDown();
    }
}

// Load defaults takes the values the data sheet holds, not the rounded text
// its fields show: opened again and run with nothing typed, it derives the
// same hull from the same sheet (a transom angle of 11.425 shows "11.4",
// 14.775 ft "14.78", 4.523 m "4.52").
TEST_F(HullDataDialogTest, LoadDefaultsTakesTheValuesTheSheetHolds)
{
    struct Case {
        int language;
        bool us;
        int field;
        const char* typed;
        float records::HullSpecsData::*sheetValue;
        float sheetHeld;
        float records::HullRecord::*hullValue;
        float hullHeld;
    };
    const Case cases[] = {
        {2, false, 1020, "11.425", &records::HullSpecsData::SpecTransomAngle, 11.425f,
         &records::HullRecord::TransomAngle, 11.43f},
        {1, false, 1020, "327,56", &records::HullSpecsData::SpecTransomAngle, 327.56f,
         &records::HullRecord::TransomAngle, 327.56f},
        {2, true, 1016, "14.775", &records::HullSpecsData::SpecLength, static_cast<float>(14.775 * 0.305),
         &records::HullRecord::Length, 4.51f},
        {1, false, 1016, "4,523", &records::HullSpecsData::SpecLength, 4.523f, &records::HullRecord::ChineLength,
         static_cast<float>(4.523f * 0.667)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        boxes.boxes.clear();
        core::SetLanguage(c.language);
        DialogScript first;
        if (c.us)
            first.Click(1151);
        first.Set(c.field, c.typed).Click(1123).Click(1011).Click(1);
        Run(first, true);
        EXPECT_EQ(records::CurrentHullSpecs.*c.sheetValue, c.sheetHeld);
        EXPECT_EQ(records::CurrentHull.*c.hullValue, c.hullHeld);
        const records::HullBytes taken = records::PackHull(records::CurrentHull, records::CurrentHullSpecs);

        DialogScript again;
        if (c.us)
            again.Click(1151);
        again.Step([&](Dialog& d) { EXPECT_NE(d.Text(c.field), c.typed); }).Click(1123).Click(1011).Click(1);
        Run(again, true);
        EXPECT_EQ(records::CurrentHullSpecs.*c.sheetValue, c.sheetHeld);
        EXPECT_EQ(records::CurrentHull.*c.hullValue, c.hullHeld);
        EXPECT_EQ(records::PackHull(records::CurrentHull, records::CurrentHullSpecs), taken);
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
        TearDown();
    }
}

// A sheet value typed past its field's decimals and loaded, then typed
// again to the field's own decimals and loaded: the sheet and the hull made
// from it hold what is typed the second time, though the value held before
// rounds to the same text (the chine of a length of 4.52 m is 3.0148 m, not
// the 3.0168 m of 4.523).
TEST_F(HullDataDialogTest, LoadDefaultsTakesAShorterTextTypedOverALongerOne)
{
    struct Case {
        int language;
        bool us;
        int field;
        const char* first;
        const char* retyped;
        float records::HullSpecsData::*sheetValue;
        float sheetHeld;
        float records::HullRecord::*hullValue;
        float hullHeld;
    };
    const Case cases[] = {
        {2, false, 1016, "4.523", "4.52", &records::HullSpecsData::SpecLength, 4.52f,
         &records::HullRecord::ChineLength, static_cast<float>(4.52f * 0.667)},
        {2, false, 1020, "11.425", "11.4", &records::HullSpecsData::SpecTransomAngle, 11.4f,
         &records::HullRecord::TransomAngle, 11.4f},
        {2, false, 1013, "760.04", "760.0", &records::HullSpecsData::SpecDisplacement, 760.0f,
         &records::HullRecord::Displacement, 760.0f},
        {2, true, 1016, "14.773", "14.77", &records::HullSpecsData::SpecLength, static_cast<float>(14.77 * 0.305),
         &records::HullRecord::Length, 4.5f},
        {1, false, 1016, "4,523", "4.52", &records::HullSpecsData::SpecLength, 4.52f,
         &records::HullRecord::Lcg, static_cast<float>(4.52f * 0.4)},
        {1, false, 1016, "4,523", "4,52", &records::HullSpecsData::SpecLength, 4.52f,
         &records::HullRecord::Lcg, static_cast<float>(4.52f * 0.4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.retyped);
        SetUp();
        boxes.boxes.clear();
        core::SetLanguage(c.language);
        DialogScript s;
        if (c.us)
            s.Click(1151);
        s.Set(c.field, c.first).Click(1123).Set(c.field, c.retyped).Click(1123).Step([&](Dialog& d) {
            EXPECT_EQ(d.Text(c.field), c.retyped);
            EXPECT_EQ(records::CurrentHullSpecs.*c.sheetValue, c.sheetHeld);
            EXPECT_EQ(records::CurrentHull.*c.hullValue, c.hullHeld);
        });
        s.Click(1011).Click(1);
        Run(s, true);
        EXPECT_EQ(records::CurrentHullSpecs.*c.sheetValue, c.sheetHeld);
        EXPECT_EQ(records::CurrentHull.*c.hullValue, c.hullHeld);
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
        TearDown();
    }
}

// Discard and Reset write texts that show no value held: a field they
// wrote, typed back to the text it showed before, is read as typed.  A hull
// whose length on the sheet and chine hold more decimals than their fields
// show ("4.52", "3.46") takes 4.52 and 3.46 once they are typed so.
TEST_F(HullDataDialogTest, TextsTypedAfterDiscardAndResetAreRead)
{
    records::CurrentHullSpecs.SpecLength = 4.523f;
    records::CurrentHull.ChineLength = 3.456f;
    const std::vector<int> sheetFields = {1013, 1015, 1016, 1017, 1018, 1019, 1020};
    const std::vector<int> columnFields = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1012, 1022, 1406};
    std::vector<std::pair<int, std::string>> shown;
    const auto keep = [&shown](const std::vector<int>& fields) {
        return [&shown, fields](Dialog& d) {
            shown.clear();
            for (int id : fields)
                shown.emplace_back(id, d.Text(id));
        };
    };
    // The user types every text back as it was.
    const auto typeBack = [&shown](Dialog& d) {
        for (const auto& [id, text] : shown)
            d.SetText(id, text);
    };
    DialogScript s;
    s.Step(keep(columnFields))
        .Click(1260)
        .Step(typeBack)
        .Click(1011)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1002), "3.46");
            EXPECT_EQ(records::CurrentHull.ChineLength, 3.46f);
        })
        .Step(keep(sheetFields))
        .Click(1261)
        .Step(typeBack)
        .Click(1123)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(1016), "4.52");
            EXPECT_EQ(records::CurrentHullSpecs.SpecLength, 4.52f);
            EXPECT_EQ(records::CurrentHull.ChineLength, static_cast<float>(4.52f * 0.667));
        })
        .Click(2);
    Run(s, false);
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
}

// A design speed whose optimum hull is refused leaves the speed held as it
// was (40 km/h, whose optimum is taken); Apply again with the refused text
// left in its field refuses it again, rather than taking the speed held.
TEST_F(HullDataDialogTest, ARefusedDesignSpeedLeftInItsFieldIsRefusedAgain)
{
    solvers::DesignSpeed = static_cast<float>(40.0 / 1.852);
    const float knots = solvers::DesignSpeed;
    DialogScript s;
    s.Click(1008).Set(1009, "4.3").Click(1011).Click(1011).Click(2);
    Run(s, false);
    const std::vector<std::string> texts = BoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(solvers::DesignSpeed, knots);
}

// The optimum hull keeps the ratio of length to length along chine: with a
// length of 0 it would make a hull of no length on a chine of metres, so
// Calculate refuses it, naming the length from the shortest that makes a
// hull reaching the drive layout's hinge, and leaves the hull as it was.
TEST_F(HullDataDialogTest, CalculateRefusesAHullLengthOfZero)
{
    for (const int language : {2, 1}) {
        SCOPED_TRACE(language);
        SetUp();
        boxes.boxes.clear();
        core::SetLanguage(language);
        records::HullRecord zeroLength;
        DialogScript s;
        s.Set(1012, "0.00")
            .Click(1011)
            .Step([&](Dialog&) {
                EXPECT_TRUE(BoxTexts().empty());
                zeroLength = records::CurrentHull;
            })
            .Click(1008)
            .Set(1009, "40")
            .Click(1011)
            .Step([&](Dialog&) {
                EXPECT_EQ(records::CurrentHull.Length, 0.0f);
                EXPECT_EQ(records::CurrentHull.ChineLength, zeroLength.ChineLength);
                EXPECT_EQ(records::CurrentHull.BottomBeam, zeroLength.BottomBeam);
                EXPECT_EQ(records::CurrentHull.Lcg, zeroLength.Lcg);
            })
            .Click(2);
        Run(s, false);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{language == 2
                                                           ? "Length, m: the value must lie between 0.06 and 327.67"
                                                           : "Длина, м: значение должно быть от 0.06 до 327.67"});
        TearDown();
    }
}

// Calculate keeps the ratio of length to length along chine: from a typed
// length of a centimetre or two it would make a hull of centimetres on a
// chine of metres, shorter than the drive layout's hinge lies from the
// transom (72 mm), which Calc > Drag would then refuse.  Calculate refuses
// the length instead, leaving the hull as it was and naming the shortest
// length from which the optimum reaches the hinge: that one is taken, a
// hundredth less is not.
TEST_F(HullDataDialogTest, CalculateNamesTheShortestLengthTheLayoutTakes)
{
    const auto calculateFrom = [this](const std::string& length) {
        DialogScript s;
        s.Set(1012, length).Click(1011).Click(1008).Set(1009, "40").Click(1011).Click(1);
        Run(s, true);
    };
    struct Case {
        int language;
        const char* typed;
    };
    const Case cases[] = {{2, "0.01"}, {1, "0,02"}, {2, "0.02"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        boxes.boxes.clear();
        core::SetLanguage(c.language);
        calculateFrom(c.typed);
        const std::string expected = c.language == 2 ? "Length, m: the value must lie between 0.06 and 327.67"
                                                     : "Длина, м: значение должно быть от 0.06 до 327.67";
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{expected});
        // The hull of the first Apply: the typed length on the old chine.
        const records::HullRecord demo = runfixture::DemoHull();
        const auto& hull = records::CurrentHull;
        EXPECT_EQ(hull.Length, c.typed[3] == '1' ? 0.01f : 0.02f);
        EXPECT_EQ(hull.ChineLength, demo.ChineLength);
        EXPECT_EQ(hull.BottomBeam, demo.BottomBeam);
        EXPECT_EQ(hull.Lcg, demo.Lcg);
        EXPECT_EQ(hull.DeadriseMidship, demo.DeadriseMidship);
        TearDown();
    }
    // The length named is taken and reaches the hinge; a hundredth less is
    // refused again.
    SetUp();
    boxes.boxes.clear();
    calculateFrom("0.06");
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    EXPECT_GE(std::round(records::CurrentHull.Length * 1000.0), 72.0);
    EXPECT_GT(records::CurrentHull.ChineLength, 1.0f);
    SetUp();
    boxes.boxes.clear();
    calculateFrom("0.05");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Length, m: the value must lie between 0.06 and 327.67"});
}

// Apply of the design speed: km/h in the field, knots in DesignSpeed.
TEST_F(HullDataDialogTest, DesignSpeedInKilometresPerHour)
{
    DialogScript s;
    s.Click(1008).Set(1009, "40").Click(1008).Click(1011).Click(1);
    Run(s, true);
    EXPECT_NEAR(solvers::DesignSpeed, 21.598, 5e-4);
    DialogScript again;
    again.Step([](Dialog& d) { EXPECT_EQ(d.Text(1009), "40.0"); }).Click(2);
    Run(again, false);
}

// Calculate: the optimum hull for the design speed, both deadrise fields
// at the mean deadrise, the length as its record keeps it (in hundredths),
// the Type field blanked (the typed name is taken first; a second Apply
// takes the blank).
TEST_F(HullDataDialogTest, OptimumHull)
{
    // What the optimum-hull rule gives for 40 km/h and 760 kG.
    const records::HullRecord saved = records::CurrentHull;
    solvers::DesignSpeed = static_cast<float>(40.0 / 1.852);
    solvers::SolverState.BoatMass = 760;
    solvers::OptimalHullForSpeed();
    const records::HullRecord optimum = records::CurrentHull;
    records::CurrentHull = saved;
    solvers::DesignSpeed = 0;

    DialogScript s;
    s.Set(1010, "Runabout mk2")
        .Click(1008)
        .Step([](Dialog& d) {
            for (int id : {1000, 1002, 1012, 1003, 1022, 1004, 1005, 1007, 1006, 1014, 1093})
                EXPECT_FALSE(d.Enabled(id)) << id;
            EXPECT_TRUE(d.Enabled(1009));
            EXPECT_TRUE(d.Enabled(1001));
            EXPECT_TRUE(d.Enabled(1406));
        })
        .Set(1009, "40")
        .Click(1011)
        .Step([&](Dialog& d) {
            const auto& hull = records::CurrentHull;
            EXPECT_FLOAT_EQ(hull.BottomBeam, optimum.BottomBeam);
            EXPECT_FLOAT_EQ(hull.ChineLength, optimum.ChineLength);
            EXPECT_EQ(hull.Length, static_cast<float>(std::round(optimum.Length * 100.0) * 0.01));
            EXPECT_NEAR(hull.Length, optimum.Length, 0.005);
            EXPECT_FLOAT_EQ(hull.Lcg, optimum.Lcg);
            EXPECT_FLOAT_EQ(hull.DeadriseMidship, optimum.MeanDeadrise);
            EXPECT_FLOAT_EQ(hull.DeadriseTransom, optimum.MeanDeadrise);
            EXPECT_NE(d.Text(1003), "1.52");
            EXPECT_EQ(d.Text(1004), d.Text(1005));
            EXPECT_EQ(d.Text(1010), " ");
            EXPECT_EQ(core::EditedHullName, "Runabout mk2");
            EXPECT_FLOAT_EQ(solvers::SolverState.Xg, optimum.Lcg);
            EXPECT_FLOAT_EQ(solvers::SolverState.BoatMass, 760.0f);
            EXPECT_FLOAT_EQ(records::HullBuffer.ChineLength, optimum.ChineLength);
        })
        .Click(1011)
        .Step([](Dialog&) { EXPECT_EQ(core::EditedHullName, ""); })
        .Click(1);
    Run(s, true);
    EXPECT_TRUE(records::CurrentHull.Edited);
    EXPECT_TRUE(core::UpgradeNeeded);
    // The hull's own name is never changed here.
    EXPECT_EQ(records::CurrentHull.Name.Utf8(), "Riveted aluminium runabout 4.5");
}

// OK marks the hull edited when a compared field changed; beam and beam
// overall are not compared, though the model is rebuilt with them.
TEST_F(HullDataDialogTest, OkMarksOnlyComparedChanges)
{
    struct Case {
        const char* name;
        int field;
        const char* text;
        bool changed;
    };
    const Case cases[] = {
        {"nothing", 0, "", false},
        {"beam", 1406, "2.10", false},
        {"beam overall", 1022, "2.30", false},   // greyed for one hull: typed through the program
        {"displacement", 1001, "800", true},
        {"transom angle", 1007, "13", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        records::CurrentHull.Edited = true;
        core::UpgradeNeeded = true;
        DialogScript s;
        if (c.field == 1022)
            s.Step([&](Dialog& d) { d.SetText(c.field, c.text); });
        else if (c.field != 0)
            s.Set(c.field, c.text);
        s.Click(1011).Click(1);
        Run(s, true);
        EXPECT_EQ(records::CurrentHull.Edited, c.changed);
        EXPECT_EQ(core::UpgradeNeeded, c.changed);
    }
    // The beam reaches the model: the sheer at half the beam.
    SetUp();
    DialogScript s;
    s.Set(1406, "2.10").Click(1011).Click(1);
    Run(s, true);
    EXPECT_FLOAT_EQ(solvers::HullModel.at(0).Vertex(2, 3).Frame.y, 1.05f);
}

// Apply and OK with nothing typed keep the hull as stored (chine length
// 3.85, bottom beam 1.52, LCG 1.45), and a value typed with a comma or a
// point is the same number, whatever the desktop's locale: what Hull > Save
// would write is the record with that one change.
TEST_F(HullDataDialogTest, TypedDecimalsAndAnUntouchedOkKeepEveryFraction)
{
    struct Case {
        int field;   // 0: nothing typed
        const char* typed;
        float records::HullRecord::*value;
        float expected;
    };
    const Case cases[] = {
        {0, "", &records::HullRecord::ChineLength, 3.85f},
        {kDisplacement, "800,5", &records::HullRecord::Displacement, 800.5f},
        {kChineLength, "3,95", &records::HullRecord::ChineLength, 3.95f},
        {kBottomBeam, "1.55", &records::HullRecord::BottomBeam, 1.55f},
        {kLcg, "1,5", &records::HullRecord::Lcg, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        records::HullRecord expected = records::CurrentHull;
        expected.*c.value = c.expected;
        const records::HullSpecsData sheet = records::CurrentHullSpecs;
        DialogScript s;
        if (c.field != 0)
            s.Set(c.field, c.typed);
        s.Click(1011).Click(1);
        Run(s, true);
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
        EXPECT_FLOAT_EQ(records::CurrentHull.*c.value, c.expected);
        EXPECT_EQ(records::PackHull(records::CurrentHull, records::CurrentHullSpecs),
                  records::PackHull(expected, sheet));
        TearDown();
    }
}

// Cancel puts back the hull, its data sheet, the centre of gravity and
// everything else the dialog wrote, and the model of the hull as it was.
TEST_F(HullDataDialogTest, CancelRestoresEverything)
{
    solvers::SolverState.Xg = 1.7f;   // a centre of gravity typed in the options
    solvers::SolverState.BoatMass = 600;
    solvers::DesignSpeed = 10;
    core::EditedHullName = "Old name";
    records::HullBuffer.Displacement = 123;   // another hull read since
    const float midshipX = ModelMidshipX();
    DialogScript s;
    s.Set(1013, "900")
        .Set(1016, "6")
        .Click(1123)
        .Set(1010, "Typed name")
        .Click(1008)
        .Set(1009, "40")
        .Click(1011)
        .Step([](Dialog&) {
            EXPECT_FLOAT_EQ(records::CurrentHullSpecs.SpecDisplacement, 900.0f);
            EXPECT_FLOAT_EQ(records::CurrentHull.Displacement, 900.0f);
            EXPECT_EQ(core::EditedHullName, "Typed name");
        })
        .Click(2);
    core::DragDone = true;
    Run(s, false);
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    const auto& hull = records::CurrentHull;
    const records::HullRecord demo = runfixture::DemoHull();
    EXPECT_FLOAT_EQ(hull.Displacement, demo.Displacement);
    EXPECT_FLOAT_EQ(hull.Length, demo.Length);
    EXPECT_FLOAT_EQ(hull.ChineLength, demo.ChineLength);
    EXPECT_FLOAT_EQ(hull.BottomBeam, demo.BottomBeam);
    EXPECT_FLOAT_EQ(hull.Lcg, demo.Lcg);
    EXPECT_FLOAT_EQ(hull.MeanDeadrise, demo.MeanDeadrise);
    EXPECT_FALSE(hull.Edited);
    EXPECT_FLOAT_EQ(records::CurrentHullSpecs.SpecDisplacement, 760.0f);
    EXPECT_FLOAT_EQ(records::CurrentHullSpecs.SpecLength, 4.5f);
    EXPECT_FLOAT_EQ(solvers::SolverState.Xg, 1.7f);
    EXPECT_FLOAT_EQ(solvers::SolverState.BoatMass, 600.0f);
    EXPECT_FLOAT_EQ(solvers::DesignSpeed, 10.0f);
    EXPECT_EQ(core::EditedHullName, "Old name");
    EXPECT_FLOAT_EQ(records::HullBuffer.Displacement, 123.0f);
    EXPECT_FLOAT_EQ(ModelMidshipX(), midshipX);
    EXPECT_FLOAT_EQ(solvers::CgPoint.Frame.x, 1.7f);
    // The results stay dropped: the model was placed anew for the view.
    EXPECT_FALSE(core::DragDone);
}

// No hulls, or a rigid bottom without a material: a message, and the Apply
// or Load defaults stops there with nothing rebuilt and OK still greyed.
TEST_F(HullDataDialogTest, RefusalsGiveAMessage)
{
    struct Case {
        const char* name;
        int language;
        std::function<void(DialogScript&)> actions;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"Apply, no hulls", 2, [](DialogScript& s) { s.Set(1558, "").Set(1001, "900").Click(1011); },
         "The number of hulls must be 1 or more"},
        {"Load defaults, 0 hulls", 1, [](DialogScript& s) { s.Set(1558, "0").Set(1013, "900").Click(1123); },
         "Число корпусов должно быть не меньше 1"},
        {"rigid bottom, blank material", 2,
         [](DialogScript& s) { s.Select(1125, 1).Set(1006, "2").Click(1011); },
         "Rigid bottom: choose the hull material"},
        {"rigid bottom checked anew", 1,
         [](DialogScript& s) { s.Click(1093).Click(1093).Click(1011); },
         "Жёсткое днище: выберите материал днища"},
        // A deadrise makes a planing bottom only between 0 and 45 degrees.
        {"Apply, deadrise amidships 999", 2, [](DialogScript& s) { s.Set(1004, "999").Click(1011); },
         "Deadrise amidships, deg.: the value must lie between 0 and 45"},
        {"Apply, deadrise at transom -1", 2, [](DialogScript& s) { s.Set(1005, "-1").Click(1011); },
         "Deadrise at transom, deg.: the value must lie between 0 and 45"},
        {"Apply, deadrise at transom 45.1", 1, [](DialogScript& s) { s.Set(1005, "45.1").Click(1011); },
         "Угол внеш. килеватости на транце, град.: значение должно быть от 0 до 45"},
        {"Load defaults, sheet deadrise amidships 999", 2,
         [](DialogScript& s) { s.Set(1018, "999").Click(1123); },
         "Deadrise amidships, deg.: the value must lie between 0 and 45"},
        {"Load defaults, sheet deadrise at transom 90", 1,
         [](DialogScript& s) { s.Set(1019, "90").Click(1123); },
         "Угол внеш. килеватости на транце, град.: значение должно быть от 0 до 45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        boxes.boxes.clear();
        core::SetLanguage(c.language);
        const float midshipX = ModelMidshipX();
        DialogScript s;
        c.actions(s);
        s.Step([&](Dialog& d) {
            EXPECT_FALSE(d.Enabled(1));
            EXPECT_FLOAT_EQ(ModelMidshipX(), midshipX);
            EXPECT_EQ(records::CurrentHullSpecs.SpecHullCount, 1);
            EXPECT_FLOAT_EQ(records::CurrentHullSpecs.SpecDisplacement, 760.0f);
            EXPECT_FLOAT_EQ(solvers::SolverState.Xg, 1.45f);
            // No refused angle stays behind, in the hull or in its sheet.
            EXPECT_FLOAT_EQ(records::CurrentHull.DeadriseMidship, 14.0f);
            EXPECT_FLOAT_EQ(records::CurrentHull.DeadriseTransom, 11.0f);
            EXPECT_FLOAT_EQ(records::CurrentHullSpecs.SpecDeadriseMidship, 14.0f);
            EXPECT_FLOAT_EQ(records::CurrentHullSpecs.SpecDeadriseTransom, 11.0f);
        }).Click(2);
        Run(s, false);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, c.message);
        EXPECT_EQ(boxes.boxes[0].caption, c.language == 2 ? "Error" : "Ошибка");
    }
    // Unchecking the rigid bottom shows the blank item and takes material 0.
    SetUp();
    boxes.boxes.clear();
    DialogScript s;
    s.Click(1093).Step([](Dialog& d) {
         EXPECT_EQ(d.Int(1125), 1);
         EXPECT_FALSE(d.Enabled(1125));
     }).Click(1011).Click(1);
    Run(s, true);
    EXPECT_FALSE(records::CurrentHull.RigidBottom);
    EXPECT_EQ(records::CurrentHull.Material, 0);
    EXPECT_TRUE(boxes.boxes.empty());

    // The ends of the deadrise range pass; a refused deadrise after a good
    // Apply leaves OK with the angles of that Apply.
    SetUp();
    boxes.boxes.clear();
    DialogScript ends;
    ends.Set(1004, "45").Set(1005, "0").Click(1011).Set(1004, "999").Click(1011).Click(1);
    Run(ends, true);
    EXPECT_FLOAT_EQ(records::CurrentHull.DeadriseMidship, 45.0f);
    EXPECT_FLOAT_EQ(records::CurrentHull.DeadriseTransom, 0.0f);
    ASSERT_EQ(boxes.boxes.size(), 1u);
}

// The dialog edits the project's data sheet, never the read buffer's, and
// the model is shaped by the project's number of hulls.
TEST_F(HullDataDialogTest, ProjectDataSheetApartFromTheBuffer)
{
    records::HullSpecs.SpecHullCount = 2;   // a picker read a catamaran since
    records::HullSpecs.SpecDisplacement = 5000;
    DialogScript s;
    s.Step([](Dialog& d) {
         EXPECT_EQ(d.Text(1558), "1");
         EXPECT_EQ(d.Text(1013), "760.0");
     })
        .Set(1013, "800")
        .Click(1123)
        .Click(1011)
        .Click(1);
    Run(s, true);
    EXPECT_FLOAT_EQ(records::CurrentHullSpecs.SpecDisplacement, 800.0f);
    EXPECT_EQ(records::HullSpecs.SpecHullCount, 2);
    EXPECT_FLOAT_EQ(records::HullSpecs.SpecDisplacement, 5000.0f);
    // A monohull's sheer: 0.66 of the half beam above the keel.
    const auto& hull = records::CurrentHull;
    EXPECT_FLOAT_EQ(solvers::HullModel.at(0).Vertex(1, 3).Frame.z, hull.Beam / 2 * 0.66f);
}

// After Apply the boat is drawn behind the dialog: the hull's facet colours
// fill the hull's outline.
TEST_F(HullDataDialogTest, ApplyDrawsTheHull)
{
    const auto hullColourAt = [](const solvers::Coord3& view) {
        charts::StartViewFrame();
        const charts::WindowXY w = charts::ViewToWindow(view);
        const platform::PixelPoint p = platform::WindowToPixel(w.x, w.y);
        const auto& pane = charts::ChartPane[3];
        const auto facet = static_cast<platform::Rgb>(charts::ElementColour(15));
        const auto facetBack = static_cast<platform::Rgb>(charts::ElementColour(35));
        int hits = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const platform::Rgb c =
                    platform::CanvasPixel(core::MainUnit, pane.PixelLeft + p.x + dx, pane.PixelTop + p.y + dy);
                hits += c == facet || c == facetBack;
            }
        return hits >= 5;
    };
    // The middle of a bottom facet (keel and chine amidships, chine at the
    // transom) in the view.
    const auto bottomCentre = [] {
        const auto& body = solvers::HullModel.at(0);
        const auto& a = body.Vertex(2, 1).View;
        const auto& b = body.Vertex(2, 2).View;
        const auto& c = body.Vertex(1, 2).View;
        return solvers::Coord3{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    };
    bool before = true;
    bool after = false;
    DialogScript s;
    s.Step([&](Dialog&) {
         core::ClearGraphicsWindow();
         before = hullColourAt(bottomCentre());
     })
        .Set(1002, "3.5")
        .Click(1011)
        .Step([&](Dialog&) { after = hullColourAt(bottomCentre()); })
        .Click(2);
    Run(s, false);
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
}

// The real window, once per language: the numbers show whole in their
// fields (US units the widest), and a keystroke in the number of hulls enables both Beam overall
// fields.
TEST_F(HullDataDialogTest, RealWidgets)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        bool shown = false;
        platform::SetDialogShownHook([&](Dialog& d) {
            shown = true;
            EXPECT_TRUE(platform::SimulateClick(d, 1151));
            for (int id : {1013, 1015, 1016, 1021, 1017, 1018, 1001, 1000, 1012, 1002, 1022, 1406, 1003, 1004, 1006,
                           1007, 1009, 1010, 1114}) {
                platform::ControlLayout layout;
                ASSERT_TRUE(platform::InspectControl(d, id, layout)) << id;
                EXPECT_TRUE(layout.wholeText) << language << " " << id;
            }
            EXPECT_FALSE(d.Enabled(1022));
            EXPECT_TRUE(platform::SimulateKeys(d, 1558, "\b2"));
            EXPECT_TRUE(d.Enabled(1021));
            EXPECT_TRUE(d.Enabled(1022));
            EXPECT_TRUE(platform::SimulateClick(d, 2));
            if (d.IsRunning())
                d.Exit(-99);
        });
        core::OkFlag = true;
        editors::EditHullData();
        platform::SetDialogShownHook({});
        EXPECT_TRUE(shown);
        EXPECT_FALSE(core::OkFlag);
        EXPECT_EQ(records::CurrentHull.HullCount, 1);
    }
}

}  // namespace

namespace {

// The data sheet is read only by Load defaults: letters typed into a sheet
// field go unread by Apply and OK (no box, the sheet unchanged), while Load
// defaults refuses them with the reader's "Input Error".
TEST_F(HullDataDialogTest, SheetFieldsAreReadOnlyByLoadDefaults)
{
    boxes.boxes.clear();
    DialogScript s;
    s.Set(1013, "9x0").Click(1011).Click(1);
    Run(s, true);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FLOAT_EQ(records::CurrentHullSpecs.SpecDisplacement, 760.0f);

    SetUp();
    boxes.boxes.clear();
    DialogScript load;
    load.Set(1013, "9x0").Click(1123).Click(2);
    Run(load, false);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Input Error");
}

}  // namespace
