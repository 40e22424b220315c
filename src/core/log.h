// The run log Log.txt: when the "Log=" setting is on, commands write their
// start, end and result lines to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

// The log, in the current folder, and the temporary file a start writes it
// to where the old log cannot be emptied in place.  The temporary's name
// begins as those of the other whole-file writes, so the start-up clean-up
// removes one that a crash left behind.
inline constexpr const char* kLogFile = "Log.txt";
inline constexpr const char* kLogTemporaryFile = ".~tmpLog.txt";

// Opens a fresh Log.txt when logging is on; LogUnit gets its unit.  The old
// log is emptied in place wherever this user may write it (by the file
// layer's opening rule: never through another user's link, never a FIFO),
// made new where there is none; the file is never renamed and opened again
// by its name.  Where it cannot be written in place (another user's log in
// a folder the group may write, or something that is no log under its
// name), this run's log is written into a new file that CloseLog puts in
// Log.txt's place, taking its mode and group, as every file written whole
// is.  False when logging is off or no log could be opened (the folder
// keeps this user from putting a new file in the old log's place, or no new
// file can be made there); then reason (when given) gets the system's
// reason (an errno value, or a reason of the file layer's such as
// kStickyFolder; 0 for none) and the old log is left as it was.
bool OpenLog(int* reason = nullptr);
// Closes the log.  A log written into a new file takes Log.txt's place now
// (so the program's end must close the log, or that run's lines never reach
// Log.txt); false when it could not (reason, when given, gets the system's
// reason), and the new file is removed.
bool CloseLog(int* reason = nullptr);
// Writes one line (UTF-8, written as code page 1251) when logging is on and
// the log is open.
void WriteLog(std::string_view line);
// Whether WriteLog writes into this run's Log.txt: a box may point the user
// there only then (otherwise Log.txt, if any, is an older run's; so it is
// while this run's log waits in a new file for CloseLog).
bool LogWritten();

// While it lives, every line WriteLog writes on this thread is also
// appended to `lines` (a run that may be reused keeps the lines it wrote, to
// write them again).  Recorders nest; the innermost one gets the lines.
class LogRecorder {
public:
    explicit LogRecorder(std::vector<std::string>& lines);
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;
private:
    std::vector<std::string>* saved_;
};

// Saves LogEnabled and turns logging off for a scan of a whole database; the
// destructor restores it.
class LogPause {
public:
    LogPause();
    ~LogPause();
    LogPause(const LogPause&) = delete;
    LogPause& operator=(const LogPause&) = delete;
private:
    bool saved_;
};

}  // namespace core
