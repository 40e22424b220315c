#include "core/save_image.h"

#include <string>

#include "core/bitext.h"
#include "core/file_dialogs.h"
#include "core/slots.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace core {

namespace {

// A file name that begins with a point is hidden in the folder listing, so a
// picture saved under it seems never to have been written ("..." is the
// title of the main window before a project is opened).
std::string WithoutLeadingPoints(const std::string& name)
{
    const std::size_t first = name.find_first_not_of(". ");
    return first == std::string::npos ? std::string() : name.substr(first);
}

// reason: the system's, or 0 when there was no picture to write.
void ReportNotWritten(const std::string& path, int reason = 0)
{
    platform::ShowMessageBox(std::string(Tr("Рисунок не записан в файл ", "The picture could not be written to ")) + path +
                                 ReasonLine(reason),
                             std::string(Tr(kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}
}  // namespace

void SaveImage(bool)
{
    const std::string folder = FolderPaths.Pictures;
    const int focused = platform::GetFocusWindow();
    if (focused > 0)
        platform::SetActiveWindow(focused);
    const int active = platform::GetActiveWindow();
    std::string title = active > 0 ? platform::GetWindowTitle(active) : std::string();
    // 80 characters of the title, never half a letter.
    title = platform::FirstCharacters(title, 80);
    std::string chosen;
    if (!SaveAsDialog(folder, ".bmp", WithoutLeadingPoints(title), chosen))
        return;
    const std::string name = WithoutLeadingPoints(platform::TrimRight(chosen));
    const std::string path = platform::TrimRight(folder) + name + ".bmp";
    if (name.empty()) {
        ReportNotWritten(path);
        return;
    }
    if (platform::FileExists(path)) {
        const std::string question = Language == 2 ? "File exists.\rReplace?" : "Файл с этим именем существует.\rЗаменить?";
        if (platform::ShowMessageBox(question, name + " ", platform::MsgButtons::YesNo, platform::MsgIcon::Exclamation, 2) !=
            platform::MsgAnswer::Yes)
            return;
    }
    // A fresh working folder may have no Pictures folder yet.
    platform::MakeFolder(platform::TrimRight(folder));
    // The whole picture of the window, as the window shows it and as Copy
    // takes it.
    bool written = false;
    int reason = 0;
    platform::WindowConfig config;
    if (platform::GetWindowConfig(active, config)) {
        platform::ResetViewport();
        written = platform::SaveImage(path, 0, 0, config.pixelWidth - 1, config.pixelHeight - 1, &reason);
    }
    if (Slots.RestorePaneViewport)
        Slots.RestorePaneViewport();
    if (!written)
        ReportNotWritten(path, reason);
}

}  // namespace core
