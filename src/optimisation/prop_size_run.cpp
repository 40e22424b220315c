#include "optimisation/prop_size_run.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <string_view>

#include "core/bitext.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/run.h"
#include "core/speed_units.h"
#include "core/state.h"
#include "core/status.h"
#include "optimisation/pattern_search.h"
#include "optimisation/progress_charts.h"
#include "optimisation/run_context.h"
#include "optimisation/run_guard.h"
#include "optimisation/state.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/state.h"
#include "solvers/context.h"
#include "solvers/drag_run.h"
#include "solvers/environment.h"
#include "solvers/prop_balance.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace optimisation {

std::function<void(bool)> PropSizeWorkSpan;

namespace {

// How far the run's end went, for the box of a run that a refused
// allocation cut short.
enum class EndStage {
    None,        // the project untouched, OptiProps.txt not written
    Publishing,  // the run's values going into the project
    Published,   // the project holds the run's values
    Written,     // and OptiProps.txt is written
};
EndStage Stage = EndStage::None;

std::string I(long long value, int width) { return platform::FormatI(value, width); }
std::string F(double value, int width, int decimals) { return platform::FormatF(value, width, decimals); }
std::string E(double value, int width, int decimals) { return platform::FormatE(value, width, decimals); }

constexpr double kInchesPerMetre = 1000.0 / 25.4;

// A payload below the minimum planing speed or over the motor's rpm limit
// counts one tenth of its weight.
constexpr double kPenaltyWeight = 0.1;

constexpr core::BiText kTableHeader{" #  Параметр    Мин.   Значение    Макс.", " #    Name      Min      Value     Max"};
constexpr core::BiText kTargetFunction{"Целевая функция:   ", "Target function:   "};
constexpr core::BiText kInchesDiameter{"В дюймах: диаметр:", "Inches: diameter: "};
constexpr core::BiText kInchesPitch{"; шаг: ", "; pitch: "};
constexpr core::BiText kMaxSpeedLine{"Макс. скорость: ", "Max. speed:     "};
constexpr core::BiText kAtRpmLine{"  при оборотах: ", "  at RPM:       "};
constexpr core::BiText kSavedIn{"Сохранено в ", "Saved in    "};
// The closing boxes exist in Russian only.
constexpr std::string_view kAborted = "Прервано по запросу пользователя";
constexpr std::string_view kStatusCaption = "Статус";
constexpr std::string_view kDone = "Оптимизация успешно завершена";
constexpr std::string_view kNotDone = "Оптимизация не выполнена";
constexpr core::BiText kNoDiameter{
    "У расчётного винта не задан диаметр: оптимизация размеров винта невозможна.",
    "The design prop has no diameter: the prop size optimisation cannot start."};
constexpr RunStartTexts kRunStart{
    {"Система не дала потока для оптимизации размеров винта. Оптимизация не запущена.",
     "The system gave no thread for the prop size optimisation. The optimisation was not started."},
    {"Недостаточно памяти для запуска оптимизации размеров винта. Оптимизация не запущена.",
     "There is not enough memory to start the prop size optimisation. The optimisation was not started."}};
constexpr core::BiText kNotWritten{"Файл не записан: ", "The file could not be written: "};

constexpr std::string_view kDiameterName = "Diameter";
constexpr std::string_view kPitchName = "Pitch";

// The entry of PropSizeTable with the name; nullptr when there is none.
OptParam* Entry(std::string_view name)
{
    for (OptParam& p : PropSizeTable)
        if (platform::TrimRight(p.Name.View()) == name)
            return &p;
    return nullptr;
}

// The prop-size run's own progress data: the first computed evaluation
// starts the series at the clock reading; each later improvement adds a
// point (evaluation count, criterion) and the curve is redrawn.
void FollowProgress(float criterion)
{
    auto& series = Progress.ProgressSeries;
    if (Progress.ProgressCount == 0 || series.empty()) {
        series.assign(1, ProgressPoint{platform::ElapsedSeconds(), criterion});
        Progress.ProgressCount = 1;
    } else if (SearchSettings.NewBestFlag) {
        Progress.ElapsedSeconds = platform::ElapsedSeconds() - series.front().X;
        series.push_back(ProgressPoint{static_cast<double>(SearchState.EvaluationCount), criterion});
        Progress.ProgressCount = static_cast<std::int32_t>(series.size());
        DrawPropSizeProgress(kProgressCurve, criterion);
    }
    Progress.StepScale = static_cast<float>(
        100.0 * std::pow(static_cast<double>(SearchSettings.StepDivisor), -(SearchState.MoveCounter + 1.0)));
    DrawPropSizeProgress(kProgressValues, criterion);
}

// Shows the refusal of a design prop without a usable diameter; true when
// it refused.
bool RefuseDesignProp()
{
    if (DesignProp.Diameter > 0 && std::isfinite(DesignProp.Diameter))
        return false;
    platform::ShowMessageBox(std::string(core::Tr(kNoDiameter)), std::string(core::Tr(core::kErrorCaption)),
                             platform::MsgButtons::Ok, platform::MsgIcon::Stop);
    return true;
}

// The speed in the chosen unit (single precision, as the unit table holds
// it) and the unit's name in six columns.
float SpeedInUnit(float kmh)
{
    return kmh * core::CurrentSpeedUnit().factor;
}
std::string UnitName6(bool russian)
{
    const core::SpeedUnit& u = core::CurrentSpeedUnit();
    return platform::PadRight(platform::Utf8ToCp1251(russian ? u.name.ru : u.name.en), 6);
}

// The diameter the results give: the design prop's while it is held.
float ResultDiameter()
{
    const OptParam* d = Entry(kDiameterName);
    return kFixedDiameter || d == nullptr ? DesignProp.Diameter : d->Best;
}
float ResultPitch()
{
    const OptParam* h = Entry(kPitchName);
    return h == nullptr ? 0.0f : h->Best;
}

void ShowResultLines()
{
    platform::SetActiveWindow(core::MainUnit);
    platform::SetFocusWindow(core::MainUnit);
    core::ShowStatus(kTableHeader);
    for (std::size_t k = 0; k < PropSizeTable.size(); ++k) {
        const OptParam& p = PropSizeTable[k];
        core::AddStatusLine(0, " " + I(static_cast<long long>(k + 1), 2) + " " + platform::Cp1251ToUtf8(p.Name.View()) + " " +
                                   F(p.Lower, 8, 3) + " " + F(p.Best, 8, 3) + " " + F(p.Upper, 8, 3));
    }
    core::AddStatusLine(0, " " + std::string(core::Tr(kTargetFunction)) + " " + E(SearchState.FinalCriterion, 9, 3));
}

// The closing part of a run that made progress: the results in inches and
// the speed, OptiProps.txt, and the success box only once the file is
// written.
void ReportSuccess()
{
    const bool russian = core::Language != 2;
    core::AddStatusLine(1, " " + std::string(core::Tr(kInchesDiameter)) + F(ResultDiameter() * kInchesPerMetre, 8, 2) +
                               std::string(core::Tr(kInchesPitch)) + F(ResultPitch() * kInchesPerMetre, 8, 2));
    core::AddStatusLine(0, " " + std::string(core::Tr(kMaxSpeedLine)) + F(SpeedInUnit(PropSizeResults.SpeedKmh), 8, 1) +
                               platform::Cp1251ToUtf8(UnitName6(russian)) + std::string(core::Tr(kAtRpmLine)) +
                               F(PropSizeResults.Rpm, 8, 0));
    const std::string path = OptiPropsPath();
    const bool written = WriteOptiProps();
    core::WorkingPointsDone = false;
    if (!written)
        return;
    Stage = EndStage::Written;
    core::AddStatusLine(1, " " + std::string(core::Tr(kSavedIn)) + path);
    platform::ShowMessageBox(std::string(kDone), std::string(core::kWarningCaption.ru), platform::MsgButtons::Ok,
                             platform::MsgIcon::Information);
}

}  // namespace

void PreparePropSizeSearch()
{
    solvers::SolverContext& ctx = PropSizeRunContext.Context();
    auto& water = ctx.Environment.Water;
    core::DragDone = true;
    ctx.SolverState.WorkingPointsComputed = true;
    ctx.MotorBuffer = ctx.CurrentMotor;
    ctx.HullBuffer = ctx.CurrentHull;
    solvers::WaterProperties(water.Temperature, water.Sea, water.Density, water.Viscosity, water.VapourPressure);
    ctx.CalcOptions.QuietBatch = true;

    // The balance's work arrays over the grid and one prop (the design prop)
    // per payload.
    const int N = std::max(0, ctx.ResistanceTable.SpeedPoints());
    ctx.BalanceWorkArrays.BalanceRpm.assign(static_cast<std::size_t>(N), 0.0f);
    ctx.BalanceWorkArrays.BalancePower.assign(static_cast<std::size_t>(N), 0.0f);
    ctx.WorkingPointRecord.Release();
    ctx.WorkingPointRecord.Allocate(static_cast<int>(ctx.PayloadList.size()), 1, solvers::NewWorkingPointRecord());

    const float D0 = DesignProp.Diameter;
    OptParam diameter;
    diameter.Name.Assign(kDiameterName);
    // Only the held diameter is built: the flag never changes.
    diameter.Upper = D0 + kFixedDiameterTolerance;
    diameter.Lower = D0 - kFixedDiameterTolerance;
    diameter.Value = D0;
    diameter.Step = 0.2f * (diameter.Upper - diameter.Lower);
    OptParam pitch;
    pitch.Name.Assign(kPitchName);
    pitch.Upper = 2.0f * diameter.Upper;
    pitch.Lower = 0.7f * diameter.Upper;
    pitch.Value = (pitch.Upper + pitch.Lower) / 2.0f;
    pitch.Step = 0.05f * (pitch.Upper - pitch.Lower);
    diameter.Best = diameter.Value;
    pitch.Best = pitch.Value;
    PropSizeTable = {diameter, pitch};
    DrawPropSizeProgress(kProgressPage, 0.0f);

    SearchSettings.HighestMoveCode = 0;
    SearchSettings.BestCriterion = kNoCriterion;
    SearchState.EvaluationCount = 0;
    SearchState.ParameterCount = 2;
    SearchState.ParameterHistory.assign(2 * kHistoryRows, 0.0f);
    SearchState.CriterionHistory.fill(0.0f);
    SearchState.FilledRows = 0;
    // Nothing found yet: a search without a final evaluation leaves this.
    SearchState.FinalCriterion = kNoCriterion;
    Progress = ProgressDataSet{};
    PropSizeResults = PropSizeResultSet{};
}

float PropSizeTarget()
{
    solvers::SolverContext& ctx = PropSizeRunContext.Context();
    auto& state = ctx.SolverState;
    BeginTargetCall(SearchKind::PropSize);

    const OptParam* d = Entry(kDiameterName);
    const OptParam* h = Entry(kPitchName);
    if (d == nullptr || h == nullptr)
        return kNoCriterion;
    ctx.PropBuffer = DesignProp;
    ctx.PropBuffer.Diameter = d->Value;
    ctx.PropBuffer.Pitch = h->Value;
    // A diameter pushed to 0 or below by a tiny design prop's bounds has no
    // pitch ratio.
    if (!(d->Value > 0))
        return kNoCriterion;
    state.EffectivePitchRatio = h->Value / d->Value;

    std::string logText;
    if (core::LogEnabled)
        logText = " Iter:" + I(SearchState.EvaluationCount, 4) + " Ncall:" + I(SearchState.MoveCode, 1) +
                  " Diameter: " + F(d->Value, 6, 3) + " Pitch: " + F(h->Value, 6, 3) + " P/D: " +
                  F(state.EffectivePitchRatio, 6, 3);

    if (state.EffectivePitchRatio > 2.0f)
        return kNoCriterion;

    float answered = 0;
    if (HistoryAnswer(SearchKind::PropSize, answered))
        return answered;
    if (!core::RunFlag)
        return kNoCriterion;

    state.WorkingPointsComputed = true;
    ctx.PropIndex = 1;
    int count = 0;
    double sum = 0;
    PropSizeResults = PropSizeResultSet{};
    const records::HullRecord& hull = ctx.CurrentHull;
    const records::MotorRecord& motor = ctx.CurrentMotor;
    const solvers::CalcOptionsRecord& options = ctx.CalcOptions;
    const double rpmLimit = motor.MaxRpm;
    const int payloads =
        std::min({static_cast<int>(options.PayloadCount), static_cast<int>(ctx.PayloadList.size()),
                  ctx.ResistanceTable.Payloads(), ctx.WorkingPointRecord.Payloads()});
    // The minimum planing speed of the lightest load, for every payload.
    const double totalMass = static_cast<double>(hull.EmptyWeight) + options.PayloadMin +
                             options.DriveCount * static_cast<double>(motor.Weight);
    const double planingKmh = 3.6 * solvers::MinPlaningSpeed(totalMass, hull.ChineLength, hull.BottomBeam,
                                                             ctx.Environment.Water.Density);
    for (int p = 1; p <= payloads; ++p) {
        solvers::PropBalanceColumn(ctx, core::RunFlag, p, 1);
        const solvers::PointRecord& wp = ctx.WorkingPointRecord(p, 1);
        if (wp.Status != 0 || !(wp.SpeedKmh > 0) || !(wp.Rpm > 0))
            continue;
        PropSizeResults.SpeedKmh = wp.SpeedKmh;
        PropSizeResults.Rpm = wp.Rpm;
        const double weight = (wp.Rpm > rpmLimit || wp.SpeedKmh < planingKmh) ? kPenaltyWeight : 1.0;
        ++count;
        sum += wp.SpeedKmh * ctx.PayloadList[static_cast<std::size_t>(p - 1)].Payload * 0.001 * weight;
    }
    // A stop during the balances leaves no trustworthy sum.
    if (!core::RunFlag)
        return kNoCriterion;
    // No working point, or only at zero payload: nothing to weigh.
    if (count == 0 || !(sum > 0))
        return kNoCriterion;
    const float criterion = static_cast<float>(1.0 / sum);
    if (core::LogEnabled)
        core::WriteLog(logText + " Fun:" + E(criterion, 9, 3));

    RecordCriterion(SearchKind::PropSize, criterion);
    FollowProgress(criterion);
    return criterion;
}

std::string OptiPropsPath()
{
    return platform::FullPath(kOptiPropsFile);
}

std::string OptiPropsText(const std::string& stamp)
{
    const bool russian = core::Language != 2;
    auto T = [russian](std::string_view ru, std::string_view en) {
        return platform::Utf8ToCp1251(russian ? ru : en);
    };
    std::string text;
    auto line = [&text](const std::string& s) { text += " " + s + "\r\n"; };
    auto empty = [&text] { text += "\r\n"; };

    const records::HullRecord& hull = records::CurrentHull;
    const records::MotorRecord& motor = records::CurrentMotor;
    empty();
    line(stamp);
    empty();
    line(T("РЕЗУЛЬТАТЫ ОПТИМИЗАЦИИ ДИАМЕТРА И ШАГА ВИНТА", "RESULTS OF THE PROP DIAMETER AND PITCH OPTIMIZATION"));
    line(T("Корпус: ", "Hull: ") + hull.Name.Trimmed() + (hull.Edited ? "*" : " "));
    line(T("Мотор: ", "Motor: ") + std::string(motor.Name.View()) + (motor.Edited ? "*" : " "));
    line(T("Число моторов: ", "Number of motors: ") + "   " + I(solvers::CalcOptions.DriveCount, 2));
    line(T("Загрузка, кг: ", "Payload, kg: "));
    std::string payloads;
    for (const solvers::PayloadEntry& p : solvers::PayloadList)
        payloads += russian ? "  " + F(p.Payload, 9, 0) + ";" : "   " + F(p.Payload, 5, 1);
    line(payloads);
    line(T("Использованы данные винта: ", "Used sample prop: ") + std::string(DesignProp.Name.View()));
    line(T("Диаметр: ", "Diameter: ") + F(ResultDiameter() * kInchesPerMetre, 8, 2) + "\"");
    line(T("Шаг:     ", "Pitch     ") + F(ResultPitch() * kInchesPerMetre, 8, 2) + "\"");
    empty();
    line(T("Макс. скорость: ", "Max. speed:") + F(SpeedInUnit(PropSizeResults.SpeedKmh), 8, 1) + UnitName6(russian) +
         T("  при оборотах: ", "  at RPM:") + F(PropSizeResults.Rpm, 8, 0));
    line("");
    return text;
}

bool WriteOptiProps()
{
    if (platform::WriteFileAtomically(kOptiPropsFile, OptiPropsText(platform::LocalTimeText())))
        return true;
    platform::ShowMessageBox(std::string(core::Tr(kNotWritten)) + OptiPropsPath() +
                                 core::ReasonLine(platform::LastWriteError()),
                             std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
    return false;
}

bool StartPropSizeRun()
{
    if (RefuseDesignProp())
        return false;
    core::RunFlag = true;
    const auto giveBack = [] {
        core::RunFlag = false;
        UpdateMenusAtRunEnd();
    };
    try {
        core::UpdateMenus();
    } catch (...) {
        giveBack();
        throw;
    }
    const RunStart start = StartLongRunOrSay(PropSizeThread, UpdateMenusIfOwed, kRunStart, giveBack);
    if (start == RunStart::Busy) {
        core::RunFlag = false;
        core::UpdateMenus();
    }
    return start == RunStart::Started;
}

namespace {

// The run itself, from the Drag run to the closing box; the quiet flag, the
// run's flag and the menus are the caller's.
void RunPropSizeSearch()
{
    if (RefuseDesignProp())
        return;

    core::WorkingPointsDone = false;
    // The Drag run with its dialogs, on the user-interface thread as from
    // the menu; its outcome is read there too, before any other dialog can
    // write OkFlag.  The search then works on a copy of the state the Drag
    // run left.
    bool resisted = false;
    platform::RunOnUiThread([&resisted] {
        solvers::CalcOptions.QuietBatch = false;
        solvers::Resistance(true);
        resisted = core::OkFlag;
        if (resisted)
            PropSizeRunContext.Take();
    });
    if (!resisted)
        return;

    PreparePropSizeSearch();
    PatternSearchForPropSize();
    // What the project is left with (the final evaluation's state, or the
    // last trial's after a stop or without progress), published on the
    // user-interface thread while the menus are still greyed.
    platform::RunOnUiThread([] {
        Stage = EndStage::Publishing;
        PropSizeRunContext.Publish();
        Stage = EndStage::Published;
    });

    if (core::LogEnabled) {
        core::WriteLog("");
        core::WriteLog(core::RunFlag ? "...done" : "...aborted");
    }
    if (!core::RunFlag) {
        platform::ShowMessageBox(std::string(kAborted), std::string(kStatusCaption), platform::MsgButtons::Ok,
                                 platform::MsgIcon::Stop);
        core::ClearGraphicsWindow();
    } else {
        ShowResultLines();
        if (SearchSettings.HighestMoveCode == kMovePattern && SearchSettings.BestCriterion != kNoCriterion)
            ReportSuccess();
        else
            platform::ShowMessageBox(std::string(kNotDone), std::string(core::kWarningCaption.ru),
                                     platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
    }
}

// The end of a run that a refused allocation cut short: the run's copy
// dropped, and a box that says what the project and OptiProps.txt hold
// (the file is written whole through a temporary one, or not at all).
void EndPropSizeShortOfMemory()
{
    const EndStage stage = Stage;
    PropSizeRunContext.Release();
    ShowShortOfMemoryBox([stage] {
        std::string text(core::Tr("Недостаточно памяти для оптимизации размеров винта. Оптимизация прервана; ",
                                  "There is not enough memory for the prop size optimisation. The optimisation "
                                  "was stopped; "));
        switch (stage) {
        case EndStage::None:
            text += core::Tr("в проекте остались значения, бывшие до расчёта; файл результатов не записан.",
                             "the project keeps its values from before the run; no results file was written.");
            break;
        case EndStage::Publishing:
            text += core::Tr("проект мог принять лишь часть значений расчёта: повторите оптимизацию; файл "
                             "результатов не записан.",
                             "the project may hold only some of the run's values: give the optimisation once "
                             "more; no results file was written.");
            break;
        case EndStage::Published:
            text += core::Tr("в проекте значения расчёта; файл результатов не записан.",
                             "the project holds the run's values; no results file was written.");
            break;
        case EndStage::Written:
            text += std::string(core::Tr("в проекте значения расчёта; результаты записаны в ",
                                         "the project holds the run's values; the results were written to ")) +
                    OptiPropsPath() + ".";
            break;
        }
        return text;
    });
    try {
        if (core::LogEnabled)
            core::WriteLog(" ...stopped: not enough memory");
    } catch (const std::bad_alloc&) {
        // The log line is lost, not the run's end.
    }
}

}  // namespace

void PropSizeThread()
{
    const WorkSpan span(PropSizeWorkSpan);
    // RunFlag was set by the starter: setting it here again could undo a
    // Stop given before the thread got going.
    Stage = EndStage::None;
    // An allocation refused anywhere in the run (the Drag run and the
    // publishing on the user-interface thread, whose exceptions come back
    // here, the search's solvers, the progress page, the report) ends the
    // run with a box, never the program.
    try {
        RunPropSizeSearch();
    } catch (const std::bad_alloc&) {
        EndPropSizeShortOfMemory();
    }
    Stage = EndStage::None;
    PropSizeTable.clear();
    SearchState.ParameterHistory.clear();
    // The quiet flag goes off after a stop too, or every later run would
    // stay silent.  The project's options are written on the user-interface
    // thread only; with no memory left for that call, here (the menus keep
    // every command that reads them away still).
    const auto loud = [] { solvers::CalcOptions.QuietBatch = false; };
    try {
        platform::RunOnUiThread(loud);
    } catch (const std::bad_alloc&) {
        loud();
    }
    core::RunFlag = false;
    UpdateMenusFromWorker();
}

}  // namespace optimisation
