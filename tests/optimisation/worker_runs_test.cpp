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
#include "core/slots.h"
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
#include "optimisation/run_folder.h"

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

// A Stop > Now after the given number of target calls (0: none).
std::function<float(const std::function<float()>&)> StopAfter(int calls)
{
    auto count = std::make_shared<int>(0);
    return [count, calls](const std::function<float()>& target) {
        const float criterion = target();
        if (calls > 0 && ++*count == calls)
            core::RunFlag = false;
        return criterion;
    };
}

class WorkerRuns : public runfolder::RunFolderTest {
protected:
    WorkerRuns() : RunFolderTest("boat_worker_runs") {}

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

void SetUpCase(LongRun run)
{
    if (run == LongRun::Mounting)
        MountingCase();
    else
        PropSizeCase();
}

// The same boat with a motor whose transmission delivers nothing: no trial
// finds a working point, and every counted point costs its penalty.
void MountingCaseWithoutWorkingPoint()
{
    MountingCase();
    records::CurrentMotor.Transmission = -1;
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

// The project's solver state as the mounting and prop-size runs have always
// left it, at the end and after a Stop during the search.
struct EndCase {
    LongRun run;
    int stopAfter;  // target calls before Stop > Now; 0: none
    bool workingPoints;  // the trials can find working points
    const char* digest;
};
const EndCase kEndCases[] = {
    {LongRun::Mounting, 0, true,
     "acceleration=c35b7a67516bb0b2 low_speed=47fe0d7eaf8e51e3 placement=375edceb60893a56 "
     "resistance=7de3180af0a9db29 state=d5bed5cb89f3c806 working_points=34fb0c6b975b5f52 options=ac1b26d9ec687bae"},
    {LongRun::Mounting, 7, true,
     "acceleration=c35b7a67516bb0b2 low_speed=47fe0d7eaf8e51e3 placement=2e7646e637ca2c5e "
     "resistance=dc8ae2b2765f2468 state=d16f9e01b25a82e4 working_points=6c6a6cd43555f4ec options=5d50f14460049d9e"},
    {LongRun::PropSize, 0, true,
     "acceleration=47fe0d7eaf8e51e3 low_speed=0e356777f00d3514 placement=5b7cf19c54cfe044 "
     "resistance=b839575f6465478b state=09eb5bf6dedf49f6 working_points=1af5936d8bd585c5 options=43bac912fd323de4"},
    {LongRun::PropSize, 3, true,
     "acceleration=47fe0d7eaf8e51e3 low_speed=0e356777f00d3514 placement=5b7cf19c54cfe044 "
     "resistance=814b6fdb9e59933a state=27c6a9487b40cc2a working_points=be8b498b33df706c options=bd0298d2a1f38bdf"},
    {LongRun::Mounting, 0, false,
     "acceleration=c35b7a67516bb0b2 low_speed=47fe0d7eaf8e51e3 placement=c0fbba303c6ef86b "
     "resistance=b5f4d1cbd247b3be state=abb3dbc0948d7a16 working_points=7c5bc8c5ac3abb75 options=5a11a6dd0d668f77"},
};

void SetUpEndCase(const EndCase& c)
{
    if (c.run == LongRun::Mounting && !c.workingPoints)
        MountingCaseWithoutWorkingPoint();
    else
        SetUpCase(c.run);
}

std::string CaseName(const EndCase& c)
{
    return std::string(c.run == LongRun::Mounting ? "mounting" : "prop size") +
           (c.workingPoints ? "" : " without any working point") +
           (c.stopAfter > 0 ? ", stopped after " + std::to_string(c.stopAfter) + " trials" : ", to the end");
}

const std::string kNoWorkingPointLine = " No trial found a working point.";

// The trials do not touch the project's solver state: every target call
// finds it as the search started (the prop-size run's Drag run comes first,
// from the menu's routine, and is part of that start).
TEST_F(WorkerRuns, TheProjectsSolverStateStaysUntilTheRunEndsAndThenIsWhatTheRunAlwaysLeft)
{
    for (const EndCase& c : kEndCases) {
        SCOPED_TRACE(CaseName(c));
        SetUpEndCase(c);
        testsupport::StatusRecorder status;
        auto atSearchStart = std::make_shared<std::string>();
        auto calls = std::make_shared<int>(0);
        auto changedAt = std::make_shared<int>(0);
        AroundTarget(c.run, [=, stop = StopAfter(c.stopAfter)](const std::function<float()>& target) {
            std::string now;
            platform::RunOnUiThread([&now] { now = SolverStateDigest(); });
            if (++*calls == 1)
                *atSearchStart = now;
            else if (now != *atSearchStart && *changedAt == 0)
                *changedAt = *calls;
            return stop(target);
        });
        if (c.run == LongRun::Mounting)
            RunMounting();
        else
            RunPropSize();
        ASSERT_GT(*calls, 1);
        EXPECT_EQ(*changedAt, 0) << "changed before target call " << *changedAt;
        EXPECT_EQ(SolverStateDigest(), c.digest);
        if (c.run != LongRun::Mounting || c.stopAfter != 0)
            continue;
        // Two points count (prop 2 at two payloads); each without a working
        // point costs 100.  A run that found none says so after the optimum
        // lines, which then show no optimum.
        const std::vector<std::string>& page = status.page;
        ASSERT_GE(page.size(), 5u);
        EXPECT_EQ(page[4].rfind(" Optimum payload location: ", 0), 0u) << page[4];
        if (c.workingPoints) {
            EXPECT_LT(optimisation::MountingSearchSettings.BestCriterion, 1.0f);
            EXPECT_EQ(page.size(), 5u);
            EXPECT_NE(page.back(), kNoWorkingPointLine);
        } else {
            EXPECT_EQ(optimisation::MountingSearchSettings.BestCriterion, 200.0f);
            EXPECT_EQ(page.size(), 6u);
            EXPECT_EQ(page.back(), kNoWorkingPointLine);
        }
    }
}

// Run under ThreadSanitizer by tools/test.sh: the user-interface thread reads
// the project's solver state (as a chart, a page or a dialog would) all the
// while a run works on its worker.  What it reads changes only where the
// user-interface thread itself changes it: the prop-size run's Drag run, the
// publishing at the end and (prop size) the quiet flag going off after it.
// So the reads see the state before the run, then at most those, then the
// end state, in that order, never a trial's in between.
TEST_F(WorkerRuns, TheUserInterfaceReadsTheSolverStateWhileARunWorks)
{
    for (const EndCase& c : kEndCases) {
        if (c.stopAfter != 0)
            continue;
        SCOPED_TRACE(CaseName(c));
        SetUpEndCase(c);
        core::RunFlag = false;
        const std::string before = SolverStateDigest();
        ASSERT_TRUE(c.run == LongRun::Mounting ? optimisation::StartMountingThread() : optimisation::StartPropSizeRun());
        std::vector<std::string> seen;  // each state read, once, in the order first read
        int reads = 0;
        while (platform::RunInProgress()) {
            const std::string now = SolverStateDigest();
            if (seen.empty() || seen.back() != now)
                seen.push_back(now);
            ++reads;
            platform::ProcessPendingEvents();
        }
        platform::JoinRun();
        EXPECT_GT(reads, 0);
        EXPECT_EQ(SolverStateDigest(), c.digest);
        // Between the state before and the end state, the mounting run shows
        // none, the prop-size run at most its Drag run's and the published one.
        const std::size_t between = c.run == LongRun::Mounting ? 0 : 2;
        std::size_t others = 0;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            if (seen[i] == before)
                EXPECT_EQ(i, 0u) << "the state before came back";
            else if (seen[i] == c.digest)
                EXPECT_EQ(i + 1, seen.size()) << "the end state was left again";
            else
                ++others;
        }
        EXPECT_LE(others, between) << seen.size() << " states read";
    }
}

// The system starts no thread for the run (no room left for its stack; no
// memory for its start): the run's own box says it was not started and why,
// nothing runs, the run's flag and the menus are as before the command, the
// project's solver state is untouched and no results file is written; and
// once the system gives threads again the run starts and ends.
TEST_F(WorkerRuns, ARunWhoseThreadCannotStartSaysSoAndLeavesTheProjectAsItWas)
{
    struct Fault {
        platform::RunStartFault fault;
        const char* mounting;
        const char* propSize;
        bool reason;  // the system's reason on a line of its own
    };
    const Fault faults[] = {
        {platform::RunStartFault::NoThread,
         "The system gave no thread for the optimum mounting. The optimisation was not started.",
         "The system gave no thread for the prop size optimisation. The optimisation was not started.", true},
        {platform::RunStartFault::NoMemory,
         "There is not enough memory to start the optimum mounting. The optimisation was not started.",
         "There is not enough memory to start the prop size optimisation. The optimisation was not started.", false},
    };
    for (LongRun run : {LongRun::Mounting, LongRun::PropSize}) {
        for (const Fault& f : faults) {
            SCOPED_TRACE(std::string(run == LongRun::Mounting ? "mounting: " : "prop size: ") +
                         (run == LongRun::Mounting ? f.mounting : f.propSize));
            SetUpCase(run);
            std::filesystem::remove("OptiProps.txt");
            std::vector<bool> flagAtMenus;
            core::Slots.UpdateMenus = [&flagAtMenus] { flagAtMenus.push_back(core::RunFlag); };
            const std::string before = SolverStateDigest();
            boxes_.boxes.clear();
            core::RunFlag = false;
            platform::SetRunStartFault(f.fault);
            bool started = true;
            try {
                started = run == LongRun::Mounting ? optimisation::StartMountingThread()
                                                   : optimisation::StartPropSizeRun();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "thrown out of the start: " << e.what();
            }
            platform::SetRunStartFault(platform::RunStartFault::None);
            EXPECT_FALSE(started);
            EXPECT_FALSE(platform::RunInProgress());
            EXPECT_FALSE(core::RunFlag);
            EXPECT_FALSE(solvers::CalcOptions.QuietBatch);
            ASSERT_FALSE(flagAtMenus.empty());
            EXPECT_FALSE(flagAtMenus.back()) << "the menus left greyed";
            ASSERT_EQ(boxes_.boxes.size(), 1u);
            const platform::MessageBoxRequest& box = boxes_.boxes[0];
            const std::string said = run == LongRun::Mounting ? f.mounting : f.propSize;
            EXPECT_EQ(box.text.substr(0, said.size()), said) << box.text;
            EXPECT_EQ(box.text.size() > said.size() + 1 && box.text[said.size()] == '\r', f.reason) << box.text;
            EXPECT_EQ(box.icon, platform::MsgIcon::Stop);
            EXPECT_EQ(SolverStateDigest(), before);
            EXPECT_FALSE(std::filesystem::exists("OptiProps.txt"));

            // The program goes on: with threads again the run starts.
            flagAtMenus.clear();
            boxes_.boxes.clear();
            if (run == LongRun::Mounting)
                RunMounting();
            else
                RunPropSize();
            EXPECT_FALSE(platform::RunInProgress());
            ASSERT_FALSE(flagAtMenus.empty());
            EXPECT_FALSE(flagAtMenus.back());
            core::Slots.UpdateMenus = nullptr;
        }
    }
}

}  // namespace
