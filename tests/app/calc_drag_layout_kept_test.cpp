// Calc > Drag's drive layout, accepted with nothing typed, keeps what the
// project holds, though its fields show it rounded: the demo runabout's
// hinge of a fraction of a millimetre, and a shaft angle typed past its
// one decimal at the run before.  A run with nothing typed gives the
// results of the run before it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "app/app_fixture.h"
#include "solvers/context.h"
#include "solvers/result_hash.h"
#include "solvers/state.h"

namespace {

constexpr int kCalcMenu = 5;
constexpr int kDragSlot = 3;

class CalcDragLayoutKept : public apptest::AppFixture {
protected:
    // Calc > Drag from the menu, the layout answered by its script, the
    // options and the additional parameters accepted as shown.
    void Drag(const platform::DialogScript& layout)
    {
        boxes.clear();
        platform::DialogScript accept;
        accept.Click(1011).Click(1);
        platform::DialogScript ok;
        ok.Click(1);
        const auto runs = {platform::PushDialogScript(223, layout), platform::PushDialogScript(167, accept),
                           platform::PushDialogScript(206, ok)};
        ASSERT_TRUE(platform::ChooseMenuItem(kCalcMenu, kDragSlot));
        for (const auto& run : runs) {
            EXPECT_TRUE(run->ran);
            EXPECT_TRUE(run->errors.empty()) << run->errors.front();
        }
        platform::ClearDialogScripts();
        EXPECT_TRUE(core::OkFlag);
        EXPECT_TRUE(core::DragDone);
        for (const auto& b : boxes)
            ADD_FAILURE() << b.text;
    }
    static solvers::Coord3 Hinge() { return solvers::DriveEntry.at(0).Hinge().Frame; }
};

TEST_F(CalcDragLayoutKept, TheLayoutAcceptedAsShownKeepsWhatTheProjectHolds)
{
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    const solvers::Coord3 opened = Hinge();
    // The demo runabout's hinge lies between whole millimetres.
    ASSERT_NE(opened.x * 1000.0f, std::round(opened.x * 1000.0f));
    platform::DialogScript asShown;
    asShown.Click(1011).Click(1);
    Drag(asShown);
    EXPECT_EQ(Hinge().x, opened.x);
    EXPECT_EQ(Hinge().y, opened.y);
    EXPECT_EQ(Hinge().z, opened.z);

    // A shaft angle typed past the field's one decimal is the run's; the
    // next run, its layout accepted as shown ("-2.0"), keeps it, and gives
    // the same results.
    platform::DialogScript typed;
    typed.Set(1334, "-2.05").Click(1011).Click(1);
    Drag(typed);
    EXPECT_EQ(solvers::SolverState.ShaftAngle, -2.05f);
    const solvers::SolverContext& context = solvers::ProgramContext();
    const std::uint64_t resistance = resulthash::Resistance(context);
    const std::uint64_t lowSpeed = resulthash::LowSpeed(context);
    const std::uint64_t state = resulthash::State(context);

    platform::DialogScript again;
    again.Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1334), "-2.0"); }).Click(1011).Click(1);
    Drag(again);
    EXPECT_EQ(solvers::SolverState.ShaftAngle, -2.05f);
    EXPECT_EQ(Hinge().x, opened.x);
    EXPECT_EQ(resulthash::Resistance(context), resistance);
    EXPECT_EQ(resulthash::LowSpeed(context), lowSpeed);
    EXPECT_EQ(resulthash::State(context), state);
}

}  // namespace
