#include "optimisation/run_guard.h"

#include <atomic>
#include <new>

#include "core/bitext.h"
#include "core/menus.h"
#include "platform/application.h"
#include "platform/msgbox.h"

namespace optimisation {

namespace {

// Set by a worker whose call to set the menus found no memory.
std::atomic<bool> MenusOwed{false};

}  // namespace

WorkSpan::WorkSpan(const std::function<void(bool)>& hook) : hook_(hook)
{
    if (hook_)
        hook_(true);
}

WorkSpan::~WorkSpan()
{
    if (hook_)
        hook_(false);
}

void ShowShortOfMemoryBox(const std::function<std::string()>& text)
{
    try {
        platform::ShowMessageBox(text(), std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Stop);
    } catch (const std::bad_alloc&) {
        // Not even the box has room.
    }
}

void UpdateMenusFromWorker()
{
    try {
        platform::RunOnUiThread([] { core::UpdateMenus(); });
    } catch (const std::bad_alloc&) {
        MenusOwed = true;
    }
}

void UpdateMenusAtRunEnd()
{
    MenusOwed = false;
    try {
        core::UpdateMenus();
    } catch (const std::bad_alloc&) {
        // The next command's end sets them.
    }
}

void UpdateMenusIfOwed()
{
    if (MenusOwed.exchange(false))
        UpdateMenusAtRunEnd();
}

}  // namespace optimisation
