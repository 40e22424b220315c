// The Tests commands from the menu, on the demo runabout and its sea trials,
// with each allocation of a command refused in turn as a system short of
// memory refuses one: every refusal ends in the command's box about the
// memory, with the data files as they were, and the program goes on.  Tests
// > Prop Correction up to the start of its run, whose worker then stops at
// once; and the start of that run where the system refuses its thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_fixture.h"
#include "core/state.h"
#include "dbcommands/state.h"
#include "optimisation/correction_end_note.h"
#include "optimisation/correction_run.h"
#include "optimisation/fit_variables_dialog.h"
#include "optimisation/state.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/run.h"
#include "records/state.h"
#include "results/correlation_chart.h"
#include "seatrials/batches.h"
#include "seatrials/editor_scripts.h"
#include "support/child_process.h"
#include "support/refused_allocation.h"

namespace {

constexpr int kTestsMenu = 6;
constexpr int kPayloadSeries = 2;
constexpr int kSelectEdit = 3;
constexpr int kPropCorrection = 6;
constexpr int kFindPropSeries = 8;
constexpr int kHistogram = 10;
constexpr int kDesignDialog = 200;
constexpr int kAdditionalParametersDialog = 206;

class TestsMenuRefused : public apptest::AppFixture {
protected:

    void SetUp() override
    {
        AppFixture::SetUp();
        OpenRunaboutTrial16(2);
        // The run ends as soon as it starts: the command is what is swept.
        optimisation::ResultWindowPauseMs = 0;
        optimisation::SlipChartPauseMs = 0;
        optimisation::CorrectionSearchOverride = [] { core::RunFlag = false; };
    }
    void TearDown() override
    {
        testsupport::StopRefusingAllocations();
        platform::StopAndJoinRun();
        platform::ClearDialogScripts();
        AppFixture::TearDown();
    }


    // The feature dialog accepted as it opens; the scripts queued before
    // dropped.
    static void AcceptFeatureDialog()
    {
        platform::ClearDialogScripts();
        platform::DialogScript ok;
        ok.Click(1);
        platform::PushDialogScript(kDesignDialog, ok);
    }
    // The dialogs of Tests > Prop Correction accepted as they open (C0 to
    // C4 and P fitted).
    static void AcceptCorrectionDialogs()
    {
        AcceptFeatureDialog();
        platform::DialogScript ok;
        ok.Click(1);
        platform::PushDialogScript(optimisation::kFitVariablesDialogEn, ok);
        platform::PushDialogScript(kAdditionalParametersDialog, ok);
    }
    // Tests > Prop Correction from the menu; true when its run started.
    static bool StartCorrection()
    {
        AcceptCorrectionDialogs();
        EXPECT_TRUE(platform::ChooseMenuItem(kTestsMenu, kPropCorrection));
        return platform::RunInProgress();
    }
    // The run's end, with the events of the user-interface thread handled
    // as the event loop would.
    static void WaitForRun()
    {
        while (platform::RunInProgress()) {
            platform::HandleEventsFor(2);
        }
        platform::JoinRun();
    }
    // The files of `now` that `other` does not hold as they are.
    static std::string Unlike(const Files& now, const Files& other, const std::string& name)
    {
        std::string text = "\n    against " + name + ":";
        for (const auto& [path, bytes] : now) {
            const auto found = other.find(path);
            if (found == other.end()) text += " (new) " + path;
            else if (found->second != bytes) text += " " + path;
        }
        for (const auto& [path, bytes] : other)
            if (now.count(path) == 0) text += " (gone) " + path;
        return text;
    }
    std::string AllBoxesText() const
    {
        std::string all;
        for (const auto& b : boxes) all += "\n  box: " + b.text;
        return all;
    }
    // No run, and the correction mode and the run's flag given back, the
    // menus as they were before the command.
    static bool NothingRuns()
    {
        return !platform::RunInProgress() && !core::CorrectionMode && !core::RunFlag &&
               platform::GetMenuItemState(kTestsMenu, 0).enabled;
    }

    // A command from the menu, and what is made ready for it and waited for
    // around it, outside the allocations counted.
    struct Command {
        int slot = 0;                         // of the Tests menu
        std::function<void()> prepare;        // its dialogs' scripts, the modes it finds
        std::function<void()> settle;         // what it started, ended
        std::function<bool()> succeeded;      // after a run that no refusal cut
        std::function<void(const std::string& which)> refused;  // what a refusal leaves
    };
    void Run(const Command& c)
    {
        if (c.prepare) c.prepare();
        EXPECT_TRUE(platform::ChooseMenuItem(kTestsMenu, c.slot));
    }
    // The command once to count its allocations on the user-interface
    // thread, then again with each refused in turn (each `stride`-th, from
    // the first, where the command allocates too much for every one): one
    // box about the memory, the data files as before, the program as the
    // command found it (`refused`), and the command again succeeding.  A
    // long sweep runs in `parts` tests of its own (TestsMenuRefusedPart),
    // `part` taking every parts-th of those allocations from its own.
    void Sweep(const Command& c, std::int64_t stride = 1, int part = 0, int parts = 1)
    {
        const Files before = DataFiles();
        // A first run makes what the program makes once (the dialog
        // templates): from then on each run allocates the same.
        Run(c);
        if (c.settle) c.settle();
        boxes.clear();
        if (c.prepare) c.prepare();
        testsupport::RefuseAllocationAt(0);
        EXPECT_TRUE(platform::ChooseMenuItem(kTestsMenu, c.slot));
        const std::int64_t count = testsupport::StopRefusingAllocations();
        ASSERT_TRUE(c.succeeded());
        if (c.settle) c.settle();
        ASSERT_EQ(MemoryBoxes(), 0);
        ASSERT_EQ(DataFiles(), before);
        ASSERT_GT(count, 100);

        for (std::int64_t n = 1 + stride * part; n <= count; n += stride * parts) {
            const std::string which = "allocation " + std::to_string(n) + " of " + std::to_string(count);
            boxes.clear();
            if (c.prepare) c.prepare();
            testsupport::RefuseAllocationAt(n);
            try {
                platform::ChooseMenuItem(kTestsMenu, c.slot);
            } catch (const std::bad_alloc&) {
                ADD_FAILURE() << which << ": std::bad_alloc out of the command";
            }
            testsupport::StopRefusingAllocations();
            // A run may make an allocation or two fewer than the counted one
            // (a container of the test's recorders that grew then).
            if (!testsupport::AllocationWasRefused()) {
                EXPECT_GE(n, count - 2) << which;
                EXPECT_TRUE(c.succeeded()) << which;
                if (c.settle) c.settle();
                return;
            }
            EXPECT_EQ(MemoryBoxes(), 1) << which;
            EXPECT_TRUE(NothingRuns()) << which;
            c.refused(which);
            EXPECT_EQ(DataFiles(), before) << which;
            if (HasFailure()) return;

            // The program goes on: the command again succeeds.
            boxes.clear();
            Run(c);
            EXPECT_TRUE(c.succeeded()) << which;
            if (c.settle) c.settle();
            EXPECT_EQ(MemoryBoxes(), 0) << which;
            if (HasFailure()) return;
        }
    }
};

// The sweeps in parts: each part a test of its own, so that they run side
// by side in the shards of their ctest entry and none takes long on a busy
// computer.
constexpr int kSweepParts = 6;
class TestsMenuRefusedPart : public TestsMenuRefused, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(Sweep, TestsMenuRefusedPart, ::testing::Range(0, kSweepParts));

// Every allocation of the command on the user-interface thread, from the
// menu to the start of the run: the feature dialog, the sample of the
// trials of props like the selected one, the fit variables and additional
// parameters dialogs, the run's copy of the project and its thread.
TEST_P(TestsMenuRefusedPart, PropCorrectionUpToItsRun)
{
    Command c;
    c.slot = kPropCorrection;
    c.prepare = AcceptCorrectionDialogs;
    c.settle = WaitForRun;
    c.succeeded = [] { return platform::RunInProgress(); };
    c.refused = [](const std::string& which) { EXPECT_TRUE(records::TestSample.empty()) << which; };
    Sweep(c, 1, GetParam(), kSweepParts);
}

// Tests > Payload Series switched on: the trials of the project's hull,
// motor and prop read from test.dat, the series of working points at their
// payloads and the two charts against them.  Some four thousand
// allocations, most of them the charts': every seventeenth is refused.
TEST_P(TestsMenuRefusedPart, PayloadSeries)
{
    Command c;
    c.slot = kPayloadSeries;
    c.prepare = [] {
        core::PayloadSeriesMode = false;
        platform::ClearDialogScripts();
        platform::DialogScript close;
        close.Close();
        platform::PushDialogScript(results::kCorrelationChartDialogEn, close);
        platform::PushDialogScript(results::kCorrelationChartDialogEn, close);
    };
    c.succeeded = [] { return core::PayloadSeriesMode && records::TestSampleCount >= 3; };
    c.refused = [](const std::string& which) {
        EXPECT_FALSE(core::PayloadSeriesMode) << which;
        EXPECT_TRUE(records::TestSample.empty()) << which;
    };
    Sweep(c, 17, GetParam(), kSweepParts);
}

// Tests > Select/Edit: the tests read and listed with their hulls, motors
// and props, a line of the list made, and the editor closed with Cancel.
TEST_P(TestsMenuRefusedPart, SelectEdit)
{
    std::shared_ptr<platform::DialogScriptRun> shown;
    Command c;
    c.slot = kSelectEdit;
    c.prepare = [&shown] { shown = seatrialstest::ListALineAndCancel(); };
    c.succeeded = [&shown] { return shown->ran && !seatrials::ShownTests.empty(); };
    // Closed, or open with its lists whole (a list the memory refused shows
    // no line, and says so).
    c.refused = [](const std::string& which) {
        EXPECT_FALSE(records::SingleTestMode) << which;
        if (!records::TestFileOpen()) {
            EXPECT_TRUE(records::TestSample.empty()) << which;
        }
    };
    Sweep(c, 1, GetParam(), kSweepParts);
}

// Tests > Find Prop Series: the feature dialog, the series of the props of
// every trial, and their log.
TEST_P(TestsMenuRefusedPart, FindPropSeries)
{
    Command c;
    c.slot = kFindPropSeries;
    c.prepare = [] {
        AcceptFeatureDialog();
        std::filesystem::remove(seatrials::kBatchLogFile);
    };
    c.succeeded = [] { return core::OkFlag && std::filesystem::exists(seatrials::kBatchLogFile); };
    c.refused = [](const std::string& which) { EXPECT_EQ(dbcommands::GroupCount, 0) << which; };
    Sweep(c, 1, GetParam(), kSweepParts);
}

// Tests > Histogram: the feature dialog, the sample of every trial of a prop
// of the selected one's structure, the statistics and the two charts (the
// classes are not written back, No to the question: the histograms' own
// sweep writes them).  Every fifth allocation is refused.
TEST_P(TestsMenuRefusedPart, Histogram)
{
    Command c;
    c.slot = kHistogram;
    c.prepare = AcceptFeatureDialog;
    c.succeeded = [this] { return core::OkFlag && AnyBoxWithText("Write histo data"); };
    c.refused = [](const std::string& which) { EXPECT_TRUE(records::TestSample.empty()) << which; };
    Sweep(c, 5, GetParam(), kSweepParts);
}

// Tests > Prop Correction run to its end and saved, its search cut to the
// final evaluation (the fit variables' start values): the sample's trials
// computed with the project's solvers, the progress page, the status table,
// the four result windows, and the save on the user-interface thread (the
// final evaluation's tests, the prop's series, the whole sample).  Each
// allocation of the run's worker in turn (every 307th of some seven
// thousand, most of them the solvers') and each of the save (every 11th of
// some four hundred and fifty) refused: the run
// ends with one box about the memory, no run left and the menus back, and
// the data files as the start, No or Yes leaves them; or else the note of
// the end stands, the box names it, and the next start names the prop in
// its own box and removes the note.  The command then runs again to its
// save.  Each run in a process of its own, from the project as it was
// opened, so that a refusal that ends the program fails the test; the
// files are put back after it.  The worker's allocations are refused with
// the toolkit's own among them: it leaves whatever the toolkit does (its
// fonts, their measures, the texts and charts it draws, the result windows'
// pictures) to the user-interface thread, so not one of them is made by the
// toolkit's code that cannot unwind, and each such allocation that an
// unrefused run made is refused in turn as well.  On the user-interface
// thread (the save) the toolkit's own are spared: a refusal inside that
// code cannot be unwound by any program.
TEST_F(TestsMenuRefused, PropCorrectionRunToItsSave)
{
    struct Side {
        std::int64_t nth = 0;    // the allocation to refuse; 0: counted only
        std::int64_t count = 0;  // counted in the run
        bool refused = false;
        testsupport::ToolkitAllocations unwindless;  // the toolkit's that cannot unwind
    };
    // Each side's counter armed where the run's own work on its thread
    // begins, and read where it ends.
    static Side worker, save;
    optimisation::CorrectionSearchOverride = [] {
        using optimisation::SearchSettings;
        SearchSettings.HighestMoveCode = 6;  // a pattern move was made
        SearchSettings.FinalEvaluation = true;
        optimisation::SearchState.FinalCriterion = optimisation::PropCorrectionTarget();
        SearchSettings.BestCriterion = optimisation::SearchState.FinalCriterion;
    };
    optimisation::CorrectionWorkSpan = [](bool begins) {
        Side& side = platform::IsUiThread() ? save : worker;
        if (begins) {
            testsupport::RefuseAllocationAt(side.nth, &side == &worker);
            return;
        }
        side.unwindless = testsupport::UnwindlessToolkitAllocations();
        side.count = testsupport::StopRefusingAllocations();
        side.refused = testsupport::AllocationWasRefused();
    };
    // The save's stamps: the same in every run.
    platform::SetClockReading(1700000000);
    // The toolkit's own allocations are spared on the user-interface thread.
    testsupport::SpareToolkitAllocations(true);
    const std::shared_ptr<void> restore(nullptr, [](void*) {
        platform::SetClockReading(-1);
        testsupport::SpareToolkitAllocations(false);
    });
    const std::filesystem::path told = Folder() / "child.txt";
    const std::filesystem::path note = Folder() / "Test" / optimisation::kCorrectionEndNote;
    const Files start = DataFiles();
    const auto putBack = [&] {
        for (const auto& [path, bytes] : DataFiles())
            if (start.count(path) == 0) std::filesystem::remove(path);
        for (const auto& [path, bytes] : start) apptest::WriteFileBytes(path, bytes);
    };
    // The command from the menu to the end of its run, the save's question
    // answered `answer`.
    const auto run = [this](platform::MsgAnswer answer) {
        boxRecorder.fallback = [answer](const platform::MessageBoxRequest& r) {
            return r.buttons == platform::MsgButtons::YesNo || r.buttons == platform::MsgButtons::YesNoCancel
                       ? answer
                       : platform::MsgAnswer::Ok;
        };
        AcceptCorrectionDialogs();
        platform::DialogScript close;
        close.Close();
        platform::PushDialogScript(results::kCorrelationChartDialogEn, close);
        platform::PushDialogScript(results::kCorrelationChartDialogEn, close);
        boxes.clear();
        platform::ChooseMenuItem(kTestsMenu, kPropCorrection);
        WaitForRun();
        platform::ClearDialogScripts();
    };
    const auto readTold = [&] {
        std::ifstream in(told);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // A run in a child process; `work` tells what it found in `told`.
    const auto inChild = [&](const std::function<std::string()>& work) {
        std::filesystem::remove(told);
        const std::string end = testsupport::EndInChild([&] {
            const std::string found = work();
            std::ofstream(told) << found;
            return true;
        });
        std::string found = readTold();
        putBack();
        if (!end.empty()) found += "the child process: " + end;
        return found;
    };

    // Unrefused: as No and as Yes leave the files, and how many allocations.
    Files declined, saved;
    std::int64_t workerCount = 0, saveCount = 0;
    testsupport::ToolkitAllocations workerUnwindless;
    for (const auto answer : {platform::MsgAnswer::No, platform::MsgAnswer::Yes}) {
        const std::string found = inChild([&] {
            run(answer);
            if (MemoryBoxes() != 0 || !NothingRuns() || !AnyBoxWithText("Update all records of the series?"))
                return "the run" + AllBoxesText();
            (answer == platform::MsgAnswer::No ? declined : saved) = DataFiles();
            std::string bytes;
            for (const auto& [path, content] : (answer == platform::MsgAnswer::No ? declined : saved))
                bytes += path + '\n' + std::to_string(content.size()) + '\n' + content;
            std::ofstream(Folder() / "files.bin", std::ios::binary) << bytes;
            std::string counts = std::to_string(worker.count) + " " + std::to_string(save.count) + " " +
                                 std::to_string(worker.unwindless.count);
            for (const std::int64_t at : worker.unwindless.first) counts += " " + std::to_string(at);
            return counts;
        });
        std::istringstream countsIn(found);
        countsIn >> workerCount >> saveCount >> workerUnwindless.count;
        for (std::int64_t& at : workerUnwindless.first) countsIn >> at;
        ASSERT_GT(workerCount, 1000) << found;
        ASSERT_GT(saveCount, 100) << found;
        // The files the child left, as it read them.
        std::ifstream in(Folder() / "files.bin", std::ios::binary);
        Files& files = answer == platform::MsgAnswer::No ? declined : saved;
        std::string path;
        while (std::getline(in, path)) {
            std::string size;
            std::getline(in, size);
            std::string content(std::stoull(size), '\0');
            in.read(content.data(), static_cast<std::streamsize>(content.size()));
            files[path] = content;
        }
        std::filesystem::remove(Folder() / "files.bin");
    }
    ASSERT_NE(declined, start);
    ASSERT_NE(saved, declined);

    EXPECT_EQ(workerUnwindless.count, 0) << "allocations of the toolkit's code that cannot unwind on the worker";

    int notes = 0;
    const auto sweep = [&](Side& armed, const std::vector<std::int64_t>& refusals, std::int64_t count,
                           const char* side) {
        for (std::size_t k = 0; k < refusals.size(); ++k) {
            const std::int64_t n = refusals[k];
            const std::string which = std::string(side) + " allocation " + std::to_string(n) + " of " +
                                      std::to_string(count);
            const std::string found = inChild([&]() -> std::string {
                armed.nth = n;
                run(platform::MsgAnswer::Yes);
                armed.nth = 0;
                // The counts differ a little from run to run (the drawing's
                // calls to the user-interface thread): one past the end is
                // no refusal.
                if (!armed.refused)
                    return n > armed.count ? std::string() : "not refused";
                std::string found;
                if (MemoryBoxes() != 1) found += "\n  " + std::to_string(MemoryBoxes()) + " boxes about the memory";
                if (!NothingRuns()) found += "\n  the run, its flags or the menus not given back";
                const Files now = DataFiles();
                const bool noted = std::filesystem::exists(note);
                if (noted) {
                    if (!AnyBoxWithText(note.string()))
                        found += "\n  the note stands, and the box does not name it";
                    boxes.clear();
                    optimisation::NameCutCorrectionEnds();
                    if (boxes.size() != 1 || boxes[0].text.find("\"" + records::ProjectProps[0].Name.Utf8()) ==
                                                 std::string::npos)
                        found += "\n  the next start does not name the prop";
                    if (std::filesystem::exists(note)) found += "\n  the next start leaves the note";
                } else if (now != start && now != declined && now != saved) {
                    found += "\n  the files as no answer leaves them:" + Unlike(now, start, "start") +
                             Unlike(now, declined, "No") + Unlike(now, saved, "Yes");
                }
                if (!found.empty()) return found + AllBoxesText();
                // The program goes on: the command again, to its save (at
                // every fourth point, and after every note).
                if (!noted && k % 4 != 0) return std::string();
                run(platform::MsgAnswer::Yes);
                if (MemoryBoxes() != 0 || !NothingRuns() || DataFiles() != saved)
                    found += "\n  the command again" + AllBoxesText();
                return found.empty() && noted ? "noted" : found;
            });
            if (found == "noted") {
                ++notes;
                continue;
            }
            EXPECT_EQ(found, "") << which;
            if (!found.empty()) return;
        }
    };
    const auto strideOf = [](std::int64_t count, std::int64_t stride) {
        std::vector<std::int64_t> refusals;
        for (std::int64_t n = 1; n <= count; n += stride) refusals.push_back(n);
        return refusals;
    };
    sweep(save, strideOf(saveCount, 11), saveCount, "save");
    // The save stopped between the prop's series and the sample, at least
    // once: the note was seen.
    EXPECT_GT(notes, 0);
    std::vector<std::int64_t> workerRefusals;
    for (const std::int64_t at : workerUnwindless.first)
        if (at > 0) workerRefusals.push_back(at);
    for (const std::int64_t n : strideOf(workerCount, 307)) workerRefusals.push_back(n);
    sweep(worker, workerRefusals, workerCount, "worker");
}

// The system refuses the run its thread (every new thread is refused its
// stack, as where the address space has no room left for one): a box gives
// the system's reason, no run is in progress, and nothing waits for one.
// In a process of its own, whose threads stay refused.
TEST_F(TestsMenuRefused, PropCorrectionWhoseThreadTheSystemRefuses)
{
    const Files before = DataFiles();
    const std::string end = testsupport::EndInChild([this] {
        testsupport::RefuseThreadStacks();
        boxes.clear();
        const bool started = StartCorrection();
        // What Exit waits for: the end of a run in progress.
        platform::StopAndJoinRun();
        return !started && NothingRuns() && boxes.size() == 1 &&
               boxes[0].text.find("The system gave no thread for the prop correction.") == 0 &&
               boxes[0].text.find("\r") != std::string::npos;
    });
    EXPECT_EQ(end, "");
    EXPECT_EQ(DataFiles(), before);
}

}  // namespace
