// The size of a file asked of its file system afresh.
#include "platform/fresh_size.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

std::int64_t FreshFileSize(const std::string& path)
{
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_FORCE_SYNC, STATX_SIZE, &st) != 0 || (st.stx_mask & STATX_SIZE) == 0)
        return -1;
    return static_cast<std::int64_t>(st.stx_size);
}

}  // namespace platform
