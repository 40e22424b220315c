// Prop > Add: props of the prop database appended to the project, batch by
// batch, from the "Add props" picker, which opens again after each batch
// until the user cancels it.
#pragma once

namespace dbcommands {

// The menu passes the item's check state, which is not used.
void PropAdd(bool checked = false);

}  // namespace dbcommands
