#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/child_process.h"

namespace {

using namespace platform;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloseAllUnits();
        char tmpl[] = "/tmp/boat_files_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        CloseAllUnits();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void WriteRaw(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string ReadRaw(const std::string& name) const
    {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(Path(name), bytes));
        return bytes;
    }
    std::string dir_;
};

TEST_F(FilesTest, UnitTableHandsOutLowestFreeAndThirtyOneWhenFull)
{
    EXPECT_EQ(FirstFreeUnit(), 1);
    for (int unit = 1; unit <= 30; ++unit) {
        ASSERT_EQ(FirstFreeUnit(), unit);
        ASSERT_TRUE(OpenDirectFile(unit, Path("f" + std::to_string(unit)), 4, FileAccess::CreateNew));
        EXPECT_TRUE(UnitIsOpen(unit));
    }
    EXPECT_EQ(FirstFreeUnit(), 31);
    // A caller may use the 31 it was given: only the search stops at 30.
    EXPECT_TRUE(OpenDirectFile(31, Path("f31"), 4, FileAccess::CreateNew));
    EXPECT_FALSE(OpenDirectFile(5, Path("other"), 4, FileAccess::CreateNew)) << "unit in use";
    EXPECT_TRUE(CloseUnit(7));
    EXPECT_FALSE(UnitIsOpen(7));
    EXPECT_EQ(FirstFreeUnit(), 7);
    EXPECT_TRUE(CloseUnit(7)) << "closing a closed unit does nothing";
    EXPECT_FALSE(OpenDirectFile(0, Path("zero"), 4, FileAccess::CreateNew));
    EXPECT_FALSE(OpenDirectFile(-1, Path("neg"), 4, FileAccess::CreateNew));
}

TEST_F(FilesTest, DirectRecordsAppendGapAndRefuseMissingRecords)
{
    ASSERT_TRUE(OpenDirectFile(1, Path("db"), 4, FileAccess::CreateNew));
    EXPECT_EQ(DirectRecordCount(1), 0);
    char buf[4];
    EXPECT_FALSE(ReadDirectRecord(1, 1, buf, sizeof buf)) << "empty file";
    EXPECT_TRUE(WriteDirectRecord(1, 1, "AAAA", 4));
    EXPECT_TRUE(WriteDirectRecord(1, 2, "BBBB", 4)) << "count + 1 appends";
    EXPECT_TRUE(WriteDirectRecord(1, 4, "DDDD", 4)) << "far record leaves a gap";
    EXPECT_EQ(DirectRecordCount(1), 4);
    ASSERT_TRUE(ReadDirectRecord(1, 3, buf, sizeof buf));
    EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
    ASSERT_TRUE(ReadDirectRecord(1, 2, buf, sizeof buf));
    EXPECT_EQ(std::string(buf, 4), "BBBB");
    EXPECT_TRUE(WriteDirectRecord(1, 1, "aaaa", 4)) << "rewrite in place";
    for (int bad : {0, -1, 5}) EXPECT_FALSE(ReadDirectRecord(1, bad, buf, sizeof buf)) << bad;
    EXPECT_FALSE(WriteDirectRecord(1, 0, "xxxx", 4));
    ASSERT_TRUE(CloseUnit(1));
    EXPECT_EQ(ReadRaw("db"), std::string("aaaaBBBB") + std::string(4, '\0') + "DDDD");
}

// A buffer that is not one record of the unit (a record kind read from or
// written to another kind's file) is refused before any byte moves: a longer
// record would run past the buffer, a shorter one would leave it half stale.
TEST_F(FilesTest, ABufferOfAnotherRecordLengthIsRefused)
{
    WriteRaw("six", "AAAAAABBBBBB");  // two records of 6
    ASSERT_TRUE(OpenDirectFile(1, Path("six"), 6, FileAccess::ReadWrite));
    for (const std::size_t bytes : {std::size_t{4}, std::size_t{5}, std::size_t{7}, std::size_t{12}}) {
        SCOPED_TRACE(bytes);
        std::string buffer(bytes, '?');
        EXPECT_FALSE(ReadDirectRecord(1, 1, buffer.data(), buffer.size()));
        EXPECT_EQ(buffer, std::string(bytes, '?'));
        EXPECT_FALSE(WriteDirectRecord(1, 1, buffer.data(), buffer.size()));
        EXPECT_FALSE(WriteDirectRecord(1, 3, buffer.data(), buffer.size()));
    }
    std::string run(11, '?');
    EXPECT_EQ(ReadDirectRecords(1, 1, 2, run.data(), run.size()), 0) << "two records need 12 bytes";
    EXPECT_EQ(run, std::string(11, '?'));
    EXPECT_EQ(ReadDirectRecords(1, 1, 1, run.data(), run.size()), 1) << "one record fits in 11";
    EXPECT_EQ(run.substr(0, 6), "AAAAAA");
    EXPECT_TRUE(CloseUnit(1));
    EXPECT_EQ(ReadRaw("six"), "AAAAAABBBBBB");
}

TEST_F(FilesTest, ShortLastRecordIsNoRecord)
{
    WriteRaw("short", "12345678ab");  // two whole records of 4 and two bytes
    ASSERT_TRUE(OpenDirectFile(2, Path("short"), 4, FileAccess::Read));
    EXPECT_EQ(DirectRecordCount(2), 2);
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_TRUE(ReadDirectRecord(2, 2, buf, sizeof buf));
    EXPECT_EQ(std::string(buf, 4), "5678");
    EXPECT_FALSE(ReadDirectRecord(2, 3, buf, sizeof buf));
    EXPECT_EQ(std::string(buf, 4), "5678") << "a failed read leaves the buffer as it was";
    EXPECT_FALSE(WriteDirectRecord(2, 1, "zzzz", 4)) << "read-only unit";
    CloseUnit(2);
    EXPECT_EQ(ReadRaw("short"), "12345678ab");
}

TEST_F(FilesTest, OpenModes)
{
    EXPECT_FALSE(OpenDirectFile(1, Path("missing"), 4, FileAccess::Read));
    EXPECT_FALSE(UnitIsOpen(1));
    EXPECT_FALSE(OpenDirectFile(1, dir_, 4, FileAccess::Read)) << "a folder is no file";
    WriteRaw("keep", "abcdefgh");
    ASSERT_TRUE(OpenDirectFile(1, Path("keep"), 4, FileAccess::ReadWrite));
    EXPECT_EQ(DirectRecordCount(1), 2);
    CloseUnit(1);
    ASSERT_TRUE(OpenDirectFile(1, Path("keep"), 4, FileAccess::CreateNew));
    EXPECT_EQ(DirectRecordCount(1), 0);
    CloseUnit(1);
    EXPECT_FALSE(OpenDirectFile(1, Path("nofolder/x"), 4, FileAccess::ReadWrite));
}

TEST_F(FilesTest, AFailedOpenKeepsTheSystemsReasonInBothLanguages)
{
    WriteRaw("keep", "abcdefgh");
    struct Case {
        std::string path;
        int error;
        const char* russian;
        const char* english;
    };
    const Case cases[] = {
        {Path("missing"), ENOENT, "Нет такого файла или папки", "No such file or directory"},
        {dir_, EISDIR, "Это папка", "Is a directory"},
        // A file where a folder of the path should be: named as such, with
        // the file and its owner (RefusalText).
        {Path("keep/x"), kNotAFolder, "Под именем папки на пути к файлу стоит не папка, а файл, канал (FIFO), "
                                      "устройство или сокет",
         "Under the name of a folder on the file's path stands no folder but a file, a pipe (FIFO), a device or a "
         "socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(OpenDirectFile(1, c.path, 4, FileAccess::Read));
        EXPECT_EQ(LastOpenError(), c.error);
        EXPECT_FALSE(OpenTextFile(1, c.path, TextAccess::Read));
        EXPECT_EQ(LastOpenError(), c.error);
        std::string bytes;
        EXPECT_FALSE(ReadWholeFile(c.path, bytes));
        EXPECT_EQ(LastOpenError(), c.error);
        EXPECT_EQ(SystemErrorText(LastOpenError(), 1), c.russian);
        EXPECT_EQ(SystemErrorText(LastOpenError(), 2), c.english);
        if (c.error == kNotAFolder) {
            EXPECT_NE(RefusalText(LastOpenError(), 2).find(Path("keep") + ", owner "), std::string::npos)
                << RefusalText(LastOpenError(), 2);
        }
    }
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(Path("keep"), bytes));
    EXPECT_EQ(LastOpenError(), 0) << "a successful read forgets the last reason";
    EXPECT_FALSE(ReadWholeFile(dir_, bytes));
    ASSERT_TRUE(OpenDirectFile(1, Path("keep"), 4, FileAccess::Read));
    EXPECT_EQ(LastOpenError(), 0) << "a successful open forgets the last reason";
    EXPECT_FALSE(OpenDirectFile(1, Path("keep"), 4, FileAccess::Read));
    EXPECT_EQ(LastOpenError(), 0) << "a unit in use is the program's reason, not the system's";
    EXPECT_EQ(SystemErrorText(EACCES, 1), "Отказано в доступе");
    EXPECT_EQ(SystemErrorText(EACCES, 2), "Permission denied");
    EXPECT_EQ(SystemErrorText(100000, 1), "Системная ошибка 100000");
    EXPECT_EQ(SystemErrorText(100000, 2), "System error 100000");
}

// Why there is no file at a path, and the seam that refuses the opens of a
// file as a read-only one refuses them to a user who is not root.
TEST_F(FilesTest, PathErrorAndRefusedOpens)
{
    WriteRaw("keep", "abcdefgh");
    EXPECT_EQ(PathError(Path("keep")), 0);
    EXPECT_EQ(PathError(Path("missing")), ENOENT);
    EXPECT_EQ(PathError(dir_), EISDIR);
    EXPECT_EQ(PathError(Path("keep/x")), kNotAFolder);

    RefuseOpens(Path("keep"), EACCES);
    EXPECT_FALSE(OpenDirectFile(1, Path("keep"), 4, FileAccess::ReadWrite));
    EXPECT_EQ(LastOpenError(), EACCES);
    EXPECT_FALSE(OpenTextFile(1, Path("keep"), TextAccess::Append));
    EXPECT_EQ(LastOpenError(), EACCES);
    ClearOpenRefusals();
    EXPECT_TRUE(OpenDirectFile(1, Path("keep"), 4, FileAccess::ReadWrite));
    EXPECT_EQ(LastOpenError(), 0);
}

TEST_F(FilesTest, TextFilesWriteCrLfAndReadEitherEnding)
{
    ASSERT_TRUE(OpenTextFile(3, Path("t.txt"), TextAccess::Write));
    EXPECT_TRUE(WriteTextLine(3, "first"));
    EXPECT_TRUE(WriteTextLine(3, ""));
    EXPECT_TRUE(WriteTextLine(3, "\xC0\xE0"));
    EXPECT_TRUE(UnitWritesOk(3));
    EXPECT_TRUE(CloseUnit(3));
    EXPECT_EQ(ReadRaw("t.txt"), "first\r\n\r\n\xC0\xE0\r\n");

    ASSERT_TRUE(OpenTextFile(3, Path("t.txt"), TextAccess::Append));
    EXPECT_TRUE(WriteTextLine(3, "more"));
    CloseUnit(3);

    WriteRaw("mixed.txt", "a\r\nb\n\nlast");
    ASSERT_TRUE(OpenTextFile(4, Path("mixed.txt"), TextAccess::Read));
    std::string line;
    std::vector<std::string> lines;
    while (ReadTextLine(4, line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "last"}));
    EXPECT_FALSE(WriteTextLine(4, "no")) << "read unit";
    CloseUnit(4);

    ASSERT_TRUE(OpenTextFile(4, Path("t.txt"), TextAccess::Read));
    lines.clear();
    while (ReadTextLine(4, line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "", "\xC0\xE0", "more"}));
    CloseUnit(4);
    EXPECT_FALSE(OpenTextFile(4, Path("missing.txt"), TextAccess::Read));

    // Pieces written without ending the line stay on one line, which the
    // next whole line continues and ends.
    ASSERT_TRUE(OpenTextFile(5, Path("log.txt"), TextAccess::Write));
    EXPECT_TRUE(WriteTextPiece(5, " Updating database: 0."));
    EXPECT_TRUE(WriteTextPiece(5, " 1"));
    EXPECT_TRUE(WriteTextLine(5, " ...Done"));
    EXPECT_TRUE(WriteTextLine(5, "next"));
    EXPECT_TRUE(CloseUnit(5));
    EXPECT_EQ(ReadRaw("log.txt"), " Updating database: 0. 1 ...Done\r\nnext\r\n");
    EXPECT_FALSE(WriteTextPiece(5, "closed"));
}

TEST_F(FilesTest, QueriesAndChanges)
{
    EXPECT_FALSE(FileExists(Path("a")));
    EXPECT_EQ(FileSize(Path("a")), -1);
    WriteRaw("a", "12345");
    EXPECT_TRUE(FileExists(Path("a")));
    EXPECT_EQ(FileSize(Path("a")), 5);
    EXPECT_FALSE(FileExists(dir_));
    EXPECT_TRUE(FolderExists(dir_));
    EXPECT_TRUE(MakeFolder(Path("sub")));
    EXPECT_TRUE(MakeFolder(Path("sub"))) << "an existing folder is fine";
    EXPECT_FALSE(MakeFolder(Path("a"))) << "a file is in the way";
    EXPECT_TRUE(CopyFile(Path("a"), Path("sub/b")));
    EXPECT_EQ(ReadRaw("sub/b"), "12345");
    EXPECT_FALSE(CopyFile(Path("none"), Path("sub/c")));
    EXPECT_FALSE(FileExists(Path("sub/c")));
    EXPECT_TRUE(DeleteFile(Path("a")));
    EXPECT_FALSE(DeleteFile(Path("a")));
    EXPECT_FALSE(DeleteFile(Path("sub"))) << "folders are not deleted";
}

TEST_F(FilesTest, RenameCodes)
{
    WriteRaw("from", "x");
    WriteRaw("old", "y");
    EXPECT_EQ(RenameFile(Path("missing"), Path("to")), kRenameNoSuchFile);
    EXPECT_EQ(RenameFile(Path("from"), Path("old")), kRenameOk);
    EXPECT_EQ(ReadRaw("old"), "x");
    EXPECT_FALSE(FileExists(Path("from")));
    // A folder cannot replace a folder that holds files.
    ASSERT_TRUE(MakeFolder(Path("d1")));
    ASSERT_TRUE(MakeFolder(Path("d2")));
    WriteRaw("d2/f", "z");
    EXPECT_EQ(RenameFile(Path("d1"), Path("d2")), kRenameExists);
    // Any other failure reports access denied: a file in the way of a folder.
    EXPECT_EQ(RenameFile(Path("old"), Path("old/sub")), kRenameAccessDenied);
    // Another device, where the machine offers a second file system.
    struct stat a {}, b {};
    if (::stat("/dev/shm", &b) == 0 && ::stat(dir_.c_str(), &a) == 0 && a.st_dev != b.st_dev &&
        ::access("/dev/shm", W_OK) == 0) {
        std::string target = "/dev/shm/boat_rename_" + std::to_string(::getpid());
        EXPECT_EQ(RenameFile(Path("old"), target), kRenameOtherDevice);
        ::unlink(target.c_str());
    }
}

TEST_F(FilesTest, FullPathAgainstCurrentFolder)
{
    const std::string saved = CurrentFolder();
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    const std::string here = CurrentFolder();
    EXPECT_EQ(FullPath("Hulls/AllHulls.hub"), here + "/Hulls/AllHulls.hub");
    EXPECT_EQ(FullPath("./a/../b"), here + "/b");
    EXPECT_EQ(FullPath("/abs/x"), "/abs/x");
    EXPECT_EQ(FullPath("."), here);
    ASSERT_EQ(::chdir(saved.c_str()), 0);
}

// The working folder named by its whole path, as the start names it: every
// look and every making reaches it and what lies in it.
TEST_F(FilesTest, TheWorkingFolderByItsWholePath)
{
    const std::string saved = CurrentFolder();
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    const std::string here = CurrentFolder();
    for (const std::string& named : {here, here + "/", here + "//"}) {
        SCOPED_TRACE(named);
        EXPECT_TRUE(FolderExists(named));
        EXPECT_FALSE(FileExists(named));
        EXPECT_TRUE(MakeFolder(named));
    }
    ASSERT_TRUE(MakeFolder(here + "/Hulls/"));
    ASSERT_TRUE(WriteFileAtomically(here + "/Hulls/AllHulls.hub", "hulls"));
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile("Hulls/AllHulls.hub", bytes));
    EXPECT_EQ(bytes, "hulls");
    const auto listed = ListFolder(here + "/Hulls/", "*");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "AllHulls.hub");
    ASSERT_EQ(::chdir(saved.c_str()), 0);
}

// The working folder renamed while the program works in it (its user
// renames it in a file manager; or another folder is put under its old
// name): the program's paths, built with the name it had, still reach it,
// and nothing goes into the folder that took the name.  A database open
// there is not taken for deleted.
TEST_F(FilesTest, TheWorkingFolderRenamedMeanwhileIsStillTheOneReached)
{
    const std::string saved = CurrentFolder();
    const std::string work = Path("work");
    ASSERT_TRUE(MakeFolder(work));
    ASSERT_TRUE(MakeFolder(work + "/Hulls"));
    ASSERT_EQ(::chdir(work.c_str()), 0);
    KeepWorkingFolder();
    const std::string here = CurrentFolder();
    ASSERT_TRUE(WriteFileAtomically(here + "/Hulls/AllHulls.hub", "hulls"));
    ASSERT_TRUE(OpenDirectFile(5, here + "/Hulls/test.dat", 4, FileAccess::ReadWrite));
    ASSERT_TRUE(WriteDirectRecord(5, 1, "abcd", 4));
    for (const bool spare : {false, true}) {
        SCOPED_TRACE(spare ? "another folder put under its name" : "renamed");
        const std::string moved = Path(spare ? "work.old" : "work2");
        ASSERT_EQ(::rename(work.c_str(), moved.c_str()), 0);
        if (spare) {
            std::filesystem::create_directories(work + "/Hulls");
        }
        EXPECT_EQ(CurrentFolder(), here);
        EXPECT_TRUE(WriteFileAtomically(here + "/Hulls/AllHulls.hub", spare ? "second" : "first"));
        EXPECT_TRUE(WriteFileAtomically(here + "/Hulls/new.hub", "new"));
        EXPECT_EQ(UnitFileChange(5), FileChange::None);
        EXPECT_TRUE(WriteDirectRecord(5, 2, "efgh", 4));
        EXPECT_TRUE(SyncUnit(5));
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(moved + "/Hulls/AllHulls.hub", bytes));
        EXPECT_EQ(bytes, spare ? "second" : "first");
        EXPECT_TRUE(ReadWholeFile(moved + "/Hulls/new.hub", bytes));
        if (spare) {
            EXPECT_FALSE(std::filesystem::exists(work + "/Hulls/AllHulls.hub"));
            EXPECT_FALSE(std::filesystem::exists(work + "/Hulls/new.hub"));
        } else {
            ASSERT_EQ(::rename(moved.c_str(), work.c_str()), 0);
        }
    }
    CloseAllUnits();
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(Path("work.old/Hulls/test.dat"), bytes));
    EXPECT_EQ(bytes, "abcdefgh");
    ASSERT_EQ(::chdir(saved.c_str()), 0);
}

// A file's bytes as they stand, read past the file layer.
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A data folder put back from a backup (moved aside and copied back, as
// `mv Hulls Hulls.old; cp -a Hulls.old Hulls` does), or made again, while
// the program works: every later write goes into the folder under the name,
// whole (its temporary, rename and sync in that one folder), and a unit
// open on a file of the folder moved aside is seen as replaced.  A folder
// only renamed away is gone, not its file deleted.
TEST_F(FilesTest, ADataFolderRestoredOrMadeAgainMeanwhileIsTheOneTheNextWriteUses)
{
    const std::string saved = CurrentFolder();
    const std::string work = Path("work");
    ASSERT_TRUE(MakeFolder(work));
    ASSERT_TRUE(MakeFolder(work + "/Hulls"));
    ASSERT_EQ(::chdir(work.c_str()), 0);
    KeepWorkingFolder();
    const std::string here = CurrentFolder();
    const std::string db = here + "/Hulls/AllHulls.hub";
    struct Case {
        const char* how;
        bool copyBack;  // the files come back with the folder
    };
    const Case cases[] = {{"restored from the copy moved aside", true}, {"made again, empty", false}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string aside = work + "/Hulls.old" + std::to_string(++round);
        for (const char* name : {"AllHulls.bak.keep", "AllHulls.bak"}) std::filesystem::remove(work + "/Hulls/" + name);
        ASSERT_TRUE(WriteFileAtomically(db, "before"));
        ASSERT_TRUE(OpenDirectFile(5, db, 2, FileAccess::ReadWrite));
        // The folder is reached once before it is put back.
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(db, bytes));
        ASSERT_EQ(::rename((work + "/Hulls").c_str(), aside.c_str()), 0);
        std::filesystem::create_directory(work + "/Hulls");
        if (c.copyBack) std::filesystem::copy_file(aside + "/AllHulls.hub", work + "/Hulls/AllHulls.hub");
        EXPECT_EQ(UnitFileChange(5), c.copyBack ? FileChange::Replaced : FileChange::Deleted);
        CloseUnit(5);

        EXPECT_TRUE(WriteFileAtomically(db, "after")) << SystemErrorText(LastWriteError(), 2);
        EXPECT_TRUE(WriteFileAtomically(here + "/Hulls/AllHulls.bak.keep", "note", WriteCount::Note));
        ASSERT_TRUE(OpenDirectFile(6, here + "/Hulls/AllHulls.bak.tmp", 2, FileAccess::CreateNew));
        EXPECT_TRUE(WriteDirectRecord(6, 1, "bk", 2));
        EXPECT_TRUE(CloseAndReplace(6, here + "/Hulls/AllHulls.bak")) << SystemErrorText(LastWriteError(), 2);
        EXPECT_EQ(Bytes(work + "/Hulls/AllHulls.hub"), "after");
        EXPECT_EQ(Bytes(work + "/Hulls/AllHulls.bak.keep"), "note");
        EXPECT_EQ(Bytes(work + "/Hulls/AllHulls.bak"), "bk");
        EXPECT_EQ(Bytes(aside + "/AllHulls.hub"), "before") << "nothing goes into the folder moved aside";
        EXPECT_FALSE(std::filesystem::exists(aside + "/AllHulls.bak"));
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(aside)) left.push_back(e.path().filename());
        EXPECT_EQ(left, std::vector<std::string>{"AllHulls.hub"});
    }
    // Only renamed away: the open file's folder is gone.
    ASSERT_TRUE(OpenDirectFile(5, db, 2, FileAccess::ReadWrite));
    ASSERT_EQ(::rename((work + "/Hulls").c_str(), (work + "/Hulls.renamed").c_str()), 0);
    EXPECT_EQ(UnitFileChange(5), FileChange::FolderGone);
    EXPECT_EQ(RefreshUnit(5, false), FileChange::FolderGone);
    EXPECT_FALSE(WriteFileAtomically(db, "nowhere"));
    EXPECT_EQ(LastWriteError(), ENOENT);
    CloseAllUnits();
    ASSERT_EQ(::chdir(saved.c_str()), 0);
}

// This user's own links that make a loop of a folder on a path (a -> b and
// b -> a, or c -> c, or a real folder's link into that loop, used as
// a/file): the walk follows them only so far, and every read, write, look
// and change of a file below the loop ends with the system's ELOOP, nothing
// made or changed, whether the path is whole or below the working folder.
// The walks run in a child process, which a walk that went round for good,
// or a crash, ends: the test then fails with what ended it.
TEST_F(FilesTest, AFolderLinkLoopEndsTheWalkWithELOOP)
{
    ASSERT_EQ(::symlink("b", Path("a").c_str()), 0);
    ASSERT_EQ(::symlink("a", Path("b").c_str()), 0);
    ASSERT_EQ(::symlink("c", Path("c").c_str()), 0);
    ASSERT_TRUE(MakeFolder(Path("real")));
    ASSERT_EQ(::symlink("../a", Path("real/in").c_str()), 0);
    // Each call that did not end as it should, by its line; the child tells
    // them on its error output.
    const auto walks = [this] {
        std::string wrong;
        const auto expect = [&wrong](bool held, const std::string& top, const char* loop, int line) {
            if (!held) wrong += (top.empty() ? "below the working folder, " : "whole, ") + std::string(loop) +
                                ": line " + std::to_string(line) + "\n";
        };
        for (const bool below : {false, true}) {
            if (below) {
                if (::chdir(dir_.c_str()) != 0) return false;
                KeepWorkingFolder();
            }
            const std::string top = below ? "" : dir_ + "/";
            for (const char* loop : {"a", "c", "real/in"}) {
                const std::string file = top + loop + "/file";
                expect(PathError(file) == ELOOP, top, loop, __LINE__);
                for (const FileAccess access : {FileAccess::Read, FileAccess::ReadWrite, FileAccess::CreateNew})
                    expect(!OpenDirectFile(1, file, 4, access) && LastOpenError() == ELOOP, top, loop, __LINE__);
                for (const TextAccess access :
                     {TextAccess::Read, TextAccess::Write, TextAccess::Append, TextAccess::CreateNew})
                    expect(!OpenTextFile(1, file, access) && LastOpenError() == ELOOP, top, loop, __LINE__);
                std::string bytes;
                expect(!ReadWholeFile(file, bytes) && LastOpenError() == ELOOP, top, loop, __LINE__);
                expect(FileSize(file) == -1 && LastOpenError() == ELOOP, top, loop, __LINE__);
                expect(!WriteFileAtomically(file, "bytes") && LastWriteError() == ELOOP, top, loop, __LINE__);
                expect(!TruncateFile(file, 0), top, loop, __LINE__);
                expect(!FileExists(file), top, loop, __LINE__);
                expect(!FolderExists(top + loop), top, loop, __LINE__);
                expect(!MakeFolder(file), top, loop, __LINE__);
                expect(!DeleteFile(file), top, loop, __LINE__);
                expect(RenameFile(top + "real/in", file) != kRenameOk, top, loop, __LINE__);
                expect(ListFolder(top + loop, "*").empty(), top, loop, __LINE__);
                expect(!UnitIsOpen(1), top, loop, __LINE__);
            }
        }
        std::fputs(wrong.c_str(), stderr);
        return wrong.empty();
    };
    // The walks take a few milliseconds; a minute of CPU time is a loop.
    EXPECT_EQ(testsupport::EndInChild(walks, 60.0), "") << "(the calls that failed are above)";
    // The links stand as they were, and nothing else was made.
    std::vector<std::string> names;
    for (const char* folder : {"", "real/"})
        for (const auto& e : std::filesystem::directory_iterator(Path(folder)))
            names.push_back(folder + e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "real", "real/in"}));
    EXPECT_EQ(std::filesystem::read_symlink(Path("a")), "b");
    EXPECT_EQ(std::filesystem::read_symlink(Path("real/in")), "../a");
}

TEST_F(FilesTest, ListFolderByPattern)
{
    for (const char* name : {"b.vad", "a.vad", "c.VAD", "a.vadx", "x.txt", "ab1.dat", "ab12.dat"})
        WriteRaw(name, "1");
    ASSERT_TRUE(MakeFolder(Path("dir.vad")));
    auto names = [&](const std::string& pattern) {
        std::vector<std::string> out;
        for (const auto& e : ListFolder(dir_, pattern)) out.push_back(e.name);
        return out;
    };
    EXPECT_EQ(names("*.vad"), (std::vector<std::string>{"a.vad", "b.vad", "c.VAD"}));
    EXPECT_EQ(names("ab?.dat"), (std::vector<std::string>{"ab1.dat"}));
    EXPECT_EQ(names("ab*.dat"), (std::vector<std::string>{"ab1.dat", "ab12.dat"}));
    EXPECT_EQ(names("*").size(), 7u) << "folders are not listed";
    EXPECT_TRUE(names("*.none").empty());
    EXPECT_TRUE(ListFolder(Path("missing"), "*").empty());
    auto entries = ListFolder(dir_, "x.txt");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_GT(entries[0].lastWrite, std::time_t(1600000000));
}

TEST_F(FilesTest, AtomicWriteReplacesWholeOrLeavesOldFile)
{
    WriteRaw("data", "old contents");
    ::chmod(Path("data").c_str(), 0640);
    EXPECT_TRUE(WriteFileAtomically(Path("data"), std::string("new\0bytes", 9)));
    EXPECT_EQ(ReadRaw("data"), std::string("new\0bytes", 9));
    struct stat st {};
    ASSERT_EQ(::stat(Path("data").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "permissions kept";
    EXPECT_FALSE(WriteFileAtomically(Path("missing/data"), "x"));
    EXPECT_FALSE(WriteFileAtomically(dir_, "x")) << "a folder is never replaced";
    EXPECT_TRUE(FolderExists(dir_));
    // Nothing but the file itself is left behind.
    EXPECT_EQ(ListFolder(dir_, "*").size(), 1u);
    EXPECT_TRUE(WriteFileAtomically(Path("empty"), ""));
    EXPECT_EQ(FileSize(Path("empty")), 0);
    // A name at the length limit leaves no room for a suffix; the temporary
    // file must not need one.
    const std::string longName(250, 'n');
    WriteRaw(longName, "x");
    EXPECT_TRUE(WriteFileAtomically(Path(longName), "long"));
    EXPECT_EQ(ReadRaw(longName), "long");
    std::string bytes = "unchanged";
    EXPECT_FALSE(ReadWholeFile(Path("none"), bytes));
    EXPECT_EQ(bytes, "unchanged");
}

TEST_F(FilesTest, AtomicWriteThatFailsKeepsTheOldFile)
{
    WriteRaw("keep", "old contents");
    // A file-size limit makes the write of the temporary file fail, even for
    // a user whom permissions do not stop.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = WriteFileAtomically(Path("keep"), std::string(100, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadRaw("keep"), "old contents");
    EXPECT_EQ(ListFolder(dir_, "*").size(), 1u) << "the temporary file is removed";
}


// A run of records read in one go gives, record for record, what reading
// them one by one gives: the same bytes, the same records refused (beyond
// the end, a short last record, a read error), and the buffer untouched
// where a record was not read.
TEST_F(FilesTest, RunOfRecordsReadsWhatRecordByRecordReads)
{
    WriteRaw("empty", "");
    WriteRaw("whole", "AAAABBBBCCCCDDDDEEEE");  // five records of 4
    WriteRaw("partial", "AAAABBBBCC");        // two and a half
    struct Case {
        const char* file;
        int first, count;
        int expected;
    } cases[] = {
        {"empty", 1, 3, 0},   {"whole", 1, 5, 5},   {"whole", 2, 3, 3},   {"whole", 4, 4, 2},
        {"whole", 5, 1, 1},   {"whole", 6, 2, 0},   {"whole", 1, 0, 0},   {"partial", 1, 3, 2},
        {"partial", 2, 2, 1}, {"partial", 3, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " from " + std::to_string(c.first) + ", " + std::to_string(c.count));
        ASSERT_TRUE(OpenDirectFile(3, Path(c.file), 4, FileAccess::ReadWrite));
        const std::size_t size = 4 * static_cast<std::size_t>(std::max(c.count, 1));
        std::string run(size, '?');
        const int read = ReadDirectRecords(3, c.first, c.count, run.data(), run.size());
        EXPECT_EQ(read, c.expected);
        for (int k = 0; k < c.count; ++k) {
            char one[4] = {'?', '?', '?', '?'};
            EXPECT_EQ(ReadDirectRecord(3, c.first + k, one, sizeof one), k < read) << "record " << c.first + k;
            EXPECT_EQ(run.substr(4 * static_cast<std::size_t>(k), 4), std::string(one, 4)) << "record " << c.first + k;
        }
        if (c.count == 0) {
            EXPECT_EQ(run, "????");
        }
        EXPECT_TRUE(CloseUnit(3));
    }
    // Like record 0, a run from before record 1 is no run.
    ASSERT_TRUE(OpenDirectFile(3, Path("whole"), 4, FileAccess::Read));
    char buffer[12] = {};
    for (int first : {0, -1}) EXPECT_EQ(ReadDirectRecords(3, first, 3, buffer, sizeof buffer), 0) << first;
    EXPECT_EQ(ReadDirectRecords(4, 1, 1, buffer, sizeof buffer), 0) << "nothing open on the unit";
    EXPECT_EQ(ReadRaw("partial"), "AAAABBBBCC");
}

// With the read-ahead on, a pass over every record reads the file in a few
// pieces and gives each record, and each refusal, as a read of it alone; a
// write on the unit drops the piece, so the next read sees what was written.
TEST_F(FilesTest, ReadAheadGivesWhatRecordByRecordReadsInAFewCalls)
{
    std::string bytes;
    for (int n = 0; n < 3000; ++n) bytes += std::string(400, static_cast<char>('A' + n % 26));
    WriteRaw("many", bytes + "partial");
    ASSERT_TRUE(OpenDirectFile(3, Path("many"), 400, FileAccess::ReadWrite));
    std::int64_t calls = 0;
    {
        const ReadAhead ahead(3);
        const std::int64_t before = FileCalls();
        std::string one(400, '?');
        for (int n = 1; n <= 3000; ++n) {
            ASSERT_TRUE(ReadDirectRecord(3, n, one.data(), one.size())) << n;
            ASSERT_EQ(one, bytes.substr(400 * static_cast<std::size_t>(n - 1), 400)) << n;
        }
        calls = FileCalls() - before;
        // The short last record and what lies past the end stay refused.
        one.assign(400, '?');
        EXPECT_FALSE(ReadDirectRecord(3, 3001, one.data(), one.size()));
        EXPECT_FALSE(ReadDirectRecord(3, 3002, one.data(), one.size()));
        EXPECT_EQ(one, std::string(400, '?'));
        // A record written is read back as written.
        ASSERT_TRUE(ReadDirectRecord(3, 2, one.data(), one.size()));
        const std::string written(400, 'z');
        ASSERT_TRUE(WriteDirectRecord(3, 2, written.data(), written.size()));
        ASSERT_TRUE(ReadDirectRecord(3, 2, one.data(), one.size()));
        EXPECT_EQ(one, written);
    }
    // 1.2 MB: two pieces, not a read a record.
    EXPECT_LE(calls, 3);
    EXPECT_TRUE(CloseUnit(3));
}

// A folder shared by a group: the files in it belong to the group and are
// written by its members (mode 0664), while each user's umask makes new
// files 0644.  The tests run as root, who may give a file any group.
struct ModeAndGroup {
    mode_t mode;
    gid_t group;
};
ModeAndGroup ModeAndGroupOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {static_cast<mode_t>(st.st_mode & 07777), st.st_gid};
}
constexpr gid_t kSharedGroup = 4321;

TEST_F(FilesTest, AFileReplacedWholeKeepsTheModeAndGroupOfTheOldOne)
{
    if (::geteuid() != 0) GTEST_SKIP() << "a file of a group this user is no member of needs root";
    const mode_t umaskBefore = ::umask(022);
    WriteRaw("shared", "old");
    ASSERT_EQ(::chown(Path("shared").c_str(), static_cast<uid_t>(-1), kSharedGroup), 0);
    ASSERT_EQ(::chmod(Path("shared").c_str(), 0664), 0);
    EXPECT_TRUE(WriteFileAtomically(Path("shared"), "new"));
    ModeAndGroup after = ModeAndGroupOf(Path("shared"));
    EXPECT_EQ(after.mode, 0664u);
    EXPECT_EQ(after.group, kSharedGroup);

    // A file made new beside it and put in its place, as a database backup
    // is.
    ASSERT_TRUE(OpenDirectFile(4, Path("shared.tmp"), 4, FileAccess::CreateNew));
    TakeModeAndGroup(Path("shared"), 4);
    ASSERT_TRUE(CloseUnit(4));
    after = ModeAndGroupOf(Path("shared.tmp"));
    EXPECT_EQ(after.mode, 0664u);
    EXPECT_EQ(after.group, kSharedGroup);

    // A new file follows the umask, and nothing to replace changes nothing.
    EXPECT_TRUE(WriteFileAtomically(Path("fresh"), "x"));
    EXPECT_EQ(ModeAndGroupOf(Path("fresh")).mode, 0644u);
    ASSERT_TRUE(OpenDirectFile(4, Path("alone.tmp"), 4, FileAccess::CreateNew));
    TakeModeAndGroup(Path("missing"), 4);
    ASSERT_TRUE(CloseUnit(4));
    EXPECT_EQ(ModeAndGroupOf(Path("alone.tmp")).mode, 0644u);

    // Only read and write are taken: a data file is never made a program,
    // nor given the old file's set-ID bits.
    ASSERT_EQ(::chmod(Path("shared").c_str(), 06775), 0);
    ASSERT_TRUE(OpenDirectFile(4, Path("plain.tmp"), 4, FileAccess::CreateNew));
    TakeModeAndGroup(Path("shared"), 4);
    ASSERT_TRUE(CloseUnit(4));
    EXPECT_EQ(ModeAndGroupOf(Path("plain.tmp")).mode, 0664u);
    ::umask(umaskBefore);
}

}  // namespace

// A checked write judges every record place it goes over on the bytes read
// in the same piece as the write (null past the file's end): one refused
// stops the whole run before any byte is written.  The check costs no call
// of its own: the piece is the one read for the put-back.
TEST_F(FilesTest, ACheckedWriteGoesOnlyOverRecordsItsCheckAccepts)
{
    WriteRaw("db", "1aaaaaaa2bbbbbbb3ccccccc");
    ASSERT_TRUE(OpenDirectFile(3, Path("db"), 8, FileAccess::ReadWrite));
    // A record goes only over one that begins with its own first byte, or
    // past the end.
    std::string seen;
    const std::string* writing = nullptr;
    int first = 0;
    const OverwriteCheck sameFirstByte = [&](int n, const std::uint8_t* old) {
        seen += std::to_string(n) + (old == nullptr ? "-" : std::string(1, static_cast<char>(old[0])));
        return old == nullptr || old[0] == static_cast<std::uint8_t>((*writing)[static_cast<std::size_t>(n - first) * 8]);
    };
    const std::string third = "1xxxxxxx2xxxxxxx4xxxxxxx";
    writing = &third;
    first = 1;
    EXPECT_EQ(WriteDirectRecords(3, 1, 3, third.data(), third.size(), sameFirstByte), 0);
    EXPECT_EQ(seen, "112233");
    EXPECT_EQ(ReadRaw("db"), "1aaaaaaa2bbbbbbb3ccccccc");

    const std::string two = "1xxxxxxx2yyyyyyy";
    writing = &two;
    std::int64_t before = FileCalls();
    EXPECT_EQ(WriteDirectRecords(3, 1, 2, two.data(), two.size(), sameFirstByte), 2);
    const std::int64_t checked = FileCalls() - before;
    EXPECT_EQ(ReadRaw("db"), "1xxxxxxx2yyyyyyy3ccccccc");
    before = FileCalls();
    EXPECT_EQ(WriteDirectRecords(3, 1, 2, two.data(), two.size()), 2);
    EXPECT_EQ(checked, FileCalls() - before);
    // Past the end there is no record to go over: the check is told so.
    const std::string appended = "9zzzzzzz7zzzzzzz";
    writing = &appended;
    first = 3;
    seen.clear();
    EXPECT_EQ(WriteDirectRecords(3, 3, 2, appended.data(), appended.size(), sameFirstByte), 0);
    EXPECT_EQ(seen, "33");
    first = 4;
    seen.clear();
    EXPECT_TRUE(WriteDirectRecord(3, 4, appended.data(), 8, sameFirstByte));
    EXPECT_EQ(seen, "4-");
    EXPECT_EQ(ReadRaw("db"), "1xxxxxxx2yyyyyyy3ccccccc9zzzzzzz");
    EXPECT_TRUE(CloseUnit(3));
}

// Another program deletes the file a unit keeps open, or renames another
// over it: a look at the path finds it, and a fresh descriptor reads and
// writes the file there only when the caller takes the replacement.  Its
// times, mode and attributes moving changes nothing.
TEST_F(FilesTest, AFreshDescriptorFindsTheFileAtThePath)
{
    WriteRaw("db", "AAAAAAAABBBBBBBB");
    ASSERT_TRUE(OpenDirectFile(3, Path("db"), 8, FileAccess::ReadWrite));
    std::string record(8, ' ');

    ASSERT_EQ(::chmod(Path("db").c_str(), 0640), 0);
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path("db").c_str(), old, 0), 0);
    EXPECT_EQ(UnitFileChange(3), FileChange::None);
    EXPECT_EQ(RefreshUnit(3), FileChange::None);

    WriteRaw("other", "CCCCCCCCDDDDDDDDEEEEEEEE");
    ASSERT_EQ(::rename(Path("other").c_str(), Path("db").c_str()), 0);
    std::int64_t size = 0;
    EXPECT_EQ(UnitFileChange(3, &size), FileChange::Replaced);
    EXPECT_EQ(size, 24);
    EXPECT_EQ(RefreshUnit(3), FileChange::Replaced);
    ASSERT_TRUE(ReadDirectRecord(3, 1, record.data(), record.size()));
    EXPECT_EQ(record, "AAAAAAAA");
    EXPECT_EQ(RefreshUnit(3, true), FileChange::None);
    EXPECT_EQ(UnitFileChange(3), FileChange::None);
    EXPECT_EQ(DirectRecordCount(3), 3);
    ASSERT_TRUE(ReadDirectRecord(3, 1, record.data(), record.size()));
    EXPECT_EQ(record, "CCCCCCCC");

    ASSERT_EQ(::unlink(Path("db").c_str()), 0);
    EXPECT_EQ(UnitFileChange(3), FileChange::Deleted);
    EXPECT_EQ(RefreshUnit(3), FileChange::Deleted);
    EXPECT_TRUE(CloseUnit(3));
}

// A folder on a network share whose client caches what it learned of a
// file while a descriptor stays open: the descriptor kept since the open
// reads the bytes and size of then, with its own writes, and the path looks
// like the same file whatever another machine renamed over it; a fresh
// descriptor sees the file as it is.
TEST_F(FilesTest, TheShareSeamServesAHeldDescriptorWhatItCached)
{
    WriteRaw("db", "AAAAAAAABBBBBBBB");
    CacheLikeAShare(dir_);
    ASSERT_TRUE(OpenDirectFile(3, Path("db"), 8, FileAccess::ReadWrite));
    const std::string own = "aaaaaaaa";
    ASSERT_TRUE(WriteDirectRecord(3, 1, own.data(), own.size()));
    {
        std::fstream other(Path("db"), std::ios::in | std::ios::out | std::ios::binary);
        other.seekp(8);
        other << "ZZZZZZZZYYYYYYYY";
    }
    std::string record(8, ' ');
    EXPECT_EQ(DirectRecordCount(3), 2);
    ASSERT_TRUE(ReadDirectRecord(3, 2, record.data(), record.size()));
    EXPECT_EQ(record, "BBBBBBBB");
    WriteRaw("other", "CCCCCCCC");
    ASSERT_EQ(::rename(Path("other").c_str(), Path("db").c_str()), 0);
    EXPECT_EQ(UnitFileChange(3), FileChange::None);

    // A unit keeps the descriptor its writes go through until they are
    // synced.
    EXPECT_EQ(RefreshUnit(3), FileChange::None);
    EXPECT_EQ(DirectRecordCount(3), 2);
    ASSERT_TRUE(SyncUnit(3));
    EXPECT_EQ(RefreshUnit(3), FileChange::None);
    EXPECT_EQ(DirectRecordCount(3), 1);
    ASSERT_TRUE(ReadDirectRecord(3, 1, record.data(), record.size()));
    EXPECT_EQ(record, "CCCCCCCC");
    ClearWriteFault();
    EXPECT_TRUE(CloseUnit(3));
}
