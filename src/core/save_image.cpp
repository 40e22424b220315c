#include "core/save_image.h"

#include <string>

#include "core/file_dialogs.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace core {

namespace {
std::function<void()> restorePaneViewport;
}

void SetRestorePaneViewport(std::function<void()> routine)
{
    restorePaneViewport = std::move(routine);
}

void SaveImage(bool)
{
    const std::string folder = FolderPaths.Pictures;
    const int focused = platform::GetFocusWindow();
    if (focused > 0)
        platform::SetActiveWindow(focused);
    const int active = platform::GetActiveWindow();
    std::string title = active > 0 ? platform::GetWindowTitle(active) : std::string();
    if (title.size() > 80)
        title.resize(80);
    std::string chosen;
    if (!SaveAsDialog(folder, ".bmp", title, chosen))
        return;
    const std::string name = platform::TrimRight(chosen);
    const std::string path = platform::TrimRight(folder) + name + ".bmp";
    if (platform::FileExists(path)) {
        const std::string question = Language == 2 ? "File exists.\rReplace?" : "Файл с этим именем существует.\rЗаменить?";
        if (platform::ShowMessageBox(question, name + " ", platform::MsgButtons::YesNo, platform::MsgIcon::Exclamation, 2) !=
            platform::MsgAnswer::Yes)
            return;
    }
    platform::SetViewport(1, 1, DrawingExtent.x, DrawingExtent.y);
    platform::SaveImage(path, 0, 0, DrawingExtent.x - 1, DrawingExtent.y - 1);
    if (restorePaneViewport)
        restorePaneViewport();
}

}  // namespace core
