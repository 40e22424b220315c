// Help files compiled at test time by chmcmd, exactly as the help build
// compiles ours, whose content packs far tighter than HTML: screenshots and
// solid pictures.  Each must open and give every page whole.
#include "platform/help_viewer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace platform;

void PutLe(std::string& out, std::uint32_t value, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

// A 24-bit Windows bitmap of width x height; `pixel(x, y)` gives its blue,
// green and red bytes.
template <typename Pixel>
std::string Bitmap(int width, int height, Pixel pixel)
{
    const int rowBytes = (width * 3 + 3) & ~3;
    std::string bmp = "BM";
    PutLe(bmp, static_cast<std::uint32_t>(54 + rowBytes * height), 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, 54, 4);
    PutLe(bmp, 40, 4);
    PutLe(bmp, static_cast<std::uint32_t>(width), 4);
    PutLe(bmp, static_cast<std::uint32_t>(height), 4);
    PutLe(bmp, 1, 2);
    PutLe(bmp, 24, 2);
    PutLe(bmp, 0, 4);
    PutLe(bmp, static_cast<std::uint32_t>(rowBytes * height), 4);
    PutLe(bmp, 2835, 4);
    PutLe(bmp, 2835, 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, 0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t bgr = pixel(x, y);
            PutLe(bmp, bgr, 3);
        }
        bmp.append(static_cast<std::size_t>(rowBytes - width * 3), '\0');
    }
    return bmp;
}

struct CompiledFile {
    std::filesystem::path chm;
    std::vector<std::pair<std::string, std::string>> objects;  // path inside, bytes
};

// Writes the objects and a project naming them, and compiles it as the help
// build does.  The compiler's output goes to a log beside it.
std::string Compile(const std::filesystem::path& folder, const std::vector<std::pair<std::string, std::string>>& objects)
{
    std::filesystem::create_directories(folder);
    std::string project = "[OPTIONS]\nCompiled file=t.chm\nDefault topic=" + objects.front().first.substr(1) +
                          "\nTitle=T\nLanguage=0x409\n\n[FILES]\n";
    for (const auto& [name, bytes] : objects) {
        std::ofstream(folder / name.substr(1), std::ios::binary) << bytes;
        project += name.substr(1) + "\n";
    }
    std::ofstream(folder / "t.hhp") << project;
    const std::string command = "cd '" + folder.string() + "' && chmcmd --no-html-scan --verbosity 0 t.hhp > chmcmd.log 2>&1";
    return std::system(command.c_str()) == 0 ? std::string() : "chmcmd failed in " + folder.string();
}

class CompiledHelpFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Made afresh for every run of the suite (--gtest_repeat).
        folder_.clear();
        compileError_.clear();
        screenshots_ = CompiledFile{};
        blanks_ = CompiledFile{};
        if (!HasChmcmd())
            return;
        folder_ = std::filesystem::temp_directory_path() / ("help_compiled_test_" + std::to_string(::getpid()));

        // Six 800 x 600 screenshots on one page: about 8.6 MB of content
        // that packs into a few tens of kilobytes.
        screenshots_.chm = folder_ / "screenshots" / "t.chm";
        std::string page = "<html><body><p>Screens</p>";
        screenshots_.objects.emplace_back("/page.htm", std::string());
        for (int shot = 0; shot < 6; ++shot) {
            const std::string name = "/shot" + std::to_string(shot) + ".bmp";
            page += "<img src=\"" + name.substr(1) + "\">";
            screenshots_.objects.emplace_back(name, Bitmap(800, 600, [shot](int x, int y) {
                                                   const std::uint32_t c = ((x / 40 + y / 30 + shot) % 5) * 50;
                                                   return c | ((255 - c) << 8) | (((c * 3) & 0xFF) << 16);
                                               }));
        }
        screenshots_.objects.front().second = page + "</body></html>";

        // A 2 MB page of blanks and a 3 MB picture of one colour.
        blanks_.chm = folder_ / "blanks" / "t.chm";
        blanks_.objects.emplace_back("/page.htm",
                                     "<html><body>" + std::string(2 * 1024 * 1024, ' ') + "<img src=\"solid.bmp\"></body></html>");
        blanks_.objects.emplace_back("/solid.bmp", Bitmap(1024, 1024, [](int, int) { return 0x3264C8u; }));

        // The compiler takes seconds a file: both at once.
        std::string screenshotsError, blanksError;
        std::thread other([&] { screenshotsError = Compile(screenshots_.chm.parent_path(), screenshots_.objects); });
        blanksError = Compile(blanks_.chm.parent_path(), blanks_.objects);
        other.join();
        compileError_ = screenshotsError + blanksError;
    }
    static void TearDownTestSuite()
    {
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    static bool HasChmcmd() { return std::system("command -v chmcmd > /dev/null 2>&1") == 0; }

    void SetUp() override
    {
        if (folder_.empty())
            GTEST_SKIP() << "chmcmd (fp-utils) is not installed";
        ASSERT_TRUE(compileError_.empty()) << compileError_;
    }

    // Every object read whole by its path, and the start page found.
    static void ExpectEveryObjectReadsWhole(const CompiledFile& compiled)
    {
        const std::string file = compiled.chm.string();
        std::uint64_t contentBytes = 0;
        for (const auto& [name, bytes] : compiled.objects) {
            SCOPED_TRACE(name);
            std::string content, shown, error;
            ASSERT_TRUE(ReadHelpPage(file, name, content, shown, error)) << error;
            EXPECT_EQ(shown, name);
            EXPECT_TRUE(content == bytes) << content.size() << " bytes read of " << bytes.size();
            contentBytes += bytes.size();
        }
        // The content packs more than 200 times: the kind of file a rule on
        // the packing ratio refused.
        EXPECT_GT(contentBytes, 200 * std::filesystem::file_size(compiled.chm));
        std::string content, shown, error;
        ASSERT_TRUE(ReadHelpPage(file, "", content, shown, error)) << error;
        EXPECT_EQ(shown, "/page.htm");
    }

    static inline std::filesystem::path folder_;
    static inline std::string compileError_;
    static inline CompiledFile screenshots_;
    static inline CompiledFile blanks_;
};

TEST_F(CompiledHelpFiles, ScreenshotsOpenAndEveryPageReadsWhole)
{
    ExpectEveryObjectReadsWhole(screenshots_);
}

TEST_F(CompiledHelpFiles, BlanksAndASolidPictureOpenAndEveryPageReadsWhole)
{
    ExpectEveryObjectReadsWhole(blanks_);
}

}  // namespace
