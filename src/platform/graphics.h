// Graphics on the child windows' canvases.
//
// Every child window (frame.h) owns a 32-bit off-screen image.  Any thread may
// draw into it; the drawing operations of one window are serialised by a
// mutex of that window, and the window's widget only shows the image.
//
// Every operation acts on the calling thread's active window
// (SetActiveWindow, frame.h); with no window open it does nothing.  Each
// thread keeps its own drawing state in each window: background and drawing
// colour, viewport, window coordinates, current position, line style, line
// weight and text rotation, and its own selected font.  So a worker drawing a
// chart and the user-interface thread writing status lines, even in the same
// window, never change each other's pen.  A worker's state in a window starts
// as white on black over the whole canvas.
//
// Another thread than the user-interface thread does no work of the
// toolkit's that could allocate: an allocation the system refuses inside
// the toolkit's drawing and font code cannot be unwound (that code keeps
// its locks), while one refused in the program's own code ends the run
// that made it.  Its lines, pixels, fills and copies of pixels it draws
// itself; its fonts and their measures, texts, ellipses and filled polygons
// are handed to the user-interface thread (RunDrawingOnUiThread), which
// draws them with the thread's own window, pen and font while the thread
// waits.  So such a thread draws only while the user-interface thread
// handles events.
//
// Coordinates:
// - window pixels: (0, 0) is the top-left pixel of the canvas;
// - viewport pixels: the viewport is a box of window pixels; it clips every
//   drawing and pixel positions count from its top-left corner;
// - window coordinates (the "W" routines): reals over the viewport, x from x1
//   at its left edge to x2 at its right edge, y from y1 at its bottom edge to
//   y2 at its top edge (y up).
//
// Texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Colours packed as 0x00BBGGRR (red in the low byte).
using Rgb = std::uint32_t;
constexpr Rgb PackRgb(int red, int green, int blue)
{
    return static_cast<Rgb>(red & 0xFF) | (static_cast<Rgb>(green & 0xFF) << 8) |
           (static_cast<Rgb>(blue & 0xFF) << 16);
}
constexpr int RgbRed(Rgb colour) { return static_cast<int>(colour & 0xFF); }
constexpr int RgbGreen(Rgb colour) { return static_cast<int>((colour >> 8) & 0xFF); }
constexpr int RgbBlue(Rgb colour) { return static_cast<int>((colour >> 16) & 0xFF); }
// GetPixel outside the canvas or the viewport.
constexpr Rgb NoPixel = 0xFFFFFFFFu;

struct PixelPoint {
    int x = 0;
    int y = 0;
};
struct WindowPoint {
    double x = 0.0;
    double y = 0.0;
};
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;   // inclusive
    int bottom = 0;  // inclusive
};

// ---- Colours and clearing --------------------------------------------------

void SetBackgroundColour(Rgb colour);
Rgb GetBackgroundColour();
void SetDrawingColour(Rgb colour);
Rgb GetDrawingColour();
// Fills the whole canvas with the background colour (the viewport stays).
void ClearWindow();
// Fills the viewport alone with the background colour.
void ClearViewport();

// ---- Viewport and window coordinates -------------------------------------

// The viewport from window pixel (x1, y1) to (x2, y2), both inclusive; the
// corners may be given in any order.  The position moves to its corner.
// Window coordinates chosen by SetWindowCoordinates stay and now span the
// new viewport; until some are chosen they are the viewport's own pixels
// (x right, y down).
void SetViewport(int x1, int y1, int x2, int y2);
// The viewport over the whole canvas.
void ResetViewport();
PixelBox GetViewport();
// Real coordinates over the viewport: (x1, y1) at its bottom-left corner and
// (x2, y2) at its top-right corner.  Equal limits are refused (no change).
void SetWindowCoordinates(double x1, double y1, double x2, double y2);
// Conversions between window coordinates and viewport pixels (rounded).
PixelPoint WindowToPixel(double x, double y);
WindowPoint PixelToWindow(int x, int y);

// ---- Lines and shapes ----------------------------------------------------

// 16-bit dash mask applied pixel by pixel along lines, highest bit first;
// 0xFFFF is solid.  The pattern carries on from one line to the next and
// restarts when the style is set.
void SetLineStyle(std::uint16_t mask);
std::uint16_t GetLineStyle();
// Line weight in pixels (1 or more).
void SetLineWeight(int pixels);
int GetLineWeight();

// Current position (viewport pixels, or window coordinates for the "W" forms).
void MoveTo(int x, int y);
void MoveToW(double x, double y);
PixelPoint GetCurrentPosition();
WindowPoint GetCurrentPositionW();
// Line from the current position to the point, in the drawing colour, line
// style and weight; the point becomes the current position.
void LineTo(int x, int y);
void LineToW(double x, double y);

void SetPixel(int x, int y);
void SetPixelW(double x, double y);
// The colour of a viewport pixel; NoPixel outside the viewport.
Rgb GetPixel(int x, int y);

// Shapes: outlined in the line style and weight, or filled in the drawing
// colour (border included).
void Rectangle(bool filled, int x1, int y1, int x2, int y2);
void RectangleW(bool filled, double x1, double y1, double x2, double y2);
// Ellipse inscribed in a bounding box.
void Ellipse(bool filled, int x1, int y1, int x2, int y2);
void EllipseW(bool filled, double x1, double y1, double x2, double y2);
// Closed polygon (the last point joins the first); filled with the
// odd-even rule.  Fewer than two points draw nothing.
void Polygon(bool filled, const std::vector<PixelPoint>& points);
void PolygonW(bool filled, const std::vector<WindowPoint>& points);

// ---- Drawings of other threads --------------------------------------------

// Runs fn on the user-interface thread as a drawing of the calling thread:
// with its active window, its pens and its font, while the caller waits; on
// the user-interface thread fn runs at once.  What fn throws is thrown on in
// the caller.  A routine that draws from several threads under a lock of its
// own (the status lines) hands over its whole work, so that no thread waits
// for the user-interface thread while holding a lock that one takes.
void RunDrawingOnUiThread(const std::function<void()>& fn);

// ---- Text ----------------------------------------------------------------

// Makes the installed fonts known; returns their number.  Text can be drawn
// without calling it.
int InitializeFonts();
// Selects the font by an option string such as "t'Arial CYR'h15w6b":
//   t'face'  typeface (Arial, Arial CYR, Times New Roman, Courier New, ... are
//            mapped to installed Cyrillic-capable faces),
//   h<n>     largest character cell height in pixels,
//   w<n>     largest average character width in pixels,
//   b        best fit,  i italic,  u underline,  e bold,  f fixed,  p proportional.
// The face keeps its own proportions: the largest size whose cell and
// average width both fit is taken.  Text is drawn smoothed (antialiased).
// Returns false (font unchanged) for an option string it cannot read.
bool SelectFont(const std::string& options);
// The sizes of the font as drawn, which may be below those asked for.
struct FontInfo {
    int height = 0;        // character cell height in pixels
    int averageWidth = 0;  // average character width in pixels (lower-case running text)
    int ascent = 0;        // pixels from the cell top to the base line
    int capHeight = 0;     // pixels from the base line up to the top of capitals and digits
    std::string face;      // the face actually used
};
FontInfo GetFontInfo();
// Width in pixels of the text in the selected font (unrotated).
int TextExtent(const std::string& text);
// Rotation of graphics text in tenths of a degree, counter-clockwise, about
// the text's anchor.
void SetTextRotation(int tenthsOfDegree);
int GetTextRotation();
// Draws the text with its upper-left corner at the current position, in the
// drawing colour, background transparent; the position moves to the end of
// the text along its direction.
void OutText(const std::string& text);

// ---- Images --------------------------------------------------------------

// The pixels of the viewport within the canvas, taken to be put back at the
// same place: a picture drawn again and again over the same ground (the
// progress box) draws its ground once and copies it after.
struct ViewportPixels {
    PixelBox box{0, 0, -1, -1};          // window pixels, inclusive; empty when right < left
    // Kept as the colour of the box's top-left pixel, which most of such a
    // box is, and per row the span of pixels that differ from it.
    std::uint32_t ground = 0;            // as the canvas holds it
    std::vector<int> spans;              // first and last column of each row's span (first > last: none)
    std::vector<std::uint32_t> pixels;   // the spans' pixels, row after row
};
// Empty when no window is active or the viewport lies outside the canvas.
ViewportPixels GetViewportPixels();
// Puts the pixels back when the viewport covers the same box of the canvas
// as when they were taken; false (nothing drawn) otherwise.
bool PutViewportPixels(const ViewportPixels& saved);

// Saves the box from (x1, y1) to (x2, y2) in viewport pixels (clipped to the
// canvas) of the active window as a 24-bit .bmp file, written as
// WriteFileAtomically writes (a file replaced keeps its mode and group).
// False when nothing could be written; *reason (when given) is then the
// system's reason, 0 when the window had no picture to write.
bool SaveImage(const std::string& path, int x1, int y1, int x2, int y2, int* reason = nullptr);

// Saves the whole canvas of a window as a 24-bit .png file, written
// atomically (the pictures of the help pages).  False when the unit has no
// window or nothing could be written.
bool SaveCanvasPng(int unit, const std::string& path);

// A copy of a canvas, for tests and the clipboard: pixels row by row from the
// top-left corner, as Rgb.
struct CanvasImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return NoPixel;
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};
// Empty image when the unit has no window.
CanvasImage CopyCanvas(int unit);
// One pixel of a canvas in window pixels (viewport ignored); NoPixel outside.
Rgb CanvasPixel(int unit, int x, int y);

}  // namespace platform
