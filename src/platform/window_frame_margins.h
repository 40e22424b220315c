// The frame the window system puts around a top-level window (its title bar
// and borders), which the frame window and the dialogs leave room for on
// the screen.  A window manager tells it only after the window is mapped,
// and until then the window system reports none.
#pragma once

#include <QMargins>

namespace platform {

// Before the window system has told any: a title bar of 40 pixels and sides
// of 10 (the toolkit's own guess when it places a dialog).
inline QMargins GuessedWindowFrameMargins()
{
    return QMargins(10, 40, 10, 10);
}

// Whether margins the window system reports are a frame's: a title bar, and
// no side wider than a frame's border (pixels).
inline bool WindowFrameMarginsKnown(const QMargins& frame)
{
    return frame.top() > 0 && frame.top() <= 100 && frame.left() <= 50 && frame.right() <= 50 &&
           frame.bottom() <= 50;
}

}  // namespace platform
