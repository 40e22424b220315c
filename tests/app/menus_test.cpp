/*
 * Checks the menu bar in three ways: the rules that turn program flags into item states, the
 * traffic those states cause to the frame, and the caption text. The rule tests are pure: they
 * fill a MenuInputs, hand it to PlanMenuStates and read the list of calls it returns. The frame
 * tests run on the shared fixture and work through global state in core, records and app, so the
 * order in which they set globals, build and update matters. Items are addressed throughout by a
 * menu number from 1 to 10 and a slot, where slot 0 is the menu's own title.
 */
#include "app/menus.h"

#include <map>

#include "app_fixture.h"
#include "platform/frame.h"
#include "resources/menu_captions.h"

namespace {

using app::MenuInputs;

// The values run on from P = 1, so T is 6, R is 8 and REF is 10, the same menu numbers the caption
// table further down uses. A name inserted in the middle would shift each later one onto the wrong
// menu.
enum { P = 1, H, M, PR, C, T, S, R, W, REF };

struct Expect {
    int menu;
    int slot;
    bool enabled;
    bool checked;
};

// One row of the rule table. setup is a plain function pointer, so its lambda cannot capture
// anything and must do all its work through the MenuInputs reference. expect lists just the items
// that matter to the case; unlisted items go unchecked.
struct RuleCase {
    const char* what;
    void (*setup)(MenuInputs&);
    std::vector<Expect> expect;
};

// The state each item ends in after the planned calls.
std::map<std::pair<int, int>, std::pair<bool, bool>> FinalStates(const MenuInputs& in)
{
    // The plan may name the same item more than once, for instance a general reset followed by a
    // specific rule. Assigning through the map key lets the later call overwrite the earlier one,
    // so call order decides the result; insert or emplace would keep the first state instead.
    std::map<std::pair<int, int>, std::pair<bool, bool>> state;
    for (const auto& call : app::PlanMenuStates(in))
        state[{call.menu, call.slot}] = {call.enabled, call.checked};
    return state;
}

// The baseline most cases start from: an open, named project with all three parts loaded, two
// props and five payloads. Fields not set here keep their MenuInputs defaults, which the cases
// rely on, for example no run, no selected prop and start-up already finished. Changing a value
// here shifts the expectations of several rows at once.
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
             // The flag has to follow the assignment from Loaded(), which replaces the whole
             // struct and would wipe anything set before it. The other cases keep the same order.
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
             // A blank name greys just slot 4, Save; slot 5, Save As, stays usable so that a name
             // can still be given.
             in.ProjectNameBlank = true;
         },
         {{P, 4, false, false}, {P, 5, true, false}}},
        {"selected protected prop, named, protected hull",
         [](MenuInputs& in) {
             in = Loaded();
             // With a prop selected, slot 2 of PR loses the check mark it carries in the plain
             // loaded case, and slot 8 takes its check from the protection flag. MotorNamed is
             // left unset, so M slot 4 stays grey while H slot 4 opens.
             in.SelectedProp = 1;
             in.SelectedPropProtected = true;
             in.HullProtected = true;
             in.HullNamed = true;
             in.PropNamed = true;
             in.HullSaved = true;
         },
         {{PR, 2, true, false}, {PR, 5, true, false}, {PR, 7, true, false}, {PR, 8, true, true},
          {H, 6, true, true}, {M, 6, true, false}, {H, 3, false, false}, {H, 4, true, false},
          {M, 4, false, false}}},
        {"each kind's Save As needs its own edited name",
         [](MenuInputs& in) {
             in = Loaded();
             in.SelectedProp = 1;
             // Naming the motor opens M slot 4 alone. The selected prop is there to show that a
             // selection without an edited name does not open PR slot 7.
             in.MotorNamed = true;
         },
         {{H, 4, false, false}, {M, 4, true, false}, {PR, 7, false, false}}},
        {"RUZ model greys Optimum Mounting; single payload greys Payload Chart and Slip",
         [](MenuInputs& in) {
             in = Loaded();
             in.DragModel = 1;
             in.WorkingPointsDone = true;
             in.DragDone = true;
             // One payload, against five in the baseline, greys R slots 5 and 6 even though the
             // working points are done; R slots 4 and 12 stay enabled.
             in.PayloadCount = 1;
         },
         {{C, 2, false, false}, {C, 5, true, false}, {R, 5, false, false}, {R, 6, false, false},
          {R, 4, true, false}, {R, 12, true, false}, {R, 2, true, false}, {P, 6, true, false}}},
        {"tests database connected with a selected test",
         [](MenuInputs& in) {
             in = Loaded();
             in.TestDbOpen = true;
             in.SelectedProp = 2;
             // A non-zero test index puts the check mark on T slot 3. The check is independent of
             // enabling: the two cases below expect the same slot greyed and still checked.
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
             // Series mode moves the choice to T slot 2, which becomes checked, and greys slot 3.
             // P slot 6 is enabled here although no computed results are set.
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
             // This overrides even a fully loaded project: items such as P slot 1 and T slot 1,
             // which stay enabled with no project open, are grey as well.
             in.StartupFinished = false;
         },
         {{P, 0, false, false}, {P, 1, false, false}, {W, 0, false, false}, {REF, 1, false, false},
          {T, 1, false, false}}},
    };
    for (const RuleCase& c : cases) {
        // A fresh MenuInputs for each row keeps flags from leaking between cases; the first row's
        // empty setup tests these bare defaults.
        MenuInputs in;
        c.setup(in);
        const auto states = FinalStates(in);
        for (const Expect& e : c.expect) {
            const auto it = states.find({e.menu, e.slot});
            // An item the plan never mentions is a failure rather than a default state. ASSERT
            // leaves the whole test at once, which prevents dereferencing end() below but also
            // skips the remaining rows.
            ASSERT_NE(it, states.end()) << c.what << " menu " << e.menu << " slot " << e.slot;
            EXPECT_EQ(it->second.first, e.enabled) << c.what << ": enabled of menu " << e.menu << " slot " << e.slot;
            EXPECT_EQ(it->second.second, e.checked) << c.what << ": checked of menu " << e.menu << " slot " << e.slot;
        }
    }
}

TEST(MenuRules, ReferenceMenuAndStopTailAreTouchedOnlyByTheReset)
{
    // Loaded inputs matter here: the table expects REF states with no project open and before
    // start-up has finished, so the plan does name that menu in those situations.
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
    // Stands in for the real frame call and records what would have reached it, in the order menu,
    // slot, flags.
    app::MenuItemModifier = [&](int menu, int slot, unsigned flags) {
        calls.emplace_back(menu, slot, flags);
        return true;
    };
    app::SetMenuItemState(1, 2, true, false);
    ASSERT_EQ(calls.size(), 1u);
    // SetMenuItemState takes the slot first and the menu second, while the frame hook gets the
    // menu first: the arguments 1, 2 arrive as menu 2, slot 1.
    EXPECT_EQ(calls[0], std::make_tuple(2, 1, static_cast<unsigned>(platform::MenuEnabled)));
    // Repeating the same state must be swallowed, so the count stays at one; the next call differs
    // only in the check mark and must get through.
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
    // UpdateMenusNow also refreshes this flag from the database name, and "N/A" counts as no
    // database.
    EXPECT_FALSE(core::TestDbOpen);
    const std::size_t afterFirst = calls.size();
    // Two calls were already recorded above, so more than two proves that the update itself
    // reached the frame.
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
    // The total counts separators too: 9 + 7 + 7 + 9 + 6 + 11 + 2 + 13 + 9 + 4 = 77, the same
    // per-menu figures as kSlots below. Adding an item means changing both places.
    EXPECT_EQ(total, 77);
    EXPECT_STREQ(resources::MenuCaptions[5][0].ru, "&Расчёт");
    EXPECT_STREQ(resources::MenuCaptions[8][12].en, "Screen Te&xt");
    EXPECT_STREQ(resources::MenuCaptions[6][5].en, "");
}

// Every caption of the bar with its access key, in both languages, as the
// user sees it: the caption and one blank; the other slots are separators.
TEST_F(MenuFrameTest, EveryCaptionInBothLanguages)
{
    struct Caption {
        int menu, slot;
        const char* en;
        const char* ru;
    };
    static const Caption kCaptions[] = {
        {1, 0, "&Project", "&Проект"},
        {1, 1, "&New", "&Создать"},
        {1, 2, "&Open", "&Открыть"},
        {1, 4, "&Save", "Со&хранить"},
        {1, 5, "Save &As...", "Сохранить &как..."},
        {1, 6, "&Export", "&Экспорт"},
        {1, 8, "E&xit", "&Выйти"},
        {2, 0, "&Hull", "&Корпус"},
        {2, 1, "S&elect", "&Выбрать"},
        {2, 2, "&Data", "&Параметры"},
        {2, 3, "&Save", "&Сохранить"},
        {2, 4, "Save &As...", "Сохранить &как..."},
        {2, 5, "&Remove", "&Удалить"},
        {2, 6, "&Protection", "&Защита"},
        {3, 0, "&Motor", "&Мотор"},
        {3, 1, "S&elect", "&Выбрать"},
        {3, 2, "&Data", "&Параметры"},
        {3, 3, "&Save", "&Сохранить"},
        {3, 4, "Save &As...", "Сохранить &как..."},
        {3, 5, "&Remove", "&Удалить"},
        {3, 6, "&Protection", "&Защита"},
        {4, 0, "&Prop", "&Винт"},
        {4, 1, "&Find In Tests", "&Найти в замерах"},
        {4, 2, "S&elect", "&Выбрать"},
        {4, 3, "&Add", "&Добавить"},
        {4, 4, "&Remove", "&Удалить"},
        {4, 5, "&Data", "&Параметры"},
        {4, 6, "&Save", "&Сохранить"},
        {4, 7, "Save &As...", "Сохранить &как..."},
        {4, 8, "&Protection", "&Защита"},
        {5, 0, "&Calc", "&Расчёт"},
        {5, 1, "&Model", "&Модель"},
        {5, 2, "&Optimum Mounting", "Оптимальный монта&ж"},
        {5, 3, "D&rag", "&Сопротивление"},
        {5, 4, "&Working Points", "&Рабочие точки"},
        {5, 5, "&Compare Props", "Сравнить &винты"},
        {6, 0, "&Tests", "&Замеры"},
        {6, 1, "&Open Database", "&Подключить базу"},
        {6, 2, "Pay&load Series", "Серия &загрузок"},
        {6, 3, "S&elect/Edit", "Вы&брать/Править"},
        {6, 4, "&Update Database", "&Обновить базу"},
        {6, 6, "Prop &Correction", "Коррекция &винта"},
        {6, 8, "&Find Prop Series", "Найти &серии винтов"},
        {6, 10, "&Histogram", "&Гистограмма"},
        {7, 0, "&Stop", "С&топ"},
        {7, 1, "&Now", "&Прямо сейчас"},
        {8, 0, "R&esults", "Р&езультаты"},
        {8, 1, "&Flow Model", "&Модель обтекания"},
        {8, 2, "Thrustline &Drag", "&Букс. сопрот."},
        {8, 3, "&Trim", "&Угол атаки"},
        {8, 4, "&Working Points", "&Рабочие точки"},
        {8, 5, "&Payload Chart", "&Грузовая хар-ка"},
        {8, 6, "&Slip", "&Скольжение"},
        {8, 7, "P&rop Chart", "&Винт. хар-ка"},
        {8, 9, "Per&formance Chart", "Внеш. &хар-ка"},
        {8, 10, "Prop &Efficiency", "&Эфф. винта"},
        {8, 12, "Screen Te&xt", "Экранный &текст"},
        {9, 0, "&Window", "&Окно"},
        {9, 1, "&Cascade", "&Каскадом"},
        {9, 2, "Size To &Fit", "&Подогнать"},
        {9, 3, "Full &Screen", "На полный &экран"},
        {9, 4, "S&elect Graphics", "Выделить &графику"},
        {9, 5, "C&opy", "Коп&ировать"},
        {9, 6, "&Save Image", "&Сохранить картинку"},
        {9, 7, "C&lear All Windows", "&Очистить все окна"},
        {9, 8, "&Display Options", "&Настройки"},
        {10, 0, "&Reference", "&Справка"},
        {10, 1, "&Help", "&Помощь"},
        {10, 3, "&About", "&О программе..."},
    };
    // Index 0 is a filler because menus count from 1. Menu 6 has 11 slots but eight caption rows,
    // so its slots 5, 7 and 9 must be separators.
    const int kSlots[11] = {0, 9, 7, 7, 9, 6, 11, 2, 13, 9, 4};
    // Only language 2 is English; 1 and 3 both expect the Russian captions.
    for (int language : {1, 2, 3}) {
        // Each language gets a new frame, and the language is set before the bar is built, so no
        // caption from the previous round can satisfy the checks.
        platform::CloseFrame();
        platform::StartFrame("Zavrion");
        core::Language = language;
        app::ResetMenuState();
        app::BuildMenuBar();
        std::map<std::pair<int, int>, std::string> expected;
        for (const Caption& c : kCaptions)
            expected[{c.menu, c.slot}] = std::string(language == 2 ? c.en : c.ru) + " ";
        for (int menu = 1; menu <= 10; ++menu) {
            // Stops the test on a wrong count, so the loop below never asks for a slot the menu
            // does not have.
            ASSERT_EQ(platform::MenuSlotCount(menu), kSlots[menu]) << menu;
            for (int slot = 0; slot < kSlots[menu]; ++slot) {
                const platform::MenuItemState item = platform::GetMenuItemState(menu, slot);
                const auto found = expected.find({menu, slot});
                if (found == expected.end()) {
                    EXPECT_TRUE(item.separator) << menu << " " << slot;
                } else {
                    EXPECT_FALSE(item.separator) << menu << " " << slot;
                    EXPECT_EQ(item.caption, found->second) << language << ": " << menu << " " << slot;
                }
            }
        }
    }
}

}  // namespace
