// Pixel checks on the chart the plotter test just drew: the colour under a
// point of the plot's data window (pane 3 as the plotter left it), and
// whether a colour is found near it.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/graphics.h"

namespace plottest {

inline platform::Rgb PixelAtData(double x, double y)
{
    const platform::PixelPoint p = platform::WindowToPixel(x, y);
    return platform::GetPixel(p.x, p.y);
}

// The colour occurs within `reach` pixels (a square) of the data point.
inline bool ColourNear(double x, double y, std::int32_t colour, int reach = 1)
{
    const platform::PixelPoint p = platform::WindowToPixel(x, y);
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (platform::GetPixel(p.x + dx, p.y + dy) == static_cast<platform::Rgb>(colour))
                return true;
    return false;
}

// How many pixels of the colour a horizontal run of `length` pixels holds,
// starting at the data point and going right.
inline int ColourCountAlongRow(double x, double y, std::int32_t colour, int length)
{
    const platform::PixelPoint p = platform::WindowToPixel(x, y);
    int count = 0;
    for (int dx = 0; dx < length; ++dx)
        if (platform::GetPixel(p.x + dx, p.y) == static_cast<platform::Rgb>(colour))
            ++count;
    return count;
}

}  // namespace plottest
