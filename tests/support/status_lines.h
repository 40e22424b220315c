// A recorder of the status lines the program writes in the main window, for
// tests.  It installs its observer when made and removes it when destroyed;
// make it a member of the fixture or a local of the test.
#pragma once

#include <string>
#include <vector>

#include "core/status.h"

namespace testsupport {

class StatusRecorder {
public:
    StatusRecorder()
    {
        core::SetStatusObserver([this](bool first, const std::string& text) {
            if (first)
                page.clear();
            page.push_back(text);
            lines.push_back(text);
        });
    }
    ~StatusRecorder() { core::SetStatusObserver({}); }
    StatusRecorder(const StatusRecorder&) = delete;
    StatusRecorder& operator=(const StatusRecorder&) = delete;

    // The lines since the last one that cleared the window (ShowStatus).
    std::vector<std::string> page;
    // Every line, in order.
    std::vector<std::string> lines;
};

}  // namespace testsupport
