#include "platform/help_file_check.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/help_crafted_file.h"
#include "platform/help_viewer.h"

#if __has_include(<chm_lib.h>)
#include <chm_lib.h>
#define BOAT_TEST_HAS_CHMLIB 1
#endif

namespace {

using namespace platform;

// Longest a help file may take to be checked and read whole.
constexpr unsigned ReadSeconds = 10;

// What the help viewer does with a help file, all of it: the check, and when
// it passes, the help library's open, the list of the objects and every
// object the check lets through read whole.  Returns whether the layout
// check passed.
bool ReadLikeTheViewer(const std::string& path)
{
    HelpFileCheck check(path);
    if (!check.LayoutIsSound())
        return false;
#ifdef BOAT_TEST_HAS_CHMLIB
    chmFile* file = chm_open(path.c_str());
    if (file == nullptr)
        return true;
    std::vector<chmUnitInfo> objects;
    chm_enumerate(
        file, CHM_ENUMERATE_ALL,
        [](chmFile*, chmUnitInfo* info, void* context) {
            static_cast<std::vector<chmUnitInfo>*>(context)->push_back(*info);
            return CHM_ENUMERATOR_CONTINUE;
        },
        &objects);
    std::vector<unsigned char> bytes;
    for (chmUnitInfo& object : objects) {
        chmUnitInfo resolved{};
        if (chm_resolve_object(file, object.path, &resolved) != CHM_RESOLVE_SUCCESS)
            resolved = object;
        // Each object as a request of its own, with the whole decode bound.
        check.StartRequest();
        if (resolved.length == 0 || resolved.length > HelpFileCheck::LongestObjectBytes ||
            !check.ObjectIsSound(static_cast<std::uint64_t>(resolved.space), resolved.start, resolved.length))
            continue;
        bytes.assign(static_cast<std::size_t>(resolved.length), 0);
        chm_retrieve_object(file, &resolved, bytes.data(), 0, static_cast<LONGINT64>(resolved.length));
    }
    chm_close(file);
#endif
    return true;
}

// How a child process that read a help file ended.
struct ChildEnd {
    bool answered = false;  // exited by itself with one of the two statuses below
    bool passed = false;    // the check passed
    std::string how;        // otherwise: the signal or the status
};
// The child's statuses; the sanitizers end a process with status 1.
constexpr int CheckPassed = 0;
constexpr int CheckRefused = 3;

// Reads the file in a child process, so that a crash of the help library, or
// a hang that the alarm ends, fails the test instead of ending the run.
ChildEnd ReadInChild(const std::string& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(ReadSeconds);
        ::_exit(ReadLikeTheViewer(path) ? CheckPassed : CheckRefused);
    }
    ChildEnd end;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        end.how = "no child process";
        return end;
    }
    if (WIFSIGNALED(status)) {
        end.how = WTERMSIG(status) == SIGALRM ? "still reading after " + std::to_string(ReadSeconds) + " s"
                                              : "signal " + std::to_string(WTERMSIG(status));
        return end;
    }
    const int code = WEXITSTATUS(status);
    end.answered = code == CheckPassed || code == CheckRefused;
    end.passed = code == CheckPassed;
    if (!end.answered)
        end.how = "exit status " + std::to_string(code);
    return end;
}

// A refused file gives the message for a missing or damaged help file, in
// both languages, naming the file.
void ExpectReportedAsDamaged(const std::string& path, const std::string& page)
{
    std::string content, shown, error;
    EXPECT_FALSE(ReadHelpPage(path, page, content, shown, error));
    EXPECT_NE(error.find("Help file not found or damaged"), std::string::npos) << error;
    EXPECT_NE(error.find("Файл справки не найден или повреждён"), std::string::npos) << error;
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

// A one-page help file compiled by chmcmd, with its bytes changed where the
// help library reads its compressed section.  Each passed the old check and
// then crashed the library, or left the page unreadable.
TEST(HelpFileCheck, RefusesWhatTheHelpLibraryCannotReadSafely)
{
    const char* const files[] = {
        // The reset table's entry in section 2: the library takes it for
        // plain data when it looks for its tables and for compressed data
        // when it reads them, before it has any (a division by 0).
        "help_section_two.chm",
        // The control data's own entry renamed, and another renamed
        // "...ControlData", a NUL, "ab": the library compares only up to the
        // NUL and takes it.  With a window of 0 it divides by 0 on opening;
        "help_nul_name_window_zero.chm",
        // with 0 windows per reset it divides by 0 reading the first page;
        "help_nul_name_windows_per_reset_zero.chm",
        // with a reset-table block length of 0xFFFFFFFF it allocates 4 GiB
        // for a block and 6143 bytes for its 9000 compressed bytes.
        "help_nul_name_block_length.chm",
        // Version-2 control data with a reset interval of 0x20000 units of
        // 32 KiB: 2^32 bytes, 0 in the library's 32 bits, so it turns its
        // decompressor off and no page can be read.
        "help_control_interval_overflow.chm",
    };
    for (const char* name : files) {
        SCOPED_TRACE(name);
        const std::string path = std::string(BOAT_TEST_DATA_DIR) + "/" + name;
        ASSERT_TRUE(std::filesystem::exists(path));
        const ChildEnd end = ReadInChild(path);
        EXPECT_TRUE(end.answered) << end.how;
        EXPECT_FALSE(end.passed);
        if (end.answered)
            ExpectReportedAsDamaged(path, "/a.htm");
    }
}

// A page entry in content section 2, with a start far past the content.  The
// library knows sections 0 and 1 only, and the rule that keeps compressed
// entries within the content looks at section 1: the section number alone
// marks this file damaged.
TEST(HelpFileCheck, RefusesAnEntryInASectionTheFileDoesNotHave)
{
    const std::string path = std::string(BOAT_TEST_DATA_DIR) + "/help_page_section_two.chm";
    EXPECT_FALSE(HelpFileCheck(path).LayoutIsSound());
    const ChildEnd end = ReadInChild(path);
    EXPECT_TRUE(end.answered && !end.passed) << end.how;
    ExpectReportedAsDamaged(path, "/a.htm");
}

// A crafted help file written to a scratch folder of its own.
class CraftedHelpFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() / ("help_crafted_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string Write(const helpcraft::Options& options)
    {
        const std::string path = (folder_ / "crafted.chm").string();
        std::ofstream(path, std::ios::binary) << helpcraft::HelpFile(options);
        return path;
    }
    std::filesystem::path folder_;
};

// Frames of nothing with no reset among them: a page in the first frame
// reads at once, whatever follows it; a page at the end of 2,200 frames
// (69 MiB of content from the one reset) would make the library decode all
// of it for a 4 KiB page, and is refused without decoding any.
TEST_F(CraftedHelpFile, APageNeedingMoreBlocksThanAReadMayDecodeIsRefused)
{
    helpcraft::Options options;
    options.frames = 2200;
    const std::uint64_t lastFrame = (options.frames - 1) * helpcraft::FrameBytes;
    options.objects = {{"/index.htm", 0, 4096}, {"/last.htm", lastFrame, 4096}};
    const std::string path = Write(options);

    std::string content, shown, error;
    ASSERT_TRUE(ReadHelpPage(path, "", content, shown, error)) << error;
    EXPECT_EQ(shown, "/index.htm");
    EXPECT_EQ(content, std::string(4096, '\0'));
    ExpectReportedAsDamaged(path, "/last.htm");

    HelpFileCheck check(path);
    ASSERT_TRUE(check.LayoutIsSound());
    EXPECT_FALSE(check.ObjectIsSound(1, lastFrame, 4096));
    // The bound: 66 MiB of frames, the last of them the page's.
    const std::uint64_t boundFrames = HelpFileCheck::LongestDecodeBytes / helpcraft::FrameBytes;
    EXPECT_FALSE(check.ObjectIsSound(1, boundFrames * helpcraft::FrameBytes, 4096));
}

// The library decodes a page's run of blocks again for every read, so the
// reads of one request share the bound: three reads of 701 frames (65.7 MiB)
// pass, a fourth is refused before any decoding, and a new request may read
// again.  The check walks the frames once.
TEST_F(CraftedHelpFile, TheReadsOfOneRequestShareTheDecodeBound)
{
    helpcraft::Options options;
    options.frames = 800;
    const std::string path = Write(options);
    HelpFileCheck check(path);
    ASSERT_TRUE(check.LayoutIsSound());
    const std::uint64_t start = 700 * helpcraft::FrameBytes;
    for (int read = 0; read < 3; ++read)
        EXPECT_TRUE(check.ObjectIsSound(1, start, 100)) << read;
    EXPECT_FALSE(check.ObjectIsSound(1, start, 100));
    EXPECT_TRUE(check.ObjectIsSound(1, 0, 100));  // one frame fits still
    check.StartRequest();
    EXPECT_TRUE(check.ObjectIsSound(1, start, 100));
}

// A frame that no decoder can read spoils the pages that need it, and only
// those: the pages before it and after the next reset read whole; the page
// in it gives the damaged-file message, and the library never decodes it.
TEST_F(CraftedHelpFile, ABrokenBlockRefusesThePagesThatNeedItOnly)
{
    helpcraft::Options options;
    options.frames = 8;
    options.resetFrames = 2;
    options.brokenFrame = 4;
    const std::uint64_t frame = helpcraft::FrameBytes;
    options.objects = {{"/index.htm", 0, 100}, {"/before.htm", 3 * frame, 100}, {"/broken.htm", 4 * frame + 10, 100},
                       {"/beside.htm", 5 * frame, 100}, {"/after.htm", 6 * frame, 2 * frame}};
    const std::string path = Write(options);
    ASSERT_TRUE(ReadInChild(path).passed);

    for (const char* page : {"/index.htm", "/before.htm", "/after.htm"}) {
        SCOPED_TRACE(page);
        std::string content, shown, error;
        EXPECT_TRUE(ReadHelpPage(path, page, content, shown, error)) << error;
    }
    // The frame after the broken one follows it in the same run.
    ExpectReportedAsDamaged(path, "/broken.htm");
    ExpectReportedAsDamaged(path, "/beside.htm");
}

// A broken frame stays broken: the page that needs it is refused again when
// the same window asks for it a second time, in the same request or in a
// new one, and the sound page beside it still reads.
TEST_F(CraftedHelpFile, ABlockThatFailedStaysRefusedOnASecondRead)
{
    helpcraft::Options options;
    options.frames = 8;
    options.resetFrames = 2;
    options.brokenFrame = 5;
    const std::string path = Write(options);
    const std::uint64_t frame = helpcraft::FrameBytes;
    HelpFileCheck check(path);
    ASSERT_TRUE(check.LayoutIsSound());
    EXPECT_FALSE(check.ObjectIsSound(1, 5 * frame, 100));
    EXPECT_FALSE(check.ObjectIsSound(1, 5 * frame, 100)) << "second read, same request";
    check.StartRequest();
    EXPECT_FALSE(check.ObjectIsSound(1, 5 * frame, 100)) << "second read, new request";
    EXPECT_TRUE(check.ObjectIsSound(1, 4 * frame, 100)) << "the frame before it, in its run";
    EXPECT_FALSE(check.ObjectIsSound(1, 5 * frame + 200, 100)) << "another page in the broken frame";
}

// A page that starts in a sound frame and runs on into a broken one, of the
// next stretch between resets, is refused: every frame it needs is decoded,
// not only its first.
TEST_F(CraftedHelpFile, APageRunningFromASoundBlockIntoABrokenOneIsRefused)
{
    helpcraft::Options options;
    options.frames = 8;
    options.resetFrames = 2;
    options.brokenFrame = 4;
    const std::uint64_t frame = helpcraft::FrameBytes;
    options.objects = {{"/index.htm", 0, 100}, {"/across.htm", 4 * frame - 50, 100}};
    const std::string path = Write(options);

    HelpFileCheck check(path);
    ASSERT_TRUE(check.LayoutIsSound());
    EXPECT_TRUE(check.ObjectIsSound(1, 3 * frame, 100)) << "its first frame alone is sound";
    EXPECT_FALSE(check.ObjectIsSound(1, 4 * frame - 50, 100));
    ExpectReportedAsDamaged(path, "/across.htm");
}

// The files the fuzzer kept (tests/data/help_fuzz_corpus): each one is
// checked and, when it passes, read whole by the help library, in a child
// process that must answer within 10 s without a signal.  A refused file
// gives the damaged-file message; one that passes gives a page or a message.
TEST(HelpFileCheck, FuzzedFilesAreReadOrRefusedWithoutCrashOrHang)
{
    const std::filesystem::path folder = std::filesystem::path(BOAT_TEST_DATA_DIR) / "help_fuzz_corpus";
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        if (item.is_regular_file())
            files.push_back(item.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const ChildEnd end = ReadInChild(file.string());
        EXPECT_TRUE(end.answered) << end.how;
        if (!end.answered)
            continue;
        if (end.passed) {
            std::string content, shown, error;
            if (!ReadHelpPage(file.string(), "", content, shown, error)) {
                EXPECT_FALSE(error.empty());
            }
        } else {
            ExpectReportedAsDamaged(file.string(), "");
        }
    }
}

// The one-page file the damaged ones were made from passes the check, is
// read whole, and shows its page.
TEST(HelpFileCheck, PassesASoundCompiledFile)
{
    const std::string path = std::string(BOAT_TEST_DATA_DIR) + "/help_one_page.chm";
    const ChildEnd end = ReadInChild(path);
    EXPECT_TRUE(end.answered && end.passed) << end.how;
    std::string content, shown, error;
    ASSERT_TRUE(ReadHelpPage(path, "/a.htm", content, shown, error)) << error;
    EXPECT_NE(content.find("Page a."), std::string::npos) << content;
}

}  // namespace
