// Pixel checks on the chart the plotter test just drew: the colour under a
// point of the plot's data window (pane 3 as the plotter left it), and
// whether a colour is found near it; and the pixels of a saved picture.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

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

// How many pixels of the colour a canvas holds.
inline int ColourCount(const platform::CanvasImage& image, std::int32_t colour)
{
    int count = 0;
    for (platform::Rgb pixel : image.pixels)
        if (pixel == static_cast<platform::Rgb>(colour))
            ++count;
    return count;
}

// The pixels of a 24- or 32-bit .bmp file, top row first; empty when the
// file is not one.
inline platform::CanvasImage ReadBitmap(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::CanvasImage image;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return image;
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
               (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
    };
    const std::uint32_t offset = u32(10);
    const auto width = static_cast<std::int32_t>(u32(18));
    const auto height = static_cast<std::int32_t>(u32(22));
    const int bits = b[28] | (b[29] << 8);
    if ((bits != 24 && bits != 32) || width <= 0 || height == 0)
        return image;
    const int rows = height < 0 ? -height : height;
    const std::size_t bytes = static_cast<std::size_t>(bits / 8);
    const std::size_t stride = (static_cast<std::size_t>(width) * bytes + 3) / 4 * 4;
    if (b.size() < offset + stride * static_cast<std::size_t>(rows))
        return image;
    image.width = width;
    image.height = rows;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
    for (int y = 0; y < rows; ++y) {
        const int fileRow = height < 0 ? y : rows - 1 - y;
        const std::size_t start = offset + stride * static_cast<std::size_t>(fileRow);
        for (int x = 0; x < width; ++x) {
            const std::size_t p = start + static_cast<std::size_t>(x) * bytes;
            image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                platform::PackRgb(b[p + 2], b[p + 1], b[p]);
        }
    }
    return image;
}

}  // namespace plottest
