// The Tests commands that read test.dat, each allocation of a command
// refused in turn as a system short of memory refuses one: every refusal
// ends in the command's box about the memory with the files as they were
// (or as its success leaves them), and the program goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "dbcommands/state.h"
#include "platform/application.h"
#include "platform/frame.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "seatrials/batches.h"
#include "seatrials/histogram_chart.h"
#include "seatrials/histograms.h"
#include "seatrials/state.h"
#include "solvers/state.h"

#include "charts/chart_window.h"
#include "records/refused_allocation_sweep.h"
#include "support/child_process.h"

namespace {

class TestsCommandsRefused : public test_db::RefusedAllocationFixture {
protected:
    void SetUp() override
    {
        RefusedAllocationFixture::SetUp();
        // The feature dialog accepted as it opens.
        records::Slots.Design = [] { core::OkFlag = true; };
    }
    void TearDown() override
    {
        platform::CloseFrame();
        RefusedAllocationFixture::TearDown();
    }
    // The tests database connected and read, as Tests > Open Database
    // leaves it.
    void OpenTheDatabase()
    {
        UseTestDb();
        records::OpenTestBase();
        boxes_.clear();
    }
    // Every live trial in the histograms: each with a measured and a
    // calculated speed and rpm that spread over some bins; the project's
    // prop, with no feature that must agree, matches every test.
    void HistogramOfEveryTrial()
    {
        std::vector<records::TestRecord> trials = ReadTests("Test/test.dat");
        for (records::TestRecord& t : trials) {
            t.Good = true;
            t.KMH = 40.0f;
            t.CalcKMH = 36.0f + 0.5f * static_cast<float>(t.I % 17);
            t.RPM = 5000.0f;
            t.CalcRPM = 4600.0f + 50.0f * static_cast<float>(t.I % 13);
        }
        WriteTests("Test/test.dat", trials);
        EveryTrialMatchesTheProjectsProp();
    }
    // The boxes about the memory: the command's, or its opening's.
    int MemoryBoxes() const
    {
        int count = 0;
        for (const auto& b : boxes_)
            if (b.text.find("not enough memory") != std::string::npos) ++count;
        return count;
    }
};

// The sweeps of the commands' thousands of allocations, in parts: each
// part a test of its own, so that the folder's shards run them side by
// side and none takes long on a busy computer.
constexpr int kSweepParts = 6;
class TestsCommandsRefusedPart : public TestsCommandsRefused, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(Sweep, TestsCommandsRefusedPart, ::testing::Range(0, kSweepParts));

TEST_P(TestsCommandsRefusedPart, FindPropSeriesWritesItsWholeLogOrNone)
{
    workingFiles_ = {seatrials::kBatchLogFile};
    Sweep([] { seatrials::Batches(false); },
          [this](const std::string& which) {
              EXPECT_EQ(MemoryBoxes(), 1) << which << AllBoxes();
              EXPECT_FALSE(core::OkFlag) << which;
              // What the series took is given back.
              EXPECT_EQ(dbcommands::GroupCount, 0) << which;
              EXPECT_TRUE(dbcommands::PropGroups.empty()) << which;
          },
          [this] { OpenTheDatabase(); }, 100, GetParam(), kSweepParts);
}

// Tests > Histogram over every live trial, its charts drawn in their
// windows and its classes written back (Yes to its question).  Its box
// says that test.dat is unchanged only before the question; after it, the
// write-back has begun, and test.dat holds all the new classes or none.
TEST_P(TestsCommandsRefusedPart, HistogramDrawsAndWritesItsClassesOrNone)
{
    chartstest::OpenProgramChartWindow();
    HistogramOfEveryTrial();
    Sweep([] { seatrials::Histo(false); },
          [this](const std::string& which) {
              EXPECT_EQ(MemoryBoxes(), 1) << which << AllBoxes();
              const bool writingBack = AnyBoxWithText("Write histo data");
              EXPECT_EQ(AnyBoxWithText("The tests database is unchanged."), !writingBack) << which << AllBoxes();
              EXPECT_EQ(AnyBoxWithText("The tests database holds all the new classes or none."), writingBack)
                  << which << AllBoxes();
              EXPECT_FALSE(core::OkFlag) << which;
              EXPECT_FALSE(core::RunFlag) << which;
              EXPECT_FALSE(core::PayloadSeriesMode) << which;
              EXPECT_FALSE(solvers::CalcOptions.QuietBatch) << which;
              EXPECT_TRUE(records::TestSample.empty()) << which;
          },
          [this] { OpenTheDatabase(); }, 100, GetParam(), kSweepParts);
}

// Tests > Histogram where the system refuses every thread the toolkit's
// painter would hand its fills to (an address space with no room left for
// a thread's stack): the charts are drawn all the same, and the command
// ends.  In a process of its own, whose toolkit stays so.
TEST_F(TestsCommandsRefused, HistogramDrawsItsChartsWhereNoThreadCanStart)
{
    chartstest::OpenProgramChartWindow();
    HistogramOfEveryTrial();
    OpenTheDatabase();
    const std::string end = testsupport::EndInChild([this] {
        platform::RefuseToolkitThreads();
        seatrials::Histo(false);
        return core::OkFlag && AnyBoxWithText("Write histo data") &&
               platform::ChildWindowExists(seatrials::kSpeedHistogramWindow) &&
               platform::ChildWindowExists(seatrials::kRpmHistogramWindow);
    });
    EXPECT_EQ(end, "");
}

}  // namespace
