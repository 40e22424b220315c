// Scripted dialogs for tests.
//
// A test states, for a template id, what the user does in the dialog: values
// to enter and buttons to press, in order.  When the program runs a dialog of
// that id, the script plays instead of the real window and the same callbacks
// run as with the real dialog:
//
//     platform::DialogScript s;
//     s.Click(1270)                          // choose the second model
//      .Step([](platform::Dialog& d) { EXPECT_TRUE(d.Enabled(1367)); })
//      .Check(1367)
//      .Click(1);                            // OK
//     auto run = platform::PushDialogScript(216, s);
//     SelectDragModel(false);                // runs dialog 216 with the script
//     EXPECT_TRUE(run->ran);
//     EXPECT_TRUE(run->errors.empty());
//     EXPECT_TRUE(run->Logical(1367));       // the controls as the dialog closed
//
// Steps act like the user: they change a control's value and then run its
// callback with the reason the real control gives.  A step aimed at a missing
// or disabled control is not played; it is recorded in `errors`.  A Step
// lambda runs arbitrary code inside the modal loop (asserts on the values the
// program wrote, or program calls).  When the steps run out and the dialog is
// still open, the script closes it through the close button (Cancel, id 2)
// and records an error; steps left when the dialog has closed are recorded too.
//
// Scripts wait in one queue per template id and are used in order; nested
// dialogs take their own scripts.  A dialog run without a script while no one
// can answer it (the offscreen platform and no shown hook) is recorded as
// unanswered and acts as its close button, so a test never hangs on it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/graphics.h"

namespace platform {

class DialogScript {
public:
    // Replaces the text of an edit or of a combo box's edit field, then runs
    // its callback once (DlgChange).
    DialogScript& Set(int controlId, std::string_view utf8);
    // Types the text key by key into an edit (appending to what it holds):
    // the callback runs after every character.
    DialogScript& Type(int controlId, std::string_view utf8);
    // Clicks a button, check box (toggles it), radio button (selects it) or
    // toggle button; runs its callback (DlgClicked).
    DialogScript& Click(int controlId);
    // Sets a check box, radio button or toggle to a state by clicking it when
    // needed (no click when it already is in that state).
    DialogScript& Check(int controlId, bool on = true);
    // Highlights item k (1-based, in shown order) of a list or combo box; a
    // combo box's edit field takes the item's text.  Runs the callback
    // (DlgSelChange).
    DialogScript& Select(int controlId, int item);
    // Highlights the first item whose text is the given text.
    DialogScript& Pick(int controlId, std::string_view utf8);
    // Multiple-selection list: selects exactly these items; one callback.
    DialogScript& SelectMany(int controlId, std::vector<int> items);
    // Double click on item k of a list (it is highlighted first).
    DialogScript& DoubleClick(int controlId, int item);
    // Moves a spin or slider to a position (kept inside its range); a spin's
    // buddy shows it.  Runs the callback (DlgScroll).
    DialogScript& Move(int controlId, int position);
    // The window's close button: acts as Cancel (control 2).
    DialogScript& Close();
    // Runs code inside the modal loop with the open dialog.
    DialogScript& Step(std::function<void(Dialog&)> code);

    struct Action;
    const std::vector<std::shared_ptr<Action>>& Actions() const { return actions_; }

private:
    std::vector<std::shared_ptr<Action>> actions_;
};

// What one script found: whether its dialog ran, the exit code, the problems
// met, and the values of the controls as the dialog closed.
struct DialogScriptRun {
    int resourceId = 0;
    bool ran = false;
    int exitCode = 0;
    std::vector<std::string> errors;

    // The controls at the moment the dialog closed (as Dialog's reads).
    int Int(int controlId, int index = DlgDefault) const;
    bool Logical(int controlId, int index = DlgDefault) const;
    std::string Text(int controlId, int index = DlgDefault) const;
    bool Enabled(int controlId) const { return Logical(controlId, DlgEnable); }
    std::string Title() const;

    std::shared_ptr<Dialog> snapshot;   // filled when the dialog closes
};

// Queues a script for the next run of template resourceId.
std::shared_ptr<DialogScriptRun> PushDialogScript(int resourceId, const DialogScript& script);
// Scripts not yet used, over all ids.
int PendingDialogScripts();
// Drops every queued script and the record of unanswered dialogs.
void ClearDialogScripts();
// Template ids of dialogs run with no script and no one to answer them, in
// order, since the last ClearDialogScripts.
std::vector<int> UnansweredDialogs();

// The real widgets under test: called on the user-interface thread once the
// window of a dialog is shown, before any user input.  While a hook is set,
// dialogs without a script show their real window even on the offscreen
// platform.  An empty function removes the hook.
using DialogShownHook = std::function<void(Dialog&)>;
void SetDialogShownHook(DialogShownHook hook);

// Simulated input on the real window of a running dialog (tests of the
// widgets; the events go through the toolkit as real input does).  Each
// returns false when the dialog has no window or the control is missing.
// SimulateKeys types into the control (which takes the focus); "\b" is
// Backspace, "\x1b" Escape and "\r" Enter.
bool SimulateKeys(Dialog& dialog, int controlId, std::string_view utf8);
bool SimulateClick(Dialog& dialog, int controlId);
bool SimulateDoubleClick(Dialog& dialog, int controlId, int item);
bool SimulateSelect(Dialog& dialog, int controlId, int item);
// Ctrl+click on a line of a list: adds it to (or takes it from) the
// selection of a multiple-selection list.
bool SimulateSelectMore(Dialog& dialog, int controlId, int item);
bool SimulateSpin(Dialog& dialog, int controlId, int steps);   // + up, - down
bool SimulateCloseButton(Dialog& dialog);
// The real window of a running dialog: its width in pixels and the width of
// its title in the dialog font, bold, as a frame's title bar shows it.
struct WindowLayout {
    int width = 0;
    int titleWidth = 0;
};
bool InspectWindow(Dialog& dialog, WindowLayout& layout);
// The control that holds the keyboard focus on the real window (where Enter
// or a typed key goes); 0 when the dialog has no window or no addressed
// control has the focus.
int FocusedControl(Dialog& dialog);
// The layout of a control on the real window of a running dialog: its pixel
// box in the dialog's client area, the height of one line of the dialog font,
// whether its text wraps, and whether its text shows whole (not wider or
// higher than the room inside its frame; for a check box or radio button
// the room beside its box, for a push button inside its bevel).  False when the dialog has no
// window or the control is missing.
struct ControlLayout {
    int left = 0, top = 0, width = 0, height = 0;
    int lineHeight = 0;
    bool wraps = false;
    bool wholeText = false;
};
bool InspectControl(Dialog& dialog, int controlId, ControlLayout& layout);
// The pixels of the real window of a running dialog (its client area), as
// the toolkit paints it now; empty when the dialog has no window.
CanvasImage GrabDialogWindow(Dialog& dialog);
// The title the real window of a running dialog hands to the window system
// (UTF-8); empty when the dialog has no window.
std::string ShownWindowTitle(Dialog& dialog);
// Lets queued toolkit events run (from inside a shown hook or a timer).
void DeliverPendingInput();
// Runs code on the user-interface thread after the current event handling
// ends (to drive a nested dialog from the outer one's callback).
void PostToUi(std::function<void()> code, int delayMs = 0);

}  // namespace platform
