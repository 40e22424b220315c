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
    // The unit stays open across the rename: it writes on into the file
    // that is now Log.txt.  A temporary file of an earlier start is
    // never written into.
    platform::DeleteFile(kLogTemporaryFile);
    if (platform::OpenTextFile(unit, kLogTemporaryFile, platform::TextAccess::Write)) {
        platform::TakeModeAndGroup(kLogFile, kLogTemporaryFile);
        if (platform::RenameFile(kLogTemporaryFile, kLogFile) == platform::kRenameOk) {
            LogUnit = unit;
            return true;
        }
        platform::CloseUnit(unit);
        platform::DeleteFile(kLogTemporaryFile);
    }
    // Nothing can be renamed over the old log (a folder this user may not
    // write): it is emptied in place, where this user may write it.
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
