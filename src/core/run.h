// The program's long runs on a worker thread (propeller correction, mounting
// optimisation): started here so that a stop request clears RunFlag, which
// every run polls, and so that Exit can stop and wait for a run in progress
// instead of ending the program under it.
#pragma once

#include <functional>

namespace core {

// Starts `work` on the worker; `finished` runs afterwards on the
// user-interface thread.  False when a run is already in progress; a thread
// that cannot start throws as platform::StartRun says, with no run in
// progress.
bool StartLongRun(std::function<void()> work, std::function<void()> finished = {});
// Clears RunFlag and waits for the run in progress (if any) to end; the
// user-interface thread keeps handling events meanwhile, so a run waiting for
// a message box or a dialog can finish.
void StopLongRunAndWait();

}  // namespace core
