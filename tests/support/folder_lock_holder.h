// Runs the lock holder (tests/support/folder_lock_holder_main.cpp) as a
// process of its own in a folder: another copy of the program, as far as the
// working folder's lock goes.  Its answer is read from a pipe; it holds the
// lock until Release closes its input, or until Kill ends it as a crash
// would (SIGKILL, no chance to remove its lock file).  Arguments given are
// the holder's own (a holder that sees /proc as a user of a computer that
// hides other users' processes: "hidden", the user and the group).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class FolderLockHolder {
public:
    // Starts the holder in folder; "" when it could not be started.
    explicit FolderLockHolder(const std::string& folder, const std::vector<std::string>& args = {})
    {
        // Closed on exec: no other process started meanwhile keeps an end
        // open (the holder sees the end of its input only when every copy
        // of the writing end is closed).
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0)
            return;
        if (::pipe2(fromChild, O_CLOEXEC) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        // Spawned, not forked by hand: this process has threads.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        char program[] = BOAT_FOLDER_LOCK_HOLDER;
        std::vector<char*> argv{program};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, program, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        input_ = toChild[1];
        output_ = fromChild[0];
    }
    ~FolderLockHolder()
    {
        if (pid_ > 0)
            Kill();
        if (output_ >= 0)
            ::close(output_);
    }
    FolderLockHolder(const FolderLockHolder&) = delete;
    FolderLockHolder& operator=(const FolderLockHolder&) = delete;

    // The holder's answer (folder_lock_holder_main.cpp lists them); "" when it ended
    // without one.  Waits for it.
    std::string Answer()
    {
        std::string line;
        char c = 0;
        while (output_ >= 0 && ::read(output_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    // Ends the holder's input: it gives the lock up and ends.  Its exit code.
    int Release()
    {
        CloseInput();
        return Wait();
    }
    // Ends the holder at once, as a crash does, and reaps it (a process not
    // yet reaped still counts as running).
    void Kill()
    {
        if (pid_ > 0) {  // never 0 or -1: those name whole process groups
            ::kill(pid_, SIGKILL);
            Wait();
        }
        CloseInput();
    }

    // Ends the holder at once, as a crash does, but leaves it unreaped: a
    // zombie, as under a parent (a script, a launcher) that has not waited
    // for it yet.  Returns once the system has ended it; the destructor or
    // Kill reaps it.
    void KillUnreaped()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        siginfo_t info {};
        ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
        CloseInput();
    }

    // The holder's process number (-1 once it has ended).
    pid_t Pid() const { return pid_; }

private:
    void CloseInput()
    {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }
    int Wait()
    {
        int status = 0;
        if (pid_ > 0)
            ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

}  // namespace testsupport
