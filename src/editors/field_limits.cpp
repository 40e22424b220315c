#include "editors/field_limits.h"

#include <cmath>
#include <string>

#include "platform/fortran_format.h"
#include "platform/msgbox.h"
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
