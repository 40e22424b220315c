// The first start-up step: this copy takes the working folder's lock
// (platform/folder_lock.h) before it writes or removes any file there or
// opens a database.  Refused while another copy runs there, in one box that
// names the folder, the user who started that copy and its process (and,
// where the system will not show this user that process, that it exists).
#pragma once

namespace app {

// True when this copy holds the working folder (or no lock file can be made
// there: a folder without the right to write is not refused; its databases
// report what they cannot do themselves).  A lock that no running copy
// holds, which this copy could neither replace by its own nor write in place
// (a full disk), is named with the system's reason in a warning, and the
// start goes on as in such a folder; so does a start where something that
// is no lock stands under the lock's name (a symbolic link, a FIFO, a
// device, a socket, a file with a second name, or a folder this copy may not
// remove), named with its owner in a warning that says who can move it
// away.  A lock that named no process, or an empty folder in its place, is
// taken over with one warning.  A lock of a copy on another computer is
// named in a question, No by default: Yes takes it over.  False, after its
// box, when the folder is held by a copy that runs, the user keeps another
// computer's lock, or the lock cannot be read; the caller then ends the
// program.
bool HoldWorkingFolder();

}  // namespace app
