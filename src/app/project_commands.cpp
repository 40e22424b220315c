#include "app/project_commands.h"

#include <functional>
#include <new>
#include <string>

#include "app/colour_files.h"
#include "app/project_file.h"
#include "app/settings.h"
#include "app/slots.h"
#include "app/startup.h"
#include "core/bitext.h"
#include "core/file_dialogs.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/run.h"
#include "core/selection.h"
#include "core/state.h"
#include "core/status.h"
#include "core/typed_text.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "plotters/state.h"
#include "records/database_reopen.h"
#include "records/state.h"
#include "solvers/drive_layout.h"
#include "solvers/environment.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace app {

namespace {

// The project file the current project was opened from or last saved to;
// Save asks before it replaces any other file.
std::string ownProjectFile;

std::string ProjectsPath()
{
    return platform::TrimRight(core::FolderPaths.Projects);
}

std::string ProjectPath(const std::string& name)
{
    return ProjectsPath() + platform::TrimRight(name) + ".vad";
}

std::string First128(const std::string& text)
{
    return platform::FirstCharacters(text, 128);
}

void SetActiveWindowTitle(const std::string& title)
{
    const int unit = platform::GetActiveWindow();
    if (unit > 0)
        platform::SetWindowTitle(unit, title);
}

void Log(const std::string& text)
{
    core::WriteLog(" " + text);
}

bool AskYesNo(const core::BiText& question, const std::string& caption, platform::MsgIcon icon)
{
    return platform::ShowMessageBox(std::string(core::Tr(question)), caption, platform::MsgButtons::YesNo, icon, 2) ==
           platform::MsgAnswer::Yes;
}

// The name of the project file that reads as the name chosen (a no-break
// space for a blank, a soft hyphen more or less), so that Save As asks to
// replace that file rather than writing a second project that the Open list
// shows under the same name.  The chosen name when its own file is there or
// no file reads like it.
std::string ProjectNameReadAlike(const std::string& chosen)
{
    if (platform::FileExists(ProjectPath(chosen)))
        return chosen;
    for (const platform::FolderEntry& entry : platform::ListFolder(ProjectsPath(), "*.vad")) {
        const std::string stem = entry.name.substr(0, entry.name.size() - 4);
        if (core::ReadAlikeUtf8(stem, chosen))
            return stem;
    }
    return chosen;
}

bool AskReplace(const std::string& name)
{
    return AskYesNo({"Файл с этим именем существует. Заменить?", "File with this name exists. Replace?"},
                    platform::TrimRight(name) + " ", platform::MsgIcon::Exclamation);
}

void ResetResultFlags()
{
    core::DragDone = false;
    core::WorkingPointsDone = false;
    core::PayloadSeriesMode = false;
    core::UpgradeNeeded = false;
    core::SeriesSampleLoaded = false;
    solvers::ResistanceTable.Release();
}

// Why Project > Open could not open the file Save As would write for the
// chosen name (nullptr when it could).  Open takes the listed file name with
// its outer blanks trimmed, refuses one holding "..", and needs a name before
// the point of the extension; the file written is the name with its trailing
// blanks dropped and ".vad".
const core::BiText* UnopenableProjectName(const std::string& chosen)
{
    static constexpr core::BiText kBlank{"Имя проекта не может быть пустым.", "The project name must not be blank."};
    static constexpr core::BiText kLeadingBlank{"Имя проекта не должно начинаться с пробела.",
                                                "The project name must not begin with a blank."};
    static constexpr core::BiText kTwoPoints{"Имя проекта не должно содержать \"..\" или кончаться точкой.",
                                             "The project name must not contain \"..\" or end with a point."};
    const std::string name = platform::TrimRight(chosen);
    if (name.empty())
        return &kBlank;
    if (name.front() == ' ')
        return &kLeadingBlank;
    if ((name + ".vad").find("..") != std::string::npos)
        return &kTwoPoints;
    return nullptr;
}

// The file systems take a file name of at most 255 bytes; a Russian letter
// takes two of them in a file name.
constexpr std::size_t kFileNameBytes = 255;
constexpr core::BiText kFileNameTooLong{
    "Имя проекта слишком длинное для имени файла: с расширением .vad оно должно занимать не больше 255 байт "
    "(русская буква занимает два). Сократите имя.",
    "The project name is too long for a file name: with the extension .vad it must take at most 255 bytes "
    "(a Russian letter takes two). Please shorten the name."};

bool FileNameTooLong(const std::string& name)
{
    return (platform::TrimRight(name) + ".vad").size() > kFileNameBytes;
}

// The project file is written, and the memory ran short for what follows
// (the selection shown, the menus): the box says that the project is saved,
// not that the command was stopped.  The project's own file is then the one
// just written, whatever the name Save keeps for it.
void TellSavedShortOfMemory()
{
    core::OkFlag = false;
    try {
        platform::ShowMessageBox(
            std::string(core::Tr("Недостаточно памяти, чтобы закончить команду. Проект сохранён в файле\r",
                                 "There is not enough memory to finish the command. The project is saved in the "
                                 "file\r")) +
                platform::TrimRight(records::FileNameBuffer),
            std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        ownProjectFile = records::FileNameBuffer;
        core::UpdateMenus();
    } catch (const std::bad_alloc&) {
        // Not even the box has room: the program goes on without it.
    }
}

void SetProjectEnvironmentDefaults()
{
    auto& env = solvers::Environment;
    env.ProjectWater = solvers::DefaultWater;
    env.ProjectAir = solvers::DefaultAir;
    env.Water = env.ProjectWater;
    env.Air = env.ProjectAir;
}

}  // namespace

std::string StandardProjectName()
{
    std::string motor = records::CurrentMotor.Name.Utf8();
    if (solvers::CalcOptions.DriveCount > 1)
        motor = std::to_string(solvers::CalcOptions.DriveCount) + "x" + motor;
    const std::string hullPart = core::SanitizeFileName(records::CurrentHull.Name.Utf8());
    const std::string motorPart = core::SanitizeFileName(motor);
    return platform::TrimBoth(hullPart) + "_" + platform::TrimBoth(motorPart);
}

bool ConfirmUnsavedData()
{
    const std::string caption(core::Tr(core::kWarningCaption));
    const auto ask = [&](const core::BiText& question) {
        if (AskYesNo(question, caption, platform::MsgIcon::Question))
            return true;
        core::UpgradeNeeded = false;
        return false;
    };
    if (core::HullLoaded) {
        core::HullSaved = !records::CurrentHull.Edited;
        if (!core::HullSaved && !ask({"Параметры корпуса не сохранены. Продолжить выход?", "Hull data are not saved. Continue exit?"}))
            return false;
    }
    if (core::MotorLoaded) {
        core::MotorSaved = !records::CurrentMotor.Edited;
        if (!core::MotorSaved &&
            !ask({"Параметры мотора не сохранены. Продолжить выход?", "Motor data are not saved. Continue exit?"}))
            return false;
    }
    if (core::PropLoaded) {
        core::PropSaved = true;
        for (int i = 0; i < records::PropCount && i < static_cast<int>(records::ProjectProps.size()); ++i)
            if (records::ProjectProps[static_cast<std::size_t>(i)].Edited) {
                core::PropSaved = false;
                break;
            }
        if (!core::PropSaved && !ask({"Параметры винта не сохранены. Продолжить выход?", "Prop data are not saved. Continue exit?"}))
            return false;
    }
    if (!core::ProjectSaved &&
        !ask({"Изменения в проекте не сохранены. Продолжить выход?", "Changes in project are not saved. Continue exit?"}))
        return false;
    return true;
}

void NewProject(bool)
{
    if (core::ProjectOpen && !ConfirmUnsavedData())
        return;
    SetActiveWindowTitle("...");
    core::ProjectName.clear();
    ownProjectFile.clear();
    records::CurrentHull.Name.SetUtf8("");
    records::CurrentHullSpecs = records::HullSpecsData{};
    records::CurrentMotor.Name.SetUtf8("");
    core::ProjectOpen = true;
    core::ProjectSaved = true;
    core::HullLoaded = core::MotorLoaded = core::PropLoaded = false;
    ResetResultFlags();
    records::PropCount = 0;
    records::ProjectProps.clear();
    records::TestSampleCount = 0;
    core::ShownPropCount = 0;
    core::UsedTest = 0;
    SetProjectEnvironmentDefaults();
    records::SelectedProp = 0;
    core::SelectedTestIndex = 0;
    solvers::ResizeDriveArrays(0);
    Log("Reset done");
    core::UpdateMenus();
    core::ShowStatus(core::BiText{" Выберите корпус, мотор, винт... ", " Select hull, motor, prop..."});
    Log("New project started");
}

void OpenProject(bool)
{
    if (core::ProjectOpen && !ConfirmUnsavedData())
        return;
    // The project's records are read from the databases by key: one closed
    // since its opening (its file changed underneath) is opened again, and
    // with one that cannot be (its box has said why) the open project stays.
    if (!records::DatabasesReady(records::kAllDatabases))
        return;
    core::ProjectOpen = false;
    core::UpdateMenus();
    core::UsedTest = 0;
    for (;;) {
        records::FileNameBuffer = core::FolderPaths.Projects;
        records::DialogFileName = platform::TrimRight(core::ProjectName) + ".vad";
        std::string chosen;
        if (!core::OpenProjectDialog(core::FolderPaths.Projects, ".vad", records::DialogFileName, chosen))
            return;
        records::DialogFileName = chosen;
        core::ProjectName = First128(chosen);
        records::FileNameBuffer = ProjectPath(chosen);
        if (platform::FileExists(records::FileNameBuffer))
            break;
        const auto answer = platform::ShowMessageBox(std::string(core::Tr("Неверное имя файла", "Wrong file name")),
                                                     std::string(core::Tr(core::kErrorCaption)),
                                                     platform::MsgButtons::RetryCancel, platform::MsgIcon::Stop);
        if (answer != platform::MsgAnswer::Retry)
            return;
    }
    LoadProject();
    if (!core::OkFlag)
        return;
    plotters::PitchRatioShown.fill(true);
    ownProjectFile = records::FileNameBuffer;
    Log("Opened " + platform::TrimRight(core::ProjectName));
    SetActiveWindowTitle(platform::TrimRight(core::ProjectName) + " ");
    platform::MaximiseWindow(core::MainUnit);
    platform::SetActiveWindow(core::MainUnit);
    platform::SetFocusWindow(core::MainUnit);
    core::ProjectOpen = true;
    core::ProjectSaved = true;
    core::HullSaved = core::MotorSaved = core::PropSaved = true;
    ResetResultFlags();
    records::SelectedProp = records::PropCount == 1 ? 1 : 0;
    core::SelectedTestIndex = 0;
    core::ShownPropCount = 0;
    core::UpdateMenus();
    core::ShowSelection();
}

void SaveProjectCommand(bool)
{
    const std::string standard = StandardProjectName();
    if (First128(standard) != platform::TrimRight(core::ProjectName) &&
        !AskYesNo({"Нестандартное имя проекта. Сохранить с этим именем?", "Non-standard project name. Continue saving?"},
                  platform::TrimRight(records::DialogFileName) + " ", platform::MsgIcon::Exclamation))
        return;
    records::FileNameBuffer = ProjectPath(core::ProjectName);
    // The project's own file is replaced without a question; another file of
    // that name is not replaced silently.
    if (records::FileNameBuffer != ownProjectFile && platform::FileExists(records::FileNameBuffer) &&
        !AskReplace(core::ProjectName))
        return;
    if (!SaveProject())
        return;
    core::ProjectSaved = true;
    try {
        ownProjectFile = records::FileNameBuffer;
        core::ShowSelection();
        core::UpdateMenus();
    } catch (const std::bad_alloc&) {
        TellSavedShortOfMemory();
    }
}

void SaveProjectAsCommand(bool)
{
    const std::string previous = core::ProjectName;
    const std::string standard = StandardProjectName();
    core::ProjectName = standard;
    records::FileNameBuffer = core::FolderPaths.Projects;
    std::string chosen;
    std::string proposed = First128(standard);
    for (;;) {
        // A cancelled Save As gives the project its previous name back.
        if (!core::SaveAsDialog(core::FolderPaths.Projects, ".vad", proposed, chosen)) {
            core::ProjectName = previous;
            return;
        }
        // The settings file keeps the name of the last project in code page
        // 1251: a name it cannot hold as typed is refused, with the
        // characters named, and the dialog comes again.
        std::string composed;
        if (!core::TypedTextToKeep(chosen, composed)) {
            proposed = chosen;
            continue;
        }
        // A project name holds 128 characters: the file is written under
        // the name the project keeps, so that Save writes the same file.
        chosen = First128(composed);
        // A file that Open would not open is not written: the reason, and
        // the dialog again with the name typed.
        const core::BiText* refusal = UnopenableProjectName(chosen);
        if (refusal == nullptr && FileNameTooLong(chosen))
            refusal = &kFileNameTooLong;
        if (refusal == nullptr)
            break;
        platform::ShowMessageBox(std::string(core::Tr(*refusal)), std::string(core::Tr("Ошибка ввода", "Input Error")),
                                 platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        proposed = chosen;
    }
    chosen = ProjectNameReadAlike(chosen);
    records::DialogFileName = chosen;
    records::FileNameBuffer = ProjectPath(chosen);
    if (platform::FileExists(records::FileNameBuffer) && !AskReplace(chosen)) {
        core::ProjectName = previous;
        return;
    }
    core::ProjectName = First128(chosen);
    if (!SaveProject()) {
        core::ProjectName = previous;
        return;
    }
    core::ProjectSaved = true;
    try {
        ownProjectFile = records::FileNameBuffer;
        SetActiveWindowTitle(platform::TrimRight(core::ProjectName) + " ");
        platform::InitializeFonts();
        core::ShowSelection();
        core::UpdateMenus();
    } catch (const std::bad_alloc&) {
        TellSavedShortOfMemory();
    }
}

void ResetProjectCommandsState()
{
    ownProjectFile.clear();
}

void ExportReport(bool)
{
    core::ClearGraphicsWindow();
    const std::function<bool()> writer = core::Language == 1   ? Slots.WriteReportRu
                                          : core::Language == 2 ? Slots.WriteReportEn
                                                                : nullptr;
    // The writer replaces report.txt through a temporary file and says
    // whether it did: a failed export leaves the old report as it was.
    if (writer && writer()) {
        core::ShowStatus(core::BiText{"Результаты сохранены в файле report.txt", "Results saved in report.txt"});
        return;
    }
    core::ShowStatus(core::BiText{"Отчёт не записан", "The report was not written"});
}

void ExitProgram(bool)
{
    platform::SetFocusWindow(core::MainUnit);
    if (core::ProjectOpen && !ConfirmUnsavedData())
        return;
    // A long run still working is told to stop and waited for: ending the
    // program under it could leave a database or a project half written.
    core::StopLongRunAndWait();
    // The box names the first file that could not be written, with the
    // reason read right after its own failure (a later failure's refusal
    // would name another file's owner).
    std::string file;
    std::string reasonLine;
    if (!WriteSettings()) {
        file = kSettingsFile;
        reasonLine = core::ReasonLine(platform::LastWriteError());
    }
    int colourReason = 0;
    std::string colourFile;
    if (!SaveColors(&colourReason, &colourFile) && file.empty()) {
        file = colourFile;
        reasonLine = core::ReasonLine(colourReason);
    }
    if (!file.empty())
        platform::ShowMessageBox(std::string(core::Tr("Не удалось записать файл настроек или цветов:\r",
                                                      "The settings or colour file could not be written:\r")) +
                                     platform::FullPath(file) + reasonLine,
                                 std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Stop);
    // A log written into a new file takes Log.txt's place now.
    int logReason = 0;
    if (!core::CloseLog(&logReason))
        platform::ShowMessageBox(std::string(core::Tr("Журнал этого сеанса не удалось записать в файл\r",
                                                      "This session's log could not be put in the file\r")) +
                                     platform::FullPath(core::kLogFile) + core::ReasonLine(logReason),
                                 std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Stop);
    EndProgramRoutine(0);
}

std::string CyrillicToLatin(const std::string& text)
{
    struct Pair {
        const char* cyrillic;
        const char* latin;
    };
    static const Pair kTable[] = {
        {"а", "a"}, {"б", "b"}, {"в", "v"}, {"г", "g"}, {"д", "d"}, {"е", "e"}, {"ё", "yo"}, {"ж", "zh"},
        {"з", "z"}, {"и", "i"}, {"й", "j"}, {"к", "k"}, {"л", "l"}, {"м", "m"}, {"н", "n"}, {"о", "o"},
        {"п", "p"}, {"р", "r"}, {"с", "s"}, {"т", "t"}, {"у", "u"}, {"ф", "f"}, {"х", "h"}, {"ц", "c"},
        {"ч", "ch"}, {"ш", "sh"}, {"щ", "sch"}, {"ъ", "["}, {"ы", "y"}, {"ь", "'"}, {"э", "]"}, {"ю", "yu"},
        {"я", "ya"}, {"А", "A"}, {"Б", "B"}, {"В", "V"}, {"Г", "G"}, {"Д", "D"}, {"Е", "E"}, {"Ё", "YO"},
        {"Ж", "ZH"}, {"З", "Z"}, {"И", "I"}, {"Й", "J"}, {"К", "K"}, {"Л", "L"}, {"М", "M"}, {"Н", "N"},
        {"О", "O"}, {"П", "P"}, {"Р", "R"}, {"С", "S"}, {"Т", "T"}, {"У", "U"}, {"Ф", "F"}, {"Х", "H"},
        {"Ц", "C"}, {"Ч", "CH"}, {"Ш", "SH"}, {"Щ", "SCH"}, {"Ъ", "{"}, {"Ы", "Y"}, {"Ь", "'"}, {"Э", "}"},
        {"Ю", "YU"}, {"Я", "YA"}, {"№", "#"},
    };
    const std::string input = platform::TrimRight(text);
    std::string result;
    for (std::size_t i = 0; i < input.size();) {
        bool replaced = false;
        for (const Pair& p : kTable) {
            const std::size_t len = std::char_traits<char>::length(p.cyrillic);
            if (input.compare(i, len, p.cyrillic) == 0) {
                result += p.latin;
                i += len;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            result += input[i++];
    }
    return result;
}

}  // namespace app
