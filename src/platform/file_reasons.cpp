// The reasons in words why a file is not opened or written, the owners of
// files, and the file that the layer's last refusal named.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace platform {

using namespace fileio;

namespace {

// The reasons a user meets when a file cannot be opened or written, in the
// words of the system's own messages.
struct SystemErrorWords {
    // Either an errno value or one of the program's own codes. Both kinds share this one number
    // space, so an own code must differ from the errno values listed here, or the earlier row
    // would answer for it.
    int error;
    const char* russian;
    const char* english;
};

// Searched from the top, and the first row with the number wins. A new reason needs both languages
// filled in, since SystemErrorText builds a std::string from whichever pointer is chosen and a
// null one is not allowed there.
const SystemErrorWords kSystemErrorWords[] = {
    {EACCES, "Отказано в доступе", "Permission denied"},
    {EPERM, "Операция не позволена", "Operation not permitted"},
    {ENOENT, "Нет такого файла или папки", "No such file or directory"},
    {ENOTDIR, "Это не папка", "Not a directory"},
    {EISDIR, "Это папка", "Is a directory"},
    {EROFS, "Файловая система доступна только для чтения", "Read-only file system"},
    {ENOSPC, "На устройстве не осталось свободного места", "No space left on device"},
    {EDQUOT, "Превышена дисковая квота", "Disk quota exceeded"},
    {EIO, "Ошибка ввода-вывода", "Input/output error"},
    {EEXIST, "Файл существует", "File exists"},
    {ENAMETOOLONG, "Слишком длинное имя файла", "File name too long"},
    {ELOOP, "Слишком много уровней символических ссылок", "Too many levels of symbolic links"},
    {EMFILE, "Слишком много открытых файлов", "Too many open files"},
    {ENFILE, "Слишком много открытых файлов в системе", "Too many open files in system"},
    {ETXTBSY, "Текстовый файл занят", "Text file busy"},
    {EBUSY, "Устройство или ресурс занято", "Device or resource busy"},
    {EFBIG, "Файл слишком велик", "File too large"},
    {EXDEV, "Неверная ссылка между устройствами", "Invalid cross-device link"},
    {ENXIO, "Нет такого устройства или адреса", "No such device or address"},
    {ENODEV, "Нет такого устройства", "No such device"},
    {EINVAL, "Недопустимый аргумент", "Invalid argument"},
    {ENOMEM, "Невозможно выделить память", "Cannot allocate memory"},
    {ESTALE, "Устаревший дескриптор файла", "Stale file handle"},
    // The program's own reasons.
    {kNotARegularFile, "Под этим именем не файл, а канал (FIFO), устройство или сокет",
     "Not a file but a pipe (FIFO), a device or a socket stands under this name"},
    {kOtherUsersLink,
     "Под этим именем символическая ссылка другого пользователя: через неё программа не читает и не пишет",
     "A symbolic link of another user stands under this name: the program does not read or write through it"},
    {kHardLinked,
     "У этого файла есть другое имя (жёсткая ссылка) в другом месте, а в его папку пишут и другие "
     "пользователи: программа не читает и не пишет такой файл",
     "This file has another name (a hard link) elsewhere, and other users may write in its folder: the program "
     "does not read or write such a file"},
    {kUnfinishedPut,
     "Рядом с файлом стоит незаконченная запись его нового содержимого программой другого пользователя, "
     "которую этот пользователь закончить не может: программа не читает и не пишет файл, пока она стоит",
     "Beside the file stands the unfinished write of its new content by another user's program, which this "
     "user cannot finish: the program does not read or write the file while that stands"},
    {kPutNameTaken,
     "Под именем папки, в которой программа сначала держит новое содержимое файла, стоит чужой файл или папка",
     "Another user's file or folder stands under the name of the folder the program first keeps the file's new "
     "content in"},
    {kLinkToOtherDisk,
     "Под этим именем символическая ссылка этого пользователя на файл на другом диске: новый файл целиком "
     "через неё не записать. Поставьте на место ссылки сам файл",
     "A symbolic link of this user's stands under this name and leads to a file on another disk: a whole new "
     "file cannot be put there through it. Put the file itself in the link's place"},
    {kPutOwnerMayNotWrite,
     "Владелец незаконченной записи не может писать в сам файл: её содержимое не принимается",
     "The owner of the unfinished write may not write the file itself: its content is not taken"},
    {kPutNotBegun,
     "Программа того пользователя ещё не начала писать новое содержимое в файл: в файле то, что было в нём "
     "до этого",
     "That user's program had not yet begun to write the new content into the file: the file holds what it "
     "held before"},
    {kPutSetAside,
     "Файл записан после того, как рядом с ним было поставлено его новое содержимое: оно не записано поверх "
     "более поздней записи и сохранено под другим именем",
     "The file was written after its new content was put beside it: that content was not written over the "
     "later write, and is kept under another name"},
    {kPutWrittenSince,
     "Файл записан после этой незаконченной записи: она не записывается поверх более поздней, и файл читается "
     "как есть",
     "The file was written after this unfinished write was made: it is not written over the later write, and "
     "the file is read as it is"},
    {kPutOwnerUnproved,
     "Файловая система показывает все файлы как файлы одного пользователя, и чья это запись, доказать нельзя: "
     "закончит её только программа того пользователя",
     "The file system shows every file as one user's, so whose write this is cannot be proved: only that "
     "user's own program finishes it"},
    {kNotAFolder,
     "Под именем папки на пути к файлу стоит не папка, а файл, канал (FIFO), устройство или сокет",
     "Under the name of a folder on the file's path stands no folder but a file, a pipe (FIFO), a device or a "
     "socket"},
    {kStickyFolder,
     "Файл принадлежит другому пользователю, и бит sticky папки позволяет заменить его только владельцу; "
     "писать в него этому пользователю тоже нельзя",
     "The file belongs to another user, and the folder's sticky bit lets only its owner replace it; this user "
     "may not write into it either"},
};

}  // namespace

// Turns a number into words from the table alone and reads no kept state, so it can be called for
// an error that has nothing to do with the last refusal. RefusalText adds the file and its owner
// to this text.
std::string SystemErrorText(int error, int language)
{
    // Only 1 selects Russian; every other value, 0 included, gives English.
    const bool russian = language == 1;
    for (const SystemErrorWords& w : kSystemErrorWords)
        if (w.error == error) return russian ? w.russian : w.english;
    // A number without a row still gives a usable message: 9999 in English becomes "System error
    // 9999". Zero has no special case either and would read "System error 0".
    return (russian ? "Системная ошибка " : "System error ") + std::to_string(error);
}

namespace {

// The file the file layer's last refusal on this thread named, and its
// owner (KeepRefusal).  Kept in place, with nothing to destroy: a long
// run's worker that meets a refusal registers no thread destructor (whose
// refused allocation would end the program), and a refusal allocates
// nothing.
struct KeptRefusal {
    int error = 0;
    // An empty path is the mark that no refusal is kept. LastRefusal and RefusalText both test its
    // first byte before they use the owner, so the initial owner of 0 is not taken for a real one.
    char path[PATH_MAX] = "";
    uid_t owner = 0;
};
// Each thread has its own copy, so a refusal must be asked about on the thread that met it;
// another thread sees its own last refusal or none.
thread_local KeptRefusal t_refusal;

}  // namespace

// Gives the account name for a uid, or the uid in digits when no name can be had, so the result
// can go straight into a message. A uid of 1000 without an account gives "1000".
std::string fileio::UserName(uid_t uid)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    // Holds the strings that the found entry points to. The returned std::string copies pw_name
    // before this buffer goes out of scope.
    char buffer[4096];
    // Both tests are needed: getpwuid_r returns 0 with a null result when there is simply no such
    // user. An entry too large for the buffer comes back as an error and also ends in the number
    // below.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
    return std::to_string(uid);
}

// Overwrites what this thread kept before, so only the latest refusal can be asked about. The
// owner is stored as a uid and looked up only when a text is wanted, which keeps the name lookup
// and its strings out of the failing path.
void fileio::KeepRefusal(int error, const std::string& path, uid_t owner)
{
    t_refusal.error = error;
    // Leaves one byte for the terminator. With a PATH_MAX of 4096, a path of 5000 bytes is cut to
    // its first 4095, and a shorter one is kept whole.
    const std::size_t n = std::min(path.size(), sizeof t_refusal.path - 1);
    std::memcpy(t_refusal.path, path.data(), n);
    // The buffer may still hold a longer earlier path, so the end must be written each time. With
    // an empty path this clears the first byte, and the readers then find no refusal kept.
    t_refusal.path[n] = '\0';
    t_refusal.owner = owner;
}

std::string ThisUserName()
{
    // The effective uid is the one the system normally checks file access against, so this name
    // can be compared with the owner named in a refusal.
    return UserName(::geteuid());
}

Refusal LastRefusal()
{
    Refusal refusal;
    // With nothing kept, the caller gets a default Refusal, and no user lookup is made.
    if (t_refusal.path[0] == '\0') return refusal;
    refusal.error = t_refusal.error;
    refusal.path = t_refusal.path;
    refusal.owner = UserName(t_refusal.owner);
    return refusal;
}

// Gives the words for the error and, when it is the one this thread kept last, the file and its
// owner too. After KeepRefusal(EACCES, "/srv/a", 1000) with no account for 1000, the English text
// for EACCES is "Permission denied", a carriage return, then "/srv/a, owner 1000".
std::string RefusalText(int error, int language)
{
    std::string text = SystemErrorText(error, language);
    // The numbers must agree, so that an unrelated error is not blamed on the kept file. Nothing
    // clears the kept refusal here, so a later error with the same number on this thread still
    // gets the old path unless KeepRefusal has replaced it. The carriage return divides the reason
    // from the file.
    if (error != 0 && error == t_refusal.error && t_refusal.path[0] != '\0')
        text += "\r" + std::string(t_refusal.path) + (language == 1 ? ", владелец " : ", owner ") + UserName(t_refusal.owner);
    return text;
}

// Gives the owner of whatever stands under the path, or an empty string when that cannot be
// learned. It neither reads nor changes the kept refusal directly.
std::string FileOwnerName(const std::string& path)
{
    struct stat st {};
    Place place;
    // The order matters: Reach fills in the place, and only then can fstatat look up the name
    // relative to that folder's descriptor. AT_SYMLINK_NOFOLLOW makes a symbolic link under that
    // name report its own owner and not that of its target.
    if (path.empty() || Reach(path, place) != 0 ||
        Call(::fstatat, place.folder.fd, place.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::string();
    // An owner without an account comes back as digits, so an empty result is kept for failure.
    return UserName(st.st_uid);
}

}  // namespace platform
