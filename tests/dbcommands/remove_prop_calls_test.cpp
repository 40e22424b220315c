// The file calls of Prop > Remove of a prop used in tests, its tests moved
// to a replacement, over 5 000 trials and 2 000 props: on a folder kept on a
// network share each call costs milliseconds, so the command's calls must
// grow with the bytes it moves, not with the records it passes over.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "core/state.h"
#include "dbcommands/remove_prop.h"
#include "dbcommands/select_prop_dialog.h"
#include "dbcommands/state.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "records/record_io.h"
#include "records/testdb_fixture.h"

namespace {

using platform::MsgAnswer;
using records::TestRecord;
using testsupport::MakeProp;
using testsupport::MakeTest;

constexpr int kTrials = 5000;
constexpr int kProps = 2000;
// Every 250th trial on the prop removed: 20 tests to move.
constexpr int kEvery = 250;
constexpr std::int64_t kTrialBytes = std::int64_t{kTrials} * records::kTestRecordLength;

class RemovePropCalls : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        std::vector<records::PropRecord> props;
        for (int k = 1; k <= kProps; ++k) props.push_back(MakeProp(k, "Prop " + std::to_string(k)));
        WriteProps(props);
        WriteHulls({testsupport::MakeHull(1, "Hull 1")});
        WriteMotors({testsupport::MakeMotor(1, "Motor 1")});
        for (int n = 1; n <= kTrials; ++n) {
            TestRecord t = MakeTest(n, n % kEvery == 7 ? 1 : 3 + (n * 97) % (kProps - 2));
            t.Del = n % 50 == 0;
            trials_.push_back(t);
        }
        WriteTests("Test/test.dat", trials_);
        UseTestDb();
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        records::ProjectProps = {MakeProp(1, "Prop 1")};
        records::PropCount = 1;
        core::PropLoaded = true;
    }
    std::vector<TestRecord> trials_;
};

TEST_F(RemovePropCalls, MovingTheTestsOfARemovedPropTakesAFewHundredCalls)
{
    answers_ = {MsgAnswer::Yes, MsgAnswer::Ok};
    platform::DialogScript remove;
    remove.SelectMany(1060, {1}).Check(1093, true).Click(1);
    platform::PushDialogScript(249, remove);
    platform::DialogScript pick;
    pick.Pick(1174, "Prop 2").Click(1);
    platform::PushDialogScript(dbcommands::kSelectPropDialogEn, pick);

    const std::int64_t before = platform::FileCalls();
    dbcommands::RemoveProp();
    const std::int64_t calls = platform::FileCalls() - before;
    std::cout << "Prop > Remove, " << kTrials / kEvery << " tests moved: " << calls << " calls\n";

    EXPECT_EQ(platform::PendingDialogScripts(), 0);
    EXPECT_EQ(records::PropList.Find(1), 0);
    // One call a record would take 10 000: the tests read to find the prop's
    // and each test's prop looked up.
    EXPECT_LE(calls, 300);
    // test.dat read twice in pieces (the search, the opening after the
    // move) and each moved test written: a count that stopped counting
    // stays below it.
    const int moved = kTrials / kEvery;
    EXPECT_GE(calls, 2 * test_db::PiecesOf(kTrialBytes) + moved);

    // The moved tests hold the replacement, every other test as it was.
    const std::vector<TestRecord> stored = ReadTests("Test/test.dat");
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(kTrials));
    int relinked = 0;
    for (std::size_t k = 0; k < stored.size(); ++k) {
        TestRecord expected = trials_[k];
        if (expected.PropKey == 1 && !expected.Del) {
            records::CopyPropIntoTest(MakeProp(2, "Prop 2"), expected);
            ++relinked;
        }
        ASSERT_EQ(records::PackTest(stored[k]), records::PackTest(expected)) << k;
    }
    EXPECT_EQ(relinked, moved);
}

}  // namespace
