// The start-up's lock step where the box depends on what the system lets
// this user see of the copy that runs.
#include "app/folder_lock_step.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app_fixture.h"
#include "core/state.h"
#include "platform/folder_lock.h"
#include "support/folder_lock_holder.h"
#include "support/group_members.h"
#include "support/lock_disks.h"

namespace {

using testsupport::AsUser;
using testsupport::kGroup;
using testsupport::kMemberA;
using testsupport::kMemberB;

class FolderLockStepTest : public apptest::AppFixture {};

// Member A's copy runs in a folder reached through one FUSE mount; member
// B starts in it through another, on a computer whose /proc hides other
// users' processes.  B's system says A's process exists but does not show
// it, so whether it is the copy the lock names cannot be checked: B's start
// is refused in one box that names A, the process, and says that the
// process exists but cannot be seen, in the language of the settings.
TEST_F(FolderLockStepTest, ACopyThisUserMayNotSeeIsNamedAsAProcessThatExists)
{
    if (!AsUser::Available())
        GTEST_SKIP() << "a /proc of its own needs root";
    const std::string missing = testsupport::BindfsMount::Missing();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    const std::filesystem::path real = Folder() / "work";
    const std::filesystem::path first = Folder() / "first";
    const std::filesystem::path second = Folder() / "second";
    for (const auto& folder : {real, first, second})
        std::filesystem::create_directory(folder);
    ASSERT_EQ(::chmod(real.c_str(), 0777), 0);
    testsupport::BindfsMount mountOfA, mountOfB;
    ASSERT_EQ(mountOfA.Start(real.string(), first.string()), "");
    ASSERT_EQ(mountOfB.Start(real.string(), second.string()), "");
    std::unique_ptr<testsupport::FolderLockHolder> copyOfA;
    {
        const AsUser a(kMemberA, kGroup);
        copyOfA = std::make_unique<testsupport::FolderLockHolder>(first.string());
    }
    ASSERT_EQ(copyOfA->Answer(), "taken");

    for (const int language : {2, 1}) {
        SCOPED_TRACE(language);
        boxes.clear();
        core::Language = language;
        // On a thread of its own: the mount namespace with the /proc that
        // hides other users' processes, and the current folder, are that
        // thread's alone, and go with it.
        bool held = true;
        std::string failed;
        std::thread start([&] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=2") != 0 ||
                ::chdir(second.c_str()) != 0) {
                failed = std::strerror(errno);
                return;
            }
            const AsUser b(kMemberB, kGroup);
            held = app::HoldWorkingFolder();
        });
        start.join();
        ASSERT_EQ(failed, "");
        EXPECT_FALSE(held);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  language == 2
                      ? "The program is already running in the folder\r" + second.string() +
                            "\rstarted by the user 47101, process " + std::to_string(copyOfA->Pid()) +
                            " (folder_lock_hol); the system says that this process exists, but does not let this "
                            "user see it.\rOnly one copy of the program can work in a folder; this copy closes."
                      : "Программа уже работает в папке\r" + second.string() +
                            "\rзапущена пользователем 47101, процесс " + std::to_string(copyOfA->Pid()) +
                            " (folder_lock_hol); система сообщает, что этот процесс существует, но не даёт этому "
                            "пользователю увидеть его.\rВ одной папке может работать только одна копия программы; "
                            "эта копия закрывается.");
        EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Stop);
    }
    platform::UnlockWorkingFolder();
    EXPECT_EQ(copyOfA->Release(), 0);
}

}  // namespace
