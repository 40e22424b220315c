// Common main of every test executable: the toolkit's application object
// exists (offscreen) before any test runs, as it does in the program, and the
// whole program state is reset before every test, so that no test depends on
// what an earlier one left behind (the suite passes in any order).  Each
// test reads the clock as it stood when the test started, so that two
// pictures it draws carry the same time stamp, whenever the minute turns.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/application.h"
#include "platform/clock.h"
#include "platform/state.h"

namespace boattest {

// Registers the program resets of the library under test and of every
// library below it (generated per test executable by tests/CMakeLists.txt).
void RegisterProgramResets();

namespace {

class ProgramReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        platform::SetClockReading(std::time(nullptr));
        platform::ResetProgramState();
    }
};

}  // namespace

}  // namespace boattest

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The desktop's locale from the environment, as the program takes it (its
    // application object sets it when made): the tests that read and show
    // numbers must hold on a desktop whose decimal point is a comma.
    std::setlocale(LC_ALL, "");
    platform::InitApplication(argc, argv);
    // tools/test.sh names the decimal point of the locale it runs the tests
    // under: a locale that did not take would prove nothing.
    if (const char* wanted = std::getenv("BOAT_TEST_DECIMAL_POINT")) {
        const char* actual = std::localeconv()->decimal_point;
        if (std::strcmp(actual, wanted) != 0) {
            std::fprintf(stderr, "the locale was not taken: decimal point \"%s\", not \"%s\" (LC_ALL=%s)\n", actual,
                         wanted, std::getenv("LC_ALL") != nullptr ? std::getenv("LC_ALL") : "");
            return 2;
        }
    }
    // tools/test.sh runs the tests once more in a time zone away from UTC, so
    // that the tests that write and show save stamps meet an offset: a zone
    // that did not take would prove nothing.
    if (std::getenv("BOAT_TEST_AWAY_FROM_UTC") != nullptr) {
        tzset();
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        if (localtime_r(&now, &local) == nullptr || local.tm_gmtoff == 0) {
            std::fprintf(stderr, "the time zone was not taken: the local time is UTC (TZ=%s)\n",
                         std::getenv("TZ") != nullptr ? std::getenv("TZ") : "");
            return 2;
        }
    }
    boattest::RegisterProgramResets();
    ::testing::UnitTest::GetInstance()->listeners().Append(new boattest::ProgramReset);
    return RUN_ALL_TESTS();
}
