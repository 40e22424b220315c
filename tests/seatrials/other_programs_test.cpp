// Every command that writes records of test.dat (the tests editor's Replace
// and Remove, the histogram's write-back, the relinking after a hull saved
// under a new name, Update Database), and Tests > Open Database, against
// every change another program
// or the disk makes to the file while the program keeps it open, on a local
// file system and through a network share that serves a descriptor kept
// open what it cached at its open: no test that was on the disk is lost but
// the one the command itself replaces, none is removed in place of
// another, and a change of metadata alone gives no box.
#include <gtest/gtest.h>


#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/state.h"
#include "dbcommands/record_commands.h"
#include "platform/byte_order.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "platform/frame.h"
#include "records/backup_holds.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "records/testdb_links.h"
#include "records/testdb_list.h"
#include "records/testdb_fixture.h"
#include "seatrials/histograms.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "seatrials/test_editor.h"
#include "solvers/state.h"
#include "support/other_programs.h"

namespace {

using platform::MsgAnswer;
using records::TestRecord;
using testsupport::MakeHull;
using testsupport::MakeMotor;
using testsupport::MakeProp;
using testsupport::MakeTest;

constexpr int kLength = records::kTestRecordLength;

using testsupport::Change;
using testsupport::ChangeRow;
using testsupport::kChanges;

// Test `key` on hull 1, motor 1 and prop 1, at a version.
TestRecord Trial(int key, int version)
{
    TestRecord t = MakeTest(key, 1);
    t.KMH = 40.0f + static_cast<float>(key);
    t.CalcKMH = 45.0f;
    t.RPM = 5000;
    t.CalcRPM = 5000;
    t.Good = true;
    t.User.SetUtf8("User v" + std::to_string(version));
    t.Day.Assign("16");
    return t;
}

std::vector<std::uint8_t> Tests(int version, int count = 4)
{
    std::vector<std::uint8_t> all;
    for (int k = 1; k <= count; ++k) {
        const auto b = records::PackTest(Trial(k, version));
        all.insert(all.end(), b.begin(), b.end());
    }
    return all;
}

std::vector<std::uint8_t> Record(const std::vector<std::uint8_t>& bytes, int n)
{
    const auto at = static_cast<std::size_t>((n - 1) * kLength);
    if (bytes.size() < at + kLength) return {};
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + kLength);
}

bool Live(const std::vector<std::uint8_t>& record)
{
    return record.size() == kLength && platform::GetLe32(record.data()) != 0 && (record[4] & 1) == 0;
}

std::set<std::vector<std::uint8_t>> LiveVersions(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    std::set<std::vector<std::uint8_t>> all;
    for (const auto* bytes : {&a, &b})
        for (int n = 1; n * kLength <= static_cast<int>(bytes->size()); ++n) {
            const auto r = Record(*bytes, n);
            if (Live(r)) all.insert(r);
        }
    return all;
}

class TestsOfOtherPrograms : public test_db::TestDbFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        records::TestListFilter = records::TestListFilterSettings{};
        records::RefComparePending = false;
        records::UpLinksPauseMs = 0;
        records::Slots.Design = [] { core::OkFlag = true; };
        seatrials::SelectHistogramSample = [] {
            records::TestSample = records::TestSample;
            core::OkFlag = true;
        };
        platform::CloseFrame();
        platform::OpenChildWindow(core::MainUnit, "...");
    }
    void TearDown() override
    {
        platform::CloseFrame();
        records::TestListFilter = records::TestListFilterSettings{};
        seatrials::SelectHistogramSample = nullptr;
        TestDbFixture::TearDown();
    }
    // The databases and test.dat opened with its backup, the project on hull
    // 1 as a user has it; the share seam on when the folder is a share.
    void Open()
    {
        if (GetParam()) platform::CacheLikeAShare(Path(""));
        std::filesystem::remove(Path("Test/test.bak"));
        std::filesystem::remove(Path("Test/test.bak.keep"));
        records::ResetBackupHolds();
        records::CloseTestFile();
        StandardDatabases();
        WriteBytes(Path("Test/test.dat"), Tests(0));
        UseTestDb();
        records::TestBackupPending = true;
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        records::CurrentHull = records::HullBuffer;
        core::OkFlag = true;
        records::ReadHullRecord(1);
        records::CurrentHull = records::HullBuffer;
        records::CurrentHullSpecs = records::HullSpecs;
        core::HullLoaded = true;
        core::EditedHullName = "Hull 1";
        boxes_.clear();
    }

    // The project and measured entry a test is made from (the editor's Add
    // and Replace): hull 1, motor 1 and prop 1, one payload.
    static void ProjectOfATest()
    {
        seatrials::MeasuredEntry.KMH = 52;
        seatrials::MeasuredEntry.RPM = 5600;
        seatrials::MeasuredEntry.User.SetUtf8("New tester");
        seatrials::MeasuredEntry.PropName.SetUtf8("Prop 1");
        seatrials::MeasuredEntry.Good = true;
        records::CurrentMotor = MakeMotor(1, "Motor 1");
        records::ProjectProps = {MakeProp(1, "Prop 1")};
        records::PropCount = 1;
        records::SelectedProp = 1;
        solvers::CalcOptions.PayloadCount = 1;
        solvers::CalcOptions.PayloadMax = 420;
        TestRecord pending = MakeTest(0, 1);
        pending.User.SetUtf8("New tester");
        seatrials::PendingRecord = pending;
    }

    void Make(Change change)
    {
        testsupport::MakeChange(change, Path("Test/test.dat"), {kLength, Tests(7), Tests(5)});
    }

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : boxes_) texts.push_back(b.text);
        return texts;
    }
};

// Tests > Open Database, which writes no test: it lists the file again.
constexpr const char* kOpening = "Tests > Open Database";

// A command over test.dat, working on test 2 (the second line of the
// editor's list) or on every test.  It runs the change of the other program
// where that comes: in the editor, while its list is on the screen; before
// the others.
struct Command {
    const char* what;
    // Whether it rewrites tests it read (their versions may go), or only
    // writes new bytes into its own test.
    bool rewritesAll;
    std::function<void(const std::function<void()>& change)> run;
};

std::vector<Command> Commands()
{
    const auto editor = [](int button) {
        return [button](const std::function<void()>& change) {
            platform::DialogScript script;
            script.Step([change](platform::Dialog&) { change(); }).Select(1060, 2).Click(button);
            platform::PushDialogScript(seatrials::kSelectTestDialogEn, script);
            platform::DialogScript cancel;
            cancel.Click(2);
            platform::PushDialogScript(seatrials::kSelectTestDialogEn, cancel);
            seatrials::EditTestBase(false);
        };
    };
    return {
        {"the editor's Replace", false, editor(seatrials::kReplaceButton)},
        {"the editor's Remove", false, editor(seatrials::kRemoveButton)},
        {"the histogram's write-back", true,
         [](const std::function<void()>& change) {
             change();
             seatrials::Histo(false);
         }},
        {"the relinking of a hull saved under a new name", true,
         [](const std::function<void()>& change) {
             change();
             core::EditedHullName = "Hull 1 renamed";
             dbcommands::HullSave();
         }},
        {"Update Database", true,
         [](const std::function<void()>& change) {
             change();
             records::UpdateTestDatabase(false);
         }},
        {kOpening, false,
         [](const std::function<void()>& change) {
             change();
             records::OpenTestDatabase(false);
         }},
    };
}

TEST_P(TestsOfOtherPrograms, NoTestIsLostNoneRemovedForAnotherAndMetadataAloneGivesNoBox)
{
    int cases = 0;
    for (const Command& command : Commands()) {
        std::vector<std::string> plainBoxes;
        for (const ChangeRow& row : kChanges) {
            SCOPED_TRACE(std::string(command.what) + ", " + row.what + (GetParam() ? ", share" : ""));
            Open();
            if (HasFatalFailure()) return;
            // The project's test: the one the editor's line 2 names.
            ProjectOfATest();
            const auto fileBefore = FileBytes(Path("Test/test.dat"));
            const auto known = Record(fileBefore, 2);
            std::vector<std::uint8_t> file;
            std::vector<std::uint8_t> backup;
            const auto change = [&] {
                Make(row.change);
                file = FileBytes(Path("Test/test.dat"));
                backup = FileBytes(Path("Test/test.bak"));
            };
            const bool asLeft = row.metadataOnly || row.change == Change::OtherRewritten;
            boxes_.clear();
            answers_.clear();
            boxRecorder_.fallback = [](const platform::MessageBoxRequest& r) {
                return r.buttons == platform::MsgButtons::YesNo    ? MsgAnswer::Yes
                       : r.buttons == platform::MsgButtons::OkCancel ? MsgAnswer::Ok
                                                                     : MsgAnswer::Ok;
            };
            // The editor's Replace asks Yes; the hull save's question about
            // a new record is answered No, so that it saves and relinks.
            if (std::string(command.what).find("relinking") != std::string::npos)
                answers_.assign({MsgAnswer::No});
            command.run(change);
            if (HasFatalFailure()) return;
            ASSERT_FALSE(file.empty()) << "the change was made";
            platform::ClearDialogScripts();
            ++cases;
            if (row.change == Change::None) plainBoxes = BoxTexts();
            if (row.metadataOnly) {
                EXPECT_EQ(BoxTexts(), plainBoxes);
            }

            // The next opening, as the next command makes it.
            records::TestBackupPending = true;
            records::OpenTestBase();
            const auto fileAfter = FileBytes(Path("Test/test.dat"));
            const auto backupAfter = FileBytes(Path("Test/test.bak"));
            const auto after = LiveVersions(fileAfter, backupAfter);
            std::set<std::vector<std::uint8_t>> gone;
            // Update Database rebuilds every test of the file from what the
            // file holds then, and takes its backup afresh where it holds
            // no copy of a test another program changed.
            if (std::string(command.what) == "Update Database") {
                for (int n = 1; n * kLength <= static_cast<int>(file.size()); ++n) {
                    gone.insert(Record(file, n));
                    if (Record(file, n) == Record(fileBefore, n)) gone.insert(Record(backup, n));
                }
            }
            if (asLeft && std::string(command.what) != kOpening) {
                // The versions the command itself rewrites as it knew them.
                for (int n = 1; n * kLength <= static_cast<int>(file.size()); ++n) {
                    const auto r = Record(file, n);
                    if (command.rewritesAll || n == 2) {
                        gone.insert(r);
                        gone.insert(Record(backup, n));
                    }
                }
            }
            for (const auto& version : LiveVersions(file, backup)) {
                if (gone.count(version) != 0) continue;
                EXPECT_EQ(after.count(version), 1u) << "a version of test " << platform::GetLe32(version.data()) << " lost";
            }
            // Nothing removed in place of another.
            for (int n = 1; n * kLength <= static_cast<int>(std::min(file.size(), fileAfter.size())); ++n) {
                const auto was = Record(file, n);
                const auto now = Record(fileAfter, n);
                if (!Live(was) || Live(now) || std::string(command.what) == "Update Database") continue;
                EXPECT_EQ(n, 2) << "test " << n << " removed";
                EXPECT_TRUE(asLeft && was == known) << "removed from a place that no longer holds the test listed";
            }
            platform::ClearWriteFault();
        }
    }
    EXPECT_EQ(cases, static_cast<int>(Commands().size() * std::size(kChanges)));
}

// A test the editor added since test.bak was made is in no other file: a
// synchronisation tool that renames the start's older copy of test.dat over
// the file takes it away.  The next command that finds the change names the
// file, puts the program's copy of the test into the backup and holds it.
TEST_P(TestsOfOtherPrograms, ATestAddedSinceTheBackupIsKeptAndNamedWhenAnOlderCopyIsRenamedOverTheFile)
{
    const auto editor = [](int button) {
        platform::DialogScript script;
        if (button == seatrials::kAddButton)
            script.Click(button);
        else
            script.Select(1060, 2).Click(button);
        platform::PushDialogScript(seatrials::kSelectTestDialogEn, script);
        platform::DialogScript cancel;
        cancel.Click(2);
        platform::PushDialogScript(seatrials::kSelectTestDialogEn, cancel);
        seatrials::EditTestBase(false);
        platform::ClearDialogScripts();
    };
    struct Case {
        const char* what;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"Tests > Open Database", [] { records::OpenTestDatabase(false); }},
        {"Update Database", [] { records::UpdateTestDatabase(false); }},
        {"the editor's Replace", [&] { editor(seatrials::kReplaceButton); }},
        {"the editor's Remove", [&] { editor(seatrials::kRemoveButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (GetParam() ? ", share" : ""));
        Open();
        if (HasFatalFailure()) return;
        ProjectOfATest();
        boxRecorder_.fallback = [](const platform::MessageBoxRequest& r) {
            return r.buttons == platform::MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
        };
        const auto start = FileBytes(Path("Test/test.dat"));
        editor(seatrials::kAddButton);
        const auto added = Record(FileBytes(Path("Test/test.dat")), 5);
        ASSERT_TRUE(Live(added)) << "the editor's Add";

        testsupport::RenameCopyOver(Path("Test/test.dat"), start);
        boxes_.clear();
        c.command();
        EXPECT_EQ(Record(FileBytes(Path("Test/test.bak")), 5), added) << "the added test kept in the backup";
        const std::vector<int> held = records::HeldRecordNumbers(Path("Test/test.bak"));
        EXPECT_NE(std::find(held.begin(), held.end(), 5), held.end());
        ASSERT_FALSE(boxes_.empty());
        EXPECT_NE(boxes_[0].text.find(Path("Test/test.dat")), std::string::npos) << boxes_[0].text;
        EXPECT_NE(boxes_[0].text.find("The records the program wrote since it was made are put into it from the "
                                      "program's memory: 5."),
                  std::string::npos)
            << boxes_[0].text;
        platform::ClearWriteFault();
    }
}

// A command that rewrote many tests (the relinking after a prop renamed)
// keeps no copies of them; when an older
// copy of test.dat renamed over the file takes its writes away, the next
// opening names those tests and says that what the program wrote there is
// lost.
TEST_P(TestsOfOtherPrograms, TestsRewrittenSinceTheBackupAndRevertedByAnOlderCopyAreNamed)
{
    Open();
    if (HasFatalFailure()) return;
    const auto start = FileBytes(Path("Test/test.dat"));
    // The prop renamed: every test of it is relinked.
    records::PropRecord renamed = MakeProp(1, "Prop 1 renamed");
    records::ProjectProps = {renamed};
    records::PropCount = 1;
    records::SelectedProp = 1;
    records::UpLinks(".prb");
    ASSERT_TRUE(core::OkFlag);
    const auto written = FileBytes(Path("Test/test.dat"));
    std::string rewritten;
    for (int n = 1; n <= 4; ++n)
        if (Record(written, n) != Record(start, n)) rewritten += (rewritten.empty() ? "" : ", ") + std::to_string(n);
    ASSERT_FALSE(rewritten.empty()) << "the write-back rewrote tests";

    testsupport::RenameCopyOver(Path("Test/test.dat"), start);
    boxes_.clear();
    records::OpenTestDatabase(false);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_NE(boxes_[0].text.find("\rRecords " + rewritten +
                                  " hold their backup copies again, or are gone: what the program wrote there since "
                                  "the backup was made is lost. Give the commands that wrote them once more."),
              std::string::npos)
        << boxes_[0].text;
    platform::ClearWriteFault();
}

// Another computer appends a test to test.dat shortly before Update
// Database; a network share's client still gives the file's old size for a
// look at its path.  The update learns where the file ends from what it
// reads, and the test is in the rebuilt file.
TEST_P(TestsOfOtherPrograms, ATestAnotherComputerAppendedJustBeforeUpdateDatabaseIsKept)
{
    Open();
    if (HasFatalFailure()) return;
    auto file = FileBytes(Path("Test/test.dat"));
    const auto appended = records::PackTest(Trial(5, 3));
    file.insert(file.end(), appended.begin(), appended.end());
    WriteBytes(Path("Test/test.dat"), file);

    records::UpdateTestDatabase(false);
    const auto after = FileBytes(Path("Test/test.dat"));
    bool kept = false;
    for (int n = 1; n * kLength <= static_cast<int>(after.size()); ++n)
        kept = kept || (Live(Record(after, n)) && platform::GetLe32(Record(after, n).data()) == 5);
    EXPECT_TRUE(kept) << "the appended test is in test.dat";
    EXPECT_EQ(after.size(), 5u * kLength);
    platform::ClearWriteFault();
}

INSTANTIATE_TEST_SUITE_P(FileSystems, TestsOfOtherPrograms, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "share" : "local"; });

}  // namespace
