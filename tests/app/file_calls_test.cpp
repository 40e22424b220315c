// The file calls of every command that walks the sea trials or a database,
// in one table: on a folder kept on a network share each call costs
// milliseconds, so a command's calls must grow with the bytes it moves, not
// with its records.  At 5 000 trials (2 MB) and 2 000 props each command
// stays within a few hundred calls; a call a trial would take thousands.
// Each row also has a floor (a counter that stopped counting stays below
// it) and a look at the command's result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/selection.h"
#include "core/slots.h"
#include "core/state.h"
#include "dbcommands/add_props_dialog.h"
#include "dbcommands/add_props_from_tests_dialog.h"
#include "dbcommands/prop_add.h"
#include "dbcommands/prop_commands.h"
#include "dbcommands/state.h"
#include "dbcommands/record_commands.h"
#include "dbcommands/save_prop.h"
#include "platform/dialog_script.h"
#include "platform/files.h"
#include "records/databases.h"
#include "records/maker_motor.h"
#include "records/record_io.h"
#include "records/slots.h"
#include "records/state.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_commands.h"
#include "records/testdb_fixture.h"
#include "results/working_points_charts.h"
#include "seatrials/batches.h"
#include "seatrials/measurement_dialog.h"
#include "seatrials/select_test_dialog.h"
#include "seatrials/state.h"
#include "seatrials/test_sample.h"
#include "solvers/result_tables.h"
#include "solvers/state.h"

namespace {

using records::TestRecord;
using test_db::MakeHull;
using test_db::MakeMotor;
using test_db::MakeProp;
using test_db::MakeTest;

constexpr int kTrials = 5000;
constexpr int kProps = 2000;
constexpr int kHullsAndMotors = 1000;
// A few hundred: the commands need a few dozen; one call a record would
// need thousands.
constexpr std::int64_t kFewHundred = 300;
using test_db::PiecesOf;
constexpr std::int64_t kTrialBytes = std::int64_t{kTrials} * records::kTestRecordLength;
constexpr std::int64_t kPropBytes = std::int64_t{kProps} * records::kPropRecordLength;
constexpr std::int64_t kMotorBytes = std::int64_t{kHullsAndMotors} * records::kMotorRecordLength;
constexpr std::int64_t kHullBytes = std::int64_t{kHullsAndMotors} * records::kHullRecordLength;

class CommandFileCalls : public test_db::TestDbFixture {
protected:
    void SetUp() override
    {
        TestDbFixture::SetUp();
        core::Language = 2;
        records::Slots.EditTestBase = nullptr;
        // Databases as large as a user's: reading each of their records
        // alone would take thousands of calls too.
        WriteUsersDatabases(kProps, kHullsAndMotors);
        // Good trials, by three testers.
        trials_ = SpreadTrials(kTrials, kProps, kHullsAndMotors);
        for (TestRecord& t : trials_) {
            t.Good = true;
            t.User.SetUtf8("Tester " + std::to_string(t.I % 3));
        }
        WriteTests("Test/test.dat", trials_);
        UseTestDb();
        // The databases open, as the menus leave them: each command is
        // measured on its own work.
        records::OpenHullBase();
        records::OpenMotorBase();
        records::OpenPropBase();
        records::OpenTestBase();
        ASSERT_TRUE(core::OkFlag);
        ASSERT_EQ(records::PropList.Count(), kProps);
        boxes_.clear();
        boxRecorder_.fallback = [](const platform::MessageBoxRequest&) { return platform::MsgAnswer::Ok; };
    }
    std::vector<TestRecord> trials_;
};

// A database file written afresh by the program itself, closed first (as
// a new installation would find it), not by another program while the
// database is open, which would hold the backup's copies of every record
// the file lost.
void ReplaceClosed(int& unit, const std::function<void()>& write)
{
    platform::CloseUnit(unit);
    unit = 0;
    write();
}

struct Row {
    const char* command;
    // Sets the command's own scene up (not counted).
    std::function<void()> scene;
    std::function<void()> command_;
    // At least one call for each mebibyte piece the command must read or
    // write, and the opens and closes of the files it moves whole.
    std::int64_t floor;
    // Checks the command's result.
    std::function<void()> result;
    // A command whose records number a few hundred at most (a project's
    // props) is held below what a call a record would take.
    std::int64_t ceiling = kFewHundred;
};

TEST_F(CommandFileCalls, EveryCommandOverTheTrialsOrADatabaseTakesCallsByItsBytes)
{
    // The live trials, as the commands see them.
    std::vector<TestRecord> live;
    for (const TestRecord& t : trials_)
        if (!t.Del) live.push_back(t);
    // A hull of no trial (Hull > Remove walks every trial), and the trials
    // of trial 2's hull, motor and prop (the payload series' sample).
    std::set<int> usedHulls;
    for (const TestRecord& t : live) usedHulls.insert(t.HullKey);
    int freeHull = 0;
    for (int k = kHullsAndMotors; k >= 1 && freeHull == 0; --k)
        if (usedHulls.count(k) == 0) freeHull = k;
    ASSERT_NE(freeHull, 0);
    const TestRecord second = trials_[1];
    int sampleOfSecond = 0;
    for (const TestRecord& t : live)
        if (t.HullKey == second.HullKey && t.MotKey == second.MotKey && t.PropKey == second.PropKey) ++sampleOfSecond;
    const TestRecord lastLive = live.back();
    // The motor whose first live trial comes last: Motor > Remove walks the
    // trials up to it and refuses.
    std::map<int, int> firstTrialOfMotor;
    for (const TestRecord& t : live) firstTrialOfMotor.try_emplace(t.MotKey, t.I);
    int lateMotor = 0, lateTrial = 0;
    for (const auto& [motor, trial] : firstTrialOfMotor)
        if (trial > lateTrial) {
            lateMotor = motor;
            lateTrial = trial;
        }
    ASSERT_GT(lateTrial, kTrials / 10);
    // The names of the lines chosen in Find In Tests' list.
    std::vector<std::string> chosenNames;
    // The prop database before the correction's save of a series: every
    // kSeriesStep-th prop a member.
    constexpr int kSeriesStep = 7;
    std::vector<std::uint8_t> seriesBefore;
    // The hull and motor databases before the saves of hulls and motors,
    // and the hulls of the correction's sample as their reader gives them.
    std::vector<std::uint8_t> hullsBefore;
    std::vector<std::uint8_t> motorsBefore;
    std::map<int, std::pair<records::HullRecord, records::HullSpecsData>> readHulls;
    // The prop database as the protection of every prop is to leave it.
    std::vector<std::uint8_t> propsExpected;
    // The drive leg the maker's nearest motor gives.
    records::LegDimensions makerLeg;

    const Row rows[] = {
        {"Tests > Select Test: every trial read, one searched by its index",
         [&]() {
             records::Slots.SelectTestDialog = seatrials::SelectTestDialog;
             platform::DialogScript s;
             s.Set(1393, std::to_string(lastLive.I))
                 .Click(1394)
                 .Step([&](platform::Dialog& d) { EXPECT_EQ(d.Int(1060), static_cast<int>(live.size())); })
                 .Click(2);
             platform::PushDialogScript(seatrials::kSelectTestDialogEn, s);
         },
         [] { records::SelectFromAllTests(false); }, PiecesOf(kTrialBytes),
         [&]() {
             ASSERT_EQ(records::TestSample.size(), live.size());
             EXPECT_EQ(records::TestSample.back().I, lastLive.I);
             EXPECT_EQ(records::TestBuffer.I, lastLive.I);
         }},
        {"Hull > Remove: every trial checked for the hull",
         [&]() {
             answers_ = {platform::MsgAnswer::Yes};
             platform::DialogScript s;
             s.Pick(1174, "Hull " + std::to_string(freeHull)).Click(1);
             platform::PushDialogScript(159, s);
         },
         [] { dbcommands::HullRemove(); }, PiecesOf(kTrialBytes),
         [&]() {
             EXPECT_EQ(records::HullList.Find(freeHull), 0);
             EXPECT_EQ(boxes_.size(), 1u);
         }},
        {"Motor > Remove: the trials checked up to the motor's first",
         [&]() {
             answers_ = {platform::MsgAnswer::Yes};
             platform::DialogScript s;
             s.Pick(1174, "Motor " + std::to_string(lateMotor)).Click(1);
             platform::PushDialogScript(160, s);
         },
         [] { dbcommands::MotorRemove(); }, PiecesOf(std::int64_t{lateTrial} * records::kTestRecordLength),
         [&]() {
             ASSERT_FALSE(boxes_.empty());
             EXPECT_EQ(boxes_.back().text, "Cannot remove. Motor is used in test " + std::to_string(lateTrial) + " ");
             EXPECT_NE(records::MotorList.Find(lateMotor), 0);
         }},
        {"Tests > Find Prop Series: the groups and their members",
         [&]() {
             records::Slots.Design = [] { core::OkFlag = true; };
             std::filesystem::remove(seatrials::kBatchLogFile);
         },
         [] { seatrials::Batches(false); }, 2 * PiecesOf(kTrialBytes) + 2,
         [&]() {
             const std::vector<std::string> log = Lines(Path(seatrials::kBatchLogFile));
             // A line for each group and each member, then the pitch ratios.
             EXPECT_GE(log.size(), static_cast<std::size_t>(kTrials - kTrials / 50));
         }},
        {"Tests > Open Database: the comparison with testref.dat",
         [&]() {
             records::CloseTestFile();
             std::vector<TestRecord> refs = trials_;
             refs[9].D = 0.4f;  // trial 10: another diameter
             WriteTests("Test/testref.dat", refs);
             records::RefComparePending = true;
             answers_ = {platform::MsgAnswer::Yes};
         },
         [] { records::OpenTestBase(); }, 2 * PiecesOf(kTrialBytes) + 2,
         [&]() {
             const std::vector<std::string> log = Lines(Path("LogProps.txt"));
             int differences = 0;
             for (const std::string& line : log)
                 if (line.find("Test # ") != std::string::npos) ++differences;
             EXPECT_EQ(differences, 1);
         }},
        {"Prop > Save: every prop compared for a duplicate",
         [&]() {
             records::TestSample.clear();
             records::TestSampleCount = 0;
             core::OkFlag = true;
             records::ReadPropRecord(records::PropList.RecordNumbers[0]);
             records::PropRecord prop = records::PropBuffer;
             prop.Diameter = 0.77f;  // like no other prop
             prop.Edited = true;
             records::ProjectProps = {prop};
             records::PropCount = 1;
             records::SelectedProp = 1;
             solvers::PropIndex = 1;
             core::PropLoaded = true;
             core::PropSaved = false;
             core::EditedPropName = prop.Name.Utf8();
         },
         [] { dbcommands::SaveProp(); }, PiecesOf(kPropBytes),
         [&]() {
             EXPECT_TRUE(boxes_.empty());
             EXPECT_TRUE(core::PropSaved);
             core::OkFlag = true;
             records::ReadPropRecord(records::PropList.RecordNumbers[0]);
             EXPECT_FLOAT_EQ(records::PropBuffer.Diameter, 0.77f);
         }},
        {"Prop Correction and Histograms: the tests selected for the prop",
         [&]() {
             core::OkFlag = true;
             records::ReadPropRecord(records::PropList.RecordNumbers[0]);
             // The features of the trials' copies of their props.
             records::PropRecord reference = records::PropBuffer;
             reference.SurfacePiercing = false;
             reference.Blades = 3;
             reference.Material = 1;
             reference.Exhaust = 0;
             reference.Series = 0;
             records::ProjectProps = {reference};
             records::PropCount = 1;
             records::SelectedProp = 1;
             solvers::PropIndex = 1;
             records::DataSelection.SizeFuzziness = 0;
         },
         [] { seatrials::SelectTestsForProp(); }, 2 * PiecesOf(kTrialBytes) + PiecesOf(kMotorBytes),
         [&]() {
             // Every live trial: all props alike, sizes not compared.
             EXPECT_EQ(records::TestSampleCount, static_cast<int>(live.size()));
         }},
        {"Payload Series: the tests of the project's hull, motor and prop",
         [&]() {
             records::CurrentHull = MakeHull(second.HullKey, "Hull");
             records::CurrentMotor = MakeMotor(second.MotKey, "Motor");
             core::OkFlag = true;
             records::ReadPropRecord(records::PropList.RecordNumbers[static_cast<std::size_t>(
                 records::PropList.Find(second.PropKey) - 1)]);
             records::ProjectProps = {records::PropBuffer};
             records::PropCount = 1;
             records::SelectedProp = 1;
             solvers::PropIndex = 1;
             solvers::CalcOptions.DriveCount = 1;
         },
         [] { seatrials::SelectTestSample(); }, PiecesOf(kTrialBytes) + PiecesOf(kMotorBytes),
         [&]() { EXPECT_EQ(records::TestSampleCount, sampleOfSecond); }},
        {"Prop > Add with a test selected: 120 props in one batch",
         [&]() {
             core::Slots.ShowSelection = app::ShowSelectionNow;
             core::SelectedTestIndex = 1;
             core::SelectedTestKey = lastLive.I;
             records::TestBuffer = trials_[0];
             records::ProjectProps.clear();
             records::PropCount = 0;
             records::SelectedProp = 0;
             core::PropLoaded = false;
             std::vector<int> lines;
             for (int k = 1; k <= 120; ++k) lines.push_back(k);
             platform::DialogScript add;
             add.SelectMany(1174, lines).Click(1);
             platform::PushDialogScript(dbcommands::kAddPropsDialogEn, add);
             platform::DialogScript cancel;
             cancel.Click(2);
             platform::PushDialogScript(dbcommands::kAddPropsDialogEn, cancel);
         },
         [] { dbcommands::PropAdd(false); }, PiecesOf(kTrialBytes),
         [&]() {
             EXPECT_EQ(records::PropCount, 120);
             EXPECT_EQ(records::TestBuffer.I, lastLive.I);
         }},
        {"Test Data: the testers of every live trial",
         [&]() {
             seatrials::TesterList.clear();
             platform::DialogScript s;
             s.Click(2);
             platform::PushDialogScript(seatrials::kMeasurementDialogEn, s);
         },
         [] { seatrials::EditTestData(); }, PiecesOf(kTrialBytes),
         [&]() {
             // In the order of their first trials.
             ASSERT_EQ(seatrials::TesterList.size(), 3u);
             EXPECT_EQ(seatrials::TesterList[0].Trimmed(), "Tester 1");
             EXPECT_EQ(seatrials::TesterList[1].Trimmed(), "Tester 2");
             EXPECT_EQ(seatrials::TesterList[2].Trimmed(), "Tester 0");
         }},
        {"Working Points chart: the project's test read again",
         [&]() {
             core::SelectedTestKey = lastLive.I;
             records::TestBuffer = trials_[0];
         },
         [] { results::ReloadProjectTest(); }, PiecesOf(kTrialBytes),
         [&]() {
             EXPECT_EQ(records::TestBuffer.I, lastLive.I);
             EXPECT_EQ(records::TestBuffer.PropKey, lastLive.PropKey);
         }},
        {"Prop > Save As: every prop compared, then the first free record",
         [&]() {
             core::OkFlag = true;
             records::ReadPropRecord(records::PropList.RecordNumbers[1]);
             records::PropRecord prop = records::PropBuffer;
             prop.Diameter = 0.66f;
             records::ProjectProps = {prop};
             records::PropCount = 1;
             records::SelectedProp = 1;
             solvers::PropIndex = 1;
             core::EditedPropName = "Prop Saved As";
             answers_ = {platform::MsgAnswer::Yes};
         },
         [] { dbcommands::PropSaveAs(); }, PiecesOf(kPropBytes),
         [&]() {
             EXPECT_EQ(boxes_.size(), 1u);  // the question only
             ASSERT_EQ(records::PropList.Count(), kProps + 1);
             EXPECT_EQ(records::ProjectProps[0].Name.Trimmed(), "Prop Saved As");
             EXPECT_EQ(records::ProjectProps[0].Key, kProps + 1);
             core::OkFlag = true;
             records::ReadPropRecord(kProps + 1);
             EXPECT_EQ(records::PropBuffer.Name.Trimmed(), "Prop Saved As");
             EXPECT_FLOAT_EQ(records::PropBuffer.Diameter, 0.66f);
         }},
        {"Tests > Open Database: a missing prop replaced in every trial",
         [&]() {
             // The prop of the last live trial gone from the database.
             std::vector<records::PropRecord> props;
             for (int k = 1; k <= kProps; ++k)
                 if (k != lastLive.PropKey) props.push_back(MakeProp(k, "Prop " + std::to_string(k)));
             WriteProps(props);
             records::OpenPropBase();
             records::Slots.SelectPropDialog = [] {
                 records::ReadPropRecord(records::PropList.RecordNumbers[0]);
                 core::OkFlag = true;
             };
             answers_ = {platform::MsgAnswer::Ok};  // the confirmation
             platform::DialogScript s;
             s.Click(1502).Click(1);
             platform::PushDialogScript(records::kReplaceTestPropDialogId, s);
         },
         [] { records::ReplaceTestPropDialog(); }, 2 * PiecesOf(kTrialBytes),
         [&]() {
             EXPECT_TRUE(core::OkFlag);
             EXPECT_EQ(boxes_.size(), 1u);
             // Every live trial of the missing prop has the first prop; the
             // dialog came once.
             const std::vector<TestRecord> stored = ReadTests("Test/test.dat");
             ASSERT_EQ(stored.size(), trials_.size());
             int replaced = 0;
             for (std::size_t i = 0; i < stored.size(); ++i) {
                 const bool missing = trials_[i].PropKey == lastLive.PropKey && !trials_[i].Del;
                 if (missing) ++replaced;
                 EXPECT_EQ(stored[i].PropKey, missing ? 1 : trials_[i].PropKey) << i;
             }
             EXPECT_GE(replaced, 2);
         }},
        {"Prop > Find In Tests: a project's worth of props chosen",
         [&]() {
             // Every trial, as the replacement left it, made with motor 1.
             std::vector<TestRecord> oneMotor = ReadTests("Test/test.dat");
             records::CloseTestFile();
             for (TestRecord& t : oneMotor) t.MotKey = 1;
             WriteTests("Test/test.dat", oneMotor);
             records::CurrentMotor = MakeMotor(1, "Motor 1");
             records::ProjectProps.clear();
             records::PropCount = 0;
             records::SelectedProp = 0;
             std::vector<int> lines;
             for (int k = 1; k <= records::kMaxProjectProps; ++k) lines.push_back(k);
             platform::DialogScript s;
             s.Step([&](platform::Dialog& d) {
                  chosenNames.clear();
                  for (int k = 1; k <= records::kMaxProjectProps; ++k) {
                      const std::string line = d.Text(1174, k);
                      chosenNames.push_back(line.substr(line.find("x ") + 2));
                  }
              })
                 .SelectMany(1174, lines)
                 .Click(1);
             platform::PushDialogScript(dbcommands::kAddPropsFromTestsDialogEn, s);
         },
         [] { dbcommands::PropFindInTests(); }, PiecesOf(kTrialBytes),
         [&]() {
             EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
             ASSERT_EQ(records::PropCount, records::kMaxProjectProps);
             // The chosen lines' props, in the list's order, each its record.
             ASSERT_EQ(chosenNames.size(), static_cast<std::size_t>(records::kMaxProjectProps));
             for (int i = 0; i < records::kMaxProjectProps; ++i) {
                 const records::PropRecord& p = records::ProjectProps[static_cast<std::size_t>(i)];
                 EXPECT_EQ(p.Name.Trimmed(), chosenNames[static_cast<std::size_t>(i)]) << i;
                 EXPECT_EQ("Prop " + std::to_string(p.Key), chosenNames[static_cast<std::size_t>(i)]) << i;
             }
         },
         // The opening and the pass in pieces, the props in one: far below
         // a call for each of the props.
         60},
        {"Prop > Save at the end of a prop correction: a series of 285 props spread over 2 000",
         [&]() {
             // Every 7th prop of the series' size, every 10th of them
             // protected; the others of another size.
             std::vector<records::PropRecord> props;
             for (int k = 1; k <= kProps; ++k) {
                 const bool member = k % kSeriesStep == 0;
                 records::PropRecord p = MakeProp(k, "Prop " + std::to_string(k), member ? 0.3f : 0.5f,
                                                  member ? 0.4f : 0.6f);
                 p.Protected = k % (10 * kSeriesStep) == 0;
                 p.C0 = 0.5f;
                 props.push_back(p);
             }
             WriteProps(props);
             seriesBefore = FileBytes(Path("Props/AllProps.prb"));
             core::OkFlag = true;
             records::ReadPropRecord(kSeriesStep);
             records::ProjectProps = {records::PropBuffer};
             records::ReadPropRecord(kSeriesStep + 1);
             records::ProjectProps.push_back(records::PropBuffer);
             for (records::PropRecord& p : records::ProjectProps) p.C0 = 9;
             records::PropCount = 2;
             records::SelectedProp = 1;
             solvers::PropIndex = 1;
             core::PropLoaded = true;
             core::PropSaved = false;
             records::DataSelection = records::DataSelectionSettings{};
             records::DataSelection.SizeFuzziness = 2;
             records::CorrectionCoefficients = {1.1f, 0.2f, 0.3f, 0.4f, 1.05f, 1.02f};
             core::CorrectionMode = true;
             answers_ = {platform::MsgAnswer::Yes};
             statusRecorder_.lines.clear();
         },
         [] { dbcommands::SaveProp(); }, PiecesOf(kPropBytes),
         [&]() {
             core::CorrectionMode = false;
             EXPECT_EQ(boxes_.size(), 1u);  // the question only
             EXPECT_TRUE(core::PropSaved);
             // Each unprotected member as the record-by-record save wrote
             // it, every other record as it was.
             const std::vector<std::uint8_t> after = FileBytes(Path("Props/AllProps.prb"));
             ASSERT_EQ(after.size(), seriesBefore.size());
             records::PropBytes image{};
             std::copy_n(after.begin() + (kSeriesStep - 1) * records::kPropRecordLength, image.size(), image.begin());
             records::PropRecord first;
             records::UnpackProp(image, first);
             ASSERT_NE(first.SaveTime, 0);
             std::vector<std::uint8_t> expected = seriesBefore;
             std::vector<std::string> lines{"Saved props:"};
             for (int k = kSeriesStep; k <= kProps; k += kSeriesStep) {
                 const auto at = static_cast<std::size_t>(k - 1) * records::kPropRecordLength;
                 std::copy_n(seriesBefore.begin() + static_cast<long>(at), image.size(), image.begin());
                 records::PropRecord p;
                 records::UnpackProp(image, p);
                 if (p.Protected) {
                     lines.push_back(" Protected: Prop " + std::to_string(k) + ";");
                     continue;
                 }
                 lines.push_back(" Prop " + std::to_string(k) + ";");
                 records::SetPropCoefficients(p, records::CorrectionCoefficients);
                 p.SaveTime = first.SaveTime;
                 const records::PropBytes written = records::PackProp(p);
                 std::copy(written.begin(), written.end(), expected.begin() + static_cast<long>(at));
             }
             EXPECT_EQ(after, expected);
             lines.push_back(" Project props updated:");
             lines.push_back(" Prop " + std::to_string(kSeriesStep) + ";");
             // The save's lines, before the selection's.
             std::vector<std::string> shown = statusRecorder_.lines;
             shown.resize(std::min(shown.size(), lines.size()));
             EXPECT_EQ(shown, lines);
             // The project's props took their records, as written or read.
             EXPECT_FLOAT_EQ(records::ProjectProps[0].C0, 1.1f);
             EXPECT_FLOAT_EQ(records::ProjectProps[1].C0, 0.5f);
         },
         // The pass in a piece, the members written in one run under one
         // write-ahead note, one sync: a call for each of them would take
         // thousands.  (Each file is reached from its folder's descriptor:
         // an open and a close of the folder more for each file touched.)
         100},
        {"Hull > Save at the end of a prop correction: 334 hulls of the sample spread over 1 000",
         [&]() {
             // Every 3rd hull in the sample, with two to four tests each,
             // the sample in no order of the hulls.
             std::vector<records::HullRecord> hulls;
             for (int k = 1; k <= kHullsAndMotors; ++k) hulls.push_back(MakeHull(k, "Hull " + std::to_string(k)));
             ReplaceClosed(records::HullUnit, [&] { WriteHulls(hulls); });
             hullsBefore = FileBytes(Path("Hulls/AllHulls.hub"));
             records::SampleHulls.clear();
             for (int round = 0; round < 4; ++round)
                 for (int k = kHullsAndMotors; k >= 1; --k) {
                     if (k % 3 != 1 || (round >= 2 && k % (round + 2) != 0)) continue;
                     const float lcg = 1.0f + 0.001f * static_cast<float>(k * (round + 1));
                     records::SampleHulls.push_back(MakeHull(k, "", lcg));
                 }
             records::TestSampleCount = static_cast<int>(records::SampleHulls.size());
             // The records as their reader gives them: what the save
             // writes them from.
             readHulls.clear();
             for (int k = 1; k <= kHullsAndMotors; k += 3) {
                 core::OkFlag = true;
                 records::ReadHullRecord(k);
                 readHulls[k] = {records::HullBuffer, records::HullSpecs};
             }
             records::CurrentHull = readHulls[1].first;
             records::CurrentHull.Edited = true;
             core::CorrectionMode = true;
             answers_ = {platform::MsgAnswer::Yes};
         },
         [] { dbcommands::HullSave(); }, PiecesOf(kHullBytes),
         [&]() {
             core::CorrectionMode = false;
             EXPECT_EQ(boxes_.size(), 1u);  // the question only
             EXPECT_FALSE(records::CurrentHull.Edited);
             // Each hull of the sample as the record-by-record save wrote
             // it, its LCG the mean of its tests' summed in the sample's
             // order in double; every other record as it was.
             std::map<int, std::pair<double, int>> sums;
             for (const records::HullRecord& h : records::SampleHulls) {
                 sums[h.Key].first += h.Lcg;
                 ++sums[h.Key].second;
             }
             const std::vector<std::uint8_t> after = FileBytes(Path("Hulls/AllHulls.hub"));
             ASSERT_EQ(after.size(), hullsBefore.size());
             records::HullBytes image{};
             std::copy_n(after.begin(), image.size(), image.begin());
             records::HullRecord first;
             records::HullSpecsData specs;
             records::UnpackHull(image, first, specs);
             ASSERT_NE(first.SaveTime, 0);
             std::vector<std::uint8_t> expected = hullsBefore;
             for (const auto& [key, sum] : sums) {
                 auto [hull, sheet] = readHulls.at(key);
                 hull.Lcg = static_cast<float>(sum.first / sum.second);
                 hull.SaveTime = first.SaveTime;
                 const records::HullBytes written = records::PackHull(hull, sheet);
                 std::copy(written.begin(), written.end(),
                           expected.begin() + static_cast<long>(key - 1) * records::kHullRecordLength);
             }
             EXPECT_EQ(sums.size(), 334u);
             EXPECT_EQ(after, expected);
         },
         // The pass in a piece, the hulls written in one run under one
         // write-ahead note, one sync: a call for each of them would take
         // hundreds.  (Each file reached from its folder's descriptor.)
         100},
        {"Hull > Save As: the first deleted record the 990th of 1 000",
         [&]() {
             std::vector<records::HullRecord> hulls;
             for (int k = 1; k <= kHullsAndMotors; ++k) {
                 records::HullRecord h = MakeHull(k, "Hull " + std::to_string(k));
                 h.Deleted = k == 990;
                 hulls.push_back(h);
             }
             ReplaceClosed(records::HullUnit, [&] { WriteHulls(hulls); });
             hullsBefore = FileBytes(Path("Hulls/AllHulls.hub"));
             records::CurrentHull = MakeHull(1, "Hull 1", 2.5f);
             records::CurrentHullSpecs = records::HullSpecsData{};
             core::EditedHullName = "Hull Saved As";
             answers_ = {platform::MsgAnswer::Yes};
         },
         [] { dbcommands::HullSaveAs(); }, PiecesOf(kHullBytes),
         [&]() {
             EXPECT_EQ(boxes_.size(), 1u);  // the question only
             EXPECT_EQ(records::HullList.Count(), kHullsAndMotors);
             EXPECT_EQ(records::CurrentHull.Key, 990);
             // Record 990 holds the new hull; every other byte is as it was.
             const std::vector<std::uint8_t> after = FileBytes(Path("Hulls/AllHulls.hub"));
             ASSERT_EQ(after.size(), hullsBefore.size());
             const long at = 989L * records::kHullRecordLength;
             records::HullBytes image{};
             std::copy_n(after.begin() + at, image.size(), image.begin());
             records::HullRecord stored;
             records::HullSpecsData specs;
             records::UnpackHull(image, stored, specs);
             EXPECT_EQ(stored.Name.Trimmed(), "Hull Saved As");
             EXPECT_EQ(stored.Key, 990);
             EXPECT_FALSE(stored.Deleted);
             EXPECT_FLOAT_EQ(stored.Lcg, 2.5f);
             std::vector<std::uint8_t> expected = hullsBefore;
             std::copy(image.begin(), image.end(), expected.begin() + at);
             EXPECT_EQ(after, expected);
         },
         // The look for a free record in a piece, one write: a call for
         // each record before it would take a thousand.  (Each file
         // reached from its folder's descriptor.)
         100},
        {"Motor > Save As: the first deleted record the 995th of 1 000",
         [&]() {
             std::vector<records::MotorRecord> motors;
             for (int k = 1; k <= kHullsAndMotors; ++k) {
                 records::MotorRecord m = MakeMotor(k, "Motor " + std::to_string(k));
                 m.Deleted = k == 995;
                 motors.push_back(m);
             }
             ReplaceClosed(records::MotorUnit, [&] { WriteMotors(motors); });
             motorsBefore = FileBytes(Path("Motors/AllMotors.mob"));
             records::CurrentMotor = MakeMotor(1, "Motor 1");
             records::CurrentMotor.Weight = 123;
             core::EditedMotorName = "Motor Saved As";
             answers_ = {platform::MsgAnswer::Yes};
         },
         [] { dbcommands::MotorSaveAs(); }, PiecesOf(kMotorBytes),
         [&]() {
             EXPECT_EQ(boxes_.size(), 1u);  // the question only
             EXPECT_EQ(records::MotorList.Count(), kHullsAndMotors);
             EXPECT_EQ(records::CurrentMotor.Key, 995);
             const std::vector<std::uint8_t> after = FileBytes(Path("Motors/AllMotors.mob"));
             ASSERT_EQ(after.size(), motorsBefore.size());
             const long at = 994L * records::kMotorRecordLength;
             records::MotorBytes image{};
             std::copy_n(after.begin() + at, image.size(), image.begin());
             records::MotorRecord stored;
             records::UnpackMotor(image, stored);
             EXPECT_EQ(stored.Name.Trimmed(), "Motor Saved As");
             EXPECT_EQ(stored.Key, 995);
             EXPECT_FALSE(stored.Deleted);
             EXPECT_FLOAT_EQ(stored.Weight, 123);
             std::vector<std::uint8_t> expected = motorsBefore;
             std::copy(image.begin(), image.end(), expected.begin() + at);
             EXPECT_EQ(after, expected);
         },
         // As Hull > Save As.
         100},
        {"Prop > Protection of every prop of the database",
         [&]() {
             std::vector<records::PropRecord> props;
             for (int k = 1; k <= kProps; ++k) props.push_back(MakeProp(k, "Prop " + std::to_string(k)));
             ReplaceClosed(records::PropUnit, [&] { WriteProps(props); });
             // Each record as the record-by-record pass wrote it: as its
             // reader gives it, protected.
             propsExpected = FileBytes(Path("Props/AllProps.prb"));
             for (int k = 1; k <= kProps; ++k) {
                 core::OkFlag = true;
                 records::ReadPropRecord(k);
                 records::PropBuffer.Protected = true;
                 const records::PropBytes written = records::PackProp(records::PropBuffer);
                 std::copy(written.begin(), written.end(),
                           propsExpected.begin() + static_cast<long>(k - 1) * records::kPropRecordLength);
             }
             records::ProjectProps = {MakeProp(1, "Prop 1")};
             records::PropCount = 1;
             records::SelectedProp = 1;
             answers_ = {platform::MsgAnswer::Ok};  // the confirmation
             platform::DialogScript s;
             s.Click(1190).Click(1);
             platform::PushDialogScript(dbcommands::kPropProtectionDialog, s);
         },
         [] { dbcommands::PropProtection(); }, PiecesOf(kPropBytes),
         [&]() {
             EXPECT_EQ(boxes_.size(), 1u);  // the confirmation only
             EXPECT_TRUE(records::ProjectProps[0].Protected);
             EXPECT_EQ(FileBytes(Path("Props/AllProps.prb")), propsExpected);
         },
         // The pass in a piece, the props written in one run under one
         // write-ahead note, one sync: a read and a write a prop would take
         // thousands.
         60},
        {"Prop > Add's filter: every prop of the database judged",
         [&]() {
             platform::DialogScript s;
             s.Click(1135).Click(2);
             platform::PushDialogScript(dbcommands::kAddPropsDialogEn, s);
         },
         [] { dbcommands::AddPropsDialog(); }, PiecesOf(kPropBytes),
         [&]() {
             // The props the filter passes, judged one by one.
             std::vector<std::string> passing;
             for (int i = 0; i < records::PropList.Count(); ++i) {
                 core::OkFlag = true;
                 records::ReadPropRecord(records::PropList.RecordNumbers[static_cast<std::size_t>(i)]);
                 if (core::OkFlag && dbcommands::PropPassesFilter())
                     passing.push_back(records::PropList.Names[static_cast<std::size_t>(i)].Utf8());
             }
             std::vector<std::string> listed;
             for (const records::Name64& name : dbcommands::AddPropsList.Names) listed.push_back(name.Utf8());
             EXPECT_EQ(listed.size(), static_cast<std::size_t>(kProps));
             EXPECT_EQ(listed, passing);
         },
         60},
        {"Drive leg defaults: the maker's motors compared by power",
         [&]() {
             // Every other motor of the 1 000 the maker's, its power by
             // its key; the nearest to 333.3 hp is motor 667 (333.5 hp).
             std::vector<records::MotorRecord> motors;
             for (int k = 1; k <= kHullsAndMotors; ++k) {
                 const bool maker = k % 2 == 1;
                 records::MotorRecord m =
                     MakeMotor(k, (maker ? std::string(records::kLegMakerPrefix) + " " : "Motor ") + std::to_string(k));
                 m.MaxPower = 0.5f * static_cast<float>(k);
                 m.Leg.HingePropX = 0.001f * static_cast<float>(k);
                 motors.push_back(m);
             }
             ReplaceClosed(records::MotorUnit, [&] { WriteMotors(motors); });
             makerLeg = records::LegDimensions{};
         },
         [&] { records::NearestMakerMotor(333.3f, makerLeg); }, PiecesOf(kMotorBytes),
         [&]() {
             EXPECT_EQ(records::MotorBuffer.Key, 667);
             EXPECT_FLOAT_EQ(makerLeg.HingePropX, 0.667f);
         },
         60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        boxes_.clear();
        row.scene();
        const std::int64_t before = platform::FileCalls();
        row.command_();
        const std::int64_t calls = platform::FileCalls() - before;
        EXPECT_LE(calls, row.ceiling);
        EXPECT_GE(calls, row.floor);
        EXPECT_EQ(platform::PendingDialogScripts(), 0);
        row.result();
    }
}

}  // namespace
