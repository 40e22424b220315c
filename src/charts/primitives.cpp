/*
 * Draws lines, curves, markers and tags, and computes smoothing and distances for the charts.
 * DrawCurve breaks a point list into segments and hands them to DrawThickLine, which sets the
 * colour itself. The drawing routines use the window coordinates in force and take PaneUnitScale,
 * LineWeight and ChartDescriptor from shared state, so the pane and its scale have to be set up
 * first. SmoothCurve and PointLineDistance touch no shared state.
 */
#include "charts/primitives.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "charts/colors.h"
#include "charts/panes.h"
#include "charts/state.h"
#include "core/state.h"
#include "platform/graphics.h"
#include "platform/text.h"

namespace charts {

void DrawThickLine(std::int32_t colour, float width, double x1, double y1, double x2, double y2)
{
    // Set ahead of the tests, so the drawing colour changes even when nothing is drawn.
    platform::SetDrawingColour(static_cast<platform::Rgb>(colour));
    if (x1 == x2 && y1 == y2)
        return;
    // Written as a negation so that a width that is not a number also takes the plain line.
    if (!(width >= 0.5f)) {
        platform::MoveToW(x1, y1);
        platform::LineToW(x2, y2);
        return;
    }
    // The band is laid out in the viewport's own pixels, so that a line n
    // pixels wide covers exactly n pixel rows across: the platform fills a
    // polygon together with its border pixels, and window units per pixel
    // (PaneUnitScale, from the unrounded pane size) differ from the rounded
    // viewport by a fraction of a pixel, enough to add a row at a half-pixel
    // edge.  Square ends at the end points.
    const platform::PixelPoint a = platform::WindowToPixel(x1, y1);
    const platform::PixelPoint b = platform::WindowToPixel(x2, y2);
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Ends that differ in window units may still round to one pixel, which gives no direction for
    // the normal.
    if (!(length > 0.0))
        return;
    // Unit normal; the band runs from `low` to `high` pixels along it (0.5 to
    // 1 pixel: one row).
    const double nx = -dy / length;
    const double ny = dx / length;
    const double rows = std::max(static_cast<double>(width), 1.0);
    // Width 3 gives -1 to 1 and width 4 gives -1 to 2: an even width puts its extra row on the
    // side the normal points to.
    const double low = -std::floor((rows - 1.0) / 2.0);
    const double high = low + (rows - 1.0);
    const auto corner = [&](const platform::PixelPoint& p, double across) {
        return platform::PixelPoint{static_cast<int>(std::lround(p.x + across * nx)),
                                    static_cast<int>(std::lround(p.y + across * ny))};
    };
    platform::Polygon(true, {corner(a, low), corner(a, high), corner(b, high), corner(b, low)});
}

void DrawCurve(std::int32_t colour, const std::vector<double>& x, const std::vector<double>& y)
{
    const float width = core::LineWeight;
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 1; i < n; ++i) {
        // A finite point between two gaps belongs to no segment and leaves no mark.
        if (!std::isfinite(x[i - 1]) || !std::isfinite(y[i - 1]) || !std::isfinite(x[i]) || !std::isfinite(y[i]))
            continue;
        DrawThickLine(colour, width, x[i - 1], y[i - 1], x[i], y[i]);
    }
}

double MarkerRadius(double k)
{
    // With k = 3, weight 2 gives 6 and weight 0.5 still gives 3.
    return std::max(k, k * static_cast<double>(core::LineWeight.load()));
}

void DrawPointMarker(double x, double y, double radius, std::int32_t fillColour, std::int32_t outlineColour)
{
    // Separate scales keep the marker round: a 400 by 200 pixel pane of 100 by 100 units turns
    // radius 4 into 1 across and 2 up.
    const double rx = radius * PaneUnitScale.x;
    const double ry = radius * PaneUnitScale.y;
    platform::SetDrawingColour(static_cast<platform::Rgb>(fillColour));
    platform::EllipseW(true, x - rx, y + ry, x + rx, y - ry);
    platform::SetDrawingColour(static_cast<platform::Rgb>(outlineColour));
    platform::EllipseW(false, x - rx, y + ry, x + rx, y - ry);
}

void DrawCurveTag(std::int8_t tag, float xmin, float xmax, float y, std::int32_t colour, float yUnitsPerPixel)
{
    if (tag < 1 || tag > 2)
        return;
    platform::SetDrawingColour(static_cast<platform::Rgb>(colour));
    std::int16_t h = 0, w = 0;
    SetTextOutputFont(7, h, w);
    const std::string text = platform::TrimRight(ChartDescriptor.CurveTags[static_cast<std::size_t>(tag)]);
    const double width = platform::TextExtent(text) * static_cast<double>(PaneUnitScale.x) * 1.02;
    double x = 0.0;
    // For a range of 0 to 100 and a width of 10, right alignment starts the text at 89.9, left at
    // 0 and centring at 45.
    switch (ChartDescriptor.TagAlignment) {
    case 1:
        x = 0.999 * xmax - width;
        break;
    case -1:
        x = 1.001 * xmin;
        break;
    default:
        x = 0.5 * (static_cast<double>(xmin) + xmax - width);
        break;
    }
    platform::MoveToW(x, y - 1.2 * h * static_cast<double>(yUnitsPerPixel));
    platform::OutText(text);
}

void SmoothCurve(int n, std::vector<float>& values)
{
    // The end formulas reach up to five points in from either end, so shorter data would be read
    // out of range.
    if (n < 5 || static_cast<std::size_t>(n) > values.size())
        return;
    // The factors are the single-precision 0.2 and 0.1 of the rule.
    const double fifth = 0.2f;
    const double tenth = 0.1f;
    // r(j) of one pass over w(1..n); the end formulas are the least-squares
    // line through the five end points.
    const auto pass = [&](const std::vector<double>& w) {
        // Results go to a new vector because later points still need unsmoothed neighbours. The
        // weights sum to 1 in each case; 0, 0, 5, 0, 0 becomes 1 throughout.
        std::vector<double> r(static_cast<std::size_t>(n) + 1);
        const auto W = [&](int j) { return w[static_cast<std::size_t>(j)]; };
        for (int j = 1; j <= n; ++j) {
            double v;
            if (j == 1)
                v = (3 * W(1) + 2 * W(2) + W(3) - W(5)) * fifth;
            else if (j == 2)
                v = (4 * W(1) + 3 * W(2) + 2 * W(3) + W(4)) * tenth;
            else if (j == n - 1)
                v = (W(n - 3) + 2 * W(n - 2) + 3 * W(n - 1) + 4 * W(n)) * tenth;
            else if (j == n)
                v = (3 * W(n) + 2 * W(n - 1) + W(n - 2) - W(n - 4)) * fifth;
            else
                v = (W(j - 2) + W(j - 1) + W(j) + W(j + 1) + W(j + 2)) * fifth;
            r[static_cast<std::size_t>(j)] = v;
        }
        return r;
    };
    std::vector<double> forward(static_cast<std::size_t>(n) + 1), backward(static_cast<std::size_t>(n) + 1);
    for (int j = 1; j <= n; ++j) {
        forward[static_cast<std::size_t>(j)] = values[static_cast<std::size_t>(j - 1)];
        backward[static_cast<std::size_t>(j)] = values[static_cast<std::size_t>(n - j)];
    }
    const std::vector<double> r1 = pass(forward);
    const std::vector<double> r2 = pass(backward);
    // Point i sits at n + 1 - i in the backward pass. Averaging the two passes makes the result
    // independent of the direction in which the curve is stored.
    for (int i = 1; i <= n; ++i)
        values[static_cast<std::size_t>(i - 1)] =
            static_cast<float>((r1[static_cast<std::size_t>(i)] + r2[static_cast<std::size_t>(n + 1 - i)]) / 2.0);
}

void ContrastColour(double x, double y, std::int32_t colour)
{
    // Looks at what is already on the page, so call it after the background is drawn and just
    // before the text or mark.
    const platform::PixelPoint p = platform::WindowToPixel(x, y);
    const platform::Rgb under = platform::GetPixel(p.x, p.y);
    if (under != platform::NoPixel &&
        Luminance(platform::RgbRed(under), platform::RgbGreen(under), platform::RgbBlue(under)) > 128) {
        int r, g, b;
        UnpackRgb(colour, r, g, b);
        colour = PackRgb(255 - r, 255 - g, 255 - b);
    }
    platform::SetDrawingColour(static_cast<platform::Rgb>(colour));
}

float PointLineDistance(float px, float py, float x1, float y1, float x2, float y2)
{
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0)
        return static_cast<float>(std::hypot(static_cast<double>(px) - x1, static_cast<double>(py) - y1));
    // Twice the area of the triangle over its base length. The line has no ends: for (0,0) to
    // (10,0) the point (20,3) is at distance 3.
    return static_cast<float>(std::fabs(dy * px - dx * py + static_cast<double>(x2) * y1 - static_cast<double>(y2) * x1) /
                              length);
}

}  // namespace charts
