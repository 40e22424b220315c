// The size of a file asked of its file system afresh, past what a network
// share's client keeps of it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The size of the file at path, in bytes, asked of the file system now
// (statx with AT_STATX_FORCE_SYNC), not taken from the attributes the
// kernel keeps; -1 when nothing can be learnt of path.  A network client
// that keeps a file's attributes for a while (sshfs: a second in the
// kernel, 20 s of its own) is made to answer; sshfs learns a file's
// attributes anew at each open, so asked right after a unit opened the
// file, this is the size on the other computer's disk.  The kernel then
// holds that size, and reads of the file go to its end (it cuts every read
// at the size it holds).  On a local disk it is the size a look at the
// file gives.
std::int64_t FreshFileSize(const std::string& path);

}  // namespace platform
