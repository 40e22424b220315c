// The feature dialog and the data selection dialog over DataSelection, in
// both languages, through the scripted backend.
#include "results/data_selection_dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/state.h"
#include "platform/dialog_script.h"
#include "records/test_selection.h"
#include "support/dialog_runs.h"
#include "support/message_boxes.h"

namespace {

using records::DataSelection;
using testsupport::RunScriptedDialog;

// Every switch of the four groups and the level, in one comparable list.
std::vector<int> GroupSwitches()
{
    const auto& s = DataSelection;
    // The expected lists in the tests are matched by position, so a new switch must go in together
    // with a new value in those lists. Positions count from 0: tests 0 to 5, hulls 6 to 9, motors
    // 10 and 11, props 12 to 15, and the level at 16.
    return {s.AnyTest, s.SpeedAndRpm, s.RpmOnly, s.PositiveSlipOnly, s.SpeedOnly, s.SelectedOnly,
            s.CurrentHullOnly, s.RigidOnly, s.InflatableOnly, s.AnyHull,
            s.CurrentMotorOnly, s.AnyMotor,
            s.ProjectPropsOnly, s.SizeAndStructure, s.StructureOnly, s.AnyProp,
            s.SizeFuzziness};
}

std::vector<int> Features()
{
    const auto& s = DataSelection;
    // Same order as check boxes 11 to 15 of the feature dialog, so {1, 0, 0, 1, 0} means boxes 11
    // and 14 are on.
    return {s.SameMaterial, s.SameBlades, s.SameExhaust, s.SameSeries, s.SameSurfacePiercing};
}

int SelectionDialogOf(int language)
{
    return language == 2 ? results::kDataSelectionDialogEn : results::kDataSelectionDialogRu;
}

class DesignDialogTest : public ::testing::Test {
protected:
    // Lives through a whole test, not one language pass, so a loop that counts boxes has to clear
    // it at the start of each pass.
    testsupport::MessageBoxRecorder boxes_;
};

TEST_F(DesignDialogTest, NoFeatureCheckedIsRefusedInRussianAndCancelThenKeepsTheFeatures)
{
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        records::ResetTestSelectionState();
        boxes_.boxes.clear();
        const std::vector<int> before = Features();   // 1, 2, 3 on
        platform::DialogScript s;
        s.Step([](platform::Dialog& d) {
             // The Russian title is expected in both passes, because the same dialog resource
             // serves both languages.
             EXPECT_EQ(d.Title(), "Выделять по признакам");
             EXPECT_TRUE(d.Logical(11));
             EXPECT_TRUE(d.Logical(12));
             EXPECT_TRUE(d.Logical(13));
             EXPECT_FALSE(d.Logical(14));
             EXPECT_FALSE(d.Logical(15));
         })
            .Check(11, false)
            .Check(12, false)
            .Check(13, false)
            .Click(1)
            .Step([this](platform::Dialog& d) {
                EXPECT_TRUE(d.IsRunning());   // the refusal keeps the dialog open
                EXPECT_EQ(boxes_.boxes.size(), 1u);
            })
            .Click(2);
        // The third argument says whether the run should end with OK; here the refused OK is
        // followed by Cancel, so it is false.
        auto run = RunScriptedDialog(results::kDesignDialog, s, false, [] { results::Design(); });
        EXPECT_EQ(run->exitCode, 2);
        // Must stop the test on failure, since the lines below index the first box.
        ASSERT_EQ(boxes_.boxes.size(), 1u);
        EXPECT_EQ(boxes_.boxes[0].text, "Хотя бы один признак должен быть выбран");
        EXPECT_EQ(boxes_.boxes[0].caption, "Ошибка");
        EXPECT_EQ(boxes_.boxes[0].icon, platform::MsgIcon::Stop);
        EXPECT_EQ(Features(), before);
    }
}

TEST_F(DesignDialogTest, OkStoresTheFeaturesAndLogsTheirNumbers)
{
    const auto old = std::filesystem::current_path();
    // The log goes to the current directory under a fixed name. The process id in the directory
    // name keeps test processes running at the same time from reading each other's log.
    const auto dir = std::filesystem::temp_directory_path() / ("design_log_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        records::ResetTestSelectionState();
        core::LogEnabled = true;
        ASSERT_TRUE(core::OpenLog());
        platform::DialogScript s;
        s.Check(12, false).Check(13, false).Check(14).Click(1);
        RunScriptedDialog(results::kDesignDialog, s, true, [] { results::Design(); });
        // Closed before the file is read, so that the text still buffered by the log is in it.
        core::CloseLog();
        EXPECT_EQ(Features(), (std::vector<int>{1, 0, 0, 1, 0}));
        EXPECT_TRUE(boxes_.boxes.empty());

        // Binary mode, since the expected text spells out its \r\n line ends.
        std::ifstream in(dir / "Log.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // Boxes 11 and 14 remain checked, which gives the numbers 1 and 4. Both passes use the
        // same file and expect a single run in it, so opening the log has to start the file
        // afresh.
        EXPECT_EQ(text.str(), "\r\nRunning design sub...\r\n\r\n Design options:  1 4  \r\n\r\n...done design sub\r\n");
    }
    core::LogEnabled = false;
    // Leave the directory before deleting it, or the process would be left with a current
    // directory that no longer exists.
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

TEST_F(DesignDialogTest, TheSurfacePiercingFeatureAloneIsEnough)
{
    platform::DialogScript s;
    // Box 15 must count in the check for an empty choice: with 11 to 13 off and 15 on, OK is
    // accepted and no message box appears.
    s.Check(11, false).Check(12, false).Check(13, false).Check(15).Click(1);
    RunScriptedDialog(results::kDesignDialog, s, true, [] { results::Design(); });
    EXPECT_EQ(Features(), (std::vector<int>{0, 0, 0, 0, 1}));
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(DesignDialogTest, TheCloseButtonIsCancel)
{
    platform::DialogScript s;
    s.Check(14).Check(11, false).Close();
    RunScriptedDialog(results::kDesignDialog, s, false, [] { results::Design(); });
    // Had the edits been stored, the list would read {0, 1, 1, 1, 0}; the close button drops both
    // of them.
    EXPECT_EQ(Features(), (std::vector<int>{1, 1, 1, 0, 0}));
}

class DataSelectionDialogTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::DialogScriptRun> Run(const platform::DialogScript& s, bool expectOk)
    {
        // The resource follows the current language, so a test must call SetLanguage before Run;
        // otherwise the script waits on the other language's dialog.
        return RunScriptedDialog(SelectionDialogOf(core::Language), s, expectOk,
                                 [] { results::DataSelectionDialog(); });
    }
    testsupport::MessageBoxRecorder boxes_;
};

TEST_F(DataSelectionDialogTest, ShowsTheSwitchesAndTheLevelAndOffersTheFeaturesInRussianOnly)
{
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        platform::DialogScript s;
        s.Step([language](platform::Dialog& d) {
             EXPECT_EQ(d.Title(), language == 2 ? "Data Selection Options" : "Параметры выбора данных");
             // These four buttons stand for AnyTest, AnyHull, AnyMotor and SizeAndStructure, the
             // switches found on after OK below.
             for (int id : {31, 54, 42, 22})
                 EXPECT_TRUE(d.Logical(id)) << id;
             for (int id : {32, 33, 34, 35, 36, 51, 52, 53, 55, 41, 21, 23, 24})
                 EXPECT_FALSE(d.Logical(id)) << id;
             // The level names are Russian in the English dialog too. The assertion leaves just
             // this step when it fails, not the whole test.
             ASSERT_EQ(d.Int(1171, platform::DlgNumItems), 4);
             EXPECT_EQ(d.Text(1171, 1), "Высокая");
             EXPECT_EQ(d.Text(1171, 4), "Отсутствует");
             // Combo items count from 1 and match the stored level, so level 2 shows as item 2.
             EXPECT_EQ(d.Int(1171), 2);
             EXPECT_TRUE(d.Enabled(1171));
             EXPECT_TRUE(d.Enabled(24));
             EXPECT_EQ(d.Logical(1296, platform::DlgVisible), language == 1);
         }).Click(1);
        Run(s, true);
        // OK on an untouched dialog must write back what it showed: positions 0, 9, 11 and 13 on,
        // level 2.
        EXPECT_EQ(GroupSwitches(), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 2}));
    }
}

TEST_F(DataSelectionDialogTest, ProjectOnlyGreysTheLevelAndSizeAndStructureAgainShowsItemOne)
{
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        records::ResetTestSelectionState();
        platform::DialogScript s;
        s.Click(21)
            .Step([](platform::Dialog& d) {
                EXPECT_FALSE(d.Enabled(1171));
                EXPECT_FALSE(d.Enabled(1296));
                // The combo shows item 1 while the stored level is 0: the shown item and the level
                // part ways as soon as the combo is greyed.
                EXPECT_EQ(d.Int(1171), 1);
                EXPECT_EQ(DataSelection.SizeFuzziness, 0);
                EXPECT_TRUE(DataSelection.ProjectPropsOnly);
                EXPECT_FALSE(DataSelection.SizeAndStructure);
            })
            .Click(23)
            .Step([](platform::Dialog& d) {
                // Button 23 leaves the level greyed but brings the features button back, so the
                // two controls follow different rules.
                EXPECT_FALSE(d.Enabled(1171));
                EXPECT_TRUE(d.Enabled(1296));
            })
            .Click(22)
            .Step([](platform::Dialog& d) {
                EXPECT_TRUE(d.Enabled(1171));
                EXPECT_TRUE(d.Enabled(1296));
                // Returning to button 22 does not bring back the earlier level 2. The combo stays
                // on item 1 and the level stays 0 until OK reads the combo.
                EXPECT_EQ(d.Int(1171), 1);
                EXPECT_EQ(DataSelection.SizeFuzziness, 0);
            })
            .Click(1);
        Run(s, true);
        EXPECT_TRUE(DataSelection.SizeAndStructure);
        EXPECT_FALSE(DataSelection.ProjectPropsOnly);
        EXPECT_EQ(DataSelection.SizeFuzziness, 1);   // the item shown, now enabled
    }
}

TEST_F(DataSelectionDialogTest, OkStoresTheLevelOfTheItemChosenOrZero)
{
    struct Case {
        int propRadio;
        int startLevel;   // shown when the dialog opens
        int item;         // chosen in the combo, 0 = none chosen
        int stored;
    };
    // The combo counts just with button 22. In {21, 2, 3, 0} the dialog opens at level 2, item 3
    // is picked, then button 21 greys the combo and OK stores 0 instead of 3.
    const Case cases[] = {
        {22, 2, 4, 4},   // "Отсутствует": no size check
        {22, 2, 3, 3},
        {22, 0, 0, 0},   // no item chosen reads as 0
        {21, 2, 3, 0},   // greyed combo: sizes not compared
        {23, 2, 1, 0},
        {24, 2, 2, 0},
    };
    for (int language : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(language) + ": radio " + std::to_string(c.propRadio) + ", item " +
                         std::to_string(c.item));
            core::SetLanguage(language);
            records::ResetTestSelectionState();
            // Set after the reset, so that the reset cannot override the starting level.
            DataSelection.SizeFuzziness = static_cast<std::int8_t>(c.startLevel);
            platform::DialogScript s;
            s.Step([&c](platform::Dialog& d) { EXPECT_EQ(d.Int(1171), c.startLevel); });
            // The item is picked before the prop button is clicked, while the combo is still
            // enabled.
            if (c.item > 0) s.Select(1171, c.item);
            // Button 22 is already on after the reset and needs no click.
            if (c.propRadio != 22) s.Click(c.propRadio);
            s.Click(1);
            Run(s, true);
            EXPECT_EQ(DataSelection.SizeFuzziness, c.stored);
        }
    }
}

TEST_F(DataSelectionDialogTest, OkReadsEveryGroupAndRadio55SetsNoHullSwitch)
{
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        records::ResetTestSelectionState();
        platform::DialogScript s;
        s.Click(34).Click(55).Click(41).Click(23).Click(1);
        Run(s, true);
        // Button 34 gives position 3, 41 gives 10 and 23 gives 14. Button 55 leaves the hull
        // positions 6 to 9 at 0, and button 23 makes the level 0.
        EXPECT_EQ(GroupSwitches(), (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}));

        // Opened again: no hull button is checked, and OK keeps it so.
        platform::DialogScript again;
        again.Step([](platform::Dialog& d) {
                 for (int id : {51, 52, 53, 54, 55})
                     EXPECT_FALSE(d.Logical(id)) << id;
                 EXPECT_TRUE(d.Logical(34));
                 EXPECT_TRUE(d.Logical(41));
                 EXPECT_TRUE(d.Logical(23));
                 EXPECT_FALSE(d.Enabled(1171));
             })
            .Click(52)
            .Click(1);
        Run(again, true);
        // One click on a hull button is enough to leave the state with no hull switch; AnyHull
        // does not come back by itself.
        EXPECT_TRUE(DataSelection.RigidOnly);
        EXPECT_FALSE(DataSelection.AnyHull);
    }
}

TEST_F(DataSelectionDialogTest, CorrectionModeGreysAnyProp)
{
    for (int language : {1, 2}) {
        for (bool correction : {true, false}) {
            SCOPED_TRACE(std::to_string(language) + (correction ? " correction" : ""));
            core::SetLanguage(language);
            // Set before the dialog opens, since the first step already checks which buttons are
            // enabled.
            core::CorrectionMode = correction;
            platform::DialogScript s;
            s.Step([correction](platform::Dialog& d) {
                 for (int id : {21, 22, 23})
                     EXPECT_TRUE(d.Enabled(id)) << id;
                 EXPECT_EQ(d.Enabled(24), !correction);
             }).Click(2);
            Run(s, false);
        }
    }
    // The mode is global; left on, it would grey button 24 for later tests.
    core::CorrectionMode = false;
}

TEST_F(DataSelectionDialogTest, CancelRestoresEverySwitchAndTheLevel)
{
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        records::ResetTestSelectionState();
        // Differs from the level 2 used elsewhere as the start, so a Cancel that merely put back a
        // fixed 2 would fail here.
        DataSelection.SizeFuzziness = 3;
        const std::vector<int> before = GroupSwitches();
        platform::DialogScript s;
        s.Click(36).Click(53).Click(41).Select(1171, 4).Click(24).Step([](platform::Dialog&) {
             // The prop buttons write through at once.
             EXPECT_TRUE(DataSelection.AnyProp);
             EXPECT_EQ(DataSelection.SizeFuzziness, 0);
         }).Click(2);
        Run(s, false);
        // Button 24 has already changed the prop switches and the level, so Cancel has to put back
        // saved values; skipping the store on OK would not be enough.
        EXPECT_EQ(GroupSwitches(), before);
    }
}

TEST_F(DataSelectionDialogTest, TheFeaturesButtonRunsTheFeatureDialog)
{
    // The features button is visible just in the Russian dialog.
    core::SetLanguage(1);
    platform::DialogScript features;
    features.Check(14).Click(1);
    // Queued before the outer dialog runs, because the click on 1296 opens the feature dialog from
    // inside that run.
    auto design = platform::PushDialogScript(results::kDesignDialog, features);
    platform::DialogScript s;
    s.Click(1296)
        .Step([](platform::Dialog& d) {
            // OK in the inner dialog ends that dialog alone, and its features are stored before
            // the outer one is closed.
            EXPECT_TRUE(d.IsRunning());
            EXPECT_TRUE(DataSelection.SameSeries);
        })
        .Click(1);
    Run(s, true);
    EXPECT_TRUE(design->ran);
    EXPECT_TRUE(design->errors.empty());
    EXPECT_EQ(Features(), (std::vector<int>{1, 1, 1, 1, 0}));
}

// The real windows in each language: the real buttons reach the callbacks,
// and a click on "project only" greys the level.
TEST(DataSelectionWidgets, TheRealButtonsReachTheCallbacks)
{
    for (int language : {2, 1}) {
        SCOPED_TRACE(language);
        core::SetLanguage(language);
        int shown = 0;
        platform::SetDialogShownHook([&](platform::Dialog& d) {
            ++shown;
            // Button 21 belongs to the selection dialog, so the feature dialog just gets the
            // Cancel click.
            if (d.ResourceId() != results::kDesignDialog) {
                EXPECT_TRUE(platform::SimulateClick(d, 21));
                EXPECT_FALSE(d.Enabled(1171));
            }
            EXPECT_TRUE(platform::SimulateClick(d, 2));
            // If the simulated Cancel did not work, this ends the dialog so that the test fails
            // instead of hanging.
            if (d.IsRunning())
                d.Exit(-99);
        });
        // Raised beforehand, so that finding it false afterwards shows that the cancelled dialog
        // cleared it.
        core::OkFlag = true;
        results::Design();
        EXPECT_FALSE(core::OkFlag);
        core::OkFlag = true;
        results::DataSelectionDialog();
        // The hook holds a reference to the local counter, so it must be removed before that goes
        // out of scope.
        platform::SetDialogShownHook(nullptr);
        EXPECT_EQ(shown, 2);
        EXPECT_FALSE(core::OkFlag);
        // The click on 21 had switched to project props and greyed the level; Cancel brings back
        // SizeAndStructure and level 2.
        EXPECT_TRUE(DataSelection.SizeAndStructure);
        EXPECT_EQ(DataSelection.SizeFuzziness, 2);
    }
}

// The level "Отсутствует" that the dialog stores compares no size: a prop
// twice the reference's size still matches on its features.
TEST(DataSelectionLevel, LevelFourComparesNoSize)
{
    DataSelection.SizeFuzziness = 4;
    const bool flat = false;
    const float d1 = 0.25f, p1 = 0.30f, d2 = 0.50f, p2 = 0.60f;
    const std::int8_t blades = 3, material = 1, exhaust = 2;
    const std::int32_t series = 7;
    // Diameter and pitch arguments are both doubled, 0.25 to 0.50 and 0.30 to 0.60, while the rest
    // are equal on both sides, so size alone can decide the result.
    EXPECT_TRUE(records::PropMatchesSelection(flat, d2, p2, blades, material, exhaust, series, flat, d1, p1, blades,
                                              material, exhaust, series));
    // The same pair at level 3 is rejected, which shows that the match above comes from the level
    // and not from the equal features.
    DataSelection.SizeFuzziness = 3;
    EXPECT_FALSE(records::PropMatchesSelection(flat, d2, p2, blades, material, exhaust, series, flat, d1, p1, blades,
                                               material, exhaust, series));
}

}  // namespace
