// The settings file duvaro.ini in the current folder: Key=value lines read
// once at start-up and rewritten whole at exit.
#pragma once

#include <string>

namespace app {

inline constexpr const char* kSettingsFile = "duvaro.ini";

// Sets the settings variables (core/state.h) from duvaro.ini.  Without the
// file: Russian, scheme 1, line weight 2.0, no markers, no smoothing.  A key
// missing from an existing file keeps its start value (English, smoothing
// on).  "Lang=", "Colorscheme=" and "SpeedUnits=" outside 1..2, 1..3, 1..3
// (and any numeric field that is not a number) keep the value they had.
// A file holding binary bytes is damaged, one that cannot be read (another
// user's) is named with the system's reason: either gives one box, and the
// no-file values.
void ReadSettings();
// Whether the last ReadSettings took the defaults because an unfinished put
// stood beside the settings file (the start reads it again once it has
// finished the put).
bool SettingsAwaitedAPut();
void ResetSettingsState();

// Rewrites duvaro.ini (through a temporary file).  FileP is the current
// project when it is named and saved, else the name read at start-up.
// A file that is there and cannot be read holds another user's settings and
// is left as it is.  False when the file could not be written.
bool WriteSettings();

// The settings file's text as WriteSettings writes it (code page 1251,
// "\r\n" line ends).
std::string SettingsFileText();

}  // namespace app
