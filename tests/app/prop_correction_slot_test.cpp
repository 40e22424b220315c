// The start-up fills the last steps of Tests > Prop Correction: the fit
// variables, the additional parameters and the start of the run.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "core/state.h"
#include "platform/run.h"
#include "seatrials/slots.h"

namespace {

TEST(PropCorrectionSlot, ConnectSlotsFillsItAndACancelledFitStartsNoRun)
{
    app::ConnectSlots();
    ASSERT_TRUE(seatrials::Slots.StartPropCorrection);
    // No one answers the Fit Variables dialog: it counts as cancelled.
    core::RunFlag = false;
    EXPECT_FALSE(seatrials::Slots.StartPropCorrection());
    EXPECT_FALSE(core::OkFlag);
    EXPECT_FALSE(platform::RunInProgress());
    EXPECT_FALSE(core::RunFlag);
}

}  // namespace
