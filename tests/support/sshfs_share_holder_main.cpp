// A test process that holds an sshfs share (support/sshfs_share.h), for the
// test of what a killed test leaves: it serves argv[1] and mounts it on
// argv[2], writes one line on its standard output ("started", sshd's and
// sshfs's process numbers and the key folder; or "failed" and why) and holds
// the share until its standard input ends.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/sshfs_share.h"

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    testsupport::SshfsShare share;
    const std::string failed = share.Start(argv[1], argv[2], "");
    if (!failed.empty()) {
        std::printf("failed %s\n", failed.c_str());
        return 1;
    }
    std::printf("started %d %d %s\n", static_cast<int>(share.SshdId()), static_cast<int>(share.SshfsId()),
                share.KeyFolder().c_str());
    std::fflush(stdout);
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    return 0;
}
