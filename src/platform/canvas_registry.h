// The canvases of the child windows (private to the platform layer).
//
// A canvas is the off-screen picture of one child window with its drawing
// state.  Drawing threads lock the canvas's mutex; the window's widget locks
// it only to copy the picture to the screen.  The registry maps unit numbers
// to canvases and knows each thread's active window.
#pragma once

#include <QImage>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/graphics.h"

namespace platform::canvas {

// Drawing state of one window.
struct DrawState {
    Rgb background = PackRgb(0, 0, 0);
    Rgb colour = PackRgb(255, 255, 255);
    PixelBox viewport;          // window pixels, inclusive
    // Window coordinates: (wx1, wy1) at the viewport's bottom-left corner,
    // (wx2, wy2) at its top-right corner.
    double wx1 = 0.0, wy1 = 0.0, wx2 = 1.0, wy2 = 1.0;
    // Set once the program chose window coordinates; until then they follow
    // the viewport's own pixels.
    bool windowChosen = false;
    PixelPoint position;        // viewport pixels
    WindowPoint positionW;      // the same in window coordinates
    std::uint16_t lineStyle = 0xFFFF;
    int stylePhase = 0;         // next bit of the mask, 0 = highest
    int lineWeight = 1;
    int rotation = 0;           // tenths of a degree, counter-clockwise
};

struct Canvas {
    explicit Canvas(int unitNumber);
    const int unit;
    const std::uint64_t serial;  // never used again by another canvas
    std::mutex mutex;
    QImage image;               // Format_ARGB32, always opaque
    // The drawing state of the user-interface thread.  While another thread
    // draws (under the lock, inside a PenScope) it holds that thread's state.
    DrawState state;
    int geometry = 0;           // counts the changes of the picture's size
    std::atomic<bool> repaintPosted{false};
};

// A font as the toolkit built it (graphics.cpp).
struct BuiltFont;

// Another thread's drawing state on one canvas.
struct ThreadPen {
    DrawState state;
    int geometry = -1;  // the canvas's geometry the state was made for
};

// What a thread draws with: its active window (0: none chosen, it follows
// the user-interface thread's), its pen on each canvas by serial, and its
// font (graphics.cpp).  The user-interface thread's window and pens are the
// registry's and the canvases' own; only its font is kept here.
struct ThreadDrawing {
    int activeUnit = 0;
    std::map<std::uint64_t, ThreadPen> pens;
    std::shared_ptr<BuiltFont> font;
};

// The calling thread's drawing, or, inside a DrawingFor, the drawing of the
// thread it draws for.
ThreadDrawing& Drawing();
// True where the user-interface thread draws for itself: its own active
// window and the canvases' own pens.
bool DrawsAsUiThread();

// For its lifetime the calling thread (the user-interface thread, carrying
// out another thread's drawing) draws with that thread's window, pens and
// font: the other thread waits meanwhile, so they are not touched by two.
class DrawingFor {
public:
    explicit DrawingFor(ThreadDrawing& drawing);
    ~DrawingFor();
    DrawingFor(const DrawingFor&) = delete;
    DrawingFor& operator=(const DrawingFor&) = delete;

private:
    ThreadDrawing* saved_;
};

// Every thread draws with its own state (colour, viewport, window
// coordinates, position, line style, rotation) on each canvas, so a worker
// drawing its progress chart never moves the user-interface thread's pen,
// not even in the same window.  For the time of one drawing, made under the
// canvas lock, a PenScope puts the drawing's state (Drawing) into
// `canvas.state` and takes it back afterwards.  The user-interface thread's
// state lives in the canvas itself; another thread's starts as a fresh
// state (white on black, the whole canvas) at its first drawing and again
// after the canvas changed size.
class PenScope {
public:
    explicit PenScope(Canvas& canvas);
    ~PenScope();
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;

private:
    Canvas& canvas_;
    DrawState* own_ = nullptr;  // the thread's stored state, swapped in
};

// Window coordinates that the program has not chosen follow the viewport's
// own pixels (y down).
void ResetWindowCoordinates(DrawState& state);
// Whole-canvas viewport.
void ResetViewport(Canvas& canvas);

std::shared_ptr<Canvas> Find(int unit);
// The active window is the drawing's own (Drawing): the user-interface
// thread's, or the one another thread chose with SetActive.  A thread that
// never chose one draws into the user-interface thread's active window.
std::shared_ptr<Canvas> Active();
// Creates the canvas of a unit (black, width x height) or returns the one
// that exists.  Null for a unit below 1.
std::shared_ptr<Canvas> Create(int unit, int width, int height);
bool Remove(int unit);
void RemoveAll();
std::vector<int> Units();
int ActiveUnit();
// Sets the drawing's active window (see Active).
bool SetActive(int unit);
// New pixel size; the old picture stays at the top left, new parts are black.
void Resize(int unit, int width, int height);

// Called (outside the canvas lock) after a drawing changed a canvas, at most
// once until the frame acknowledges it by clearing repaintPosted.
void SetRepaintNotifier(std::function<void(int unit)> notifier);
void NotifyChanged(Canvas& canvas);

constexpr QRgb ToQRgb(Rgb colour) { return qRgb(RgbRed(colour), RgbGreen(colour), RgbBlue(colour)); }
constexpr Rgb FromQRgb(QRgb colour) { return PackRgb(qRed(colour), qGreen(colour), qBlue(colour)); }

// The pixels of an image (a canvas, a grabbed window) as the tests and
// Save Image read them, row by row from the top left.
CanvasImage ImageCopy(const QImage& image);

}  // namespace platform::canvas
