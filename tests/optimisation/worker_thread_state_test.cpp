// A long run's worker keeps no per-thread state of the program's whose
// destructor the C library must register while the run works: that
// registration is an allocation of the library's own, and where the
// address space has no room left for it the library ends the whole program
// ("Fatal glibc error: failed to register TLS destructor: out of memory")
// instead of the run.  The registrations are counted here as the compiler's
// code makes them, through __cxa_thread_atexit, which this executable
// defines in front of the C++ runtime's (and hands on to it).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "core/state.h"
#include "optimisation/mounting_run.h"
#include "optimisation/pattern_search.h"
#include "optimisation/progress_charts.h"
#include "optimisation/state.h"
#include "platform/run.h"
#include "records/state.h"
#include "solvers/demo_fixture.h"
#include "solvers/state.h"
#include "support/message_boxes.h"

#include "optimisation/run_folder.h"

namespace {

// While armed: the registrations made on any thread but the one that armed
// it, for an object's destructor in this program's own code (its libraries
// are linked into the executable; the toolkit's and the C++ runtime's live
// in shared libraries of their own).
std::atomic<bool> armed{false};
std::atomic<int> registeredOnWorkers{0};
std::thread::id armingThread;

bool InThisExecutable(void* code)
{
    Dl_info here{}, there{};
    if (::dladdr(reinterpret_cast<void*>(&InThisExecutable), &here) == 0 || ::dladdr(code, &there) == 0)
        return false;
    return here.dli_fbase == there.dli_fbase;
}

}  // namespace

extern "C" int __cxa_thread_atexit(void (*destructor)(void*), void* object, void* dso)
{
    using Register = int (*)(void (*)(void*), void*, void*);
    static const auto runtime = reinterpret_cast<Register>(::dlsym(RTLD_NEXT, "__cxa_thread_atexit"));
    if (armed.load() && std::this_thread::get_id() != armingThread &&
        InThisExecutable(reinterpret_cast<void*>(destructor)))
        registeredOnWorkers.fetch_add(1);
    return runtime(destructor, object, dso);
}

namespace {

class WorkerThreadState : public runfolder::RunFolderTest {
protected:
    WorkerThreadState() : RunFolderTest("boat_worker_thread_state") {}
    testsupport::MessageBoxRecorder boxes_;
};

// The optimum mounting of the demo runabout, stopped after a few trials: its
// worker draws its progress page (the thread's own drawing state is made at
// its first drawing) and runs its trials.
TEST_F(WorkerThreadState, AMountingRunsWorkerRegistersNoThreadDestructorOfTheProgram)
{
    demofixture::SetUpDemoProject(0, 10);
    solvers::CalcOptions.PayloadCount = 2;
    solvers::CalcOptions.SpeedCount = 20;
    solvers::CalcOptions.BuoyancyOn = false;
    records::SelectedProp = 2;
    optimisation::MountingProgressPauseMs = 0;
    optimisation::MountingOptions = {true, true, true};
    core::SetLanguage(2);
    auto calls = std::make_shared<int>(0);
    optimisation::TargetOverride.Mounting = [calls] {
        const float criterion = optimisation::MountingTarget();
        if (++*calls == 3)
            core::RunFlag = false;
        return criterion;
    };

    armingThread = std::this_thread::get_id();
    registeredOnWorkers = 0;
    armed = true;
    core::RunFlag = false;
    ASSERT_TRUE(optimisation::StartMountingThread());
    platform::JoinRun();
    armed = false;
    EXPECT_GE(*calls, 3);
    EXPECT_EQ(registeredOnWorkers.load(), 0);
}

}  // namespace
