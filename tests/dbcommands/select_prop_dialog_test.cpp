// The "Select Prop..." picker over the prop database.
#include "dbcommands/select_prop_dialog.h"

#include <cstdlib>
#include <ctime>

#include "platform/dialog_script.h"
#include "platform/dialog_template.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/records_fixture.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "support/sample_records.h"

namespace {

using records::PropRecord;

// A 14 1/2 x 14 in three-blade aluminium prop.
PropRecord MakeProp(int key, const std::string& name)
{
    // At 0.0254 m to the inch, 0.3683 m is 14.5 in and 0.3556 m is 14 in. The metric size and the
    // inch fields are stored apart, so a test that changes Diameter alone leaves the inches as
    // they were.
    PropRecord p = testsupport::MakeProp(key, name, 0.3683f, 0.3556f);
    p.DiameterInches = 14;
    p.DiameterNum = 1;
    p.DiameterDen = 2;
    p.PitchInches = 14;
    p.Series = 5;
    p.MinMotorPower = 60;
    p.MaxMotorPower = 90;
    return p;
}

// Runs the prop-database picker against a database file and checks the pane, OkFlag,
// records::PropBuffer and the remembered name. WriteProps has to come before Run, since it writes
// and opens the base that the list shows. A highlight fills the pane, loads PropBuffer and stores
// LastPickedPropName, which lasts from one opening to the next; OK goes by the text in the name
// field.
class SelectProp : public records_test::RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        core::Language = 2;
    }
    void WriteProps(const std::vector<PropRecord>& props)
    {
        std::vector<std::uint8_t> bytes;
        // Packed records are joined back to back with no header or separator. An empty vector
        // therefore gives an empty file, which OpenPropBase must still accept with OkFlag set.
        for (const auto& p : props) {
            const auto b = records::PackProp(p);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        WriteBytes(Path("Props/AllProps.prb"), bytes);
        records::OpenPropBase();
        ASSERT_TRUE(core::OkFlag);
    }
    // Runs the picker with a script; OkFlag is left set beforehand to show
    // that the dialog itself decides.
    std::shared_ptr<platform::DialogScriptRun> Run(const platform::DialogScript& script, int id = 173)
    {
        auto run = platform::PushDialogScript(id, script);
        core::OkFlag = true;
        dbcommands::SelectPropDialog();
        EXPECT_TRUE(run->ran);
        EXPECT_TRUE(run->errors.empty());
        return run;
    }
};

TEST_F(SelectProp, AHighlightFillsThePaneAndOkTakesTheProp)
{
    PropRecord estimated = MakeProp(8, "Beta");
    // With a maximum of 0 the pane shows an estimate marked by a tilde, "~15-30hp", and the stored
    // minimum of 60 is not used.
    estimated.MaxMotorPower = 0;
    estimated.Diameter = 0.254f;
    // A zero numerator drops the fraction although the denominator is still 2, so the inches read
    // "14"; the 254 beside them is Diameter in millimetres.
    estimated.DiameterNum = 0;
    WriteProps({MakeProp(4, "Gamma"), estimated, MakeProp(6, "Alpha")});
    records::PitchGroupTable = {records::PitchGroup{}, records::PitchGroup{}};
    // The prop's Series 5 is matched against Number, not the row index: this entry sits in row 1.
    records::PitchGroupTable[1].Number = 5;
    records::PitchGroupTable[1].Text.SetUtf8("Series five");
    records::PitchGroupCount = 2;

    platform::DialogScript s;
    s.Step([](platform::Dialog& d) {
         EXPECT_EQ(d.Int(1174, platform::DlgNumItems), 3);
         EXPECT_EQ(d.Text(1174), "");
         EXPECT_EQ(d.Text(1181), " ");
         EXPECT_EQ(d.Text(1303), " ");
     })
        .Pick(1174, "Gamma")
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Text(1181), "4");
            EXPECT_EQ(d.Text(1185), "stainless steel monoplane");
            EXPECT_EQ(d.Text(1186), "3-blade");
            EXPECT_EQ(d.Text(1187), "thru hub");
            EXPECT_EQ(d.Text(1243), "14 1/2 (368)");
            EXPECT_EQ(d.Text(1244), "14 (356)");
            EXPECT_EQ(d.Text(1290), "Series five");
            EXPECT_EQ(d.Text(1303), "60-90hp");
        })
        .Pick(1174, "Beta")
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Text(1243), "14 (254)");
            EXPECT_EQ(d.Text(1303), "~15-30hp");
        })
        .Click(1);
    Run(s);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(records::PropBuffer.Key, 8);
    EXPECT_EQ(dbcommands::LastPickedPropName.Trimmed(), "Beta");
}

TEST_F(SelectProp, OnlyAnExactNameClosesWithOkAndATypedNameIsNotRemembered)
{
    WriteProps({MakeProp(4, "Gamma"), MakeProp(6, "Alpha")});
    platform::DialogScript refused;
    // Wrong case, a prefix, a leading space and an empty field each leave the dialog open, so the
    // script can go on to the next try and needs Cancel to end.
    refused.Set(1174, "GAMMA").Click(1).Set(1174, "Gam").Click(1).Set(1174, " Gamma").Click(1).Set(1174, "").Click(1).Click(2);
    Run(refused);
    EXPECT_FALSE(core::OkFlag);

    platform::DialogScript typed;
    typed.Set(1174, "Alpha").Click(1);
    Run(typed);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(records::PropBuffer.Key, 6);
    // Set types the text without highlighting a row, and the name is stored by a highlight, so it
    // stays blank though Alpha was taken.
    EXPECT_EQ(dbcommands::LastPickedPropName.Trimmed(), "");
}

TEST_F(SelectProp, AnEmptyDatabaseGivesAnEmptyListThatOnlyCancelCloses)
{
    WriteProps({});
    platform::DialogScript s;
    s.Click(1).Step([](platform::Dialog& d) { EXPECT_EQ(d.Int(1174, platform::DlgNumItems), 0); }).Click(2);
    Run(s);
    EXPECT_FALSE(core::OkFlag);
}

TEST_F(SelectProp, AReopenedPickerStartsWithTheLastHighlightedNameAndABlankPane)
{
    WriteProps({MakeProp(4, "Gamma"), MakeProp(6, "Alpha")});
    platform::DialogScript first;
    first.Pick(1174, "Alpha").Click(2);
    Run(first);
    EXPECT_FALSE(core::OkFlag);
    EXPECT_EQ(records::PropBuffer.Key, 6);  // the last highlight, unused after Cancel

    platform::DialogScript second;
    // The name was kept although the first run was cancelled. The pane is blank because the
    // prefilled text is not a highlight, yet OK accepts it as an exact match.
    second.Step([](platform::Dialog& d) {
        EXPECT_EQ(d.Text(1174), "Alpha");
        EXPECT_EQ(d.Text(1181), " ");
    }).Click(1);
    Run(second);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(records::PropBuffer.Key, 6);
}

TEST_F(SelectProp, UnknownCodesShowNotAvailableAndRussianHasItsOwnUnits)
{
    core::Language = 1;
    PropRecord odd = MakeProp(4, "Odd");
    odd.Material = 7;
    odd.Exhaust = 2;
    odd.Series = 99;
    odd.SaveTime = 0;
    WriteProps({odd});
    const char* oldTz = std::getenv("TZ");
    // Copied because the pointer from getenv may no longer be valid after setenv; oldTz then
    // serves only to tell an unset TZ from an empty one.
    const std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "UTC-3", 1);  // three hours east of Greenwich
    // Makes the C library reread TZ, so that SaveTime 0 shows as 3:0 rather than 0:0.
    tzset();
    platform::DialogScript s;
    s.Pick(1174, "Odd")
        .Step([](platform::Dialog& d) {
            EXPECT_EQ(d.Text(1185), "N/A");
            EXPECT_EQ(d.Text(1187), "N/A");
            EXPECT_EQ(d.Text(1290), "N/A");
            EXPECT_EQ(d.Text(1186), "3-лоп.");
            EXPECT_EQ(d.Text(1303), "60-90лс");
            EXPECT_EQ(d.Text(1183), "1.1.1970 3:0");
        })
        .Click(2);
    Run(s, 158);
    if (oldTz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(SelectProp, TheRecordsReplaceDialogReachesThePickerThroughItsSlot)
{
    WriteProps({MakeProp(4, "Gamma")});
    // The slot starts empty and leads to the picker only after the assignment below. The script is
    // pushed by hand because Run would call the dialog directly.
    EXPECT_FALSE(records::Slots.SelectPropDialog);
    records::Slots.SelectPropDialog = dbcommands::SelectPropDialog;
    platform::DialogScript s;
    s.Pick(1174, "Gamma").Click(1);
    auto run = platform::PushDialogScript(173, s);
    records::Slots.SelectPropDialog();
    EXPECT_TRUE(run->ran);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(records::PropBuffer.Key, 4);
}

TEST_F(SelectProp, BothTemplatesHaveASortedScrollingNameListAndThePaneControls)
{
    for (int id : {173, 158}) {
        SCOPED_TRACE(id);
        const platform::DialogTemplate* t = platform::FindDialogTemplate(id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, 302);
        EXPECT_EQ(t->height, 281);
        const platform::ControlTemplate* names = t->Find(1174);
        ASSERT_NE(names, nullptr);
        // A simple combo keeps its list in view below an edit field, which lets the scripts both
        // pick a row and type a name.
        EXPECT_EQ(names->kind, platform::ControlKind::SimpleCombo);
        for (const char* flag : {"sort", "vscroll", "autohscroll"}) EXPECT_TRUE(names->Has(flag)) << flag;
        for (int pane : {1181, 1183, 1185, 1186, 1187, 1243, 1244, 1290, 1303}) {
            const platform::ControlTemplate* c = t->Find(pane);
            ASSERT_NE(c, nullptr) << pane;
            EXPECT_TRUE(c->Has("sunken") && c->Has("center")) << pane;
        }
        ASSERT_NE(t->Find(1), nullptr);
        EXPECT_TRUE(t->Find(1)->Has("default"));
    }
}

}  // namespace
