// Tests > Update Database, and the tests renamed after a hull is saved, with
// each of their allocations refused in turn, as a system short of memory
// refuses one.  Tests > Open Database, with the
// tests editor it opens, is swept in the tests of the editor's folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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
// Once the rebuilt file is test.dat, neither the box nor the status line
// says that the database is unchanged.
TEST_F(RefusedAllocation, EachAllocationOfUpdateDatabase)
{
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag) << AllBoxes();
    WriteTests("Test/test.bak", olderBackup_);
    boxes_.clear();
    const std::vector<std::uint8_t> old = FileBytes(Path("Test/test.dat"));
    Sweep([] { records::UpdateTestDatabase(false); },
          [this, &old](const std::string& which) {
              ExpectOpenAndWholeOrClosed(which);
              EXPECT_FALSE(std::filesystem::exists(Path("Test/temp.dat"))) << which;
              if (FileBytes(Path("Test/test.dat")) != old) {
                  EXPECT_FALSE(AnyBoxWithText("unchanged")) << which << AllBoxes();
                  EXPECT_FALSE(AnyStatus("unchanged")) << which;
              }
          });
}

// The update's check writes Logtest.txt: a refusal before the rebuilt file
// is test.dat leaves the last check's log, one after it the update's, never
// the new log beside the old test.dat.
TEST_F(RefusedAllocation, UpdateDatabaseWritesItsCheckLogOnlyWithTheUpdate)
{
    records::OpenTestDatabase(false);
    ASSERT_TRUE(core::OkFlag) << AllBoxes();
    WriteTests("Test/test.bak", olderBackup_);
    const std::string logtest = Path("Logtest.txt");
    const std::vector<std::uint8_t> earlier{'e', 'a', 'r', 'l', 'i', 'e', 'r', '\r', '\n'};
    // The log of the update made.
    const Files start = DataFiles();
    records::UpdateTestDatabase(false);
    ASSERT_TRUE(core::OkFlag) << AllBoxes();
    const std::vector<std::uint8_t> updated = FileBytes(logtest);
    ASSERT_NE(updated.size(), 0u);
    PutBack(start);
    boxes_.clear();
    const std::vector<std::uint8_t> old = FileBytes(Path("Test/test.dat"));
    Sweep([] { records::UpdateTestDatabase(false); },
          [&](const std::string& which) {
              ExpectOpenAndWholeOrClosed(which);
              const bool made = FileBytes(Path("Test/test.dat")) != old;
              EXPECT_EQ(FileBytes(logtest), made ? updated : earlier) << which << (made ? ": made" : ": not made");
          },
          [&] { WriteBytes(logtest, earlier); });
}

// Hull > Save of a renamed hull: its trials get the new name in test.dat,
// all of them or none, and a refusal ends in the box that says the hull is
// saved.
TEST_F(RefusedAllocation, EachAllocationOfTheTestsRenamedWithASavedHull)
{
    records::UpLinksPauseMs = 0;
    Sweep([] { records::UpLinks(".hub"); },
          [this](const std::string& which) {
              EXPECT_TRUE(AnyBoxWithText("The hull is saved; the test database holds all the new names or none."))
                  << which << AllBoxes();
              EXPECT_FALSE(core::OkFlag) << which;
          },
          [this] {
              UseTestDb();
              records::OpenTestBase();
              records::CurrentHull = test_db::MakeHull(1, "Hull renamed");
              core::OkFlag = true;
              boxes_.clear();
          },
          50);
    for (const records::TestRecord& t : ReadTests("Test/test.dat")) {
        EXPECT_EQ(t.Hull.Trimmed(), "Hull renamed") << t.I;
    }
}

}  // namespace
