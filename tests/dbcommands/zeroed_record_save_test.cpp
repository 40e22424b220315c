// Hull > Save As after a start that found a hull a disk zeroed, whole or
// from its start (its key with it): the record is no free place (its
// deleted flag reads false), so the new hull goes after the last record,
// nothing is written over the lost one, and the backup keeps its last copy
// through the reopening of the save and a restart.  The new hull never takes
// the lost hull's key, which the backup's copy still carries.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "dbcommands/record_commands.h"
#include "dbcommands/save_prop.h"
#include "platform/frame.h"
#include "platform/state.h"
#include "platform/text.h"
#include "records/backup_holds.h"
#include "solvers/result_tables.h"
#include "support/power_cuts.h"
#include "support/sample_records.h"

namespace {

using platform::MsgAnswer;

class ZeroedRecordSave : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        StartWindow();
    }
    void TearDown() override
    {
        platform::CloseFrame();
        DbFixture::TearDown();
    }
    static void StartWindow()
    {
        core::ProjectOpen = true;
        core::CorrectionMode = false;
        platform::CloseFrame();
        platform::OpenChildWindow(core::MainUnit, "...");
    }
    static records::HullRecord Hull(int key)
    {
        records::HullRecord h = testsupport::MakeHull(key, "Hull " + std::to_string(key));
        h.HullCount = 1;
        return h;
    }
    // The program starts again: its memory is gone, the start-up opens the
    // hull database.
    void Restart()
    {
        platform::ResetProgramState();
        platform::SetMessageBoxHook([this](const platform::MessageBoxRequest& r) {
            boxes_.push_back(r);
            if (boxRecorder_.answers.empty()) return MsgAnswer::Ok;
            const MsgAnswer a = boxRecorder_.answers.front();
            boxRecorder_.answers.pop_front();
            return a;
        });
        core::ResolveFolderPaths();
        core::SetLanguage(2);
        StartWindow();
        records::OpenHullBase();
        ASSERT_TRUE(core::OkFlag);
    }
    std::vector<std::uint8_t> Record(const std::string& relative, int n)
    {
        return testsupport::RecordBytes(FileBytes(Path(relative)), records::kHullRecordLength, n);
    }
};

TEST_F(ZeroedRecordSave, SaveAsPutsTheNewHullAfterTheLastAndTheBackupKeepsTheZeroedOne)
{
    const auto length = static_cast<std::size_t>(records::kHullRecordLength);
    for (const std::size_t zeroed : {length, std::size_t{60}}) {
        SCOPED_TRACE(std::to_string(zeroed) + " bytes zeroed");
        WriteHulls({Hull(1), Hull(2), Hull(3)});
        const auto lost = Record("Hulls/AllHulls.bak", 2);
        platform::CloseUnit(records::HullUnit);
        records::HullUnit = 0;
        auto bytes = FileBytes(Path("Hulls/AllHulls.hub"));
        std::fill_n(bytes.begin() + static_cast<long>(length), zeroed, 0);
        WriteBytes(Path("Hulls/AllHulls.hub"), bytes);

        boxes_.clear();
        Restart();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_NE(boxes_[0].text.find("or begin with them where their key was: 2:"), std::string::npos)
            << boxes_[0].text;
        EXPECT_EQ(records::HullList.Count(), 2);

        boxes_.clear();
        records::CurrentHull = Hull(1);
        records::CurrentHull.Lcg = 2.5f;
        core::EditedHullName = "New hull";
        boxRecorder_.answers = {MsgAnswer::Yes};
        dbcommands::HullSaveAs();
        ASSERT_FALSE(boxes_.empty());
        EXPECT_EQ(boxes_[0].buttons, platform::MsgButtons::YesNo) << "the question to create it";
        ASSERT_EQ(FileBytes(Path("Hulls/AllHulls.hub")).size(), 4 * length) << "appended";
        EXPECT_EQ(platform::TrimRight(StoredHull(4).Name.Utf8()), "New hull");
        EXPECT_EQ(Record("Hulls/AllHulls.hub", 2), testsupport::RecordBytes(bytes, records::kHullRecordLength, 2))
            << "nothing written over the lost hull";
        EXPECT_EQ(Record("Hulls/AllHulls.bak", 2), lost);
        Restart();
        EXPECT_EQ(Record("Hulls/AllHulls.bak", 2), lost);

        std::filesystem::remove(Path("Hulls/AllHulls.bak.keep"));
        records::ResetBackupHolds();
    }
}

// The lost hull's key is the smallest one the list leaves free, but the
// backup still holds hull 2 under it: a new hull taking it would end that
// hold, the next opening would name the record again, and a project that
// used hull 2 would load the new hull.  The new hull takes the next free key,
// the hold lasts, and the box is not shown again.
TEST_F(ZeroedRecordSave, SaveAsNeverGivesTheKeyOfTheHullTheBackupHolds)
{
    const auto length = static_cast<std::size_t>(records::kHullRecordLength);
    for (const std::size_t zeroed : {length, std::size_t{4}}) {
        SCOPED_TRACE(std::to_string(zeroed) + " bytes zeroed");
        WriteHulls({Hull(1), Hull(2), Hull(3)});
        platform::CloseUnit(records::HullUnit);
        records::HullUnit = 0;
        auto bytes = FileBytes(Path("Hulls/AllHulls.hub"));
        std::fill_n(bytes.begin() + static_cast<long>(length), zeroed, 0);
        WriteBytes(Path("Hulls/AllHulls.hub"), bytes);
        Restart();

        boxes_.clear();
        records::CurrentHull = Hull(1);
        core::EditedHullName = "New hull";
        boxRecorder_.answers = {MsgAnswer::Yes};
        dbcommands::HullSaveAs();
        ASSERT_EQ(platform::TrimRight(StoredHull(4).Name.Utf8()), "New hull");
        EXPECT_EQ(StoredHull(4).Key, 4) << "not the lost hull's key";
        ASSERT_EQ(boxes_.size(), 1u) << "the question only, no second box of the lost hull: " << boxes_.back().text;
        EXPECT_EQ(records::HullList.Keys, (std::vector<std::int32_t>{1, 3, 4}));
        const std::vector<int> held = records::HeldRecordNumbers(Path("Hulls/AllHulls.bak"));
        EXPECT_EQ(held, std::vector<int>{2});

        boxes_.clear();
        Restart();
        EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
        EXPECT_EQ(records::HullList.Find(2), 0) << "no hull answers to the lost hull's key";
        EXPECT_EQ(records::HeldRecordNumbers(Path("Hulls/AllHulls.bak")), std::vector<int>{2});

        std::filesystem::remove(Path("Hulls/AllHulls.bak.keep"));
        records::ResetBackupHolds();
    }
}

// Prop > Save As gives its new record a key the same way.
TEST_F(ZeroedRecordSave, PropSaveAsNeverGivesTheKeyOfThePropTheBackupHolds)
{
    WriteProps({testsupport::MakeProp(1, "Prop 1", 0.21f), testsupport::MakeProp(2, "Prop 2", 0.22f),
                testsupport::MakeProp(3, "Prop 3", 0.23f)});
    platform::CloseUnit(records::PropUnit);
    records::PropUnit = 0;
    auto bytes = FileBytes(Path("Props/AllProps.prb"));
    std::fill_n(bytes.begin() + records::kPropRecordLength, 4, 0);
    WriteBytes(Path("Props/AllProps.prb"), bytes);
    boxes_.clear();
    records::OpenPropBase();
    ASSERT_EQ(boxes_.size(), 1u);
    ASSERT_EQ(records::HeldRecordNumbers(Path("Props/AllProps.bak")), std::vector<int>{2});

    boxes_.clear();
    records::ProjectProps = {testsupport::MakeProp(1, "Prop 1", 0.3f)};
    records::PropCount = 1;
    records::SelectedProp = 1;
    solvers::PropIndex = 1;
    core::EditedPropName = "Fresh";
    boxRecorder_.answers = {MsgAnswer::Yes};
    dbcommands::PropSaveAs();
    ASSERT_EQ(platform::TrimRight(StoredProp(4).Name.Utf8()), "Fresh");
    EXPECT_EQ(StoredProp(4).Key, 4) << "not the lost prop's key";
    EXPECT_EQ(records::ProjectProps[0].Key, 4);
    ASSERT_EQ(boxes_.size(), 1u) << "the question only: " << boxes_.back().text;
    EXPECT_EQ(records::HeldRecordNumbers(Path("Props/AllProps.bak")), std::vector<int>{2});
}

}  // namespace
