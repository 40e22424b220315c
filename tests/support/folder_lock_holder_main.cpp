// A second process for the tests of the working folder's lock: it asks for
// the lock of the folder it was started in, writes the answer on its
// standard output (one line: "taken", "taken over", "taken over folder",
// "in use", "other computer", "folder in the way", "not a lock", "unreadable",
// "failed" or "stale not taken"), on a second line the user the answer names
// (the holder's, for "in use"; empty when none), on a third the process it
// names and, where that process exists but this user may not see it,
// " unseen"; and, when it got the lock,
// or goes on as the program does holding the folder by the system's lock,
// holds it until its standard input ends; then it gives the lock up and
// ends, as the program does at its normal end (exit code 0 where it took the
// lock file, 1 otherwise).
//
// Started as root with the arguments "hidden", a user and a group, it first
// takes a mount namespace of its own with /proc mounted hidepid=2, as on a
// computer that hides other users' processes, and then becomes that user
// (wholly: real, effective and saved), so that other users' processes are
// there for kill() but not in /proc.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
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

// Whether this holder changed its identity wholly ("hidden").
bool changedIdentity = false;

// The namespace and the identity of a holder started "hidden"; false with
// the reason on the standard error where the system refused them.
bool HideOtherUsersProcesses(uid_t uid, gid_t gid)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=2") != 0) {
        std::fprintf(stderr, "no /proc of its own: %s\n", std::strerror(errno));
        return false;
    }
    if (::setgroups(1, &gid) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) {
        std::fprintf(stderr, "no identity of the user: %s\n", std::strerror(errno));
        return false;
    }
    changedIdentity = true;
    return true;
}

}  // namespace

// A holder started as a member of a group (its effective user not its real
// one), or one that changed its identity from root's, may not be traced,
// not even by itself, and the leak checker traces the process's threads at
// its end: there it is turned off, and the exit code stays the holder's own.
extern "C" int __lsan_is_turned_off()
{
    return ::geteuid() != ::getuid() || changedIdentity ? 1 : 0;
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "hidden" &&
        !HideOtherUsersProcesses(static_cast<uid_t>(std::atol(argv[2])), static_cast<gid_t>(std::atol(argv[3])))) {
        std::puts("failed");
        return 1;
    }
    platform::LockOwner owner;
    const platform::FolderLock answer = platform::LockWorkingFolder(&owner);
    std::puts(AnswerText(answer));
    std::puts(owner.fileOwner.c_str());
    std::printf("%lld%s\n", static_cast<long long>(owner.pid), owner.unseen ? " unseen" : "");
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
