/*
 * Takes the hull editor's answer from OkFlag and, unless it is false, rebuilds the hull model and
 * resets what depended on the old hull before refreshing the display.
 */
#include "dbcommands/hull_data.h"

#include "core/menus.h"
#include "core/selection.h"
#include "core/state.h"
#include "editors/hull_data_dialog.h"
#include "solvers/boat_model.h"

namespace dbcommands {

void HullData(bool)
{
    editors::EditHullData();
    if (!core::OkFlag)
        return;
    solvers::BuildHullModel();
    core::HullLoaded = true;
    core::HullSaved = false;
    core::DragDone = false;
    core::PayloadSeriesMode = false;
    core::UsedTest = 0;
    core::UpdateMenus();
    core::ShowSelection();
}

}  // namespace dbcommands
