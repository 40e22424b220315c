// A folder of this computer served over SSH and mounted with sshfs, as a
// user mounts a working folder another computer writes too: an sshd of the
// test's own (its own configuration, host key and user key in a temporary
// folder, listening on 127.0.0.1 alone, on a free port) and an sshfs
// client with the mount options given.  Stop unmounts and ends both
// processes, each wait bounded, whatever state Start left them in.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

// The full name of program, from PATH or the folders sshd and fusermount
// are installed in; "" when none holds it.
inline std::string ProgramPath(const std::string& program)
{
    std::string folders = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    folders += ":/usr/sbin:/usr/bin:/sbin:/bin";
    std::stringstream in(folders);
    std::string folder;
    while (std::getline(in, folder, ':')) {
        if (folder.empty()) continue;
        const std::string path = folder + "/" + program;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

// Starts argv[0] with its input from /dev/null and its output and errors
// appended to log; -1 when it could not be started.
inline pid_t SpawnLogged(const std::vector<std::string>& args, const std::string& log)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits up to `seconds` for the child to end: true (and its status) when it
// did.
inline bool WaitBounded(pid_t pid, double seconds, int* status = nullptr)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int s = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &s, WNOHANG);
        if (ended == pid || ended < 0) {
            if (status != nullptr) *status = s;
            return true;
        }
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Ends the child: asked first (SIGTERM), killed when it has not ended
// within `seconds`.
inline void EndChild(pid_t& pid, double seconds)
{
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    if (!WaitBounded(pid, seconds)) {
        ::kill(pid, SIGKILL);
        WaitBounded(pid, seconds);
    }
    pid = -1;
}

// Runs a short program to its end, bounded: true when it exited with 0.
inline bool RunBounded(const std::vector<std::string>& args, const std::string& log, double seconds)
{
    pid_t pid = SpawnLogged(args, log);
    if (pid <= 0) return false;
    int status = 0;
    if (!WaitBounded(pid, seconds, &status)) {
        EndChild(pid, 2);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A port of 127.0.0.1 that nothing listens on now.
inline int FreeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t length = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

inline bool Listening(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// True when another file system is mounted on folder.
inline bool Mounted(const std::string& folder)
{
    struct stat at {}, parent {};
    return ::stat(folder.c_str(), &at) == 0 && ::stat((folder + "/..").c_str(), &parent) == 0 &&
           at.st_dev != parent.st_dev;
}

inline std::string TextOf(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SshfsShare {
public:
    SshfsShare() = default;
    SshfsShare(const SshfsShare&) = delete;
    SshfsShare& operator=(const SshfsShare&) = delete;
    ~SshfsShare() { Stop(); }

    // Why the test cannot run here: "" when FUSE, sshfs and sshd are all
    // there.
    static std::string Missing()
    {
        const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse < 0) return "no usable /dev/fuse";
        ::close(fuse);
        if (ProgramPath("sshfs").empty()) return "no sshfs";
        if (ProgramPath("fusermount3").empty() && ProgramPath("fusermount").empty()) return "no fusermount";
        if (ProgramPath("sshd").empty()) return "no sshd";
        if (ProgramPath("ssh-keygen").empty()) return "no ssh-keygen";
        return "";
    }

    // Serves `real` over SSH and mounts it on `mount` (an empty folder) with
    // sshfs and `options` (as given to -o; "" for sshfs's own defaults).
    // "" when the folder is mounted; otherwise what went wrong, with the
    // logs of sshd and sshfs.
    std::string Start(const std::string& real, const std::string& mount, const std::string& options)
    {
        char pattern[] = "/tmp/sshfs_share_XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return "no temporary folder";
        keys_ = pattern;
        mount_ = mount;
        const std::string log = keys_ + "/log";
        for (const char* key : {"host_key", "user_key"})
            if (!RunBounded({ProgramPath("ssh-keygen"), "-q", "-t", "ed25519", "-N", "", "-f", keys_ + "/" + key}, log,
                            30))
                return "ssh-keygen failed: " + TextOf(log);
        std::filesystem::copy_file(keys_ + "/user_key.pub", keys_ + "/authorized_keys");
        const passwd* user = ::getpwuid(::geteuid());
        if (user == nullptr) return "no user name";
        user_ = user->pw_name;
        // sshd run by root wants its privilege separation folder, which the
        // system's own service makes at its start.
        if (::geteuid() == 0) ::mkdir("/run/sshd", 0755);

        // The port is free when looked up; another process may take it
        // before sshd binds it, and sshd is then started on another.
        for (int attempt = 0; attempt < 5 && sshd_ <= 0; ++attempt) {
            port_ = FreeLoopbackPort();
            if (port_ == 0) continue;
            std::ofstream config(keys_ + "/sshd_config", std::ios::trunc);
            config << "ListenAddress 127.0.0.1:" << port_ << "\n"
                   << "AddressFamily inet\n"
                   << "HostKey " << keys_ << "/host_key\n"
                   << "AuthorizedKeysFile " << keys_ << "/authorized_keys\n"
                   << "AllowUsers " << user_ << "\n"
                   << "PidFile none\n"
                   << "StrictModes no\n"
                   << "UsePAM no\n"
                   << "PasswordAuthentication no\n"
                   << "KbdInteractiveAuthentication no\n"
                   << "PermitRootLogin prohibit-password\n"
                   << "Subsystem sftp internal-sftp\n";
            config.close();
            sshd_ = SpawnLogged({ProgramPath("sshd"), "-D", "-e", "-f", keys_ + "/sshd_config"}, log);
            if (sshd_ <= 0) return "sshd could not be started";
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!Listening(port_)) {
                if (WaitBounded(sshd_, 0.05)) {
                    sshd_ = -1;
                    break;
                }
                if (std::chrono::steady_clock::now() > until) {
                    EndChild(sshd_, 5);
                    return "sshd did not listen: " + TextOf(log);
                }
            }
        }
        if (sshd_ <= 0) return "sshd did not start: " + TextOf(log);

        std::string all = "IdentityFile=" + keys_ + "/user_key,IdentitiesOnly=yes,BatchMode=yes,"
                          "StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,LogLevel=ERROR,port=" +
                          std::to_string(port_);
        if (!options.empty()) all += "," + options;
        sshfs_ = SpawnLogged({ProgramPath("sshfs"), "-f", "-F", "/dev/null", "-o", all,
                              user_ + "@127.0.0.1:" + real, mount},
                             log);
        if (sshfs_ <= 0) return "sshfs could not be started";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Mounted(mount)) {
            if (WaitBounded(sshfs_, 0.05)) {
                sshfs_ = -1;
                return "sshfs ended: " + TextOf(log);
            }
            if (std::chrono::steady_clock::now() > until) return "sshfs did not mount: " + TextOf(log);
        }
        return "";
    }

    // Unmounts the folder (lazily: a process still in it does not hold the
    // unmount), then ends sshfs and sshd; every wait is bounded.
    void Stop()
    {
        if (!mount_.empty() && Mounted(mount_)) {
            std::string fusermount = ProgramPath("fusermount3");
            if (fusermount.empty()) fusermount = ProgramPath("fusermount");
            RunBounded({fusermount, "-u", "-z", mount_}, keys_ + "/log", 10);
        }
        // Unmounted, sshfs ends by itself.
        if (sshfs_ > 0 && WaitBounded(sshfs_, 5)) sshfs_ = -1;
        EndChild(sshfs_, 5);
        EndChild(sshd_, 5);
        if (!keys_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(keys_, ignored);
            keys_.clear();
        }
        mount_.clear();
    }

private:
    std::string keys_;   // the keys, sshd's configuration and the logs
    std::string mount_;
    std::string user_;
    int port_ = 0;
    pid_t sshd_ = -1;
    pid_t sshfs_ = -1;
};

}  // namespace testsupport
