// The prop correction on the demo runabout with prop 2: the target on a
// sample whose measured values were computed with the default fit values,
// and the run on its worker with a scripted search in place of the pattern
// search (its ends: Stop, decline of the save, refusal before the start).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/slots.h"
#include "core/state.h"
#include "optimisation/correction_end_note.h"
#include "optimisation/correction_run.h"
#include "optimisation/pattern_search.h"
#include "optimisation/state.h"
#include "platform/application.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/run.h"
#include "platform/ui_calls.h"
#include "records/backup_holds.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_fixture.h"
#include "seatrials/state.h"
#include "solvers/run_fixture.h"
#include "solvers/state.h"
#include "support/power_cuts.h"

#include "optimisation/display_options_answer.h"

namespace {

using optimisation::CorrectionTable;
using optimisation::FitVariables;
using optimisation::kNoCriterion;
using optimisation::PropCorrectionTarget;
using optimisation::SearchSettings;
using optimisation::SearchState;
using records::TestRecord;

// The default fit values: C0, C1, C2, C3, C4, P with their ranges and steps.
constexpr optimisation::FitVariableRecord kDefaults[6] = {
    {0.5f, 1.2f, 2.0f, 0.05f},   {-1.0f, -0.48f, 1.0f, 0.05f}, {-0.5f, 0.243f, 0.5f, 0.05f},
    {0.7f, 0.958f, 0.9999f, 0.01f}, {0.25f, 1.0f, 1.5f, 0.05f}, {1.0f, 1.1f, 1.3f, 0.05f}};

TestRecord Trial(int key, float payload)
{
    TestRecord t;
    t.I = key;
    t.Good = true;
    t.HullKey = 1;
    t.MotKey = 1;
    t.PropKey = 2;
    t.Prop.SetUtf8("Alu 3x13x15");
    t.Zp = 1;
    t.PL = payload;
    t.Xg = 1.5f;
    t.Zg = 0.42f;
    t.ShaftAngle = 3.5f;
    t.HingeX = -0.072f;
    t.HingeZ = 0.339f;
    t.Shaft = 2;
    t.Ta = 18;
    t.Rh = 60;
    t.mmHg = 760;
    t.Tw = 15;
    return t;
}

class PropCorrection : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        runfixture::SetUpDemoProject({2});
        TestDbFixture::SetUp();
        records::SelectedProp = 1;
        core::CorrectionMode = true;
        solvers::CalcOptions.SpeedMinDivisor = 2;
        solvers::CalcOptions.SpeedMaxFactor = 4;
        optimisation::ResultWindowPauseMs = 0;
        optimisation::SlipChartPauseMs = 0;
        for (int k = 0; k < 6; ++k) {
            FitVariables.Records[static_cast<std::size_t>(k)] = kDefaults[k];
            FitVariables.Fit[static_cast<std::size_t>(k)] = true;
        }
        FitVariables.FitBySpeed = true;
        FitVariables.FitByRpm = true;
        UseSample({Trial(1, 100), Trial(2, 200), Trial(3, 300), Trial(4, 400)});
        // The grid the command saves before the dialogs.
        auto& saved = seatrials::SavedSpeedGrid;
        saved.DriveCount = solvers::CalcOptions.DriveCount;
        saved.SpeedCount = solvers::CalcOptions.SpeedCount;
        saved.SpeedMaxKmh = solvers::CalcOptions.SpeedMaxKmh;
        saved.SpeedMinKmh = solvers::CalcOptions.SpeedMinKmh;
    }
    void TearDown() override
    {
        platform::StopAndJoinRun();
        TestDbFixture::TearDown();
    }
    // A search that runs only the final evaluation, whose tests it keeps in
    // afterFinal; with markSample it then marks the sample (CalcKMH 999), so
    // that the sample's rewrite after the save writes other bytes than the
    // final evaluation's.
    static void FinalEvaluationOnly(std::vector<TestRecord>& afterFinal, bool markSample)
    {
        optimisation::CorrectionSearchOverride = [&afterFinal, markSample] {
            PropCorrectionTarget();
            SearchSettings.HighestMoveCode = 6;
            SearchSettings.FinalEvaluation = true;
            SearchState.FinalCriterion = PropCorrectionTarget();
            SearchSettings.BestCriterion = SearchState.FinalCriterion;
            afterFinal = records::TestSample;
            if (!markSample) return;
            for (auto& t : records::TestSample)
                t.CalcKMH = 999;
        };
    }
    void UseSample(const std::vector<TestRecord>& tests)
    {
        records::TestSample = tests;
        records::TestSampleCount = static_cast<int>(tests.size());
        records::SampleHulls.assign(tests.size(), runfixture::DemoHull());
        records::SampleMotors.assign(tests.size(), runfixture::DemoMotor());
        records::SampleProps.assign(tests.size(), runfixture::DemoProp(2));
    }
    // The measured values of every test := those computed with the default
    // fit values, so that the defaults are the exact fit.
    void MeasureWithDefaults()
    {
        Evaluate();
        for (auto& t : records::TestSample) {
            ASSERT_FALSE(t.CalcFailed) << "test " << t.I;
            t.KMH = t.CalcKMH;
            t.RPM = t.CalcRPM;
        }
    }
    // A first evaluation of a fresh run at the table's values.
    float Evaluate()
    {
        core::RunFlag = true;
        optimisation::PrepareCorrectionRun();
        return PropCorrectionTarget();
    }
    float EvaluateAt(int entry, float value)
    {
        core::RunFlag = true;
        optimisation::PrepareCorrectionRun();
        CorrectionTable[static_cast<std::size_t>(entry)].Value = value;
        return PropCorrectionTarget();
    }
    // Writes the sample with the other records to test.dat and opens it.
    void WriteTestDb(const std::vector<TestRecord>& records)
    {
        WriteProps({runfixture::DemoProp(2)});
        WriteHulls({runfixture::DemoHull()});
        WriteMotors({runfixture::DemoMotor()});
        WriteTests("Test/test.dat", records);
        UseTestDb();
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
    }
    // Starts the run as the command does and waits for its end.
    void RunToTheEnd()
    {
        ASSERT_TRUE(optimisation::StartPropCorrectionRun());
        platform::JoinRun();
    }
    // A whole correction in correction mode, its two chart dialogs closed by
    // the user as they come.
    void RunClosingTheChartDialogs()
    {
        for (int k = 0; k < 2; ++k) {
            platform::DialogScript close;
            close.Close();
            platform::PushDialogScript(145, close);
        }
        core::CorrectionMode = true;
        core::RunFlag = false;
        RunToTheEnd();
        platform::ClearDialogScripts();
    }
};

TEST_F(PropCorrection, TheTargetIsNearZeroAtTheTrueSetAndGrowsAwayFromIt)
{
    MeasureWithDefaults();
    EXPECT_LT(Evaluate(), 1e-3f);
    // The progress curve's logarithm of an exact fit stays finite.
    ASSERT_EQ(optimisation::Progress.ProgressCount, 1);
    EXPECT_TRUE(std::isfinite(optimisation::Progress.ProgressSeries.front().Y));
    for (const auto& t : records::TestSample) {
        EXPECT_FALSE(t.CalcError);
        EXPECT_GT(t.J, 0.0f);
        EXPECT_GT(t.KT, 0.0f);
        EXPECT_GT(t.KQ, 0.0f);
    }
    // Three increments away in C0 and in P.
    EXPECT_GT(EvaluateAt(0, 1.2f + 3 * 0.05f), 0.01f);
    EXPECT_GT(EvaluateAt(5, 1.1f + 3 * 0.05f), 0.01f);
}

TEST_F(PropCorrection, TheProjectIsNotTouchedByTheTrials)
{
    const float angle = solvers::SolverState.ShaftAngle;
    const float xg = solvers::SolverState.Xg;
    const auto drives = solvers::DriveEntry.size();
    const float hingeZ = solvers::DriveEntry[0].Hinge().Frame.z;
    const auto hull = records::CurrentHull.Name.Utf8();
    const float speedMax = solvers::CalcOptions.SpeedMaxKmh;
    records::TestSample[0].Zp = 2;
    records::TestSample[0].DriveSpacing = 0.5f;
    records::TestSample[0].Xg = 1.7f;
    records::SampleHulls[0].Name.SetUtf8("Another hull");
    Evaluate();
    EXPECT_EQ(solvers::SolverState.ShaftAngle, angle);
    EXPECT_EQ(solvers::SolverState.Xg, xg);
    EXPECT_EQ(solvers::DriveEntry.size(), drives);
    EXPECT_EQ(solvers::CalcOptions.DriveCount, 1);
    EXPECT_EQ(solvers::DriveEntry[0].Hinge().Frame.z, hingeZ);
    EXPECT_EQ(records::CurrentHull.Name.Utf8(), hull);
    EXPECT_EQ(solvers::CalcOptions.SpeedMaxKmh, speedMax);
    EXPECT_FALSE(solvers::CalcOptions.QuietBatch);
}

TEST_F(PropCorrection, EveryTestOutOfRangeGivesTwiceTheBestAndFlagsEveryTest)
{
    struct Case {
        int divisor, factor;
        float powerScale;
        int drives;
    };
    // 1/1: an empty range; a motor ten times as strong runs every test into
    // the top end of the range; tests without a drive.
    for (Case c : {Case{1, 1, 1.0f, 1}, Case{4, 1, 10.0f, 1}, Case{2, 4, 0.1f, 0}}) {
        solvers::CalcOptions.SpeedMinDivisor = c.divisor;
        solvers::CalcOptions.SpeedMaxFactor = c.factor;
        for (auto& m : records::SampleMotors)
            for (auto& p : m.CurvePower)
                p *= c.powerScale;
        for (auto& t : records::TestSample)
            t.Zp = static_cast<std::int8_t>(c.drives);
        optimisation::ReleaseCorrectionContext();
        EXPECT_EQ(Evaluate(), 2e20f) << c.divisor << "/" << c.factor;
        for (const auto& t : records::TestSample) {
            EXPECT_TRUE(t.CalcError);
            EXPECT_TRUE(t.CalcFailed);
            EXPECT_EQ(t.CalcKMH, -1.0f);
        }
    }
    // No trial can be compared, so no move is made: the run ends with the
    // warning and saves nothing.
    optimisation::CorrectionSearchOverride = [] { PropCorrectionTarget(); };
    core::RunFlag = false;
    RunToTheEnd();
    EXPECT_TRUE(AnyBoxWithText("Коррекция не выполнена или выполнена частично"));
    EXPECT_FALSE(AnyBoxWithText("Обновить все записи серии?"));
}

TEST_F(PropCorrection, FittingBySpeedOnlyScalesSigmaVByTheTestsCompared)
{
    MeasureWithDefaults();
    records::TestSample[0].KMH *= 1.1f;
    records::TestSample[1].KMH *= 0.95f;
    records::TestSample[3].KMH = 0;  // speed not measured
    records::TestSample[2].RPM *= 1.5f;  // no part in a speed fit
    FitVariables.FitByRpm = false;
    records::TestSigma = {7, 7, 7};
    const float criterion = Evaluate();
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        const auto& t = records::TestSample[static_cast<std::size_t>(i)];
        sum += std::pow((t.CalcKMH - t.KMH) / t.KMH, 2);
    }
    const double sigmaV = std::sqrt(sum / 3);
    EXPECT_NEAR(criterion, sigmaV * 4 / 3, 1e-5);
    EXPECT_NEAR(records::TestSigma[0], sigmaV, 1e-6);
    EXPECT_EQ(records::TestSigma[1], 7.0f);
}

TEST_F(PropCorrection, ImplausibleOrSizelessTrialsGet1e20WithoutSolverWork)
{
    struct Case {
        const char* what;
        int entry;
        float value;
        bool sizeless;
    };
    for (Case c : {Case{"efficiency law above 0.99", 0, 2.0f, false}, Case{"pitch factor 0", 5, 0.0f, false},
                   Case{"prop without diameter", 0, 1.2f, true}}) {
        records::SampleProps[1].Diameter = c.sizeless ? 0.0f : 0.3302f;
        FitVariables.Records[3].Initial = c.entry == 0 && !c.sizeless ? 0.9999f : 0.958f;
        // The target clamps a trial into its range first: a pitch factor of 0
        // reaches it only from a range that starts at 0, as P's does when the
        // fit variables are first opened.
        FitVariables.Records[5].Minimum = c.entry == 5 ? 0.0f : 1.0f;
        EXPECT_EQ(EvaluateAt(c.entry, c.value), kNoCriterion) << c.what;
    }
}

TEST_F(PropCorrection, AStoppedRunSavesNothingAndLeavesTestsAndProjectAsBefore)
{
    MeasureWithDefaults();
    WriteTestDb(records::TestSample);
    const auto testBytes = FileBytes(Path("Test/test.dat"));
    const auto propBytes = FileBytes(Path("Props/AllProps.prb"));
    const auto options = solvers::CalcOptions;
    const auto drives = solvers::DriveEntry.size();
    optimisation::CorrectionSearchOverride = [] {
        PropCorrectionTarget();
        core::RunFlag = false;  // Stop > Now
        SearchSettings.HighestMoveCode = 6;
        SearchSettings.FinalEvaluation = true;
        SearchState.FinalCriterion = PropCorrectionTarget();
    };
    RunToTheEnd();

    EXPECT_EQ(SearchState.FinalCriterion, kNoCriterion);
    EXPECT_TRUE(AnyBoxWithText("Прервано по запросу пользователя"));
    EXPECT_FALSE(AnyBoxWithText("Коррекция успешно завершена"));
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), testBytes);
    EXPECT_EQ(FileBytes(Path("Props/AllProps.prb")), propBytes);
    EXPECT_EQ(solvers::CalcOptions.DriveCount, options.DriveCount);
    EXPECT_EQ(solvers::CalcOptions.SpeedMinDivisor, options.SpeedMinDivisor);
    EXPECT_EQ(solvers::CalcOptions.DragModel, options.DragModel);
    EXPECT_EQ(solvers::DriveEntry.size(), drives);
    EXPECT_EQ(records::CurrentHull.Name.Utf8(), runfixture::DemoHull().Name.Utf8());
    EXPECT_EQ(records::CurrentMotor.Name.Utf8(), runfixture::DemoMotor().Name.Utf8());
    EXPECT_EQ(records::ProjectProps[0].C0, runfixture::DemoProp(2).C0);
    EXPECT_FALSE(core::RunFlag);
    EXPECT_FALSE(core::CorrectionMode);
}

// Stop > Now while the final evaluation computes its first, a middle or its
// last test, or while the result charts are drawn: the one box of a stopped
// run, and the tests database and the props as they were, although the
// final evaluation had computed tests that differ from the stored ones.
TEST_F(PropCorrection, AStopInTheFinalEvaluationOrItsChartsLeavesTheTestsAndPropsAsTheyWere)
{
    MeasureWithDefaults();
    const std::vector<TestRecord> sample = records::TestSample;
    std::vector<TestRecord> stored = sample;
    for (auto& t : stored) {
        t.CalcKMH = 0;
        t.CalcRPM = 0;
        t.CalcSlip = 0;
        t.J = 0;
        t.KT = 0;
        t.KQ = 0;
    }
    struct Case {
        const char* when;
        int test;  // the test of the final evaluation stopped in; -1: in the charts
    };
    for (Case c : {Case{"first test", 0}, Case{"a middle test", 2}, Case{"last test", 3}, Case{"charts", -1}}) {
        SCOPED_TRACE(c.when);
        UseSample(sample);
        WriteTestDb(stored);
        const auto tests = FileBytes(Path("Test/test.dat"));
        const auto propDb = FileBytes(Path("Props/AllProps.prb"));
        boxes_.clear();
        optimisation::BeforeSampleTest = [c](int i) {
            if (SearchSettings.FinalEvaluation && i == c.test)
                core::RunFlag = false;  // Stop > Now
        };
        std::vector<TestRecord> afterFinal;
        optimisation::CorrectionSearchOverride = [&] {
            PropCorrectionTarget();
            SearchSettings.HighestMoveCode = 6;
            SearchSettings.FinalEvaluation = true;
            SearchState.FinalCriterion = PropCorrectionTarget();
            SearchSettings.BestCriterion = std::min(SearchSettings.BestCriterion, SearchState.FinalCriterion);
            afterFinal = records::TestSample;
        };
        if (c.test < 0) {
            platform::DialogScript stop;
            stop.Step([](platform::Dialog&) { core::RunFlag = false; }).Close();
            platform::PushDialogScript(145, stop);
        }
        core::RunFlag = false;
        RunToTheEnd();
        platform::ClearDialogScripts();

        // The final evaluation had computed the tests it reached.
        ASSERT_EQ(afterFinal.size(), 4u);
        EXPECT_GT(afterFinal[0].CalcKMH, 0.0f);
        EXPECT_TRUE(AnyBoxWithText("Прервано по запросу пользователя"));
        EXPECT_FALSE(AnyBoxWithText("Обновить все записи серии?"));
        EXPECT_EQ(FileBytes(Path("Test/test.dat")), tests);
        EXPECT_EQ(FileBytes(Path("Props/AllProps.prb")), propDb);
        EXPECT_EQ(records::ProjectProps[0].C0, runfixture::DemoProp(2).C0);
        EXPECT_FALSE(core::RunFlag);
        EXPECT_FALSE(core::CorrectionMode);
    }
}

TEST_F(PropCorrection, TheSaveAnswerDecidesWhetherTheSampleIsRewrittenAndDeletedRecordsStayDeleted)
{
    MeasureWithDefaults();
    for (auto& t : records::TestSample) {
        t.CalcKMH = 0;
        t.CalcRPM = 0;
    }
    // A deleted record that once had key 1 (keys are reused) before the live one.
    TestRecord gone = records::TestSample[0];
    gone.Del = true;
    gone.KMH = 11;
    std::vector<TestRecord> file{gone};
    file.insert(file.end(), records::TestSample.begin(), records::TestSample.end());
    const std::vector<TestRecord> sample = records::TestSample;

    struct Case {
        platform::MsgAnswer answer;
        bool rewritten;
    };
    for (Case c : {Case{platform::MsgAnswer::No, false}, Case{platform::MsgAnswer::Yes, true}}) {
        UseSample(sample);
        WriteTestDb(file);
        boxes_.clear();
        boxRecorder_.fallback = [&](const platform::MessageBoxRequest& r) {
            return r.buttons == platform::MsgButtons::YesNo ? c.answer : platform::MsgAnswer::Ok;
        };
        std::vector<TestRecord> afterFinal;
        FinalEvaluationOnly(afterFinal, true);
        RunClosingTheChartDialogs();

        const bool yes = c.rewritten;
        EXPECT_TRUE(AnyBoxWithText("Коррекция успешно завершена")) << yes;
        EXPECT_TRUE(AnyBoxWithText("Обновить все записи серии?")) << yes;
        const auto stored = ReadTests("Test/test.dat");
        ASSERT_EQ(stored.size(), 5u);
        EXPECT_TRUE(stored[0].Del);
        EXPECT_EQ(stored[0].KMH, 11.0f);
        EXPECT_EQ(stored[0].CalcKMH, 0.0f);
        ASSERT_EQ(afterFinal.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_GT(afterFinal[i].CalcKMH, 0.0f);
            EXPECT_NEAR(stored[i + 1].CalcKMH, yes ? 999.0f : afterFinal[i].CalcKMH, 0.01f) << yes;
        }
        // Byte for byte: the deleted record as it was, each test's record
        // holding the test as the final evaluation computed it, or after Yes
        // as the sample stood at the save.
        std::vector<TestRecord> expected{gone};
        const std::vector<TestRecord>& written = yes ? records::TestSample : afterFinal;
        expected.insert(expected.end(), written.begin(), written.end());
        EXPECT_EQ(FileBytes(Path("Test/test.dat")), TestBytes(expected)) << yes;
        EXPECT_FALSE(core::RunFlag);
        EXPECT_FALSE(core::CorrectionMode);
    }
}

// The save agreed to, but the note of its end cannot be written (a full
// disk takes no new file, though the records rewritten in place need no
// room): the save is refused with its box, and the prop database, the
// project's prop and the tests stand as a declined save leaves them.  Only
// the note's write fails: a save that went ahead would succeed.
TEST_F(PropCorrection, ASaveWhoseEndCannotBeNotedWritesNeitherThePropNorTheSample)
{
    MeasureWithDefaults();
    for (auto& t : records::TestSample) {
        t.CalcKMH = 0;
        t.CalcRPM = 0;
    }
    const std::vector<TestRecord> sample = records::TestSample;
    WriteTestDb(sample);
    const auto propDb = FileBytes(Path("Props/AllProps.prb"));
    const std::string note = Path("Test/") + optimisation::kCorrectionEndNote;
    boxes_.clear();
    boxRecorder_.fallback = [](const platform::MessageBoxRequest& r) {
        if (r.text.find("Обновить все записи серии?") != std::string::npos)
            platform::InjectWriteFault({.failingNoteWrite = 1});
        return r.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::Yes : platform::MsgAnswer::Ok;
    };
    std::vector<TestRecord> afterFinal;
    FinalEvaluationOnly(afterFinal, true);
    RunClosingTheChartDialogs();
    platform::ClearWriteFault();

    ASSERT_TRUE(AnyBoxWithText("Обновить все записи серии?"));
    EXPECT_TRUE(AnyBoxWithText("Подбор винта не сохранён: не удалось записать заметку, которая должна попасть на "
                               "диск до записи базы винтов и базы замеров:\r" + note + "\r"));
    EXPECT_TRUE(AnyBoxWithText("Освободите место на диске и повторите команду."));
    EXPECT_TRUE(FileBytes(Path("Props/AllProps.prb")) == propDb) << "the prop database was written";
    EXPECT_FALSE(std::filesystem::exists(note));
    EXPECT_EQ(records::ProjectProps[0].C0, runfixture::DemoProp(2).C0);
    EXPECT_FALSE(core::PropSaved);
    // The final evaluation's tests, written before the question, and not
    // the sample's rewrite (CalcKMH 999).
    ASSERT_EQ(afterFinal.size(), sample.size());
    EXPECT_TRUE(FileBytes(Path("Test/test.dat")) == TestBytes(afterFinal)) << "the sample was rewritten";
    EXPECT_FALSE(optimisation::CorrectionEndOpen());
    EXPECT_FALSE(core::RunFlag);
    EXPECT_FALSE(core::CorrectionMode);
}

// The final evaluation's tests, the save declined: each goes into the
// first live record of its key, the later of two tests of one key winning;
// a deleted record before it that once had the key stays deleted, and a
// later live record of the key keeps its bytes.  The prop buffer is the
// run's reference prop, though the pass read the file's props into it.
TEST_F(PropCorrection, TheFinalEvaluationsTestsGoIntoTheFirstLiveRecordOfTheirKeys)
{
    UseSample({Trial(1, 100), Trial(2, 200), Trial(1, 300), Trial(3, 400)});
    MeasureWithDefaults();
    const std::vector<TestRecord> sample = records::TestSample;
    std::vector<TestRecord> stored = sample;
    for (auto& t : stored) {
        t.CalcKMH = 0;
        t.CalcRPM = 0;
        t.PropKey = 5;  // a prop the reader loads
    }
    TestRecord gone = stored[0];
    gone.Del = true;
    gone.KMH = 11;
    TestRecord twin = stored[1];
    twin.KMH = 22;
    // Deleted key 1, then keys 2, 1, 3 live, then key 2 live again.
    const std::vector<TestRecord> file{gone, stored[1], stored[0], stored[3], twin};
    WriteTestDb(file);
    records::PropRecord other = runfixture::DemoProp(2);
    other.Key = 5;
    other.Name.SetUtf8("Other prop");
    WriteProps({runfixture::DemoProp(2), other});
    UseSample(sample);
    boxRecorder_.fallback = [](const platform::MessageBoxRequest& r) {
        return r.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::No : platform::MsgAnswer::Ok;
    };
    std::vector<TestRecord> afterFinal;
    FinalEvaluationOnly(afterFinal, false);
    RunClosingTheChartDialogs();

    EXPECT_TRUE(AnyBoxWithText("Коррекция успешно завершена"));
    ASSERT_EQ(afterFinal.size(), 4u);
    // The two tests of key 1 were computed with other payloads.
    ASSERT_NE(afterFinal[0].CalcKMH, afterFinal[2].CalcKMH);
    const std::vector<TestRecord> expected{gone, afterFinal[1], afterFinal[2], afterFinal[3], twin};
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), TestBytes(expected));
    // The run's reference prop, not the prop of the file's tests.
    EXPECT_EQ(records::PropBuffer.Name.Utf8(), runfixture::DemoProp(2).Name.Utf8());
}

// The write-back reads test.dat in pieces of many records: among 50 000
// trials of other keys (20 MB), the final evaluation's 24 tests are found in
// one pass, and after Yes to the save the sample in another, a few hundred
// file calls in all, where a pass a test would take thousands.  The tests
// lie spread as a prop's do among years of trials: every 25th trial, 10 KB
// apart, they go in one window over the trials between them; every 2 000th,
// 800 KB apart, each on its own.  The other trials keep their bytes.
TEST_F(PropCorrection, TheWriteBackOfAWholeCorrectionTakesFileCallsByTheBytesOfTestDat)
{
    constexpr int kTests = 24;
    constexpr int kTrials = 50000;
    std::vector<TestRecord> many;
    for (int k = 0; k < kTests; ++k) many.push_back(Trial(1 + k, 100.0f + 300.0f * k / (kTests - 1)));
    UseSample(many);
    MeasureWithDefaults();
    const std::vector<TestRecord> sample = records::TestSample;

    struct Case {
        platform::MsgAnswer save;
        // Trials from one test of the sample to the next.
        int every;
        // The final evaluation's pass (up to 20 MB: twenty pieces), its
        // windows' writes and sync, the save's question; after Yes the
        // prop's write and the sample's pass and windows.  A window a test
        // costs three calls: seventy for the tests far apart, each time;
        // the tests close together would take as many again in a window
        // each.  The prop's write reaches its database, its backup and its
        // notes each from their folder's descriptor; the end's note (written
        // whole before the prop, removed after the sample) takes some forty.
        std::int64_t ceiling;
    };
    for (Case c : {Case{platform::MsgAnswer::No, 25, 40}, Case{platform::MsgAnswer::Yes, 25, 200},
                   Case{platform::MsgAnswer::No, 2000, 110}, Case{platform::MsgAnswer::Yes, 2000, 320}}) {
        const bool yes = c.save == platform::MsgAnswer::Yes;
        SCOPED_TRACE(std::string(yes ? "save answered Yes" : "save answered No") + ", a test every " +
                     std::to_string(c.every) + " trials");
        // Test k of the sample at trial 7 + k * every, other keys between.
        std::vector<TestRecord> file;
        std::vector<bool> ofSample;
        for (int n = 1, k = 0, other = 100; n <= kTrials; ++n) {
            const bool mine = k < kTests && n == 7 + k * c.every;
            file.push_back(mine ? sample[static_cast<std::size_t>(k++)] : Trial(other++, 150));
            ofSample.push_back(mine);
        }
        WriteTestDb(file);
        // The opening took every live trial: the sample is the 24 again.
        UseSample(sample);
        const std::vector<std::uint8_t> bytesBefore = FileBytes(Path("Test/test.dat"));
        boxes_.clear();
        boxRecorder_.fallback = [&](const platform::MessageBoxRequest& r) {
            return r.buttons == platform::MsgButtons::YesNo ? c.save : platform::MsgAnswer::Ok;
        };
        std::vector<TestRecord> afterFinal;
        FinalEvaluationOnly(afterFinal, true);

        const std::int64_t before = platform::FileCalls();
        RunClosingTheChartDialogs();
        const std::int64_t calls = platform::FileCalls() - before;

        std::cout << "every " << c.every << (yes ? ", Yes: " : ", No: ") << calls << " calls\n";
        EXPECT_LE(calls, c.ceiling);
        // The final evaluation's pass ends at the last of its tests; the
        // sample's goes over the whole file.
        const int windows = c.every > 1000 ? kTests : 1;
        const std::int64_t lastTest = std::int64_t{7 + (kTests - 1) * c.every} * records::kTestRecordLength;
        const std::int64_t floor =
            test_db::PiecesOf(lastTest) + windows +
            (yes ? test_db::PiecesOf(std::int64_t{kTrials} * records::kTestRecordLength) + windows : 0);
        EXPECT_GE(calls, floor) << "test.dat read in pieces and each window written";
        EXPECT_TRUE(AnyBoxWithText("Коррекция успешно завершена"));
        // Byte for byte: each test's record holds the test as the final
        // evaluation computed it, or after Yes as the sample stood at the
        // save; the other trials as they were.
        ASSERT_EQ(afterFinal.size(), static_cast<std::size_t>(kTests));
        const std::vector<TestRecord>& written = yes ? records::TestSample : afterFinal;
        std::vector<std::uint8_t> expected = bytesBefore;
        for (std::size_t n = 0, k = 0; n < file.size(); ++n) {
            if (!ofSample[n]) continue;
            const records::TestBytes b = records::PackTest(written[k++]);
            std::copy(b.begin(), b.end(), expected.begin() + static_cast<long>(n) * records::kTestRecordLength);
        }
        EXPECT_EQ(FileBytes(Path("Test/test.dat")), expected);
        if (yes) {
            EXPECT_NEAR(ReadTests("Test/test.dat")[6].CalcKMH, 999.0f, 0.01f);
        }
    }
}

// A whole correction with the save answered Yes writes the final
// evaluation's tests, then the prop, then the whole sample.  Cut by a power
// failure at each of its writes (and at each write-ahead note), then a start:
// every record of test.dat holds the bytes it had before, those the final
// evaluation left or those the sample's rewrite left; or the opening's box
// names it and test.bak keeps its bytes from before the run.
TEST_F(PropCorrection, ACorrectionCutByAPowerFailureAtAnyWriteLosesNoTest)
{
    MeasureWithDefaults();
    for (auto& t : records::TestSample) {
        t.CalcKMH = 0;
        t.CalcRPM = 0;
    }
    TestRecord gone = records::TestSample[0];
    gone.Del = true;
    std::vector<TestRecord> file{gone};
    file.insert(file.end(), records::TestSample.begin(), records::TestSample.end());
    const std::vector<TestRecord> sample = records::TestSample;
    std::vector<TestRecord> afterFinal;
    const auto run = [&](const platform::WriteFault& fault) {
        records::CloseTestFile();
        std::filesystem::remove(records::HoldNotePath(Path("Test/test.bak")));
        std::filesystem::remove(records::HoldNotePath(Path("Props/AllProps.bak")));
        UseSample(sample);
        WriteTestDb(file);
        WriteTests("Test/test.bak", file);
        boxes_.clear();
        boxRecorder_.fallback = [](const platform::MessageBoxRequest& r) {
            return r.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::Yes : platform::MsgAnswer::Ok;
        };
        FinalEvaluationOnly(afterFinal, true);
        platform::InjectWriteFault(fault);
        RunClosingTheChartDialogs();
    };
    run({});
    const std::int64_t writes = platform::CountedWrites();
    platform::ClearWriteFault();
    const auto before = TestBytes(file);
    std::vector<TestRecord> middle{gone};
    middle.insert(middle.end(), afterFinal.begin(), afterFinal.end());
    const auto final = TestBytes(middle);
    const auto after = FileBytes(Path("Test/test.dat"));
    ASSERT_EQ(ReadTests("Test/test.dat")[1].CalcKMH, 999.0f) << "the sample was not rewritten";
    ASSERT_NE(final, before);
    ASSERT_NE(final, after);
    for (const platform::WriteFault& cut : testsupport::PowerCutsAtEveryWrite(writes)) {
        SCOPED_TRACE("cut at write " + std::to_string(cut.failingWrite));
        run(cut);
        ASSERT_TRUE(platform::PowerFailed());
        testsupport::ForgetTheCutProcess();
        boxes_.clear();
        UseTestDb();
        testsupport::OpenDatabasesAsAStart();
        EXPECT_TRUE(core::OkFlag);
        const auto now = FileBytes(Path("Test/test.dat"));
        EXPECT_EQ(now.size(), before.size());
        testsupport::ExpectEveryTestWholeOrNamed(boxes_, Path("Test/test.dat"), now, FileBytes(Path("Test/test.bak")),
                                                 before, {final, after}, records::kTestRecordLength,
                                                 static_cast<int>(file.size()));
    }
}

// Window > Display Options answered on the user-interface thread after
// every trial of a whole correction, Cancel in one run and OK in another:
// the fit, the boxes, Log.txt, the test database and the saved prop are
// those of the undisturbed run.
TEST_F(PropCorrection, DisplayOptionsAnsweredWhileTheCorrectionWorksChangeNothingItLeaves)
{
    MeasureWithDefaults();
    // Only C0 and P fitted, C0 starting a step off the exact fit: a short
    // search whose last move makes no pattern move, so that whether it
    // evaluates its best values once more hangs on its own outcome alone.
    FitVariables.Records[0].Initial = 1.25f;
    for (int k = 1; k <= 4; ++k)
        FitVariables.Fit[static_cast<std::size_t>(k)] = false;
    const std::vector<TestRecord> sample = records::TestSample;
    boxRecorder_.fallback = [](const platform::MessageBoxRequest& r) {
        return r.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::Yes : platform::MsgAnswer::Ok;
    };

    struct Outcome {
        std::array<float, 6> coefficients{};
        float finalCriterion = 0;
        std::vector<std::string> boxes;
        std::vector<unsigned char> log, tests;
        // The project's prop as the save read it back from the prop
        // database (whose records also carry the time of the save).
        std::array<float, 6> savedProp{};
    };
    std::vector<Outcome> outcomes;
    for (int button : {0, uianswer::kDisplayOptionsCancel, uianswer::kDisplayOptionsOk}) {
        SCOPED_TRACE(button == 0 ? "undisturbed" : button == 1 ? "OK after every trial" : "Cancel after every trial");
        UseSample(sample);
        WriteTestDb(sample);
        core::LogEnabled = true;
        ASSERT_TRUE(core::OpenLog());
        boxes_.clear();
        optimisation::TargetOverride.Correction = [button] {
            const float criterion = PropCorrectionTarget();
            if (button != 0)
                uianswer::AnswerDisplayOptions(button);
            return criterion;
        };
        RunClosingTheChartDialogs();
        core::CloseLog();

        Outcome o;
        for (std::size_t k = 0; k < 6; ++k)
            o.coefficients[k] = records::CorrectionCoefficients[k];
        o.finalCriterion = SearchState.FinalCriterion;
        for (const auto& b : boxes_)
            o.boxes.push_back(b.text);
        o.log = FileBytes(Path("Log.txt"));
        o.tests = FileBytes(Path("Test/test.dat"));
        const records::PropRecord& prop = records::ProjectProps.at(0);
        o.savedProp = {prop.C0, prop.C1, prop.C2, prop.C3, prop.C4, prop.P};
        outcomes.push_back(o);
        const Outcome& undisturbed = outcomes.front();
        EXPECT_EQ(o.coefficients, undisturbed.coefficients);
        EXPECT_EQ(o.finalCriterion, undisturbed.finalCriterion);
        EXPECT_EQ(o.boxes, undisturbed.boxes);
        EXPECT_EQ(o.log, undisturbed.log);
        EXPECT_EQ(o.tests, undisturbed.tests);
        EXPECT_EQ(o.savedProp, undisturbed.savedProp);
    }
    // The undisturbed run finished its fit and saved it.
    EXPECT_TRUE(AnyBoxWithText("Коррекция успешно завершена"));
    EXPECT_EQ(outcomes.front().savedProp, outcomes.front().coefficients);
}

TEST_F(PropCorrection, AFitAgainstNeitherSpeedNorRpmIsRefusedBeforeTheStart)
{
    FitVariables.FitBySpeed = false;
    FitVariables.FitByRpm = false;
    core::RunFlag = false;
    EXPECT_FALSE(optimisation::StartPropCorrectionRun());
    EXPECT_FALSE(platform::RunInProgress());
    EXPECT_FALSE(core::RunFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].icon, platform::MsgIcon::Stop);
}

TEST_F(PropCorrection, RunFlagIsSetAndTheMenusRefreshedBeforeTheThreadStarts)
{
    std::vector<bool> flagAtRefresh;
    std::atomic<bool> searchStarted{false};
    bool startedBeforeRefresh = false;
    core::Slots.UpdateMenus = [&] {
        if (flagAtRefresh.empty())
            startedBeforeRefresh = searchStarted;
        flagAtRefresh.push_back(core::RunFlag);
    };
    core::RunFlag = false;
    optimisation::CorrectionSearchOverride = [&] { searchStarted = true; };
    RunToTheEnd();
    ASSERT_GE(flagAtRefresh.size(), 2u);
    EXPECT_TRUE(flagAtRefresh.front());
    EXPECT_FALSE(startedBeforeRefresh);
    EXPECT_FALSE(flagAtRefresh.back());
    EXPECT_TRUE(AnyBoxWithText("Коррекция не выполнена или выполнена частично"));
}

TEST_F(PropCorrection, TheUserInterfaceThreadHandlesEventsWhileACorrectionRuns)
{
    std::atomic<bool> fired{false};
    std::atomic<bool> seenByRun{false};
    optimisation::CorrectionSearchOverride = [&] {
        for (int k = 0; k < 2000 && !fired; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        seenByRun = fired.load();
    };
    ASSERT_TRUE(optimisation::StartPropCorrectionRun());
    std::thread timer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        platform::PostToUiThread([&] { fired = true; });
    });
    platform::JoinRun();
    timer.join();
    EXPECT_TRUE(seenByRun);
}

TEST_F(PropCorrection, AnEmptyRangeIsRefusedInAdditionalParametersAndNoRunStarts)
{
    bool searched = false;
    optimisation::CorrectionSearchOverride = [&] { searched = true; };
    core::RunFlag = false;
    platform::DialogScript s;
    s.Move(1353, 4)  // divisor 1
        .Move(1354, 1)  // factor 1
        .Click(1)       // refused: the range has no width
        .Click(2);
    auto run = platform::PushDialogScript(core::Language == 2 ? 206 : 205, s);
    EXPECT_FALSE(optimisation::AdditionalParametersAndStart());
    platform::JoinRun();
    EXPECT_TRUE(run->ran);
    EXPECT_FALSE(searched);
    EXPECT_FALSE(platform::RunInProgress());
    EXPECT_FALSE(core::RunFlag);
    EXPECT_FALSE(boxes_.empty());
}

}  // namespace
