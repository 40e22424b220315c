// A second process for the tests of the working folder's lock: it asks for
// the lock of the folder it was started in, writes the answer on its
// standard output (one line: "taken", "taken over", "taken over folder",
// "in use", "other computer", "folder in the way", "not a lock", "unreadable",
// "failed" or "stale not taken"), on a second line the user the answer names
// (the holder's, for "in use"; empty when none) and, when it got the lock,
// or goes on as the program does holding the folder by the system's lock,
// holds it until its standard input ends; then it gives the lock up and
// ends, as the program does at its normal end (exit code 0 where it took the
// lock file, 1 otherwise).
#include <cstdio>

#include <unistd.h>

#include "platform/folder_lock.h"

namespace {

const char* AnswerText(platform::FolderLock answer)
{
    switch (answer) {
    case platform::FolderLock::Taken: return "taken";
    case platform::FolderLock::TakenOver: return "taken over";
    case platform::FolderLock::TakenOverFolder: return "taken over folder";
    case platform::FolderLock::InUse: return "in use";
    case platform::FolderLock::OtherComputer: return "other computer";
    case platform::FolderLock::FolderInTheWay: return "folder in the way";
    case platform::FolderLock::NotALock: return "not a lock";
    case platform::FolderLock::Unreadable: return "unreadable";
    case platform::FolderLock::Failed: return "failed";
    case platform::FolderLock::StaleNotTaken: return "stale not taken";
    }
    return "failed";
}

}  // namespace

// A holder started as a member of a group (its effective user not its real
// one) may not be traced, not even by itself, and the leak checker traces
// the process's threads at its end: there it is turned off, and the exit
// code stays the holder's own.
extern "C" int __lsan_is_turned_off()
{
    return ::geteuid() != ::getuid() ? 1 : 0;
}

int main()
{
    platform::LockOwner owner;
    const platform::FolderLock answer = platform::LockWorkingFolder(&owner);
    std::puts(AnswerText(answer));
    std::puts(owner.fileOwner.c_str());
    std::fflush(stdout);
    const bool taken = answer == platform::FolderLock::Taken || answer == platform::FolderLock::TakenOver ||
                       answer == platform::FolderLock::TakenOverFolder;
    // The program goes on after these too, holding the folder by the
    // system's lock on the folder where it got that.
    const bool goesOn = answer == platform::FolderLock::NotALock || answer == platform::FolderLock::FolderInTheWay ||
                        answer == platform::FolderLock::StaleNotTaken || answer == platform::FolderLock::Failed;
    if (!taken && !(goesOn && owner.heldBySystem))
        return 1;
    char c = 0;
    while (std::fread(&c, 1, 1, stdin) == 1) {
    }
    platform::UnlockWorkingFolder();
    return taken ? 0 : 1;
}
