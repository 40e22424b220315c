#include "optimisation/mounting_run.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <new>
#include <string>

#include "core/bitext.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/run.h"
#include "core/state.h"
#include "core/status.h"
#include "core/trim_number.h"
#include "editors/lcg_dialog.h"
#include "optimisation/pattern_search.h"
#include "optimisation/progress_charts.h"
#include "optimisation/run_context.h"
#include "optimisation/run_guard.h"
#include "optimisation/state.h"
#include "platform/application.h"
#include "platform/clock.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/run.h"
#include "records/state.h"
#include "solvers/boat_model.h"
#include "solvers/context.h"
#include "solvers/drag_run.h"
#include "solvers/drive_layout.h"
#include "solvers/mass_balance.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "solvers/working_points.h"

namespace optimisation {

std::function<void(bool)> MountingWorkSpan;

namespace {

// Set on the user-interface thread while the run's values go into the
// project: a refused allocation there leaves the project with some of them.
bool Publishing = false;

// The names of the three mounting quantities in the table (the first 10
// characters are kept); the target finds an entry's quantity by its name in
// either language.
constexpr core::BiText kAngleName{"Трим", "Angle"};
constexpr core::BiText kHingeName{"Высота подвеса", "Z"};
constexpr core::BiText kPayloadName{"ЦТ груза", "Payload CG"};

constexpr core::BiText kAborted{"Прервано по запросу пользователя", "Aborted by the user request"};
constexpr core::BiText kStatusCaption{"Статус", "Status"};
constexpr core::BiText kOptimumAngle{"Оптимальный наклон вала: ", "Optimum shaft inclination: "};
constexpr core::BiText kOptimumHinge{"Оптимальная Z шарнира, мм: ", "Optimum hinge Z, mm: "};
constexpr core::BiText kOptimumPayload{"Оптимальная центровка груза: ", "Optimum payload location: "};
constexpr RunStartTexts kRunStart{
    {"Система не дала потока для оптимизации подвеса. Оптимизация не запущена.",
     "The system gave no thread for the optimum mounting. The optimisation was not started."},
    {"Недостаточно памяти для запуска оптимизации подвеса. Оптимизация не запущена.",
     "There is not enough memory to start the optimum mounting. The optimisation was not started."}};
// After the optimum lines of a run none of whose trials found a working
// point: every trial scored alike, so the lines show no optimum.
constexpr core::BiText kNoTrialWorkingPoint{"Ни в одном расчёте не найдена рабочая точка.",
                                            "No trial found a working point."};

enum class Quantity { None, Angle, Hinge, Payload };

Quantity QuantityOf(const OptParam& p)
{
    auto named = [&p](const core::BiText& name) {
        platform::FixedText<10> ru, en;
        ru.SetUtf8(name.ru);
        en.SetUtf8(name.en);
        return p.Name == ru || p.Name == en;
    };
    if (named(kAngleName))
        return Quantity::Angle;
    if (named(kHingeName))
        return Quantity::Hinge;
    if (named(kPayloadName))
        return Quantity::Payload;
    return Quantity::None;
}

OptParam Entry(float lower, float initial, float upper, float step, const core::BiText& name)
{
    OptParam p;
    p.Lower = lower;
    p.Value = initial;
    p.Upper = upper;
    p.Step = step;
    p.Best = initial;
    p.Name.SetUtf8(core::Tr(name));
    return p;
}

int Drives(const solvers::SolverContext& ctx)
{
    return std::min<int>(ctx.CalcOptions.DriveCount, static_cast<int>(ctx.DriveEntry.size()));
}

float HingeY(const solvers::SolverContext& ctx, int d)
{
    return ctx.DriveEntry[static_cast<std::size_t>(d - 1)].Hinge().Frame.y;
}

// The project prop that decides the shaft-angle rule and the immersion check:
// the selected one, else the first.  (The prop buffer would do only after a
// working-point run; before the first one it may hold any prop.)
bool SurfacePiercingProp(const solvers::SolverContext& ctx)
{
    const auto& props = ctx.ProjectProps;
    const int count = std::min<int>(ctx.PropCount, static_cast<int>(props.size()));
    if (count < 1)
        return false;
    const int sel = ctx.SelectedProp;
    const int j = sel >= 1 && sel <= count ? sel : 1;
    return props[static_cast<std::size_t>(j - 1)].SurfacePiercing;
}

// The trials' Working Points run (WorkingPoint with a quiet flag set): the
// Drag run and the balance of the handled props, nothing shown or logged.
// An empty speed grid or payload list leaves the working points empty.
void QuietWorkingPoints(solvers::SolverContext& ctx)
{
    solvers::PrepareDragRun(ctx);
    if (!solvers::DragRunCore(ctx, solvers::RunControl{}))
        return;
    solvers::PrepareWorkingPoints(ctx);
    solvers::WorkingPointsCore(ctx, false, solvers::RunControl{});
}

void ApplyMountingTable(solvers::SolverContext& ctx)
{
    auto& state = ctx.SolverState;
    int hingeEntry = 0;
    for (const OptParam& p : MountingTable) {
        switch (QuantityOf(p)) {
        case Quantity::Angle:
            state.ShaftAngle = SurfacePiercingProp(ctx) ? 20 * p.Value : 20 * p.Value - 15;
            break;
        case Quantity::Hinge: {
            // Entry m moves the m-th drive with a lateral position >= 0 only.
            ++hingeEntry;
            int m = 0;
            for (int d = 1; d <= Drives(ctx); ++d)
                if (HingeY(ctx, d) >= 0 && ++m == hingeEntry)
                    ctx.DriveEntry[static_cast<std::size_t>(d - 1)].Hinge().Frame.z = p.Value;
            break;
        }
        case Quantity::Payload: {
            ctx.CalcOptions.PayloadCgFraction = p.Value;
            const editors::MassBalanceFigures f = editors::MassBalanceOf(ctx);
            state.Xg = static_cast<float>(solvers::CombinedCg(f.PayloadMean, p.Value * f.HullLength, f.HullLcg,
                                                              f.MotorsX, f.HullMass, f.MotorsMass));
            ctx.CgPoint.Frame.x = state.Xg;
            break;
        }
        case Quantity::None:
            break;
        }
    }
    // Drives on the port side copy their starboard partner's height.  The
    // partner is found in the project's layout: the run moves no drive
    // sideways, so its lateral positions are those of the run's copy.
    for (int d = 1; d <= Drives(ctx); ++d) {
        const float y = HingeY(ctx, d);
        if (y >= 0)
            continue;
        const int k = solvers::MirrorDrive(d, y);
        if (k != 0)
            ctx.DriveEntry[static_cast<std::size_t>(d - 1)].Hinge().Frame.z =
                ctx.DriveEntry[static_cast<std::size_t>(k - 1)].Hinge().Frame.z;
    }
}

}  // namespace

void ApplyMountingTable()
{
    ApplyMountingTable(MountingRunContext.Context());
}

double MountingTerm(float speedKmh, float trim, float porpoisingTrim, float rpm, double rpmLimit)
{
    const bool porpoising = trim > porpoisingTrim;
    const double a = porpoising ? 1 : 0;
    const double c = porpoising ? 0.01 : 1;
    const double r = rpm > rpmLimit ? 0.01 : 1;
    const bool found = speedKmh >= 0;
    const double w = found ? 1 : 0.01;
    // Without a working point the speed counts as 0, so that the point costs
    // its penalty instead of a division by zero.
    const double v = found ? speedKmh : 0.0;
    return 1.0 / (((1 - a) * v + 1) * c * r * w);
}

namespace {

float PayloadFractionEntry(bool& found)
{
    found = false;
    for (const OptParam& p : MountingTable)
        if (QuantityOf(p) == Quantity::Payload) {
            found = true;
            return p.Value;
        }
    return 0;
}

void LogTrial(const solvers::SolverContext& ctx)
{
    std::string line = " Iter:      " + platform::FormatI(MountingSearchState.EvaluationCount, 6) + " Ang: " +
                       platform::FormatF(ctx.SolverState.ShaftAngle, 9, 2);
    for (int d = 1; d <= Drives(ctx); ++d)
        line += "     Drive: " + platform::FormatI(d, 6) + "   Z: " +
                platform::FormatF(ctx.DriveEntry[static_cast<std::size_t>(d - 1)].Hinge().Frame.z, 9, 3);
    core::WriteLog(line);
}

// Whether a drive's prop runs as it should: a submerged prop wholly under
// water, a surface-piercing one partly.
bool PropsImmersed(const solvers::SolverContext& ctx)
{
    const bool surface = SurfacePiercingProp(ctx);
    const int drives = std::min<int>(Drives(ctx), static_cast<int>(ctx.DriveDisc.size()));
    for (int d = 1; d <= drives; ++d) {
        const solvers::DriveDiscRecord& disc = ctx.DriveDisc[static_cast<std::size_t>(d - 1)];
        if (!surface && disc.ImmersedArea < disc.DiscArea)
            return false;
        if (surface && (disc.ImmersedArea <= 0 || disc.ImmersedArea >= disc.DiscArea))
            return false;
    }
    return true;
}

// The sum of the terms of every counted working point; false when the
// trial is to be rejected (a selected surface-piercing prop over-revs).
bool CriterionSum(const solvers::SolverContext& ctx, double& sum, int& terms)
{
    sum = 0;
    terms = 0;
    const auto& table = ctx.WorkingPointRecord;
    const int payloads = std::min<int>(table.Payloads(), static_cast<int>(ctx.PayloadList.size()));
    const int props = std::min<int>(table.Props(), ctx.PropCount);
    const int sel = ctx.SelectedProp;
    const bool selected = sel >= 1 && sel <= props;
    const double rpmLimit = ctx.CurrentMotor.MaxRpm;
    for (int j = 1; j <= props; ++j) {
        if (selected && j != sel)
            continue;
        const bool surface = ctx.ProjectProps[static_cast<std::size_t>(j - 1)].SurfacePiercing;
        for (int p = 1; p <= payloads; ++p) {
            const solvers::PointRecord& wp = table(p, j);
            if (wp.Rpm > rpmLimit && selected && surface)
                return false;
            sum += MountingTerm(wp.SpeedKmh, wp.Trim, wp.PorpoisingTrim, wp.Rpm, rpmLimit);
            ++terms;
            if (wp.SpeedKmh >= 0)
                MountingWorkingPointFound = true;
        }
    }
    return true;
}

void LogWorkingPoint(const solvers::SolverContext& ctx, float criterion)
{
    const auto& table = ctx.WorkingPointRecord;
    const int sel = ctx.SelectedProp;
    const int j = sel >= 1 && sel <= table.Props() ? sel : 1;
    float rpm = 0, kph = 0;
    if (table.Payloads() >= 1 && table.Props() >= j) {
        rpm = table(1, j).Rpm;
        kph = table(1, j).SpeedKmh;
    }
    core::WriteLog("     rpm: " + platform::FormatE(rpm, 9, 3) + "     kph: " + platform::FormatE(kph, 9, 3) +
                   " LU  drag: " + platform::FormatE(ctx.SolverState.AppendageDrag / 9.81, 9, 3) +
                   "    Fun1: " + platform::FormatE(criterion, 9, 3));
}

// The computed criterion into the history, the best values, the progress
// data and the page (drawn only while the solvers are not quiet).  A
// rejected trial leaves the curve alone.
void RecordMountingCriterion(const solvers::SolverContext& ctx, float criterion)
{
    RecordCriterion(SearchKind::Mounting, criterion);
    if (criterion < kNoCriterion)
        RecordProgress(SearchKind::Mounting, criterion, !ctx.CalcOptions.QuietBatch);
}

std::string Blank(std::string_view text)
{
    return " " + std::string(text);
}

}  // namespace

float MountingTarget()
{
    // After a stop the project keeps the trial that was being computed.
    if (!core::RunFlag)
        return kNoCriterion;
    solvers::SolverContext& ctx = MountingRunContext.Context();
    BeginTargetCall(SearchKind::Mounting);
    ApplyMountingTable(ctx);
    if (core::LogEnabled)
        LogTrial(ctx);

    float stored = 0;
    if (HistoryAnswer(SearchKind::Mounting, stored))
        return stored;

    solvers::BuildDriveGeometry(ctx, ctx.CurrentMotor.Leg);
    // A rejected trial is kept in the history as such, so that its values are
    // never answered with another trial's criterion.
    if (!PropsImmersed(ctx)) {
        RecordCriterion(SearchKind::Mounting, kNoCriterion);
        return kNoCriterion;
    }

    bool hasPayloadEntry = false;
    const float fraction = PayloadFractionEntry(hasPayloadEntry);
    // The table of the last run would answer for a run that failed.
    ctx.WorkingPointRecord.Release();
    QuietWorkingPoints(ctx);
    if (!core::RunFlag)
        return kNoCriterion;
    // The drag run leaves the fraction of its last payload behind; the
    // project keeps the trial's.
    if (hasPayloadEntry)
        ctx.CalcOptions.PayloadCgFraction = fraction;

    double sum = 0;
    int terms = 0;
    if (!CriterionSum(ctx, sum, terms)) {
        RecordCriterion(SearchKind::Mounting, kNoCriterion);
        return kNoCriterion;
    }
    // No working point counted at all (no payload, no prop) is no result.
    const float criterion = terms > 0 ? static_cast<float>(sum) : kNoCriterion;
    if (core::LogEnabled)
        LogWorkingPoint(ctx, criterion);
    RecordMountingCriterion(ctx, criterion);
    return criterion;
}

void SetUpMountingTable()
{
    const solvers::SolverContext& ctx = MountingRunContext.Context();
    double radius = 0;
    const int props = std::min<int>(ctx.PropCount, static_cast<int>(ctx.ProjectProps.size()));
    for (int j = 1; j <= props; ++j)
        radius = std::max(radius, 0.5 * ctx.ProjectProps[static_cast<std::size_t>(j - 1)].Diameter);
    const float z1 = Drives(ctx) >= 1 ? ctx.DriveEntry.front().Hinge().Frame.z : 0.0f;
    const auto R = static_cast<float>(radius);

    MountingTable.clear();
    if (MountingOptions.ShaftAngle)
        MountingTable.push_back(Entry(0.0f, 0.5f, 1.0f, 0.1f, kAngleName));
    if (MountingOptions.HingeZ)
        for (int d = 1; d <= Drives(ctx); ++d)
            if (HingeY(ctx, d) >= 0)
                MountingTable.push_back(Entry(z1 - R, z1, z1 + R, R / 2, kHingeName));
    if (MountingOptions.PayloadCg)
        MountingTable.push_back(Entry(0.1f, 0.45f, 0.8f, 0.1f, kPayloadName));

    MountingWorkingPointFound = false;
    MountingSearchSettings.HighestMoveCode = 0;
    MountingSearchSettings.BestCriterion = kNoCriterion;
    MountingSearchSettings.FinalEvaluation = false;
    MountingSearchState = SearchStateSet{};
    MountingSearchState.ParameterCount = static_cast<std::int8_t>(MountingTable.size());
    MountingSearchState.ParameterHistory.assign(MountingTable.size() * kHistoryRows, 0.0f);
    MountingProgress = ProgressDataSet{};
}

std::vector<std::string> MountingReportLines()
{
    const solvers::SolverContext& ctx = solvers::ProgramContext();
    std::vector<std::string> lines;
    if (MountingOptions.ShaftAngle)
        lines.push_back(Blank(std::string(core::Tr(kOptimumAngle)) +
                              core::TrimmedNumber(platform::FormatF(ctx.SolverState.ShaftAngle, 9, 3))));
    if (MountingOptions.HingeZ) {
        lines.push_back(Blank(core::Tr(kOptimumHinge)));
        for (int d = 1; d <= Drives(ctx); ++d) {
            const long long mm =
                std::llround(1000.0 * ctx.DriveEntry[static_cast<std::size_t>(d - 1)].Hinge().Frame.z);
            lines.push_back(Blank(platform::FormatI(d, 3) + ":   " + platform::FormatI(mm, 6)));
        }
    }
    if (MountingOptions.PayloadCg)
        lines.push_back(Blank(std::string(core::Tr(kOptimumPayload)) +
                              core::TrimmedNumber(platform::FormatF(100.0 * ctx.CalcOptions.PayloadCgFraction, 5, 1)) +
                              "%"));
    return lines;
}

namespace {

// The run itself, up to the report; the flag and the menus are the
// caller's.
void RunMountingSearch()
{
    core::ClearGraphicsWindow();
    if (core::LogEnabled) {
        core::WriteLog("");
        core::WriteLog("Running HJ3...");
    }
    // RunFlag was set by the command before the thread started.
    platform::RunOnUiThread([] { core::UpdateMenus(); });
    // The trials work on the run's own copy of the solver state; the project
    // gets it back at the end.
    solvers::SolverContext& ctx = MountingRunContext.Context();
    ctx.CalcOptions.QuietMounting = true;
    const bool quiet = ctx.CalcOptions.QuietBatch;

    SetUpMountingTable();
    if (!quiet) {
        DrawMountingProgress(kProgressPage, 0);
    }

    PatternSearchForMounting();

    bool finished = true;
    if (!core::RunFlag) {
        finished = false;
        MountingSearchSettings.FinalEvaluation = false;
        if (core::LogEnabled) {
            core::WriteLog("");
            core::WriteLog("...aborted");
        }
        if (!quiet)
            platform::RunOnUiThread([] {
                platform::ShowMessageBox(std::string(core::Tr(kAborted)), std::string(core::Tr(kStatusCaption)),
                                         platform::MsgButtons::Ok, platform::MsgIcon::Stop);
            });
        core::ShowStatus(" ");
    } else {
        if (core::LogEnabled) {
            core::WriteLog("");
            core::WriteLog("...done");
        }
        MountingSearchSettings.FinalEvaluation = true;
    }

    MountingTable.clear();
    MountingSearchState.ParameterHistory.clear();
    ctx.CalcOptions.QuietMounting = false;
    // What the project is left with, after the final evaluation (or the last
    // trial after a stop or without progress), published on the
    // user-interface thread while the menus are still greyed.  The results
    // of the project's last runs are void before the first value changes.
    platform::RunOnUiThread([] {
        core::WorkingPointsDone = false;
        core::DragDone = false;
        Publishing = true;
        MountingRunContext.Publish();
        Publishing = false;
        solvers::CalcOptions.DragModel = solvers::DragModelSavitsky;
    });

    // The report comes before the menus open again, so that no command can
    // write into the page meanwhile.
    if (finished && !quiet) {
        core::ShowStatus(" ");
        for (const std::string& line : MountingReportLines())
            core::AddStatusLine(0, line);
        if (!MountingWorkingPointFound)
            core::AddStatusLine(0, " " + std::string(core::Tr(kNoTrialWorkingPoint)));
    }
    if (core::LogEnabled) {
        core::WriteLog("");
        core::WriteLog("...done Running DPI");
    }
}

// The end of a run that a refused allocation cut short: its copy and table
// dropped, and a box that says what the project holds.
void EndMountingShortOfMemory()
{
    const bool published = Publishing;
    Publishing = false;
    MountingRunContext.Release();
    MountingTable.clear();
    MountingSearchState.ParameterHistory.clear();
    ShowShortOfMemoryBox([published] {
        return std::string(core::Tr("Недостаточно памяти для оптимизации подвеса. Оптимизация прервана; ",
                                    "There is not enough memory for the optimum mounting. The optimisation was "
                                    "stopped; ")) +
               std::string(published ? core::Tr("проект мог принять лишь часть значений расчёта (наклон вала, "
                                                "высоты шарниров, центровку груза): повторите оптимизацию.",
                                                "the project may hold only some of the run's values (shaft angle, "
                                                "hinge heights, payload position): give the optimisation once "
                                                "more.")
                                     : core::Tr("в проекте остались значения, бывшие до расчёта.",
                                                "the project keeps its values from before the run."));
    });
    try {
        if (core::LogEnabled)
            core::WriteLog(" ...stopped: not enough memory");
    } catch (const std::bad_alloc&) {
        // The log line is lost, not the run's end.
    }
}

}  // namespace

void HJ3()
{
    const WorkSpan span(MountingWorkSpan);
    // An allocation refused anywhere in the run (the trials' solvers, the
    // progress page, the report, the publishing on the user-interface
    // thread, whose exception comes back here) ends the run with a box,
    // never the program.
    try {
        RunMountingSearch();
    } catch (const std::bad_alloc&) {
        EndMountingShortOfMemory();
    }
    core::RunFlag = false;
    UpdateMenusFromWorker();
}

bool StartMountingThread()
{
    core::RunFlag = true;
    const auto giveBack = [] {
        MountingRunContext.Release();
        core::RunFlag = false;
        UpdateMenusAtRunEnd();
    };
    try {
        core::UpdateMenus();
        // Another run holds the worker: it keeps its flag (and its state).
        if (platform::RunInProgress())
            return false;
        MountingRunContext.Take();
    } catch (...) {
        // No memory for the menus or the run's copy of the project: the
        // command says so.
        if (!platform::RunInProgress())
            giveBack();
        throw;
    }
    const RunStart start = StartLongRunOrSay(HJ3, UpdateMenusIfOwed, kRunStart, giveBack);
    if (start == RunStart::Busy) {
        MountingRunContext.Release();
        if (!platform::RunInProgress()) {
            core::RunFlag = false;
            core::UpdateMenus();
        }
    }
    return start == RunStart::Started;
}

}  // namespace optimisation
