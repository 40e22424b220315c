// Tests > Find Prop Series: the series log "Batch Log.txt" on a small
// test.dat, its replace question and its failures.
#include "seatrials/batches.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "platform/files.h"
#include "platform/fortran_format.h"
#include "records/test_selection.h"
#include "records/testdb_fixture.h"

namespace {

using records::TestRecord;

// The pitch-ratio lines of a log whose tests all have P/D 1.2 (class 8).
std::vector<std::string> PitchRatioLines(int testsInClass8)
{
    std::string classes, counts;
    for (int k = 1; k <= 20; ++k) {
        classes += platform::FormatF(0.5 + 0.1 * (k - 1), 5, 1);
        const int n = k == 8 ? testsInClass8 : 0;
        counts += platform::FormatI(n, 5);
    }
    return {"", " P/D Histo ", classes + "  ", counts};
}

class BatchesCommand : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        records::Slots.Design = [] { core::OkFlag = true; };
        records::PropRecord a = test_db::MakeProp(1, "Prop 1");
        a.Series = 44;
        records::PropRecord b = test_db::MakeProp(2, "Longer prop 2");
        b.Series = 300;
        WriteProps({a, b});
        WriteHulls({test_db::MakeHull(1, "Hull 1")});
        WriteMotors({test_db::MakeMotor(1, "Motor 1")});
        // Group 300 only: a series 44 (300 cut to 8 bits) has no group.
        records::PitchGroupTable = {{300, {}}};
        records::PitchGroupTable[0].Text.Assign("Series 300");
    }
    static TestRecord Test(int key, int propKey, int blades)
    {
        TestRecord t = test_db::MakeTest(key, propKey);
        t.B = static_cast<std::int8_t>(blades);
        return t;
    }
    void Open(const std::vector<TestRecord>& tests)
    {
        WriteTests("Test/test.dat", tests);
        UseTestDb();
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        boxes_.clear();
    }
    // Tests 1 and 3 with prop 1 (3 blades), test 2 with prop 2 (4 blades).
    void OpenThreeTests() { Open({Test(1, 1, 3), Test(2, 2, 4), Test(3, 1, 3)}); }
    // A member line: position, record, the name in `width`, the sizes in
    // mm, surface piercing, blades, material, exhaust, the pitch group.
    static std::string Member(int j, int record, const std::string& name, int width, int blades,
                              const std::string& group)
    {
        char head[64];
        std::snprintf(head, sizeof head, "%15s%5d  %5d  %*s", "", j, record, width, name.c_str());
        // A group's name fills its 32 characters; "N/A" is right-justified.
        const std::string field =
            group == "N/A" ? std::string(29, ' ') + group : group + std::string(32 - group.size(), ' ');
        return std::string(head) + "  D,H:     250.    300.  S,B,M,E: F " + std::to_string(blades) + " 1 0 " + field;
    }
    std::vector<std::string> Log() const { return Lines(Path(seatrials::kBatchLogFile)); }
};

TEST_F(BatchesCommand, WritesEachGroupWithItsMembersThenThePitchRatios)
{
    OpenThreeTests();
    seatrials::Batches(false);

    // Groups in increasing size; names in the width of the longest prop
    // name; series 44 finds no group, 300 its own.
    std::vector<std::string> expected{
        "", "   Batch#    1", Member(1, 2, "Prop 2", 13, 4, "Series 300"),
        "", "   Batch#    2", Member(1, 1, "Prop 1", 13, 3, "N/A"), Member(2, 3, "Prop 1", 13, 3, "N/A"),
    };
    for (const std::string& line : PitchRatioLines(3))
        expected.push_back(line);
    EXPECT_EQ(Log(), expected);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Серии винтов сохранены в файле");
    EXPECT_EQ(boxes_[0].caption, "Batch Log.txt");
    EXPECT_TRUE(AnyStatus(" From    2 groups, are saved:"));
    EXPECT_EQ(records::DataSelection.SizeFuzziness, 0);
}

TEST_F(BatchesCommand, NoGroupsLeavesOnlyThePitchRatioLines)
{
    TestRecord deleted = Test(1, 1, 3);
    deleted.Del = true;
    Open({deleted});
    seatrials::Batches(false);
    EXPECT_EQ(Log(), PitchRatioLines(0));
}

TEST_F(BatchesCommand, ASecondRunAsksBeforeReplacingAndNoKeepsTheFile)
{
    OpenThreeTests();
    {
        std::ofstream old(Path(seatrials::kBatchLogFile), std::ios::binary);
        old << "old log\r\n";
    }
    answers_.push_back(platform::MsgAnswer::No);
    seatrials::Batches(false);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Файл с этим именем существует.\rЗаменить?");
    EXPECT_EQ(boxes_[0].caption, "Batch Log.txt ");
    EXPECT_EQ(boxes_[0].defaultButton, 2);
    EXPECT_EQ(Log(), (std::vector<std::string>{"old log"}));

    answers_.push_back(platform::MsgAnswer::Yes);
    seatrials::Batches(false);
    EXPECT_EQ(Log().size(), 11u);
}

TEST_F(BatchesCommand, AFileThatCannotBeWrittenIsReportedAndNotCalledSaved)
{
    OpenThreeTests();
    // A folder of that name stands where the log would go.
    std::filesystem::create_directories(Path(std::string(seatrials::kBatchLogFile) + "/inside"));
    seatrials::Batches(false);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "File write error \r" + platform::SystemErrorText(EISDIR, 2));
    EXPECT_EQ(boxes_[0].caption, "Batch Log.txt ");
    EXPECT_FALSE(AnyStatus("are saved"));
}

TEST_F(BatchesCommand, AMemberThatCannotBeReadIsLeftOut)
{
    OpenThreeTests();
    {
        std::ofstream old(Path(seatrials::kBatchLogFile), std::ios::binary);
        old << "old log\r\n";
    }
    // While the replace question is open, test.dat loses its last record.
    boxRecorder_.fallback = [this](const platform::MessageBoxRequest& r) {
        if (r.buttons == platform::MsgButtons::YesNo) {
            std::filesystem::resize_file(Path("Test/test.dat"), 2 * 400);
            return platform::MsgAnswer::Yes;
        }
        return platform::MsgAnswer::Ok;
    };
    seatrials::Batches(false);
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 10u);
    EXPECT_EQ(log[5], Member(1, 1, "Prop 1", 13, 3, "N/A"));
    EXPECT_EQ(log[6], "");
}

TEST_F(BatchesCommand, BlankPropNamesStillHaveAFieldOfOneCharacter)
{
    records::PropRecord blank = test_db::MakeProp(1, "");
    WriteProps({blank});
    TestRecord t = Test(1, 1, 3);
    t.Prop.SetUtf8("");
    Open({t});
    seatrials::Batches(false);
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[2], Member(1, 1, "", 1, 3, "N/A"));
}

TEST_F(BatchesCommand, ACancelledFeatureDialogWritesNothing)
{
    OpenThreeTests();
    records::Slots.Design = [] { core::OkFlag = false; };
    seatrials::Batches(false);
    EXPECT_FALSE(std::filesystem::exists(Path(seatrials::kBatchLogFile)));
    EXPECT_TRUE(boxes_.empty());
}

}  // namespace
