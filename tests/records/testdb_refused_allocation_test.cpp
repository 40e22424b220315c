// Tests > Update Database with each of its allocations refused in turn, as
// a system short of memory refuses one.  Tests > Open Database, with the
// tests editor it opens, is swept in the tests of the editor's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/state.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "refused_allocation_sweep.h"

namespace {

using RefusedAllocation = test_db::RefusedAllocationFixture;

// The update: its opening, its check against test.bak, the rebuild, the
// writing of the rebuilt file and the backup's copy, and the connection of
// the new test.dat.  The database closed, or open with every test listed.
TEST_F(RefusedAllocation, EachAllocationOfUpdateDatabase)
{
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag) << AllBoxes();
    WriteTests("Test/test.bak", olderBackup_);
    boxes_.clear();
    Sweep([] { records::UpdateTestDatabase(false); },
          [this](const std::string& which) {
              ExpectOpenAndWholeOrClosed(which);
              EXPECT_FALSE(std::filesystem::exists(Path("Test/temp.dat"))) << which;
          });
}

}  // namespace
