#include "platform/canvas_registry.h"

#include <QPainter>

#include <pthread.h>

#include <map>
#include <memory>
#include <new>

#include "platform/application.h"

namespace platform::canvas {

namespace {
// Never destroyed: worker threads may still draw while the process exits.
std::mutex& registryMutex = *new std::mutex;
std::map<int, std::shared_ptr<Canvas>>& canvases = *new std::map<int, std::shared_ptr<Canvas>>;
// The user-interface thread's active window, and another thread's own
// choice (0: none yet, it follows the user-interface thread's).
int activeUnit = -1;
std::atomic<std::uint64_t> nextSerial{1};

// Each thread's own drawing, made at its first drawing and given back when
// the thread ends; and the drawing of another thread that the
// user-interface thread carries out (DrawingFor).
//
// The thread's own drawing hangs on a key of the system's thread data, not
// on a thread_local object: a thread_local with a destructor has the C
// library register that destructor at the thread's first use of it, with
// an allocation of the library's own, and a refusal of that one (an
// address space with no room left: a long run's worker draws before it
// allocates anything else) ends the whole program ("failed to register TLS
// destructor") instead of the run.  The key is made once, with its
// destructor, by the first drawing of the process; setting a thread's value
// needs no memory (the first keys live in the thread itself), and where it
// would and none is left the drawing is refused as any allocation is, with
// std::bad_alloc, which ends the run and leaves the program.
void DropThreadDrawing(void* drawing)
{
    delete static_cast<ThreadDrawing*>(drawing);
}

struct DrawingKey {
    pthread_key_t key{};
    bool made = false;
    DrawingKey() { made = ::pthread_key_create(&key, DropThreadDrawing) == 0; }
};

thread_local ThreadDrawing* ownDrawing = nullptr;   // the key's value, at hand
thread_local ThreadDrawing* drawingFor = nullptr;

ThreadDrawing& OwnDrawing()
{
    if (ownDrawing == nullptr) {
        // Made by the first drawing of any thread; it lives as long as the
        // process and needs no destructor.
        static const DrawingKey drawingKey;
        if (!drawingKey.made)
            throw std::bad_alloc();
        auto drawing = std::make_unique<ThreadDrawing>();
        if (::pthread_setspecific(drawingKey.key, drawing.get()) != 0)
            throw std::bad_alloc();
        ownDrawing = drawing.release();
    }
    return *ownDrawing;
}

int ActiveUnitLocked()
{
    const ThreadDrawing& drawing = Drawing();
    if (drawing.activeUnit > 0 && !DrawsAsUiThread())
        return drawing.activeUnit;
    return activeUnit;
}

std::mutex notifierMutex;
std::function<void(int)> repaintNotifier;

// A page is opaque: every pixel a colour of its own, no transparency.  The
// toolkit's painter fills and copies such an image on the drawing thread
// itself; an image with an alpha channel it converts, and hands every
// large fill or copy of it to its pool of threads and waits for them, which
// waits for good when the system refuses a thread (an address space with
// no room left for its stack).
QImage BlankImage(int width, int height)
{
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    return image;
}
}  // namespace

void ResetWindowCoordinates(DrawState& state)
{
    if (state.windowChosen)
        return;
    const PixelBox& v = state.viewport;
    state.wx1 = 0.0;
    state.wx2 = static_cast<double>(v.right - v.left);
    state.wy1 = static_cast<double>(v.bottom - v.top);
    state.wy2 = 0.0;
    if (state.wx2 == state.wx1)
        state.wx2 = state.wx1 + 1.0;
    if (state.wy2 == state.wy1)
        state.wy1 = state.wy2 + 1.0;
}

void ResetViewport(Canvas& canvas)
{
    canvas.state.viewport = PixelBox{0, 0, canvas.image.width() - 1, canvas.image.height() - 1};
    ResetWindowCoordinates(canvas.state);
}

std::shared_ptr<Canvas> Find(int unit)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    auto it = canvases.find(unit);
    return it == canvases.end() ? nullptr : it->second;
}

Canvas::Canvas(int unitNumber) : unit(unitNumber), serial(nextSerial++) {}

ThreadDrawing& Drawing()
{
    return drawingFor != nullptr ? *drawingFor : OwnDrawing();
}

bool DrawsAsUiThread()
{
    return drawingFor == nullptr && IsUiThread();
}

DrawingFor::DrawingFor(ThreadDrawing& drawing) : saved_(drawingFor)
{
    drawingFor = &drawing;
}

DrawingFor::~DrawingFor()
{
    drawingFor = saved_;
}

PenScope::PenScope(Canvas& canvas) : canvas_(canvas)
{
    if (DrawsAsUiThread())
        return;
    ThreadPen& pen = Drawing().pens[canvas.serial];
    if (pen.geometry != canvas.geometry) {
        pen.state = DrawState{};
        pen.state.viewport = PixelBox{0, 0, canvas.image.width() - 1, canvas.image.height() - 1};
        ResetWindowCoordinates(pen.state);
        pen.geometry = canvas.geometry;
    }
    std::swap(canvas.state, pen.state);
    own_ = &pen.state;
}

PenScope::~PenScope()
{
    if (own_ != nullptr)
        std::swap(canvas_.state, *own_);
}

std::shared_ptr<Canvas> Active()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    auto it = canvases.find(ActiveUnitLocked());
    return it == canvases.end() ? nullptr : it->second;
}

std::shared_ptr<Canvas> Create(int unit, int width, int height)
{
    if (unit < 1)
        return nullptr;
    std::lock_guard<std::mutex> lock(registryMutex);
    auto it = canvases.find(unit);
    if (it != canvases.end())
        return it->second;
    auto canvas = std::make_shared<Canvas>(unit);
    canvas->image = BlankImage(width, height);
    ResetViewport(*canvas);
    canvases[unit] = canvas;
    return canvas;
}

bool Remove(int unit)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    if (canvases.erase(unit) == 0)
        return false;
    if (activeUnit == unit)
        activeUnit = canvases.empty() ? -1 : canvases.begin()->first;
    return true;
}

void RemoveAll()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    canvases.clear();
    activeUnit = -1;
}

std::vector<int> Units()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    std::vector<int> units;
    for (const auto& entry : canvases)
        units.push_back(entry.first);
    return units;
}

int ActiveUnit()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const int unit = ActiveUnitLocked();
    return canvases.find(unit) == canvases.end() ? -1 : unit;
}

bool SetActive(int unit)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    if (canvases.find(unit) == canvases.end())
        return false;
    if (DrawsAsUiThread())
        activeUnit = unit;
    else
        Drawing().activeUnit = unit;
    return true;
}

void Resize(int unit, int width, int height)
{
    std::shared_ptr<Canvas> canvas = Find(unit);
    if (!canvas)
        return;
    {
        std::lock_guard<std::mutex> lock(canvas->mutex);
        if (canvas->image.width() == width && canvas->image.height() == height)
            return;
        QImage image = BlankImage(width, height);
        {
            QPainter painter(&image);
            painter.drawImage(0, 0, canvas->image);
        }
        canvas->image = image;
        ++canvas->geometry;
        ResetViewport(*canvas);
    }
    NotifyChanged(*canvas);
}

void SetRepaintNotifier(std::function<void(int unit)> notifier)
{
    std::lock_guard<std::mutex> lock(notifierMutex);
    repaintNotifier = std::move(notifier);
}

void NotifyChanged(Canvas& canvas)
{
    if (canvas.repaintPosted.exchange(true))
        return;
    std::function<void(int)> notifier;
    {
        std::lock_guard<std::mutex> lock(notifierMutex);
        notifier = repaintNotifier;
    }
    if (notifier)
        notifier(canvas.unit);
    else
        canvas.repaintPosted = false;
}

CanvasImage ImageCopy(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    CanvasImage copy;
    copy.width = image.width();
    copy.height = image.height();
    copy.pixels.resize(static_cast<std::size_t>(copy.width) * static_cast<std::size_t>(copy.height));
    for (int y = 0; y < copy.height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < copy.width; ++x)
            copy.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(copy.width) + static_cast<std::size_t>(x)] =
                FromQRgb(row[x]);
    }
    return copy;
}

}  // namespace platform::canvas
