#include "platform/help_viewer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "platform/chm_maker.h"
#include "platform/dialog.h"
#include "platform/dialog_script.h"
#include "platform/dialog_template.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/help_crafted_file.h"
#include "platform/help_pictures.h"
#include "platform/msgbox.h"
#include "platform/state.h"
#include "platform/text.h"

namespace {

using namespace platform;

using helpfile::MakeChm;
using helpfile::Put16;
using helpfile::Put32;

class HelpViewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() / ("help_viewer_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        std::string system;
        Put32(system, 3);
        const std::string topic = std::string("HTML_en/index.htm") + '\0';
        Put16(system, 2);
        Put16(system, static_cast<std::uint32_t>(topic.size()));
        system += topic;
        const std::string calc =
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
            "<title>Calc</title></head><body><a name=\"01\"></a><p>Calculation options " +
            Utf8ToCp1251("Расчёт") + "</p></body></html>";
        const std::vector<std::pair<std::string, std::string>> objects = {
            {"/#SYSTEM", system},
            {"/HTML_en/index.htm",
             "<html><head><title>Start</title></head><body><p>Start page</p>"
             "<a href=\"Dialog/calc.htm#01\">calc</a></body></html>"},
            {"/HTML_en/Dialog/calc.htm", calc},
        };
        file_ = (folder_ / "ZIZude_veve_help_en.chm").string();
        std::ofstream(file_, std::ios::binary) << MakeChm(objects);
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        CloseHelpWindows();
        std::filesystem::remove_all(folder_);
    }

    // A 40 x 30 red PNG.
    std::string RedPicture() { return helpfile::RedPng(40, 30, folder_); }
    static int RedPixelsShown() { return helpfile::RedPixelsShown(); }

    std::filesystem::path folder_;
    std::string file_;
};

TEST(HelpAddress, SplitsFilePageAndAnchor)
{
    struct Case {
        std::string address;
        bool ok;
        std::string file, page, anchor;
    };
    const Case cases[] = {
        {"mk:@MSITStore:/w/Help/ZIZude_veve_help_en.chm::/HTML_en/Dialog/calc.htm#01", true,
         "/w/Help/ZIZude_veve_help_en.chm", "/HTML_en/Dialog/calc.htm", "01"},
        {"mk:@MSITStore:/w/Help/ZIZude_veve_help_ru.chm", true, "/w/Help/ZIZude_veve_help_ru.chm", "", ""},
        {"mk:@MSITStore:/w/a b.chm::/menu/graph.htm", true, "/w/a b.chm", "/menu/graph.htm", ""},
        {"  mk:@msitstore:/w/x.chm::HTML_ru\\menu\\graph.htm#05  ", true, "/w/x.chm", "/HTML_ru/menu/graph.htm", "05"},
        {"/w/Help/x.chm", false, "", "", ""},
        {"mk:@MSITStore:", false, "", "", ""},
        // A folder may hold "::", "#", "%", blanks and line ends of its own:
        // the file ends at the "::" after its ".chm".
        {"mk:@MSITStore:/w/P::Q/Help/x.chm::/HTML_en/menu/graph.htm#05", true, "/w/P::Q/Help/x.chm",
         "/HTML_en/menu/graph.htm", "05"},
        {"mk:@MSITStore:/w/P::Q/Help/x.chm", true, "/w/P::Q/Help/x.chm", "", ""},
        {"mk:@MSITStore:/w/a.chm::b/x.CHM::/p.htm", true, "/w/a.chm::b/x.CHM", "/p.htm", ""},
        {"mk:@MSITStore:/w/a.chm::b/x.chm", true, "/w/a.chm::b/x.chm", "", ""},
        {"mk:@MSITStore:/w/#1 100%\t\nПапка/x.chm::/p.htm#a", true, "/w/#1 100%\t\nПапка/x.chm", "/p.htm", "a"},
    };
    for (const Case& c : cases) {
        HelpAddress parsed;
        EXPECT_EQ(ParseHelpAddress(c.address, parsed), c.ok) << c.address;
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed.file, c.file) << c.address;
        EXPECT_EQ(parsed.page, c.page) << c.address;
        EXPECT_EQ(parsed.anchor, c.anchor) << c.address;
    }
}

TEST_F(HelpViewer, ReadsAPageAndTheStartPage)
{
    std::string content, page, error;
    ASSERT_TRUE(ReadHelpPage(file_, "/HTML_en/Dialog/calc.htm", content, page, error)) << error;
    EXPECT_NE(content.find("Calculation options"), std::string::npos);
    EXPECT_EQ(page, "/HTML_en/Dialog/calc.htm");

    ASSERT_TRUE(ReadHelpPage(file_, "", content, page, error)) << error;
    EXPECT_EQ(page, "/HTML_en/index.htm");
    EXPECT_NE(content.find("Start page"), std::string::npos);
}

TEST_F(HelpViewer, MissingFileOrPageIsReported)
{
    std::string content, page, error;
    EXPECT_FALSE(ReadHelpPage(file_, "/HTML_en/none.htm", content, page, error));
    EXPECT_NE(error.find("Help page not found"), std::string::npos);
    EXPECT_NE(error.find("/HTML_en/none.htm"), std::string::npos);

    const std::string missing = (folder_ / "none.chm").string();
    EXPECT_FALSE(ReadHelpPage(missing, "", content, page, error));
    EXPECT_NE(error.find("Help file not found"), std::string::npos);
    EXPECT_NE(error.find(missing), std::string::npos);
}

// Damaged help files (tests/data) are refused before the help library walks
// them, with the message for a missing or damaged file naming the file: a
// listing chunk linked to itself or an index chunk naming itself would be
// walked for ever, a 3 GiB chunk size would be allocated as it stands, and a
// control-data window of 0 would be divided by.
TEST(DamagedHelpFile, IsReportedAsDamagedAndNeverWalked)
{
    struct Case {
        const char* file;
        const char* page;  // empty: the start page
    };
    const Case cases[] = {
        {"help_listing_loop.chm", ""},                   // next listing chunk: itself, no start page
        {"help_listing_past_end.chm", ""},               // next listing chunk: one the directory lacks
        {"help_huge_chunk.chm", "/HTML_en/a.htm"},       // chunk size 3 GiB
        {"help_directory_past_end.chm", "/HTML_en/a.htm"},  // directory length far past the end
        {"help_index_loop.chm", "/HTML_en/a.htm"},       // root index chunk names itself
        {"help_object_past_end.chm", "/HTML_en/a.htm"},  // the page's bytes lie past the end
        {"help_window_zero.chm", "/HTML_en/a.htm"},      // compressed section with a window of 0
    };
    for (const Case& c : cases) {
        const std::string file = std::string(BOAT_TEST_DATA_DIR) + "/" + c.file;
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        std::string content, page, error;
        EXPECT_FALSE(ReadHelpPage(file, c.page, content, page, error)) << c.file;
        EXPECT_NE(error.find("Help file not found or damaged"), std::string::npos) << c.file << ": " << error;
        EXPECT_NE(error.find("Файл справки не найден или повреждён"), std::string::npos) << c.file;
        EXPECT_NE(error.find(file), std::string::npos) << c.file << ": " << error;
    }
}

// Reference > Help on a damaged file: the message box, no window, and the
// user-interface thread free again.
TEST_F(HelpViewer, DamagedFileGivesItsMessageAndNoWindow)
{
    std::vector<std::string> shown;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        shown.push_back(request.text);
        return MsgAnswer::Ok;
    });
    const std::string file = std::string(BOAT_TEST_DATA_DIR) + "/help_listing_loop.chm";
    OpenHelpViewer("mk:@MSITStore:" + file);
    OpenHelpViewer("mk:@MSITStore:" + file + "::/HTML_en/Dialog/calc.htm#01");
    ProcessPendingEvents();
    WaitForHelpViewers();
    ASSERT_EQ(shown.size(), 2u);
    for (const std::string& text : shown) {
        EXPECT_NE(text.find("Help file not found or damaged"), std::string::npos) << text;
        EXPECT_NE(text.find(file), std::string::npos) << text;
    }
    EXPECT_EQ(HelpWindowCount(), 0);
}

TEST_F(HelpViewer, OpensTheTopicInAWindowWithoutBlocking)
{
    int boxes = 0;
    SetMessageBoxHook([&](const MessageBoxRequest&) {
        ++boxes;
        return MsgAnswer::Ok;
    });
    std::thread helpThread([&] { OpenHelpViewer("mk:@MSITStore:" + file_ + "::/HTML_en/Dialog/calc.htm#01"); });
    helpThread.join();  // returned at once: nothing ran on the user-interface thread yet
    EXPECT_EQ(HelpWindowCount(), 0);
    ProcessPendingEvents();
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(HelpWindowCount(), 1);
    const std::string text = LastHelpWindowText();
    EXPECT_NE(text.find("Calculation options Расчёт"), std::string::npos) << text;

    OpenHelpViewer("mk:@MSITStore:" + file_);
    ProcessPendingEvents();
    EXPECT_EQ(HelpWindowCount(), 2);
    EXPECT_NE(LastHelpWindowText().find("Start page"), std::string::npos);
}

TEST_F(HelpViewer, HookTakesTheAddressInsteadOfAWindow)
{
    std::vector<std::string> addresses;
    SetHelpViewerHook([&](const std::string& address) { addresses.push_back(address); });
    OpenHelpViewer("mk:@MSITStore:" + file_ + "::/HTML_en/Dialog/calc.htm#01");
    ProcessPendingEvents();
    SetHelpViewerHook(nullptr);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0], "mk:@MSITStore:" + file_ + "::/HTML_en/Dialog/calc.htm#01");
    EXPECT_EQ(HelpWindowCount(), 0);
}

TEST_F(HelpViewer, MissingFileGivesAMessageBoxAndNoWindow)
{
    std::string shown;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        shown = request.text;
        return MsgAnswer::Ok;
    });
    const std::string missing = (folder_ / "ZIZude_veve_help_ru.chm").string();
    OpenHelpViewer("mk:@MSITStore:" + missing + "::/HTML_ru/menu/graph.htm#05");
    ProcessPendingEvents();
    WaitForHelpViewers();
    EXPECT_NE(shown.find(missing), std::string::npos);
    EXPECT_EQ(HelpWindowCount(), 0);
}

// What stands under the help file's name is judged before a viewer reads
// it: a FIFO would hold the viewer for good, another user's link would be
// read through.  The box names the file and says why; no viewer waits.
TEST_F(HelpViewer, AFifoOrAnotherUsersLinkUnderTheHelpFilesNameIsNamedAndNotRead)
{
    std::vector<std::string> shown;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        shown.push_back(request.text);
        return MsgAnswer::Ok;
    });
    const std::string fifo = (folder_ / "fifo_help_ru.chm").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const std::string link = (folder_ / "link_help_ru.chm").string();
    std::filesystem::create_symlink(file_, link);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::lchown(link.c_str(), 47101, 47100), 0);
    }
    for (const std::string& file : {fifo, link}) {
        if (file == link && !asRoot) continue;
        SCOPED_TRACE(file);
        shown.clear();
        OpenHelpViewer("mk:@MSITStore:" + file + "::/HTML_ru/menu/graph.htm#05");
        ProcessPendingEvents();
        WaitForHelpViewers();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(file), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find(file == fifo ? "pipe (FIFO)" : "symbolic link of another user"), std::string::npos)
            << shown[0];
        EXPECT_EQ(HelpWindowCount(), 0);
    }
}

// A request still queued when the program is reset (a test's "?" whose
// window the test never waited for) opens nothing afterwards: no box of a
// missing file and no window reach what runs next.
TEST_F(HelpViewer, TheProgramResetDropsTheQueuedRequests)
{
    const std::string missing = (folder_ / "ZIZude_veve_help_ru.chm").string();
    OpenHelpViewer("mk:@MSITStore:" + missing + "::/HTML_ru/menu/graph.htm#05");
    OpenHelpViewer("mk:@MSITStore:" + file_ + "::/HTML_en/Dialog/calc.htm#01");
    ResetProgramState();
    int boxes = 0;
    SetMessageBoxHook([&](const MessageBoxRequest&) {
        ++boxes;
        return MsgAnswer::Ok;
    });
    ProcessPendingEvents();
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(HelpWindowCount(), 0);

    // A request made after the reset is shown as ever.
    OpenHelpViewer("mk:@MSITStore:" + missing);
    ProcessPendingEvents();
    WaitForHelpViewers();
    EXPECT_EQ(boxes, 1);
}

// Esc closes a help window, as it closes the dialogs; another key does not.
TEST_F(HelpViewer, EscClosesTheWindow)
{
    OpenHelpViewer("mk:@MSITStore:" + file_ + "::/HTML_en/Dialog/calc.htm#01");
    OpenHelpViewer("mk:@MSITStore:" + file_);
    ProcessPendingEvents();
    ASSERT_EQ(HelpWindowCount(), 2);
    ScrollNewestHelpWindowAsUser();
    ProcessPendingEvents();
    EXPECT_EQ(HelpWindowCount(), 2);
    PressEscapeInNewestHelpWindow();
    ProcessPendingEvents();
    EXPECT_EQ(HelpWindowCount(), 1) << "the newest closed, the other stays";
    EXPECT_NE(LastHelpWindowText().find("Calculation options"), std::string::npos);
    PressEscapeInNewestHelpWindow();
    ProcessPendingEvents();
    EXPECT_EQ(HelpWindowCount(), 0);
}

// A topic the file does not hold (say, missing in one language) opens the
// file's start page with a line naming the page, and no box.
TEST_F(HelpViewer, MissingPageOpensTheStartPageWithANote)
{
    int boxes = 0;
    SetMessageBoxHook([&](const MessageBoxRequest&) {
        ++boxes;
        return MsgAnswer::Ok;
    });
    OpenHelpViewer("mk:@MSITStore:" + file_ + "::/HTML_en/menu/graph.htm#05");
    ProcessPendingEvents();
    EXPECT_EQ(boxes, 0);
    ASSERT_EQ(HelpWindowCount(), 1);
    const std::string text = LastHelpWindowText();
    EXPECT_NE(text.find("Help page not found: /HTML_en/menu/graph.htm"), std::string::npos) << text;
    EXPECT_NE(text.find("Start page"), std::string::npos) << text;
}


// A page with a picture and a link, both relative to the page as the help
// pages write them: the picture (a 40 x 30 red PNG made by the canvas's own
// writer) is taken from the help file and drawn, and a click on the link
// shows the linked page; a link to a missing page says so.
TEST_F(HelpViewer, PageShowsItsPictureAndFollowsItsLink)
{
    const std::string picture = RedPicture();
    ASSERT_FALSE(picture.empty());

    const std::string calc = "<html><head><title>Calc</title></head><body><h1>Calculation options</h1>"
                             "<p><a href=\"none.htm\">gone</a></p></body></html>";
    const std::vector<std::pair<std::string, std::string>> objects = {
        {"/HTML_en/Dialog/calc.htm", calc},
        {"/HTML_en/images/red.png", picture},
        {"/HTML_en/intro.htm",
         "<html><head><title>Intro</title></head><body><p><img src=\"images/red.png\" alt=\"chart\"></p>"
         "<p>See <a href=\"Dialog/calc.htm#01\">calculation options</a>.</p></body></html>"},
    };
    const std::string file = (folder_ / "pictures.chm").string();
    std::ofstream(file, std::ios::binary) << MakeChm(objects);

    OpenHelpViewer("mk:@MSITStore:" + file + "::/HTML_en/intro.htm");
    ProcessPendingEvents();
    ASSERT_EQ(HelpWindowCount(), 1);
    EXPECT_EQ(RedPixelsShown(), 40 * 30);

    ASSERT_TRUE(ClickHelpLink("Dialog/calc.htm#01"));
    ProcessPendingEvents();
    EXPECT_NE(LastHelpWindowText().find("Calculation options"), std::string::npos) << LastHelpWindowText();
    EXPECT_FALSE(ClickHelpLink("Dialog/calc.htm#01"));
    // A link to a page the file does not hold says so in the window.
    ASSERT_TRUE(ClickHelpLink("none.htm"));
    ProcessPendingEvents();
    EXPECT_NE(LastHelpWindowText().find("Help page not found: /HTML_en/Dialog/none.htm"), std::string::npos)
        << LastHelpWindowText();
}

// "?" in a modal dialog: each press opens a help window in front of the
// dialog and inside the screen (the offscreen screen is 800 x 600, the size a
// help window had before); the user can scroll it and close it with Esc
// while the dialog stays open; a help window still open outlives the dialog.
TEST_F(HelpViewer, HelpFromAModalDialogComesInFrontAndClosesWhileTheDialogStays)
{
    std::string error;
    ASSERT_TRUE(AddDialogTemplates(R"(
dialog 9201 160 60 "Asks for help"
  button 1 "OK" 5 40 40 14
  button 3 "?" 50 40 20 14
end
)",
                                   "help", error))
        << error;
    ClearDialogScripts();
    std::string longPage = "<html><head><title>Long</title></head><body>";
    for (int line = 1; line <= 200; ++line)
        longPage += "<p>Line " + std::to_string(line) + "</p>";
    longPage += "</body></html>";
    const std::string file = (folder_ / "long.chm").string();
    std::ofstream(file, std::ios::binary) << MakeChm({{"/HTML_en/long.htm", longPage}});

    Dialog dialog;
    ASSERT_TRUE(dialog.Init(9201));
    dialog.SetCallback(3, [&](Dialog&, int, int) { OpenHelpViewer("mk:@MSITStore:" + file + "::/HTML_en/long.htm"); });
    dialog.SetCallback(1, [](Dialog& dlg, int, int) { dlg.Exit(1); });
    std::vector<HelpWindowPlace> places;
    bool scrolled = false;
    bool dialogStayed = false;
    SetDialogShownHook([&](Dialog& dlg) {
        for (int press = 0; press < 2; ++press) {
            SimulateClick(dlg, 3);
            ProcessPendingEvents();
            places.push_back(NewestHelpWindowPlace());
        }
        scrolled = ScrollNewestHelpWindowAsUser();
        PressEscapeInNewestHelpWindow();
        ProcessPendingEvents();
        dialogStayed = dlg.IsRunning() && HelpWindowCount() == 1;
        SimulateClick(dlg, 1);
        if (dlg.IsRunning())
            dlg.Exit(-99);
    });
    EXPECT_EQ(dialog.RunModal(), 1);
    SetDialogShownHook(nullptr);
    ASSERT_EQ(places.size(), 2u);
    for (const HelpWindowPlace& place : places) {
        EXPECT_TRUE(place.shown);
        EXPECT_TRUE(place.inFrontOfModalDialog);
        EXPECT_TRUE(place.insideScreen);
    }
    EXPECT_TRUE(scrolled);
    EXPECT_TRUE(dialogStayed);
    ProcessPendingEvents();
    EXPECT_EQ(HelpWindowCount(), 1);
    EXPECT_NE(LastHelpWindowText().find("Line 200"), std::string::npos);
}

// Files of a folder opened or read by given processes since the watch began.
// Each event names the process that made it (fanotify; the tests run as
// root), so a cleaner or an indexer listing or reading the temporary folder
// at the same time is no part of what the watch sees.
class FolderWatch {
public:
    explicit FolderWatch(const std::filesystem::path& folder)
        : folder_(folder),
          fd_(::fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK | FAN_UNLIMITED_QUEUE,
                              O_RDONLY | O_LARGEFILE))
    {
        if (fd_ >= 0 &&
            ::fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN | FAN_ACCESS | FAN_EVENT_ON_CHILD | FAN_ONDIR, AT_FDCWD,
                            folder.c_str()) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FolderWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    bool Watching() const { return fd_ >= 0; }
    // The names that the processes opened or read since the last call.
    std::vector<std::string> Touched(const std::set<std::int64_t>& processes)
    {
        std::vector<std::string> names;
        alignas(fanotify_event_metadata) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0)
                return names;
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = got; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (event->fd < 0) {
                    names.emplace_back("(events lost)");
                    continue;
                }
                if (processes.count(event->pid) > 0)
                    names.push_back(NameOf(event->fd));
                ::close(event->fd);
            }
        }
    }

private:
    // The event's file as a name in the folder.
    std::string NameOf(int fd) const
    {
        std::error_code error;
        const std::filesystem::path path =
            std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
        if (error)
            return "(unnamed)";
        if (path == folder_)
            return "(the folder)";
        return path.filename().string();
    }

    std::filesystem::path folder_;
    int fd_;
};

// A help page names a picture, a style sheet, a background and a link
// outside its help file, by a file address, an absolute path or data in the
// page: the window shows its own text with the picture missing, follows no
// such link, and opens no file outside the help file.  A red picture or a
// red style sheet would put red on the page.
TEST_F(HelpViewer, APageLoadsOnlyTheObjectsOfItsOwnFile)
{
    const std::filesystem::path outside = folder_ / "outside";
    std::filesystem::create_directories(outside);
    const std::string picture = RedPicture();
    ASSERT_FALSE(picture.empty());
    std::ofstream(outside / "red.png", std::ios::binary) << picture;
    std::ofstream(outside / "red.css") << "body { background-color: #ff0000; } p { color: #ff0000; }";
    std::ofstream(outside / "page.htm") << "<html><body><p>Outside page</p></body></html>";
    const std::string png = (outside / "red.png").string();
    const std::string css = (outside / "red.css").string();
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    for (std::size_t at = 0; at < picture.size(); at += 3) {
        std::uint32_t group = static_cast<unsigned char>(picture[at]) << 16;
        if (at + 1 < picture.size())
            group |= static_cast<unsigned char>(picture[at + 1]) << 8;
        if (at + 2 < picture.size())
            group |= static_cast<unsigned char>(picture[at + 2]);
        for (int k = 0; k < 4; ++k)
            base64 += at + k <= picture.size() ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }

    const std::string pages[] = {
        "<img src=\"file://" + png + "\">",
        "<img src=\"" + png + "\">",
        "<img src=\"data:image/png;base64," + base64 + "\">",
        "<link rel=\"stylesheet\" href=\"file://" + css + "\">",
        "<link rel=\"stylesheet\" href=\"" + css + "\">",
        "<style>@import url(\"file://" + css + "\");</style>",
        "<table background=\"file://" + png + "\" width=\"200\" height=\"100\"><tr><td>cell</td></tr></table>",
        "<p><a href=\"file://" + outside.string() + "/page.htm\">outside</a></p>",
    };
    FolderWatch watch(outside);
    // The watch names the process of each event, which only an
    // administrator may ask (the tests run so here, as they make loop
    // mounts); elsewhere the test cannot tell the viewer's loads apart.
    if (!watch.Watching()) GTEST_SKIP() << "fanotify needs CAP_SYS_ADMIN";
    for (const std::string& body : pages) {
        SCOPED_TRACE(body.substr(0, 60));
        const std::string file = (folder_ / "page.chm").string();
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << MakeChm({{"/HTML_en/page.htm", "<html><head>" + body + "</head><body><p>Own text</p>" + body +
                                                   "</body></html>"}});
        OpenHelpViewer("mk:@MSITStore:" + file + "::/HTML_en/page.htm");
        ProcessPendingEvents();
        ASSERT_EQ(HelpWindowCount(), 1);
        // This process and its viewer, which lives until its window closes.
        std::set<std::int64_t> processes = {::getpid()};
        for (const std::int64_t viewer : HelpViewerProcessIds())
            processes.insert(viewer);
        ASSERT_GT(processes.size(), 1u);
        EXPECT_NE(LastHelpWindowText().find("Own text"), std::string::npos) << LastHelpWindowText();
        EXPECT_EQ(RedPixelsShown(), 0);
        if (ClickHelpLink("file://" + outside.string() + "/page.htm")) {
            ProcessPendingEvents();
            EXPECT_EQ(LastHelpWindowText().find("Outside page"), std::string::npos) << LastHelpWindowText();
            EXPECT_NE(LastHelpWindowText().find("Help page not found"), std::string::npos) << LastHelpWindowText();
        }
        EXPECT_EQ(watch.Touched(processes), std::vector<std::string>());
        CloseHelpWindows();
        ProcessPendingEvents();
    }
}

// A picture or style sheet at /dev/zero is not read: the window shows its
// page (a read of it would never end, and takes all memory).  The read would
// run in the viewer process, under its memory limit, never in the tests'.
TEST_F(HelpViewer, APictureOrStyleSheetOfDevZeroIsNotRead)
{
    const std::string pages[] = {
        "<p><img src=\"file:///dev/zero\"></p>",
        "<p><img src=\"/dev/zero\"></p>",
        "<link rel=\"stylesheet\" href=\"file:///dev/zero\">",
        "<link rel=\"stylesheet\" href=\"/dev/zero\">",
    };
    for (const std::string& body : pages) {
        SCOPED_TRACE(body);
        const std::string file = (folder_ / "zero.chm").string();
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << MakeChm({{"/HTML_en/zero.htm", "<html><head>" + body + "</head><body><p>Own text</p>" + body +
                                                   "</body></html>"}});
        OpenHelpViewer("mk:@MSITStore:" + file + "::/HTML_en/zero.htm");
        ProcessPendingEvents();
        ASSERT_EQ(HelpWindowCount(), 1);
        EXPECT_NE(LastHelpWindowText().find("Own text"), std::string::npos) << LastHelpWindowText();
        GrabLastHelpWindow();
        CloseHelpWindows();
        ProcessPendingEvents();
    }
}

// A topic whose page lies in a broken block is refused as the file's damage
// (the file's box), not as a missing topic shown over the start page.
TEST_F(HelpViewer, APageInABrokenBlockSaysTheFileIsDamaged)
{
    helpcraft::Options options;
    options.frames = 8;
    options.resetFrames = 2;
    options.brokenFrame = 4;
    options.objects = {{"/index.htm", 0, 100}, {"/broken.htm", 4 * helpcraft::FrameBytes + 10, 100}};
    const std::string file = (folder_ / "broken.chm").string();
    std::ofstream(file, std::ios::binary) << helpcraft::HelpFile(options);
    std::vector<std::string> shown;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        shown.push_back(request.text);
        return MsgAnswer::Ok;
    });
    OpenHelpViewer("mk:@MSITStore:" + file + "::/broken.htm");
    ProcessPendingEvents();
    WaitForHelpViewers();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Help file not found or damaged"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("Файл справки не найден или повреждён"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[0].find("Help page not found"), std::string::npos) << shown[0];
    EXPECT_EQ(HelpWindowCount(), 0);
    // The start page, in a sound block, still opens.
    OpenHelpViewer("mk:@MSITStore:" + file);
    ProcessPendingEvents();
    EXPECT_EQ(HelpWindowCount(), 1);
    EXPECT_EQ(shown.size(), 1u);
}

// A link to a page in a broken block says in the window that the file is
// damaged; a link to a page the file lacks, that the page is not found.
TEST_F(HelpViewer, ALinkToAPageInABrokenBlockSaysTheFileIsDamaged)
{
    helpcraft::Options options;
    options.frames = 8;
    options.resetFrames = 2;
    options.brokenFrame = 4;
    options.objects = {{"/broken.htm", 4 * helpcraft::FrameBytes + 10, 100}};
    options.plainObjects = {{"/index.htm", "<html><body><p>Start <a href=\"broken.htm\">broken</a></p>"
                                           "<p><a href=\"none.htm\">none</a></p></body></html>"}};
    const std::string file = (folder_ / "broken.chm").string();
    std::ofstream(file, std::ios::binary) << helpcraft::HelpFile(options);
    OpenHelpViewer("mk:@MSITStore:" + file + "::/index.htm");
    ProcessPendingEvents();
    ASSERT_EQ(HelpWindowCount(), 1);
    ASSERT_TRUE(ClickHelpLink("broken.htm"));
    ProcessPendingEvents();
    std::string text = LastHelpWindowText();
    EXPECT_NE(text.find("Help file not found or damaged: " + file), std::string::npos) << text;
    EXPECT_NE(text.find("Файл справки не найден или повреждён"), std::string::npos) << text;
    EXPECT_EQ(text.find("Help page not found"), std::string::npos) << text;

    CloseHelpWindows();
    OpenHelpViewer("mk:@MSITStore:" + file + "::/index.htm");
    ProcessPendingEvents();
    ASSERT_TRUE(ClickHelpLink("none.htm"));
    ProcessPendingEvents();
    text = LastHelpWindowText();
    EXPECT_NE(text.find("Help page not found: /none.htm"), std::string::npos) << text;
    EXPECT_EQ(text.find("damaged"), std::string::npos) << text;
}

// Our own help pages, both languages, are laid out as they stand: the
// bounds on what one page may hand the layout never touch them.
TEST(HelpPageBounds, OurOwnPagesAreLaidOutWhole)
{
    int pages = 0;
    for (const char* folder : {"en/HTML_en", "ru/HTML_ru"})
        for (const auto& item :
             std::filesystem::recursive_directory_iterator(std::filesystem::path(BOAT_HELP_SOURCE_DIR) / folder)) {
            if (item.path().extension() != ".htm")
                continue;
            std::ifstream in(item.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_TRUE(HelpPageLaidOutWhole(bytes)) << item.path();
            ++pages;
        }
    EXPECT_GE(pages, 30);
}

// A page beyond what one page may hand the layout, which runs on the
// user-interface thread (a line it cannot break costs the square of its
// length, a table in a table doubles with each level): cut where it leaves
// the bounds, under a note in both languages, or, with its tables too deep,
// refused with a note; a page just within them is shown whole.
TEST_F(HelpViewer, APageBeyondTheLayoutBoundsIsCutOrRefusedWithANote)
{
    const std::string cutNote = "The help page is too long: only its beginning is shown.";
    const std::string cutNoteRu = "Страница справки слишком велика: показано её начало.";
    const std::string refusedNote = "The help page is too complex to be shown.";
    std::string tags;
    for (int tag = 0; tag < 1100; ++tag)
        tags += "<b>t</b> ";
    std::string unnamed;  // tags without a name, which nest
    for (int tag = 0; tag < 1100; ++tag)
        unnamed += "<1> ";
    std::string words;
    for (int word = 0; word < 14000; ++word)
        words += "word ";
    const auto nested = [](int depth) {
        std::string tables;
        for (int level = 0; level < depth; ++level)
            tables += "<table><tr><td>";
        return tables + "deep";
    };
    struct Case {
        std::string body;
        std::string note;  // empty: shown whole
        std::string shown;  // the text shown, or its beginning
    };
    const Case cases[] = {
        {"<p> " + std::string(512, 'w') + "</p>", "", std::string(512, 'w')},
        {"<p> " + std::string(600, 'w') + "</p>", cutNote, std::string(512, 'w')},
        {"<p> a<b>" + std::string(300, 'w') + "</b>" + std::string(300, 'w') + "</p>", cutNote, "a"},
        {"<p>" + words + "</p>", cutNote, "word word"},
        {"<p>" + tags + "</p>", cutNote, "t t t"},
        {"<p>u" + unnamed + "</p>", cutNote, "u"},
        {nested(4), "", "deep"},
        {nested(5), refusedNote, ""},
        {"<p>a" + std::string(4000, '\0') + "b</p>", "", "ab"},
        {"<table cellpadding=\"99999\"><tr><td>pad</td></tr></table><p>123456789</p>", "", "pad"},
        {"<table cellpadding=\"30000000\"><tr><td>pad</td></tr></table>", refusedNote, ""},
        {"<table cellspacing=\"100000000\"><tr><td>pad</td></tr></table>", refusedNote, ""},
        {"<style>td { padding: 40000000px }</style><table><tr><td>pad</td></tr></table>", refusedNote, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 60));
        const std::string file = (folder_ / "bounds.chm").string();
        const std::string page = "<html><head><title>Bounds</title></head><body>" + c.body + "</body></html>";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << MakeChm({{"/HTML_en/page.htm", page}});
        EXPECT_EQ(HelpPageLaidOutWhole(page), c.note.empty() && c.body.find('\0') == std::string::npos);
        OpenHelpViewer("mk:@MSITStore:" + file + "::/HTML_en/page.htm");
        ProcessPendingEvents();
        ASSERT_EQ(HelpWindowCount(), 1);
        const std::string text = LastHelpWindowText();
        if (c.note.empty()) {
            EXPECT_EQ(text.find("The help page is too"), std::string::npos) << text.substr(0, 200);
        } else {
            EXPECT_NE(text.find(c.note), std::string::npos) << text.substr(0, 200);
            if (c.note == cutNote) {
                EXPECT_NE(text.find(cutNoteRu), std::string::npos) << text.substr(0, 200);
            }
        }
        EXPECT_NE(text.find(c.shown), std::string::npos) << text.substr(0, 200);
        EXPECT_EQ(text.find(std::string(513, 'w')), std::string::npos);
        EXPECT_LE(text.size(), 70000u);
        CloseHelpWindows();
        ProcessPendingEvents();
    }
}

// A start page of a mebibyte of NUL bytes, or of one word, opens at once
// (the layout of either took minutes): the NUL bytes are dropped, the word
// cut, each under the note (an empty window without a word tells nothing).
TEST_F(HelpViewer, AMebibyteOfNulBytesOrOfOneWordOpens)
{
    for (const char letter : {'\0', 'w'}) {
        const std::string file = (folder_ / "long.chm").string();
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << MakeChm({{"/index.htm", "<html><body><p>" + std::string(1 << 20, letter) + "</p></body></html>"}});
        OpenHelpViewer("mk:@MSITStore:" + file);
        ProcessPendingEvents();
        ASSERT_EQ(HelpWindowCount(), 1);
        GrabLastHelpWindow();
        const std::string text = LastHelpWindowText();
        EXPECT_LE(text.size(), 1000u) << letter;
        EXPECT_NE(text.find("The help page is too long"), std::string::npos) << letter;
        EXPECT_NE(text.find("Страница справки слишком велика"), std::string::npos) << letter;
        CloseHelpWindows();
        ProcessPendingEvents();
    }
}

}  // namespace
