/*
 * Passes the menu command to the charts module; the check state stays unnamed.
 */
#include "results/display_options_command.h"

#include "charts/display_options.h"

namespace results {

void ShowDisplayOptions(bool /*checked*/)
{
    charts::DisplayOptionsDialog();
}

}  // namespace results
