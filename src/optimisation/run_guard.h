// What the long runs' workers share for an allocation the system refuses
// them: the box that ends such a run, the menus set again without a call
// that could itself be refused ending the thread, and a test's calls where a
// run's own work on a thread begins and ends.
#pragma once

#include <functional>
#include <string>

namespace optimisation {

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

}  // namespace optimisation
