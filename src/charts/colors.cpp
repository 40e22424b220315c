/*
 * Supplies chart colours in two ways: fixed picture elements are looked up by number in a shared
 * table, and curves get a list computed from their count. Both depend on the current colour
 * scheme. InitColorTable fills the table from the constant defaults under the table lock, and
 * ElementColour reads it under the same lock while recording which elements were drawn. The
 * luminance functions serve colour editing: SetLuminance starts from the shared LuminanceBase,
 * which the caller must set first, and steps until Luminance reports the target.
 */
#include "charts/colors.h"

#include <algorithm>
#include <cmath>

#include "core/state.h"
#include "platform/numerics.h"

namespace charts {

namespace {

// Each row carries its own element number, so the unnamed elements need no rows. Schemes count
// from 1 but the rgb rows from 0, hence the s - 1 where they are read.
struct ElementDefaults {
    int number;
    const char* russian;   // nullptr: the element has no name
    const char* english;
    int rgb[3][3];         // scheme 1..3, R G B
};

// Elements 23..34 and 40 are unnamed, black in every scheme and drawn by
// nobody.  "Diagram backgroung" is the element's name as users know it.
const ElementDefaults kDefaults[] = {
    {1, "Фон видового порта", "Viewport background", {{200, 180, 180}, {255, 255, 255}, {255, 255, 255}}},
    {2, "Текст видового порта", "Viewport text", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {3, "Фон диаграммы", "Diagram backgroung", {{200, 180, 180}, {255, 255, 207}, {255, 255, 255}}},
    {4, "Текст диаграммы", "Diagram text", {{0, 0, 128}, {0, 0, 128}, {0, 0, 0}}},
    {5, "Выделенная точка", "Selected point", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {6, "Фон выделенной точки", "Selected point background", {{255, 255, 0}, {255, 255, 0}, {136, 136, 136}}},
    {7, "Сетка", "Grid", {{128, 128, 128}, {128, 128, 128}, {128, 128, 128}}},
    {8, "Линия графика", "Graph line", {{255, 255, 0}, {143, 0, 0}, {0, 0, 0}}},
    {9, "Ось X", "X Axis", {{0, 255, 0}, {0, 255, 0}, {192, 192, 192}}},
    {10, "Ось Y", "Y Axis", {{255, 0, 0}, {255, 0, 0}, {192, 192, 192}}},
    {11, "Ось Z", "Z Axis", {{0, 0, 255}, {0, 0, 255}, {192, 192, 192}}},
    {12, "Вода", "Water", {{0, 0, 128}, {0, 0, 128}, {190, 190, 190}}},
    {13, "Корпус", "Box", {{128, 128, 128}, {128, 128, 128}, {128, 128, 128}}},
    {14, "Ребро грани", "Facet edge", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {15, "Грань", "Facet", {{180, 180, 180}, {180, 180, 180}, {180, 180, 180}}},
    {16, "Центр тяжести", "Center of gravity", {{0, 0, 0}, {0, 0, 0}, {100, 100, 100}}},
    {17, "Шарнир", "Hinge", {{0, 180, 0}, {0, 180, 0}, {180, 180, 180}}},
    {18, "Вектор тяги", "Thrust vector", {{0, 180, 0}, {0, 180, 0}, {180, 180, 180}}},
    {19, "Мин. граница оборотов", "Min. RPM bound", {{0, 0, 255}, {0, 0, 255}, {0, 0, 0}}},
    {20, "Макс. граница оборотов", "Max. RPM bound", {{255, 0, 0}, {255, 0, 0}, {190, 190, 190}}},
    {21, "Выделенный вектор тяги", "Selected thrust vector", {{192, 0, 0}, {192, 0, 0}, {180, 180, 180}}},
    {22, "Центр величины", "Center of buoyancy", {{0, 0, 128}, {0, 0, 128}, {190, 190, 190}}},
    {35, "Обратная сторона грани", "Facet back", {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}}},
    {36, "Линии X сетки", "X grid lines", {{160, 200, 160}, {160, 200, 160}, {192, 192, 192}}},
    {37, "Линии Y сетки", "Y grid lines", {{200, 160, 160}, {200, 160, 160}, {192, 192, 192}}},
    {38, "Линии Z сетки", "Z grid lines", {{160, 160, 200}, {160, 160, 200}, {192, 192, 192}}},
    {39, "Центр давления", "Center of pressure", {{255, 0, 255}, {255, 0, 255}, {128, 128, 128}}},
};

// The 14 fixed curve colours of schemes 1 and 2.
const int kCurveColourTable[14][3] = {
    {0, 0, 0}, {0, 0, 128}, {0, 128, 0}, {0, 128, 128}, {128, 0, 0}, {128, 0, 128}, {128, 128, 0},
    {128, 128, 128}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255}, {255, 0, 0}, {255, 0, 255}, {255, 255, 0},
};

// Red, orange, yellow, green, cyan, blue, magenta, black at abscissas 1..8.
const double kRainbowKnots[3][8] = {
    {190, 190, 190, 0, 0, 0, 190, 0},
    {0, 96, 190, 190, 190, 0, 0, 0},
    {0, 0, 0, 0, 190, 190, 190, 0},
};

// Negative values are mirrored before rounding, so 2.5 gives 3 and -2.5 gives -3; a plain floor(v
// + 0.5) would turn -2.5 into -2.
long RoundHalfAway(double v)
{
    return static_cast<long>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

}  // namespace

// Entry 0 is blank so that a scheme number can be used as the index directly.
const core::BiText SchemeNames[4] = {
    {"", ""},
    {"Цветной дисплей", "Color Display"},
    {"Цветной принтер", "Color Printer"},
    {"Ч/Б принтер", "BW Printer"},
};

// Red sits in the lowest byte and blue in the third: (200, 180, 180) packs to 0xB4B4C8. The masks
// wrap instead of clamping, so 256 becomes 0 and callers must keep channels within 0..255.
std::int32_t PackRgb(int r, int g, int b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// Reverses PackRgb; bits above the third byte are ignored.
void UnpackRgb(std::int32_t colour, int& r, int& g, int& b)
{
    r = colour & 0xFF;
    g = (colour >> 8) & 0xFF;
    b = (colour >> 16) & 0xFF;
}

void InitColorTable()
{
    const auto lock = LockColorTable();
    // The elements without a name hold zero bytes in their name fields (a
    // fixed text starts blank-padded, so they are cleared here); Color.dat
    // stores the names as the table holds them.
    for (auto& element : ColorTable) {
        element.RussianName.bytes.fill('\0');
        element.EnglishName.bytes.fill('\0');
    }
    for (const ElementDefaults& d : kDefaults) {
        ColorTable[d.number].RussianName.SetUtf8(d.russian);
        ColorTable[d.number].EnglishName.SetUtf8(d.english);
    }
    // All elements are set to black first because the defaults below cover only the named ones.
    for (int e = 1; e <= kColorElementCount; ++e)
        for (int s = 1; s <= 3; ++s)
            ColorTable[e].SchemeRgb[s] = 0;
    for (const ElementDefaults& d : kDefaults)
        for (int s = 1; s <= 3; ++s)
            ColorTable[d.number].SchemeRgb[s] = PackRgb(d.rgb[s - 1][0], d.rgb[s - 1][1], d.rgb[s - 1][2]);
    for (auto& element : ColorTable)
        element.DrawnMark = false;
}

std::int32_t ElementColour(int e)
{
    if (e < 1 || e > kColorElementCount)
        return 0;
    const int scheme = core::Colorscheme;
    const auto lock = LockColorTable();
    // The mark is set even if the scheme turns out to be outside 1..3 and black is returned. An
    // element number out of range returns earlier and marks nothing.
    ColorTable[e].DrawnMark = true;
    return scheme >= 1 && scheme <= 3 ? ColorTable[e].SchemeRgb[scheme] : 0;
}

std::vector<std::int32_t> CurveColours(int n)
{
    std::vector<std::int32_t> colours;
    if (n < 1)
        return colours;
    const int scheme = core::Colorscheme;
    if (scheme == 3) {
        // A grey ramp from black, staying below white.
        const int step = static_cast<int>(255.0 / n);
        int v = 0;
        for (int i = 1; i <= n; ++i) {
            colours.push_back(PackRgb(v, v, v));
            v += step;
        }
        return colours;
    }
    if (scheme != 1 && scheme != 2)
        return colours;
    if (n <= 14) {
        // Spreads the picks over the fixed table. Four curves give a step of 3 and entries 1, 4, 7
        // and 10; since n times the step is at most 14, the last pick stays inside the table.
        const int step = 14 / n;
        int j = 1;
        for (int i = 1; i <= n; ++i) {
            const int* c = kCurveColourTable[j - 1];
            colours.push_back(PackRgb(c[0], c[1], c[2]));
            j += step;
        }
        return colours;
    }
    // A rainbow through the eight knots, interpolated by a not-a-knot spline;
    // the abscissas start one knot step before the first knot.
    std::vector<double> knotX(8);
    for (int k = 0; k < 8; ++k)
        knotX[k] = k + 1;
    std::vector<std::vector<long>> channel(3, std::vector<long>(n));
    // The abscissas run from 0 to just under 8. For 16 curves the spacing is 0.5, so the third
    // curve falls on knot 1 and is pure red, while the first two are extrapolated from before it.
    const float spacing = 8.0f / static_cast<float>(n);
    for (int c = 0; c < 3; ++c) {
        std::vector<double> knotY(kRainbowKnots[c], kRainbowKnots[c] + 8);
        const platform::CubicSpline spline = platform::SplineFit(
            knotX, knotY, platform::SplineEnd::NotAKnot, 0.0, platform::SplineEnd::NotAKnot, 0.0);
        for (int i = 1; i <= n; ++i) {
            const float t = static_cast<float>(i - 1) * spacing;
            double v = platform::SplineValue(spline, t);
            // A cubic spline can swing beyond its knot values, and more so before the first knot.
            // The clamp keeps each channel within the knots' own range, which PackRgb relies on.
            v = std::clamp(v, 0.0, 190.0);
            channel[c][i - 1] = RoundHalfAway(v);
        }
    }
    for (int i = 0; i < n; ++i)
        colours.push_back(PackRgb(channel[0][i], channel[1][i], channel[2][i]));
    return colours;
}

// The weights add up to 1, so a grey keeps its own value as luminance. Pure red (255, 0, 0) gives
// 54.2, rounded to 54.
std::int32_t Luminance(std::int32_t r, std::int32_t g, std::int32_t b)
{
    const float v = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    return static_cast<std::int32_t>(RoundHalfAway(v));
}

// The incoming r, g and b are ignored and overwritten; the result depends on the target and
// LuminanceBase alone.
void SetLuminance(std::int32_t target, std::int32_t& r, std::int32_t& g, std::int32_t& b)
{
    const auto& base = LuminanceBase;
    const std::int32_t lo = std::min({base[0], base[1], base[2]});
    const std::int32_t hi = std::max({base[0], base[1], base[2]});
    // The two ends are settled before the loops, because a target below 0 or above 255 could never
    // be reached by stepping and the loop would not end.
    if (target <= 0) {
        r = g = b = 0;
        return;
    }
    if (target >= 255) {
        r = g = b = 255;
        return;
    }
    // A grey base needs no search, as equal channels have a luminance equal to their value.
    if (lo == hi) {
        r = g = b = target;
        return;
    }
    const std::int32_t l0 = Luminance(base[0], base[1], base[2]);
    r = base[0];
    g = base[1];
    b = base[2];
    // From base (200, 180, 180), luminance 184, a target of 186 takes two steps to (202, 182,
    // 182). A channel that reaches 255 stays there while the others go on rising, so the loop
    // still gets to the target, though the colour fades towards white.
    if (target > l0) {
        do {
            r = std::min(r + 1, 255);
            g = std::min(g + 1, 255);
            b = std::min(b + 1, 255);
        } while (Luminance(r, g, b) < target);
    } else {
        do {
            // Going down, channels stop at 0 in the same way, and the colour darkens towards
            // black.
            r = std::max(r - 1, 0);
            g = std::max(g - 1, 0);
            b = std::max(b - 1, 0);
        } while (Luminance(r, g, b) > target);
    }
}

}  // namespace charts
