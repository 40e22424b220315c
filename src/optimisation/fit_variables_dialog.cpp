#include "optimisation/fit_variables_dialog.h"

#include <cstddef>
#include <string>

#include "charts/state.h"
#include "core/help.h"
#include "core/number_field.h"
#include "core/state.h"
#include "editors/field_limits.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/msgbox.h"
#include "platform/text.h"
#include "records/state.h"

namespace optimisation {

const std::array<const char*, 6> FitNames{"C0          ", "C1          ", "C2          ",
                                          "C3          ", "C4          ", "P           "};

const std::array<FitVariableRecord, 6> FitDefaults{{
    {0.5f, 1.2f, 2.0f, 0.05f},
    {-1.0f, -0.48f, 1.0f, 0.05f},
    {-0.5f, 0.243f, 0.5f, 0.05f},
    {0.7f, 0.958f, 0.9999f, 0.01f},
    {0.25f, 1.0f, 1.5f, 0.05f},
    {1.0f, 1.1f, 1.3f, 0.05f},
}};

int CurrentFitVariable = 1;

namespace {

constexpr int kSpeed = 1169;
constexpr int kRpm = 1170;
constexpr int kFirstRadio = 20;    // 20..25: the current variable
constexpr int kFirstFitBox = 11;   // 11..16: fit flag of each variable
constexpr int kMinField = 31;
constexpr int kInitialField = 32;
constexpr int kMaxField = 33;
constexpr int kIncrField = 34;
constexpr int kDefault = 1123;
constexpr int kAllDefault = 1428;
constexpr int kFiner = 1093;
constexpr int kApply = 1011;
constexpr int kPendingMark = 1107;
constexpr int kHelp = 1121;

constexpr const char* kInputErrorCaption = "Ошибка ввода";

// The ends of what a field takes.  The correction run shows each value in
// its progress panel in nine characters with five decimals ("-99.99900",
// "999.99900") and in its closing table in eight with three: a value past
// these would come back there, or in the field, as "*********".
constexpr float kLowestFitValue = -99.999f;
constexpr float kHighestFitValue = 999.999f;

FitVariableRecord& Record(int variable)
{
    return FitVariables.Records[static_cast<std::size_t>(variable - 1)];
}

// The coefficient of the prop by variable (1..6: C0, C1, C2, C3, C4, P).
float Coefficient(const records::PropRecord& prop, int variable)
{
    switch (variable) {
    case 1: return prop.C0;
    case 2: return prop.C1;
    case 3: return prop.C2;
    case 4: return prop.C3;
    case 5: return prop.C4;
    default: return prop.P;
    }
}

void ReadFitFlags(const platform::Dialog& dialog)
{
    for (int k = 1; k <= 6; ++k)
        FitVariables.Fit[static_cast<std::size_t>(k - 1)] = dialog.Logical(kFirstFitBox + k - 1);
}

// Min., Max. and Incr. are open only for a fitted variable; the initial
// value is always open (a kept variable still starts from it).
void EnableRange(platform::Dialog& dialog, bool on)
{
    dialog.Enable(kMinField, on);
    dialog.Enable(kMaxField, on);
    dialog.Enable(kIncrField, on);
}

std::string ShownNumber(float value)
{
    std::string text = platform::FormatF(value, 9, 3);
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : platform::TrimRight(text.substr(first));
}

void Warn(const char* text)
{
    platform::ShowMessageBox(text, kInputErrorCaption, platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

}  // namespace

bool ReadFitField(platform::Dialog& dialog, FitVariableRecord& record)
{
    static const core::BiText kLabels[4] = {{"Мин.", "Min."}, {"Нач.", "Initial"}, {"Макс.", "Max."}, {"Шаг", "Incr."}};
    float* values[4] = {&record.Minimum, &record.Initial, &record.Maximum, &record.Increment};
    for (int i = 0; i < 4; ++i) {
        std::string text = dialog.Text(kMinField + i);
        bool failed = false;
        const float value = core::ReadNumberField(text, failed);
        if (failed)
            return false;
        if (value < kLowestFitValue || value > kHighestFitValue) {
            editors::ShowOutOfRange(kLabels[i], "-99.999", "999.999");
            return false;
        }
        *values[i] = value;
    }
    return true;
}

void ShowFitVariables(platform::Dialog& dialog, const FitVariableRecord& record)
{
    dialog.SetText(kMinField, ShownNumber(record.Minimum));
    dialog.SetText(kInitialField, ShownNumber(record.Initial));
    dialog.SetText(kMaxField, ShownNumber(record.Maximum));
    dialog.SetText(kIncrField, ShownNumber(record.Increment));
}

namespace {

// The message that refuses a minimum m, start s, maximum M and increment h,
// or nullptr when they make a search.
const char* RangeFault(double m, double s, double M, double h)
{
    if (M <= m)
        return "Неверный диапазон";
    if (h <= 0)
        return "Шаг отрицательный или нулевой";
    // At least five increments in the range.
    if (h > 0.2 * (M - m))
        return "Шаг слишком велик";
    // The start must lie more than one increment inside each bound.  The
    // "\r" is the two characters of the message as the program has always
    // shown it, not a line break.
    if (m + h >= s || M - h <= s)
        return "Начальное значение на границе\\rили вне диапазона";
    return nullptr;
}

// A value as the field shows it (three decimals), the decimal its text
// gives, read by the dialogs' own number reader whatever the desktop's
// decimal separator.
double AsShown(float value)
{
    std::string text = ShownNumber(value);
    bool failed = false;
    return core::ReadNumberFieldExact(text, failed);
}

}  // namespace

bool CheckFitRanges(platform::Dialog& dialog)
{
    FitVariableRecord work;
    if (!ReadFitField(dialog, work))
        return true;
    const char* fault = RangeFault(work.Minimum, work.Initial, work.Maximum, work.Increment);
    // The fields show the values rounded to three decimals, and an Apply
    // of them as shown must pass as well: an increment of 0.0004 would show
    // as 0.000.
    if (fault == nullptr)
        fault = RangeFault(AsShown(work.Minimum), AsShown(work.Initial), AsShown(work.Maximum),
                           AsShown(work.Increment));
    if (fault != nullptr) {
        Warn(fault);
        return true;
    }
    if (CurrentFitVariable >= 1 && CurrentFitVariable <= 6)
        Record(CurrentFitVariable) = work;
    return false;
}

void FitVariablesCallback(platform::Dialog& dialog, int controlId, int /*reason*/)
{
    if (platform::MessageBoxOpen)
        return;
    if (charts::ViewRefresh) {
        charts::ViewRefresh = false;
        CurrentFitVariable = 1;
    }
    const bool pending = dialog.Text(kPendingMark) == "?";

    if (controlId >= kFirstRadio && controlId < kFirstRadio + 6) {
        if (pending) {
            // Unapplied edits belong to the current variable: keep it.
            dialog.SetLogical(kFirstRadio + CurrentFitVariable - 1, true);
            return;
        }
        CurrentFitVariable = controlId - kFirstRadio + 1;
        ShowFitVariables(dialog, Record(CurrentFitVariable));
        EnableRange(dialog, dialog.Logical(kFirstFitBox + CurrentFitVariable - 1));
        return;
    }
    if (controlId >= kFirstFitBox && controlId < kFirstFitBox + 6) {
        EnableRange(dialog, dialog.Logical(controlId));
        return;
    }
    switch (controlId) {
    case kMinField:
    case kInitialField:
    case kMaxField:
    case kIncrField:
    case kFiner:
        dialog.SetText(kPendingMark, "?");
        dialog.Enable(1, false);
        return;
    case kSpeed:
        if (!dialog.Logical(kSpeed) && !dialog.Logical(kRpm))
            dialog.SetLogical(kRpm, true);
        return;
    case kRpm:
        if (!dialog.Logical(kSpeed) && !dialog.Logical(kRpm))
            dialog.SetLogical(kSpeed, true);
        return;
    case kDefault:
        ReadFitFlags(dialog);
        Record(CurrentFitVariable) = FitDefaults[static_cast<std::size_t>(CurrentFitVariable - 1)];
        ShowFitVariables(dialog, Record(CurrentFitVariable));
        return;
    case kAllDefault:
        FitVariables.Records = FitDefaults;
        ReadFitFlags(dialog);
        ShowFitVariables(dialog, Record(CurrentFitVariable));
        return;
    case kApply:
        ReadFitFlags(dialog);
        if (!CheckFitRanges(dialog)) {
            dialog.SetText(kPendingMark, "");
            dialog.Enable(1, true);
        }
        return;
    case kHelp:
        core::HelpTopic = "/introduction.htm";
        core::ShowHelp();
        return;
    case 2:
        core::OkFlag = false;
        dialog.Exit(2);
        return;
    case 1: {
        ReadFitFlags(dialog);
        bool any = false;
        for (bool fit : FitVariables.Fit)
            any = any || fit;
        if (!any) {
            const platform::MsgAnswer answer =
                platform::ShowMessageBox("Нет ни одной переменной", "Ошибка", platform::MsgButtons::RetryCancel,
                                         platform::MsgIcon::Stop);
            if (answer == platform::MsgAnswer::Retry)
                return;
            core::OkFlag = false;
            dialog.Exit(2);
            return;
        }
        if (dialog.Logical(kFiner))
            for (FitVariableRecord& r : FitVariables.Records)
                r.Increment = static_cast<float>(0.2 * r.Increment);
        FitVariables.FitBySpeed = dialog.Logical(kSpeed);
        FitVariables.FitByRpm = dialog.Logical(kRpm);
        core::OkFlag = true;
        dialog.Exit(1);
        return;
    }
    default:
        return;
    }
}

void FitVariablesDialog()
{
    for (bool& fit : FitVariables.Fit)
        fit = true;
    platform::Dialog dialog;
    dialog.Init(core::Language == 2 ? kFitVariablesDialogEn : kFitVariablesDialogRu);

    const int selected = records::SelectedProp;
    const bool hasProp = selected >= 1 && selected <= static_cast<int>(records::ProjectProps.size());
    for (int k = 1; k <= 6; ++k) {
        FitVariableRecord& r = Record(k);
        const FitVariableRecord& d = FitDefaults[static_cast<std::size_t>(k - 1)];
        r.Initial = hasProp ? Coefficient(records::ProjectProps[static_cast<std::size_t>(selected - 1)], k) : d.Initial;
        r.Increment = d.Increment;
        // P's minimum keeps its previous value; the run refuses a trial P <= 0.
        if (k <= 5)
            r.Minimum = static_cast<float>(static_cast<double>(r.Initial) - 10.0 * d.Increment);
        r.Maximum = static_cast<float>(static_cast<double>(r.Initial) + 10.0 * d.Increment);
    }

    ShowFitVariables(dialog, Record(1));
    dialog.SetLogical(kFirstRadio, true);
    for (int k = 1; k <= 6; ++k)
        dialog.SetLogical(kFirstFitBox + k - 1, true);
    dialog.SetText(kPendingMark, "");
    dialog.SetLogical(kSpeed, FitVariables.FitBySpeed);
    dialog.SetLogical(kRpm, FitVariables.FitByRpm);
    dialog.SetLogical(kFiner, false);
    EnableRange(dialog, FitVariables.Fit[0]);
    dialog.Enable(kInitialField, true);
    dialog.Enable(1, true);

    charts::ViewRefresh = true;
    CurrentFitVariable = 1;
    for (int id : {kSpeed, kRpm, kMinField, kInitialField, kMaxField, kIncrField, kDefault, kAllDefault, kFiner,
                   kApply, 1, 2, kHelp})
        dialog.SetCallback(id, FitVariablesCallback);
    for (int k = 0; k < 6; ++k) {
        dialog.SetCallback(kFirstRadio + k, FitVariablesCallback);
        dialog.SetCallback(kFirstFitBox + k, FitVariablesCallback);
    }
    const int code = dialog.RunModal();
    dialog.Release();
    if (code == platform::kDialogFailed)
        core::OkFlag = false;
}

}  // namespace optimisation
