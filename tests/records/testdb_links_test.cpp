// Relinking of the tests' copies after a hull, motor or prop was saved.
#include "testdb_fixture.h"

#include "core/log.h"

namespace test_db {
namespace {

// Saves a changed hull, motor or prop through UpLinks and checks which records of test.dat take
// over the new values. SetUp writes four trials, the third deleted; trials 1, 3 and 4 share hull
// 1, motor 1 and prop 1, while trial 2 uses number 2 of each. Each test sets the current record
// first, then passes the file extension that selects the kind to relink. The failure cases check
// the box shown, OkFlag and how far the relinking got.
class TestDbLinks : public TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        StandardDatabases();
        UseTestDb();
        TestRecord deleted = MakeTest(3, 1);
        deleted.Del = true;
        tests_ = {MakeTest(1, 1), MakeTest(2, 2, 2, 2), deleted, MakeTest(4, 1)};
        WriteTests("Test/test.dat", tests_);
        records::TestSample = {MakeTest(1, 1)};  // a selection shorter than the file
    }
    std::vector<TestRecord> tests_;
};

TEST_F(TestDbLinks, ARenamedHullIsWrittenIntoEveryTestWithItsKeyDeletedOnesIncluded)
{
    records::CurrentHull = MakeHull(1, "Renamed hull");

    records::UpLinks(".hub");

    const auto after = ReadTests("Test/test.dat");
    // Indexes 0, 2 and 3 are the trials on hull 1, the deleted one among them.
    for (int k : {0, 2, 3}) EXPECT_EQ(after[static_cast<std::size_t>(k)].Hull.Trimmed(), "Renamed hull");
    // Four records of 400 bytes: they are rewritten in place and none is appended.
    EXPECT_EQ(FileBytes(Path("Test/test.dat")).size(), 1600u);
    EXPECT_EQ(after[1].Hull.Trimmed(), "Hull 2");
    EXPECT_EQ(records::TestSample[0].Hull.Trimmed(), "Renamed hull");
    // The three are file records; the copy in TestSample is renamed too but not counted.
    EXPECT_EQ(status_.back(), " Performed      3 changes in the tests database");
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(platform::UnitIsOpen(records::TestUnit));  // stays open
}

TEST_F(TestDbLinks, ASavedPropRefreshesItsNameAndAllSevenCopiedFields)
{
    PropRecord prop = MakeProp(2, "Prop 2 v2", 0.33f, 0.41f);
    prop.Blades = 4;
    prop.Material = 4;
    prop.Exhaust = 1;
    prop.SurfacePiercing = true;
    prop.Coaxial = true;
    records::ProjectProps = {MakeProp(1, "Prop 1"), prop};
    records::PropCount = 2;
    // The selection counts from 1, so 2 takes the second project prop, whose key 2 only the second
    // trial carries.
    records::SelectedProp = 2;

    records::UpLinks(".prb");

    const TestRecord t = ReadTests("Test/test.dat")[1];
    EXPECT_EQ(t.Prop.Trimmed(), "Prop 2 v2");
    EXPECT_EQ(t.PropKey, 2);
    EXPECT_FLOAT_EQ(t.D, 0.33f);
    EXPECT_FLOAT_EQ(t.H, 0.41f);
    EXPECT_EQ(t.B, 4);
    EXPECT_EQ(t.M, 4);
    EXPECT_EQ(t.E, 1);
    EXPECT_TRUE(t.S);
    EXPECT_TRUE(t.Duo);
    EXPECT_EQ(ReadTests("Test/test.dat")[0].Prop.Trimmed(), "Prop 1");
    EXPECT_EQ(status_.back(), " Performed      1 changes in the tests database");
}

TEST_F(TestDbLinks, NoMatchingTestWritesNothingAndShowsNothingButLogsBothLines)
{
    core::LogEnabled = true;
    ASSERT_TRUE(core::OpenLog());
    records::CurrentMotor = MakeMotor(9, "Unused");
    const auto before = FileBytes(Path("Test/test.dat"));
    records::UpLinks(".mob");
    // An extension of no known kind still logs its start and end lines, as does a motor that no
    // trial uses.
    records::UpLinks(".xyz");
    core::CloseLog();
    EXPECT_EQ(FileBytes(Path("Test/test.dat")), before);
    EXPECT_TRUE(status_.empty());
    EXPECT_EQ(Lines(Path("Log.txt")),
              (std::vector<std::string>{" UpLinks...", " ....UpLinks done", " UpLinks...", " ....UpLinks done"}));
}

TEST_F(TestDbLinks, ARecordThatCannotBeReadStopsTheRelinkingThere)
{
    records::OpenTestBase();
    ASSERT_TRUE(core::OkFlag);
    records::TestRecordCount = 6;  // records 5 and 6 are not in the file
    records::CurrentHull = MakeHull(1, "Renamed hull");
    records::UpLinks(".hub");
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Wrong format or file is corrupted @ REC=5");
    // Record 4 was rewritten before the read of record 5 failed: earlier changes stay in the file,
    // though no count of them is shown.
    EXPECT_EQ(ReadTests("Test/test.dat")[3].Hull.Trimmed(), "Renamed hull");
    EXPECT_TRUE(status_.empty());
}

TEST_F(TestDbLinks, ATestsFileThatCannotBeOpenedIsReportedAndTheProgramGoesOn)
{
    records::TestDbPath = Path("Test/none.dat");
    records::CurrentHull = MakeHull(1, "Renamed hull");
    records::UpLinks(".hub");
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Критическая ошибка открытия");
    EXPECT_EQ(boxes_[0].text, core::FolderPaths.Test + " ");
    EXPECT_EQ(records::TestSample[0].Hull.Trimmed(), "Hull 1");  // nothing relinked
}

TEST_F(TestDbLinks, AWriteThatFailsIsReportedWithItsRecordNumber)
{
    records::TestUnit = platform::FirstFreeUnit();
    // Opened for reading only, so record 1 is read and matches hull 1, and the failure comes at
    // its rewrite. The record count is set by hand because OpenTestBase is not called here.
    ASSERT_TRUE(platform::OpenDirectFile(records::TestUnit, records::TestDbPath, 400, platform::FileAccess::Read));
    records::TestRecordCount = 4;
    records::CurrentHull = MakeHull(1, "Renamed hull");
    records::UpLinks(".hub");
    EXPECT_FALSE(core::OkFlag);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Критическая ошибка записи @ REC=1");
    EXPECT_TRUE(status_.empty());
}

}  // namespace
}  // namespace test_db
