// Status output in the main child window: the program's console.  Lines of
// white text on black, a progress box with the remaining time, and clearing
// of the active window before drawing.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "core/bitext.h"

namespace core {

// Status lines come from the user-interface thread and from the worker of a
// long run; the status routines take turns, and the position they share is
// atomic so that a run can read it while another line is written.
struct StatusPoint {
    std::atomic<short> x{5};
    std::atomic<short> y{5};
};
// Position of the last status line, from the drawing area's corner.
extern StatusPoint StatusPosition;
// Pixel width of the text the last AddStatusLine drew.
extern std::atomic<short> StatusLineWidth;

// Clears the main window to black and writes the first line at the top left.
void ShowStatus(const BiText& message);
void ShowStatus(std::string_view textInCurrentLanguage);
// Writes a line below the last one, after skip empty lines.
void AddStatusLine(int skip, const BiText& message);
void AddStatusLine(int skip, std::string_view textInCurrentLanguage);
// row 0 starts a run, 1 draws the main box, 2 a second box below it.
void ShowProgress(std::string_view title, int total, int done, int row);
// Clears the active window to black (and resets the status position when it
// is the main window).
void ClearGraphicsWindow();

// Whether ShowProgress draws a step of a row.  The screen shows a run's
// progress at most every 50 ms (RepaintWindowNow), so a step that comes
// sooner after the row's last drawing would not be seen and is not drawn.
// The first step of a row (lastDrawnSeconds < 0) and the last are always
// drawn, and so is every step when no frame shows the window (tests, tools).
bool ProgressStepDrawn(double lastDrawnSeconds, double nowSeconds, bool lastStep, bool onScreen);

// The remaining-time text of the progress box ("Time remaining: 1h2m5s"),
// empty when nothing remains or nothing is done yet.
std::string RemainingTimeText(double remainingSeconds);

// Tests observe the status lines through this hook: it receives each line as
// drawn (ShowStatus with first = true).
using StatusObserver = std::function<void(bool first, const std::string& text)>;
void SetStatusObserver(StatusObserver observer);

}  // namespace core
