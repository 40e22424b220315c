// The prop size optimisation: its table, its target on the demo runabout,
// OptiProps.txt, and its start and end on the worker.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/slots.h"
#include "core/state.h"
#include "core/run.h"
#include "optimisation/pattern_search.h"
#include "optimisation/prop_size_run.h"
#include "optimisation/run_context.h"
#include "optimisation/state.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "platform/run.h"
#include "platform/text.h"
#include "records/state.h"
#include "solvers/context.h"
#include "solvers/drag_run.h"
#include "solvers/run_fixture.h"
#include "solvers/slots.h"
#include "solvers/state.h"
#include "support/message_boxes.h"
#include "support/status_lines.h"

#include "optimisation/run_folder.h"

namespace {

using namespace optimisation;

const char* const kStamp = "Mon Dec 14 19:30:00 2026";

// The demo runabout after its Drag run, with prop 2 (13 x 15 in) as the
// design prop, prepared for the search; run in a folder of its own.
class PropSizeRunTest : public runfolder::RunFolderTest {
protected:
    PropSizeRunTest() : RunFolderTest("boat_propsize") {}

    static void DemoWithDesignProp()
    {
        runfixture::SetUpDemoProject({2});
        DesignProp = runfixture::DemoProp(2);
    }
    // The search's preparation on a copy of the state the Drag run left, as
    // the run takes it.
    static void DemoPrepared()
    {
        DemoWithDesignProp();
        solvers::Resistance(true);
        ASSERT_TRUE(core::OkFlag);
        PropSizeRunContext.Take();
        PreparePropSizeSearch();
    }
    // The solver state the run's trials work on.
    static solvers::SolverContext& RunState() { return PropSizeRunContext.Context(); }
    static OptParam& Diameter() { return PropSizeTable.at(0); }
    static OptParam& Pitch() { return PropSizeTable.at(1); }

    // Whether the shared history helpers are built in this program: they
    // count each target call.
    static bool HistoryHelpersBuilt()
    {
        const auto count = SearchState.EvaluationCount;
        BeginTargetCall(SearchKind::PropSize);
        const bool built = SearchState.EvaluationCount != count;
        SearchState.EvaluationCount = count;
        return built;
    }

    // Whether the pattern search is built in this program: it asks the
    // target at least for the start point.
    static bool PropSizeSearchBuilt()
    {
        int calls = 0;
        TargetOverride.PropSize = [&calls] {
            ++calls;
            return 1.0f;
        };
        OptParam p;
        p.Upper = 1;
        p.Lower = -1;
        p.Step = 0.5f;
        PropSizeTable = {p, p};
        SearchState.ParameterHistory.assign(2 * kHistoryRows, 0.0f);
        core::RunFlag = true;
        PatternSearchForPropSize();
        TargetOverride.PropSize = {};
        PropSizeTable.clear();
        SearchState = SearchStateSet{};
        SearchSettings = SearchSettingsSet{};
        return calls > 0;
    }

    // Starts the run on the demo project (English) and waits for its end.
    static void RunOnDemo()
    {
        core::SetLanguage(2);
        ASSERT_TRUE(StartPropSizeRun());
        platform::JoinRun();
        EXPECT_FALSE(core::RunFlag);
        EXPECT_FALSE(solvers::CalcOptions.QuietBatch);
    }

    static bool Shown(const testsupport::MessageBoxRecorder& boxes, const std::string& text)
    {
        for (const auto& b : boxes.boxes)
            if (b.text.find(text) != std::string::npos)
                return true;
        return false;
    }

};

TEST_F(PropSizeRunTest, TheTableHoldsTheDiameterAndSpansThePitchFromIt)
{
    DemoPrepared();
    const float D0 = DesignProp.Diameter;
    ASSERT_EQ(PropSizeTable.size(), 2u);
    EXPECT_EQ(platform::TrimRight(Diameter().Name.View()), "Diameter");
    EXPECT_EQ(platform::TrimRight(Pitch().Name.View()), "Pitch");
    EXPECT_FLOAT_EQ(Diameter().Upper, D0 + 0.001f);
    EXPECT_FLOAT_EQ(Diameter().Lower, D0 - 0.001f);
    EXPECT_FLOAT_EQ(Diameter().Value, D0);
    EXPECT_NEAR(Diameter().Step, 0.0004f, 1e-6f);
    EXPECT_FLOAT_EQ(Pitch().Upper, 2.0f * (D0 + 0.001f));
    EXPECT_FLOAT_EQ(Pitch().Lower, 0.7f * (D0 + 0.001f));
    EXPECT_FLOAT_EQ(Pitch().Value, 1.35f * (D0 + 0.001f));
    EXPECT_FLOAT_EQ(Pitch().Best, Pitch().Value);
    // One design prop per payload, and a search that starts afresh.
    EXPECT_EQ(RunState().WorkingPointRecord.Props(), 1);
    EXPECT_EQ(RunState().WorkingPointRecord.Payloads(), static_cast<int>(RunState().PayloadList.size()));
    EXPECT_EQ(SearchSettings.BestCriterion, kNoCriterion);
    EXPECT_EQ(SearchState.ParameterHistory.size(), 20u);
    EXPECT_TRUE(RunState().CalcOptions.QuietBatch);
    // The project's own state is left as the Drag run left it.
    EXPECT_FALSE(solvers::CalcOptions.QuietBatch);
    EXPECT_NE(solvers::WorkingPointRecord.Props(), 1);
}

TEST_F(PropSizeRunTest, TheDemoRunaboutGivesAFiniteCriterionFromItsWorkingPoints)
{
    DemoPrepared();
    const float criterion = PropSizeTarget();
    ASSERT_TRUE(std::isfinite(criterion));
    EXPECT_GT(criterion, 0.0f);
    EXPECT_LT(criterion, kNoCriterion);
    // The design prop was balanced with the trial pitch at every payload.
    EXPECT_FLOAT_EQ(RunState().PropBuffer.Pitch, Pitch().Value);
    EXPECT_GT(PropSizeResults.SpeedKmh, 0.0f);
    EXPECT_GT(PropSizeResults.Rpm, 0.0f);
    // 1 / sum of speed x payload in tonnes: no payload can weigh more than
    // its full speed, and none less than a tenth of it.
    double full = 0;
    for (int p = 1; p <= RunState().WorkingPointRecord.Payloads(); ++p) {
        const auto& wp = RunState().WorkingPointRecord(p, 1);
        if (wp.Status == 0 && wp.SpeedKmh > 0 && wp.Rpm > 0)
            full += wp.SpeedKmh * RunState().PayloadList[static_cast<std::size_t>(p - 1)].Payload * 0.001;
    }
    ASSERT_GT(full, 0.0);
    EXPECT_GE(criterion, 1.0 / full * 0.999);
    EXPECT_LE(criterion, 10.0 / full * 1.001);
}

// With one payload the criterion is 1 / (speed x tonnes x weight): weight 1
// at a planing speed within the motor's rpm limit, a tenth below the
// minimum planing speed or over the limit.
TEST_F(PropSizeRunTest, OnePayloadCountsItsSpeedTimesItsTonnes)
{
    struct Case {
        const char* what;
        float payload;   // kg
        float maxRpm;    // the motor's upper rpm limit
        double weight;
    };
    const std::vector<Case> cases{
        {"planing, within the limit", 100, 20000, 1.0},
        {"below the minimum planing speed", 300, 20000, 0.1},
        {"over the rpm limit", 100, 2000, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoWithDesignProp();
        solvers::CalcOptions.PayloadCount = 1;
        solvers::CalcOptions.PayloadMin = c.payload;
        solvers::CalcOptions.PayloadMax = c.payload;
        solvers::Resistance(true);
        ASSERT_TRUE(core::OkFlag);
        PropSizeRunContext.Take();
        PreparePropSizeSearch();
        RunState().CurrentMotor.MaxRpm = c.maxRpm;
        const float criterion = PropSizeTarget();
        const auto& wp = RunState().WorkingPointRecord(1, 1);
        ASSERT_EQ(wp.Status, 0);
        EXPECT_NEAR(criterion * wp.SpeedKmh * c.payload * 0.001 * c.weight, 1.0, 1e-5);
    }
}

// Trials the target refuses with 1e20 before any balance.
TEST_F(PropSizeRunTest, RejectedTrialsGetTheLargeCriterion)
{
    struct Case {
        const char* what;
        float pitchFactor;   // pitch = factor x diameter
        bool running;
        bool motorDrives;
    };
    const std::vector<Case> cases{
        {"pitch ratio above 2", 2.002f, true, true},
        {"stopped", 1.2f, false, true},
        {"no working point at any payload", 1.2f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoPrepared();
        Pitch().Value = c.pitchFactor * Diameter().Value;
        Pitch().Upper = 3.0f * Diameter().Value;
        core::RunFlag = c.running;
        if (!c.motorDrives)
            RunState().MotorBuffer.Transmission = 0;
        EXPECT_EQ(PropSizeTarget(), kNoCriterion);
    }
}

TEST_F(PropSizeRunTest, TheDiameterStaysWithinAMillimetreOfTheDesignProp)
{
    DemoPrepared();
    if (!HistoryHelpersBuilt())
        GTEST_SKIP() << "the search's shared target helpers are not built";
    const float D0 = DesignProp.Diameter;
    for (float trial : {D0 + 0.05f, D0 - 0.05f, D0 + 0.0007f}) {
        SCOPED_TRACE(trial);
        Diameter().Value = trial;
        PropSizeTarget();
        EXPECT_LE(std::fabs(RunState().PropBuffer.Diameter - D0), 0.001f + 1e-6f);
        EXPECT_LE(std::fabs(Diameter().Value - D0), 0.001f + 1e-6f);
    }
}

// The English file of a run on a project with an edited hull.
TEST_F(PropSizeRunTest, OptiPropsHoldsTheProjectAndTheResultInInches)
{
    core::SetLanguage(2);
    core::SpeedUnits = 1;
    records::CurrentHull.Name.SetUtf8("Runabout 450");
    records::CurrentHull.Edited = true;
    records::CurrentMotor.Name.SetUtf8("Norvik 40 2T");
    solvers::CalcOptions.DriveCount = 2;
    solvers::PayloadList = {{100, 534}, {300, 734}, {500, 934}};
    DesignProp.Name.SetUtf8("Alu 3x13x15");
    DesignProp.Diameter = 0.3302f;  // 13 in
    PropSizeTable.resize(2);
    PropSizeTable[0].Name.Assign("Diameter");
    PropSizeTable[0].Best = 0.3305f;  // the held diameter is reported, not this
    PropSizeTable[1].Name.Assign("Pitch");
    PropSizeTable[1].Best = 0.4064f;  // 16 in
    PropSizeResults = {45.2f, 5600};

    const std::string name64 = "Alu 3x13x15" + std::string(53, ' ');
    const std::string motor64 = "Norvik 40 2T" + std::string(52, ' ');
    const std::string expected = std::string("\r\n") + " Mon Dec 14 19:30:00 2026\r\n" + "\r\n" +
                                 " RESULTS OF THE PROP DIAMETER AND PITCH OPTIMIZATION\r\n" +
                                 " Hull: Runabout 450*\r\n" + " Motor: " + motor64 + " \r\n" +
                                 " Number of motors:     2\r\n" + " Payload, kg: \r\n" +
                                 "    100.0   300.0   500.0\r\n" + " Used sample prop: " + name64 + "\r\n" +
                                 " Diameter:    13.00\"\r\n" + " Pitch        16.00\"\r\n" + "\r\n" +
                                 " Max. speed:    45.2KmPH    at RPM:   5600.\r\n" + " \r\n";
    EXPECT_EQ(OptiPropsText(kStamp), expected);
}

TEST_F(PropSizeRunTest, TheRussianFileListsThePayloadsInItsOwnColumns)
{
    core::SetLanguage(1);
    core::SpeedUnits = 3;
    solvers::PayloadList = {{100, 534}, {1250, 1684}};
    PropSizeResults = {54.0f, 5600};
    const std::string text = platform::Cp1251ToUtf8(OptiPropsText(kStamp));
    EXPECT_NE(text.find("\r\n РЕЗУЛЬТАТЫ ОПТИМИЗАЦИИ ДИАМЕТРА И ШАГА ВИНТА\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n Загрузка, кг: \r\n        100.;      1250.;\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n Макс. скорость:     29.2узл     при оборотах:    5600.\r\n"), std::string::npos);
}

TEST_F(PropSizeRunTest, OptiPropsIsReplacedInTheCurrentFolderAndAFailureIsReported)
{
    testsupport::MessageBoxRecorder boxes;
    core::SetLanguage(2);
    { std::ofstream old("OptiProps.txt"); old << "old results"; }
    ASSERT_TRUE(WriteOptiProps());
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile((folder_ / "OptiProps.txt").string(), bytes));
    EXPECT_EQ(bytes.find("old results"), std::string::npos);
    EXPECT_NE(bytes.find("OPTIMIZATION"), std::string::npos);
    EXPECT_EQ(OptiPropsPath(), (std::filesystem::current_path() / "OptiProps.txt").string());
    EXPECT_TRUE(boxes.boxes.empty());

    std::filesystem::remove(folder_ / "OptiProps.txt");
    std::filesystem::create_directory(folder_ / "OptiProps.txt");
    EXPECT_FALSE(WriteOptiProps());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("OptiProps.txt"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(folder_ / "OptiProps.txt"));
}

TEST_F(PropSizeRunTest, ADesignPropWithoutDiameterIsRefusedBeforeAnyRun)
{
    for (float diameter : {0.0f, -0.3f}) {
        SCOPED_TRACE(diameter);
        testsupport::MessageBoxRecorder boxes;
        DemoWithDesignProp();
        core::RunFlag = false;
        DesignProp.Diameter = diameter;
        int dialogs = 0;
        solvers::Slots.DrivesDialog = [&dialogs] { ++dialogs; core::OkFlag = true; };
        EXPECT_FALSE(StartPropSizeRun());
        EXPECT_FALSE(core::RunFlag);
        EXPECT_FALSE(platform::RunInProgress());
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].icon, platform::MsgIcon::Stop);
        // Called directly, the thread refuses it too, and leaves no run flag.
        core::RunFlag = true;
        PropSizeThread();
        EXPECT_EQ(dialogs, 0);
        EXPECT_FALSE(core::RunFlag);
        EXPECT_EQ(boxes.boxes.size(), 2u);
    }
}

// The start greys the menus with RunFlag set before the thread's first step
// (the Drag run's layout dialog); cancelling that dialog ends the run with
// the flag and the quiet flag cleared and the menus refreshed.
TEST_F(PropSizeRunTest, RunFlagIsSetAndTheMenusGreyedBeforeTheThreadStarts)
{
    DemoWithDesignProp();
    core::RunFlag = false;
    std::vector<std::string> events;
    core::Slots.UpdateMenus = [&events] { events.push_back(core::RunFlag ? "menus, running" : "menus, idle"); };
    solvers::Slots.DrivesDialog = [&events] {
        events.push_back(core::RunFlag ? "layout, running" : "layout, idle");
        core::OkFlag = false;
    };
    ASSERT_TRUE(StartPropSizeRun());
    platform::JoinRun();
    EXPECT_EQ(events, (std::vector<std::string>{"menus, running", "layout, running", "menus, idle"}));
    EXPECT_FALSE(core::RunFlag);
    EXPECT_FALSE(solvers::CalcOptions.QuietBatch);
}

// The whole run on the demo runabout: the table's lines with the held
// diameter, the result in inches, OptiProps.txt in the current folder, the
// line naming that very file, and then the success box.
TEST_F(PropSizeRunTest, TheRunReportsItsOptimumAndSavesItWhereItSays)
{
    if (!PropSizeSearchBuilt())
        GTEST_SKIP() << "the pattern search is not built";
    testsupport::MessageBoxRecorder boxes;
    testsupport::StatusRecorder status;
    DemoWithDesignProp();
    core::RunFlag = false;
    RunOnDemo();

    const std::string path = (std::filesystem::current_path() / "OptiProps.txt").string();
    ASSERT_FALSE(status.page.empty());
    EXPECT_EQ(status.page.front(), " #    Name      Min      Value     Max");
    EXPECT_EQ(status.page.back(), " Saved in    " + path);
    bool diameterLine = false, inchesLine = false;
    for (const std::string& line : status.page) {
        float lower = 0, best = 0, upper = 0;
        if (line.rfind("  1 Diameter", 0) == 0) {
            ASSERT_EQ(std::sscanf(line.c_str() + line.find("Diameter") + 10, "%f %f %f", &lower, &best, &upper), 3);
            EXPECT_LE(std::fabs(best - DesignProp.Diameter), 0.0015f);  // 3 decimals shown
            diameterLine = true;
        }
        if (line.rfind(" Inches: diameter:    13.00; pitch: ", 0) == 0)
            inchesLine = true;
    }
    EXPECT_TRUE(diameterLine);
    EXPECT_TRUE(inchesLine);

    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
    EXPECT_NE(bytes.find(" Diameter:    13.00\""), std::string::npos);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().text, "Оптимизация успешно завершена");
    EXPECT_EQ(boxes.boxes.back().icon, platform::MsgIcon::Information);
}

TEST_F(PropSizeRunTest, AResultFileThatCannotBeWrittenIsReportedWithoutSuccess)
{
    if (!PropSizeSearchBuilt())
        GTEST_SKIP() << "the pattern search is not built";
    testsupport::MessageBoxRecorder boxes;
    testsupport::StatusRecorder status;
    std::filesystem::create_directory(folder_ / "OptiProps.txt");
    DemoWithDesignProp();
    core::RunFlag = false;
    RunOnDemo();

    EXPECT_TRUE(Shown(boxes, "The file could not be written: "));
    EXPECT_TRUE(Shown(boxes, "OptiProps.txt\r" + platform::SystemErrorText(EISDIR, 2)));
    EXPECT_FALSE(Shown(boxes, "Оптимизация успешно завершена"));
    for (const std::string& line : status.lines)
        EXPECT_EQ(line.find("Saved in"), std::string::npos) << line;
}

// A stop during the run: every trial is refused, the abort box, no file.
TEST_F(PropSizeRunTest, AStoppedRunWritesNothing)
{
    testsupport::MessageBoxRecorder boxes;
    DemoWithDesignProp();
    core::RunFlag = false;
    solvers::Slots.CalcOptionsDialog = [] {
        core::RunFlag = false;  // Stop > Now while the Drag run starts
        core::OkFlag = true;
    };
    RunOnDemo();

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Прервано по запросу пользователя");
    EXPECT_EQ(boxes.boxes[0].caption, "Статус");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "OptiProps.txt"));
    EXPECT_TRUE(PropSizeTable.empty());
}

}  // namespace
