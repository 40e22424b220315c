#include "core/status.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/fonts.h"
#include "core/state.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/frame.h"
#include "platform/text.h"

namespace core {

StatusPoint StatusPosition;
std::atomic<short> StatusLineWidth{0};

namespace {
// A worker's status lines and the user-interface thread's go to the same
// window: one status routine at a time, so the line position and the
// progress box are never updated by two at once.  A worker's routine runs
// whole on the user-interface thread, as the worker's drawing (its window
// and pen): its texts are drawn there anyway (platform/graphics.h), and a
// worker that held this lock while it waited for that thread would hold up
// a status line of the user-interface thread for good.
std::recursive_mutex statusMutex;
StatusObserver statusObserver;

// Kept from one progress call to the next: box size, centre, the centre y
// of rows 1 and 2, and the start time.
struct ProgressState {
    int width = 0;
    int height = 0;
    int centreX = 0;
    int rowY[3] = {0, 0, 0};
    double start = 0.0;
    // When each row was last drawn since the box was started (-1: not yet).
    double drawnAt[3] = {-1.0, -1.0, -1.0};
} progress;

// The ground of a progress box row: the grey box with its title and the 0
// and 100% marks, as the row's first step drew it.  Every step clears the
// whole box first and every drawing is clipped to it, so the ground is the
// same pixels whenever the box, the font, the text direction and the title
// are; the later steps copy it instead of drawing those texts again.
struct BoxGround {
    bool valid = false;
    platform::PixelBox viewport;
    std::string font;       // option string of the font
    std::string face;       // the face drawn (none before the fonts are ready)
    int rotation = 0;       // of graphics text, tenths of a degree
    std::string title;
    platform::ViewportPixels pixels;
};
BoxGround grounds[3];


// The bar inside a progress box of width W and height H, in box pixels: four
// fifths of the width, an eighth of the height, centred.
struct Bar {
    int width, height, left, right, top, bottom;
};
Bar BarOfBox(int W, int H)
{
    Bar bar{};
    bar.width = (4 * W) / 5;
    bar.height = H / 8;
    bar.left = W / 2 - bar.width / 2;
    bar.right = bar.left + bar.width;
    bar.top = H / 2 - bar.height / 2;
    bar.bottom = bar.top + bar.height;
    return bar;
}

// The percentage sits half a line below the bar and the remaining time one
// line below that: the row just past the time line's text cell, in a box of
// height H with a font cell fh pixels high.
int BelowTimeLine(int H, int fh)
{
    const int percentTop = BarOfBox(0, H).bottom + fh / 2;
    return percentTop + 2 * fh;
}

// The viewport over the drawing area, pixel (1, 1) to DrawingExtent, so that
// status positions count from its corner.
void SetDrawingArea()
{
    platform::SetViewport(1, 1, DrawingExtent.x, DrawingExtent.y);
}

void Notify(bool first, std::string_view text)
{
    if (statusObserver)
        statusObserver(first, std::string(text));
}
}  // namespace

void SetStatusObserver(StatusObserver observer)
{
    std::lock_guard<std::recursive_mutex> lock(statusMutex);
    statusObserver = std::move(observer);
}

void ShowStatus(const BiText& message)
{
    ShowStatus(Tr(message));
}

void ShowStatus(std::string_view text)
{
    if (!platform::IsUiThread()) {
        platform::RunDrawingOnUiThread([&] { ShowStatus(text); });
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(statusMutex);
    const std::string line = platform::TrimRight(text);
    platform::SetActiveWindow(MainUnit);
    platform::SetFocusWindow(MainUnit);
    platform::SetBackgroundColour(platform::PackRgb(0, 0, 0));
    platform::ClearWindow();
    SetDrawingArea();
    std::int16_t height = 0, width = 0;
    SetTextOutputFont(5, height, width);
    platform::SetDrawingColour(platform::PackRgb(255, 255, 255));
    platform::MoveTo(5, 5);
    platform::OutText(line);
    StatusPosition.x = 5;
    StatusPosition.y = 5;
    Notify(true, line);
    platform::RepaintWindowNow(MainUnit);
}

void AddStatusLine(int skip, const BiText& message)
{
    AddStatusLine(skip, Tr(message));
}

void AddStatusLine(int skip, std::string_view text)
{
    if (!platform::IsUiThread()) {
        platform::RunDrawingOnUiThread([&] { AddStatusLine(skip, text); });
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(statusMutex);
    const std::string line = platform::TrimRight(text);
    platform::SetActiveWindow(MainUnit);
    platform::SetFocusWindow(MainUnit);
    SetDrawingArea();
    std::int16_t height = 0, width = 0;
    SetTextOutputFont(5, height, width);
    platform::SetDrawingColour(platform::PackRgb(255, 255, 255));
    // The pitch 1.2 h is single precision and every step truncates, so the
    // lines of a 27-pixel font lie 32 pixels apart, not 32.4.
    // A thousand lines without a clear reach past the largest row a short
    // holds: the lines then stay on that row, far below any window, instead
    // of an undefined conversion.
    const auto nextLine = [&] {
        const float next = static_cast<float>(StatusPosition.y) + 1.2f * static_cast<float>(height);
        StatusPosition.y = static_cast<short>(std::min(next, 32767.0f));
        platform::MoveTo(StatusPosition.x, StatusPosition.y);
    };
    for (int i = 0; i < skip; ++i) {
        nextLine();
        platform::OutText(" ");
    }
    nextLine();
    platform::OutText(line);
    StatusLineWidth = static_cast<short>(line.empty() ? 0 : platform::TextExtent(line));
    Notify(false, line);
    platform::RepaintWindowNow(MainUnit);
}

void ShowProgress(std::string_view title, int total, int done, int row)
{
    if (!platform::IsUiThread()) {
        platform::RunDrawingOnUiThread([&] { ShowProgress(title, total, done, row); });
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(statusMutex);
    platform::SetFocusWindow(MainUnit);
    if (row == 0) {
        platform::SetActiveWindow(MainUnit);
        platform::SetBackgroundColour(platform::PackRgb(0, 0, 0));
        platform::ClearWindow();
        const int wx = DrawingExtent.x;
        const int wy = DrawingExtent.y;
        progress.width = wx / 2;
        progress.height = progress.width / 5;
        // A box a fifth as high as wide holds the time line only where the
        // window is large enough for the font: elsewhere it grows just enough
        // for the line to lie inside it (box rows 0 to H).
        std::int16_t fh = 0, fw = 0;
        SetTextOutputFont(4, fh, fw);
        while (BelowTimeLine(progress.height, fh) > progress.height + 1)
            ++progress.height;
        progress.centreX = wx / 2;
        progress.rowY[2] = wy / 3;
        progress.rowY[1] = progress.rowY[2] - progress.height;
        progress.start = platform::ElapsedSeconds();
        progress.drawnAt[1] = progress.drawnAt[2] = -1.0;
        return;
    }
    if (row != 1 && row != 2)
        return;
    const double now = platform::ElapsedSeconds();
    if (!ProgressStepDrawn(progress.drawnAt[row], now, done >= total, platform::FrameExists()))
        return;
    progress.drawnAt[row] = now;
    const int W = progress.width;
    const int H = progress.height;
    const int left = progress.centreX - W / 2;
    const int top = progress.rowY[row] - H / 2;
    platform::SetViewport(left, top, left + W, top + H);
    platform::SetBackgroundColour(platform::PackRgb(180, 180, 180));
    const Bar bar = BarOfBox(W, H);
    const int bw = bar.width;
    const int bl = bar.left;
    const int br = bar.right;
    const int bt = bar.top;
    const int bb = bar.bottom;
    std::int16_t fh = 0, fw = 0;
    SetTextOutputFont(4, fh, fw);
    const auto extent = [](const std::string& t) { return platform::TextExtent(t); };
    const auto textAt = [](int x, int y, const std::string& t) {
        platform::MoveTo(x, y);
        platform::OutText(t);
    };
    platform::SetDrawingColour(platform::PackRgb(0, 0, 0));
    BoxGround& ground = grounds[row];
    const std::string font = FontOptionString(EffectiveFontStep(4, ScrFontCorr));
    const std::string face = platform::GetFontInfo().face;
    const int rotation = platform::GetTextRotation();
    const platform::PixelBox viewport = platform::GetViewport();
    const std::string titleText = platform::TrimRight(title);
    const bool sameGround = ground.valid && ground.font == font && ground.face == face && ground.rotation == rotation &&
                            ground.title == titleText && ground.viewport.left == viewport.left &&
                            ground.viewport.top == viewport.top && ground.viewport.right == viewport.right &&
                            ground.viewport.bottom == viewport.bottom;
    if (!sameGround || !platform::PutViewportPixels(ground.pixels)) {
        platform::ClearViewport();
        textAt(bl - extent("0") / 2, bb + fh / 2, "0");
        textAt(br - extent("100%") / 2, bb + fh / 2, "100%");
        textAt(bl, bt - (3 * fh) / 2, titleText);
        ground.valid = true;
        ground.viewport = viewport;
        ground.font = font;
        ground.face = face;
        ground.rotation = rotation;
        ground.title = titleText;
        ground.pixels = platform::GetViewportPixels();
    }
    const int ep = extent("000%");
    const int px = (bw - ep) / 2 + bl;
    const int py = bb + fh / 2;
    const int px2 = px + (6 * ep) / 5;
    const int py2 = py + (6 * fh) / 5;
    const bool finished = done >= total;
    std::string timeText;
    if (row == 1 && done > 0 && !finished) {
        // Nothing done yet gives no estimate rather than a division by zero.
        const double elapsed = platform::ElapsedSeconds() - progress.start;
        timeText = RemainingTimeText(static_cast<double>(total - done) * elapsed / done);
    }
    const int tx = static_cast<int>(std::trunc((bw - extent(timeText)) * 0.5 + bl));
    // The fraction is single precision, as the bar always was.
    const float f = finished || total <= 0 ? 1.0f : static_cast<float>(done) / static_cast<float>(total);
    const float fillWidth = finished ? static_cast<float>(bw) : static_cast<float>(bw) * f;
    const int fx = static_cast<int>(std::trunc(static_cast<float>(bl) + fillWidth));
    platform::SetDrawingColour(platform::PackRgb(0, 128, 0));
    platform::Rectangle(true, bl, bt, fx, bb);
    platform::SetDrawingColour(platform::PackRgb(255, 255, 255));
    platform::Rectangle(true, fx, bt, br, bb);
    const std::string percent =
        finished ? std::string("100%") : std::to_string(static_cast<int>(std::trunc(100.0f * std::max(f, 0.0f)))) + "%";
    platform::SetDrawingColour(platform::PackRgb(180, 180, 180));
    platform::Rectangle(true, px, py, px2, py2);
    platform::SetDrawingColour(platform::PackRgb(0, 128, 0));
    textAt(px, py, percent);
    if (row == 1 && !timeText.empty())
        textAt(tx, py + fh, timeText);
    // A run on the user-interface thread shows its progress as it goes.
    platform::RepaintWindowNow(MainUnit);
}

void ClearGraphicsWindow()
{
    if (!platform::IsUiThread()) {
        platform::RunDrawingOnUiThread([&] { ClearGraphicsWindow(); });
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(statusMutex);
    platform::SetBackgroundColour(platform::PackRgb(0, 0, 0));
    platform::ClearWindow();
    if (platform::GetActiveWindow() == MainUnit) {
        SetDrawingArea();
        StatusPosition.y = 5;
    }
}

bool ProgressStepDrawn(double lastDrawnSeconds, double nowSeconds, bool lastStep, bool onScreen)
{
    constexpr double kRepaintSeconds = 0.05;   // the screen's repaint limit
    return lastStep || !onScreen || lastDrawnSeconds < 0.0 || nowSeconds - lastDrawnSeconds >= kRepaintSeconds;
}

std::string RemainingTimeText(double remaining)
{
    if (!(remaining > 0.0) || !std::isfinite(remaining))
        return {};
    const long hours = static_cast<long>(std::trunc(remaining / 3600.0));
    const long minutes = static_cast<long>(std::trunc(std::trunc(remaining - 3600.0 * hours) / 60.0));
    const long seconds = static_cast<long>(std::trunc(remaining - 3600.0 * hours - 60.0 * minutes));
    const bool russian = Language == 1;
    std::string text;
    if (hours > 0) text += std::to_string(hours) + (russian ? "ч" : "h");
    if (minutes > 0) text += std::to_string(minutes) + (russian ? "м" : "m");
    if (seconds > 0) text += std::to_string(seconds) + (russian ? "с" : "s");
    if (text.empty())
        return text;
    return std::string(russian ? "Осталось времени: " : "Time remaining: ") + text;
}

}  // namespace core
