// Hull > Save As after a start that found a hull a disk zeroed, whole or
// from its start (its key with it): the record is no free place (its
// deleted flag reads false), so the new hull goes after the last record,
// nothing is written over the lost one, and the backup keeps its last copy
// through the reopening of the save and a restart.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "dbcommands/record_commands.h"
#include "platform/frame.h"
#include "platform/state.h"
#include "platform/text.h"
#include "records/backup_holds.h"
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

}  // namespace
