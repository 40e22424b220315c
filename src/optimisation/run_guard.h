// What the long runs share for a start or an allocation the system refuses
// them: the start of a run whose thread may not start, the box that ends a
// run an allocation was refused, the menus set again without a call that
// could itself be refused ending the thread, and a test's calls where a
// run's own work on a thread begins and ends.
#pragma once

#include <functional>
#include <string>

#include "core/bitext.h"

namespace optimisation {

// The boxes of a run whose thread did not start.
struct RunStartTexts {
    // The system started no thread (no room left for its stack, a limit of
    // threads); its reason follows on a line of its own.
    core::BiText noThread;
    // No memory for the thread's start.  Empty for a run whose command ends
    // a refused allocation itself: the refusal is thrown on to it.
    core::BiText noMemory;
};

enum class RunStart { Started, Busy, NotStarted };

// Starts the run on the long-run worker (core::StartLongRun): Busy, with
// nothing done, while another run is in progress.  A thread that does not
// start (std::system_error, std::bad_alloc or whatever else its start
// throws) leaves no run in progress: `giveBack`, which must not throw,
// gives back what the caller set for the run, and the run's box says that
// it was not started and why; NotStarted, with OkFlag false.
RunStart StartLongRunOrSay(std::function<void()> work, std::function<void()> finished, const RunStartTexts& texts,
                           const std::function<void()>& giveBack);

// Calls `hook` (when set) with true where the run's own work on a thread
// begins and with false where it ends, on every way out.
class WorkSpan {
public:
    explicit WorkSpan(const std::function<void(bool)>& hook);
    ~WorkSpan();
    WorkSpan(const WorkSpan&) = delete;
    WorkSpan& operator=(const WorkSpan&) = delete;

private:
    const std::function<void(bool)>& hook_;
};

// The box of a run that a refused allocation cut short, its text made by
// `text`; without the memory even for that, the run ends without a box
// rather than end the program.
void ShowShortOfMemoryBox(const std::function<std::string()>& text);

// The menus set again from a run's worker (through the user-interface
// thread); with no memory left for the call, they are owed to the run's end
// step (UpdateMenusIfOwed).
void UpdateMenusFromWorker();

// The run's end step on the user-interface thread: the menus set once more,
// the worker's own call may have found no memory; with none here either,
// the next command's end sets them.
void UpdateMenusAtRunEnd();

// The run's end step on the user-interface thread where the worker's own
// call sets the menus: they are set only when that call found no memory.
void UpdateMenusIfOwed();

// No menus owed (the program reset).
void ResetRunGuard();

}  // namespace optimisation
