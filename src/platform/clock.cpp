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

std::int32_t LocalSecondsSince1970()
{
    // The local clock reading counted as if it were UTC: the stamp keeps the
    // wall-clock time the user saw.
    std::tm tm = LocalNow();
    return static_cast<std::int32_t>(timegm(&tm));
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
