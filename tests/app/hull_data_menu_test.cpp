// Hull > Data from the menu on both demo projects, in English and Russian:
// an accepted change marks the hull "*" in the selection summary and leaves
// it unsaved; a cancelled one changes nothing.  The slots are filled as at
// start-up.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/app_fixture.h"
#include "app/demo_projects.h"
#include "app/menus.h"
#include "app/project_commands.h"
#include "app/startup.h"
#include "core/state.h"
#include "editors/additional_parameters_dialog.h"
#include "editors/calc_options_dialog.h"
#include "editors/lcg_dialog.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "records/record_io.h"
#include "records/record_ranges.h"
#include "records/state.h"
#include "solvers/project_ranges.h"
#include "solvers/state.h"
#include "support/status_lines.h"

namespace {

constexpr int kHullMenu = 2;
constexpr int kDataSlot = 2;

struct DemoCase {
    const char* project;
    const char* hull;
};
const DemoCase kDemos[] = {
    {"Riveted aluminium runabout 4,5_Norvik 40 2T.vad", "Riveted aluminium runabout 4.5"},
    {"Deep-V cruiser 7,0_2xYamaha F150 XB.vad", "Deep-V cruiser 7.0"},
};

class HullDataMenuTest : public apptest::AppFixture {
protected:
    void OpenDemo(const char* project, int language)
    {
        OpenDemoProjectInFrame(project, language);
        ASSERT_TRUE(core::ProjectOpen);
        ASSERT_TRUE(core::HullLoaded);
    }
    // The hull's line of the selection summary last written.
    std::string HullLine() const
    {
        for (const std::string& line : status.page)
            if (line.find("hull: ") != std::string::npos || line.find("корпус: ") != std::string::npos)
                return line;
        return "";
    }
    // Hull > Data with the fields typed, Apply.  Accepted ("" refusal): OK.
    // Refused: the box of Apply is the refusal, OK stays greyed, and neither
    // the hull's length, breadth, LCG, transom angle and displacement nor the
    // project's centre of gravity take what was typed; Cancel.
    void ApplyHullData(const std::vector<std::pair<int, const char*>>& typed, const char* refusal)
    {
        const records::HullRecord before = records::CurrentHull;
        const float xgBefore = solvers::SolverState.Xg;
        auto expectKept = [&] {
            EXPECT_EQ(records::CurrentHull.Length, before.Length);
            EXPECT_EQ(records::CurrentHull.BottomBeam, before.BottomBeam);
            EXPECT_EQ(records::CurrentHull.Lcg, before.Lcg);
            EXPECT_EQ(records::CurrentHull.TransomAngle, before.TransomAngle);
            EXPECT_EQ(records::CurrentHull.Displacement, before.Displacement);
            EXPECT_EQ(solvers::SolverState.Xg, xgBefore);
        };
        platform::DialogScript hullData;
        for (const auto& [id, text] : typed)
            hullData.Set(id, text);
        hullData.Click(1011);
        const bool accepted = *refusal == '\0';
        if (accepted) {
            hullData.Click(1);
        } else {
            hullData
                .Step([&](platform::Dialog& d) {
                    ASSERT_EQ(boxes.size(), 1u);
                    EXPECT_EQ(boxes[0].text, refusal);
                    EXPECT_FALSE(d.Enabled(1));
                    expectKept();
                })
                .Click(2);
        }
        auto run = platform::PushDialogScript(274, hullData);
        ASSERT_TRUE(platform::ChooseMenuItem(kHullMenu, kDataSlot));
        EXPECT_TRUE(run->errors.empty());
        if (!accepted)
            expectKept();
    }
    // The options with Savitsky's model run by the script, the LCG dialog
    // (opened by "Calculate") by its own, the additional parameters that
    // follow cancelled (the options stay): no project value is then out of
    // range, and no box was shown.
    void CalculateInOptions(const platform::DialogScript& options, const platform::DialogScript& lcg)
    {
        solvers::CalcOptions.DragModel = solvers::DragModelSavitsky;
        platform::DialogScript cancel;
        cancel.Click(2);
        platform::PushDialogScript(editors::kCalcOptionsDialogEn, options);
        platform::PushDialogScript(editors::kLcgDialogEn, lcg);
        platform::PushDialogScript(editors::kAdditionalParametersDialogEn, cancel);
        editors::CalcOptionsDialog();
        EXPECT_EQ(platform::PendingDialogScripts(), 0);
        EXPECT_TRUE(solvers::ProjectValuesOutOfRange().empty());
        EXPECT_TRUE(solvers::ProjectValuesInRange());
        EXPECT_TRUE(boxes.empty());
        platform::ClearDialogScripts();
    }
    testsupport::StatusRecorder status;
};

TEST_F(HullDataMenuTest, AcceptedChangeIsMarkedCancelChangesNothing)
{
    for (int language : {2, 1}) {
        for (const DemoCase& demo : kDemos) {
            SCOPED_TRACE(std::string(demo.project) + (language == 2 ? " English" : " Russian"));
            OpenDemo(demo.project, language);
            const int id = language == 2 ? 274 : 273;
            const std::string label = language == 2 ? " Current hull: " : " Текущий корпус: ";
            const float displacement = records::CurrentHull.Displacement;
            const std::string raised = std::to_string(static_cast<int>(displacement) + 100);

            platform::DialogScript accept;
            accept.Set(1001, raised).Click(1011).Click(1);
            auto run = platform::PushDialogScript(id, accept);
            ASSERT_TRUE(platform::ChooseMenuItem(kHullMenu, kDataSlot));
            EXPECT_TRUE(run->ran);
            EXPECT_TRUE(run->errors.empty());
            EXPECT_EQ(run->exitCode, 1);
            EXPECT_FLOAT_EQ(records::CurrentHull.Displacement, displacement + 100);
            EXPECT_FALSE(core::HullSaved);
            EXPECT_EQ(HullLine(), label + demo.hull + "*");

            const records::HullRecord accepted = records::CurrentHull;
            const records::HullSpecsData sheet = records::CurrentHullSpecs;
            platform::DialogScript cancel;
            cancel.Set(1013, "5000").Click(1123).Click(1011).Click(2);
            run = platform::PushDialogScript(id, cancel);
            ASSERT_TRUE(platform::ChooseMenuItem(kHullMenu, kDataSlot));
            EXPECT_EQ(run->exitCode, 2);
            EXPECT_FLOAT_EQ(records::CurrentHull.Displacement, accepted.Displacement);
            EXPECT_FLOAT_EQ(records::CurrentHull.Length, accepted.Length);
            EXPECT_FLOAT_EQ(records::CurrentHullSpecs.SpecDisplacement, sheet.SpecDisplacement);
            EXPECT_TRUE(records::CurrentHull.Edited);
            EXPECT_EQ(HullLine(), label + demo.hull + "*");
            EXPECT_TRUE(boxes.empty());
            EXPECT_TRUE(platform::UnansweredDialogs().empty());
            platform::ClearDialogScripts();
        }
    }
}

// The project's centre of gravity is made from the hull: Hull > Data puts
// the LCG into its abscissa, and the options (Savitsky, "Calculate") derive
// its height from the bottom breadth, 0.165 B / 0.85.  The largest LCG and
// breadth the hull's ranges hold keep it within the project's ranges, so no
// command names it afterwards; a value beyond (up to what the nine-character
// field holds) is refused at Apply, and neither the hull nor the project
// takes it.
TEST_F(HullDataMenuTest, TheLargestHullLcgAndBottomBreadthKeepTheProjectsCentreOfGravityInRange)
{
    struct Case {
        const char* lcg;
        const char* breadth;
        const char* refusal;   // the box of Apply, "" when accepted
    };
    const Case cases[] = {
        {"999.99", "5151.50", ""},
        {"0.00", "0.50", ""},
        {"999999.99", "1.50", "Center of gravity abscissa, m: the value must lie between 0 and 999.99"},
        {"1000.00", "1.50", "Center of gravity abscissa, m: the value must lie between 0 and 999.99"},
        {"-0.01", "1.50", "Center of gravity abscissa, m: the value must lie between 0 and 999.99"},
        {"-99.99", "1.50", "Center of gravity abscissa, m: the value must lie between 0 and 999.99"},
        {"2.00", "999999.99", "Bottom breadth amidships, m: the value must lie between 0.01 and 5151.50"},
        {"2.00", "5151.51", "Bottom breadth amidships, m: the value must lie between 0.01 and 5151.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("LCG ") + c.lcg + ", bottom breadth " + c.breadth);
        OpenDemo(kDemos[0].project, 2);
        // A breadth of 5151.50 m planes on a length along chine of 303 m or more.
        ApplyHullData({{1006, c.lcg}, {1003, c.breadth}, {1002, "400.00"}}, c.refusal);
        if (*c.refusal != '\0')
            continue;
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(records::HullFieldOutOfRange(records::CurrentHull));
        EXPECT_EQ(solvers::SolverState.Xg, records::CurrentHull.Lcg);
        EXPECT_TRUE(solvers::ProjectValuesOutOfRange().empty());

        // The options show the LCG in their X field, which takes digits
        // only: Apply with "User choice" takes it back as shown.
        platform::DialogScript shown;
        shown.Click(1011).Click(1);
        platform::DialogScript cancel;
        cancel.Click(2);
        platform::PushDialogScript(editors::kCalcOptionsDialogEn, shown);
        platform::PushDialogScript(editors::kAdditionalParametersDialogEn, cancel);
        editors::CalcOptionsDialog();
        EXPECT_EQ(platform::PendingDialogScripts(), 0);
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        EXPECT_NEAR(solvers::SolverState.Xg, records::CurrentHull.Lcg, 1e-3);
        if (records::CurrentHull.Lcg == 0)
            continue;   // the motor behind the transom pulls "Calculate" behind it: refused there

        // "Calculate": the height from the breadth.
        platform::DialogScript options;
        options.Click(1304).Click(1011).Click(1);
        platform::DialogScript ok;
        ok.Click(1);
        CalculateInOptions(options, ok);
        EXPECT_NEAR(solvers::SolverState.Vcg, records::CurrentHull.BottomBeam * 0.165 / 0.85, 1e-3);
    }
}

// The options' "Calculate" and the LCG dialog place the project's centre of
// gravity by the mass balance: the payload lies on the hull, at the slider's
// fraction of its length from the transom.  The longest hull the record
// holds (327.67 m, in hundredths of 16 bits), with the largest LCG and bottom
// breadth, the largest payload (which puts the centre of gravity nearly where
// the payload is) and the payload at the bow, keeps every project value
// within its range; a longer hull (up to what the nine-character field
// holds) is refused at Apply.
TEST_F(HullDataMenuTest, TheLongestHullKeepsTheCalculatedCentreOfGravityInRange)
{
    struct Case {
        const char* length;
        const char* refusal;   // the box of Apply, "" when accepted
    };
    const Case cases[] = {
        {"327.67", ""},
        {"327.68", "Length, m: the value must lie between 0 and 327.67"},
        {"999.99", "Length, m: the value must lie between 0 and 327.67"},
        {"999999.99", "Length, m: the value must lie between 0 and 327.67"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("length ") + c.length);
        OpenDemo(kDemos[0].project, 2);
        ApplyHullData({{1012, c.length}, {1006, "999.99"}, {1003, "5151.50"}, {1002, "400.00"}}, c.refusal);
        if (*c.refusal != '\0')
            continue;
        EXPECT_TRUE(boxes.empty());
        EXPECT_FLOAT_EQ(records::CurrentHull.Length, 327.67f);
        EXPECT_FALSE(records::HullFieldOutOfRange(records::CurrentHull));

        // One payload of 999999 kG, placed at the bow with the LCG dialog's
        // slider: Calculate.
        platform::DialogScript options;
        options.Click(1551).Set(1051, "999999").Set(1059, "999999").Click(1304).Click(1011).Click(1);
        platform::DialogScript lcg;
        lcg.Move(1481, 100)
            .Step([](platform::Dialog&) { EXPECT_TRUE(solvers::ProjectValuesOutOfRange().empty()); })
            .Click(1);
        CalculateInOptions(options, lcg);
        EXPECT_EQ(solvers::CalcOptions.PayloadMax, 999999.0f);
        EXPECT_NEAR(solvers::CalcOptions.PayloadCgFraction, 1.0, 1e-4);
        // Nearly at the bow, behind the hull's own LCG, which lies ahead of it.
        EXPECT_GT(solvers::SolverState.Xg, 327.0f);
        EXPECT_LE(solvers::SolverState.Xg, 999.99f);
        EXPECT_NEAR(solvers::SolverState.Vcg, 5151.50 * 0.165 / 0.85, 1e-3);
    }
}

// The record keeps the length and the transom angle in whole hundredths of
// a signed 16-bit integer, and the angle's field shows one decimal: the
// largest value Hull Data takes at either end is stored and read back as
// typed, shown so when the dialog opens again, and taken again unchanged;
// the next is refused with the range, and nothing typed with it is stored
// (a transom angle of 327.67 was shown "327.7" and then refused).
TEST_F(HullDataMenuTest, EveryHundredthsFieldStoresTheValueTypedOrRefusesIt)
{
    struct Case {
        std::vector<std::pair<int, const char*>> typed;
        float stored;          // read back from the packed record
        const char* refusal;   // "" when accepted
    };
    const char* const kLength = "Length, m: the value must lie between 0 and 327.67";
    const char* const kAngle = "Transom angle, deg: the value must lie between -327.60 and 327.60";
    const Case cases[] = {
        {{{1012, "327.67"}}, 327.67f, ""},
        {{{1012, "327.68"}}, 0, kLength},
        {{{1012, "500"}}, 0, kLength},
        {{{1007, "327.60"}}, 327.6f, ""},
        {{{1007, "-327.60"}}, -327.6f, ""},
        {{{1007, "327.67"}}, 0, kAngle},
        {{{1007, "-327.68"}}, 0, kAngle},
        {{{1007, "327.7"}}, 0, kAngle},
        {{{1007, "9999.9"}}, 0, kAngle},
        // A good angle typed with a refused length is put back too.
        {{{1007, "30.5"}, {1012, "500"}}, 0, kLength},
        {{{1007, "30.5"}, {1001, "-0.1"}}, 0,
         "Total displacement, kG: the value must lie between 0 and 999999.9"},
    };
    for (const Case& c : cases) {
        const auto [field, text] = c.typed.front();
        SCOPED_TRACE(std::to_string(field) + " " + text + (c.typed.size() > 1 ? " and more" : ""));
        OpenDemo(kDemos[0].project, 2);
        const float angleBefore = records::CurrentHull.TransomAngle;
        ApplyHullData(c.typed, c.refusal);
        if (*c.refusal != '\0') {
            EXPECT_EQ(records::CurrentHull.TransomAngle, angleBefore);
            continue;
        }
        records::HullRecord back;
        records::HullSpecsData specs;
        records::UnpackHull(records::PackHull(records::CurrentHull, records::CurrentHullSpecs), back, specs);
        EXPECT_FLOAT_EQ(field == 1012 ? back.Length : back.TransomAngle, c.stored);

        // Stored as read back: the dialog opens with the text typed, and an
        // Apply with nothing changed takes it without a box.
        records::CurrentHull = back;
        platform::DialogScript again;
        again.Step([&](platform::Dialog& d) { EXPECT_EQ(d.Text(field), text); }).Click(1011).Click(1);
        auto run = platform::PushDialogScript(274, again);
        ASSERT_TRUE(platform::ChooseMenuItem(kHullMenu, kDataSlot));
        EXPECT_EQ(run->exitCode, 1);
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        EXPECT_FLOAT_EQ(field == 1012 ? records::CurrentHull.Length : records::CurrentHull.TransomAngle, c.stored);
    }
}

// On the demo cruiser, Hull > Data with nothing typed, Apply and OK keep the
// hull as stored (chine length 6.05, bottom breadth 2.20, LCG 2.35) on every
// desktop, and the calculation options that follow show its centre of
// gravity (2350 mm, 61 %) and the payload step with a point.
TEST_F(HullDataMenuTest, AnUntouchedOkKeepsTheCruiserAndTheOptionsFollowIt)
{
    OpenDemo(kDemos[1].project, 2);
    const records::HullRecord stored = records::CurrentHull;
    ASSERT_FLOAT_EQ(stored.ChineLength, 6.05f);
    ASSERT_FLOAT_EQ(stored.BottomBeam, 2.2f);
    ASSERT_FLOAT_EQ(stored.Lcg, 2.35f);
    platform::DialogScript untouched;
    untouched.Click(1011).Click(1);
    auto run = platform::PushDialogScript(274, untouched);
    ASSERT_TRUE(platform::ChooseMenuItem(kHullMenu, kDataSlot));
    EXPECT_EQ(run->exitCode, 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(records::PackHull(records::CurrentHull, records::CurrentHullSpecs),
              records::PackHull(stored, records::CurrentHullSpecs));

    platform::DialogScript options;
    options.Step([](platform::Dialog& d) {
        EXPECT_EQ(d.Text(1006), "2350");
        EXPECT_EQ(d.Text(1527), "61%");
        EXPECT_EQ(d.Text(1266).find(','), std::string::npos) << d.Text(1266);
    }).Set(1051, "300").Set(1059, "900").Click(1011).Step([](platform::Dialog& d) {
        EXPECT_EQ(d.Text(1266), "150.0");
    }).Click(2);
    run = platform::PushDialogScript(editors::kCalcOptionsDialogEn, options);
    editors::CalcOptionsDialog();
    EXPECT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty()) << run->errors.front();
    EXPECT_TRUE(platform::UnansweredDialogs().empty());
}

}  // namespace
