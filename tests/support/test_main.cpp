// Common main of every test executable: the toolkit's application object
// exists (offscreen) before any test runs, as it does in the program, and the
// whole program state is reset before every test, so that no test depends on
// what an earlier one left behind (the suite passes in any order).  Each
// test reads the clock as it stood when the test started, so that two
// pictures it draws carry the same time stamp, whenever the minute turns.
#include <gtest/gtest.h>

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
    platform::InitApplication(argc, argv);
    boattest::RegisterProgramResets();
    ::testing::UnitTest::GetInstance()->listeners().Append(new boattest::ProgramReset);
    return RUN_ALL_TESTS();
}
