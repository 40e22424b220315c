// The one program reset reaches every library of the stack: a value of each
// library's state, a slot of each library and a file static outside the
// state.h files are changed, and one ResetProgramState puts all back.
#include "platform/state.h"

#include <gtest/gtest.h>

#include "app/menus.h"
#include "app/slots.h"
#include "app/startup.h"
#include "charts/state.h"
#include "core/help.h"
#include "core/slots.h"
#include "core/state.h"
#include "core/status.h"
#include "dbcommands/select_prop_dialog.h"
#include "editors/slots.h"
#include "platform/dialog_script.h"
#include "platform/frame.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "records/testdb_links.h"
#include "solvers/context.h"
#include "solvers/prop_balance.h"
#include "solvers/slots.h"
#include "solvers/state.h"
#include "solvers/working_points.h"

namespace {

TEST(ProgramReset, EveryLibrarysStateSlotsAndFileStaticsGoBack)
{
    // platform
    platform::PushDialogScript(9999, platform::DialogScript{});
    // core
    core::DragDone = true;
    core::Slots.UpdateMenus = [] {};
    core::HelpTopic = "/Dialog/calc.htm";
    core::SetStatusObserver([](bool, const std::string&) {});
    // records
    records::PropCount = 3;
    records::Slots.SelectTestDialog = [] {};
    records::RefComparePending = false;
    records::RenameRetryPauseMs = 1;
    records::UpLinksPauseMs = 0;
    // solvers
    solvers::MeshDivisions = 7;
    solvers::CurrentSlip = 0.9f;
    solvers::CruiseSpeed = 12;
    solvers::Slots.DrivesDialog = [] {};
    solvers::ProgramContext().Caches.Deadrise.lengthSet = true;
    // charts
    charts::ChartKind = 5;
    // dbcommands
    dbcommands::LastPickedPropName.Assign("Gamma");
    // app
    app::MenuStateCache[1][1].Enabled = true;
    app::Slots.WriteReportEn = [] { return true; };
    app::EndProgramRoutine = [](int) {};

    platform::ResetProgramState();

    EXPECT_EQ(platform::PendingDialogScripts(), 0);
    EXPECT_FALSE(core::DragDone);
    EXPECT_FALSE(core::Slots.UpdateMenus);
    EXPECT_TRUE(core::HelpTopic.empty());
    EXPECT_EQ(records::PropCount, 0);
    EXPECT_FALSE(records::Slots.SelectTestDialog);
    EXPECT_TRUE(records::RefComparePending);
    EXPECT_EQ(records::RenameRetryPauseMs, records::kRenameRetryPauseMs);
    EXPECT_EQ(records::UpLinksPauseMs, records::kUpLinksPauseMs);
    EXPECT_EQ(solvers::MeshDivisions, 30);
    EXPECT_EQ(solvers::CurrentSlip, 0.3f);
    EXPECT_EQ(solvers::CruiseSpeed, 0);
    EXPECT_FALSE(solvers::Slots.DrivesDialog);
    EXPECT_FALSE(solvers::ProgramContext().Caches.Deadrise.lengthSet);
    EXPECT_EQ(charts::ChartKind, 0);
    EXPECT_EQ(dbcommands::LastPickedPropName.bytes, platform::FixedText<64>{}.bytes);
    EXPECT_FALSE(app::MenuStateCache[1][1].Enabled);
    EXPECT_FALSE(app::Slots.WriteReportEn);
    void (*const* end)(int) = app::EndProgramRoutine.target<void (*)(int)>();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(*end, &platform::EndProgram);
}

TEST(ConnectSlots, FillsEverySlotThatHasARoutine)
{
    app::ConnectSlots();
    EXPECT_TRUE(core::Slots.UpdateMenus);
    EXPECT_TRUE(core::Slots.ShowSelection);
    EXPECT_TRUE(core::Slots.RestorePaneViewport);
    EXPECT_TRUE(records::Slots.SelectPropDialog);
    // The dialogs before Calc > Drag and Calc > Working Points.
    EXPECT_TRUE(solvers::Slots.DrivesDialog);
    EXPECT_TRUE(solvers::Slots.CalcOptionsDialog);
    // The report writers of Project > Export.
    EXPECT_TRUE(app::Slots.WriteReportRu);
    EXPECT_TRUE(app::Slots.WriteReportEn);
    // The preview of the motor's performance-curve editor.
    EXPECT_TRUE(editors::Slots.ShowPerformanceChart);
    // The tests editor that Open Database ends in and the picker of Update
    // Database.
    EXPECT_TRUE(records::Slots.EditTestBase);
    EXPECT_TRUE(records::Slots.SelectTestDialog);
}

}  // namespace
