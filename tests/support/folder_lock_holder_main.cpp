// A second process for the tests of the working folder's lock: it asks for
// the lock of the folder it was started in, writes the answer on its
// standard output ("taken", "in use" or "failed", one line) and, when it got
// the lock, holds it until its standard input ends; then it gives the lock
// up and ends, as the program does at its normal end.
#include <cstdio>

#include "platform/folder_lock.h"

int main()
{
    const platform::FolderLock answer = platform::LockWorkingFolder();
    std::puts(answer == platform::FolderLock::Taken ? "taken"
              : answer == platform::FolderLock::InUse ? "in use"
                                                       : "failed");
    std::fflush(stdout);
    if (answer != platform::FolderLock::Taken)
        return 1;
    char c = 0;
    while (std::fread(&c, 1, 1, stdin) == 1) {
    }
    platform::UnlockWorkingFolder();
    return 0;
}
