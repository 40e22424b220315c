// The real window of a running dialog on its screen, for the tests of
// dialogs on small screens: where the window and its frame sit, the free
// area of the screen it opened on, and what of a control the user sees.
// A dialog larger than its screen's free area opens no larger than it, with
// its controls in a scrolled area and the push buttons along its bottom
// below it, in view.
#pragma once

#include "platform/dialog.h"

namespace platform {

struct WindowBox {
    int left = 0, top = 0, width = 0, height = 0;
};

struct WindowOnScreen {
    WindowBox frame;        // the window with its frame, in screen pixels
    WindowBox client;       // its client area, in screen pixels
    WindowBox available;    // the free area of its screen (without panels), in screen pixels
    bool scrolls = false;  // its controls sit in a scrolled area
};

// False when the dialog has no window.
bool InspectWindowOnScreen(Dialog& dialog, WindowOnScreen& place);

// The part of a control that the window shows, in pixels of its client area
// (those of GrabDialogWindow's image): empty (all zero) when the control is
// hidden or scrolled out of sight.  InspectControl gives the control's box as
// the dialog is laid out, which is where it shows when the dialog fits.
// False when the dialog has no window or the control is missing.
bool InspectShownPart(Dialog& dialog, int controlId, WindowBox& shown);

// For tests of a window system whose frame, measured on the windows shown
// before a dialog opens, is smaller than the dialog's own (a maximized frame
// window without borders): true fits the dialogs as if that frame were none;
// false measures it again.
void SetDialogFrameMeasuredAsNone(bool none);

}  // namespace platform
