/*
 * Holds the values of a dialog's controls apart from any window. The program reads and writes them
 * through `Dialog`, whose value calls move to the user-interface thread first. The user's actions
 * go through the User methods, which check the control, change its state, refresh the view and
 * then fire the callback; changes made by the program fire none. `Init` builds the states from a
 * template and must come before `RunModal`, which lets a script play the dialog, opens a window,
 * or closes the dialog as cancelled. Refreshes asked for during a callback are collected and
 * carried out when it ends.
 */
#include "platform/dialog.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <type_traits>
#include <utility>

#include "platform/application.h"
#include "platform/dialog_internal.h"
#include "platform/msgbox.h"

namespace platform {

namespace {

bool IsButtonLike(ControlKind k)
{
    return k == ControlKind::Button || k == ControlKind::Toggle || k == ControlKind::Check ||
           k == ControlKind::Radio;
}

bool HasCaption(ControlKind k)
{
    return IsButtonLike(k) || k == ControlKind::Static || k == ControlKind::Group ||
           k == ControlKind::Edit || k == ControlKind::Picture;
}

bool IsRanged(ControlKind k)
{
    return k == ControlKind::Spin || k == ControlKind::Slider;
}

// Strips blanks and NUL bytes from the end only, so "AB  " becomes "AB" while " AB" stays. A text
// of blanks alone becomes empty and so equals an empty line when `SetText` compares lines.
std::string TrimRightBlanks(const std::string& s)
{
    std::size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0'))
        --n;
    return s.substr(0, n);
}

// A whole number as the controls show it; blanks around it are allowed.
bool ParseWhole(const std::string& text, int& value)
{
    std::size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos)
        return false;
    std::size_t e = text.find_last_not_of(' ');
    std::string s = text.substr(b, e - b + 1);
    // `strtol` sets errno on overflow but does not clear it on success, so an old error would make
    // a good number fail.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // The whole trimmed text must be used up: "12a" and "1 2" are refused. The limits are
    // symmetric, so -2147483648 is refused too. On failure `value` keeps what it had.
    if (end == s.c_str() || *end != '\0' || errno != 0 || v < -2147483647L || v > 2147483647L)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Guards `failedHook`. `RunModal` copies the hook under this lock and calls the copy after
// releasing it, so a hook may call `SetDialogFailedHook` without a deadlock.
std::mutex failedHookMutex;
std::function<void(int)> failedHook;

// A dialog's values belong to the user-interface thread, which shows them and
// runs the callbacks that change them: a call from another thread (a worker
// filling an open dialog) is carried out there, reading and writing alike.
template <typename F>
auto OnUiThread(F&& f) -> decltype(f())
{
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
        RunOnUiThread(f);
    } else {
        // The result is made here and filled on the other thread, so R needs a default
        // constructor. As `f` and `result` are captured by reference, `RunOnUiThread` must not
        // return before the call has run.
        R result{};
        RunOnUiThread([&] { result = f(); });
        return result;
    }
}

// The bounds may come in either order, as a template or the program can give a range backwards:
// Clamp(12, 10, 0) gives 10. `std::clamp` itself is undefined when the low bound exceeds the high
// one.
int Clamp(int v, int a, int b)
{
    int lo = std::min(a, b), hi = std::max(a, b);
    return std::clamp(v, lo, hi);
}

}  // namespace

bool ControlState::HasItems() const
{
    return kind == ControlKind::List || kind == ControlKind::DropList || kind == ControlKind::SimpleCombo ||
           kind == ControlKind::DropCombo;
}

bool ControlState::HasEditField() const
{
    return kind == ControlKind::SimpleCombo || kind == ControlKind::DropCombo;
}

// Without a line source this counts `shown`, which is up to date only after `UpdateShown`. A state
// fetched with `FindForLines` may therefore give an old count.
int ControlState::LineCount() const
{
    return lineSource ? sourceCount : static_cast<int>(shown.size());
}

// Lines count from 1 and `shown` from 0. A number outside 1..LineCount() gives an empty string, so
// the source is never asked for a line it does not have.
std::string ControlState::Line(int k) const
{
    if (k < 1 || k > LineCount())
        return std::string();
    return lineSource ? lineSource(k) : shown[static_cast<std::size_t>(k - 1)];
}

// Turns a list whose lines come from a function back into one with stored lines, starting empty.
// Without a source it does nothing, so stored lines survive. Callers run it before they write
// `items`, because it clears them, and call `Resort` afterwards.
void ControlState::DropSource()
{
    if (!lineSource)
        return;
    lineSource = nullptr;
    sourceCount = 0;
    items.clear();
}

// ---------------------------------------------------------------------------
// The values of a dialog.

ControlState* Dialog::Impl::Find(int id)
{
    // Brings the shown lines up to date before handing out the state, so callers can use `Line`
    // and `LineCount` at once.
    auto it = controls.find(id);
    if (it == controls.end())
        return nullptr;
    UpdateShown(it->second);
    return &it->second;
}

// Leaves the shown lines as they are, so adding a thousand lines one by one to a sorted list does
// not sort it a thousand times. It suits callers that only write lines; the next `Find` does the
// sorting.
ControlState* Dialog::Impl::FindForLines(int id)
{
    auto it = controls.find(id);
    return it == controls.end() ? nullptr : &it->second;
}

const ControlState* Dialog::Impl::Find(int id) const
{
    auto it = controls.find(id);
    if (it == controls.end())
        return nullptr;
    UpdateShown(it->second);
    return &it->second;
}

// Drops the template, values and callbacks but leaves the view, the callback depth and pending
// refreshes alone. `Init` and `Release` therefore call it only while the dialog is not running.
void Dialog::Impl::Reset()
{
    tmpl.reset();
    resourceId = 0;
    initError.clear();
    title.clear();
    controls.clear();
    exitRequested = false;
    exitCode = 0;
}

void Dialog::Impl::Build(const DialogTemplate& t)
{
    title = t.title;
    int group = -1;
    bool previousWasRadio = false;
    for (const ControlTemplate& ct : t.controls) {
        bool radio = ct.kind == ControlKind::Radio;
        // A radio group starts at the first radio button after another kind of control, or at one
        // flagged "group". Radio, radio, edit, radio gives the groups 0, 0, 1.
        if (radio && (!previousWasRadio || ct.Has("group")))
            ++group;
        // Noted before controls without an id are skipped, so that a label with a negative id
        // between two radio buttons still separates their groups.
        previousWasRadio = radio;
        if (ct.id < 0)
            continue;
        ControlState c;
        c.kind = ct.kind;
        c.id = ct.id;
        c.text = ct.text;
        c.enabled = !ct.Has("disabled");
        c.visible = !ct.Has("hidden");
        c.sorted = ct.Has("sort");
        c.multi = ct.kind == ControlKind::List && (ct.Has("extended") || ct.Has("multiple"));
        c.digitsOnly = ct.Has("digits");
        c.readOnly = ct.Has("readonly");
        if (radio)
            c.radioGroup = group;
        // For these kinds the text is no caption: lists have lines, combos an edit field that
        // starts empty, and spins and sliders a position.
        if (c.HasItems() || ct.kind == ControlKind::Spin || ct.kind == ControlKind::Slider)
            c.text.clear();
        if (ct.kind == ControlKind::Spin) {
            c.buddy = ct.IntFlag("buddy", -1);
            ct.PairFlag("range", c.rangeMin, c.rangeMax);
            // A spin starts at the value of its range nearest to 0: a range of 5 to 20 starts at
            // 5, one of -10 to 10 at 0.
            c.position = Clamp(0, c.rangeMin, c.rangeMax);
        }
        if (ct.kind == ControlKind::Slider) {
            ct.PairFlag("range", c.rangeMin, c.rangeMax);
            c.smallStep = ct.IntFlag("line", 1);
            c.bigStep = ct.IntFlag("page", 10);
            c.tickFreq = ct.IntFlag("tick", 1);
            // A slider starts at `rangeMin` even where 0 lies inside the range: -50 to 50 starts
            // at -50.
            c.position = Clamp(c.rangeMin, c.rangeMin, c.rangeMax);
        }
        // When two controls of a template share an id, the later one replaces the earlier.
        controls[c.id] = std::move(c);
    }
}

long LineSelection::KthSelected(int k) const
{
    if (k < 1)
        return -1;
    // Go on from the line found last when it lies before the one wanted.
    int seen = 0;
    std::size_t line = 0;
    if (lastK_ >= 1 && lastK_ <= k) {
        if (lastK_ == k)
            return static_cast<long>(lastLine_);
        seen = lastK_;
        line = lastLine_ + 1;
    }
    for (; line < flags_.size(); ++line)
        if (flags_[line] && ++seen == k) {
            lastK_ = k;
            lastLine_ = line;
            return static_cast<long>(line);
        }
    return -1;
}

// Called after `items` changed. It sorts nothing itself but marks the shown lines as out of date,
// and the next `Find` rebuilds them. The selection gets one flag per line, and a current line past
// the new end becomes 0, none.
void Dialog::Impl::Resort(ControlState& c)
{
    c.shownDirty = true;
    ++c.linesVersion;
    c.selected.Resize(c.items.size());
    if (c.current > static_cast<int>(c.items.size()))
        c.current = 0;
}

// Rebuilds `shown` from `items` if a change was marked. It works on a const state so that the
// reading methods, which go through the const `Find`, can use it too.
void Dialog::Impl::UpdateShown(const ControlState& c)
{
    if (!c.shownDirty)
        return;
    c.shownDirty = false;
    if (!c.sorted) {
        c.shown = c.items;
        return;
    }
    // Alphabetical order, case ignored, as the system's sorted lists show
    // their lines; equal lines keep the order in which they were given.
    std::vector<std::pair<QString, std::size_t>> keys;
    // Each text is converted to a QString once here, as the sort compares it many times, and
    // carries its index in `items` so that the original bytes can be copied back. The items "b",
    // "A", "a" come out as "A", "a", "b".
    keys.reserve(c.items.size());
    for (std::size_t k = 0; k < c.items.size(); ++k)
        keys.emplace_back(QString::fromUtf8(c.items[k].data(), static_cast<int>(c.items[k].size())), k);
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    c.shown.clear();
    c.shown.reserve(keys.size());
    for (const auto& key : keys)
        c.shown.push_back(c.items[key.second]);
}

// The text in the buddy field wins over the stored position, since the user may have typed there.
// With a range of 0 to 100, "250" reads as 100, while an empty or non-numeric text gives the
// stored position. Nothing is written back.
int Dialog::Impl::SpinPosition(const ControlState& c) const
{
    int pos = c.position;
    if (c.buddy >= 0) {
        const ControlState* b = Find(c.buddy);
        int typed = 0;
        if (b && ParseWhole(b->text, typed))
            pos = Clamp(typed, c.rangeMin, c.rangeMax);
    }
    return pos;
}

// Writes the clamped position into the buddy's text as well; otherwise `SpinPosition` would go on
// reading the old number from there. The buddy's own callback is not fired.
void Dialog::Impl::SetSpinPosition(ControlState& c, int position, bool tellView)
{
    c.position = Clamp(position, c.rangeMin, c.rangeMax);
    if (c.buddy >= 0) {
        if (ControlState* b = Find(c.buddy)) {
            b->text = std::to_string(c.position);
            if (tellView)
                RefreshView(b->id);
        }
    }
}

void Dialog::Impl::RefreshView(int id)
{
    if (!view)
        return;
    // Inside a callback the ids are only collected, each once, so a callback that sets a control a
    // hundred times causes one refresh. `RunCallback` flushes them.
    if (callbackDepth > 0 && IsUiThread()) {
        if (std::find(pendingRefresh.begin(), pendingRefresh.end(), id) == pendingRefresh.end())
            pendingRefresh.push_back(id);
        return;
    }
    // The window's widgets live on the user-interface thread.
    if (IsUiThread())
        view->Refresh(id);
    else
        RunOnUiThread([this, id] {
            // Asked again because the window may have gone before the call reached its thread.
            if (view)
                view->Refresh(id);
        });
}

// The first request of a run decides the code. The flag is set before the view is closed, so
// `Fire` refuses callbacks for events that the closing itself causes. Without a view the code is
// only stored.
void Dialog::Impl::RequestExit(int code)
{
    if (exitRequested)
        return;
    exitRequested = true;
    exitCode = code;
    if (!view)
        return;
    if (IsUiThread())
        view->Close(code);
    else
        RunOnUiThread([this, code] {
            if (view)
                view->Close(code);
        });
}

// The list is swapped out first, so a refresh that asks for another one adds to a fresh list and
// not to the one being walked. With no view the ids are dropped.
void Dialog::Impl::FlushRefresh()
{
    std::vector<int> ids;
    ids.swap(pendingRefresh);
    if (view)
        for (int id : ids)
            view->Refresh(id);
}

void Dialog::Impl::RunCallback(const DialogCallback& cb, int id, int reason)
{
    // Counts nested callbacks, as one callback can set off another. After a normal return only the
    // outermost one flushes the refreshes.
    ++callbackDepth;
    try {
        cb(*owner, id, reason);
    } catch (...) {
        --callbackDepth;
        FlushRefresh();
        // An exception (an allocation refused) must not cross the toolkit's
        // event loop of a window, which cannot unwind: the window is closed
        // and RunModal throws it to the caller once it has.  Without a
        // window (a script plays the dialog) it goes on at once.
        if (view == nullptr)
            throw;
        // Keeps the first exception when several callbacks fail before the window has closed.
        if (!callbackError)
            callbackError = std::current_exception();
        // Closes as a cancel would. If an exit was already requested its code stays, yet
        // `RunModal` still throws the stored exception.
        RequestExit(2);
        return;
    }
    if (--callbackDepth == 0)
        FlushRefresh();
}

void Dialog::Impl::Fire(int id, int reason)
{
    // A closed dialog runs no more callbacks.
    if (exitRequested)
        return;
    ControlState* c = Find(id);
    // Runs a copy, because the callback may replace itself through `SetCallback`, which would
    // otherwise destroy the function while it is running.
    DialogCallback cb = c ? c->callback : DialogCallback();
    if (cb) {
        RunCallback(cb, id, reason);
        return;
    }
    // OK and Cancel without a callback of their own close the dialog.
    if ((id == 1 || id == 2) && c && c->kind == ControlKind::Button)
        RequestExit(id);
}

// The window's close button acts as control 2. If that control has a callback, the callback
// decides: unless it calls `Exit`, the dialog stays open. Without one the dialog closes with code
// 2.
void Dialog::Impl::CloseButton()
{
    if (exitRequested)
        return;
    ControlState* c = Find(2);
    if (c && c->callback) {
        DialogCallback cb = c->callback;
        RunCallback(cb, 2, DlgClicked);
        return;
    }
    RequestExit(2);
}

// Takes over values and template but not the callbacks. The owner, the view and the running state
// of this dialog stay its own.
void Dialog::Impl::CopyValuesFrom(const Impl& other)
{
    tmpl = other.tmpl;
    resourceId = other.resourceId;
    title = other.title;
    controls = other.controls;
    for (auto& kv : controls)
        kv.second.callback = nullptr;
    exitCode = other.exitCode;
}

// ---------------------------------------------------------------------------
// The user's actions.

bool Dialog::Impl::Usable(int id, std::string& why, ControlState*& c)
{
    // `c` is null only when the control does not exist; for a disabled or hidden one it is set
    // although the answer is false. `why` is written only on refusal.
    c = Find(id);
    if (!c) {
        why = "control " + std::to_string(id) + " is not in dialog " + std::to_string(resourceId);
        return false;
    }
    if (!c->enabled) {
        why = "control " + std::to_string(id) + " is disabled";
        return false;
    }
    if (!c->visible) {
        why = "control " + std::to_string(id) + " is hidden";
        return false;
    }
    return true;
}

// A control the user can type into: usable, with an edit field, not read-only.
bool Dialog::Impl::Typable(int id, std::string& why, ControlState*& c)
{
    if (!Usable(id, why, c))
        return false;
    if (c->kind != ControlKind::Edit && !c->HasEditField()) {
        why = "control " + std::to_string(id) + " takes no typed text";
        return false;
    }
    if (c->readOnly) {
        why = "control " + std::to_string(id) + " is read-only";
        return false;
    }
    return true;
}

// Replaces the whole text. The state is changed first, then the view, then the callback runs, so
// the callback already reads the new text. The other User methods keep this order.
bool Dialog::Impl::UserSetText(int id, const std::string& text, std::string& why)
{
    ControlState* c = nullptr;
    if (!Typable(id, why, c))
        return false;
    if (c->digitsOnly && text.find_first_not_of("0123456789") != std::string::npos) {
        why = "control " + std::to_string(id) + " accepts digits only";
        return false;
    }
    c->text = text;
    RefreshView(id);
    Fire(id, DlgChange);
    return true;
}

bool Dialog::Impl::UserTypeChar(int id, const std::string& ch, std::string& why)
{
    ControlState* c = nullptr;
    if (!Typable(id, why, c))
        return false;
    // A digits-only field refuses other keys, as the real one does.
    if (c->digitsOnly && ch.find_first_not_of("0123456789") != std::string::npos)
        return true;
    if (ch == "\b") {
        // Nothing is left to remove, so no `DlgChange` is fired. Without this test `size() - 1`
        // would wrap around.
        if (c->text.empty())
            return true;
        // Remove the last UTF-8 character.
        std::size_t n = c->text.size() - 1;
        // Steps back over continuation bytes (10xxxxxx) to the lead byte. For "aé", the bytes 61
        // C3 A9, n goes from 2 to 1 and the erase leaves "a".
        while (n > 0 && (static_cast<unsigned char>(c->text[n]) & 0xC0) == 0x80)
            --n;
        c->text.erase(n);
    } else {
        c->text += ch;
    }
    RefreshView(id);
    Fire(id, DlgChange);
    return true;
}

bool Dialog::Impl::UserClick(int id, std::string& why)
{
    ControlState* c = nullptr;
    if (!Usable(id, why, c))
        return false;
    switch (c->kind) {
    case ControlKind::Button:
        break;
    case ControlKind::Toggle:
        c->check = c->check == 1 ? 0 : 1;
        break;
    case ControlKind::Check:
        // A 3-state box cycles unchecked, checked, greyed.
        if (c->check == 0)
            c->check = 1;
        else if (c->check == 1 && controls.count(id) && tmpl && tmpl->Find(id) && tmpl->Find(id)->Has("3state"))
            c->check = 2;
        else
            c->check = 0;
        break;
    case ControlKind::Radio:
        // Turns off the other radio buttons of the group, refreshing just those that were on.
        // Clicking a button that is already on changes nothing but still fires its callback.
        for (auto& kv : controls)
            if (kv.second.kind == ControlKind::Radio && kv.second.radioGroup == c->radioGroup &&
                kv.first != id && kv.second.check != 0) {
                kv.second.check = 0;
                RefreshView(kv.first);
            }
        c->check = 1;
        break;
    default:
        why = "control " + std::to_string(id) + " cannot be clicked";
        return false;
    }
    RefreshView(id);
    Fire(id, DlgClicked);
    return true;
}

// Selects one line, counted from 1, and passes `reason` on to the callback. A list with multiple
// selection loses its other selected lines; a combo also takes the line into its edit field.
bool Dialog::Impl::UserSelect(int id, int item, int reason, std::string& why)
{
    ControlState* c = nullptr;
    if (!Usable(id, why, c))
        return false;
    if (!c->HasItems()) {
        why = "control " + std::to_string(id) + " has no lines";
        return false;
    }
    if (item < 1 || item > c->LineCount()) {
        why = "control " + std::to_string(id) + " has no line " + std::to_string(item);
        return false;
    }
    c->current = item;
    if (c->multi) {
        c->selected.Clear();
        c->selected.Set(static_cast<std::size_t>(item - 1), true);
    }
    if (c->HasEditField())
        c->text = c->Line(item);
    RefreshView(id);
    Fire(id, reason);
    return true;
}

bool Dialog::Impl::UserSelectMany(int id, const std::vector<int>& items, std::string& why)
{
    ControlState* c = nullptr;
    if (!Usable(id, why, c))
        return false;
    if (c->kind != ControlKind::List || !c->multi) {
        why = "control " + std::to_string(id) + " is not a list with multiple selection";
        return false;
    }
    // All numbers are checked before anything changes, so a refused call leaves the old selection
    // whole.
    for (int k : items)
        if (k < 1 || k > c->LineCount()) {
            why = "control " + std::to_string(id) + " has no line " + std::to_string(k);
            return false;
        }
    c->selected.Clear();
    for (int k : items)
        c->selected.Set(static_cast<std::size_t>(k - 1), true);
    // The line named last becomes the current one, whatever its place in the list; an empty choice
    // leaves 0, none.
    c->current = items.empty() ? 0 : items.back();
    RefreshView(id);
    Fire(id, DlgSelChange);
    return true;
}

// A position outside the range is clamped, not refused. For a spin the buddy's text follows, but
// only the spin's own callback runs, with `DlgScroll`.
bool Dialog::Impl::UserMove(int id, int position, std::string& why)
{
    ControlState* c = nullptr;
    if (!Usable(id, why, c))
        return false;
    if (c->kind == ControlKind::Spin) {
        SetSpinPosition(*c, position, true);
    } else if (c->kind == ControlKind::Slider) {
        c->position = Clamp(position, c->rangeMin, c->rangeMax);
    } else {
        why = "control " + std::to_string(id) + " is not a spin or slider";
        return false;
    }
    RefreshView(id);
    Fire(id, DlgScroll);
    return true;
}

// ---------------------------------------------------------------------------
// Dialog.

Dialog::Dialog() : impl_(std::make_unique<Impl>())
{
    // The callbacks receive the dialog through this pointer, so an Impl must stay with the Dialog
    // that made it.
    impl_->owner = this;
}

// Defaulted here and not in the class, because `unique_ptr` needs the complete Impl to delete it.
Dialog::~Dialog() = default;

// Refused while the dialog runs, since the reset would take away the controls in use. Values and
// callbacks of an earlier `Init` are lost, so both must be set after it. On failure the reason
// stays in `initError`, and `RunModal` shows it.
bool Dialog::Init(int resourceId)
{
    Impl& d = *impl_;
    if (d.running)
        return false;
    d.Reset();
    d.resourceId = resourceId;
    d.tmpl = SharedDialogTemplate(resourceId);
    if (!d.tmpl) {
        d.initError = "Dialog " + std::to_string(resourceId) + " does not exist.";
        const auto& errors = DialogTemplateErrors();
        for (const std::string& e : errors)
            d.initError += "\r" + e;
        return false;
    }
    d.Build(*d.tmpl);
    return true;
}

bool Dialog::IsInitialised() const
{
    return impl_->tmpl != nullptr;
}

int Dialog::ResourceId() const
{
    return impl_->resourceId;
}

bool Dialog::HasControl(int controlId) const
{
    if (!IsUiThread())
        return OnUiThread([&] { return HasControl(controlId); });
    return impl_->Find(controlId) != nullptr;
}

// `index` chooses which property is written. False means that the control does not exist or that
// the property or value does not suit its kind.
bool Dialog::SetInt(int controlId, int value, int index)
{
    if (!IsUiThread())
        return OnUiThread([&] { return SetInt(controlId, value, index); });
    Impl& d = *impl_;
    ControlState* c = index == DlgNumItems ? d.FindForLines(controlId) : d.Find(controlId);
    if (!c)
        return false;
    switch (index) {
    case DlgEnable:
        c->enabled = value != 0;
        break;
    case DlgVisible:
        c->visible = value != 0;
        break;
    case DlgNumItems:
        if (!c->HasItems() || value < 0)
            return false;
        // The source goes first because dropping it clears `items`; resizing before that would
        // lose the new lines. Lines added by growing are empty.
        c->DropSource();
        c->items.resize(static_cast<std::size_t>(value));
        d.Resort(*c);
        c->current = 0;
        c->selected.Clear();
        break;
    case DlgRangeMin:
    case DlgRangeMax:
        if (!IsRanged(c->kind))
            return false;
        (index == DlgRangeMin ? c->rangeMin : c->rangeMax) = value;
        // The position stays inside the range after each bound. Going from 0..10 to 20..30 at
        // position 5, the new minimum gives a reversed range 20..10 and position 10; the new
        // maximum then gives 20.
        c->position = Clamp(c->position, c->rangeMin, c->rangeMax);
        break;
    case DlgSmallStep:
    case DlgBigStep:
    case DlgTickFreq:
        if (!IsRanged(c->kind) || value < 0)
            return false;
        (index == DlgSmallStep ? c->smallStep : index == DlgBigStep ? c->bigStep : c->tickFreq) = value;
        break;
    case DlgPosition:
    case DlgDefault:
    case DlgState:
        if (c->kind == ControlKind::Spin) {
            d.SetSpinPosition(*c, value, true);
        } else if (c->kind == ControlKind::Slider) {
            c->position = Clamp(value, c->rangeMin, c->rangeMax);
        } else if (index == DlgPosition) {
            return false;
        } else if (c->HasItems()) {
            // 0 is allowed and clears the selection. A combo then keeps the text of its edit
            // field.
            if (value < 0 || value > c->LineCount())
                return false;
            c->current = value;
            if (c->multi) {
                c->selected.Clear();
                if (value > 0)
                    c->selected.Set(static_cast<std::size_t>(value - 1), true);
            }
            if (c->HasEditField() && value > 0)
                c->text = c->Line(value);
        } else if (c->kind == ControlKind::Check) {
            if (value < 0 || value > 2)
                return false;
            c->check = value;
        } else if (c->kind == ControlKind::Radio || c->kind == ControlKind::Toggle) {
            // Left to `SetLogical`, which also turns off the rest of a radio group. Any value but
            // 0 counts as on.
            return SetLogical(controlId, value != 0, index);
        } else if (c->kind == ControlKind::Edit || c->kind == ControlKind::Static) {
            c->text = std::to_string(value);
        } else {
            return false;
        }
        break;
    default:
        return false;
    }
    d.RefreshView(controlId);
    return true;
}

bool Dialog::SetLogical(int controlId, bool value, int index)
{
    if (!IsUiThread())
        return OnUiThread([&] { return SetLogical(controlId, value, index); });
    Impl& d = *impl_;
    ControlState* c = d.Find(controlId);
    if (!c)
        return false;
    if (index == DlgEnable) {
        c->enabled = value;
    } else if (index == DlgVisible) {
        c->visible = value;
    } else if (index == DlgDefault || index == DlgState) {
        // A plain push button has no on or off state to set.
        if (!IsButtonLike(c->kind) || c->kind == ControlKind::Button)
            return false;
        c->check = value ? 1 : 0;
        // Only switching a radio button on touches its group. Switching one off leaves the others
        // alone, so a group can end up with none on.
        if (value && c->kind == ControlKind::Radio) {
            for (auto& kv : d.controls)
                if (kv.second.kind == ControlKind::Radio && kv.second.radioGroup == c->radioGroup &&
                    kv.first != controlId && kv.second.check != 0) {
                    kv.second.check = 0;
                    d.RefreshView(kv.first);
                }
        }
    } else if (index >= 1) {
        // An index from 1 up names a line, and only plain lists take this; a combo's line is
        // chosen with `SetInt`.
        if (c->kind != ControlKind::List || index > c->LineCount())
            return false;
        if (c->multi) {
            c->selected.Set(static_cast<std::size_t>(index - 1), value);
            if (value)
                c->current = index;
        } else if (value) {
            c->current = index;
        } else if (c->current == index) {
            // Taking the selection from a line that is not the current one changes nothing, yet
            // the call succeeds.
            c->current = 0;
        }
    } else {
        return false;
    }
    d.RefreshView(controlId);
    return true;
}

bool Dialog::SetText(int controlId, std::string_view utf8, int index)
{
    if (!IsUiThread())
        return OnUiThread([&] { return SetText(controlId, utf8, index); });
    Impl& d = *impl_;
    // The title belongs to no control, so `controlId` is not looked at.
    if (index == DlgTitle) {
        SetTitle(utf8);
        return true;
    }
    // Writing lines needs no sorted view of them.
    ControlState* c = index == DlgAddString || index >= 1 ? d.FindForLines(controlId) : d.Find(controlId);
    if (!c)
        return false;
    std::string text(utf8);
    if (index == DlgAddString) {
        if (!c->HasItems())
            return false;
        c->DropSource();
        c->items.push_back(text);
        d.Resort(*c);
    } else if (index >= 1) {
        if (!c->HasItems())
            return false;
        c->DropSource();
        if (index > static_cast<int>(c->items.size()))
            c->items.resize(static_cast<std::size_t>(index));
        // Here `index` counts the lines in the order they were given, while `GetText` counts them
        // as shown. In a sorted list the two can differ.
        c->items[index - 1] = text;
        d.Resort(*c);
    } else if (index == DlgDefault || index == DlgState) {
        if (c->kind == ControlKind::DropList || c->kind == ControlKind::List) {
            // Highlights the line that reads so, or none.
            std::string want = TrimRightBlanks(text);
            // The old selection goes before the search, so a text that matches no line leaves
            // nothing selected, and the call still succeeds. Of several equal lines the first is
            // taken.
            c->current = 0;
            if (c->multi)
                c->selected.Clear();
            const int count = c->LineCount();
            for (int k = 1; k <= count; ++k)
                if (TrimRightBlanks(c->Line(k)) == want) {
                    c->current = k;
                    if (c->multi)
                        c->selected.Set(static_cast<std::size_t>(k - 1), true);
                    break;
                }
        } else if (HasCaption(c->kind) || c->HasEditField()) {
            c->text = text;
        } else if (c->kind == ControlKind::Spin || c->kind == ControlKind::Slider) {
            int v = 0;
            if (!ParseWhole(text, v))
                return false;
            // The text goes in as a number, so the range applies: "150" on a slider of 0 to 100
            // sets 100.
            return SetInt(controlId, v, DlgPosition);
        } else {
            return false;
        }
    } else {
        return false;
    }
    d.RefreshView(controlId);
    return true;
}

bool Dialog::GetInt(int controlId, int& value, int index) const
{
    if (!IsUiThread())
        return OnUiThread([&] { return GetInt(controlId, value, index); });
    const Impl& d = *impl_;
    const ControlState* c = d.Find(controlId);
    if (!c)
        return false;
    switch (index) {
    case DlgEnable:
        value = c->enabled ? 1 : 0;
        return true;
    case DlgVisible:
        value = c->visible ? 1 : 0;
        return true;
    case DlgNumItems:
        if (!c->HasItems())
            return false;
        value = c->LineCount();
        return true;
    // The length in bytes of the UTF-8 text, not in characters: "é" counts 2.
    case DlgTextLength: {
        std::string t;
        if (!GetText(controlId, t))
            return false;
        value = static_cast<int>(t.size());
        return true;
    }
    case DlgRangeMin:
    case DlgRangeMax:
    case DlgSmallStep:
    case DlgBigStep:
    case DlgTickFreq:
        if (!IsRanged(c->kind))
            return false;
        value = index == DlgRangeMin   ? c->rangeMin
              : index == DlgRangeMax   ? c->rangeMax
              : index == DlgSmallStep  ? c->smallStep
              : index == DlgBigStep    ? c->bigStep
                                       : c->tickFreq;
        return true;
    case DlgPosition:
    case DlgDefault:
    case DlgState:
        if (c->kind == ControlKind::Spin) {
            // Reads what the user typed in the buddy field, if that is a number, and not just the
            // last position set.
            value = d.SpinPosition(*c);
            return true;
        }
        if (c->kind == ControlKind::Slider) {
            value = c->position;
            return true;
        }
        if (index == DlgPosition)
            return false;
        if (c->HasItems()) {
            value = c->current;
            // With multiple selection the first selected line counts, not the current one.
            // `KthSelected` gives -1 when none is selected, which becomes 0 here.
            if (c->multi)
                value = static_cast<int>(c->selected.KthSelected(1)) + 1;
            return true;
        }
        if (IsButtonLike(c->kind) && c->kind != ControlKind::Button) {
            value = c->check;
            return true;
        }
        if (c->kind == ControlKind::Edit || c->kind == ControlKind::Static)
            return ParseWhole(c->text, value);
        return false;
    default:
        break;
    }
    if (index >= 1 && c->HasItems()) {
        // The index-th selected line, in list order; 0 after the last.
        value = 0;
        // A single selection answers index 1 with the current line and higher ones with 0, so a
        // caller can count up until it reads 0 for either kind of list.
        if (!c->multi) {
            if (index == 1)
                value = c->current;
            return true;
        }
        value = static_cast<int>(c->selected.KthSelected(index)) + 1;
        return true;
    }
    return false;
}

bool Dialog::GetLogical(int controlId, bool& value, int index) const
{
    if (!IsUiThread())
        return OnUiThread([&] { return GetLogical(controlId, value, index); });
    const ControlState* c = impl_->Find(controlId);
    if (!c)
        return false;
    if (index == DlgEnable) {
        value = c->enabled;
        return true;
    }
    if (index == DlgVisible) {
        value = c->visible;
        return true;
    }
    if (index == DlgDefault || index == DlgState) {
        if (!IsButtonLike(c->kind) || c->kind == ControlKind::Button)
            return false;
        // The greyed state of a 3-state box, 2, reads as false; `GetInt` tells it from unchecked.
        value = c->check == 1;
        return true;
    }
    if (index >= 1 && c->HasItems()) {
        if (index > c->LineCount())
            return false;
        value = c->multi ? static_cast<bool>(c->selected[index - 1]) : c->current == index;
        return true;
    }
    return false;
}

bool Dialog::GetText(int controlId, std::string& utf8, int index) const
{
    if (!IsUiThread())
        return OnUiThread([&] { return GetText(controlId, utf8, index); });
    const Impl& d = *impl_;
    if (index == DlgTitle) {
        utf8 = d.title;
        return true;
    }
    const ControlState* c = d.Find(controlId);
    if (!c)
        return false;
    if (index >= 1) {
        if (!c->HasItems() || index > c->LineCount())
            return false;
        utf8 = c->Line(index);
        return true;
    }
    if (index != DlgDefault && index != DlgState)
        return false;
    // The text of a list is its selected line, found through `GetInt`, so with multiple selection
    // it is the first selected one. With none selected the text is empty and the call still
    // succeeds.
    if (c->kind == ControlKind::DropList || c->kind == ControlKind::List) {
        int k = 0;
        GetInt(controlId, k);
        utf8 = k >= 1 ? c->Line(k) : std::string();
        return true;
    }
    if (c->kind == ControlKind::Spin || c->kind == ControlKind::Slider) {
        int v = 0;
        GetInt(controlId, v);
        utf8 = std::to_string(v);
        return true;
    }
    utf8 = c->text;
    return true;
}

// A failed read gives 0, as a real 0 does. Callers who must tell the two apart use `GetInt`;
// `Logical` and `Text` likewise return false and an empty string.
int Dialog::Int(int controlId, int index) const
{
    int v = 0;
    return GetInt(controlId, v, index) ? v : 0;
}

bool Dialog::Logical(int controlId, int index) const
{
    bool v = false;
    return GetLogical(controlId, v, index) ? v : false;
}

std::string Dialog::Text(int controlId, int index) const
{
    std::string v;
    return GetText(controlId, v, index) ? v : std::string();
}

void Dialog::SetTitle(std::string_view utf8)
{
    if (!IsUiThread())
        return OnUiThread([&] { SetTitle(utf8); });
    impl_->title = std::string(utf8);
    if (!impl_->view)
        return;
    Impl* d = impl_.get();
    RunOnUiThread([d] {
        if (d->view)
            d->view->RefreshTitle();
    });
}

std::string Dialog::Title() const
{
    if (!IsUiThread())
        return OnUiThread([&] { return Title(); });
    return impl_->title;
}

// The control must exist already, so this comes after `Init`. An empty callback removes the old
// one, and buttons 1 and 2 then close the dialog by themselves again.
bool Dialog::SetCallback(int controlId, DialogCallback callback)
{
    if (!IsUiThread())
        return OnUiThread([&] { return SetCallback(controlId, std::move(callback)); });
    ControlState* c = impl_->Find(controlId);
    if (!c)
        return false;
    c->callback = std::move(callback);
    return true;
}

int Dialog::RunModal()
{
    // A worker thread gets its answer only when the dialog has closed, as `code` is filled by the
    // run on the user-interface thread.
    if (!IsUiThread()) {
        int code = kDialogFailed;
        RunOnUiThread([&] { code = RunModal(); });
        return code;
    }
    Impl& d = *impl_;
    // The same dialog cannot run inside itself, for instance from one of its own callbacks.
    if (d.running)
        return kDialogFailed;
    d.exitRequested = false;
    d.exitCode = 0;
    if (!d.tmpl) {
        // A dialog that cannot be built is reported and then acts as if the
        // user had closed it, so that the caller sees a cancel.
        std::string why = d.initError.empty() ? std::string("Dialog not initialised.") : d.initError;
        ShowMessageBox(why, "Error", MsgButtons::Ok, MsgIcon::Stop);
        std::function<void(int)> hook;
        {
            std::lock_guard<std::mutex> lock(failedHookMutex);
            hook = failedHook;
        }
        if (hook)
            hook(d.resourceId);
        return kDialogFailed;
    }
    d.running = true;
    int code = 0;
    // A script comes before the window, so a scripted dialog opens none even where windows are
    // available.
    if (RunScriptedDialog(*this, code)) {
        // played by a test script
    } else if (DialogWindowsAvailable()) {
        code = RunDialogWindow(*this);
        if (d.callbackError) {
            // The run is ended before the throw, so that the dialog can be run again. The exchange
            // empties the stored exception, or the next run would throw it once more.
            d.running = false;
            d.exitRequested = false;
            std::rethrow_exception(std::exchange(d.callbackError, nullptr));
        }
    } else {
        // Nobody can answer a window here (tests on the offscreen platform
        // without a script): the dialog is closed as by its close button.
        RecordUnansweredDialog(d.resourceId);
        std::fprintf(stderr, "dialog %d run with no one to answer it: closed as cancelled\n", d.resourceId);
        d.CloseButton();
        // The callback of control 2 may have chosen to keep the dialog open. As nobody could close
        // it later, the run then ends with 2 all the same.
        code = d.exitRequested ? d.exitCode : 2;
    }
    d.running = false;
    d.exitRequested = false;
    return code;
}

void Dialog::Exit(int code)
{
    if (!IsUiThread())
        return OnUiThread([&] { Exit(code); });
    Impl& d = *impl_;
    // The first exit of a run counts.
    if (!d.running || d.exitRequested)
        return;
    d.RequestExit(code);
}

// Gives a list its lines through a function called with the line number from 1, so a long list
// need not be stored. A sorted list is refused, since ordering would need all the texts. A refused
// call leaves the old lines in place.
bool SetListLines(Dialog& dialog, int controlId, int count, ListLineSource source)
{
    if (!IsUiThread())
        return OnUiThread([&] { return SetListLines(dialog, controlId, count, std::move(source)); });
    Dialog::Impl& d = dialog.impl();
    ControlState* c = d.FindForLines(controlId);
    if (!c || c->kind != ControlKind::List || c->sorted || count < 0 || !source)
        return false;
    c->items.clear();
    c->shown.clear();
    // The empty `shown` counts as up to date: with a source set, `Line` and `LineCount` do not
    // look at it.
    c->shownDirty = false;
    c->lineSource = std::move(source);
    c->sourceCount = count;
    ++c->linesVersion;
    c->selected.Clear();
    c->selected.Resize(static_cast<std::size_t>(count));
    c->current = 0;
    d.RefreshView(controlId);
    return true;
}

void SetDialogFailedHook(std::function<void(int resourceId)> hook)
{
    std::lock_guard<std::mutex> lock(failedHookMutex);
    failedHook = std::move(hook);
}

// Turns false as soon as an exit is requested, which can be before `RunModal` has returned.
bool Dialog::IsRunning() const
{
    if (!IsUiThread())
        return OnUiThread([&] { return IsRunning(); });
    return impl_->running && !impl_->exitRequested;
}

// Does nothing while the dialog runs. Afterwards `IsInitialised` is false, and a new `Init` is
// needed before the dialog can be shown again.
void Dialog::Release()
{
    if (impl_->running)
        return;
    impl_->Reset();
}

}  // namespace platform
