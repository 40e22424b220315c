/*
 * Stores what a test wants done in a dialog as a list of actions and plays that list against the
 * dialog's state when the program runs it. The builder methods append actions. Pushing a script
 * puts a copy of it in a mutex-guarded registry, queued by template id. RunScriptedDialog takes
 * the oldest script for its id, performs each action through Dialog::Impl and reports into a run
 * object that the test also holds. A script must therefore be pushed before its dialog runs.
 */
#include "platform/dialog_script.h"

#include <deque>
#include <mutex>
#include <utility>

#include "platform/dialog_internal.h"

namespace platform {

// One record serves all kinds, and each kind reads only its own fields: text for Set, Type and
// Pick, number for Select, DoubleClick and Move, on for Check, items for SelectMany, code for
// Step.
struct DialogScript::Action {
    enum Kind { Set, Type, Click, Check, Select, Pick, SelectMany, DoubleClick, Move, Close, Step };
    Kind kind = Click;
    int id = 0;
    std::string text;
    int number = 0;
    bool on = true;
    std::vector<int> items;
    std::function<void(Dialog&)> code;

    std::string Describe() const
    {
        // Indexed by kind, so the order here must match the enum Kind; a new kind needs its name
        // at the same position.
        static const char* names[] = {"Set", "Type", "Click", "Check", "Select", "Pick",
                                      "SelectMany", "DoubleClick", "Move", "Close", "Step"};
        std::string s = names[kind];
        if (kind == Close || kind == Step)
            return s + "()";
        return s + "(" + std::to_string(id) + ")";
    }
};

namespace {

using ActionPtr = std::shared_ptr<DialogScript::Action>;

ActionPtr NewAction(DialogScript::Action::Kind kind, int id)
{
    auto a = std::make_shared<DialogScript::Action>();
    a->kind = kind;
    a->id = id;
    return a;
}

// Holds the run through a shared pointer, so the result outlives both the queue and the test's own
// handle, whichever goes first.
struct Queued {
    DialogScript script;
    std::shared_ptr<DialogScriptRun> run;
};

// The mutex guards both the queues and the unanswered list; take it before touching either.
struct ScriptRegistry {
    std::mutex mutex;
    std::map<int, std::deque<Queued>> queues;
    std::vector<int> unanswered;
};

// The function-local static is built on first use, so scripts can be pushed even while other
// static objects are still being initialised.
ScriptRegistry& Scripts()
{
    static ScriptRegistry r;
    return r;
}

// Splits UTF-8 text into its characters.
std::vector<std::string> Characters(std::string_view text)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = 1;
        // The lead byte gives the length: 0xC3 in "é" is at least 0xC0 but below 0xE0, so two
        // bytes are taken. The cast to unsigned matters, since a plain char may be negative and
        // would then fail each comparison.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xF0)
            n = 4;
        else if (c >= 0xE0)
            n = 3;
        else if (c >= 0xC0)
            n = 2;
        out.emplace_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Performs one action. False means it could not be played, with the reason in why for the run's
// error list.
bool Play(Dialog::Impl& d, const DialogScript::Action& a, std::string& why)
{
    using A = DialogScript::Action;
    switch (a.kind) {
    case A::Set:
        return d.UserSetText(a.id, a.text, why);
    case A::Type:
        for (const std::string& ch : Characters(a.text)) {
            if (!d.UserTypeChar(a.id, ch, why))
                return false;
            // A character's callback may close the dialog; the rest of the text is then dropped
            // and the step still counts as played.
            if (d.exitRequested)
                break;
        }
        return true;
    case A::Click:
        return d.UserClick(a.id, why);
    case A::Check: {
        ControlState* c = d.Find(a.id);
        if (c && (c->kind == ControlKind::Check || c->kind == ControlKind::Toggle ||
                  c->kind == ControlKind::Radio)) {
            // Only check value 1 counts as on. A box in state 2 already satisfies a request for
            // off and gets no click.
            if ((c->check == 1) == a.on)
                return true;
            if (c->kind == ControlKind::Radio && !a.on) {
                why = "radio button " + std::to_string(a.id) + " cannot be cleared by a click";
                return false;
            }
            // A 3-state box passes through its states until it reads so.
            for (int k = 0; k < 3 && (c->check == 1) != a.on; ++k)
                if (!d.UserClick(a.id, why))
                    return false;
            return true;
        }
        if (!c) {
            why = "control " + std::to_string(a.id) + " is not in dialog " + std::to_string(d.resourceId);
            return false;
        }
        why = "control " + std::to_string(a.id) + " has no check state";
        return false;
    }
    case A::Select:
        return d.UserSelect(a.id, a.number, DlgSelChange, why);
    case A::Pick: {
        ControlState* c = d.Find(a.id);
        // Lines are numbered from 1 and the first exact match wins, so a later line with the same
        // text can't be reached by Pick. A missing control ends in the same message as a missing
        // line.
        if (c)
            for (int k = 1; k <= c->LineCount(); ++k)
                if (c->Line(k) == a.text)
                    return d.UserSelect(a.id, k, DlgSelChange, why);
        why = "control " + std::to_string(a.id) + " has no line \"" + a.text + "\"";
        return false;
    }
    case A::SelectMany:
        return d.UserSelectMany(a.id, a.items, why);
    case A::DoubleClick:
        if (!d.UserSelect(a.id, a.number, DlgSelChange, why))
            return false;
        // The selection callback may already have closed the dialog, in which case the
        // double-click callback must not run.
        if (!d.exitRequested)
            d.Fire(a.id, DlgDblClick);
        return true;
    case A::Move:
        return d.UserMove(a.id, a.number, why);
    case A::Close:
        d.CloseButton();
        return true;
    case A::Step:
        // Calling an empty std::function would throw, so a Step without code does nothing and
        // succeeds.
        if (a.code)
            a.code(*d.owner);
        return true;
    }
    return false;
}

}  // namespace

DialogScript& DialogScript::Set(int controlId, std::string_view utf8)
{
    auto a = NewAction(Action::Set, controlId);
    a->text = std::string(utf8);
    actions_.push_back(a);
    return *this;
}

DialogScript& DialogScript::Type(int controlId, std::string_view utf8)
{
    auto a = NewAction(Action::Type, controlId);
    a->text = std::string(utf8);
    actions_.push_back(a);
    return *this;
}

DialogScript& DialogScript::Click(int controlId)
{
    actions_.push_back(NewAction(Action::Click, controlId));
    return *this;
}

DialogScript& DialogScript::Check(int controlId, bool on)
{
    auto a = NewAction(Action::Check, controlId);
    a->on = on;
    actions_.push_back(a);
    return *this;
}

DialogScript& DialogScript::Select(int controlId, int item)
{
    auto a = NewAction(Action::Select, controlId);
    a->number = item;
    actions_.push_back(a);
    return *this;
}

DialogScript& DialogScript::Pick(int controlId, std::string_view utf8)
{
    auto a = NewAction(Action::Pick, controlId);
    a->text = std::string(utf8);
    actions_.push_back(a);
    return *this;
}

DialogScript& DialogScript::SelectMany(int controlId, std::vector<int> items)
{
    auto a = NewAction(Action::SelectMany, controlId);
    a->items = std::move(items);
    actions_.push_back(a);
    return *this;
}

DialogScript& DialogScript::DoubleClick(int controlId, int item)
{
    auto a = NewAction(Action::DoubleClick, controlId);
    a->number = item;
    actions_.push_back(a);
    return *this;
}

DialogScript& DialogScript::Move(int controlId, int position)
{
    auto a = NewAction(Action::Move, controlId);
    a->number = position;
    actions_.push_back(a);
    return *this;
}

DialogScript& DialogScript::Close()
{
    actions_.push_back(NewAction(Action::Close, 2));
    return *this;
}

DialogScript& DialogScript::Step(std::function<void(Dialog&)> code)
{
    auto a = NewAction(Action::Step, 0);
    a->code = std::move(code);
    actions_.push_back(a);
    return *this;
}

int DialogScriptRun::Int(int controlId, int index) const
{
    return snapshot ? snapshot->Int(controlId, index) : 0;
}

bool DialogScriptRun::Logical(int controlId, int index) const
{
    return snapshot ? snapshot->Logical(controlId, index) : false;
}

std::string DialogScriptRun::Text(int controlId, int index) const
{
    return snapshot ? snapshot->Text(controlId, index) : std::string();
}

std::string DialogScriptRun::Title() const
{
    return snapshot ? snapshot->Title() : std::string();
}

// The script is copied, so steps added to the caller's object afterwards don't reach the queued
// one. The action records themselves are shared between the copies.
std::shared_ptr<DialogScriptRun> PushDialogScript(int resourceId, const DialogScript& script)
{
    auto run = std::make_shared<DialogScriptRun>();
    run->resourceId = resourceId;
    ScriptRegistry& r = Scripts();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.queues[resourceId].push_back(Queued{script, run});
    return run;
}

// A script leaves its queue before it plays, so one that is running is not counted.
int PendingDialogScripts()
{
    ScriptRegistry& r = Scripts();
    std::lock_guard<std::mutex> lock(r.mutex);
    int n = 0;
    for (const auto& kv : r.queues)
        n += static_cast<int>(kv.second.size());
    return n;
}

void ClearDialogScripts()
{
    ScriptRegistry& r = Scripts();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.queues.clear();
    r.unanswered.clear();
}

std::vector<int> UnansweredDialogs()
{
    ScriptRegistry& r = Scripts();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.unanswered;
}

void RecordUnansweredDialog(int resourceId)
{
    ScriptRegistry& r = Scripts();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.unanswered.push_back(resourceId);
}

bool RunScriptedDialog(Dialog& dialog, int& exitCode)
{
    Queued q;
    {
        ScriptRegistry& r = Scripts();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.queues.find(dialog.ResourceId());
        if (it == r.queues.end() || it->second.empty())
            return false;
        q = std::move(it->second.front());
        it->second.pop_front();
        if (it->second.empty())
            r.queues.erase(it);
    }
    Dialog::Impl& d = dialog.impl();
    DialogScriptRun& run = *q.run;
    run.ran = true;
    const auto& actions = q.script.Actions();
    for (std::size_t k = 0; k < actions.size(); ++k) {
        const DialogScript::Action& a = *actions[k];
        // Tested before each step, so an early close is reported once for all that remain: if step
        // 2 of 3 closes the dialog, the error names step 3 and says 1 step was not played.
        if (d.exitRequested) {
            run.errors.push_back("the dialog closed before step " + std::to_string(k + 1) + " (" +
                                 a.Describe() + "); " + std::to_string(actions.size() - k) +
                                 " step(s) not played");
            break;
        }
        std::string why;
        // A failed step is recorded and the script goes on with the next one.
        if (!Play(d, a, why))
            run.errors.push_back("step " + std::to_string(k + 1) + " (" + a.Describe() + "): " + why);
    }
    // An empty script also ends here. If the close button does not lead to an exit, RequestExit(2)
    // is the fallback that ends the dialog.
    if (!d.exitRequested) {
        run.errors.push_back("the script ended with the dialog open; it was closed by its close button");
        d.CloseButton();
        if (!d.exitRequested)
            d.RequestExit(2);
    }
    exitCode = d.exitCode;
    run.exitCode = exitCode;
    // The values go into a separate Dialog, so the test can read them after the program's own
    // dialog is gone. Until this point the run's read methods return 0, false or empty text.
    run.snapshot = std::make_shared<Dialog>();
    run.snapshot->impl().CopyValuesFrom(d);
    return true;
}

}  // namespace platform
