// Time services.  Month and day names are always English, whatever the
// locale, as the C library's asctime writes them.
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace platform {

namespace {

const auto g_start = std::chrono::steady_clock::now();
std::atomic<std::int64_t> g_reading{-1};  // the set clock reading; negative: the wall clock

std::tm LocalNow()
{
    const std::int64_t reading = g_reading.load();
    const std::time_t now = reading >= 0 ? static_cast<std::time_t>(reading) : std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

}  // namespace

std::string LocalTimeText()
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::tm tm = LocalNow();
    char text[64];
    // The day of the month is blank-padded to two places, as asctime does.
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[tm.tm_wday % 7],
                  kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
    return text;
}

std::uint32_t LocalSecondsSince1970()
{
    // The local clock reading converted back by the C library's local-time
    // conversion: the count of seconds since 1970-01-01 00:00 UTC of the
    // moment of the save, so that a reader anywhere converts it back to the
    // local time of its own desktop.  tm_isdst as the reading gave it keeps
    // the hour repeated when daylight saving ends on the side it was read.
    std::tm tm = LocalNow();
    const std::time_t seconds = std::mktime(&tm);
    // Unsigned: every count up to 2106-02-07 06:28:15 UTC keeps its meaning
    // (a signed count would wrap in 2038); a clock outside that span gives
    // the nearest end.
    if (seconds < 0) return 0;
    if (static_cast<std::uint64_t>(seconds) > UINT32_MAX) return UINT32_MAX;
    return static_cast<std::uint32_t>(seconds);
}

void SetClockReading(std::int64_t reading)
{
    g_reading.store(reading < 0 ? -1 : reading);
}

double ElapsedSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
}

void SleepMs(int milliseconds)
{
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Beep(int frequencyHz, int durationMs)
{
    // No tone generator here: the terminal bell, and the caller waits the
    // duration as it would for a tone.
    std::fputs("\a", stderr);
    std::fflush(stderr);
    if (durationMs > 0 && durationMs <= 5000) SleepMs(durationMs);
}

}  // namespace platform
