// Another program rewrites a prop record in place while the program keeps
// the prop database open.  A Tests command that reads every test with its
// prop finds the prop's place holding other bytes, loads nothing there and
// passes over the tests of that prop; given from the menu, it is followed by
// the prop database listed again, with the box that names the file and asks
// for the command once more: no command is silent about it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/frame.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/state.h"
#include "results/data_selection_dialogs.h"
#include "seatrials/batches.h"

namespace {

class StaleListsMenu : public apptest::AppFixture {};

TEST_F(StaleListsMenu, ATestsCommandThatMetAChangedPropIsFollowedByThePropsListedAgain)
{
    constexpr int kTestsMenu = 6, kFindPropSeries = 8;
    OpenDemoProjectInFrame(kRunaboutProject, 2);
    OpenTestsDatabaseInFrame(2);
    boxes.clear();
    // Another program puts another version of every prop in place, each
    // record in its own place: the key stays, the diameter differs.
    const auto file = Folder() / "Props" / "AllProps.prb";
    auto bytes = apptest::ReadFileBytes(file);
    ASSERT_EQ(bytes.size() % records::kPropRecordLength, 0u);
    for (std::size_t at = 0; at < bytes.size(); at += records::kPropRecordLength) {
        records::PropBytes one{};
        std::copy_n(bytes.begin() + static_cast<long>(at), one.size(), one.begin());
        records::PropRecord prop;
        records::UnpackProp(one, prop);
        if (prop.Key == 0) continue;
        prop.Diameter += 0.01f;
        const records::PropBytes changed = records::PackProp(prop);
        std::copy(changed.begin(), changed.end(), bytes.begin() + static_cast<long>(at));
    }
    apptest::WriteFileBytes(file, bytes);

    // The features dialog accepted as it stands; the log file replaced.
    platform::DialogScript ok;
    ok.Click(1);
    platform::PushDialogScript(results::kDesignDialog, ok);
    answers = {platform::MsgAnswer::Yes};
    ASSERT_TRUE(platform::ChooseMenuItem(kTestsMenu, kFindPropSeries));
    std::string all;
    for (const auto& box : boxes) all += "\n" + box.text;
    EXPECT_NE(all.find("The database file\r" + file.string() + "\rwas changed by another program while it was open"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("Please give the command once more."), std::string::npos) << all;
    EXPECT_FALSE(records::DatabaseListStale(records::PropDatabase()));
}

}  // namespace
