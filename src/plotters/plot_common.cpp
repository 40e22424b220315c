/*
 * Gives the chart plotters bounded access to curve arrays, value ranges, spline resampling, rpm
 * bound lines, UTF-8 cutting and window selection. The functions keep no state of their own, but
 * the line and window helpers change the graphics state of the platform layer. Both bound-line
 * functions therefore set the solid line style again before they return, while the drawing colour
 * stays at the last one used.
 */
#include "plotters/plot_common.h"

#include <algorithm>
#include <cmath>

#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/numerics.h"

namespace plotters {

float ArrayValue(const charts::RealArray& array, int i, int j, int k)
{
    return array.Contains(i, j, k) ? array(i, j, k) : kMissing;
}

int CappedCount(int count, const charts::RealArray& array, int dim)
{
    if (!array.Allocated())
        return 0;
    return std::max(0, std::min(count, array.Extent(dim)));
}

void ValueRange::Take(float value)
{
    // A NaN or an infinity would spoil the axis range. kMissing is finite and passes, so callers
    // have to filter it out first.
    if (!std::isfinite(value))
        return;
    min = std::min(min, value);
    max = std::max(max, value);
}

bool SplineResample(const std::vector<double>& x, const std::vector<double>& y, int count,
                    std::vector<double>& xs, std::vector<double>& ys)
{
    xs.clear();
    ys.clear();
    // A count below 2 would make the step below divide by zero or run backwards.
    if (count < 2 || x.size() < 2 || x.size() != y.size())
        return false;
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    const double a = *lo;
    const double b = *hi;
    std::vector<double> at(static_cast<std::size_t>(count));
    // From 1000 to 6000 with 101 points the step is 50.
    const double step = (b - a) / (count - 1);
    for (int k = 0; k < count; ++k)
        at[static_cast<std::size_t>(k)] = a + k * step;
    // Rounding in a + k * step could put the last abscissa slightly past b, outside the data, so
    // it is set exactly.
    at.back() = b;
    std::vector<double> values;
    // The results stay in local vectors until the spline has succeeded, so a failure leaves both
    // outputs empty.
    if (!platform::SplineInterpolateAt(x, y, at, values) || values.size() != at.size())
        return false;
    xs = std::move(at);
    ys = std::move(values);
    return true;
}

namespace {

void VerticalLine(double x, float ymin, float ymax)
{
    platform::MoveToW(x, ymin);
    platform::LineToW(x, ymax);
}

void HorizontalLine(double y, float xmin, float xmax)
{
    platform::MoveToW(xmin, y);
    platform::LineToW(xmax, y);
}

}  // namespace

void DrawVerticalRpmBounds(std::int32_t lowerColour, std::int32_t upperColour, float lowerRpm, float upperRpm,
                           double halfGap, float xmin, float xmax, float ymin, float ymax, bool eachLine)
{
    platform::SetLineStyle(0xEEEE);
    const float ends[2] = {lowerRpm, upperRpm};
    const std::int32_t colours[2] = {lowerColour, upperColour};
    for (int e = 0; e < 2; ++e) {
        platform::SetDrawingColour(static_cast<platform::Rgb>(colours[e]));
        const double rpm = ends[e];
        if (eachLine) {
            // With an end at 5000, halfGap 10 and xmax 5005, the line at 4990 is drawn and the one
            // at 5010 is not; the other branch would draw both.
            for (double x : {rpm - halfGap, rpm + halfGap})
                if (x >= xmin && x <= xmax)
                    VerticalLine(x, ymin, ymax);
        } else if (rpm >= xmin && rpm <= xmax) {
            VerticalLine(rpm - halfGap, ymin, ymax);
            VerticalLine(rpm + halfGap, ymin, ymax);
        }
    }
    platform::SetLineStyle(0xFFFF);
}

void DrawHorizontalRpmBounds(std::int32_t lowerColour, std::int32_t upperColour, float lowerRpm, float upperRpm,
                             double halfGap, float xmin, float xmax, float ymin)
{
    platform::SetLineStyle(0xEEEE);
    const float ends[2] = {lowerRpm, upperRpm};
    const std::int32_t colours[2] = {lowerColour, upperColour};
    for (int e = 0; e < 2; ++e) {
        // Written as a negation so that a NaN end is skipped too. The top of the axis is not
        // tested, as it is not passed in.
        if (!(ends[e] >= ymin))
            continue;
        platform::SetDrawingColour(static_cast<platform::Rgb>(colours[e]));
        HorizontalLine(ends[e] - halfGap, xmin, xmax);
        HorizontalLine(ends[e] + halfGap, xmin, xmax);
    }
    platform::SetLineStyle(0xFFFF);
}

const char* ModifiedMark(bool edited)
{
    return edited ? "*" : " ";
}

bool ActivatePlotWindow(int unit)
{
    // Nothing is switched here; the call only reports whether some window is active.
    if (unit < 0)
        return platform::GetActiveWindow() >= 0;
    return platform::SetActiveWindow(unit);
}

std::string CutCharacters(const std::string& text, std::size_t count)
{
    std::size_t characters = 0;
    // The count advances only at bytes that start a character. For "Aб2" and a count of 2 the cut
    // falls before the "2", at byte 3.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == count)
            return text.substr(0, i);
    return text;
}

}  // namespace plotters
