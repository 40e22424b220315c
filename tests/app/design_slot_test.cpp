// The start-up fills the feature dialog's slot, so that the Tests commands
// below the results presentation run the real dialog through it.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "records/slots.h"
#include "records/test_selection.h"
#include "results/data_selection_dialogs.h"

namespace {

TEST(DesignSlot, ConnectSlotsFillsItAndACallRunsTheFeatureDialog)
{
    app::ConnectSlots();
    ASSERT_TRUE(records::Slots.Design);
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        records::DataSelection.SameSeries = false;
        platform::DialogScript s;
        s.Check(14).Click(1);
        auto run = platform::PushDialogScript(results::kDesignDialog, s);
        core::OkFlag = false;
        records::CallDesign();
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        EXPECT_TRUE(core::OkFlag);
        EXPECT_TRUE(records::DataSelection.SameSeries);
    }
    EXPECT_TRUE(platform::UnansweredDialogs().empty());
}

}  // namespace
