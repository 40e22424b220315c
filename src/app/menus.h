// The menu bar of ten menus and the menu-state rules.  The bar is built once
// at start-up in the language of the settings, every item bound directly to
// its command routine.  After every change of the program's state the
// commands call UpdateMenus, which recomputes the enabled and checked state
// of every item from the state flags and passes only the changes to the
// frame.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "resources/menu_captions.h"

namespace app {

using resources::kMenuCount;
using resources::kMenuSlots;

// The cached state of each item: the last enabled and checked values passed
// to the frame.  Both start false ([menu 1..10][slot 0..12]).
struct MenuItemCache {
    bool Enabled = false;
    bool Checked = false;
};
extern std::array<std::array<MenuItemCache, kMenuSlots>, kMenuCount + 1> MenuStateCache;

// Everything the rules read.
struct MenuInputs {
    bool StartupFinished = true;
    bool ProjectOpen = false;
    bool Run = false;
    bool HullLoaded = false, MotorLoaded = false, PropLoaded = false;
    bool HullSaved = false, MotorSaved = false, PropSaved = false, ProjectSaved = false;
    bool DragDone = false, WorkingPointsDone = false, PayloadSeriesMode = false;
    bool TestDbOpen = false;
    bool ProjectNameBlank = true;
    // The trimmed edited name of each kind is not empty (Save As needs it).
    bool HullNamed = false, MotorNamed = false, PropNamed = false;
    int SelectedProp = 0;
    bool PropListExists = false;
    bool HullProtected = false, MotorProtected = false;
    bool SelectedPropProtected = false;  // false when none is selected
    int DragModel = 2;
    int PropCount = 0;
    int SelectedTestIndex = 0;
    int PayloadCount = 1;
};

// One call of SetMenuItemState.
struct MenuStateCall {
    int slot = 0;
    int menu = 0;
    bool enabled = false;
    bool checked = false;
};

// The calls UpdateMenus makes for these inputs, in order: while no project is
// open, first every slot of every menu enabled and unchecked; then, menu by
// menu, the title and slots 1..12 of the Project, Hull, Motor, Prop, Calc,
// Tests, Results and Window menus and the title and slot 1 of Stop.  The
// Reference menu only takes part in the reset.  Until start-up has finished
// every slot is greyed instead.
std::vector<MenuStateCall> PlanMenuStates(const MenuInputs& inputs);

// Reads the program's state flags.
MenuInputs GatherMenuInputs();

// Passes a change of one item's state to the frame and records it in the
// cache; an unchanged value does not reach the frame.
void SetMenuItemState(int slot, int menu, bool enabled, bool checked);

// The frame operation SetMenuItemState calls (platform::ModifyMenuItem;
// tests count the calls through it).
extern std::function<bool(int menu, int slot, unsigned flags)> MenuItemModifier;

// Recomputes TestDbOpen and every item's state (registered as
// core::UpdateMenus).
void UpdateMenusNow();

// The routine bound to a slot (titles and separators: the frame's routine
// that does nothing).  Each command but Exit and Stop is followed by
// ListStaleListsAgain.  An allocation refused in a command that its own
// handlers leave uncaught ends it with EndCommandShortOfMemory.
using MenuRoutine = std::function<void(bool)>;
MenuRoutine MenuRoutineFor(int menu, int slot);

// A command that read a hull, motor or prop at a place where another
// program has put other bytes since the database was listed loaded nothing
// there and left the list stale; one that did not say so itself (a test it
// passed over, a sample left short) is followed by the database listed again
// from the file, with its box that names the file and asks for the command
// once more.  Not while a long run works.
void ListStaleListsAgain();

// The command of a slot as its menu shows it, "Prop > Find In Tests", in the
// language (Russian for 1 and 3, English for 2), without the access-key
// marks; empty for a title or a slot outside the bar.
std::string CommandName(int menu, int slot, int language);

// A command ended by an allocation the system refused: OkFlag false, the box
// that names the command and says its files are unchanged or whole, and the
// menus brought up to date.  The program goes on.
void EndCommandShortOfMemory(int menu, int slot);

// Appends the ten menus in the language of the settings (Russian for 1 and
// 3, English for 2; no captions otherwise), every item greyed until start-up
// has finished, and puts UpdateMenusNow in core::Slots.UpdateMenus.
void BuildMenuBar();

// Resets the caches (tests).
void ResetMenuState();

}  // namespace app
