// The check of the tests database against its backup copy test.bak before a
// rebuild: every backup record is looked up by key in test.dat, and what was
// removed, modified or lost since the backup is listed in Logtest.txt in the
// current folder.  Neither file is changed.
#pragma once

#include <optional>
#include <string>

#include "records/records.h"

namespace records {

inline constexpr const char* kLogTestFile = "Logtest.txt";

// The backup record under comparison; its partner is OtherTestRecord.
extern TestRecord BackupTestRecord;

// Precondition: the tests database is open on TestUnit.  A missing backup
// skips the check with a status line.
void CheckTestDatabase();
// What a check found, for Logtest.txt: the log's text (code page 1251, CR
// LF), whether it lists modifications, and whether the check was made (a
// missing backup skips it, and leaves no log).
struct TestCheckLog {
    std::string text;
    bool modified = false;
    bool made = false;
};
// CheckTestDatabase, with Logtest.txt and its box left to WriteTestCheckLog:
// Update Database writes the log once the update has taken place, so that
// an update that was not made leaves the last one.
void CheckTestDatabase(TestCheckLog& log);
// Logtest.txt replaced whole by a check's log (a box when it cannot be),
// then the box that points to it when it lists modifications; nothing for a
// check not made.  The log is then no longer pending (made false).
void WriteTestCheckLog(TestCheckLog& log);
// BackupTestRecord and OtherTestRecord agree in Del, the hull, motor and prop
// keys, Zp, User, PL, RPM, KMH, Xg, Zg, HingeX, DriveSpacing, HingeZ, Ta, Rh,
// mmHg and Sea (reals exactly).
bool TestRecordsEqual();

// The two records describe the same run: HullKey, MotKey, PropKey, Zp, User,
// Mail, PL, RPM, KMH, Xg, Zg, ShaftAngle, HingeX, DriveSpacing, HingeZ,
// Shaft, Ta, Rh, mmHg, Tw and Sea agree (reals exactly).  The keys are not
// compared.
bool SameTestContents(const TestRecord& a, const TestRecord& b);
// The fields that SameTestContents compares, as bytes: two records agree
// exactly when both have a key and the keys are equal.  A real of -0 gives
// the bytes of +0 (they compare equal); a record with a NaN among those
// reals agrees with no record, itself included, and has no key.  Lets a
// long list be searched for duplicates through a hash instead of pairwise.
std::optional<std::string> TestContentsKey(const TestRecord& test);
// Same key and same contents.
bool CompareTestRecords(const TestRecord& a, const TestRecord& b);

// A sanity check of test.dat beside its backup, for a command that wants to
// know whether the database may be used.  Both files must hold whole records
// (else the "Wrong file format" box naming the file).  A record of test.dat
// that cannot be read or whose key is not positive is corrupted; a key that
// two live records carry is used twice.  The first such fault gives its
// error box (caption "Fatal test base error", advising to restore the
// backup) and the check stops.  True (and OkFlag true) when nothing was
// found.  Neither file is changed; TestUnit is not used.
bool CheckTestBaseAgainstBackup();

}  // namespace records
