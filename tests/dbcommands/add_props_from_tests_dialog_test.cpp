// The "Add Props..." picker of Prop > Find In Tests.
#include "dbcommands/add_props_from_tests_dialog.h"

#include <filesystem>

#include "dbcommands/state.h"
#include "platform/dialog_script.h"
#include "records/testdb_fixture.h"
#include "support/dialog_runs.h"

namespace {

using records::PropRecord;

// Starts in English, whose template is 161; the Russian one is 107. Each test supplies the found
// props through Found before it opens the dialog, which takes its lines from those globals.
class AddPropsFromTests : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
    }
    // The found props: keys with their test counts.
    static void Found(const std::vector<std::pair<int, int>>& keysAndCounts)
    {
        // The keys and counts are parallel lists, where one index means one prop, and a separate
        // count gives their length. All three are replaced together so that nothing from an
        // earlier search remains.
        dbcommands::FoundPropKeys.clear();
        dbcommands::FoundPropTestCounts.clear();
        for (const auto& [key, count] : keysAndCounts) {
            dbcommands::FoundPropKeys.push_back(key);
            dbcommands::FoundPropTestCounts.push_back(count);
        }
        dbcommands::FoundPropCount = static_cast<int>(keysAndCounts.size());
    }
    // The list's lines in the order the dialog gave them (item k as set).
    static std::vector<std::string> Lines(platform::Dialog& d)
    {
        std::vector<std::string> lines;
        for (int k = 1; k <= d.Int(1174, platform::DlgNumItems); ++k) lines.push_back(d.Text(1174, k));
        // Sorting makes the comparison independent of the order in which the control numbers its
        // items. A blank sorts before a digit, so the padded counts come out in numeric order.
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Selects the lines of these texts (a program write; Add reads it).
    static void SelectLines(platform::Dialog& d, const std::vector<std::string>& texts)
    {
        // Matches the whole line, count and padding included, and selects every line with that
        // text. A text that is not found is passed over silently, so the result checks have to
        // notice it.
        for (const std::string& text : texts)
            for (int k = 1; k <= d.Int(1174, platform::DlgNumItems); ++k)
                if (d.Text(1174, k) == text) d.SetLogical(1174, true, k);
    }
    // The caller states whether the dialog should end accepted or cancelled, so the tests need not
    // check the OK flag themselves.
    std::shared_ptr<platform::DialogScriptRun> Run(const platform::DialogScript& s, bool expectOk, int id = 161)
    {
        return testsupport::RunScriptedDialog(id, s, expectOk, [] { dbcommands::AddPropsFromTestsDialog(); });
    }
};

TEST_F(AddPropsFromTests, CountsAreRightAlignedToTheWidestAndALineReturnsItsProp)
{
    WriteProps({test_db::MakeProp(4, "Alpha"), test_db::MakeProp(5, "Bravo"), test_db::MakeProp(6, "Charlie")});
    // The widest count, 100, has three digits, so 7 gets two leading blanks and 25 gets one.
    Found({{4, 100}, {5, 7}, {6, 25}});
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(Lines(d), (std::vector<std::string>{"  7x Bravo", " 25x Charlie", "100x Alpha"}));
     })
        .Pick(1174, "  7x Bravo")
        .Click(1);
    Run(s, true);
    EXPECT_EQ(dbcommands::ChosenPropCount, 1);
    // The result is the record number, not the key: Bravo has key 5 but is the second record
    // written.
    EXPECT_EQ(dbcommands::ChosenProps, (std::vector<std::int32_t>{2}));
}

TEST_F(AddPropsFromTests, OneFoundPropHasNoLeadingBlankAndANameWithAnXIsCutAtTheCountsX)
{
    // The name has an "x" of its own, both between words and between digits. Cutting the line at a
    // later one would leave "Rex 13x17" or "17", which names no prop; the cut must fall at the
    // first, after the count.
    WriteProps({test_db::MakeProp(1, "Other"), test_db::MakeProp(3, "Max x Rex 13x17")});
    Found({{3, 4}});
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) { EXPECT_EQ(Lines(d), (std::vector<std::string>{"4x Max x Rex 13x17"})); })
        .Pick(1174, "4x Max x Rex 13x17")
        .Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1181), "3"); })
        .Click(1);
    Run(s, true);
    EXPECT_EQ(dbcommands::ChosenProps, (std::vector<std::int32_t>{2}));
}

TEST_F(AddPropsFromTests, AddReturnsTheSelectionInListOrderOrNothing)
{
    WriteProps({test_db::MakeProp(4, "Alpha"), test_db::MakeProp(5, "Bravo"), test_db::MakeProp(6, "Charlie")});
    // The found order, the key order and the record order all differ here, so a result in the
    // wrong order cannot pass by chance.
    Found({{6, 1}, {4, 2}, {5, 3}});
    platform::DialogScript none;
    none.Click(1);
    // Accepting with nothing selected still counts as OK and gives an empty choice.
    Run(none, true);
    EXPECT_EQ(dbcommands::ChosenPropCount, 0);
    EXPECT_TRUE(dbcommands::ChosenProps.empty());

    platform::DialogScript all;
    all.Step([](platform::Dialog& d) { SelectLines(d, {"1x Charlie", "2x Alpha", "3x Bravo"}); }).Click(1);
    Run(all, true);
    EXPECT_EQ(dbcommands::ChosenPropCount, 3);
    // In the order the list shows its lines (sorted): 1x, 2x, 3x.
    EXPECT_EQ(dbcommands::ChosenProps, (std::vector<std::int32_t>{3, 1, 2}));

    platform::DialogScript cancel;
    cancel.Step([](platform::Dialog& d) { SelectLines(d, {"2x Alpha"}); }).Click(2);
    Run(cancel, false);
    EXPECT_EQ(dbcommands::ChosenProps, (std::vector<std::int32_t>{3, 1, 2}));   // untouched
}

TEST_F(AddPropsFromTests, ThePaneShowsTheClickedPropWithoutSeriesAndTheSurfaceBoxOnlyDisplays)
{
    // 0.3683 m is 14.5 in, shown here as "14 1/2 (368)": this picker puts the millimetres in
    // brackets and leaves out the decimal inches.
    PropRecord surface = test_db::MakeProp(7, "Cleaver", 0.3683f, 0.3556f);
    surface.DiameterInches = 14;
    surface.DiameterNum = 1;
    surface.DiameterDen = 2;
    surface.PitchInches = 14;
    surface.SurfacePiercing = true;
    surface.Series = 5;
    surface.Material = 7;
    surface.MinMotorPower = 40;
    surface.MaxMotorPower = 90;
    PropRecord plain = test_db::MakeProp(8, "Plain", 0.254f, 0.3f);
    plain.DiameterInches = 10;
    plain.PitchInches = 12;
    WriteProps({surface, plain});
    // Series 5 is given a text on purpose. The series field 1290 must stay blank although the name
    // could be looked up, so the blank is not due to a missing table entry.
    records::PitchGroupTable = {records::PitchGroup{}};
    records::PitchGroupTable[0].Number = 5;
    records::PitchGroupTable[0].Text.SetUtf8("Five");
    records::PitchGroupCount = 1;
    Found({{7, 2}, {8, 1}});

    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         for (int id : {1181, 1183, 1185, 1186, 1187, 1243, 1244, 1290, 1303}) EXPECT_EQ(d.Text(id), " ") << id;
         EXPECT_FALSE(d.Logical(1426));
         EXPECT_FALSE(d.Enabled(1426));
     })
        .Pick(1174, "2x Cleaver")
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Text(1181), "7");
            // Material code 7 has no text, so the field falls back to "N/A".
            EXPECT_EQ(d.Text(1185), "N/A");
            EXPECT_EQ(d.Text(1186), "3-blade");
            EXPECT_EQ(d.Text(1243), "14 1/2 (368)");
            EXPECT_EQ(d.Text(1244), "14 (356)");
            EXPECT_EQ(d.Text(1290), " ");
            EXPECT_EQ(d.Text(1303), "40-90hp");
            EXPECT_TRUE(d.Logical(1426));
            // The box takes on the record's flag but stays disabled even with a prop selected, so
            // a user cannot change it.
            EXPECT_FALSE(d.Enabled(1426));
        })
        .Pick(1174, "1x Plain")
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Text(1243), "10 (254)");
            // This record was given no power range, so an estimate marked with a tilde is shown.
            EXPECT_EQ(d.Text(1303), "~15-30hp");
            EXPECT_FALSE(d.Logical(1426));
        })
        .Click(2);
    Run(s, false);
}

TEST_F(AddPropsFromTests, AKeyThePropDatabaseLacksIsNotListed)
{
    WriteProps({test_db::MakeProp(4, "Alpha")});
    // Key 9 has no record. Its two-digit count must not widen the column either: the remaining
    // line is "2x Alpha" with no leading blank, so the width comes from the props that are listed.
    Found({{9, 30}, {4, 2}});
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) { EXPECT_EQ(Lines(d), (std::vector<std::string>{"2x Alpha"})); })
        .Step([](platform::Dialog& d) { SelectLines(d, {"2x Alpha"}); })
        .Click(1);
    Run(s, true);
    EXPECT_EQ(dbcommands::ChosenProps, (std::vector<std::int32_t>{1}));
}

TEST_F(AddPropsFromTests, TwoPropsOfOneNameBothShowAndEitherGivesTheFirst)
{
    WriteProps({test_db::MakeProp(4, "Twin"), test_db::MakeProp(5, "Twin")});
    // Key 5 is record 2 but comes first among the found props. The line picked below belongs to
    // key 4, yet once the count is cut off both lines read "Twin", and the lookup goes through the
    // found props in their own order, not the database's.
    Found({{5, 3}, {4, 2}});
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) { SelectLines(d, {"2x Twin"}); }).Click(1);
    Run(s, true);
    EXPECT_EQ(dbcommands::ChosenProps, (std::vector<std::int32_t>{2}));   // key 5, found first
}

TEST_F(AddPropsFromTests, TheRussianDialogListsTheSameLines)
{
    core::Language = 1;
    WriteProps({test_db::MakeProp(4, "Винт")});
    // A single two-digit count sets the width itself, so the line starts without a blank.
    Found({{4, 12}});
    platform::DialogScript s;
    s.Pick(1174, "12x Винт")
        .Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1186), "3-лоп."); })
        .Click(1);
    // Id 107 must match the language set above, as the script is queued for that template.
    Run(s, true, 107);
    EXPECT_EQ(dbcommands::ChosenProps, (std::vector<std::int32_t>{1}));
}

}  // namespace
