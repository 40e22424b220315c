// Pictures for the help viewer's tests: PNG files of one colour, made by the
// canvas's own writer, and the pixels of that colour in the newest help
// window as drawn.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/help_viewer.h"

namespace helpfile {

inline constexpr platform::Rgb Red = platform::PackRgb(255, 0, 0);

// A red PNG of width x height pixels (written in `scratch` and read back).
inline std::string RedPng(int width, int height, const std::filesystem::path& scratch)
{
    constexpr int Unit = 17;
    EXPECT_TRUE(platform::OpenChildWindow(Unit, "picture"));
    platform::WindowConfig config;
    config.pixelWidth = width;
    config.pixelHeight = height;
    EXPECT_TRUE(platform::SetWindowConfig(Unit, config));
    platform::SetActiveWindow(Unit);
    platform::SetBackgroundColour(Red);
    platform::ClearWindow();
    const std::string png = (scratch / "red.png").string();
    EXPECT_TRUE(platform::SaveCanvasPng(Unit, png));
    platform::CloseChildWindow(Unit);
    std::ifstream in(png, std::ios::binary);
    const std::string picture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(png);
    return picture;
}

// The red pixels of the newest help window's page as drawn.
inline int RedPixelsShown()
{
    int red = 0;
    for (const platform::Rgb pixel : platform::GrabLastHelpWindow().pixels)
        red += pixel == Red;
    return red;
}

}  // namespace helpfile
