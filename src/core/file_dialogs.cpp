/*
 * Lets the user pick or type a project file name in a modal dialog, for opening or for saving, and
 * turns free text into a usable file name. Both dialogs list the folder through ListMatching, show
 * each name cut by Line, and on OK map the text back to a file with FileOfLine before checking it.
 * The result is a name without its extension, written to chosen only when it is accepted. OkFlag
 * always ends equal to the return value, for callers that read the global instead.
 */
#include "core/file_dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/bitext.h"
#include "core/state.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace core {

// Eight characters and the closing zero, which the searches and the message loop below need to
// find the end. A further character needs a larger array here and in its declaration.
const char ForbiddenNameChars[9] = "\\/:*?<>|";

namespace {

constexpr int kOpenCombo = 1045;
constexpr int kSortByDate = 1093;
constexpr int kSaveCombo = 1044;
constexpr std::size_t kMaxListedName = 128;
constexpr std::size_t kMaxListedFiles = 32767;

// The matching files of the folder, at most kMaxListedFiles of them (the
// list counts its lines in 16 bits); leftOut gets the number of the others.
// The names keep their whole length: a list line shows at most
// kMaxListedName characters of one (Line).
std::vector<platform::FolderEntry> ListMatching(const std::string& folder, std::string_view extension,
                                               std::size_t& leftOut)
{
    // The pattern is a star followed by the extension, so the extension has to come with its
    // point.
    std::vector<platform::FolderEntry> files =
        platform::ListFolder(platform::TrimRight(folder), "*" + std::string(extension));
    // Counted before the cut, since afterwards the full size is lost.
    leftOut = files.size() > kMaxListedFiles ? files.size() - kMaxListedFiles : 0;
    if (files.size() > kMaxListedFiles)
        files.resize(kMaxListedFiles);
    return files;
}

// The list line of a file name: its first kMaxListedName characters.
std::string Line(const std::string& name)
{
    return platform::FirstCharacters(name, kMaxListedName);
}

// A list line picked as it stands is the file it shows, also when the line
// is the cut name of a longer file (which has lost its extension there).
std::string FileOfLine(const std::vector<platform::FolderEntry>& files, const std::string& text)
{
    for (const auto& f : files)
        if (f.name != text && Line(f.name) == text)
            return f.name;
    return text;
}

bool HasForbiddenChar(std::string_view text)
{
    return text.find_first_of(ForbiddenNameChars) != std::string_view::npos;
}

void ShowForbiddenMessage()
{
    std::string chars;
    for (const char* c = ForbiddenNameChars; *c; ++c)
        chars += std::string(" ") + *c;
    platform::ShowMessageBox(std::string(Tr("Имя файла не должно содержать символов", "File name must not contain characters")) + chars,
                             std::string(Tr("Ошибка ввода", "Input Error")), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
}

}  // namespace

// With no matching file it shows a message and returns false without opening the dialog, leaving
// chosen as it was.
bool OpenProjectDialog(const std::string& folder, std::string_view extension, std::string_view proposed,
                       std::string& chosen)
{
    std::size_t leftOut = 0;
    const std::vector<platform::FolderEntry> files = ListMatching(folder, extension, leftOut);
    if (files.empty()) {
        const std::string path = platform::TrimRight(folder);
        const std::string ext(extension);
        if (Language == 2)
            platform::ShowMessageBox("No " + ext + " files in " + path + " folder", "Error", platform::MsgButtons::Ok,
                                     platform::MsgIcon::Stop);
        else
            platform::ShowMessageBox("Нет файлов с расширением " + ext + " в папке " + path, "Ошибка",
                                     platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        OkFlag = false;
        return false;
    }
    std::vector<std::string> byFolder, byDate;
    for (const auto& f : files)
        byFolder.push_back(Line(f.name));
    // Sorted as a copy, because files must keep the folder order for byFolder and for FileOfLine.
    // Both name lists have the same length, so switching the order overwrites every line of the
    // combo box.
    std::vector<platform::FolderEntry> sorted = files;
    // Newest first; files with equal times keep their folder order because the sort is stable.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.lastWrite > b.lastWrite; });
    for (const auto& f : sorted)
        byDate.push_back(Line(f.name));

    if (leftOut > 0) {
        // A file left out of the list can still be opened by typing its name.
        const std::string count = std::to_string(leftOut);
        const std::string limit = std::to_string(kMaxListedFiles);
        platform::ShowMessageBox(
            Language == 2 ? "The list shows " + limit + " files; " + count +
                                " more files of the folder are not listed. Type the name of one of them to open it."
                          : "В списке " + limit + " файлов; ещё " + count +
                                " файлов папки в список не вошли. Чтобы открыть один из них, введите его имя.",
            platform::TrimRight(folder), platform::MsgButtons::Ok, platform::MsgIcon::Information);
    }

    // Stays false unless OK passes every check, so a dialog that ends any other way counts as
    // cancelled.
    bool accepted = false;
    platform::Dialog dialog;
    dialog.Init(Language == 2 ? 166 : 109);
    dialog.SetInt(kOpenCombo, static_cast<int>(byFolder.size()), platform::DlgNumItems);
    for (std::size_t k = 0; k < byFolder.size(); ++k)
        dialog.SetText(kOpenCombo, byFolder[k], static_cast<int>(k + 1));
    dialog.SetText(kOpenCombo, platform::TrimRight(proposed));
    dialog.SetLogical(kSortByDate, false);
    // One handler for all three controls, told apart by id. It captures locals by reference, which
    // works because RunModal returns before they go out of scope.
    const auto callback = [&](platform::Dialog& d, int id, int) {
        // Events that arrive while a message box is up are ignored, so OK cannot run a second time
        // behind its own error message.
        if (platform::MessageBoxOpen)
            return;
        if (id == kSortByDate) {
            const std::vector<std::string>& names = d.Logical(kSortByDate) ? byDate : byFolder;
            for (std::size_t k = 0; k < names.size(); ++k)
                d.SetText(kOpenCombo, names[k], static_cast<int>(k + 1));
        } else if (id == 1) {
            // Blanks are trimmed on both sides before the comparison, because a list line matches
            // only character for character.
            std::string text = FileOfLine(files, platform::TrimBoth(d.Text(kOpenCombo)));
            // Either slash would turn the name into a path leading to another folder.
            if (text.find('/') != std::string::npos || text.find('\\') != std::string::npos) {
                ShowForbiddenMessage();
                return;
            }
            // Holds none of the forbidden characters: its own message.
            if (text.find("..") != std::string::npos) {
                platform::ShowMessageBox(std::string(Tr("Имя файла не должно содержать \"..\"",
                                                        "File name must not contain \"..\"")),
                                         std::string(Tr("Ошибка ввода", "Input Error")), platform::MsgButtons::Ok,
                                         platform::MsgIcon::Stop);
                return;
            }
            // The name must have an extension and something before it; otherwise the dialog stays
            // open without a message. Only the last point counts: a.b.c gives a.b.
            const std::size_t point = text.rfind('.');
            if (point == std::string::npos || point == 0)
                return;
            chosen = text.substr(0, point);
            accepted = true;
            d.Exit(1);
        } else if (id == 2) {
            accepted = false;
            d.Exit(2);
        }
    };
    dialog.SetCallback(1, callback);
    dialog.SetCallback(2, callback);
    dialog.SetCallback(kSortByDate, callback);
    dialog.RunModal();
    dialog.Release();
    OkFlag = accepted;
    return accepted;
}

// Unlike opening, an empty folder is no obstacle here: the list is simply empty and the user types
// a name. A name already in the list is accepted like a new one.
bool SaveAsDialog(const std::string& folder, std::string_view extension, std::string_view proposed,
                  std::string& chosen)
{
    std::size_t leftOut = 0;
    const std::vector<platform::FolderEntry> files = ListMatching(folder, extension, leftOut);
    bool accepted = false;
    platform::Dialog dialog;
    dialog.Init(Language == 2 ? 172 : 110);
    for (const auto& f : files)
        dialog.SetText(kSaveCombo, Line(f.name), platform::DlgAddString);
    dialog.SetText(kSaveCombo, platform::TrimRight(proposed));
    const auto callback = [&](platform::Dialog& d, int id, int) {
        if (platform::MessageBoxOpen)
            return;
        if (id == 1) {
            std::string text = FileOfLine(files, platform::TrimRight(d.Text(kSaveCombo)));
            // Nothing typed: the dialog stays open without a message.
            if (text.empty())
                return;
            // Checked on the whole text before the extension is cut, so a forbidden character
            // after the last point is refused too.
            if (HasForbiddenChar(text)) {
                ShowForbiddenMessage();
                return;
            }
            // Here the extension is optional. A name without a point stays whole, a.b becomes a,
            // and a point in first place is not taken as the start of an extension.
            const std::size_t point = text.rfind('.');
            if (point != std::string::npos && point > 0)
                text = text.substr(0, point);
            chosen = text;
            accepted = true;
            d.Exit(1);
        } else if (id == 2) {
            accepted = false;
            d.Exit(2);
        }
    };
    dialog.SetCallback(1, callback);
    dialog.SetCallback(2, callback);
    dialog.RunModal();
    dialog.Release();
    OkFlag = accepted;
    return accepted;
}

// Returns an empty string for a blank name and also for one made up only of forbidden characters,
// so callers must be ready for that. Leading blanks stay. Worked case: A/B: v1.2 becomes A B
// v1,2, with two blanks after the B.
std::string SanitizeFileName(std::string_view name)
{
    std::string result;
    const std::size_t last = name.find_last_not_of(' ');
    if (last == std::string_view::npos)
        return result;
    // Characters, not bytes: a UTF-8 sequence stays whole.
    for (const char c : platform::FirstCharacters(name.substr(0, last + 1), 128)) {
        // The forbidden characters are all ASCII and the bytes of a longer UTF-8 sequence are not,
        // so testing byte by byte cannot damage a letter. A point becomes a comma because
        // SaveAsDialog would take the text after it for an extension.
        if (std::string_view(ForbiddenNameChars).find(c) != std::string_view::npos)
            result += ' ';
        else if (c == '.')
            result += ',';
        else
            result += c;
    }
    // Trimmed again, since the cut at 128 characters or a replaced character can leave blanks at
    // the end.
    return platform::TrimRight(result);
}

}  // namespace core
