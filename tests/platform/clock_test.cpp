#include "platform/clock.h"

#include <gtest/gtest.h>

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
    // The local reading differs from UTC by the zone offset.
    EXPECT_GE(stamp, before + tm.tm_gmtoff - 3601);
    EXPECT_LE(stamp, after + tm.tm_gmtoff + 3601);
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
    EXPECT_EQ(LocalSecondsSince1970(), static_cast<std::int32_t>(timegm(&tm)));
    SetClockReading(-1);
    EXPECT_NE(LocalTimeText().substr(20), "2004");
    EXPECT_GT(LocalSecondsSince1970(), timegm(&tm) + 86400);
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
