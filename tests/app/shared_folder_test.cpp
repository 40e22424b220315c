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

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/project_commands.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app_fixture.h"
#include "core/log.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "records/testdb_commands.h"
#include "support/folder_lock_holder.h"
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
        // A file of B's that A may write (the group's), outside the folder:
        // A may make a hard link to it, as the system lets one link a file
        // one may write.
        groupFiles_ = Folder().parent_path() / (Folder().filename().string() + "_group");
        fs::create_directories(groupFiles_);
        writable_ = groupFiles_ / "B's group file";
        apptest::WriteFileBytes(writable_, "B's file that A may write\n");
        Own(groupFiles_, kMemberB, kGroup, 02775);
        Own(writable_, kMemberB, kGroup, 0660);
    }
    void TearDown() override
    {
        ::umask(umask_);
        EndSession();
        std::error_code ec;
        fs::remove_all(home_, ec);
        fs::remove_all(groupFiles_, ec);
        AppFixture::TearDown();
    }
    // A fresh working folder made by member A: the demo data, A's settings
    // with the log on, folders of the group (setgid, sticky where asked),
    // files the group may write.
    fs::path FolderOfA(const std::string& name, bool sticky) { return FolderOfA(name, sticky ? kSticky : kPlain); }
    // The kinds of shared folder: A's, setgid and sticky (3775) or setgid
    // alone (2775); or root's, open to every user and sticky (1777), as a
    // machine's common scratch folder.
    enum FolderKind { kSticky, kPlain, kRootsScratch };
    static const char* Named(FolderKind kind)
    {
        return kind == kSticky ? "3775" : kind == kPlain ? "2775" : "root's 1777";
    }
    fs::path FolderOfA(const std::string& name, FolderKind kind)
    {
        // The top as the administrator made it; below it, everything as
        // member A's program makes it (the demo writer, as A, with the
        // group's mask): the data folders take the top's setgid and sticky
        // bits, the files are A's and the group's.
        const fs::path work = Folder() / name;
        fs::create_directories(work);
        const mode_t folders = kind == kSticky ? 03775 : kind == kPlain ? 02775 : 01777;
        const uid_t folderOwner = kind == kRootsScratch ? 0 : kMemberA;
        Own(work, folderOwner, kind == kRootsScratch ? 0 : kGroup, folders);
        DemoOfA(work);
        return work;
    }
    // Member A writes the demo data and its settings with the log on into
    // work, and works there in a session of its own.
    void DemoOfA(const fs::path& work) { DemoOf(kMemberA, work); }
    void DemoOf(uid_t member, const fs::path& work)
    {
        {
            const AsUser as(member, GroupOf(member), AlsoIn());
            std::string error;
            EXPECT_TRUE(records::WriteDemoData(DemoSourceFolder(), work.string(), error)) << error;
            apptest::WriteFileBytes(work / app::kSettingsFile, "Lang=2\r\nLog=T\r\n");
        }
        fs::current_path(work);
        boxes.clear();
        Session(member);
        EXPECT_TRUE(started_ && boxes.empty()) << member << "'s own session" << AllBoxes();
        boxes.clear();
    }
    // Member A leaves `left` under name (in place of whatever was there).
    void Leave(const fs::path& work, const std::string& name, Left left)
    {
        testsupport::Leave(work / name, left, private_, missing_, writable_);
    }
    // A member's session: a start with the log on, then from the menus
    // Tests > Open Database and Update Database (where the menu offers it)
    // and Project > Exit.
    void Session(uid_t member)
    {
        const NoHang guard;
        const AsUser as(member, GroupOf(member), AlsoIn());
        Start();
        if (started_) {
            constexpr int kTestsMenu = 6, kOpenDatabase = 1, kUpdateDatabase = 4;
            EXPECT_TRUE(platform::ChooseMenuItem(kTestsMenu, kOpenDatabase));
            platform::ChooseMenuItem(kTestsMenu, kUpdateDatabase);
            app::ExitProgram(false);
        }
        EndSession();
    }
    void SessionOfB() { Session(kMemberB); }
    // The start alone, as the caller's identity; the session stays open.
    void Start()
    {
        ResetAll();
        endedWith_ = -1;
        app::INITIALSETTINGS();
        started_ = app::MainProgram();
    }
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
        EXPECT_EQ(apptest::ReadFileBytes(writable_), "B's file that A may write\n");
        EXPECT_EQ(StatOf(writable_).mode, 0660u);
    }
    // No byte of B's files outside the folder is in a file of the folder
    // (but for the hard link, which is B's file itself).
    void ExpectNothingOfBsReadIntoTheFolder(const fs::path& work)
    {
        struct stat group {};
        ASSERT_EQ(::stat(writable_.c_str(), &group), 0);
        for (const auto& e : fs::recursive_directory_iterator(work)) {
            struct stat st {};
            if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino == group.st_ino) continue;
            const std::string bytes = apptest::ReadFileBytes(e.path());
            EXPECT_EQ(bytes.find("B's private"), std::string::npos) << e.path();
            EXPECT_EQ(bytes.find("B's file that A"), std::string::npos) << e.path();
        }
    }
    // Every path of the folder a box names ends where its line or its
    // clause does: never run into the next sentence.
    void ExpectPathsEndTheirLines(const fs::path& work)
    {
        const std::string top = work.string();
        for (const auto& box : boxes)
            for (std::size_t at = box.text.find(top); at != std::string::npos; at = box.text.find(top, at + 1)) {
                // The folder's own name may hold a blank; the names below it
                // do not.
                std::size_t end = at + top.size();
                while (end < box.text.size() && box.text[end] != '\r' && box.text[end] != ' ' &&
                       box.text[end] != ',' && box.text[end] != ')')
                    ++end;
                const std::string path = box.text.substr(at, end - at);
                const std::string name = fs::path(path).filename().string();
                // The lock's name is known too: the session's own lock,
                // which took the place of an empty folder, went at its end.
                // So is a database a box names below a folder that another
                // member replaced by a link to nowhere.
                const bool database = (name == "AllHulls.hub" || name == "AllMotors.mob" || name == "AllProps.prb" ||
                                       name == "test.dat") &&
                                      fs::exists(fs::symlink_status(fs::path(path).parent_path()));
                const bool known = fs::exists(fs::symlink_status(path)) || name.rfind(".~", 0) == 0 ||
                                   name == platform::kFolderLockFile || database;
                EXPECT_TRUE(known) << "a path that runs on: " << path << AllBoxes();
            }
    }
    std::string AllBoxes() const
    {
        std::string all;
        for (const auto& box : boxes) all += "\n[" + box.caption + "] " + box.text;
        return all;
    }

    // Each member's own group, where the members have one beside the
    // shared group (ownGroups_).
    static gid_t OwnGroupOf(uid_t member) { return member == kMemberA ? 47160 : 47150; }
    bool ownGroups_ = false;
    // A member's group, and the second group it is in (none without groups
    // of their own).
    gid_t GroupOf(uid_t member) const { return ownGroups_ ? OwnGroupOf(member) : kGroup; }
    gid_t AlsoIn() const { return ownGroups_ ? kGroup : static_cast<gid_t>(-1); }

    fs::path home_, private_, missing_, groupFiles_, writable_;
    int endedWith_ = -1;
    bool started_ = false;
    mode_t umask_ = 022;
};

// Every name the program reads or writes by, against everything another
// member may leave there, in the three kinds of shared folder.
TEST_F(GroupFolder, NoNameAnotherMemberLeftMakesTheProgramReadOrWriteOutsideTheFolderOrWait)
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
        {"Motors/AllMotors.bak.keep", false},
        {"Props/AllProps.bak.keep", false},
        {"Test/test.bak.keep", false},
        {app::kSettingsFile, false},
        {"Color.dat", false},
        // The lock of the working folder.
        {platform::kFolderLockFile, false},
        // The databases, their backups and the pitch groups.
        {"Hulls/AllHulls.hub", false},
        {"Motors/AllMotors.mob", false},
        {"Props/AllProps.prb", false},
        {"Test/test.dat", false},
        {"Hulls/AllHulls.bak", false},
        {"Motors/AllMotors.bak", false},
        {"Props/AllProps.bak", false},
        {"Test/test.bak", false},
        {"Props/PitGroups.dat", false},
    };
    int n = 0;
    for (const FolderKind kind : {kSticky, kPlain, kRootsScratch}) {
        for (const Name& name : names) {
            for (const Left left : kAllLeft) {
                SCOPED_TRACE(std::string(Named(kind)) + ": " + name.name + ", " + testsupport::Named(left));
                const fs::path work = FolderOfA("case" + std::to_string(++n), kind);
                Leave(work, name.name, left);
                boxes.clear();
                SessionOfB();
                ExpectHomeUntouched();
                ExpectNothingOfBsReadIntoTheFolder(work);
                const std::string file = fs::path(name.name).filename().string();
                for (const auto& box : boxes)
                    EXPECT_TRUE(box.text.find(file) != std::string::npos || box.caption.find(file) != std::string::npos)
                        << "a box that does not name " << file << AllBoxes();
                ExpectPathsEndTheirLines(work);
                // A refusal of another user's link, or of a file with
                // another name, names its owner.
                const bool named = left == Left::LinkToPrivate || left == Left::HardLinkToWritable;
                if (named && !boxes.empty()) {
                    const std::string owner = std::to_string(left == Left::LinkToPrivate ? kMemberA : kMemberB);
                    EXPECT_NE(AllBoxes().find(owner), std::string::npos) << "no box names " << owner << AllBoxes();
                }
                if (name.temporary) {
                    EXPECT_TRUE(started_);
                    EXPECT_TRUE(boxes.empty()) << AllBoxes();
                    // What A left stays where B may not remove it; in a
                    // plain folder the start removes a leftover of a
                    // temporary's name (a link, never what it points at),
                    // and anywhere a hard link to B's own file (the name
                    // goes, the file stays).
                    if (kind != kPlain && left != Left::HardLinkToWritable) {
                        EXPECT_EQ(StatOf(work / name.name).owner, kMemberA);
                    }
                }
                if (HasFailure()) return;
                std::error_code ec;
                fs::remove_all(work, ec);
            }
        }
    }
}

// A data folder that another member replaced: a link to the same folder of
// B's private working folder (or a chain of two links, or one to a folder B
// has not made), a FIFO or a file.  B's start goes through none of them: no
// file of B's private folder is read, written or made, nothing of it
// reaches the shared folder, no step waits, and a box names the folder and
// its owner.
TEST_F(GroupFolder, NoDataFolderAnotherMemberReplacedIsGoneThrough)
{
    enum class Plant { Link, ChainOfTwo, DanglingLink, Fifo, File };
    const std::pair<Plant, const char*> plants[] = {
        {Plant::Link, "a link to B's private folder"},
        {Plant::ChainOfTwo, "a chain of two links to B's private folder"},
        {Plant::DanglingLink, "a link to a folder B has not made"},
        {Plant::Fifo, "a FIFO"},
        {Plant::File, "a file"},
    };
    // B's private working folder: the demo data, with a private hull name.
    const fs::path mine = home_ / "boats";
    {
        const AsUser b(kMemberB, kGroup);
        std::string error;
        ASSERT_TRUE(records::WriteDemoData(DemoSourceFolder(), mine.string(), error)) << error;
    }
    std::string hulls = apptest::ReadFileBytes(mine / "Hulls/AllHulls.hub");
    const std::string shown = "Riveted aluminium runabout 4.5";
    const std::size_t at = hulls.find(shown);
    ASSERT_NE(at, std::string::npos);
    hulls.replace(at, shown.size(), std::string("B's private hull") + std::string(shown.size() - 16, ' '));
    apptest::WriteFileBytes(mine / "Hulls/AllHulls.hub", hulls);
    std::map<fs::path, std::string> before;
    for (const auto& e : fs::recursive_directory_iterator(mine))
        if (e.is_regular_file()) before[e.path()] = apptest::ReadFileBytes(e.path());
    int n = 0;
    for (const FolderKind kind : {kSticky, kPlain, kRootsScratch}) {
        for (const char* folder : {"Hulls", "Motors", "Props", "Test", "Projects", "Pictures"}) {
            for (const auto& [plant, named] : plants) {
                SCOPED_TRACE(std::string(Named(kind)) + ": " + folder + ", " + named);
                const fs::path work = FolderOfA("folder" + std::to_string(++n), kind);
                const fs::path place = work / folder;
                fs::rename(place, work / (std::string(folder) + ".away"));
                switch (plant) {
                case Plant::Link: fs::create_directory_symlink(mine / folder, place); break;
                case Plant::ChainOfTwo:
                    fs::create_directory_symlink(mine / folder, work / (std::string(folder) + ".first"));
                    Own(work / (std::string(folder) + ".first"), kMemberA, kGroup, 0);
                    fs::create_directory_symlink(work / (std::string(folder) + ".first"), place);
                    break;
                case Plant::DanglingLink: fs::create_directory_symlink(mine / "not yet made", place); break;
                case Plant::Fifo: ASSERT_EQ(::mkfifo(place.c_str(), 0666), 0); break;
                case Plant::File: apptest::WriteFileBytes(place, "A's file\n"); break;
                }
                Own(place, kMemberA, kGroup, 0664);
                boxes.clear();
                SessionOfB();
                for (const auto& [path, bytes] : before) EXPECT_EQ(apptest::ReadFileBytes(path), bytes) << path;
                std::size_t files = 0;
                for (const auto& e : fs::recursive_directory_iterator(mine)) files += e.is_regular_file() ? 1 : 0;
                EXPECT_EQ(files, before.size()) << "nothing made in B's private folder";
                ExpectHomeUntouched();
                ExpectNothingOfBsReadIntoTheFolder(work);
                ExpectPathsEndTheirLines(work);
                // The folders a start needs are named, with their owner.
                const bool needed = std::string(folder) != "Projects" && std::string(folder) != "Pictures";
                if (needed) {
                    EXPECT_NE(AllBoxes().find(place.string()), std::string::npos) << AllBoxes();
                    EXPECT_NE(AllBoxes().find(std::to_string(kMemberA)), std::string::npos) << AllBoxes();
                    EXPECT_EQ(AllBoxes().find("Free space on the disk"), std::string::npos) << AllBoxes();
                }
                if (HasFailure()) return;
                std::error_code ec;
                fs::remove_all(work, ec);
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
    // The files A's program made for the folder's writers (the backups) are
    // the group's to read and write and nobody else's; those A made with the
    // group's mask (the database, the log, the settings) keep that mode.
    struct Kept {
        const char* name;
        mode_t mode;
    };
    for (const Kept& kept : {Kept{"Hulls/AllHulls.bak", 0660}, Kept{"Motors/AllMotors.bak", 0660},
                             Kept{"Props/AllProps.bak", 0660}, Kept{"Test/test.bak", 0660},
                             Kept{"Test/test.dat", 0664}, Kept{"Log.txt", 0664}, Kept{"duvaro.ini", 0664}}) {
        SCOPED_TRACE(kept.name);
        ASSERT_TRUE(fs::exists(work / kept.name));
        EXPECT_EQ(StatOf(work / kept.name).owner, kMemberA);
        EXPECT_EQ(StatOf(work / kept.name).mode, kept.mode);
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

// A folder the administrator shares by access lists with default entries
// (root's, open to nobody else), with the setgid bit and without it, where
// each member has a group of its own beside the shared one: A makes the
// demo data and works there under any mask, and B then starts and works
// with no box; every file either member's program made new there is one the
// other may read and write.
TEST_F(GroupFolder, AMemberWorksWhereAnotherMadeTheFilesInAnAccessListFolderUnderAnyMask)
{
    ownGroups_ = true;
    struct Case {
        mode_t folder;
        mode_t mask;
    };
    const Case cases[] = {{02770, 077}, {02770, 022}, {0770, 077}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("folder " + std::to_string(c.folder) + ", mask " + std::to_string(c.mask));
        const fs::path work = Folder() / ("acl" + std::to_string(++n));
        fs::create_directories(work);
        Own(work, 0, 0, c.folder);
        for (const acl_type_t type : {ACL_TYPE_ACCESS, ACL_TYPE_DEFAULT}) {
            acl_t acl = acl_from_text("u::rwx,g::---,g:47100:rwx,m::rwx,o::---");
            ASSERT_NE(acl, nullptr);
            ASSERT_EQ(acl_set_file(work.c_str(), type, acl), 0);
            acl_free(acl);
        }
        ::umask(c.mask);
        DemoOfA(work);
        SessionOfB();
        EXPECT_TRUE(started_) << AllBoxes();
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
        ::umask(002);
        // Each member may read and write every file the programs made.
        for (const uid_t member : {kMemberA, kMemberB}) {
            const AsUser as(member, GroupOf(member), AlsoIn());
            for (const auto& e : fs::recursive_directory_iterator(work)) {
                if (!e.is_regular_file()) continue;
                const int fd = ::open(e.path().c_str(), O_RDWR);
                EXPECT_GE(fd, 0) << e.path() << " for " << member << ": " << std::strerror(errno);
                if (fd >= 0) ::close(fd);
            }
        }
    }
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

// The put of a file's new bytes, as member uid's program leaves it when its
// write is cut short: in uid's put folder beside the file (uid's, and only
// uid may write in it), the file's inode number, "." and its name.
fs::path PutFor(const fs::path& file, uid_t uid)
{
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    const fs::path folder = file.parent_path() / (".~put" + std::to_string(uid));
    fs::create_directories(folder);
    Own(folder, uid, kGroup, 0755);
    return folder / (std::to_string(st.st_ino) + "." + file.filename().string());
}

// A put of A's for the hull database that only A may change (B may not mark
// it done): B's start does not take its bytes, does not read the database
// while it stands, and names the put, its owner and what to do, first in a
// box of its own and then in the start's last box.  A put of a user who
// could not have written the database proves nothing: it is passed over,
// and B's start reads the database as it is.
TEST_F(GroupFolder, APutThatCannotBeFinishedIsNamedAndItsFileIsNotRead)
{
    constexpr uid_t kStranger = 47103;
    const fs::path work = FolderOfA("A's put", true);
    const fs::path hulls = work / "Hulls/AllHulls.hub";
    const std::string before = apptest::ReadFileBytes(hulls);
    const fs::path put = PutFor(hulls, kMemberA);
    // A's new content: the database with one hull renamed.
    std::string newer = before;
    const std::size_t at = newer.find("runabout");
    ASSERT_NE(at, std::string::npos);
    newer.replace(at, 8, "Runabout");
    apptest::WriteFileBytes(put, newer);
    Own(put, kMemberA, kGroup, 0644);
    SessionOfB();
    EXPECT_FALSE(started_);
    ASSERT_GE(boxes.size(), 2u) << AllBoxes();
    EXPECT_NE(boxes.front().text.find(put.string()), std::string::npos) << AllBoxes();
    EXPECT_NE(boxes.front().text.find("of the user " + std::to_string(kMemberA)), std::string::npos) << AllBoxes();
    EXPECT_NE(boxes.back().text.find(put.string()), std::string::npos) << AllBoxes();
    EXPECT_NE(boxes.back().text.find("Ask that user to start the program in this folder"), std::string::npos)
        << AllBoxes();
    ExpectPathsEndTheirLines(work);
    EXPECT_EQ(apptest::ReadFileBytes(hulls), before);
    EXPECT_EQ(apptest::ReadFileBytes(put), newer);

    // A's next start finishes it.
    boxes.clear();
    Session(kMemberA);
    EXPECT_TRUE(started_) << AllBoxes();
    EXPECT_FALSE(fs::exists(fs::symlink_status(put)));
    EXPECT_NE(apptest::ReadFileBytes(hulls).find("Runabout"), std::string::npos);

    const fs::path theirs = work / "Hulls" / (".~put" + std::to_string(kStranger));
    fs::create_directory(theirs);
    const fs::path strangers = theirs / put.filename();
    apptest::WriteFileBytes(strangers, "a stranger's bytes\n");
    Own(strangers, kStranger, 47199, 0644);
    Own(theirs, kStranger, 47199, 0755);
    const std::string now = apptest::ReadFileBytes(hulls);
    boxes.clear();
    SessionOfB();
    EXPECT_TRUE(started_) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(apptest::ReadFileBytes(strangers), "a stranger's bytes\n");
}

// A's exit was cut inside its put into the settings file (A's put, and A
// may write the file; A's program let the group mark it done).  B's start
// reads the settings only once the put is finished: the language and the
// log are those of the finished file, and no box.
TEST_F(GroupFolder, SettingsBehindAPutAreReadOnceItIsFinished)
{
    const fs::path work = FolderOfA("settings' put", true);
    const fs::path settings = work / app::kSettingsFile;
    apptest::WriteFileBytes(settings, "Lang=1\r\nLog=T\r\nhalf-writ");
    Own(settings, kMemberA, kGroup, 0664);
    const fs::path put = PutFor(settings, kMemberA);
    apptest::WriteFileBytes(put, "Lang=2\r\nLog=F\r\n");
    Own(put, kMemberA, kGroup, 0664);
    {
        const NoHang guard;
        const AsUser b(kMemberB, kGroup);
        Start();
        EXPECT_TRUE(started_) << AllBoxes();
        EXPECT_EQ(core::Language, 2);
        EXPECT_FALSE(core::LogEnabled);
        EndSession();
    }
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(apptest::ReadFileBytes(settings), "Lang=2\r\nLog=F\r\n");
}

// B's own folder after a snapshot made by linking, as backup schemes make
// them (every file of the working folder gets a second name in the
// snapshot): the program starts in English as its settings say, with no
// box, and what it writes leaves the snapshot as it was.
TEST_F(GroupFolder, AUsersOwnSnapshotWorksAndKeepsWhatItHolds)
{
    const fs::path work = home_ / "own";
    const fs::path snap = home_ / "snap";
    {
        const AsUser b(kMemberB, kGroup);
        const mode_t mask = ::umask(022);
        std::string error;
        ASSERT_TRUE(records::WriteDemoData(DemoSourceFolder(), work.string(), error)) << error;
        apptest::WriteFileBytes(work / app::kSettingsFile, "Lang=2\r\nLog=T\r\n");
        for (const auto& e : fs::recursive_directory_iterator(work)) {
            const fs::path copy = snap / fs::relative(e.path(), work);
            if (e.is_directory())
                fs::create_directories(copy);
            else
                ASSERT_EQ(::link(e.path().c_str(), copy.c_str()), 0) << copy;
        }
        ::umask(mask);
    }
    std::map<fs::path, std::string> before;
    for (const auto& e : fs::recursive_directory_iterator(snap))
        if (e.is_regular_file()) before[e.path()] = apptest::ReadFileBytes(e.path());
    fs::current_path(work);
    boxes.clear();
    SessionOfB();
    EXPECT_TRUE(started_) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(core::Language, 2);
    EXPECT_NE(apptest::ReadFileBytes(work / "Log.txt").find(" Hulls opened\r\n"), std::string::npos);
    for (const auto& [path, bytes] : before) EXPECT_EQ(apptest::ReadFileBytes(path), bytes) << path;
}

// What another member's link leads to is never read into the folder, where
// the program would copy what it read: the held records of a hull backup
// (whose note A wrote, naming them) are not taken from B's private hull
// database, and B's private settings do not reach the folder's settings
// file at the exit.  In a setgid folder without the sticky bit, where A's
// links are replaced by B's program only when B writes those files whole.
TEST_F(GroupFolder, WhatAStrangersLinkLeadsToIsNeverReadIntoTheFolder)
{
    const fs::path work = FolderOfA("read through", false);
    // B's private hull database: the folder's, but for the first hull's
    // name; and B's private settings, naming a private project.
    std::string hulls = apptest::ReadFileBytes(work / "Hulls/AllHulls.hub");
    const std::string shown = "Riveted aluminium runabout 4.5";
    const std::size_t at = hulls.find(shown);
    ASSERT_NE(at, std::string::npos);
    hulls.replace(at, shown.size(), std::string("B's private hull") + std::string(shown.size() - 16, ' '));
    const fs::path privateHulls = home_ / "hulls";
    apptest::WriteFileBytes(privateHulls, hulls);
    Own(privateHulls, kMemberB, kGroup, 0600);
    const fs::path privateSettings = home_ / "settings";
    apptest::WriteFileBytes(privateSettings, "Lang=2\r\nLog=T\r\nFileP=B's private project\r\n");
    Own(privateSettings, kMemberB, kGroup, 0600);
    // A's links, and A's note holding the backup's first four records.
    for (const auto& [name, target] : {std::pair<const char*, fs::path>{"Hulls/AllHulls.bak", privateHulls},
                                       std::pair<const char*, fs::path>{app::kSettingsFile, privateSettings}}) {
        fs::remove(work / name);
        fs::create_symlink(target, work / name);
        Own(work / name, kMemberA, kGroup, 0);
    }
    apptest::WriteFileBytes(work / "Hulls/AllHulls.bak.keep", "1 1\r\n2 2\r\n3 3\r\n4 4\r\n");
    Own(work / "Hulls/AllHulls.bak.keep", kMemberA, kGroup, 0664);
    SessionOfB();
    ExpectNothingOfBsReadIntoTheFolder(work);
    // Every refusal names the link and its owner.
    for (const auto& box : boxes)
        if (box.text.find("symbolic link") != std::string::npos) {
            EXPECT_NE(box.text.find(std::to_string(kMemberA)), std::string::npos) << AllBoxes();
        }
    EXPECT_EQ(apptest::ReadFileBytes(privateHulls), hulls);
}

// What member A leaves under the lock's name (a link to B's private file, a
// link to a file B has not made, a FIFO, a folder, a hard link to a file of
// B's that A may write), in a sticky folder of the group's or root's 1777
// scratch folder: no lock, and B may not remove it.  B's start goes on
// without the lock, after one warning that names the name, what stands
// there and its owner, and who can move it away: A, or B itself for B's own
// file, never a user asked to ask itself.  Nothing of B's is read or
// written, nothing waits, and what A left stays.
TEST_F(GroupFolder, WhatAnotherMemberLeftUnderTheLocksNameIsNamedAndTheStartGoesOn)
{
    int n = 0;
    for (const FolderKind kind : {kSticky, kRootsScratch}) {
        for (const Left left : kAllLeft) {
            SCOPED_TRACE(std::string(Named(kind)) + ": " + testsupport::Named(left));
            const fs::path work = FolderOfA("lock" + std::to_string(++n), kind);
            const fs::path lock = work / platform::kFolderLockFile;
            Leave(work, platform::kFolderLockFile, left);
            struct stat before {};
            ASSERT_EQ(::lstat(lock.c_str(), &before), 0);
            boxes.clear();
            SessionOfB();
            EXPECT_TRUE(started_) << AllBoxes();
            EXPECT_EQ(endedWith_, 0);
            ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
            const std::string& text = boxes[0].text;
            EXPECT_EQ(boxes[0].caption, "Warning");
            const bool bs = left == Left::HardLinkToWritable;
            const std::string owner = std::to_string(bs ? kMemberB : kMemberA);
            EXPECT_EQ(text.rfind("In the place of the working folder's lock file\r" + lock.string() + "\rstands ", 0),
                      0u)
                << text;
            EXPECT_NE(text.find("; it belongs to the user " + owner + "."), std::string::npos) << text;
            EXPECT_NE(text.find("The program works without the lock file, but holds the folder itself by the "
                                "system's lock: a second copy started on this computer is refused"),
                      std::string::npos)
                << text;
            if (bs) {
                EXPECT_NE(text.find("It is this user's own: move or remove it"), std::string::npos) << text;
                EXPECT_EQ(text.find("Ask"), std::string::npos) << text;
            } else {
                // The owner of the working folder is named only where it is
                // another user than the one asked.
                EXPECT_NE(text.find("Ask the user " + owner +
                                    (kind == kRootsScratch ? " or the owner of the working folder, the user root,"
                                                           : "") +
                                    " to move or remove it."),
                          std::string::npos)
                    << text;
            }
            ExpectHomeUntouched();
            ExpectNothingOfBsReadIntoTheFolder(work);
            ExpectPathsEndTheirLines(work);
            struct stat after {};
            ASSERT_EQ(::lstat(lock.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            if (HasFailure()) return;
            std::error_code ec;
            fs::remove_all(work, ec);
        }
    }
}

// Member A's copy was killed in the sticky folder: its lock stays, A's, and
// the sticky bit keeps B from removing or replacing it.  The group may write
// it, so B's start takes it over in place, with no box, and holds it: a
// further copy started meanwhile is refused, told that B runs the folder's
// copy.  B's end leaves A's file; A's next start takes it without a box.
TEST_F(GroupFolder, AKilledMembersLockIsTakenOverInPlaceAndHeld)
{
    const fs::path work = FolderOfA("killed", true);
    const fs::path lock = work / platform::kFolderLockFile;
    {
        const AsUser a(kMemberA, kGroup);
        testsupport::FolderLockHolder copy(work.string());
        ASSERT_EQ(copy.Answer(), "taken");
        copy.Kill();
    }
    ASSERT_EQ(StatOf(lock).owner, kMemberA);
    {
        const NoHang guard;
        {
            const AsUser b(kMemberB, kGroup);
            Start();
        }
        EXPECT_TRUE(started_) << AllBoxes();
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
        EXPECT_EQ(StatOf(lock).owner, kMemberA);
        {
            const AsUser a(kMemberA, kGroup);
            testsupport::FolderLockHolder second(work.string());
            // A copy that took the folder would hold it and say no more.
            ASSERT_EQ(second.Answer(), "in use");
            EXPECT_EQ(second.Answer(), std::to_string(kMemberB));
        }
        const AsUser b(kMemberB, kGroup);
        app::ExitProgram(false);
        EndSession();
    }
    EXPECT_EQ(StatOf(lock).owner, kMemberA);
    boxes.clear();
    Session(kMemberA);
    EXPECT_TRUE(started_) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
}

// Member A's copy killed where an earlier release left its lock as A's
// mask made it: readable by the group but not writable (0644), or not even
// readable (0600).  The sticky bit keeps B from removing it.  B's start is
// not shut out: one warning names the file, whose it is and why it is not
// B's to replace (for the unreadable one, that no process of this computer
// holds it, as the folder's own lock says), who can remove it, and
// that B's copy holds the folder itself by the system's lock.  While B's
// copy runs, A's next one is refused.
TEST_F(GroupFolder, AKilledMembersLockOfAnEarlierReleaseNeverShutsTheNextMemberOut)
{
    struct Case {
        mode_t mode;
        const char* says;
    };
    const Case cases[] = {
        {0644, "\rbelongs to no running copy of the program, but this copy cannot put its own in its place:"},
        {0600, "\rbelongs to the user 47101 and cannot be read: Permission denied.\rNo process of this computer "
               "holds it: the copy of the program that left it no longer runs."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const fs::path work = FolderOfA("earlier" + std::to_string(++n), kSticky);
        const fs::path lock = work / platform::kFolderLockFile;
        {
            const AsUser a(kMemberA, kGroup);
            testsupport::FolderLockHolder copy(work.string());
            ASSERT_EQ(copy.Answer(), "taken");
            copy.Kill();
        }
        ASSERT_EQ(::chmod(lock.c_str(), c.mode), 0);
        const NoHang guard;
        boxes.clear();
        {
            const AsUser b(kMemberB, kGroup);
            Start();
        }
        EXPECT_TRUE(started_) << AllBoxes();
        ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
        const std::string& text = boxes[0].text;
        EXPECT_EQ(boxes[0].caption, "Warning");
        EXPECT_EQ(text.rfind("The lock file of the working folder\r" + lock.string() + c.says, 0), 0u) << text;
        EXPECT_NE(text.find("holds the folder itself by the system's lock"), std::string::npos) << text;
        if (c.mode == 0600) {
            EXPECT_NE(text.find("Ask the user 47101 to move or remove it."), std::string::npos) << text;
        }
        EXPECT_EQ(text.find("System error"), std::string::npos) << text;
        {
            // (Whose copy it is, the system tells by the process, which in
            // this test is the test's own: the platform's tests name it.)
            const AsUser a(kMemberA, kGroup);
            testsupport::FolderLockHolder second(work.string());
            EXPECT_EQ(second.Answer(), "in use");
        }
        {
            const AsUser b(kMemberB, kGroup);
            app::ExitProgram(false);
            EndSession();
        }
        boxes.clear();
        Session(kMemberA);
        EXPECT_TRUE(started_) << AllBoxes();
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
    }
}


// Root's folder shared by access lists, as an administrator makes one
// (3770, the group named in the list and in its default list), where B
// made every file: A's Update Database of B's tests is cut by a power
// failure at each of its writes, and by a kill at each of its syncs.  B's
// next session finishes whatever A's write in place left, with no box, and
// reads B's tests.
TEST_F(GroupFolder, AnUpdateCutInAnAccessListFolderIsFinishedByTheNextMembersStart)
{
    const fs::path work = Folder() / "acl";
    fs::create_directories(work);
    Own(work, 0, 0, 03770);
    for (const acl_type_t type : {ACL_TYPE_ACCESS, ACL_TYPE_DEFAULT}) {
        acl_t acl = acl_from_text("u::rwx,g::rwx,g:47100:rwx,m::rwx,o::---");
        ASSERT_NE(acl, nullptr);
        ASSERT_EQ(acl_set_file(work.c_str(), type, acl), 0);
        acl_free(acl);
    }
    DemoOf(kMemberB, work);
    // A's session up to the update, which the fault cuts: whether it did.
    const auto updateOfA = [this](const platform::WriteFault& fault) {
        bool cut = false;
        {
            const NoHang guard;
            const AsUser a(kMemberA, kGroup);
            Start();
            EXPECT_TRUE(started_) << AllBoxes();
            if (started_) {
                constexpr int kTestsMenu = 6, kOpenDatabase = 1, kUpdateDatabase = 4;
                EXPECT_TRUE(platform::ChooseMenuItem(kTestsMenu, kOpenDatabase));
                // A rename after the cut fails at once: no waits for it.
                records::RenameRetryWaits = 0;
                platform::InjectWriteFault(fault);
                platform::ChooseMenuItem(kTestsMenu, kUpdateDatabase);
                cut = platform::PowerFailed();
            }
            EndSession();
        }
        platform::ClearWriteFault();
        return cut;
    };
    int cuts = 0;
    for (const bool kill : {false, true}) {
        for (int k = 1; k < 100; ++k) {
            SCOPED_TRACE(std::string(kill ? "a kill at sync " : "a power cut at write ") + std::to_string(k));
            platform::WriteFault fault;
            if (kill) {
                fault.killAtSync = k;
            } else {
                fault.failingWrite = k;
                fault.powerCut = true;
            }
            boxes.clear();
            const bool cut = updateOfA(fault);
            boxes.clear();
            SessionOfB();
            EXPECT_TRUE(started_) << AllBoxes();
            EXPECT_TRUE(boxes.empty()) << AllBoxes();
            if (HasFailure() || !cut) break;
            ++cuts;
        }
    }
    EXPECT_GT(cuts, 2);
}

// What the start's boxes say of a put: a put of A's that B cannot finish,
// none of whose bytes reached the hull database, is named with the file
// holding what it held before, never as a file that may be half-written;
// and B's own put whose file another program wrote since is set aside
// beside the file, and named with where it is now.
TEST_F(GroupFolder, TheStartsBoxesSayWhatIsTrueOfAPut)
{
    const fs::path work = FolderOfA("boxes", true);
    const fs::path hulls = work / "Hulls/AllHulls.hub";
    const std::string before = apptest::ReadFileBytes(hulls);
    struct stat st {};
    ASSERT_EQ(::stat(hulls.c_str(), &st), 0);
    char time[64];
    std::snprintf(time, sizeof time, "-%lld.%09ld.", static_cast<long long>(st.st_mtim.tv_sec),
                  static_cast<long>(st.st_mtim.tv_nsec));
    const fs::path put = PutFor(hulls, kMemberA).parent_path() / (std::to_string(st.st_ino) + time + "AllHulls.hub");
    apptest::WriteFileBytes(put, before);
    Own(put, kMemberA, kGroup, 0644);
    SessionOfB();
    EXPECT_FALSE(started_);
    ASSERT_GE(boxes.size(), 2u) << AllBoxes();
    for (const auto& box : {boxes.front(), boxes.back()}) {
        EXPECT_NE(box.text.find(put.string() + "\rof the user " + std::to_string(kMemberA)), std::string::npos)
            << AllBoxes();
        EXPECT_NE(box.text.find("had not yet begun to write it into the file: the file holds what it held before"),
                  std::string::npos)
            << AllBoxes();
        EXPECT_EQ(box.text.find("half-written"), std::string::npos) << AllBoxes();
    }
    EXPECT_EQ(apptest::ReadFileBytes(hulls), before);
    fs::remove_all(put.parent_path());
    platform::ForgetStandingPuts();  // a program started anew

    const fs::path notes = work / "notes.txt";
    apptest::WriteFileBytes(notes, "A's notes\r\n");
    Own(notes, kMemberA, kGroup, 0664);
    {
        const AsUser b(kMemberB, kGroup);
        platform::WriteFault fault;
        fault.killAtSync = 2;
        platform::InjectWriteFault(fault);
        EXPECT_FALSE(platform::WriteFileAtomically(notes.string(), "B's notes\r\n"));
        platform::ClearWriteFault();
    }
    apptest::WriteFileBytes(notes, "another program's notes\r\n");
    boxes.clear();
    SessionOfB();
    EXPECT_TRUE(started_) << AllBoxes();
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_EQ(boxes[0].text, notes.string() +
                                 "\rThe new content this user's program was writing into this file when it was cut "
                                 "short was not written over it: the file was written later (by another program, or "
                                 "by that write itself at the moment it was cut short, when the file may be "
                                 "half-written). The new content is kept in the file\r" +
                                 notes.string() + ".unwritten\rCompare the two and keep what is wanted.");
    EXPECT_EQ(apptest::ReadFileBytes(notes), "another program's notes\r\n");
    EXPECT_EQ(apptest::ReadFileBytes(notes.string() + ".unwritten"), "B's notes\r\n");
}

}  // namespace
