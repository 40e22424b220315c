// Program-wide state of the Hull, Motor and Prop menu commands and their
// pickers.  So far it is the picker's last name (LastPickedPropName in
// dbcommands/select_prop_dialog.h); this header holds the library's reset.
#pragma once

namespace dbcommands {

// Registers the program resets of the libraries below and of the database
// commands (platform/state.h): ResetSelectPropDialogState.
void RegisterResets();

}  // namespace dbcommands
