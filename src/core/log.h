// The run log Log.txt: when the "Log=" setting is on, commands write their
// start, end and result lines to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace core {

// Opens Log.txt in the current folder (replacing an old one) when logging
// is on; LogUnit gets its unit.
bool OpenLog();
void CloseLog();
// Writes one line (UTF-8, written as code page 1251) when logging is on and
// the log is open.
void WriteLog(std::string_view line);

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
