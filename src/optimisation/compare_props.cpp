/*
 * Estimates the speed and rpm a second project prop would give from those measured with a first.
 * Opening the dialog clamps the remembered choice and fills the controls; Apply copies both props,
 * reads the measured values into ComparePropsState and runs the comparison. That balances both
 * props at each payload against the resistance table, leaves the results in the shared
 * working-point records and scales the measured values by the ratio of the calculated ones. The
 * steps must keep this order, because the comparison takes its props and measured values from the
 * state and not from arguments.
 */
#include "optimisation/compare_props.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/bitext.h"
#include "core/help.h"
#include "core/log.h"
#include "core/menus.h"
#include "core/number_field.h"
#include "core/selection.h"
#include "core/state.h"
#include "core/status.h"
#include "optimisation/state.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/state.h"
#include "results/working_points_charts.h"
#include "solvers/prop_balance.h"
#include "solvers/project_ranges.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace optimisation {

namespace {

// These ids must exist in both language templates, since one callback and one fill routine serve
// both. Ids 1 and 2, the Apply and Done buttons, are written as plain numbers below.
constexpr int kProp1List = 1248;
constexpr int kSpeed1Field = 1249;
constexpr int kRpm1Field = 1250;
constexpr int kProp2List = 1251;
constexpr int kSpeed2Field = 1252;
constexpr int kRpm2Field = 1253;
constexpr int kHelp = 1121;

// A working-point status for the records no balance computed (props 3 on):
// read as "no working point", never as a point found at zero speed.
constexpr std::int8_t kNotComputed = 2;

constexpr core::BiText kInputErrorCaption{"Ошибка", "Input Error"};
constexpr core::BiText kInvalidSpeed{"Недопустимое значение скорости", "Invalid speed value"};
constexpr core::BiText kInvalidRpm{"Недопустимое значение оборотов", "Invalid rpm value"};
constexpr core::BiText kNoResistance{
    "Сопротивление рассчитано не для всех винтов проекта: рассчитайте его заново.",
    "The resistance was not computed for every prop of the project: please compute it again."};
constexpr core::BiText kNoCommonPayload{
    "Ни при одной загрузке нет рабочих точек обоих винтов: оценки нет.",
    "No payload gives a working point for both props: no estimate."};

// The props in use: PropCount, but never more than the list holds.
int UsablePropCount()
{
    return std::min(records::PropCount, static_cast<int>(records::ProjectProps.size()));
}

// The inner max keeps the upper bound from falling below the lower one, which std::clamp requires.
// With no props the result is still 1, so a caller must check UsablePropCount before using it as
// an index.
std::int8_t ClampedProp(int index)
{
    return static_cast<std::int8_t>(std::clamp(index, 1, std::max(1, UsablePropCount())));
}

std::string LeftAligned(const std::string& text)
{
    // A text of blanks alone has no first character to start from and gives an empty string.
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : platform::TrimRight(text.substr(first));
}

std::string NameAndMark(const records::PropRecord& prop)
{
    // An edited prop is marked with an asterisk, any other with a blank, so both forms have the
    // same length.
    return platform::TrimRight(prop.Name.Utf8()) + (prop.Edited ? "*" : " ");
}

std::string ResultLine(std::string_view label, const records::PropRecord& prop, float speed, float rpm,
                       std::string_view speedUnit, std::string_view rpmUnit)
{
    // The line starts with a blank, which the status lines keep and the log calls cut off. Speed
    // takes 8 columns with one decimal and rpm 5 columns: 45.2 and 3000 give "    45.2" and "
    // 3000".
    return " " + std::string(label) + NameAndMark(prop) + ", " + platform::FormatF(speed, 8, 1) +
           std::string(speedUnit) + platform::FormatI(std::lround(rpm), 5) + std::string(rpmUnit);
}

// The measured speed (km/h) and rpm as their fields show them.
std::string ShownSpeed(float kmh)
{
    return LeftAligned(platform::FormatF(kmh, 9, 2));
}

std::string ShownRpm(float rpm)
{
    // Rounded to a whole number, so 2999.6 shows as 3000.
    return std::to_string(std::lround(rpm));
}

// Above 0 and up to 500 km/h, also as shown: 0.004 would show as 0.00, which
// the dialog refuses when it opens again.
bool SpeedInRange(float kmh)
{
    return kmh > 0 && kmh <= 500 && ShownSpeed(kmh) != "0.00";
}

bool RpmInRange(float rpm)
{
    // Both ends are allowed. The test uses the unrounded value: 499.6 would show as 500 and still
    // be refused.
    return rpm >= 500 && rpm <= 8000;
}

void ErrorBox(const std::string& text, const core::BiText& caption)
{
    platform::ShowMessageBox(text, std::string(core::Tr(caption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
}

// A measured field into value: a field still showing the stored value keeps
// it as stored (12.345 km/h shows as 12.35); a typed one is read and must
// lie in range, else its message.  False when the dialog stays open.
bool ReadMeasured(const platform::Dialog& dialog, int field, std::string (*shown)(float), bool (*inRange)(float),
                  const core::BiText& invalid, float& value)
{
    std::string text = dialog.Text(field);
    // The range test matters here too: a stored 499.6 rpm shows as 500 but is out of range, so the
    // field is read as typed and 500 replaces it.
    if (platform::TrimBoth(text) == shown(value) && inRange(value))
        return true;
    bool failed = false;
    // On failure value keeps its old content and no message is added here.
    const float typed = core::ReadNumberField(text, failed);
    if (failed)
        return false;
    if (!inRange(typed)) {
        ErrorBox(std::string(core::Tr(invalid)), kInputErrorCaption);
        return false;
    }
    value = typed;
    return true;
}

bool HasWorkingPoint(int payload, int prop)
{
    // Only status 0 counts, so both the failures of the balance and kNotComputed read as no point.
    return solvers::WorkingPointRecord(payload, prop).Status == 0;
}

}  // namespace

// Needs Prop1Copy, Prop2Copy, Speed1 and Rpm1 set beforehand. In the tables used here columns 1
// and 2 mean the two compared props, whatever their numbers in the project: comparing props 4 and
// 7 still fills columns 1 and 2.
void CompareProps()
{
    ComparePropsSet& state = ComparePropsState;
    if (core::LogEnabled) {
        core::WriteLog("");
        core::WriteLog("Compare props...");
    }
    solvers::SolverState.WorkingPointsComputed = true;
    // Motor and hull are the same for both props, so they are loaded once; PropBuffer changes
    // inside the loop.
    records::MotorBuffer = records::CurrentMotor;
    records::HullBuffer = records::CurrentHull;

    // The smaller count keeps p valid as an index into both the payload list and the resistance
    // table.
    const int payloads = std::min(static_cast<int>(solvers::PayloadList.size()), solvers::ResistanceTable.Payloads());
    const int N = solvers::ResistanceTable.SpeedPoints();
    // Two columns are needed even in a project with one prop, where both lists can only name that
    // prop.
    const int propCount = std::max(2, records::PropCount);
    // The balance writes the prop columns of the resistance table: a table
    // from before props were added has too few of them.
    if (payloads < 1 || N < 1 || solvers::ResistanceTable.Props() < 2) {
        ErrorBox(std::string(core::Tr(kNoResistance)), core::kErrorCaption);
        return;
    }
    // One zeroed value for each speed point, so nothing remains from a run with another number of
    // points.
    solvers::BalanceWorkArrays.BalanceRpm.assign(static_cast<std::size_t>(N), 0.0f);
    solvers::BalanceWorkArrays.BalancePower.assign(static_cast<std::size_t>(N), 0.0f);
    // The earlier working points are dropped here, after the table check: a refusal above leaves
    // them as they were.
    solvers::WorkingPointRecord.Release();
    solvers::WorkingPointRecord.Allocate(payloads, propCount, solvers::NewWorkingPointRecord());
    // Only the columns of #1 and #2 are balanced; the others say so.
    for (int k = 3; k <= propCount; ++k)
        for (int p = 1; p <= payloads; ++p) {
            solvers::PointRecord& wp = solvers::WorkingPointRecord(p, k);
            wp.Status = kNotComputed;
            wp.NoWorkingPoint = true;
        }

    // These vectors count from 0 while the tables count from 1, hence the i - 1 below.
    std::vector<float> drag(static_cast<std::size_t>(N)), dragPower(static_cast<std::size_t>(N)),
        speed(static_cast<std::size_t>(N));
    for (int p = 1; p <= payloads; ++p) {
        // The resistance of the first prop's column: the hull is the same
        // whichever prop pushes it.
        for (int i = 1; i <= N; ++i) {
            const solvers::PointRecord& R = solvers::ResistanceTable(i, p, 1);
            drag[static_cast<std::size_t>(i - 1)] = R.Drag;
            dragPower[static_cast<std::size_t>(i - 1)] = R.DragPower;
            speed[static_cast<std::size_t>(i - 1)] = R.Speed;
        }
        for (int k = 1; k <= 2; ++k) {
            // PropBalance receives neither the payload, the column nor the prop as an argument, so
            // these globals must be set before each call.
            solvers::SolverState.PayloadIndex = p;
            solvers::PropIndex = k;
            records::PropBuffer = k == 1 ? state.Prop1Copy : state.Prop2Copy;
            std::int8_t status = 0;
            solvers::PropBalance(status, drag, dragPower, speed);
            solvers::PointRecord& wp = solvers::WorkingPointRecord(p, k);
            wp.Status = status;
            wp.NoWorkingPoint = status > 0;
        }
    }

    // Clears the status text before the lines about missing working points are added.
    core::ShowStatus(std::string_view(""));
    for (int k = 1; k <= 2; ++k) {
        const records::PropRecord& prop = k == 1 ? state.Prop1Copy : state.Prop2Copy;
        // Counts the payloads with a point. Some may be missing, each giving a status line; only a
        // count of zero ends the comparison.
        int found = 0;
        for (int p = 1; p <= payloads; ++p) {
            if (HasWorkingPoint(p, k)) {
                ++found;
                continue;
            }
            const std::string payload =
                platform::FormatF(solvers::PayloadList[static_cast<std::size_t>(p - 1)].Payload, 7, 1);
            core::AddStatusLine(0, core::Tr(" Винт: " + NameAndMark(prop) + " ; загрузка:  " + payload +
                                                "кГ - нет рабочей точки",
                                            " Prop: " + NameAndMark(prop) + " ; payload:  " + payload +
                                                "kG - no working point found"));
        }
        // The first prop without any point ends the run, so a second such prop is not named. The
        // estimate stays unchanged.
        if (found == 0) {
            const std::string name = platform::TrimRight(prop.Name.Utf8());
            ErrorBox(std::string(core::Tr("Нет ни одной рабочей точки для винта " + name +
                                              ". Измените параметры расчёта или винта.",
                                          "No working points found for the prop " + name +
                                              ". Plese change calc options or prop.")),
                     core::kErrorCaption);
            results::ShowWorkingPoints(false);
            core::UpdateMenus();
            return;
        }
    }

    // The ratios come from the last payload where both props have a working
    // point (a record without one holds -1 as speed and rpm).
    int last = 0;
    // Searches downwards from the last payload. With points at payloads 1 to 4 for the first prop
    // and 1 to 3 for the second, last becomes 3. Speed and rpm of the first prop must be above 0
    // because they are the divisors below.
    for (int p = payloads; p >= 1 && last == 0; --p) {
        const solvers::PointRecord& a = solvers::WorkingPointRecord(p, 1);
        if (HasWorkingPoint(p, 1) && HasWorkingPoint(p, 2) && a.SpeedKmh > 0 && a.Rpm > 0)
            last = p;
    }
    // Reached although each prop has a point somewhere, for example the first only at payload 1
    // and the second only at payload 2.
    if (last == 0) {
        ErrorBox(std::string(core::Tr(kNoCommonPayload)), core::kErrorCaption);
        results::ShowWorkingPoints(false);
        core::UpdateMenus();
        return;
    }
    const solvers::PointRecord& wp1 = solvers::WorkingPointRecord(last, 1);
    const solvers::PointRecord& wp2 = solvers::WorkingPointRecord(last, 2);
    // Measured 40 km/h with calculated speeds of 50 and 55 gives 40 * 55 / 50 = 44 km/h. The
    // product is formed in double and rounded to float once at the end.
    state.Speed2 = static_cast<float>(static_cast<double>(state.Speed1) * wp2.SpeedKmh / wp1.SpeedKmh);
    // Likewise 3000 rpm measured, with 4000 and 3600 calculated, gives 2700. The result is not
    // held to the 500 to 8000 range of the measured rpm.
    state.Rpm2 = static_cast<float>(static_cast<double>(state.Rpm1) * wp2.Rpm / wp1.Rpm);

    if (core::LogEnabled) {
        // The log adds its own blank column.
        core::WriteLog(ResultLine("Prop #1:  ", state.Prop1Copy, state.Speed1, state.Rpm1, " kmph, ", " rpm ").substr(1));
        core::WriteLog(ResultLine("Prop #2:  ", state.Prop2Copy, state.Speed2, state.Rpm2, " kmph, ", " rpm ").substr(1));
    }
    // Set before UpdateMenus so that the menus are updated with the new flags; the early returns
    // above do not set them.
    core::DragDone = true;
    core::WorkingPointsDone = true;
    core::UpdateMenus();
    const bool en = core::Language == 2;
    core::AddStatusLine(0, ResultLine(en ? "Prop #1:  " : "Винт 1:  ", state.Prop1Copy, state.Speed1, state.Rpm1,
                                      en ? " kmph, " : " км/ч, ", en ? " rpm " : " 1/мин "));
    core::AddStatusLine(0, ResultLine(en ? "Prop #2:  " : "Винт 2:  ", state.Prop2Copy, state.Speed2, state.Rpm2,
                                      en ? " kmph, " : " км/ч, ", en ? " rpm " : " 1/мин "));
    if (core::LogEnabled)
        core::WriteLog("...done Compare props");
}

void ComparePropsCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    // Events that arrive while a message box is up are dropped, so Apply cannot start again
    // beneath its own error box.
    if (platform::MessageBoxOpen)
        return;
    ComparePropsSet& state = ComparePropsState;
    switch (controlId) {
    case kHelp:
        core::HelpTopic = "/Dialog/comprop.htm";
        core::ShowHelp();
        return;
    case 2:
        dialog.Exit(2);
        return;
    case 1: {
        // The choice is stored before the fields are checked, so it is kept even when a measured
        // value is refused.
        state.Prop1 = ClampedProp(dialog.Int(kProp1List));
        state.Prop2 = ClampedProp(dialog.Int(kProp2List));
        // Must come before the copies: with an empty project the clamped number is 1, but there is
        // no entry to copy.
        if (UsablePropCount() < 1)
            return;
        // List numbers start at 1 and the vector at 0. The comparison works on these copies, not
        // on the project entries.
        state.Prop1Copy = records::ProjectProps[static_cast<std::size_t>(state.Prop1 - 1)];
        state.Prop2Copy = records::ProjectProps[static_cast<std::size_t>(state.Prop2 - 1)];

        // Speed is read first, and a refused speed leaves the rpm unread, so one box appears at a
        // time. A refused rpm leaves the new speed already stored.
        if (!ReadMeasured(dialog, kSpeed1Field, ShownSpeed, SpeedInRange, kInvalidSpeed, state.Speed1) ||
            !ReadMeasured(dialog, kRpm1Field, ShownRpm, RpmInRange, kInvalidRpm, state.Rpm1))
            return;

        CompareProps();
        // The dialog stays open after Apply, so another pair or other values can be tried at once.
        dialog.SetText(kSpeed2Field, LeftAligned(platform::FormatF(state.Speed2, 9, 2)));
        dialog.SetText(kRpm2Field, std::to_string(std::lround(state.Rpm2)));
        return;
    }
    default:
        return;
    }
}

void ComparePropsDialog(bool /*checked*/)
{
    // The comparison reads the project's values: one out of range is named
    // before the dialog.
    if (!solvers::ProjectValuesInRange())
        return;
    ComparePropsSet& state = ComparePropsState;
    // Props may have been removed since the last use.
    state.Prop1 = ClampedProp(state.Prop1);
    state.Prop2 = ClampedProp(state.Prop2);

    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kComparePropsDialogEn : kComparePropsDialogRu);
    const int count = UsablePropCount();
    // Names are added in project order, so a list position equals the prop's number in the
    // project. Both lists and the callback rely on this.
    for (int k = 1; k <= count; ++k) {
        const std::string name = platform::TrimRight(records::ProjectProps[static_cast<std::size_t>(k - 1)].Name.Utf8());
        dialog.SetText(kProp1List, name, platform::DlgAddString);
        dialog.SetText(kProp2List, name, platform::DlgAddString);
    }
    // The remembered props are selected once the lists hold their names.
    dialog.SetInt(kProp1List, state.Prop1);
    dialog.SetInt(kProp2List, state.Prop2);
    dialog.SetText(kSpeed1Field, ShownSpeed(state.Speed1));
    dialog.SetText(kRpm1Field, ShownRpm(state.Rpm1));
    // The estimate starts blank although the state still holds the last one: it belongs to an
    // earlier run until Apply is given.
    dialog.SetText(kSpeed2Field, "");
    dialog.SetText(kRpm2Field, "");
    for (int id : {1, 2, kHelp})
        dialog.SetCallback(id, ComparePropsCallback);
    // Returns when the dialog is left. The choices and measured values live in ComparePropsState,
    // so the next opening shows them again.
    dialog.RunModal();
    dialog.Release();
    core::ShowSelection();
}

}  // namespace optimisation
