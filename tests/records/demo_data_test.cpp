#include "records/demo_data.h"

#include "records/databases.h"
#include "records/pitch_groups.h"
#include "records/record_io.h"
#include "records_fixture.h"

namespace {

using namespace records;

class DemoData : public records_test::RecordsFixture {};

// The demo tables beside the tests folder of the source tree.
std::string DemoFolder()
{
    std::string data = BOAT_TEST_DATA_DIR;
    return data.substr(0, data.rfind("/tests/")) + "/demo";
}

TEST_F(DemoData, TheWrittenFolderOpensWithoutAMessageAndItsTestsLinkUp)
{
    std::string error;
    ASSERT_TRUE(WriteDemoData(DemoFolder(), Path("work"), error)) << error;
    for (const char* folder : {"Projects", "Pictures", "Help"})
        EXPECT_TRUE(platform::FolderExists(Path("work/") + folder)) << folder;

    OpenHullBase();
    EXPECT_TRUE(core::OkFlag);
    OpenMotorBase();
    EXPECT_TRUE(core::OkFlag);
    OpenPropBase();
    EXPECT_TRUE(core::OkFlag);
    ReadPitGroups();
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_GE(HullList.Count(), 3);
    EXPECT_GE(MotorList.Count(), 5);
    EXPECT_GE(PropList.Count(), 12);

    // The drive-leg defaults look motors up by this exact prefix.
    int yamaha = 0;
    for (const auto& name : MotorList.Names) yamaha += name.View().substr(0, 6) == "Yamaha";
    EXPECT_GE(yamaha, 2);

    // Every prop belongs to a pitch group of the file.
    for (int k = 1; k <= PropList.Count(); ++k) {
        ReadPropRecord(PropList.RecordNumbers[static_cast<std::size_t>(k - 1)]);
        bool grouped = false;
        for (const auto& g : PitchGroupTable) grouped = grouped || g.Number == PropBuffer.Series;
        EXPECT_TRUE(grouped) << PropBuffer.Name.Trimmed();
    }

    // Every test finds its prop, hull and motor; measured slips are believable.
    TestUnit = platform::FirstFreeUnit();
    ASSERT_TRUE(platform::OpenDirectFile(TestUnit, Path("work/Test/test.dat"), kTestRecordLength,
                                         platform::FileAccess::Read));
    const int count = platform::DirectRecordCount(TestUnit);
    EXPECT_GE(count, 12);
    for (int n = 1; n <= count; ++n) {
        bool missing = true;
        ReadTestRecord(n, TestUnit, missing);
        ASSERT_TRUE(core::OkFlag);
        EXPECT_FALSE(missing) << n;
        EXPECT_EQ(TestBuffer.Prop, PropBuffer.Name);
        ASSERT_GT(HullList.Find(TestBuffer.HullKey), 0) << n;
        ASSERT_GT(MotorList.Find(TestBuffer.MotKey), 0) << n;
        EXPECT_EQ(TestBuffer.Hull, HullList.Names[static_cast<std::size_t>(HullList.Find(TestBuffer.HullKey) - 1)]);
        // A trial that measured the rpm alone has no slip to believe.
        if (TestBuffer.KMH == 0) {
            EXPECT_GT(TestBuffer.RPM, 0) << n;
            continue;
        }
        ReadMotorRecord(MotorList.RecordNumbers[static_cast<std::size_t>(MotorList.Find(TestBuffer.MotKey) - 1)]);
        const double propRevsPerSecond = TestBuffer.RPM / (MotorBuffer.GearRatio * 60.0);
        const double slip = 1.0 - (TestBuffer.KMH / 3.6) / (propRevsPerSecond * TestBuffer.H);
        EXPECT_GT(slip, 0.07) << n;
        EXPECT_LT(slip, 0.21) << n;
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(DemoData, AMissingSourceFolderIsReportedNotWritten)
{
    std::string error;
    EXPECT_FALSE(WriteDemoData(Path("no such folder"), Path("work"), error));
    // Named with the folder it was looked for in, and why it was not read.
    EXPECT_NE(error.find("hulls.tsv in " + platform::FullPath(Path("no such folder")) + ": No such file or directory"),
              std::string::npos)
        << error;
    EXPECT_FALSE(platform::FileExists(Path("work/Hulls/AllHulls.hub")));
}

}  // namespace
