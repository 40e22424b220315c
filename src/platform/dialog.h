// Modal dialogs bound to dialog templates.
//
// A dialog is a variable owned by the caller.  The usual order of calls:
//
//     platform::Dialog dlg;
//     dlg.Init(core::Language == 2 ? 217 : 216);   // template of the language
//     dlg.SetLogical(1269, true);                   // fill the controls
//     dlg.SetCallback(1, DragModelCallback);        // bind the callbacks
//     dlg.RunModal();                               // until a callback calls Exit
//     dlg.Release();
//
// Controls are addressed by the ids of the template; the Russian and English
// templates of a dialog are twins with the same control ids.  Texts are UTF-8.
//
// Values are kept by the dialog itself, so they may be set before RunModal
// and read after it (until Release).  Writes made by the program never run a
// callback; only the user's own actions do:
//   - push buttons, check boxes, radio buttons and toggles when clicked;
//   - edits on every keystroke (every change of the text the user makes);
//   - lists and combo boxes whenever the highlighted line changes, and on a
//     double click (which the callbacks treat as a click);
//   - spins and sliders on every change of position.
// OK (id 1) and Cancel (id 2) do not close a dialog when they have a
// callback: the callback decides and calls Exit (or leaves the dialog open
// after a refused input).  Without a callback they close it with their id.
// The window's close button and the Escape key act as Cancel (control 2).
//
// Modal dialogs nest (a callback may run another dialog); the windows behind
// a modal dialog keep repainting.  RunModal called from a worker thread runs
// the dialog on the user-interface thread and waits for it; the callbacks
// always run on the user-interface thread.  Every other call made on another
// thread (a worker setting or reading the values of an open dialog) is
// carried out on the user-interface thread and returns when done, so the
// values are never read and written by two threads at once.
//
// A spin writes its position into its buddy without running the buddy's
// callback: only the control the user touched reports.
//
// Index codes (the `index` argument of the Set/Get operations):
//   DlgDefault     the control's main value: the text of an edit, static text,
//                  group box caption or button caption, the edit field of a
//                  combo box; the state of a check box, radio button or toggle;
//                  the selected item of a list or combo box (integer, 1-based,
//                  0 = none; as text, the selected line); the position of a
//                  spin or slider.
//   k >= 1         list and combo boxes: item k (text).  A list box with
//                  multiple selection: GetInt(id, v, k) gives the item number
//                  of the k-th selected item in list order, and 0 after the
//                  last; SetLogical(id, on, k) selects or deselects item k.
//   DlgNumItems    (-13) number of items of a list or combo box; setting it
//                  keeps the first items, adds empty ones or drops the rest,
//                  and clears the selection.
//   DlgEnable      (-3) enabled state (logical).
//   DlgVisible     whether the control is shown (logical).
//   DlgState       same as DlgDefault.
//   DlgRangeMin, DlgRangeMax, DlgPosition, DlgSmallStep, DlgBigStep,
//   DlgTickFreq    spins and sliders: range, position, line step, page step,
//                  tick frequency (integers).  A spin's buddy control shows
//                  its position as a whole number.
//   DlgTitle       the dialog's window title (SetText / GetText; any control id).
//   DlgAddString   SetText(id, text, DlgAddString) appends a line to a list or
//                  combo box.
//   DlgTextLength  GetInt: the length in bytes of the control's text.
//
// Item numbers are the lines as the user sees them: a list or combo box whose
// template carries the sorted style shows its lines in alphabetical order
// (case ignored), and every item number read back (selection, item k, the
// selected items one by one) counts in that shown order.  Setting item k of a
// sorted list writes the k-th line given and the control sorts again, as the
// system's add-line operation does; so resolve a choice by its text.
//
// Check boxes: GetInt gives 0 unchecked, 1 checked, 2 greyed (3-state);
// GetLogical is true only when checked.  Setting a radio button true clears
// the other radio buttons of its group.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Index codes of the Set/Get operations (see above).
enum DlgIndex : int {
    DlgDefault = 0,
    DlgTitle = -2,
    DlgEnable = -3,
    DlgState = -4,
    DlgAddString = -5,
    DlgBigStep = -6,
    DlgRangeMin = -7,
    DlgRangeMax = -8,
    DlgPosition = -9,
    DlgSmallStep = -10,
    DlgTickFreq = -11,
    DlgTextLength = -12,
    DlgNumItems = -13,
    DlgVisible = -14,
};

// Why a callback runs.  The program's callbacks look at the control id only.
enum DlgReason : int {
    DlgClicked = 1,     // a button, check box, radio button or toggle was clicked
    DlgChange = 2,      // the user changed an edit's text (every keystroke)
    DlgSelChange = 3,   // a list or combo box's highlighted line changed
    DlgDblClick = 4,    // a double click on a list line
    DlgScroll = 5,      // a spin or slider moved
};

// Exit code of RunModal when the dialog could not be built or run.
constexpr int kDialogFailed = -1;

class Dialog;
using DialogCallback = std::function<void(Dialog& dialog, int controlId, int reason)>;

class Dialog {
public:
    Dialog();
    ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Binds the dialog to the template resourceId.  False when there is no
    // such template (or it is malformed); RunModal then shows the reason in a
    // message box and acts as Cancel.  Callers need not test the result.
    bool Init(int resourceId);
    bool IsInitialised() const;
    int ResourceId() const;
    bool HasControl(int controlId) const;

    // Control values.  Each returns false when the control does not exist or
    // the index does not apply to its kind (the dialog is then unchanged).
    bool SetInt(int controlId, int value, int index = DlgDefault);
    bool SetLogical(int controlId, bool value, int index = DlgDefault);
    bool SetText(int controlId, std::string_view utf8, int index = DlgDefault);
    bool GetInt(int controlId, int& value, int index = DlgDefault) const;
    bool GetLogical(int controlId, bool& value, int index = DlgDefault) const;
    bool GetText(int controlId, std::string& utf8, int index = DlgDefault) const;

    // The same reads as values (0, false or "" when they fail).
    int Int(int controlId, int index = DlgDefault) const;
    bool Logical(int controlId, int index = DlgDefault) const;
    std::string Text(int controlId, int index = DlgDefault) const;
    bool Enabled(int controlId) const { return Logical(controlId, DlgEnable); }
    bool Enable(int controlId, bool on) { return SetLogical(controlId, on, DlgEnable); }

    void SetTitle(std::string_view utf8);
    std::string Title() const;

    // One callback per control; a later call replaces it, an empty function
    // removes it.
    bool SetCallback(int controlId, DialogCallback callback);

    // Shows the dialog modally and returns the code given to Exit when a
    // callback closes it (kDialogFailed when it could not be shown).
    int RunModal();
    // Called inside a callback: closes the modal dialog; RunModal returns code.
    // The first Exit of a run counts.
    void Exit(int code = 1);
    // True while the dialog is open and no Exit has been called.
    bool IsRunning() const;

    // Frees the template binding and every value; the variable can be
    // initialised again.  The destructor releases as well.
    void Release();

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// True when a template with this resource id exists.
bool DialogTemplateExists(int resourceId);

// Called after a dialog that could not be built was reported (RunModal gave
// kDialogFailed), so that the program can treat it as cancelled (its accept
// flag lives above this layer).  Set once at start-up.
void SetDialogFailedHook(std::function<void(int resourceId)> hook);

}  // namespace platform
