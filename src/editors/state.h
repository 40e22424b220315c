// Program-wide state of the data editors and the calculation dialogs (the
// drive layout, the calculation options, the payload centre of gravity and
// the additional parameters): the backups a dialog keeps while it is open
// live with their dialog; this header holds the library's reset.
#pragma once

namespace editors {

// Registers the program resets of the libraries below and of the editors
// (platform/state.h).
void RegisterResets();

}  // namespace editors
