// Menu-state refresh.  Every command calls UpdateMenus after it changed the
// program's state; it runs the routine of Slots.UpdateMenus (core/slots.h),
// which recomputes the enabled and checked state of every item from the state
// flags.  Below the frame (records, solvers) only this entry point is visible.
#pragma once

namespace core {

void UpdateMenus();

}  // namespace core
