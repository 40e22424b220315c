#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/frame.h"

namespace {

using namespace platform;

constexpr Rgb Black = PackRgb(0, 0, 0);
constexpr Rgb White = PackRgb(255, 255, 255);
constexpr Rgb Red = PackRgb(255, 0, 0);
constexpr Rgb Green = PackRgb(0, 128, 0);

// A fresh 64 x 48 canvas (no frame) as the active window, black, drawing red.
class Canvas : public ::testing::Test {
protected:
    void SetUp() override
    {
        CloseFrame();
        ASSERT_TRUE(OpenChildWindow(Unit, "canvas"));
        WindowConfig config;
        config.pixelWidth = 64;
        config.pixelHeight = 48;
        ASSERT_TRUE(SetWindowConfig(Unit, config));
        SetBackgroundColour(Black);
        ClearWindow();
        SetDrawingColour(Red);
    }
    void TearDown() override { CloseFrame(); }

    static Rgb At(int x, int y) { return CanvasPixel(Unit, x, y); }

    static constexpr int Unit = 10;
};

TEST(Rgb, PacksRedInTheLowByte)
{
    EXPECT_EQ(PackRgb(1, 2, 3), 0x00030201u);
    EXPECT_EQ(RgbRed(0x00030201u), 1);
    EXPECT_EQ(RgbGreen(0x00030201u), 2);
    EXPECT_EQ(RgbBlue(0x00030201u), 3);
}

TEST_F(Canvas, FilledPolygonCoversInteriorAndBorderOnly)
{
    Polygon(true, {{10, 10}, {30, 10}, {10, 30}});
    EXPECT_EQ(At(12, 12), Red);     // inside
    EXPECT_EQ(At(20, 10), Red);     // on the top edge
    EXPECT_EQ(At(10, 30), Red);     // a corner
    EXPECT_EQ(At(20, 20), Red);     // on the slanted edge
    EXPECT_EQ(At(21, 21), Black);   // just beyond it
    EXPECT_EQ(At(9, 12), Black);
    EXPECT_EQ(At(12, 9), Black);
}

TEST_F(Canvas, OutlinedPolygonLeavesInteriorEmpty)
{
    Polygon(false, {{10, 10}, {30, 10}, {10, 30}});
    EXPECT_EQ(At(20, 10), Red);
    EXPECT_EQ(At(10, 20), Red);
    EXPECT_EQ(At(13, 13), Black);
}

TEST_F(Canvas, DashMaskAppliesPixelByPixelHighestBitFirst)
{
    SetLineStyle(0xF0F0);
    MoveTo(0, 5);
    LineTo(31, 5);
    for (int x = 0; x <= 31; ++x)
        EXPECT_EQ(At(x, 5), (x / 4) % 2 == 0 ? Red : Black) << "x = " << x;
    // The pattern carries on into the next line: pixel 32 is bit 0 again.
    SetLineStyle(0xFF00);
    MoveTo(0, 7);
    LineTo(9, 7);   // 10 pixels: 8 on, 2 off
    LineTo(20, 7);  // starts at the 11th bit (off) and ends in the next period
    for (int x = 0; x <= 7; ++x)
        EXPECT_EQ(At(x, 7), Red) << x;
    EXPECT_EQ(At(8, 7), Black);
    EXPECT_EQ(At(12, 7), Black);  // index 13 of the pattern: off
    EXPECT_EQ(At(16, 7), Red);    // index 17 = bit 1 of the second period: on
}

TEST_F(Canvas, SolidLineWithWeightIsThick)
{
    SetLineWeight(3);
    MoveTo(5, 20);
    LineTo(40, 20);
    EXPECT_EQ(At(20, 19), Red);
    EXPECT_EQ(At(20, 21), Red);
    EXPECT_EQ(At(20, 22), Black);
    EXPECT_EQ(GetCurrentPosition().x, 40);
}

TEST_F(Canvas, ViewportClipsAndMovesTheOrigin)
{
    SetViewport(20, 10, 39, 29);
    Rectangle(true, -100, -100, 100, 100);
    EXPECT_EQ(At(20, 10), Red);
    EXPECT_EQ(At(39, 29), Red);
    EXPECT_EQ(At(19, 10), Black);
    EXPECT_EQ(At(40, 29), Black);
    EXPECT_EQ(At(39, 30), Black);

    SetDrawingColour(White);
    SetPixel(0, 0);
    EXPECT_EQ(At(20, 10), White);
    EXPECT_EQ(GetPixel(0, 0), White);
    EXPECT_EQ(GetPixel(20, 0), NoPixel);  // outside the viewport

    // A line far beyond the canvas is cut, not walked or wrapped.
    MoveTo(-5000000, 5);
    LineTo(5000000, 5);
    EXPECT_EQ(At(25, 15), White);
    EXPECT_EQ(At(45, 15), Black);

    SetBackgroundColour(Green);
    ClearViewport();
    EXPECT_EQ(At(25, 15), Green);
    EXPECT_EQ(At(45, 15), Black);
}

// A filled box wholly beside the viewport draws nothing, and writes nowhere.
TEST_F(Canvas, FilledBoxBesideTheViewportDrawsNothing)
{
    SetViewport(20, 10, 39, 29);
    Rectangle(true, 30, 5, 40, 8);     // right of it: window x 50..60
    Rectangle(true, -15, 5, -10, 8);   // left of it
    Rectangle(true, 5, 25, 8, 30);     // below it
    RectangleW(true, 1000.0, 5.0, 2000.0, 8.0);
    const CanvasImage image = CopyCanvas(Unit);
    EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), Black), 64 * 48);
}

TEST_F(Canvas, WindowCoordinatesHaveYUp)
{
    SetViewport(10, 10, 30, 30);  // 21 pixels: 0..20 from the corner
    SetWindowCoordinates(0.0, 0.0, 100.0, 100.0);
    EXPECT_EQ(WindowToPixel(0.0, 0.0).x, 0);
    EXPECT_EQ(WindowToPixel(0.0, 0.0).y, 20);
    EXPECT_EQ(WindowToPixel(100.0, 100.0).y, 0);
    EXPECT_EQ(WindowToPixel(50.0, 25.0).x, 10);
    EXPECT_EQ(WindowToPixel(50.0, 25.0).y, 15);
    EXPECT_DOUBLE_EQ(PixelToWindow(10, 15).y, 25.0);

    MoveToW(0.0, 0.0);
    LineToW(100.0, 0.0);
    EXPECT_EQ(At(10, 30), Red);
    EXPECT_EQ(At(30, 30), Red);
    EXPECT_EQ(At(20, 29), Black);
    EXPECT_DOUBLE_EQ(GetCurrentPositionW().x, 100.0);

    // Equal limits are refused.
    SetWindowCoordinates(5.0, 0.0, 5.0, 1.0);
    EXPECT_EQ(WindowToPixel(100.0, 100.0).x, 20);

    // A new viewport keeps the chosen coordinates over its own box.
    SetViewport(0, 0, 40, 10);
    EXPECT_EQ(WindowToPixel(100.0, 0.0).x, 40);
    EXPECT_EQ(WindowToPixel(100.0, 0.0).y, 10);
}

TEST_F(Canvas, WindowCoordinatesFollowTheViewportUntilChosen)
{
    SetViewport(10, 10, 30, 30);
    EXPECT_EQ(WindowToPixel(7.0, 3.0).x, 7);
    EXPECT_EQ(WindowToPixel(7.0, 3.0).y, 3);
    SetViewport(0, 0, 63, 47);
    MoveToW(50.0, 40.0);
    LineToW(50.0, 40.0);
    EXPECT_EQ(At(50, 40), Red);
}

TEST_F(Canvas, EllipseFillsItsBoundingBox)
{
    Ellipse(true, 10, 10, 30, 20);
    EXPECT_EQ(At(20, 15), Red);
    EXPECT_EQ(At(10, 15), Red);   // left end
    EXPECT_EQ(At(30, 15), Red);   // right end
    EXPECT_EQ(At(20, 10), Red);   // top
    EXPECT_EQ(At(20, 20), Red);   // bottom
    EXPECT_EQ(At(9, 15), Black);
    EXPECT_EQ(At(31, 15), Black);
    EXPECT_EQ(At(20, 21), Black);
    EXPECT_EQ(At(10, 10), Black);  // corners of the box stay empty
    EXPECT_EQ(At(30, 20), Black);
}

TEST_F(Canvas, OutlinedEllipseLeavesCentreEmpty)
{
    Ellipse(false, 10, 10, 30, 20);
    EXPECT_EQ(At(10, 15), Red);
    EXPECT_EQ(At(20, 15), Black);
}

TEST_F(Canvas, UnknownWindowNumberChangesNothing)
{
    ASSERT_TRUE(OpenChildWindow(11, "other"));
    EXPECT_EQ(GetActiveWindow(), 11);
    EXPECT_TRUE(SetActiveWindow(Unit));
    EXPECT_FALSE(SetActiveWindow(42));
    EXPECT_EQ(GetActiveWindow(), Unit);
    SetDrawingColour(White);
    SetPixel(1, 1);
    EXPECT_EQ(At(1, 1), White);
    EXPECT_EQ(CanvasPixel(11, 1, 1), Black);
}

TEST_F(Canvas, FontOptionsSelectHeightAndWidth)
{
    ASSERT_TRUE(SelectFont("t'Arial CYR'h15w6b"));
    FontInfo small = GetFontInfo();
    EXPECT_EQ(small.height, 15);
    EXPECT_EQ(small.averageWidth, 6);
    EXPECT_EQ(small.face, "Liberation Sans");
    const int smallWidth = TextExtent("Working Points");

    // Blank padding as the option tables store them is ignored.
    ASSERT_TRUE(SelectFont("t'Arial CYR'h42w15b" + std::string(100, ' ')));
    const int large = GetFontInfo().height;
    EXPECT_LE(large, 42);
    EXPECT_GE(large, 36);
    EXPECT_GT(TextExtent("Working Points"), 2 * smallWidth);
    EXPECT_GT(TextExtent("Рабочие точки"), 0);
    EXPECT_EQ(TextExtent(""), 0);

    EXPECT_FALSE(SelectFont("t'Arial CYR"));   // unterminated face
    EXPECT_FALSE(SelectFont("hx"));
    EXPECT_FALSE(SelectFont(""));
    EXPECT_EQ(GetFontInfo().height, large);    // unchanged
}

// Widths are measured once per font and text: a width measured in one font
// must never be lent to another face, size or weight, and a text drawn
// turned moves the position by its own font's width along its direction.
TEST_F(Canvas, TextWidthsFollowEveryChangeOfFont)
{
    WindowConfig config;
    config.pixelWidth = 400;
    config.pixelHeight = 400;
    SetWindowConfig(Unit, config);
    const std::string text = "Working Points";
    const char* const fonts[] = {
        "t'Arial CYR'h27",           // the reference
        "t'Arial CYR'h27e",          // bold, same size: wider
        "t'Arial CYR'h42",           // larger
        "t'Courier New'h27",         // another face
        "t'Times New Roman'h27",
    };
    std::vector<int> widths;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < std::size(fonts); ++i) {
            SCOPED_TRACE(fonts[i]);
            ASSERT_TRUE(SelectFont(fonts[i]));
            const int width = TextExtent(text);
            if (pass == 0)
                widths.push_back(width);
            else
                EXPECT_EQ(width, widths[i]);
            for (const int rotation : {0, 900}) {
                SetTextRotation(rotation);
                MoveTo(100, 300);
                OutText(text);
                EXPECT_EQ(GetCurrentPosition().x, rotation == 0 ? 100 + width : 100);
                EXPECT_EQ(GetCurrentPosition().y, rotation == 0 ? 300 : 300 - width);
            }
            SetTextRotation(0);
        }
    }
    EXPECT_GT(widths[1], widths[0]);
    EXPECT_GT(widths[2], widths[0]);
    EXPECT_NE(widths[3], widths[0]);
    EXPECT_NE(widths[4], widths[0]);
    EXPECT_NE(widths[4], widths[3]);
}

// Pixels taken from the viewport go back to the same box; a viewport over
// another box of the canvas refuses them.
TEST_F(Canvas, ViewportPixelsGoBackToTheirBox)
{
    SetViewport(10, 5, 19, 14);
    SetDrawingColour(Green);
    Rectangle(true, 0, 0, 4, 9);
    // Rows that differ from the box's top-left colour from the middle on,
    // from a column within, and at the box's last column alone.
    SetDrawingColour(White);
    SetPixel(9, 3);
    SetPixel(4, 6);
    const CanvasImage before = CopyCanvas(Unit);
    const ViewportPixels saved = GetViewportPixels();
    EXPECT_EQ(saved.box.left, 10);
    EXPECT_EQ(saved.box.bottom, 14);
    SetBackgroundColour(White);
    ClearViewport();
    ASSERT_TRUE(PutViewportPixels(saved));
    EXPECT_EQ(CopyCanvas(Unit).pixels, before.pixels);
    EXPECT_EQ(At(10, 5), Green);
    EXPECT_EQ(At(19, 8), White);
    SetViewport(11, 5, 20, 14);
    EXPECT_FALSE(PutViewportPixels(saved));
    EXPECT_EQ(At(20, 14), Black);   // outside the saved box: untouched
    // Cut by the canvas's edge: only the part inside is taken.
    SetViewport(60, 40, 70, 50);
    const ViewportPixels corner = GetViewportPixels();
    EXPECT_EQ(corner.box.right, 63);
    EXPECT_EQ(corner.box.bottom, 47);
    SetViewport(70, 50, 80, 60);
    EXPECT_FALSE(PutViewportPixels(GetViewportPixels()));
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};
// The box of the pixels that differ from the background: glyphs with their
// smoothed edges.
Box Ink(int unit, Rgb background)
{
    Box box;
    const CanvasImage image = CopyCanvas(unit);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y) != background) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                ++box.count;
            }
    return box;
}

TEST_F(Canvas, TextHangsBelowAndRightOfItsAnchor)
{
    WindowConfig config;
    config.pixelWidth = 200;
    config.pixelHeight = 200;
    SetWindowConfig(Unit, config);
    ASSERT_TRUE(SelectFont("t'Arial CYR'h27w10b"));
    const int extent = TextExtent("ЖЖЖ");
    MoveTo(100, 100);
    OutText("ЖЖЖ");
    const Box box = Ink(Unit, Black);
    ASSERT_GT(box.count, 30);
    EXPECT_GE(box.left, 100);
    EXPECT_LE(box.left, 102);
    EXPECT_GE(box.top, 100);
    EXPECT_LE(box.bottom, 100 + GetFontInfo().height - 1);
    EXPECT_LE(box.right, 100 + extent);
    EXPECT_EQ(GetCurrentPosition().x, 100 + extent);
    EXPECT_EQ(GetCurrentPosition().y, 100);
}

TEST_F(Canvas, RotatedTextTurnsAboutItsAnchor)
{
    WindowConfig config;
    config.pixelWidth = 200;
    config.pixelHeight = 200;
    SetWindowConfig(Unit, config);
    ASSERT_TRUE(SelectFont("t'Arial CYR'h27w10b"));
    const int extent = TextExtent("ЖЖЖ");
    MoveTo(100, 100);
    OutText("ЖЖЖ");
    const Box flat = Ink(Unit, Black);
    ClearWindow();

    SetTextRotation(900);  // reads upward; the tops of the letters face left
    MoveTo(100, 100);
    OutText("ЖЖЖ");
    const Box turned = Ink(Unit, Black);
    ASSERT_GT(turned.count, 30);
    // A quarter turn about (100, 100): x' = 100 + (y - 100), y' = 100 - (x - 100).
    EXPECT_NEAR(turned.left, 100 + (flat.top - 100), 2);
    EXPECT_NEAR(turned.right, 100 + (flat.bottom - 100), 2);
    EXPECT_NEAR(turned.top, 100 - (flat.right - 100), 2);
    EXPECT_NEAR(turned.bottom, 100 - (flat.left - 100), 2);
    EXPECT_NEAR(turned.count, flat.count, flat.count / 10);
    EXPECT_EQ(GetCurrentPosition().x, 100);
    EXPECT_EQ(GetCurrentPosition().y, 100 - extent);
}

TEST_F(Canvas, TextIsClippedToTheViewport)
{
    ASSERT_TRUE(SelectFont("t'Arial'h27w10b"));
    SetViewport(0, 0, 9, 47);
    MoveTo(2, 2);
    OutText("WWWW");
    EXPECT_LE(Ink(Unit, Black).right, 9);
}

// Height and width of an option string are upper bounds: the face keeps its
// proportions and shrinks as a whole until both fit, and the sizes reported
// are those of the glyphs drawn.
TEST_F(Canvas, ReportedCellAndWidthAreThoseOfTheDrawnFont)
{
    WindowConfig config;
    config.pixelWidth = 1000;
    config.pixelHeight = 80;
    SetWindowConfig(Unit, config);
    // Running text: about as many average widths as it has characters.
    const std::string text = "the quick brown fox jumps over the lazy dog";
    int previousHeight = 0;
    for (int k = 1; k <= 10; ++k) {
        const int height = 12 + 3 * k;
        const int width = 5 + k;
        SCOPED_TRACE(k);
        ASSERT_TRUE(SelectFont("t'Arial CYR'h" + std::to_string(height) + "w" + std::to_string(width) + "b"));
        const FontInfo info = GetFontInfo();
        EXPECT_LE(info.height, height);
        EXPECT_LE(info.averageWidth, width);
        EXPECT_GE(info.averageWidth, width - 1);
        EXPECT_GT(info.height, previousHeight);
        previousHeight = info.height;
        const double perCharacter = static_cast<double>(TextExtent(text)) / static_cast<double>(text.size());
        EXPECT_NEAR(perCharacter, info.averageWidth, 0.12 * info.averageWidth);
        // Not squeezed: running text keeps the face's own proportion of about
        // 0.4 cell heights a character (a face squeezed to the requested
        // width runs at 0.33 to 0.35).
        EXPECT_GE(perCharacter / info.height, 0.37);

        // Accents above and descenders below fill the reported cell, and
        // nothing is drawn outside it but a smoothed fringe of one pixel.
        ClearWindow();
        MoveTo(10, 20);
        OutText("Égjy|Йр");
        const Box drawn = Ink(Unit, Black);
        EXPECT_GE(drawn.top, 20 - 1);
        EXPECT_LE(drawn.bottom, 20 + info.height - 1 + 1);
        EXPECT_GE(drawn.bottom - drawn.top + 1, (4 * info.height) / 5);
    }
}

TEST_F(Canvas, TextIsDrawnSmoothed)
{
    WindowConfig config;
    config.pixelWidth = 200;
    config.pixelHeight = 60;
    SetWindowConfig(Unit, config);
    SetDrawingColour(White);
    ASSERT_TRUE(SelectFont("t'Arial CYR'h27w10b"));
    MoveTo(5, 5);
    OutText("Осталось времени");
    // Edges of the round letters blend white into black: grey levels appear.
    int grey = 0;
    const CanvasImage image = CopyCanvas(Unit);
    for (const Rgb pixel : image.pixels)
        grey += pixel != Black && pixel != White;
    EXPECT_GT(grey, 20);
}

// Reads a little-endian integer from a byte buffer.
std::uint32_t Le(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

TEST_F(Canvas, SavedBitmapHas24BitPixelsOfTheBox)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("graphics_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "picture.bmp").string();

    SetViewport(1, 1, 63, 47);  // positions count from (1, 1)
    SetDrawingColour(PackRgb(10, 20, 30));
    SetPixel(0, 0);             // window (1, 1)
    SetDrawingColour(PackRgb(200, 100, 50));
    SetPixel(4, 2);             // window (5, 3)
    ASSERT_TRUE(SaveImage(path, 0, 0, 4, 2));  // window (1, 1) .. (5, 3): 5 x 3

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(Le(bytes, 18, 4), 5u);   // width
    EXPECT_EQ(Le(bytes, 22, 4), 3u);   // height (bottom-up)
    EXPECT_EQ(Le(bytes, 28, 2), 24u);  // bits per pixel
    const std::uint32_t offset = Le(bytes, 10, 4);
    const std::size_t stride = 16;     // 5 * 3 bytes padded to 4
    auto pixel = [&](int x, int y) {   // y from the top
        const std::size_t at = offset + static_cast<std::size_t>(2 - y) * stride + static_cast<std::size_t>(x) * 3;
        return PackRgb(static_cast<unsigned char>(bytes[at + 2]), static_cast<unsigned char>(bytes[at + 1]),
                       static_cast<unsigned char>(bytes[at]));
    };
    ASSERT_GE(bytes.size(), offset + 3 * stride);
    EXPECT_EQ(pixel(0, 0), PackRgb(10, 20, 30));
    EXPECT_EQ(pixel(4, 2), PackRgb(200, 100, 50));
    EXPECT_EQ(pixel(2, 1), Black);

    // No window: nothing written.
    CloseFrame();
    EXPECT_FALSE(SaveImage((folder / "none.bmp").string(), 0, 0, 4, 4));
    EXPECT_FALSE(std::filesystem::exists(folder / "none.bmp"));
    std::filesystem::remove_all(folder);
}

// A PNG of the whole canvas: the signature, then the header chunk with the
// canvas's size, 8 bits a sample, true colour (type 2).
TEST_F(Canvas, SavedPngHoldsTheWholeCanvas)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("graphics_png_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "picture.png").string();
    ASSERT_TRUE(SaveCanvasPng(Unit, path));

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    auto be32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    EXPECT_EQ(be32(16), 64u);
    EXPECT_EQ(be32(20), 48u);
    EXPECT_EQ(static_cast<int>(bytes[24]), 8);
    EXPECT_EQ(static_cast<int>(bytes[25]), 2);

    // No window, or a folder that is not there: nothing written.
    EXPECT_FALSE(SaveCanvasPng(Unit, (folder / "no folder" / "x.png").string()));
    CloseFrame();
    EXPECT_FALSE(SaveCanvasPng(Unit, (folder / "none.png").string()));
    EXPECT_FALSE(std::filesystem::exists(folder / "none.png"));
    std::filesystem::remove_all(folder);
}

TEST_F(Canvas, DrawingWithoutAnyWindowDoesNothing)
{
    CloseFrame();
    EXPECT_EQ(GetActiveWindow(), -1);
    MoveTo(1, 1);
    LineTo(5, 5);
    OutText("x");
    EXPECT_EQ(GetPixel(1, 1), NoPixel);
    EXPECT_EQ(CopyCanvas(Unit).width, 0);
}

TEST_F(Canvas, WorkerThreadsDrawIntoTheirWindows)
{
    ASSERT_TRUE(OpenChildWindow(11, "second"));
    SetActiveWindow(Unit);
    // Both threads draw into the active window; each drawing is whole.
    auto draw = [](Rgb colour, int row) {
        for (int i = 0; i < 200; ++i) {
            SetDrawingColour(colour);
            Rectangle(true, 0, row, 63, row + 3);
        }
    };
    std::thread a(draw, Red, 0);
    std::thread b(draw, White, 10);
    a.join();
    b.join();
    const CanvasImage image = CopyCanvas(Unit);
    for (int x = 0; x < 64; ++x) {
        EXPECT_NE(image.At(x, 1), Black);
        EXPECT_NE(image.At(x, 11), Black);
    }
}

}  // namespace
