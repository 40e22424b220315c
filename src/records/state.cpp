#include "records/state.h"

#include "records/known_records.h"

#include <algorithm>

#include "core/state.h"
#include "core/typed_text.h"
#include "platform/files.h"
#include "platform/state.h"
#include "records/backup_holds.h"
#include "records/slots.h"
#include "records/test_selection.h"
#include "records/testdb_base.h"
#include "records/testdb_check.h"
#include "records/testdb_commands.h"
#include "records/testdb_links.h"

namespace records {

HullRecord HullBuffer;
HullSpecsData HullSpecs;
MotorRecord MotorBuffer;
PropRecord PropBuffer;
TestRecord TestBuffer;
TestRecord OtherTestRecord;

HullRecord CurrentHull;
HullSpecsData CurrentHullSpecs;
MotorRecord CurrentMotor;
std::vector<PropRecord> ProjectProps;
int PropCount = 0;
int SelectedProp = 0;

RecordList HullList;
RecordList MotorList;
RecordList PropList;

int HullUnit = 0;
int MotorUnit = 0;
int PropUnit = 0;
int TestUnit = 0;
int HullRecordCount = 0;
int MotorRecordCount = 0;
int PropRecordCount = 0;
int TestRecordCount = 0;
std::string HullDbPath;
std::string MotorDbPath;
std::string PropDbPath;
std::string TestDbPath;
std::string TestDbName = "N/A";

std::string FileNameBuffer;
std::string OpeningFailurePath;
int OpeningFailureReason = 0;
std::string DialogFileName;

std::vector<TestRecord> TestSample;
int TestSampleCount = 0;

std::vector<PitchGroup> PitchGroupTable;
int PitchGroupCount = 0;
std::int32_t MinSampleForGroups = 0;

int RecordList::Find(std::int32_t key) const
{
    // A list as it was indexed: its key looked up.  A position whose key is
    // no longer there (the list rewritten in place) is not trusted.
    if (indexedCount_ != 0 && indexedCount_ == Keys.size()) {
        const auto found = keyIndex_.find(key);
        if (found == keyIndex_.end()) return 0;
        if (Keys[static_cast<std::size_t>(found->second - 1)] == key) return found->second;
    }
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        if (Keys[i] == key) return static_cast<int>(i) + 1;
    }
    return 0;
}

void RecordList::IndexKeys()
{
    keyIndex_.clear();
    keyIndex_.reserve(Keys.size());
    for (std::size_t i = 0; i < Keys.size(); ++i) keyIndex_.try_emplace(Keys[i], static_cast<int>(i) + 1);
    indexedCount_ = Keys.size();
}

bool RecordList::NameInUse(const Name64& name, std::int32_t exceptKey) const
{
    // The name made as read once; each stored name compared bytes first,
    // and its key looked at only when it reads the same.
    const core::ReadAlikeText typed(name.View());
    const std::size_t count = std::min(Names.size(), Keys.size());
    for (std::size_t i = 0; i < count; ++i)
        if (typed.Matches(Names[i].View()) && (exceptKey == 0 || Keys[i] != exceptKey)) return true;
    return false;
}

void ResetRecordsState()
{
    ForgetOwedRelinks();
    HullBuffer = HullRecord{};
    HullSpecs = HullSpecsData{};
    MotorBuffer = MotorRecord{};
    PropBuffer = PropRecord{};
    TestBuffer = TestRecord{};
    OtherTestRecord = TestRecord{};
    CurrentHull = HullRecord{};
    CurrentHullSpecs = HullSpecsData{};
    CurrentMotor = MotorRecord{};
    ProjectProps.clear();
    PropCount = 0;
    SelectedProp = 0;
    HullList.Clear();
    MotorList.Clear();
    PropList.Clear();
    for (KnownRecords* known : {&HullKnown, &MotorKnown, &PropKnown, &TestKnown}) known->Clear();
    // The databases' files are closed before their units are forgotten: with
    // the numbers at 0 no code could close them, and each reset would leak
    // them.  Silently: a flush that fails while the reset abandons a database
    // is not reported.
    for (int* unit : {&HullUnit, &MotorUnit, &PropUnit, &TestUnit}) {
        if (*unit > 0)
            static_cast<void>(platform::CloseUnit(*unit));
        *unit = 0;
    }
    HullRecordCount = MotorRecordCount = PropRecordCount = TestRecordCount = 0;
    HullDbPath.clear();
    MotorDbPath.clear();
    PropDbPath.clear();
    TestDbPath.clear();
    TestDbName = "N/A";
    FileNameBuffer.clear();
    OpeningFailurePath.clear();
    OpeningFailureReason = 0;
    DialogFileName.clear();
    TestSample.clear();
    TestSampleCount = 0;
    PitchGroupTable.clear();
    PitchGroupCount = 0;
    MinSampleForGroups = 0;
}

namespace {

void ResetRecordsLibrary()
{
    ResetRecordsState();
    ResetTestBaseState();
    ResetBackupHolds();
    ResetTestSelectionState();
    BackupTestRecord = TestRecord{};
    SingleTestMode = false;
    RenameTestFile = [](const std::string& from, const std::string& to) { return platform::ReplaceFile(from, to); };
    RenameRetryWaits = kRenameRetryWaits;
    RenameRetryPauseMs = kRenameRetryPauseMs;
    UpLinksPauseMs = kUpLinksPauseMs;
    Slots = RecordsSlots{};
}

}  // namespace

void RegisterResets()
{
    core::RegisterResets();
    platform::AddProgramReset(ResetRecordsLibrary);
}

}  // namespace records
