// The names that Save, Save As and Prop > Add leave on the records of the
// three databases: no record is stored without a name or under the name of
// another live record, in the database file and in the backup made at its
// next opening.
#include <functional>
#include <string>
#include <vector>

#include "core/state.h"
#include "db_fixture.h"
#include "dbcommands/add_props_dialog.h"
#include "dbcommands/prop_add.h"
#include "dbcommands/prop_commands.h"
#include "dbcommands/record_commands.h"
#include "dbcommands/save_prop.h"
#include "platform/dialog_script.h"
#include "records/databases.h"
#include "solvers/result_tables.h"
#include "support/sample_records.h"

namespace {

using platform::MsgAnswer;

enum class Kind { Hull, Motor, Prop };

const char* KindName(Kind kind)
{
    return kind == Kind::Hull ? "hull" : kind == Kind::Motor ? "motor" : "prop";
}

class RecordNames : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        core::ProjectOpen = true;
        // "No" to "Are you going to create a new record in database?": the
        // user does not want a new record.
        boxRecorder_.fallback = [](const platform::MessageBoxRequest&) { return MsgAnswer::No; };
    }

    // The database holds records 1 and 2; the project takes record 1 as
    // Select takes it, the typed name its own.
    void SetUpDatabase(Kind kind, const std::string& second = "Cuddy")
    {
        using testsupport::MakeHull;
        using testsupport::MakeMotor;
        using testsupport::MakeProp;
        core::OkFlag = true;
        switch (kind) {
        case Kind::Hull:
            WriteHulls({MakeHull(1, "Runabout"), MakeHull(2, second)});
            records::ReadHullRecord(1);
            records::CurrentHull = records::HullBuffer;
            records::CurrentHullSpecs = records::HullSpecs;
            core::HullLoaded = true;
            core::EditedHullName = "Runabout";
            break;
        case Kind::Motor:
            WriteMotors({MakeMotor(1, "Runabout"), MakeMotor(2, second)});
            records::ReadMotorRecord(1);
            records::CurrentMotor = records::MotorBuffer;
            core::MotorLoaded = true;
            core::EditedMotorName = "Runabout";
            break;
        case Kind::Prop:
            WriteProps({MakeProp(1, "Runabout", 0.25f, 0.3f), MakeProp(2, second, 0.35f, 0.4f)});
            records::ReadPropRecord(1);
            records::ProjectProps = {records::PropBuffer};
            records::PropCount = 1;
            records::SelectedProp = 1;
            solvers::PropIndex = 1;
            core::PropLoaded = true;
            core::EditedPropName = "Runabout";
            break;
        }
        ASSERT_TRUE(core::OkFlag);
    }
    // An edit of the project's copy, as its data dialog makes it; the size
    // keeps the prop apart from the other records' data.
    static void Edit(Kind kind)
    {
        switch (kind) {
        case Kind::Hull:
            records::CurrentHull.Lcg = 2.75f;
            records::CurrentHull.Edited = true;
            core::HullSaved = false;
            break;
        case Kind::Motor:
            records::CurrentMotor.Weight = 123;
            records::CurrentMotor.Edited = true;
            core::MotorSaved = false;
            break;
        case Kind::Prop:
            records::ProjectProps[0].Diameter = 0.28f;
            records::ProjectProps[0].Edited = true;
            core::PropSaved = false;
            break;
        }
    }
    static std::string& Typed(Kind kind)
    {
        return kind == Kind::Hull ? core::EditedHullName
                                  : kind == Kind::Motor ? core::EditedMotorName : core::EditedPropName;
    }
    static void Save(Kind kind)
    {
        if (kind == Kind::Hull) dbcommands::HullSave();
        if (kind == Kind::Motor) dbcommands::MotorSave();
        if (kind == Kind::Prop) dbcommands::SaveProp();
    }
    static void SaveAs(Kind kind)
    {
        if (kind == Kind::Hull) dbcommands::HullSaveAs();
        if (kind == Kind::Motor) dbcommands::MotorSaveAs();
        if (kind == Kind::Prop) dbcommands::PropSaveAs(false);
    }
    static void Reopen(Kind kind)
    {
        if (kind == Kind::Hull) records::OpenHullBase();
        if (kind == Kind::Motor) records::OpenMotorBase();
        if (kind == Kind::Prop) records::OpenPropBase();
    }
    static std::string Folder(Kind kind)
    {
        return kind == Kind::Hull ? "Hulls/AllHulls" : kind == Kind::Motor ? "Motors/AllMotors" : "Props/AllProps";
    }
    // The names of the records of a database file or its backup, in order.
    std::vector<std::string> Names(Kind kind, const std::string& extension)
    {
        const std::vector<std::uint8_t> bytes = FileBytes(Path(Folder(kind) + extension));
        std::vector<std::string> names;
        const std::size_t length = kind == Kind::Hull    ? records::kHullRecordLength
                                   : kind == Kind::Motor ? records::kMotorRecordLength
                                                         : records::kPropRecordLength;
        for (std::size_t at = 0; at + length <= bytes.size(); at += length) {
            const auto first = bytes.begin() + static_cast<long>(at);
            if (kind == Kind::Hull) {
                records::HullBytes image;
                std::copy(first, first + static_cast<long>(length), image.begin());
                records::HullRecord hull;
                records::HullSpecsData specs;
                records::UnpackHull(image, hull, specs);
                names.push_back(hull.Name.Utf8());
            } else if (kind == Kind::Motor) {
                records::MotorBytes image;
                std::copy(first, first + static_cast<long>(length), image.begin());
                records::MotorRecord motor;
                records::UnpackMotor(image, motor);
                names.push_back(motor.Name.Utf8());
            } else {
                records::PropBytes image;
                std::copy(first, first + static_cast<long>(length), image.begin());
                records::PropRecord prop;
                records::UnpackProp(image, prop);
                names.push_back(prop.Name.Utf8());
            }
        }
        return names;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes_) texts.push_back(b.text);
        return texts;
    }
};

// Save with nothing typed, as Save As leaves the typed name or as a cleared
// name field leaves it: the record is written with its edit under its stored
// name, with no question, and the backup made at the next opening holds the
// same names.
TEST_F(RecordNames, SaveWithNoNameTypedKeepsTheStoredName)
{
    struct Case {
        const char* name;
        bool saveAsFirst;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"after Save As", true, {"Runabout", "Cuddy", "Runabout copy"}},
        {"name field cleared", false, {"Runabout", "Cuddy"}},
    };
    for (const Kind kind : {Kind::Hull, Kind::Motor, Kind::Prop}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(KindName(kind)) + ", " + c.name);
            const std::string extension = kind == Kind::Hull ? ".hub" : kind == Kind::Motor ? ".mob" : ".prb";
            SetUpDatabase(kind);
            Edit(kind);
            if (c.saveAsFirst) {
                Typed(kind) = "Runabout copy";
                boxRecorder_.answers = {MsgAnswer::Yes};
                SaveAs(kind);
                ASSERT_EQ(Names(kind, extension).size(), 3u);
                ASSERT_TRUE(Typed(kind).empty());
                Edit(kind);
            } else {
                Typed(kind) = "";
            }
            boxes_.clear();
            Save(kind);
            EXPECT_EQ(Texts(), std::vector<std::string>{});
            EXPECT_EQ(Names(kind, extension), c.names);
            Reopen(kind);
            EXPECT_EQ(Names(kind, ".bak"), c.names);
        }
    }
    // The edit itself reached the record.
    EXPECT_FLOAT_EQ(StoredProp(1).Diameter, 0.28f);
}

// Prop > Save of a name that another live record holds is refused with the
// name-in-use box, as Hull and Motor > Save refuse it; a free name is taken
// after the question.
TEST_F(RecordNames, PropSaveRefusesANameAnotherRecordHolds)
{
    struct Case {
        const char* typed;
        std::vector<std::string> texts;
        std::vector<std::string> names;
        std::string projectName;
    };
    const std::string m1 = "Are you going to create a new record in database? Please use \"Save As\" option.";
    const Case cases[] = {
        {"Cuddy", {m1, "Please give unique name"}, {"Runabout", "Cuddy"}, "Runabout"},
        {"Dinghy", {m1}, {"Dinghy", "Cuddy"}, "Dinghy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUpDatabase(Kind::Prop);
        Edit(Kind::Prop);
        core::EditedPropName = c.typed;
        boxes_.clear();
        dbcommands::SaveProp();
        EXPECT_EQ(Texts(), c.texts);
        EXPECT_EQ(Names(Kind::Prop, ".prb"), c.names);
        EXPECT_EQ(records::ProjectProps[0].Name.Utf8(), c.projectName);
    }
}

// Names that read the same are one name: a no-break space for a blank, a
// soft hyphen or a trailing no-break space more, on either side.  Save
// (renaming the project's record) and Save As refuse the look-alike of
// another record's name, as they refuse the name itself, and write nothing.
TEST_F(RecordNames, ANameThatReadsAsAnotherRecordsNameIsRefused)
{
    struct Case {
        const char* stored;  // the other record's name
        const char* typed;
    };
    const Case cases[] = {
        {"Катер 5", "Катер\u00A05"},
        {"Катер 5", "Катер 5\u00A0"},
        {"Катер 5", "Катер 5\u00AD"},
        {"Катер 5", "Ка\u00ADтер 5"},
        {"Катер\u00A05", "Катер 5"},
        {"Кат\u00ADер 5\u00A0", "Катер\u00A05"},
    };
    const std::string m1 = "Are you going to create a new record in database? Please use \"Save As\" option.";
    for (const Kind kind : {Kind::Hull, Kind::Motor, Kind::Prop}) {
        const std::string extension = kind == Kind::Hull ? ".hub" : kind == Kind::Motor ? ".mob" : ".prb";
        const std::string unique = kind == Kind::Prop ? "Please give unique name" : "Please give unique name. ";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(KindName(kind)) + ": " + c.stored + " / " + c.typed);
            for (const bool saveAs : {false, true}) {
                SetUpDatabase(kind, c.stored);
                const std::vector<std::string> names = Names(kind, extension);
                Edit(kind);
                Typed(kind) = c.typed;
                boxes_.clear();
                boxRecorder_.answers = {saveAs ? MsgAnswer::Yes : MsgAnswer::No};
                if (saveAs) {
                    SaveAs(kind);
                    ASSERT_EQ(Texts().size(), 2u);
                    EXPECT_EQ(Texts()[1], unique);
                } else {
                    Save(kind);
                    EXPECT_EQ(Texts(), (std::vector<std::string>{kind == Kind::Prop ? m1 : m1 + " ", unique}));
                }
                EXPECT_EQ(Names(kind, extension), names);
            }
        }
    }
}

// Prop > Add makes the added prop the selected one and gives it the typed
// name, as Prop > Select would: Prop > Save then writes it under its own
// name, not under the name of the prop selected before.
TEST_F(RecordNames, AddGivesTheTypedNameToTheAddedProp)
{
    SetUpDatabase(Kind::Prop);
    Edit(Kind::Prop);
    platform::DialogScript add;
    add.SelectMany(1174, {1}).Click(1);   // "Cuddy", first of the sorted list
    platform::DialogScript cancel;
    cancel.Click(2);
    platform::PushDialogScript(dbcommands::kAddPropsDialogEn, add);
    platform::PushDialogScript(dbcommands::kAddPropsDialogEn, cancel);
    dbcommands::PropAdd();
    ASSERT_EQ(platform::PendingDialogScripts(), 0);
    ASSERT_EQ(records::SelectedProp, 2);
    EXPECT_EQ(core::EditedPropName, "Cuddy");

    dbcommands::SaveProp();
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    EXPECT_EQ(Names(Kind::Prop, ".prb"), (std::vector<std::string>{"Runabout", "Cuddy"}));
    records::OpenPropBase();
    EXPECT_EQ(Names(Kind::Prop, ".bak"), (std::vector<std::string>{"Runabout", "Cuddy"}));
}

// Prop > Select with the only prop of the project selects it and gives it
// the typed name.
TEST_F(RecordNames, SelectingTheOnlyPropGivesItTheTypedName)
{
    SetUpDatabase(Kind::Prop);
    records::SelectedProp = 0;
    core::EditedPropName = "Cuddy";
    dbcommands::PropSelect(false);
    EXPECT_EQ(records::SelectedProp, 1);
    EXPECT_EQ(core::EditedPropName, "Runabout");
}

}  // namespace
