// The test sample of the prop correction and the histograms, and the series
// log of Tests > Find Prop Series, after another
// program changed a database's file while it was open, and the check before
// a write closed it: the sample opens that database again and is made from
// what the files hold now; a file that is gone is named by the opening's box
// alone, and no sample or log is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "records/databases.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/slots.h"
#include "records/testdb_fixture.h"
#include "seatrials/batches.h"
#include "seatrials/test_sample.h"
#include "support/other_programs.h"

namespace {

using records::TestRecord;
using testsupport::MakeHull;
using testsupport::MakeMotor;
using testsupport::MakeProp;
using testsupport::MakeTest;

enum class Change { Replaced, Deleted };

class ClosedDatabaseSample : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::SetLanguage(2);
        OpenAll();
    }
    // The three databases and test.dat written and opened afresh.
    void OpenAll()
    {
        const records::PropRecord prop = MakeProp(1, "Prop 1");
        WriteProps({prop, MakeProp(2, "Prop 2", 0.3f, 0.35f)});
        WriteHulls({MakeHull(1, "Hull 1")});
        WriteMotors({MakeMotor(1, "Motor 1")});
        records::CurrentHull = MakeHull(1, "Hull 1");
        records::CurrentMotor = MakeMotor(1, "Motor 1");
        records::ProjectProps = {prop};
        records::PropCount = 1;
        records::SelectedProp = 1;
        records::PropBuffer = prop;
        records::DataSelection.SizeAndStructure = false;
        records::DataSelection.StructureOnly = true;
        records::DataSelection.SizeFuzziness = 0;
        WriteTests("Test/test.dat", {Good(1), Good(2), Good(3)});
        UseTestDb();
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        ASSERT_TRUE(records::TestFileOpen());
    }
    static TestRecord Good(int key)
    {
        TestRecord t = MakeTest(key, 1);
        t.Good = true;
        return t;
    }
    // Another program puts a copy in the file's place, or deletes it; the
    // check before the next write closes the database.
    void ChangeUnderneath(const std::string& relative, int& unit, Change change)
    {
        const std::string path = Path(relative);
        if (change == Change::Replaced) {
            // A copy with a byte changed: a copy of the same bytes would be
            // the same database.
            testsupport::RenameChangedCopyOver(path);
        } else {
            std::filesystem::remove(path);
        }
        ASSERT_TRUE(records::DatabaseChangedUnderneath(unit));
        ASSERT_EQ(unit, 0);
        boxes_.clear();
        status_.clear();
    }
    std::vector<std::int32_t> SampleKeys() const
    {
        std::vector<std::int32_t> keys;
        for (const TestRecord& t : records::TestSample) keys.push_back(t.I);
        return keys;
    }
};

struct Closed {
    const char* what;
    const char* file;
    int* unit;
};
const Closed kClosed[] = {
    {"tests", "Test/test.dat", &records::TestUnit},
    {"props", "Props/AllProps.prb", &records::PropUnit},
    {"hulls", "Hulls/AllHulls.hub", &records::HullUnit},
    {"motors", "Motors/AllMotors.mob", &records::MotorUnit},
};

TEST_F(ClosedDatabaseSample, TheSampleOpensAReplacedDatabaseAgain)
{
    for (const Closed& c : kClosed) {
        SCOPED_TRACE(c.what);
        ChangeUnderneath(c.file, *c.unit, Change::Replaced);

        seatrials::SelectTestsForProp();

        EXPECT_TRUE(core::OkFlag);
        EXPECT_EQ(SampleKeys(), (std::vector<std::int32_t>{1, 2, 3}));
        EXPECT_EQ(records::SampleProps.size(), 3u);
        EXPECT_GE(*c.unit, 1);
        EXPECT_FALSE(AnyBoxWithText("No test records"));
        EXPECT_FALSE(AnyStatus("left out"));
        EXPECT_TRUE(boxes_.empty());
    }
}

TEST_F(ClosedDatabaseSample, AFileThatIsGoneIsNamedAndNoSampleIsMade)
{
    for (const Closed& c : kClosed) {
        SCOPED_TRACE(c.what);
        OpenAll();
        ChangeUnderneath(c.file, *c.unit, Change::Deleted);

        seatrials::SelectTestsForProp();

        EXPECT_FALSE(core::OkFlag);
        EXPECT_TRUE(records::TestSample.empty());
        EXPECT_EQ(records::TestSampleCount, 0);
        // The opening's own box, naming the file, and nothing after it.
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_NE(boxes_[0].caption.find(Path(c.file)), std::string::npos) << boxes_[0].caption;
        EXPECT_FALSE(AnyBoxWithText("No test records"));
    }
}

TEST_F(ClosedDatabaseSample, FindPropSeriesLogsTheTestsOfATestsFileOpenedAgain)
{
    records::Slots.Design = [] { core::OkFlag = true; };
    ChangeUnderneath("Test/test.dat", records::TestUnit, Change::Replaced);

    seatrials::Batches(false);

    const auto log = Lines(Path(seatrials::kBatchLogFile));
    EXPECT_NE(std::find(log.begin(), log.end(), "   Batch#    1"), log.end()) << "a log of no tests";
    EXPECT_TRUE(records::TestFileOpen());
}

TEST_F(ClosedDatabaseSample, FindPropSeriesWritesNoLogWhenTheTestsFileIsGone)
{
    records::Slots.Design = [] { core::OkFlag = true; };
    {
        std::ofstream old(Path(seatrials::kBatchLogFile), std::ios::binary);
        old << "the series of an earlier search\r\n";
    }
    ChangeUnderneath("Test/test.dat", records::TestUnit, Change::Deleted);

    seatrials::Batches(false);

    EXPECT_EQ(Lines(Path(seatrials::kBatchLogFile)), (std::vector<std::string>{"the series of an earlier search"}));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].caption.find(Path("Test/test.dat")), std::string::npos) << boxes_[0].caption;
}

}  // namespace
