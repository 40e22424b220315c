// The "Add props" picker: the filter that Apply switches on and off, the
// details pane, the choice it returns and the filter kept between openings.
#include "dbcommands/add_props_dialog.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "dbcommands/state.h"
#include "platform/dialog_script.h"
#include "platform/dialog_template.h"
#include "records/testdb_fixture.h"

namespace {

using records::PropRecord;

// A prop of a series with a blade count, material and stored power range
// (max 0: none stored).
PropRecord Prop(int key, const std::string& name, int series, int blades, int material, int minHp, int maxHp)
{
    // Both lengths are 0.3556 m, which is 14 in at 0.0254 m each, so they agree with the
    // whole-inch fields set below. A test that changes the diameter must change both forms,
    // because the pane prints the inches and the millimetres from separate fields.
    PropRecord p = testsupport::MakeProp(key, name, 0.3556f, 0.3556f);
    p.Series = series;
    p.Blades = static_cast<std::int8_t>(blades);
    p.Material = static_cast<std::int8_t>(material);
    p.MinMotorPower = static_cast<std::int16_t>(minHp);
    p.MaxMotorPower = static_cast<std::int16_t>(maxHp);
    p.DiameterInches = 14;
    p.PitchInches = 14;
    return p;
}

// Reads the dialog's own name list rather than the list control, so the tests also compare the
// control's item count to show that the two stay in step.
std::vector<std::string> ListedNames()
{
    std::vector<std::string> names;
    for (const auto& n : dbcommands::AddPropsList.Names) names.push_back(n.Utf8());
    return names;
}

// Each test starts in English with two named series. Template 256 goes with language 2 and
// template 255 with language 1, so a test that changes the language must also pass the other id to
// Run.
class AddProps : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        // The table and its separate count are set together. Numbers 5 and 6 get a text, while a
        // prop with another series number, such as 99, finds none and shows "N/A".
        records::PitchGroupTable.assign(2, records::PitchGroup{});
        records::PitchGroupTable[0].Number = 5;
        records::PitchGroupTable[0].Text.SetUtf8("Series five");
        records::PitchGroupTable[1].Number = 6;
        records::PitchGroupTable[1].Text.SetUtf8("Series six");
        records::PitchGroupCount = 2;
    }
    // Alpha: series 5, 3 blades, aluminium, 60-90 hp; Bravo: series 5, 4
    // blades, stainless, 30-59 hp; Charlie: series 6, 3 blades, aluminium, no
    // stored range.
    void ThreeProps()
    {
        WriteProps({Prop(1, "Alpha", 5, 3, 0, 60, 90), Prop(2, "Bravo", 5, 4, 1, 30, 59),
                    Prop(3, "Charlie", 6, 3, 0, 0, 0)});
    }
    // The script has to be queued before the dialog opens, since the dialog plays it while it
    // runs. The ran flag catches a dialog that opened under another id, in which case the
    // expectations inside the steps would never have been checked.
    std::shared_ptr<platform::DialogScriptRun> Run(const platform::DialogScript& script, int id = 256)
    {
        auto run = platform::PushDialogScript(id, script);
        dbcommands::AddPropsDialog();
        EXPECT_TRUE(run->ran);
        // The condition guards front(), which must not be called on an empty vector.
        EXPECT_TRUE(run->errors.empty()) << (run->errors.empty() ? "" : run->errors.front());
        return run;
    }
};

// Items count from 1 and "All" takes the first place. A blade item from 2 up therefore equals its
// blade count, while a material item is the stored code plus 2: item 3 is code 1, stainless steel.
struct FilterCase {
    const char* what;
    const char* series;
    int bladeItem;      // 1 = "All"
    int materialItem;   // 1 = "All"
    const char* power;
    std::vector<std::string> listed;
};

TEST_F(AddProps, ApplyListsExactlyThePropsThatPassTheFilter)
{
    ThreeProps();
    // A power passes when it lies within the stored range, both ends included: 59 keeps Bravo
    // (30-59) and 60 keeps Alpha (60-90). Charlie has no stored range and drops out as soon as a
    // power is given. Series text that matches no series exactly gives an empty list, not the full
    // one.
    const FilterCase cases[] = {
        {"every filter at its default", "", 1, 1, "", {"Alpha", "Bravo", "Charlie"}},
        {"60 hp: inside 60-90, outside 30-59, no stored range", "", 1, 1, "60", {"Alpha"}},
        {"90 hp: the top of the range counts", "", 1, 1, "90", {"Alpha"}},
        {"59 hp", "", 1, 1, "59", {"Bravo"}},
        {"a power field without digits is no filter", "", 1, 1, "", {"Alpha", "Bravo", "Charlie"}},
        {"a series from the list", "Series five", 1, 1, "", {"Alpha", "Bravo"}},
        {"a series retyped in another case", "series five", 1, 1, "", {}},
        {"a series retyped with other inner blanks", "Series  five", 1, 1, "", {}},
        {"material item 2 is code 0 (aluminium)", "", 1, 2, "", {"Alpha", "Charlie"}},
        {"blade item 3 is three blades", "", 3, 1, "", {"Alpha", "Charlie"}},
        {"four blades and stainless steel", "", 4, 3, "", {"Bravo"}},
        {"everything at once", "Series six", 3, 2, "", {"Charlie"}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        platform::DialogScript s;
        // The fields are filled before the click on 1135, because Apply reads them at that moment
        // and then disables them until it is released.
        s.Set(1499, c.series).Select(1397, c.bladeItem).Select(1393, c.materialItem).Set(1492, c.power).Click(1135);
        // Capturing the case by reference is sound because Run plays the script before this loop
        // pass ends.
        s.Step([&c](platform::Dialog& d) {
            EXPECT_EQ(ListedNames(), c.listed);
            // The names, the control's item count and the number in field 1054 are three separate
            // outputs of one filter pass, so each is checked.
            EXPECT_EQ(d.Int(1174, platform::DlgNumItems), static_cast<int>(c.listed.size()));
            EXPECT_EQ(d.Text(1054), std::to_string(c.listed.size()));
            for (int id : {1499, 1397, 1393, 1492}) EXPECT_FALSE(d.Enabled(id)) << id;
        });
        // Released: the full list again, the filter controls enabled.
        s.Click(1135).Step([](platform::Dialog& d) {
            EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
            EXPECT_EQ(d.Text(1054), "3");
            for (int id : {1499, 1397, 1393, 1492}) EXPECT_TRUE(d.Enabled(id)) << id;
        });
        s.Click(2);
        Run(s);
        // Control 2 closes the dialog without accepting, even after a filter was applied and
        // released.
        EXPECT_FALSE(core::OkFlag);
    }
}

TEST_F(AddProps, AnUnreadableRecordIsLeftOutOfTheFilteredList)
{
    ThreeProps();
    // Charlie's record is gone from the file after the database was opened:
    // judged by the record read before it (Bravo), it would pass.
    std::filesystem::resize_file(Path("Props/AllProps.prb"), 2 * records::kPropRecordLength);
    platform::DialogScript s;
    // 30 hp is the bottom of Bravo's range and below Alpha's 60, so Bravo alone should remain.
    // Charlie is read right after Bravo, so a failed read that left Bravo's data in the buffer
    // would show up here as a second name.
    s.Set(1492, "30").Click(1135).Step([](platform::Dialog&) {
        EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Bravo"}));
    });
    s.Click(2);
    Run(s);
    // The failed read is also reported to the user in a message box, not just skipped.
    EXPECT_TRUE(AnyBoxWithText("REC="));
}

TEST_F(AddProps, TheClickedPropFillsThePaneInInchesAndMillimetres)
{
    // 0.3683 m is 14.5 in. With 14 whole inches and the fraction 1/2, the pane should show the
    // fraction, the decimal value and the rounded 368 mm.
    PropRecord fraction = Prop(4, "Fraction", 5, 3, 1, 40, 90);
    fraction.Diameter = 0.3683f;
    fraction.DiameterNum = 1;
    fraction.DiameterDen = 2;
    fraction.SurfacePiercing = true;
    // Series 99 and material 7 have no text to show, and the maximum power of 0 means that no
    // range is stored, so this record drives the pane through its fallbacks.
    PropRecord odd = Prop(7, "Odd", 99, 4, 7, 0, 0);
    odd.Diameter = 0.3366f;   // 13 1/4 in: no stored range, the estimate
    odd.DiameterInches = 13;
    odd.DiameterNum = 1;
    odd.DiameterDen = 0;      // a fraction without a denominator is none
    odd.Exhaust = 2;
    WriteProps({fraction, odd});

    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         // An empty pane field holds one blank, not an empty string, and the tests compare against
         // exactly that.
         for (int id : {1181, 1183, 1185, 1186, 1187, 1243, 1244, 1290, 1303}) EXPECT_EQ(d.Text(id), " ") << id;
         EXPECT_FALSE(d.Logical(1426));
         EXPECT_FALSE(d.Enabled(1426));
     })
        .Pick(1174, "Fraction")
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Text(1181), "4");
            EXPECT_EQ(d.Text(1243), "14 1/2(14.5)\"=368mm");
            // 355.6 mm is rounded to 356, not cut off to 355.
            EXPECT_EQ(d.Text(1244), "14\"=356mm");
            EXPECT_EQ(d.Text(1185), "stainless steel monoplane");
            EXPECT_EQ(d.Text(1186), "3-blade");
            EXPECT_EQ(d.Text(1290), "Series five");
            EXPECT_EQ(d.Text(1303), "40-90hp");
            EXPECT_TRUE(d.Logical(1426));
            EXPECT_TRUE(d.Enabled(1426));
        })
        // The Surface box only shows the flag.
        .Click(1426)
        .Step([](platform::Dialog& d) { EXPECT_TRUE(d.Logical(1426)); })
        .Pick(1174, "Odd")
        .Step([](platform::Dialog& d) {
            // The millimetres come from the metric diameter, 0.3366 m, and not from the inches
            // shown: 13 in alone would give 330. The zero denominator drops the fraction and its
            // decimal value from the text.
            EXPECT_EQ(d.Text(1243), "13\"=337mm");
            // The tilde marks an estimated range, as opposed to a stored one such as "40-90hp"
            // above.
            EXPECT_EQ(d.Text(1303), "~60-120hp");
            EXPECT_EQ(d.Text(1185), "N/A");
            EXPECT_EQ(d.Text(1187), "N/A");
            EXPECT_EQ(d.Text(1290), "N/A");
            EXPECT_FALSE(d.Logical(1426));
        })
        .Click(1426)
        .Step([](platform::Dialog& d) { EXPECT_FALSE(d.Logical(1426)); })
        // Apply keeps the pane; releasing it blanks the pane and greys the box.
        .Click(1135)
        .Step([](platform::Dialog& d) { EXPECT_EQ(d.Text(1181), "7"); })
        .Click(1135)
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Text(1181), " ");
            EXPECT_FALSE(d.Logical(1426));
            EXPECT_FALSE(d.Enabled(1426));
        })
        .Click(2);
    Run(s);
}

TEST_F(AddProps, RussianPaneUnitsAndLists)
{
    // This replaces the language chosen in SetUp and must happen before the dialog opens. It goes
    // with template 255, passed to Run below.
    core::Language = 1;
    WriteProps({Prop(1, "Alpha", 5, 3, 0, 60, 90)});
    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(d.Text(1397, 1), "Все");
         EXPECT_EQ(d.Text(1393, 1), "Все");
         EXPECT_EQ(d.Text(1393, 2), "алюминий моноплан");
         // Seven items are "All" followed by six blade counts. The last reads "7", so the item
         // number and the blade count agree up to the end of the list.
         EXPECT_EQ(d.Int(1397, platform::DlgNumItems), 7);
         EXPECT_EQ(d.Text(1397, 7), "7");
     })
        .Pick(1174, "Alpha")
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Text(1186), "3-лоп.");
            EXPECT_EQ(d.Text(1303), "60-90лс");
        })
        .Click(2);
    Run(s, 255);
}

TEST_F(AddProps, AddReturnsTheRecordNumbersOfTheSelectedLinesInListOrder)
{
    // Two props share a name: both are listed, either returns the first.
    WriteProps({Prop(1, "Zulu", 5, 3, 0, 0, 0), Prop(2, "Mike", 5, 3, 0, 0, 0), Prop(3, "Alpha", 5, 3, 0, 0, 0),
                Prop(4, "Mike", 5, 3, 0, 0, 0)});
    // The leftover choice 99 shows whether Add really replaces the earlier result: accepting with
    // nothing selected must bring the count down to 0 and still set OkFlag.
    dbcommands::ChosenProps = {99};
    dbcommands::ChosenPropCount = 1;
    platform::DialogScript none;
    none.Click(1);
    Run(none);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(dbcommands::ChosenPropCount, 0);

    platform::DialogScript three;
    // Shown sorted: Alpha, Mike, Mike, Zulu.
    three.SelectMany(1174, {1, 3, 4}).Click(1);
    Run(three);
    EXPECT_TRUE(core::OkFlag);
    ASSERT_EQ(dbcommands::ChosenPropCount, 3);
    EXPECT_EQ(dbcommands::ChosenProps, (std::vector<std::int32_t>{3, 2, 1}));

    dbcommands::ChosenProps = {99};
    dbcommands::ChosenPropCount = 1;
    platform::DialogScript cancel;
    cancel.SelectMany(1174, {1}).Click(2);
    Run(cancel);
    EXPECT_FALSE(core::OkFlag);
    // Cancel must leave the caller's earlier choice alone, even though a line was selected.
    EXPECT_EQ(dbcommands::ChosenProps, (std::vector<std::int32_t>{99}));
}

TEST_F(AddProps, AReopenedDialogShowsTheLastFilterABlankPowerAndTheFullList)
{
    ThreeProps();
    platform::DialogScript first;
    // The dialog is cancelled after Apply, so what the checks below find was stored by Apply
    // itself and not by accepting the dialog.
    first.Set(1499, "Series five").Select(1397, 3).Select(1393, 2).Set(1492, "60").Click(1135).Click(2);
    Run(first);
    EXPECT_EQ(dbcommands::AddPropsFilter.SeriesText.Utf8(), "Series five");
    // The stored choices count from 0 while the control's items count from 1: blade item 3 is kept
    // as 2 and material item 2 as 1. Reopening has to add the 1 back.
    EXPECT_EQ(dbcommands::AddPropsFilter.BladeChoice, 2);
    EXPECT_EQ(dbcommands::AddPropsFilter.MaterialChoice, 1);
    EXPECT_EQ(dbcommands::AddPropsFilter.MotorPower, 60);

    platform::DialogScript again;
    again.Step([](platform::Dialog& d) {
        EXPECT_EQ(d.Text(1499), "Series five");
        EXPECT_EQ(d.Int(1397), 3);
        EXPECT_EQ(d.Int(1393), 2);
        // Trimmed because the test accepts a field of blanks as well as an empty one.
        EXPECT_EQ(platform::TrimBoth(d.Text(1492)), "");
        // The toggle starts released, so the remembered filter is shown but not in force, and the
        // full list of three appears.
        EXPECT_FALSE(d.Logical(1135));
        for (int id : {1499, 1397, 1393, 1492}) EXPECT_TRUE(d.Enabled(id)) << id;
        EXPECT_EQ(d.Int(1174, platform::DlgNumItems), 3);
        EXPECT_EQ(d.Text(1054), "3");
        EXPECT_EQ(d.Int(1499, platform::DlgNumItems), 2);
    });
    // A new Apply reads the blank power field again: no power filter.
    again.Click(1135).Step([](platform::Dialog&) {
        // Bravo fails on its four blades and Charlie on its series, so Alpha would remain with or
        // without the old 60 hp. The stored power of 0 is what proves that the blank field was
        // read again.
        EXPECT_EQ(ListedNames(), (std::vector<std::string>{"Alpha"}));
        EXPECT_EQ(dbcommands::AddPropsFilter.MotorPower, 0);
    });
    again.Click(2);
    Run(again);
}

TEST_F(AddProps, BothTemplatesCarryTheListTheFilterAndThePane)
{
    for (int id : {256, 255}) {
        SCOPED_TRACE(id);
        const platform::DialogTemplate* t = platform::FindDialogTemplate(id);
        // A fatal check, because the pointer is used right after it.
        ASSERT_NE(t, nullptr);
        const platform::ControlTemplate* list = t->Find(1174);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->kind, platform::ControlKind::List);
        // Extended selection lets the user add several props at once, and the sort flag sets the
        // line order in which Add returns them.
        EXPECT_TRUE(list->Has("extended") && list->Has("sort") && list->Has("vscroll"));
        ASSERT_NE(t->Find(1135), nullptr);
        EXPECT_EQ(t->Find(1135)->kind, platform::ControlKind::Toggle);
        ASSERT_NE(t->Find(1492), nullptr);
        // Limits typing to digits, so the power field cannot hold a sign or a decimal point.
        EXPECT_TRUE(t->Find(1492)->Has("digits"));
        ASSERT_NE(t->Find(1054), nullptr);
        EXPECT_TRUE(t->Find(1054)->Has("readonly"));
        EXPECT_EQ(t->Find(1499)->kind, platform::ControlKind::SimpleCombo);
        for (int pane : {1181, 1183, 1185, 1186, 1187, 1243, 1244, 1290, 1303}) EXPECT_NE(t->Find(pane), nullptr);
        EXPECT_TRUE(t->Find(1)->Has("default"));
    }
}

}  // namespace
