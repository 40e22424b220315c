// Tests > Open Database and Tests > Update Database on the demo data set.
#include "testdb_fixture.h"

#include "records/demo_data.h"

namespace test_db {
namespace {

// Writes the demo data set into a work folder, then opens and updates its tests database,
// expecting no message box and no live test lost. The source folder comes from cutting the data
// path at its last "/tests/": "/a/tests/data" gives "/a/demo".
std::string DemoFolder()
{
    std::string data = BOAT_TEST_DATA_DIR;
    return data.substr(0, data.rfind("/tests/")) + "/demo";
}

class TestDbDemo : public TestDbFixture {};

TEST_F(TestDbDemo, OpenAndUpdateRunWithoutAQuestionAndKeepEveryTest)
{
    std::string error;
    ASSERT_TRUE(records::WriteDemoData(DemoFolder(), Path("work"), error)) << error;
    records::OpenHullBase();
    records::OpenMotorBase();
    records::OpenPropBase();
    ASSERT_TRUE(core::OkFlag);

    records::OpenTestDatabase(false);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(boxes_.empty());
    // Taken after the opening, because the update must end with the same count.
    const int live = records::TestList.Count();
    EXPECT_GT(live, 0);

    records::UpdateTestDatabase(false);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(AnyStatus("Database is updated") || AnyStatus("База обновлена"));
    EXPECT_EQ(records::TestList.Count(), live);
    EXPECT_EQ(records::TestRecordCount, live);
}

}  // namespace
}  // namespace test_db
