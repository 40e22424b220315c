// The value box some pictures carry in a corner (the draft view, the
// working-points charts): its "Text box" dialog, which shows or hides it,
// enlarges its font and moves it, and the redraw of the current picture
// that the dialog runs after every change.
#pragma once

namespace platform {
class Dialog;
}

namespace results {

// Runs the dialog modally; OkFlag true after OK, false after Cancel (the
// four TextBoxSettings then return to their values before the dialog).  It
// does not redraw after closing: the caller redraws its own picture.
void TextBoxDialog();

// The dialog's callback; the reason is not used.
void TextBoxCallback(platform::Dialog& dialog, int controlId, int reason);

// Redraws the picture now in the graphics window, chosen by ChartKind; a
// kind without a drawer here redraws nothing.
void RedrawChart();

}  // namespace results
