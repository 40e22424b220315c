// The program's side of the help viewer: each help file is shown by a viewer
// process of its own (help_window.h), started here, handed the pages asked
// for and given up when it does not answer.  Everything here runs on the
// user-interface thread; OpenHelpViewer posts its request there.
#include "platform/help_viewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/application.h"
#include "platform/canvas_registry.h"
#include "platform/help_window.h"
#include "platform/msgbox.h"
#include "platform/ui_calls.h"

namespace platform {

namespace {

const std::string Prefix = "mk:@MSITStore:";

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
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

// A viewer that has not shown (or refused) a page 2 s after it was asked
// (its start included) is ended and the user told; a new request that finds
// one waiting 1 s already ends it at once and goes to a fresh viewer.  Our
// own pages are shown in a fraction of that.
constexpr int AnswerMs = 2000;
constexpr int StuckMs = 1000;

struct Request {
    std::string page;    // empty: the start page
    std::string anchor;
    std::string above;   // the modal dialog that asked, as the viewer takes it
};

// A viewer process and the requests it has not answered yet, oldest first.
struct Viewer {
    std::string file;
    QPointer<QProcess> process;
    std::deque<Request> pending;
    QElapsedTimer frontSince;  // since the oldest request became the oldest
    QTimer* deadline = nullptr;
    std::string unread;        // a line not yet whole
    bool ended = false;        // given up or told to end: its end is expected
    int windows = 0;           // as it last said
    std::uint64_t lastShown = 0;
    bool replied = false;      // the answer to a question
    std::vector<std::string> reply;
};

std::vector<std::shared_ptr<Viewer>> viewers;
std::uint64_t pagesShown = 0;

void Dispatch(const std::string& file, const Request& request);

std::string ShownPage(const Request& request)
{
    return request.page.empty() ? std::string("(start page)") : request.page;
}

void TellNotShown(const std::string& file, const Request& request)
{
    const std::string page = ShownPage(request);
    ShowMessageBox("Страницу справки не удалось показать:\r" + page + "\rThe help page could not be shown:\r" + page +
                       "\r" + file,
                   "Help", MsgButtons::Ok, MsgIcon::Exclamation);
}

void Forget(const std::shared_ptr<Viewer>& viewer)
{
    std::erase(viewers, viewer);
    if (viewer->deadline != nullptr)
        viewer->deadline->stop();
    if (viewer->process)
        viewer->process->deleteLater();
}

// Ends a viewer at once.  The requests it has not answered: the oldest, which
// it was showing, is told as not shown (when `tell`), the others go to a
// fresh viewer.
void GiveUp(const std::shared_ptr<Viewer>& viewer, bool tell)
{
    viewer->ended = true;
    std::deque<Request> lost;
    lost.swap(viewer->pending);
    if (viewer->process && viewer->process->state() != QProcess::NotRunning) {
        viewer->process->kill();
        viewer->process->waitForFinished(1000);
    }
    Forget(viewer);
    if (lost.empty() || !tell)
        return;
    const Request front = lost.front();
    lost.pop_front();
    for (const Request& request : lost)
        Dispatch(viewer->file, request);
    TellNotShown(viewer->file, front);
}

// A viewer idle without a window is told to end (it ends at the end of its
// input), so that no viewer outlives its windows.
void EndIfIdle(const std::shared_ptr<Viewer>& viewer)
{
    if (viewer->ended || !viewer->pending.empty() || viewer->windows > 0)
        return;
    viewer->ended = true;
    if (viewer->process)
        viewer->process->closeWriteChannel();
}

void NextRequest(const std::shared_ptr<Viewer>& viewer)
{
    if (viewer->pending.empty()) {
        viewer->deadline->stop();
        EndIfIdle(viewer);
        return;
    }
    viewer->frontSince.restart();
    viewer->deadline->start(AnswerMs);
}

void TakeLine(const std::shared_ptr<Viewer>& viewer, const std::vector<std::string>& fields)
{
    const std::string& kind = fields[0];
    if (kind == "reply") {
        viewer->replied = true;
        viewer->reply.assign(fields.begin() + 1, fields.end());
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

void ReadLines(const std::shared_ptr<Viewer>& viewer)
{
    if (!viewer->process)
        return;
    viewer->unread += viewer->process->readAllStandardOutput().toStdString();
    for (std::size_t end = viewer->unread.find('\n'); end != std::string::npos; end = viewer->unread.find('\n')) {
        const std::string line = viewer->unread.substr(0, end);
        viewer->unread.erase(0, end + 1);
        TakeLine(viewer, HelpLineFields(line));
    }
}

// A viewer that ended: expected, or on its own (a crash, its memory limit).
void Ended(const std::shared_ptr<Viewer>& viewer)
{
    if (viewer->ended) {
        Forget(viewer);
        return;
    }
    ReadLines(viewer);
    GiveUp(viewer, true);
}

std::string ViewerProgram()
{
    return (QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(HelpViewerFileName)).toStdString();
}

void EndAllViewers()
{
    const std::vector<std::shared_ptr<Viewer>> all = viewers;
    for (const std::shared_ptr<Viewer>& viewer : all)
        GiveUp(viewer, false);
}

std::shared_ptr<Viewer> StartViewer(const std::string& file)
{
    const std::string program = ViewerProgram();
    if (!QFileInfo(QString::fromStdString(program)).isExecutable())
        return nullptr;
    static const bool endedAtExit = [] {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { EndAllViewers(); });
        return true;
    }();
    (void)endedAtExit;
    auto viewer = std::make_shared<Viewer>();
    viewer->file = file;
    auto* process = new QProcess(qApp);
    viewer->process = process;
    viewer->deadline = new QTimer(process);
    viewer->deadline->setSingleShot(true);
    const std::weak_ptr<Viewer> weak = viewer;
    QObject::connect(viewer->deadline, &QTimer::timeout, [weak] {
        if (auto v = weak.lock())
            GiveUp(v, true);
    });
    QObject::connect(process, &QProcess::readyReadStandardOutput, [weak] {
        if (auto v = weak.lock())
            ReadLines(v);
    });
    QObject::connect(process, &QProcess::finished, [weak] {
        if (auto v = weak.lock())
            Ended(v);
    });
    QObject::connect(process, &QProcess::errorOccurred, [weak](QProcess::ProcessError error) {
        if (auto v = weak.lock(); v && error == QProcess::FailedToStart)
            Ended(v);
    });
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QString::fromStdString(program),
                   {QString::fromStdString(file), QString::number(QCoreApplication::applicationPid())});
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

// The request to the viewer of its file: the running one, or a fresh one when
// there is none or it is stuck.
void Dispatch(const std::string& file, const Request& request)
{
    std::shared_ptr<Viewer> viewer;
    for (const std::shared_ptr<Viewer>& running : viewers)
        if (running->file == file && !running->ended)
            viewer = running;
    if (viewer && !viewer->pending.empty() && viewer->frontSince.elapsed() >= StuckMs) {
        GiveUp(viewer, true);
        Dispatch(file, request);
        return;
    }
    if (!viewer)
        viewer = StartViewer(file);
    if (!viewer) {
        ShowMessageBox("Справка недоступна: не найдена программа просмотра справки.\rHelp is not available: the help "
                       "viewer was not found:\r" + ViewerProgram(),
                       "Help", MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    viewer->process->write((HelpLine({"open", request.page, request.anchor, request.above}) + "\n").c_str());
    viewer->pending.push_back(request);
    if (viewer->pending.size() == 1) {
        viewer->frontSince.start();
        viewer->deadline->start(AnswerMs);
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
    Dispatch(parsed.file, Request{parsed.page, parsed.anchor, AskingDialog()});
}

// Waits for the viewer's answers until `done` holds or its time is up; the
// viewer is given up then.  For the tests' questions and waits only: the
// program itself never waits for a viewer.
template <typename Done>
void WaitForViewer(const std::shared_ptr<Viewer>& viewer, Done done)
{
    // A request has its time from when it became the oldest, a question from
    // when the requests before it were answered.
    QElapsedTimer waited;
    waited.start();
    while (!viewer->ended && !done()) {
        if (!viewer->pending.empty())
            waited.restart();
        const qint64 left = AnswerMs - (viewer->pending.empty() ? waited.elapsed() : viewer->frontSince.elapsed());
        if (left <= 0 || !viewer->process) {
            GiveUp(viewer, true);
            return;
        }
        // Its lines are taken by the signal emitted within the wait.
        if (!viewer->process->waitForReadyRead(static_cast<int>(left)) && viewer->process &&
            viewer->process->state() == QProcess::NotRunning && !viewer->ended)
            Ended(viewer);
    }
}

// A question to a viewer, answered once the requests before it are; empty
// when the viewer ended first.
std::vector<std::string> Ask(const std::shared_ptr<Viewer>& viewer, const std::vector<std::string>& question)
{
    if (viewer->ended || !viewer->process)
        return {};
    viewer->replied = false;
    viewer->process->write((HelpLine(question) + "\n").c_str());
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

}  // namespace

bool ParseHelpAddress(const std::string& address, HelpAddress& parsed)
{
    const std::string text = Trim(address);
    if (!StartsWithNoCase(text, Prefix))
        return false;
    std::string rest = text.substr(Prefix.size());
    parsed = HelpAddress{};
    const std::size_t separator = rest.find("::");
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
            if (viewer->process && viewer->process->state() != QProcess::NotRunning)
                ids.push_back(viewer->process->processId());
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
