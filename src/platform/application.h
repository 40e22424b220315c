// The application object, the user-interface thread and worker threads.
//
// The user-interface thread runs every menu and dialog callback.  Worker
// threads (long runs) call RunOnUiThread for the few user-interface
// operations they perform (menus, message boxes, dialogs, window titles).
#pragma once

#include <functional>

namespace platform {

// Creates the toolkit's application object once (tests use the "offscreen"
// platform).  Safe to call twice.
void InitApplication(int& argc, char** argv);
// Runs the event loop until the frame closes; returns the exit code.
int RunEventLoop();
bool IsUiThread();
// Runs fn on the user-interface thread and returns when it has run; on the
// user-interface thread itself fn runs at once.  An exception out of fn (a
// refused allocation) is thrown on in the caller.
void RunOnUiThread(const std::function<void()>& fn);
// Starts fn on a new detached worker thread.
void StartWorkerThread(std::function<void()> fn);
// Lets pending user-interface events run (used inside long runs on the
// user-interface thread so that the windows repaint and Stop can be chosen).
void ProcessPendingEvents();
// Handles the user-interface thread's events for about `milliseconds`, each
// as it comes (a worker's hand-off at once, as the event loop does), for a
// wait that looks at something of its own between such spells (the tests'
// waits for a run).  Elsewhere a sleep.
void HandleEventsFor(int milliseconds);

// Test seam, for a process of its own: from now on the toolkit's pool of
// threads (which its painter hands large fills and image conversions to,
// and waits for) starts no thread, each refused its stack, as under an
// address-space limit with no room left for one.  Nothing gives it back.
void RefuseToolkitThreads();

}  // namespace platform
