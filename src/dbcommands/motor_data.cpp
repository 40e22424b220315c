#include "dbcommands/motor_data.h"

#include "core/menus.h"
#include "core/selection.h"
#include "core/state.h"
#include "editors/motor_data_dialog.h"
#include "records/database_reopen.h"

namespace dbcommands {

void MotorData(bool)
{
    // The drive dimensions copy a leg from another motor of the database and
    // take a maker's defaults from it: a database closed since its opening
    // is opened again, and one that cannot be has been named in its box.
    if (!records::DatabaseReady(records::MotorDatabase()))
        return;
    editors::MotorDataDialog();
    if (!core::OkFlag)
        return;
    core::MotorLoaded = true;
    core::MotorSaved = false;
    core::DragDone = false;
    core::PayloadSeriesMode = false;
    core::UsedTest = 0;
    core::UpdateMenus();
    core::ShowSelection();
}

}  // namespace dbcommands
