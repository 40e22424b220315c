// Grouping of the test props into series, and the stable sort it orders the
// groups with.
#include "dbcommands/prop_groups.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "dbcommands/state.h"
#include "records/test_selection.h"
#include "records/testdb_fixture.h"

namespace {

using dbcommands::FindPropGroups;
using dbcommands::SortWithIndex;
using records::TestRecord;

// The index lists, counted from 1, where each sorted value stood before. For 3, 1, 2 in increasing
// order it is 2, 3, 1, because the 1 came from second place.
struct SortCase {
    const char* name;
    int direction;
    std::vector<float> values;
    std::vector<float> sorted;
    std::vector<int> index;
};

// Direction -1 sorts upwards, +1 downwards, and 0 moves nothing. Comparisons with a NaN are false,
// so no value moves past one: in 2, 1, NaN, 0 the first two change places, but the 0 stays behind
// the NaN although it is the smallest.
TEST(SortWithIndex, SortsStablyByDirectionAndStopsAtANotANumber)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SortCase cases[] = {
        {"increasing", -1, {3, 1, 2}, {1, 2, 3}, {2, 3, 1}},
        {"decreasing", +1, {3, 1, 2}, {3, 2, 1}, {1, 3, 2}},
        {"direction 0 keeps the order", 0, {3, 1, 2}, {3, 1, 2}, {1, 2, 3}},
        {"equal values keep their order", -1, {2, 1, 2, 1}, {1, 1, 2, 2}, {2, 4, 1, 3}},
        {"all equal", +1, {5, 5, 5}, {5, 5, 5}, {1, 2, 3}},
        {"a NaN stops the shifting", -1, {2, 1, nan, 0}, {1, 2, nan, 0}, {2, 1, 3, 4}},
        {"one value", -1, {7}, {7}, {1}},
        {"no value", -1, {}, {}, {}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> values = c.values;
        // Starts with a wrong entry, to show that the function replaces the index completely, even
        // when there are no values.
        std::vector<int> index{99};
        SortWithIndex(static_cast<std::int8_t>(c.direction), values, index);
        ASSERT_EQ(values.size(), c.sorted.size());
        for (std::size_t k = 0; k < values.size(); ++k) {
            // A NaN is not equal to itself, so it needs a check of its own.
            if (std::isnan(c.sorted[k]))
                EXPECT_TRUE(std::isnan(values[k])) << k;
            else
                EXPECT_EQ(values[k], c.sorted[k]) << k;
        }
        EXPECT_EQ(index, c.index);
    }
}

// The prop names have 5, 23 and 8 characters, so the longest length returned tells which names
// were taken into account.
class PropGroups : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        // The selection settings are global, and one test below changes them, so each test starts
        // from the defaults.
        records::DataSelection = records::DataSelectionSettings{};   // level 2, material, blades, exhaust
        WriteProps({test_db::MakeProp(1, "Short"), test_db::MakeProp(2, "A much longer prop name"),
                    test_db::MakeProp(3, "Mid name")});
        WriteHulls({test_db::MakeHull(1, "Hull 1")});
        WriteMotors({test_db::MakeMotor(1, "Motor 1")});
    }
    // A test of prop 1 with its own diameter, pitch and blade count.
    static TestRecord Test(int key, float d, float h, int blades = 3, int propKey = 1)
    {
        TestRecord t = test_db::MakeTest(key, propKey);
        t.D = d;
        t.H = h;
        t.B = static_cast<std::int8_t>(blades);
        return t;
    }
    void Group(const std::vector<TestRecord>& tests)
    {
        // The tests must be written and opened before grouping. The boxes are cleared last, so
        // those that remain come from the grouping alone.
        WriteTests("Test/test.dat", tests);
        UseTestDb();
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        boxes_.clear();
        FindPropGroups(longest_);
    }
    static std::vector<std::int32_t> Column(int g)
    {
        // Groups count from 1. A column holds the record numbers of the members and is filled up
        // with zeros to the size of the largest group.
        return dbcommands::PropGroups.at(static_cast<std::size_t>(g - 1));
    }
    static std::vector<int> Classes()
    {
        // Turns the counts into a list that names each class as often as it was hit: a count of 2
        // in class 8 gives 8, 8.
        std::vector<int> counted;
        for (int k = 1; k <= dbcommands::kPitchRatioClasses; ++k)
            for (int c = 0; c < dbcommands::PitchRatioHistogram[static_cast<std::size_t>(k - 1)]; ++c)
                counted.push_back(k);
        return counted;
    }
    // Starts at a value that is no length, so the 0 expected for an empty database must have been
    // set by the call.
    int longest_ = -1;
};

TEST_F(PropGroups, OneRecordIsOneGroupOfOneMember)
{
    Group({Test(1, 0.25f, 0.3f)});
    EXPECT_EQ(dbcommands::GroupCount, 1);
    EXPECT_EQ(dbcommands::LargestGroupSize, 1);
    ASSERT_EQ(dbcommands::PropGroups.size(), 1u);
    EXPECT_EQ(Column(1), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(Classes(), (std::vector<int>{8}));   // P/D 1.2
    EXPECT_EQ(longest_, 5);                        // "Short"
    EXPECT_EQ(status_, (std::vector<std::string>{" Found      1 groups...", " In a largest group      1 props...",
                                                 " Indices found", " Indices sorted"}));
}

TEST_F(PropGroups, GroupsComeOutInIncreasingSizeWithMembersInRecordOrder)
{
    // Groups opened in the order 3 blades (3 tests), 4 blades (1), 2 blades (2).
    Group({Test(1, 0.25f, 0.3f, 3), Test(2, 0.25f, 0.3f, 4), Test(3, 0.25f, 0.3f, 2), Test(4, 0.25f, 0.3f, 3),
           Test(5, 0.25f, 0.3f, 2), Test(6, 0.25f, 0.3f, 3, 2)});
    EXPECT_EQ(dbcommands::GroupCount, 3);
    EXPECT_EQ(dbcommands::LargestGroupSize, 3);
    // The groups have 3, 1 and 2 members in the order of opening, so the one with 4 blades comes
    // first. Its two zeros fill it up to the largest size, 3.
    EXPECT_EQ(Column(1), (std::vector<std::int32_t>{2, 0, 0}));
    EXPECT_EQ(Column(2), (std::vector<std::int32_t>{3, 5, 0}));
    // Test 6 belongs to another prop but has the same sizes and blades, so it joins: the prop's
    // key does not separate groups.
    EXPECT_EQ(Column(3), (std::vector<std::int32_t>{1, 4, 6}));
    EXPECT_EQ(longest_, 23);   // "A much longer prop name" of test 6
}

TEST_F(PropGroups, SizesWithinTheLevelsToleranceJoinTheFirstGroup)
{
    // Level 2: the diameter within 2 %, the pitch within 1 %.
    Group({Test(1, 0.25f, 0.3f), Test(2, 0.254f, 0.3f), Test(3, 0.26f, 0.3f), Test(4, 0.25f, 0.304f)});
    // Against test 1, the diameter 0.254 is 1.6 % larger and joins, while 0.26 is 4 % larger and
    // does not. The pitch 0.304 is 1.3 % larger, beyond its 1 %, so test 4 also stands alone.
    EXPECT_EQ(dbcommands::GroupCount, 3);
    EXPECT_EQ(Column(3), (std::vector<std::int32_t>{1, 2}));
}

TEST_F(PropGroups, PitchRatioClassesHaveSinglePrecisionEdgesAndNoClassOutsideThem)
{
    // The classes are 0.1 wide and start at a ratio of 0.5. So 0.5 and 0.55 fall in class 1, 0.6
    // in 2, 1.0 in 6 and 2.49 in 20, while 0.49 and 2.5 lie outside and are not counted.
    Group({Test(1, 1.0f, 0.5f), Test(2, 1.0f, 0.55f), Test(3, 1.0f, 2.5f), Test(4, 1.0f, 0.6f), Test(5, 0.3f, 0.3f),
           Test(6, 1.0f, 0.49f), Test(7, 1.0f, 2.49f)});
    EXPECT_EQ(Classes(), (std::vector<int>{1, 1, 2, 6, 20}));
}

TEST_F(PropGroups, DeletedEmptyAndSizelessTestsTakeNoPart)
{
    TestRecord deleted = Test(2, 0.25f, 0.3f);
    deleted.Del = true;
    // A key of 0 marks an empty record, which is passed over although its sizes are valid.
    TestRecord empty = Test(0, 0.25f, 0.3f);
    // A zero diameter matches no size and its ratio is no number: it would
    // open a group without members and count in every class.
    TestRecord sizeless = Test(4, 0.0f, 0.0f, 4);
    TestRecord pitchless = Test(5, 0.25f, 0.0f, 5);
    Group({Test(1, 0.25f, 0.3f), deleted, empty, sizeless, pitchless, Test(6, 0.25f, 0.3f)});
    // The sizeless and pitchless tests have 4 and 5 blades, so each would show up as an extra
    // group if it took part.
    EXPECT_EQ(dbcommands::GroupCount, 1);
    EXPECT_EQ(Column(1), (std::vector<std::int32_t>{1, 6}));
    EXPECT_EQ(Classes(), (std::vector<int>{8, 8}));
}

TEST_F(PropGroups, AnEmptyTestsDatabaseGivesNoGroups)
{
    // Leftovers of an earlier grouping, which must be cleared even when there is nothing to group.
    dbcommands::GroupCount = 7;
    dbcommands::PropGroups = {{1}};
    Group({});
    EXPECT_EQ(dbcommands::GroupCount, 0);
    EXPECT_EQ(dbcommands::LargestGroupSize, 0);
    EXPECT_TRUE(dbcommands::PropGroups.empty());
    EXPECT_EQ(Classes(), std::vector<int>{});
    EXPECT_EQ(longest_, 0);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(status_.front(), " Found      0 groups...");
}

TEST_F(PropGroups, AnUnreadableRecordIsReportedAndSkippedWithTheLogOnAgain)
{
    // These steps are written out instead of calling Group, because the file has to be cut between
    // the opening and the grouping.
    WriteTests("Test/test.dat", {Test(1, 0.25f, 0.3f), Test(2, 0.25f, 0.3f), Test(3, 0.25f, 0.3f)});
    UseTestDb();
    records::OpenTestBase();
    ASSERT_TRUE(core::OkFlag);
    boxes_.clear();
    // The file loses its last record after the opening counted it.
    std::filesystem::resize_file(Path("Test/test.dat"), 2 * records::kTestRecordLength);
    core::LogEnabled = true;
    FindPropGroups(longest_);
    EXPECT_TRUE(core::LogEnabled);
    // An unreadable record is reported in a box but does not make the whole grouping fail.
    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(dbcommands::GroupCount, 1);
    EXPECT_EQ(Column(1), (std::vector<std::int32_t>{1, 2}));
}

TEST_F(PropGroups, TheSurfacePiercingSwitchKeepsSurfaceAndSubmergedPropsApart)
{
    // Has to come after SetUp, which restores the defaults, and before the grouping, which reads
    // the setting.
    records::DataSelection.SameSurfacePiercing = true;
    TestRecord surface1 = Test(1, 0.25f, 0.3f);
    surface1.S = true;
    // A copy keeps the mark S, so apart from the key both surface tests are the same.
    TestRecord surface3 = surface1;
    surface3.I = 3;
    Group({surface1, Test(2, 0.25f, 0.3f), surface3});
    EXPECT_EQ(dbcommands::GroupCount, 2);
    // All sizes and blades are equal, so only S separates the tests. Test 2 opened the second
    // group but comes first, being the smaller one.
    EXPECT_EQ(Column(1), (std::vector<std::int32_t>{2, 0}));
    EXPECT_EQ(Column(2), (std::vector<std::int32_t>{1, 3}));
}

}  // namespace
