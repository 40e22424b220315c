/*
 * Wraps the platform's worker run, adding a stop request that only clears RunFlag, so the work
 * must poll that flag to end early.
 */
#include "core/run.h"

#include "core/state.h"
#include "platform/run.h"

namespace core {

bool StartLongRun(std::function<void()> work, std::function<void()> finished)
{
    platform::RunSteps steps;
    steps.work = std::move(work);
    steps.finished = std::move(finished);
    steps.requestStop = [] { RunFlag = false; };
    return platform::StartRun(std::move(steps));
}

void StopLongRunAndWait()
{
    platform::StopAndJoinRun();
}

}  // namespace core
