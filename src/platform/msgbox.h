// Message boxes.  Texts and captions are UTF-8; "\r" in a text is a line
// break.  Callable from any thread: a call from a worker runs on the
// user-interface thread and blocks until answered.
//
// Tests answer boxes through a hook: while a hook is set, every box goes to
// it instead of the screen.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace platform {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgIcon { None, Stop, Exclamation, Question, Information };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    int defaultButton = 1;   // 1-based position of the default button
};

// True while one of the program's message boxes is open; dialog callbacks
// ignore control notifications meanwhile.
extern std::atomic<bool> MessageBoxOpen;

// The language of the standard buttons' captions: 1 Russian (Да, Нет,
// Повтор, Отмена, ОК), 2 English (Yes, No, Retry, Cancel, OK).  The program
// sets it from its own language setting; other values give English.
void SetMessageBoxLanguage(int language);
int GetMessageBoxLanguage();

MsgAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                         MsgButtons buttons = MsgButtons::Ok,
                         MsgIcon icon = MsgIcon::None, int defaultButton = 1);

using MessageBoxHook = std::function<MsgAnswer(const MessageBoxRequest&)>;
// Sets the hook (an empty function removes it).
void SetMessageBoxHook(MessageBoxHook hook);

// The screen backend, installed by the frame when the user interface starts.
using MessageBoxBackend = std::function<MsgAnswer(const MessageBoxRequest&)>;
void SetMessageBoxBackend(MessageBoxBackend backend);

}  // namespace platform
