/*
 * Rebuilds the speed, rpm and calculated columns of the demo trials table tests.tsv by running the
 * solver itself. Each trial is solved twice: with the true coefficients of its prop's family, and
 * with the coefficients stored in the prop record. The first result, plus the scatter given in the
 * row, becomes the trial's KMH and RPM; the second fills the Calc columns, so a prop correction
 * run on the trials has a known answer to find. The solver takes its input from global state,
 * which TrialWorkingPoint resets and loads before each run. The rows change in memory only, and
 * the file is replaced once no trial has reported a problem.
 */
#include "app/demo_trials.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include "core/state.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "records/demo_data.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "seatrials/payload_series.h"
#include "solvers/calc_options.h"
#include "solvers/drag_run.h"
#include "solvers/environment.h"
#include "solvers/physical_constants.h"
#include "solvers/prop_balance.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "solvers/working_points.h"

namespace app {

namespace {

// The true set of each prop family, a few fit increments (0.05 for C0, C1,
// C2, C4 and P, 0.01 for C3) from the stored coefficients and inside the
// fit variables' opening ranges (P 1.0..1.3, C0 0.5..2.0, C1 -1..1, C2
// -0.5..0.5, C3 0.7..0.9999, C4 0.25..1.5).
struct FamilySet {
    // Together these three form the key that TrueCoefficients compares with a prop record.
    int Material, Blades, Exhaust;
    DemoCoefficients True;
};
// The six numbers stand in the order P, C0, C1, C2, C3, C4, so the first row means P 1.10, C0
// 1.05, C1 and C2 0.05, C3 0.92 and C4 0.95.
constexpr std::array<FamilySet, 4> kFamilies{{
    {0, 3, 0, {1.10f, 1.05f, 0.05f, 0.05f, 0.92f, 0.95f}},  // aluminium three-blade
    {0, 4, 0, {1.04f, 1.03f, 0.05f, 0.05f, 0.90f, 1.00f}},  // aluminium four-blade
    {1, 3, 0, {1.12f, 1.08f, 0.05f, 0.05f, 0.93f, 0.97f}},  // stainless three-blade
    {1, 4, 0, {1.13f, 1.06f, 0.15f, 0.05f, 0.91f, 1.00f}},  // stainless four-blade
}};

// The field of a tab-separated line.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    // getline yields no field after a final tab: "a\t" gives only "a". The empty last field is
    // added here, so that a column index taken from the header still fits a row whose last cell is
    // blank.
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

std::string Fixed(double value, int decimals)
{
    return platform::FormatFixed(value, decimals);
}

}  // namespace

// The first family with the same material, blade count and exhaust wins. A prop of no listed
// family gets its own stored coefficients back, so its two runs give the same working point.
DemoCoefficients TrueCoefficients(const records::PropRecord& prop)
{
    for (const FamilySet& f : kFamilies)
        if (f.Material == prop.Material && f.Blades == prop.Blades && f.Exhaust == prop.Exhaust) return f.True;
    return {prop.P, prop.C0, prop.C1, prop.C2, prop.C3, prop.C4};
}

// The record is taken by value, so the caller's prop keeps its stored coefficients and can be used
// for the second run.
records::PropRecord WithCoefficients(records::PropRecord prop, const DemoCoefficients& c)
{
    prop.P = c.P;
    prop.C0 = c.C0;
    prop.C1 = c.C1;
    prop.C2 = c.C2;
    prop.C3 = c.C3;
    prop.C4 = c.C4;
    return prop;
}

// Solves one trial as a payload series of a single test with a single prop. On false, point is
// left as it was; on either result the global records still hold this trial's hull, motor and
// prop.
bool TrialWorkingPoint(const records::HullRecord& hull, const records::MotorRecord& motor,
                       const records::PropRecord& prop, const records::TestRecord& trial, DemoPoint& point)
{
    // Every trial from the same start: default options (Savitsky model) and
    // no state of the trial before.
    solvers::ResetSolversState();
    solvers::ResetResultTables();
    solvers::ResetPropBalanceState();
    solvers::ResetDragRunState();
    solvers::ResetWorkingPointsState();

    records::CurrentHull = hull;
    records::HullBuffer = hull;
    records::CurrentMotor = motor;
    records::MotorBuffer = motor;
    // The project's prop list is cut to this one prop; SelectedProp counts from 1, so 1 is the
    // list's first element.
    records::ProjectProps = {prop};
    records::PropCount = 1;
    records::SelectedProp = 1;
    solvers::ProjectLeg = motor.Leg;
    solvers::LegSize = trial.Shaft;
    solvers::SolverState.ShaftAngle = trial.ShaftAngle;

    records::TestSample = {trial};
    records::TestSampleCount = 1;
    // The run flag is cleared for the series and put back afterwards, so the caller's value
    // survives the call.
    const bool runFlag = core::RunFlag;
    core::RunFlag = false;
    const bool ok = seatrials::PayloadSeriesRun();
    core::RunFlag = runFlag;
    const records::TestRecord& t = records::TestSample[0];
    // Written as a negated comparison so that a speed that is not a number is refused as well as
    // zero and negative ones.
    if (!ok || t.CalcFailed || !(t.CalcKMH > 0)) return false;
    point.Kmh = t.CalcKMH;
    point.Rpm = t.CalcRPM;
    point.Slip = t.CalcSlip;
    // The efficiency is taken from the working-point records, which the next call's resets clear,
    // so it has to be copied out now.
    point.Efficiency = solvers::WorkingPointRecord(1, 1).PropEfficiency;
    return true;
}

// Scans the efficiency curve for the highest value these coefficients give. PropEfficiencyFromSlip
// takes no prop as an argument, so the prop is lent to it through PropBuffer and the former buffer
// is restored before returning.
bool PlausibleCoefficients(const records::PropRecord& prop)
{
    const records::PropRecord saved = records::PropBuffer;
    records::PropBuffer = prop;
    double best = 0;
    // Four pitch ratios with 50 slips each, from 0 to 0.98 in steps of 0.02.
    for (double pitchRatio : {0.5, 1.0, 1.5, 2.0})
        for (int k = 0; k < 50; ++k) best = std::max(best, solvers::PropEfficiencyFromSlip(0.02 * k, pitchRatio));
    records::PropBuffer = saved;
    return best <= 0.99;
}

// Finds the speeds, in km/h, that satisfy the limits for both length and beam pairs of the hull at
// this trial's mass and water.
SpeedRange CorrectionSpeedRange(const records::HullRecord& hull, const records::MotorRecord& motor,
                                const records::TestRecord& trial)
{
    constexpr double kMinDivisor = 2, kMaxFactor = 2, kFroude = 7;
    float density = 0, viscosity = 0, vapour = 0;
    solvers::WaterProperties(trial.Tw, trial.Sea, density, viscosity, vapour);
    const double mass = trial.Zp * static_cast<double>(motor.Weight) + hull.EmptyWeight + trial.PL;
    // Starts wide open; each pair below can only raise the minimum or lower the maximum.
    SpeedRange range{0, 1e30};
    const std::array<std::array<double, 2>, 2> lengthBeam{{{hull.ChineLength, hull.BottomBeam},
                                                           {hull.Length, hull.Beam}}};
    for (const auto& lb : lengthBeam) {
        const double vp = solvers::MinPlaningSpeed(mass, lb[0], lb[1], density);
        // The upper limit keeps 5 % below a beam Froude number of 7. For a beam of 2 m that is
        // 0.95 * 7 * sqrt(9.81 * 2), about 29.5 m/s or 106 km/h.
        const double limit = 0.95 * kFroude * std::sqrt(solvers::kG * lb[1]);
        // A planing speed of 8 m/s gives a minimum of 3.6 * 8 / 2 = 14.4 km/h and, in the next
        // line, a maximum of at most 57.6 km/h.
        range.MinKmh = std::max(range.MinKmh, 3.6 * vp / kMinDivisor);
        range.MaxKmh = std::min(range.MaxKmh, std::min(3.6 * limit, 3.6 * vp * kMaxFactor));
    }
    return range;
}

bool WellInside(const SpeedRange& range, double kmh)
{
    // Leaves a 2 % margin at both ends: a range of 20 to 60 km/h accepts speeds above 20.4 and
    // below 58.8.
    return kmh > 1.02 * range.MinKmh && kmh < 0.98 * range.MaxKmh;
}

// Failures come back by two ways: error for a file that cannot be read, matched or written,
// problems for trials that fail a check. With problems alone the result is false and error is not
// set here.
bool RegenerateDemoTrials(const std::string& sourceFolder, std::vector<std::string>& problems, std::string& error)
{
    records::DemoTables tables;
    if (!records::ReadDemoTables(sourceFolder, tables, error)) return false;
    const std::string path = sourceFolder + "/tests.tsv";
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    std::vector<std::string> lines;
    {
        std::istringstream in(bytes);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Blank lines are dropped so that lines[n + 1] is the row of tables.Tests[n]; the
            // count check below relies on the same pairing.
            if (!line.empty()) lines.push_back(line);
        }
    }
    if (lines.size() != tables.Tests.size() + 1) {
        error = "tests.tsv: the rows do not match the trials read";
        return false;
    }
    const std::vector<std::string> header = Fields(lines[0]);
    const auto column = [&](const char* name) -> int {
        const auto it = std::find(header.begin(), header.end(), name);
        return it == header.end() ? -1 : static_cast<int>(it - header.begin());
    };
    const int kmhCol = column("KMH"), rpmCol = column("RPM"), kmhDevCol = column("KmhDev"),
              rpmDevCol = column("RpmDev"), calcKmhCol = column("CalcKMH"), calcRpmCol = column("CalcRPM"),
              calcSlipCol = column("CalcSlip");
    for (int c : {kmhCol, rpmCol, kmhDevCol, rpmDevCol, calcKmhCol, calcRpmCol, calcSlipCol}) {
        if (c < 0) {
            error = "tests.tsv: a column of the model's values or the scatter is missing";
            return false;
        }
    }

    const auto byKey = [](const auto& list, std::int32_t key) {
        return *std::find_if(list.begin(), list.end(), [key](const auto& r) { return r.Key == key; });
    };
    for (std::size_t n = 0; n < tables.Tests.size(); ++n) {
        const records::TestRecord& trial = tables.Tests[n];
        const records::HullRecord hull = byKey(tables.Hulls, trial.HullKey);
        const records::MotorRecord motor = byKey(tables.Motors, trial.MotKey);
        const records::PropRecord prop = byKey(tables.Props, trial.PropKey);
        std::vector<std::string> fields = Fields(lines[n + 1]);
        const std::string name = "trial " + std::to_string(trial.I);

        DemoPoint truth, stored;
        if (!TrialWorkingPoint(hull, motor, WithCoefficients(prop, TrueCoefficients(prop)), trial, truth)) {
            problems.push_back(name + ": no working point with the true coefficients");
            // The loop goes on to the next trial, so one run reports the problems of the whole
            // table.
            continue;
        }
        if (!TrialWorkingPoint(hull, motor, prop, trial, stored)) {
            problems.push_back(name + ": no working point with the stored coefficients");
            continue;
        }
        if (!PlausibleCoefficients(WithCoefficients(prop, TrueCoefficients(prop))))
            problems.push_back(name + ": the true coefficients promise an efficiency above 0.99");
        if (truth.Efficiency >= 0.9 || stored.Efficiency >= 0.9)
            problems.push_back(name + ": an efficiency of 0.9 or more at the working point");
        const SpeedRange range = CorrectionSpeedRange(hull, motor, trial);
        for (double kmh : {truth.Kmh, stored.Kmh}) {
            if (!WellInside(range, kmh))
                problems.push_back(name + ": " + Fixed(kmh, 1) + " km/h is not well inside " +
                                   Fixed(range.MinKmh, 1) + ".." + Fixed(range.MaxKmh, 1) + " km/h");
        }
        // Applies a row's scatter in percent and rounds to the given step. A calculated 61.37 km/h
        // with -1.5 gives 60.449, written as 60.4; 5234 rpm with 1 gives 5286.34, written as 5290.
        // A "-" marks a trial without that measurement and gives "0".
        const auto scattered = [&](int col, double value, double rounding) -> std::string {
            const std::string& dev = fields[static_cast<std::size_t>(col)];
            if (dev == "-") return "0";
            const double percent = platform::ReadDecimal(dev).value_or(0.0);
            if (std::fabs(percent) > 3) problems.push_back(name + ": a scatter beyond 3 %");
            const double v = std::round(value * (1 + percent / 100) / rounding) * rounding;
            return Fixed(v, rounding < 1 ? 1 : 0);
        };
        fields[static_cast<std::size_t>(kmhCol)] = scattered(kmhDevCol, truth.Kmh, 0.1);
        fields[static_cast<std::size_t>(rpmCol)] = scattered(rpmDevCol, truth.Rpm, 10);
        fields[static_cast<std::size_t>(calcKmhCol)] = Fixed(stored.Kmh, 2);
        fields[static_cast<std::size_t>(calcRpmCol)] = Fixed(stored.Rpm, 1);
        fields[static_cast<std::size_t>(calcSlipCol)] = Fixed(stored.Slip, 4);
        std::string line;
        for (std::size_t k = 0; k < fields.size(); ++k) line += (k ? "\t" : "") + fields[k];
        lines[n + 1] = line;
    }
    // Checked only after the loop and before any writing, so a table with one bad trial stays on
    // disk unchanged.
    if (!problems.empty()) return false;
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    if (!platform::WriteFileAtomically(path, out)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace app
