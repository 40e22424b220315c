#include "platform/application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/run.h"
#include "platform/ui_calls.h"

// The toolkit's queues and semaphores are not built for the thread
// sanitizer, so it cannot see that a posted call happens after the code
// that posted it.  In a sanitizer build each hand-off says so itself.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
static void HandOffRelease(void* addr) { __tsan_release(addr); }
static void HandOffAcquire(void* addr) { __tsan_acquire(addr); }
#else
static void HandOffRelease(void*) {}
static void HandOffAcquire(void*) {}
#endif

namespace platform {

namespace {

// A call posted to the user-interface thread.
class UiCallEvent : public QEvent {
public:
    static QEvent::Type Kind()
    {
        static const QEvent::Type kind = static_cast<QEvent::Type>(QEvent::registerEventType());
        return kind;
    }
    explicit UiCallEvent(std::function<void()> fn) : QEvent(Kind()), fn_(std::move(fn)) {}
    void Run() { fn_(); }

private:
    std::function<void()> fn_;
};

// Lives on the user-interface thread and runs the posted calls.
class UiCallReceiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        HandOffAcquire(e);  // before the first read of a posted call
        if (e->type() != UiCallEvent::Kind())
            return QObject::event(e);
        static_cast<UiCallEvent*>(e)->Run();
        return true;
    }
};

// The thread that made the application object: the user-interface thread.
std::atomic<std::thread::id> uiThread{};

UiCallReceiver* Receiver()
{
    static UiCallReceiver* receiver = [] {
        auto* r = new UiCallReceiver;
        QCoreApplication* app = QCoreApplication::instance();
        if (r->thread() != app->thread())
            r->moveToThread(app->thread());
        return r;
    }();
    return receiver;
}

}  // namespace

void InitApplication(int& argc, char** argv)
{
    if (QCoreApplication::instance() != nullptr)
        return;
    new QApplication(argc, argv);
    uiThread = std::this_thread::get_id();
    Receiver();
}

int RunEventLoop()
{
    const int code = QApplication::exec();
    // A run still working when the event loop ends is stopped and joined, so
    // that nothing it reads is destroyed under it.
    StopAndJoinRun();
    return code;
}

bool IsUiThread()
{
    // Asked at every drawing call, on every thread: answered by the thread's
    // id, without the toolkit, which would adopt a worker as a thread of its
    // own to answer (see graphics.h).
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return true;
    const std::thread::id ui = uiThread.load();
    if (ui != std::thread::id())
        return std::this_thread::get_id() == ui;
    // An application object made elsewhere (the help viewer's).
    return QThread::currentThread() == app->thread();
}

void PostToUiThread(std::function<void()> fn)
{
    if (QCoreApplication::instance() == nullptr) {
        fn();
        return;
    }
    auto* e = new UiCallEvent(std::move(fn));
    HandOffRelease(e);
    QCoreApplication::postEvent(Receiver(), e);
}

void RunOnUiThread(const std::function<void()>& fn)
{
    if (IsUiThread()) {
        fn();
        return;
    }
    // The caller waits on a condition of its own: the sanitizer sees the
    // waiting and the waking, so everything fn did is known to come first.
    // What fn throws (a refused allocation) is thrown on in the caller,
    // whose command ends it: through the event loop it would end the
    // program, and the caller would wait for ever.
    struct Waiting {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::exception_ptr thrown;
    } waiting;
    const std::function<void()>* call = &fn;
    PostToUiThread([call, w = &waiting] {
        std::exception_ptr thrown;
        try {
            (*call)();
        } catch (...) {
            thrown = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(w->m);
        w->thrown = thrown;
        w->done = true;
        w->cv.notify_one();
    });
    std::unique_lock<std::mutex> lock(waiting.m);
    waiting.cv.wait(lock, [&] { return waiting.done; });
    if (waiting.thrown)
        std::rethrow_exception(waiting.thrown);
}

void StartWorkerThread(std::function<void()> fn)
{
    std::thread(std::move(fn)).detach();
}

void ProcessPendingEvents()
{
    if (QCoreApplication::instance() != nullptr && IsUiThread())
        QCoreApplication::processEvents();
}

void HandleEventsFor(int milliseconds)
{
    if (QCoreApplication::instance() == nullptr || !IsUiThread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
        return;
    }
    // The spell ends with the timer's event, which also wakes its last wait.
    QTimer spell;
    spell.setSingleShot(true);
    spell.setTimerType(Qt::PreciseTimer);
    spell.start(std::max(milliseconds, 0));
    while (spell.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void RefuseToolkitThreads()
{
    // Below the least stack a thread may have: every start fails.
    QThreadPool::globalInstance()->setStackSize(1);
}

// ---- The long run --------------------------------------------------------

namespace {

struct RunRecord {
    std::mutex mutex;
    std::thread thread;
    bool inProgress = false;        // from StartRun until the finishing step ran
    std::function<void()> requestStop;
};

RunRecord& TheRun()
{
    static RunRecord run;
    return run;
}

std::atomic<RunStartFault> startFault{RunStartFault::None};

void MarkRunEnded()
{
    RunRecord& r = TheRun();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.inProgress = false;
    r.requestStop = nullptr;
}

// The run's end, rung by the worker and heard on the user-interface thread:
// an eventfd watched by a socket notifier, made once on that thread.
// Ringing is one write(2): nothing allocated, no toolkit lock taken, so a
// worker refused memory (by the toolkit's containers too, which take theirs
// from malloc) still ends its run.  The finishing step waits in `ending`.
struct RunEndBell {
    int fd = -1;
    std::function<void()> ending;  // user-interface thread only
};

RunEndBell& TheBell()
{
    static RunEndBell bell;
    return bell;
}

void HearBell()
{
    RunEndBell& bell = TheBell();
    std::uint64_t rings = 0;
    if (::read(bell.fd, &rings, sizeof rings) != static_cast<ssize_t>(sizeof rings))
        return;  // woken for nothing
    HandOffAcquire(&bell);
    std::function<void()> end = std::move(bell.ending);
    bell.ending = nullptr;
    if (end)
        end();
}

// Hangs the bell where it is not yet (the first run): throws
// std::system_error when the system gives no descriptor, std::bad_alloc
// when no memory, and then hangs nothing.
void HangBell()
{
    RunEndBell& bell = TheBell();
    if (bell.fd >= 0)
        return;
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "no descriptor for the run's end");
    try {
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, Receiver());
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { HearBell(); });
    } catch (...) {
        ::close(fd);
        throw;
    }
    bell.fd = fd;
}

void RingBell()
{
    RunEndBell& bell = TheBell();
    HandOffRelease(&bell);
    const std::uint64_t one = 1;
    // An eventfd's write fails only when its count would overflow.
    while (::write(bell.fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool StartRun(RunSteps steps)
{
    RunRecord& r = TheRun();
    std::thread previous;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.inProgress)
            return false;
        previous = std::move(r.thread);  // ended; only its thread object is left
        r.inProgress = true;
        r.requestStop = std::move(steps.requestStop);
    }
    if (previous.joinable())
        previous.join();
    std::thread worker;
    try {
        // The run's end is made ready here: the worker ends its run without
        // allocating and without the toolkit, so that a worker whose memory
        // ran short still ends it.
        std::function<void()> end = [finished = std::move(steps.finished)] {
            if (finished)
                finished();
            MarkRunEnded();
        };
        const bool bellRings = QCoreApplication::instance() != nullptr && IsUiThread();
        std::unique_ptr<UiCallEvent> ending;
        if (bellRings)
            HangBell();
        else if (QCoreApplication::instance() != nullptr)
            ending = std::make_unique<UiCallEvent>(std::move(end));
        switch (startFault.load()) {
        case RunStartFault::NoThread:
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "the system started no thread");
        case RunStartFault::NoMemory:
            throw std::bad_alloc();
        case RunStartFault::None:
            break;
        }
        if (bellRings)
            TheBell().ending = std::move(end);
        worker = std::thread([work = std::move(steps.work), end = std::move(end), ending = std::move(ending),
                              bellRings]() mutable {
            if (work)
                work();
            if (bellRings) {
                RingBell();
                return;
            }
            if (!ending) {
                end();
                return;
            }
            // Started away from the user-interface thread: the end goes there
            // as a posted call, which the toolkit deletes once it has run.
            UiCallEvent* e = ending.release();
            HandOffRelease(e);
            QCoreApplication::postEvent(Receiver(), e);
        });
    } catch (...) {
        // No thread (the system refused one, or the memory for its start):
        // no run is in progress, and nothing waits for its end.
        TheBell().ending = nullptr;
        MarkRunEnded();
        throw;
    }
    std::lock_guard<std::mutex> lock(r.mutex);
    r.thread = std::move(worker);
    return true;
}

bool RunInProgress()
{
    RunRecord& r = TheRun();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.inProgress;
}

void JoinRun()
{
    RunRecord& r = TheRun();
    if (IsUiThread() && QCoreApplication::instance() != nullptr) {
        // The finishing step is posted to this thread: handle events (but no
        // user input) until it has run.  The post wakes the wait.
        while (RunInProgress())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.thread.get_id() == std::this_thread::get_id())
            return;  // the run itself cannot wait for its own end
        worker = std::move(r.thread);
    }
    if (worker.joinable())
        worker.join();
}

void SetRunStartFault(RunStartFault fault)
{
    startFault = fault;
}

void StopAndJoinRun()
{
    RunRecord& r = TheRun();
    std::function<void()> stop;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        stop = r.requestStop;
    }
    if (stop)
        stop();
    JoinRun();
}

}  // namespace platform
