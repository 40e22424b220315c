// The Colors dialog (221 in English, 222 in Russian): the colour scheme and
// the colour of one graphic element at a time, by red, green and blue, by a
// luminance slider, or back to the defaults.  Every accepted change goes
// into the colour table at once and is previewed by painting the active
// graphics window in the element's colour with the font samples and a bar
// as thick as the chart lines.  Cancel brings back the scheme that was in
// use when the dialog opened, with its colours.
#pragma once

#include <cstdint>

#include "platform/dialog.h"

namespace charts {

constexpr int kColorsDialogEn = 221;
constexpr int kColorsDialogRu = 222;

// Runs the dialog.  OkFlag true after OK, false after Cancel; the drawn
// marks of all elements are cleared either way, so that the next pictures
// mark their elements afresh (the caller redraws).
void ColorsDialog();
void ColorsCallback(platform::Dialog& dialog, int controlId, int reason);

// Clears the active window to the background colour and writes the two font
// samples (text output, charts) and a 200-pixel bar LineWeight pixels thick
// in the current drawing colour.
void FontSample(std::int32_t background);

// The dialog's working colour to and from its controls: the spins 1403,
// 1408, 1409 with their number fields 1401, 1404, 1406.
void ShowColourValues(platform::Dialog& dialog);
void ReadColourSpins(platform::Dialog& dialog);
// The first three characters of each field as a whole number (blanks
// ignored, an empty field 0), limited to 0..255.
void ReadColourFields(platform::Dialog& dialog);
// The slider 1405 at the luminance of the colour and the label 1412.
void ShowLuminance(platform::Dialog& dialog, std::int32_t r, std::int32_t g, std::int32_t b);

}  // namespace charts
