#include "editors/performance_curve_dialog.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "charts/state.h"
#include "core/bitext.h"
#include "core/help.h"
#include "core/number_field.h"
#include "core/state.h"
#include "editors/field_limits.h"
#include "editors/slots.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/frame.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/record_ranges.h"
#include "records/state.h"
#include "solvers/environment.h"
#include "solvers/state.h"

namespace editors {

namespace {

constexpr int kAdd = 1258;
constexpr int kPointNumber = 1257;
constexpr int kRemove = 1259;
constexpr int kSelector = 1256;
constexpr int kRpm = 1022;
constexpr int kPower = 1019;
constexpr int kDefault = 1123;
constexpr int kApply = 1011;
constexpr int kPending = 1107;
constexpr int kFullScreen = 1264;
constexpr int kHelp = 1121;

constexpr int kMaxPoints = 127;   // the count is one signed byte


void ShowError(const core::BiText& text)
{
    platform::ShowMessageBox(std::string(core::Tr(text)), std::string(core::Tr(core::kErrorCaption)),
                             platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

std::vector<solvers::CurvePoint>& Points()
{
    return solvers::PerformanceCurvePoints;
}

int PointCount()
{
    return solvers::MotorCurvePoints;
}

solvers::CurvePoint& Point(int i)
{
    return Points()[static_cast<std::size_t>(i - 1)];
}

// The first point holding the largest power (1-based).
int PeakPoint()
{
    int k = 1;
    for (int i = 2; i <= PointCount(); ++i)
        if (Point(i).Power > Point(k).Power)
            k = i;
    return k;
}

bool Pending(const platform::Dialog& dialog)
{
    return dialog.Text(kPending) == "?";
}

void SetPending(platform::Dialog& dialog, bool on)
{
    dialog.SetText(kPending, on ? "?" : "");
}

// The selector's position kept inside the list.
int SelectorPosition(const platform::Dialog& dialog)
{
    return std::clamp(dialog.Int(kSelector, platform::DlgPosition), 1, std::max(1, PointCount()));
}

void SetSelector(platform::Dialog& dialog, int position)
{
    dialog.SetInt(kSelector, 1, platform::DlgRangeMin);
    dialog.SetInt(kSelector, PointCount(), platform::DlgRangeMax);
    dialog.SetInt(kSelector, position, platform::DlgPosition);
    dialog.SetText(kPointNumber, std::to_string(position));
}

// The list resized to n points, with its count.
void SetPointCount(int n)
{
    Points().resize(static_cast<std::size_t>(n));
    solvers::MotorCurvePoints = static_cast<std::int8_t>(n);
}

void RefreshChart()
{
    CallShowPerformanceChart();
}

// After Default: the selector on the peak, its point shown and drawn.
void SelectPeak(platform::Dialog& dialog)
{
    const int k = PeakPoint();
    charts::SelectedCurvePoint = k;
    SetSelector(dialog, k);
    ShowCurvePoint(dialog, k);
}

// The fields of a point: power and rpm with one decimal in nine
// characters, up to the tops of the motor's curve power and rpm
// (records/record_ranges.h); Apply's own messages refuse 0 and below.
constexpr double kNoLowEnd = -3.0e38;
const records::RangedField kPointPowerField{records::kCurvePowerField.field,
                                            {kNoLowEnd, records::kCurvePowerField.range.high},
                                            records::kCurvePowerField.low,
                                            records::kCurvePowerField.high,
                                            9,
                                            1};
const records::RangedField kPointRpmField{{"Обороты", "Rpm"}, {kNoLowEnd, records::kRpmField.range.high}, "0",
                                          "999999", 9, 1};

// A point's power and rpm fields: left as shown only while each shows the
// text the dialog put there over the same value (a value typed with more
// decimals than the field shows, then retyped to the shorter text, is what
// the user typed).
ShownFields ShownPointFields;

// Reads a point's field: one left as shown keeps the point's value, a bad
// number has had its box, one out of range gets the range's box; false then.
bool ReadField(const platform::Dialog& dialog, int controlId, const records::RangedField& field, float& value)
{
    if (ShownPointFields.LeftAsShown(dialog, controlId, value))
        return true;
    switch (ReadTypedField(dialog, controlId, field, value)) {
    case FieldRead::Kept:
    case FieldRead::Taken:
        return true;
    case FieldRead::Refused:
        ShowOutOfRange(field);
        return false;
    case FieldRead::Failed:
        return false;
    }
    return false;
}

void Apply(platform::Dialog& dialog)
{
    const int cur = SelectorPosition(dialog);
    float power = Point(cur).Power, rpm = Point(cur).Rpm;
    if (!ReadField(dialog, kPower, kPointPowerField, power))
        return;
    if (power <= 0) {
        ShowError({"Отрицательная мощность", "Negative power"});
        return;
    }
    Point(cur).Power = power;
    if (!ReadField(dialog, kRpm, kPointRpmField, rpm))
        return;
    if (rpm <= 0) {
        ShowError({"Отрицательные обороты", "Negative rpm"});
        return;
    }
    Point(cur).Rpm = rpm;
    RefreshChart();
    SetPending(dialog, false);
    dialog.Enable(1, true);
}

// The motor's curve through the points leaves the range of its powers at
// the rpm given.
void ShowCurveOutOfRange(double power, double rpm)
{
    const std::string hp = platform::TrimBoth(platform::FormatF(power, 12, 1));
    const std::string at = WholeText(rpm);
    const std::string high = records::kCurvePowerField.high;
    const std::string text =
        core::Language == 1
            ? "Внешняя характеристика: кривая через эти точки даёт " + hp + " л.с. при " + at +
                  " об/мин, а мощность должна быть больше 0 и не больше " + high +
                  " л.с. Переместите или удалите точки, далёкие от остальных."
            : "Performance curve: the curve through these points gives " + hp + " hp at " + at +
                  " rpm, and its power must lie above 0 and at most " + high +
                  " hp. Move or remove the points far from the others.";
    platform::ShowMessageBox(text, std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Exclamation);
}

// OK: the points must span the motor's recommended rpm range and peak near
// its maximum power; the resampling sorts the points by rpm, so the span is
// that of the lowest and highest rpm.  Two points of one rpm have no spline
// through them: the dialog stays for the user to mend them.
void Accept(platform::Dialog& dialog)
{
    if (Pending(dialog))
        return;
    const records::MotorRecord& motor = records::CurrentMotor;
    double lowest = Point(1).Rpm, highest = Point(1).Rpm;
    for (int i = 2; i <= PointCount(); ++i) {
        lowest = std::min<double>(lowest, Point(i).Rpm);
        highest = std::max<double>(highest, Point(i).Rpm);
    }
    if (highest < motor.MaxRpm) {
        ShowError({"Рекомендованные обороты больше максимальных", "Recommended rpm higher than maximum"});
        return;
    }
    if (lowest > motor.MinRpm) {
        ShowError({"Рекомендованные обороты меньше минимальных", "Recommended rpm lower than minimum"});
        return;
    }
    // Without a maximum power there is no difference to state.
    if (motor.MaxPower > 0) {
        const double d = std::fabs(Point(PeakPoint()).Power - static_cast<double>(motor.MaxPower)) / motor.MaxPower;
        if (d > 0.01) {
            const std::string percent = platform::TrimBoth(platform::FormatF(d * 100, 9, 1)) + "%";
            const platform::MsgAnswer answer = platform::ShowMessageBox(
                std::string(core::Tr("Макс. мощность отличается от заявленной на ",
                                     "Max. and declared power difference is ")) + percent,
                std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::OkCancel,
                platform::MsgIcon::Exclamation, 2);
            if (answer != platform::MsgAnswer::Ok)
                return;
        }
    }
    std::vector<double> rpm, power;
    for (int i = 1; i <= PointCount(); ++i) {
        rpm.push_back(Point(i).Rpm);
        power.push_back(Point(i).Power);
    }
    // The motor keeps the spline through the points at 16 even rpm: points
    // far apart in rpm let it swing below 0 (or past the curve's largest
    // power) between them, where Motor Data, the runs and this dialog itself
    // would refuse it.  Such a curve is refused here and the motor keeps its
    // own.
    records::MotorRecord& stored = records::CurrentMotor;
    const auto curveBefore = stored.CurvePower;
    const float startBefore = stored.CurveStartRpm;
    const float stepBefore = stored.CurveRpmStep;
    if (!solvers::ResampleCurve16(PointCount(), rpm.data(), power.data())) {
        ShowError({"Две точки имеют одинаковые обороты: измените одну из них.",
                   "Two points have the same rpm: change one of them."});
        return;
    }
    for (std::size_t i = 0; i < stored.CurvePower.size(); ++i) {
        const float p = stored.CurvePower[i];
        if (p > 0 && records::kCurvePowerField.range.Holds(p))
            continue;
        const double at = stored.CurveStartRpm + static_cast<double>(i) * stored.CurveRpmStep;
        stored.CurvePower = curveBefore;
        stored.CurveStartRpm = startBefore;
        stored.CurveRpmStep = stepBefore;
        ShowCurveOutOfRange(p, at);
        return;
    }
    core::OkFlag = true;
    dialog.Exit(1);
}

}  // namespace

void ShowCurvePoint(platform::Dialog& dialog, int point)
{
    if (point < 1 || point > PointCount())
        return;
    for (const int id : {kPower, kRpm}) {
        const float value = id == kPower ? Point(point).Power : Point(point).Rpm;
        ShownPointFields.Show(dialog, id, platform::TrimBoth(platform::FormatF(value, 9, 1)), value);
    }
}

void PerformanceCurveCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    switch (controlId) {
    case kSelector:
        // Typed values wait for Apply: the selection stays on their point.
        if (Pending(dialog)) {
            SetSelector(dialog, charts::SelectedCurvePoint);
            return;
        }
        charts::SelectedCurvePoint = SelectorPosition(dialog);
        dialog.SetText(kPointNumber, std::to_string(charts::SelectedCurvePoint));
        ShowCurvePoint(dialog, charts::SelectedCurvePoint);
        RefreshChart();
        dialog.Enable(1, true);
        return;
    case kAdd: {
        const int n = PointCount();
        if (n >= kMaxPoints)
            return;
        const int sel = SelectorPosition(dialog);
        const solvers::CurvePoint copy = Point(sel);
        Points().insert(Points().begin() + sel, copy);
        solvers::MotorCurvePoints = static_cast<std::int8_t>(n + 1);
        charts::SelectedCurvePoint = sel + 1;
        SetSelector(dialog, sel + 1);
        SetPending(dialog, true);
        return;
    }
    case kRemove: {
        const int n = PointCount();
        if (n <= 2)
            return;
        const int sel = SelectorPosition(dialog);
        Points().erase(Points().begin() + (sel - 1));
        solvers::MotorCurvePoints = static_cast<std::int8_t>(n - 1);
        charts::SelectedCurvePoint = std::max(1, sel - 1);
        SetSelector(dialog, charts::SelectedCurvePoint);
        ShowCurvePoint(dialog, charts::SelectedCurvePoint);
        RefreshChart();
        dialog.Enable(1, true);
        return;
    }
    case kDefault:
        solvers::DefaultPowerCurve();
        SelectPeak(dialog);
        RefreshChart();
        dialog.Enable(1, true);
        return;
    case kPower:
    case kRpm:
        SetPending(dialog, true);
        return;
    case kApply:
        Apply(dialog);
        return;
    case kHelp:
        core::HelpTopic = "/Dialog/editmot.htm#01";
        core::ShowHelp();
        return;
    case kFullScreen:
        platform::WinFullScreen(false);
        return;
    case 1:
        Accept(dialog);
        return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    default:
        return;
    }
}

void PerformanceCurveDialog()
{
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kPerformanceCurveDialogEn : kPerformanceCurveDialogRu);

    const records::MotorRecord& motor = records::CurrentMotor;
    SetPointCount(16);
    for (int i = 1; i <= 16; ++i)
        Point(i) = {static_cast<float>(motor.CurveStartRpm + (i - 1) * static_cast<double>(motor.CurveRpmStep)),
                    motor.CurvePower[static_cast<std::size_t>(i - 1)]};
    SelectPeak(dialog);
    SetPending(dialog, false);
    dialog.Enable(1, false);
    for (int id : {1, 2, kSelector, kAdd, kRemove, kRpm, kPower, kApply, kDefault, kHelp, kFullScreen})
        dialog.SetCallback(id, PerformanceCurveCallback);

    // The chart shows the curve unscaled, at once and with its points marked.
    solvers::PowerFactor = 1.0f;
    charts::ChartDescriptor.NoFurniture = true;
    core::ShowMarkers = true;
    RefreshChart();

    // OK has resampled the points into the motor; the edited points stay in
    // PerformanceCurvePoints either way.
    const bool accepted = dialog.RunModal() == 1;
    dialog.Release();
    core::OkFlag = accepted;
    charts::ChartDescriptor.NoFurniture = false;
    core::ShowMarkers = false;
}

}  // namespace editors
