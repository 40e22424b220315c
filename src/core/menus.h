// Menu-state refresh.  Every command calls UpdateMenus after it changed the
// program's state; the frame subsystem registers the routine that recomputes
// the enabled and checked state of every item from the state flags.  Below
// the frame (records, solvers) only this entry point is visible.
#pragma once

#include <functional>

namespace core {

void UpdateMenus();
void SetUpdateMenusRoutine(std::function<void()> routine);

}  // namespace core
