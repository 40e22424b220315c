// The Prop commands after another program changed the prop database's file
// while it was open, and the check before a write closed the database: Add
// and Remove open it again and work on what the file holds now; a file that
// is gone is named by the opening's box, and the command stops there with
// the project as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/state.h"
#include "dbcommands/add_props_dialog.h"
#include "dbcommands/prop_add.h"
#include "dbcommands/remove_prop.h"
#include "dbcommands/state.h"
#include "platform/dialog_script.h"
#include "records/databases.h"
#include "records/state.h"
#include "records/testdb_fixture.h"
#include "support/other_programs.h"

namespace {

using records::PropRecord;
using testsupport::MakeProp;

enum class Change { Replaced, Deleted };

std::vector<std::int32_t> ProjectKeys()
{
    std::vector<std::int32_t> keys;
    for (int i = 0; i < records::PropCount; ++i) keys.push_back(records::ProjectProps[static_cast<std::size_t>(i)].Key);
    return keys;
}

class ClosedPropDatabase : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        WriteProps({MakeProp(1, "Alpha"), MakeProp(2, "Bravo"), MakeProp(3, "Charlie")});
        WriteHulls({testsupport::MakeHull(1, "Hull 1")});
        WriteMotors({testsupport::MakeMotor(1, "Motor 1")});
        records::ProjectProps = {MakeProp(1, "Alpha"), MakeProp(3, "Charlie")};
        records::PropCount = 2;
        core::PropLoaded = true;
        records::SelectedProp = 0;
    }
    // Another program puts a copy in the file's place, or deletes it; the
    // check before the next write closes the database.
    void ChangeUnderneath(Change change)
    {
        const std::string path = Path("Props/AllProps.prb");
        if (change == Change::Replaced) {
            // A copy with a byte changed: a copy of the same bytes would be
            // the same database.
            testsupport::RenameChangedCopyOver(path);
        } else {
            std::filesystem::remove(path);
        }
        ASSERT_TRUE(records::DatabaseChangedUnderneath(records::PropUnit));
        ASSERT_EQ(records::PropUnit, 0);
        ASSERT_EQ(records::PropList.Count(), 0);
        boxes_.clear();
    }
    // The one box of an opening that found no file.
    void ExpectOpeningFailedBox()
    {
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text.rfind("Ошибка открытия файла", 0), 0u) << boxes_[0].text;
        EXPECT_NE(boxes_[0].caption.find(Path("Props/AllProps.prb")), std::string::npos) << boxes_[0].caption;
    }
    bool LiveOnDisk(std::int32_t key)
    {
        const auto bytes = FileBytes(Path("Props/AllProps.prb"));
        for (std::size_t at = 0; at + records::kPropRecordLength <= bytes.size(); at += records::kPropRecordLength) {
            records::PropBytes b;
            std::copy_n(bytes.begin() + static_cast<long>(at), records::kPropRecordLength, b.begin());
            PropRecord p;
            records::UnpackProp(b, p);
            if (p.Key == key) return !p.Deleted;
        }
        return false;
    }
    // Prop > Remove of the first project prop out of the database too.
    std::shared_ptr<platform::DialogScriptRun> RemoveFirstFromDatabase()
    {
        platform::DialogScript s;
        s.SelectMany(1060, {1}).Check(1093, true).Click(1);
        auto run = platform::PushDialogScript(249, s);
        answers_ = {platform::MsgAnswer::Yes};   // delete the record for good
        dbcommands::RemoveProp();
        return run;
    }
};

TEST_F(ClosedPropDatabase, AddListsThePropsAgainAfterTheFileWasReplaced)
{
    ChangeUnderneath(Change::Replaced);
    platform::DialogScript add;
    add.SelectMany(1174, {2}).Click(1);   // Bravo
    auto run = platform::PushDialogScript(dbcommands::kAddPropsDialogEn, add);
    platform::DialogScript cancel;
    cancel.Click(2);
    platform::PushDialogScript(dbcommands::kAddPropsDialogEn, cancel);

    dbcommands::PropAdd();

    EXPECT_TRUE(run->ran);
    EXPECT_TRUE(run->errors.empty()) << run->errors.front();
    EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{1, 3, 2}));
    EXPECT_EQ(records::PropList.Count(), 3);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ClosedPropDatabase, AddNamesAFileThatIsGoneAndShowsNoEmptyPicker)
{
    ChangeUnderneath(Change::Deleted);
    platform::DialogScript cancel;
    cancel.Click(2);
    auto run = platform::PushDialogScript(dbcommands::kAddPropsDialogEn, cancel);

    dbcommands::PropAdd();

    EXPECT_FALSE(run->ran);
    ExpectOpeningFailedBox();
    EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{1, 3}));
    platform::ClearDialogScripts();
}

TEST_F(ClosedPropDatabase, RemoveTakesThePropOutOfADatabaseOpenedAgain)
{
    ChangeUnderneath(Change::Replaced);
    auto run = RemoveFirstFromDatabase();
    EXPECT_TRUE(run->ran);
    EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{3}));
    EXPECT_FALSE(LiveOnDisk(1)) << "the prop asked out of the database is still in it";
    EXPECT_TRUE(LiveOnDisk(2));
    EXPECT_EQ(records::PropList.Find(1), 0);
    EXPECT_EQ(records::PropList.Count(), 2);
}

TEST_F(ClosedPropDatabase, RemoveFromADatabaseThatIsGoneLeavesTheProjectAsItWas)
{
    ChangeUnderneath(Change::Deleted);
    auto run = RemoveFirstFromDatabase();
    EXPECT_TRUE(run->ran);
    ExpectOpeningFailedBox();
    EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{1, 3}));
    EXPECT_FALSE(dbcommands::RemoveFromDatabase);
}

}  // namespace
