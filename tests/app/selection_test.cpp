#include "app/selection.h"

#include "app_fixture.h"
#include "core/status.h"
#include "support/status_lines.h"

namespace {

class SelectionTest : public apptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        core::Language = 2;
    }
    testsupport::StatusRecorder status;
    std::vector<std::string>& lines = status.page;
};

TEST_F(SelectionTest, NothingLoadedLeavesOnlyTheEmptyFirstLine)
{
    app::ShowSelectionNow();
    EXPECT_EQ(lines, std::vector<std::string>{""});
    EXPECT_EQ(core::StatusPosition.y, 5);
}

TEST_F(SelectionTest, NamesWithTheirUnsavedMarks)
{
    core::UsedTest = 125;
    core::HullLoaded = core::MotorLoaded = core::PropLoaded = true;
    records::CurrentHull.Name.SetUtf8("Hull A");
    records::CurrentHull.Edited = true;
    records::CurrentMotor.Name.SetUtf8("Motor B");
    records::ProjectProps.resize(2);
    records::ProjectProps[0].Name.SetUtf8(std::string(64, 'p'));
    records::ProjectProps[0].Edited = true;
    records::ProjectProps[1].Name.SetUtf8("Prop 2");
    records::PropCount = 2;
    records::SelectedProp = 1;
    app::ShowSelectionNow();
    EXPECT_EQ(lines, (std::vector<std::string>{"", " Used test:    125", " Current hull: Hull A*", " Current motor: Motor B",
                                               " Props:", " " + std::string(64, 'p') + "*", " Prop 2",
                                               " Selected prop: " + std::string(64, 'p') + "*"}));
    EXPECT_EQ(core::ShownPropCount, 2);
}

TEST_F(SelectionTest, SelectedTestIsReloadedAndAGoneKeyStopsAtTheLastRecord)
{
    OpenDemoData();
    records::TestUnit = platform::FirstFreeUnit();
    ASSERT_TRUE(platform::OpenDirectFile(records::TestUnit, core::FolderPaths.Test + "test.dat",
                                         records::kTestRecordLength, platform::FileAccess::Read));
    records::TestRecordCount = platform::DirectRecordCount(records::TestUnit);
    ASSERT_GT(records::TestRecordCount, 3);
    core::SelectedTestIndex = 1;
    core::SelectedTestKey = 3;
    app::ShowSelectionNow();
    EXPECT_EQ(records::TestBuffer.I, 3);
    core::SelectedTestKey = 99999;
    records::TestBuffer.I = 2;
    app::ShowSelectionNow();
    EXPECT_EQ(records::TestBuffer.I, 2);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
