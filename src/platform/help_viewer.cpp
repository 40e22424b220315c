// The program's side of the help viewer: each help file is shown by a viewer
// process of its own (help_window.h), started here, handed the pages asked
// for and given up when it does not answer.  Everything here runs on the
// user-interface thread; OpenHelpViewer posts its request there.
#include "platform/help_viewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/application.h"
#include "platform/canvas_registry.h"
#include "platform/files.h"
#include "platform/files_internal.h"
#include "platform/help_window.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "platform/ui_calls.h"

namespace platform {

namespace {

const std::string Prefix = "mk:@MSITStore:";

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (AsciiLower(text[i]) != AsciiLower(prefix[i]))
            return false;
    return true;
}

std::string Trim(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A viewer judges each page by the processor time it costs and ends itself
// when one costs too much, after naming it ("abandoned"); requests queued
// behind such a page then go to a fresh viewer.  So a busy computer, which
// gives the viewer a small slice of a core, only makes help slower, never
// refused.  The program's own bound is for a viewer that neither answers nor
// works (held by a display or a disk that does not answer, or stopped): a
// minute of silence on the clock, from its start and from each page asked
// for or reached by a link, after which the program looks at the processor
// time of the viewer's main thread.  A viewer whose main thread worked in
// that minute is slow, not stuck (a computer that gives it half a percent of
// a processor, or a few hundred busy processes beside it), and is given
// another minute; one whose main thread did not is ended.
constexpr int SilentMs = 60000;

// The silence a viewer is given; tests shorten it (SetHelpViewerSilence).
std::atomic<int> silenceMsForTests{0};

int SilenceMs()
{
    const int shortened = silenceMsForTests.load();
    return shortened > 0 ? shortened : SilentMs;
}

// What the system says of a process's main thread: its state (a letter of
// /proc/<pid>/stat: 'T' stopped by a signal, 't' by a debugger) and the
// processor time it has spent, in clock ticks.  False when it is gone.
struct MainThreadWork {
    char state = '?';
    std::uint64_t ticks = 0;
};

bool ReadMainThreadWork(pid_t pid, MainThreadWork& work)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char buffer[1024];
    std::size_t size = 0;
    for (;;) {
        const ssize_t got = ::read(file, buffer + size, sizeof buffer - 1 - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size += static_cast<std::size_t>(got);
        if (size == sizeof buffer - 1)
            break;
    }
    ::close(file);
    buffer[size] = '\0';
    // The name, in parentheses, may hold blanks and parentheses of its own:
    // the fields follow the last ')'.  After the state come ppid, pgrp,
    // session, tty_nr, tpgid, flags, minflt, cminflt, majflt, cmajflt, then
    // utime and stime.
    const char* at = std::strrchr(buffer, ')');
    if (at == nullptr || at[1] != ' ' || at[2] == '\0')
        return false;
    work.state = at[2];
    at += 3;
    std::uint64_t field[12] = {};
    for (std::uint64_t& value : field) {
        while (*at == ' ')
            ++at;
        if (*at == '\0')
            return false;
        char* end = nullptr;
        value = std::strtoull(at, &end, 10);
        if (end == at)
            return false;
        at = end;
    }
    work.ticks = field[10] + field[11];
    return true;
}

// Why a viewer that owed a page is given up.
enum class Why {
    Ended,       // it ended on its own (a crash, its memory limit)
    NotWorking,  // silent for the minute, and its main thread did not work
    Stopped,     // the same, stopped by a signal
    TooLarge,    // the page cost it more processor time than a page may
};

// A viewer process with a pipe to its standard input and one from its
// standard output.  It is started by posix_spawn rather than QProcess: the
// toolkit's start runs code in the child while it still shares the program's
// memory, which the thread sanitizer cannot follow.
class ViewerProcess {
public:
    ViewerProcess() = default;
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;
    ~ViewerProcess() { End(); }

    // Starts `program` for the help file, handing it `judged` (the file as
    // the program opened and judged it, on a descriptor above
    // HelpFileDescriptor; -1 for none) on HelpFileDescriptor; false, with the
    // system's reason in `error`, when it could not be started.
    bool Start(const std::string& program, const std::string& file, int judged, int& error)
    {
        int toViewer[2], fromViewer[2];
        if (::pipe2(toViewer, O_CLOEXEC) != 0) {
            error = errno;
            return false;
        }
        if (::pipe2(fromViewer, O_CLOEXEC) != 0) {
            error = errno;
            ::close(toViewer[0]);
            ::close(toViewer[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toViewer[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fromViewer[1], STDOUT_FILENO);
        if (judged >= 0)
            posix_spawn_file_actions_adddup2(&actions, judged, HelpFileDescriptor);
        // The viewer starts with no signal blocked and SIGPIPE at its default.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, pipe;
        sigemptyset(&none);
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &pipe);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const std::string parent = std::to_string(::getpid());
        const std::string descriptor = judged >= 0 ? std::to_string(HelpFileDescriptor) : std::string("-");
        char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()),
                              const_cast<char*>(parent.c_str()), const_cast<char*>(descriptor.c_str()), nullptr};
        const int failed = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(toViewer[0]);
        ::close(fromViewer[1]);
        input_ = toViewer[1];
        output_ = fromViewer[0];
        if (failed != 0) {
            error = failed;
            pid_ = -1;
            End();
            return false;
        }
        ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
        ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
        notifier_ = new QSocketNotifier(output_, QSocketNotifier::Read);
        return true;
    }

    pid_t Id() const { return pid_; }
    bool Running() const { return pid_ > 0; }
    QSocketNotifier* Notifier() const { return notifier_; }

    // Writes a line; false when the viewer does not take it (ended, or its
    // input full, which a viewer given its time never lets happen).  A broken
    // pipe's signal is kept from ending the program.
    bool Write(const std::string& line)
    {
        if (input_ < 0)
            return false;
        sigset_t pipe, old;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &old);
        std::size_t at = 0;
        bool broken = false;
        while (at < line.size()) {
            const ssize_t wrote = ::write(input_, line.data() + at, line.size() - at);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                broken = wrote < 0 && errno == EPIPE;
                break;
            }
            at += static_cast<std::size_t>(wrote);
        }
        if (broken) {
            const timespec now{0, 0};
            sigtimedwait(&pipe, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return at == line.size();
    }

    // Appends what the viewer wrote; false once its output has ended.
    bool Read(std::string& into)
    {
        if (output_ < 0)
            return false;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(output_, buffer, sizeof buffer);
            if (got > 0) {
                into.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    // True when the viewer wrote (or ended) within `ms`.
    bool WaitReadable(int ms) const
    {
        if (output_ < 0)
            return true;
        pollfd poll{output_, POLLIN, 0};
        return ::poll(&poll, 1, ms) > 0;
    }

    // The end of its input: a viewer ends then.
    void CloseInput()
    {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }

    // Ends the viewer at once and forgets it.
    void End()
    {
        if (notifier_ != nullptr) {
            notifier_->setEnabled(false);
            notifier_->deleteLater();
            notifier_ = nullptr;
        }
        CloseInput();
        if (output_ >= 0)
            ::close(output_);
        output_ = -1;
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

// Which file a viewer reads: the one under the help file's name when the
// program judged it (none where it found no file there).  A request goes to
// a running viewer only when the name still leads to that file; one that
// now leads to another is shown by a viewer of its own.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool found = false;
    bool operator==(const FileIdentity& other) const
    {
        return found == other.found && device == other.device && inode == other.inode;
    }
};

struct Request {
    std::string page;    // empty: the start page
    std::string anchor;
    std::string above;   // the modal dialog that asked, as the viewer takes it
};

// A viewer process and the requests it has not answered yet, oldest first.
struct Viewer {
    ~Viewer()
    {
        if (deadline != nullptr)
            deadline->deleteLater();
        if (descriptor >= 0)
            ::close(descriptor);
    }
    std::string file;
    // The file the viewer reads, as judged, and the program's own descriptor
    // of it: the requests a viewer given up leaves go to a fresh one for the
    // same file.
    FileIdentity judged;
    int descriptor = -1;
    ViewerProcess process;
    std::deque<Request> pending;
    QElapsedTimer frontSince;  // since the oldest request became the oldest
    QTimer* deadline = nullptr;
    std::uint64_t workedTicks = 0;  // its main thread's processor time when the silence began
    std::string unread;        // a line not yet whole
    bool ended = false;        // given up or told to end: its end is expected
    int windows = 0;           // as it last said
    std::uint64_t lastShown = 0;
    bool replied = false;      // the answer to a question
    std::vector<std::string> reply;
};

std::vector<std::shared_ptr<Viewer>>& viewers = *new std::vector<std::shared_ptr<Viewer>>;
std::uint64_t pagesShown = 0;

void Dispatch(const std::string& file, const FileIdentity& judged, int descriptor, const Request& request);

std::string ShownPage(const Request& request)
{
    return request.page.empty() ? std::string("(start page)") : request.page;
}

void TellNotShown(const std::string& file, const Request& request, Why why)
{
    const std::string page = ShownPage(request);
    std::string russian, english;
    if (why == Why::Stopped) {
        russian = "\rПрограмма просмотра справки остановлена и минуту не отвечала; она закрыта. Кнопка \"?\" "
                  "запустит новую.";
        english = "\rThe help viewer was stopped and did not answer for a minute; it was ended. The \"?\" button "
                  "starts a new one.";
    } else if (why == Why::NotWorking) {
        russian = "\rПрограмма просмотра справки минуту не отвечала и не работала; она закрыта. Кнопка \"?\" "
                  "запустит новую.";
        english = "\rThe help viewer neither answered nor worked for a minute; it was ended. The \"?\" button "
                  "starts a new one.";
    }
    ShowMessageBox("Страницу справки не удалось показать:\r" + page + russian + "\rThe help page could not be shown:\r" +
                       page + english + "\r" + file,
                   "Help", MsgButtons::Ok, MsgIcon::Exclamation);
}

// A page the viewer gave up for the work its layout or drawing took.
void TellTooLarge(const std::string& file, const Request& request)
{
    const std::string page = ShownPage(request);
    ShowMessageBox("Страница справки слишком велика или повреждена и не может быть размечена:\r" + page +
                       "\rThe help page is too large or damaged to be laid out:\r" + page + "\r" + file,
                   "Help", MsgButtons::Ok, MsgIcon::Exclamation);
}

void Forget(const std::shared_ptr<Viewer>& viewer)
{
    std::erase(viewers, viewer);
    if (viewer->deadline != nullptr)
        viewer->deadline->stop();
    viewer->process.End();
}

// Ends a viewer at once.  The requests it has not answered: the oldest, which
// it was showing, is told as not shown (when `tell`, with the reason), the
// others go to a fresh viewer.
void GiveUp(const std::shared_ptr<Viewer>& viewer, bool tell, Why why = Why::Ended)
{
    viewer->ended = true;
    std::deque<Request> lost;
    lost.swap(viewer->pending);
    Forget(viewer);
    if (lost.empty() || !tell)
        return;
    const Request front = lost.front();
    lost.pop_front();
    for (const Request& request : lost)
        Dispatch(viewer->file, viewer->judged, viewer->descriptor, request);
    if (why == Why::TooLarge)
        TellTooLarge(viewer->file, front);
    else
        TellNotShown(viewer->file, front, why);
}

// A viewer idle without a window is told to end (it ends at the end of its
// input), so that no viewer outlives its windows.
void EndIfIdle(const std::shared_ptr<Viewer>& viewer)
{
    if (viewer->ended || !viewer->pending.empty() || viewer->windows > 0)
        return;
    viewer->ended = true;
    viewer->process.CloseInput();
}

// The processor time the viewer's main thread has spent, in clock ticks.
std::uint64_t WorkedTicks(const Viewer& viewer)
{
    MainThreadWork work;
    return ReadMainThreadWork(viewer.process.Id(), work) ? work.ticks : 0;
}

// The oldest request's silence begins.
void StartSilence(const std::shared_ptr<Viewer>& viewer)
{
    viewer->frontSince.start();
    viewer->workedTicks = WorkedTicks(*viewer);
    viewer->deadline->start(SilenceMs());
}

// A silence is up: true when the viewer's main thread worked in it (it has
// spent more processor time than `mark`, which moves on to it); false, with
// the reason, when it did not.
bool WorkedInSilence(const Viewer& viewer, std::uint64_t& mark, Why& why)
{
    MainThreadWork work;
    if (!ReadMainThreadWork(viewer.process.Id(), work) || work.state == 'Z' || work.state == 'X') {
        why = Why::Ended;
        return false;
    }
    if (work.ticks > mark) {
        mark = work.ticks;
        return true;
    }
    why = work.state == 'T' || work.state == 't' ? Why::Stopped : Why::NotWorking;
    return false;
}

// The oldest request's silence is up: a viewer that worked in it gets
// another; one that did not is ended, and the page told with the reason.
void SilenceUp(const std::shared_ptr<Viewer>& viewer)
{
    Why why = Why::NotWorking;
    if (!WorkedInSilence(*viewer, viewer->workedTicks, why)) {
        GiveUp(viewer, true, why);
        return;
    }
    viewer->frontSince.start();
    viewer->deadline->start(SilenceMs());
}

void NextRequest(const std::shared_ptr<Viewer>& viewer)
{
    if (viewer->pending.empty()) {
        viewer->deadline->stop();
        EndIfIdle(viewer);
        return;
    }
    StartSilence(viewer);
}

void TakeLine(const std::shared_ptr<Viewer>& viewer, const std::vector<std::string>& fields)
{
    const std::string& kind = fields[0];
    if (kind == "reply") {
        viewer->replied = true;
        viewer->reply.assign(fields.begin() + 1, fields.end());
    } else if (kind == "ready") {
        // Started: the oldest request has its time from now on.
        if (!viewer->pending.empty()) {
            StartSilence(viewer);
        }
    } else if (kind == "abandoned") {
        // The viewer gave up the page it was working on and ends.
        if (viewer->pending.empty())
            viewer->pending.push_front(Request{fields.size() > 1 ? fields[1] : std::string(), "", ""});
        GiveUp(viewer, true, Why::TooLarge);
    } else if (kind == "following") {
        // A link followed in a window: the page has the time of a request,
        // and the requests behind it wait for it.
        viewer->pending.push_front(Request{fields.size() > 1 ? fields[1] : std::string(), "", ""});
        StartSilence(viewer);
    } else if (kind == "followed" && !viewer->pending.empty()) {
        viewer->pending.pop_front();
        NextRequest(viewer);
    } else if (kind == "windows") {
        viewer->windows = fields.size() > 1 ? std::atoi(fields[1].c_str()) : 0;
        EndIfIdle(viewer);
    } else if ((kind == "shown" || kind == "failed") && !viewer->pending.empty()) {
        viewer->pending.pop_front();
        if (kind == "shown") {
            viewer->windows = fields.size() > 1 ? std::atoi(fields[1].c_str()) : 1;
            viewer->lastShown = ++pagesShown;
        }
        NextRequest(viewer);
        // Last: the box runs an event loop of its own.
        if (kind == "failed")
            ShowMessageBox(fields.size() > 1 ? fields[1] : std::string(), "Help", MsgButtons::Ok, MsgIcon::Exclamation);
    }
}

void Ended(const std::shared_ptr<Viewer>& viewer);

// Takes the viewer's whole lines; a viewer whose output ended has ended.
void ReadLines(const std::shared_ptr<Viewer>& viewer)
{
    if (!viewer->process.Running())
        return;
    const bool open = viewer->process.Read(viewer->unread);
    for (std::size_t end = viewer->unread.find('\n'); end != std::string::npos; end = viewer->unread.find('\n')) {
        const std::string line = viewer->unread.substr(0, end);
        viewer->unread.erase(0, end + 1);
        TakeLine(viewer, HelpLineFields(line));
        if (!viewer->process.Running())
            return;  // given up on that line
    }
    if (!open)
        Ended(viewer);
}

// A viewer that ended: expected, or on its own (a crash, its memory limit).
void Ended(const std::shared_ptr<Viewer>& viewer)
{
    if (viewer->ended)
        Forget(viewer);
    else
        GiveUp(viewer, true);
}

std::mutex& programMutex = *new std::mutex;
std::string& programForTests = *new std::string;

std::string ViewerProgram()
{
    {
        std::lock_guard<std::mutex> lock(programMutex);
        if (!programForTests.empty())
            return programForTests;
    }
    return (QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(HelpViewerFileName)).toStdString();
}

void EndAllViewers()
{
    const std::vector<std::shared_ptr<Viewer>> all = viewers;
    for (const std::shared_ptr<Viewer>& viewer : all)
        GiveUp(viewer, false);
}

// Starts a viewer for the file, which reads it from `descriptor` (-1: none
// was found); null, with the system's reason in `error`, when it cannot be
// started.
std::shared_ptr<Viewer> StartViewer(const std::string& file, const FileIdentity& judged, int descriptor, int& error)
{
    const std::string program = ViewerProgram();
    if (::access(program.c_str(), X_OK) != 0) {
        error = errno;
        return nullptr;
    }
    static const bool endedAtExit = [] {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { EndAllViewers(); });
        return true;
    }();
    (void)endedAtExit;
    auto viewer = std::make_shared<Viewer>();
    viewer->file = file;
    viewer->judged = judged;
    // Above the descriptor the viewer takes it on, so that the move at its
    // start is never of a descriptor onto itself (which would leave it
    // closed for the exec).
    if (descriptor >= 0) {
        viewer->descriptor = ::fcntl(descriptor, F_DUPFD_CLOEXEC, HelpFileDescriptor + 1);
        if (viewer->descriptor < 0) {
            error = errno;
            return nullptr;
        }
    }
    if (!viewer->process.Start(program, file, viewer->descriptor, error))
        return nullptr;
    viewer->deadline = new QTimer;
    viewer->deadline->setSingleShot(true);
    const std::weak_ptr<Viewer> weak = viewer;
    QObject::connect(viewer->deadline, &QTimer::timeout, [weak] {
        if (auto v = weak.lock())
            SilenceUp(v);
    });
    QObject::connect(viewer->process.Notifier(), &QSocketNotifier::activated, [weak] {
        if (auto v = weak.lock())
            ReadLines(v);
    });
    viewers.push_back(viewer);
    return viewer;
}

// The modal dialog up now, which the help window is to stand in front of.
std::string AskingDialog()
{
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr)
        return std::string();
    QWidget* window = dialog->window();
    const QRect frame = window->frameGeometry();
    return std::to_string(window->winId()) + " " + std::to_string(frame.x()) + " " + std::to_string(frame.y()) + " " +
           std::to_string(frame.width()) + " " + std::to_string(frame.height());
}

// The request to the viewer of its file (the file `descriptor` is open on,
// as judged): the running one, or a fresh one when there is none or it is
// stuck (or it took no more requests).
void Dispatch(const std::string& file, const FileIdentity& judged, int descriptor, const Request& request)
{
    // A viewer still starting, or working on a page, is waited for: it
    // ends itself on a page that costs too much.
    std::shared_ptr<Viewer> viewer;
    for (const std::shared_ptr<Viewer>& running : viewers)
        if (running->file == file && running->judged == judged && !running->ended)
            viewer = running;
    const bool running = viewer != nullptr;
    int error = 0;
    if (!viewer)
        viewer = StartViewer(file, judged, descriptor, error);
    if (!viewer) {
        const std::string program = ViewerProgram();
        const bool missing = error == ENOENT;
        ShowMessageBox(std::string(missing ? "Справка недоступна: не найдена программа просмотра справки:\r"
                                           : "Справка недоступна: программу просмотра справки не удалось запустить:\r") +
                           program + "\r" + SystemErrorText(error, 1) +
                           (missing ? "\rHelp is not available: the help viewer was not found:\r"
                                    : "\rHelp is not available: the help viewer could not be started:\r") +
                           program + "\r" + SystemErrorText(error, 2),
                       "Help", MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    viewer->pending.push_back(request);
    if (!viewer->process.Write(HelpLine({"open", request.page, request.anchor, request.above}) + "\n")) {
        // A running viewer that ended unnoticed: the request goes to a fresh one.
        if (running)
            viewer->pending.pop_back();
        GiveUp(viewer, true);
        if (running)
            Dispatch(file, judged, descriptor, request);
        return;
    }
    if (viewer->pending.size() == 1) {
        StartSilence(viewer);
    }
}

void ShowHelpOnUiThread(const std::string& address)
{
    HelpAddress parsed;
    if (!ParseHelpAddress(address, parsed)) {
        ShowMessageBox("Справка недоступна: неверный адрес.\rHelp is not available: wrong address.\r" + address,
                       "Help", MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    // What stands under the help file's name is judged here, by the rule
    // every file of the program is opened by, so that a FIFO never holds the
    // viewer and another user's link is never read through; the viewer then
    // reads the file from the descriptor judged, never by the name, which
    // another user may have made lead elsewhere since.  A missing file is the
    // viewer's to tell.
    int reason = 0;
    struct stat status {};
    const int descriptor = fileio::OpenToRead(parsed.file, reason, status);
    if (descriptor < 0 && reason != ENOENT && reason != ENOTDIR) {
        ShowMessageBox("Справка недоступна: файл справки не может быть прочитан:\r" + parsed.file + "\r" +
                           RefusalText(reason, 1) + "\rHelp is not available: the help file cannot be read:\r" +
                           parsed.file + "\r" + RefusalText(reason, 2),
                       "Help", MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    FileIdentity judged;
    if (descriptor >= 0)
        judged = FileIdentity{status.st_dev, status.st_ino, true};
    Dispatch(parsed.file, judged, descriptor, Request{parsed.page, parsed.anchor, AskingDialog()});
    if (descriptor >= 0)
        ::close(descriptor);
}

// Waits for the viewer's answers until `done` holds or its time is up; the
// viewer is given up then.  For the tests' questions and waits only: the
// program itself never waits for a viewer.
template <typename Done>
void WaitForViewer(const std::shared_ptr<Viewer>& viewer, Done done)
{
    // A request has its silence from when it became the oldest, a question
    // from when the requests before it were answered.
    QElapsedTimer waited;
    waited.start();
    std::uint64_t questionMark = 0;
    bool markTaken = false;
    while (!viewer->ended && !done()) {
        if (!viewer->pending.empty()) {
            waited.start();
            markTaken = false;
        } else if (!markTaken) {
            questionMark = WorkedTicks(*viewer);
            markTaken = true;
        }
        const qint64 left = SilenceMs() - (viewer->pending.empty() ? waited.elapsed() : viewer->frontSince.elapsed());
        if (left <= 0) {
            if (!viewer->pending.empty()) {
                SilenceUp(viewer);
                continue;
            }
            Why why = Why::NotWorking;
            if (!WorkedInSilence(*viewer, questionMark, why)) {
                GiveUp(viewer, true, why);
                return;
            }
            waited.start();
            continue;
        }
        if (viewer->process.WaitReadable(static_cast<int>(left)))
            ReadLines(viewer);
    }
}

// A question to a viewer, answered once the requests before it are; empty
// when the viewer ended first.
std::vector<std::string> Ask(const std::shared_ptr<Viewer>& viewer, const std::vector<std::string>& question)
{
    if (viewer->ended)
        return {};
    viewer->replied = false;
    if (!viewer->process.Write(HelpLine(question) + "\n"))
        return {};
    WaitForViewer(viewer, [&] { return viewer->replied; });
    return viewer->replied ? viewer->reply : std::vector<std::string>();
}

// Asks the viewers from the one that showed a page last, until one answers
// for a window of its own (the reply's first field "1").
std::vector<std::string> AskNewest(const std::vector<std::string>& question)
{
    WaitForHelpViewers();
    std::vector<std::shared_ptr<Viewer>> order = viewers;
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a->lastShown > b->lastShown; });
    for (const std::shared_ptr<Viewer>& viewer : order) {
        const std::vector<std::string> reply = Ask(viewer, question);
        if (!reply.empty() && reply[0] == "1")
            return reply;
    }
    return {};
}

// Where the help file's name ends in an address without its prefix: at the
// "::" that follows the file's name.  The folder may hold "::" (and "#") of
// its own, so the name is found from its ".chm" ending: the last "::" that
// follows one, unless the whole address ends in ".chm" (the start page of a
// file in such a folder); without a ".chm" the first "::".  npos: no page.
std::size_t FileEnd(const std::string& rest)
{
    const auto endsWithChm = [&](std::size_t end) {
        return end >= 4 && AsciiLower(rest[end - 4]) == '.' && AsciiLower(rest[end - 3]) == 'c' &&
               AsciiLower(rest[end - 2]) == 'h' && AsciiLower(rest[end - 1]) == 'm';
    };
    if (endsWithChm(rest.size()))
        return std::string::npos;
    std::size_t last = std::string::npos;
    for (std::size_t at = rest.find("::"); at != std::string::npos; at = rest.find("::", at + 1))
        if (endsWithChm(at))
            last = at;
    return last != std::string::npos ? last : rest.find("::");
}

}  // namespace

bool ParseHelpAddress(const std::string& address, HelpAddress& parsed)
{
    const std::string text = Trim(address);
    if (!StartsWithNoCase(text, Prefix))
        return false;
    std::string rest = text.substr(Prefix.size());
    parsed = HelpAddress{};
    const std::size_t separator = FileEnd(rest);
    if (separator == std::string::npos) {
        parsed.file = rest;
    } else {
        parsed.file = rest.substr(0, separator);
        std::string inside = rest.substr(separator + 2);
        const std::size_t hash = inside.find('#');
        if (hash != std::string::npos) {
            parsed.anchor = inside.substr(hash + 1);
            inside.erase(hash);
        }
        for (char& ch : inside)
            if (ch == '\\')
                ch = '/';
        if (!inside.empty() && inside[0] != '/')
            inside.insert(inside.begin(), '/');
        parsed.page = inside == "/" ? std::string() : inside;
    }
    return !parsed.file.empty();
}

bool HelpPageLaidOutWhole(const std::string& bytes)
{
    bool whole = false;
    RunOnUiThread([&] { whole = PageWithinLayoutBounds(bytes); });
    return whole;
}

namespace {
std::mutex& hookMutex = *new std::mutex;
HelpViewerHook& testHook = *new HelpViewerHook;
// Counts the drops of the queued requests: a request carries the count of its
// posting and is not shown once the count has moved on.
std::atomic<unsigned> helpRequestDrops{0};
}  // namespace

void DropQueuedHelpRequests()
{
    ++helpRequestDrops;
    // The viewers end too, so that no answer of theirs reaches what follows.
    if (QCoreApplication::instance() != nullptr && IsUiThread())
        EndAllViewers();
}

void SetHelpViewerSilence(int ms)
{
    silenceMsForTests = ms;
}

void EndHelpViewerSilencesNow()
{
    // A copy: a viewer given up leaves the list.
    const std::vector<std::shared_ptr<Viewer>> all = viewers;
    for (const std::shared_ptr<Viewer>& viewer : all)
        if (!viewer->ended && !viewer->pending.empty())
            SilenceUp(viewer);
}

void SetHelpViewerProgram(const std::string& path)
{
    std::lock_guard<std::mutex> lock(programMutex);
    programForTests = path;
}

void SetHelpViewerHook(HelpViewerHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex);
    testHook = std::move(hook);
}

void OpenHelpViewer(const std::string& address)
{
    HelpViewerHook hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hook = testHook;
    }
    if (hook) {
        hook(address);
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    // Queued even on the user-interface thread, so the caller returns at once.
    const unsigned drops = helpRequestDrops.load();
    PostToUiThread([address, drops] {
        if (drops == helpRequestDrops.load())
            ShowHelpOnUiThread(address);
    });
}

void WaitForHelpViewers()
{
    RunOnUiThread([] {
        for (;;) {
            std::shared_ptr<Viewer> waiting;
            for (const std::shared_ptr<Viewer>& viewer : viewers)
                if (!viewer->ended && !viewer->pending.empty())
                    waiting = viewer;
            if (!waiting)
                return;
            WaitForViewer(waiting, [&] { return waiting->pending.empty(); });
        }
    });
}

std::vector<std::int64_t> HelpViewerProcessIds()
{
    std::vector<std::int64_t> ids;
    RunOnUiThread([&] {
        for (const std::shared_ptr<Viewer>& viewer : viewers)
            if (viewer->process.Running())
                ids.push_back(viewer->process.Id());
    });
    return ids;
}

int HelpWindowCount()
{
    int count = 0;
    RunOnUiThread([&] {
        WaitForHelpViewers();
        const std::vector<std::shared_ptr<Viewer>> all = viewers;
        for (const std::shared_ptr<Viewer>& viewer : all) {
            const std::vector<std::string> reply = Ask(viewer, {"count"});
            if (!reply.empty())
                count += std::atoi(reply[0].c_str());
        }
    });
    return count;
}

std::string LastHelpWindowText()
{
    std::string text;
    RunOnUiThread([&] {
        const std::vector<std::string> reply = AskNewest({"text"});
        if (reply.size() > 1)
            text = reply[1];
    });
    return text;
}

CanvasImage GrabLastHelpWindow()
{
    CanvasImage copy;
    RunOnUiThread([&] {
        const std::vector<std::string> reply = AskNewest({"grab"});
        if (reply.size() < 4)
            return;
        const int width = std::atoi(reply[1].c_str());
        const int height = std::atoi(reply[2].c_str());
        if (width <= 0 || height <= 0 || reply[3].size() != static_cast<std::size_t>(width) * height * 4)
            return;
        const QImage image(reinterpret_cast<const uchar*>(reply[3].data()), width, height, width * 4,
                           QImage::Format_RGB32);
        copy = canvas::ImageCopy(image);
    });
    return copy;
}

bool ClickHelpLink(const std::string& href)
{
    bool clicked = false;
    RunOnUiThread([&] {
        const std::vector<std::string> reply = AskNewest({"click", href});
        clicked = reply.size() > 1 && reply[1] == "1";
    });
    return clicked;
}

HelpWindowPlace NewestHelpWindowPlace()
{
    HelpWindowPlace place;
    RunOnUiThread([&] {
        const std::vector<std::string> reply = AskNewest({"place"});
        if (reply.size() < 4)
            return;
        place.shown = reply[1] == "1";
        place.inFrontOfModalDialog = reply[2] == "1";
        place.insideScreen = reply[3] == "1";
    });
    return place;
}

bool ScrollNewestHelpWindowAsUser()
{
    bool moved = false;
    RunOnUiThread([&] {
        const std::vector<std::string> reply = AskNewest({"scroll"});
        moved = reply.size() > 1 && reply[1] == "1";
    });
    return moved;
}

void PressEscapeInNewestHelpWindow()
{
    RunOnUiThread([] { AskNewest({"escape"}); });
}

void CloseHelpWindows()
{
    RunOnUiThread([] { EndAllViewers(); });
}

}  // namespace platform
