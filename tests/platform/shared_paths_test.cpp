// The whole path to a file of a shared folder, and the puts found there, as
// another member can leave them: every folder on the way is judged as the
// file is (another member's link, a FIFO or a file in a folder's place is
// never gone through), a put proves only what no other member can make (its
// owner's own put folder, its owner's right to write the file as the system
// judges it, access control lists included), a name that is no put shuts
// nothing, and a user's own snapshot made by linking is read and written
// without its other names changing.
//
// The tests run as root and take the identity of each member in turn
// (support/group_members.h).
#include "platform/files.h"

#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/group_members.h"
#include "support/sshfs_share.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;
using testsupport::AsUser;
using testsupport::Bytes;
using testsupport::ModeOf;
using testsupport::Put;
using testsupport::kGroup;
using testsupport::kMemberA;
using testsupport::kMemberB;
using testsupport::NoHang;
using testsupport::Own;

ino_t InodeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

// Gives path the access control list written as setfacl(1) writes it.
void SetAcl(const fs::path& path, const char* text, acl_type_t type = ACL_TYPE_ACCESS)
{
    acl_t acl = acl_from_text(text);
    ASSERT_NE(acl, nullptr) << text;
    const int set = acl_set_file(path.c_str(), type, acl);
    const int error = errno;
    acl_free(acl);
    ASSERT_EQ(set, 0) << path << ": " << text << ": " << std::strerror(error);
}

// Member A's shared folder (setgid and sticky, the group's), and member B's
// own folder outside it with a private folder of data, as B keeps a
// working folder of its own.
class SharedPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AsUser::Available()) GTEST_SKIP() << "the members' identities need root";
        char tmpl[] = "/tmp/boat_shared_paths_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        top_ = tmpl;
        ASSERT_EQ(::chmod(top_.c_str(), 0755), 0);
        shared_ = top_ / "shared";
        home_ = top_ / "home";
        fs::create_directories(shared_);
        fs::create_directories(home_ / "Data");
        Put(home_ / "Data" / "db", "B's private database\n");
        Own(home_ / "Data" / "db", kMemberB, kGroup, 0600);
        Own(home_ / "Data", kMemberB, kGroup, 0700);
        Own(home_, kMemberB, kGroup, 0700);
        Own(shared_, kMemberA, kGroup, 03775);
    }
    void TearDown() override
    {
        CloseAllUnits();
        ClearWriteFault();
        ForgetStandingPuts();
        std::error_code ec;
        fs::remove_all(top_, ec);
    }
    std::string At(const std::string& name) const { return (shared_ / name).string(); }
    void ExpectHomeUntouched()
    {
        EXPECT_EQ(Bytes(home_ / "Data" / "db"), "B's private database\n");
        EXPECT_EQ(ModeOf(home_ / "Data" / "db"), 0600u);
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(home_)) names.push_back(e.path().string());
        EXPECT_EQ(names.size(), 2u) << "nothing made in B's folder";
    }

    fs::path top_, shared_, home_;
};

// What member A may leave in the place of a folder of the shared folder.
enum class InFoldersPlace { LinkToPrivate, ChainOfTwo, DanglingLink, Fifo, File };

// Every way the program reaches a file, through a folder of the path that
// another member replaced: refused, naming that folder and its owner, and
// nothing of B's outside the shared folder is read, written or made.
TEST_F(SharedPaths, AFolderOnThePathIsJudgedAsTheFileIs)
{
    const NoHang guard;
    struct Plant {
        const char* what;
        InFoldersPlace kind;
        int reason;
    };
    const Plant plants[] = {
        {"A's link to B's private folder", InFoldersPlace::LinkToPrivate, kOtherUsersLink},
        {"a chain of two of A's links", InFoldersPlace::ChainOfTwo, kOtherUsersLink},
        {"A's link to a folder B has not made", InFoldersPlace::DanglingLink, kOtherUsersLink},
        {"a FIFO", InFoldersPlace::Fifo, kNotAFolder},
        {"A's file", InFoldersPlace::File, kNotAFolder},
    };
    struct Way {
        const char* what;
        std::function<bool(const std::string& path)> go;  // true where it got through
        bool write;                                       // the reason is LastWriteError's
    };
    const Way ways[] = {
        {"a database opened to read", [](const std::string& path) {
             const bool open = OpenDirectFile(3, path, 4, FileAccess::Read);
             CloseUnit(3);
             return open;
         }, false},
        {"a database opened in place", [](const std::string& path) {
             const bool open = OpenDirectFile(3, path, 4, FileAccess::ReadWrite);
             if (open) WriteDirectRecord(3, 1, "B's!", 4);
             CloseUnit(3);
             return open;
         }, false},
        {"a file made new", [](const std::string& path) {
             const bool open = OpenDirectFile(3, path, 4, FileAccess::CreateNew);
             CloseUnit(3);
             return open;
         }, false},
        {"a whole file read", [](const std::string& path) {
             std::string bytes;
             return ReadWholeFile(path, bytes);
         }, false},
        {"a whole file written", [](const std::string& path) { return WriteFileAtomically(path, "B's new\n"); },
         true},
        {"a file renamed", [](const std::string& path) { return RenameFile(path, path + ".old") == kRenameOk; },
         true},
    };
    int n = 0;
    for (const Plant& plant : plants) {
        const std::string folder = "Data" + std::to_string(++n);
        const fs::path at = shared_ / folder;
        switch (plant.kind) {
        case InFoldersPlace::LinkToPrivate: fs::create_directory_symlink(home_ / "Data", at); break;
        case InFoldersPlace::ChainOfTwo:
            fs::create_directory_symlink(home_ / "Data", shared_ / (folder + "-first"));
            Own(shared_ / (folder + "-first"), kMemberA, kGroup, 0);
            fs::create_directory_symlink(shared_ / (folder + "-first"), at);
            break;
        case InFoldersPlace::DanglingLink: fs::create_directory_symlink(home_ / "not yet made", at); break;
        case InFoldersPlace::Fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); break;
        case InFoldersPlace::File: Put(at, "A's file\n"); break;
        }
        Own(at, kMemberA, kGroup, 0664);
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(plant.what) + ", " + way.what);
            const AsUser b(kMemberB, kGroup);
            EXPECT_FALSE(way.go(At(folder + "/db")));
            const int reason = way.write ? LastWriteError() : LastOpenError();
            EXPECT_EQ(reason, plant.reason) << SystemErrorText(reason, 2);
            const Refusal refusal = LastRefusal();
            EXPECT_EQ(refusal.path, At(folder));
            EXPECT_EQ(refusal.owner, std::to_string(kMemberA));
            const std::string told = RefusalText(reason, 2);
            EXPECT_NE(told.find(At(folder) + ", owner " + std::to_string(kMemberA)), std::string::npos) << told;
            // Looks at the path say nothing is there to be read.
            EXPECT_FALSE(FileExists(At(folder + "/db")));
            EXPECT_TRUE(ListFolder(At(folder), "*").empty());
        }
        ExpectHomeUntouched();
    }
}

// Member A swaps a folder of the shared folder and A's link to B's private
// folder back and forth while B reads and writes the files below it: every
// step either finds the real folder or is refused, and nothing of B's
// private folder is read into the shared one or changed.  (A's doing runs in
// a process of its own: an identity is the whole process's.)
TEST_F(SharedPaths, AFolderSwappedWithALinkMeanwhileLeaksNothing)
{
    const NoHang guard;
    Own(shared_, kMemberA, kGroup, 02775);
    fs::create_directory(shared_ / "Data");
    Put(shared_ / "Data" / "db", "AAAABBBB");
    Own(shared_ / "Data" / "db", kMemberA, kGroup, 0664);
    Own(shared_ / "Data", kMemberA, kGroup, 02775);
    fs::create_directory_symlink(home_ / "Data", shared_ / "Data.link");
    Own(shared_ / "Data.link", kMemberA, kGroup, 0);
    // The child of a process with threads may only make system calls: its
    // names are made before the fork.
    const std::string data = (shared_ / "Data").string();
    const std::string real = data + ".real";
    const std::string link = data + ".link";
    const gid_t group = kGroup;
    const pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        if (::setgroups(1, &group) != 0 || ::setgid(kGroup) != 0 || ::setuid(kMemberA) != 0) ::_exit(2);
        for (int k = 0; k < 4000; ++k) {
            ::rename(data.c_str(), real.c_str());
            ::rename(link.c_str(), data.c_str());
            ::rename(data.c_str(), link.c_str());
            ::rename(real.c_str(), data.c_str());
        }
        ::_exit(0);
    }
    {
        const AsUser b(kMemberB, kGroup);
        for (int k = 0; k < 300; ++k) {
            std::string bytes;
            if (ReadWholeFile(At("Data/db"), bytes)) EXPECT_EQ(bytes.find("private"), std::string::npos) << bytes;
            if (OpenDirectFile(3, At("Data/db"), 4, FileAccess::ReadWrite)) {
                char record[4];
                if (ReadDirectRecord(3, 1, record, sizeof record))
                    EXPECT_NE(std::string(record, 4), "B's ") << "read through A's link";
                WriteDirectRecord(3, 2, "CCCC", 4);
                CloseUnit(3);
            }
            (void)WriteFileAtomically(At("Data/notes"), "B's notes\n");
            (void)CopyFile(At("Data/db"), At("Data/db.copy"));
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(swapper, &status, 0), swapper);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ExpectHomeUntouched();
    for (const auto& e : fs::recursive_directory_iterator(shared_))
        if (e.is_regular_file()) EXPECT_EQ(Bytes(e.path()).find("private"), std::string::npos) << e.path();
}

// A user's own links on the path are followed, folders and files alike, up
// to the same count for every way of reaching the file; a user's own link
// that leads through another member's link is not.
TEST_F(SharedPaths, OwnLinksAreFollowedToOneLimitAndNeverThroughAnotherMembersLink)
{
    // Member A's link in the shared folder, to B's private folder.
    fs::create_directory_symlink(home_ / "Data", shared_ / "Theirs");
    Own(shared_ / "Theirs", kMemberA, kGroup, 0);
    const AsUser b(kMemberB, kGroup);
    // B's own link to B's own folder, in B's folder.
    fs::create_directory_symlink(home_ / "Data", home_ / "Mine");
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile((home_ / "Mine" / "db").string(), bytes)) << SystemErrorText(LastOpenError(), 2);
    EXPECT_EQ(bytes, "B's private database\n");
    EXPECT_TRUE(WriteFileAtomically((home_ / "Mine" / "notes").string(), "B's notes\n"))
        << SystemErrorText(LastWriteError(), 2);
    EXPECT_EQ(Bytes(home_ / "Data" / "notes"), "B's notes\n");
    fs::remove(home_ / "Data" / "notes");

    // Chains of B's own links to the database, of eight and of nine: every
    // way reaches the file through eight, none through nine.
    for (const int links : {8, 9}) {
        SCOPED_TRACE(std::to_string(links) + " links");
        fs::path previous = home_ / "Data" / "db";
        fs::path first;
        for (int k = links; k >= 1; --k) {
            const fs::path link = home_ / ("chain" + std::to_string(links) + "-" + std::to_string(k));
            fs::create_symlink(previous, link);
            previous = link;
            first = link;
        }
        const bool reaches = links <= 8;
        EXPECT_EQ(ReadWholeFile(first.string(), bytes), reaches);
        EXPECT_EQ(OpenDirectFile(3, first.string(), 4, FileAccess::ReadWrite), reaches);
        CloseUnit(3);
        EXPECT_EQ(FileSize(first.string()) >= 0, reaches);
        EXPECT_EQ(WriteFileAtomically(first.string(), "B's private database\n"), reaches);
        if (!reaches) EXPECT_EQ(LastWriteError(), ELOOP);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(first)));
    }

    // B's own link to a file below A's link: B's link is B's, the one it
    // leads through is A's.
    fs::create_symlink(shared_ / "Theirs" / "db", home_ / "through");
    EXPECT_FALSE(ReadWholeFile((home_ / "through").string(), bytes));
    EXPECT_EQ(LastOpenError(), kOtherUsersLink);
    EXPECT_EQ(LastRefusal().path, At("Theirs"));
}

// Names the program parses from a folder's listing: no number in them, too
// long or malformed, stops a start (nothing throws), and none shuts a file.
TEST_F(SharedPaths, AMalformedPutNameIsPassedOver)
{
    Put(shared_ / "duvaro.ini", "Lang=2\r\n");
    Own(shared_ / "duvaro.ini", kMemberA, kGroup, 0664);
    // Loose in the folder, as earlier releases named puts.
    for (const char* loose : {".~put99999999999999999999.duvaro.ini", ".~put18446744073709551616-0.duvaro.ini",
                              ".~put.duvaro.ini", ".~put-1.duvaro.ini", ".~put12a.duvaro.ini"}) {
        Put(shared_ / loose, "");
        Own(shared_ / loose, kMemberA, kGroup, 0664);
    }
    // In a put folder of A's.
    const fs::path folder = shared_ / (".~put" + std::to_string(kMemberA));
    fs::create_directory(folder);
    const std::string inode = std::to_string(InodeOf(shared_ / "duvaro.ini"));
    for (const std::string& name :
         {std::string("99999999999999999999.duvaro.ini"), std::string("18446744073709551616.duvaro.ini"),
          std::string("-1.duvaro.ini"), std::string("12a.duvaro.ini"), std::string(".duvaro.ini"),
          inode + ".", std::string("0x1f.duvaro.ini"), std::string("+1.duvaro.ini"), inode + ".."}) {
        Put(folder / name, "A's bytes\n");
        Own(folder / name, kMemberA, kGroup, 0664);
    }
    Own(folder, kMemberA, kGroup, 0755);
    const AsUser b(kMemberB, kGroup);
    FindStandingPuts(shared_.string());
    RemoveLeftoverTemporaries(shared_.string());
    EXPECT_TRUE(StandingPuts().empty());
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(At("duvaro.ini"), bytes)) << SystemErrorText(LastOpenError(), 2);
    EXPECT_EQ(bytes, "Lang=2\r\n");
}

// A file of B's moved by A under the name a put had in earlier releases is
// no put: B's start neither writes it into B's database nor shuts the
// database.  A cannot move B's put folder itself to another folder: the
// system refuses it, as the folder's entry ".." would change.
TEST_F(SharedPaths, AFileMovedInByAnotherMemberIsNoPut)
{
    Put(shared_ / "AllHulls.hub", "B's hulls\n");
    Own(shared_ / "AllHulls.hub", kMemberB, kGroup, 0644);
    // A folder of A's on the same disk in which B made a file A may rename.
    const fs::path asFolder = top_ / "A's folder";
    fs::create_directory(asFolder);
    Own(asFolder, kMemberA, kGroup, 02775);
    Put(asFolder / "B's notes", "B's other bytes\n");
    Own(asFolder / "B's notes", kMemberB, kGroup, 0644);
    const std::string loose = ".~put" + std::to_string(InodeOf(shared_ / "AllHulls.hub")) + "-" +
                              std::to_string(kMemberB) + ".AllHulls.hub";
    fs::create_directory(asFolder / ".~put47102");
    Own(asFolder / ".~put47102", kMemberB, kGroup, 0755);
    {
        const AsUser a(kMemberA, kGroup);
        ASSERT_EQ(::rename((asFolder / "B's notes").c_str(), (shared_ / loose).c_str()), 0) << std::strerror(errno);
        EXPECT_NE(::rename((asFolder / ".~put47102").c_str(), (shared_ / ".~put47102").c_str()), 0);
        EXPECT_EQ(errno, EACCES);
    }
    const AsUser b(kMemberB, kGroup);
    RemoveLeftoverTemporaries(shared_.string());
    EXPECT_TRUE(StandingPuts().empty());
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(At("AllHulls.hub"), bytes)) << SystemErrorText(LastOpenError(), 2);
    EXPECT_EQ(bytes, "B's hulls\n");
}

// The member who made the shared folder's data folders may move any file in
// them, the sticky bit notwithstanding: A moves B's private notes into a
// put folder, under the name of a put for a file of the folder.  The bytes
// are B's, not the put folder's owner's: B's start neither writes them into
// the shared file nor empties, moves or removes them.
TEST_F(SharedPaths, AnotherMembersFileMovedIntoAPutFolderIsNoPut)
{
    const fs::path projects = shared_ / "Projects";
    fs::create_directory(projects);
    Own(projects, kMemberA, kGroup, 03775);
    Put(shared_ / "AllHulls.hub", "the group's hulls\n");
    Own(shared_ / "AllHulls.hub", kMemberA, kGroup, 0664);
    const std::string putName = std::to_string(InodeOf(shared_ / "AllHulls.hub")) + ".AllHulls.hub";
    const uid_t folderOwners[] = {kMemberA, kMemberB};
    for (const uid_t named : folderOwners) {
        SCOPED_TRACE("a folder of A's named for the user " + std::to_string(named));
        Put(projects / "bnotes.txt", "B's private notes\n");
        Own(projects / "bnotes.txt", kMemberB, kGroup, 0600);
        const fs::path folder = shared_ / (".~put" + std::to_string(named));
        {
            const AsUser a(kMemberA, kGroup);
            ASSERT_TRUE(fs::create_directory(folder));
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
            ASSERT_EQ(::rename((projects / "bnotes.txt").c_str(), (folder / putName).c_str()), 0)
                << std::strerror(errno);
        }
        {
            const AsUser b(kMemberB, kGroup);
            RemoveLeftoverTemporaries(shared_.string());
            EXPECT_TRUE(StandingPuts().empty());
            std::string bytes;
            EXPECT_TRUE(ReadWholeFile(At("AllHulls.hub"), bytes)) << SystemErrorText(LastOpenError(), 2);
            EXPECT_EQ(bytes, "the group's hulls\n");
        }
        EXPECT_EQ(Bytes(shared_ / "AllHulls.hub"), "the group's hulls\n");
        EXPECT_EQ(Bytes(folder / putName), "B's private notes\n") << "B's file is left exactly as it is";
        EXPECT_EQ(ModeOf(folder / putName), 0600u);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
}

// A folder shared with access control lists, as administrators share them
// (the group named in the list, and in its default list): a put that member
// A makes for B's file, which the list lets A only read, proves nothing,
// wherever A stands it; B's own write cut short there is finished by B's
// next start.
TEST_F(SharedPaths, APutInAFolderSharedByAccessListsIsJudgedByTheList)
{
    const NoHang guard;
    Own(shared_, 0, 0, 01770);
    SetAcl(shared_, "u::rwx,g::rwx,g:47100:rwx,m::rwx,o::---");
    SetAcl(shared_, "u::rwx,g::rwx,g:47100:rwx,m::rwx,o::---", ACL_TYPE_DEFAULT);
    struct Case {
        const char* what;
        const char* list;  // B's file's access list
    };
    const Case cases[] = {
        {"a named user entry lets A only read", "u::rw-,u:47101:r--,g::rw-,m::rw-,o::---"},
        {"the group's entry is masked to reading", "u::rw-,g::rw-,g:47100:rw-,m::r--,o::---"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "db" + std::to_string(++n);
        Put(shared_ / name, "B's database\n");
        Own(shared_ / name, kMemberB, kGroup, 0660);
        SetAcl(shared_ / name, c.list);
        const std::string inode = std::to_string(InodeOf(shared_ / name));
        {
            const AsUser a(kMemberA, kGroup);
            // A put folder of A's own, and a put loose in the folder; the
            // put's bits alone say who may change it.
            const fs::path folder = shared_ / (".~put" + std::to_string(kMemberA));
            fs::create_directories(folder);
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
            Put(folder / (inode + "." + name), "A's forged bytes\n");
            SetAcl(folder / (inode + "." + name), "u::rw-,g::r--,o::---");
            Put(shared_ / (".~put" + inode + "-" + std::to_string(kMemberA) + "." + name), "A's forged bytes\n");
        }
        const AsUser b(kMemberB, kGroup);
        RemoveLeftoverTemporaries(shared_.string());
        EXPECT_TRUE(StandingPuts().empty());
        EXPECT_EQ(Bytes(shared_ / name), "B's database\n");
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(At(name), bytes)) << SystemErrorText(LastOpenError(), 2);
    }
    // B's own write into A's file (the list lets the group write it), cut
    // short: B's next start finishes it, whoever else could not.
    Put(shared_ / "test.dat", std::string(5000, 'A'));
    Own(shared_ / "test.dat", kMemberA, kGroup, 0660);
    SetAcl(shared_ / "test.dat", "u::rw-,g::rw-,g:47100:rw-,m::rw-,o::---");
    const std::string fromB(3000, 'B');
    {
        const AsUser b(kMemberB, kGroup);
        WriteFault fault;
        fault.failingWrite = 2;
        fault.powerCut = true;
        InjectWriteFault(fault);
        EXPECT_FALSE(WriteFileAtomically(At("test.dat"), fromB));
        ClearWriteFault();
        EXPECT_NE(Bytes(shared_ / "test.dat"), fromB);
        RemoveLeftoverTemporaries(shared_.string());
        EXPECT_TRUE(StandingPuts().empty());
    }
    EXPECT_EQ(Bytes(shared_ / "test.dat"), fromB);
}

// A sticky shared folder mounted with sshfs's own options (no idmap=user):
// every file B's program makes shows the server's user, not B.  A whole-file
// write over A's file there makes at most one put folder of B's own and
// leaves none; one cut short by a power failure is finished by B's next
// start, which leaves nothing behind either.
TEST_F(SharedPaths, AMountShowingTheServersUserLeavesNoPutFolderBehind)
{
    const std::string missing = testsupport::SshfsShare::Missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    Put(shared_ / "AllHulls.bak", std::string(4000, 'A'));
    Own(shared_ / "AllHulls.bak", kMemberA, kGroup, 0664);
    std::string mount = std::string(testsupport::kShareMountPrefix) + "XXXXXX";
    ASSERT_NE(::mkdtemp(mount.data()), nullptr);
    testsupport::SshfsShare share;
    ASSERT_EQ(share.Start(shared_.string(), mount, "allow_other"), "");
    const auto putFolders = [this] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(shared_))
            if (e.path().filename().string().rfind(".~put", 0) == 0) ++n;
        return n;
    };
    const std::string fromB(3000, 'B');
    const std::string file = mount + "/AllHulls.bak";
    {
        const NoHang guard;
        const AsUser b(kMemberB, kGroup);
        EXPECT_TRUE(WriteFileAtomically(file, std::string(3500, 'b'))) << SystemErrorText(LastWriteError(), 2);
        EXPECT_EQ(putFolders(), 0);
        WriteFault fault;
        fault.failingWrite = 2;
        fault.powerCut = true;
        InjectWriteFault(fault);
        EXPECT_FALSE(WriteFileAtomically(file, fromB));
        ClearWriteFault();
        EXPECT_EQ(putFolders(), 1) << "the cut write's own put folder, and no other";
        RemoveLeftoverTemporaries(mount);
        EXPECT_TRUE(StandingPuts().empty());
        EXPECT_EQ(putFolders(), 0);
    }
    EXPECT_EQ(Bytes(shared_ / "AllHulls.bak"), fromB);
    share.Stop();
    ::rmdir(mount.c_str());
}

// On a share that refuses to rename or remove a file a client holds open
// (SMB), a write in place over another member's file in the sticky folder
// moves and removes its put closed: it is written, and one cut short by a
// power failure is finished by the next start, leaving nothing behind.
TEST_F(SharedPaths, APutOnAShareThatRefusesToRenameOpenFilesIsWrittenAndFinished)
{
    Put(shared_ / "test.dat", std::string(5000, 'A'));
    Own(shared_ / "test.dat", kMemberA, kGroup, 0664);
    const AsUser b(kMemberB, kGroup);
    BusyLikeAShare(true);
    EXPECT_TRUE(WriteFileAtomically(At("test.dat"), std::string(4000, 'b'))) << SystemErrorText(LastWriteError(), 2);
    EXPECT_EQ(Bytes(shared_ / "test.dat"), std::string(4000, 'b'));
    WriteFault fault;
    fault.failingWrite = 2;
    fault.powerCut = true;
    InjectWriteFault(fault);
    EXPECT_FALSE(WriteFileAtomically(At("test.dat"), std::string(3000, 'B')));
    ClearWriteFault();
    BusyLikeAShare(true);
    RemoveLeftoverTemporaries(shared_.string());
    EXPECT_TRUE(StandingPuts().empty());
    EXPECT_EQ(Bytes(shared_ / "test.dat"), std::string(3000, 'B'));
    for (const auto& e : fs::directory_iterator(shared_))
        EXPECT_NE(e.path().filename().string().rfind(".~", 0), 0u) << e.path();
}

// The access control list of path as getfacl(1) writes it, and its mode.
std::string AclText(const fs::path& path)
{
    acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (acl == nullptr) return "(none)";
    char* text = acl_to_any_text(acl, nullptr, ',', 0);
    std::string out = text != nullptr ? text : "";
    acl_free(text);
    acl_free(acl);
    return out + " mode " + std::to_string(ModeOf(path));
}

// Whether the owning group of path may read it, as the system judges it:
// its access list's entry for that group under the mask, or its bits.
bool OwningGroupReads(const fs::path& path)
{
    acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    if (acl == nullptr) return (ModeOf(path) & S_IRGRP) != 0;
    bool group = false, mask = true;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_permset_t set = nullptr;
        if (acl_get_tag_type(entry, &tag) != 0 || acl_get_permset(entry, &set) != 0) continue;
        if (tag == ACL_GROUP_OBJ) group = acl_get_perm(set, ACL_READ) == 1;
        if (tag == ACL_MASK) mask = acl_get_perm(set, ACL_READ) == 1;
    }
    acl_free(acl);
    return group && mask;
}

// A folder shared by access control lists with default entries, root's and
// open to nobody else, with the setgid bit and without it: a file the
// program makes new there gets what a file made with open(..., 0666) gets,
// whatever the member's mask: the other member may read and write it.
TEST_F(SharedPaths, AFileMadeNewInAnAccessListFolderGetsTheFoldersDefaultList)
{
    const mode_t folderModes[] = {02770, 0770};
    const mode_t masks[] = {077, 022, 002};
    int n = 0;
    for (const mode_t folderMode : folderModes) {
        const fs::path folder = top_ / ("acl" + std::to_string(++n));
        fs::create_directory(folder);
        Own(folder, 0, 0, folderMode);
        SetAcl(folder, "u::rwx,g::rwx,g:47100:rwx,m::rwx,o::---");
        SetAcl(folder, "u::rwx,g::---,g:47100:rwx,m::rwx,o::---", ACL_TYPE_DEFAULT);
        for (const mode_t mask : masks) {
            SCOPED_TRACE("folder " + std::to_string(folderMode) + ", umask " + std::to_string(mask));
            const std::string m = std::to_string(mask);
            const mode_t saved = ::umask(mask);
            {
                const AsUser a(kMemberA, kGroup);
                const int fd = ::open((folder / ("touched" + m)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                ASSERT_GE(fd, 0) << std::strerror(errno);
                ::close(fd);
                EXPECT_TRUE(WriteFileAtomically((folder / ("whole" + m)).string(), "A's new file\n"));
                ASSERT_TRUE(OpenDirectFile(20, (folder / ("made" + m)).string(), 8, FileAccess::CreateNew));
                ASSERT_TRUE(WriteDirectRecord(20, 1, "12345678", 8));
                EXPECT_TRUE(CloseAndReplace(20, (folder / ("made" + m)).string()));
            }
            ::umask(saved);
            const std::string expected = AclText(folder / ("touched" + m));
            EXPECT_EQ(AclText(folder / ("whole" + m)), expected);
            EXPECT_EQ(AclText(folder / ("made" + m)), expected);
            const AsUser b(kMemberB, kGroup);
            for (const char* name : {"whole", "made"}) {
                const int fd = ::open((folder / (name + m)).c_str(), O_RDWR);
                EXPECT_GE(fd, 0) << name << ": " << std::strerror(errno);
                if (fd >= 0) ::close(fd);
            }
        }
    }
}

// Another member's put is judged by the access lists of its file and of
// itself, as the system judges them: a named entry lets A write, but not
// under a mask that takes its write away; a put a third member may change (a named
// entry of its own list) proves nothing.  A put proved stands (B may not
// mark it done); one that proves nothing is passed over.  (A named group
// that grants A what the owning group does not: below, with A's groups from
// the system's lists.)
TEST_F(SharedPaths, AnotherMembersPutIsJudgedByTheAccessListsOfItsFileAndItself)
{
    struct Case {
        const char* what;
        gid_t fileGroup;
        const char* fileList;
        const char* putList;  // the put's own list
        bool proved;
    };
    const Case cases[] = {
        {"A's named entry masked to reading", kGroup, "u::rw-,u:47101:rw-,g::r--,m::r--,o::---", "u::rw-,g::r--,o::---",
         false},
        {"A's named entry with write", kGroup, "u::rw-,u:47101:rw-,g::r--,m::rw-,o::---", "u::rw-,g::r--,o::---",
         true},
        {"a third member may change the put", kGroup, "u::rw-,u:47101:rw-,g::r--,m::rw-,o::---",
         "u::rw-,u:47103:rw-,g::r--,m::rw-,o::---", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "db" + std::to_string(++n);
        Put(shared_ / name, "B's database\n");
        Own(shared_ / name, kMemberB, c.fileGroup, 0660);
        SetAcl(shared_ / name, c.fileList);
        const fs::path folder = shared_ / (".~put" + std::to_string(kMemberA));
        const fs::path put = folder / (std::to_string(InodeOf(shared_ / name)) + "." + name);
        {
            const AsUser a(kMemberA, kGroup);
            fs::create_directories(folder);
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
            Put(put, "A's new bytes\n");
            SetAcl(put, c.putList);
        }
        {
            const AsUser b(kMemberB, kGroup);
            RemoveLeftoverTemporaries(shared_.string());
            EXPECT_EQ(StandingPuts().size(), c.proved ? 1u : 0u);
            EXPECT_EQ(Bytes(shared_ / name), "B's database\n");
            EXPECT_EQ(Bytes(put), "A's new bytes\n");
            std::string bytes;
            EXPECT_EQ(ReadWholeFile(At(name), bytes), !c.proved);
        }
        ForgetStandingPuts();
        std::error_code ec;
        fs::remove(put, ec);
    }
}

// The same judgement for members the system lists (its user and group
// lists, as real members are): A's groups are read with getgrouplist, so a
// file whose access list names a group A is in only by the group list (and
// not the file's owning group) lets A write, whatever group A's put has.
// Without the lists, the put's group is all that says which groups A is in.
// Run in a child process whose mount namespace puts lists naming the
// members in the place of the system's.
TEST_F(SharedPaths, TheGroupsOfAMemberTheSystemListsAreItsGroupList)
{
    constexpr gid_t kPrimary = 47150;     // A's and B's own group, in the lists
    constexpr gid_t kOtherGroup = 47199;  // a group A is not in
    Put(shared_ / "db", "B's database\n");
    Own(shared_ / "db", kMemberB, kOtherGroup, 0640);
    SetAcl(shared_ / "db", "u::rw-,g::r--,g:47100:rw-,m::rw-,o::---");
    const fs::path folder = shared_ / (".~put" + std::to_string(kMemberA));
    fs::create_directories(folder);
    Own(folder, kMemberA, kPrimary, 0755);
    const fs::path put = folder / (std::to_string(InodeOf(shared_ / "db")) + ".db");
    Put(put, "A's new bytes\n");
    Own(put, kMemberA, kPrimary, 0644);
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "the members in the system's lists" : "members by number alone");
        const std::string ended = testsupport::EndInChild([&] {
            if (listed) {
                const fs::path lists = top_ / "lists";
                fs::create_directories(lists);
                std::string passwd = Bytes("/etc/passwd");
                passwd += "membera:x:47101:47150::/nonexistent:/usr/sbin/nologin\n"
                          "memberb:x:47102:47150::/nonexistent:/usr/sbin/nologin\n";
                std::string group = Bytes("/etc/group");
                group += "boatmembers:x:47100:membera,memberb\nboatusers:x:47150:\n";
                Put(lists / "passwd", passwd);
                Put(lists / "group", group);
                if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount((lists / "passwd").c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0 ||
                    ::mount((lists / "group").c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
                    return false;
                if (::getpwuid(kMemberA) == nullptr) return false;
            }
            const AsUser b(kMemberB, kGroup);
            RemoveLeftoverTemporaries(shared_.string());
            // Listed, A is in the file's group: the put proves itself, and
            // stands (B may not mark it done).  By number alone, A's put's
            // group says A is not: it proves nothing.
            return StandingPuts().size() == (listed ? 1u : 0u) && Bytes(shared_ / "db") == "B's database\n" &&
                   Bytes(put) == "A's new bytes\n";
        });
        EXPECT_EQ(ended, "");
    }
}

// A folder shared by access lists without the setgid bit (a member's files
// keep that member's own group there): B writes A's file in place through
// the list's named group, and a power failure cuts the write short.  The
// put that stands is readable by nobody the file's own rights exclude: not
// by B's own group, which may not read A's file (judged by the put's access
// list: its group bits are the list's mask).
TEST_F(SharedPaths, APutIsReadableByNobodyTheFilesRightsExclude)
{
    constexpr gid_t kGroupOfA = 47160, kGroupOfB = 47150;  // each member's own group
    const fs::path folder = top_ / "acl";
    fs::create_directory(folder);
    Own(folder, 0, 0, 01770);
    SetAcl(folder, "u::rwx,g::---,g:47100:rwx,m::rwx,o::---");
    SetAcl(folder, "u::rwx,g::---,g:47100:rwx,m::rwx,o::---", ACL_TYPE_DEFAULT);
    Put(folder / "db", std::string(5000, 'A'));
    Own(folder / "db", kMemberA, kGroupOfA, 0660);
    SetAcl(folder / "db", "u::rw-,g::---,g:47100:rw-,m::rw-,o::---");
    {
        // B as a real member is: its own group first, the shared one too.
        const gid_t groups[] = {kGroupOfB, kGroup};
        ASSERT_EQ(::setgroups(2, groups), 0);
        ASSERT_EQ(::setegid(kGroupOfB), 0);
        ASSERT_EQ(::seteuid(kMemberB), 0);
        WriteFault fault;
        fault.failingWrite = 2;
        fault.powerCut = true;
        InjectWriteFault(fault);
        const bool written = WriteFileAtomically((folder / "db").string(), std::string(3000, 'B'));
        ClearWriteFault();
        ASSERT_EQ(::seteuid(0), 0);
        ASSERT_EQ(::setegid(0), 0);
        ASSERT_EQ(::setgroups(0, nullptr), 0);
        EXPECT_FALSE(written);
    }
    const fs::path puts = folder / (".~put" + std::to_string(kMemberB));
    ASSERT_TRUE(fs::is_directory(puts));
    int seen = 0;
    for (const auto& e : fs::directory_iterator(puts)) {
        ++seen;
        struct stat st {};
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        EXPECT_FALSE(OwningGroupReads(e.path()) && st.st_gid != kGroupOfA)
            << "the put's group " << st.st_gid << " reads it: " << AclText(e.path());
        EXPECT_EQ(st.st_mode & S_IROTH, 0u);
        EXPECT_EQ(Bytes(e.path()), std::string(3000, 'B'));
    }
    EXPECT_EQ(seen, 1);
}

// The files every member's program must read, finish or replace (written
// with FileRights::FolderWriters) are readable and writable by exactly those
// who may write the folder, whatever the writer's mask: the other member
// opens them to read and write, and a user outside the group, who may only
// pass through the folder, may not even read them.  Made new and put in an
// old file's place alike (an old 0600 note of the writer's own is no
// pattern for its replacement).
TEST_F(SharedPaths, AFileEveryMemberSharesIsForExactlyThoseWhoMayWriteTheFolder)
{
    constexpr uid_t kOutsider = 47103;
    constexpr gid_t kOutsidersGroup = 47199;
    constexpr gid_t kGroupOfA = 47160;  // A's own group, first in its list
    struct Setup {
        const char* what;
        uid_t owner;
        mode_t mode;
        const char* list;          // the folder's access list, or none
        const char* defaultList;   // its default list, or none
        bool outsiderWrites;       // others may write the folder
    };
    const Setup setups[] = {
        {"A's group folder 3775", kMemberA, 03775, nullptr, nullptr, false},
        {"root's group folder 2770", 0, 02770, nullptr, nullptr, false},
        {"root's folder 1777 open to all", 0, 01777, nullptr, nullptr, true},
        {"root's access-list folder 3770", 0, 03770, "u::rwx,g::---,g:47100:rwx,m::rwx,o::r-x",
         "u::rwx,g::---,g:47100:rwx,m::rwx,o::---", false},
        {"root's access-list folder without setgid 1775", 0, 01775, "u::rwx,g::r-x,g:47100:rwx,m::rwx,o::r-x", nullptr,
         false},
    };
    const mode_t masks[] = {022, 077, 002};
    int n = 0;
    for (const Setup& setup : setups) {
        for (const mode_t mask : masks) {
            SCOPED_TRACE(std::string(setup.what) + ", umask 0" + std::to_string(mask / 8) + std::to_string(mask % 8));
            const fs::path folder = top_ / ("f" + std::to_string(++n));
            fs::create_directory(folder);
            Own(folder, setup.owner, kGroup, setup.mode);
            if (setup.list != nullptr) SetAcl(folder, setup.list);
            if (setup.defaultList != nullptr) SetAcl(folder, setup.defaultList, ACL_TYPE_DEFAULT);
            const mode_t saved = ::umask(mask);
            {
                // A is a real member: its own group first, the shared one too.
                const AsUser a(kMemberA, kGroupOfA, kGroup);
                ASSERT_TRUE(WriteFileAtomically((folder / "note").string(), "cut", WriteCount::Note,
                                                FileRights::FolderWriters))
                    << SystemErrorText(LastWriteError(), 2);
                ASSERT_TRUE(WriteFileAtomically((folder / "old").string(), "0600", WriteCount::Note));
                ::chmod((folder / "old").c_str(), 0600);
                ASSERT_TRUE(WriteFileAtomically((folder / "old").string(), "kept", WriteCount::Note,
                                                FileRights::FolderWriters));
                ASSERT_TRUE(OpenDirectFile(20, (folder / "backup.tmp").string(), 4, FileAccess::CreateNew));
                ASSERT_TRUE(WriteDirectRecord(20, 1, "copy", 4));
                ASSERT_TRUE(CloseAndReplace(20, (folder / "backup").string(), FileRights::FolderWriters));
            }
            ::umask(saved);
            for (const char* name : {"note", "old", "backup"}) {
                SCOPED_TRACE(name);
                {
                    const AsUser b(kMemberB, kGroup);
                    const int fd = ::open((folder / name).c_str(), O_RDWR);
                    EXPECT_GE(fd, 0) << "B: " << std::strerror(errno) << " " << AclText(folder / name);
                    if (fd >= 0) ::close(fd);
                }
                const AsUser c(kOutsider, kOutsidersGroup);
                const int fd = ::open((folder / name).c_str(), setup.outsiderWrites ? O_RDWR : O_RDONLY);
                EXPECT_EQ(fd >= 0, setup.outsiderWrites) << "outside the group: " << AclText(folder / name);
                if (fd >= 0) ::close(fd);
            }
        }
    }
}

// A symbolic link the superuser made in the working folder is followed, as
// one of the user's own: the superuser could read or write any file anyway.
TEST_F(SharedPaths, TheSuperusersLinkInTheFolderIsFollowed)
{
    Put(shared_ / "target", "the group's file\n");
    Own(shared_ / "target", kMemberA, kGroup, 0664);
    fs::create_symlink(shared_ / "target", shared_ / "rootlink");  // root's
    const AsUser b(kMemberB, kGroup);
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(At("rootlink"), bytes)) << SystemErrorText(LastOpenError(), 2);
    EXPECT_EQ(bytes, "the group's file\n");
}

// A put that stands keeps only its own file shut: a later file that takes
// the inode number the put's file had (freed when that file was replaced)
// is read under its own name.
TEST_F(SharedPaths, AStandingPutStaysBoundToItsFile)
{
    Put(shared_ / "Log.txt", "A's log\n");
    Own(shared_ / "Log.txt", kMemberA, kGroup, 0664);
    const ino_t inode = InodeOf(shared_ / "Log.txt");
    const fs::path folder = shared_ / (".~put" + std::to_string(kMemberA));
    fs::create_directory(folder);
    Put(folder / (std::to_string(inode) + ".Log.txt"), "A's unfinished log\n");
    Own(folder / (std::to_string(inode) + ".Log.txt"), kMemberA, kGroup, 0644);
    Own(folder, kMemberA, kGroup, 0755);
    // And as earlier releases stood puts, loose in the folder.
    const fs::path loose = shared_ / (".~put" + std::to_string(inode) + "-" + std::to_string(kMemberA) + ".Log.txt");
    Put(loose, "A's unfinished log\n");
    Own(loose, kMemberA, kGroup, 0644);
    {
        const AsUser b(kMemberB, kGroup);
        RemoveLeftoverTemporaries(shared_.string());
        ASSERT_EQ(StandingPuts().size(), 1u) << "proved, and B may not mark it done";
    }
    // Log.txt is replaced by rename; its old inode is freed, and the files
    // made next may take it.
    Put(shared_ / "Log.new", "A's next log\n");
    fs::rename(shared_ / "Log.new", shared_ / "Log.txt");
    fs::path reused;
    for (int k = 0; k < 200 && reused.empty(); ++k) {
        const fs::path made = shared_ / ("made" + std::to_string(k));
        Put(made, "a later file\n");
        if (InodeOf(made) == inode) reused = made;
    }
    if (reused.empty()) GTEST_SKIP() << "the file system gave the freed inode to none of 200 new files";
    Own(reused, kMemberA, kGroup, 0664);
    const AsUser b(kMemberB, kGroup);
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(reused.string(), bytes)) << SystemErrorText(LastOpenError(), 2);
    EXPECT_EQ(bytes, "a later file\n");
}

// A user's own folder after a snapshot made by linking (cp -al, rsync
// --link-dest): every file has two names.  In a folder only this user may
// write, only this user can have made them: the files are read and written,
// and a write never changes what the snapshot's names hold.  In a folder
// others may write, the rule stays.
TEST_F(SharedPaths, AUsersOwnSnapshotIsReadAndWrittenAndKeepsWhatItHolds)
{
    const fs::path work = home_ / "work";
    const fs::path snap = home_ / "snap";
    {
        const AsUser b(kMemberB, kGroup);
        ::umask(022);
        fs::create_directory(work);
        fs::create_directory(snap);
        Put(work / "db", "AAAABBBB");
        Put(work / "settings", "Lang=2\r\n");
        Put(work / "log", "old log\n");
        for (const char* name : {"db", "settings", "log"})
            ASSERT_EQ(::link((work / name).c_str(), (snap / name).c_str()), 0);
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile((work / "settings").string(), bytes)) << SystemErrorText(LastOpenError(), 2);
        EXPECT_EQ(bytes, "Lang=2\r\n");
        ASSERT_TRUE(OpenDirectFile(3, (work / "db").string(), 4, FileAccess::ReadWrite))
            << SystemErrorText(LastOpenError(), 2);
        ASSERT_TRUE(WriteDirectRecord(3, 2, "CCCC", 4));
        ASSERT_TRUE(CloseUnit(3));
        ASSERT_TRUE(WriteFileAtomically((work / "settings").string(), "Lang=1\r\n"));
        ASSERT_TRUE(OpenTextFile(3, (work / "log").string(), TextAccess::Append));
        ASSERT_TRUE(WriteTextLine(3, "new line"));
        ASSERT_TRUE(CloseUnit(3));
        ASSERT_TRUE(TruncateFile((snap / "log").string(), 3));
    }
    EXPECT_EQ(Bytes(work / "db"), "AAAACCCC");
    EXPECT_EQ(Bytes(snap / "db"), "AAAABBBB");
    EXPECT_EQ(Bytes(work / "settings"), "Lang=1\r\n");
    EXPECT_EQ(Bytes(snap / "settings"), "Lang=2\r\n");
    EXPECT_EQ(Bytes(work / "log"), "old log\nnew line\r\n");
    EXPECT_EQ(Bytes(snap / "log"), "old");
    EXPECT_EQ(ModeOf(work / "db"), 0644u);

    // The same in a folder the group may write: the rule stays.
    Own(work, kMemberB, kGroup, 02775);
    ASSERT_EQ(::link((work / "db").c_str(), (top_ / "db").c_str()), 0);
    const AsUser b(kMemberB, kGroup);
    std::string bytes;
    EXPECT_FALSE(ReadWholeFile((work / "db").string(), bytes));
    EXPECT_EQ(LastOpenError(), kHardLinked);
}

// A folder the program makes in a sticky folder is sticky too, and takes
// the group of a setgid one; elsewhere it is as the user's mask makes it.
TEST_F(SharedPaths, AFolderMadeInAStickyFolderIsSticky)
{
    const AsUser a(kMemberA, kGroup);
    ::umask(002);
    ASSERT_TRUE(MakeFolder(At("Hulls")));
    EXPECT_EQ(ModeOf(shared_ / "Hulls"), 03775u);
    ASSERT_TRUE(MakeFolder(At("Hulls/Inner")));
    EXPECT_EQ(ModeOf(shared_ / "Hulls" / "Inner"), 03775u);
    const fs::path plain = shared_ / "Hulls" / "Inner";
    ASSERT_EQ(::chmod(plain.c_str(), 02775), 0);
    ASSERT_TRUE(MakeFolder((plain / "Plain").string()));
    EXPECT_EQ(ModeOf(plain / "Plain"), 02775u);
    ::umask(022);
}


// The one put in the put folder of uid beside the files of folder (none
// where there is none).
std::vector<fs::path> PutsOf(const fs::path& folder, uid_t uid)
{
    std::vector<fs::path> puts;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder / (".~put" + std::to_string(uid)), ec))
        puts.push_back(e.path());
    return puts;
}

// The name a put has when its writer's program makes it now: the file's
// inode number, "-", the file's modification time (seconds, "." and
// nanoseconds), "." and the file's name.
std::string TimedPutName(const fs::path& file)
{
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    char time[64];
    std::snprintf(time, sizeof time, "-%lld.%09ld.", static_cast<long long>(st.st_mtim.tv_sec),
                  static_cast<long>(st.st_mtim.tv_nsec));
    return std::to_string(st.st_ino) + time + file.filename().string();
}

std::string Told(const std::vector<StandingPut>& standing)
{
    std::string all;
    for (const StandingPut& s : standing) all += " [" + s.put + ": " + SystemErrorText(s.why, 2) + "]";
    return all;
}

// Root's folder shared by access lists, as an administrator makes one
// (3770, the group named in the list and in its default list; a third user
// may read there but write nothing): A's write into B's file is cut short
// (a power cut inside the write in place, a kill at its sync, a power cut
// right after the new content became a put), under a private mask and a
// group's.  The put is readable and writable by B, who may write the file,
// and not readable by the third user, who may only read it; B's next start
// finishes it, and nothing stands.
TEST_F(SharedPaths, APutCutInAnAccessListFolderIsFinishedByTheOtherMember)
{
    constexpr uid_t kReader = 47103;
    constexpr gid_t kReadersGroup = 47199;
    const fs::path folder = top_ / "acl";
    fs::create_directory(folder);
    Own(folder, 0, 0, 03770);
    SetAcl(folder, "u::rwx,u:47103:r-x,g::rwx,g:47100:rwx,m::rwx,o::---");
    SetAcl(folder, "u::rwx,u:47103:r-x,g::rwx,g:47100:rwx,m::rwx,o::---", ACL_TYPE_DEFAULT);
    WriteFault inside;
    inside.failingWrite = 2;
    inside.powerCut = true;
    WriteFault atSync;
    atSync.killAtSync = 2;
    WriteFault atPut;
    atPut.powerCutAtPut = true;
    const std::pair<const char*, WriteFault> cuts[] = {{"a power cut inside the write in place", inside},
                                                       {"a kill at its sync", atSync},
                                                       {"a power cut right after the put is made", atPut}};
    const std::string fromA = std::string(3000, 'A') + "A's new content\n";
    int n = 0;
    for (const auto& [what, fault] : cuts) {
        for (const mode_t mask : {mode_t{077}, mode_t{002}}) {
            SCOPED_TRACE(std::string(what) + ", umask " + std::to_string(mask));
            const fs::path file = folder / ("test" + std::to_string(++n) + ".dat");
            const mode_t saved = ::umask(mask);
            {
                const AsUser b(kMemberB, kGroup);
                ASSERT_TRUE(WriteFileAtomically(file.string(), std::string(5000, 'b')))
                    << SystemErrorText(LastWriteError(), 2);
            }
            {
                const AsUser a(kMemberA, kGroup);
                InjectWriteFault(fault);
                EXPECT_FALSE(WriteFileAtomically(file.string(), fromA));
                ClearWriteFault();
            }
            ::umask(saved);
            const std::vector<fs::path> puts = PutsOf(folder, kMemberA);
            ASSERT_EQ(puts.size(), 1u);
            {
                const AsUser b(kMemberB, kGroup);
                const int fd = ::open(puts[0].c_str(), O_RDWR);
                EXPECT_GE(fd, 0) << "B: " << std::strerror(errno) << ", " << AclText(puts[0]);
                if (fd >= 0) ::close(fd);
            }
            {
                const AsUser reader(kReader, kReadersGroup);
                const int file_fd = ::open(file.c_str(), O_RDONLY);
                EXPECT_GE(file_fd, 0) << "the reader reads the file: " << std::strerror(errno);
                if (file_fd >= 0) ::close(file_fd);
                const int fd = ::open(puts[0].c_str(), O_RDONLY);
                EXPECT_LT(fd, 0) << "the reader reads the put: " << AclText(puts[0]);
                if (fd >= 0) ::close(fd);
            }
            {
                const AsUser b(kMemberB, kGroup);
                RemoveLeftoverTemporaries(folder.string());
                EXPECT_TRUE(StandingPuts().empty()) << Told(StandingPuts());
                std::string read;
                EXPECT_TRUE(ReadWholeFile(file.string(), read)) << SystemErrorText(LastOpenError(), 2);
                EXPECT_EQ(read, fromA);
            }
            ForgetStandingPuts();
            // B emptied A's put, which marks it done: A's next start removes it.
            EXPECT_EQ(fs::file_size(puts[0]), 0u);
            {
                const AsUser a(kMemberA, kGroup);
                RemoveLeftoverTemporaries(folder.string());
            }
            EXPECT_TRUE(PutsOf(folder, kMemberA).empty());
            ForgetStandingPuts();
            if (HasFailure()) return;
        }
    }
}

// B's write into A's file in A's shared folder, cut by a power failure
// right after its new content became a put, before any byte of it reached
// the file: a user who may only read the file cannot finish it, and is
// told that the file holds what it held before; A, who owns the file and
// the folder, finishes it at A's next start.
TEST_F(SharedPaths, APutCutBeforeItsFirstByteIsFinishedByTheOwnerOfTheFileAndTheFolder)
{
    constexpr uid_t kReader = 47103;
    constexpr gid_t kReadersGroup = 47199;
    const std::string fromB = "B's new content\n";
    Put(shared_ / "db", "A's database\n");
    Own(shared_ / "db", kMemberA, kGroup, 0664);
    {
        const AsUser b(kMemberB, kGroup);
        const mode_t saved = ::umask(077);
        WriteFault fault;
        fault.powerCutAtPut = true;
        InjectWriteFault(fault);
        EXPECT_FALSE(WriteFileAtomically(At("db"), fromB));
        ClearWriteFault();
        ::umask(saved);
    }
    EXPECT_EQ(Bytes(shared_ / "db"), "A's database\n");
    ASSERT_EQ(PutsOf(shared_, kMemberB).size(), 1u);
    {
        const AsUser reader(kReader, kReadersGroup);
        RemoveLeftoverTemporaries(shared_.string());
        const std::vector<StandingPut> standing = StandingPuts();
        ASSERT_EQ(standing.size(), 1u);
        EXPECT_EQ(standing[0].file, At("db"));
        EXPECT_EQ(standing[0].owner, std::to_string(kMemberB));
        EXPECT_EQ(standing[0].why, kPutNotBegun) << Told(standing);
        std::string read;
        EXPECT_FALSE(ReadWholeFile(At("db"), read));
        EXPECT_EQ(LastOpenError(), kUnfinishedPut);
    }
    ForgetStandingPuts();
    {
        const AsUser a(kMemberA, kGroup);
        RemoveLeftoverTemporaries(shared_.string());
        EXPECT_TRUE(StandingPuts().empty()) << Told(StandingPuts());
        std::string read;
        EXPECT_TRUE(ReadWholeFile(At("db"), read)) << SystemErrorText(LastOpenError(), 2);
        EXPECT_EQ(read, fromB);
    }
    EXPECT_EQ(Bytes(shared_ / "db"), fromB);
    EXPECT_EQ(ModeOf(shared_ / "db"), 0664u);
}

// B's write into A's file is cut short (at its sync, or by a power cut
// inside the write in place), and another program writes the file after
// that.  A's start passes B's put over and names it, and reads the later
// file; B's next start sets the put aside beside the file, under a name it
// names, and never writes it over the later write.
TEST_F(SharedPaths, APutWhoseFileWasWrittenSinceIsSetAsideNeverWrittenOver)
{
    WriteFault atSync;
    atSync.killAtSync = 2;
    WriteFault inside;
    inside.failingWrite = 2;
    inside.powerCut = true;
    const std::pair<const char*, WriteFault> cuts[] = {{"a kill at its sync", atSync},
                                                       {"a power cut inside the write in place", inside}};
    const std::string fromB(3000, 'B');
    int n = 0;
    for (const auto& [what, fault] : cuts) {
        SCOPED_TRACE(what);
        const std::string name = "test" + std::to_string(++n) + ".dat";
        Put(shared_ / name, std::string(5000, 'A'));
        Own(shared_ / name, kMemberA, kGroup, 0664);
        {
            const AsUser b(kMemberB, kGroup);
            InjectWriteFault(fault);
            EXPECT_FALSE(WriteFileAtomically(At(name), fromB));
            ClearWriteFault();
        }
        const std::vector<fs::path> puts = PutsOf(shared_, kMemberB);
        ASSERT_EQ(puts.size(), 1u);
        {
            std::ofstream out(shared_ / name, std::ios::binary | std::ios::app);
            out << "a later test\n";
        }
        const std::string later = Bytes(shared_ / name);
        {
            const AsUser a(kMemberA, kGroup);
            RemoveLeftoverTemporaries(shared_.string());
            const std::vector<StandingPut> standing = StandingPuts();
            ASSERT_EQ(standing.size(), 1u);
            EXPECT_EQ(standing[0].why, kPutWrittenSince) << Told(standing);
            EXPECT_EQ(standing[0].file, At(name));
            EXPECT_EQ(standing[0].put, puts[0].string());
            EXPECT_EQ(standing[0].owner, std::to_string(kMemberB));
            std::string read;
            EXPECT_TRUE(ReadWholeFile(At(name), read)) << SystemErrorText(LastOpenError(), 2);
            EXPECT_EQ(read, later);
        }
        ForgetStandingPuts();
        EXPECT_EQ(Bytes(puts[0]), fromB);
        {
            const AsUser b(kMemberB, kGroup);
            RemoveLeftoverTemporaries(shared_.string());
            const std::vector<StandingPut> standing = StandingPuts();
            ASSERT_EQ(standing.size(), 1u);
            EXPECT_EQ(standing[0].why, kPutSetAside) << Told(standing);
            EXPECT_EQ(standing[0].file, At(name));
            EXPECT_EQ(standing[0].put, At(name + ".unwritten"));
            std::string read;
            EXPECT_TRUE(ReadWholeFile(At(name), read)) << SystemErrorText(LastOpenError(), 2);
            EXPECT_EQ(read, later);
        }
        ForgetStandingPuts();
        EXPECT_EQ(Bytes(shared_ / name), later);
        EXPECT_EQ(Bytes(shared_ / (name + ".unwritten")), fromB);
        EXPECT_TRUE(PutsOf(shared_, kMemberB).empty());
    }
}

// Two members, each with a mount of one server folder with sshfs's own
// options (no idmap=user: every file shows the server's user, so no put
// folder proves whose it is).  B's write is cut short (at its sync, or by a
// power cut inside the write in place); A's start knows B's put by its
// folder's name, keeps the file closed and names the put.  A copy of A's
// that had the file open since before adds a record to it meanwhile; B's
// next start sets the put aside beside the file and names it, and A's
// later record is kept.
TEST_F(SharedPaths, AStalePutOnMountsShowingTheServersUserKeepsItsFileClosedAndIsSetAside)
{
    const std::string missing = testsupport::SshfsShare::Missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
    const fs::path server = top_ / "server";
    fs::create_directory(server);
    Own(server, 0, kGroup, 03775);
    std::string mountA = std::string(testsupport::kShareMountPrefix) + "XXXXXX";
    std::string mountB = mountA;
    ASSERT_NE(::mkdtemp(mountA.data()), nullptr);
    ASSERT_NE(::mkdtemp(mountB.data()), nullptr);
    testsupport::SshfsShare shareA;
    testsupport::SshfsShare shareB;
    ASSERT_EQ(shareA.Start(server.string(), mountA, "allow_other"), "");
    ASSERT_EQ(shareB.Start(server.string(), mountB, "allow_other"), "");
    WriteFault atSync;
    atSync.killAtSync = 2;
    WriteFault inside;
    inside.failingWrite = 2;
    inside.powerCut = true;
    const std::pair<const char*, WriteFault> cuts[] = {{"a kill at its sync", atSync},
                                                       {"a power cut inside the write in place", inside}};
    const std::string fromB(3000, 'B');
    const std::string name = "test.dat";
    int n = 0;
    for (const auto& [what, fault] : cuts) {
        SCOPED_TRACE(what);
        // A folder of its own for each cut: an sshfs client keeps what it
        // listed of a folder for 20 s.
        const std::string folder = "cut" + std::to_string(++n);
        const fs::path real = server / folder;
        fs::create_directory(real);
        Own(real, 0, kGroup, 03775);
        const std::string atA = mountA + "/" + folder;
        const std::string atB = mountB + "/" + folder;
        Put(real / name, std::string(5000, 'A'));
        Own(real / name, 0, kGroup, 0664);
        const NoHang guard;
        {
            // A's copy that keeps the file open, as a database stays open.
            const AsUser a(kMemberA, kGroup);
            ASSERT_TRUE(OpenDirectFile(3, atA + "/" + name, 100, FileAccess::ReadWrite))
                << SystemErrorText(LastOpenError(), 2);
        }
        {
            const AsUser b(kMemberB, kGroup);
            InjectWriteFault(fault);
            EXPECT_FALSE(WriteFileAtomically(atB + "/" + name, fromB));
            ClearWriteFault();
        }
        {
            const AsUser a(kMemberA, kGroup);
            RemoveLeftoverTemporaries(atA);
            const std::vector<StandingPut> standing = StandingPuts();
            ASSERT_EQ(standing.size(), 1u);
            EXPECT_EQ(standing[0].file, atA + "/" + name);
            EXPECT_EQ(standing[0].owner, std::to_string(kMemberB));
            EXPECT_EQ(standing[0].put.rfind(atA + "/.~put" + std::to_string(kMemberB) + "/", 0), 0u)
                << standing[0].put;
            EXPECT_EQ(standing[0].why, kPutOwnerUnproved) << Told(standing);
            std::string read;
            EXPECT_FALSE(ReadWholeFile(atA + "/" + name, read));
            EXPECT_EQ(LastOpenError(), kUnfinishedPut);
            EXPECT_FALSE(OpenDirectFile(4, atA + "/" + name, 100, FileAccess::ReadWrite));
            EXPECT_EQ(LastOpenError(), kUnfinishedPut);
        }
        ForgetStandingPuts();
        {
            const AsUser a(kMemberA, kGroup);
            const std::string record = "A's later test" + std::string(86, ' ');
            EXPECT_TRUE(WriteDirectRecord(3, DirectRecordCount(3) + 1, record.data(), record.size()))
                << SystemErrorText(LastWriteError(), 2);
            EXPECT_TRUE(CloseUnit(3));
        }
        const std::string later = Bytes(real / name);
        ASSERT_NE(later.find("A's later test"), std::string::npos);
        {
            const AsUser b(kMemberB, kGroup);
            RemoveLeftoverTemporaries(atB);
            const std::vector<StandingPut> standing = StandingPuts();
            ASSERT_EQ(standing.size(), 1u);
            EXPECT_EQ(standing[0].why, kPutSetAside) << Told(standing);
            EXPECT_EQ(standing[0].file, atB + "/" + name);
            EXPECT_EQ(standing[0].put, atB + "/" + name + ".unwritten");
            std::string read;
            EXPECT_TRUE(ReadWholeFile(atB + "/" + name, read)) << SystemErrorText(LastOpenError(), 2);
            EXPECT_EQ(read, later);
        }
        ForgetStandingPuts();
        EXPECT_EQ(Bytes(real / name), later);
        EXPECT_EQ(Bytes(real / (name + ".unwritten")), fromB);
        EXPECT_TRUE(PutsOf(real, kMemberB).empty());
        if (HasFailure()) break;
    }
    shareA.Stop();
    shareB.Stop();
    ::rmdir(mountA.c_str());
    ::rmdir(mountB.c_str());
}

// Member A makes a folder under B's put folder's name (".~put" and B's
// number), with puts of A's bytes for B's own file under both names a put
// may have: the folder is A's, so it proves nothing of B's.  B's start
// never writes those bytes into B's file, and B's next write in place puts
// its new content in a put folder of its own.
TEST_F(SharedPaths, APutFolderUnderThisUsersNameThatAnotherMemberMadeIsNeverUsed)
{
    Put(shared_ / "notes", "B's notes\n");
    Own(shared_ / "notes", kMemberB, kGroup, 0644);
    Put(shared_ / "report", "A's report\n");
    Own(shared_ / "report", kMemberA, kGroup, 0664);
    const fs::path folder = shared_ / (".~put" + std::to_string(kMemberB));
    const std::string names[] = {std::to_string(InodeOf(shared_ / "notes")) + ".notes",
                                 TimedPutName(shared_ / "notes")};
    {
        const AsUser a(kMemberA, kGroup);
        ASSERT_TRUE(fs::create_directory(folder));
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        for (const std::string& name : names) Put(folder / name, "A's bytes\n");
    }
    {
        const AsUser b(kMemberB, kGroup);
        RemoveLeftoverTemporaries(shared_.string());
        EXPECT_TRUE(StandingPuts().empty()) << Told(StandingPuts());
        std::string read;
        EXPECT_TRUE(ReadWholeFile(At("notes"), read)) << SystemErrorText(LastOpenError(), 2);
        EXPECT_EQ(read, "B's notes\n");
        EXPECT_TRUE(WriteFileAtomically(At("report"), "B's report\n")) << SystemErrorText(LastWriteError(), 2);
    }
    EXPECT_EQ(Bytes(shared_ / "notes"), "B's notes\n");
    EXPECT_EQ(Bytes(shared_ / "report"), "B's report\n");
    for (const std::string& name : names) {
        EXPECT_EQ(Bytes(folder / name), "A's bytes\n") << name;
        struct stat st {};
        EXPECT_EQ(::stat((folder / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kMemberA);
    }
}

// Another member's put proves itself where exactly those who may write its
// file may change it, as A's program gives a put its rights: B, who owns
// the file, by name, and the group; a third user whom the file lets only
// read, by name without anything.  B's start finishes it.  Where anybody
// else may change it (that third user, others, a group the file lets only
// read) it proves nothing, and the file is read as it is.
TEST_F(SharedPaths, AnotherMembersPutProvesItselfWhereItsWritersAreTheFilesWriters)
{
    struct Case {
        const char* what;
        const char* fileList;
        const char* putList;
        bool proved;
    };
    const char* const file = "u::rw-,u:47101:rw-,u:47103:r--,g::rw-,g:47150:r--,m::rw-,o::r--";
    const Case cases[] = {
        {"as A's program gives it", file, "u::rw-,u:47102:rw-,u:47103:---,g::rw-,g:47150:---,m::rw-,o::---", true},
        {"a third user the file lets write may change it too",
         "u::rw-,u:47101:rw-,u:47103:rw-,g::rw-,g:47150:r--,m::rw-,o::r--",
         "u::rw-,u:47102:rw-,u:47103:rw-,g::rw-,g:47150:---,m::rw-,o::---", true},
        {"a third user may change it", file, "u::rw-,u:47102:rw-,u:47103:rw-,g::rw-,g:47150:---,m::rw-,o::---",
         false},
        {"others may change it", file, "u::rw-,u:47102:rw-,u:47103:---,g::rw-,g:47150:---,m::rw-,o::rw-", false},
        {"a group the file lets only read may change it", file,
         "u::rw-,u:47102:rw-,u:47103:---,g::rw-,g:47150:rw-,m::rw-,o::---", false},
        {"the third user is not named, and the group may change it", file,
         "u::rw-,u:47102:rw-,g::rw-,g:47150:---,m::rw-,o::---", false},
    };
    const fs::path folder = shared_ / (".~put" + std::to_string(kMemberA));
    fs::create_directories(folder);
    Own(folder, kMemberA, kGroup, 0755);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "db" + std::to_string(++n);
        Put(shared_ / name, "B's database\n");
        Own(shared_ / name, kMemberB, kGroup, 0660);
        SetAcl(shared_ / name, c.fileList);
        const fs::path put = folder / (std::to_string(InodeOf(shared_ / name)) + "." + name);
        Put(put, "A's new bytes\n");
        Own(put, kMemberA, kGroup, 0600);
        SetAcl(put, c.putList);
        {
            const AsUser b(kMemberB, kGroup);
            RemoveLeftoverTemporaries(shared_.string());
            EXPECT_TRUE(StandingPuts().empty()) << Told(StandingPuts());
            std::string read;
            EXPECT_TRUE(ReadWholeFile(At(name), read)) << SystemErrorText(LastOpenError(), 2);
        }
        EXPECT_EQ(Bytes(shared_ / name), c.proved ? "A's new bytes\n" : "B's database\n");
        EXPECT_EQ(fs::file_size(put), c.proved ? 0u : 14u) << "a put finished is marked done";
        ForgetStandingPuts();
    }
}

}  // namespace
