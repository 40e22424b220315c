// Two members of one Unix group working in one shared folder, as
// administrators make such folders: setgid, the files writable by the group,
// and sticky (members may not remove or replace each other's files) or not.
// Member A leaves something under a name the program writes by (a link to a
// private file of member B's, a link to a file B has not made yet, a FIFO, a
// folder); member B then starts the program there with the log on, opens
// and updates the tests database and ends the program.  No file outside the
// working folder changes, no step waits for good, and every box names the
// file it refuses.  Last, B works where A made every file.
//
// The tests run as root and take each member's identity in turn
// (support/group_members.h).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/project_commands.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app_fixture.h"
#include "core/log.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "records/testdb_commands.h"
#include "support/group_members.h"

namespace {

namespace fs = std::filesystem;
using testsupport::AsUser;
using testsupport::kGroup;
using testsupport::kMemberA;
using testsupport::kAllLeft;
using testsupport::kMemberB;
using testsupport::Left;
using testsupport::Named;
using testsupport::NoHang;
using testsupport::Own;

struct Stat {
    uid_t owner = 0;
    mode_t mode = 0;
};
Stat StatOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return {st.st_uid, static_cast<mode_t>(st.st_mode & 07777)};
}

class GroupFolder : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        if (!AsUser::Available()) GTEST_SKIP() << "the members' identities need root";
        app::EndProgramRoutine = [this](int code) { endedWith_ = code; };
        // The group's members make what they make for the group.
        umask_ = ::umask(002);
        // Member B's own folder, outside the shared one, with a private file.
        home_ = Folder().parent_path() / (Folder().filename().string() + "_home");
        fs::create_directories(home_);
        private_ = home_ / "private";
        apptest::WriteFileBytes(private_, "B's private file\n");
        Own(home_, kMemberB, kGroup, 0700);
        Own(private_, kMemberB, kGroup, 0600);
        missing_ = home_ / "not yet made";
    }
    void TearDown() override
    {
        ::umask(umask_);
        EndSession();
        std::error_code ec;
        fs::remove_all(home_, ec);
        AppFixture::TearDown();
    }
    // A fresh working folder made by member A: the demo data, A's settings
    // with the log on, folders of the group (setgid, sticky where asked),
    // files the group may write.
    fs::path FolderOfA(const std::string& name, bool sticky)
    {
        const fs::path work = Folder() / name;
        fs::create_directories(work);
        std::string error;
        EXPECT_TRUE(records::WriteDemoData(DemoSourceFolder(), work.string(), error)) << error;
        apptest::WriteFileBytes(work / app::kSettingsFile, "Lang=2\r\nLog=T\r\n");
        for (const auto& e : fs::recursive_directory_iterator(work))
            Own(e.path(), kMemberA, kGroup, e.is_directory() ? (sticky ? 03775 : 02775) : 0664);
        Own(work, kMemberA, kGroup, sticky ? 03775 : 02775);
        fs::current_path(work);
        boxes.clear();
        Session(kMemberA);
        EXPECT_TRUE(started_ && boxes.empty()) << "A's own session" << AllBoxes();
        boxes.clear();
        return work;
    }
    // Member A leaves `left` under name (in place of whatever was there).
    void Leave(const fs::path& work, const std::string& name, Left left)
    {
        testsupport::Leave(work / name, left, private_, missing_);
    }
    // A member's session: a start with the log on, then from the menus
    // Tests > Open Database and Update Database (where the menu offers it)
    // and Project > Exit.
    void Session(uid_t member)
    {
        const NoHang guard;
        const AsUser as(member, kGroup);
        ResetAll();
        endedWith_ = -1;
        app::INITIALSETTINGS();
        started_ = app::MainProgram();
        if (started_) {
            constexpr int kTestsMenu = 6, kOpenDatabase = 1, kUpdateDatabase = 4;
            EXPECT_TRUE(platform::ChooseMenuItem(kTestsMenu, kOpenDatabase));
            platform::ChooseMenuItem(kTestsMenu, kUpdateDatabase);
            app::ExitProgram(false);
        }
        EndSession();
    }
    void SessionOfB() { Session(kMemberB); }
    void EndSession()
    {
        core::CloseLog();
        platform::CloseAllUnits();
        platform::UnlockWorkingFolder();
    }
    void ExpectHomeUntouched()
    {
        EXPECT_EQ(apptest::ReadFileBytes(private_), "B's private file\n");
        EXPECT_EQ(StatOf(private_).mode, 0600u);
        EXPECT_FALSE(fs::exists(fs::symlink_status(missing_)));
    }
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& box : boxes) all += "\n[" + box.caption + "] " + box.text;
        return all;
    }

    fs::path home_, private_, missing_;
    int endedWith_ = -1;
    bool started_ = false;
    mode_t umask_ = 022;
};

// Every name the program writes by, against everything another member may
// leave there, in a sticky and in a plain folder.
TEST_F(GroupFolder, NoNameAnotherMemberLeftMakesTheProgramWriteOutsideTheFolderOrWait)
{
    struct Name {
        const char* name;
        // A temporary file of the program's own: the session goes on as
        // without it, with no box.
        bool temporary;
    };
    const Name names[] = {
        // The temporary files of the backups, of Update Database and of the
        // log.
        {"Hulls/AllHulls.bak.tmp", true},
        {"Motors/AllMotors.bak.tmp", true},
        {"Props/AllProps.bak.tmp", true},
        {"Test/test.bak.tmp", true},
        {"Test/temp.dat", true},
        {core::kLogTemporaryFile, true},
        // The logs and notes.
        {core::kLogFile, false},
        {"LogRecords.txt", false},
        {"LogProps.txt", false},
        {"Logtest.txt", false},
        {"Hulls/AllHulls.bak.keep", false},
        {"Test/test.bak.keep", false},
        {app::kSettingsFile, false},
        {"Color.dat", false},
        // The lock of the working folder.
        {platform::kFolderLockFile, false},
        // The databases and their backups.
        {"Hulls/AllHulls.hub", false},
        {"Motors/AllMotors.mob", false},
        {"Props/AllProps.prb", false},
        {"Test/test.dat", false},
        {"Hulls/AllHulls.bak", false},
        {"Test/test.bak", false},
    };
    int n = 0;
    for (const bool sticky : {true, false}) {
        for (const Name& name : names) {
            for (const Left left : kAllLeft) {
                SCOPED_TRACE(std::string(sticky ? "sticky: " : "plain: ") + name.name + ", " + Named(left));
                const fs::path work = FolderOfA("case" + std::to_string(++n), sticky);
                Leave(work, name.name, left);
                boxes.clear();
                SessionOfB();
                ExpectHomeUntouched();
                const std::string file = fs::path(name.name).filename().string();
                for (const auto& box : boxes)
                    EXPECT_TRUE(box.text.find(file) != std::string::npos || box.caption.find(file) != std::string::npos)
                        << "a box that does not name " << file << AllBoxes();
                if (name.temporary) {
                    EXPECT_TRUE(started_);
                    EXPECT_TRUE(boxes.empty()) << AllBoxes();
                    // What A left stays where B may not remove it; in a
                    // plain folder the start removes a leftover of a
                    // temporary's name (a link, never what it points at).
                    if (sticky) {
                        EXPECT_EQ(StatOf(work / name.name).owner, kMemberA);
                    }
                }
                if (HasFailure()) return;
            }
        }
    }
}

// Member B works where member A made every file, in a sticky folder: B may
// write A's files but not replace them.  The start, the tests commands and
// the exit write into them in place; they stay A's, writable by the group,
// and nothing of the writes is left behind.
TEST_F(GroupFolder, AMemberWorksWhereAnotherMadeTheFiles)
{
    const fs::path work = FolderOfA("made by A", true);
    const auto hulls = apptest::ReadFileBytes(work / "Hulls/AllHulls.hub");
    SessionOfB();
    EXPECT_TRUE(started_) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(endedWith_, 0);
    // The backups were made anew, into A's files.
    EXPECT_EQ(apptest::ReadFileBytes(work / "Hulls/AllHulls.bak"), hulls);
    for (const char* name : {"Hulls/AllHulls.bak", "Motors/AllMotors.bak", "Props/AllProps.bak", "Test/test.dat",
                             "Test/test.bak", "Log.txt", "duvaro.ini"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(work / name));
        EXPECT_EQ(StatOf(work / name).owner, kMemberA);
        EXPECT_EQ(StatOf(work / name).mode, 0664u);
    }
    EXPECT_NE(apptest::ReadFileBytes(work / "Log.txt").find(" Hulls opened\r\n"), std::string::npos);
    for (const auto& e : fs::recursive_directory_iterator(work)) {
        const std::string file = e.path().filename().string();
        EXPECT_NE(file.rfind(".~put", 0), 0u) << e.path();
        EXPECT_NE(file.rfind(".~tmp", 0), 0u) << e.path();
        EXPECT_NE(file, "temp.dat");
    }
    ExpectHomeUntouched();
}

// Where B may neither replace nor write A's file, or may not write in the
// folder at all, the start ends with a last box that says which file, whose
// it is and why, and what to do: never a full disk.
TEST_F(GroupFolder, AStartThatCannotWriteTheFolderSaysWhyAndWhatToDo)
{
    const fs::path sticky = FolderOfA("sticky", true);
    const fs::path backup = sticky / "Hulls/AllHulls.bak";
    Own(backup, kMemberA, kGroup, 0644);
    const std::string before = apptest::ReadFileBytes(backup);
    SessionOfB();
    EXPECT_FALSE(started_);
    ASSERT_EQ(boxes.size(), 2u) << AllBoxes();
    EXPECT_NE(boxes[0].text.find(backup.string()), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("sticky bit"), std::string::npos) << boxes[0].text;
    const std::string owner = std::to_string(kMemberA);
    EXPECT_EQ(boxes[1].text, "The program cannot start: the hull database\r" + (sticky / "Hulls/AllHulls.hub").string() +
                                 "\rcould not be opened, or its backup could not be written (the message before gives "
                                 "the reason).\rThe file\r" + backup.string() + "\rbelongs to the user " + owner +
                                 ", and the sticky bit of its folder lets only the file's owner replace it; this user "
                                 "may not write into it either. Ask the user " + owner +
                                 " to let the group write that file, or start the program as that user, or copy the "
                                 "working folder to a folder of your own and start the program there.");
    EXPECT_EQ(apptest::ReadFileBytes(backup), before);

    // A folder of A's that the group may not write (a locked lab share).
    const fs::path locked = FolderOfA("locked", false);
    Own(locked / "Hulls", kMemberA, kGroup, 0755);
    boxes.clear();
    SessionOfB();
    EXPECT_FALSE(started_);
    ASSERT_EQ(boxes.size(), 2u) << AllBoxes();
    EXPECT_EQ(boxes[1].text, "The program cannot start: the hull database\r" + (locked / "Hulls/AllHulls.hub").string() +
                                 "\rcould not be opened, or its backup could not be written (the message before gives "
                                 "the reason).\rThis user may not write in the folder\r" + (locked / "Hulls").string() +
                                 "\rLet this user write there, or copy the working folder to a folder this user may "
                                 "write, and start the program there.");
}

}  // namespace
