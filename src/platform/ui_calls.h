// Hand-off of work to the user-interface thread (platform internal).
//
// Every call posted from another thread goes through here, so the hand-off is
// visible to the thread sanitizer: the toolkit's own queues are not
// instrumented, so a sanitizer build marks each hand-off with an
// acquire/release pair on the posted call.
#pragma once

#include <functional>

namespace platform {

// Queues fn to run on the user-interface thread and returns at once.
// Without an application object fn runs at once on the calling thread.
void PostToUiThread(std::function<void()> fn);

}  // namespace platform
