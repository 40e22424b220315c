// Work run in a child process of the test, so that a hang (which the alarm
// ends) or a crash fails the test instead of ending the run.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testsupport {

// "" when work returned true in a child process within `seconds` (a bound
// for a fault, not a measure); otherwise how the child ended: still at work
// when the alarm rang, a signal, work's false or an exception out of it.
inline std::string EndInChild(unsigned seconds, const std::function<bool()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(seconds);
        bool done = false;
        try {
            done = work();
        } catch (...) {
            ::_exit(4);
        }
        ::_exit(done ? 0 : 3);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return "no child process";
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "still at work after " + std::to_string(seconds) + " s"
                                           : "signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) == 3)
        return "the work's checks failed";
    if (WEXITSTATUS(status) == 4)
        return "an exception out of the work";
    return WEXITSTATUS(status) == 0 ? "" : "exit status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace testsupport
