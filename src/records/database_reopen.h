// The databases a command reads, open when it reads them.  The hull, motor
// and prop databases and test.dat stay open between commands; one is closed
// when its opening failed, or when a command found its file deleted,
// replaced or cut underneath it (DatabaseChangedUnderneath of databases.h),
// which closes it and asks the user to open it again.  Every command that
// reads a database's list or records goes through the routines below first:
// a closed database is opened again from the disk as Save opens it (a fresh
// list, a fresh backup), so the command lists what the file holds now; one
// that cannot be opened has been named in the opening's own box (the file
// and the system's reason), and the command stops there, rather than going
// on with an empty list or writing a file of nothing.
//
// An open database is left as it is: a reading command does not look at the
// file underneath (the writes do, before they write).  So is one the program
// has not tried to open yet (its path still blank): the start-up opens all
// three or ends, so only a database that was open or failed to open can be
// closed when a command runs.  OkFlag is left as it was by the hull, motor
// and prop routines; the tests routine leaves it as the tests opening set it.
#pragma once

#include "records/databases.h"

namespace records {

// The database open on its unit, or opened again from the disk now; false
// only after the opening's failure box.
bool DatabaseReady(const Database& db);

// Which of the hull, motor and prop databases a command reads.
struct NeededDatabases {
    bool hulls = false;
    bool motors = false;
    bool props = false;
};
inline constexpr NeededDatabases kAllDatabases{true, true, true};

// Each database needed, in the order hulls, motors, props, through
// DatabaseReady; false at the first that cannot be opened (one box, the
// rest not tried).
bool DatabasesReady(NeededDatabases needed);

// test.dat for a command that reads the tests: open on TestUnit, or, once
// Tests > Open Database connected it in this session and it was closed
// since, opened again (OpenTestBase, which first makes the prop database
// ready, since it looks up every test's prop); false when it cannot be (the
// opening's box said why) or when no tests database was connected (nothing
// is shown then: the command says so in its own words).
bool TestDatabaseReady();

}  // namespace records
