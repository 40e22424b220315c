// The long runs on their worker thread, as the user interface meets them:
// Window > Display Options, answered on the user-interface thread while a
// run works, leaves every result of the run alone; the mounting and
// prop-size runs leave the project's solver state alone until they end and
// then leave it exactly as they always have (the pinned digests below were
// taken from the runs as they worked on the program's own state).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/run.h"
#include "core/state.h"
#include "optimisation/mounting_run.h"
#include "optimisation/pattern_search.h"
#include "optimisation/progress_charts.h"
#include "optimisation/prop_size_run.h"
#include "optimisation/state.h"
#include "platform/application.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/run.h"
#include "records/state.h"
#include "solvers/context.h"
#include "solvers/demo_fixture.h"
#include "solvers/result_hash.h"
#include "solvers/run_fixture.h"
#include "solvers/state.h"
#include "support/message_boxes.h"
#include "support/status_lines.h"

#include "optimisation/display_options_answer.h"

namespace {

std::string Hex(std::uint64_t v)
{
    char b[20];
    std::snprintf(b, sizeof b, "%016" PRIx64, v);
    return b;
}

// What the project's solver state holds, one hash per piece: the tables,
// the solver state, the placed model with the drives, the options and the
// prop the working points were balanced with.
std::string SolverStateDigest()
{
    const solvers::SolverContext& c = solvers::ProgramContext();
    resulthash::Hash options;
    const solvers::CalcOptionsRecord& o = c.CalcOptions;
    options.Members(o, o.PayloadCount, o.SpeedMinDivisor);
    options.Members(o, o.DriveCount, o.OptimumCgOn);
    options.Value(c.SolverState.ShaftAngle);
    options.Value(c.SolverState.Xg);
    options.Value(c.SolverState.EffectivePitchRatio);
    options.Value(c.PropBuffer.Diameter);
    options.Value(c.PropBuffer.Pitch);
    std::string digest;
    for (const auto& [name, value] : resulthash::All(c))
        digest += name + "=" + Hex(value) + " ";
    return digest + "options=" + Hex(options.Result());
}

// The demo runabout with a small grid (two payloads, 20 speeds), its second
// prop selected, every mounting quantity chosen, the page without pauses.
void MountingCase()
{
    demofixture::SetUpDemoProject(0, 10);
    solvers::CalcOptions.PayloadCount = 2;
    solvers::CalcOptions.SpeedCount = 20;
    solvers::CalcOptions.BuoyancyOn = false;
    records::SelectedProp = 2;
    optimisation::MountingProgressPauseMs = 0;
    optimisation::MountingOptions = {true, true, true};
    core::SetLanguage(2);
}

// Every target call of a run goes through `around` (on the worker), which
// calls the run's own target.
void AroundMountingTarget(std::function<float(const std::function<float()>&)> around)
{
    optimisation::TargetOverride.Mounting = [around] { return around(optimisation::MountingTarget); };
}
void AroundPropSizeTarget(std::function<float(const std::function<float()>&)> around)
{
    optimisation::TargetOverride.PropSize = [around] { return around(optimisation::PropSizeTarget); };
}

class WorkerRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = std::filesystem::current_path();
        folder_ = std::filesystem::temp_directory_path() / ("boat_worker_runs_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        platform::CloseFrame();
        platform::OpenChildWindow(core::MainUnit, "main");
    }
    void TearDown() override
    {
        platform::StopAndJoinRun();
        platform::CloseFrame();
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(folder_);
    }

    static void RunMounting()
    {
        core::RunFlag = false;
        ASSERT_TRUE(optimisation::StartMountingThread());
        platform::JoinRun();
        EXPECT_FALSE(core::RunFlag);
    }
    static void RunPropSize()
    {
        core::RunFlag = false;
        ASSERT_TRUE(optimisation::StartPropSizeRun());
        platform::JoinRun();
        EXPECT_FALSE(core::RunFlag);
    }

    testsupport::MessageBoxRecorder boxes_;
    testsupport::StatusRecorder status_;
    std::filesystem::path saved_, folder_;
};

enum class LongRun { Mounting, PropSize };

// The demo runabout with prop 2 as the design prop, as the prop-size run's
// starter would prepare it.
void PropSizeCase()
{
    runfixture::SetUpDemoProject({2});
    optimisation::DesignProp = runfixture::DemoProp(2);
    core::SetLanguage(2);
}

// Every prop counting and only the shaft angle moving: the search's last
// move makes no pattern move, so whether the best values are evaluated once
// more hangs on the search's own outcome alone.
void MountingCaseEndingWithoutPatternMove()
{
    MountingCase();
    records::SelectedProp = 0;
    optimisation::MountingOptions = {true, false, false};
}

void AroundTarget(LongRun run, std::function<float(const std::function<float()>&)> around)
{
    if (run == LongRun::Mounting)
        AroundMountingTarget(std::move(around));
    else
        AroundPropSizeTarget(std::move(around));
}

// Everything a run leaves that a user can see or keep.
struct Outcome {
    std::string digest;
    std::string log;
    std::vector<std::string> status;
    std::vector<std::string> boxes;
    std::string resultFile;  // OptiProps.txt without its date line
    float best = 0;
};

// OptiProps.txt without line 2, which holds the time of writing.
std::string WithoutDateLine(const std::string& text)
{
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    return second == std::string::npos ? text : text.substr(0, first + 1) + text.substr(second + 1);
}

TEST_F(WorkerRuns, DisplayOptionsAnsweredWhileARunWorksChangeNothingItLeaves)
{
    struct Answer {
        const char* what;
        int button;  // 0: the dialog is not opened
    };
    const Answer answers[] = {{"undisturbed", 0},
                              {"Cancel after every trial", uianswer::kDisplayOptionsCancel},
                              {"OK after every trial", uianswer::kDisplayOptionsOk}};
    for (LongRun run : {LongRun::Mounting, LongRun::PropSize}) {
        std::vector<Outcome> outcomes;
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(run == LongRun::Mounting ? "mounting: " : "prop size: ") + a.what);
            if (run == LongRun::Mounting)
                MountingCaseEndingWithoutPatternMove();
            else
                PropSizeCase();
            std::filesystem::remove("OptiProps.txt");
            core::LogEnabled = true;
            ASSERT_TRUE(core::OpenLog());
            testsupport::StatusRecorder status;
            boxes_.boxes.clear();
            AroundTarget(run, [button = a.button](const std::function<float()>& target) {
                const float criterion = target();
                if (button != 0)
                    uianswer::AnswerDisplayOptions(button);
                return criterion;
            });
            if (run == LongRun::Mounting)
                RunMounting();
            else
                RunPropSize();
            core::CloseLog();
            Outcome o;
            o.digest = SolverStateDigest();
            ASSERT_TRUE(platform::ReadWholeFile("Log.txt", o.log));
            o.status = status.lines;
            for (const auto& b : boxes_.boxes)
                o.boxes.push_back(b.text);
            std::string file;
            if (platform::ReadWholeFile("OptiProps.txt", file))
                o.resultFile = WithoutDateLine(file);
            o.best = run == LongRun::Mounting ? optimisation::MountingSearchSettings.BestCriterion
                                          : optimisation::SearchSettings.BestCriterion;
            outcomes.push_back(o);
            if (outcomes.size() == 1)
                continue;
            const Outcome& undisturbed = outcomes.front();
            EXPECT_EQ(o.digest, undisturbed.digest);
            EXPECT_EQ(o.log, undisturbed.log);
            EXPECT_EQ(o.status, undisturbed.status);
            EXPECT_EQ(o.boxes, undisturbed.boxes);
            EXPECT_EQ(o.resultFile, undisturbed.resultFile);
            EXPECT_EQ(o.best, undisturbed.best);
        }
        // The undisturbed run made progress, so a final evaluation was at stake.
        EXPECT_LT(outcomes.front().best, optimisation::kNoCriterion);
    }
}

}  // namespace
