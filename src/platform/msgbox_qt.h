// The screen message boxes (the frame installs them when it starts).
#pragma once

#include <string>
#include <vector>

#include "platform/msgbox.h"

namespace platform {

// Shows the box on the user-interface thread and returns the button pressed.
// From another thread it blocks until the box is answered.
MsgAnswer ShowScreenMessageBox(const MessageBoxRequest& request);
// Makes ShowScreenMessageBox the message-box backend.
void InstallScreenMessageBoxes();

// For tests that drive the real box: the text and caption of the screen box
// now open (false when none is open), and pressing one of its buttons
// (false when none is open or it has no such button).  Call on the
// user-interface thread.
bool OpenScreenMessageBox(std::string& text, std::string& caption);
bool PressScreenMessageBoxButton(MsgAnswer answer);
// The answer of the open box's default button (false when none is open).
bool ScreenMessageBoxDefault(MsgAnswer& answer);
// The captions of the open box's buttons in their order on the screen, and
// the box's width in pixels (false when none is open).
bool ScreenMessageBoxButtons(std::vector<std::string>& captions);
bool ScreenMessageBoxWidth(int& pixels);
// The open box's height in pixels (its window, without the title bar),
// and the height of the free area of the screen it is on (false when none
// is open).
bool ScreenMessageBoxHeight(int& pixels, int& screenPixels);

// The width in pixels a message box takes at least so that its title bar
// shows the whole caption: the caption in the title font with room for the
// window's icon and buttons.
int MessageBoxCaptionWidth(const std::string& caption);

}  // namespace platform
