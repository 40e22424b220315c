// The Tests menu commands that manage the tests database as a whole:
// Tests > Open Database (connect test.dat, check its keys and contents, open
// the tests editor) and Tests > Update Database (check against the backup,
// rebuild every live test from the hull, motor and prop databases and put the
// compacted file in place of the old one).
#pragma once

#include <cstddef>

#include <functional>
#include <string>

namespace records {

// Set while SelectFromAllTests runs the Select Test dialog: the dialog shows
// its single-choice form.
extern bool SingleTestMode;

// Renames the rebuilt file over test.dat; platform::RenameFile unless a test
// replaces it.  Returns 0 or the rename error code (2, 13, 17, 18).
extern std::function<int(const std::string& from, const std::string& to)> RenameTestFile;
// A rename that fails is tried again after RenameRetryPauseMs, at most
// RenameRetryWaits times (tests shorten both).
inline constexpr int kRenameRetryWaits = 500;
inline constexpr int kRenameRetryPauseMs = 100;
extern int RenameRetryWaits;
extern int RenameRetryPauseMs;

// Tests > Open Database.  OkFlag true when the database is connected.
void OpenTestDatabase(bool checked);
// Repeated keys and duplicated records among the live tests just listed;
// true when the user stopped at repeated keys or a duplicate was found.
bool CheckTestIndices();
// Tests > Update Database.
// An allocation the system refuses ends it with a box, the database closed
// and nothing written: test.dat and its backup as they were, temp.dat removed.
void UpdateTestDatabase(bool checked);
// Test seam: the room the update takes for the tests it rebuilds is refused,
// as the system refuses an allocation, when it would be more than this many
// bytes (0, the start value: never).
void LimitUpdateRoomForTests(std::size_t bytes);
// Loads every test that is not deleted and lets the user choose one in the
// single-choice Select Test dialog.  No command calls it.
void SelectFromAllTests(bool checked);

}  // namespace records
