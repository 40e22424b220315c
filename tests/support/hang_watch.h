// Telling a hung process from a slow one by its CPU time, not by the clock.
// A process blocked for good (in the open of a FIFO no one opens from the
// other end, on a condition no thread will signal) uses no CPU time and has
// every thread asleep; one that is merely slow on a busy computer is runnable
// and goes on getting CPU time, however little.  So a hang is a long run of
// samples in which the process used no CPU time and no thread of it was
// running or in the disk's uninterruptible wait; and a loop that never ends
// is a budget of CPU time spent, which the wall clock does not measure.
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace testsupport {

// The samples are taken about once a second; a hang is this many samples in
// a row with the process asleep (two minutes at one a second, with the
// process using no CPU time all that while).
inline constexpr int kHangSamples = 120;
// Less CPU time than this (s) between two samples is none: what the kernel
// charges a sleeping process for a wake-up or two.
inline constexpr double kNoCpuSeconds = 0.002;
// A loop that never ends, where the work sets no budget of its own: more CPU
// time than any of the guarded work takes under the sanitizers (s).
inline constexpr double kCpuBudgetSeconds = 600.0;

// The "tid (name) S ..." line of /proc/<pid>/stat or of one of its threads,
// split after the name's last ')' (a name may hold spaces and brackets): the
// fields from the state on; "" when it cannot be read.
inline std::string StatFields(const std::string& path)
{
    std::FILE* stat = std::fopen(path.c_str(), "r");
    if (stat == nullptr) return "";
    char line[1024] = {};
    const std::size_t got = std::fread(line, 1, sizeof line - 1, stat);
    std::fclose(stat);
    const std::string text(line, got);
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? "" : text.substr(close + 2);
}

// The CPU time process `pid` has used, in seconds: its CPU-time clock, or
// where that cannot be had the user and system ticks the kernel lists for
// it; negative when neither can be read (the process has ended).
inline double CpuSeconds(pid_t pid)
{
    clockid_t clock{};
    timespec ts{};
    if (::clock_getcpuclockid(pid, &clock) == 0 && ::clock_gettime(clock, &ts) == 0)
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    // From the state on, utime and stime are the 12th and 13th fields.
    std::istringstream fields(StatFields("/proc/" + std::to_string(pid) + "/stat"));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system)) return -1.0;
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Whether every thread of process `pid` but `except` (the watcher's own, 0
// for none) sleeps: none running or runnable ('R') nor in the disk's
// uninterruptible wait ('D').  A thread that is gone meanwhile counts as
// asleep; a process whose threads cannot be listed does not.
inline bool AllThreadsAsleep(pid_t pid, pid_t except)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (dir == nullptr) return false;
    bool asleep = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        if (except != 0 && std::to_string(except) == entry->d_name) continue;
        const std::string fields = StatFields(tasks + "/" + entry->d_name + "/stat");
        if (!fields.empty() && (fields[0] == 'R' || fields[0] == 'D')) asleep = false;
    }
    ::closedir(dir);
    return asleep;
}

// Samples of one process's CPU time and its threads' states.
class HangJudge {
public:
    // `except`: a thread of process `pid` that is the watcher's own, not
    // counted (0 for none); `cpuBudget`: the CPU time (s) past which the
    // work is taken for a loop that never ends.
    HangJudge(pid_t pid, pid_t except, double cpuBudget = kCpuBudgetSeconds)
        : pid_(pid), except_(except), cpuBudget_(cpuBudget)
    {
        start_ = last_ = WorkCpuSeconds();
    }
    // One sample: "" while the process works or may yet; otherwise why it is
    // taken for hung.  With a watcher thread of its own, called from that
    // thread.
    std::string Sample()
    {
        const double now = WorkCpuSeconds();
        if (now < 0.0) return "";
        const bool usedNone = now - last_ < kNoCpuSeconds;
        last_ = now;
        asleepSamples_ = usedNone && AllThreadsAsleep(pid_, except_) ? asleepSamples_ + 1 : 0;
        if (asleepSamples_ >= kHangSamples)
            return "blocked: asleep with no CPU time used for " + std::to_string(kHangSamples) + " samples in a row";
        if (now - start_ > cpuBudget_)
            return "still at work after " + std::to_string(static_cast<int>(cpuBudget_)) + " s of CPU time";
        return "";
    }

private:
    // The process's CPU time but the watcher's own, which its samples spend.
    double WorkCpuSeconds() const
    {
        const double all = CpuSeconds(pid_);
        if (all < 0.0 || except_ == 0) return all;
        timespec own{};
        if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &own) != 0) return all;
        return all - (static_cast<double>(own.tv_sec) + static_cast<double>(own.tv_nsec) * 1e-9);
    }

    pid_t pid_;
    pid_t except_;
    double cpuBudget_;
    double start_ = 0.0;
    double last_ = 0.0;
    int asleepSamples_ = 0;
};

}  // namespace testsupport
