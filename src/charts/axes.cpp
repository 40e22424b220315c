#include "charts/axes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "charts/colors.h"
#include "charts/page.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "charts/trim_number.h"
#include "core/state.h"
#include "platform/fortran_format.h"
#include "platform/graphics.h"
#include "platform/text.h"

namespace charts {

namespace {

// No axis or grid loop runs longer than this, whatever step a caller hands
// in (AxisStep gives at most 20 major steps of at most 20 minor divisions).
constexpr int kMaxAxisValues = 1000;

// The number of values vmin, vmin + step, ... not above vmax.  The ends are
// single-precision values and a step such as 0.2 is not exact: a value that
// overshoots vmax by rounding alone (5 x 0.2 against 1.0) still counts.
int AxisValueCount(double vmin, double vmax, double step)
{
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(vmin) || !std::isfinite(vmax) || vmax < vmin)
        return 0;
    const double n = std::floor((vmax - vmin) / step + 1e-4) + 1.0;
    return n > kMaxAxisValues ? kMaxAxisValues : static_cast<int>(n);
}

// Whether v lies at or below the limit, with the same allowance.
bool NotBeyond(double v, double limit, double step)
{
    return v <= limit + 1e-4 * step;
}

int TruncatedStride(double ratio)
{
    if (!(ratio > 0.0))
        return 0;
    return ratio >= kMaxAxisValues ? kMaxAxisValues : static_cast<int>(ratio);
}

platform::Rgb Colour(int element)
{
    return static_cast<platform::Rgb>(ElementColour(element));
}

}  // namespace

// ---- Steps --------------------------------------------------------------------

double AxisStep(float range, std::int8_t& minor)
{
    // Every intermediate value is single precision: the steps and the scores
    // of the minor divisions are those of the float ranges the plotters hold.
    if (!(range > 0.0f) || !std::isfinite(range))
        range = 1.0f;
    const float e = std::round(std::log10(range));   // halves away from zero
    const float p = std::pow(10.0f, e);
    const float candidates[5] = {p, p / 2.0f, p / 5.0f, p / 10.0f, p / 20.0f};
    float s0 = 0.0f;
    for (float s : candidates) {
        const float n = range / s;
        if (n >= 5.0f && n <= 20.0f) {
            s0 = s;
            break;
        }
    }
    if (!(s0 > 0.0f) || !std::isfinite(s0)) {
        // Only at the ends of the float range (a power of ten that overflows
        // or underflows): ten steps across.
        minor = 2;
        return static_cast<double>(range) / 10.0;
    }

    const std::int8_t divisions[4] = {20, 10, 5, 2};
    float bestScore = std::numeric_limits<float>::max();
    minor = 20;
    for (std::int8_t n : divisions) {
        const float t = s0 / static_cast<float>(n);
        const float f = std::round(std::log10(t));
        float m = t / std::pow(10.0f, f);
        const float whole = std::round(m);
        if (std::fabs(m - whole) < 0.001f)
            m = whole;
        const float score = (m < 1.0f || m != whole) ? 1000.0f : std::fabs(range / s0 * static_cast<float>(n) - 30.0f);
        if (score < bestScore) {
            bestScore = score;
            minor = n;
        }
    }
    return static_cast<double>(s0);
}

// Single precision like the steps themselves: 0.3 floored by 0.1 stays 0.3,
// where the double quotient of the two floats falls just short of 3.
float StepFloor(float step, float value)
{
    if (!(step > 0.0f) || !std::isfinite(step) || !std::isfinite(value))
        return value;
    const float n = std::trunc(value / step);
    const float f = n * step;
    return f <= value ? f : f - step;
}

float StepCeil(float step, float value)
{
    if (!(step > 0.0f) || !std::isfinite(step) || !std::isfinite(value))
        return value;
    const float n = std::trunc(value / step);
    const float f = n * step;
    return f >= value ? f : f + step;
}

// ---- Axis numbers ---------------------------------------------------------------

std::string AxisNumberFormat(float value)
{
    const float a = std::fabs(value);
    std::string format = a < 0.01f ? "(F8.3)" : a < 0.1f ? "(F8.2)" : a < 1.0f ? "(F8.1)" : "(F8.0)";
    format.resize(56, ' ');
    return format;
}

int AxisNumberDecimals(double step)
{
    const double fraction = step - std::trunc(step);
    if (fraction == 0.0)
        return 0;
    const std::string format = AxisNumberFormat(static_cast<float>(fraction));
    return format[4] - '0';   // the d of "(F8.d)"
}

std::string AxisNumberText(double value, int decimals)
{
    return TrimmedNumber(platform::FormatF(value, 8, decimals));
}

std::vector<AxisLabel> AxisLabels(double step, double vmin, double vmax, bool reversed, int stride)
{
    std::vector<AxisLabel> labels;
    const int decimals = AxisNumberDecimals(step);
    const int count = AxisValueCount(vmin, vmax, step);
    std::string last;
    bool anyWritten = false;
    int skip = 0;
    for (int i = 1; i <= count; ++i) {
        const double v = vmin + (i - 1) * step;
        if (skip > 0) {
            --skip;
            continue;
        }
        const std::string text = AxisNumberText(reversed ? 1.0 - v : v, decimals);
        skip = stride > 1 ? stride - 1 : 0;
        if (anyWritten && text == last)
            continue;
        labels.push_back(AxisLabel{text, v});
        last = text;
        anyWritten = true;
    }
    return labels;
}

void DrawXAxisNumbers(const std::string& title, double step, float& charHeight, float xmin, float xmax,
                      float yAxis, bool reversed)
{
    platform::SetDrawingColour(Colour(4));
    std::int16_t h = 0, w = 0;
    SetChartFont(5, h, w);
    // The plotters place their own texts by the height of the font at step 5.
    charHeight = h;
    const double sx = PaneUnitScale.x;
    const double sy = PaneUnitScale.y;
    const int decimals = AxisNumberDecimals(step);
    const int count = AxisValueCount(xmin, xmax, step);
    const std::string text = platform::TrimRight(title);

    // The numbers centred on their ticks under the axis, the title centred
    // under them, one character height lower: both in the chart font at
    // step 5, or the largest smaller one at which they lie whole inside the
    // pane, a pixel clear of its edges (as the y axis's texts).
    std::vector<AxisLabel> labels;
    double top = 0.0;
    const auto place = [&](std::int16_t fontHeight) {
        int widest = 0;
        for (int i = 1; i <= count; ++i) {
            const double v = xmin + (i - 1) * step;
            widest = std::max(widest, platform::TextExtent(AxisNumberText(reversed ? 1.0 - v : v, decimals)));
        }
        const int stride = TruncatedStride(2.0 * widest * sx / step);
        labels = AxisLabels(step, xmin, xmax, reversed, stride);
        top = yAxis - (0.2 * fontHeight + core::LineWeight.load()) * sy;
    };
    const platform::PixelBox pane = platform::GetViewport();
    const int paneWidth = pane.right - pane.left, paneHeight = pane.bottom - pane.top;
    const auto inside = [&](int left, int right, int bottom) {
        return left >= 2 && right <= paneWidth - 2 && bottom <= paneHeight - 2;
    };
    const std::int16_t fitted = FittingFont(FontTable::Chart, 5, [&](std::int16_t fontHeight) {
        place(fontHeight);
        const int ascent = platform::GetFontInfo().ascent;
        for (const AxisLabel& label : labels) {
            const int width = platform::TextExtent(label.text);
            const platform::PixelPoint at = platform::WindowToPixel(label.value - 0.5 * width * sx, top);
            if (!inside(at.x, at.x + width, at.y + ascent))
                return false;
        }
        if (text.empty())
            return true;
        const int width = platform::TextExtent(text);
        const platform::PixelPoint at =
            platform::WindowToPixel(0.5 * (static_cast<double>(xmin) + xmax) - 0.5 * width * sx, yAxis - 1.2 * fontHeight * sy);
        return inside(at.x, at.x + width, at.y + fontHeight);
    });
    place(fitted);
    for (const AxisLabel& label : labels) {
        platform::MoveToW(label.value - 0.5 * platform::TextExtent(label.text) * sx, top);
        platform::OutText(label.text);
    }
    platform::MoveToW(0.5 * (static_cast<double>(xmin) + xmax) - 0.5 * platform::TextExtent(text) * sx,
                      yAxis - 1.2 * fitted * sy);
    platform::OutText(text);
    // The font of step 5 again, as a caller drawing after the axis expects.
    SetChartFont(5, h, w);
}

void DrawYAxisNumbers(std::int8_t series, const std::string& title, double step, float& charHeight, float xmin,
                      float xmax, float ymin, float ymax)
{
    std::int16_t h = 0, w = 0;
    SetChartFont(5, h, w);
    // The plotters place their own texts by the height of the font at step 5,
    // whatever fonts the numbers and the title below take.
    charHeight = h;
    platform::SetDrawingColour(Colour(4));
    const double sx = PaneUnitScale.x;
    const double sy = PaneUnitScale.y;
    const double lineWeight = core::LineWeight.load();
    const int decimals = AxisNumberDecimals(step);
    const int count = AxisValueCount(ymin, ymax, step);
    const std::string text = platform::TrimRight(title);

    // The numbers and the title each take the chart font at step 5, or the
    // largest smaller one at which they lie whole inside the pane, a pixel
    // clear of its edges (smoothed glyphs ink a pixel beyond their
    // metrics): a narrow margin beside the plot or a thin strip above its top
    // line makes them smaller rather than cutting them, and each stays where
    // it is anchored.  The ink of digits and capitals starts capHeight above
    // the base line, the cell's ascent below its top.
    const platform::PixelBox pane = platform::GetViewport();
    const int paneWidth = pane.right - pane.left, paneHeight = pane.bottom - pane.top;
    const auto inside = [&](int left, int top, int right, int bottom) {
        return left >= 2 && top >= 2 && right <= paneWidth - 2 && bottom <= paneHeight - 2;
    };
    const auto inkTop = [] {
        const platform::FontInfo font = platform::GetFontInfo();
        return font.ascent - font.capHeight;
    };

    // The numbers: left-aligned in a column beside the plot, each centred on
    // its grid line, at least one and a half character heights apart.
    double widestW = 0.0, column = 0.0;
    std::vector<AxisLabel> labels;
    const auto placeNumbers = [&](std::int16_t fontHeight) {
        int widest = 0;
        for (int i = 1; i <= count; ++i)
            widest = std::max(widest, platform::TextExtent(AxisNumberText(ymin + (i - 1) * step, decimals)));
        widestW = widest * sx;
        const int stride = std::max(1, TruncatedStride(1.5 * fontHeight * sy / step));
        labels = AxisLabels(step, ymin, ymax, false, stride);
        column = series == 1 ? xmin - (1.2 * widestW + lineWeight * sx) : xmax + 0.5 * widestW + lineWeight * sx;
    };
    const std::int16_t numberHeight = FittingFont(FontTable::Chart, 5, [&](std::int16_t fontHeight) {
        placeNumbers(fontHeight);
        const int top = inkTop(), ascent = platform::GetFontInfo().ascent;
        for (const AxisLabel& label : labels) {
            const platform::PixelPoint at = platform::WindowToPixel(column, label.value + 0.5 * fontHeight * sy);
            if (!inside(at.x, at.y + top, at.x + platform::TextExtent(label.text), at.y + ascent))
                return false;
        }
        return true;
    });
    placeNumbers(numberHeight);
    for (const AxisLabel& label : labels) {
        platform::MoveToW(column, label.value + 0.5 * numberHeight * sy);
        platform::OutText(label.text);
    }

    // The title reads upward, centred on the axis, beside the numbers.
    // Upright, the cell's top is its left side and the text runs upward from
    // the anchor.
    double titleX = 0.0, titleY = 0.0;
    const auto placeTitle = [&](std::int16_t fontHeight) {
        titleX = series == 1 ? xmin - (2.0 * fontHeight * sx + widestW) : xmax + 2.0 * fontHeight * sx + widestW;
        titleY = 0.5 * (static_cast<double>(ymin) + ymax) - 0.5 * platform::TextExtent(text) * sy;
    };
    const std::int16_t titleHeight = FittingFont(FontTable::Chart, 5, [&](std::int16_t fontHeight) {
        placeTitle(fontHeight);
        const platform::PixelPoint at = platform::WindowToPixel(titleX, titleY);
        return inside(at.x + inkTop(), at.y - platform::TextExtent(text), at.x + fontHeight, at.y);
    });
    placeTitle(titleHeight);
    platform::SetTextRotation(900);
    platform::MoveToW(titleX, titleY);
    platform::OutText(text);
    platform::SetTextRotation(0);
    // The font of step 5 again, as a caller drawing after the axis expects.
    SetChartFont(5, h, w);
}

// ---- Grid -----------------------------------------------------------------------

void DrawChartGrid(float xmin, float xmax, float ymin, float ymax, double xstep, double ystep)
{
    platform::SetDrawingColour(Colour(3));
    platform::RectangleW(true, xmin, ymin, xmax, ymax);

    int r, g, b;
    UnpackRgb(ElementColour(7), r, g, b);
    const platform::Rgb major = platform::PackRgb(r, g, b);
    const platform::Rgb minorColour =
        platform::PackRgb(std::min(r + 50, 255), std::min(g + 50, 255), std::min(b + 50, 255));
    platform::SetDrawingColour(major);
    platform::SetLineStyle(0xFFFF);

    // Lines across one axis: at each major value a solid line, then the
    // dotted minor lines of its step.
    const auto lines = [&](double from, double to, double step, int minor, auto&& line) {
        const int count = AxisValueCount(from, to, step);
        for (int i = 1; i <= count; ++i) {
            const double v = from + (i - 1) * step;
            line(v);
            if (minor < 2)
                continue;
            platform::SetLineStyle(0x000F);
            platform::SetDrawingColour(minorColour);
            for (int j = 1; j <= minor - 1; ++j) {
                const double m = v + j * (step / minor);
                if (!NotBeyond(m, to, step / minor))
                    break;
                line(m);
            }
            platform::SetLineStyle(0xFFFF);
            platform::SetDrawingColour(major);
        }
    };
    lines(xmin, xmax, xstep, ChartDescriptor.MinorDivisions[3], [&](double x) {
        platform::MoveToW(x, ymin);
        platform::LineToW(x, ymax);
    });
    lines(ymin, ymax, ystep, ChartDescriptor.MinorDivisions[1], [&](double y) {
        platform::MoveToW(xmin, y);
        platform::LineToW(xmax, y);
    });

    platform::RectangleW(false, xmin, ymin, xmax, ymax);
}

// ---- Page skeleton --------------------------------------------------------------

bool NearFlat(float min, float max)
{
    const double sum = static_cast<double>(max) + min;
    return sum != 0.0 && std::fabs(2.0 * (static_cast<double>(max) - min) / sum) <= 0.05;
}

void ApplyUnitRange(float& min, float& max)
{
    if (!std::isfinite(min) || !std::isfinite(max) || min > max) {
        min = 0.0f;
        max = 1.0f;
        return;
    }
    if (!(max > min) || !std::isfinite(max - min)) {
        const double value = 0.5 * (static_cast<double>(min) + max);
        min = static_cast<float>(value - 0.5);
        max = static_cast<float>(value + 0.5);
    }
}

void WidenChartRange(float& min, float& max)
{
    if (std::isfinite(min) && std::isfinite(max) && min <= max && NearFlat(min, max)) {
        min *= 0.95f;
        max *= 1.05f;
    }
    ApplyUnitRange(min, max);
}

void ScaleChartAxis(float& min, float& max, double& step, std::int8_t& minor)
{
    step = AxisStep(max - min, minor);
    min = StepFloor(static_cast<float>(step), min);
    max = StepCeil(static_cast<float>(step), max);
    if (min < 0.0f)
        min = 0.0f;
}

void DrawChartPage(const std::vector<std::int32_t>& curveColours)
{
    LayoutChartPanes();
    platform::SetBackgroundColour(Colour(1));
    platform::ClearWindow();
    DrawChartTitle();
    DrawChartHeader();
    if (!ChartDescriptor.NoFurniture) {
        DrawChartStamp(curveColours, true);
        DrawChartCaption();
    }
}

void StartPlotPane(float xmin, float xmax, float ymin, float ymax, const PlotMargins& margins,
                   std::int16_t& textHeight)
{
    float width = 0.0f, height = 0.0f;
    SelectChartPane(3, width, height);
    CurrentPane = 3;
    platform::SetBackgroundColour(Colour(4));
    std::int16_t textWidth = 0;
    SetTextOutputFont(7, textHeight, textWidth);
    const double dx = static_cast<double>(xmax) - xmin;
    const double dy = static_cast<double>(ymax) - ymin;
    const double x1 = xmin - margins.left * dx;
    const double x2 = xmax + margins.right * dx;
    const double y1 = ymin - margins.bottom * dy;
    const double y2 = ymax + margins.top * dy;
    platform::SetWindowCoordinates(x1, y1, x2, y2);
    if (width > 0.0f && height > 0.0f) {
        PaneUnitScale.x = static_cast<float>((x2 - x1) / width);
        PaneUnitScale.y = static_cast<float>((y2 - y1) / height);
    }
}

}  // namespace charts
