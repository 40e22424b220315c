#include "seatrials/payload_series.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "charts/state.h"
#include "core/bitext.h"
#include "core/menus.h"
#include "core/state.h"
#include "core/status.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/record_ranges.h"
#include "solvers/project_ranges.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "seatrials/test_sample.h"
#include "solvers/boat_model.h"
#include "solvers/context.h"
#include "solvers/drive_layout.h"
#include "solvers/environment.h"
#include "solvers/physical_constants.h"
#include "solvers/prop_balance.h"
#include "solvers/resistance_ruz.h"
#include "solvers/result_tables.h"
#include "solvers/running_trim.h"
#include "solvers/state.h"

namespace seatrials {

namespace {

// The grid of every test, whatever the calculation options say.
constexpr int kSeriesSpeedPoints = 30;
constexpr double kDegPerRad = 57.3;  // the RUZ model's trim comes in radians

constexpr core::BiText kRunning{"Выполняется:", "Running:"};
constexpr core::BiText kTestsLoaded{"Загружено замеров:", "Tests loaded:"};
constexpr core::BiText kNumberOfTests{"Число точек", "Number of tests"};
// The Russian names keep their colon; the English ones have none.
constexpr std::array<core::BiText, 3> kQuantityNames{{
    {"Скорость:", "Speed"},
    {"Обороты:", "RPM"},
    {"Скольжение:", "Slip"},
}};
constexpr core::BiText kMin{"мин.: ", "min.: "};
constexpr core::BiText kMax{"; макс.: ", "; max.: "};
constexpr core::BiText kStdDev{" СКО, %: ", " StDv, %: "};
constexpr core::BiText kNoValue{" - не определено", " - N/A"};
constexpr std::array<core::BiText, 2> kWindowNames{{{"Скорость", "Speed"}, {"Обороты", "RPM"}}};
constexpr core::BiText kSampleWords{"выборка: корпус, мотор, винт", "sample: hull, motor, prop"};
constexpr core::BiText kSampleHeader{"Выборка: ", "Sample: "};

// Squared relative deviations of one quantity over the tests that gave it.
struct Deviations {
    double sum = 0;
    int count = 0;

    void Add(double calculated, double measured)
    {
        const double d = (calculated - measured) / measured;
        sum += d * d;
        ++count;
    }
};

// The working-point column of the selected prop: the result tables keep one
// column per project prop, as after a Working Points run, so that every
// reader that indexes them by a project prop stays inside them.
int SeriesColumn()
{
    return std::clamp(records::SelectedProp, 1, std::max(1, records::PropCount));
}

// The resistance of the test's 30 grid points; false when a point has none.
bool DragColumn(solvers::SolverContext& ctx, int i, int column)
{
    using solvers::PointRecord;
    const bool savitsky = ctx.CalcOptions.DragModel == solvers::DragModelSavitsky;
    const int hulls = ctx.HullBuffer.HullCount > 0 ? ctx.HullBuffer.HullCount : 1;
    for (int j = 1; j <= kSeriesSpeedPoints; ++j) {
        ctx.SolverState.SpeedIndex = j;
        PointRecord& R = ctx.ResistanceTable(j, i, column);
        std::int8_t err = 0;
        if (savitsky) {
            solvers::FindRunningTrim(ctx, R.Speed, err);
            // A negative equilibrium trim keeps the point before's; the first
            // point has none before it and takes 0.
            float trim = ctx.SolverState.Trim;
            if (trim < 0)
                trim = j > 1 ? ctx.ResistanceTable(j - 1, i, column).Trim : 0.0f;
            R.Trim = trim;
            if (ctx.CalcOptions.BuoyancyOn && j >= 2) {
                R.BuoyancyForce = ctx.SolverState.Buoyancy;
                R.BuoyancyPoint = {ctx.SolverState.BuoyancyCentreX, 0.0f, ctx.SolverState.BuoyancyCentreZ};
            }
        } else {
            solvers::Resist(ctx, j, R.Speed, err);
            R.Trim = static_cast<float>(ctx.SolverState.Trim * kDegPerRad);
        }
        // The moment balance at a bound of its trim interval (the boat would
        // trim below 0 at the top of the grid): the point takes the results
        // of the point before it, at its own speed, as in the Drag run.
        if (savitsky && err == 1 && j > 1) {
            const float speed = R.Speed;
            R = ctx.ResistanceTable(j - 1, i, column);
            R.Speed = speed;
            continue;
        }
        const double drag = ctx.SolverState.Drag;
        if (err != 0 || !(drag > 0) || !std::isfinite(drag))
            return false;
        R.Drag = static_cast<float>(drag / solvers::kG);
        R.DragPower = static_cast<float>(ctx.SolverState.DragPower * 0.001);
        R.FrictionDrag = static_cast<float>(hulls * ctx.SolverState.FrictionDrag / solvers::kG);
        R.PressureDrag = static_cast<float>((savitsky ? 1 : hulls) * ctx.SolverState.PressureDrag / solvers::kG);
        R.WettedArea = static_cast<float>(hulls * ctx.SolverState.WettedArea);
        R.CgX = ctx.SolverState.Xg;
        R.PorpoisingTrim = ctx.SolverState.PorpoisingLimitTrim;
        R.ShaftAngle = ctx.SolverState.ShaftAngle;  // the test's
    }
    return true;
}


// The boat, conditions, speed grid and drives of test i (1-based) of the
// sample, set up for its drag column.
void SetUpTest(solvers::SolverContext& ctx, const records::TestRecord& t, int i, int columns)
{
    auto& st = ctx.SolverState;
    auto& env = ctx.Environment;
    const records::HullRecord& hull = ctx.CurrentHull;

    solvers::ResizeDriveArrays(t.Zp);
    st.BoatMass = static_cast<float>(t.Zp * static_cast<double>(ctx.CurrentMotor.Weight) + hull.EmptyWeight + t.PL);
    env.Water.Temperature = t.Tw;
    env.Water.Sea = t.Sea;
    env.Air.Temperature = t.Ta;
    env.Air.Pressure = t.mmHg;
    env.Air.Humidity = t.Rh;
    st.Xg = t.Xg;
    st.Vcg = t.Zg;
    st.Zg = t.Zg;
    solvers::AirProperties(env.Air.Temperature, env.Air.Humidity, env.Air.Pressure, env.Air.Density,
                           ctx.PowerFactor);
    solvers::WaterProperties(env.Water.Temperature, env.Water.Sea, env.Water.Density, env.Water.Viscosity,
                             env.Water.VapourPressure);

    st.PayloadIndex = i;
    solvers::PayloadEntry& entry = ctx.PayloadList[static_cast<std::size_t>(i - 1)];
    entry.Payload = t.PL;
    entry.TotalMass = st.BoatMass;

    ctx.HullBuffer = ctx.CurrentHull;
    ctx.MotorBuffer = ctx.CurrentMotor;
    st.LengthBeamRatio = hull.BottomBeam != 0 ? hull.ChineLength / hull.BottomBeam : 0.0f;

    // Speed grid: from 3/4 of the planing threshold to the beam Froude
    // number 7, whatever the model.
    const int hulls = ctx.HullBuffer.HullCount > 0 ? ctx.HullBuffer.HullCount : 1;
    st.MassPerHull = st.BoatMass / static_cast<float>(hulls);
    const double vmin = solvers::MinPlaningSpeed(st.MassPerHull, hull.ChineLength, hull.BottomBeam, env.Water.Density);
    st.Vmin = static_cast<float>(vmin);
    ctx.CalcOptions.SpeedMinKmh = static_cast<float>(0.75 * vmin * 3.6);
    st.BeamFroude = 7.0f;
    const double vmax = 7.0 * 0.95 * std::sqrt(solvers::kG * std::max(0.0f, hull.BottomBeam));  // m/s
    ctx.CalcOptions.SpeedMaxKmh = static_cast<float>(vmax * 3.6);
    const double low = ctx.CalcOptions.SpeedMinKmh / 3.6;
    const double step = (vmax - low) / (kSeriesSpeedPoints - 1);
    st.SpeedStep = static_cast<float>(step);
    for (int c = 1; c <= columns; ++c)
        for (int j = 1; j <= kSeriesSpeedPoints; ++j)
            ctx.ResistanceTable(j, i, c).Speed = static_cast<float>(low + (j - 1) * step);
    st.Vmax = static_cast<float>(vmax);
    st.VolumeFroudeNumber = static_cast<float>(solvers::VolumeFroude(vmax, st.BoatMass, env.Water.Density));
    st.BeamSquared = hull.BottomBeam * hull.BottomBeam;

    // Every drive's hinge where the test had it, the drives side by side at
    // the test's spacing.
    std::vector<double> y;
    solvers::DrivePositions(t.Zp, t.DriveSpacing, y);
    for (std::size_t d = 0; d < ctx.DriveEntry.size() && d < y.size(); ++d) {
        solvers::ModelPoint& hinge = ctx.DriveEntry[d].Hinge();
        hinge.Frame.x = t.HingeX;
        hinge.Frame.y = static_cast<float>(y[d]);
        hinge.Frame.z = t.HingeZ;
    }

    solvers::BuildHullModel(ctx);
    st.ShaftAngle = t.ShaftAngle;
    records::LegDimensions leg = ctx.MotorBuffer.Leg;
    solvers::BuildDriveGeometry(ctx, leg);
}

std::string F71(double value)
{
    return platform::FormatF(value, 7, 1);
}

// Smallest positive and largest measured value of a quantity over the sample.
struct MeasuredRange {
    float min = 0;
    float max = 0;
    bool anyPositive = false;

    void Take(float v)
    {
        if (v > 0 && (!anyPositive || v < min)) {
            min = v;
            anyPositive = true;
        }
        max = std::max(max, v);
    }
};

void ShowStatistics(const std::array<Deviations, 3>& dev)
{
    std::array<MeasuredRange, 3> range;
    for (int i = 0; i < records::TestSampleCount; ++i) {
        const records::TestRecord& t = records::TestSample[static_cast<std::size_t>(i)];
        range[0].Take(t.KMH);
        range[1].Take(t.RPM);
        range[2].Take(t.Slip);
    }
    core::ShowStatus(" " + std::string(core::Tr(kNumberOfTests)) + " " +
                     platform::FormatI(records::TestSampleCount, 5));
    for (std::size_t q = 0; q < 3; ++q) {
        const std::string name(core::Tr(kQuantityNames[q]));
        std::string line;
        // A deviation needs two tests: count - 1 is its divisor.
        if (dev[q].count >= 2) {
            records::TestSigma[q] = static_cast<float>(std::sqrt(dev[q].sum / (dev[q].count - 1)));
            line = " " + name + std::string(core::Tr(kMin)) + F71(range[q].min) + std::string(core::Tr(kMax)) +
                   F71(range[q].max) + std::string(core::Tr(kStdDev)) + F71(records::TestSigma[q] * 100.0);
        } else {
            records::TestSigma[q] = records::kNoTestSigma;
            line = " " + name + std::string(core::Tr(kNoValue));
        }
        core::AddStatusLine(0, line);
    }
}

}  // namespace

bool PayloadSeriesRun()
{
    solvers::SolverContext& ctx = solvers::ProgramContext();
    std::string progress(core::Tr(kRunning));
    core::ShowStatus(progress);

    const int n = std::min(records::TestSampleCount, static_cast<int>(records::TestSample.size()));
    const int columns = std::max(1, ctx.PropCount);
    const int column = SeriesColumn();
    ctx.CalcOptions.PayloadCount = n;
    ctx.CalcOptions.SpeedCount = kSeriesSpeedPoints;
    ctx.PayloadList.assign(static_cast<std::size_t>(n), solvers::PayloadEntry{});
    ctx.BalanceWorkArrays.BalanceRpm.assign(kSeriesSpeedPoints, 0.0f);
    ctx.BalanceWorkArrays.BalancePower.assign(kSeriesSpeedPoints, 0.0f);
    ctx.ResistanceTable.Release();
    ctx.ResistanceTable.Allocate(kSeriesSpeedPoints, n, columns);
    ctx.WorkingPointRecord.Release();
    ctx.WorkingPointRecord.Allocate(n, columns, solvers::NewWorkingPointRecord());
    // Only the selected prop is balanced; the others have no working point.
    for (int i = 1; i <= n; ++i)
        for (int c = 1; c <= columns; ++c)
            ctx.WorkingPointRecord(i, c).NoWorkingPoint = c != column;

    ctx.MotorBuffer = ctx.CurrentMotor;
    if (column <= static_cast<int>(ctx.ProjectProps.size()))
        ctx.PropBuffer = ctx.ProjectProps[static_cast<std::size_t>(column - 1)];
    const float pitch = ctx.PropBuffer.Pitch;
    const float gearRatio = ctx.CurrentMotor.GearRatio;

    std::array<Deviations, 3> dev;
    for (int i = 1; i <= n; ++i) {
        records::TestRecord& t = records::TestSample[static_cast<std::size_t>(i - 1)];
        ctx.CalcOptions.DriveCount = t.Zp;
        SetUpTest(ctx, t, i, columns);
        if (!DragColumn(ctx, i, column)) {
            const std::string record = platform::TrimBoth(platform::FormatI(t.I, 9));
            core::AddStatusLine(0, core::Tr(" Сопротивление не рассчитано (замер в записи " + record +
                                                "): серия прервана, графики не построены",
                                            " The drag could not be computed (test in record " + record +
                                                "): the series stopped, no charts drawn"));
            return false;
        }
        // The other props' columns hold the same drag.
        for (int c = 1; c <= columns; ++c)
            if (c != column)
                for (int j = 1; j <= kSeriesSpeedPoints; ++j)
                    ctx.ResistanceTable(j, i, c) = ctx.ResistanceTable(j, i, column);

        solvers::PropBalanceColumn(ctx, core::RunFlag, i, column);
        solvers::PointRecord& wp = ctx.WorkingPointRecord(i, column);
        t.CalcFailed = wp.NoWorkingPoint;
        if (wp.NoWorkingPoint) {
            // Out of every statistic; the charts read -1 as no working point.
            wp.SpeedKmh = -1.0f;
            wp.Rpm = -1.0f;
            t.CalcKMH = -1.0f;
            t.CalcRPM = -1.0f;
            continue;
        }

        const double kmh = wp.SpeedKmh;
        const double rpm = wp.Rpm;
        if (t.KMH > 0)
            dev[0].Add(kmh, t.KMH);
        if (t.RPM > 0)
            dev[1].Add(rpm, t.RPM);
        const double calcSlip = solvers::PropSlip(pitch, kmh, rpm, gearRatio);
        const double measuredSlip = t.KMH > 0 && t.RPM > 0 ? solvers::PropSlip(pitch, t.KMH, t.RPM, gearRatio) : 0.0;
        if (measuredSlip > 0)
            dev[2].Add(calcSlip, measuredSlip);
        t.CalcRPM = static_cast<float>(rpm);
        t.CalcKMH = static_cast<float>(kmh);
        t.Slip = static_cast<float>(measuredSlip);
        t.CalcSlip = static_cast<float>(calcSlip);

        progress += ".";
        core::ShowStatus(progress);
    }

    ShowStatistics(dev);
    return true;
}

namespace {

// The command to its end.
void SwitchPayloadSeries()
{
    const int selected = records::SelectedProp;
    const bool propSelected = selected >= 1 && selected <= static_cast<int>(records::ProjectProps.size());
    const std::string hullMark = records::CurrentHull.Edited ? "*" : " ";
    const std::string motorMark = records::CurrentMotor.Edited ? "*" : " ";
    const std::string propMark =
        propSelected && records::ProjectProps[static_cast<std::size_t>(selected - 1)].Edited ? "*" : " ";

    core::PayloadSeriesMode = !core::PayloadSeriesMode;
    if (!core::PayloadSeriesMode) {
        core::SelectedTestIndex = 0;
        core::UpdateMenus();
        return;
    }
    // The series places the project's hull with its motor and prop at every
    // payload: a record of impossible values is named before the sample is
    // read, and the mode goes back.
    if (!records::ProjectRecordsInRange(true) || !solvers::ProjectValuesInRange()) {
        core::PayloadSeriesMode = false;
        core::UpdateMenus();
        return;
    }

    records::OpenTestBase();
    if (core::OkFlag) {
        SelectTestSample();
    } else {
        // No tests database to take the sample from (the opening has said
        // why).
        records::TestSample.clear();
        records::TestSampleCount = 0;
        core::PayloadSeriesMode = false;
    }
    core::SeriesSampleLoaded = core::OkFlag;
    core::ShowStatus(" " + std::string(core::Tr(kTestsLoaded)) + " " + platform::FormatI(records::TestSampleCount, 5));
    if (records::TestSampleCount <= 1) {
        core::UpdateMenus();
        return;
    }

    if (!PayloadSeriesRun()) {
        // The result tables hold part of a series: no chart, no result, and
        // no tests to show against them.
        core::PayloadSeriesMode = false;
        core::WorkingPointsDone = false;
        core::DragDone = false;
        core::UpdateMenus();
        return;
    }

    auto& header = charts::ChartDescriptor.HeaderLines;
    header[1] = std::string(core::Tr(kSampleHeader));
    header[2] = records::CurrentHull.Name.Utf8() + hullMark;
    header[3] = records::CurrentMotor.Name.Utf8() + motorMark;
    header[4] = propSelected ? records::ProjectProps[static_cast<std::size_t>(selected - 1)].Name.Utf8() + propMark
                             : std::string();

    const std::array<int, 2> units{kSpeedCorrelationUnit, kRpmCorrelationUnit};
    for (int q = 1; q <= 2; ++q) {
        const int unit = units[static_cast<std::size_t>(q - 1)];
        if (!platform::ChildWindowExists(unit))
            platform::OpenChildWindow(unit, std::string(core::Tr(kWindowNames[static_cast<std::size_t>(q - 1)])) +
                                                ", " + std::string(core::Tr(kSampleWords)));
        platform::SetActiveWindow(unit);
        platform::SetFocusWindow(unit);
        records::CallShowDataCorrelation(q);
    }

    platform::SetActiveWindow(core::MainUnit);
    platform::SetFocusWindow(core::MainUnit);
    core::WorkingPointsDone = true;
    core::DragDone = true;
    core::UpdateMenus();
}

}  // namespace

void PayloadSeries(bool /*checked*/)
{
    try {
        SwitchPayloadSeries();
    } catch (const std::bad_alloc&) {
        // Too many tests for the memory left: the sample goes before the box,
        // which needs some itself, and the series is off.  The result tables
        // may hold part of a series: no chart, no result, as after a drag
        // that could not be computed.  The command writes nothing.
        ReleaseSample();
        core::PayloadSeriesMode = false;
        core::SeriesSampleLoaded = false;
        core::WorkingPointsDone = false;
        core::DragDone = false;
        platform::SetActiveWindow(core::MainUnit);
        platform::ShowMessageBox(
            std::string(core::Tr("Недостаточно памяти для серии загрузок. Серия выключена.",
                                 "There is not enough memory for the payload series. The series is off.")),
            std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        core::OkFlag = false;
        core::UpdateMenus();
    }
}

}  // namespace seatrials
