// Window > Display Options.
#pragma once

namespace results {

// The menu routine: opens the Display Options dialog and nothing else (no
// redraw follows).  The argument, the item's check state, is not used.
void ShowDisplayOptions(bool checked);

}  // namespace results
