// Inside the dialog module: the values a dialog keeps for its controls, the
// user's actions on them (shared by the real window and the scripted runs),
// and the window interface.  Not for use outside src/platform/.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_lines.h"
#include "platform/dialog_template.h"

namespace platform {

std::shared_ptr<const DialogTemplate> SharedDialogTemplate(int resourceId);

// The window that shows a running dialog.  The dialog tells it about every
// write of the program so that it shows the new value without running a
// callback.
class DialogView {
public:
    virtual ~DialogView() = default;
    virtual void Refresh(int controlId) = 0;
    virtual void RefreshTitle() = 0;
    virtual void Close(int code) = 0;
};

// The selected flags of a list's shown lines, with a running index of the
// k-th selected line: a caller that asks for k = 1, 2, 3, ... in turn (every
// chosen line of a long list) takes one step on from the line it found last,
// instead of walking from the first line for each k.  Every change of the
// flags forgets the index.
class LineSelection {
public:
    std::size_t size() const { return flags_.size(); }
    bool operator[](std::size_t k) const { return flags_[k]; }
    void Set(std::size_t k, bool on)
    {
        flags_[k] = on;
        Forget();
    }
    void Clear()
    {
        flags_.assign(flags_.size(), false);
        Forget();
    }
    void Resize(std::size_t n)
    {
        flags_.resize(n, false);
        Forget();
    }
    // The 0-based line of the k-th selected line (k from 1), in line order;
    // -1 when fewer than k lines are selected.
    long KthSelected(int k) const;

private:
    void Forget() const
    {
        lastK_ = 0;
        lastLine_ = 0;
    }
    std::vector<bool> flags_;
    mutable int lastK_ = 0;            // the k answered last, 0 none
    mutable std::size_t lastLine_ = 0; // its line
};

struct ControlState {
    ControlKind kind = ControlKind::Static;
    int id = -1;
    std::string text;              // caption, edit text, combo edit field
    bool enabled = true;
    bool visible = true;
    int check = 0;                 // 0 unchecked, 1 checked, 2 greyed
    std::vector<std::string> items;    // lines in the order given
    // Lines as shown (sorted when the style says so); rebuilt on the first
    // read after the lines changed, so that filling a long list stays cheap.
    mutable std::vector<std::string> shown;
    mutable bool shownDirty = false;
    // A list whose lines are made when read (dialog_lines.h): the count and
    // the routine of line k.  Empty while the lines are those of `items`.
    ListLineSource lineSource;
    int sourceCount = 0;
    // Grows with every change of the lines, so that a window reads them
    // again only after they changed.
    std::uint64_t linesVersion = 0;
    LineSelection selected;            // per shown line (lists)
    int current = 0;               // highlighted shown line, 1-based, 0 none
    int rangeMin = 0, rangeMax = 100, position = 0;
    int smallStep = 1, bigStep = 10, tickFreq = 1;
    int buddy = -1;                // spin: the control that shows the position
    int radioGroup = -1;           // radio: its group number
    bool sorted = false;
    bool multi = false;            // list with multiple selection
    bool digitsOnly = false;
    bool readOnly = false;
    DialogCallback callback;

    bool HasItems() const;
    bool HasEditField() const;
    // The lines as shown, whether given or made by a source: their number
    // and line k (1-based, within the count).  The shown lines must be up to
    // date (Impl::Find sees to it).
    int LineCount() const;
    std::string Line(int k) const;
    // Lines given one by one replace a source.
    void DropSource();
};

struct Dialog::Impl {
    Dialog* owner = nullptr;
    std::shared_ptr<const DialogTemplate> tmpl;
    int resourceId = 0;
    std::string initError;
    std::string title;
    std::map<int, ControlState> controls;
    bool running = false;
    bool exitRequested = false;
    int exitCode = 0;
    DialogView* view = nullptr;
    // What a callback of a window threw, thrown again by RunModal once the
    // window has closed.
    std::exception_ptr callbackError;
    // While a callback runs, the window is brought up to date once, when it
    // returns, rather than at every write (a callback may refill a long list).
    int callbackDepth = 0;
    std::vector<int> pendingRefresh;

    ControlState* Find(int id);
    ControlState* FindForLines(int id);   // without sorting the shown lines
    const ControlState* Find(int id) const;
    void Reset();
    void Build(const DialogTemplate& t);
    void Resort(ControlState& c);             // the lines changed
    static void UpdateShown(const ControlState& c);
    int SpinPosition(const ControlState& c) const;   // synced from the buddy's number
    void SetSpinPosition(ControlState& c, int position, bool tellView);
    void RefreshView(int id);
    void FlushRefresh();
    void RunCallback(const DialogCallback& cb, int id, int reason);

    // Runs the control's callback as the user's action; OK and Cancel
    // without a callback close the dialog.
    void Fire(int id, int reason);
    // The close button / Escape: Cancel's callback, or closing with 2.
    void CloseButton();
    void RequestExit(int code);

    // The user's own actions.  Each checks that the control can take it and
    // returns false with a reason otherwise (nothing changes then).  They
    // change the value and run the callback.
    bool UserSetText(int id, const std::string& text, std::string& why);
    bool UserTypeChar(int id, const std::string& ch, std::string& why);
    bool UserClick(int id, std::string& why);
    bool UserSelect(int id, int item, int reason, std::string& why);
    bool UserSelectMany(int id, const std::vector<int>& items, std::string& why);
    bool UserMove(int id, int position, std::string& why);
    bool Usable(int id, std::string& why, ControlState*& c);
    bool Typable(int id, std::string& why, ControlState*& c);

    // Copy of the values for a snapshot (no callbacks, no window).
    void CopyValuesFrom(const Impl& other);
};

// The real window of a running dialog (dialog_qt.cpp).  Returns the exit code.
int RunDialogWindow(Dialog& dialog);
// Brings the windows of every running dialog up to date (before a nested
// dialog opens over them).
void FlushAllDialogRefreshes();

// True when a real window can be answered: a widget application on a real
// screen, or a shown hook set by a test.
bool DialogWindowsAvailable();
// Runs the shown hook, if any, for a dialog whose window is up.
void CallDialogShownHook(Dialog& dialog);
// The scripted run of dialog, when a script waits for its template id
// (dialog_script.cpp); false when there is none.
bool RunScriptedDialog(Dialog& dialog, int& exitCode);
void RecordUnansweredDialog(int resourceId);

}  // namespace platform
