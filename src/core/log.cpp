#include "core/log.h"

#include <string>

#include "core/state.h"
#include "platform/files.h"
#include "platform/text.h"

namespace core {

namespace {
thread_local std::vector<std::string>* recordedLines = nullptr;
}  // namespace

bool OpenLog(int* reason)
{
    if (reason != nullptr)
        *reason = 0;
    if (!LogEnabled)
        return false;
    CloseLog();
    const int unit = platform::FirstFreeUnit();
    if (unit > platform::kLastUnit)
        return false;
    // A new, empty log takes the old one's place, closed (a share refuses to
    // rename a file a client holds open), and is then opened by the rule to
    // be written on.  The temporary is made new: a file, link or FIFO left
    // under its name (another user's, in a shared folder) is never written
    // into, and the log goes to a name of its own beside it.
    if (platform::OpenTextFile(unit, kLogTemporaryFile, platform::TextAccess::CreateNew)) {
        const std::string temporary = platform::UnitPath(unit);
        platform::TakeModeAndGroup(kLogFile, unit);
        const bool closed = platform::CloseUnit(unit);
        if (closed && platform::RenameFile(temporary, kLogFile) == platform::kRenameOk &&
            platform::OpenTextFile(unit, kLogFile, platform::TextAccess::Append)) {
            LogUnit = unit;
            return true;
        }
        platform::DeleteFile(temporary);
    }
    // Nothing can be renamed over the old log (a folder this user may not
    // write, or another user's log in a sticky folder): it is emptied in
    // place, where this user may write it and it is a file (never through
    // another user's link, never a FIFO).
    if (platform::OpenTextFile(unit, kLogFile, platform::TextAccess::Write)) {
        LogUnit = unit;
        return true;
    }
    if (reason != nullptr)
        *reason = platform::LastOpenError();
    return false;
}

bool LogWritten()
{
    return LogEnabled && LogUnit != 0;
}

void CloseLog()
{
    if (LogUnit != 0)
        platform::CloseUnit(LogUnit);
    LogUnit = 0;
}

void WriteLog(std::string_view line)
{
    if (!LogEnabled || LogUnit == 0)
        return;
    platform::WriteTextLine(LogUnit, platform::Utf8ToCp1251(line));
    if (recordedLines)
        recordedLines->emplace_back(line);
}

LogRecorder::LogRecorder(std::vector<std::string>& lines) : saved_(recordedLines)
{
    recordedLines = &lines;
}

LogRecorder::~LogRecorder()
{
    recordedLines = saved_;
}

LogPause::LogPause() : saved_(LogEnabled)
{
    LogEnabled = false;
}

LogPause::~LogPause()
{
    LogEnabled = saved_;
}

}  // namespace core
