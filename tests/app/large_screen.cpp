// The app tests run on a 1400 x 1000 offscreen screen, the display the
// frame's layout is checked on (the offscreen platform's own screen is
// 800 x 800, smaller than the frame's first size).  The platform reads its
// screens when the application object is made, in main, so the setting is
// made before main runs.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class LargeOffscreenScreen {
public:
    LargeOffscreenScreen()
    {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (platform == nullptr || std::string(platform) != "offscreen")
            return;
        path_ = std::filesystem::temp_directory_path() / ("boat_screen_" + std::to_string(::getpid()) + ".json");
        std::ofstream(path_) << R"({"screens": [{"name": "Display", "x": 0, "y": 0, "width": 1400, "height": 1000,)"
                                R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path_.string()).c_str(), 1);
    }
    ~LargeOffscreenScreen()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove(path_, ignored);
    }

private:
    std::filesystem::path path_;
};

const LargeOffscreenScreen screen;

}  // namespace
