#include "app/window_commands.h"

#include <cerrno>
#include <cstdint>

#include <sys/stat.h>
#include <unistd.h>

#include "app_fixture.h"
#include "platform/files.h"
#include "platform/graphics.h"

namespace {

// The pixels of a 24-bit .bmp file (rows stored bottom up, each padded to
// four bytes, blue-green-red); an empty image when it is not one.
platform::CanvasImage ReadBmp(const std::string& bytes)
{
    platform::CanvasImage image;
    const auto u16 = [&](std::size_t at) {
        return static_cast<int>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    const auto i32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16);
    };
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0 || u16(28) != 24)
        return image;
    const int width = i32(18);
    const int height = i32(22);
    const std::size_t offset = static_cast<std::size_t>(i32(10));
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    if (width <= 0 || height <= 0 || bytes.size() < offset + stride * static_cast<std::size_t>(height))
        return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::size_t row = offset + stride * static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::size_t p = row + static_cast<std::size_t>(x) * 3;
            image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                platform::PackRgb(static_cast<unsigned char>(bytes[p + 2]), static_cast<unsigned char>(bytes[p + 1]),
                                  static_cast<unsigned char>(bytes[p]));
        }
    }
    return image;
}

class SaveImageTest : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        core::ResolveFolderPaths();
        // Something to tell the picture's edges apart.
        platform::SetActiveWindow(core::MainUnit);
        platform::SetBackgroundColour(platform::PackRgb(0, 0, 80));
        platform::ClearWindow();
        platform::SetDrawingColour(platform::PackRgb(255, 200, 0));
        platform::Rectangle(true, 0, 0, 40, 20);
        platform::Rectangle(true, 700, 500, 799, 599);
        platform::SetFocusWindow(core::MainUnit);
    }
    // Save Image with the name typed into the file-name dialog.
    void SaveAs(const std::string& name)
    {
        platform::DialogScript s;
        s.Set(1044, name).Click(1);
        platform::PushDialogScript(core::Language == 2 ? 172 : 110, s);
        app::SaveImageCommand(false);
    }
};

TEST_F(SaveImageTest, AFreshFolderGetsItsPicturesFolderAndThePictureIsTheCanvas)
{
    core::Language = 2;
    // The main window's title before a project is opened is "...": a name
    // of points alone would make a hidden file, so none is proposed.
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1044), ""); }).Set(1044, "Drag curves").Click(1);
    platform::PushDialogScript(172, s);
    app::SaveImageCommand(false);
    EXPECT_TRUE(boxes.empty());
    const platform::CanvasImage saved = ReadBmp(apptest::ReadFileBytes(Folder() / "Pictures" / "Drag curves.bmp"));
    const platform::CanvasImage canvas = platform::CopyCanvas(core::MainUnit);
    ASSERT_EQ(saved.width, canvas.width);
    ASSERT_EQ(saved.height, canvas.height);
    EXPECT_TRUE(saved.pixels == canvas.pixels);
    EXPECT_EQ(saved.At(0, 0), platform::PackRgb(255, 200, 0));
    EXPECT_EQ(saved.At(799, 599), platform::PackRgb(255, 200, 0));

    // A typed name that begins with points is saved without them.
    SaveAs("..hidden.bmp");
    EXPECT_TRUE(platform::FileExists((Folder() / "Pictures" / "hidden.bmp").string()));
}

// In a folder shared by a group, a picture replaced keeps the mode and group
// of the one it replaces, so the others can still open it.  The tests run as
// root, who may give a file any group.
TEST_F(SaveImageTest, AReplacedPictureKeepsItsModeAndGroup)
{
    if (::geteuid() != 0) GTEST_SKIP() << "a picture of a group this user is no member of needs root";
    core::Language = 2;
    const mode_t umaskBefore = ::umask(022);
    std::filesystem::create_directories(Folder() / "Pictures");
    const std::string picture = (Folder() / "Pictures" / "pic.bmp").string();
    apptest::WriteFileBytes(picture, "old");
    constexpr gid_t kSharedGroup = 4321;
    ASSERT_EQ(::chown(picture.c_str(), static_cast<uid_t>(-1), kSharedGroup), 0);
    ASSERT_EQ(::chmod(picture.c_str(), 0664), 0);
    answers = {platform::MsgAnswer::Yes};
    SaveAs("pic");
    ::umask(umaskBefore);
    ASSERT_EQ(boxes.size(), 1u) << "the question before the replacement only";
    struct stat st {};
    ASSERT_EQ(::stat(picture.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(st.st_gid, kSharedGroup);
    EXPECT_EQ(ReadBmp(apptest::ReadFileBytes(picture)).width, platform::CopyCanvas(core::MainUnit).width);
}

TEST_F(SaveImageTest, APictureThatCannotBeWrittenIsReported)
{
    struct Case {
        int language;
        const char* setUp;   // what stands in the way
        const char* text;
        const char* caption;
        int reason;   // the system's, named on the box's last line
    };
    const Case cases[] = {
        {2, "Pictures is a file", "The picture could not be written to ", "Error", platform::kNotAFolder},
        {1, "Pictures is a file", "Рисунок не записан в файл ", "Ошибка", platform::kNotAFolder},
        {2, "the picture is a folder", "The picture could not be written to ", "Error", EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setUp);
        std::filesystem::remove_all(Folder() / "Pictures");
        if (std::string(c.setUp) == "Pictures is a file")
            apptest::WriteFileBytes(Folder() / "Pictures", "not a folder");
        else
            std::filesystem::create_directories(Folder() / "Pictures" / "pic.bmp");
        core::Language = c.language;
        boxes.clear();
        SaveAs("pic");
        ASSERT_EQ(boxes.size(), 1u);
        // A file in the folder's place is named with its owner.
        const std::string named = c.reason == platform::kNotAFolder
                                      ? "\r" + (Folder() / "Pictures").string() +
                                            (c.language == 2 ? ", owner " : ", владелец ") +
                                            platform::FileOwnerName((Folder() / "Pictures").string())
                                      : "";
        EXPECT_EQ(boxes[0].text, c.text + core::FolderPaths.Pictures + "pic.bmp\r" +
                                     platform::SystemErrorText(c.reason, c.language) + named);
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(boxes[0].buttons, platform::MsgButtons::Ok);
        EXPECT_FALSE(platform::FileExists((Folder() / "Pictures" / "pic.bmp").string()));
    }
}

}  // namespace

namespace {

// The title proposed as the name is cut at 80 characters, not bytes: a
// Russian title keeps 80 letters and never ends in half of one.
TEST_F(SaveImageTest, TheProposedTitleIsCutAtLetters)
{
    core::Language = 1;
    std::string title;
    for (int i = 0; i < 100; ++i)
        title += i % 10 == 9 ? "ы" : "Ж";
    platform::SetWindowTitle(core::MainUnit, title);
    std::string proposed;
    platform::DialogScript s;
    s.Step([&](platform::Dialog& d) { proposed = d.Text(1044); }).Click(2);
    platform::PushDialogScript(110, s);
    app::SaveImageCommand(false);
    std::string expected;
    for (int i = 0; i < 80; ++i)
        expected += i % 10 == 9 ? "ы" : "Ж";
    EXPECT_EQ(proposed, expected);
}

}  // namespace
