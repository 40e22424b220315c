#include "platform/msgbox.h"

#include <cstdio>
#include <mutex>

namespace platform {

std::atomic<bool> MessageBoxOpen{false};

namespace {
// Russian until the settings say otherwise, as the program starts.
std::atomic<int> boxLanguage{1};
}  // namespace

void SetMessageBoxLanguage(int language)
{
    boxLanguage = language;
}

int GetMessageBoxLanguage()
{
    return boxLanguage;
}

namespace {
std::mutex hookMutex;
// Boxes now open on every thread: boxes can be open at once (a worker's box
// over the user interface's own, a box from inside a box), and the guard
// stays set until the last of them closes.
std::mutex openMutex;
int openBoxes = 0;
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
    // Counts the box as open for the time of this call, also when the
    // answering routine throws.
    struct OpenGuard {
        OpenGuard()
        {
            std::lock_guard<std::mutex> lock(openMutex);
            ++openBoxes;
            MessageBoxOpen = true;
        }
        ~OpenGuard()
        {
            std::lock_guard<std::mutex> lock(openMutex);
            MessageBoxOpen = --openBoxes > 0;
        }
    } open;
    MsgAnswer answer;
    if (hook)
        answer = hook(request);
    else if (backend)
        answer = backend(request);
    else {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        answer = DefaultAnswer(request);
    }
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
