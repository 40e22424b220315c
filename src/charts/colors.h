// Colour table defaults, curve colours and luminance.  Fixed picture
// elements take their colour from the table by element number in the
// current scheme; the curves of a chart get as many distinct colours as
// there are curves, by a rule of the scheme, each time a chart is drawn.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "charts/state.h"
#include "core/bitext.h"

namespace charts {

std::int32_t PackRgb(int r, int g, int b);
void UnpackRgb(std::int32_t colour, int& r, int& g, int& b);

// Names of the 27 named elements (1..22, 35..39), the default colours of
// all 40 elements in all three schemes, and every drawn mark cleared.
// Colorscheme is left as it is.
void InitColorTable();

// The colour of element e in the current scheme; marks the element drawn.
std::int32_t ElementColour(int e);

// n colours for n curves by the rule of the current scheme (empty for
// n < 1 or a scheme outside 1..3).
std::vector<std::int32_t> CurveColours(int n);

// 0.2126 r + 0.7152 g + 0.0722 b, rounded half away from zero.
std::int32_t Luminance(std::int32_t r, std::int32_t g, std::int32_t b);
// The colour of the wanted luminance reached from LuminanceBase by moving
// all three channels together.
void SetLuminance(std::int32_t target, std::int32_t& r, std::int32_t& g, std::int32_t& b);

// Names of the colour schemes 1..3 as the Colors dialog shows them.
extern const core::BiText SchemeNames[4];

}  // namespace charts
