// Opening the hull, motor and prop databases: each opener (re)opens its file
// in the data folder, checks that it holds whole records, rebuilds the list of
// live records and writes a fresh backup copy (AllHulls.bak, AllMotors.bak,
// AllProps.bak) holding every live record at its own record number.  The
// database then stays open on its unit.  A database without a live record
// leaves a backup that holds records as it is, after a warning box naming
// both files, so an emptied database never wipes its only good copy.
//
// Success: core::OkFlag true.  Failure: OkFlag false after the message box
// "Ошибка открытия файла" (Russian in both languages) with the path as its
// caption, the database closed and its unit set to 0; a record that cannot be read shows the corrupt-record message and
// leaves OkFlag false while the opener goes on.
#pragma once

namespace records {

// Database file names, in their data folders.
inline constexpr const char* kHullDbFile = "AllHulls.hub";
inline constexpr const char* kHullBackupFile = "AllHulls.bak";
inline constexpr const char* kMotorDbFile = "AllMotors.mob";
inline constexpr const char* kMotorBackupFile = "AllMotors.bak";
inline constexpr const char* kPropDbFile = "AllProps.prb";
inline constexpr const char* kPropBackupFile = "AllProps.bak";

void OpenHullBase();
void OpenMotorBase();
void OpenPropBase();

}  // namespace records
