// A thread of a test beside the user-interface thread, which is the test's
// own.  Another thread hands its texts, fonts and status lines to the
// user-interface thread and waits for them (platform/graphics.h), as it does
// its boxes and dialogs: so the test handles events, as the program's event
// loop would, wherever it waits for such a thread.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "platform/application.h"

namespace testsupport {

// Handles the events of the user-interface thread for a moment.
inline void HandleUiEvents()
{
    platform::HandleEventsFor(1);
}

// Runs `work` on a thread of its own from construction; Join (or the end of
// the object) handles events until the thread has ended.
class BesideUiThread {
public:
    explicit BesideUiThread(std::function<void()> work)
        : thread_([this, work = std::move(work)] {
              work();
              done_ = true;
          })
    {
    }
    ~BesideUiThread() { Join(); }
    BesideUiThread(const BesideUiThread&) = delete;
    BesideUiThread& operator=(const BesideUiThread&) = delete;

    bool Done() const { return done_; }
    void Join()
    {
        while (!done_)
            HandleUiEvents();
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Runs `work` on a thread of its own and returns when it has ended.
inline void RunBesideUiThread(std::function<void()> work)
{
    BesideUiThread(std::move(work)).Join();
}

}  // namespace testsupport
