#include "core/log.h"

#include <string>

#include "core/state.h"
#include "platform/files.h"
#include "platform/text.h"

namespace core {

namespace {
thread_local std::vector<std::string>* recordedLines = nullptr;

// The new file this run's log is written into where the old log could not
// be emptied in place: its unit and its path, which CloseLog puts in
// Log.txt's place.  A unit that no longer holds that file (the program
// reset forgets LogUnit) writes no temporary.
struct LogTemporary {
    int unit = 0;
    std::string path;
};
LogTemporary g_temporary;

bool WritesATemporary()
{
    return g_temporary.unit != 0 && LogUnit == g_temporary.unit && platform::UnitPath(LogUnit) == g_temporary.path;
}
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
    // The old log is emptied in place wherever the file-opening rule lets
    // this user write it (never through another user's link, never a FIFO
    // or a file with a second name): one open of a file that is already
    // there, no rename.  A share's client (smbnetfs) answers an open of a
    // name a rename has just put a file under with an input/output error
    // for seconds, so a log renamed into place and then opened by its name
    // would fail there at every start.
    if (platform::OpenTextFile(unit, kLogFile, platform::TextAccess::Write)) {
        LogUnit = unit;
        return true;
    }
    const int inPlace = platform::LastOpenError();
    // Another user's log that this user may not write, or something that
    // is no log under its name: this run's log is written into a new file,
    // which takes Log.txt's place with its mode and group when the log is
    // closed (CloseLog).  It is not renamed now: a share refuses to rename a
    // file a client holds open, and the renamed file could not be opened
    // again by its name at once.  Where the folder keeps this user from
    // putting a file in the old log's place (a read-only disk, a folder this
    // user may not write, another member's log in a sticky folder), nothing
    // is written and the reason is the folder's.
    const int folder = platform::WhyFolderRefuses(kLogFile);
    if (folder == 0 && platform::OpenTextFile(unit, kLogTemporaryFile, platform::TextAccess::CreateNew)) {
        LogUnit = unit;
        g_temporary = {unit, platform::UnitPath(unit)};
        return true;
    }
    if (reason != nullptr)
        *reason = folder != 0 ? folder : inPlace;
    return false;
}

bool LogWritten()
{
    return LogEnabled && LogUnit != 0 && !WritesATemporary();
}

bool CloseLog(int* reason)
{
    if (reason != nullptr)
        *reason = 0;
    bool ok = true;
    if (LogUnit != 0) {
        if (WritesATemporary()) {
            // Closed before the rename (a share refuses to rename an open
            // file).  A log whose line failed to be written still takes the
            // old log's place with the lines it holds: they are this run's.
            const std::string temporary = g_temporary.path;
            platform::CloseUnit(LogUnit);
            ok = platform::ReplaceFile(temporary, kLogFile) == platform::kRenameOk;
            if (!ok) {
                if (reason != nullptr)
                    *reason = platform::LastWriteError();
                platform::DeleteFile(temporary);
            }
        } else {
            platform::CloseUnit(LogUnit);
        }
    }
    LogUnit = 0;
    g_temporary = {};
    return ok;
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
