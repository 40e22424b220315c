#include "seatrials/test_sample.h"

#include "core/state.h"
#include "records/state.h"

namespace seatrials {

// Not built yet: no test passes and no sample is chosen.
bool TestFailsSelection()
{
    return true;
}

void SelectTestsForProp()
{
    records::TestSample.clear();
    core::OkFlag = false;
}

void ReadTestHullMotorProp() {}

void SelectTestSample()
{
    records::TestSample.clear();
    core::OkFlag = false;
}

}  // namespace seatrials
