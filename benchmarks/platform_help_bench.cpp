// A help request as the help viewer makes it: the check of the file's layout,
// the help library's open and the read of one page, with the check of the
// compressed blocks that page needs.  On a crafted file of N frames of
// nothing (128 bytes a 32 KiB frame, 256 times, no decoder reset among them)
// the request for the first page costs the same whatever N; the request for
// the last page is refused before any block is decoded; the page at the
// bound of a read is the most one request may decode.  Our own help is timed
// per request too, and so is what a request to the help viewer process costs
// the program and what showing a page there takes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "../tests/platform/chm_maker.h"
#include "../tests/platform/help_crafted_file.h"
#include "offscreen_application.h"
#include "platform/application.h"
#include "platform/help_file_check.h"
#include "platform/help_viewer.h"
#include "platform/msgbox.h"

namespace {

// A scratch folder for the crafted files, removed at exit.
struct ScratchFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("help_bench_" + std::to_string(::getpid()));
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::filesystem::path& Folder()
{
    static const ScratchFolder folder;
    return folder.path;
}

// The crafted file of `frames` frames, written once a size.
const std::string& CraftedFile(std::uint32_t frames)
{
    static std::map<std::uint32_t, std::string> written;
    auto found = written.find(frames);
    if (found != written.end())
        return found->second;
    helpcraft::Options options;
    options.frames = frames;
    const std::uint64_t boundFrames = platform::HelpFileCheck::LongestDecodeBytes / helpcraft::FrameBytes;
    const std::uint64_t lastFrame = frames - 1;
    const std::uint64_t boundFrame = (boundFrames < frames ? boundFrames : frames) - 1;
    options.objects = {{"/index.htm", 0, 4096},
                       {"/bound.htm", boundFrame * helpcraft::FrameBytes, 4096},
                       {"/last.htm", lastFrame * helpcraft::FrameBytes, 4096}};
    const std::string path = (Folder() / ("crafted_" + std::to_string(frames) + ".chm")).string();
    std::ofstream(path, std::ios::binary) << helpcraft::HelpFile(options);
    return written.emplace(frames, path).first->second;
}

void Request(benchmark::State& state, const std::string& file, const std::string& page, bool expectRead)
{
    for (auto _ : state) {
        std::string content, shown, error;
        const bool read = platform::ReadHelpPage(file, page, content, shown, error);
        if (read != expectRead) {
            state.SkipWithError((page + (read ? " was read" : " was refused: " + error)).c_str());
            return;
        }
        benchmark::DoNotOptimize(content.data());
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}

void BM_HelpRequestFirstPage(benchmark::State& state)
{
    Request(state, CraftedFile(static_cast<std::uint32_t>(state.range(0))), "/index.htm", true);
}
BENCHMARK(BM_HelpRequestFirstPage)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_HelpRequestLastPage(benchmark::State& state)
{
    // Up to 2,112 frames it lies within the bound and is read; past it, refused.
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    const bool withinBound = frames <= platform::HelpFileCheck::LongestDecodeBytes / helpcraft::FrameBytes;
    Request(state, CraftedFile(frames), "/last.htm", withinBound);
}
BENCHMARK(BM_HelpRequestLastPage)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

// The page in the last frame a read may decode: the dearest request there is.
void BM_HelpRequestPageAtTheBound(benchmark::State& state)
{
    Request(state, CraftedFile(static_cast<std::uint32_t>(state.range(0))), "/bound.htm", true);
}
BENCHMARK(BM_HelpRequestPageAtTheBound)->Arg(10000)->Arg(300000)->Unit(benchmark::kMillisecond);

// The check alone for that page: the walk of its 66 MiB of blocks (the
// rest of the request is the help library's own decoding of them).
void BM_HelpCheckPageAtTheBound(benchmark::State& state)
{
    const std::string& file = CraftedFile(static_cast<std::uint32_t>(state.range(0)));
    const std::uint64_t boundFrames = platform::HelpFileCheck::LongestDecodeBytes / helpcraft::FrameBytes;
    for (auto _ : state) {
        platform::HelpFileCheck check(file);
        if (!check.ObjectIsSound(1, (boundFrames - 1) * helpcraft::FrameBytes, 4096)) {
            state.SkipWithError("refused");
            return;
        }
    }
}
BENCHMARK(BM_HelpCheckPageAtTheBound)->Arg(10000)->Unit(benchmark::kMillisecond);

// Our own help, compiled beside the benchmarks (build/<dir>/Help).
std::string OwnHelp()
{
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    return (exe.parent_path().parent_path() / "Help" / "ZIZude_veve_help_en.chm").string();
}

void BM_HelpRequestOwnHelp(benchmark::State& state)
{
    const std::string file = OwnHelp();
    if (!std::filesystem::exists(file)) {
        state.SkipWithError(("no compiled help at " + file).c_str());
        return;
    }
    const char* const pages[] = {"", "/HTML_en/Dialog/calc.htm", "/HTML_en/images/flow.png"};
    Request(state, file, pages[state.range(0)], true);
}
BENCHMARK(BM_HelpRequestOwnHelp)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// What a help request costs the program: the address handed on, and the
// viewer process started for it and told the page, up to the return; the
// viewer's own work is not waited for.  The page is our own, or one whose
// layout never ends (the viewer is ended between the iterations).
void BM_HelpRequestReturns(benchmark::State& state)
{
    benchapp::StartOffscreenApplication();
    const std::string spinning = (Folder() / "spinning.chm").string();
    std::ofstream(spinning, std::ios::binary)
        << helpfile::MakeChm({{"/index.htm", "<html><body><table cellpadding=\"1e9\"><tr><td>pad</td></tr></table>"
                                             "</body></html>"}});
    const std::string address = state.range(0) == 0 ? "mk:@MSITStore:" + OwnHelp() + "::/HTML_en/Dialog/calc.htm"
                                                    : "mk:@MSITStore:" + spinning;
    platform::SetMessageBoxHook([](const platform::MessageBoxRequest&) { return platform::MsgAnswer::Ok; });
    for (auto _ : state) {
        state.PauseTiming();
        platform::CloseHelpWindows();
        state.ResumeTiming();
        platform::OpenHelpViewer(address);
        platform::ProcessPendingEvents();
    }
    platform::CloseHelpWindows();
    platform::SetMessageBoxHook({});
}
BENCHMARK(BM_HelpRequestReturns)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// Answers every message box with OK and counts them, while it lives: a
// request that shows a box instead of its window is no measurement.
struct CountedBoxes {
    CountedBoxes()
    {
        platform::SetMessageBoxHook([this](const platform::MessageBoxRequest&) {
            ++count;
            return platform::MsgAnswer::Ok;
        });
    }
    ~CountedBoxes() { platform::SetMessageBoxHook({}); }
    CountedBoxes(const CountedBoxes&) = delete;
    CountedBoxes& operator=(const CountedBoxes&) = delete;
    int count = 0;
};

// The whole request as the user makes it: the address handed to the viewer,
// the page read and shown in a help window with its pictures by a viewer
// started for it, the window and the viewer closed again.
void WindowRequest(benchmark::State& state, const std::string& address)
{
    benchapp::StartOffscreenApplication();
    CountedBoxes boxes;
    for (auto _ : state) {
        platform::OpenHelpViewer(address);
        platform::ProcessPendingEvents();
        if (platform::HelpWindowCount() != 1 || boxes.count != 0) {
            state.SkipWithError("no help window");
            break;
        }
        platform::CloseHelpWindows();
        platform::ProcessPendingEvents();
    }
}

void BM_HelpWindowOwnHelp(benchmark::State& state)
{
    const char* const pages[] = {"", "::/HTML_en/Dialog/calc.htm", "::/HTML_en/introduction.htm"};
    WindowRequest(state, "mk:@MSITStore:" + OwnHelp() + pages[state.range(0)]);
}
BENCHMARK(BM_HelpWindowOwnHelp)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A page of our own help shown by the viewer already running (a help window
// of the file open), and closed with Esc.
void BM_HelpWindowOwnHelpToTheRunningViewer(benchmark::State& state)
{
    benchapp::StartOffscreenApplication();
    CountedBoxes boxes;
    const std::string file = "mk:@MSITStore:" + OwnHelp();
    platform::OpenHelpViewer(file);
    const char* const pages[] = {"::/HTML_en/Dialog/calc.htm", "::/HTML_en/introduction.htm"};
    for (auto _ : state) {
        platform::OpenHelpViewer(file + pages[state.range(0)]);
        platform::ProcessPendingEvents();
        if (platform::HelpWindowCount() != 2 || boxes.count != 0) {
            state.SkipWithError("no help window");
            break;
        }
        platform::PressEscapeInNewestHelpWindow();
    }
    platform::CloseHelpWindows();
}
BENCHMARK(BM_HelpWindowOwnHelpToTheRunningViewer)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_HelpWindowPageAtTheBound(benchmark::State& state)
{
    WindowRequest(state, "mk:@MSITStore:" + CraftedFile(static_cast<std::uint32_t>(state.range(0))) + "::/bound.htm");
}
BENCHMARK(BM_HelpWindowPageAtTheBound)->Arg(300000)->Unit(benchmark::kMillisecond);

// A start page whose text is `bytes` bytes that the layout cannot break:
// NUL bytes, or one word.  The text engine lays out a line without a break
// in time that grows as the square of its length (minutes for a mebibyte);
// the help window drops the NUL bytes and cuts the word at its bound.
const std::string& LongPageFile(std::int64_t bytes, bool word)
{
    static std::map<std::pair<std::int64_t, bool>, std::string> written;
    auto found = written.find({bytes, word});
    if (found != written.end())
        return found->second;
    const std::string page = "<html><body><p>" + std::string(static_cast<std::size_t>(bytes), word ? 'w' : '\0') +
                             "</p></body></html>";
    const std::string path =
        (Folder() / ((word ? "word_" : "nul_") + std::to_string(bytes) + ".chm")).string();
    std::ofstream(path, std::ios::binary) << helpfile::MakeChm({{"/index.htm", page}});
    return written.emplace(std::make_pair(bytes, word), path).first->second;
}

// The page read, laid out and drawn in a help window, and the window closed.
void LongPageWindow(benchmark::State& state, bool word)
{
    benchapp::StartOffscreenApplication();
    const std::string address = "mk:@MSITStore:" + LongPageFile(state.range(0), word);
    CountedBoxes boxes;
    for (auto _ : state) {
        platform::OpenHelpViewer(address);
        platform::ProcessPendingEvents();
        if (platform::HelpWindowCount() != 1 || boxes.count != 0) {
            state.SkipWithError("no help window");
            break;
        }
        benchmark::DoNotOptimize(platform::GrabLastHelpWindow().pixels.data());
        platform::CloseHelpWindows();
        platform::ProcessPendingEvents();
    }
    state.counters["page_KiB"] = static_cast<double>(state.range(0)) / 1024.0;
}

void BM_HelpWindowPageOfNulBytes(benchmark::State& state)
{
    LongPageWindow(state, false);
}
BENCHMARK(BM_HelpWindowPageOfNulBytes)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_HelpWindowPageOfOneWord(benchmark::State& state)
{
    LongPageWindow(state, true);
}
BENCHMARK(BM_HelpWindowPageOfOneWord)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
