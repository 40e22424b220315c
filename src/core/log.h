// The run log Log.txt: when the "Log=" setting is on, commands write their
// start, end and result lines to it.
#pragma once

#include <string_view>

namespace core {

// Opens Log.txt in the current folder (replacing an old one) when logging
// is on; LogUnit gets its unit.
bool OpenLog();
void CloseLog();
// Writes one line (UTF-8, written as code page 1251) when logging is on and
// the log is open.
void WriteLog(std::string_view line);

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
