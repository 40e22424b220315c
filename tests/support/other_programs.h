// What other programs and the disk do to a database file the program keeps
// open: a synchronisation tool renames its copy over it or tags it, a copy
// is written over it in place with its times set back, a tool changes only
// its metadata, a disk zeroes a block.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace testsupport {

inline std::vector<std::uint8_t> BytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Another file renamed over path, holding these bytes.
inline void RenameCopyOver(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    {
        std::ofstream out(path + ".copy", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::rename(path + ".copy", path);
}

// A copy of the file renamed over it, with its last byte (which no field of
// any record kind covers) changed: another file with other bytes.
inline void RenameChangedCopyOver(const std::string& path)
{
    std::vector<std::uint8_t> bytes = BytesOf(path);
    ASSERT_FALSE(bytes.empty());
    bytes.back() ^= 1;
    RenameCopyOver(path, bytes);
}

// The bytes written into the file in place from its start (its inode kept),
// and its times set back, as `cp` over an existing file and `touch -d` do.
inline void WriteInPlaceWithOldTimes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
}

// What another program or the disk does to a database file of four
// records while the program works on its record 2.
enum class Change {
    None,
    ModeSet,           // chmod to the mode it has
    TimesSetBack,      // touch -a, then its times set back, as a backup tool does
    Attribute,         // an extended attribute (a synchronisation client's tag)
    LinkMadeAndGone,   // a hard link made and removed
    RenamedAndBack,    // renamed away and back
    TargetRewritten,   // record 2, another version of it, in place
    OtherRewritten,    // record 3, another version of it, in place
    Reordered,         // records 1 and 2 swapped in place, times set back
    ShorterOlderCopy,  // an older copy of its first two records renamed over it
    OlderCopy,         // an older copy of as many records renamed over it
    ZeroedHead,        // record 2's first 64 bytes zeroed
    ZeroedTail,        // record 2's last 100 bytes zeroed
};

struct ChangeRow {
    Change change;
    const char* what;
    bool metadataOnly;
};

inline constexpr ChangeRow kChanges[] = {
    {Change::None, "nothing", true},
    {Change::ModeSet, "chmod to the same mode", true},
    {Change::TimesSetBack, "times set back", true},
    {Change::Attribute, "an extended attribute", true},
    {Change::LinkMadeAndGone, "a hard link made and removed", true},
    {Change::RenamedAndBack, "renamed away and back", true},
    {Change::TargetRewritten, "the record rewritten", false},
    {Change::OtherRewritten, "another record rewritten", false},
    {Change::Reordered, "records reordered", false},
    {Change::ShorterOlderCopy, "a shorter older copy renamed over it", false},
    {Change::OlderCopy, "an older copy renamed over it", false},
    {Change::ZeroedHead, "the record's head zeroed", false},
    {Change::ZeroedTail, "the record's tail zeroed", false},
};

// The changes in place that a unit kept open on the file meets as other
// bytes in a record's place: a record rewritten under its own key, two
// records swapped, a record's end zeroed by the disk.
inline bool ChangesARecordInPlace(Change change)
{
    return change == Change::TargetRewritten || change == Change::Reordered || change == Change::ZeroedTail;
}

// The box of a command that met such a change: it names the file, lists the
// database again and asks for the command once more.
inline void ExpectListedAgainBox(const std::string& box, const std::string& file)
{
    EXPECT_EQ(box.rfind("The database file\r" + file + "\rwas changed by another program while it was open", 0), 0u)
        << box;
    EXPECT_NE(box.find("\rPlease give the command once more."), std::string::npos) << box;
}

// Another program's versions of the file's records: its copy of the whole
// file, older than the program's (four records of length bytes).
struct TheirFile {
    int length = 0;
    std::vector<std::uint8_t> versions;  // their versions of every record
    std::vector<std::uint8_t> older;     // an older copy of the file
};

inline void MakeChange(Change change, const std::string& file, const TheirFile& theirs)
{
    const auto bytes = BytesOf(file);
    const long length = theirs.length;
    const auto recordAt = [length](int n) { return static_cast<long>(n - 1) * length; };
    const auto putRecord = [&](int n) {
        auto changed = bytes;
        std::copy_n(theirs.versions.begin() + recordAt(n), length, changed.begin() + recordAt(n));
        WriteInPlaceWithOldTimes(file, changed);
    };
    switch (change) {
    case Change::None: break;
    case Change::ModeSet: {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        ASSERT_EQ(::chmod(file.c_str(), st.st_mode & 07777), 0);
        break;
    }
    case Change::TimesSetBack: {
        const struct timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), now, 0), 0);
        const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
        break;
    }
    case Change::Attribute:
        // Where the file system keeps no user attributes, a chmod moves the
        // change time as an attribute would.
        if (::setxattr(file.c_str(), "user.sync.uploaded", "1", 1, 0) != 0) {
            ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        }
        break;
    case Change::LinkMadeAndGone:
        ASSERT_EQ(::link(file.c_str(), (file + ".lnk").c_str()), 0);
        ASSERT_EQ(::unlink((file + ".lnk").c_str()), 0);
        break;
    case Change::RenamedAndBack:
        ASSERT_EQ(::rename(file.c_str(), (file + ".away").c_str()), 0);
        ASSERT_EQ(::rename((file + ".away").c_str(), file.c_str()), 0);
        break;
    case Change::TargetRewritten: putRecord(2); break;
    case Change::OtherRewritten: putRecord(3); break;
    case Change::Reordered: {
        auto changed = bytes;
        std::swap_ranges(changed.begin(), changed.begin() + length, changed.begin() + length);
        WriteInPlaceWithOldTimes(file, changed);
        break;
    }
    case Change::ShorterOlderCopy:
        RenameCopyOver(file, std::vector<std::uint8_t>(theirs.older.begin(), theirs.older.begin() + 2 * length));
        break;
    case Change::OlderCopy: RenameCopyOver(file, theirs.older); break;
    case Change::ZeroedHead: {
        auto changed = bytes;
        std::fill_n(changed.begin() + recordAt(2), 64, 0);
        WriteInPlaceWithOldTimes(file, changed);
        break;
    }
    case Change::ZeroedTail: {
        auto changed = bytes;
        std::fill_n(changed.begin() + recordAt(3) - 100, 100, 0);
        WriteInPlaceWithOldTimes(file, changed);
        break;
    }
    }
}

}  // namespace testsupport
