// The help windows run in a viewer process of their own: a page that freezes
// the layout, takes much memory or ends the viewer leaves the program
// answering, and the user is told that the page could not be shown.
#include "platform/help_viewer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/busy_loops.h"
#include "platform/application.h"
#include "platform/chm_maker.h"
#include "platform/help_pictures.h"
#include "platform/msgbox.h"
#include "platform/ui_calls.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

const std::string NotShown = "The help page could not be shown";
const std::string NotShownRu = "Страницу справки не удалось показать";
const std::string TooLarge = "The help page is too large or damaged to be laid out";
const std::string TooLargeRu = "Страница справки слишком велика или повреждена и не может быть размечена";
const std::string Stopped =
    "The help viewer was stopped and did not answer for a minute; it was ended. The \"?\" button starts a new one.";
const std::string StoppedRu =
    "Программа просмотра справки остановлена и минуту не отвечала; она закрыта. Кнопка \"?\" запустит новую.";
const std::string NotWorking =
    "The help viewer neither answered nor worked for a minute; it was ended. The \"?\" button starts a new one.";
const std::string NotWorkingRu =
    "Программа просмотра справки минуту не отвечала и не работала; она закрыта. Кнопка \"?\" запустит новую.";

// A page whose layout never ends in the text engine: a cell padding past
// its fixed-point lengths, written as the markup bounds do not read it.
const std::string SpinningPage =
    "<html><body><table cellpadding=\"1e9\"><tr><td>pad</td></tr></table></body></html>";
const std::string SoundPage = "<html><head><title>Sound</title></head><body><p>Sound page</p></body></html>";

class HelpViewerProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() / ("help_viewer_process_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes_.push_back(request.text);
            return MsgAnswer::Ok;
        });
    }
    void TearDown() override
    {
        CloseHelpWindows();
        SetHelpViewerSilence(0);
        SetHelpViewerProgram({});
        SetMessageBoxHook(nullptr);
        std::filesystem::remove_all(folder_);
    }

    std::string HelpFile(const std::string& name, const std::vector<std::pair<std::string, std::string>>& objects)
    {
        const std::string file = (folder_ / name).string();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << helpfile::MakeChm(objects);
        return file;
    }

    // Lets the program's events run for `ms`, as its event loop would.
    static void RunEventsFor(int ms)
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Lets the program's events run until `done` holds; false when it does
    // not within two minutes (a bound for a fault, not a measure).
    static bool RunEventsUntil(const std::function<bool()>& done)
    {
        const Clock::time_point end = Clock::now() + std::chrono::minutes(2);
        while (!done()) {
            if (Clock::now() > end)
                return false;
            ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // A stand-in for the viewer: a shell script the program starts in its
    // place (SetHelpViewerProgram).
    std::string Script(const std::string& name, const std::string& text)
    {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "#!/bin/sh\n" << text;
        std::filesystem::permissions(path, std::filesystem::perms(0755));
        return path;
    }

    // The processor time a process's main thread has spent, in seconds: its
    // utime and stime (the 14th and 15th fields of its stat, counted from the
    // name in parentheses, which may hold blanks).
    static double MainThreadCpuSeconds(std::int64_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t name = line.rfind(')');
        if (name == std::string::npos)
            return 0.0;
        std::istringstream fields(line.substr(name + 1));
        std::string field;
        unsigned long long ticks = 0;
        for (int k = 3; k <= 15 && fields >> field; ++k)
            if (k >= 14)
                ticks += std::stoull(field);
        return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

    int BoxesSaying(const std::string& text) const
    {
        return static_cast<int>(
            std::count_if(boxes_.begin(), boxes_.end(), [&](const std::string& box) { return box.find(text) != std::string::npos; }));
    }

    std::filesystem::path folder_;
    std::vector<std::string> boxes_;
};

// While the viewer is frozen in a page's layout, the program's event loop
// runs a queued call at once: judged by the processor time the spinning
// viewer spends meanwhile, not by the clock, so a busy computer (which slows
// the program and the viewer alike) cannot fail it.  The median of ten calls
// costs the viewer at most 0.1 s, each at most 1 s, well within the 2 s a
// page may cost it: a program that waited for the viewer would let it spend
// its whole page.  A second request for help while the viewer is stuck waits
// for it: the viewer gives the page up once it has cost its bound of
// processor time, the user is told that the first page is too large to be
// laid out, and the second opens in a fresh viewer.
TEST_F(HelpViewerProcess, TheProgramAnswersWhileTheViewerSpinsAndASecondRequestGoesToAFreshOne)
{
    const std::string file = HelpFile("spin.chm", {{"/spin.htm", SpinningPage}, {"/sound.htm", SoundPage}});
    OpenHelpViewer("mk:@MSITStore:" + file + "::/spin.htm");
    ProcessPendingEvents();
    const std::vector<std::int64_t> stuck = HelpViewerProcessIds();
    ASSERT_EQ(stuck.size(), 1u);

    std::vector<double> viewerCpuSeconds;
    for (int call = 0; call < 10; ++call) {
        std::atomic<bool> ran{false};
        double ranAt = 0.0;
        const double postedAt = MainThreadCpuSeconds(stuck[0]);
        PostToUiThread([&] {
            ranAt = MainThreadCpuSeconds(stuck[0]);
            ran = true;
        });
        ASSERT_TRUE(RunEventsUntil([&] { return ran.load(); })) << "the queued call " << call << " did not run";
        viewerCpuSeconds.push_back(ranAt - postedAt);
        RunEventsFor(50);
    }
    std::sort(viewerCpuSeconds.begin(), viewerCpuSeconds.end());
    EXPECT_LE(viewerCpuSeconds[viewerCpuSeconds.size() / 2], 0.1);
    EXPECT_LE(viewerCpuSeconds.back(), 1.0);
    // Still frozen, and nobody told yet.
    EXPECT_EQ(HelpViewerProcessIds(), stuck);
    EXPECT_TRUE(boxes_.empty());

    OpenHelpViewer("mk:@MSITStore:" + file + "::/sound.htm");
    ProcessPendingEvents();
    EXPECT_EQ(HelpWindowCount(), 1);
    EXPECT_NE(LastHelpWindowText().find("Sound page"), std::string::npos) << LastHelpWindowText();
    const std::vector<std::int64_t> fresh = HelpViewerProcessIds();
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_NE(fresh[0], stuck[0]);
    EXPECT_NE(::kill(static_cast<pid_t>(stuck[0]), 0), 0) << "the frozen viewer still runs";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find(TooLarge + ":\r/spin.htm"), std::string::npos) << boxes_[0];
    EXPECT_NE(boxes_[0].find(TooLargeRu + ":\r/spin.htm"), std::string::npos) << boxes_[0];
}

// A viewer killed (by the system, say, for its memory) leaves the program
// answering: with its window shown there is nothing to tell; with a page
// still to show, the user is told; the next request starts a fresh viewer.
TEST_F(HelpViewerProcess, AKilledViewerLeavesTheProgramAnsweringAndTheNextRequestOpens)
{
    const std::string file = HelpFile("kill.chm", {{"/spin.htm", SpinningPage}, {"/sound.htm", SoundPage}});
    const auto killViewer = [] {
        const std::vector<std::int64_t> ids = HelpViewerProcessIds();
        ASSERT_EQ(ids.size(), 1u);
        ASSERT_EQ(::kill(static_cast<pid_t>(ids[0]), SIGKILL), 0);
        EXPECT_TRUE(RunEventsUntil([] { return HelpViewerProcessIds().empty(); }));
    };

    OpenHelpViewer("mk:@MSITStore:" + file + "::/sound.htm");
    ProcessPendingEvents();
    ASSERT_EQ(HelpWindowCount(), 1);
    killViewer();
    EXPECT_EQ(HelpWindowCount(), 0);
    EXPECT_TRUE(boxes_.empty());

    OpenHelpViewer("mk:@MSITStore:" + file + "::/spin.htm");
    ProcessPendingEvents();
    killViewer();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find(NotShown), std::string::npos) << boxes_[0];

    OpenHelpViewer("mk:@MSITStore:" + file + "::/sound.htm");
    ProcessPendingEvents();
    EXPECT_EQ(HelpWindowCount(), 1);
    EXPECT_NE(LastHelpWindowText().find("Sound page"), std::string::npos);
    EXPECT_EQ(boxes_.size(), 1u);
}

// A link followed in a help window to a page whose layout never ends is
// bounded as a page asked for: the viewer gives it up and the user is told.
TEST_F(HelpViewerProcess, ALinkToAPageThatNeverLaysOutEndsTheViewerWithABox)
{
    const std::string file = HelpFile(
        "link.chm", {{"/spin.htm", SpinningPage},
                     {"/index.htm", "<html><body><p>Start <a href=\"spin.htm\">frozen</a></p></body></html>"}});
    OpenHelpViewer("mk:@MSITStore:" + file + "::/index.htm");
    ProcessPendingEvents();
    ASSERT_EQ(HelpWindowCount(), 1);
    EXPECT_FALSE(ClickHelpLink("spin.htm"));
    EXPECT_TRUE(HelpViewerProcessIds().empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find(TooLarge + ":\r/spin.htm"), std::string::npos) << boxes_[0];
    // The next request opens in a fresh viewer.
    OpenHelpViewer("mk:@MSITStore:" + file + "::/index.htm");
    ProcessPendingEvents();
    EXPECT_EQ(HelpWindowCount(), 1);
}

// Pages crafted past the bounds the window reads from the markup (a padding
// written with an exponent or with character references, or set by the help
// file's own style sheet) are shown refused under a note or, when the page
// costs the viewer more than its bound, given up with a box that says the
// page is too large or damaged to be laid out: the program is never held,
// and no viewer is left frozen.
TEST_F(HelpViewerProcess, CraftedPagesNeverHoldTheProgram)
{
    std::string decimal, hexadecimal;
    for (int digit = 0; digit < 9; ++digit) {
        decimal += "&#57;";
        hexadecimal += "&#x39;";
    }
    const std::string table = "<tr><td>pad</td></tr></table>";
    struct Case {
        std::string head, body, styleSheet;
    };
    const Case cases[] = {
        {"", "<table cellpadding=\"1e9\">" + table, ""},
        {"", "<table cellpadding=\"1E9\">" + table, ""},
        {"", "<table cellpadding=\"" + decimal + "\">" + table, ""},
        {"", "<table cellpadding=\"" + hexadecimal + "\">" + table, ""},
        {"<link rel=\"stylesheet\" type=\"text/css\" href=\"pad.css\">", "<table>" + table,
         "td { padding: 40000000px }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head + c.body.substr(0, 60));
        boxes_.clear();
        const std::string file = HelpFile("crafted.chm", {{"/page.htm", "<html><head><title>Crafted</title>" + c.head +
                                                                            "</head><body>" + c.body + "</body></html>"},
                                                           {"/pad.css", c.styleSheet}});
        OpenHelpViewer("mk:@MSITStore:" + file + "::/page.htm");
        ProcessPendingEvents();
        WaitForHelpViewers();
        const int windows = HelpWindowCount();
        if (windows == 0) {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_NE(boxes_[0].find(TooLarge + ":\r/page.htm"), std::string::npos) << boxes_[0];
            EXPECT_TRUE(HelpViewerProcessIds().empty());
        } else {
            EXPECT_EQ(windows, 1);
            EXPECT_TRUE(boxes_.empty());
            EXPECT_NE(LastHelpWindowText().find("The help page is too complex to be shown."), std::string::npos)
                << LastHelpWindowText();
        }
        CloseHelpWindows();
        EXPECT_TRUE(HelpViewerProcessIds().empty());
    }
}

// The pictures of one page decode to a bounded size, each object counted
// once however many addresses name it: a picture of 1 Mi pixels under
// twelve addresses is shown at each (counted by address it would pass the
// bound of 8 Mi), and one of 8.4 Mi pixels under four addresses is shown as
// missing at each.  Each address is drawn 16 x 16, red when shown.
TEST_F(HelpViewerProcess, ThePicturesOfAPageAreBoundedByObjectNotByAddress)
{
    std::string page = "<html><body><p>";
    for (int address = 1; address <= 12; ++address)
        page += "<img src=\"small.png?" + std::to_string(address) + "\" width=\"16\" height=\"16\"> ";
    page += "</p><p>";
    for (int address = 1; address <= 4; ++address)
        page += "<img src=\"big.png?" + std::to_string(address) + "\" width=\"16\" height=\"16\"> ";
    page += "</p></body></html>";
    const std::string file =
        HelpFile("pictures.chm", {{"/page.htm", page}, {"/small.png", helpfile::RedPng(1024, 1024, folder_)},
                                   {"/big.png", helpfile::RedPng(2900, 2900, folder_)}});
    OpenHelpViewer("mk:@MSITStore:" + file + "::/page.htm");
    ProcessPendingEvents();
    ASSERT_EQ(HelpWindowCount(), 1);
    EXPECT_EQ(helpfile::RedPixelsShown(), 12 * 16 * 16);
    EXPECT_TRUE(boxes_.empty());
}

// A viewer ends with the program that started it, however that ends (here
// killed): the program is a process between this test and the viewer, and
// this test holds the viewer's input open, so only the program's end can end
// the viewer.
TEST_F(HelpViewerProcess, AViewerEndsWithTheProgramThatStartedIt)
{
    const std::string viewer = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "boat_help_viewer").string();
    ASSERT_TRUE(std::filesystem::exists(viewer)) << viewer;
    const std::string file = HelpFile("ends.chm", {{"/sound.htm", SoundPage}});
    int input[2], report[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        char parent[32];
        std::snprintf(parent, sizeof parent, "%d", static_cast<int>(::getpid()));
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(input[0], STDIN_FILENO);
            const int help = ::open(file.c_str(), O_RDONLY);
            if (help < 0 || ::dup2(help, 3) != 3)
                ::_exit(126);
            ::execl(viewer.c_str(), viewer.c_str(), file.c_str(), parent, "3", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ssize_t wrote = ::write(report[1], &child, sizeof child);
        (void)wrote;
        for (;;)
            ::pause();
    }
    ::close(input[0]);
    ::close(report[1]);
    pid_t child = 0;
    ASSERT_EQ(::read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    ::close(report[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    // Gone, or a zombie that the system has yet to reap.
    const auto running = [child] {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string pid, name, state;
        if (!(stat >> pid >> name >> state))
            return false;
        return state != "Z" && state != "X";
    };
    const Clock::time_point start = Clock::now();
    while (running() && Clock::now() - start < std::chrono::minutes(2))   // a bound for a fault
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(running());
    ::close(input[1]);
}

// A page whose layout never ends is given up for the processor time it cost
// the viewer, not for the time on the clock.  Held to one processor beside
// two busy processes, the viewer gets a third of it: the page is given up
// after about 2 s of the viewer's own time (6 s on the clock), not sooner,
// and not much later.
TEST_F(HelpViewerProcess, ASpinningPageIsGivenUpForTheViewersProcessorTimeNotTheClock)
{
    const std::string file = HelpFile("cpu.chm", {{"/spin.htm", SpinningPage}});
    testsupport::PinnedToOneProcessor pinned;
    testsupport::BusyLoops busy(2, pinned.Processor());
    ASSERT_EQ(busy.Count(), 2);
    const double before = testsupport::EndedChildrenCpuSeconds();
    OpenHelpViewer("mk:@MSITStore:" + file + "::/spin.htm");
    ProcessPendingEvents();
    WaitForHelpViewers();
    EXPECT_TRUE(HelpViewerProcessIds().empty());
    // The viewer has ended and been waited for; the busy processes have not.
    const double viewerSeconds = testsupport::EndedChildrenCpuSeconds() - before;
    EXPECT_GE(viewerSeconds, 1.8);
    EXPECT_LE(viewerSeconds, 3.5);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find(TooLarge + ":\r/spin.htm\r" + file), std::string::npos) << boxes_[0];
}

// The part of the address up to "::" that follows the help file's name is
// the file, whatever the folder holds: "::" (the file up to the first "::",
// "P", is a decoy help file), "%", "#", a tab, a line end and Cyrillic
// letters; the page and the start page open from the folder's own file.
TEST_F(HelpViewerProcess, AFolderPathWithSeparatorsOpensItsOwnHelpFile)
{
    const std::string decoy = HelpFile("P", {{"/index.htm", "<html><body><p>Decoy page</p></body></html>"}});
    const std::string folders[] = {"P::Q", "P::", "100%20%", "a#b", "tab\there", "line\nend", "Справка", "P::Q#%\tП\n"};
    for (const std::string& name : folders) {
        SCOPED_TRACE(name);
        const std::filesystem::path folder = folder_ / name;
        std::filesystem::create_directories(folder);
        const std::string file = (folder / "help.chm").string();
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << helpfile::MakeChm({{"/index.htm", "<html><body><p>Own start page</p></body></html>"},
                                  {"/page.htm", "<html><body><p>Own topic page</p></body></html>"}});
        for (const auto& [page, text] : {std::pair<std::string, std::string>{"::/page.htm#top", "Own topic page"},
                                         std::pair<std::string, std::string>{"", "Own start page"}}) {
            OpenHelpViewer("mk:@MSITStore:" + file + page);
            ProcessPendingEvents();
            ASSERT_EQ(HelpWindowCount(), 1);
            EXPECT_NE(LastHelpWindowText().find(text), std::string::npos) << LastHelpWindowText();
            CloseHelpWindows();
        }
        EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    }
}

// A help file emptied or written over while a window shows it: a link then
// says that the file is damaged (as a first request would), not that the
// topic is missing.
TEST_F(HelpViewerProcess, ALinkAfterTheFileWasEmptiedOrWrittenOverSaysTheFileIsDamaged)
{
    for (const bool emptied : {true, false}) {
        SCOPED_TRACE(emptied ? "emptied" : "written over");
        const std::string file = HelpFile(
            "changed.chm", {{"/index.htm", "<html><body><p>Start <a href=\"other.htm\">other</a></p></body></html>"},
                            {"/other.htm", "<html><body><p>Other page</p></body></html>"}});
        OpenHelpViewer("mk:@MSITStore:" + file + "::/index.htm");
        ProcessPendingEvents();
        ASSERT_EQ(HelpWindowCount(), 1);
        const auto size = std::filesystem::file_size(file);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << (emptied ? std::string() : std::string(size, 'x'));
        EXPECT_TRUE(ClickHelpLink("other.htm"));
        const std::string text = LastHelpWindowText();
        EXPECT_NE(text.find("Help file not found or damaged: " + file), std::string::npos) << text;
        EXPECT_EQ(text.find("Help page not found"), std::string::npos) << text;
        EXPECT_TRUE(boxes_.empty());
        CloseHelpWindows();
    }
}

// The viewer reads the help file the program judged, not what its name
// leads to later: another file renamed over the name after the judgement,
// while a fresh viewer is still starting (a stand-in holds its start until
// the test lets it go) or while a running one has the request in its input
// (it is stopped meanwhile), is not shown; the page shown is the judged
// file's.  A request made after the swap judges the name anew and shows the
// file that stands there now, in a viewer of its own.
TEST_F(HelpViewerProcess, TheViewerShowsTheJudgedFileNotOneSwappedUnderItsName)
{
    const std::string beside = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "boat_help_viewer").string();
    const std::string go = (folder_ / "go").string();
    const std::string held = Script("held_viewer", "while [ ! -e '" + go + "' ]; do sleep 0.01; done\nexec '" + beside + "' \"$@\"\n");
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "a running viewer" : "a viewer starting");
        boxes_.clear();
        std::filesystem::remove(go);
        const std::string file = HelpFile("judged.chm", {{"/a.htm", "<html><body><p>Judged page A</p></body></html>"},
                                                        {"/b.htm", "<html><body><p>Judged page B</p></body></html>"}});
        const std::string other = HelpFile("other.chm", {{"/a.htm", "<html><body><p>Swapped page A</p></body></html>"},
                                                        {"/b.htm", "<html><body><p>Swapped page B</p></body></html>"}});
        std::vector<std::int64_t> viewer;
        if (running) {
            OpenHelpViewer("mk:@MSITStore:" + file + "::/a.htm");
            ProcessPendingEvents();
            ASSERT_EQ(HelpWindowCount(), 1);
            viewer = HelpViewerProcessIds();
            ASSERT_EQ(viewer.size(), 1u);
            ASSERT_EQ(::kill(static_cast<pid_t>(viewer[0]), SIGSTOP), 0);
        } else {
            SetHelpViewerProgram(held);
        }
        // Judged, and handed to the viewer; then the name is swapped.
        OpenHelpViewer("mk:@MSITStore:" + file + "::/b.htm");
        ProcessPendingEvents();
        ASSERT_EQ(::rename(other.c_str(), file.c_str()), 0);
        if (running)
            ASSERT_EQ(::kill(static_cast<pid_t>(viewer[0]), SIGCONT), 0);
        else
            std::ofstream(go).close();
        WaitForHelpViewers();
        std::string text = LastHelpWindowText();
        EXPECT_NE(text.find("Judged page B"), std::string::npos) << text;
        EXPECT_EQ(text.find("Swapped"), std::string::npos) << text;
        EXPECT_EQ(HelpWindowCount(), running ? 2 : 1);

        OpenHelpViewer("mk:@MSITStore:" + file + "::/a.htm");
        ProcessPendingEvents();
        text = LastHelpWindowText();
        EXPECT_NE(text.find("Swapped page A"), std::string::npos) << text;
        EXPECT_EQ(HelpWindowCount(), running ? 3 : 2);
        EXPECT_TRUE(boxes_.empty()) << boxes_.front();
        CloseHelpWindows();
        SetHelpViewerProgram({});
    }
}

// A viewer that cannot be started: the box gives the system's reason in
// both languages, and a file that is there but may not be run is not called
// missing.
TEST_F(HelpViewerProcess, AViewerThatCannotBeStartedGivesTheSystemsReason)
{
    const std::string file = HelpFile("any.chm", {{"/index.htm", SoundPage}});
    const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "boat_help_viewer";
    const std::string notRunnable = (folder_ / "boat_help_viewer").string();
    std::filesystem::copy_file(beside, notRunnable);
    std::filesystem::permissions(notRunnable, std::filesystem::perms(0644));
    struct Case {
        std::string program, english, russian;
    };
    const Case cases[] = {
        {(folder_ / "missing_viewer").string(), "the help viewer was not found:\r" + (folder_ / "missing_viewer").string() +
                                                    "\rNo such file or directory",
         "Нет такого файла или папки"},
        {notRunnable, "the help viewer could not be started:\r" + notRunnable + "\rPermission denied",
         "Отказано в доступе"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        boxes_.clear();
        SetHelpViewerProgram(c.program);
        OpenHelpViewer("mk:@MSITStore:" + file);
        ProcessPendingEvents();
        EXPECT_EQ(HelpWindowCount(), 0);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_NE(boxes_[0].find(c.english), std::string::npos) << boxes_[0];
        EXPECT_NE(boxes_[0].find(c.russian), std::string::npos) << boxes_[0];
    }
    SetHelpViewerProgram({});
    boxes_.clear();
    OpenHelpViewer("mk:@MSITStore:" + file);
    ProcessPendingEvents();
    EXPECT_EQ(HelpWindowCount(), 1);
}

// A page's bound is on its own work, counted from when the viewer's main
// thread was last idle: one viewer shows page after page, each cheap, until
// its main thread has spent more processor time in all than one page may
// (2 s), and it gives none up.
TEST_F(HelpViewerProcess, OneViewerShowsCheapPagesPastAPagesBoundInAll)
{
    std::string page = "<html><body>";
    for (int paragraph = 0; paragraph < 400; ++paragraph)
        page += "<p>Paragraph " + std::to_string(paragraph) +
                " of a long but ordinary help page, laid out and drawn again with each window that shows it.</p>";
    page += "</body></html>";
    const std::string file = HelpFile("cheap.chm", {{"/start.htm", SoundPage}, {"/long.htm", page}});
    ASSERT_TRUE(HelpPageLaidOutWhole(page));
    OpenHelpViewer("mk:@MSITStore:" + file + "::/start.htm");
    ProcessPendingEvents();
    ASSERT_EQ(HelpWindowCount(), 1);
    const std::vector<std::int64_t> viewer = HelpViewerProcessIds();
    ASSERT_EQ(viewer.size(), 1u);
    // Each page in a window of its own, closed again, so the first window
    // keeps the viewer.
    int pages = 0;
    while (MainThreadCpuSeconds(viewer[0]) <= 2.5 && pages < 2000) {
        OpenHelpViewer("mk:@MSITStore:" + file + "::/long.htm");
        ProcessPendingEvents();
        ASSERT_NE(LastHelpWindowText().find("Paragraph 399"), std::string::npos) << "page " << pages;
        PressEscapeInNewestHelpWindow();
        ASSERT_EQ(HelpViewerProcessIds(), viewer) << "page " << pages;
        ++pages;
    }
    EXPECT_GT(MainThreadCpuSeconds(viewer[0]), 2.5) << pages << " pages";
    EXPECT_EQ(HelpWindowCount(), 1);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// A viewer silent for its minute (shortened here to a quarter of a second)
// whose main thread did no work in it is ended, and the box says why and
// that "?" starts a new one: one stopped by a signal with a window open, and
// one held where it does no work (a stand-in asleep from its start).  The
// next request opens in a fresh viewer.
TEST_F(HelpViewerProcess, AViewerSilentForItsMinuteWithoutWorkingIsEndedWithTheReason)
{
    const std::string file = HelpFile("silent.chm", {{"/sound.htm", SoundPage}});
    const std::string sound = "mk:@MSITStore:" + file + "::/sound.htm";
    struct Case {
        std::string name, program;
        bool stopped;
        std::string english, russian;
    };
    const Case cases[] = {
        {"stopped", "", true, Stopped, StoppedRu},
        {"asleep", Script("asleep_viewer", "exec sleep 1000\n"), false, NotWorking, NotWorkingRu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.clear();
        SetHelpViewerProgram(c.program);
        std::vector<std::int64_t> viewer;
        if (c.stopped) {
            // Started and shown with the whole minute, then stopped.
            OpenHelpViewer(sound);
            ProcessPendingEvents();
            ASSERT_EQ(HelpWindowCount(), 1);
            viewer = HelpViewerProcessIds();
            ASSERT_EQ(viewer.size(), 1u);
            ASSERT_EQ(::kill(static_cast<pid_t>(viewer[0]), SIGSTOP), 0);
        }
        SetHelpViewerSilence(250);
        OpenHelpViewer(sound);
        ProcessPendingEvents();
        if (!c.stopped)
            viewer = HelpViewerProcessIds();
        ASSERT_EQ(viewer.size(), 1u);
        ASSERT_TRUE(RunEventsUntil([&] { return !boxes_.empty(); }));
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_NE(boxes_[0].find(NotShown + ":\r/sound.htm\r" + c.english + "\r" + file), std::string::npos) << boxes_[0];
        EXPECT_NE(boxes_[0].find(NotShownRu + ":\r/sound.htm\r" + c.russian + "\r"), std::string::npos) << boxes_[0];
        EXPECT_TRUE(HelpViewerProcessIds().empty());
        EXPECT_NE(::kill(static_cast<pid_t>(viewer[0]), 0), 0) << "the silent viewer still runs";
        SetHelpViewerSilence(0);
    }
    SetHelpViewerProgram({});
    boxes_.clear();
    OpenHelpViewer(sound);
    ProcessPendingEvents();
    EXPECT_EQ(HelpWindowCount(), 1);
    EXPECT_NE(LastHelpWindowText().find("Sound page"), std::string::npos);
    EXPECT_TRUE(boxes_.empty());
}

// A viewer that works, however slowly, is not ended for its silence: a
// stand-in that works on the page, silent, until the test lets it answer
// sees four silences end while it works, then shows the page, and nobody is
// told.  The test ends each silence itself once the stand-in has worked
// since the last, so a busy computer that gives it little of a processor
// changes nothing here.
TEST_F(HelpViewerProcess, AViewerThatWorksThroughItsSilenceIsNotEnded)
{
    const std::string file = HelpFile("slow.chm", {{"/sound.htm", SoundPage}});
    const std::string finish = (folder_ / "finish").string();
    const std::string shown = (folder_ / "shown").string();
    const std::string slow = Script(
        "slow_viewer", "echo ready\n"
                       "read -r line\n"
                       "while [ ! -e '" + finish + "' ]; do\n"
                       "    i=0\n"
                       "    while [ \"$i\" -lt 1000 ]; do i=$((i + 1)); done\n"
                       "done\n"
                       "printf 'shown\\t1\\n'\n"
                       ": > '" + shown + "'\n"
                       "while read -r line; do :; done\n");
    SetHelpViewerProgram(slow);
    SetHelpViewerSilence(std::numeric_limits<int>::max());   // no silence ends on the clock
    OpenHelpViewer("mk:@MSITStore:" + file + "::/sound.htm");
    ProcessPendingEvents();
    const std::vector<std::int64_t> viewer = HelpViewerProcessIds();
    ASSERT_EQ(viewer.size(), 1u);
    for (int silence = 0; silence < 4; ++silence) {
        SCOPED_TRACE(silence);
        // No event runs from here to the silence's end, so the processor
        // time the silence began with (at the request or at the viewer's
        // "ready") is at most `before`.
        const double before = MainThreadCpuSeconds(viewer[0]);
        const Clock::time_point bound = Clock::now() + std::chrono::minutes(2);   // for a fault
        while (MainThreadCpuSeconds(viewer[0]) <= before && Clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(MainThreadCpuSeconds(viewer[0]), before) << "the stand-in does not work";
        EndHelpViewerSilencesNow();
        EXPECT_TRUE(boxes_.empty()) << boxes_.front();
        ASSERT_EQ(HelpViewerProcessIds(), viewer);
        ProcessPendingEvents();
    }
    std::ofstream(finish).close();
    ASSERT_TRUE(RunEventsUntil([&] { return !boxes_.empty() || std::filesystem::exists(shown); }));
    WaitForHelpViewers();
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_EQ(HelpViewerProcessIds(), viewer);
}

}  // namespace
