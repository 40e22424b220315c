// The canvases of the child windows (private to the platform layer).
//
// A canvas is the off-screen picture of one child window with its drawing
// state.  Drawing threads lock the canvas's mutex; the window's widget locks
// it only to copy the picture to the screen.  The registry maps unit numbers
// to canvases and knows the active window.
#pragma once

#include <QImage>

#include <atomic>
#include <cstdint>
#include <functional>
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
    explicit Canvas(int unitNumber) : unit(unitNumber) {}
    const int unit;
    std::mutex mutex;
    QImage image;               // Format_ARGB32, always opaque
    DrawState state;
    std::atomic<bool> repaintPosted{false};
};

// Window coordinates that the program has not chosen follow the viewport's
// own pixels (y down).
void ResetWindowCoordinates(DrawState& state);
// Whole-canvas viewport.
void ResetViewport(Canvas& canvas);

std::shared_ptr<Canvas> Find(int unit);
std::shared_ptr<Canvas> Active();
// Creates the canvas of a unit (black, width x height) or returns the one
// that exists.  Null for a unit below 1.
std::shared_ptr<Canvas> Create(int unit, int width, int height);
bool Remove(int unit);
void RemoveAll();
std::vector<int> Units();
int ActiveUnit();
bool SetActive(int unit);
// New pixel size; the old picture stays at the top left, new parts are black.
void Resize(int unit, int width, int height);

// Called (outside the canvas lock) after a drawing changed a canvas, at most
// once until the frame acknowledges it by clearing repaintPosted.
void SetRepaintNotifier(std::function<void(int unit)> notifier);
void NotifyChanged(Canvas& canvas);

constexpr QRgb ToQRgb(Rgb colour) { return qRgb(RgbRed(colour), RgbGreen(colour), RgbBlue(colour)); }
constexpr Rgb FromQRgb(QRgb colour) { return PackRgb(qRed(colour), qGreen(colour), qBlue(colour)); }

}  // namespace platform::canvas
