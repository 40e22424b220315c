#include "editors/field_limits.h"

#include <algorithm>
#include <cmath>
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

std::string ShownText(const records::RangedField& field, double stored)
{
    if (field.decimals == 0)
        return WholeText(stored * field.scale);
    return platform::TrimBoth(platform::FormatF(stored * field.scale, field.width, field.decimals));
}

FieldRead ReadRangedField(const platform::Dialog& dialog, int controlId, const records::RangedField& field,
                          float stored, float& value)
{
    std::string text = dialog.Text(controlId);
    if (platform::TrimBoth(text) == ShownText(field, stored))
        return FieldRead::Kept;
    bool failed = false;
    const double typed = core::ReadNumberFieldExact(text, failed);
    if (failed)
        return FieldRead::Failed;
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

}  // namespace editors
