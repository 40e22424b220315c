// A recorder of the message boxes the program shows, for tests: it answers
// them from a queue, then by a fallback.  It installs its hook when made and
// removes it when destroyed; make it a member of the fixture or a local of the
// test.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/msgbox.h"

namespace testsupport {

class MessageBoxRecorder {
public:
    MessageBoxRecorder()
    {
        platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
            boxes.push_back(r);
            if (!answers.empty()) {
                const platform::MsgAnswer a = answers.front();
                answers.pop_front();
                return a;
            }
            return fallback ? fallback(r) : platform::MsgAnswer::Ok;
        });
    }
    ~MessageBoxRecorder() { platform::SetMessageBoxHook({}); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // Every box shown, in order.
    std::vector<platform::MessageBoxRequest> boxes;
    // Answers given to the next boxes, in order.
    std::deque<platform::MsgAnswer> answers;
    // The answer once the queue is empty (empty: Ok).
    std::function<platform::MsgAnswer(const platform::MessageBoxRequest&)> fallback;
};

}  // namespace testsupport
