// Curve primitives of the charts: thick lines, round point markers, curve
// tags, the five-point smoothing, and two helpers for picking and contrast.
// Window coordinates and PaneUnitScale as for the axes (charts/axes.h).
#pragma once

#include <cstdint>
#include <vector>

namespace charts {

// One segment `width` pixels wide in the colour (packed RGB), square ends.
// Below half a pixel it is a plain line in the current line style; a segment
// whose ends coincide draws nothing.
void DrawThickLine(std::int32_t colour, float width, double x1, double y1, double x2, double y2);

// A curve through the points in the colour, as thick as LineWeight.  A point
// with a coordinate that is not finite is a gap: the line stops before it and
// goes on after it.
void DrawCurve(std::int32_t colour, const std::vector<double>& x, const std::vector<double>& y);

// The radius in pixels of a point marker of a chart whose marker factor is k
// (3 or 2): k, or k x LineWeight when that is larger.
double MarkerRadius(double k);
// A round marker of radius r pixels at (x, y): filled in one colour, then
// outlined in the other.
void DrawPointMarker(double x, double y, double radius, std::int32_t fillColour, std::int32_t outlineColour);

// Curve tag 1 or 2 (ChartDescriptor.CurveTags) under y, placed across the x
// range by TagAlignment, in the text-output font step 7.
void DrawCurveTag(std::int8_t tag, float xmin, float xmax, float y, std::int32_t colour, float yUnitsPerPixel);

// Five-point smoothing of values[0..n-1] in place, forward and backward
// averaged; a straight line stays as it is.  Fewer than five values, or n
// beyond the vector, are left unsmoothed.
void SmoothCurve(int n, std::vector<float>& values);

// Sets the drawing colour to the colour, or to its complement when the pixel
// at (x, y) is light (luminance above 128).  A point outside the viewport
// keeps the colour.
void ContrastColour(double x, double y, std::int32_t colour);

// Distance of (px, py) from the straight line through (x1, y1) and (x2, y2);
// from the point (x1, y1) when the two coincide.
float PointLineDistance(float px, float py, float x1, float y1, float x2, float y2);

}  // namespace charts
