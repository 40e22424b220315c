/*
 * Turns a size step and the global correction ScrFontCorr into a font option string, selects that
 * font and reports the size actually obtained, so callers lay out text by the real cell.
 */
#include "core/fonts.h"

#include "core/state.h"
#include "platform/graphics.h"

namespace core {

std::string FontOptionString(int k)
{
    return "t'Arial CYR'h" + std::to_string(12 + 3 * k) + "w" + std::to_string(5 + k) + "b";
}

int EffectiveFontStep(std::int8_t step, std::int8_t correction)
{
    // The sum wraps as the stored 8-bit values do.
    const auto sum = static_cast<std::int8_t>(static_cast<std::uint8_t>(step) + static_cast<std::uint8_t>(correction));
    // Because the sum has already wrapped, step 127 with correction 1 arrives as -128 and gives
    // entry 1, not 10.
    int k = sum;
    if (k < 1)
        k = 1;
    if (k > 10)
        k = 10;
    return k;
}

void SetTextOutputFont(std::int8_t step, std::int16_t& height, std::int16_t& width)
{
    platform::SelectFont(FontOptionString(EffectiveFontStep(step, ScrFontCorr)));
    const platform::FontInfo info = platform::GetFontInfo();
    height = static_cast<std::int16_t>(info.height);
    width = static_cast<std::int16_t>(info.averageWidth);
}

}  // namespace core
