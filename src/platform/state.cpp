/*
 * Brings the program back to its starting state by running a list of registered routines in the
 * order they were added. RegisterResets enters the platform's own routine, and ResetProgramState
 * runs whatever is registered by then.
 */
#include "platform/state.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_screen.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/files_internal.h"
#include "platform/folder_lock.h"
#include "platform/frame.h"
#include "platform/help_viewer.h"
#include "platform/msgbox.h"
#include "platform/run.h"

namespace platform {

namespace {

std::mutex resetMutex;
std::vector<ResetRoutine> resets;

}  // namespace

void AddProgramReset(ResetRoutine reset)
{
    std::lock_guard<std::mutex> lock(resetMutex);
    // Null and repeated routines are ignored, so registering twice does not run a reset twice.
    if (reset != nullptr && std::find(resets.begin(), resets.end(), reset) == resets.end())
        resets.push_back(reset);
}

void ResetProgramState()
{
    std::vector<ResetRoutine> list;
    {
        // Works on a copy, so the mutex is free while the routines run; one that calls
        // AddProgramReset would otherwise lock it twice. Its addition runs from the next reset on.
        std::lock_guard<std::mutex> lock(resetMutex);
        list = resets;
    }
    for (ResetRoutine reset : list)
        reset();
}

int ProgramResetCount()
{
    std::lock_guard<std::mutex> lock(resetMutex);
    return static_cast<int>(resets.size());
}

void ResetPlatformState()
{
    // Empty functions remove the hooks; the message-box backend stays installed.
    SetMessageBoxHook({});
    SetDialogShownHook({});
    SetKeyWaitHook({});
    CancelWaits();   // the keys a test typed ahead and no wait took
    SetDialogFrameMeasuredAsNone(false);
    SetDialogFailedHook({});
    SetHelpViewerHook({});
    SetHelpViewerProgram({});
    DropQueuedHelpRequests();
    ClearDialogScripts();
    ClearWriteFault();
    ClearOpenRefusals();
    ForgetStandingPuts();
    UnlockWorkingFolder();
    fileio::ForgetWorkingFolder();
    SetRunStartFault(RunStartFault::None);
}

void RegisterResets()
{
    AddProgramReset(ResetPlatformState);
}

}  // namespace platform
