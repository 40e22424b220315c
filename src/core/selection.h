// The selection summary: after every change of the project, its records,
// its props or the selected test, the command rewrites the main window with
// the used test, the current hull, motor and props and the selected prop.
// ShowSelection runs the routine of Slots.ShowSelection (core/slots.h); below
// the frame only this entry point is visible.
#pragma once

namespace core {

void ShowSelection();

}  // namespace core
