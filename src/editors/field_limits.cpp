/*
 * Converts between the metric floats that records hold and the text of dialog number fields, in
 * both directions, and names the permitted range when a value is refused. A stored float is
 * usually finer than its text, so reading an untouched field back would alter it. ShownFields
 * prevents this by keeping, per control, the text shown and the exact float behind it. A dialog
 * calls Show when it fills a field and LeftAsShown before it parses one.
 */
#include "editors/field_limits.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/number_field.h"
#include "platform/dialog.h"
#include "platform/fortran_format.h"
#include "platform/text.h"
#include "platform/msgbox.h"
#include "records/record_io.h"
#include "records/records.h"

namespace editors {

void ShowOutOfRange(const core::BiText& field, std::string_view low, std::string_view high)
{
    const std::string text = std::string(core::Tr(field)) +
                             std::string(core::Tr(": значение должно быть от ", ": the value must lie between ")) +
                             std::string(low) + std::string(core::Tr(" до ", " and ")) + std::string(high);
    platform::ShowMessageBox(text, std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
}

void ShowOutOfRange(const records::RangedField& field)
{
    ShowOutOfRange(field.field, field.low, field.high);
}

// With decimals, the field's width limits the text; without them WholeText writes as many digits
// as the number needs.
std::string ShownText(const records::RangedField& field, double stored)
{
    if (field.decimals == 0)
        return WholeText(stored * field.scale);
    return platform::TrimBoth(platform::FormatF(stored * field.scale, field.width, field.decimals));
}

// Counting stops at the first character that is not a digit: "1,25" gives 2, "12." gives 0 and
// "1.5e3" gives 1.
int TypedDecimals(std::string_view typed)
{
    const std::string text = platform::TrimBoth(typed);
    const std::size_t point = text.find_first_of(".,");
    if (point == std::string::npos)
        return 0;
    int decimals = 0;
    for (std::size_t i = point + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        ++decimals;
    return decimals;
}

// Keeps the decimals the user typed, as far as they fit, and may change value so that it agrees
// with the text returned.
std::string TakenText(const records::RangedField& field, std::string_view typed, float& value)
{
    if (field.hundredths || field.decimals == 0)
        return ShownText(field, value);
    // A field reads nine characters: a typed ".12345678" gains its leading
    // zero and keeps one decimal less.
    constexpr std::size_t kFieldCharacters = 9;
    const double shown = static_cast<double>(value) * field.scale;
    std::string text;
    // Drops one decimal per pass, never below the field's own count. If even that is too long, the
    // loop runs out and the test below falls back to ShownText, leaving value alone.
    for (int decimals = std::max(field.decimals, TypedDecimals(typed)); decimals >= field.decimals; --decimals) {
        text = platform::TrimBoth(platform::FormatF(shown, 24, decimals));
        if (text.size() <= kFieldCharacters)
            break;
    }
    if (text.size() > kFieldCharacters || text.find('*') != std::string::npos)
        return ShownText(field, value);
    // The float nearest the text: the value itself wherever every typed
    // decimal is shown, since it is the float nearest the typed number.
    if (const std::optional<double> read = platform::ReadDecimal(text))
        value = static_cast<float>(*read / field.scale);
    return text;
}

FieldRead ReadTypedField(const platform::Dialog& dialog, int controlId, const records::RangedField& field,
                         float& value)
{
    std::string text = dialog.Text(controlId);
    bool failed = false;
    const double typed = core::ReadNumberFieldExact(text, failed);
    if (failed)
        return FieldRead::Failed;
    // Narrowed to float before the range test, so a bound is compared at the precision of storage.
    // Until the result is Taken, value keeps its old content.
    const float metric = static_cast<float>(typed / field.scale);
    if (!field.range.Holds(metric))
        return FieldRead::Refused;
    value = field.hundredths ? records::HeldInHundredths(metric) : metric;
    return FieldRead::Taken;
}

std::optional<long long> WholeFieldValue(std::string_view text)
{
    const std::string field = platform::TrimBoth(text);
    if (field.empty())
        return 0;
    std::size_t i = 0;
    const bool negative = field[0] == '-';
    if (field[0] == '-' || field[0] == '+')
        ++i;
    if (i == field.size())
        return std::nullopt;
    // Caps the running value so that a long digit string cannot overflow: fourteen nines return
    // 1000000000000, still far too large for a six-digit field. Later characters are still
    // checked.
    constexpr long long kHeld = 1'000'000'000'000LL;
    long long value = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = std::min(kHeld, 10 * value + (c - '0'));
    }
    return negative ? -value : value;
}

std::optional<HullSize> HullSizeOutOfRange(const records::HullRecord& hull)
{
    // In the order of the Hull Data dialog's calculation column.
    const HullSize sizes[] = {
        {{"Длина, м", "Length, m"}, hull.Length},
        {{"Ширина общая, м", "Beam overall, m"}, hull.BeamOverall},
        {{"Ширина, м", "Beam, m"}, hull.Beam},
        {{"Ширина днища на миделе, м", "Bottom breadth amidships, m"}, hull.BottomBeam},
    };
    for (const HullSize& size : sizes)
        if (!records::HullSizeInRange(size.metres))
            return size;
    return std::nullopt;
}

// Halves go away from zero, 2.5 to 3 and -2.5 to -3; infinities and NaN give 0.
double RoundedWhole(double value)
{
    if (!std::isfinite(value))
        return 0;
    return std::round(value) + 0.0;   // + 0.0 turns -0 into 0
}

std::string WholeText(double value)
{
    // A whole double of up to 309 digits, written exactly.
    return platform::FormatFixed(RoundedWhole(value), 0);
}

void ShownFields::Show(platform::Dialog& dialog, int controlId, const std::string& text, float held)
{
    dialog.SetText(controlId, text);
    // The text is read back from the control because LeftAsShown compares against what the control
    // returns, which may differ from what was set.
    fields_[controlId] = {dialog.Text(controlId), held};
}

void ShownFields::ShowNoValue(platform::Dialog& dialog, int controlId, const std::string& text)
{
    dialog.SetText(controlId, text);
    // Without an entry LeftAsShown answers false, so the placeholder is never taken for an earlier
    // value.
    fields_.erase(controlId);
}

bool ShownFields::LeftAsShown(const platform::Dialog& dialog, int controlId, float held)
{
    const auto shown = fields_.find(controlId);
    // The float must match too, in case it changed after being shown. Comparing bits lets a NaN
    // match itself and tells 0 from -0.
    if (shown != fields_.end() && dialog.Text(controlId) == shown->second.text &&
        std::bit_cast<std::uint32_t>(shown->second.held) == std::bit_cast<std::uint32_t>(held))
        return true;
    // Once a field differs it counts as typed until the next Show, even if the old text is entered
    // again.
    fields_.erase(controlId);
    return false;
}

}  // namespace editors
