// The Display Options dialog (162 in English, 116 in Russian): chart line
// weight, language, speed unit, the font-size steps of the text output and
// of the charts, and the way to the Colors dialog.  Line weight and font
// steps act at once and are previewed in white on black in the active
// window; the language acts at once on later dialogs and messages; the speed
// unit is taken on OK.  Cancel puts back the line weight and the font steps
// and keeps a chosen language.  The settings reach duvaro.ini at exit.
//
// The dialog may open while a run's worker draws: it writes the display
// settings through their atomics and the language through core::SetLanguage.
#pragma once

#include "platform/dialog.h"

namespace charts {

constexpr int kDisplayOptionsDialogEn = 162;
constexpr int kDisplayOptionsDialogRu = 116;

// Runs the dialog; OkFlag true after OK, false after Cancel.  After OK with
// another language than at opening, a box says that the program must be
// restarted.  The window is cleared when the dialog closes.
void DisplayOptionsDialog();
void DisplayOptionsCallback(platform::Dialog& dialog, int controlId, int reason);

}  // namespace charts
