// The one long run of the program on a worker thread (a propeller
// correction, a mounting optimisation): a joinable thread, a stop request the
// run polls, and a finishing step on the user-interface thread.
//
// One run at a time.  The work itself polls its own stop flag (the program's
// run flag); the platform only knows how to ask for the stop (`requestStop`)
// and how to wait for the end.  When the program ends, StopAndJoinRun stops
// the run and waits for it while the user-interface thread keeps handling
// events (but no user input), so a worker waiting in RunOnUiThread for a
// message box or a dialog can finish.
#pragma once

#include <functional>

namespace platform {

struct RunSteps {
    std::function<void()> work;         // runs on the worker thread
    std::function<void()> finished;     // then on the user-interface thread
    std::function<void()> requestStop;  // asks `work` to end early
};

// Starts the run; false (and nothing started) while another run is in
// progress.  Without an application object the finishing step runs on the
// worker right after the work.  A thread that cannot start throws on
// (std::system_error when the system refuses it, std::bad_alloc), with no
// run in progress.
bool StartRun(RunSteps steps);
// True from StartRun until the finishing step has run.
bool RunInProgress();
// Asks the run in progress to stop and waits until it has ended and its
// finishing step has run.  Nothing happens when no run is in progress.
void StopAndJoinRun();
// Waits for the end of the run in progress without asking it to stop.  On
// the user-interface thread it also waits for the finishing step; called by
// the run itself it returns at once.
void JoinRun();

// Test seam: from now on StartRun starts no thread and throws as a start the
// system refuses does: NoThread as std::thread throws (std::system_error,
// EAGAIN: no room for the thread's stack, a limit of threads), NoMemory
// std::bad_alloc (no memory for its start).  None starts threads again; the
// program reset sets it.
enum class RunStartFault { None, NoThread, NoMemory };
void SetRunStartFault(RunStartFault fault);

}  // namespace platform
