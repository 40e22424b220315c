// A busy computer for a test: every thread of the test process (and so every
// process it starts) held to one processor, and processes that do nothing but
// spin on that processor beside it.  What the code under test then gets is a
// slice of a core, as on a one-core virtual machine running a build or an
// old laptop whose cores another program fills.
#pragma once

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Holds every thread of this process to one processor of those it may use
// while it lives; processes started meanwhile inherit the hold.
class PinnedToOneProcessor {
public:
    PinnedToOneProcessor()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ::sched_getaffinity(0, sizeof allowed, &allowed);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                cpu_ = cpu;
                break;
            }
        CPU_ZERO(&one_);
        CPU_SET(cpu_, &one_);
        for (const pid_t thread : Threads()) {
            cpu_set_t before;
            CPU_ZERO(&before);
            if (::sched_getaffinity(thread, sizeof before, &before) != 0)
                continue;
            if (::sched_setaffinity(thread, sizeof one_, &one_) == 0)
                held_.emplace_back(thread, before);
        }
    }
    ~PinnedToOneProcessor()
    {
        for (const auto& [thread, before] : held_)
            ::sched_setaffinity(thread, sizeof before, &before);
    }
    PinnedToOneProcessor(const PinnedToOneProcessor&) = delete;
    PinnedToOneProcessor& operator=(const PinnedToOneProcessor&) = delete;

    const cpu_set_t& Processor() const { return one_; }

private:
    static std::vector<pid_t> Threads()
    {
        std::vector<pid_t> threads;
        DIR* tasks = ::opendir("/proc/self/task");
        if (tasks == nullptr)
            return {0};
        while (const dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.')
                threads.push_back(static_cast<pid_t>(std::atoi(entry->d_name)));
        ::closedir(tasks);
        return threads;
    }

    int cpu_ = 0;
    cpu_set_t one_{};
    std::vector<std::pair<pid_t, cpu_set_t>> held_;
};

// `count` processes spinning on the processors given while it lives; they
// end with it, and with the test process however that ends.
class BusyLoops {
public:
    BusyLoops(int count, const cpu_set_t& processors)
    {
        const pid_t parent = ::getpid();
        for (int k = 0; k < count; ++k) {
            const pid_t child = ::fork();
            if (child == 0) {
                // Only system calls here: the parent has threads.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent)
                    ::_exit(0);
                ::sched_setaffinity(0, sizeof processors, &processors);
                volatile unsigned long spins = 0;
                for (;;)
                    spins = spins + 1;
            }
            if (child > 0)
                children_.push_back(child);
        }
    }
    ~BusyLoops()
    {
        for (const pid_t child : children_)
            ::kill(child, SIGKILL);
        for (const pid_t child : children_)
            ::waitpid(child, nullptr, 0);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

    int Count() const { return static_cast<int>(children_.size()); }

private:
    std::vector<pid_t> children_;
};

// The processor time, in seconds, of this process's children that have
// ended and been waited for.
inline double EndedChildrenCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace testsupport
