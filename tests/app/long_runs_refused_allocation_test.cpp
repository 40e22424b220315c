// The optimum-mounting and prop-size runs on the demo runabout, with each
// of a stride of their worker's allocations refused in turn as a system
// short of memory refuses one, the toolkit's own among them: every refusal
// ends the run with one box about the memory, the run's flag, the quiet flag
// and the menus given back, the results file written whole exactly when the
// box says so, and the program goes on: the run again ends as an unrefused
// run does.  The worker leaves whatever the toolkit does (its fonts, their
// measures, the texts it draws) to the user-interface thread: not one of its
// allocations is made by the toolkit's code that cannot unwind, and each
// such allocation that an unrefused run made is refused in turn as well.
// Each refusal in a process of its own, so that a refusal that ends or
// holds the program fails the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_fixture.h"
#include "core/state.h"
#include "optimisation/mounting_run.h"
#include "optimisation/progress_charts.h"
#include "optimisation/prop_size_run.h"
#include "optimisation/state.h"
#include "platform/application.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "platform/run.h"
#include "records/state.h"
#include "solvers/state.h"
#include "support/child_process.h"
#include "support/refused_allocation.h"

namespace {

constexpr int kTestsMenu = 6;

class LongRunsRefused : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        OpenDemoProjectInFrame(kRunaboutProject, 2);
        solvers::CalcOptions.SpeedCount = 20;
        solvers::CalcOptions.DragModel = solvers::DragModelSavitsky;
        optimisation::MountingProgressPauseMs = 0;
        optimisation::MountingOptions = {true, false, false};
        optimisation::DesignProp = records::ProjectProps[0];
    }
    void TearDown() override
    {
        testsupport::StopRefusingAllocations();
        platform::StopAndJoinRun();
        platform::ClearDialogScripts();
        optimisation::MountingWorkSpan = nullptr;
        optimisation::PropSizeWorkSpan = nullptr;
        AppFixture::TearDown();
    }
    std::string AllBoxesText() const
    {
        std::string all;
        for (const auto& b : boxes) all += "\n  box: " + b.text;
        return all;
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
};

struct Side {
    std::int64_t nth = 0;    // the allocation to refuse; 0: counted only
    std::int64_t count = 0;  // counted in the run
    bool refused = false;
    testsupport::ToolkitAllocations unwindless;  // the toolkit's that cannot unwind
};

struct LongRun {
    const char* name;
    std::function<void(bool)>& hook;
    std::function<bool()> start;
};

TEST_F(LongRunsRefused, EveryRefusalInTheWorkerEndsTheRunWithItsBox)
{
    static Side worker;
    const auto span = [](bool begins) {
        if (begins) {
            testsupport::RefuseAllocationAt(worker.nth, true);
            return;
        }
        worker.unwindless = testsupport::UnwindlessToolkitAllocations();
        worker.count = testsupport::StopRefusingAllocations();
        worker.refused = testsupport::AllocationWasRefused();
    };
    const std::filesystem::path results = Folder() / optimisation::kOptiPropsFile;
    const LongRun runs[] = {
        {"optimum mounting", optimisation::MountingWorkSpan, optimisation::StartMountingThread},
        {"prop size", optimisation::PropSizeWorkSpan, optimisation::StartPropSizeRun},
    };
    for (const LongRun& r : runs) {
        SCOPED_TRACE(r.name);
        r.hook = span;
        const auto run = [&] {
            platform::ClearDialogScripts();
            AcceptRunDialogs(2);
            boxes.clear();
            core::RunFlag = false;
            if (!r.start()) return false;
            WaitForRun();
            return true;
        };
        // No run, its flags given back, the menus as before the run.
        const auto nothingRuns = [] {
            return !platform::RunInProgress() && !core::RunFlag && !solvers::CalcOptions.QuietBatch &&
                   platform::GetMenuItemState(kTestsMenu, 0).enabled;
        };
        const std::filesystem::path told = Folder() / "child.txt";
        const auto inChild = [&](const std::function<std::string()>& work) {
            std::filesystem::remove(told);
            const std::string end = testsupport::EndInChild([&] {
                std::ofstream(told) << work();
                return true;
            });
            std::ifstream in(told);
            std::string found((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!end.empty()) found += "the child process: " + end;
            return found;
        };

        // Unrefused: how many allocations, those of the toolkit's code that
        // cannot unwind, and the boxes the run ends with.
        std::int64_t count = 0;
        testsupport::ToolkitAllocations unwindless;
        std::string endBoxes;
        {
            const std::string found = inChild([&] {
                std::filesystem::remove(results);
                worker.nth = 0;
                if (!run() || MemoryBoxes() != 0 || !nothingRuns()) return "the run" + AllBoxesText();
                std::string counts = std::to_string(worker.count) + " " + std::to_string(worker.unwindless.count);
                for (const std::int64_t at : worker.unwindless.first) counts += " " + std::to_string(at);
                return counts + "|" + AllBoxesText();
            });
            std::istringstream counts(found);
            counts >> count >> unwindless.count;
            for (std::int64_t& at : unwindless.first) counts >> at;
            ASSERT_GT(count, 1000) << found;
            const std::size_t boxesAt = found.find('|');
            endBoxes = boxesAt == std::string::npos ? std::string() : found.substr(boxesAt + 1);
        }
        EXPECT_EQ(unwindless.count, 0) << "allocations of the toolkit's code that cannot unwind on the worker";
        // A stride of the run's allocations, and each of those the toolkit's
        // code that cannot unwind made.
        std::vector<std::int64_t> refusals;
        for (const std::int64_t at : unwindless.first)
            if (at > 0) refusals.push_back(at);
        const std::int64_t stride = count / 16 + 1;
        for (std::int64_t n = 1; n <= count; n += stride) refusals.push_back(n);
        for (const std::int64_t n : refusals) {
            const std::string which = "allocation " + std::to_string(n) + " of " + std::to_string(count);
            const std::string found = inChild([&]() -> std::string {
                std::filesystem::remove(results);
                worker.nth = n;
                const bool started = run();
                worker.nth = 0;
                if (!started) return "not started";
                if (!worker.refused) return n > worker.count ? std::string() : "not refused";
                std::string found;
                if (MemoryBoxes() != 1) found += "\n  " + std::to_string(MemoryBoxes()) + " boxes about the memory";
                if (!nothingRuns()) found += "\n  the run, its flags or the menus not given back";
                if (std::filesystem::exists(results) != AnyBoxWithText("the results were written to"))
                    found += "\n  the results file and the box disagree";
                if (!found.empty()) return found + AllBoxesText();
                // The program goes on: the run again ends as an unrefused
                // run does.
                if (!run() || !nothingRuns() || AllBoxesText() != endBoxes)
                    return "\n  the run again" + AllBoxesText();
                return std::string();
            });
            EXPECT_EQ(found, "") << which;
            if (!found.empty()) break;
        }
        r.hook = nullptr;
    }
}

}  // namespace
