// Program-wide state of the records and databases: the record buffers, the
// project's copies of the hull, motor and propellers, the live-record lists,
// the units and record counts of the open databases, the test sample and the
// pitch groups.
//
// Lists and arrays are std::vector indexed from 0: entry i (counting from 1,
// as record numbers and project indices do) is element [i - 1].
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "records/records.h"

namespace records {

// --- Record buffers: the one buffer of each kind that its reader fills and
// its writer writes.  HullBuffer and MotorBuffer are also the work copies of
// the hull and motor that the solvers read.
extern HullRecord HullBuffer;
extern HullSpecsData HullSpecs;
extern MotorRecord MotorBuffer;
extern PropRecord PropBuffer;
extern TestRecord TestBuffer;
// A second test buffer (a test made from the project).
extern TestRecord OtherTestRecord;

// --- The project's copies.
extern HullRecord CurrentHull;
// The data sheet of the project's hull, kept apart from HullSpecs (the
// buffer's, which every hull read overwrites: a picker browsing the database
// must not change the project's hull).  Set with CurrentHull by a project
// load and Hull > Select, cleared by New; the hull model and the hull editor
// read it, Hull > Save and Save As write it.
extern HullSpecsData CurrentHullSpecs;
extern MotorRecord CurrentMotor;
// The project's propellers; the first PropCount entries are in use
// (ProjectProps[i - 1] is propeller i).
extern std::vector<PropRecord> ProjectProps;
extern int PropCount;
// The project file keeps the number of its props in one signed byte: a
// project holds at most this many.
inline constexpr int kMaxProjectProps = 127;
// The propeller chosen with Prop > Select, 1..PropCount; 0 = none selected
// (the solvers then take every propeller).
extern int SelectedProp;

// --- Live-record lists: key, record number and name of every live record
// of a database (key not 0, not deleted), in record order.  The three
// vectors always have the same length.
struct RecordList {
    std::vector<std::int32_t> Keys;
    std::vector<std::int32_t> RecordNumbers;
    std::vector<Name64> Names;

    int Count() const { return static_cast<int>(Keys.size()); }
    void Clear()
    {
        Keys.clear();
        RecordNumbers.clear();
        Names.clear();
        keyIndex_.clear();
        indexedCount_ = 0;
    }
    // Position (1-based) of a key in Keys, 0 when absent: the first, when
    // a key is there twice.  Through the index of the keys when the list
    // has it (IndexKeys), else by a walk through the list.
    int Find(std::int32_t key) const;
    // Indexes the keys as Keys holds them now; the routine that fills a
    // list calls it when the list is complete.  A list changed after it in
    // length is walked again by Find until indexed anew.
    void IndexKeys();

    // True when a live record other than the one with exceptKey (0: none
    // excepted) carries a name that reads the same (core::ReadAlike: a
    // no-break space inside is a blank, a soft hyphen nothing), in all 64
    // characters.
    bool NameInUse(const Name64& name, std::int32_t exceptKey) const;

private:
    // The first position (1-based) of each key, for the first indexedCount_
    // keys of the list.
    std::unordered_map<std::int32_t, int> keyIndex_;
    std::size_t indexedCount_ = 0;
};
extern RecordList HullList;
extern RecordList MotorList;
extern RecordList PropList;

// --- Open databases: units (0 before the first opening), record counts
// (file size / record length, deleted and empty records included) and the
// paths the data dialogs show (first 128 characters of the full path).
extern int HullUnit;
extern int MotorUnit;
extern int PropUnit;
extern int TestUnit;
extern int HullRecordCount;
extern int MotorRecordCount;
extern int PropRecordCount;
extern int TestRecordCount;
extern std::string HullDbPath;
extern std::string MotorDbPath;
extern std::string PropDbPath;
// Full path of the tests database, and its file name ("test.dat" while one
// is connected, "N/A" when none).
extern std::string TestDbPath;
extern std::string TestDbName;

// Full path of the file being opened or saved (error messages name it); after
// a successful database opening it holds the path of the backup file.
extern std::string FileNameBuffer;
// Why the last hull, motor or prop opening failed, for the box that ends a
// start: the file that could not be opened, made or put in place, and the
// system's reason or one of the program's own (platform/files.h; 0 when
// neither is known).  An opening of test.dat that failed after its file
// opened sets the path (test.bak not written, test.dat not read), for the
// box that ends Tests > Open Database; "" when another file's box told.
extern std::string OpeningFailurePath;
extern int OpeningFailureReason;
// Full path of the file chosen in a file-name dialog or read by a reader of
// its own (the pitch-group file).
extern std::string DialogFileName;

// --- Test records in memory: all live tests, the editor's list or a
// selected sample; the first TestSampleCount entries are in use.
extern std::vector<TestRecord> TestSample;
extern int TestSampleCount;

// --- Pitch groups (the prop series) of PitGroups.dat.
struct PitchGroup {
    std::int32_t Number = 0;          // the value prop records carry in Series
    platform::FixedText<32> Text;     // the name shown in lists
};
extern std::vector<PitchGroup> PitchGroupTable;
// Lines of the file minus 2; negative (no group) for a file of fewer than two
// lines.  The table holds max(PitchGroupCount, 0) entries.
extern int PitchGroupCount;
// Smallest sample of tests for which a selection by pitch groups is made.
extern std::int32_t MinSampleForGroups;

// Resets everything above to its start value (tests); closes nothing.
void ResetRecordsState();

// Registers the program resets of the libraries below and of records
// (platform/state.h): ResetRecordsState, the test selection settings
// (test_selection.h), the tests database's state
// (ResetTestBaseState, the backup record, the rename and pause settings), the
// held backup records of backup_holds.h (ResetBackupHolds), and
// the slots of records/slots.h.
void RegisterResets();

}  // namespace records
