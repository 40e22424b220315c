// The Tests commands that read test.dat, each allocation of a command
// refused in turn as a system short of memory refuses one: every refusal
// ends in the command's box about the memory with the files as they were
// (or as its success leaves them), and the program goes on.
#include <gtest/gtest.h>

#include <string>

#include "core/state.h"
#include "dbcommands/state.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "seatrials/batches.h"

#include "records/refused_allocation_sweep.h"

namespace {

class TestsCommandsRefused : public test_db::RefusedAllocationFixture {
protected:
    void SetUp() override
    {
        RefusedAllocationFixture::SetUp();
        // The feature dialog accepted as it opens.
        records::Slots.Design = [] { core::OkFlag = true; };
    }
    // The tests database connected and read, as Tests > Open Database
    // leaves it.
    void OpenTheDatabase()
    {
        UseTestDb();
        records::OpenTestBase();
        boxes_.clear();
    }
    // The boxes about the memory: the command's, or its opening's.
    int MemoryBoxes() const
    {
        int count = 0;
        for (const auto& b : boxes_)
            if (b.text.find("not enough memory") != std::string::npos) ++count;
        return count;
    }
};

TEST_F(TestsCommandsRefused, FindPropSeriesWritesItsWholeLogOrNone)
{
    workingFiles_ = {seatrials::kBatchLogFile};
    Sweep([] { seatrials::Batches(false); },
          [this](const std::string& which) {
              EXPECT_EQ(MemoryBoxes(), 1) << which << AllBoxes();
              EXPECT_FALSE(core::OkFlag) << which;
              // What the series took is given back.
              EXPECT_EQ(dbcommands::GroupCount, 0) << which;
              EXPECT_TRUE(dbcommands::PropGroups.empty()) << which;
          },
          [this] { OpenTheDatabase(); });
}

}  // namespace
