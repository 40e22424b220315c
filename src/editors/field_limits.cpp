#include "editors/field_limits.h"

#include <string>

#include "platform/msgbox.h"

namespace editors {

void ShowOutOfRange(const core::BiText& field, std::string_view low, std::string_view high)
{
    const std::string text = std::string(core::Tr(field)) +
                             std::string(core::Tr(": значение должно быть от ", ": the value must lie between ")) +
                             std::string(low) + std::string(core::Tr(" до ", " and ")) + std::string(high);
    platform::ShowMessageBox(text, std::string(core::Tr(core::kErrorCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Stop);
}

}  // namespace editors
