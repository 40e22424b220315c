/*
 * Turns each name in the shared list into a menu routine that ignores its argument and only shows
 * an information box.
 */
#include "app/placeholders.h"

#include <string>

#include "core/bitext.h"
#include "platform/msgbox.h"

namespace app::placeholders {

namespace {

void NotAvailable(const char* routine)
{
    const std::string text = std::string(core::Tr("Команда пока недоступна: ", "This command is not available yet: ")) + routine;
    platform::ShowMessageBox(text, std::string(core::Tr(core::kWarningCaption)), platform::MsgButtons::Ok,
                             platform::MsgIcon::Information);
}

}  // namespace

// The header expands the same list into declarations; here an entry Foo defines Foo(bool), which
// passes "Foo" to NotAvailable.
#define BOAT_PLACEHOLDER(name) \
    void name(bool) { NotAvailable(#name); }
#include "app/placeholder_list.inc"
#undef BOAT_PLACEHOLDER

}  // namespace app::placeholders
