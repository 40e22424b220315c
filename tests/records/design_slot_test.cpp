// The feature dialog's slot: an empty slot counts as cancelled, a filled one
// is what the Tests commands run, and the program reset empties it.
#include "records/slots.h"

#include <gtest/gtest.h>

#include "core/state.h"
#include "platform/state.h"

namespace {

TEST(DesignSlot, EmptyCountsAsCancelledAndFilledRunsTheDialog)
{
    core::OkFlag = true;
    records::CallDesign();
    EXPECT_FALSE(core::OkFlag);

    int runs = 0;
    records::Slots.Design = [&runs] {
        ++runs;
        core::OkFlag = true;
    };
    core::OkFlag = false;
    records::CallDesign();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(core::OkFlag);

    platform::ResetProgramState();
    EXPECT_FALSE(records::Slots.Design);
}

}  // namespace
