// Motor > Data: the editor on the project's motor; an accepted edit makes the
// motor loaded and unsaved and the drag results stale, then refreshes the
// menus and the selection summary; Cancel changes nothing.
#include "dbcommands/motor_data.h"

#include <gtest/gtest.h>

#include "core/slots.h"
#include "core/state.h"
#include "editors/motor_data_dialog.h"
#include "platform/dialog_script.h"
#include "records/state.h"
#include "solvers/run_fixture.h"
#include "support/message_boxes.h"

namespace {

using platform::DialogScript;

class MotorDataCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        runfixture::SetUpDemoProject({1});
        core::Language = 2;
        platform::ClearDialogScripts();
        core::MotorLoaded = false;
        core::MotorSaved = true;
        core::DragDone = true;
        core::PayloadSeriesMode = true;
        core::UsedTest = 7;
        core::Slots.UpdateMenus = [this] { ++menus; };
        core::Slots.ShowSelection = [this] { ++summaries; };
    }
    void TearDown() override
    {
        core::Slots = core::CoreSlots{};
        platform::ClearDialogScripts();
    }
    int menus = 0;
    int summaries = 0;
    testsupport::MessageBoxRecorder boxes;
};

TEST_F(MotorDataCommand, AcceptedEditMarksTheMotorUnsaved)
{
    DialogScript s;
    s.Set(1024, "80").Click(1);
    boxes.answers = {platform::MsgAnswer::Ignore};   // the demo curve peaks off the range's middle
    auto run = platform::PushDialogScript(165, s);
    dbcommands::MotorData();
    EXPECT_TRUE(run->ran);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_FLOAT_EQ(records::CurrentMotor.Weight, 80.0f);
    EXPECT_TRUE(core::MotorLoaded);
    EXPECT_FALSE(core::MotorSaved);
    EXPECT_FALSE(core::DragDone);
    EXPECT_FALSE(core::PayloadSeriesMode);
    EXPECT_EQ(core::UsedTest, 0);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(summaries, 1);
}

TEST_F(MotorDataCommand, CancelChangesNothing)
{
    DialogScript s;
    s.Set(1024, "80").Click(2);
    auto run = platform::PushDialogScript(105, s);
    core::Language = 1;
    dbcommands::MotorData();
    EXPECT_TRUE(run->ran);
    EXPECT_FALSE(core::OkFlag);
    EXPECT_FLOAT_EQ(records::CurrentMotor.Weight, 72.0f);
    EXPECT_TRUE(core::MotorSaved);
    EXPECT_TRUE(core::DragDone);
    EXPECT_EQ(core::UsedTest, 7);
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(summaries, 0);
}

}  // namespace
