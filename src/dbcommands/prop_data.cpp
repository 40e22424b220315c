#include "dbcommands/prop_data.h"

#include <string>

#include "core/bitext.h"
#include "core/menus.h"
#include "core/selection.h"
#include "core/state.h"
#include "editors/prop_data_dialog.h"
#include "platform/msgbox.h"
#include "records/database_reopen.h"
#include "records/state.h"
#include "solvers/result_tables.h"

namespace dbcommands {

namespace {

const core::BiText kTestDbNeeded{"Необходимо подключить базу замеров", "The test database must be open"};

}  // namespace

void PropData(bool)
{
    if (records::TestSample.empty()) {
        platform::ShowMessageBox(std::string(core::Tr(kTestDbNeeded)), std::string(core::Tr(core::kErrorCaption)),
                                 platform::MsgButtons::Ok, platform::MsgIcon::Stop);
        return;
    }
    // The editor checks names against the prop database and writes renames
    // into it: one closed since its opening is opened again first.
    if (!records::DatabaseReady(records::PropDatabase())) return;
    // The only prop of a project counts as selected.
    if (records::SelectedProp == 0 && records::PropCount == 1)
        records::SelectedProp = 1;
    solvers::PropIndex = records::SelectedProp;
    editors::PropDataDialog();
    if (core::OkFlag) {
        core::PropSaved = false;
        core::UsedTest = 0;
        core::UpdateMenus();
    }
    core::ShowSelection();
}

}  // namespace dbcommands
