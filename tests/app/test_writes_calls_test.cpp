// The file calls and the bytes of every command that writes records of
// test.dat here and there, in one table, over 50 000 trials (20 MB) whose
// changed tests lie spread over the file as users' do: the tests of one
// hull, motor or prop among years of other trials.  On a folder kept on a
// network share each call costs milliseconds, so a write joins the changed
// tests that lie close into one window, written whole with the trials
// between them, where a window a test would cost thousands of calls; tests
// far apart each go on their own, and the bytes written stay within the
// span of the changed tests.  Each row runs twice: the tests every 25th
// trial (16 KB apart: one window a mebibyte) and every 700th (280 KB
// apart: a window a test, 72 of them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "core/state.h"
#include "dbcommands/record_commands.h"
#include "dbcommands/remove_prop.h"
#include "dbcommands/save_prop.h"
#include "dbcommands/select_prop_dialog.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "records/record_io.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/testdb_base.h"
#include "records/testdb_fixture.h"
#include "seatrials/histograms.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"
#include "support/thread_bytes.h"

namespace {

using records::TestRecord;
using test_db::MakeProp;
using test_db::MakeTest;

constexpr int kTrials = 50000;
constexpr int kProps = 2000;
constexpr int kHullsAndMotors = 1000;
constexpr std::int64_t kRecord = records::kTestRecordLength;
constexpr std::int64_t kTrialBytes = std::int64_t{kTrials} * kRecord;

// The two layouts of the changed tests: the hull, motor and prop of key 7
// have a trial every 25th, those of key 8 every 700th.
struct Spread {
    const char* what;
    std::int32_t key;
    int every;
    int offset;  // of the hull's trials; the motor's +2, the prop's +6
    // Whether the changed tests lie close enough to go in windows over the
    // trials between them, or each on its own.
    bool joined;
};
constexpr Spread kClose{"every 25th trial", 7, 25, 3, true};
constexpr Spread kFar{"every 700th trial", 8, 700, 11, false};
// What a command writes besides test.dat at the most: a database of hulls,
// motors or props rewritten whole, and the notes and the log.
constexpr std::int64_t kOtherBytes = std::int64_t{kProps} * records::kPropRecordLength + (std::int64_t{64} << 10);
// At 50 000 trials a command reads test.dat once in pieces and writes its
// windows: a few hundred calls, where a window a test took thousands.  Each
// of its whole-file writes (the notes, a backup) reaches its folder once
// and syncs it through that descriptor.
constexpr std::int64_t kMostCalls = 300;

bool OnSpread(const Spread& s, int n, int shift)
{
    return n % s.every == s.offset + shift;
}

class TestWritesCalls : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        records::Slots.EditTestBase = nullptr;
        // The trials only: each row writes the files afresh.
        for (int n = 1; n <= kTrials; ++n) {
            const auto pick = [n](int shift, int others, int factor) {
                for (const Spread* s : {&kClose, &kFar})
                    if (OnSpread(*s, n, shift)) return static_cast<int>(s->key);
                return 10 + (n * factor) % (others - 10);
            };
            TestRecord t = MakeTest(n, pick(6, kProps, 97), pick(0, kHullsAndMotors, 37), pick(2, kHullsAndMotors, 53));
            t.Del = n % 50 == 0;
            trials_.push_back(t);
        }
        UseTestDb();
        records::RefComparePending = false;
    }
    std::vector<TestRecord> trials_;
};

void TakeHull(std::int32_t key)
{
    core::OkFlag = true;
    records::ReadHullRecord(records::HullList.RecordNumbers[static_cast<std::size_t>(records::HullList.Find(key) - 1)]);
    records::CurrentHull = records::HullBuffer;
    records::CurrentHullSpecs = records::HullSpecs;
    core::HullLoaded = true;
}

void TakeMotor(std::int32_t key)
{
    core::OkFlag = true;
    records::ReadMotorRecord(
        records::MotorList.RecordNumbers[static_cast<std::size_t>(records::MotorList.Find(key) - 1)]);
    records::CurrentMotor = records::MotorBuffer;
    core::MotorLoaded = true;
}

void TakeProp(std::int32_t key)
{
    core::OkFlag = true;
    records::ReadPropRecord(records::PropList.RecordNumbers[static_cast<std::size_t>(records::PropList.Find(key) - 1)]);
    records::ProjectProps = {records::PropBuffer};
    records::PropCount = 1;
    records::SelectedProp = 1;
    solvers::PropIndex = 1;
    core::PropLoaded = true;
}

struct Row {
    const char* command;
    // Sets the command's scene up for the tests of the spread (not counted).
    std::function<void(const Spread&)> scene;
    std::function<void()> run;
    // Makes each trial what the command leaves it (the file as the fixture
    // wrote it on entry); returns how many it changed.
    std::function<int(const Spread&, std::vector<TestRecord>&)> expect;
};

// Each trial of the spread's key (by the key of which kind the command
// changes) made what the change makes of it.
int ChangeEach(std::vector<TestRecord>& trials, const std::function<bool(const TestRecord&)>& of,
               const std::function<void(TestRecord&)>& change)
{
    int changed = 0;
    for (TestRecord& t : trials) {
        if (!of(t)) continue;
        change(t);
        ++changed;
    }
    return changed;
}

// A save of the record of the spread's key under a new name, which every
// test of that key takes (key and name: the test's fields of the kind).
Row Renaming(const char* command, void (*take)(std::int32_t), std::string& editedName, const char* newName,
             void (*save)(), std::int32_t TestRecord::*key, records::Name64 TestRecord::*name)
{
    return {command,
            [take, &editedName, newName](const Spread& s) {
                take(s.key);
                editedName = newName + std::to_string(s.key);
            },
            save,
            [key, name, newName](const Spread& s, std::vector<TestRecord>& trials) {
                return ChangeEach(
                    trials, [&](const TestRecord& t) { return t.*key == s.key; },
                    [&](TestRecord& t) { (t.*name).SetUtf8(newName + std::to_string(s.key)); });
            }};
}

TEST_F(TestWritesCalls, EveryCommandWritingSpreadTestsJoinsThoseThatLieClose)
{
    const Row rows[] = {
        Renaming("Hull > Save with a rename", TakeHull, core::EditedHullName, "Renamed hull ",
                 [] { dbcommands::HullSave(); }, &TestRecord::HullKey, &TestRecord::Hull),
        Renaming("Motor > Save with a rename", TakeMotor, core::EditedMotorName, "Renamed motor ",
                 [] { dbcommands::MotorSave(); }, &TestRecord::MotKey, &TestRecord::Mot),
        Renaming(
            "Prop > Save with a rename",
            [](std::int32_t key) {
                TakeProp(key);
                records::ProjectProps[0].Edited = true;
            },
            core::EditedPropName, "Renamed prop ", [] { dbcommands::SaveProp(); }, &TestRecord::PropKey,
            &TestRecord::Prop),
        {"Prop > Remove, the prop's tests moved to another",
         [this](const Spread& s) {
             TakeProp(s.key);
             answers_ = {platform::MsgAnswer::Yes, platform::MsgAnswer::Ok};
             platform::DialogScript remove;
             remove.SelectMany(1060, {1}).Check(1093, true).Click(1);
             platform::PushDialogScript(dbcommands::kRemovePropDialogEn, remove);
             platform::DialogScript pick;
             pick.Pick(1174, "Prop 2").Click(1);
             platform::PushDialogScript(dbcommands::kSelectPropDialogEn, pick);
         },
         [] { dbcommands::RemoveProp(); },
         [](const Spread& s, std::vector<TestRecord>& trials) {
             EXPECT_EQ(records::PropList.Find(s.key), 0);
             return ChangeEach(
                 trials, [&s](const TestRecord& t) { return t.PropKey == s.key && !t.Del; },
                 [](TestRecord& t) { records::CopyPropIntoTest(MakeProp(2, "Prop 2"), t); });
         }},
        {"Tests > Open Database: a missing prop replaced in its tests",
         [this](const Spread& s) {
             std::vector<records::PropRecord> props;
             for (int k = 1; k <= kProps; ++k)
                 if (k != s.key) props.push_back(MakeProp(k, "Prop " + std::to_string(k)));
             WriteProps(props);
             records::Slots.SelectPropDialog = [] {
                 records::ReadPropRecord(records::PropList.RecordNumbers[0]);
                 core::OkFlag = true;
             };
             answers_ = {platform::MsgAnswer::Ok};
             platform::DialogScript replace;
             replace.Click(1502).Click(1);
             platform::PushDialogScript(records::kReplaceTestPropDialogId, replace);
         },
         [] { records::ReplaceTestPropDialog(); },
         [](const Spread& s, std::vector<TestRecord>& trials) {
             return ChangeEach(
                 trials, [&s](const TestRecord& t) { return t.PropKey == s.key && !t.Del; },
                 [](TestRecord& t) { records::CopyPropIntoTest(MakeProp(1, "Prop 1"), t); });
         }},
        {"Tests > Histograms: the classes written back into the prop's tests",
         [this](const Spread& s) {
             records::Slots.Design = [] { core::OkFlag = true; };
             std::vector<TestRecord> sample;
             for (const TestRecord& t : trials_)
                 if (t.PropKey == s.key && !t.Del) {
                     TestRecord measured = t;
                     measured.Good = true;
                     measured.KMH = static_cast<float>(40 + t.I % 20);
                     measured.CalcKMH = 50;
                     sample.push_back(measured);
                 }
             seatrials::SelectHistogramSample = [sample] {
                 records::TestSample = sample;
                 records::TestSampleCount = static_cast<int>(sample.size());
                 core::OkFlag = true;
             };
             answers_ = {platform::MsgAnswer::Yes};
         },
         [] { seatrials::Histo(false); },
         [](const Spread&, std::vector<TestRecord>& trials) {
             for (const TestRecord& entry : records::TestSample) trials[static_cast<std::size_t>(entry.I - 1)] = entry;
             return static_cast<int>(records::TestSample.size());
         }},
    };
    for (const Row& row : rows) {
        for (const Spread* s : {&kClose, &kFar}) {
            SCOPED_TRACE(std::string(row.command) + ", the tests " + s->what);
            // Each command on the files as the fixture wrote them.
            records::CloseTestFile();
            WriteUsersDatabases(kProps, kHullsAndMotors);
            WriteTests("Test/test.dat", trials_);
            records::OpenTestBase();
            ASSERT_TRUE(core::OkFlag);
            records::TestSampleCount = static_cast<int>(records::TestSample.size());
            ASSERT_GT(records::TestSampleCount, 0);
            row.scene(*s);
            boxes_.clear();
            const std::int64_t calls0 = platform::FileCalls();
            const std::int64_t bytes0 = testsupport::ThreadBytesWritten();
            row.run();
            const std::int64_t calls = platform::FileCalls() - calls0;
            const std::int64_t written = testsupport::ThreadBytesWritten() - bytes0;
            std::cout << row.command << ", " << s->what << ": " << calls << " calls, " << written << " bytes\n";
            EXPECT_EQ(platform::PendingDialogScripts(), 0);

            std::vector<TestRecord> expected = trials_;
            const int changed = row.expect(*s, expected);
            EXPECT_GE(changed, kTrials / s->every - 2);
            EXPECT_EQ(FileBytes(Path("Test/test.dat")), TestBytes(expected));
            // The changed trials' span: from the first to the last.
            int first = 0, last = 0;
            for (int n = 1; n <= kTrials; ++n)
                if (records::PackTest(expected[static_cast<std::size_t>(n - 1)]) !=
                    records::PackTest(trials_[static_cast<std::size_t>(n - 1)])) {
                    if (first == 0) first = n;
                    last = n;
                }
            ASSERT_GT(first, 0);
            // Close tests go in windows of up to a mebibyte over the trials
            // between them: the span written, but for the gaps where one
            // window ends and the next begins; far ones each on its own,
            // nothing written beside them.
            const std::int64_t span = (last - first + 1) * kRecord;
            const std::int64_t windowGaps = test_db::PiecesOf(span) * s->every * kRecord;
            EXPECT_GE(written, s->joined ? span - windowGaps : changed * kRecord);
            EXPECT_LE(written, (s->joined ? span : changed * kRecord) + kOtherBytes);
            EXPECT_LE(calls, kMostCalls);
            EXPECT_GE(calls, test_db::PiecesOf(kTrialBytes) + (s->joined ? test_db::PiecesOf(span) : changed))
                << "test.dat read in pieces, and each window written";
        }
    }
}

}  // namespace
