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
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/group_members.h"

namespace {

using namespace platform;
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

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

mode_t ModeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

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
        // This user's own folder, with a private file.
        private_ = home_ / "private";
        Put(private_, "this user's private file\n");
        ::chmod(private_.c_str(), 0600);
        missing_ = home_ / "missing";
    }
    void TearDown() override
    {
        CloseAllUnits();
        ClearWriteFault();
        std::error_code ec;
        fs::remove_all(top_, ec);
    }
    // Another user (member A) leaves `left` under name in the shared folder.
    void Leave(const std::string& name, Left left) { testsupport::Leave(shared_ / name, left, private_, missing_); }
    // This user's files outside the shared folder are as they were: the
    // private file's bytes and mode, and nothing where the dangling link
    // points.
    void ExpectHomeUntouched()
    {
        EXPECT_EQ(Bytes(private_), "this user's private file\n");
        EXPECT_EQ(ModeOf(private_), 0600u);
        EXPECT_FALSE(fs::exists(fs::symlink_status(missing_)));
    }
    std::string At(const std::string& name) const { return (shared_ / name).string(); }

    fs::path top_, shared_, home_, private_, missing_;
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
            EXPECT_EQ(OwnerOf(At(name)), kMemberA) << "what stood there is still there";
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
            const int expected = left == Left::Fifo ? kNotARegularFile : left == Left::Folder ? EISDIR : kOtherUsersLink;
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

// The names of the program's own reasons, in both languages.
TEST_F(StrangersNames, TheProgramsOwnReasonsHaveWordsInBothLanguages)
{
    for (const int reason : {kNotARegularFile, kOtherUsersLink, kStickyFolder}) {
        for (const int language : {1, 2}) {
            const std::string words = SystemErrorText(reason, language);
            EXPECT_EQ(words.find("error"), std::string::npos) << words;
            EXPECT_EQ(words.find("ошибка"), std::string::npos) << words;
        }
    }
    EXPECT_NE(SystemErrorText(kOtherUsersLink, 2).find("symbolic link of another user"), std::string::npos);
    EXPECT_NE(SystemErrorText(kStickyFolder, 2).find("sticky bit"), std::string::npos);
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
    std::vector<std::string> Puts() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(shared_))
            if (e.path().filename().string().rfind(".~put", 0) == 0) names.push_back(e.path().filename().string());
        return names;
    }
};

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
    // No temporary is left behind either.
    for (const auto& e : fs::directory_iterator(shared_))
        EXPECT_NE(e.path().filename().string().rfind(".~tmp", 0), 0u) << e.path();
}

// A write in place cut short by a power failure leaves the new bytes whole
// under a name that says for which file; the next start writes them there.
TEST_F(StickyFolder, AWriteInPlaceCutShortIsFinishedByTheNextStart)
{
    const std::string newer(3000, 'B');
    FileOfA("report", std::string(5000, 'A'), 0664);
    {
        const AsUser b(kMemberB, kGroup);
        // The first counted write is the temporary's, the second the one in
        // place.
        WriteFault fault;
        fault.failingWrite = 2;
        fault.powerCut = true;
        InjectWriteFault(fault);
        EXPECT_FALSE(WriteFileAtomically(At("report"), newer));
        ClearWriteFault();
        EXPECT_NE(Bytes(shared_ / "report"), newer) << "cut half-way";
        ASSERT_EQ(Puts().size(), 1u);
        RemoveLeftoverTemporaries(shared_.string());
    }
    EXPECT_EQ(Bytes(shared_ / "report"), newer);
    EXPECT_EQ(OwnerOf(shared_ / "report"), kMemberA);
    EXPECT_TRUE(Puts().empty());
}

// A put whose file another program has replaced since (another inode) is
// dropped: the newer file stays.  Another member's put is not touched.
TEST_F(StickyFolder, APutWhoseFileWasReplacedSinceIsDroppedAndAnotherMembersIsLeft)
{
    FileOfA("notes", "replaced since\n", 0664);
    Put(shared_ / ".~put1.notes", "stale\n");
    Own(shared_ / ".~put1.notes", kMemberB, kGroup, 0644);
    FileOfA("other", "A's\n", 0664);
    struct stat st {};
    ASSERT_EQ(::stat((shared_ / "other").c_str(), &st), 0);
    const std::string othersPut = ".~put" + std::to_string(st.st_ino) + ".other";
    FileOfA(othersPut, "A's unfinished put\n", 0644);
    {
        const AsUser b(kMemberB, kGroup);
        RemoveLeftoverTemporaries(shared_.string());
    }
    EXPECT_EQ(Bytes(shared_ / "notes"), "replaced since\n");
    EXPECT_EQ(Bytes(shared_ / "other"), "A's\n");
    EXPECT_EQ(Puts(), std::vector<std::string>{othersPut});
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

}  // namespace
