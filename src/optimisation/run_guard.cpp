#include "optimisation/run_guard.h"

#include <atomic>
#include <new>
#include <system_error>

#include "core/bitext.h"
#include "core/menus.h"
#include "core/run.h"
#include "core/state.h"
#include "platform/application.h"
#include "platform/msgbox.h"

namespace optimisation {

namespace {

// Set by a worker whose call to set the menus found no memory.
std::atomic<bool> MenusOwed{false};

}  // namespace

RunStart StartLongRunOrSay(std::function<void()> work, std::function<void()> finished, const RunStartTexts& texts,
                           const std::function<void()>& giveBack)
{
    bool memory = false;
    int reason = 0;  // errno of the system's refusal
    try {
        return core::StartLongRun(std::move(work), std::move(finished)) ? RunStart::Started : RunStart::Busy;
    } catch (const std::system_error& e) {
        reason = e.code().value();
    } catch (const std::bad_alloc&) {
        memory = true;
        if (texts.noMemory.en.empty()) {
            giveBack();
            throw;
        }
    } catch (...) {
        // Whatever else a start throws: the run is not started all the same.
    }
    giveBack();
    // Made inside the box's guard: short of memory, the start ends without
    // its box rather than end the program.
    ShowShortOfMemoryBox([&] {
        return memory ? std::string(core::Tr(texts.noMemory))
                      : std::string(core::Tr(texts.noThread)) + core::ReasonLine(reason);
    });
    core::OkFlag = false;
    return RunStart::NotStarted;
}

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

void ResetRunGuard()
{
    MenusOwed = false;
}

}  // namespace optimisation
