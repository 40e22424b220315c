#include "app/startup.h"

#include <cerrno>
#include <string>
#include <vector>

#include "app/colour_files.h"
#include "app/folder_lock_step.h"
#include "app/menus.h"
#include "app/project_commands.h"
#include "app/selection.h"
#include "app/settings.h"
#include "app/slots.h"
#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/bitext.h"
#include "core/fonts.h"
#include "core/help.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/save_image.h"
#include "core/selection.h"
#include "core/slots.h"
#include "core/state.h"
#include "dbcommands/select_prop_dialog.h"
#include "editors/calc_options_dialog.h"
#include "editors/drives_dialog.h"
#include "editors/slots.h"
#include "optimisation/correction_end_note.h"
#include "optimisation/correction_run.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/cut_writes.h"
#include "records/databases.h"
#include "records/pitch_groups.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/testdb_links.h"
#include "results/correlation_chart.h"
#include "results/data_selection_dialogs.h"
#include "results/engine_chart.h"
#include "results/report.h"
#include "results/results_text.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/slots.h"
#include "seatrials/test_editor.h"
#include "solvers/slots.h"

namespace app {

std::function<void(int)> EndProgramRoutine = platform::EndProgram;

void ConnectSlots()
{
    core::Slots.UpdateMenus = UpdateMenusNow;
    core::Slots.ShowSelection = ShowSelectionNow;
    core::Slots.RestorePaneViewport = [] {
        const std::int8_t pane = charts::CurrentPane;
        if (pane >= 1 && pane <= 8) {
            float width = 0, height = 0;
            charts::SelectChartPane(pane, width, height);
        }
    };
    // The propeller picker that the tests database's repair dialog opens.
    records::Slots.SelectPropDialog = dbcommands::SelectPropDialog;
    // The feature dialog that the Tests commands run before they select or
    // group tests.
    records::Slots.Design = results::Design;
    // The data correlation chart that the payload series and the end of a
    // prop correction draw into their own windows.
    records::Slots.ShowDataCorrelation = results::ShowDataCorrelation;
    // The tests editor that Open Database ends in, and the test picker of
    // Update Database.
    records::Slots.EditTestBase = seatrials::EditTestBase;
    records::Slots.SelectTestDialog = seatrials::SelectTestDialog;
    // The dialogs that Calc > Drag and Calc > Working Points show before
    // they run: the drive layout, then the options (which open the
    // additional parameters themselves).
    solvers::Slots.DrivesDialog = editors::DrivesDialog;
    solvers::Slots.CalcOptionsDialog = editors::CalcOptionsDialog;
    // The results text page that ends a Working Points run.
    solvers::Slots.WriteResultsText = results::WriteResultsText;
    // The preview of the motor's performance-curve editor.
    editors::Slots.ShowPerformanceChart = [] { results::ShowPerformanceChart(false); };
    // Tests > Prop Correction's last steps: the fit variables, the
    // additional parameters and the start of the run on its worker.
    seatrials::Slots.StartPropCorrection = optimisation::PropCorrectionDialogsAndStart;
    // Project > Export: the report writers of the two languages.
    Slots.WriteReportRu = results::WriteReportRu;
    Slots.WriteReportEn = results::WriteReportEn;
    // The platform's handler: a dialog whose template could not be built
    // counts as cancelled.
    platform::SetDialogFailedHook([](int) { core::OkFlag = false; });
}

namespace {

constexpr const char* kNotice = "Planing boat performance simulator";

void LogLine(const std::string& text)
{
    if (core::LogEnabled)
        core::WriteLog(" " + text);
}

using core::BiText;

// Logging is on, but neither a new log could be put in Log.txt's place nor
// the old one written: the log is named between the first two lines, the
// system's reason follows on a line of its own.
constexpr BiText kLogNotWritten{"Журнал работы программы\r", "The program's log\r"};
constexpr BiText kLogNotWrittenWhy{
    "\rне может быть записан: эта копия не может ни поставить на его место новый, ни писать в него:",
    "\rcannot be written: this copy can neither put a new one in its place nor write into it:"};
constexpr BiText kLogNotWrittenEnd{
    "\rПрограмма работает на этот раз без журнала. Чтобы журнал вёлся, дайте этому пользователю право записи "
    "в рабочую папку или в этот файл и запустите программу снова.",
    "\rThe program works without its log this time. To keep one, let this user write in the working folder "
    "or into that file, then start the program again."};

// Told once, at the start: no later box may point to a log that this
// start did not write.
void TellLogNotWritten(int reason)
{
    platform::ShowMessageBox(std::string(core::Tr(kLogNotWritten)) + platform::FullPath(core::kLogFile) +
                                 std::string(core::Tr(kLogNotWrittenWhy)) + core::ReasonLine(reason) +
                                 std::string(core::Tr(kLogNotWrittenEnd)),
                             std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Exclamation);
}

// A database the start could not open (or whose backup it could not write)
// ends the start: the last box says so after the opener's own, naming the
// database between the first two lines.
constexpr BiText kCannotStart{"Программа не может начать работу: ", "The program cannot start: "};
constexpr BiText kHullDatabase{"база корпусов\r", "the hull database\r"};
constexpr BiText kMotorDatabase{"база моторов\r", "the motor database\r"};
constexpr BiText kPropDatabase{"база винтов\r", "the prop database\r"};
constexpr BiText kDatabaseNotOpened{
    "\rне открыта или её резервная копия не записана (причина названа в предыдущем сообщении).\r",
    "\rcould not be opened, or its backup could not be written (the message before gives the reason).\r"};
constexpr BiText kFreeSpace{
    "Освободите место на диске или дайте право читать этот файл (или верните его на место) и запустите "
    "программу снова.",
    "Free space on the disk, or make the file readable (or put it back in its place), then start the "
    "program again."};
// The system refused to read the file (an input/output error).
constexpr BiText kReadRefused{
    "Система отказала в чтении этого файла: неисправен диск, или рабочая папка находится на сетевом диске, "
    "который не может читать файл, открытый для записи (rclone без кэша записи). Проверьте диск или "
    "скопируйте рабочую папку на локальный диск и запустите программу там.",
    "The system refused to read that file: the disk fails, or the working folder is on a network mount that "
    "cannot read a file it opened to write (rclone without a write cache). Check the disk, or copy the "
    "working folder to a local disk and start the program there."};
// A share refused to rename or remove the file while something holds it
// open (an SMB server).
constexpr BiText kFileBusy{
    "Файл открыт другой программой или клиентом сетевого ресурса на другом компьютере, а сетевой ресурс (SMB) не "
    "даёт заменить или удалить открытый файл. Закройте программу, которая держит его открытым, и запустите "
    "программу снова.",
    "Another program, or a client of the share on another computer, holds the file open, and the share (SMB) "
    "does not let an open file be replaced or removed. Close the program that holds it open, then start the "
    "program again."};
// This user may write in the folder, but not into the file itself.
constexpr BiText kFileNotWritable{"Этот пользователь не может писать в файл\r",
                                  "This user may not write into the file\r"};
constexpr BiText kFileNotWritableOwner{"\rвладелец которого - пользователь ", "\rwhich belongs to the user "};
constexpr BiText kFileNotWritableEnd{
    ". Попросите его дать группе право записи в этот файл или запустите программу от его имени.",
    ". Ask that user to let the group write it, or start the program as that user."};
// What to do when the folder cannot be written, by the cause.
constexpr BiText kReadOnlyFileSystem{
    "Рабочая папка находится на файловой системе, доступной только для чтения (диск, защищённый от записи "
    "сетевой ресурс): программа не может писать в ней. Скопируйте рабочую папку в папку, в которую этот "
    "пользователь может писать, и запустите программу там.",
    "The working folder is on a read-only file system (a disc, a write-protected share): the program cannot "
    "write there. Copy the working folder to a folder this user may write, and start the program there."};
constexpr BiText kNoWritePermission{"Этот пользователь не может писать в папку\r",
                                    "This user may not write in the folder\r"};
constexpr BiText kNoWritePermissionEnd{
    "\rДайте ему право записи в неё или скопируйте рабочую папку в папку, в которую он может писать, и "
    "запустите программу там.",
    "\rLet this user write there, or copy the working folder to a folder this user may write, and start the "
    "program there."};
constexpr BiText kStickyFile{"Файл\r", "The file\r"};
constexpr BiText kStickyOwner{"\rпринадлежит пользователю ", "\rbelongs to the user "};
constexpr BiText kStickyWhy{
    ", а бит sticky его папки позволяет заменить файл только владельцу; писать в него этому пользователю тоже "
    "нельзя. Попросите пользователя ",
    ", and the sticky bit of its folder lets only the file's owner replace it; this user may not write into it "
    "either. Ask the user "};
constexpr BiText kStickyEnd{
    " дать группе право записи в этот файл, или запустите программу от его имени, или скопируйте рабочую "
    "папку в свою папку и запустите программу там.",
    " to let the group write that file, or start the program as that user, or copy the working folder to a "
    "folder of your own and start the program there."};
constexpr BiText kOthersLink{"\rэто символическая ссылка пользователя ", "\ris a symbolic link of the user "};
constexpr BiText kOthersLinkEnd{
    ": программа не читает и не пишет через ссылку другого пользователя. Удалите ссылку (это может её владелец или "
    "владелец папки) и запустите программу снова.",
    ": the program does not read or write through another user's link. Remove the link (its owner or the folder's "
    "may), then start the program again."};
constexpr BiText kNotAFolderWhat{
    "\rстоит на месте папки: это не папка, а файл, канал (FIFO), устройство или сокет пользователя ",
    "\rstands in a folder's place: it is no folder but a file, a pipe (FIFO), a device or a socket of the user "};
constexpr BiText kNotAFolderEnd{
    ". Программа не ищет файлы под ним. Перенесите или удалите его и верните папку на место (это может его "
    "владелец или владелец папки над ним) и запустите программу снова.",
    ". The program looks for no file below it. Move or remove it and put the folder back in its place (its owner "
    "or the owner of the folder above may), then start the program again."};
constexpr BiText kPutNameTakenEnd{
    "\rПрограмма держит новое содержимое файла в своей папке рядом с ним, но все имена такой папки заняты "
    "чужими файлами. Попросите их владельца удалить или переименовать их (это может и владелец папки) и "
    "запустите программу снова.",
    "\rThe program keeps a file's new content in a folder of its own beside it, but every name of such a folder "
    "is taken by another user's files. Ask their owner to remove or rename them (the folder's owner may too), "
    "then start the program again."};
// This user's own file that the system does not let it write.
constexpr BiText kOwnFileRefused{
    "\rЭто файл самого этого пользователя, но система не даёт писать в него: файловая система этого не "
    "позволяет (например, сетевой диск rclone без кэша записи не пишет в файл, открытый для чтения) или файл "
    "помечен неизменяемым. Скопируйте рабочую папку на локальный диск и запустите программу там.",
    "\rThat is this user's own file, but the system does not let it be written: the file system does not allow "
    "it (an rclone mount without a write cache, for instance, cannot write a file it opened to read), or the file "
    "is marked immutable. Copy the working folder to a local disk and start the program there."};
constexpr BiText kAFolder{"\rэто папка, а программа хранит под этим именем файл. Переименуйте или перенесите папку "
                          "и запустите программу снова.",
                          "\ris a folder where the program keeps a file. Rename the folder or move it elsewhere, "
                          "then start the program again."};
constexpr BiText kNotAFile{"\rэто не файл, а канал (FIFO), устройство или сокет. Удалите его или верните файл на "
                           "место и запустите программу снова.",
                           "\ris no file but a pipe (FIFO), a device or a socket. Remove it, or put the file back "
                           "in its place, then start the program again."};

constexpr BiText kHardLinkedWhat{
    "\rУ этого файла есть другое имя (жёсткая ссылка) в другом месте, а в его папку пишут и другие "
    "пользователи: программа не читает и не пишет такой файл, ведь это имя мог поставить любой из них. "
    "Поставьте на место файла его копию (в папке, в которую пишет только этот пользователь, файл с другим "
    "именем читается и пишется) и запустите программу снова.",
    "\rThis file has another name (a hard link) elsewhere, and other users may write in its folder: the program "
    "does not read or write such a file, since any of them could have made this name. Put a copy of the file in "
    "its place (in a folder only this user may write, a file with another name is read and written), then start "
    "the program again."};
constexpr BiText kPutWhat{
    "\rРядом с ним стоит незаконченная запись его нового содержимого\r",
    "\rBeside it stands the unfinished write of its new content\r"};
constexpr BiText kPutOwner{"\rпользователя ", "\rof the user "};
constexpr BiText kPutWhatEnd{
    ", которую этот пользователь закончить не может; пока она стоит, файл может быть записан наполовину, и "
    "программа его не читает. Попросите этого пользователя запустить программу в этой папке (она закончит "
    "запись) или удалить этот файл, если его содержимое не нужно, и запустите программу снова.",
    ", which this user cannot finish; while it stands the file may be half-written, and the program does not "
    "read it. Ask that user to start the program in this folder (it finishes the write), or to remove that file "
    "if its content is not wanted, then start the program again."};

constexpr BiText kPutNotBegunEnd{
    ", которую этот пользователь закончить не может. Программа того пользователя ещё не начала писать её в файл: "
    "в нём то, что было до этой записи, но программа не читает его, пока запись стоит, чтобы её можно было "
    "закончить. Попросите этого пользователя запустить программу в этой папке (она закончит запись) или удалить "
    "этот файл, если его содержимое не нужно, и запустите программу снова.",
    ", which this user cannot finish. That user's program had not yet begun to write it into the file: the file "
    "holds what it held before, but the program does not read it while the write stands, so that the write can "
    "still be finished. Ask that user to start the program in this folder (it finishes the write), or to remove "
    "that file if its content is not wanted, then start the program again."};
constexpr BiText kPutSetAsideWhat{
    "\rНовое содержимое, которое программа этого пользователя писала в этот файл, когда её прервали, не записано "
    "поверх него: файл записан позже (другой программой или самой этой записью в тот миг, когда её прервали, и "
    "тогда он может быть записан наполовину). Новое содержимое сохранено в файле\r",
    "\rThe new content this user's program was writing into this file when it was cut short was not written "
    "over it: the file was written later (by another program, or by that write itself at the moment it was cut "
    "short, when the file may be half-written). The new content is kept in the file\r"};
constexpr BiText kPutSetAsideEnd{"\rСравните их и оставьте нужное.", "\rCompare the two and keep what is wanted."};
constexpr BiText kPutWrittenSinceEnd{
    ", сделанная до того, как файл был записан в последний раз: она не записывается поверх более поздней записи, "
    "и программа читает файл как есть. Программа того пользователя при следующем запуске в этой папке сохранит её "
    "рядом с файлом.",
    ", made before the file was last written: it is not written over the later write, and the program reads the "
    "file as it is. That user's program keeps it beside the file when it next starts in this folder."};

// Whether a put named for a box keeps its file closed: it stands; or it was
// set aside or passed over because its file was written since.
bool KeepsItsFileClosed(const platform::StandingPut& standing)
{
    return standing.why != platform::kPutSetAside && standing.why != platform::kPutWrittenSince;
}

// A put for a box: the file, the put and its owner, why this user does not
// finish it, and what to do; or, for a put that its file was written since,
// where its content is.
std::string StandingPutText(const platform::StandingPut& standing)
{
    if (standing.why == platform::kPutSetAside)
        return standing.file + std::string(core::Tr(kPutSetAsideWhat)) + standing.put +
               std::string(core::Tr(kPutSetAsideEnd));
    const std::string named =
        standing.file + std::string(core::Tr(kPutWhat)) + standing.put + std::string(core::Tr(kPutOwner)) + standing.owner;
    if (standing.why == platform::kPutWrittenSince) return named + std::string(core::Tr(kPutWrittenSinceEnd));
    if (standing.why == platform::kPutNotBegun) return named + std::string(core::Tr(kPutNotBegunEnd));
    return named + " (" + platform::SystemErrorText(standing.why, core::Language == 2 ? 2 : 1) + ")" +
           std::string(core::Tr(kPutWhatEnd));
}

// What to do, for the file and reason that ended the opening: the cause
// that keeps this user from writing there (a read-only file system, a
// folder this user may not write, another user's file in a sticky folder,
// another user's file this user may not write, another user's link, a
// folder or something else that is no file under the file's name), a read
// the system refused, or else room and the right to read.
std::string WhatToDo(const std::string& path, int reason)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? platform::CurrentFolder() : path.substr(0, slash);
    // The refusal names what it is about: another user's link or something
    // that is no folder may stand in a folder's place on the file's path.
    const platform::Refusal refusal = platform::LastRefusal();
    const bool named = refusal.error == reason && !refusal.path.empty();
    if (reason == platform::kOtherUsersLink)
        return (named ? refusal.path : path) + std::string(core::Tr(kOthersLink)) +
               (named ? refusal.owner : platform::FileOwnerName(path)) + std::string(core::Tr(kOthersLinkEnd));
    if (reason == platform::kNotAFolder && named)
        return refusal.path + std::string(core::Tr(kNotAFolderWhat)) + refusal.owner +
               std::string(core::Tr(kNotAFolderEnd));
    if (reason == platform::kNotARegularFile) return path + std::string(core::Tr(kNotAFile));
    if (reason == EISDIR) return path + std::string(core::Tr(kAFolder));
    if (reason == platform::kHardLinked) return path + std::string(core::Tr(kHardLinkedWhat));
    if (reason == platform::kUnfinishedPut)
        for (const platform::StandingPut& standing : platform::StandingPuts())
            if (standing.file == path && KeepsItsFileClosed(standing)) return StandingPutText(standing);
    if (reason == platform::kPutNameTaken)
        return path + "\r" + platform::RefusalText(reason, core::Language == 2 ? 2 : 1) +
               std::string(core::Tr(kPutNameTakenEnd));
    if (reason == platform::kUnfinishedPut || reason == platform::kPutOwnerMayNotWrite ||
        reason == platform::kLinkToOtherDisk || reason == platform::kNotAFolder)
        return path + "\r" + platform::RefusalText(reason, core::Language == 2 ? 2 : 1);
    if (reason == EIO) return std::string(core::Tr(kReadRefused));
    if (reason == EBUSY) return std::string(core::Tr(kFileBusy));
    const bool folderRefuses = reason == EROFS || reason == EACCES || reason == EPERM || reason == platform::kStickyFolder;
    switch (folderRefuses && !path.empty() ? platform::WhyFolderRefuses(path) : 0) {
    case EROFS: return std::string(core::Tr(kReadOnlyFileSystem));
    case EACCES:
        return std::string(core::Tr(kNoWritePermission)) + folder + std::string(core::Tr(kNoWritePermissionEnd));
    case platform::kStickyFolder: {
        const std::string owner = platform::FileOwnerName(path);
        return std::string(core::Tr(kStickyFile)) + path + std::string(core::Tr(kStickyOwner)) + owner +
               std::string(core::Tr(kStickyWhy)) + owner + std::string(core::Tr(kStickyEnd));
    }
    default: break;
    }
    // The folder lets this user write; the file itself does not.  Nobody is
    // told to ask themselves: a file of this user's own that the system
    // does not let it write is the file system's doing.
    if ((reason == EACCES || reason == EPERM) && !path.empty() && platform::FileExists(path)) {
        const std::string owner = platform::FileOwnerName(path);
        if (owner == platform::ThisUserName())
            return std::string(core::Tr(kFileNotWritable)) + path + std::string(core::Tr(kOwnFileRefused));
        return std::string(core::Tr(kFileNotWritable)) + path + std::string(core::Tr(kFileNotWritableOwner)) + owner +
               std::string(core::Tr(kFileNotWritableEnd));
    }
    return std::string(core::Tr(kFreeSpace));
}

// The puts a crash of another member's program left that this user cannot
// finish (their files are not read while they stand), and those not
// written over their files because the files were written since.
void TellStandingPuts()
{
    const std::vector<platform::StandingPut> standing = platform::StandingPuts();
    if (standing.empty()) return;
    std::string text;
    for (const platform::StandingPut& put : standing) text += (text.empty() ? "" : "\r\r") + StandingPutText(put);
    platform::ShowMessageBox(text, std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Exclamation);
}

void TellCannotStart(const records::Database& db)
{
    const BiText& which = db.kind == records::DatabaseKind::Hull    ? kHullDatabase
                          : db.kind == records::DatabaseKind::Motor ? kMotorDatabase
                                                                    : kPropDatabase;
    const std::string path = platform::TrimRight(*db.folder) + db.fileName;
    platform::ShowMessageBox(std::string(core::Tr(kCannotStart)) + std::string(core::Tr(which)) + path +
                                 std::string(core::Tr(kDatabaseNotOpened)) +
                                 WhatToDo(records::OpeningFailurePath, records::OpeningFailureReason),
                             std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
}

// Opens one database; false (after its opener's own message and the box
// that the program cannot start) ends start-up.
bool OpenDatabase(const records::Database& db, const char* logText)
{
    db.open();
    if (!core::OkFlag) {
        TellCannotStart(db);
        return false;
    }
    LogLine(logText);
    return true;
}

}  // namespace

std::string WelcomeLine()
{
    const std::string greeting = core::Language == 2 ? "Welcome to " : "Добро пожаловать в ";
    return platform::TrimRight(greeting) + " " + platform::TrimRight(core::ProgramTitle) + "!";
}

bool INITIALSETTINGS()
{
    // The folder the program starts in is the one it works in for the whole
    // run, held by its descriptor: renamed meanwhile, it keeps the files.
    platform::KeepWorkingFolder();
    ReadSettings();
    BuildMenuBar();
    return true;
}

bool MainProgram()
{
    ConnectSlots();
    platform::SetExitBehaviour(platform::ExitBehaviour::NoPrompt);
    // One copy per working folder, before any file of the folder is written
    // or removed or a database is opened: two copies would write their new
    // records over each other's, and the clean-up below would remove the
    // running copy's temporary files.
    if (!HoldWorkingFolder()) {
        EndProgramRoutine(1);
        return false;
    }
    // The main child window: the one that has the focus, opened when the
    // frame has none yet.
    if (!platform::ChildWindowExists(core::MainUnit))
        platform::OpenChildWindow(core::MainUnit, "...");
    // Status lines, progress and every picture go to the main window: the
    // user must not be able to close it.
    platform::SetWindowClosable(core::MainUnit, false);
    platform::MaximiseFrame();
    platform::MaximiseWindow(core::MainUnit);
    // The window manager maximises some time after it was asked: the drawing
    // extent is read once, after that, and stays for the whole run.
    platform::WaitForWindowLayout();

    platform::WindowConfig request;
    request.title = "...";
    if (!platform::SetWindowConfig(core::MainUnit, request))
        platform::SetWindowConfig(core::MainUnit, request);
    platform::WindowConfig config;
    platform::GetWindowConfig(core::MainUnit, config);
    core::DrawingExtent.x = config.pixelWidth - 1;
    core::DrawingExtent.y = config.pixelHeight - 1;
    platform::InitializeFonts();

    platform::SetActiveWindow(core::MainUnit);
    std::int16_t height = 0, width = 0;
    core::SetTextOutputFont(5, height, width);
    platform::SetDrawingColour(platform::PackRgb(255, 255, 255));
    platform::SetViewport(1, 1, core::DrawingExtent.x, core::DrawingExtent.y);
    core::CaptionLines[1] = kNotice;
    core::CaptionLines[2] = core::ProgramTitle;
    platform::MoveTo(5, 5);
    platform::OutText(WelcomeLine());
    platform::SetAboutText("Zavrion\rVersion 2.7");

    core::ResolveFolderPaths();
    // What writes cut short by a crash or a power failure left behind: the
    // temporary files of the settings and colour files here, and those of
    // the data folders.
    platform::RemoveLeftoverTemporaries(platform::CurrentFolder());
    records::RemoveCutWriteLeftovers();
    TellStandingPuts();
    // A prop correction whose end was cut between its two files.
    optimisation::NameCutCorrectionEnds();
    // Settings whose file stood behind an unfinished put at the first
    // reading are read now that the put is finished (or named above).
    if (SettingsAwaitedAPut()) ReadSettings();
    core::ProjectOpen = false;
    core::UpdateMenus();

    charts::InitColorTable();
    if (platform::FileExists("Color.dat"))
        LoadColors();
    charts::LayoutChartPanes();
    core::StartStamp = platform::LocalTimeText();

    if (core::LogEnabled) {
        int reason = 0;
        if (core::OpenLog(&reason)) {
            core::WriteLog("");
            LogLine(core::StartStamp);
            const auto& f = core::FolderPaths;
            for (const std::string* path : {&f.Projects, &f.Hulls, &f.Motors, &f.Props, &f.Test, &f.Pictures, &f.Help})
                LogLine(platform::TrimRight(*path));
        } else {
            TellLogNotWritten(reason);
        }
    }

    if (!OpenDatabase(records::HullDatabase(), "Hulls opened") ||
        !OpenDatabase(records::MotorDatabase(), "Motors opened") ||
        !OpenDatabase(records::PropDatabase(), "Props opened")) {
        EndProgramRoutine(1);
        return false;
    }

    records::DialogFileName = platform::TrimRight(core::FolderPaths.Props) + records::kPitchGroupFile;
    if (platform::FileExists(records::DialogFileName)) {
        records::ReadPitGroups();
        if (!core::OkFlag) {
            // The file on a line of its own: the box before may have been
            // about another (or none at all).
            platform::ShowMessageBox(std::string(core::Language == 2 ? "Pitch groups not defined"
                                                                     : "Группы шага винтов не определены") +
                                         "\r" + records::DialogFileName,
                                     "Error", platform::MsgButtons::Ok, platform::MsgIcon::Stop);
            EndProgramRoutine(1);
            return false;
        }
    }

    // A save's relinking of the tests that the last run did not live to
    // finish (or ran out of memory in) is finished now.
    records::FinishOwedRelinksAtStart();

    platform::SetWindowListMenu(9);
    platform::SetStatusBarMessage(platform::StatusBarKind::MouseWait, " ");
    // Only now do the menus come alive: no command runs half-way through
    // start-up.
    core::StartupFinished = true;
    core::UpdateMenus();
    // From now on the frame's close button is Project > Exit: the questions
    // about unsaved data, then the settings and colour files.  Not earlier:
    // the colour table is complete only now.
    platform::SetCloseRequestHandler([] { ExitProgram(false); });
    return true;
}

void StartProgram()
{
    platform::StartFrame("Zavrion");
    INITIALSETTINGS();
    platform::ShowFrame();
    MainProgram();
}

}  // namespace app
