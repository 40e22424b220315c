// The selection summary: after every change of the project, its records,
// its props or the selected test, the command rewrites the main window with
// the used test, the current hull, motor and props and the selected prop.
// The frame subsystem fills the routine at start-up; below it only this
// entry point is visible.
#pragma once

#include <functional>

namespace core {

void ShowSelection();
void SetShowSelectionRoutine(std::function<void()> routine);

}  // namespace core
