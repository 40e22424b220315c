// The bytes the calling thread has handed to the system's read and write
// calls so far ("rchar:" and "wchar:" of /proc/thread-self/io): a test takes
// the difference over a command to bound what it moves.  -1 when the file
// cannot be read.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace testsupport {

inline std::int64_t ThreadBytes(const std::string& which)
{
    std::ifstream io("/proc/thread-self/io");
    std::string name;
    std::int64_t value = 0;
    while (io >> name >> value)
        if (name == which) return value;
    return -1;
}
inline std::int64_t ThreadBytesRead()
{
    return ThreadBytes("rchar:");
}
inline std::int64_t ThreadBytesWritten()
{
    return ThreadBytes("wchar:");
}

}  // namespace testsupport
