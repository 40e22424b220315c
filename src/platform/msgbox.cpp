#include "platform/msgbox.h"

#include <cstdio>
#include <mutex>

namespace platform {

std::atomic<bool> MessageBoxOpen{false};

namespace {
std::mutex hookMutex;
MessageBoxHook testHook;
MessageBoxBackend screenBackend;

// The answer a box gives when nothing can show it: its default button.
MsgAnswer DefaultAnswer(const MessageBoxRequest& request)
{
    switch (request.buttons) {
    case MsgButtons::Ok: return MsgAnswer::Ok;
    case MsgButtons::OkCancel: return request.defaultButton == 2 ? MsgAnswer::Cancel : MsgAnswer::Ok;
    case MsgButtons::YesNo: return request.defaultButton == 2 ? MsgAnswer::No : MsgAnswer::Yes;
    case MsgButtons::YesNoCancel:
        return request.defaultButton == 3 ? MsgAnswer::Cancel
             : request.defaultButton == 2 ? MsgAnswer::No : MsgAnswer::Yes;
    case MsgButtons::RetryCancel: return request.defaultButton == 2 ? MsgAnswer::Cancel : MsgAnswer::Retry;
    case MsgButtons::AbortRetryIgnore:
        return request.defaultButton == 3 ? MsgAnswer::Ignore
             : request.defaultButton == 2 ? MsgAnswer::Retry : MsgAnswer::Abort;
    }
    return MsgAnswer::Ok;
}
}  // namespace

MsgAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                         MsgButtons buttons, MsgIcon icon, int defaultButton)
{
    MessageBoxRequest request{text, caption, buttons, icon, defaultButton};
    MessageBoxHook hook;
    MessageBoxBackend backend;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hook = testHook;
        backend = screenBackend;
    }
    MessageBoxOpen = true;
    MsgAnswer answer;
    if (hook)
        answer = hook(request);
    else if (backend)
        answer = backend(request);
    else {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        answer = DefaultAnswer(request);
    }
    MessageBoxOpen = false;
    return answer;
}

void SetMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex);
    testHook = std::move(hook);
}

void SetMessageBoxBackend(MessageBoxBackend backend)
{
    std::lock_guard<std::mutex> lock(hookMutex);
    screenBackend = std::move(backend);
}

}  // namespace platform
