#include "solvers/working_points.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/bitext.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/state.h"
#include "core/speed_units.h"
#include "core/status.h"
#include "core/trim_number.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "records/state.h"
#include "solvers/acceleration.h"
#include "solvers/context.h"
#include "solvers/drag_run.h"
#include "solvers/geometry.h"
#include "solvers/mass_balance.h"
#include "solvers/prop_balance.h"
#include "solvers/result_tables.h"
#include "solvers/slots.h"
#include "solvers/state.h"

namespace solvers {

float CruiseSpeed = 0;

namespace {

constexpr core::BiText kProgressTitle{"Рабочие точки...", "Working points..."};
constexpr core::BiText kHintLower{"- уменьшите нижнюю границу диапазона поиска скорости",
                                  "- please decrease the lower limit of the speed search range"};
constexpr core::BiText kHintUpper{"- увеличьте верхнюю границу диапазона поиска скорости",
                                  "- please increase the upper limit of the speed search range"};
constexpr core::BiText kCorrectionYielded{" При коррекции винта получено: ", " Prop correction yielded:"};
constexpr core::BiText kWorkingPointsDone{" Рабочие точки рассчитаны", " Working points done"};
constexpr core::BiText kNoTransmission{
    "Тип трансмиссии мотора не задан (0): винт не получает мощности, рабочие точки не рассчитаны.",
    "The motor's transmission type is not set (0): no power reaches the prop, no working points computed."};

// "*" after the name of a prop with unsaved changes, else a blank.
std::string propMarker = " ";

std::string Trimmed(const std::string& formatted)
{
    return core::TrimmedNumber(formatted);
}

std::string PropName(int p)
{
    return records::ProjectProps[static_cast<std::size_t>(p - 1)].Name.Utf8();
}

// The props this run balances: with QuietBatch only the selected one (none
// when none is selected), otherwise every prop or only the selected one.
std::vector<int> HandledProps(SolverContext& ctx)
{
    std::vector<int> props;
    const int count = std::min(ctx.PropCount, static_cast<int>(ctx.ProjectProps.size()));
    const int selected = ctx.SelectedProp;
    if (selected >= 1 && selected <= count) {
        props.push_back(selected);
    } else if (!ctx.CalcOptions.QuietBatch) {
        for (int p = 1; p <= count; ++p)
            props.push_back(p);
    }
    return props;
}

void ReportTestResult()
{
    const auto& test = records::TestBuffer;
    const core::SpeedUnit& u = core::CurrentSpeedUnit();
    const std::string key = Trimmed(platform::FormatI(test.I, 9));
    // Single precision, as the unit table holds it (core/speed_units.h).
    const float calcSpeed = test.CalcKMH * u.factor;
    const std::string speed = Trimmed(platform::FormatF(calcSpeed, 9, 1));
    const std::string rpm = Trimmed(platform::FormatF(test.CalcRPM, 9, 0));
    core::AddStatusLine(0, core::Tr(" Замер №: " + key, " Test #: " + key));
    core::AddStatusLine(0, kCorrectionYielded);
    const std::string ru(platform::TrimRight(u.name.ru)), en(platform::TrimRight(u.name.en));
    core::AddStatusLine(0, core::Tr(" Скорость: " + speed + " " + ru + ", Обороты: " + rpm + " 1/мин",
                                    " Speed: " + speed + " " + en + ", RPM: " + rpm));
}

}  // namespace

void NoWorkingPointMessage()
{
    const std::string name = (PropIndex >= 1 && PropIndex <= static_cast<int>(records::ProjectProps.size()))
                                 ? PropName(PropIndex)
                                 : std::string();
    const std::string ru = "Нет ни одной рабочей точки для винта " + name + propMarker +
                           ". Измените параметры расчёта или винта.";
    const std::string en = "No working point found for the prop " + name + propMarker +
                           ". Please change calc options or prop.";
    const std::string text(core::Language == 2 ? en : ru);
    platform::ShowMessageBox(platform::TrimRight(text) + " ",
                             std::string(core::Tr(core::kErrorCaption)) + " ", platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
}

void LowSpeedThrust(SolverContext& ctx, int payload, int prop)
{
    if (payload > static_cast<int>(ctx.LowSpeedCurves.size()))
        return;
    const int N = ctx.ResistanceTable.SpeedPoints();
    const int k0 = LowSpeedFirstPoint(ctx, payload);
    const int first = std::max(1, k0 - 1);
    const int last = std::min(N, k0 + 3);
    std::vector<double> gs, gt;
    for (int k = first; k <= last; ++k) {
        gs.push_back(ctx.ResistanceTable(k, payload, prop).Speed);
        gt.push_back(ctx.ResistanceTable(k, payload, prop).ThrustAvailable);
    }
    // The thrust at rest is the straight line through the first two points
    // taken back to speed 0.  Where the thrust rises with speed at the low
    // end (a prop that holds the motor far below its rated rpm) that line
    // falls below the first point's thrust, even below 0, and a boat
    // starting from it would be driven astern: the curve is then held at the
    // first point's thrust from rest to that point's speed.  The spline
    // through a level start cannot stand for that stretch: with its zero
    // slope at rest it swings below the level and back up to the first
    // point, and a dip there holds a boat on the hump that would plane.
    double standstill = QuadLookup(static_cast<int>(gs.size()), gs.data(), gt.data(), 0.0);
    const bool held = !gt.empty() && standstill < gt.front();
    if (held)
        standstill = gt.front();
    std::vector<double> x{0.0}, y{standstill};
    x.insert(x.end(), gs.begin(), gs.end());
    y.insert(y.end(), gt.begin(), gt.end());
    std::vector<float> xo;
    std::vector<float>& thrust = ctx.LowSpeedCurves[static_cast<std::size_t>(payload - 1)].Thrust;
    ResampleEleven(x, y, xo, thrust);
    if (held) {
        // Every point up to the first grid speed at the level, so that the
        // acceleration run's lookup between them reads the level too.
        const float level = static_cast<float>(gt.front());
        for (std::size_t j = 0; j < xo.size() && j < thrust.size(); ++j)
            if (xo[j] <= gs.front())
                thrust[j] = level;
    }
}

void PrepareWorkingPoints(SolverContext& ctx)
{
    ctx.SolverState.WorkingPointsComputed = true;
    ctx.MotorBuffer = ctx.CurrentMotor;
    ctx.HullBuffer = ctx.CurrentHull;
}

void WorkingPointsCore(SolverContext& ctx, bool full, const RunControl& run)
{
    const int payloads = static_cast<int>(ctx.PayloadList.size());
    const int N = ctx.ResistanceTable.SpeedPoints();
    const int propCount = std::max(0, ctx.PropCount);
    ctx.BalanceWorkArrays.BalanceRpm.assign(static_cast<std::size_t>(N), 0.0f);
    ctx.BalanceWorkArrays.BalancePower.assign(static_cast<std::size_t>(N), 0.0f);
    ctx.WorkingPointRecord.Release();
    ctx.WorkingPointRecord.Allocate(payloads, propCount, NewWorkingPointRecord());
    ctx.AccelRecord.Release();
    ctx.AccelRecord.Allocate(payloads, propCount);

    const std::vector<int> handled = HandledProps(ctx);
    const int total = payloads * static_cast<int>(handled.size());
    int done = 0;

    const auto& hull = ctx.CurrentHull;
    const double motorsWeight = ctx.CalcOptions.DriveCount * static_cast<double>(ctx.CurrentMotor.Weight);
    const double motorX = ctx.DriveEntry.empty() ? 0.0 : ctx.DriveEntry.front().MotorPoint().Frame.x;

    for (int p : handled) {
        ctx.PropIndex = p;
        ctx.PropBuffer = ctx.ProjectProps[static_cast<std::size_t>(p - 1)];
        for (int i = 1; i <= payloads; ++i) {
            PropBalanceColumn(ctx, run.Flag(), i, p);
            const PointRecord& wp = ctx.WorkingPointRecord(i, p);
            if (!wp.NoWorkingPoint) {
                // The payload position that gives the working point's centre of
                // gravity (without a working point there is none to match).
                ctx.CalcOptions.PayloadCgFraction = static_cast<float>(PayloadCgFromOverall(
                    ctx.PayloadList[static_cast<std::size_t>(i - 1)].Payload, wp.CgX, hull.Lcg, motorX,
                    hull.EmptyWeight, motorsWeight, hull.Length, ctx.CalcOptions.PayloadCgFraction));
            }
            if (full) {
                LowSpeedThrust(ctx, i, p);
                // Without a working point the run has no target speed: its
                // record stays empty.
                if (!wp.NoWorkingPoint)
                    Acceleration(ctx);
                run.Report(++done, total);
            }
        }
    }
}

void WorkingPoint(bool /*checkState*/)
{
    SolverContext& ctx = ProgramContext();
    const bool quiet = QuietRun(ctx);
    if (core::LogEnabled && !quiet)
        core::WriteLog("Running Working Point...");
    core::WorkingPointsDone = false;

    WorkingPointsDragStage();
    if (!core::OkFlag)
        return;
    const bool dragFailed = DragFailedPoints > 0;

    PrepareWorkingPoints(ctx);

    if (!quiet && TransmissionEfficiencyOf(records::CurrentMotor.Transmission) <= 0) {
        // Without transmission efficiency the motor delivers no thrust: say so
        // instead of reporting every prop without a working point.
        platform::ShowMessageBox(std::string(core::Tr(kNoTransmission)) + " ",
                                 std::string(core::Tr(core::kErrorCaption)) + " ", platform::MsgButtons::Ok,
                                 platform::MsgIcon::Stop);
        core::OkFlag = false;
        core::RunFlag = false;
        core::UpdateMenus();
        return;
    }

    if (quiet) {
        WorkingPointsCore(ctx, false, RunControl{});
        return;
    }

    const int payloads = static_cast<int>(PayloadList.size());
    const int N = ResistanceTable.SpeedPoints();
    const std::vector<int> handled = HandledProps(ctx);
    const std::string title(core::Tr(kProgressTitle));
    const int total = payloads * static_cast<int>(handled.size());
    core::ShowProgress(title, 0, 0, 0);
    core::ShowProgress(title, 1000, 1, 1);
    RunControl run;
    run.Progress = [&title](int done, int all) { core::ShowProgress(title, all, done, 1); };
    WorkingPointsCore(ctx, true, run);

    core::ShowProgress(title, 1, 1, 1);
    core::ClearGraphicsWindow();

    int noPoint = 0;
    for (int p : handled) {
        PropIndex = p;
        records::PropRecord& entry = records::ProjectProps[static_cast<std::size_t>(p - 1)];
        propMarker = entry.Edited ? "*" : " ";
        int failedPayloads = 0;
        for (int i = 1; i <= payloads; ++i) {
            const PointRecord& wp = WorkingPointRecord(i, p);
            const std::string payload =
                Trimmed(platform::FormatF(PayloadList[static_cast<std::size_t>(i - 1)].Payload, 9, 0));
            if (wp.Status != 0) {
                const std::string name = PropName(p);
                core::AddStatusLine(0, core::Tr(" Винт: " + name + propMarker + "; загрузка: " + payload +
                                                    "кГ - нет рабочей точки",
                                                " Prop: " + name + propMarker + "; payload: " + payload +
                                                    "kG - no working point found"));
                if (wp.Status == 1)
                    core::AddStatusLine(0, kHintLower);
                else if (wp.Status == 2)
                    core::AddStatusLine(0, kHintUpper);
                ++failedPayloads;
            }
            if (wp.NoWorkingPoint)
                ++noPoint;
            if (payloads == 1 && wp.Status == 0 && core::SelectedTestIndex != 0)
                ReportTestResult();
        }
        if (payloads > 0 && failedPayloads == payloads)
            NoWorkingPointMessage();
        entry.HasWorkingPoint = failedPayloads < payloads;
    }

    // A Drag run with failed points has reported its errors: its results are
    // not declared done.
    if (!dragFailed)
        core::DragDone = true;
    core::WorkingPointsDone = noPoint < total;

    // The results page of the first prop and payload with a working point.
    int shownProp = 0, shownPayload = 0;
    for (int p : handled) {
        for (int i = 1; i <= payloads && shownProp == 0; ++i)
            if (!WorkingPointRecord(i, p).NoWorkingPoint) {
                shownProp = p;
                shownPayload = i;
            }
        if (shownProp != 0)
            break;
    }
    if (shownProp != 0) {
        float lowest = 0;
        for (int k = 1; k <= N; ++k) {
            const float s = ResistanceTable(k, shownPayload, shownProp).SpeedKmh;
            if (k == 1 || s < lowest)
                lowest = s;
        }
        const float top = WorkingPointRecord(shownPayload, shownProp).SpeedKmh;
        if (CruiseSpeed < lowest || CruiseSpeed > top)
            CruiseSpeed = (lowest + top) / 2;
        CallWriteResultsText(shownPayload, shownProp);
        core::StatusPosition.x = 5;
        core::AddStatusLine(1, kWorkingPointsDone);
    }

    // The Drag run's error line was drawn before this run's progress box
    // covered it; without it the greyed results would have no visible reason.
    if (dragFailed)
        core::AddStatusLine(0, DragErrorsLine);

    if (core::LogEnabled)
        core::WriteLog("...done Working Point");
    core::RunFlag = false;
    core::UpdateMenus();
}

void ResetWorkingPointsState()
{
    CruiseSpeed = 0;
}

}  // namespace solvers
