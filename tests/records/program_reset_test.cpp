// The records' part of the program reset closes the database files whose
// unit numbers it forgets: once a number is 0 no code can close its file,
// and every reset would leak the open databases until no unit is left.
#include <vector>

#include "platform/files.h"
#include "records/databases.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "records_fixture.h"

namespace {

using namespace records;

class RecordsReset : public records_test::RecordsFixture {};

TEST_F(RecordsReset, ClosesTheDatabasesItForgetsSoThatResetsNeverRunOutOfUnits)
{
    for (const char* file : {"Hulls/AllHulls.hub", "Motors/AllMotors.mob", "Props/AllProps.prb", "Test/test.dat"})
        WriteBytes(Path(file), {});
    // More set-ups than there are units for three or four databases each.
    const int setUps = platform::kLastUnit;
    for (int n = 1; n <= setUps; ++n) {
        SCOPED_TRACE("set-up " + std::to_string(n));
        OpenHullBase();
        OpenMotorBase();
        OpenPropBase();
        ASSERT_TRUE(core::OkFlag);
        TestDbPath = Path("Test/test.dat");
        ASSERT_TRUE(ConnectTestFile());
        const std::vector<int> units = {HullUnit, MotorUnit, PropUnit, TestUnit};
        for (int unit : units)
            ASSERT_TRUE(platform::UnitIsOpen(unit)) << unit;

        ResetRecordsState();
        EXPECT_EQ(HullUnit, 0);
        EXPECT_EQ(MotorUnit, 0);
        EXPECT_EQ(PropUnit, 0);
        EXPECT_EQ(TestUnit, 0);
        for (int unit : units)
            EXPECT_FALSE(platform::UnitIsOpen(unit)) << unit;
    }
    // The reset closes silently.
    EXPECT_TRUE(boxes_.empty());
}

}  // namespace
