// Presses a button of the program's screen message box as soon as one is
// open, for tests that show the real box: it runs on a thread of its own and
// reaches the box through the user-interface thread, which is inside the
// box's own event loop meanwhile.  What the box showed is kept.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/application.h"
#include "platform/msgbox.h"
#include "platform/msgbox_qt.h"

namespace testsupport {

class BoxAnswerer {
public:
    explicit BoxAnswerer(platform::MsgAnswer answer)
        : thread_([this, answer] {
              while (!stop_) {
                  bool pressed = false;
                  platform::RunOnUiThread([&] {
                      std::string text, caption;
                      if (platform::OpenScreenMessageBox(text, caption)) {
                          text_ = text;
                          caption_ = caption;
                          platform::MsgAnswer byDefault;
                          if (platform::ScreenMessageBoxDefault(byDefault))
                              default_ = byDefault;
                          platform::ScreenMessageBoxButtons(buttons_);
                          platform::ScreenMessageBoxWidth(width_);
                          platform::ScreenMessageBoxHeight(height_, screenHeight_);
                          pressed = platform::PressScreenMessageBoxButton(answer);
                      }
                  });
                  if (pressed)
                      break;
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
              exited_ = true;
          })
    {
    }
    ~BoxAnswerer()
    {
        stop_ = true;
        // The thread may be waiting for the user-interface thread (this one).
        while (!exited_)
            platform::ProcessPendingEvents();
        thread_.join();
    }
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    std::string text_, caption_;
    platform::MsgAnswer default_ = platform::MsgAnswer::Ok;
    std::vector<std::string> buttons_;
    int width_ = 0;
    // The box's height and that of its screen's free area, in pixels.
    int height_ = 0;
    int screenHeight_ = 0;

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> exited_{false};
    std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace testsupport
