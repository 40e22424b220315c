// Prop > Data: the editor of the selected project prop.
#pragma once

namespace dbcommands {

// Opens the prop data editor on the selected project prop (the menu passes
// the item's check state, which is not used).
void PropData(bool checked = false);

}  // namespace dbcommands
