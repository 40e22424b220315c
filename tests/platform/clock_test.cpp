#include "platform/clock.h"

#include <gtest/gtest.h>

#include "support/time_zone.h"

#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <cstdio>
#include <string>

namespace {

using namespace platform;

TEST(ClockTest, LocalTimeTextHasTheCLibraryLayout)
{
    const std::string text = LocalTimeText();
    ASSERT_EQ(text.size(), 24u) << text;
    EXPECT_NE(std::string("SunMonTueWedThuFriSat").find(text.substr(0, 3)), std::string::npos) << text;
    EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(text.substr(4, 3)), std::string::npos) << text;
    const std::tm tm = [] {
        std::tm t{};
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &t);
        return t;
    }();
    char day[4];
    std::snprintf(day, sizeof day, "%2d", tm.tm_mday);
    EXPECT_EQ(text.substr(8, 2), day) << "blank-padded day";
    EXPECT_EQ(text[13], ':');
    EXPECT_EQ(text[16], ':');
    EXPECT_EQ(text.substr(20), std::to_string(tm.tm_year + 1900));
}

TEST(ClockTest, LocalSecondsCountTheWallClock)
{
    const std::time_t before = std::time(nullptr);
    const std::int32_t stamp = LocalSecondsSince1970();
    const std::time_t after = std::time(nullptr);
    std::tm tm{};
    localtime_r(&after, &tm);
    // The count of the moment, whatever the zone: the test main set the
    // reading when the test started.
    EXPECT_GE(static_cast<std::int64_t>(stamp), static_cast<std::int64_t>(before) - 60);
    EXPECT_LE(static_cast<std::int64_t>(stamp), static_cast<std::int64_t>(after));
}

// The stamp counts the seconds of the moment of the save since 1970-01-01
// 00:00 UTC, whatever the desktop's zone, on either side of a daylight-saving
// change and in the hour it repeats; past 2038 it counts on unsigned.
TEST(ClockTest, LocalSecondsAreTheMomentInEveryZone)
{
    struct Case {
        const char* zone;
        std::int64_t reading;
        std::uint32_t stamp;
    };
    const Case cases[] = {
        {testsupport::kMoscow, 1781535600, 1781535600u},
        {testsupport::kNewYork, 1781535600, 1781535600u},
        {testsupport::kKolkata, 1781535600, 1781535600u},
        {testsupport::kUtc, 1781535600, 1781535600u},
        {testsupport::kNewYork, 1615705199, 1615705199u},  // 01:59:59 EST, 14 March 2021
        {testsupport::kNewYork, 1615705200, 1615705200u},  // 03:00:00 EDT, a second later
        {testsupport::kNewYork, 1636263000, 1636263000u},  // 01:30 EDT, 7 November 2021
        {testsupport::kNewYork, 1636266600, 1636266600u},  // 01:30 EST, the hour repeated
        {testsupport::kMoscow, 2147483648, 2147483648u},   // 2038-01-19 03:14:08 UTC
        {testsupport::kKolkata, 4102444800, 4102444800u},  // 2100-01-01
        {testsupport::kUtc, 4294967295, 4294967295u},      // 2106-02-07 06:28:15, the last count
        {testsupport::kUtc, 4294967296, 4294967295u},      // past it: the last count, never a wrap
    };
    for (const Case& c : cases) {
        testsupport::TimeZone zone(c.zone);
        SetClockReading(c.reading);
        EXPECT_EQ(LocalSecondsSince1970(), c.stamp) << c.zone << " " << c.reading;
    }
    SetClockReading(-1);
}

// A set reading stands for the wall clock in both readings until it is
// taken back (the test main sets one at the start of every test).
TEST(ClockTest, ASetReadingStandsForTheWallClock)
{
    const std::time_t reading = 1078477620;  // 2004-03-05 09:07:00 UTC
    std::tm tm{};
    localtime_r(&reading, &tm);
    // The clock's text names days and months in English whatever the
    // locale: the expected text comes from the classic one.
    std::ostringstream expected;
    expected.imbue(std::locale::classic());
    expected << std::put_time(&tm, "%a %b %e %H:%M:%S %Y");
    SetClockReading(reading);
    EXPECT_EQ(LocalTimeText(), expected.str());
    EXPECT_EQ(LocalSecondsSince1970(), static_cast<std::uint32_t>(reading));
    SetClockReading(-1);
    EXPECT_NE(LocalTimeText().substr(20), "2004");
    EXPECT_GT(LocalSecondsSince1970(), static_cast<std::uint32_t>(reading) + 86400u);
}

TEST(ClockTest, ElapsedSecondsAdvanceWithSleep)
{
    const double t0 = ElapsedSeconds();
    SleepMs(30);
    const double t1 = ElapsedSeconds();
    EXPECT_GE(t1 - t0, 0.029);
    EXPECT_LT(t1 - t0, 5.0);
    SleepMs(-5);   // nothing happens
}

}  // namespace
