// Prop > Add: batches of database props appended to the project until the
// picker is cancelled, with the checks on prop kind and keys.
#include "dbcommands/prop_add.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "dbcommands/add_props_dialog.h"
#include "platform/dialog_script.h"
#include "records/backup_holds.h"
#include "records/testdb_fixture.h"
#include "solvers/result_tables.h"

namespace {

using records::PropRecord;

PropRecord Surface(int key, const std::string& name)
{
    PropRecord p = testsupport::MakeProp(key, name);
    p.SurfacePiercing = true;
    return p;
}

std::vector<std::int32_t> ProjectKeys()
{
    std::vector<std::int32_t> keys;
    for (int i = 0; i < records::PropCount; ++i) keys.push_back(records::ProjectProps[static_cast<std::size_t>(i)].Key);
    return keys;
}

class PropAddTest : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        // Shown sorted: Alpha, Bravo, Bz surface, Charlie.
        WriteProps({testsupport::MakeProp(1, "Alpha"), testsupport::MakeProp(2, "Bravo"), Surface(3, "Bz surface"),
                    testsupport::MakeProp(4, "Charlie")});
        core::ProjectSaved = true;
        core::WorkingPointsDone = true;
        core::PayloadSeriesMode = true;
        core::UsedTest = 12;
    }
    // The project holds these database props.
    static void Project(const std::vector<PropRecord>& props)
    {
        records::ProjectProps = props;
        records::PropCount = static_cast<int>(props.size());
        core::PropLoaded = !props.empty();
        records::SelectedProp = 0;
    }
    // One Add of the listed lines per batch, then Cancel.
    void AddBatches(const std::vector<std::vector<int>>& batches)
    {
        for (const auto& lines : batches) {
            platform::DialogScript s;
            s.SelectMany(1174, lines).Click(1);
            platform::PushDialogScript(dbcommands::kAddPropsDialogEn, s);
        }
        platform::DialogScript cancel;
        cancel.Click(2);
        platform::PushDialogScript(dbcommands::kAddPropsDialogEn, cancel);
        dbcommands::PropAdd();
        EXPECT_EQ(platform::PendingDialogScripts(), 0);
    }
};

TEST_F(PropAddTest, TheFirstPropStartsTheListAndIsSelected)
{
    Project({});
    AddBatches({{2}});
    EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(records::SelectedProp, 1);
    EXPECT_EQ(solvers::PropIndex, 1);
    EXPECT_TRUE(core::PropLoaded);
    EXPECT_TRUE(core::PropSaved);
    EXPECT_FALSE(core::ProjectSaved);
    EXPECT_FALSE(core::WorkingPointsDone);
    EXPECT_FALSE(core::PayloadSeriesMode);
    EXPECT_EQ(core::UsedTest, 0);
    EXPECT_FALSE(records::ProjectProps[0].Edited);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(PropAddTest, SubmergedAndSurfacePropsDoNotMixAndTheRestOfTheBatchIsDropped)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::Language = language;
        boxes_.clear();
        Project({testsupport::MakeProp(1, "Alpha")});
        // Bravo, Bz surface, Charlie: Bravo goes in, the surface prop stops
        // the batch; the dialog opens again and the next batch is added.
        for (const auto& lines : {std::vector<int>{2, 3, 4}, std::vector<int>{4}}) {
            platform::DialogScript s;
            s.SelectMany(1174, lines).Click(1);
            platform::PushDialogScript(language == 2 ? 256 : 255, s);
        }
        platform::DialogScript cancel;
        cancel.Click(2);
        platform::PushDialogScript(language == 2 ? 256 : 255, cancel);
        dbcommands::PropAdd();
        EXPECT_EQ(platform::PendingDialogScripts(), 0);
        EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{1, 2, 4}));
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, language == 2 ? "Submerged and surface propellers cannot be used in one project"
                                                : "Обычные винты и ЧПВ в одном проекте не допускаются");
        EXPECT_EQ(boxes_[0].caption, language == 2 ? "Error" : "Ошибка");
    }
}

// The project file keeps the number of props in one signed byte: the 127th
// prop is added and saved with the project, the rest of the batch is
// refused with a word.
TEST_F(PropAddTest, AProjectHoldsAtMost127Props)
{
    std::vector<PropRecord> props;
    for (int key = 101; key < 101 + 126; ++key) props.push_back(testsupport::MakeProp(key, "P" + std::to_string(key)));
    Project(props);
    AddBatches({{1, 2}});
    EXPECT_EQ(records::PropCount, 127);
    EXPECT_EQ(records::ProjectProps.back().Key, 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "A project holds at most 127 props; the rest are not added.");
    EXPECT_EQ(boxes_[0].caption, "Error");
}

TEST_F(PropAddTest, APropAlreadyInTheProjectIsSkipped)
{
    Project({testsupport::MakeProp(1, "Alpha"), testsupport::MakeProp(4, "Charlie")});
    AddBatches({{1, 2, 4}});
    EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{1, 4, 2}));
    EXPECT_EQ(records::SelectedProp, 3);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(PropAddTest, BatchesThenCancelKeepEveryBatchAndTheLastAddedSelected)
{
    PropRecord edited = testsupport::MakeProp(1, "Alpha");
    edited.Edited = true;
    Project({edited});
    AddBatches({{2}, {4}});
    EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{1, 2, 4}));
    EXPECT_EQ(records::SelectedProp, 3);
    EXPECT_EQ(solvers::PropIndex, 3);
    EXPECT_FALSE(core::PropSaved);   // a project prop still carries its edited mark
    EXPECT_TRUE(records::ProjectProps[0].Edited);
}

// Another program cuts Charlie's record (the 4th) from the file after the
// opening, while the buffer still holds a prop read before: Add lists the
// database again with a word and adds nothing, the cut record's copy kept in
// the backup; given again, it offers what the file holds.
TEST_F(PropAddTest, ADatabaseCutSinceItsListingIsListedAgainAndNothingIsAdded)
{
    Project({});
    std::filesystem::resize_file(Path("Props/AllProps.prb"), 3 * records::kPropRecordLength);
    records::PropBuffer = testsupport::MakeProp(7, "Stale");
    dbcommands::PropAdd();
    EXPECT_TRUE(ProjectKeys().empty());
    EXPECT_FALSE(core::PropLoaded);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "The database file\r" + Path("Props/AllProps.prb") +
                                  "\rwas changed by another program while it was open: records 4 do not hold what "
                                  "the program last read or wrote there.\rIts records are listed again from the "
                                  "file.\rTheir previous copies are kept in the backup file\r" +
                                  Path("Props/AllProps.bak") + " (4)\rPlease give the command once more.");
    EXPECT_EQ(records::PropList.Count(), 3);
    EXPECT_EQ(records::HeldRecordNumbers(Path("Props/AllProps.bak")), (std::vector<int>{4}));

    boxes_.clear();
    AddBatches({{1}});
    EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(PropAddTest, CancelWithNothingAddedLeavesTheProjectSaved)
{
    Project({testsupport::MakeProp(1, "Alpha")});
    AddBatches({{}});   // an empty choice, then Cancel
    EXPECT_EQ(ProjectKeys(), (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(core::ProjectSaved);
    EXPECT_TRUE(core::WorkingPointsDone);
    EXPECT_EQ(records::SelectedProp, 1);   // the only prop
}

}  // namespace
