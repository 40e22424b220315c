#include "dbcommands/motor_data.h"

#include "core/menus.h"
#include "core/selection.h"
#include "core/state.h"
#include "editors/motor_data_dialog.h"

namespace dbcommands {

void MotorData(bool)
{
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
