// Prop > Save in both modes, Prop > Save As and the withdrawal of the
// project's last prop.
#include "dbcommands/save_prop.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "db_fixture.h"
#include "platform/application.h"
#include "platform/frame.h"
#include "records/test_selection.h"
#include "records/testdb_links.h"
#include "solvers/result_tables.h"
#include "support/sample_records.h"
#include "support/status_lines.h"
#include "support/other_programs.h"

namespace {

using platform::MsgAnswer;
using records::PropRecord;
using testsupport::MakeProp;

class SaveProp : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        records::UpLinksPauseMs = 0;
        platform::CloseFrame();
        platform::OpenChildWindow(core::MainUnit, "...");
    }
    void TearDown() override
    {
        platform::CloseFrame();
        DbFixture::TearDown();
    }
    // The project's props from records of the database, the first selected.
    void TakeProps(std::initializer_list<int> recordNumbers)
    {
        records::ProjectProps.clear();
        for (int n : recordNumbers) {
            core::OkFlag = true;
            records::ReadPropRecord(n);
            ASSERT_TRUE(core::OkFlag);
            records::ProjectProps.push_back(records::PropBuffer);
        }
        records::PropCount = static_cast<int>(records::ProjectProps.size());
        records::SelectedProp = 1;
        solvers::PropIndex = 1;
        core::PropLoaded = true;
        core::PropSaved = false;
        core::EditedPropName = records::ProjectProps[0].Name.Utf8();
    }
    PropRecord& Selected() { return records::ProjectProps[0]; }
};

TEST_F(SaveProp, SaveRewritesTheSelectedPropsRecordAndRelinksTheTests)
{
    WriteProps({MakeProp(1, "Alpha"), MakeProp(2, "Beta", 0.3f, 0.4f)});
    WriteTests({testsupport::MakeTest(1, 2), testsupport::MakeTest(2, 1)});
    records::TestDbPath = Path("Test/test.dat");
    records::TestSample = {testsupport::MakeTest(1, 2), testsupport::MakeTest(2, 1)};
    records::TestSampleCount = 2;
    TakeProps({2});
    Selected().C0 = 1.25f;
    Selected().Edited = true;
    core::LogEnabled = true;
    ASSERT_TRUE(core::OpenLog());

    dbcommands::SaveProp();
    core::CloseLog();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FLOAT_EQ(StoredProp(2).C0, 1.25f);
    EXPECT_TRUE(core::PropSaved);
    EXPECT_FALSE(Selected().Edited);
    EXPECT_EQ(records::TestSample[0].Prop.Utf8(), "Beta");   // relinked from "Prop 2"
    EXPECT_EQ(records::TestSample[1].Prop.Utf8(), "Prop 1");
    const auto log = FileBytes(Path("Log.txt"));
    const std::string text(log.begin(), log.end());
    EXPECT_NE(text.find(" SaveProp...\r\n"), std::string::npos);
    EXPECT_NE(text.find(" ....SaveProp done\r\n"), std::string::npos);
}

TEST_F(SaveProp, SaveQuestions)
{
    struct Case {
        const char* name;
        std::string editedName;
        float otherDiameter;   // of record 1, against the selected 0.3 m
        std::vector<MsgAnswer> answers;
        std::vector<std::string> texts;
        bool written;
    };
    const std::string rename = "Are you going to create a new record in database? Please use \"Save As\" option.";
    const std::string same = "Prop found with the same data";
    const Case cases[] = {
        {"renamed, Yes", "Gamma", 0.2f, {MsgAnswer::Yes}, {rename}, false},
        {"renamed, No", "Gamma", 0.2f, {MsgAnswer::No}, {rename}, true},
        {"diameter 0.5 % off, Cancel", "Beta", 0.3015f, {MsgAnswer::Cancel}, {same}, false},
        {"diameter 0.5 % off, OK", "Beta", 0.3015f, {MsgAnswer::Ok}, {same}, true},
        {"diameter 2 % off", "Beta", 0.306f, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteProps({MakeProp(1, "Alpha", c.otherDiameter, 0.4f), MakeProp(2, "Beta", 0.3f, 0.4f)});
        TakeProps({2});
        Selected().C1 = 7;
        core::EditedPropName = c.editedName;
        boxes_.clear();
        boxRecorder_.answers.assign(c.answers.begin(), c.answers.end());
        dbcommands::SaveProp();
        std::vector<std::string> texts;
        for (const auto& b : boxes_) texts.push_back(b.text);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(StoredProp(2).C1 == 7, c.written);
        EXPECT_EQ(core::PropSaved, c.written);
        if (c.written) {
            EXPECT_EQ(StoredProp(2).Name.Utf8(), c.editedName);
            EXPECT_EQ(records::PropList.Names[1].Utf8(), c.editedName);
        }
    }
}

// The 1 % margin is taken in single precision, as the stored reals are: a
// 0.404 m prop is a duplicate of a 0.4 m one (|1 - ratio| = 0.0099999 in
// single precision, 0.0100000201 in double); 2 % off is not.
TEST_F(SaveProp, TheDuplicateMarginIsSinglePrecision)
{
    const float d = 0.4f;
    for (const auto& [other, duplicate] : {std::pair{0.404f, true}, std::pair{0.408f, false}}) {
        WriteProps({MakeProp(1, "Alpha", other, 0.5f), MakeProp(2, "Beta", d, 0.5f)});
        TakeProps({2});
        boxes_.clear();
        boxRecorder_.answers = {MsgAnswer::Cancel};
        dbcommands::SaveProp();
        EXPECT_EQ(boxes_.size(), duplicate ? 1u : 0u) << other;
    }
}

TEST_F(SaveProp, APropWithoutItsRecordIsNotWritten)
{
    WriteProps({MakeProp(1, "Alpha")});
    records::ProjectProps = {MakeProp(5, "Lost", 0.4f)};
    records::PropCount = 1;
    records::SelectedProp = 1;
    core::EditedPropName = "Lost";
    const auto before = FileBytes(Path("Props/AllProps.prb"));
    dbcommands::SaveProp();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("not in the prop database"), std::string::npos);
    EXPECT_EQ(FileBytes(Path("Props/AllProps.prb")), before);
    EXPECT_FALSE(core::PropSaved);
}

TEST_F(SaveProp, SaveAsTakesTheFirstDeletedRecordElseAppends)
{
    for (const bool withDeleted : {true, false}) {
        SCOPED_TRACE(withDeleted ? "record 3 deleted" : "none deleted");
        std::vector<PropRecord> props;
        for (int n = 1; n <= 10; ++n) {
            PropRecord p = MakeProp(n, "Prop " + std::to_string(n), 0.2f + 0.01f * n);
            p.Deleted = withDeleted && n == 3;
            props.push_back(p);
        }
        WriteProps(props);
        TakeProps({1, 2});
        solvers::PropIndex = 2;
        records::ProjectProps[1].C2 = 4.5f;
        core::EditedPropName = "Fresh";
        boxes_.clear();
        boxRecorder_.answers = {MsgAnswer::Yes};
        dbcommands::PropSaveAs();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text, "Create a new record?");
        const int written = withDeleted ? 3 : 11;
        EXPECT_EQ(StoredProp(written).Name.Utf8(), "Fresh");
        EXPECT_FLOAT_EQ(StoredProp(written).C2, 4.5f);
        EXPECT_EQ(StoredProp(written).Key, withDeleted ? 3 : 11);
        EXPECT_EQ(records::PropRecordCount, withDeleted ? 10 : 11);
        EXPECT_EQ(records::ProjectProps[1].Key, StoredProp(written).Key);
        EXPECT_EQ(records::ProjectProps[1].Name.Utf8(), "Fresh");
        EXPECT_EQ(StoredProp(2).Name.Utf8(), "Prop 2");
        EXPECT_TRUE(core::EditedPropName.empty());
        EXPECT_EQ(records::PropCount, 2);
    }
}

// A refused Save As added nothing, so it takes nothing away.
TEST_F(SaveProp, ARefusedSaveAsKeepsTheProjectsProps)
{
    PropRecord twin = MakeProp(3, "Alpha");
    WriteProps({MakeProp(1, "Alpha"), MakeProp(2, "Beta", 0.3f), twin});
    TakeProps({1, 2});
    records::SelectedProp = 2;
    // A record with the same data and name: No ends the command.
    core::EditedPropName = "Gamma";
    boxRecorder_.answers = {MsgAnswer::Yes, MsgAnswer::No};
    dbcommands::PropSaveAs();
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "Prop with these data exists. Overwrite?");
    EXPECT_EQ(records::PropCount, 2);
    EXPECT_EQ(records::SelectedProp, 2);
    // A name taken.
    boxes_.clear();
    core::EditedPropName = "Beta";
    boxRecorder_.answers = {MsgAnswer::Yes, MsgAnswer::Yes};
    dbcommands::PropSaveAs();
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[2].text, "Please give unique name");
    EXPECT_EQ(records::PropCount, 2);
    EXPECT_EQ(records::ProjectProps.size(), 2u);
    EXPECT_EQ(FileRecords("Props/AllProps.prb", records::kPropRecordLength), 3);
}

TEST_F(SaveProp, DropLastProjectPropLeavesTheOthersUnselected)
{
    records::ProjectProps = {MakeProp(1, "A"), MakeProp(2, "B"), MakeProp(3, "C")};
    records::PropCount = 3;
    records::SelectedProp = 3;
    dbcommands::DropLastProjectProp();
    EXPECT_EQ(records::PropCount, 2);
    ASSERT_EQ(records::ProjectProps.size(), 2u);
    EXPECT_EQ(records::ProjectProps[1].Key, 2);
    EXPECT_EQ(records::SelectedProp, 0);
}

// The end of a prop correction, run from a worker thread as the correction
// run calls it, with the user's answers scripted.
TEST_F(SaveProp, CorrectionSpreadsTheCoefficientsOverTheSeries)
{
    struct Case {
        const char* name;
        bool seriesSwitch;
        MsgAnswer answer;
        bool ok;
        bool written;
        bool seriesSwitchAfter;
    };
    const Case cases[] = {
        {"series on, Yes", true, MsgAnswer::Yes, true, true, false},
        {"series on, No", true, MsgAnswer::No, true, true, true},
        {"series on, Cancel", true, MsgAnswer::Cancel, false, false, true},
        {"series off, Yes", false, MsgAnswer::Yes, true, true, false},
        {"series off, No", false, MsgAnswer::No, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Props 1..3 one series (same size); 3 protected; 4 another size.
        PropRecord p1 = MakeProp(1, "One", 0.3f, 0.4f);
        PropRecord p2 = MakeProp(2, "Two", 0.301f, 0.4f);
        PropRecord p3 = MakeProp(3, "Three", 0.3f, 0.401f);
        p3.Protected = true;
        PropRecord p4 = MakeProp(4, "Four", 0.5f, 0.6f);
        WriteProps({p1, p2, p3, p4});
        TakeProps({1, 2, 3, 4});
        Selected().C0 = 9;   // unsaved work of the project prop, replaced by the reload
        records::DataSelection = records::DataSelectionSettings{};
        records::DataSelection.SameSeries = c.seriesSwitch;
        records::DataSelection.SizeFuzziness = 2;
        records::CorrectionCoefficients = {1.1f, 0.2f, 0.3f, 0.4f, 1.05f, 1.02f};
        core::CorrectionMode = true;
        core::PropSaved = false;
        const auto before = FileBytes(Path("Props/AllProps.prb"));
        testsupport::StatusRecorder status;
        boxes_.clear();
        boxRecorder_.answers = {c.answer};

        std::atomic<bool> done{false};
        std::thread worker([&] {
            dbcommands::SaveProp();
            done = true;
        });
        while (!done) platform::ProcessPendingEvents();
        worker.join();

        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].buttons,
                  c.seriesSwitch ? platform::MsgButtons::YesNoCancel : platform::MsgButtons::YesNo);
        EXPECT_EQ(boxes_[0].caption, "One");
        EXPECT_EQ(core::OkFlag, c.ok);
        EXPECT_EQ(core::PropSaved, c.written);
        EXPECT_EQ(records::DataSelection.SameSeries, c.seriesSwitchAfter);
        if (!c.written) {
            EXPECT_EQ(FileBytes(Path("Props/AllProps.prb")), before);
            EXPECT_TRUE(status.lines.empty());
            EXPECT_FLOAT_EQ(Selected().C0, 9);
            continue;
        }
        EXPECT_FLOAT_EQ(StoredProp(1).C0, 1.1f);
        EXPECT_FLOAT_EQ(StoredProp(2).P, 1.02f);
        EXPECT_FLOAT_EQ(StoredProp(3).C0, 0.0f);   // protected
        EXPECT_FLOAT_EQ(StoredProp(4).C0, 0.0f);   // another size
        EXPECT_NE(StoredProp(1).SaveTime, 0);
        EXPECT_EQ(status.lines, (std::vector<std::string>{"Saved props:", " One;", " Two;", " Protected: Three;",
                                                           " Project props updated:", " One;", " Two;"}));
        // Unprotected project props carry their records now.
        EXPECT_FLOAT_EQ(Selected().C0, 1.1f);
        EXPECT_FLOAT_EQ(records::ProjectProps[3].C0, 0.0f);
        EXPECT_FLOAT_EQ(records::ProjectProps[2].C0, 0.0f);
    }
}

// The end of a prop correction over a series spread through the database:
// each unprotected member's record takes the coefficients and the save's
// time, written from the record as read (its unused bytes zero, as every
// record write leaves them); every other record keeps its bytes, the odd
// ones too, though the members are written in runs over them.  The project
// props take their records as written or read, the protected one keeps its
// own data.
TEST_F(SaveProp, TheCorrectionsSaveWritesTheMembersAndLeavesEveryOtherByte)
{
    // Members (0.3 m) at records 1, 4, 5, 9, 10 (protected) and 12; other
    // sizes at 2, 3, 6, 8, 11; record 7 a deleted member.
    std::vector<PropRecord> props;
    for (int n = 1; n <= 12; ++n) {
        const bool member = n == 1 || n == 4 || n == 5 || n == 7 || n == 9 || n == 10 || n == 12;
        PropRecord p = MakeProp(n, "Prop " + std::to_string(n), member ? 0.3f : 0.5f, member ? 0.4f : 0.6f);
        p.C0 = 0.5f + 0.01f * static_cast<float>(n);
        p.Protected = n == 10;
        p.Deleted = n == 7;
        props.push_back(p);
    }
    WriteProps(props);
    // Bytes no record write leaves: in the unused tail of records 3 (another
    // size), 4 (a member) and 7 (deleted), and a logical of 2 in record 6.
    std::vector<std::uint8_t> file = FileBytes(Path("Props/AllProps.prb"));
    const auto at = [](int n, int offset) {
        return static_cast<std::size_t>((n - 1) * records::kPropRecordLength + offset);
    };
    for (int n : {3, 4, 7})
        for (int k = 140; k < records::kPropRecordLength; ++k) file[at(n, k)] = 0xAB;
    file[at(6, 84)] = 2;
    CloseDatabaseOn(Path("Props/AllProps.prb"));
    WriteBytes(Path("Props/AllProps.prb"), file);
    records::OpenPropBase();
    ASSERT_TRUE(core::OkFlag);
    TakeProps({1, 2, 10});
    for (PropRecord& p : records::ProjectProps) p.C0 = 9;
    records::DataSelection = records::DataSelectionSettings{};
    records::DataSelection.SizeFuzziness = 2;
    records::CorrectionCoefficients = {1.1f, 0.2f, 0.3f, 0.4f, 1.05f, 1.02f};
    core::CorrectionMode = true;
    testsupport::StatusRecorder status;
    boxRecorder_.answers = {MsgAnswer::Yes};

    dbcommands::SaveProp();

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_TRUE(core::PropSaved);
    const std::int32_t stamp = StoredProp(1).SaveTime;
    EXPECT_NE(stamp, 0);
    std::vector<std::uint8_t> expected = file;
    for (int n : {1, 4, 5, 9, 12}) {
        records::PropBytes image{};
        std::copy_n(file.begin() + static_cast<long>(at(n, 0)), records::kPropRecordLength, image.begin());
        PropRecord p;
        records::UnpackProp(image, p);
        records::SetPropCoefficients(p, records::CorrectionCoefficients);
        p.SaveTime = stamp;
        const records::PropBytes written = records::PackProp(p);
        std::copy(written.begin(), written.end(), expected.begin() + static_cast<long>(at(n, 0)));
    }
    EXPECT_EQ(FileBytes(Path("Props/AllProps.prb")), expected);
    EXPECT_EQ(status.lines, (std::vector<std::string>{"Saved props:", " Prop 1;", " Prop 4;", " Prop 5;", " Prop 9;",
                                                       " Protected: Prop 10;", " Prop 12;", " Project props updated:",
                                                       " Prop 1;"}));
    EXPECT_FLOAT_EQ(records::ProjectProps[0].C0, 1.1f);
    EXPECT_EQ(records::ProjectProps[0].SaveTime, stamp);
    EXPECT_FALSE(records::ProjectProps[0].Edited);
    EXPECT_FLOAT_EQ(records::ProjectProps[1].C0, 0.52f);  // another size: its record as read
    EXPECT_FLOAT_EQ(records::ProjectProps[2].C0, 9);      // protected: its own
    EXPECT_EQ(records::PropList.Count(), 11);
}

// Another program writes the prop database while the question of the save
// is on the screen: its box says so, nothing is written, the database is
// closed, and the save stops at the first member it would have written.
// The project keeps its props; the user's agreement stands (OkFlag), so the
// correction goes on to rewrite its sample.
TEST_F(SaveProp, ACorrectionsSaveIntoAFileAnotherProgramChangedWritesNothing)
{
    PropRecord p1 = MakeProp(1, "P1", 0.3f, 0.4f);
    p1.Protected = true;
    PropRecord p4 = MakeProp(4, "P4", 0.3f, 0.4f);
    p4.Protected = true;
    WriteProps({p1, MakeProp(2, "P2", 0.3f, 0.4f), MakeProp(3, "P3", 0.3f, 0.4f), p4, MakeProp(5, "P5", 0.5f, 0.6f)});
    TakeProps({2, 3});
    for (PropRecord& p : records::ProjectProps) p.C0 = 9;
    records::DataSelection = records::DataSelectionSettings{};
    records::DataSelection.SizeFuzziness = 2;
    records::CorrectionCoefficients = {1.1f, 0.2f, 0.3f, 0.4f, 1.05f, 1.02f};
    core::CorrectionMode = true;
    const std::string file = Path("Props/AllProps.prb");
    // Their version of prop 3, a member of the series, written in place.
    std::vector<std::uint8_t> theirs = FileBytes(file);
    const records::PropBytes their3 = records::PackProp(MakeProp(3, "Their P3", 0.3f, 0.4f));
    std::copy(their3.begin(), their3.end(), theirs.begin() + 2 * records::kPropRecordLength);
    boxRecorder_.fallback = [&](const platform::MessageBoxRequest& r) {
        if (r.buttons != platform::MsgButtons::YesNo) return MsgAnswer::Ok;
        testsupport::WriteInPlaceWithOldTimes(file, theirs);
        return MsgAnswer::Yes;
    };
    testsupport::StatusRecorder status;

    dbcommands::SaveProp();

    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text.rfind("The database file\r" + file + "\rwas rewritten by another program", 0), 0u)
        << boxes_[1].text;
    EXPECT_NE(boxes_[1].text.find("Nothing was written"), std::string::npos) << boxes_[1].text;
    EXPECT_EQ(FileBytes(file), theirs);
    EXPECT_EQ(records::PropUnit, 0);
    EXPECT_TRUE(core::OkFlag);
    EXPECT_FALSE(core::PropSaved);
    EXPECT_EQ(status.lines, (std::vector<std::string>{"Saved props:", " Protected: P1;", " Project props updated:"}));
    EXPECT_FLOAT_EQ(records::ProjectProps[0].C0, 9);
    EXPECT_FLOAT_EQ(records::ProjectProps[1].C0, 9);
}

}  // namespace
