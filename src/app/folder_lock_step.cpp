#include "app/folder_lock_step.h"

#include <string>

#include "core/bitext.h"
#include "core/state.h"
#include "platform/files.h"
#include "platform/folder_lock.h"
#include "platform/msgbox.h"

namespace app {

namespace {

using core::BiText;

// A copy runs in the folder: the folder is named between the two lines.
constexpr BiText kFolderInUse{"Программа уже работает в папке\r", "The program is already running in the folder\r"};
// Who runs it, on a line of its own after the folder: the user who started
// it, then the process number and the program, as far as the lock file (or
// the system) tells them.
constexpr BiText kInUseByUser{"запущена пользователем ", "started by the user "};
constexpr BiText kInUseProcess{"процесс ", "process "};
// The process the lock names exists, as the system says, but this user's
// system does not let it be seen (a /proc that hides other users'
// processes): it follows the process.
constexpr BiText kInUseUnseen{"; система сообщает, что этот процесс существует, но не даёт этому пользователю "
                              "увидеть его",
                              "; the system says that this process exists, but does not let this user see it"};
constexpr BiText kOneCopyPerFolder{"\rВ одной папке может работать только одна копия программы; эта копия закрывается.",
                                   "\rOnly one copy of the program can work in a folder; this copy closes."};

// A lock that named no process, taken over: the lock file is named between
// the two lines.
constexpr BiText kLockNamedNoCopy{"Файл блокировки рабочей папки\r",
                                  "The lock file of the working folder\r"};
constexpr BiText kLockTakenOver{
    "\rне называл ни одной копии программы: его запись была прервана (например, отключением питания). "
    "Эта копия заняла папку.",
    "\rnamed no copy of the program: writing it was cut short (by a power failure, for instance). "
    "This copy has taken the folder."};
constexpr BiText kEmptyFolderForLock{"На месте файла блокировки рабочей папки стояла пустая папка\r",
                                     "An empty folder stood in the place of the working folder's lock file\r"};
constexpr BiText kEmptyFolderRemoved{"\rОна удалена; эта копия заняла рабочую папку.",
                                     "\rIt was removed; this copy has taken the working folder."};

// Something that is no lock stands under the lock's name (a symbolic link,
// a FIFO, a device, a socket, a file with a second name, or a folder this
// copy may not remove): the name is named between the first two lines, what
// stands there and its owner follow, then the advice.
constexpr BiText kPlantPlace{"На месте файла блокировки рабочей папки\r",
                             "In the place of the working folder's lock file\r"};
constexpr BiText kPlantStands{"\rстоит ", "\rstands "};
constexpr BiText kPlantLink{"символическая ссылка", "a symbolic link"};
constexpr BiText kPlantFifo{"канал (FIFO)", "a pipe (FIFO)"};
constexpr BiText kPlantDevice{"устройство", "a device"};
constexpr BiText kPlantSocket{"сокет", "a socket"};
constexpr BiText kPlantHardLink{"файл, у которого есть другое имя (жёсткая ссылка)",
                                "a file with another name (a hard link)"};
constexpr BiText kPlantFolder{"папка", "a folder"};
constexpr BiText kPlantOwner{"; владелец: пользователь ", "; it belongs to the user "};
constexpr BiText kPlantNoLock{
    ".\rЭто не блокировка: программа не читает и не заменяет её, и эта копия не может поставить туда свою.",
    ".\rIt is no lock: the program neither reads nor replaces it, and this copy cannot put its own there."};
constexpr BiText kWorksWithoutLock{
    "\rПрограмма работает без блокировки: другая копия, запущенная в этой папке, не будет остановлена.",
    "\rThe program works without the lock: another copy started in this folder would not be refused."};
constexpr BiText kPlantOwnAdvice{
    "\rЭто объект самого этого пользователя: перенесите или удалите его, и следующий запуск программы займёт "
    "блокировку.",
    "\rIt is this user's own: move or remove it, and the next start of the program takes the lock."};
constexpr BiText kPlantMayRemove{
    "\rПапка позволяет этому пользователю перенести или удалить его: сделайте это, и следующий запуск программы "
    "займёт блокировку.",
    "\rThe folder lets this user move or remove it: do so, and the next start of the program takes the lock."};
constexpr BiText kPlantAsk{"\rПопросите пользователя ", "\rAsk the user "};
constexpr BiText kPlantAskFolderOwner{" или владельца рабочей папки, пользователя ",
                                      " or the owner of the working folder, the user "};
constexpr BiText kPlantAskEnd{" перенести или удалить этот объект.", " to move or remove it."};

// Where the program goes on without the lock file but holds the folder by
// the system's own lock on it.
constexpr BiText kHeldBySystem{
    "\rПрограмма работает без файла блокировки, но держит саму папку блокировкой системы: вторая копия, "
    "запущенная на этом компьютере, не будет допущена; копия, запущенная на другом компьютере, остановлена не "
    "будет.",
    "\rThe program works without the lock file, but holds the folder itself by the system's lock: a second copy "
    "started on this computer is refused; one started on another computer would not be."};
// A lock file this user may not read that no process of this computer
// holds: its owner and the reason come between the lines.
constexpr BiText kUnreadableStale{
    ".\rНи один процесс этого компьютера её не держит: копия программы, оставившая её, уже не работает.",
    ".\rNo process of this computer holds it: the copy of the program that left it no longer runs."};

// A lock file this user may not read: the file, its owner and the reason
// come between the lines.
constexpr BiText kUnreadableLock{"Файл блокировки рабочей папки\r", "The lock file of the working folder\r"};
constexpr BiText kUnreadableOwner{"\rпринадлежит пользователю ", "\rbelongs to the user "};
constexpr BiText kUnreadableReason{" и не может быть прочитан: ", " and cannot be read: "};
constexpr BiText kUnreadableEnd{
    ".\rНельзя проверить, работает ли в этой папке другая копия программы; эта копия закрывается. "
    "Попросите этого пользователя закрыть программу или дать право читать этот файл.",
    ".\rWhether another copy of the program works in this folder cannot be checked; this copy closes. "
    "Ask that user to close the program or to let this file be read."};
// The same file of this user's own: no user to ask.
constexpr BiText kUnreadableOwnEnd{
    ".\rНельзя проверить, работает ли в этой папке другая копия программы; эта копия закрывается. "
    "Это файл этого пользователя: закройте копию программы, запущенную им в этой папке, если она работает; "
    "иначе дайте ему право читать этот файл или удалите файл, и запустите программу снова.",
    ".\rWhether another copy of the program works in this folder cannot be checked; this copy closes. "
    "The file is this user's own: close the copy of the program this user runs in this folder, if one runs; "
    "otherwise give this user the right to read the file, or remove it, and start the program again."};

// A lock that no running copy holds, which this copy could neither replace
// by its own nor write in place (a full disk; another user's lock in a
// sticky folder that this user may not write): the lock file is named between the first two lines,
// the system's reason follows on a line of its own.
constexpr BiText kStaleLock{"Файл блокировки рабочей папки\r", "The lock file of the working folder\r"};
constexpr BiText kStaleNotReplaced{"\rне принадлежит ни одной работающей копии программы, но эта копия не может "
                                   "заменить его своим:",
                                   "\rbelongs to no running copy of the program, but this copy cannot put its own "
                                   "in its place:"};

// The lock of a copy on another computer: the folder, then the computer,
// the process number and the program.
constexpr BiText kOtherComputerFolder{"Рабочая папка\r", "The working folder\r"};
constexpr BiText kOtherComputerHeld{"\rзанята копией программы на другом компьютере: ",
                                    "\ris held by a copy of the program on another computer: "};
constexpr BiText kOtherComputerProcess{", процесс ", ", process "};
constexpr BiText kOtherComputerQuestion{
    ".\rЕсли на том компьютере программа уже не работает (она была закрыта аварийно или компьютер "
    "выключен), эта копия может занять папку. Если она работает, две копии запишут свои записи баз "
    "данных поверх друг друга.\rЗанять папку?",
    ".\rIf the program no longer runs on that computer (it ended abnormally, or the computer was "
    "switched off), this copy can take the folder. If it still runs, the two copies would write "
    "their database records over each other's.\rTake the folder?"};

std::string LockFilePath()
{
    std::string folder = platform::CurrentFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + platform::kFolderLockFile;
}

std::string Text(const BiText& text)
{
    return std::string(core::Tr(text));
}

void Warn(const std::string& text)
{
    platform::ShowMessageBox(text, Text(core::kWarningCaption), platform::MsgButtons::Ok,
                             platform::MsgIcon::Exclamation);
}

void Refuse(const std::string& text)
{
    platform::ShowMessageBox(text, Text(core::kErrorCaption), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
}

// "started by the user ann, process 4242 (boatsim)", and where that process
// cannot be seen, that it exists; empty when the lock file tells neither.
std::string Holder(const platform::LockOwner& owner)
{
    std::string text;
    if (!owner.fileOwner.empty())
        text = Text(kInUseByUser) + owner.fileOwner;
    if (owner.pid > 0) {
        text += (text.empty() ? "" : ", ") + Text(kInUseProcess) + std::to_string(owner.pid);
        if (!owner.program.empty())
            text += " (" + owner.program + ")";
        if (owner.unseen)
            text += Text(kInUseUnseen);
    }
    return text;
}

void RefuseInUse(const platform::LockOwner& owner)
{
    const std::string holder = Holder(owner);
    Refuse(Text(kFolderInUse) + platform::CurrentFolder() + (holder.empty() ? "" : "\r" + holder + ".") +
           Text(kOneCopyPerFolder));
}

// The question about another computer's lock; true on Yes.
bool UserTakesOtherComputersLock(const platform::LockOwner& owner)
{
    std::string holder = owner.computer + Text(kOtherComputerProcess) + std::to_string(owner.pid);
    if (!owner.program.empty())
        holder += " (" + owner.program + ")";
    const std::string text = Text(kOtherComputerFolder) + platform::CurrentFolder() + Text(kOtherComputerHeld) +
                             holder + Text(kOtherComputerQuestion);
    return platform::ShowMessageBox(text, Text(core::kWarningCaption), platform::MsgButtons::YesNo,
                                    platform::MsgIcon::Question, 2) == platform::MsgAnswer::Yes;
}

const BiText& PlantText(platform::LockPlant plant)
{
    switch (plant) {
    case platform::LockPlant::Link: return kPlantLink;
    case platform::LockPlant::Fifo: return kPlantFifo;
    case platform::LockPlant::Device: return kPlantDevice;
    case platform::LockPlant::Socket: return kPlantSocket;
    case platform::LockPlant::HardLink: return kPlantHardLink;
    case platform::LockPlant::Folder:
    case platform::LockPlant::None: break;
    }
    return kPlantFolder;
}

// What the program says of working on without the lock file.
std::string WithoutTheLockFile(const platform::LockOwner& owner)
{
    return Text(owner.heldBySystem ? kHeldBySystem : kWorksWithoutLock);
}

// Who can move away what stands under the lock's name (whose is named):
// this user, where it is this user's own or the folder lets this user
// remove it; otherwise its owner, or the owner of the working folder (in a
// sticky folder only the owner of a name, or of the folder, may remove it).
std::string RemovalAdvice(const std::string& whose)
{
    if (whose == platform::ThisUserName())
        return Text(kPlantOwnAdvice);
    if (platform::WhyFolderRefuses(LockFilePath()) == 0)
        return Text(kPlantMayRemove);
    const std::string folderOwner = platform::FileOwnerName(platform::CurrentFolder());
    std::string text = Text(kPlantAsk) + whose;
    if (!folderOwner.empty() && folderOwner != whose)
        text += Text(kPlantAskFolderOwner) + folderOwner + ",";
    return text + Text(kPlantAskEnd);
}

// What stands in the lock's place, named with its owner, and who can move it
// away.
void WarnNoLock(const platform::LockOwner& owner)
{
    Warn(Text(kPlantPlace) + LockFilePath() + Text(kPlantStands) + Text(PlantText(owner.plant)) + Text(kPlantOwner) +
         owner.fileOwner + Text(kPlantNoLock) + WithoutTheLockFile(owner) + RemovalAdvice(owner.fileOwner));
}

}  // namespace

bool HoldWorkingFolder()
{
    platform::LockOwner owner;
    platform::FolderLock lock = platform::LockWorkingFolder(&owner);
    if (lock == platform::FolderLock::OtherComputer) {
        if (!UserTakesOtherComputersLock(owner))
            return false;
        lock = platform::TakeOverWorkingFolder(&owner);
    }
    switch (lock) {
    case platform::FolderLock::Taken:
    case platform::FolderLock::Failed:
        return true;
    case platform::FolderLock::TakenOver:
        Warn(Text(kLockNamedNoCopy) + LockFilePath() + Text(kLockTakenOver));
        return true;
    case platform::FolderLock::TakenOverFolder:
        Warn(Text(kEmptyFolderForLock) + LockFilePath() + Text(kEmptyFolderRemoved));
        return true;
    case platform::FolderLock::StaleNotTaken:
        if (owner.readError != 0) {
            // Not even readable: no copy holds it, as the folder's own lock says.
            Warn(Text(kUnreadableLock) + LockFilePath() + Text(kUnreadableOwner) + owner.fileOwner +
                 Text(kUnreadableReason) + platform::SystemErrorText(owner.readError, core::Language == 2 ? 2 : 1) +
                 Text(kUnreadableStale) + WithoutTheLockFile(owner) + RemovalAdvice(owner.fileOwner));
            return true;
        }
        Warn(Text(kStaleLock) + LockFilePath() + Text(kStaleNotReplaced) + core::ReasonLine(owner.writeError) +
             WithoutTheLockFile(owner));
        return true;
    case platform::FolderLock::FolderInTheWay:
    case platform::FolderLock::NotALock:
        WarnNoLock(owner);
        return true;
    case platform::FolderLock::Unreadable:
        Refuse(Text(kUnreadableLock) + LockFilePath() + Text(kUnreadableOwner) + owner.fileOwner +
               Text(kUnreadableReason) + platform::SystemErrorText(owner.readError, core::Language == 2 ? 2 : 1) +
               Text(owner.fileOwner == platform::ThisUserName() ? kUnreadableOwnEnd : kUnreadableEnd));
        return false;
    case platform::FolderLock::InUse:
    case platform::FolderLock::OtherComputer:
        break;
    }
    RefuseInUse(owner);
    return false;
}

}  // namespace app
