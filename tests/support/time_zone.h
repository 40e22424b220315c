// Sets the process's time zone (TZ) for the life of the object and puts the
// old one back.  The zones are POSIX rules, so they need no zone database:
// POSIX writes the offset west-positive ("MSK-3" is three hours east).
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace testsupport {

inline constexpr const char* kMoscow = "MSK-3";
inline constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";  // daylight saving from the second Sunday of March to the first of November
inline constexpr const char* kKolkata = "IST-5:30";
inline constexpr const char* kUtc = "UTC0";

class TimeZone {
public:
    explicit TimeZone(const char* tz)
    {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

}  // namespace testsupport
