// The run log Log.txt: when the "Log=" setting is on, commands write their
// start, end and result lines to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

// The log, in the current folder, and the temporary file a start writes it
// to before renaming it over the old log.  The temporary's name begins as
// those of the other whole-file writes, so the start-up clean-up removes one
// that a crash left behind.
inline constexpr const char* kLogFile = "Log.txt";
inline constexpr const char* kLogTemporaryFile = ".~tmpLog.txt";

// Opens a fresh Log.txt when logging is on; LogUnit gets its unit.  The new
// log is a temporary file renamed over the old one, taking its mode and
// group, as every file written whole is: another user's log in a folder
// the group may write is replaced, though this user may not write it.
// Where nothing can be renamed over it (a folder this user may not write),
// the old log is emptied in place when this user may write it.  False when
// logging is off or no log could be opened; then reason (when given) gets
// the system's reason (an errno value, 0 for none of the system's) and the
// old log is left as it was.
bool OpenLog(int* reason = nullptr);
void CloseLog();
// Writes one line (UTF-8, written as code page 1251) when logging is on and
// the log is open.
void WriteLog(std::string_view line);
// Whether WriteLog writes into this run's Log.txt: a box may point the user
// there only then (otherwise Log.txt, if any, is an older run's).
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
