#include "optimisation/correction_run.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "charts/state.h"
#include "core/bitext.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/run.h"
#include "core/state.h"
#include "core/status.h"
#include "dbcommands/save_prop.h"
#include "editors/additional_parameters_dialog.h"
#include "optimisation/correction_end_note.h"
#include "optimisation/fit_variables_dialog.h"
#include "optimisation/pattern_search.h"
#include "optimisation/progress_charts.h"
#include "optimisation/run_guard.h"
#include "optimisation/run_context.h"
#include "optimisation/state.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/graphics.h"
#include "platform/msgbox.h"
#include "platform/run.h"
#include "platform/text.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "results/correction_efficiency_charts.h"
#include "results/correlation_chart.h"
#include "seatrials/state.h"
#include "solvers/boat_model.h"
#include "solvers/context.h"
#include "solvers/environment.h"
#include "solvers/mass_balance.h"
#include "solvers/physical_constants.h"
#include "solvers/prop_balance.h"
#include "solvers/state.h"

namespace optimisation {

std::atomic<int> ResultWindowPauseMs{200};
std::atomic<int> SlipChartPauseMs{5000};
std::function<void()> CorrectionSearchOverride;
std::function<void(int)> BeforeSampleTest;
std::function<void(bool)> CorrectionWorkSpan;

namespace {

// The sample's tests as the final evaluation computed them, in the order it
// computed them.  They reach the tests database only when the run ends
// without a Stop: a run stopped in the middle of its final evaluation would
// otherwise leave the first tests computed with a fit that is never saved.
std::vector<records::TestRecord> FinalEvaluationTests;

// How far the end's save went, for the box of a run that the memory cut
// short.  Set on the user-interface thread inside the save, read by the
// worker once the save's call has returned or thrown.
enum class SaveStage {
    None,            // not begun: nothing of the run is written
    FinalTests,      // the final evaluation's tests being written, or written
    PropAndSample,   // the note stands: the prop's series, then the sample
};
SaveStage Stage = SaveStage::None;

constexpr int kCoefficients = 6;  // C0, C1, C2, C3, C4, P
constexpr std::array<const char*, kCoefficients> kCoefficientNames{"C0", "C1", "C2", "C3", "C4", "P"};
constexpr int kPitchFactor = 5;

// A working point within this share of an end of the speed range is the
// range's end, not a balance.
constexpr double kRangeEndShare = 0.02;
// Efficiencies no real prop reaches: the law of a trial above the first
// anywhere is implausible; a working point at the second rejects the trial.
constexpr double kPlausibleEfficiency = 0.99;
constexpr double kWorkingPointEfficiency = 0.9;
constexpr double kWattsPerHp = 736.0;
// Speed limit of the hulls' planing regime: beam Froude numbers of the models.
constexpr double kBeamFroudeRuz = 7.0;
constexpr double kBeamFroudeSavitsky = 10.0;
// The progress curve plots the common logarithm; an exact fit (0) is drawn
// at this floor instead of minus infinity.
constexpr double kSmallestPlottedCriterion = 1e-12;

constexpr int kFirstResultWindow = 13;
constexpr std::array<const char*, 4> kResultWindowTitles{"Скорость", "Обороты", "КПД", "КПД(поступь)"};

constexpr core::BiText kAborted{"Прервано по запросу пользователя", "Прервано по запросу пользователя"};
constexpr core::BiText kStatusCaption{"Статус", "Статус"};
constexpr core::BiText kNotDone{"Коррекция не выполнена или выполнена частично",
                                "Коррекция не выполнена или выполнена частично"};
constexpr core::BiText kDone{"Коррекция успешно завершена", "Коррекция успешно завершена"};
constexpr core::BiText kWarningCaption{"Предупреждение", "Предупреждение"};
// A refused allocation in the start is the command's to say: it drops the
// sample first (seatrials' Prop Correction).
constexpr RunStartTexts kRunStart{
    {"Система не дала потока для коррекции винта. Коррекция не запущена.",
     "The system gave no thread for the prop correction. The correction was not started."},
    {}};
constexpr core::BiText kNothingToFit{
    "Не выбрано, с чем сравнивать расчёт: ни скорость, ни обороты. Коррекция не запущена.",
    "Nothing to fit against: neither speed nor rpm is chosen. The correction was not started."};
constexpr core::BiText kStatusHeader{" #  Параметр    Мин.   Значение    Макс.", " #    Name      Min      Value     Max"};
constexpr core::BiText kTargetFunction{" Целевая функция:   ", " Target function:   "};
constexpr core::BiText kTestsNumber{" Число замеров:     ", " Tests number:     "};
constexpr core::BiText kOutOfRange{" Вне диапазона:     ", " Out of range:     "};
constexpr core::BiText kNoWorkingPoint{" Нет рабочей точки: ", " No working point: "};

// The entry of the coefficient a table entry names (-1: none).
int CoefficientIndex(const OptParam& entry)
{
    const std::string name = platform::TrimRight(entry.Name.Utf8());
    for (int k = 0; k < kCoefficients; ++k)
        if (name == kCoefficientNames[static_cast<std::size_t>(k)])
            return k;
    return -1;
}

// Sleeps up to ms, in short slices, ending at once when the run is stopped.
void Pause(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (core::RunFlag && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 10)));
}

void Log(const std::string& line)
{
    if (core::LogEnabled)
        core::WriteLog(line);
}

// Largest efficiency of the trial's law over pitch ratios 0.5..2 and slips
// 0..0.98: above 0.99 the law is no prop's.
bool PlausibleLaw(solvers::SolverContext& ctx)
{
    double largest = 0;
    for (double pitchRatio : {0.5, 1.0, 1.5, 2.0})
        for (int k = 0; k < 50; ++k)
            largest = std::max(largest, solvers::PropEfficiencyFromSlip(ctx, 0.02 * k, pitchRatio));
    return !(largest > kPlausibleEfficiency);
}

// A test record that could not be written is named; the others are written
// still.
bool ReportAndGoOn(int r)
{
    records::ReportTestWriteFailure(r);
    return true;
}

// The whole sample written back, each test into the live record of its key;
// the later of two tests sharing a key wins.
void RewriteSample()
{
    if (!records::TestFileOpen())
        return;
    // The sample's records planned, then written under one write-ahead
    // note; the sync ends it.
    records::RecordRewrite rewrite(records::TestUnit);
    core::LogPause pause;
    const records::PropRecord reference = records::PropBuffer;
    records::FileNameBuffer = records::TestDbPath;
    const int n = std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size()));
    rewrite.Expect(static_cast<std::size_t>(std::max(n, 0)));
    records::TestRecordReader reader(records::TestUnit, records::TestRecordCount);
    for (int r = 1; r <= records::TestRecordCount; ++r) {
        bool propMissing = false;
        reader.Read(r, propMissing);
        if (!core::OkFlag || !records::IsLiveTest(records::TestBuffer))
            continue;
        const std::int32_t key = records::TestBuffer.I;
        for (int i = 0; i < n; ++i) {
            const records::TestRecord& t = records::TestSample[static_cast<std::size_t>(i)];
            if (t.I != key)
                continue;
            records::TestBuffer = t;
            rewrite.PlanTest(r);
        }
    }
    rewrite.Write(ReportAndGoOn);
    records::SyncRecords(records::TestUnit);
    records::PropBuffer = reference;
}


// The tests of the final evaluation planned, each into the first live
// record of its key (a deleted record that shares the key, keys being
// reused, stays deleted; a later live record of the key is not touched),
// in one pass over test.dat for all of them: a pass a test would read the
// file again for each.  Of two tests sharing a key the later wins.  The
// reader loads each test's prop into PropBuffer, which stays the run's
// reference prop; TestBuffer and OkFlag are left as a pass a test, the last
// test's last, would leave them.
void PlanFinalEvaluationTests(records::RecordRewrite& rewrite)
{
    const std::vector<records::TestRecord>& tests = FinalEvaluationTests;
    // Each key still looked for, with the last of its tests.
    std::unordered_map<std::int32_t, std::size_t> waiting;
    for (std::size_t i = 0; i < tests.size(); ++i)
        waiting[tests[i].I] = i;
    const std::int32_t lastKey = tests.back().I;
    bool lastFound = false;
    core::LogPause pause;
    const records::PropRecord reference = records::PropBuffer;
    records::FileNameBuffer = records::TestDbPath;
    records::TestRecordReader reader(records::TestUnit, records::TestRecordCount);
    for (int r = 1; r <= records::TestRecordCount && !waiting.empty(); ++r) {
        bool propMissing = false;
        reader.Read(r, propMissing);
        if (!core::OkFlag || !records::IsLiveTest(records::TestBuffer))
            continue;
        const auto found = waiting.find(records::TestBuffer.I);
        if (found == waiting.end())
            continue;
        records::TestBuffer = tests[found->second];
        rewrite.PlanTest(r);
        lastFound = lastFound || found->first == lastKey;
        waiting.erase(found);
    }
    if (lastFound) {
        records::TestBuffer = tests.back();
        core::OkFlag = true;
    }
    records::PropBuffer = reference;
}

// The tests of the final evaluation written, each into the live record of
// its key, as the evaluation computed them.  On the user-interface thread:
// the record's reading reports through OkFlag, which no dialog may write in
// between.
void RewriteFinalEvaluationTests()
{
    if (!FinalEvaluationTests.empty() && records::TestFileOpen()) {
        // All of them planned, then written under one write-ahead note; the
        // sync ends it.
        records::RecordRewrite rewrite(records::TestUnit);
        rewrite.Expect(FinalEvaluationTests.size());
        PlanFinalEvaluationTests(rewrite);
        rewrite.Write(ReportAndGoOn);
        records::SyncRecords(records::TestUnit);
    }
    FinalEvaluationTests.clear();
}

// Test i's boat, motor, drives and conditions in the trials' context; the
// speed range of its working point in m/s.
void SetUpTest(solvers::SolverContext& ctx, const records::TestRecord& t, std::size_t i, double& vmin, double& vmax)
{
    auto& st = ctx.SolverState;
    auto& env = ctx.Environment;
    const records::HullRecord& hull = records::SampleHulls[i];
    const records::MotorRecord& motor = records::SampleMotors[i];

    st.ShaftAngle = t.ShaftAngle;
    // The centre of gravity before the model is built from it: the placed
    // centre of gravity and the thrust-line offset are the test's, not what
    // the test before, or the project, left.
    st.Vcg = t.Zg;
    st.Xg = t.Xg;
    ctx.MotorBuffer = motor;
    ctx.ProjectLeg = motor.Leg;
    ctx.CalcOptions.DriveCount = t.Zp;

    // Every drive new, its hinge where the test had it, the drives side by
    // side at the test's spacing.
    const int drives = std::clamp<int>(t.Zp, 0, 127);
    ctx.DriveEntry.assign(static_cast<std::size_t>(drives), solvers::DriveEntryRecord{});
    ctx.DriveDisc.assign(static_cast<std::size_t>(drives), solvers::DriveDiscRecord{});
    ctx.ImmersedDiscPolygon.assign(static_cast<std::size_t>(drives), solvers::DiscPolygon{});
    for (auto& disc : ctx.DriveDisc)
        disc.ImmersedPointCount = 1;
    std::vector<double> y;
    solvers::DrivePositions(drives, t.DriveSpacing, y);
    for (std::size_t d = 0; d < ctx.DriveEntry.size() && d < y.size(); ++d) {
        solvers::ModelPoint& hinge = ctx.DriveEntry[d].Hinge();
        hinge.Frame.x = t.HingeX;
        hinge.Frame.y = static_cast<float>(y[d]);
        hinge.Frame.z = t.HingeZ;
    }
    ctx.LegSize = t.Shaft;

    ctx.CurrentHull = hull;
    ctx.HullBuffer = hull;
    ctx.CurrentMotor = motor;
    solvers::BuildHullModel(ctx);
    records::LegDimensions leg = ctx.ProjectLeg;
    solvers::BuildDriveGeometry(ctx, leg);

    const double motorsWeight = t.Zp * static_cast<double>(motor.Weight);
    st.BoatMass = static_cast<float>(motorsWeight + hull.EmptyWeight + t.PL);
    const int hulls = hull.HullCount > 0 ? hull.HullCount : 1;
    st.MassPerHull = st.BoatMass / static_cast<float>(hulls);
    env.Water.Temperature = t.Tw;
    env.Water.Sea = t.Sea;
    env.Air.Temperature = t.Ta;
    env.Air.Pressure = t.mmHg;
    env.Air.Humidity = t.Rh;
    const double motorX = ctx.DriveEntry.empty() ? 0.0 : ctx.DriveEntry.front().MotorPoint().Frame.x;
    ctx.CalcOptions.PayloadCgFraction = static_cast<float>(
        solvers::PayloadCgFromOverall(t.PL, t.Xg, hull.Lcg, motorX, hull.EmptyWeight, motorsWeight, hull.Length,
                                      ctx.CalcOptions.PayloadCgFraction));
    st.Zg = t.Zg;
    solvers::AirProperties(env.Air.Temperature, env.Air.Humidity, env.Air.Pressure, env.Air.Density,
                           ctx.PowerFactor);
    solvers::WaterProperties(env.Water.Temperature, env.Water.Sea, env.Water.Density, env.Water.Viscosity,
                             env.Water.VapourPressure);

    // The range: from the planing threshold divided by the divisor to the
    // smaller of the threshold times the factor and the hull's speed limit.
    st.LengthBeamRatio = hull.BottomBeam != 0 ? hull.ChineLength / hull.BottomBeam : 0.0f;
    const double vp = solvers::MinPlaningSpeed(st.BoatMass, hull.ChineLength, hull.BottomBeam, env.Water.Density);
    st.Vmin = static_cast<float>(vp);
    const double froude =
        ctx.CalcOptions.DragModel == solvers::DragModelRuz ? kBeamFroudeRuz : kBeamFroudeSavitsky;
    const double limit = 0.95 * froude * std::sqrt(solvers::kG * std::max(0.0f, hull.BottomBeam));
    const int divisor = std::max(1, ctx.CalcOptions.SpeedMinDivisor);
    ctx.CalcOptions.SpeedMinKmh = static_cast<float>(3.6 * vp / divisor);
    ctx.CalcOptions.SpeedMaxKmh =
        static_cast<float>(std::min(3.6 * limit, 3.6 * vp * ctx.CalcOptions.SpeedMaxFactor));
    vmin = ctx.CalcOptions.SpeedMinKmh / 3.6;
    vmax = ctx.CalcOptions.SpeedMaxKmh / 3.6;
    st.Vmax = static_cast<float>(vmax);
    st.VolumeFroudeNumber = static_cast<float>(solvers::VolumeFroude(vmax, st.BoatMass, env.Water.Density));
    st.BeamSquared = hull.BottomBeam * hull.BottomBeam;
}

void MarkOutOfRange(records::TestRecord& t)
{
    t.CalcFailed = true;
    t.CalcRPM = -1;
    t.CalcKMH = -1;
    t.CalcThrustLoading = 0;
    t.CalcError = true;
}

// The per-test log lines of the final evaluation.
void LogTest(const records::TestRecord& t, double efficiency, double kmh, double rpm, bool outOfRange)
{
    Log(" Test: " + platform::FormatI(t.I, 4) + " Test data:    " + " KMPH=" + platform::FormatF(t.KMH, 6, 1) +
        " RPM=" + platform::FormatF(t.RPM, 6, 1));
    Log(" Eth= " + platform::FormatF(efficiency, 6, 3) + "     KMPH=" + platform::FormatF(kmh, 6, 1) +
        " RPM=" + platform::FormatF(rpm, 6, 1) + (outOfRange ? " Error" : ""));
}

// The progress data of a computed evaluation and the side panel.
void RecordProgress(float criterion)
{
    const double plotted = std::log10(std::max(static_cast<double>(criterion), kSmallestPlottedCriterion));
    auto& series = Progress.ProgressSeries;
    if (series.empty()) {
        series.push_back({platform::ElapsedSeconds(), static_cast<float>(plotted)});
        Progress.ProgressCount = 1;
    } else if (SearchSettings.NewBestFlag) {
        Progress.ElapsedSeconds = platform::ElapsedSeconds() - series.front().X;
        series.push_back({static_cast<double>(SearchState.EvaluationCount), static_cast<float>(plotted)});
        Progress.ProgressCount = static_cast<std::int32_t>(series.size());
        DrawCorrectionProgress(kProgressCurve, criterion);
    }
    Progress.StepScale = static_cast<float>(
        100.0 * std::pow(static_cast<double>(SearchSettings.StepDivisor), -(SearchState.MoveCounter + 1)));
    DrawCorrectionProgress(kProgressValues, criterion);
}

// The selected project prop (the one being corrected), null when none.
const records::PropRecord* SelectedProjectProp()
{
    const int s = records::SelectedProp;
    if (s < 1 || s > static_cast<int>(records::ProjectProps.size()))
        return nullptr;
    return &records::ProjectProps[static_cast<std::size_t>(s - 1)];
}

}  // namespace

solvers::SolverContext& CorrectionContext()
{
    return CorrectionRunContext.Context();
}

void TakeCorrectionContext()
{
    CorrectionRunContext.Take();
}

void ReleaseCorrectionContext()
{
    CorrectionRunContext.Release();
}

void ResetCorrectionRun()
{
    ReleaseCorrectionContext();
    ResultWindowPauseMs = 200;
    SlipChartPauseMs = 5000;
    CorrectionSearchOverride = nullptr;
    BeforeSampleTest = nullptr;
    CorrectionWorkSpan = nullptr;
    FinalEvaluationTests.clear();
    Stage = SaveStage::None;
}

float PropCorrectionTarget()
{
    BeginTargetCall(SearchKind::Correction);
    auto& c = records::CorrectionCoefficients;
    for (const OptParam& entry : CorrectionTable) {
        const int k = CoefficientIndex(entry);
        if (k >= 0)
            c[static_cast<std::size_t>(k)] = entry.Value;
    }
    // A pitch factor of 0 or below gives no pitch to turn slip into rpm.
    if (!(c[kPitchFactor] > 0))
        return kNoCriterion;

    solvers::SolverContext& ctx = CorrectionContext();
    records::SetPropCoefficients(ctx.PropBuffer, c);
    if (!PlausibleLaw(ctx))
        return kNoCriterion;

    float criterion = 0;
    const bool final = SearchSettings.FinalEvaluation;
    if (HistoryAnswer(SearchKind::Correction, criterion))
        return criterion;
    const bool detailed = core::LogEnabled && final;

    const int n = std::min({records::TestSampleCount, static_cast<int>(records::TestSample.size()),
                            static_cast<int>(records::SampleHulls.size()),
                            static_cast<int>(records::SampleMotors.size()),
                            static_cast<int>(records::SampleProps.size())});
    const records::PropRecord* corrected = SelectedProjectProp();
    double speedSum = 0, rpmSum = 0;
    int speedCount = 0, rpmCount = 0, computed = 0;
    if (final)
        FinalEvaluationTests.clear();
    for (int i = 0; i < n; ++i) {
        if (!core::RunFlag)
            return kNoCriterion;
        if (BeforeSampleTest)
            BeforeSampleTest(i);
        const auto at = static_cast<std::size_t>(i);
        records::TestRecord& t = records::TestSample[at];
        t.CalcKMH = 0;

        records::PropRecord prop = records::SampleProps[at];
        records::SetPropCoefficients(prop, c);
        // A prop without a size has no disc to load.
        if (!(prop.Diameter > 0))
            return kNoCriterion;
        ctx.PropBuffer = prop;
        const float pitch = prop.Pitch * prop.P;
        const double D = prop.Diameter;
        ctx.SolverState.EffectivePitchRatio = static_cast<float>(pitch / D);
        const float discArea = static_cast<float>(solvers::kPi / 4.0 * D * D);

        double vmin = 0, vmax = 0;
        SetUpTest(ctx, t, at, vmin, vmax);
        ++computed;
        const records::MotorRecord& motor = records::SampleMotors[at];
        const int props = t.Duo ? 2 * t.Zp : t.Zp;

        // A range without width, or without a lower end, has no balance in
        // it; a test without a drive has nothing to balance.
        if (!(vmin > 0) || vmin >= vmax || t.Zp < 1) {
            MarkOutOfRange(t);
            if (detailed)
                LogTest(t, 0, -1, -1, true);
            continue;
        }

        std::array<float, 16> rpmAxis{};
        for (int k = 0; k < 16; ++k)
            rpmAxis[static_cast<std::size_t>(k)] = motor.CurveStartRpm + static_cast<float>(k) * motor.CurveRpmStep;
        float V = 0, rpm = 0, loading = 0, efficiency = 0, power = 0;
        bool trimRising = false;
        solvers::BalanceSpeed(ctx, t.Zp, static_cast<std::int8_t>(props), pitch, discArea, rpmAxis,
                              static_cast<float>(vmin), static_cast<float>(vmax), V, rpm, loading, efficiency,
                              power, trimRising);

        // A law that puts a working point at this efficiency, or a corrected
        // prop whose stored factor is below 1, rejects the whole trial.
        if (efficiency >= kWorkingPointEfficiency || (corrected != nullptr && corrected->P < 1.0f)) {
            computed = 0;
            break;
        }

        const bool outOfRange =
            std::fabs(V - vmax) / vmax < kRangeEndShare || std::fabs(V - vmin) / vmin < kRangeEndShare;
        if (detailed)
            LogTest(t, efficiency, 3.6 * V, rpm, outOfRange);
        if (outOfRange) {
            MarkOutOfRange(t);
            continue;
        }
        // No rpm, no turning prop: J and KQ divide by the revolutions.
        if (!(rpm > 0)) {
            t.CalcFailed = true;
            t.CalcError = false;
            t.CalcRPM = -1;
            t.CalcKMH = -1;
            t.CalcThrustLoading = 0;
            continue;
        }

        const double rho = ctx.Environment.Water.Density;
        t.CalcThrustLoading = loading;
        t.CalcEfficiency = efficiency;
        t.CalcSlip = ctx.CurrentSlip;
        t.CalcShaftAngle = ctx.SolverState.ShaftAngle;
        t.CalcRPM = rpm;
        t.CalcKMH = static_cast<float>(3.6 * V);
        const double W = power * solvers::TransmissionEfficiencyOf(motor.Transmission) / t.Zp * kWattsPerHp;
        t.ShaftPowerPerProp = static_cast<float>(W);
        const double revs = rpm / (motor.GearRatio * 60.0);  // prop revolutions per second
        const double J = V / (revs * D);
        t.J = static_cast<float>(J);
        t.KQ = static_cast<float>(W / (2.0 * solvers::kPi * rho * revs * revs * revs * std::pow(D, 5)));
        t.KT = static_cast<float>(solvers::kPi / 8.0 * loading * J * J);
        t.CalcFailed = false;
        t.CalcError = false;
        // Written at the end of the run, unless it is stopped.
        if (final)
            FinalEvaluationTests.push_back(t);
        if (FitVariables.FitBySpeed && t.KMH > 0) {
            const double d = (t.CalcKMH - t.KMH) / t.KMH;
            speedSum += d * d;
            ++speedCount;
        }
        if (FitVariables.FitByRpm && t.RPM > 0) {
            const double d = (t.CalcRPM - t.RPM) / t.RPM;
            rpmSum += d * d;
            ++rpmCount;
        }
    }

    // Twice the best: no comparison possible, never an improvement.
    const float rejected = 2.0f * SearchSettings.BestCriterion;
    double sigmaV = 0, sigmaN = 0;
    bool valid = computed > 0 && (FitVariables.FitBySpeed || FitVariables.FitByRpm);
    if (valid && FitVariables.FitBySpeed) {
        if (speedCount == 0) {
            valid = false;
        } else {
            sigmaV = std::sqrt(speedSum / speedCount);
            records::TestSigma[0] = static_cast<float>(sigmaV);
        }
    }
    if (valid && FitVariables.FitByRpm) {
        if (rpmCount == 0) {
            valid = false;
        } else {
            sigmaN = std::sqrt(rpmSum / rpmCount);
            records::TestSigma[1] = static_cast<float>(sigmaN);
        }
    }
    if (valid) {
        // Tests without a comparison count in the sample: the fewer tests
        // compared, the larger the criterion.
        const double sigma = std::sqrt(sigmaV * sigmaV + sigmaN * sigmaN);
        criterion = static_cast<float>(sigma * records::TestSampleCount / (speedCount + rpmCount));
    } else {
        criterion = rejected;
    }

    RecordCriterion(SearchKind::Correction, criterion);
    if (SearchSettings.NewBestFlag && core::LogEnabled)
        Log(" Crit: " + platform::FormatE(criterion, 9, 3));
    RecordProgress(criterion);
    return criterion;
}

void PrepareCorrectionRun()
{
    const auto& fit = FitVariables;
    for (int k = 0; k < kCoefficients; ++k)
        records::CorrectionCoefficients[static_cast<std::size_t>(k)] = fit.Records[static_cast<std::size_t>(k)].Initial;
    // The trials show no dialogs, status lines or progress of their own.
    CorrectionContext().CalcOptions.QuietBatch = true;
    for (auto& t : records::TestSample) {
        t.CalcError = false;
        t.CalcFailed = false;
    }
    DrawCorrectionProgress(kProgressPage, 0);

    SearchState.EvaluationCount = 0;
    SearchSettings.HighestMoveCode = 0;
    SearchSettings.BestCriterion = kNoCriterion;
    SearchSettings.FinalEvaluation = false;
    CorrectionTable.clear();
    for (int k = 0; k < kCoefficients; ++k) {
        const auto at = static_cast<std::size_t>(k);
        if (!fit.Fit[at])
            continue;
        OptParam p;
        p.Lower = fit.Records[at].Minimum;
        p.Upper = fit.Records[at].Maximum;
        p.Value = fit.Records[at].Initial;
        p.Step = fit.Records[at].Increment;
        p.Best = p.Value;
        p.Name.Assign(kCoefficientNames[at]);
        CorrectionTable.push_back(p);
    }
    SearchState.ParameterCount = static_cast<std::int8_t>(CorrectionTable.size());
    SearchState.ParameterHistory.assign(CorrectionTable.size() * kHistoryRows, 0.0f);
    SearchState.CriterionHistory.fill(0.0f);
    SearchState.FilledRows = 0;
    Progress = ProgressDataSet{};
}

namespace {

// The tests database and the prop database put on the disk again after a
// refused allocation in the save.
void ResyncAfterRefusal()
{
    for (const int unit : {records::TestFileOpen() ? records::TestUnit : 0, *records::PropDatabase().unit}) {
        if (unit == 0)
            continue;
        try {
            records::SyncRecords(unit);
        } catch (const std::bad_alloc&) {
            // The note stays behind, known to be so: the next sync ends it.
        }
    }
}

// The user-interface thread's part of the end: the final evaluation's
// tests first, whatever the answer; then Prop > Save, which asks its
// question and gives the answer in OkFlag (which the dialogs there write as
// well, so the save, the reading of its answer and the rewrite of the
// sample run here in one go, with no dialog between them); and the whole
// sample rewritten when the user agreed.  The prop's series and the sample
// are written under the note of the end: a save that stops between the two
// leaves the note standing, for the next start to name.
void SaveTheFit()
{
    const WorkSpan span(CorrectionWorkSpan);
    try {
        Stage = SaveStage::FinalTests;
        RewriteFinalEvaluationTests();
        const int sampleTests = std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size()));
        const records::PropRecord* prop = SelectedProjectProp();
        const std::string propName = prop != nullptr ? prop->Name.Utf8() : std::string();
        const auto noteFirst = [&] {
            if (!BeginCorrectionEnd(propName, std::max(sampleTests, 0)))
                return false;
            Stage = SaveStage::PropAndSample;
            return true;
        };
        if (core::CorrectionMode)
            dbcommands::SaveCorrectedProp(noteFirst);
        else
            dbcommands::SaveProp();
        if (core::OkFlag)
            RewriteSample();
        EndCorrectionEnd();
        Stage = SaveStage::None;
    } catch (const std::bad_alloc&) {
        // Each rewrite takes all it needs before its first write, so each
        // file's records are written all together or not at all; a sync cut
        // short is made again (with the memory given back), and with it the
        // write-ahead note ends as a whole rewrite ends it.  The run's box
        // then tells how far the save went.
        ResyncAfterRefusal();
        throw;
    }
}

// The flags and the speed grid back, at the end of every run; nothing here
// may end the run's thread, short of memory or not.
void FinishCorrection(bool logOn)
{
    core::LogEnabled = logOn;
    // The speed grid the command saved goes back into the project's
    // options on the user-interface thread, which reads them, while the
    // menus are still greyed; with no memory left for that call, here
    // (the menus keep every command that reads them away still).
    const auto giveSpeedGridBack = [] {
        const auto& saved = seatrials::SavedSpeedGrid;
        solvers::CalcOptions.DriveCount = saved.DriveCount;
        solvers::CalcOptions.SpeedCount = saved.SpeedCount;
        solvers::CalcOptions.SpeedMaxKmh = saved.SpeedMaxKmh;
        solvers::CalcOptions.SpeedMinKmh = saved.SpeedMinKmh;
    };
    try {
        platform::RunOnUiThread(giveSpeedGridBack);
    } catch (const std::bad_alloc&) {
        giveSpeedGridBack();
    }
    core::RunFlag = false;
    core::CorrectionMode = false;
    core::WorkingPointsDone = false;
    core::DragDone = false;
    core::PayloadSeriesMode = false;
    ReleaseCorrectionContext();
    try {
        Log(" ...done Prop correction");
    } catch (const std::bad_alloc&) {
        // The log line is lost, not the run's end.
    }
    UpdateMenusFromWorker();
}

// The box of a run that an allocation refused cut short, by how far its
// save went; the final evaluation's tests not written are dropped.
void EndShortOfMemory()
{
    const SaveStage stage = Stage;
    Stage = SaveStage::None;
    FinalEvaluationTests.clear();
    try {
        std::string text(core::Tr("Недостаточно памяти для коррекции винта. Коррекция прервана; ",
                                  "There is not enough memory for the prop correction. The correction was stopped; "));
        switch (stage) {
        case SaveStage::None:
            text += core::Tr("ничего не сохранено.", "nothing was saved.");
            break;
        case SaveStage::FinalTests:
            text += core::Tr("винт не сохранён, а в замерах выборки все значения её последнего расчёта или ни "
                             "одного.",
                             "the prop was not saved, and the tests of its sample hold all the values of its final "
                             "evaluation or none.");
            break;
        case SaveStage::PropAndSample:
            text += std::string(core::Tr("серия винта в базе винтов и замеры выборки в базе замеров могут не согласоваться: в "
                                         "одной базе может быть подбор, а в другой нет. Заметка\r",
                                         "the prop's series in the prop database and the tests of its sample in "
                                         "the tests database may not agree: the one may hold the fit and the "
                                         "other not. The note\r")) +
                    CorrectionEndNotePath() +
                    std::string(core::Tr("\rназовёт это при следующем запуске. Повторите коррекцию этого винта и "
                                         "сохраните подбор.",
                                         "\rnames this at the next start. Give the correction of this prop once "
                                         "more and save its fit."));
            break;
        }
        platform::ShowMessageBox(text, std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Stop);
        Log(" ...stopped: not enough memory");
    } catch (const std::bad_alloc&) {
        // Not even the box has room: the run ends without it rather than
        // end the program.
    }
}

// The end of the run: the report, the charts, the save.
void EndCorrection(const std::string& marker)
{
    // A stopped run says so, whether the Stop came in the search or while
    // the result windows were drawn: either way nothing is saved.
    auto aborted = [&] {
        Log("");
        Log(" ...aborted");
        platform::ShowMessageBox(std::string(core::Tr(kAborted)), std::string(core::Tr(kStatusCaption)),
                                 platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        platform::SetActiveWindow(core::MainUnit);
        core::ClearGraphicsWindow();
        FinalEvaluationTests.clear();
    };

    if (!core::RunFlag) {
        aborted();
        return;
    }

    const int n = std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size()));
    if (core::LogEnabled) {
        Log("");
        Log(" ...done, Ntest: " + platform::FormatI(records::TestSampleCount, 5));
        for (int i = 0; i < n; ++i) {
            const records::TestRecord& t = records::TestSample[static_cast<std::size_t>(i)];
            if (t.CalcFailed)
                Log(" " + platform::FormatI(i + 1, 4) + " #" + platform::FormatI(t.I, 4) + " Error=" +
                    platform::FormatL(t.CalcFailed, 4));
        }
    }

    platform::SetActiveWindow(core::MainUnit);
    platform::SetFocusWindow(core::MainUnit);
    core::ShowStatus(kStatusHeader);
    for (std::size_t k = 0; k < CorrectionTable.size(); ++k) {
        const OptParam& p = CorrectionTable[k];
        core::AddStatusLine(0, " " + platform::FormatI(static_cast<long long>(k + 1), 2) + " " +
                                   platform::FormatA(p.Name.Utf8(), 10) + " " + platform::FormatF(p.Lower, 8, 3) +
                                   " " + platform::FormatF(p.Best, 8, 3) + " " + platform::FormatF(p.Upper, 8, 3));
    }
    int outOfRange = 0, noPoint = 0;
    for (int i = 0; i < n; ++i) {
        const records::TestRecord& t = records::TestSample[static_cast<std::size_t>(i)];
        outOfRange += t.CalcError ? 1 : 0;
        noPoint += t.CalcFailed ? 1 : 0;
    }
    core::AddStatusLine(0, std::string(core::Tr(kTargetFunction)) + " " +
                               platform::FormatF(SearchState.FinalCriterion, 8, 3));
    core::AddStatusLine(0, std::string(core::Tr(kTestsNumber)) + platform::FormatI(records::TestSampleCount, 9));
    core::AddStatusLine(0, std::string(core::Tr(kOutOfRange)) + platform::FormatI(outOfRange, 9));
    core::AddStatusLine(0, std::string(core::Tr(kNoWorkingPoint)) + platform::FormatI(noPoint, 9));

    if (SearchSettings.HighestMoveCode < kMovePattern || SearchSettings.BestCriterion >= kNoCriterion) {
        // A final evaluation made without a fit found leaves its tests
        // written all the same.
        platform::RunOnUiThread([] {
            Stage = SaveStage::FinalTests;
            RewriteFinalEvaluationTests();
            Stage = SaveStage::None;
        });
        platform::ShowMessageBox(std::string(core::Tr(kNotDone)), std::string(core::Tr(kWarningCaption)),
                                 platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
        return;
    }

    platform::ShowMessageBox(std::string(core::Tr(kDone)), std::string(core::Tr(kWarningCaption)),
                             platform::MsgButtons::Ok, platform::MsgIcon::Information);
    for (auto& prop : records::SampleProps)
        records::SetPropCoefficients(prop, records::CorrectionCoefficients);
    CorrectionTable.clear();
    SearchState.ParameterHistory.clear();
    auto& header = charts::ChartDescriptor.HeaderLines;
    for (std::size_t k = 1; k <= 5; ++k)
        header[k].clear();
    if (core::CorrectionMode) {
        const records::PropRecord* prop = SelectedProjectProp();
        header[4] = "Выборка: " + (prop ? platform::TrimRight(prop->Name.Utf8()) : std::string()) + marker;
    }

    core::PayloadSeriesMode = true;
    for (int g = 1; g <= 4 && core::RunFlag; ++g) {
        const int unit = kFirstResultWindow - 1 + g;
        if (!platform::ChildWindowExists(unit)) {
            platform::OpenChildWindow(unit, kResultWindowTitles[static_cast<std::size_t>(g - 1)]);
            Pause(ResultWindowPauseMs);
            platform::SetActiveWindow(unit);
            platform::InitializeFonts();
            Pause(ResultWindowPauseMs);
        }
        platform::SetActiveWindow(unit);
        platform::SetFocusWindow(unit);
        auto& descriptor = charts::ChartDescriptor;
        if (g <= 2) {
            descriptor.TagIndex = g;
            results::ShowDataCorrelation(g);
        } else if (g == 3) {
            descriptor.TagIndex = 1;
            results::EfficiencySlipData(unit);
            Pause(SlipChartPauseMs);
        } else {
            descriptor.TagIndex = 1;
            results::PropEfficiencyChartData(false, unit);
        }
        Log(" Graphics " + platform::FormatI(g, 3) + " done");
    }
    Log(" Graphics 3 done");
    core::PayloadSeriesMode = false;
    // A Stop during the charts saves nothing.
    if (!core::RunFlag) {
        aborted();
        return;
    }
    platform::RunOnUiThread(SaveTheFit);
}

}  // namespace

void PropCorrectionThread()
{
    const WorkSpan span(CorrectionWorkSpan);
    const bool logOn = core::LogEnabled;
    // An allocation refused anywhere in the run (the search's solvers, the
    // progress page, the result charts, the save on the user-interface
    // thread, whose exception comes back here) ends the run with a box,
    // never the program.
    try {
        // RunFlag was set by the starter: a Stop chosen since then stays.
        core::ClearGraphicsWindow();
        const records::PropRecord* prop = SelectedProjectProp();
        const std::string marker = prop != nullptr && prop->Edited ? "*" : " ";
        if (core::LogEnabled) {
            Log("");
            Log(" Prop correction...");
        }
        PrepareCorrectionRun();
        if (CorrectionSearchOverride)
            CorrectionSearchOverride();
        else
            PatternSearchForCorrection();
        EndCorrection(marker);
    } catch (const std::bad_alloc&) {
        core::LogEnabled = logOn;
        EndShortOfMemory();
    }
    FinishCorrection(logOn);
}

bool StartPropCorrectionRun()
{
    if (platform::RunInProgress())
        return false;
    // Without a measured quantity to compare no trial has a criterion.
    if (!FitVariables.FitBySpeed && !FitVariables.FitByRpm) {
        platform::ShowMessageBox(std::string(core::Tr(kNothingToFit)), std::string(core::Tr(core::kErrorCaption)),
                                 platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        core::OkFlag = false;
        return false;
    }
    // The flag and the greyed menus come before the thread, so that no
    // second run can start in between.
    core::RunFlag = true;
    const auto giveBack = [] {
        ReleaseCorrectionContext();
        core::RunFlag = false;
        UpdateMenusAtRunEnd();
    };
    try {
        core::UpdateMenus();
        TakeCorrectionContext();
    } catch (...) {
        // No memory for the solver state's copy: the command says so.
        giveBack();
        throw;
    }
    // The end step on the user-interface thread sets the menus once more:
    // the run's own call may have found no memory.
    const RunStart start = StartLongRunOrSay(PropCorrectionThread, UpdateMenusAtRunEnd, kRunStart, giveBack);
    if (start == RunStart::Busy)
        giveBack();
    return start == RunStart::Started;
}

bool AdditionalParametersAndStart();

bool PropCorrectionDialogsAndStart()
{
    FitVariablesDialog();
    if (!core::OkFlag)
        return false;
    return AdditionalParametersAndStart();
}

bool AdditionalParametersAndStart()
{
    editors::AdditionalParametersDialog();
    if (!core::OkFlag)
        return false;
    return StartPropCorrectionRun();
}

}  // namespace optimisation
