#include "charts/page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/text.h"

namespace charts {

namespace {

// Selects the pane, makes it current and sets its window to 0..100 across
// and up.  False for a pane without area.
bool StartPane(std::int8_t pane, float& width, float& height)
{
    SelectChartPane(pane, width, height);
    CurrentPane = pane;
    if (width <= 0.0f || height <= 0.0f)
        return false;
    platform::SetWindowCoordinates(0.0, 0.0, 100.0, 100.0);
    PaneUnitScale.x = 100.0f / width;
    PaneUnitScale.y = 100.0f / height;
    return true;
}

void TextAtW(double x, double y, const std::string& text)
{
    platform::MoveToW(x, y);
    platform::OutText(text);
}

double WidthW(const std::string& text)
{
    return platform::TextExtent(text) * static_cast<double>(PaneUnitScale.x);
}

// First 56 characters, trailing blanks removed (a UTF-8 sequence stays whole).
std::string First56(const std::string& text)
{
    int characters = 0;
    std::size_t end = text.size();
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > 56) {
            end = i;
            break;
        }
    return platform::TrimRight(text.substr(0, end));
}

// The text-output font at `step`, or smaller where `fits` does not hold.
template <typename Fits>
std::int16_t FittingTextFont(std::int8_t step, const Fits& fits)
{
    return FittingFont(FontTable::TextOutput, step, fits);
}

// Below the text-output table's smallest font (12 + 3 pixels high) the
// legend may take the same face one pixel lower at a time, down to this
// height, where its entries find no room beside the stamp otherwise.
constexpr int kSmallestLegendPixels = 9;

// Selects the table's face at a pixel height below its smallest entry (the
// width following the table's rule, 5 + (height - 12) / 3) and returns the
// character height of the font metrics.
std::int16_t SelectSmallTextFont(int pixels)
{
    const int width = std::max(3, static_cast<int>(std::lround(5.0 + (pixels - 12) / 3.0)));
    platform::SelectFont("t'Arial CYR'h" + std::to_string(pixels) + "w" + std::to_string(width) + "b");
    return static_cast<std::int16_t>(platform::GetFontInfo().height);
}

// Legend entries run down a column from the pane's top (one entry per 1.1
// character heights) and go on at the top of the next column when the next
// one would not fit above the pane's bottom.  All in the pane's 0..100 window
// units; rowHeight is the character height in them.
struct LegendCursor {
    double rowHeight = 0.0;
    double y = 0.0;
    int column = 0;

    explicit LegendCursor(double height) : rowHeight(height), y(Top()) {}
    double Top() const { return 100.0 - 0.1 * rowHeight; }
    void Next()
    {
        y -= 1.1 * rowHeight;
        if (rowHeight > y) {
            y = Top();
            ++column;
        }
    }
};

// The columns `entries` legend entries take.
int LegendColumns(int entries, double rowHeight)
{
    LegendCursor cursor(rowHeight);
    for (int e = 1; e < entries; ++e)
        cursor.Next();
    return cursor.column + 1;
}

void LocalDateTime(int& day, int& month, int& year, int& hour, int& minute)
{
    // "Www Mmm dd hh:mm:ss yyyy"
    const std::string t = platform::LocalTimeText();
    static const char* const kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    day = month = year = hour = minute = 0;
    if (t.size() < 24)
        return;
    const char* found = std::strstr(kMonths, t.substr(4, 3).c_str());
    month = found ? static_cast<int>((found - kMonths) / 3) + 1 : 0;
    day = std::atoi(t.substr(8, 2).c_str());
    hour = std::atoi(t.substr(11, 2).c_str());
    minute = std::atoi(t.substr(14, 2).c_str());
    year = std::atoi(t.substr(20, 4).c_str());
}

}  // namespace

std::string StampDateText(int day, int month, int year)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%2d.%2d.%4d", day, month, year);
    return buf;
}

std::string StampTimeText(int hour, int minute)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2d:%2d", hour, minute);
    return buf;
}

void DrawChartTitle()
{
    platform::SetDrawingColour(static_cast<platform::Rgb>(ElementColour(2)));
    float width = 0, height = 0;
    if (!StartPane(1, width, height))
        return;
    const std::string line1 = First56(ChartDescriptor.TitleLines[1]);
    const std::string line2 = First56(ChartDescriptor.TitleLines[2]);
    // Line 1 hangs from a quarter down the pane, line 2 0.8 character
    // heights below it: both whole inside the pane, across and down.
    const std::int16_t h = FittingTextFont(8, [&](std::int16_t fontHeight) {
        const double lines = line2.empty() ? 1.0 : 1.8;
        return 0.25 * height + lines * fontHeight <= height && platform::TextExtent(line1) <= width &&
               platform::TextExtent(line2) <= width;
    });
    TextAtW(50.0 - 0.5 * WidthW(line1), 75.0, line1);
    const double w2 = WidthW(line2);
    if (w2 != 0.0)
        TextAtW(50.0 - 0.5 * w2, 75.0 - 0.8 * h * PaneUnitScale.y, line2);
}

void DrawChartHeader()
{
    platform::SetDrawingColour(static_cast<platform::Rgb>(ElementColour(2)));
    float width = 0, height = 0;
    if (!StartPane(2, width, height))
        return;
    std::array<std::string, 6> lines;
    int last = 0;
    for (int k = 1; k <= 5; ++k) {
        lines[static_cast<std::size_t>(k)] = platform::TrimRight(ChartDescriptor.HeaderLines[static_cast<std::size_t>(k)]);
        if (!lines[static_cast<std::size_t>(k)].empty())
            last = k;
    }
    // The lines from the top at a pitch of 0.8 character heights, each from
    // 2 % of the pane's width: down to the last one drawn, whole inside the
    // pane.
    const std::int16_t h = FittingTextFont(6, [&](std::int16_t fontHeight) {
        if (0.001 * height + (last - 1) * 0.8 * fontHeight + fontHeight > height)
            return false;
        for (const std::string& line : lines)
            if (0.02 * width + platform::TextExtent(line) > width)
                return false;
        return true;
    });
    const double pitch = 0.8 * h * PaneUnitScale.y;
    double y = 99.9;
    for (int k = 1; k <= 5; ++k) {
        // A blank line draws nothing but keeps its place.
        TextAtW(2.0, y, lines[static_cast<std::size_t>(k)]);
        y -= pitch;
    }
}

void DrawChartStamp(const std::vector<std::int32_t>& colours, bool showLegend)
{
    int day, month, year, hour, minute;
    LocalDateTime(day, month, year, hour, minute);
    std::int16_t c = 0, cw = 0;
    SetTextOutputFont(4, c, cw);
    float width = 0, height = 0;
    if (!StartPane(4, width, height))
        return;
    // Pixel positions inside the pane; the stamp takes the current colour.
    const int x = static_cast<int>(std::trunc(0.05f * width));
    const int y = static_cast<int>(std::trunc(0.3f * height));
    const std::string dateTime =
        platform::TrimRight(StampDateText(day, month, year)) + "  " + platform::TrimRight(StampTimeText(hour, minute));
    const std::string project = platform::TrimRight(core::ProjectName);
    const auto drawStamp = [&] {
        platform::MoveTo(x, y);
        platform::OutText(dateTime);
        platform::MoveTo(x, static_cast<int>(std::trunc(0.3f * height + 1.1f * c)));
        platform::OutText(project);
    };

    const int count = ChartDescriptor.CurveCount;
    const auto name = [](int j) -> std::string {
        const auto& names = ChartCurveArrays.CurveNames;
        return j >= 1 && static_cast<std::size_t>(j) < names.size() ? platform::TrimRight(names[static_cast<std::size_t>(j)])
                                                                   : std::string();
    };
    int entries = 0;
    for (int j = 1; showLegend && j <= count; ++j)
        entries += !name(j).empty();
    if (entries == 0) {
        drawStamp();
        return;
    }
    const double sx = PaneUnitScale.x;
    const double sy = PaneUnitScale.y;
    // The stamp's right end in the pane's window units, in the font selected
    // now.
    double stampInk = 0.0, stampRight = 0.0;
    const auto measureStamp = [&] {
        stampInk = (x + std::max(platform::TextExtent(dateTime), platform::TextExtent(project))) * sx;
        stampRight = stampInk + c * sx;
    };
    // The legend's columns end at the pane's right edge, parted by a gap of
    // half a character height (none after the last), so that no name runs
    // into the next column's line.  Every entry is drawn whole: the font is
    // made smaller until the columns the entries need and their gaps fit
    // right of the stamp, else the columns alone fit there.  Where even the
    // smallest font leaves them no room beside a long project name, the
    // stamp too is written a step smaller at a time; where many entries
    // (seventeen props' names on a 1024 x 768 screen) find no room beside
    // the smallest stamp either, the legend's face goes below the table's
    // smallest, a pixel at a time.  Only when that does not free the room
    // do the columns take the whole pane, the stamp in its own size.
    double column = 0.0;
    int columns = 1;
    const auto fits = [&](double room, double gapShare, std::int16_t fontHeight) {
        column = 0.0;
        for (int j = 1; j <= count; ++j)
            column = std::max(column, (platform::TextExtent(name(j)) + fontHeight) * sx);
        columns = LegendColumns(entries, fontHeight * sy);
        return 1.1 * fontHeight * sy <= 100.0 && columns * column + (columns - 1) * gapShare * fontHeight * sx <= room;
    };
    const auto legendFont = [&](double room, double gapShare) {
        return FittingTextFont(5, [&](std::int16_t fontHeight) { return fits(room, gapShare, fontHeight); });
    };
    const double gapShares[] = {0.5, 0.0};
    double room = 100.0, gapShare = 0.0;
    std::int8_t stampStep = 4, smallestStep = 4;
    bool beside = false;
    for (std::int8_t step = 4; !beside; --step) {
        smallestStep = step;
        SetTextOutputFont(step, c, cw);
        measureStamp();
        for (const double share : gapShares)
            if (fits(100.0 - stampRight, share, legendFont(100.0 - stampRight, share))) {
                beside = true;
                stampStep = step;
                room = 100.0 - stampRight;
                gapShare = share;
                break;
            }
        if (core::EffectiveFontStep(step, core::ScrFontCorr.load()) <= 1)
            break;
    }
    // Beside the smallest stamp, in a face below the table's smallest.
    int smallPixels = 0;
    if (!beside) {
        SetTextOutputFont(smallestStep, c, cw);
        measureStamp();
        const int tableSmallest = 12 + 3 * core::EffectiveFontStep(smallestStep, core::ScrFontCorr.load());
        for (int pixels = tableSmallest - 1; pixels >= kSmallestLegendPixels && !beside; --pixels)
            for (const double share : gapShares) {
                const std::int16_t fontHeight = SelectSmallTextFont(pixels);
                if (fits(100.0 - stampRight, share, fontHeight)) {
                    beside = true;
                    smallPixels = pixels;
                    stampStep = smallestStep;
                    room = 100.0 - stampRight;
                    gapShare = share;
                    break;
                }
            }
    }
    SetTextOutputFont(stampStep, c, cw);
    measureStamp();
    drawStamp();

    const std::int16_t h = smallPixels > 0 ? SelectSmallTextFont(smallPixels) : legendFont(room, gapShare);
    fits(room, gapShare, h);
    // A gap too wide for the room shrinks to what is left: beside the
    // stamp's character gap, else beside the stamp's ink (where the columns
    // alone reach past the character gap but not the ink), else in the
    // whole pane.
    double gap = 0.0;
    if (columns > 1)
        for (const double bound : {stampRight, stampInk, 0.0}) {
            const double spare = 100.0 - bound - columns * column;
            if (spare >= 0.0) {
                gap = std::min(spare / (columns - 1), 0.5 * h * sx);
                break;
            }
        }
    LegendCursor cursor(h * sy);
    const double left = std::max(0.0, 100.0 - columns * column - (columns - 1) * gap);
    for (int j = 1; j <= count; ++j) {
        const std::string text = name(j);
        if (text.empty())
            continue;
        if (static_cast<std::size_t>(j - 1) < colours.size())
            platform::SetDrawingColour(static_cast<platform::Rgb>(colours[static_cast<std::size_t>(j - 1)]));
        const double lx = left + cursor.column * (column + gap);
        platform::MoveToW(lx, cursor.y - 0.5 * h * sy);
        platform::LineToW(lx + h * sx, cursor.y - 0.5 * h * sy);
        TextAtW(lx + h * sx, cursor.y, text);
        cursor.Next();
    }
}

void DrawChartCaption()
{
    platform::SetDrawingColour(static_cast<platform::Rgb>(ElementColour(2)));
    float width = 0, height = 0;
    if (!StartPane(5, width, height))
        return;
    const std::string lines[2] = {platform::TrimRight(core::CaptionLines[1]), platform::TrimRight(core::CaptionLines[2])};
    // Line 1 the notice, line 2 the program title, both ending at 97 % of
    // the pane's width and whole inside the pane.
    const std::int16_t c = FittingTextFont(4, [&](std::int16_t fontHeight) {
        return 0.15 * height + 2.1 * fontHeight <= height && platform::TextExtent(lines[0]) <= 0.97 * width &&
               platform::TextExtent(lines[1]) <= 0.97 * width;
    });
    for (int i = 0; i < 2; ++i) {
        const int x = static_cast<int>(std::trunc(0.97f * width - static_cast<float>(platform::TextExtent(lines[i]))));
        const float yReal = i == 0 ? 0.15f * height : 0.15f * height + 1.1f * c;
        platform::MoveTo(x, static_cast<int>(std::trunc(yReal)));
        platform::OutText(lines[i]);
    }
}

}  // namespace charts
