/*
 * Decides which menu items are enabled or ticked, passes the changes to the platform's menu, and
 * ties each item to the routine it runs. A refresh goes one way: GatherMenuInputs copies the
 * program's global state, PlanMenuStates turns that copy into an ordered list of calls, and
 * SetMenuItemState sends on those that differ from its cache. BuildMenuBar creates the items
 * greyed, to agree with that cache, and installs the refresh in the core slots. A chosen item runs
 * inside the callback from MenuRoutineFor, which turns a failed allocation into a message and
 * otherwise brings stale record lists up to date.
 */
#include "app/menus.h"

#include <new>
#include <string>

#include "app/project_commands.h"
#include "app/window_commands.h"
#include "core/bitext.h"
#include "core/menus.h"
#include "core/slots.h"
#include "core/state.h"
#include "dbcommands/hull_data.h"
#include "dbcommands/picker_texts.h"
#include "dbcommands/motor_data.h"
#include "dbcommands/prop_add.h"
#include "dbcommands/prop_commands.h"
#include "dbcommands/prop_data.h"
#include "dbcommands/record_commands.h"
#include "dbcommands/remove_prop.h"
#include "dbcommands/save_prop.h"
#include "optimisation/compare_props.h"
#include "optimisation/optimum_mounting.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/databases.h"
#include "records/state.h"
#include "records/testdb_commands.h"
#include "results/attitude_charts.h"
#include "results/display_options_command.h"
#include "results/drag_charts.h"
#include "results/efficiency_charts.h"
#include "results/engine_chart.h"
#include "results/payload_charts.h"
#include "results/prop_chart_dialog.h"
#include "results/view_results_dialog.h"
#include "results/working_points_charts.h"
#include "seatrials/batches.h"
#include "seatrials/histograms.h"
#include "seatrials/payload_series.h"
#include "seatrials/prop_correction_command.h"
#include "seatrials/test_editor.h"
#include "solvers/drag_run.h"
#include "solvers/working_points.h"
#include "solvers/state.h"

namespace app {

// The state last sent for each item, by menu and slot. Menus count from 1, so row 0 is unused.
std::array<std::array<MenuItemCache, kMenuSlots>, kMenuCount + 1> MenuStateCache{};
// SetMenuItemState reaches the platform only through this function object, so another one can be
// put in its place; ResetMenuState puts the platform's back.
std::function<bool(int, int, unsigned)> MenuItemModifier = platform::ModifyMenuItem;

namespace {

// The values are the row numbers of the captions, the cache and the routine table, so their order
// must match all three.
enum Menu { kProject = 1, kHull, kMotor, kProp, kCalc, kTests, kStop, kResults, kWindow, kReference };

struct Rule {
    bool enabled = true;
    bool checked = false;
};

// The state of one slot of a menu block; slots without a rule (separators,
// empty slots, items every state allows) stay enabled and unchecked.
Rule SlotRule(int menu, int slot, const MenuInputs& in)
{
    // Slot 0 in every block below stands for the menu's own heading, and the other slots for its
    // items in the order of the routine table in MenuRoutineFor.
    const bool run = in.Run;
    const bool loaded = in.HullLoaded && in.MotorLoaded && in.PropLoaded;
    const bool selected = in.SelectedProp > 0;
    Rule r;
    switch (menu) {
    case kProject:
        // During a run the heading is greyed while the items keep their own rules. Save (4) needs
        // unsaved changes and a name that is not blank; Save as (5) needs neither; the report (6)
        // needs at least one kind of result.
        if (slot == 0) r.enabled = !run;
        else if (slot == 4) r.enabled = in.ProjectOpen && loaded && !in.ProjectSaved && !in.ProjectNameBlank;
        else if (slot == 5) r.enabled = in.ProjectOpen && loaded;
        else if (slot == 6) r.enabled = in.DragDone || in.WorkingPointsDone || in.PayloadSeriesMode;
        break;
    case kHull:
    // The two menus have the same layout, so one set of rules serves both with the matching flags
    // picked first: 2 data, 3 save, 4 save as, 5 remove, 6 protection.
    case kMotor: {
        const bool isLoaded = menu == kHull ? in.HullLoaded : in.MotorLoaded;
        const bool isSaved = menu == kHull ? in.HullSaved : in.MotorSaved;
        const bool isProtected = menu == kHull ? in.HullProtected : in.MotorProtected;
        const bool isNamed = menu == kHull ? in.HullNamed : in.MotorNamed;
        if (slot == 0) r.enabled = in.ProjectOpen && !run;
        else if (slot == 2 || slot == 5) r.enabled = isLoaded;
        else if (slot == 3) r.enabled = isLoaded && !isSaved;
        else if (slot == 4) r.enabled = isLoaded && isNamed;
        else if (slot == 6) {
            // The protection item shows the record's present state as its tick.
            r.enabled = isLoaded;
            r.checked = isProtected;
        }
        break;
    }
    case kProp:
        if (slot == 0) r.enabled = in.ProjectOpen && !run;
        else if (slot == 1) r.enabled = in.TestDbOpen && in.MotorLoaded;
        else if (slot == 2) {
            r.enabled = in.PropLoaded;
            // PropSelect is ticked while no project prop is selected, that is, while SelectedProp
            // is 0 or less.
            r.checked = !selected;
        } else if (slot == 4) r.enabled = in.PropLoaded;
        else if (slot == 5) r.enabled = in.PropLoaded && selected;
        else if (slot == 6) r.enabled = in.PropLoaded && !in.PropSaved;
        else if (slot == 7) r.enabled = in.PropLoaded && selected && in.PropNamed;
        else if (slot == 8) {
            // Protection belongs to an entry of the project's prop list, so it needs both a
            // selection and a list that is not empty.
            r.enabled = selected && in.PropListExists;
            r.checked = selected && in.SelectedPropProtected;
        }
        break;
    case kCalc:
        // The optimum mounting (2) is offered only with drag model 2. Comparing props (5) needs at
        // least two props in the project and a finished drag calculation.
        if (slot == 0) r.enabled = in.ProjectOpen && !run;
        else if (slot == 1) r.enabled = !run;
        else if (slot == 2) r.enabled = !run && loaded && in.DragModel == 2;
        else if (slot == 3 || slot == 4) r.enabled = !run && loaded;
        else if (slot == 5) r.enabled = in.PropCount > 1 && !run && in.DragDone;
        break;
    case kTests:
        if (slot == 0) r.enabled = !run;
        else if (slot == 2) {
            // Any test index but 0 allows the payload series, while the tick of the test editor
            // (3) asks for an index above 0; a negative index therefore enables the first without
            // ticking the second.
            r.enabled = loaded && selected && in.TestDbOpen && in.SelectedTestIndex != 0;
            r.checked = in.PayloadSeriesMode;
        } else if (slot == 3) {
            // The payload series and the test editor exclude each other: while the series mode is
            // on, the editor is greyed.
            r.enabled = in.TestDbOpen && !in.PayloadSeriesMode;
            r.checked = in.SelectedTestIndex > 0;
        } else if (slot == 4 || slot == 8) r.enabled = in.TestDbOpen;
        else if (slot == 6 || slot == 10) r.enabled = in.PropLoaded && selected && in.TestDbOpen;
        break;
    case kStop:
        // The reverse of the other blocks: the heading and its item are enabled only while a
        // calculation runs.
        r.enabled = run;
        break;
    case kResults:
        // Each chart asks for the data it draws: 1 the hull, 2 and 3 the drag results, 4, 7 and 12
        // the working points, 9 the motor, 10 the prop. Charts 5 and 6 run over payloads, so one
        // payload is not enough for them.
        if (slot == 0) r.enabled = !run;
        else if (slot == 1) r.enabled = !run && in.HullLoaded;
        else if (slot == 2 || slot == 3) r.enabled = !run && in.DragDone;
        else if (slot == 4 || slot == 7 || slot == 12) r.enabled = !run && in.WorkingPointsDone;
        else if (slot == 5 || slot == 6) r.enabled = !run && in.WorkingPointsDone && in.PayloadCount > 1;
        else if (slot == 9) r.enabled = !run && in.MotorLoaded;
        else if (slot == 10) r.enabled = !run && in.PropLoaded;
        break;
    case kWindow:
        // Saving an image and clearing the windows wait for the end of a run; the other window
        // items stay usable.
        if (slot == 6 || slot == 7) r.enabled = !run;
        break;
    default:
        break;
    }
    return r;
}

std::string Caption(int menu, int slot, int language)
{
    const resources::MenuCaption& c = resources::MenuCaptions[menu][slot];
    // Languages 1 and 3 both use the Russian captions and 2 the English; any other number gives an
    // empty caption.
    if (language == 1 || language == 3)
        return c.ru;
    if (language == 2)
        return c.en;
    return {};
}

}  // namespace

// The name of an item as the user reads it, for messages: captions "&File" and "&Open" become
// "File > Open". Slot 0 is refused because it is the heading and no command.
std::string CommandName(int menu, int slot, int language)
{
    if (menu < 1 || menu > kMenuCount || slot < 1 || slot >= kMenuSlots) return {};
    std::string name = Caption(menu, 0, language) + " > " + Caption(menu, slot, language);
    std::string shown;
    for (const char c : name)
        if (c != '&') shown += c;
    return shown;
}

void EndCommandShortOfMemory(int menu, int slot)
{
    // Whatever the command had built in memory went with the unwinding; its
    // files are written whole or not at all (a file through a temporary one
    // renamed over it, records in place only once all their writes are
    // prepared), so only the command is lost.
    core::OkFlag = false;
    // Building the message needs memory too, so it may fail for the same reason as the command;
    // that second failure is caught here and must not leave the menu callback.
    try {
        const std::string name = CommandName(menu, slot, core::Language);
        platform::ShowMessageBox(
            std::string(core::Tr("Недостаточно памяти для команды ", "There is not enough memory for the command ")) +
                name +
                std::string(core::Tr(". Команда прервана; файлы не изменены или записаны целиком.",
                                     ". The command was stopped; the files are unchanged or written whole.")),
            std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        core::UpdateMenus();
    } catch (const std::bad_alloc&) {
        // Not even the box has room: the program goes on without it rather
        // than end with its user's work.
    }
}

// Works from its argument alone and touches no menu. The order of the list matters: where an item
// occurs twice, the later call decides.
std::vector<MenuStateCall> PlanMenuStates(const MenuInputs& in)
{
    std::vector<MenuStateCall> calls;
    // Before start-up has finished every item of every menu is greyed, the reference menu
    // included.
    if (!in.StartupFinished) {
        for (int menu = 1; menu <= kMenuCount; ++menu)
            for (int slot = 0; slot < kMenuSlots; ++slot)
                calls.push_back({slot, menu, false, false});
        return calls;
    }
    // Without a project everything is first enabled and unticked, then the rules below add a
    // second call for their items. What remains from this pass is what the rules loop leaves out:
    // the reference menu and the unused slots of Stop.
    if (!in.ProjectOpen)
        for (int menu = 1; menu <= kMenuCount; ++menu)
            for (int slot = 0; slot < kMenuSlots; ++slot)
                calls.push_back({slot, menu, true, false});
    for (int menu = kProject; menu <= kWindow; ++menu) {
        // Stop has only its heading and one item, so its further slots get no call.
        const int lastSlot = menu == kStop ? 1 : kMenuSlots - 1;
        for (int slot = 0; slot <= lastSlot; ++slot) {
            const Rule r = SlotRule(menu, slot, in);
            calls.push_back({slot, menu, r.enabled, slot == 0 ? false : r.checked});
        }
    }
    return calls;
}

// Takes one copy of the state scattered over the core, records and solvers globals, so that the
// rules can be worked out from plain values.
MenuInputs GatherMenuInputs()
{
    MenuInputs in;
    in.StartupFinished = core::StartupFinished;
    in.ProjectOpen = core::ProjectOpen;
    in.Run = core::RunFlag;
    in.HullLoaded = core::HullLoaded;
    in.MotorLoaded = core::MotorLoaded;
    in.PropLoaded = core::PropLoaded;
    in.HullSaved = core::HullSaved;
    in.MotorSaved = core::MotorSaved;
    in.PropSaved = core::PropSaved;
    in.ProjectSaved = core::ProjectSaved;
    in.DragDone = core::DragDone;
    in.WorkingPointsDone = core::WorkingPointsDone;
    in.PayloadSeriesMode = core::PayloadSeriesMode;
    in.TestDbOpen = core::TestDbOpen;
    // A name made only of blanks counts as no name, here and for the three edited record names
    // below.
    in.ProjectNameBlank = platform::TrimBoth(core::ProjectName).empty();
    in.HullNamed = !platform::TrimRight(core::EditedHullName).empty();
    in.MotorNamed = !platform::TrimRight(core::EditedMotorName).empty();
    in.PropNamed = !platform::TrimRight(core::EditedPropName).empty();
    in.SelectedProp = records::SelectedProp;
    in.PropListExists = !records::ProjectProps.empty() && records::PropCount > 0;
    in.HullProtected = records::CurrentHull.Protected;
    in.MotorProtected = records::CurrentMotor.Protected;
    // SelectedProp counts from 1, hence the index sel - 1. With no selection, or a number beyond
    // the end of the list, the prop counts as unprotected and the list is not read.
    const int sel = records::SelectedProp;
    in.SelectedPropProtected = sel > 0 && sel <= static_cast<int>(records::ProjectProps.size()) &&
                               records::ProjectProps[static_cast<std::size_t>(sel - 1)].Protected;
    in.DragModel = solvers::CalcOptions.DragModel;
    in.PropCount = records::PropCount;
    in.SelectedTestIndex = core::SelectedTestIndex;
    in.PayloadCount = solvers::CalcOptions.PayloadCount;
    return in;
}

// Sends only what differs from the cache, enabling and ticking separately, so repeated refreshes
// cost no platform calls for unchanged items. A menu or slot out of range is ignored.
void SetMenuItemState(int slot, int menu, bool enabled, bool checked)
{
    if (menu < 1 || menu > kMenuCount || slot < 0 || slot >= kMenuSlots)
        return;
    MenuItemCache& cache = MenuStateCache[menu][slot];
    if (enabled != cache.Enabled) {
        MenuItemModifier(menu, slot, enabled ? platform::MenuEnabled : platform::MenuGreyed);
        cache.Enabled = enabled;
    }
    if (checked != cache.Checked) {
        MenuItemModifier(menu, slot, checked ? platform::MenuChecked : platform::MenuUnchecked);
        cache.Checked = checked;
    }
}

void UpdateMenusNow()
{
    // A blank name counts as connected: only "N/A" means no tests database.
    core::TestDbOpen = platform::TrimRight(records::TestDbName) != "N/A";
    // TestDbOpen has to be set before this line, because GatherMenuInputs copies it into the plan.
    // The calls are carried out in list order, which lets the rules override the general enabling.
    for (const MenuStateCall& call : PlanMenuStates(GatherMenuInputs()))
        SetMenuItemState(call.slot, call.menu, call.enabled, call.checked);
}

// Gives the callback for one item. Headings, separators, empty slots and numbers out of range get
// WinNothing, so the caller may ask for any slot.
MenuRoutine MenuRoutineFor(int menu, int slot)
{
    using R = void (*)(bool);
    // Rows follow the Menu enumeration and columns the slot numbers. A nullptr holds the place of
    // a heading or a separator; leaving one out would shift every later command of that menu by
    // one item.
    static const R kRoutines[kMenuCount + 1][kMenuSlots] = {
        {},
        {nullptr, NewProject, OpenProject, nullptr, SaveProjectCommand, SaveProjectAsCommand, ExportReport, nullptr,
         ExitProgram},
        {nullptr, dbcommands::HullSelect, dbcommands::HullData, dbcommands::HullSave, dbcommands::HullSaveAs,
         dbcommands::HullRemove, dbcommands::HullProtection},
        {nullptr, dbcommands::MotorSelect, dbcommands::MotorData, dbcommands::MotorSave, dbcommands::MotorSaveAs,
         dbcommands::MotorRemove, dbcommands::MotorProtection},
        {nullptr, dbcommands::PropFindInTests, dbcommands::PropSelect, dbcommands::PropAdd, dbcommands::RemoveProp,
         dbcommands::PropData, dbcommands::SavePropCommand, dbcommands::PropSaveAs, dbcommands::PropProtection},
        {nullptr, solvers::SelectDragModel, optimisation::OptimumMounting, solvers::Resistance,
         solvers::WorkingPoint, optimisation::ComparePropsDialog},
        {nullptr, records::OpenTestDatabase, seatrials::PayloadSeries, seatrials::EditTestBase,
         records::UpdateTestDatabase, nullptr, seatrials::PropCorrectionCommand, nullptr, seatrials::Batches,
         nullptr, seatrials::Histo},
        {nullptr, StopNow},
        {nullptr, results::ShowFlowModel, results::ShowThrustlineDrag, results::ShowTrim,
         results::ShowWorkingPoints, results::ShowPayloadChart, results::ShowSlipChart,
         results::PropChartDialog, nullptr, results::ShowPerformanceChart, results::ShowPropEfficiency, nullptr,
         results::ViewResultsDialog},
        {nullptr, platform::WinCascade, platform::WinSizeToFit, platform::WinFullScreen,
         platform::WinSelectGraphics, platform::WinCopy, SaveImageCommand, ClearAllWindows,
         results::ShowDisplayOptions},
        {nullptr, HelpCommand, nullptr, platform::WinAbout},
    };
    if (menu < 1 || menu > kMenuCount || slot < 0 || slot >= kMenuSlots || kRoutines[menu][slot] == nullptr)
        return platform::WinNothing;
    const R routine = kRoutines[menu][slot];
    // Exit ends the program, and Stop a long run whose worker may still read:
    // neither is followed by a listing.  An allocation that the system
    // refuses in any command ends the command, never the program: the
    // commands that read the tests database end it with boxes of their own,
    // and whatever reaches the menu ends here with a box that names the
    // command.  The routine and its place fit in the callback itself, so
    // that copying the callback to call it asks for no memory.
    const int place = menu * kMenuSlots + slot;
    // Menu and slot travel as one number and are taken apart by division and remainder, which
    // works because slot is less than kMenuSlots. With 13 slots, menu 3 slot 5 is 44, and 44 / 13
    // = 3 with remainder 5.
    return [routine, place](bool checked) {
        const int menu = place / kMenuSlots;
        // The listing of stale lists is inside the try as well, so running short of memory there
        // ends in the same message.
        try {
            routine(checked);
            if (routine != ExitProgram && menu != kStop) ListStaleListsAgain();
        } catch (const std::bad_alloc&) {
            EndCommandShortOfMemory(menu, place % kMenuSlots);
        }
    };
}

void ListStaleListsAgain()
{
    // A long run's worker reads on; its end is followed by the next command.
    if (core::RunFlag) return;
    // The listing may change OkFlag, so the result that the finished command left there is kept
    // and put back.
    const bool ok = core::OkFlag;
    for (const records::Database* db :
         {&records::HullDatabase(), &records::MotorDatabase(), &records::PropDatabase()})
        dbcommands::ListAgainIfStale(*db);
    core::OkFlag = ok;
}

void BuildMenuBar()
{
    // The captions are fixed in the language set at this moment; UpdateMenusNow changes states
    // only, not texts.
    const int language = core::Language;
    for (int menu = 1; menu <= kMenuCount; ++menu) {
        const int used = resources::MenuUsedSlots(menu);
        for (int slot = 0; slot < used; ++slot) {
            const std::string caption = Caption(menu, slot, language);
            // The English caption is tested whatever the language, so separators fall in the same
            // places in each. Slot 0 is the heading and cannot be one.
            const bool separator = slot > 0 && std::string(resources::MenuCaptions[menu][slot].en).empty();
            // Every item starts greyed, in agreement with its cache, so that
            // no command runs before start-up has finished.
            const unsigned flags = separator ? platform::MenuSeparator : platform::MenuGreyed;
            platform::AppendMenuItem(menu, flags, separator ? std::string() : caption + " ", MenuRoutineFor(menu, slot));
        }
    }
    // Installed after the items exist, so that a refresh through the slot finds a menu bar to
    // change.
    core::Slots.UpdateMenus = UpdateMenusNow;
}

// Puts the cache and the modifier back to their initial values without touching the platform's
// items. The cache then agrees with a newly built bar, whose items start greyed, and not with one
// already refreshed.
void ResetMenuState()
{
    MenuStateCache = {};
    MenuItemModifier = platform::ModifyMenuItem;
}

}  // namespace app
