// A folder of this computer served over SSH and mounted with sshfs, as a
// user mounts a working folder another computer writes too: an sshd of the
// test's own (its own configuration, host key and user key in a temporary
// folder, listening on 127.0.0.1 alone, on a free port) and an sshfs
// client with the mount options given.  Stop unmounts and ends both
// processes, each wait bounded, whatever state Start left them in.
//
// The children end with the test process however it ends: each is killed
// by the system when the thread that started it ends (PR_SET_PDEATHSIG, so
// a share is started and stopped on the thread that lives as long as it:
// the test's main thread), and they stand in a process group of their own,
// which Stop kills whole (the ssh client sshfs starts belongs to it too).
// The key folder is named after the test process and its parent (their
// numbers and start times), so that what a killed test left (its key folder,
// a mount whose sshfs is gone, a process still naming its key folder) is
// told from a share of a test that still runs, and is cleared at the next
// Start (where a running test killed the process that held it, by that
// test's own).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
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
// appended to log; -1 when it could not be started.  The child is killed
// when the calling thread ends (PR_SET_PDEATHSIG); with group, it joins the
// process group *group (0: it leads a new one, whose number *group gets).
// Between fork and exec the child makes only calls that are safe in a
// copy of a process with threads.
inline pid_t SpawnLogged(const std::vector<std::string>& args, const std::string& log, pid_t* group = nullptr)
{
    if (args.empty() || args[0].empty()) return -1;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t join = group != nullptr ? *group : -1;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (join >= 0 && ::setpgid(0, join) != 0) ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent already gone before the line above sent no signal.
        if (::getppid() != parent) ::_exit(127);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(127);
        if (in > 2) ::close(in);
        if (out > 2) ::close(out);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    // Also set here, so that the group stands before either side goes on.
    if (group != nullptr) {
        if (join > 0 && ::setpgid(pid, join) == 0)
            *group = join;
        else if (::setpgid(pid, pid) == 0 || join <= 0)
            *group = pid;
    }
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

// The fusermount of this system ("" when none).
inline std::string FusermountPath()
{
    const std::string three = ProgramPath("fusermount3");
    return three.empty() ? ProgramPath("fusermount") : three;
}

// The mount points of sshfs mounts, as /proc/self/mountinfo lists them (its
// octal escapes undone).
inline std::vector<std::string> SshfsMountPoints()
{
    std::vector<std::string> points;
    std::ifstream info("/proc/self/mountinfo");
    std::string line;
    while (std::getline(info, line)) {
        // "id parent major:minor root point options [optional...] - type source ..."
        std::istringstream fields(line);
        std::string field, point;
        for (int k = 0; k < 5 && fields >> field; ++k)
            if (k == 4) point = field;
        while (fields >> field && field != "-") {
        }
        std::string type;
        fields >> type;
        if (type != "fuse.sshfs") continue;
        std::string plain;
        for (std::size_t at = 0; at < point.size(); ++at) {
            if (point[at] == '\\' && at + 3 < point.size()) {
                plain += static_cast<char>(std::stoi(point.substr(at + 1, 3), nullptr, 8));
                at += 3;
            } else {
                plain += point[at];
            }
        }
        points.push_back(plain);
    }
    return points;
}

// When a process started: the 22nd field of its stat, in clock ticks since
// the system's start; "" when it is gone.
inline std::string ProcessStart(pid_t pid)
{
    const std::string stat = TextOf("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name = stat.rfind(')');
    if (name == std::string::npos) return "";
    std::istringstream fields(stat.substr(name + 1));
    std::string field;
    for (int k = 3; k <= 22 && fields >> field; ++k)
        if (k == 22) return field;
    return "";
}

// The processes of this user whose command line names text (never this
// process).
inline std::vector<pid_t> ProcessesNaming(const std::string& text)
{
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == ::getpid()) continue;
        struct stat owner {};
        const std::string folder = std::string("/proc/") + entry->d_name;
        if (::stat(folder.c_str(), &owner) != 0 || owner.st_uid != ::geteuid()) continue;
        std::string line = TextOf(folder + "/cmdline");
        for (char& c : line)
            if (c == '\0') c = ' ';
        if (line.find(text) != std::string::npos) found.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return found;
}

// The name a share's key folder starts with, and the name of the folders
// the tests mount their shares on.
inline constexpr const char* kShareFolderPrefix = "/tmp/sshfs_share_";
inline constexpr const char* kShareMountPrefix = "/tmp/sshfs_mount_";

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
        ClearLeftovers();
        std::string pattern = kShareFolderPrefix + std::to_string(::getpid()) + "_" + ProcessStart(::getpid()) + "_" +
                              std::to_string(::getppid()) + "_" + ProcessStart(::getppid()) + "_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return "no temporary folder";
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
            group_ = 0;
            sshd_ = SpawnLogged({ProgramPath("sshd"), "-D", "-e", "-f", keys_ + "/sshd_config"}, log, &group_);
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
                             log, &group_);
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
        if (!mount_.empty() && Mounted(mount_))
            RunBounded({FusermountPath(), "-u", "-z", mount_}, keys_ + "/log", 10);
        // Unmounted, sshfs ends by itself.
        if (sshfs_ > 0 && WaitBounded(sshfs_, 5)) sshfs_ = -1;
        EndChild(sshfs_, 5);
        // What is left of the group (sshd, the ssh client of sshfs) is
        // killed while sshd, not yet waited for, keeps the group's number
        // from being taken.
        if (group_ > 0 && sshd_ > 0) ::kill(-group_, SIGKILL);
        group_ = -1;
        EndChild(sshd_, 5);
        if (!keys_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(keys_, ignored);
            keys_.clear();
        }
        mount_.clear();
    }

    // The share's processes and its key folder, for the tests of what a
    // killed test leaves.
    pid_t SshdId() const { return sshd_; }
    pid_t SshfsId() const { return sshfs_; }
    const std::string& KeyFolder() const { return keys_; }

    // Clears what shares of tests that no longer run left: every key folder
    // whose test process is gone (or is another process under its number
    // now), the processes of this user still naming it (its sshd, its
    // sshfs and sshfs's ssh client, where they outlived their test), and
    // then every sshfs mount whose sshfs is gone (its folder answers "not
    // connected") on a folder named as the tests name theirs
    // (kShareMountPrefix), unmounted, its folder removed when empty.  The
    // shares of tests that still run are left alone.
    static void ClearLeftovers()
    {
        const std::string prefix = kShareFolderPrefix;
        const std::size_t slash = prefix.rfind('/');
        const std::string folder = prefix.substr(0, slash);
        const std::string start = prefix.substr(slash + 1);
        DIR* tmp = ::opendir(folder.c_str());
        std::vector<std::string> left;
        if (tmp != nullptr) {
            while (const dirent* entry = ::readdir(tmp)) {
                const std::string name = entry->d_name;
                if (name.compare(0, start.size(), start) != 0) continue;
                const std::string path = folder + "/" + name;
                struct stat st {};
                if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
                // "<pid>_<start>_<parent>_<its start>_XXXXXX"; a folder
                // named otherwise is of a run that kept no such record, and
                // is left by now.  A share of a test process that still
                // runs is its own; one of a process a running test started
                // (and killed) is that test's to clear, not another's that
                // runs beside it.
                std::istringstream owner(name.substr(start.size()));
                std::string pid, started, parent, parentStarted;
                const bool named = std::getline(owner, pid, '_') && std::getline(owner, started, '_');
                const bool parented = named && std::getline(owner, parent, '_') && std::getline(owner, parentStarted, '_');
                const auto runs = [](const std::string& number, const std::string& when) {
                    return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos &&
                           number.size() < 10 && ProcessStart(static_cast<pid_t>(std::stol(number))) == when;
                };
                if (named && runs(pid, started)) continue;
                if (parented && parent != std::to_string(::getpid()) && runs(parent, parentStarted)) continue;
                left.push_back(path);
            }
            ::closedir(tmp);
        }
        for (const std::string& keys : left) {
            std::vector<pid_t> processes = ProcessesNaming(keys + "/");
            for (const pid_t pid : processes) ::kill(pid, SIGKILL);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!processes.empty() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                processes = ProcessesNaming(keys + "/");
            }
            std::error_code ignored;
            std::filesystem::remove_all(keys, ignored);
        }
        for (const std::string& point : SshfsMountPoints()) {
            if (point.rfind(kShareMountPrefix, 0) != 0) continue;
            // Asked of sshfs itself: the kernel answers a plain stat from
            // the attributes it keeps for a while after sshfs is gone.
            struct statx st {};
            if (::statx(AT_FDCWD, point.c_str(), AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &st) == 0 ||
                errno != ENOTCONN)
                continue;
            RunBounded({FusermountPath(), "-u", "-z", point}, "/dev/null", 10);
            if (!Mounted(point)) ::rmdir(point.c_str());
        }
    }

private:
    std::string keys_;   // the keys, sshd's configuration and the logs
    std::string mount_;
    std::string user_;
    int port_ = 0;
    pid_t sshd_ = -1;
    pid_t sshfs_ = -1;
    pid_t group_ = -1;   // the process group of both
};

}  // namespace testsupport
