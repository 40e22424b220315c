// Tests > Open Database and Tests > Update Database with each of their
// allocations refused in turn, as a system short of memory refuses one.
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

// The opening (here without the tests editor): the database closed and
// named "N/A" in the menus, or open with every test listed.
TEST_F(RefusedAllocation, EachAllocationOfOpenDatabase)
{
    Sweep([] { records::OpenTestDatabase(false); },
          [this](const std::string& which) {
              ExpectOpenAndWholeOrClosed(which);
              EXPECT_EQ(records::TestFileOpen(), platform::TrimRight(records::TestDbName) == "test.dat") << which;
              EXPECT_EQ(menusSawDatabase_, records::TestFileOpen()) << which;
          });
}

// The update: its check against test.bak, the rebuild and its writing, and
// the opening of the rebuilt file.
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
