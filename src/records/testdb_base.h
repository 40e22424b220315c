// Opening the sea-trial tests database test.dat: the size check, the check
// that every live test's prop is in the prop database with the manual repair
// of broken links, the once-per-run comparison with the reference copy
// testref.dat (LogProps.txt), the in-memory lists of live tests and the
// backup copy test.bak.
//
// State of the tests database that the other record routines share lives
// here beside the opener: TestList, the reference unit and count, the
// pending flags and the missing prop of the replace dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/bitext.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "records/records.h"

namespace records {

// File names in the Test folder.
inline constexpr const char* kTestDbFile = "test.dat";
inline constexpr const char* kTestRefFile = "testref.dat";
inline constexpr const char* kTestRebuildFile = "temp.dat";
inline constexpr const char* kLogPropsFile = "LogProps.txt";

// Dialog templates: the replace dialog exists in Russian only and is shown
// in both languages.
constexpr int kReplaceTestPropDialogId = 258;

// Keys and record numbers of the live test records, in record order; the
// two vectors always have the same length.
struct TestKeyList {
    std::vector<std::int32_t> Keys;
    std::vector<std::int32_t> RecordNumbers;

    int Count() const { return static_cast<int>(Keys.size()); }
    void Clear()
    {
        Keys.clear();
        RecordNumbers.clear();
    }
};
extern TestKeyList TestList;

// Unit and record count of testref.dat during the comparison.
extern int RefTestUnit;
extern int RefTestRecordCount;
// The comparison question is still to be asked in this run.
extern bool RefComparePending;
// A backup copy is to be written at the next successful opening.
extern bool TestBackupPending;

// The prop that the replace dialog is showing.
struct MissingPropInfo {
    std::int32_t Key = 0;
    Name64 Name;
};
extern MissingPropInfo MissingProp;

// Texts of the prop material kinds and exhaust kinds; a record's code c
// picks entry c (0-based here: code 0..4 and 0..1).
extern const core::BiText PropMaterialText[5];
extern const core::BiText ExhaustText[2];
// The text of a code in the current language; "N/A" for a code outside the
// table.
std::string MaterialKindText(int code);
std::string ExhaustKindText(int code);

// Opens test.dat at TestDbPath on TestUnit.  OkFlag true when the database is
// open (the lists of live tests are then rebuilt), false after an error box
// or when the replace dialog was ended with Finish.  The tests of the file
// opened before are let go before the new ones are read, so the opening
// holds one copy of the live tests.  An allocation the system refuses (too
// large a file for the memory left) ends the opening with a box and the
// database closed: OkFlag false, the lists empty, nothing written.
void OpenTestBase();
// The same, and the file opened is copied into its backup (test.bak, through
// a temporary file) in the pass that reads it, unless the backup holds
// copies (TestBackupHeld): the copy that follows a file written whole.  No
// question is asked, and a copy that fails leaves the database open after
// its box.  True when the opening got that far; false when it ended before
// (OkFlag then as OpenTestBase leaves it).
bool OpenTestBaseCopyingBackup();
// Test seam: the room the opening takes for the live tests it reads, and
// the room the tests editor takes for its list of them, is refused, as the
// system refuses an allocation, when it would be more than this many bytes
// (0, the start value: never).
void LimitOpeningRoomForTests(std::size_t bytes);
// Throws std::bad_alloc when the seam above refuses this much room.
void CheckRoomForTests(std::size_t bytes);
// After an allocation refused while the tests were read or listed: the
// lists let go, the database (and testref.dat) closed, and the box that
// says the database is not opened.  Nothing was written, so nothing is lost.
void CloseTestBaseForWantOfMemory();
// True when the last OpenTestBase read every record of test.dat without a
// missing prop (so no repair rewrote the file) and succeeded: TestList and
// TestSample then hold the live tests, and the test and prop buffers what
// the reads left, exactly as a reading of the whole file right after it
// gives them.  False after any other opening and once the file is closed.
bool LastOpeningReadWholeFile();
// Tests > Open Database hands the lists its opening read to the tests
// editor it opens, so that the editor does not read the file again: the
// command offers them around its call of the editor, and the editor takes
// them.  True once per offer, while the opening read the whole file.
void OfferOpeningLists(bool offered);
bool TakeOpeningLists();

// A record of test.dat with its record number.
struct NumberedTest {
    int number = 0;
    TestRecord test;
};
// Asks the next opening to keep, beside its lists of live tests, the other
// records it reads (deleted ones, and those without a key) with their record
// numbers: with the live tests they are the whole file, which the update's
// check compares with the backup without reading test.dat again.
void KeepOtherRecordsAtNextOpening();
// Those records, in record order, handed over once (their memory goes with
// them); nullopt unless the last opening kept them and read the whole file
// (LastOpeningReadWholeFile).
std::optional<std::vector<NumberedTest>> TakeOpeningOtherRecords();
// Shows the replace dialog for each live test whose prop is missing.
// OkFlag false when the user pressed Finish.
void ReplaceTestPropDialog();
void ReplaceTestPropCallback(platform::Dialog& dialog, int controlId, int reason);
// Compares testref.dat (open on RefTestUnit) with test.dat (open on
// TestUnit) and writes LogProps.txt in the current folder.
void WriteLogProps();
// The same with the live records of test.dat, in record order, already read.
void WriteLogProps(const std::vector<TestRecord>& liveTests);
// Loads the motor and prop records named by the test in TestBuffer into
// MotorBuffer and PropBuffer and sets its Slip.  False when the motor or the
// prop key is not in its list: the buffer of a key not found is left as it
// was and Slip is 0.
bool LoadTestMotorProp();

// The hull, motor and prop records that a pass over many tests reads, each
// read from its file once while the databases do not change: a later use
// puts the kept record in its buffer exactly as reading it again would.  A
// record that cannot be read is not kept, so each use reads (and reports)
// it again.  Each list entry of a key is found through an index.
class RecordReads {
public:
    RecordReads();
    // Position (1-based) of the first entry of a key in HullList, MotorList
    // or PropList; 0 when absent.
    int HullEntry(std::int32_t key) const;
    int MotorEntry(std::int32_t key) const;
    int PropEntry(std::int32_t key) const;
    // Every entry of a key in PropList, in list order (1-based).
    const std::vector<int>& PropEntries(std::int32_t key) const;
    // Record n into HullBuffer and HullSpecs, MotorBuffer or PropBuffer, as
    // ReadHullRecord, ReadMotorRecord and ReadPropRecord do (OkFlag false
    // after a failed read, else left alone); true when it was read.
    bool Hull(int n);
    bool Motor(int n);
    bool Prop(int n);

private:
    std::unordered_map<std::int32_t, int> hullEntry_, motorEntry_;
    std::unordered_map<std::int32_t, std::vector<int>> propEntries_;
    std::unordered_map<int, std::pair<HullRecord, HullSpecsData>> hulls_;
    std::unordered_map<int, MotorRecord> motors_;
    std::unordered_map<int, PropRecord> props_;
    // The databases' files come in pieces of many records, each once.
    platform::ReadAhead hullAhead_;
    platform::ReadAhead motorAhead_;
    platform::ReadAhead propAhead_;
};
// LoadTestMotorProp with the records read through reads.
bool LoadTestMotorProp(RecordReads& reads);

// Slip of a prop from a measured speed (km/h) and crank-shaft rpm:
// 1 - v / ((rpm / (gear ratio x 60)) x pitch); 1 when the speed, the rpm,
// the gear ratio or the pitch is 0.
double TestPropSlip(double pitch, double speedKmh, double rpm, double gearRatio);

// The tests file and its unit.  TestUnit is 0 whenever test.dat is not open
// on it: a number kept after the file was closed, or after an opening that
// failed, would soon belong to the next file opened (a hull or prop database,
// say), and reads, writes and closes meant for the tests would land there.
// True when test.dat is open on TestUnit.
bool TestFileOpen();
// Opens the existing file at TestDbPath on the first free unit for direct
// access, reading and writing, and sets TestUnit to that unit; TestUnit 0 and
// false when it cannot be opened.
bool ConnectTestFile();
// Closes test.dat when it is open and sets TestUnit to 0.
void CloseTestFile();

// A test record is live when its key is not 0 and it is not deleted.
bool IsLiveTest(const TestRecord& test);
// ReadTestRecord of record n into TestBuffer; true when it was read.
bool ReadTestOk(int n, int unit);
// The test's copies of its prop: Prop, PropKey, D, H, B, M, E, S, Duo.
void CopyPropIntoTest(const PropRecord& prop, TestRecord& test);
// The box of a test record that could not be written (restore from the
// backup copy).
void ReportTestWriteFailure(int n);
// The error box of a tests file that cannot be used ("Неверный формат
// файла" / "Wrong file format", the path in FileNameBuffer as its caption),
// with the lines of OpeningFailureLines (databases.h) for the system's
// reason when the file could not be opened (0: none); OkFlag false.
void WrongFileFormat(int reason = 0);

// The backup file name of a database name: up to its last "." + ".bak".
std::string BackupNameOf(std::string_view dbName);

// True when the backup of test.dat (open on TestUnit) holds the last saved
// copy of a record that a failed write may have damaged, or whose change a
// failed sync may have lost (backup_holds.h): after a box naming both files
// and the records, the backup is to be kept unchanged.  test.bak is a copy
// of the whole file, and an update moves records to other numbers, so no
// part of it is replaced while any record is held.
bool TestBackupHeld();

// Resets the state above to its start values (tests).
void ResetTestBaseState();

}  // namespace records
