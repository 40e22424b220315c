// Work run in a child process of the test, so that a hang or a crash fails
// the test instead of ending the run.  A hang is told by the child's CPU
// time and its threads' states (support/hang_watch.h), never by the clock:
// a child that is merely slow on a busy computer is waited for.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

#include "support/hang_watch.h"

namespace testsupport {

// From now on every thread this process starts is refused its stack, as
// where the address space has no room left for one: for a child process,
// whose threads stay refused.
inline void RefuseThreadStacks()
{
    pthread_attr_t huge;
    ::pthread_attr_init(&huge);
    ::pthread_attr_setstacksize(&huge, std::size_t{1} << 46);
    ::pthread_setattr_default_np(&huge);
}

// "" when work returned true in a child process; otherwise how the child
// ended: taken for hung or past `cpuSeconds` of CPU time (and killed), a
// signal, work's false or an exception out of it.
inline std::string EndInChild(const std::function<bool()>& work, double cpuSeconds = kCpuBudgetSeconds)
{
    const pid_t child = ::fork();
    if (child == 0) {
        bool done = false;
        try {
            done = work();
        } catch (...) {
            ::_exit(4);
        }
        ::_exit(done ? 0 : 3);
    }
    if (child < 0) return "no child process";
    HangJudge judge(child, 0, cpuSeconds);
    int status = 0;
    // The child's end is looked for often, its progress judged about once a
    // second.
    for (int look = 1;; ++look) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) break;
        if (ended < 0) return "no child process";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (look % 50 != 0) continue;
        const std::string hung = judge.Sample();
        if (!hung.empty()) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return hung;
        }
    }
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) == 3) return "the work's checks failed";
    if (WEXITSTATUS(status) == 4) return "an exception out of the work";
    return WEXITSTATUS(status) == 0 ? "" : "exit status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace testsupport
