#include "app/window_commands.h"

#include "core/help.h"
#include "core/save_image.h"
#include "core/selection.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/clock.h"
#include "platform/frame.h"

namespace app {

void HelpCommand(bool)
{
    core::HelpTopic.clear();
    core::ShowHelp();
}

void StopNow(bool)
{
    core::RunFlag = false;
    core::OkFlag = false;
    platform::SleepMs(100);
}

void SaveImageCommand(bool checked)
{
    core::SaveImage(checked);
}

void ClearAllWindows(bool)
{
    // The windows that long runs open for their result charts.  Where a
    // number has no window the active one stays and is cleared again.
    for (int unit = 11; unit <= 23; ++unit) {
        if (unit == core::MainUnit)
            continue;
        platform::SetActiveWindow(unit);
        core::ClearGraphicsWindow();
    }
    platform::SetActiveWindow(core::MainUnit);
    platform::SetFocusWindow(core::MainUnit);
    core::ShowSelection();
}

}  // namespace app
