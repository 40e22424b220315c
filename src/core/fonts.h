// The text-output font of the status lines, the progress box and most chart
// texts: Arial CYR in ten sizes, chosen by a size step.
#pragma once

#include <cstdint>
#include <string>

namespace core {

// The option string of font table entry k (1..10): a character cell
// 12 + 3k pixels high and 5 + k pixels wide, best fit.
std::string FontOptionString(int k);

// The table entry a step selects with a correction: step + correction in
// 8-bit signed arithmetic, held between 1 and 10.
int EffectiveFontStep(std::int8_t step, std::int8_t correction);

// Selects the text-output font at step + ScrFontCorr for graphics text in the
// active window and gives back the pixel cell height and average character
// width of the font as drawn (at most those of the table entry).
void SetTextOutputFont(std::int8_t step, std::int16_t& height, std::int16_t& width);

}  // namespace core
