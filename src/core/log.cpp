#include "core/log.h"

#include <string>

#include "core/state.h"
#include "platform/files.h"
#include "platform/text.h"

namespace core {

namespace {
thread_local std::vector<std::string>* recordedLines = nullptr;
}  // namespace

bool OpenLog()
{
    if (!LogEnabled)
        return false;
    CloseLog();
    int unit = platform::FirstFreeUnit();
    if (unit > platform::kLastUnit)
        return false;
    if (!platform::OpenTextFile(unit, "Log.txt", platform::TextAccess::Write))
        return false;
    LogUnit = unit;
    return true;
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
