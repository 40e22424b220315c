// The guard that tells a hung test process from a slow one (support/
// hang_watch.h), judged on child processes whose state the test knows: one
// asleep for good is taken for hung once it has slept the guard's whole run
// of samples, and not a sample before; one that works is never, however
// many samples it gets, until it has spent the guard's budget of CPU time.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/hang_watch.h"

namespace {

using testsupport::HangJudge;
using testsupport::kHangSamples;
using testsupport::kNoCpuSeconds;

// A child process that sleeps for good, or spins without end; killed and
// reaped with the object.
class Child {
public:
    explicit Child(bool spin)
    {
        pid_ = ::fork();
        if (pid_ != 0) return;
        if (spin) {
            volatile unsigned long n = 0;
            for (;;) n = n + 1;
        }
        for (;;) ::pause();
    }
    ~Child()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits until the child has used more CPU time than the guard calls
    // none since `from` (s); returns its CPU time then.
    double WorkedSince(double from) const
    {
        double now = testsupport::CpuSeconds(pid_);
        while (now - from <= 2 * kNoCpuSeconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            now = testsupport::CpuSeconds(pid_);
        }
        return now;
    }

private:
    pid_t pid_ = -1;
};

TEST(HangJudge, AProcessAsleepForTheWholeRunOfSamplesIsHungAndNotBefore)
{
    const Child child(false);
    ASSERT_GT(child.Pid(), 0);
    // Asleep in pause(), where it stays.
    while (!testsupport::AllThreadsAsleep(child.Pid(), 0))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    HangJudge judge(child.Pid(), 0);
    for (int k = 1; k < kHangSamples; ++k) ASSERT_EQ(judge.Sample(), "") << "sample " << k;
    EXPECT_EQ(judge.Sample().rfind("blocked: asleep with no CPU time used", 0), 0u);
}

TEST(HangJudge, AProcessThatWorksIsNeverHungUntilItSpendsItsBudget)
{
    const Child child(true);
    ASSERT_GT(child.Pid(), 0);
    HangJudge judge(child.Pid(), 0);
    double cpu = testsupport::CpuSeconds(child.Pid());
    for (int k = 1; k <= 2 * kHangSamples; ++k) {
        cpu = child.WorkedSince(cpu);
        ASSERT_EQ(judge.Sample(), "") << "sample " << k;
    }

    // A budget of a tenth of a second: spent, the work is taken for a loop
    // that never ends.
    HangJudge budget(child.Pid(), 0, 0.1);
    const double start = testsupport::CpuSeconds(child.Pid());
    while (testsupport::CpuSeconds(child.Pid()) - start <= 0.1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(budget.Sample(), "still at work after 0 s of CPU time");
}

}  // namespace
