// The Prop Data dialog and the coaxial composition over a small prop
// database: the inch fractions, the conversion of inches to millimetres and
// its pending mark, the checks of OK in their order, the carry-overs to all
// project props and the records they rewrite, the enabled states, and the
// composition of a coaxial prop; once through the real widgets.
#include "editors/prop_data_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/state.h"
#include "editors/coaxial_composition_dialog.h"
#include "platform/dialog_script.h"
#include "records/databases.h"
#include "records/record_io.h"
#include "records/records_fixture.h"
#include "records/state.h"
#include "solvers/result_tables.h"
#include "support/dialog_runs.h"
#include "support/sample_records.h"

namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::MsgAnswer;
using records::PropRecord;

// A 14 1/2 x 17 in three-blade stainless prop of series 5 for 60..90 hp.
PropRecord Prop(int key, const std::string& name)
{
    PropRecord p = testsupport::MakeProp(key, name, 0.3683f, 0.4318f);
    p.DiameterInches = 14;
    p.DiameterNum = 1;
    p.DiameterDen = 2;
    p.PitchInches = 17;
    p.Series = 5;
    p.MinMotorPower = 60;
    p.MaxMotorPower = 90;
    p.C0 = 1.5f;
    return p;
}

records::PitchGroup Group(int number, const std::string& text)
{
    records::PitchGroup g;
    g.Number = number;
    g.Text.SetUtf8(text);
    return g;
}

class PropDataTest : public records_test::RecordsFixture {
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        core::SetLanguage(2);
        records::PitchGroupTable = {Group(1, "Series one"), Group(5, "Series five")};
        records::PitchGroupCount = 2;
    }
    void TearDown() override
    {
        platform::SetDialogShownHook(nullptr);
        platform::ClearDialogScripts();
        RecordsFixture::TearDown();
    }
    // The prop database holds db (record n is db[n - 1]); the project holds
    // copies of the records listed, and edits project prop `current`.
    void SetUpProps(const std::vector<PropRecord>& db, const std::vector<int>& projectRecords, int current = 1)
    {
        std::vector<std::uint8_t> bytes;
        for (const PropRecord& p : db) {
            const auto b = records::PackProp(p);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        WriteBytes(Path("Props/AllProps.prb"), bytes);
        records::OpenPropBase();
        ASSERT_TRUE(core::OkFlag);
        records::ProjectProps.clear();
        for (int n : projectRecords)
            records::ProjectProps.push_back(db[static_cast<std::size_t>(n - 1)]);
        records::PropCount = static_cast<int>(records::ProjectProps.size());
        solvers::PropIndex = current;
    }
    std::shared_ptr<platform::DialogScriptRun> Run(const DialogScript& script, bool expectOk, int id = 168)
    {
        return testsupport::RunScriptedDialog(id, script, expectOk, [] { editors::PropDataDialog(); });
    }
    static PropRecord Stored(int n)
    {
        core::OkFlag = true;
        records::ReadPropRecord(n);
        return records::PropBuffer;
    }
    static PropRecord& Project(int i) { return records::ProjectProps[static_cast<std::size_t>(i - 1)]; }
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes_)
            texts.push_back(b.text);
        return texts;
    }
    std::vector<std::uint8_t> DbBytes() const { return FileBytes(Path("Props/AllProps.prb")); }
};

TEST(InchFraction, SizesInWholeInchesAndAFraction)
{
    struct Case {
        double mm;
        int whole, numerator, denominator;
    } cases[] = {
        {300, 11, 4, 5},
        {355, 13, 26, 27},    // 13.976 in
        {330, 12, 1, 1},      // 12.992 in: 13 in is within 0.1 % and numerator 1 comes first
        {254, 10, 0, 1},      // a whole number of inches
        {368, 14, 1, 2},
        {25.5, 1, 0, 1},      // none within 0.1 %: the closest pair, not 1 100/100 (2 in)
        {1, 0, 3, 76},        // none within 0.1 % either
        {0, 0, 0, 0},         // no size, nothing to divide by
    };
    for (const Case& c : cases) {
        int whole = -1, numerator = -1, denominator = -1;
        editors::InchFraction(c.mm, whole, numerator, denominator);
        EXPECT_EQ(whole, c.whole) << c.mm;
        EXPECT_EQ(numerator, c.numerator) << c.mm;
        EXPECT_EQ(denominator, c.denominator) << c.mm;
    }
}

TEST_F(PropDataTest, OpensWithTheProp)
{
    PropRecord p = Prop(7, "Alpha 14x17");
    p.Protected = true;
    SetUpProps({p}, {1});
    DialogScript s;
    s.Step([](Dialog& d) {
        EXPECT_EQ(d.Title(), "Prop Data");
        EXPECT_EQ(d.Text(1010), "Alpha 14x17");
        EXPECT_EQ(d.Text(1114), records::PropDbPath);
        EXPECT_EQ(d.Text(11), "14");
        EXPECT_EQ(d.Text(12), "1");
        EXPECT_EQ(d.Text(13), "2");
        EXPECT_EQ(d.Text(14), "17");
        EXPECT_EQ(d.Text(15), "");
        EXPECT_EQ(d.Text(16), "");
        EXPECT_EQ(d.Text(21), "368");
        EXPECT_EQ(d.Text(22), "432");
        EXPECT_EQ(d.Text(1315), "60");
        EXPECT_EQ(d.Text(1314), "90");
        EXPECT_EQ(d.Text(1124), "3");
        EXPECT_EQ(d.Text(1125), "stainless steel monoplane");
        EXPECT_EQ(d.Int(1125, platform::DlgNumItems), 4);
        EXPECT_EQ(d.Text(1286), "Series five");
        EXPECT_TRUE(d.Logical(1093));
        EXPECT_TRUE(d.Logical(1082));   // protected
        EXPECT_FALSE(d.Enabled(1070));  // no correction of a protected prop
        EXPECT_EQ(d.Text(1107), " ");
        // One prop in the project: no carry-overs.
        for (int id : {1489, 1491, 1299, 1490})
            EXPECT_FALSE(d.Enabled(id)) << id;
        EXPECT_FALSE(d.Enabled(1513));
    }).Click(2);
    Run(s, false);
}

// "=>" converts the inch fields; a keystroke in them blocks OK until then; a
// zero denominator keeps the one held before, and a fraction left with none
// keeps that size.
TEST_F(PropDataTest, ConversionOfInchesToMillimetres)
{
    PropRecord p = Prop(7, "Alpha");
    p.PitchInches = 17;
    p.PitchNum = 3;
    p.PitchDen = 8;
    p.Pitch = 0.441325f;
    SetUpProps({p}, {1});
    DialogScript s;
    s.Set(11, "13")
        .Step([](Dialog& d) { EXPECT_EQ(d.Text(1107), "?"); })
        .Click(1)   // ignored while "?" shows
        .Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); })
        .Set(11, "14")
        .Click(1245)
        .Step([](Dialog& d) {
            EXPECT_EQ(d.Text(21), "368");
            EXPECT_EQ(d.Text(1107), " ");
            EXPECT_NEAR(Project(1).Diameter, 0.3683, 1e-6);
        })
        .Set(16, "0")   // 3/0 after 3/8
        .Click(1245)
        .Step([&](Dialog& d) {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Enter non-zero pitch denominator"});
            EXPECT_EQ(d.Text(22), "441");
            EXPECT_EQ(Project(1).PitchDen, 8);
            EXPECT_EQ(d.Text(1107), " ");
        })
        .Set(16, "8")
        .Set(12, "3")
        .Set(13, "")    // a fraction without a denominator
        .Click(1245)
        .Step([&](Dialog& d) {
            ASSERT_EQ(boxes_.size(), 2u);
            EXPECT_EQ(boxes_[1].text, "Enter non-zero diameter denominator");
            EXPECT_EQ(boxes_[1].caption, "Error");
            EXPECT_EQ(boxes_[1].icon, platform::MsgIcon::Stop);
            EXPECT_NEAR(Project(1).Diameter, 0.3683, 1e-6);
            EXPECT_EQ(Project(1).DiameterNum, 1);
            EXPECT_EQ(d.Text(1107), "?");
        })
        .Click(2);
    Run(s, false);
    EXPECT_EQ(Project(1).PitchNum, 3);
    EXPECT_FLOAT_EQ(Project(1).Diameter, 0.3683f);
}

// The record keeps the inch sizes in signed bytes and the power range in
// signed 16-bit integers: the largest value each field takes is stored and
// read back as typed; the next is refused with the range and nothing of the
// prop changes.
TEST_F(PropDataTest, EveryValueTakenFitsItsStoredField)
{
    struct Case {
        const char* what;
        std::function<void(DialogScript&)> type;
        std::function<void(const PropRecord&)> check;   // the prop read back from its packed record
        const char* refusal;                            // "" when taken
    };
    const Case cases[] = {
        {"power 32767", [](DialogScript& s) { s.Set(1315, "32767").Set(1314, "32767").Click(1); },
         [](const PropRecord& p) {
             EXPECT_EQ(p.MinMotorPower, 32767);
             EXPECT_EQ(p.MaxMotorPower, 32767);
         },
         ""},
        {"power 32768", [](DialogScript& s) { s.Set(1315, "100").Set(1314, "32768").Click(1); }, nullptr,
         "Motor power, h.p.: the value must lie between 0 and 32767"},
        {"diameter 3251 mm", [](DialogScript& s) { s.Set(21, "3251").Set(22, "3251").Click(1); },
         [](const PropRecord& p) {
             EXPECT_EQ(p.DiameterInches, 127);
             EXPECT_FLOAT_EQ(p.Diameter, 3.251f);
             EXPECT_EQ(p.PitchInches, 127);
         },
         ""},
        {"diameter 3252 mm", [](DialogScript& s) { s.Set(21, "3252").Set(22, "3000").Click(1); }, nullptr,
         "Diameter, mm: the value must lie between 1 and 3251"},
        {"pitch 999999 mm", [](DialogScript& s) { s.Set(21, "3000").Set(22, "999999").Click(1); }, nullptr,
         "Pitch, mm: the value must lie between 1 and 3251"},
        {"127 inches", [](DialogScript& s) { s.Set(11, "127").Set(12, "1").Set(13, "2").Click(1245).Click(1); },
         [](const PropRecord& p) {
             EXPECT_EQ(p.DiameterInches, 127);
             EXPECT_EQ(p.DiameterNum, 1);
             EXPECT_EQ(p.DiameterDen, 2);
             EXPECT_NEAR(p.Diameter, 127.5 * 0.0254, 1e-5);
         },
         ""},
        {"128 inches", [](DialogScript& s) { s.Set(11, "128").Click(1245).Click(1); }, nullptr,
         "Diameter, inches: the value must lie between 0 and 127"},
        {"pitch denominator 200", [](DialogScript& s) { s.Set(15, "1").Set(16, "200").Click(1245).Click(1); },
         nullptr, "Pitch, inches: the value must lie between 0 and 127"},
        // Every character of a digits-only field counts, not the first six.
        {"power 0040000", [](DialogScript& s) { s.Set(1315, "100").Set(1314, "0040000").Click(1); }, nullptr,
         "Motor power, h.p.: the value must lie between 0 and 32767"},
        {"diameter 0003000 mm", [](DialogScript& s) { s.Set(21, "0003000").Set(22, "3000").Click(1); },
         [](const PropRecord& p) { EXPECT_FLOAT_EQ(p.Diameter, 3.0f); }, ""},
        {"power 000000120", [](DialogScript& s) { s.Set(1315, "000000090").Set(1314, "000000120").Click(1); },
         [](const PropRecord& p) {
             EXPECT_EQ(p.MinMotorPower, 90);
             EXPECT_EQ(p.MaxMotorPower, 120);
         },
         ""},
        {"pitch 0003252 mm", [](DialogScript& s) { s.Set(21, "3000").Set(22, "0003252").Click(1); }, nullptr,
         "Pitch, mm: the value must lie between 1 and 3251"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpProps({Prop(7, "Alpha")}, {1});
        const PropRecord before = Project(1);
        boxes_.clear();
        boxRecorder_.answers = {MsgAnswer::Ignore};   // an unusual pitch/diameter ratio goes through
        DialogScript s;
        c.type(s);
        const bool taken = *c.refusal == '\0';
        if (!taken)
            s.Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
        Run(s, taken);
        if (!taken) {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.refusal});
            EXPECT_EQ(records::PackProp(Project(1)), records::PackProp(before));
            continue;
        }
        PropRecord back;
        records::UnpackProp(records::PackProp(Project(1)), back);
        c.check(back);

        // Stored so, the prop opens with what was typed and an OK with
        // nothing typed takes it unchanged.
        Project(1) = back;
        boxes_.clear();
        boxRecorder_.answers = {MsgAnswer::Ignore};
        DialogScript again;
        again.Click(1);
        Run(again, true);
        for (const std::string& text : BoxTexts())
            EXPECT_EQ(text.find("must lie"), std::string::npos) << text;
        EXPECT_EQ(records::PackProp(Project(1)), records::PackProp(back));
    }
}

// A prop stored by an earlier release with sizes past today's range
// (3302 mm, 130 inches) opens and shows them; an OK that leaves them as
// shown (a rename) keeps them as stored, and only a size typed anew is
// refused by the range.
TEST_F(PropDataTest, ASizePastTodaysRangeLeftAsShownIsKept)
{
    PropRecord old = Prop(7, "Alpha");
    old.Diameter = 3.302f;
    old.DiameterInches = 127;   // the inch bytes cannot hold more
    old.Pitch = 3.4f;
    SetUpProps({old}, {1});
    boxRecorder_.answers = {MsgAnswer::Ignore};
    DialogScript s;
    s.Step([](Dialog& d) {
         EXPECT_EQ(d.Text(21), "3302");
         EXPECT_EQ(d.Text(22), "3400");
     })
        .Set(1010, "Alpha renamed")
        .Click(1);
    Run(s, true);
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    EXPECT_EQ(core::EditedPropName, "Alpha renamed");
    EXPECT_EQ(Project(1).Diameter, 3.302f);
    EXPECT_EQ(Project(1).Pitch, 3.4f);

    // A size typed anew is refused by the range, the other kept.
    SetUpProps({old}, {1});
    boxes_.clear();
    DialogScript typed;
    typed.Set(21, "3303").Click(1).Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
    Run(typed, false);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Diameter, mm: the value must lie between 1 and 3251"});
    EXPECT_EQ(Project(1).Diameter, 3.302f);
}

// The checks of OK in their order, each leaving the dialog open.
TEST_F(PropDataTest, OkChecks)
{
    struct Case {
        const char* diameter;
        const char* pitch;
        const char* from;
        const char* to;
        const char* name;
        std::vector<MsgAnswer> answers;
        std::vector<std::string> texts;
        bool accepted;
    } cases[] = {
        {"368", "432", "100", "50", "Alpha", {}, {"Wrong power values"}, false},
        {"368", "432", "0", "0", "Alpha", {}, {}, true},
        {"368", "432", "", "", "Beta", {}, {"This name is already in use."}, false},
        {"0", "432", "", "", "Alpha", {}, {"Enter non-zero diameter"}, false},
        {"368", "0", "", "", "Alpha", {}, {"Enter non-zero pitch"}, false},
        {"254", "660", "", "", "Alpha", {MsgAnswer::Ignore}, {"Unusual pitch/diameter ratio"}, true},
        {"254", "660", "", "", "Alpha", {MsgAnswer::Retry}, {"Unusual pitch/diameter ratio"}, false},
        {"254", "660", "", "", "Alpha", {MsgAnswer::Abort}, {"Unusual pitch/diameter ratio"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.diameter) + " " + c.pitch + " " + c.from + ".." + c.to + " " + c.name);
        SetUpProps({Prop(7, "Alpha"), Prop(8, "Beta")}, {1});
        boxes_.clear();
        boxRecorder_.answers.assign(c.answers.begin(), c.answers.end());
        const bool aborted = !c.answers.empty() && c.answers[0] == MsgAnswer::Abort;
        DialogScript s;
        s.Set(1010, c.name).Set(21, c.diameter).Set(22, c.pitch).Set(1315, c.from).Set(1314, c.to).Click(1);
        if (!c.accepted && !aborted)
            s.Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
        Run(s, c.accepted);
        EXPECT_EQ(BoxTexts(), c.texts);
        if (!c.texts.empty() && c.texts[0] == "Unusual pitch/diameter ratio") {
            EXPECT_EQ(boxes_[0].caption, "Caution!");
            EXPECT_EQ(boxes_[0].buttons, platform::MsgButtons::AbortRetryIgnore);
            EXPECT_EQ(boxes_[0].defaultButton, 2);
        }
        if (c.accepted) {
            // Blank power fields read 0; the untouched 368 mm keeps its exact
            // 14 1/2 inches.
            EXPECT_EQ(Project(1).MinMotorPower, 0);
            EXPECT_EQ(Project(1).MaxMotorPower, 0);
            const double diameter = std::string(c.diameter) == "368" ? 0.3683 : std::stod(c.diameter) * 0.001;
            EXPECT_NEAR(Project(1).Diameter, diameter, 1e-6);
        } else {
            // Cancel and Abort put the prop back.
            EXPECT_FLOAT_EQ(Project(1).Diameter, 0.3683f);
            EXPECT_EQ(Project(1).MinMotorPower, 60);
        }
    }
}

// An untouched OK keeps the exact sizes and clears the marks; a size typed
// in millimetres gets inch bytes of its own; blades, material and series
// that have no line in their lists are kept.
TEST_F(PropDataTest, AcceptedSizesAndMarks)
{
    PropRecord odd = Prop(7, "Alpha");
    odd.Material = 4;   // biplane
    odd.Blades = 6;
    odd.Series = 99;    // no pitch group
    odd.Edited = true;
    SetUpProps({odd}, {1});
    core::UpgradeNeeded = true;
    DialogScript unchanged;
    unchanged.Step([](Dialog& d) {
        EXPECT_EQ(d.Int(1124), 0);
        EXPECT_EQ(d.Int(1125), 0);
        EXPECT_EQ(d.Text(1286), "");
    }).Click(1);
    Run(unchanged, true);
    EXPECT_FALSE(core::UpgradeNeeded);
    EXPECT_FALSE(Project(1).Edited);
    EXPECT_EQ(core::EditedPropName, "Alpha");
    EXPECT_FLOAT_EQ(Project(1).Diameter, 0.3683f);
    EXPECT_EQ(Project(1).Material, 4);
    EXPECT_EQ(Project(1).Blades, 6);
    EXPECT_EQ(Project(1).Series, 99);

    DialogScript typed;
    typed.Set(21, "300").Select(1124, 3).Pick(1286, "Series one").Click(1);
    Run(typed, true);
    EXPECT_TRUE(core::UpgradeNeeded);
    EXPECT_TRUE(Project(1).Edited);
    EXPECT_FLOAT_EQ(Project(1).Diameter, 0.3f);
    EXPECT_EQ(Project(1).DiameterInches, 11);
    EXPECT_EQ(Project(1).DiameterNum, 4);
    EXPECT_EQ(Project(1).DiameterDen, 5);
    EXPECT_EQ(Project(1).PitchInches, 17);   // pitch untouched
    EXPECT_EQ(Project(1).Blades, 4);
    EXPECT_EQ(Project(1).Series, 1);
    EXPECT_EQ(Project(1).Material, 4);
    // Nothing of it is written to the database.
    EXPECT_FLOAT_EQ(Stored(1).Diameter, 0.3683f);
}

// A name typed as the edited prop's name and a suffix renames every project
// prop with it; otherwise Change / for replaces the text in every name that
// holds it, the text before the match kept as it stands.  The records are
// rewritten; a name another live record carries is refused and named.
TEST_F(PropDataTest, NamesOfAllProps)
{
    struct Case {
        const char* typed;
        const char* from;
        const char* to;
        std::vector<std::string> names;
        std::string edited;
    } cases[] = {
        {"A1 new", "", "", {"A1 new", "A2 new", "word A1 new"}, "A1 new"},
        {"Z", "A", "X", {"X1", "X2", "word X1"}, "X1"},
        {"A1", "B", "X", {"A1", "A2", "word A1"}, "A1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUpProps({Prop(1, "A1"), Prop(2, "A2"), Prop(3, "word A1"), Prop(4, "B1")}, {1, 2, 3});
        boxes_.clear();
        boxRecorder_.answers = {MsgAnswer::Yes};
        DialogScript s;
        s.Set(1010, c.typed).Set(1509, c.from).Set(1510, c.to).Check(1490).Click(1);
        Run(s, true);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, "Change names of all props in a project?");
        EXPECT_EQ(boxes_[0].caption, "Warning");
        EXPECT_EQ(boxes_[0].defaultButton, 2);
        EXPECT_EQ(core::EditedPropName, c.edited);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(Project(i).Name.Utf8(), c.names[i - 1]);
            EXPECT_EQ(Stored(i).Name.Utf8(), c.names[i - 1]);
            EXPECT_EQ(records::PropList.Names[static_cast<std::size_t>(i - 1)].Utf8(), c.names[i - 1]);
        }
        EXPECT_EQ(Stored(4).Name.Utf8(), "B1");
    }

    // A2 -> B1 would give two live records one name: refused and named.
    SetUpProps({Prop(1, "A1"), Prop(2, "A2"), Prop(3, "B1")}, {1, 2});
    boxes_.clear();
    boxRecorder_.answers = {MsgAnswer::Yes};
    DialogScript taken;
    taken.Set(1010, "Q").Set(1509, "A").Set(1510, "B").Check(1490).Click(1);
    Run(taken, true);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "These names are already in use in the prop database; those props keep their names:\nB1");
    EXPECT_EQ(Project(1).Name.Utf8(), "A1");
    EXPECT_EQ(Stored(1).Name.Utf8(), "A1");
    EXPECT_EQ(Project(2).Name.Utf8(), "B2");
    EXPECT_EQ(Stored(2).Name.Utf8(), "B2");
    EXPECT_EQ(Stored(3).Name.Utf8(), "B1");
}

// A name that reads as another record's name (a no-break space for a
// blank, a soft hyphen more) is that name: OK refuses it, and the rename of
// all props keeps a prop whose new name would read so.
TEST_F(PropDataTest, ANameThatReadsAsAnotherRecordsNameIsInUse)
{
    for (const char* typed : {"Катер\u00A05", "Кате\u00ADр 5", "Катер 5\u00A0"}) {
        SCOPED_TRACE(typed);
        SetUpProps({Prop(7, "Alpha"), Prop(8, "Катер 5")}, {1});
        boxes_.clear();
        DialogScript s;
        s.Set(1010, typed).Click(1).Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); }).Click(2);
        Run(s, false);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"This name is already in use."});
        EXPECT_EQ(Project(1).Name.Utf8(), "Alpha");
    }

    SetUpProps({Prop(1, "Sea 1"), Prop(2, "Sea 2"), Prop(3, "Boat\u00A01")}, {1, 2});
    boxes_.clear();
    boxRecorder_.answers = {MsgAnswer::Yes};
    DialogScript rename;
    rename.Set(1010, "Q").Set(1509, "Sea").Set(1510, "Boat").Check(1490).Click(1);
    Run(rename, true);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "These names are already in use in the prop database; those props keep their names:\nBoat 1");
    EXPECT_EQ(Stored(1).Name.Utf8(), "Sea 1");
    EXPECT_EQ(Stored(2).Name.Utf8(), "Boat 2");
    EXPECT_EQ(Stored(3).Name.Utf8(), "Boat\u00A01");
}

// An empty replacement of a whole name would leave the prop and its record
// without a name: that prop keeps its name and is named in the box, the
// others are renamed as usual.
TEST_F(PropDataTest, NameChangeToNothingKeepsTheName)
{
    SetUpProps({Prop(1, "Alu"), Prop(2, "Alu 2"), Prop(3, "Steel")}, {1, 2, 3});
    boxRecorder_.answers = {MsgAnswer::Yes};
    DialogScript s;
    s.Set(1010, "Alu").Set(1509, "Alu").Set(1510, "").Check(1490).Click(1);
    Run(s, true);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Change names of all props in a project?",
                                                    "A prop name cannot be blank; these props keep their names:\nAlu"}));
    const std::vector<std::string> names = {"Alu", " 2", "Steel"};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(Project(i).Name.Utf8(), names[i - 1]);
        EXPECT_EQ(Stored(i).Name.Utf8(), names[i - 1]);
        EXPECT_EQ(records::PropList.Names[static_cast<std::size_t>(i - 1)].Utf8(), names[i - 1]);
    }
    EXPECT_EQ(core::EditedPropName, "Alu");
    EXPECT_FALSE(editors::RenameProjectProp(3, "   "));
    EXPECT_EQ(Stored(3).Name.Utf8(), "Steel");

    // The backup made at the next opening holds the same names.
    records::OpenPropBase();
    const std::vector<std::uint8_t> backup = FileBytes(Path("Props/AllProps.bak"));
    ASSERT_EQ(backup.size(), 3 * records::kPropRecordLength);
    for (int i = 1; i <= 3; ++i) {
        records::PropBytes image;
        std::copy_n(backup.begin() + (i - 1) * static_cast<long>(records::kPropRecordLength),
                    records::kPropRecordLength, image.begin());
        PropRecord stored;
        records::UnpackProp(image, stored);
        EXPECT_EQ(stored.Name.Utf8(), names[i - 1]);
    }
}

// The power range is checked before any carry-over: a refused OK has written
// nothing and Cancel leaves the database as it was.
TEST_F(PropDataTest, WrongPowerValuesWriteNothing)
{
    SetUpProps({Prop(1, "A1"), Prop(2, "A2")}, {1, 2});
    const auto before = DbBytes();
    boxRecorder_.fallback = [](const platform::MessageBoxRequest&) { return MsgAnswer::Yes; };
    DialogScript s;
    s.Pick(1286, "Series one").Check(1299).Check(1489).Check(1491).Set(1315, "100").Set(1314, "50").Click(1)
        .Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); })
        .Click(2);
    Run(s, false);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Wrong power values"});
    EXPECT_EQ(DbBytes(), before);
    EXPECT_EQ(Project(1).Series, 5);
    EXPECT_EQ(Project(2).Series, 5);
}

// The series goes to every prop and every record, the current one included;
// the blade and material data and the power range to the other props and
// their records only, which keep their own sizes and names.
TEST_F(PropDataTest, CarryOversRewriteTheRecords)
{
    PropRecord other = Prop(2, "A2");
    other.Diameter = 0.33f;
    SetUpProps({Prop(1, "A1"), other, Prop(3, "Outside")}, {1, 2});
    for (int language : {2, 1}) {
        core::SetLanguage(language);
        boxes_.clear();
        boxRecorder_.fallback = [](const platform::MessageBoxRequest&) { return MsgAnswer::Yes; };
        DialogScript s;
        s.Pick(1286, "Series one").Check(1299).Select(1124, 4).Select(1125, 3).Check(1489).Set(1315, "120")
            .Set(1314, "200").Check(1491).Click(1);
        Run(s, true, language == 2 ? 168 : 108);
        const std::vector<std::string> questions =
            language == 2 ? std::vector<std::string>{"Изменить серию для всех винтов в проекте?",
                                                     "Change data for all props in a project?",
                                                     "Change power for all props in a project?"}
                          : std::vector<std::string>{"Изменить серию для всех винтов в проекте?",
                                                     "Изменить данные для всех винтов в проекте?",
                                                     "Изменить мощность для всех винтов в проекте?"};
        EXPECT_EQ(BoxTexts(), questions);
        EXPECT_EQ(boxes_[0].caption, "Предупреждение");
        if (language == 2) {
            const PropRecord current = Stored(1);
            // The series carry-over writes the current prop too, with what OK
            // had stored by then (the power range is checked and stored first).
            EXPECT_EQ(current.Series, 1);
            EXPECT_EQ(current.Blades, 5);
            EXPECT_EQ(current.MinMotorPower, 120);
            EXPECT_FLOAT_EQ(current.C0, 1.5f);
        }
    }
    const PropRecord second = Stored(2);
    EXPECT_EQ(second.Series, 1);
    EXPECT_EQ(second.Blades, 5);
    EXPECT_EQ(second.Material, 2);
    EXPECT_FLOAT_EQ(second.C0, 1.5f);
    EXPECT_EQ(second.MinMotorPower, 120);
    EXPECT_EQ(second.MaxMotorPower, 200);
    EXPECT_FLOAT_EQ(second.Diameter, 0.33f);
    EXPECT_EQ(second.Name.Utf8(), "A2");
    EXPECT_EQ(Stored(3).Series, 5);      // not in the project
    EXPECT_EQ(Project(1).Blades, 5);
    EXPECT_EQ(Project(1).MinMotorPower, 120);
}

// A project prop whose key names no live record is not written; a write that
// fails is reported.
TEST_F(PropDataTest, RecordsThatCannotBeWritten)
{
    SetUpProps({Prop(1, "A1"), Prop(2, "A2")}, {1, 2});
    Project(2).Key = 77;
    boxRecorder_.answers = {MsgAnswer::Yes};
    const auto before = DbBytes();
    DialogScript s;
    s.Pick(1286, "Series one").Check(1299).Click(1);
    Run(s, true);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Изменить серию для всех винтов в проекте?"});
    EXPECT_EQ(Stored(1).Series, 1);
    EXPECT_EQ(Stored(2).Series, 5);
    EXPECT_EQ(DbBytes().size(), before.size());

    Project(2).Key = 2;
    records::PropUnit = 0;   // no open file behind the unit
    boxes_.clear();
    boxRecorder_.answers = {MsgAnswer::Yes};
    DialogScript failing;
    failing.Pick(1286, "Series five").Check(1299).Click(1);
    Run(failing, true);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "The prop database records of these props could not be written:\nA1\nA2");
    EXPECT_EQ(boxes_[1].caption, "Error");
}

// Coaxial: the sizes, power, blades, material and exhaust are greyed and
// Composition is enabled; with several props the carry-overs are offered.
TEST_F(PropDataTest, EnabledStates)
{
    SetUpProps({Prop(1, "A1"), Prop(2, "A2")}, {1, 2});
    const int greyedWhenCoaxial[] = {1509, 1510, 11, 12, 13, 14, 15, 16, 21, 22, 1245, 1315, 1314, 1426, 1124,
                                     1125, 1093, 1070, 1489, 1491, 1299, 1490};
    DialogScript s;
    s.Step([&](Dialog& d) {
        for (int id : greyedWhenCoaxial)
            EXPECT_TRUE(d.Enabled(id)) << id;
        EXPECT_FALSE(d.Enabled(1513));
    })
        .Click(1430)
        .Step([&](Dialog& d) {
            for (int id : greyedWhenCoaxial)
                EXPECT_FALSE(d.Enabled(id)) << id;
            EXPECT_TRUE(d.Enabled(1513));
            EXPECT_TRUE(d.Enabled(1286));
            EXPECT_TRUE(Project(1).Coaxial);
        })
        .Click(2);
    Run(s, false);
    EXPECT_FALSE(Project(1).Coaxial);
}

// Composition of a coaxial prop from two database props.
TEST_F(PropDataTest, CoaxialComposition)
{
    struct Case {
        const char* front;
        const char* rear;
        const char* composed;
    } cases[] = {
        {"14x19", "14x21", "14x19+21"},
        {"SS 14x19", "SS 14x21", "SS 14x19+14x21"},
        {"14x19", "14x29", "14x19+29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.composed);
        PropRecord front = Prop(11, c.front);
        front.Diameter = 0.355f;
        front.MinMotorPower = 100;
        front.MaxMotorPower = 150;
        front.Blades = 4;
        front.C0 = 2.5f;
        PropRecord rear = Prop(12, c.rear);
        rear.Diameter = 0.356f;
        rear.Pitch = 0.5f;
        rear.MinMotorPower = 100;
        rear.MaxMotorPower = 150;
        PropRecord coaxial = Prop(20, "Duo");
        coaxial.Coaxial = true;
        coaxial.Protected = true;
        coaxial.CoaxialKey1 = 12;   // rear first: the lists preselect what is stored
        coaxial.CoaxialKey2 = 99;
        SetUpProps({front, rear, coaxial}, {3});
        boxes_.clear();

        DialogScript compose;
        compose.Step([&](Dialog& d) {
            EXPECT_EQ(d.Title(), "Coaxial Prop Composition");
            EXPECT_EQ(d.Text(1514), c.rear);
            EXPECT_EQ(d.Int(1514, platform::DlgNumItems), 3);
            EXPECT_EQ(d.Int(1515), 0);   // key 99 names no record
        })
            .Set(1514, "No such prop")
            .Click(1)
            .Step([](Dialog& d) { EXPECT_TRUE(d.IsRunning()); })
            .Pick(1514, c.front)
            .Pick(1515, c.rear)
            .Click(1);
        auto composeRun = platform::PushDialogScript(259, compose);
        DialogScript s;
        s.Click(1513).Step([&](Dialog& d) {
            EXPECT_EQ(d.Text(1010), c.composed);
            EXPECT_EQ(d.Text(21), "355");   // 0.3555 m in single precision
            EXPECT_EQ(d.Text(11), "13");
            EXPECT_EQ(d.Text(12), "26");
            EXPECT_EQ(d.Text(13), "27");    // inches of 355 mm, cut
            EXPECT_EQ(d.Text(1315), "200");
            EXPECT_EQ(d.Text(1314), "300");
            EXPECT_FALSE(d.Logical(1082));
            EXPECT_TRUE(d.Enabled(1513));
        }).Click(1);
        Run(s, true);
        EXPECT_TRUE(composeRun->ran);
        EXPECT_TRUE(composeRun->errors.empty());
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Wrong name or record deleted"});
        const PropRecord& p = Project(1);
        EXPECT_EQ(p.Name.Utf8(), c.composed);
        EXPECT_EQ(core::EditedPropName, c.composed);
        EXPECT_NEAR(p.Diameter, 0.3555, 1e-6);
        EXPECT_FLOAT_EQ(p.Pitch, 0.4318f);
        EXPECT_EQ(p.PitchInches, 17);
        EXPECT_EQ(p.MinMotorPower, 200);
        EXPECT_EQ(p.MaxMotorPower, 300);
        EXPECT_EQ(p.Blades, 4);
        EXPECT_FLOAT_EQ(p.C0, 2.5f);
        EXPECT_FALSE(p.Protected);
        EXPECT_EQ(p.CoaxialKey1, 11);
        EXPECT_EQ(p.CoaxialKey2, 12);
        EXPECT_EQ(p.Key, 20);
        EXPECT_TRUE(p.Coaxial);
        EXPECT_EQ(editors::CoaxialRearProp.Key, 12);
        // The database record waits for Prop > Save.
        EXPECT_EQ(Stored(3).Name.Utf8(), "Duo");
    }
}

// Cancel of the Prop Data dialog after a composition puts the prop back,
// component keys included; two records with one name give the first.
TEST_F(PropDataTest, CancelAfterACompositionRestoresTheProp)
{
    PropRecord coaxial = Prop(20, "Duo");
    coaxial.Coaxial = true;
    SetUpProps({Prop(11, "Same"), Prop(12, "Same"), Prop(13, "Rear"), coaxial}, {4});
    DialogScript compose;
    compose.Pick(1514, "Same").Pick(1515, "Rear").Click(1);
    auto composeRun = platform::PushDialogScript(259, compose);
    DialogScript s;
    s.Click(1513).Step([](Dialog&) {
        EXPECT_EQ(editors::CoaxialFrontProp.Key, 11);
        EXPECT_EQ(Project(1).CoaxialKey1, 11);
        EXPECT_EQ(Project(1).Name.Utf8(), "Same+Rear");
    }).Click(2);
    Run(s, false);
    EXPECT_TRUE(composeRun->ran);
    EXPECT_EQ(Project(1).Name.Utf8(), "Duo");
    EXPECT_EQ(Project(1).CoaxialKey1, 0);
    EXPECT_FLOAT_EQ(Project(1).Diameter, 0.3683f);
}

// The real window: a keystroke in the whole-inch diameter shows "?" and OK
// does nothing until "=>".
TEST_F(PropDataTest, RealWidgetsKeystrokeBlocksOk)
{
    SetUpProps({Prop(1, "A1")}, {1});
    bool shown = false;
    platform::SetDialogShownHook([&](Dialog& d) {
        shown = true;
        EXPECT_TRUE(platform::SimulateKeys(d, 11, "\b5"));
        EXPECT_EQ(d.Text(11), "15");
        EXPECT_EQ(d.Text(1107), "?");
        EXPECT_TRUE(platform::SimulateClick(d, 1));
        EXPECT_TRUE(d.IsRunning());
        EXPECT_TRUE(platform::SimulateClick(d, 1245));
        EXPECT_EQ(d.Text(21), "394");
        EXPECT_TRUE(platform::SimulateClick(d, 1));
        if (d.IsRunning())
            d.Exit(-99);
    });
    core::OkFlag = false;
    editors::PropDataDialog();
    platform::SetDialogShownHook(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_EQ(Project(1).DiameterInches, 15);
    EXPECT_NEAR(Project(1).Diameter, 0.3937, 1e-6);
}

}  // namespace
