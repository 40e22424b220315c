#include "app/menus.h"

#include <map>

#include "app_fixture.h"
#include "platform/frame.h"
#include "resources/menu_captions.h"

namespace {

using app::MenuInputs;

enum { P = 1, H, M, PR, C, T, S, R, W, REF };

struct Expect {
    int menu;
    int slot;
    bool enabled;
    bool checked;
};

struct RuleCase {
    const char* what;
    void (*setup)(MenuInputs&);
    std::vector<Expect> expect;
};

// The state each item ends in after the planned calls.
std::map<std::pair<int, int>, std::pair<bool, bool>> FinalStates(const MenuInputs& in)
{
    std::map<std::pair<int, int>, std::pair<bool, bool>> state;
    for (const auto& call : app::PlanMenuStates(in))
        state[{call.menu, call.slot}] = {call.enabled, call.checked};
    return state;
}

MenuInputs Loaded()
{
    MenuInputs in;
    in.ProjectOpen = true;
    in.HullLoaded = in.MotorLoaded = in.PropLoaded = true;
    in.ProjectNameBlank = false;
    in.PropCount = 2;
    in.PropListExists = true;
    in.PayloadCount = 5;
    return in;
}

TEST(MenuRules, TableOfFlagSets)
{
    const std::vector<RuleCase> cases = {
        {"no project open",
         [](MenuInputs&) {},
         {{H, 0, false, false}, {M, 0, false, false}, {PR, 0, false, false}, {C, 0, false, false},
          {P, 4, false, false}, {P, 5, false, false}, {P, 1, true, false}, {P, 2, true, false},
          {P, 8, true, false}, {P, 6, false, false}, {S, 0, false, false}, {S, 1, false, false},
          {T, 0, true, false}, {T, 1, true, false}, {T, 4, false, false}, {R, 0, true, false},
          {R, 1, false, false}, {REF, 1, true, false}, {REF, 3, true, false}, {W, 0, true, false}}},
        {"run in progress",
         [](MenuInputs& in) {
             in = Loaded();
             in.Run = true;
         },
         {{P, 0, false, false}, {H, 0, false, false}, {M, 0, false, false}, {PR, 0, false, false},
          {C, 0, false, false}, {T, 0, false, false}, {R, 0, false, false}, {S, 0, true, false},
          {S, 1, true, false}, {W, 0, true, false}, {W, 6, false, false}, {W, 7, false, false},
          {W, 1, true, false}, {W, 8, true, false}}},
        {"loaded project, nothing computed",
         [](MenuInputs& in) { in = Loaded(); },
         {{P, 4, true, false}, {P, 5, true, false}, {P, 6, false, false}, {H, 0, true, false},
          {H, 3, true, false}, {H, 4, false, false}, {PR, 2, true, true}, {PR, 5, false, false},
          {PR, 8, false, false}, {C, 2, true, false}, {C, 3, true, false}, {C, 5, false, false},
          {S, 1, false, false}, {R, 2, false, false}, {R, 9, true, false}, {R, 10, true, false}}},
        {"saved project with blank name",
         [](MenuInputs& in) {
             in = Loaded();
             in.ProjectNameBlank = true;
         },
         {{P, 4, false, false}, {P, 5, true, false}}},
        {"selected protected prop, named, protected hull",
         [](MenuInputs& in) {
             in = Loaded();
             in.SelectedProp = 1;
             in.SelectedPropProtected = true;
             in.HullProtected = true;
             in.Named = true;
             in.HullSaved = true;
         },
         {{PR, 2, true, false}, {PR, 5, true, false}, {PR, 7, true, false}, {PR, 8, true, true},
          {H, 6, true, true}, {M, 6, true, false}, {H, 3, false, false}, {H, 4, true, false}}},
        {"RUZ model greys Optimum Mounting; single payload greys Payload Chart and Slip",
         [](MenuInputs& in) {
             in = Loaded();
             in.DragModel = 1;
             in.WorkingPointsDone = true;
             in.DragDone = true;
             in.PayloadCount = 1;
         },
         {{C, 2, false, false}, {C, 5, true, false}, {R, 5, false, false}, {R, 6, false, false},
          {R, 4, true, false}, {R, 12, true, false}, {R, 2, true, false}, {P, 6, true, false}}},
        {"tests database connected with a selected test",
         [](MenuInputs& in) {
             in = Loaded();
             in.TestDbOpen = true;
             in.SelectedProp = 2;
             in.SelectedTestIndex = 3;
         },
         {{T, 2, true, false}, {T, 3, true, true}, {T, 4, true, false}, {T, 6, true, false},
          {T, 8, true, false}, {T, 10, true, false}, {PR, 1, true, false}}},
        {"payload series on",
         [](MenuInputs& in) {
             in = Loaded();
             in.TestDbOpen = true;
             in.SelectedProp = 1;
             in.SelectedTestIndex = 1;
             in.PayloadSeriesMode = true;
         },
         {{T, 2, true, true}, {T, 3, false, true}, {P, 6, true, false}}},
        {"no tests database",
         [](MenuInputs& in) {
             in = Loaded();
             in.SelectedProp = 1;
             in.SelectedTestIndex = 1;
         },
         {{T, 2, false, false}, {T, 3, false, true}, {T, 4, false, false}, {T, 6, false, false},
          {T, 8, false, false}, {T, 10, false, false}, {PR, 1, false, false}, {T, 1, true, false}}},
        {"start-up not finished greys everything",
         [](MenuInputs& in) {
             in = Loaded();
             in.StartupFinished = false;
         },
         {{P, 0, false, false}, {P, 1, false, false}, {W, 0, false, false}, {REF, 1, false, false},
          {T, 1, false, false}}},
    };
    for (const RuleCase& c : cases) {
        MenuInputs in;
        c.setup(in);
        const auto states = FinalStates(in);
        for (const Expect& e : c.expect) {
            const auto it = states.find({e.menu, e.slot});
            ASSERT_NE(it, states.end()) << c.what << " menu " << e.menu << " slot " << e.slot;
            EXPECT_EQ(it->second.first, e.enabled) << c.what << ": enabled of menu " << e.menu << " slot " << e.slot;
            EXPECT_EQ(it->second.second, e.checked) << c.what << ": checked of menu " << e.menu << " slot " << e.slot;
        }
    }
}

TEST(MenuRules, ReferenceMenuAndStopTailAreTouchedOnlyByTheReset)
{
    const MenuInputs in = Loaded();
    for (const auto& call : app::PlanMenuStates(in)) {
        EXPECT_NE(call.menu, REF);
        if (call.menu == S)
            EXPECT_LE(call.slot, 1);
    }
}

class MenuFrameTest : public apptest::AppFixture {};

TEST_F(MenuFrameTest, FrameIsCalledOnlyOnAChange)
{
    std::vector<std::tuple<int, int, unsigned>> calls;
    app::MenuItemModifier = [&](int menu, int slot, unsigned flags) {
        calls.emplace_back(menu, slot, flags);
        return true;
    };
    app::SetMenuItemState(1, 2, true, false);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(2, 1, static_cast<unsigned>(platform::MenuEnabled)));
    app::SetMenuItemState(1, 2, true, false);
    EXPECT_EQ(calls.size(), 1u);
    app::SetMenuItemState(1, 2, true, true);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(std::get<2>(calls[1]), static_cast<unsigned>(platform::MenuChecked));

    // A whole update with an open project and no change after it: a second
    // update reaches the frame not at all.
    core::StartupFinished = true;
    core::ProjectOpen = true;
    records::TestDbName = "N/A";
    app::UpdateMenusNow();
    EXPECT_FALSE(core::TestDbOpen);
    const std::size_t afterFirst = calls.size();
    EXPECT_GT(afterFirst, 2u);
    app::UpdateMenusNow();
    EXPECT_EQ(calls.size(), afterFirst);
    records::TestDbName = "";
    app::UpdateMenusNow();
    EXPECT_TRUE(core::TestDbOpen);
}

TEST(MenuCaptions, SlotCountsAndCaptions)
{
    int total = 0;
    for (int menu = 1; menu <= 10; ++menu)
        total += resources::MenuUsedSlots(menu);
    EXPECT_EQ(total, 77);
    EXPECT_STREQ(resources::MenuCaptions[5][0].ru, "&Расчёт");
    EXPECT_STREQ(resources::MenuCaptions[8][12].en, "Screen Te&xt");
    EXPECT_STREQ(resources::MenuCaptions[6][5].en, "");
}

}  // namespace
