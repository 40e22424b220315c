#include "platform/frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QWindow>
#if defined(HAVE_XCB) && QT_CONFIG(xcb)
#include <QAbstractNativeEventFilter>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <cstdlib>
#endif

#include <algorithm>
#include <deque>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "platform/application.h"
#include "platform/canvas_registry.h"
#include "platform/msgbox_qt.h"
#include "platform/ui_calls.h"
#include "platform/window_frame_margins.h"

namespace platform {

namespace {

// ---- The model --------------------------------------------------------------
// What the frame shows lives here, under modelMutex, so that any thread can
// change it; the widgets are brought in line on the user-interface thread.

struct MenuItem {
    std::string caption;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    MenuCallback callback;
    QPointer<QAction> action;   // user-interface thread only
};

struct Menu {
    std::vector<MenuItem> items;  // slot 0 is the title
    QPointer<QMenu> menu;         // user-interface thread only
    bool windowListHooked = false;
};

struct Child {
    std::string title;
    bool maximised = false;
    QPointer<QMdiSubWindow> subWindow;  // user-interface thread only
};

// Never destroyed: worker threads may still change menus while the process
// exits.
std::recursive_mutex& modelMutex = *new std::recursive_mutex;
std::map<int, Menu> menus;
std::map<int, Child> children;
int focusUnit = -1;
int windowListMenu = 0;
std::string frameTitle;
std::string aboutText;
std::string statusText;
std::map<StatusBarKind, std::string> statusMessages;
ExitBehaviour exitBehaviour = ExitBehaviour::Prompt;
bool frameMaximised = false;
std::function<void()> closeRequestHandler;
// Units the user may not close; kept when the window is closed by the code
// and opened again.
std::set<int> unclosableUnits;

std::atomic<bool> frameAlive{false};
std::atomic<int> areaWidth{0};
std::atomic<int> areaHeight{0};

class FrameWindow;
FrameWindow* frame = nullptr;  // user-interface thread only

// Runs fn on the user-interface thread: at once there, queued from elsewhere
// (never blocking, so a drawing thread can never wait on the user interface).
void Post(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    if (IsUiThread())
        fn();
    else
        PostToUiThread(std::move(fn));
}

QString Q(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Cuts a UTF-8 text after `count` characters.
std::string CutCharacters(const std::string& text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (characters == count)
                return text.substr(0, i);
            ++characters;
        }
    }
    return text;
}

// ---- Waits --------------------------------------------------------------------

struct Waiter {
    bool key = false;
    unsigned mask = 0;
    bool done = false;
    MouseEvent mouse;
    int keyCode = -1;
    QPointer<QEventLoop> loop;  // set and cleared by the waiting thread
};
// Never destroyed: the program thread may still wait here while the
// process exits.
std::mutex& waitMutex = *new std::mutex;
std::condition_variable& waitCondition = *new std::condition_variable;
std::vector<Waiter*>& waiters = *new std::vector<Waiter*>;
// Set by tests; guarded by waitMutex.
KeyWaitHook& keyWaitHook = *new KeyWaitHook;

void Finish(Waiter& waiter)
{
    waiter.done = true;
    if (!waiter.loop.isNull()) {
        // Runs on the user-interface thread, where the loop lives and ends:
        // a loop that has ended by then is gone and nothing is called.
        QPointer<QEventLoop> loop = waiter.loop;
        PostToUiThread([loop] {
            if (!loop.isNull())
                loop->quit();
        });
    }
}

void DeliverMouse(const MouseEvent& event)
{
    std::lock_guard<std::mutex> lock(waitMutex);
    for (Waiter* waiter : waiters) {
        if (!waiter->key && !waiter->done && (waiter->mask & event.event) != 0) {
            waiter->mouse = event;
            Finish(*waiter);
        }
    }
    waitCondition.notify_all();
}

// Keys typed while no key wait runs, oldest first: a program that draws and
// then waits for a key takes a key typed during the drawing at once.  A
// small queue: keys beyond it are dropped.
std::deque<int>& pendingKeys = *new std::deque<int>;
constexpr std::size_t kPendingKeyLimit = 32;

void DeliverKey(int key)
{
    std::lock_guard<std::mutex> lock(waitMutex);
    bool taken = false;
    for (Waiter* waiter : waiters) {
        if (waiter->key && !waiter->done) {
            waiter->keyCode = key;
            Finish(*waiter);
            taken = true;
        }
    }
    if (!taken && pendingKeys.size() < kPendingKeyLimit)
        pendingKeys.push_back(key);
    waitCondition.notify_all();
}

void RunWait(Waiter& waiter)
{
    KeyWaitHook hook;
    {
        std::lock_guard<std::mutex> lock(waitMutex);
        // A key typed after the caller last looked at the queue, but before
        // the wait was registered here, is in the queue: it ends the wait at
        // once rather than lie there while the wait takes the next key.
        if (waiter.key && !pendingKeys.empty()) {
            waiter.keyCode = pendingKeys.front();
            pendingKeys.pop_front();
            waiter.done = true;
        }
        waiters.push_back(&waiter);
        if (waiter.key && !waiter.done)
            hook = keyWaitHook;
    }
    // Outside the lock: the hook posts its key like any other thread.
    if (hook)
        hook();
    if (IsUiThread() && QCoreApplication::instance() != nullptr) {
        QEventLoop loop;
        {
            std::lock_guard<std::mutex> lock(waitMutex);
            waiter.loop = &loop;
            if (waiter.done)
                Finish(waiter);
        }
        loop.exec();
        std::lock_guard<std::mutex> lock(waitMutex);
        waiter.loop = nullptr;
    } else {
        std::unique_lock<std::mutex> lock(waitMutex);
        waitCondition.wait(lock, [&] { return waiter.done; });
    }
    std::lock_guard<std::mutex> lock(waitMutex);
    waiters.erase(std::remove(waiters.begin(), waiters.end(), &waiter), waiters.end());
}

// ---- Widgets ------------------------------------------------------------------

// Shows the canvas of one child window and reports its mouse and keys.
class ChildView : public QWidget {
public:
    explicit ChildView(int unit) : unit_(unit)
    {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    QSize sizeHint() const override
    {
        std::shared_ptr<canvas::Canvas> c = canvas::Find(unit_);
        if (!c)
            return QSize(DefaultWindowWidth, DefaultWindowHeight);
        std::lock_guard<std::mutex> lock(c->mutex);
        return c->image.size();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        std::shared_ptr<canvas::Canvas> c = canvas::Find(unit_);
        if (!c) {
            painter.fillRect(rect(), Qt::black);
            return;
        }
        std::lock_guard<std::mutex> lock(c->mutex);
        const QImage& image = c->image;
        // The picture keeps the size the pages were laid out for; a window
        // made larger (the frame full screen, or by hand) shows the page
        // colour of the picture's lower right corner beyond it, not a black
        // band.
        const QColor beyond = image.isNull() ? QColor(Qt::black) : QColor(image.pixel(image.width() - 1, image.height() - 1));
        for (const QRect& band : QRegion(rect()).subtracted(QRegion(image.rect())))
            painter.fillRect(band, beyond);
        painter.drawImage(0, 0, image);
    }

    // The sub-window asks its widget first when the user closes it.
    void closeEvent(QCloseEvent* event) override;

    void mousePressEvent(QMouseEvent* event) override { Report(event, Pressed(event)); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        Report(event, event->button() == Qt::LeftButton    ? MouseLeftUp
                      : event->button() == Qt::RightButton ? MouseRightUp
                                                           : 0u);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        Report(event, event->button() == Qt::LeftButton    ? MouseLeftDoubleClick
                      : event->button() == Qt::RightButton ? MouseRightDoubleClick
                                                           : 0u);
    }
    void mouseMoveEvent(QMouseEvent* event) override { Report(event, MouseMove); }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && IsFullScreen()) {
            WinFullScreen(false);
            return;
        }
        const QString text = event->text();
        const int character = text.isEmpty() ? 0 : static_cast<int>(text.toUcs4().value(0));
        for (int code : TypedKeyCodes(event->key(), character))
            DeliverKey(code);
        if (text.isEmpty())
            QWidget::keyPressEvent(event);
    }

private:
    static unsigned Pressed(QMouseEvent* event)
    {
        if (event->button() == Qt::LeftButton)
            return MouseLeftDown;
        if (event->button() == Qt::RightButton)
            return MouseRightDown;
        return 0u;
    }
    void Report(QMouseEvent* event, unsigned kind)
    {
        if (kind == 0u)
            return;
        const QPoint p = event->position().toPoint();
        DeliverMouse(MouseEvent{unit_, kind, p.x(), p.y()});
    }

    int unit_;
};

class ChildArea : public QMdiArea {
protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QMdiArea::resizeEvent(event);
        areaWidth = viewport()->width();
        areaHeight = viewport()->height();
    }
};

class FrameWindow : public QMainWindow {
public:
    FrameWindow()
    {
        area = new ChildArea;
        area->setBackground(QBrush(QColor(128, 128, 128)));
        setCentralWidget(area);
        menuBar();
        statusBar();
        resize(kAskedSize);
        FitNormalGeometry();
    }

    ChildArea* area = nullptr;
    bool closing = false;

    // The normal (not maximised) frame, its window system's frame (title bar
    // and borders) included, lies within the free area of its screen: 1024 x
    // 768 on an 800 x 480 screen would put its right part and its status
    // line off the screen.  Its size is the one asked for (or the user's
    // since), no larger than the free area less that window frame; until the
    // window system has told the window frame (after the frame is shown, and
    // never while it is maximised) room is left for the dialogs' guess of it.
    void FitNormalGeometry()
    {
        if (isMaximized() || isFullScreen() || isMinimized())
            return;
        const QScreen* shownOn = screen();
        if (shownOn == nullptr)
            return;
        MeasureDecoration();
        const QMargins m = decorationKnown_ ? decoration_ : GuessedWindowFrameMargins();
        const QRect client = geometry();
        // A size that is not the last one fitted was the user's (or the
        // window system's, restoring its normal size): the one kept.
        if (client.size() != fittedSize_)
            wantedSize_ = client.size();
        const QRect free = shownOn->availableGeometry();
        const FrameBox wanted{client.x() - m.left(), client.y() - m.top(), wantedSize_.width() + m.left() + m.right(),
                              wantedSize_.height() + m.top() + m.bottom()};
        const FrameBox fitted = FittedFrameBox(wanted, {free.x(), free.y(), free.width(), free.height()});
        const QRect placed(fitted.left + m.left(), fitted.top + m.top(),
                           std::max(1, fitted.width - m.left() - m.right()),
                           std::max(1, fitted.height - m.top() - m.bottom()));
        fittedSize_ = placed.size();
        if (placed != client)
            setGeometry(placed);
    }

protected:
    // Each time the window system gives the normal frame a new size (the
    // user's, or the normal size it restores after maximised or full
    // screen, which it may give before or after it tells the new state),
    // tells its window frame, or its state changes, the frame is fitted
    // again, once the event is handled.
    bool event(QEvent* event) override
    {
        const bool done = QMainWindow::event(event);
        bool fit = false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            fit = true;
            break;
        case QEvent::Move:
            // A move is the user's own, but for a window frame told since.
            fit = windowHandle() != nullptr && !isMaximized() && !isFullScreen() &&
                  WindowFrameMarginsKnown(windowHandle()->frameMargins()) &&
                  (!decorationKnown_ || windowHandle()->frameMargins() != decoration_);
            break;
        default:
            break;
        }
        if (fit)
            QMetaObject::invokeMethod(this, [this] { FitNormalGeometry(); }, Qt::QueuedConnection);
        return done;
    }

    void closeEvent(QCloseEvent* event) override
    {
        if (closing) {
            event->accept();
            return;
        }
        std::function<void()> handler;
        ExitBehaviour behaviour;
        {
            std::lock_guard<std::recursive_mutex> lock(modelMutex);
            handler = closeRequestHandler;
            behaviour = exitBehaviour;
        }
        event->ignore();
        if (handler) {
            handler();
            return;
        }
        if (behaviour == ExitBehaviour::Prompt &&
            QMessageBox::question(this, windowTitle(), QStringLiteral("Exit the program?")) != QMessageBox::Yes)
            return;
        EndProgram(0);
    }

private:
    // The size the frame asks for when nothing else is known (pixels).
    static constexpr QSize kAskedSize{1024, 768};

    // The window frame as the window system last told it for the shown,
    // normal frame (a maximised frame may have none).
    void MeasureDecoration()
    {
        if (!isVisible() || windowHandle() == nullptr)
            return;
        const QMargins told = windowHandle()->frameMargins();
        if (!WindowFrameMarginsKnown(told))
            return;
        decoration_ = told;
        decorationKnown_ = true;
    }

    QMargins decoration_;
    bool decorationKnown_ = false;
    QSize wantedSize_ = kAskedSize;   // the normal client size asked for (pixels)
    QSize fittedSize_;                // the one the last fit left (pixels)
};

#if defined(HAVE_XCB) && QT_CONFIG(xcb)
// An X window manager tells the window frame around the frame window
// (_NET_FRAME_EXTENTS) once it has mapped the window, and where the window
// stays where it was the toolkit has no event to show for it: the frame is
// fitted again when the manager tells it.
class FrameExtentsWatch : public QAbstractNativeEventFilter {
public:
    // Watches the frame window on the X display, where the program runs on
    // one.
    static void Install()
    {
        static FrameExtentsWatch watch;
        if (watch.extents_ != XCB_ATOM_NONE || QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
        if (connection == nullptr)
            return;
        static const char name[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        if (atom == nullptr)
            return;
        watch.extents_ = atom->atom;
        std::free(atom);
        qApp->installNativeEventFilter(&watch);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (frame == nullptr || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* told = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (told->atom == extents_ && frame->internalWinId() == told->window) {
            // After the toolkit has taken the news in.
            QMetaObject::invokeMethod(frame, [] {
                if (frame != nullptr)
                    frame->FitNormalGeometry();
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    xcb_atom_t extents_ = XCB_ATOM_NONE;
};
#endif

bool Closable(int unit)
{
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    return unclosableUnits.count(unit) == 0;
}

// The close controls of a sub-window: its close button and its window menu,
// whose close item is also the cross at the right of the menu bar while the
// window is maximised.
void ShowCloseControls(QMdiSubWindow* sub, bool closable)
{
    sub->setWindowFlag(Qt::WindowCloseButtonHint, closable);
    sub->setWindowFlag(Qt::WindowSystemMenuHint, closable);
}

int AreaWidth()
{
    const int width = areaWidth;
    return width >= 100 ? width : DefaultWindowWidth;
}

int AreaHeight()
{
    const int height = areaHeight;
    return height >= 100 ? height : DefaultWindowHeight;
}

// ---- Bringing the widgets in line with the model (user-interface thread) -----

void SyncChild(int unit)
{
    if (frame == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    auto it = children.find(unit);
    if (it == children.end())
        return;
    Child& child = it->second;
    if (child.subWindow.isNull()) {
        auto* view = new ChildView(unit);
        QMdiSubWindow* sub = frame->area->addSubWindow(view);
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        ShowCloseControls(sub, Closable(unit));
        child.subWindow = sub;
        sub->show();
    }
    child.subWindow->setWindowTitle(Q(child.title));
    if (child.maximised && !child.subWindow->isMaximized())
        child.subWindow->showMaximized();
}

void RemoveChildWidget(QPointer<QMdiSubWindow> sub)
{
    if (frame == nullptr || sub.isNull())
        return;
    frame->area->removeSubWindow(sub);
    delete sub.data();
}

// Takes a child window out of the model and drops its canvas; gives back its
// sub-window for the caller to delete (null when there is none).
QPointer<QMdiSubWindow> ForgetChild(int unit)
{
    QPointer<QMdiSubWindow> sub;
    {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        auto it = children.find(unit);
        if (it == children.end())
            return sub;
        sub = it->second.subWindow;
        children.erase(it);
        if (focusUnit == unit)
            focusUnit = children.empty() ? -1 : children.begin()->first;
    }
    canvas::Remove(unit);
    return sub;
}

void ChildView::closeEvent(QCloseEvent* event)
{
    // The main window carries every status line and picture: losing it would
    // hide them for good, so its close is refused.
    if (!Closable(unit_)) {
        event->ignore();
        return;
    }
    event->accept();
    // The sub-window is still closing: delete it once that is done.
    QPointer<QMdiSubWindow> sub = ForgetChild(unit_);
    PostToUiThread([sub] { RemoveChildWidget(sub); });
}

void RebuildWindowList(int menuNumber);

void SyncMenus()
{
    if (frame == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    QMenuBar* bar = frame->menuBar();
    for (auto it = menus.begin(); it != menus.end(); ++it) {
        const int number = it->first;
        Menu& m = it->second;
        if (m.items.empty())
            continue;
        if (m.menu.isNull()) {
            m.menu = new QMenu(Q(m.items[0].caption), bar);
            // Keep the menu bar in the order of the menu numbers.
            QAction* before = nullptr;
            for (auto next = std::next(it); next != menus.end() && before == nullptr; ++next)
                if (!next->second.menu.isNull())
                    before = next->second.menu->menuAction();
            if (before != nullptr)
                bar->insertMenu(before, m.menu);
            else
                bar->addMenu(m.menu);
        }
        m.menu->setTitle(Q(m.items[0].caption));
        m.menu->menuAction()->setEnabled(m.items[0].enabled);
        for (std::size_t slot = 1; slot < m.items.size(); ++slot) {
            MenuItem& item = m.items[slot];
            if (item.action.isNull()) {
                if (item.separator) {
                    item.action = m.menu->addSeparator();
                } else {
                    item.action = m.menu->addAction(Q(item.caption));
                    const int slotNumber = static_cast<int>(slot);
                    QObject::connect(item.action, &QAction::triggered, m.menu,
                                     [number, slotNumber] { ChooseMenuItem(number, slotNumber); });
                }
            }
            if (item.separator)
                continue;
            item.action->setEnabled(item.enabled);
            item.action->setCheckable(item.checked);
            item.action->setChecked(item.checked);
        }
        if (number == windowListMenu && !m.windowListHooked) {
            m.windowListHooked = true;
            QObject::connect(m.menu, &QMenu::aboutToShow, m.menu, [number] { RebuildWindowList(number); });
        }
    }
}

// The window-list part of a menu: a separator and one entry per child window,
// after the menu's own items.
void RebuildWindowList(int menuNumber)
{
    if (frame == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    auto it = menus.find(menuNumber);
    if (it == menus.end() || it->second.menu.isNull())
        return;
    QMenu* menu = it->second.menu;
    for (QAction* action : menu->actions())
        if (action->property("windowList").toBool()) {
            menu->removeAction(action);
            action->deleteLater();
        }
    if (menuNumber != windowListMenu || children.empty())
        return;
    QAction* separator = menu->addSeparator();
    separator->setProperty("windowList", true);
    int index = 1;
    const int focused = focusUnit;
    for (const auto& entry : children) {
        const int unit = entry.first;
        QString caption = QStringLiteral("&%1 %2").arg(index++).arg(Q(entry.second.title));
        QAction* action = menu->addAction(caption);
        action->setProperty("windowList", true);
        action->setCheckable(true);
        action->setChecked(unit == focused);
        QObject::connect(action, &QAction::triggered, menu, [unit] { SetFocusWindow(unit); });
    }
}

void SyncStatusBar()
{
    if (frame == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    frame->statusBar()->showMessage(Q(statusText));
}

void SyncTitle()
{
    if (frame == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    frame->setWindowTitle(Q(frameTitle));
}

int UnitOfSubWindow(QMdiSubWindow* sub)
{
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    for (const auto& entry : children)
        if (entry.second.subWindow.data() == sub)
            return entry.first;
    return -1;
}

void RepaintUnit(int unit)
{
    std::shared_ptr<canvas::Canvas> c = canvas::Find(unit);
    if (c)
        c->repaintPosted = false;
    if (frame == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    auto it = children.find(unit);
    if (it != children.end() && !it->second.subWindow.isNull() && it->second.subWindow->widget() != nullptr)
        it->second.subWindow->widget()->update();
}

// Time of the last synchronous paint by RepaintWindowNow, in steady-clock ms.
std::atomic<long long> lastImmediatePaintMs{-1000};

void SetStatusWhileWaiting(StatusBarKind kind, std::string& saved)
{
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    saved = statusText;
    auto it = statusMessages.find(kind);
    if (it != statusMessages.end()) {
        statusText = it->second;
        Post(SyncStatusBar);
    }
}

void RestoreStatus(const std::string& saved)
{
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    statusText = saved;
    Post(SyncStatusBar);
}

QImage FocusedPicture()
{
    int unit = GetFocusWindow();
    if (unit < 0)
        unit = GetActiveWindow();
    std::shared_ptr<canvas::Canvas> c = canvas::Find(unit);
    if (!c)
        return QImage();
    std::lock_guard<std::mutex> lock(c->mutex);
    // A copy of its own: a picture that shared the canvas's pixels (the
    // clipboard keeps it) would have a worker's next drawing copy the whole
    // canvas inside the toolkit.
    return c->image.copy();
}

}  // namespace

// ---- The frame window -----------------------------------------------------------

void RepaintWindowNow(int unit)
{
    if (!IsUiThread() || frame == nullptr)  // frame belongs to the user-interface thread
        return;
    const long long nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    if (nowMs - lastImmediatePaintMs.load() < 50)
        return;
    lastImmediatePaintMs = nowMs;
    QWidget* widget = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        auto it = children.find(unit);
        if (it != children.end() && !it->second.subWindow.isNull())
            widget = it->second.subWindow->widget();
    }
    if (widget != nullptr && widget->isVisible())
        widget->repaint();
}

void StartFrame(const std::string& title)
{
    {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        frameTitle = title;
    }
    RunOnUiThread([] {
        if (frame != nullptr)
            return;
        frame = new FrameWindow;
#if defined(HAVE_XCB) && QT_CONFIG(xcb)
        FrameExtentsWatch::Install();
#endif
        frameAlive = true;
        areaWidth = 0;
        areaHeight = 0;
        canvas::SetRepaintNotifier([](int unit) {
            if (QCoreApplication::instance() != nullptr)
                PostToUiThread([unit] { RepaintUnit(unit); });
        });
        QObject::connect(frame->area, &QMdiArea::subWindowActivated, frame, [](QMdiSubWindow* sub) {
            if (sub == nullptr)
                return;
            const int unit = UnitOfSubWindow(sub);
            if (unit > 0) {
                std::lock_guard<std::recursive_mutex> lock(modelMutex);
                focusUnit = unit;
            }
        });
        InstallScreenMessageBoxes();
        SyncTitle();
        SyncMenus();
        SyncStatusBar();
        std::vector<int> units;
        {
            std::lock_guard<std::recursive_mutex> lock(modelMutex);
            for (const auto& entry : children)
                units.push_back(entry.first);
        }
        for (int unit : units)
            SyncChild(unit);
    });
}

void ShowFrame()
{
    RunOnUiThread([] {
        if (frame == nullptr)
            return;
        bool maximised;
        {
            std::lock_guard<std::recursive_mutex> lock(modelMutex);
            maximised = frameMaximised;
        }
        if (maximised) {
            frame->showMaximized();
        } else {
            // Once shown, the window frame around it is known: fitted again.
            frame->FitNormalGeometry();
            frame->show();
            frame->FitNormalGeometry();
        }
        areaWidth = frame->area->viewport()->width();
        areaHeight = frame->area->viewport()->height();
    });
}

bool FrameExists()
{
    return frameAlive;
}

void CloseFrame()
{
    CancelWaits();
    RunOnUiThread([] {
        canvas::SetRepaintNotifier(nullptr);
        if (frame != nullptr) {
            frame->closing = true;
            frame->close();
            delete frame;
            frame = nullptr;
        }
        frameAlive = false;
        SetMessageBoxBackend(nullptr);
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        menus.clear();
        children.clear();
        focusUnit = -1;
        windowListMenu = 0;
        aboutText.clear();
        statusText.clear();
        statusMessages.clear();
        frameMaximised = false;
        closeRequestHandler = nullptr;
        unclosableUnits.clear();
        exitBehaviour = ExitBehaviour::Prompt;
    });
    canvas::RemoveAll();
}

void SetFrameTitle(const std::string& title)
{
    {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        frameTitle = title;
    }
    Post(SyncTitle);
}

void SetExitBehaviour(ExitBehaviour behaviour)
{
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    exitBehaviour = behaviour;
}

void EndProgram(int exitCode)
{
    CancelWaits();
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    // Queued even on the user-interface thread: the caller may be the frame's
    // own close handling.
    PostToUiThread([exitCode] {
        if (frame != nullptr) {
            frame->closing = true;
            frame->close();
        }
        QCoreApplication::exit(exitCode);
    });
}

void SetCloseRequestHandler(std::function<void()> handler)
{
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    closeRequestHandler = std::move(handler);
}

bool RequestFrameClose()
{
    bool closed = false;
    RunOnUiThread([&] {
        if (frame != nullptr)
            closed = frame->close();
    });
    return closed;
}

bool WindowLayoutSettled(const WindowLayoutSeen& seen)
{
    constexpr std::int64_t SteadyMs = 200;
    constexpr std::int64_t LongestMs = 3000;
    if (seen.elapsedMs >= LongestMs)
        return true;
    if (seen.steadyMs < SteadyMs)
        return false;
    if (!seen.maximiseAsked || seen.fillsScreen)
        return true;
    // Nobody will maximise the frame: waiting on would only run to the limit.
    return !seen.windowManager && seen.shown;
}

namespace {

// True unless the frame is on an X display where no window manager runs
// (the manager announces itself by a check window named on the root window
// that names itself too).  Other platforms and builds without the X client
// library count as managed.
bool WindowManagerRuns()
{
#if defined(HAVE_XCB) && QT_CONFIG(xcb)
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return true;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr)
        return true;
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    if (atom == nullptr)
        return true;
    const xcb_atom_t check = atom->atom;
    std::free(atom);
    if (check == XCB_ATOM_NONE)
        return false;  // the atom was never made: no manager ever announced itself
    // The window a property names, or none.
    const auto named = [&](xcb_window_t on) -> xcb_window_t {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, on, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t window = XCB_WINDOW_NONE;
        if (reply != nullptr && reply->type == XCB_ATOM_WINDOW && reply->format == 32 &&
            xcb_get_property_value_length(reply) >= 4)
            window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return window;
    };
    const xcb_window_t manager = named(screen->root);
    return manager != XCB_WINDOW_NONE && named(manager) == manager;
#else
    return true;
#endif
}

}  // namespace

void WaitForWindowLayout()
{
    if (!FrameExists())
        return;
    RunOnUiThread([] {
        if (frame == nullptr || !frame->isVisible())
            return;
        WindowLayoutSeen seen;
        {
            std::lock_guard<std::recursive_mutex> lock(modelMutex);
            seen.maximiseAsked = frameMaximised;
        }
        seen.windowManager = WindowManagerRuns();
        // A maximised frame is done once its outer edges meet the screen's
        // free area (a window manager may leave a few pixels).
        const auto fillsScreen = [] {
            const QScreen* screen = frame->screen();
            if (screen == nullptr)
                return true;
            const QSize free = screen->availableGeometry().size();
            const QSize outer = frame->frameGeometry().size();
            return outer.width() >= free.width() - 16 && outer.height() >= free.height() - 16;
        };
        QElapsedTimer clock;
        clock.start();
        QSize last = frame->area->viewport()->size();
        qint64 steadySince = 0;
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const QSize now = frame->area->viewport()->size();
            if (now != last) {
                last = now;
                steadySince = clock.elapsed();
            }
            seen.elapsedMs = clock.elapsed();
            seen.steadyMs = seen.elapsedMs - steadySince;
            seen.shown = frame->windowHandle() != nullptr && frame->windowHandle()->isExposed();
            seen.fillsScreen = fillsScreen();
            if (WindowLayoutSettled(seen))
                break;
            QThread::msleep(5);
        }
        areaWidth = frame->area->viewport()->width();
        areaHeight = frame->area->viewport()->height();
    });
}

FrameBox FittedFrameBox(const FrameBox& outer, const FrameBox& free)
{
    FrameBox fitted = outer;
    fitted.width = std::max(1, std::min(outer.width, free.width));
    fitted.height = std::max(1, std::min(outer.height, free.height));
    fitted.left = std::clamp(outer.left, free.left, std::max(free.left, free.left + free.width - fitted.width));
    fitted.top = std::clamp(outer.top, free.top, std::max(free.top, free.top + free.height - fitted.height));
    return fitted;
}

bool InspectFrameOnScreen(FrameBox& outer, FrameBox& free)
{
    bool found = false;
    RunOnUiThread([&] {
        if (frame == nullptr || frame->screen() == nullptr)
            return;
        const QRect box = frame->frameGeometry();
        const QRect area = frame->screen()->availableGeometry();
        outer = {box.x(), box.y(), box.width(), box.height()};
        free = {area.x(), area.y(), area.width(), area.height()};
        found = true;
    });
    return found;
}

CanvasImage GrabFrameWindow()
{
    CanvasImage result;
    RunOnUiThread([&] {
        if (frame == nullptr)
            return;
        QCoreApplication::processEvents();
        result = canvas::ImageCopy(frame->grab().toImage());
    });
    return result;
}

// ---- Child windows ------------------------------------------------------------

bool OpenChildWindow(int unit, const std::string& title)
{
    if (unit < 1)
        return false;
    const bool withFrame = FrameExists();
    // The picture is the toolkit's, made on the user-interface thread (see
    // graphics.h); a worker's window becomes its own active one all the same.
    const auto create = [&] {
        canvas::Create(unit, withFrame ? AreaWidth() : DefaultWindowWidth,
                       withFrame ? AreaHeight() : DefaultWindowHeight);
    };
    if (IsUiThread())
        create();
    else
        RunOnUiThread(create);
    {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        children[unit].title = CutCharacters(title, 80);
        focusUnit = unit;
    }
    canvas::SetActive(unit);
    Post([unit] {
        SyncChild(unit);
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        auto it = children.find(unit);
        if (frame != nullptr && it != children.end() && !it->second.subWindow.isNull())
            frame->area->setActiveSubWindow(it->second.subWindow);
    });
    return true;
}

void CloseChildWindow(int unit)
{
    if (!ChildWindowExists(unit))
        return;
    QPointer<QMdiSubWindow> sub = ForgetChild(unit);
    Post([sub] { RemoveChildWidget(sub); });
}

void SetWindowClosable(int unit, bool closable)
{
    {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        if (closable)
            unclosableUnits.erase(unit);
        else
            unclosableUnits.insert(unit);
    }
    Post([unit, closable] {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        auto it = children.find(unit);
        if (it == children.end() || it->second.subWindow.isNull())
            return;
        QMdiSubWindow* sub = it->second.subWindow;
        if (sub->windowFlags().testFlag(Qt::WindowCloseButtonHint) == closable)
            return;
        // New window flags hide a widget; show it again as it was.
        ShowCloseControls(sub, closable);
        if (it->second.maximised)
            sub->showMaximized();
        else
            sub->show();
    });
}

bool RequestChildWindowClose(int unit)
{
    if (!ChildWindowExists(unit))
        return false;
    bool closed = false;
    RunOnUiThread([&] {
        QPointer<QMdiSubWindow> sub;
        {
            std::lock_guard<std::recursive_mutex> lock(modelMutex);
            auto it = children.find(unit);
            if (it != children.end())
                sub = it->second.subWindow;
        }
        if (frame != nullptr && !sub.isNull()) {
            closed = sub->close();
            return;
        }
        // No window on the screen: the same rule on the model alone.
        if (Closable(unit)) {
            ForgetChild(unit);
            closed = true;
        }
    });
    return closed;
}

bool GetWindowClientSize(int unit, int& width, int& height)
{
    std::shared_ptr<canvas::Canvas> c = canvas::Find(unit);
    if (!c)
        return false;
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        width = c->image.width();
        height = c->image.height();
    }
    RunOnUiThread([&] {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        auto it = children.find(unit);
        if (frame == nullptr || it == children.end() || it->second.subWindow.isNull() ||
            it->second.subWindow->widget() == nullptr)
            return;
        width = it->second.subWindow->widget()->width();
        height = it->second.subWindow->widget()->height();
    });
    return true;
}

bool ChildWindowExists(int unit)
{
    return canvas::Find(unit) != nullptr;
}

std::vector<int> ChildWindowUnits()
{
    return canvas::Units();
}

bool SetActiveWindow(int unit)
{
    return canvas::SetActive(unit);
}

int GetActiveWindow()
{
    return canvas::ActiveUnit();
}

bool SetFocusWindow(int unit)
{
    {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        if (children.find(unit) == children.end())
            return false;
        focusUnit = unit;
    }
    Post([unit] {
        if (frame == nullptr)
            return;
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        auto it = children.find(unit);
        if (it != children.end() && !it->second.subWindow.isNull()) {
            frame->area->setActiveSubWindow(it->second.subWindow);
            if (it->second.subWindow->widget() != nullptr)
                it->second.subWindow->widget()->setFocus();
        }
    });
    return true;
}

int GetFocusWindow()
{
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    return focusUnit;
}

void MaximiseFrame()
{
    {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        frameMaximised = true;
    }
    Post([] {
        if (frame != nullptr && frame->isVisible()) {
            frame->showMaximized();
            areaWidth = frame->area->viewport()->width();
            areaHeight = frame->area->viewport()->height();
        }
    });
}

void MaximiseWindow(int unit)
{
    {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        auto it = children.find(unit);
        if (it == children.end())
            return;
        it->second.maximised = true;
    }
    Post([unit] { SyncChild(unit); });
}

bool GetWindowConfig(int unit, WindowConfig& config)
{
    std::shared_ptr<canvas::Canvas> c = canvas::Find(unit);
    if (!c)
        return false;
    {
        std::lock_guard<std::mutex> lock(c->mutex);
        config.pixelWidth = c->image.width();
        config.pixelHeight = c->image.height();
    }
    config.textColumns = config.pixelWidth / 8;
    config.textRows = config.pixelHeight / 16;
    config.colours = 1 << 24;
    config.bitsPerPixel = 24;
    config.fontSize = (8 << 16) | 16;
    config.title = GetWindowTitle(unit);
    return true;
}

bool SetWindowConfig(int unit, WindowConfig& config)
{
    if (!ChildWindowExists(unit))
        return false;
    constexpr int MaxSide = 16384;
    bool met = true;
    auto fit = [&](int& value, int largest) {
        if (value == -1) {
            value = largest;
        } else if (value < 1 || value > MaxSide) {
            value = std::clamp(value, 1, MaxSide);
            met = false;
        }
    };
    const bool withFrame = FrameExists();
    fit(config.pixelWidth, withFrame ? AreaWidth() : DefaultWindowWidth);
    fit(config.pixelHeight, withFrame ? AreaHeight() : DefaultWindowHeight);
    if (config.textColumns == -1 || config.textColumns < 1)
        config.textColumns = config.pixelWidth / 8;
    if (config.textRows == -1 || config.textRows < 1)
        config.textRows = config.pixelHeight / 16;
    if (config.colours != 1 << 24) {
        met = met && config.colours == -1;
        config.colours = 1 << 24;
    }
    if (config.bitsPerPixel != 24) {
        met = met && config.bitsPerPixel == -1;
        config.bitsPerPixel = 24;
    }
    if (config.fontSize == -1)
        config.fontSize = (8 << 16) | 16;
    config.title = CutCharacters(config.title, 80);
    canvas::Resize(unit, config.pixelWidth, config.pixelHeight);
    SetWindowTitle(unit, config.title);
    return met;
}

void SetWindowTitle(int unit, const std::string& title)
{
    {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        auto it = children.find(unit);
        if (it == children.end())
            return;
        it->second.title = CutCharacters(title, 80);
    }
    Post([unit] { SyncChild(unit); });
}

std::string GetWindowTitle(int unit)
{
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    auto it = children.find(unit);
    return it == children.end() ? std::string() : it->second.title;
}

// ---- Status bar and About box -------------------------------------------

void SetStatusBarMessage(StatusBarKind kind, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    statusMessages[kind] = text;
}

void ShowStatusBarText(const std::string& text)
{
    {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        statusText = text;
    }
    Post(SyncStatusBar);
}

std::string StatusBarText()
{
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    return statusText;
}

void SetAboutText(const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    aboutText = text;
}

std::string AboutText()
{
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    return aboutText;
}

// ---- Menus ----------------------------------------------------------------

bool AppendMenuItem(int menu, unsigned flags, const std::string& caption, MenuCallback callback)
{
    if (menu < 1)
        return false;
    {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        MenuItem item;
        item.caption = caption;
        item.separator = (flags & MenuSeparator) != 0;
        item.enabled = (flags & MenuGreyed) == 0;
        item.checked = (flags & MenuChecked) != 0;
        item.callback = std::move(callback);
        menus[menu].items.push_back(std::move(item));
    }
    Post(SyncMenus);
    return true;
}

bool ModifyMenuItem(int menu, int slot, unsigned flags)
{
    {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        auto it = menus.find(menu);
        if (it == menus.end() || slot < 0 || slot >= static_cast<int>(it->second.items.size()))
            return false;
        MenuItem& item = it->second.items[static_cast<std::size_t>(slot)];
        if ((flags & MenuGreyed) != 0)
            item.enabled = false;
        else if ((flags & MenuEnabled) != 0)
            item.enabled = true;
        if ((flags & MenuChecked) != 0)
            item.checked = true;
        else if ((flags & MenuUnchecked) != 0)
            item.checked = false;
    }
    Post(SyncMenus);
    return true;
}

MenuItemState GetMenuItemState(int menu, int slot)
{
    MenuItemState state;
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    auto it = menus.find(menu);
    if (it == menus.end() || slot < 0 || slot >= static_cast<int>(it->second.items.size()))
        return state;
    const MenuItem& item = it->second.items[static_cast<std::size_t>(slot)];
    state.exists = true;
    state.separator = item.separator;
    state.enabled = item.enabled;
    state.checked = item.checked;
    state.caption = item.caption;
    return state;
}

int MenuSlotCount(int menu)
{
    std::lock_guard<std::recursive_mutex> lock(modelMutex);
    auto it = menus.find(menu);
    return it == menus.end() ? 0 : static_cast<int>(it->second.items.size());
}

bool ChooseMenuItem(int menu, int slot)
{
    MenuCallback callback;
    bool checked = false;
    {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        auto it = menus.find(menu);
        if (it == menus.end() || slot < 1 || slot >= static_cast<int>(it->second.items.size()))
            return false;
        const MenuItem& title = it->second.items[0];
        const MenuItem& item = it->second.items[static_cast<std::size_t>(slot)];
        if (item.separator || !item.enabled || !title.enabled)
            return false;
        callback = item.callback;
        checked = item.checked;
    }
    // The menu shows the model's check mark, not the one Qt toggled.
    Post(SyncMenus);
    if (callback)
        RunOnUiThread([&] { callback(checked); });
    return true;
}

void SetWindowListMenu(int menu)
{
    {
        std::lock_guard<std::recursive_mutex> lock(modelMutex);
        windowListMenu = menu;
    }
    Post(SyncMenus);
}

// ---- Built-in commands ----------------------------------------------------

void WinCascade(bool)
{
    Post([] {
        if (frame != nullptr)
            frame->area->cascadeSubWindows();
    });
}

void WinTile(bool)
{
    Post([] {
        if (frame != nullptr)
            frame->area->tileSubWindows();
    });
}

void WinSizeToFit(bool)
{
    Post([] {
        if (frame == nullptr)
            return;
        QMdiSubWindow* sub = frame->area->activeSubWindow();
        if (sub == nullptr || sub->widget() == nullptr)
            return;
        sub->showNormal();
        const QSize margins = sub->size() - sub->widget()->size();
        const QSize wanted = sub->widget()->sizeHint() + margins;
        sub->resize(wanted.boundedTo(frame->area->viewport()->size()));
    });
}

void WinFullScreen(bool)
{
    Post([] {
        if (frame == nullptr)
            return;
        if (frame->isFullScreen()) {
            std::lock_guard<std::recursive_mutex> lock(modelMutex);
            if (frameMaximised)
                frame->showMaximized();
            else
                frame->showNormal();
        } else {
            frame->showFullScreen();
        }
    });
}

bool IsFullScreen()
{
    bool result = false;
    RunOnUiThread([&] { result = frame != nullptr && frame->isFullScreen(); });
    return result;
}

void WinSelectGraphics(bool)
{
    // The whole picture of the focused window is the selection that Copy
    // takes; show that it is selected.
    Post([] {
        if (frame == nullptr)
            return;
        QMdiSubWindow* sub = frame->area->activeSubWindow();
        if (sub != nullptr && sub->widget() != nullptr)
            sub->widget()->setFocus();
    });
}

void WinCopy(bool)
{
    Post([] {
        const QImage picture = FocusedPicture();
        if (!picture.isNull() && QGuiApplication::clipboard() != nullptr)
            QGuiApplication::clipboard()->setImage(picture);
    });
}

void WinAbout(bool)
{
    Post([] {
        std::string text;
        std::string title;
        {
            std::lock_guard<std::recursive_mutex> lock(modelMutex);
            text = aboutText;
            title = frameTitle;
        }
        ShowMessageBox(text, title, MsgButtons::Ok, MsgIcon::Information);
    });
}

void WinNothing(bool) {}

// ---- Mouse and key waits -------------------------------------------------

MouseEvent WaitForMouse(unsigned events)
{
    Waiter waiter;
    waiter.mask = events;
    std::string saved;
    SetStatusWhileWaiting(StatusBarKind::MouseWait, saved);
    RunWait(waiter);
    RestoreStatus(saved);
    return waiter.mouse;
}

int WaitForKey()
{
    {
        std::lock_guard<std::mutex> lock(waitMutex);
        if (!pendingKeys.empty()) {
            const int key = pendingKeys.front();
            pendingKeys.pop_front();
            return key;
        }
    }
    Waiter waiter;
    waiter.key = true;
    std::string saved;
    SetStatusWhileWaiting(StatusBarKind::KeyWait, saved);
    RunWait(waiter);
    RestoreStatus(saved);
    return waiter.keyCode;
}

std::vector<int> TypedKeyCodes(int key, int character)
{
    if (character != 0)
        return {character};
    // A key without a character (an arrow, a function key) comes as two
    // codes, as the keyboard of old delivered it; a modifier alone is no key.
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Shift || key == Qt::Key_Control ||
        key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock ||
        key == Qt::Key_NumLock)
        return {};
    const int code = key & 0xFF;
    return {0, code == 27 ? 0 : code};
}

bool KeyWaiting()
{
    std::lock_guard<std::mutex> lock(waitMutex);
    return !pendingKeys.empty();
}

void CancelWaits()
{
    std::lock_guard<std::mutex> lock(waitMutex);
    pendingKeys.clear();
    for (Waiter* waiter : waiters)
        if (!waiter->done) {
            waiter->mouse = MouseEvent{};
            waiter->keyCode = -1;
            Finish(*waiter);
        }
    waitCondition.notify_all();
}

void PostMouseEvent(int unit, unsigned event, int x, int y)
{
    DeliverMouse(MouseEvent{unit, event, x, y});
}

void PostKey(int key)
{
    DeliverKey(key);
}

void SetKeyWaitHook(KeyWaitHook hook)
{
    std::lock_guard<std::mutex> lock(waitMutex);
    keyWaitHook = std::move(hook);
}

}  // namespace platform
