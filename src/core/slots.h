// The upward calls of core: routines of the libraries above it that core's
// entry points (UpdateMenus, ShowSelection, SaveImage) call.  The app fills
// them in app::ConnectSlots at start-up; an empty slot does nothing.  The
// core reset empties them.
#pragma once

#include <functional>

namespace core {

struct CoreSlots {
    // Recomputes the enabled and checked state of every menu item from the
    // state flags (core::UpdateMenus).
    std::function<void()> UpdateMenus;
    // Rewrites the main window with the selection summary
    // (core::ShowSelection).
    std::function<void()> ShowSelection;
    // Gives the viewport back to the chart pane last selected, after Save
    // Image saved the whole window.
    std::function<void()> RestorePaneViewport;
};
extern CoreSlots Slots;

}  // namespace core
