// What other programs do to a database file the program keeps open: a
// synchronisation tool renames its copy over it, a copy is written over it
// in place with its times set back, a tool changes only its metadata.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

inline std::vector<std::uint8_t> BytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Another file renamed over path (its bytes, or those of the file there now).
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

}  // namespace testsupport
