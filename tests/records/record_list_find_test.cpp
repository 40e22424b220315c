// RecordList::Find through the index of the keys that the opening of a
// database builds with its list: the same answers as a walk through the
// list, for the list as it is now.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "records/state.h"
#include "testdb_fixture.h"

namespace {

using testsupport::MakeProp;

class RecordListFind : public test_db::TestDbFixture {};

TEST_F(RecordListFind, AnOpenedDatabaseFindsEachKeyAtItsFirstPlace)
{
    // Keys out of order, one of them twice, a deleted record between.
    records::PropRecord deleted = MakeProp(8, "Deleted");
    deleted.Deleted = true;
    WriteProps({MakeProp(40, "A"), MakeProp(3, "B"), deleted, MakeProp(17, "C"), MakeProp(3, "D")});
    ASSERT_EQ(records::PropList.Keys, (std::vector<std::int32_t>{40, 3, 17, 3}));

    const struct {
        std::int32_t key;
        int entry;
    } cases[] = {{40, 1}, {3, 2}, {17, 3}, {8, 0}, {0, 0}, {41, 0}, {-3, 0}};
    for (const auto& c : cases) EXPECT_EQ(records::PropList.Find(c.key), c.entry) << c.key;

    // Opened again with other records: the new list's keys, none of the old.
    WriteProps({MakeProp(17, "C"), MakeProp(5, "E")});
    EXPECT_EQ(records::PropList.Find(17), 1);
    EXPECT_EQ(records::PropList.Find(5), 2);
    EXPECT_EQ(records::PropList.Find(40), 0);
    EXPECT_EQ(records::PropList.Find(3), 0);

    records::PropList.Clear();
    EXPECT_EQ(records::PropList.Find(17), 0);
}

// A list filled or changed without the opening (as a copy of a list is)
// still answers for what it holds.
TEST_F(RecordListFind, AListChangedAfterItsIndexAnswersForWhatItHolds)
{
    WriteProps({MakeProp(1, "A"), MakeProp(2, "B")});
    records::RecordList list = records::PropList;
    EXPECT_EQ(list.Find(2), 2);

    list.Keys.push_back(9);
    list.RecordNumbers.push_back(3);
    list.Names.emplace_back();
    EXPECT_EQ(list.Find(9), 3);
    EXPECT_EQ(list.Find(2), 2);

    list.Keys = {7, 1, 4};
    EXPECT_EQ(list.Find(7), 1);
    EXPECT_EQ(list.Find(1), 2);
    EXPECT_EQ(list.Find(4), 3);
    EXPECT_EQ(list.Find(2), 0);

    list.IndexKeys();
    EXPECT_EQ(list.Find(4), 3);
    EXPECT_EQ(list.Find(9), 0);
}

}  // namespace
