// Names another user left in a folder the group shares: a symbolic link
// under a name the program writes by, pointing at a file of this user's; a
// link to a file that does not exist yet; a FIFO; a folder.  A file the
// program makes new never opens such a name, a file it writes in place is
// never written through another user's link nor waited on, and a file it
// replaces in a sticky folder is written in place only where this user may
// write it, in a way that a cut leaves nothing lost.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/group_members.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;
using testsupport::AsUser;
using testsupport::Bytes;
using testsupport::ModeOf;
using testsupport::Put;
using testsupport::kGroup;
using testsupport::kMemberA;
using testsupport::kAllLeft;
using testsupport::kMemberB;
using testsupport::Left;
using testsupport::Named;
using testsupport::NoHang;
using testsupport::Own;

uid_t OwnerOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_uid;
}

class StrangersNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/boat_strangers_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        top_ = tmpl;
        ASSERT_EQ(::chmod(top_.c_str(), 0755), 0);
        shared_ = top_ / "shared";
        home_ = top_ / "home";
        fs::create_directory(shared_);
        fs::create_directory(home_);
        // Others may write in the shared folder: a name another user left
        // there could be anything.
        ASSERT_EQ(::chmod(shared_.c_str(), 0777), 0);
        // This user's own folder, with a private file.
        private_ = home_ / "private";
        Put(private_, "this user's private file\n");
        ::chmod(private_.c_str(), 0600);
        missing_ = home_ / "missing";
        // A file of this user's that the other user may write.
        writable_ = top_ / "writable";
        Put(writable_, "this user's file the group may write\n");
        ::chmod(writable_.c_str(), 0660);
        // The names are left by another user, which only root can play.
        if (!AsUser::Available()) GTEST_SKIP() << "another user's names need root";
    }
    void TearDown() override
    {
        CloseAllUnits();
        ClearWriteFault();
        std::error_code ec;
        fs::remove_all(top_, ec);
    }
    // Another user (member A) leaves `left` under name in the shared folder.
    void Leave(const std::string& name, Left left)
    {
        testsupport::Leave(shared_ / name, left, private_, missing_, writable_);
    }
    // This user's files outside the shared folder are as they were: the
    // private file's bytes and mode, and nothing where the dangling link
    // points.
    void ExpectHomeUntouched()
    {
        EXPECT_EQ(Bytes(private_), "this user's private file\n");
        EXPECT_EQ(ModeOf(private_), 0600u);
        EXPECT_FALSE(fs::exists(fs::symlink_status(missing_)));
        EXPECT_EQ(Bytes(writable_), "this user's file the group may write\n");
    }
    std::string At(const std::string& name) const { return (shared_ / name).string(); }

    fs::path top_, shared_, home_, private_, missing_, writable_;
};

// A file made new never opens a name that exists: it is made beside it, under
// a name of its own, and what stood there stays as it was.
TEST_F(StrangersNames, AFileMadeNewNeverOpensANameThatExists)
{
    const NoHang guard;
    struct Way {
        const char* what;
        // Makes the file for name and writes "new"; the name it made.
        std::function<std::string(const std::string& name)> make;
    };
    const Way ways[] = {
        {"a direct-access unit", [](const std::string& name) {
             EXPECT_TRUE(OpenDirectFile(3, name, 3, FileAccess::CreateNew)) << SystemErrorText(LastOpenError(), 2);
             const std::string made = UnitPath(3);
             EXPECT_TRUE(WriteDirectRecord(3, 1, "new", 3));
             EXPECT_TRUE(CloseUnit(3));
             return made;
         }},
        {"a text unit", [](const std::string& name) {
             EXPECT_TRUE(OpenTextFile(3, name, TextAccess::CreateNew)) << SystemErrorText(LastOpenError(), 2);
             const std::string made = UnitPath(3);
             EXPECT_TRUE(WriteTextPiece(3, "new"));
             EXPECT_TRUE(CloseUnit(3));
             return made;
         }},
    };
    int n = 0;
    for (const Way& way : ways) {
        for (const Left left : kAllLeft) {
            SCOPED_TRACE(std::string(way.what) + ", " + Named(left));
            const std::string name = "taken" + std::to_string(++n);
            Leave(name, left);
            const std::string made = way.make(At(name));
            EXPECT_NE(made, At(name));
            EXPECT_EQ(fs::path(made).parent_path(), shared_);
            EXPECT_EQ(fs::path(made).filename().string().rfind(".~tmp", 0), 0u) << made;
            EXPECT_EQ(Bytes(made), "new");
            EXPECT_EQ(OwnerOf(At(name)), left == Left::HardLinkToWritable ? ::geteuid() : kMemberA)
                << "what stood there is still there";
            ExpectHomeUntouched();
            // Such a name is a leftover the next start removes; what another
            // user left is no concern of it.
            fs::remove(made);
        }
    }
    // Where the name is free, the file takes it.
    ASSERT_TRUE(OpenDirectFile(3, At("free"), 3, FileAccess::CreateNew));
    EXPECT_EQ(UnitPath(3), At("free"));
    EXPECT_TRUE(CloseUnit(3));
}

// A file written in place is never written through another user's link, and
// nothing that is not a file is opened or waited on; each refusal has its
// reason.  A link this user owns is followed.
TEST_F(StrangersNames, AFileWrittenInPlaceIsNeverWrittenThroughAStrangersNameNorWaitedOn)
{
    const NoHang guard;
    struct Way {
        const char* what;
        std::function<bool(const std::string& path)> open;  // opens and, when open, writes
        std::function<int()> reason;
    };
    const auto openReason = [] { return LastOpenError(); };
    const Way ways[] = {
        {"a database opened in place", [](const std::string& path) {
             if (!OpenDirectFile(3, path, 3, FileAccess::ReadWrite)) return false;
             EXPECT_TRUE(WriteDirectRecord(3, 1, "new", 3));
             return CloseUnit(3);
         }, openReason},
        {"a log emptied in place", [](const std::string& path) {
             if (!OpenTextFile(3, path, TextAccess::Write)) return false;
             WriteTextPiece(3, "new");
             return CloseUnit(3);
         }, openReason},
        {"a list appended to", [](const std::string& path) {
             if (!OpenTextFile(3, path, TextAccess::Append)) return false;
             WriteTextPiece(3, "new");
             return CloseUnit(3);
         }, openReason},
        {"a file cut back", [](const std::string& path) { return TruncateFile(path, 0); },
         [] { return LastWriteError(); }},
    };
    int n = 0;
    for (const Way& way : ways) {
        for (const Left left : kAllLeft) {
            SCOPED_TRACE(std::string(way.what) + ", " + Named(left));
            const std::string name = "in" + std::to_string(++n);
            Leave(name, left);
            EXPECT_FALSE(way.open(At(name)));
            const int expected = left == Left::Fifo                 ? kNotARegularFile
                                 : left == Left::Folder             ? EISDIR
                                 : left == Left::HardLinkToWritable ? kHardLinked
                                                                    : kOtherUsersLink;
            EXPECT_EQ(way.reason(), expected) << SystemErrorText(way.reason(), 2);
            ExpectHomeUntouched();
        }
    }
    // Reading never waits on a FIFO either.
    Leave("read.fifo", Left::Fifo);
    EXPECT_FALSE(OpenDirectFile(3, At("read.fifo"), 3, FileAccess::Read));
    EXPECT_EQ(LastOpenError(), kNotARegularFile);
    EXPECT_FALSE(OpenTextFile(3, At("read.fifo"), TextAccess::Read));
    EXPECT_EQ(LastOpenError(), kNotARegularFile);
    std::string bytes;
    EXPECT_FALSE(ReadWholeFile(At("read.fifo"), bytes));
    EXPECT_EQ(LastOpenError(), kNotARegularFile);

    // This user's own link to a shared database is followed.
    Put(home_ / "database", "old");
    fs::create_symlink(home_ / "database", shared_ / "own link");
    ASSERT_TRUE(OpenDirectFile(3, At("own link"), 3, FileAccess::ReadWrite));
    ASSERT_TRUE(WriteDirectRecord(3, 1, "new", 3));
    EXPECT_TRUE(CloseUnit(3));
    EXPECT_EQ(Bytes(home_ / "database"), "new");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared_ / "own link")));
}

// A database whose file another user replaced by a link is never taken over
// through it when its unit looks at its path afresh.
TEST_F(StrangersNames, ARefreshedUnitDoesNotTakeAStrangersLinkInItsFilesPlace)
{
    Put(shared_ / "db", "AAA");
    ASSERT_TRUE(OpenDirectFile(3, At("db"), 3, FileAccess::ReadWrite));
    fs::remove(shared_ / "db");
    Leave("db", Left::LinkToPrivate);
    EXPECT_EQ(RefreshUnit(3, true), FileChange::Replaced);
    std::string record(3, ' ');
    ASSERT_TRUE(ReadDirectRecord(3, 1, record.data(), record.size()));
    EXPECT_EQ(record, "AAA");
    EXPECT_TRUE(CloseUnit(3));
    ExpectHomeUntouched();
}

// The names of the program's own reasons, in both languages (no other
// user needed: it runs for any user).
TEST(FileReasons, TheProgramsOwnReasonsHaveWordsInBothLanguages)
{
    for (const int reason : {kNotARegularFile, kOtherUsersLink, kStickyFolder, kHardLinked, kUnfinishedPut,
                             kPutNameTaken, kLinkToOtherDisk, kPutOwnerMayNotWrite}) {
        for (const int language : {1, 2}) {
            const std::string words = SystemErrorText(reason, language);
            EXPECT_EQ(words.find("error"), std::string::npos) << words;
            EXPECT_EQ(words.find("ошибка"), std::string::npos) << words;
        }
    }
    EXPECT_NE(SystemErrorText(kOtherUsersLink, 2).find("symbolic link of another user"), std::string::npos);
    EXPECT_NE(SystemErrorText(kStickyFolder, 2).find("sticky bit"), std::string::npos);
}

// A file is read as it is written: never through another user's link, never
// when it has another name elsewhere (a hard link another member made of a
// file of this user's), and the refusal names the file and its owner.
TEST_F(StrangersNames, AFileIsNeverReadThroughAStrangersLinkNorAHardLink)
{
    const NoHang guard;
    struct Way {
        const char* what;
        std::function<bool(const std::string& path, std::string& read)> read;
    };
    const Way ways[] = {
        {"a database opened to read", [](const std::string& path, std::string& read) {
             if (!OpenDirectFile(3, path, 4, FileAccess::Read)) return false;
             read.assign(4, ' ');
             ReadDirectRecord(3, 1, read.data(), read.size());
             return CloseUnit(3);
         }},
        {"a database opened in place", [](const std::string& path, std::string& read) {
             if (!OpenDirectFile(3, path, 4, FileAccess::ReadWrite)) return false;
             read.assign(4, ' ');
             ReadDirectRecord(3, 1, read.data(), read.size());
             return CloseUnit(3);
         }},
        {"a text file read", [](const std::string& path, std::string& read) {
             if (!OpenTextFile(3, path, TextAccess::Read)) return false;
             ReadTextLine(3, read);
             return CloseUnit(3);
         }},
        {"a whole file read", [](const std::string& path, std::string& read) { return ReadWholeFile(path, read); }},
    };
    int n = 0;
    for (const Way& way : ways) {
        for (const bool hard : {false, true}) {
            SCOPED_TRACE(std::string(way.what) + (hard ? ", a hard link" : ", another user's link"));
            const std::string name = "read" + std::to_string(++n);
            if (hard) {
                ASSERT_EQ(::link(private_.c_str(), At(name).c_str()), 0);
            } else {
                Leave(name, Left::LinkToPrivate);
            }
            std::string read;
            EXPECT_FALSE(way.read(At(name), read));
            EXPECT_EQ(read.find("private"), std::string::npos) << read;
            EXPECT_EQ(LastOpenError(), hard ? kHardLinked : kOtherUsersLink);
            const std::string told = RefusalText(LastOpenError(), 2);
            EXPECT_NE(told.find(At(name)), std::string::npos) << told;
            const std::string owner = hard ? FileOwnerName(private_.string()) : std::to_string(kMemberA);
            EXPECT_NE(told.find(", owner " + owner), std::string::npos) << told;
            if (hard) fs::remove(shared_ / name);
            ExpectHomeUntouched();
        }
    }
    // This user's own link is read through.
    fs::create_symlink(private_, shared_ / "own link");
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(At("own link"), bytes)) << SystemErrorText(LastOpenError(), 2);
    EXPECT_EQ(bytes, "this user's private file\n");
}

// A whole file written over this user's own link goes where the link leads:
// the link stays, and the file it leads to holds the new bytes.
TEST_F(StrangersNames, AWholeFileWrittenOverAnOwnLinkGoesWhereTheLinkLeads)
{
    Put(home_ / "settings", "old settings\n");
    fs::create_symlink(home_ / "settings", shared_ / "settings");
    ASSERT_TRUE(WriteFileAtomically(At("settings"), "new settings\n")) << SystemErrorText(LastWriteError(), 2);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared_ / "settings")));
    EXPECT_EQ(Bytes(home_ / "settings"), "new settings\n");
    // A chain of own links, through a relative one.
    fs::create_symlink("settings", shared_ / "again");
    ASSERT_TRUE(WriteFileAtomically(At("again"), "newer\n")) << SystemErrorText(LastWriteError(), 2);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared_ / "again")));
    EXPECT_EQ(Bytes(home_ / "settings"), "newer\n");
    // An own link that leads on through another user's is refused whole.
    Leave("theirs", Left::LinkToPrivate);
    fs::create_symlink("theirs", shared_ / "through");
    EXPECT_FALSE(WriteFileAtomically(At("through"), "mine\n"));
    EXPECT_EQ(LastWriteError(), kOtherUsersLink);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared_ / "through")));
    ExpectHomeUntouched();
}

// A group's shared folder as administrators make them: setgid and sticky
// (3775), its files made by member A and writable by the group.  Member B
// may not replace A's files there, only write into them.
class StickyFolder : public StrangersNames {
protected:
    void SetUp() override
    {
        StrangersNames::SetUp();
        if (!AsUser::Available()) GTEST_SKIP() << "another user's identity needs root";
        Own(shared_, kMemberA, kGroup, 03775);
        Own(home_, kMemberB, kGroup, 0700);
        Own(private_, kMemberB, kGroup, 0600);
    }
    // A file of member A's in the shared folder.
    void FileOfA(const std::string& name, const std::string& bytes, mode_t mode)
    {
        Put(shared_ / name, bytes);
        Own(shared_ / name, kMemberA, kGroup, mode);
    }
    // Member B's whole-file write of name, cut by a power failure inside
    // its write in place (the first counted write is the temporary's, the
    // second the one in place).
    void WriteOfBCutShort(const std::string& name, const std::string& bytes)
    {
        const AsUser b(kMemberB, kGroup);
        WriteFault fault;
        fault.failingWrite = 2;
        fault.powerCut = true;
        InjectWriteFault(fault);
        EXPECT_FALSE(WriteFileAtomically(At(name), bytes));
        ClearWriteFault();
    }
    // The puts that stand in the members' put folders (".~put<user>/<put>").
    std::vector<std::string> Puts() const
    {
        std::vector<std::string> names;
        for (const auto& folder : fs::directory_iterator(shared_)) {
            const std::string name = folder.path().filename().string();
            if (name.rfind(".~put", 0) != 0) continue;
            if (!fs::is_directory(fs::symlink_status(folder.path()))) {
                names.push_back(name);
                continue;
            }
            for (const auto& e : fs::directory_iterator(folder.path()))
                names.push_back(name + "/" + e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Member uid's put folder, as that member's program makes it: the
    // member's, and only the member may write in it.
    fs::path PutFolderOf(uid_t uid, gid_t gid = kGroup)
    {
        const fs::path folder = shared_ / (".~put" + std::to_string(uid));
        fs::create_directories(folder);
        Own(folder, uid, gid, 0755);
        return folder;
    }
};

// A file of the shared folder, as member uid's program names the put of its
// new bytes: in uid's put folder, the file's inode number, "." and its name.
fs::path PutFor(const fs::path& file, uid_t uid)
{
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return file.parent_path() / (".~put" + std::to_string(uid)) /
           (std::to_string(st.st_ino) + "." + file.filename().string());
}

TEST_F(StickyFolder, AFileOfAnotherMemberIsWrittenInPlaceWhereTheGroupMayWriteIt)
{
    FileOfA("settings", "A's settings, longer than the new ones\n", 0664);
    FileOfA("locked", "A's own\n", 0644);
    fs::create_symlink(private_, shared_ / "link");
    Own(shared_ / "link", kMemberA, kGroup, 0);
    {
        const AsUser b(kMemberB, kGroup);
        // Replaced whole, as the settings are at the exit.
        EXPECT_TRUE(WriteFileAtomically(At("settings"), "B's settings\n")) << SystemErrorText(LastWriteError(), 2);
        // A file the group may not write: refused, naming the sticky bit.
        EXPECT_FALSE(WriteFileAtomically(At("locked"), "B's\n"));
        EXPECT_EQ(LastWriteError(), kStickyFolder);
        // Another member's link is not written through.
        EXPECT_FALSE(WriteFileAtomically(At("link"), "B's\n"));
        EXPECT_EQ(LastWriteError(), kOtherUsersLink);
    }
    EXPECT_EQ(Bytes(shared_ / "settings"), "B's settings\n");
    EXPECT_EQ(OwnerOf(shared_ / "settings"), kMemberA);
    EXPECT_EQ(ModeOf(shared_ / "settings"), 0664u);
    EXPECT_EQ(Bytes(shared_ / "locked"), "A's own\n");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared_ / "link")));
    ExpectHomeUntouched();
    EXPECT_TRUE(Puts().empty());
    // No temporary is left behind either, nor an empty put folder.
    for (const auto& e : fs::directory_iterator(shared_)) {
        EXPECT_NE(e.path().filename().string().rfind(".~tmp", 0), 0u) << e.path();
        EXPECT_NE(e.path().filename().string().rfind(".~put", 0), 0u) << e.path();
    }
}

// A write in place cut short by a power failure leaves the new bytes whole
// in the writer's put folder, under a name that says for which file; the
// next start writes them there.  Only the writer may write in that folder.
TEST_F(StickyFolder, AWriteInPlaceCutShortIsFinishedByTheNextStart)
{
    const std::string newer(3000, 'B');
    FileOfA("report", std::string(5000, 'A'), 0664);
    WriteOfBCutShort("report", newer);
    EXPECT_NE(Bytes(shared_ / "report"), newer) << "cut half-way";
    ASSERT_EQ(Puts().size(), 1u);
    const fs::path folder = shared_ / (".~put" + std::to_string(kMemberB));
    EXPECT_EQ(OwnerOf(folder), kMemberB);
    EXPECT_EQ(ModeOf(folder) & 022, 0u) << "only its owner may write in a put folder";
    {
        const AsUser b(kMemberB, kGroup);
        RemoveLeftoverTemporaries(shared_.string());
    }
    EXPECT_EQ(Bytes(shared_ / "report"), newer);
    EXPECT_EQ(OwnerOf(shared_ / "report"), kMemberA);
    EXPECT_TRUE(Puts().empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder))) << "an empty put folder goes";
}

// A put whose file another program has replaced since (another inode) is
// dropped by its owner: the newer file stays.  Another member's put that
// this user cannot mark done is not touched.
TEST_F(StickyFolder, APutWhoseFileWasReplacedSinceIsDroppedAndAnotherMembersIsLeft)
{
    FileOfA("notes", "replaced since\n", 0664);
    const fs::path ownFolder = PutFolderOf(kMemberB);
    Put(ownFolder / "1.notes", "stale\n");
    Own(ownFolder / "1.notes", kMemberB, kGroup, 0644);
    FileOfA("other", "A's\n", 0664);
    const fs::path othersPut = PutFor(shared_ / "other", kMemberA);
    PutFolderOf(kMemberA);
    Put(othersPut, "A's unfinished put\n");
    Own(othersPut, kMemberA, kGroup, 0644);
    {
        const AsUser b(kMemberB, kGroup);
        RemoveLeftoverTemporaries(shared_.string());
    }
    EXPECT_EQ(Bytes(shared_ / "notes"), "replaced since\n");
    EXPECT_EQ(Bytes(shared_ / "other"), "A's\n");
    EXPECT_EQ(Puts(), std::vector<std::string>{othersPut.parent_path().filename().string() + "/" +
                                               othersPut.filename().string()});
}

// The cause that keeps this user from writing in a folder, for the box that
// ends a start.
TEST_F(StickyFolder, TheFoldersRefusalIsToldByItsCause)
{
    FileOfA("backup", "A's\n", 0664);
    const fs::path closed = top_ / "closed";
    fs::create_directory(closed);
    Own(closed, kMemberA, kGroup, 0755);
    const AsUser b(kMemberB, kGroup);
    EXPECT_EQ(WhyFolderRefuses(At("backup")), kStickyFolder);
    EXPECT_EQ(WhyFolderRefuses(At("anything new")), 0);
    EXPECT_EQ(WhyFolderRefuses((closed / "file").string()), EACCES);
    EXPECT_EQ(FileOwnerName(At("backup")), std::to_string(kMemberA));
}

// A third user, in no group of the folder's.
constexpr uid_t kStranger = 47103;
constexpr gid_t kStrangersGroup = 47199;

// Another member's put is finished only where it proves itself: it stands
// in its owner's put folder, which only its owner may write; its owner could
// have written the file; nobody else who may change it gains a write; and
// it is a regular file with one name, naming the file as it is now.  One
// that proves nothing is passed over: the file is read as it is.  One that
// proves itself but that this user cannot mark done stands: the file is not
// read while it does, and the refusal names the put and its owner.
TEST_F(StickyFolder, AnotherMembersPutIsFinishedOnlyWhereItProvesItself)
{
    const NoHang guard;
    // B's file elsewhere that A may write (as the system lets A link it).
    const fs::path& writable = writable_;
    Own(writable, kMemberB, kGroup, 0660);
    enum Outcome { kFinished, kStands, kPassedOver };
    struct Case {
        const char* what;
        std::function<void(const fs::path& put)> plant;
        Outcome outcome;
    };
    const auto putOf = [](uid_t uid, gid_t gid, mode_t mode) {
        return [=](const fs::path& put) {
            Put(put, "the crafted put\n");
            Own(put, uid, gid, mode);
        };
    };
    const Case cases[] = {
        {"a put of a member who may write the file, the group may mark it done", putOf(kMemberA, kGroup, 0664),
         kFinished},
        {"a put of a member who may write the file, only its owner may change it", putOf(kMemberA, kGroup, 0644),
         kStands},
        {"a hard link to B's file that A may write",
         [&](const fs::path& put) {
             ASSERT_EQ(::link(writable.c_str(), put.c_str()), 0);
             // Emptied as a put marked done, it would lose B's file.
         },
         kPassedOver},
        {"a link swapped in between the look and the open",
         [&](const fs::path& put) {
             putOf(kMemberA, kGroup, 0664)(put);
             BeforeNextPutOpen([this](const std::string& path) {
                 // Member A's doing in A's own folder, played by root.
                 ASSERT_EQ(::seteuid(0), 0);
                 fs::remove(path);
                 fs::create_symlink(private_, path);
                 Own(path, kMemberA, kGroup, 0);
                 ASSERT_EQ(::seteuid(kMemberB), 0);
             });
         },
         kPassedOver},
        {"a put of a user who may not write the file", putOf(kStranger, kStrangersGroup, 0644), kPassedOver},
        {"a put another member may change, in a folder others may write",
         [&](const fs::path& put) {
             putOf(kMemberA, kGroup, 0664)(put);
             Own(put.parent_path(), kMemberA, kGroup, 0775);
         },
         kPassedOver},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "file" + std::to_string(++n);
        FileOfA(name, "A's file as it was\n", 0664);
        const fs::path put = PutFor(shared_ / name, kMemberA);
        const uid_t owner = std::string(c.what).find("user who may not") != std::string::npos ? kStranger : kMemberA;
        fs::create_directories(put.parent_path());
        Own(put.parent_path(), owner, owner == kStranger ? kStrangersGroup : kGroup, 0755);
        const fs::path at = put.parent_path().parent_path() / (".~put" + std::to_string(owner)) / put.filename();
        if (at != put) fs::rename(put.parent_path(), at.parent_path());
        c.plant(at);
        std::vector<StandingPut> standing;
        std::string read;
        bool readable = false;
        {
            const AsUser b(kMemberB, kGroup);
            RemoveLeftoverTemporaries(shared_.string());
            standing = StandingPuts();
            readable = ReadWholeFile(At(name), read);
        }
        if (c.outcome == kFinished) {
            EXPECT_EQ(Bytes(shared_ / name), "the crafted put\n");
            EXPECT_TRUE(standing.empty());
            EXPECT_TRUE(readable);
            // B may not remove A's put from A's folder: it is emptied,
            // which marks it finished.
            EXPECT_EQ(fs::file_size(at), 0u);
        } else if (c.outcome == kStands) {
            EXPECT_EQ(Bytes(shared_ / name), "A's file as it was\n");
            ASSERT_EQ(standing.size(), 1u);
            EXPECT_EQ(standing[0].file, At(name));
            EXPECT_EQ(standing[0].put, at.string());
            EXPECT_EQ(standing[0].owner, std::to_string(kMemberA));
            // The file may be half-written: it is not read while the put
            // stands, and the refusal names the put.
            EXPECT_FALSE(readable);
            const AsUser b(kMemberB, kGroup);
            EXPECT_FALSE(ReadWholeFile(At(name), read));
            EXPECT_EQ(LastOpenError(), kUnfinishedPut);
            const std::string told = RefusalText(LastOpenError(), 2);
            EXPECT_NE(told.find(at.string()), std::string::npos) << told;
        } else {
            EXPECT_EQ(Bytes(shared_ / name), "A's file as it was\n");
            EXPECT_TRUE(standing.empty()) << standing[0].put;
            EXPECT_TRUE(readable) << SystemErrorText(LastOpenError(), 2);
            EXPECT_EQ(read, "A's file as it was\n");
        }
        ExpectHomeUntouched();
        ForgetStandingPuts();
        std::error_code ec;
        fs::remove_all(at.parent_path(), ec);
    }
}

// B's write into A's file cut short; A starts next, finishes B's put before
// anything reads the file, and writes the file; B's next start changes
// nothing.  A may not remove B's put from B's put folder: A empties it (B's
// program let the group do so, as the group may write the file), and B's
// start removes the empty put.
TEST_F(StickyFolder, APutCutShortIsFinishedByTheNextMemberAndNeverOverNewerWork)
{
    Own(shared_, 0, kGroup, 03775);
    const std::string fromB(3000, 'B');
    FileOfA("test.dat", std::string(5000, 'A'), 0664);
    WriteOfBCutShort("test.dat", fromB);
    ASSERT_EQ(Puts().size(), 1u);
    {
        const AsUser a(kMemberA, kGroup);
        RemoveLeftoverTemporaries(shared_.string());
        EXPECT_TRUE(StandingPuts().empty());
        std::string read;
        ASSERT_TRUE(ReadWholeFile(At("test.dat"), read)) << SystemErrorText(LastOpenError(), 2);
        EXPECT_EQ(read, fromB);
        EXPECT_TRUE(WriteFileAtomically(At("test.dat"), fromB + "A's test\n")) << SystemErrorText(LastWriteError(), 2);
    }
    ASSERT_EQ(Puts().size(), 1u);
    EXPECT_EQ(fs::file_size(shared_ / Puts()[0]), 0u) << "an emptied put is a finished one";
    {
        const AsUser b(kMemberB, kGroup);
        RemoveLeftoverTemporaries(shared_.string());
        EXPECT_TRUE(StandingPuts().empty());
    }
    EXPECT_EQ(Bytes(shared_ / "test.dat"), fromB + "A's test\n");
    EXPECT_TRUE(Puts().empty());
}

// Another user's file or folder under the name of this user's put folder
// takes nothing from this user: the put goes to a folder under another name.
// Only where every name is taken is the write refused, naming the first and
// its owner; the file written for stays as it was, and nothing is left.
TEST_F(StickyFolder, AnotherUsersNameInThePutFoldersPlaceIsPassedOver)
{
    FileOfA("Hulls.bak", "A's backup\n", 0664);
    const std::string taken = ".~put" + std::to_string(kMemberB);
    FileOfA(taken, "A's\n", 0644);
    {
        const AsUser b(kMemberB, kGroup);
        EXPECT_TRUE(WriteFileAtomically(At("Hulls.bak"), "B's backup\n")) << SystemErrorText(LastWriteError(), 2);
    }
    EXPECT_EQ(Bytes(shared_ / "Hulls.bak"), "B's backup\n");
    EXPECT_EQ(Bytes(shared_ / taken), "A's\n");
    for (int k = 1; k < 100; ++k) FileOfA(taken + "-" + std::to_string(k), "A's\n", 0644);
    {
        const AsUser b(kMemberB, kGroup);
        EXPECT_FALSE(WriteFileAtomically(At("Hulls.bak"), "B's second backup\n"));
        EXPECT_EQ(LastWriteError(), kPutNameTaken);
        const std::string told = RefusalText(LastWriteError(), 2);
        EXPECT_NE(told.find(At(taken)), std::string::npos) << told;
        EXPECT_NE(told.find(", owner " + std::to_string(kMemberA)), std::string::npos) << told;
    }
    EXPECT_EQ(Bytes(shared_ / "Hulls.bak"), "B's backup\n");
    for (const auto& e : fs::directory_iterator(shared_))
        EXPECT_NE(e.path().filename().string().rfind(".~tmp", 0), 0u) << e.path();
}

// A put refused before its first byte (no room on the disk) goes back to the
// caller, who removes it: the next start writes nothing the user was told
// had failed.
TEST_F(StickyFolder, APutRefusedBeforeItsFirstByteLeavesNothingForTheNextStart)
{
    FileOfA("settings", "A's settings\n", 0664);
    {
        const AsUser b(kMemberB, kGroup);
        WriteFault fault;
        fault.roomRefused = true;
        InjectWriteFault(fault);
        EXPECT_FALSE(WriteFileAtomically(At("settings"), "B's settings\n"));
        EXPECT_EQ(LastWriteError(), ENOSPC);
        ClearWriteFault();
        EXPECT_TRUE(Puts().empty());
        RemoveLeftoverTemporaries(shared_.string());
    }
    EXPECT_EQ(Bytes(shared_ / "settings"), "A's settings\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(shared_), fs::directory_iterator()), 1);
}

// This user's put whose file has been removed since takes the file's name;
// a folder under a file's name is called a folder.
TEST_F(StickyFolder, APutWhoseFileWasRemovedTakesItsNameAndAFolderIsCalledAFolder)
{
    FileOfA("gone", "A's\n", 0664);
    const fs::path put = PutFor(shared_ / "gone", kMemberB);
    PutFolderOf(kMemberB);
    Put(put, "B's new bytes\n");
    Own(put, kMemberB, kGroup, 0664);
    fs::remove(shared_ / "gone");
    fs::create_directory(shared_ / "backup");
    Own(shared_ / "backup", kMemberA, kGroup, 02775);
    {
        const AsUser b(kMemberB, kGroup);
        RemoveLeftoverTemporaries(shared_.string());
        EXPECT_FALSE(WriteFileAtomically(At("backup"), "B's\n"));
        EXPECT_EQ(LastWriteError(), EISDIR);
    }
    EXPECT_EQ(Bytes(shared_ / "gone"), "B's new bytes\n");
    EXPECT_TRUE(Puts().empty());
}

}  // namespace
