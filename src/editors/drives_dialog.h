// The Drives dialog (223 English, 224 Russian): the drive layout of the
// project edited over the 3-D boat view: the number of motors, each drive's
// hinge on the transom, the shaft-keel angle, the hinge-to-prop distances
// with the leg size and the anti-ventilation plate area, whose height it
// derives.  It works on the live layout and keeps a backup, which Cancel
// restores; OkFlag tells how it was left.
#pragma once

namespace platform {
class Dialog;
}

namespace editors {

// Opens, runs and closes the dialog.  Whichever way it is left, the layout
// has at least one drive with its arrays sized, the geometry rebuilt and
// PlateZ derived; SelectedDrive lies within 1..DriveCount.  After OK also
// ProjectSaved is false.
void DrivesDialog();

// The one callback of every active control.
void DrivesCallback(platform::Dialog& dialog, int controlId, int reason);

// Refills the drive list with "1".."DriveCount" and selects drive j.
void FillDriveList(platform::Dialog& dialog, int j);

// Writes drive j's hinge (mm) into the three hinge fields; with one drive its
// y becomes 0 first and the y field is greyed.
void ShowDriveHinge(platform::Dialog& dialog, int j);

// Drops the backup of an open dialog (the program reset).
void ResetDrivesDialogState();

}  // namespace editors
